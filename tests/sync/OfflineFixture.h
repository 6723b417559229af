/*
 * Builds a small master element, gives its persons their roles, saves it to a scratch folder and
 * opens it again, so a test works on what was really read from disk. SetUp does this once per test
 * and expects the global list of open elements to be empty beforehand, because the master must
 * land in its first place. From there a test writes the extracts with Extract, changes one through
 * editExtract as its person would, and finds the files by ExtractPath. Messages go to a scripted
 * user interface, which is global too and is put back in TearDown.
 */
#pragma once
// A master element on disk for the extract and merge tests, opened as the first open element.
// Its persons have roles on chosen items only:
//   Person 1: product risks 1, 2 and 5, problem 1, template 1 with its questions;
//   Person 2: product risks 3, 4 and 5, problem 2, template 2 with its questions;
//   Persons 3 to 5: no roles (their extracts hold no data).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "filtering/FilterApply.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"
#include "sync/Extract.h"

namespace offline {

using namespace korva;

inline platform::NativePath N(const std::string& path) {
    return platform::NativePath(path);
}

class OfflineTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousUi_ = platform::setUi(&ui_);
        SetFilterElementCount(kMaxOpenElements);
        folder_ = testenv::makeScratchFolder() + "/";
        TElementShape shape;
        shape.name = "Plant";
        shape.fileType = kFileTypeMaster;
        shape.transactions = false;
        shape.classified = false;
        shape.milestones = 0;
        std::unique_ptr<TElement> built = makeFixtureElement(shape);
        // The roles have to be set before the save: the element used by the tests is the one
        // loaded from the file, not this one, which is gone when SetUp returns.
        assignRoles(*built);
        masterPath_ = folder_ + "Plant.K4m";
        // A fatal failure here keeps the test body from running, so master() is not used without
        // an open element.
        ASSERT_TRUE(SaveElementCopy(*built, N(masterPath_)));
        ASSERT_EQ(OpenElementFile(N(masterPath_)), kLoadOk);
        ASSERT_EQ(gElementCount, 1);
    }
    void TearDown() override { platform::setUi(previousUi_); }

    TElement& master() { return *gElements[0]; }
    // Gives the owning pointer itself, for calls that take the slot rather than the element, as
    // LoadElement and CloseElement do.
    std::unique_ptr<TElement>& masterSlot() { return gElements[0]; }
    static OpenElements openList() { return OpenElements(gElements.data(), gElementCount); }

    // Persons are numbered from 1 as in their names, so person 1 is personnel[0].
    uint32_t personId(int32_t n) { return master().personnel[n - 1]->objectId; }

    static void assignRoles(TElement& e) {
        const uint32_t p1 = e.personnel[0]->objectId;
        const uint32_t p2 = e.personnel[1]->objectId;
        // Clears the four roles on the items of the first three groups, and the perform role on
        // their questions, so that just the roles set below count.
        for (size_t g = 0; g < 3; ++g) {
            TRiskType& group = e.riskTypes[g];
            for (int32_t k = 0; k < group.itemCount; ++k) {
                TItem& item = *group.items[k];
                item.initialize = item.monitor = item.approve = item.perform = 0;
            }
            for (int32_t q = 0; q < group.questionCount; ++q) group.questions[q]->perform = 0;
        }
        TRiskType& risks = e.riskTypes[1];
        risks.items[0]->initialize = p1;
        risks.items[1]->monitor = p1;
        risks.items[2]->initialize = p2;
        risks.items[3]->approve = p2;
        // The fifth risk gets a role for both persons, which puts it in two extracts at once.
        risks.items[4]->initialize = p1;
        risks.items[4]->monitor = p2;
        e.riskTypes[2].items[0]->initialize = p1;
        e.riskTypes[2].items[1]->perform = p2;
        TRiskType& process = e.riskTypes[0];
        for (int32_t t = 0; t < 2; ++t) {
            TTemplate& item = static_cast<TTemplate&>(*process.items[t]);
            item.initialize = t == 0 ? p1 : p2;
            for (int32_t q = 0; q < item.questionCount; ++q)
                templateQuestion(process, item, q)->perform = t == 0 ? p1 : p2;
        }
    }

    // Writes the extracts of every person with root `root` in the scratch folder.
    std::vector<std::string> Extract(const std::string& root = "Plant",
                                     std::function<int(const std::string&)> ask = {}) {
        std::vector<std::string> lines;
        TExtractHost host;
        host.addLine = [&](const std::string& line) { lines.push_back(line); };
        // Replaces the newest line, so a line must have been added before; back() on an empty
        // vector is undefined.
        host.replaceLine = [&](const std::string& line) { lines.back() = line; };
        host.askOverwrite = std::move(ask);
        bool cancelled = false;
        DoAutoExtraction(openList(), 0, folder_ + root, host, cancelled);
        return lines;
    }

    std::string ExtractPath(int32_t person, const std::string& root = "Plant") {
        return extractFilePath(folder_ + root, "Person " + std::to_string(person)).bytes();
    }

    // Opens an extract as its person would, lets `edit` change it and saves it.
    template <class Edit> void editExtract(const std::string& path, Edit edit) {
        std::unique_ptr<TElement> extract;
        ASSERT_EQ(LoadElement(extract, N(path)), kLoadOk);
        edit(*extract);
        // The edit writes straight into the fields, so the changed mark is set by hand before
        // saving.
        extract->modified = 1;
        // A failed assertion leaves just this function and the calling test goes on, so the caller
        // sees the failure in the report but is not stopped by it.
        ASSERT_EQ(SaveElement(*extract, false), 0);
        CloseElement(extract);
    }

    platform::ScriptedUi ui_;
    std::string folder_;
    std::string masterPath_;

private:
    platform::UiServices* previousUi_ = nullptr;
};

} // namespace offline
