// Knowledge models: the model list and its markers, the two model folders, refused model names,
// the reset of a new element, models saved without an assessment or a key, and new elements
// kept or removed by their milestone dates.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/UteqDates.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "setup/KnowledgeModels.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// The stream is a temporary, so the file is flushed and closed before the next statement can read
// it. Binary mode keeps the line ends as written on every platform, and an existing file is
// replaced.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// An element with answers of every kind, actions, persons and notes.
std::unique_ptr<TElement> assessedElement(const std::string& key = {}) {
    TElementShape shape;
    shape.transactions = false;
    shape.classified = false;
    shape.securityKey = key;
    auto element = makeFixtureElement(shape);
    element->notes = "Private notes";
    // Notes are set on the element and on one item, so a reset that cleared just one of the two
    // levels would be caught.
    element->riskTypes[1].items.Get(0)->notes = "Item notes";
    return element;
}

// Shared by the tests for a reset element, a saved model and an element made from a model, so the
// three ways are held to the same idea of an empty assessment.
void expectCleanAssessment(const TElement& e) {
    EXPECT_EQ(e.personnelCount, 0);
    EXPECT_EQ(e.flags, 0);
    EXPECT_FALSE(e.demo.starts_with("<D>")); // written files keep no other marker
    EXPECT_EQ(e.notes, "");
    EXPECT_EQ(e.maxActionCount, 100);
    for (const TRiskType& group : e.riskTypes) {
        for (int32_t k = 0; k < group.itemCount; ++k) {
            const TItem* item = group.items.Get(k);
            EXPECT_EQ(item->initialize + item->monitor + item->approve, 0u);
            EXPECT_EQ(item->probability + item->perfImpact + item->origSchdImpact, 0);
            EXPECT_EQ(item->notes, "");
            EXPECT_EQ(item->history.count, 0);
            // Templates have no such action list, and the cast is valid only for the other kinds,
            // so the kind must be tested first.
            if (item->kind != kKindTemplate) {
                EXPECT_EQ(static_cast<const TProdRisk*>(item)->actions.count, 0);
            }
        }
    }
    const TRiskType& processes = e.riskTypes[0];
    // Without questions the loop below would check nothing and still pass. A failed ASSERT leaves
    // this helper only; the calling test runs on, though it is marked as failed.
    ASSERT_GT(processes.questionCount, 0);
    for (int32_t k = 0; k < processes.questionCount; ++k) {
        const TQuestion* q = processes.questions.Get(k);
        EXPECT_EQ(q->answer, kAnswerUnknown);
        EXPECT_EQ(q->compliant, 0);
        EXPECT_EQ(q->perform, 0u);
        EXPECT_EQ(q->actions.count, 0);
        EXPECT_EQ(q->reference, "");
    }
}

class ModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted UI is a member and goes away with the fixture, so the earlier services are
        // kept and put back in TearDown. Otherwise the next test would reach a destroyed object.
        previous_ = platform::setUi(&ui);
        // The slash at the end is needed because the tests join file names to the folder by plain
        // concatenation.
        folder = testenv::makeScratchFolder() + "/";
    }
    void TearDown() override { platform::setUi(previous_); }
    platform::ScriptedUi ui;
    std::string folder;

private:
    platform::UiServices* previous_ = nullptr;
};

TEST(ModelList, LinesAreTrimmedAndTheMarkerTakenOff) {
    const std::vector<ModelListLine> lines =
        parseModelList("  *Protected One \r\n+User\r\n\r\n+   \r\n*\r\n?Odd\n+Last");
    // Seven lines go in and four remain: the empty line, the plus followed by spaces and the lone
    // star carry no name and are dropped.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].marker, '*');
    EXPECT_EQ(lines[0].name, "Protected One");
    EXPECT_EQ(lines[1].name, "User");
    // An unknown marker is kept as it is and still taken off the name.
    EXPECT_EQ(lines[2].marker, '?');
    EXPECT_EQ(lines[3].name, "Last");
    // Protected names come first, then the user's, and the last line gets a line end too.
    EXPECT_EQ(formatModelList({"P"}, {"a", "B"}), "*P\r\n+a\r\n+B\r\n");
}

// A name is refused when it is empty, starts with a dot, or holds a slash or a control character.
// Dots further in and bytes above 127 are accepted.
TEST(ModelList, RefusedNames) {
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"Rail Model 2", true}, {"a/b", false},       {".hidden", false},
                 {"tab\there", false},   {"bell\x07", false},  {"", false},
                 {"caf\xe9", true},      {"dots.in.it", true}, {"..", false}};
    for (const auto& c : cases) EXPECT_EQ(isAcceptableModelName(c.name), c.ok) << c.name;
}

TEST_F(ModelsTest, ManagerListsModelsWhoseFilesExistAndKnowsProtectionInAnyCase) {
    // Gone and Ghost are listed without a file, one under each marker, so both kinds of line are
    // tested for a missing model.
    WriteText(folder + kModelListName, "*Shipped\r\n+Mine\r\n+Gone\r\n*Ghost\r\n+alpha\r\n");
    for (const char* name : {"Shipped", "Mine", "alpha"}) WriteText(ModelPath(folder, name), "x");
    const ModelFolders folders = knowledgeModelFolders(folder, true);
    EXPECT_FALSE(folders.separate());
    ManagerModels models;
    ASSERT_TRUE(scanManagerModels(folders, models));
    EXPECT_EQ(models.protectedNames, std::vector<std::string>{"Shipped"});
    // Sorted without regard to case: by byte value Mine would come before alpha.
    EXPECT_EQ(models.userNames, (std::vector<std::string>{"alpha", "Mine"}));
    EXPECT_TRUE(containsNameNoCase(models.protectedNames, "sHIPPED"));
    EXPECT_FALSE(containsNameNoCase(models.protectedNames, "Shipped2"));

    // Rewriting keeps the protected line and drops the lines of missing files.
    models.userNames.push_back("New");
    ASSERT_TRUE(writeManagerModelList(folders, models));
    std::string text;
    ASSERT_TRUE(platform::fileSystem().readFile(platform::NativePath(folder + kModelListName),
                                                1 << 16, text));
    // New is written although it has no file, since writing does not look for the files. The
    // choices below do, and so leave it out again.
    EXPECT_EQ(text, "*Shipped\r\n+alpha\r\n+Mine\r\n+New\r\n");

    // New elements see every listed model that exists, whatever its marker, then Blank Element.
    WriteText(ModelPath(folder, kBlankModelName), "x");
    std::vector<std::string> names;
    for (const ModelChoice& c : newElementChoices(folders)) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Shipped", "alpha", "Mine", kBlankModelName}));
}

// A list naming files elsewhere: none is offered or listed for deletion (so none can be
// deleted), and the warning names them, even where the files they point at exist.
TEST_F(ModelsTest, ListLinesThatAreNoPlainFileNamesAreRefusedAndNamed) {
    const std::string models = folder + "models/";
    ASSERT_TRUE(platform::fileSystem().createDirectory(platform::NativePath(models)));
    // The folders outside and sub really exist, so the paths in the list lead to a real file. The
    // refusal must then come from the form of the name and not from a missing file.
    ASSERT_TRUE(platform::fileSystem().createDirectory(platform::NativePath(folder + "outside")));
    ASSERT_TRUE(platform::fileSystem().createDirectory(platform::NativePath(models + "sub")));
    WriteText(folder + "outside/evil.k4k", "victim");
    WriteText(ModelPath(models, "Fine"), "x");
    // An octal escape takes at most three digits, so this is byte 1 followed by d. The hex form
    // \x01d would swallow the d as a further digit.
    WriteText(ModelPath(models, "ba\001d"), "x");
    WriteText(models + kModelListName, "+../outside/evil\r\n+/abs/path\r\n"
                                       "*sub/../../outside/evil\r\n+ba\001d\r\n+Fine\r\n");
    const ModelFolders folders = knowledgeModelFolders(models, true);
    ManagerModels scanned;
    ASSERT_TRUE(scanManagerModels(folders, scanned));
    EXPECT_EQ(scanned.userNames, std::vector<std::string>{"Fine"});
    EXPECT_TRUE(scanned.protectedNames.empty());
    // Refused names are kept in the order of the list, whatever their marker, and with their raw
    // bytes.
    const std::vector<std::string> refused{"../outside/evil", "/abs/path", "sub/../../outside/evil",
                                           "ba\001d"};
    EXPECT_EQ(scanned.refusedNames, refused);
    const std::string message = refusedModelNamesMessage(scanned.refusedNames);
    EXPECT_NE(message.find("../outside/evil"), std::string::npos);
    // In the message the control character is replaced by a question mark, while the stored name
    // keeps it.
    EXPECT_NE(message.find("ba?d"), std::string::npos);
    EXPECT_EQ(message.find('\x01'), std::string::npos);

    std::vector<std::string> offeredRefused;
    const std::vector<ModelChoice> choices = newElementChoices(folders, &offeredRefused);
    // This folder has no blank model file, so Fine is the only choice.
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].name, "Fine");
    EXPECT_EQ(offeredRefused, refused);
}

TEST_F(ModelsTest, AnInstallationTheUserCannotWriteIsProtectedAndMergedWithTheUsersModels) {
    const std::string installed = folder + "program/";
    ASSERT_TRUE(platform::fileSystem().createDirectory(platform::NativePath(installed)));
    WriteText(installed + kModelListName, "+Installed\r\n");
    WriteText(ModelPath(installed, "Installed"), "x");
    WriteText(ModelPath(installed, kBlankModelName), "x");
    // The false says that the user cannot write to the installation, so the user's models get a
    // folder of their own.
    const ModelFolders folders = knowledgeModelFolders(installed, false);
    ASSERT_TRUE(folders.separate());
    EXPECT_EQ(folders.user, platform::userDataFolder() + "korva4/");

    ManagerModels models;
    ASSERT_TRUE(scanManagerModels(folders, models)); // makes the user's models folder
    // Installed models count as protected here even though their line has the plus marker, and the
    // blank model does so without being listed.
    EXPECT_TRUE(containsNameNoCase(models.protectedNames, "installed"));
    EXPECT_TRUE(containsNameNoCase(models.protectedNames, kBlankModelName));
    EXPECT_TRUE(models.userNames.empty());
    // This has to follow the scan, which creates the user's folder; WriteText does not create
    // folders.
    WriteText(ModelPath(folders.user, "Own"), "x");
    models.userNames = {"Own"};
    ASSERT_TRUE(writeManagerModelList(folders, models));
    std::vector<std::string> names;
    for (const ModelChoice& c : newElementChoices(folders)) names.push_back(c.name);
    // Installed models come first, then the user's own, and the blank model stays last although it
    // lies in the installed folder.
    EXPECT_EQ(names, (std::vector<std::string>{"Installed", "Own", kBlankModelName}));
}

// A question that is N/A takes its weight from baseWeight, and from its score when baseWeight is
// 0. So 0 and 0 with a score of 7 give 7, and 3 with a base of 12 gives 12. An answered question
// keeps its 5 and ignores the base of 9.
TEST(NewElementReset, NotApplicableQuestionsGetTheirWeightBack) {
    auto element = assessedElement();
    TRiskType& processes = element->riskTypes[0];
    TQuestion* fromScore = processes.questions.Get(0);
    TQuestion* fromAssigned = processes.questions.Get(1);
    TQuestion* answered = processes.questions.Get(2);
    for (TQuestion* q : {fromScore, fromAssigned}) q->answer = kAnswerNotApplicable;
    fromScore->maxWeight = fromScore->baseWeight = 0;
    // The reset also clears this score, so the weight has to be taken from it first.
    fromScore->compliant = 7;
    fromAssigned->maxWeight = 3;
    fromAssigned->baseWeight = 12;
    answered->answer = kAnswerYes;
    answered->maxWeight = 5;
    answered->baseWeight = 9;
    resetForNewElement(*element, "Fresh", 2460000);
    EXPECT_EQ(fromScore->maxWeight, 7);
    EXPECT_EQ(fromAssigned->maxWeight, 12);
    EXPECT_EQ(answered->maxWeight, 5);
    EXPECT_EQ(element->name, "Fresh");
    // The date passed in goes to the first milestone, and the second is cleared.
    EXPECT_EQ(element->milestones[0].date, 2460000);
    EXPECT_EQ(element->milestones[1].date, 0);
    EXPECT_EQ(element->modified, 1);
    EXPECT_EQ(element->demo, "< >         ");
    expectCleanAssessment(*element);
}

TEST_F(ModelsTest, AModelOfAKeyedElementHoldsNoAssessmentAndNoKey) {
    auto element = assessedElement("secret");
    // Makes sure that the fixture really has a key; without one the checks on the saved model
    // would prove nothing.
    ASSERT_TRUE(element->flags & kElementFlagSecurityKey);
    const int32_t persons = element->personnelCount;
    const std::string path = ModelPath(folder, "Keyed");
    ASSERT_TRUE(saveKnowledgeModel(*element, path, 2460000));
    // The element itself is as it was.
    EXPECT_EQ(element->personnelCount, persons);
    EXPECT_EQ(element->securityKey, "secret");
    EXPECT_TRUE(element->flags & kElementFlagSecurityKey);

    std::unique_ptr<TElement> model;
    ASSERT_EQ(LoadElement(model, platform::NativePath(path)), kLoadOk); // no key asked for
    // The scripted UI records its calls, so an empty list shows that the model loaded without a
    // dialog.
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_EQ(model->securityKey, "");
    expectCleanAssessment(*model);
    CloseElement(model);
}

TEST_F(ModelsTest, ANewElementStartsCleanAndIsRemovedWhenItsDatesAreCancelled) {
    // A model file holding a whole assessment, as another program version may have left one.
    auto assessed = assessedElement();
    const std::string path = ModelPath(folder, "Assessed");
    // SaveElementCopy keeps the answers and notes, unlike saveKnowledgeModel, so the cleaning has
    // to happen when the new element is made.
    ASSERT_TRUE(SaveElementCopy(*assessed, platform::NativePath(path)));
    std::string before;
    ASSERT_TRUE(platform::fileSystem().readFile(platform::NativePath(path), 1 << 26, before));

    int32_t runs = 0;
    EXPECT_FALSE(createElementFromModel(OpenElements(gElements.data(), gElementCount), path,
                                        "  Cancelled ", [&](TElement& e) {
                                            // The callback decides whether the element is kept. It
                                            // must run exactly once and finds the name already
                                            // set, with its outer spaces taken off; returning
                                            // false removes the element, so the count is 0 again.
                                            ++runs;
                                            EXPECT_EQ(e.name, "Cancelled");
                                            return false;
                                        }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(gElementCount, 0);

    ASSERT_TRUE(createElementFromModel(OpenElements(gElements.data(), gElementCount), path, "Test",
                                       [](TElement&) { return true; }));
    ASSERT_EQ(gElementCount, 1);
    TElement& e = *gElements[0];
    EXPECT_EQ(e.name, "Test");
    // The new element has no tie to the model it came from: neither a file name nor an open file.
    EXPECT_TRUE(e.fileName.empty());
    EXPECT_FALSE(e.dataFile.IsOpen());
    EXPECT_EQ(e.openMode, kOpenModeWritable);
    EXPECT_EQ(e.milestones[0].date, TodayJulian());
    expectCleanAssessment(e);
    std::string after;
    // The file is read again and compared byte for byte with the copy taken before both attempts,
    // the cancelled one and the kept one.
    ASSERT_TRUE(platform::fileSystem().readFile(platform::NativePath(path), 1 << 26, after));
    EXPECT_EQ(after, before); // the model file is untouched
}

TEST_F(ModelsTest, TheBlankModelWritesAndOpens) {
    auto blank = makeBlankModelElement();
    const std::string path = ModelPath(folder, kBlankModelName);
    ASSERT_TRUE(SaveElementCopy(*blank, platform::NativePath(path)));
    ASSERT_TRUE(createElementFromModel(OpenElements(gElements.data(), gElementCount), path,
                                       "From blank", [](TElement& e) {
                                           // Checked inside the callback because that is where the
                                           // element is handed over before it is kept.
                                           EXPECT_GE(e.milestoneCount, 2);
                                           return true;
                                       }));
    EXPECT_EQ(gElements[0]->riskTypes[0].itemCount, 0);
}

} // namespace
} // namespace korva
