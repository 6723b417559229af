// Extract files per person: names, the files written and what they hold, the overwrite
// questions, and the element left as it was, also when a write fails.
#include <gtest/gtest.h>

#include "OfflineFixture.h"
#include "model/ElementFile.h"
#include "model/UteqText.h"
#include "platform/FileSystem.h"
#include "platform/TestFileSystems.h"
#include "sync/ExtractBase.h"

namespace offline {

namespace {
// A progress line of the extraction: the person's line padded to 36 characters, then its end.
std::string Line(int32_t person, const std::string& end) {
    // "   Processing [Person 1]..." is 27 characters long, so nine more come before the end text;
    // without the same padding no progress line would compare equal.
    return PadToWidth("   Processing [Person " + std::to_string(person) + "]...", 36) + end;
}
} // namespace

// Each step of building a file name is checked apart, without writing a file: cleaning the typed
// root, proposing one from the element's path, taking one back from a chosen file name, and adding
// the person.
TEST(ExtractNames, RootRuleProposalChosenNamesAndPersonParts) {
    struct {
        const char* typed;
        const char* root;
    } roots[] = {
        {"plan", "plan"},
        {"  plan.K4E", "plan"},
        {"/a/plan.k4x.old", "/a/plan"},
        {"/a/plan.K4e/x.k4X", "/a/plan"},
        {"plan.k4m", "plan.k4m"},
    };
    // The rows show that blanks around the name go, that case does not matter and that the cut is
    // made at the first .k4x or .k4e found, even inside a folder name: "/a/plan.K4e/x.k4X" gives
    // "/a/plan". An ending of .k4m is kept.
    for (const auto& row : roots) EXPECT_EQ(cutRootExtensions(row.typed), row.root) << row.typed;

    EXPECT_EQ(proposedExtractRoot("/data/Plant.K4m"), "/data/Plant");
    // A dot in a folder name is not an extension, so the path stays whole.
    EXPECT_EQ(proposedExtractRoot("/data.d/Plant"), "/data.d/Plant");
    // The person part in parentheses is dropped and the outer blanks are trimmed, but the blank
    // before the parenthesis and the extension stay.
    EXPECT_EQ(rootFromChosenName("  /x/Plant (Person 1).k4x "), "/x/Plant .k4x");

    // The characters / : | inside the name each become a hyphen, while the ? at the end leaves
    // none behind.
    EXPECT_EQ(extractPersonPart("  A/B:C|D?  "), "A-B-C-D");
    EXPECT_EQ(extractFilePath(" /x/Plant ", "Jo Smith").bytes(), "/x/Plant (Jo Smith).k4x");
    // The person's name is code-page text; the file name is the system's (UTF-8).
    EXPECT_EQ(extractFilePath("/x/P", "Ren\xE9").bytes(), "/x/P (Ren\xC3\xA9).k4x");
}

TEST_F(OfflineTest, OneExtractPerPersonWithDataHoldingOnlyItsScope) {
    const uint8_t typeBefore = master().fileType;
    const std::string nameBefore = master().name;
    // Set to 1 so that a run which cleared the flag would show in the comparison below.
    master().modified = 1;
    // Plain auto takes a copy; a reference would follow the run's changes and the later comparison
    // would always hold.
    const auto scopeBefore = master().riskTypes[1].filterBits[fmExtractScope];
    const std::string filterBefore = gFilterState;

    const std::vector<std::string> lines = Extract();
    // The heading is at index 0 and the persons start at index 2, so person n has line n + 1.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Extract data by Personnel Assignments:");
    EXPECT_EQ(lines[2], Line(1, " Ok!"));
    EXPECT_EQ(lines[3], Line(2, " Ok!"));
    EXPECT_EQ(lines[4], Line(3, " -no data-"));
    EXPECT_FALSE(platform::fileSystem().exists(N(ExtractPath(3))));

    // The element is as before: name, type, person, modified flag, scope results, filter.
    EXPECT_EQ(master().fileType, typeBefore);
    // The extract gets its own type, name and person, as checked further down, so these
    // comparisons show whether any of them stayed behind in the master.
    EXPECT_EQ(master().name, nameBefore);
    EXPECT_EQ(master().sourceId, 0);
    EXPECT_EQ(master().modified, 1);
    EXPECT_EQ(master().riskTypes[1].filterBits[fmExtractScope], scopeBefore);
    EXPECT_EQ(gFilterState, filterBefore);

    std::unique_ptr<TElement> extract;
    ASSERT_EQ(LoadElement(extract, N(ExtractPath(1))), kLoadOk);
    EXPECT_EQ(extract->fileType, kFileTypeExtract);
    EXPECT_EQ(extract->name, "Plant [Person 1]");
    EXPECT_EQ(static_cast<uint32_t>(extract->sourceId), personId(1));
    EXPECT_EQ(extract->serverFileId, master().serverFileId);
    const TRiskType& risks = extract->riskTypes[1];
    // Seen from person 1, product risks 1, 2 and 5 come in full. The others keep their position as
    // an item named "*", so an index means the same risk in the extract and in the master.
    const char* expected[] = {"full", "full", "*", "*", "full", "*"};
    for (int32_t k = 0; k < 6; ++k) {
        const bool placeholder = risks.items[k]->name == "*";
        EXPECT_EQ(placeholder, std::string(expected[k]) == "*") << "product risk " << k + 1;
    }
    // The base copy is the file as written.
    std::string written, base;
    ASSERT_TRUE(platform::fileSystem().readFile(N(ExtractPath(1)), 1 << 26, written));
    // The base copy is found by the server file id together with the person's id, not by the name
    // of the extract.
    ASSERT_TRUE(platform::fileSystem().readFile(extractBasePath(master().serverFileId, personId(1)),
                                                1 << 26, base));
    EXPECT_EQ(written, base);
    CloseElement(extract);
}

TEST_F(OfflineTest, OverwriteQuestionsNoSkipsOneYesToAllStopsAsking) {
    // The first run writes the files that the later runs ask about.
    Extract();
    std::vector<std::string> asked;
    // The callback takes one answer from the front for each question, so the list must hold as
    // many as the run asks for: No for person 1, then Yes to all for person 2. Person 3 has no
    // data and raises no question.
    std::vector<int> answers = {platform::idNo, platform::idYesToAll};
    const std::vector<std::string> lines = Extract("Plant", [&](const std::string& name) {
        asked.push_back(name);
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], ExtractPath(1));
    EXPECT_EQ(lines[2], Line(1, " skipped."));
    EXPECT_EQ(lines[3], Line(2, " Ok!"));

    // Cancel stops before any further file and leaves the element as it was.
    const std::vector<std::string> cancelled =
        Extract("Plant", [](const std::string&) { return platform::idCancel; });
    // Three lines instead of seven: the run ends before indexes 3 and 4, where persons 2 and 3
    // would stand.
    EXPECT_EQ(cancelled.size(), 3u);
    EXPECT_EQ(master().fileType, kFileTypeMaster);
    EXPECT_EQ(master().name, "Plant");

    // The message box asks with the four buttons when no host question is given.
    ui_.queueAnswer(platform::idNo);
    ui_.queueAnswer(platform::idNo);
    Extract();
    ASSERT_EQ(ui_.calls().size(), 2u);
    EXPECT_EQ(ui_.calls()[0].text,
              "File [" + ExtractPath(1) + "] already exists!\r\rOverwrite this file?");
    EXPECT_EQ(ui_.calls()[0].buttons, platform::buttons::Yes | platform::buttons::No |
                                          platform::buttons::Cancel | platform::buttons::YesToAll);
}

// "Pat:Lee" and "Pat|Lee?" both clean to "Pat-Lee". No extract exists at the start, so the one
// question comes from the second person meeting the file just written for the first.
TEST_F(OfflineTest, PersonsWhoseCleanedNamesMatchShareAFileAndTheSecondAsks) {
    master().personnel[0]->name = "Pat:Lee";
    master().personnel[1]->name = "Pat|Lee?";
    std::vector<std::string> asked;
    const std::vector<std::string> lines = Extract("Plant", [&](const std::string& name) {
        asked.push_back(name);
        return platform::idNo;
    });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], folder_ + "Plant (Pat-Lee).k4x");
    // The progress line shows the name as entered, not the cleaned one used for the file.
    EXPECT_EQ(lines[3], PadToWidth("   Processing [Pat|Lee?]...", 36) + " skipped.");
}

TEST_F(OfflineTest, AFailedWriteLeavesTheElementWholeAndTheOldExtractInPlace) {
    Extract();
    std::string before;
    ASSERT_TRUE(platform::fileSystem().readFile(N(ExtractPath(1)), 1 << 26, before));
    std::string body;
    // Comparing the encoded body before and after covers whatever the element file stores, beyond
    // the three fields checked singly.
    ASSERT_EQ(encodeElementBody(master(), body).result, 0);

    platform::FaultyFileSystem faulty(platform::fileSystem());
    std::vector<std::string> lines;
    {
        // The failing file system is in place for this block alone; the reads after it go to the
        // ordinary one again.
        platform::ScopedFileSystem scoped(faulty);
        faulty.reset({.failWrite = 1});
        // Yes to all gets the run past the overwrite question, so that it reaches the write that
        // fails.
        lines = Extract("Plant", [](const std::string&) { return platform::idYesToAll; });
    }
    EXPECT_EQ(lines[2], Line(1, " *ERROR*"));
    EXPECT_EQ(master().name, "Plant");
    EXPECT_EQ(master().fileType, kFileTypeMaster);
    EXPECT_EQ(master().sourceId, 0);
    std::string after;
    ASSERT_TRUE(platform::fileSystem().readFile(N(ExtractPath(1)), 1 << 26, after));
    EXPECT_EQ(after, before);
    std::string bodyAfter;
    ASSERT_EQ(encodeElementBody(master(), bodyAfter).result, 0);
    EXPECT_EQ(bodyAfter, body);
}

} // namespace offline
