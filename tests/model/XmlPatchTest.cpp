// Patching an open element from XML and applying weight files.
#include "model/XmlPatch.h"
#include "fixtures/SampleElementBuilder.h"
#include "model/ElementFile.h"
#include "model/ObjectIds.h"
#include "model/XmlFields.h"
#include "model/XmlWriter.h"
#include "platform/FileSystem.h"
#include "platform/Sanitizers.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace korva;

namespace {

class XmlPatch : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        element = sample::Make();
        RebuildObjectRefs(*element);
        element->modified = 0;
    }
    void TearDown() override { platform::setUi(nullptr); }

    TRiskType& Process() { return element->riskTypes[0]; }
    TQuestion& Question(int32_t n) { return *Process().questions[n]; }
    std::string Id(const TModelRecord& record) { return std::to_string(record.objectId); }

    bool Patch(const std::string& body, int32_t mode = kXmlPatchMode) {
        return patchElementFromXmlText(*element, "<xkorva>" + body + "</xkorva>", mode, result);
    }
    // A question block inside its template and category.
    std::string questionPatch(const TQuestion& question, const std::string& fields) {
        return "<processrisks><category><template><objectId>" + Id(*Process().items[0]) +
               "</objectId><question><objectId>" + Id(question) + "</objectId>" + fields +
               "</question></template></category></processrisks>";
    }
    bool Listed(std::string_view line) const {
        for (const auto& l : result.lines)
            if (l == line) return true;
        return false;
    }

    platform::ScriptedUi ui;
    std::unique_ptr<TElement> element;
    XmlPatchResult result;
};

} // namespace

TEST_F(XmlPatch, QuestionWeightsAdaptAnswersAndScores) {
    struct Case {
        uint8_t answer;
        int16_t compliant;
        int32_t weight;
        uint8_t answerAfter;
        int16_t compliantAfter;
        bool partialReset;
    };
    const Case cases[] = {
        {kAnswerPartial, 6, 20, kAnswerPartial, 12, false},
        {kAnswerPartial, 6, 3, kAnswerUnknown, 0, true},
        {kAnswerYes, 10, 0, kAnswerNotApplicable, 0, false},
        {kAnswerYes, 10, 25, kAnswerYes, 25, false},
        {kAnswerNo, 0, 30, kAnswerNo, 0, false},
    };
    for (const Case& c : cases) {
        TQuestion question;
        question.answer = c.answer;
        question.compliant = c.compliant;
        question.maxWeight = 10;
        gXmlPartialReset = false;
        EXPECT_TRUE(SetQuestionWeight(*element, question, c.weight));
        EXPECT_EQ(question.answer, c.answerAfter) << c.weight;
        EXPECT_EQ(question.compliant, c.compliantAfter) << c.weight;
        EXPECT_EQ(question.maxWeight, c.weight);
        EXPECT_EQ(question.baseWeight, c.weight);
        EXPECT_EQ(gXmlPartialReset, c.partialReset);
    }
    TQuestion same;
    same.maxWeight = 10;
    EXPECT_FALSE(SetQuestionWeight(*element, same, 10));
}

TEST_F(XmlPatch, RecordsAreMatchedByIdentityAndKind) {
    TTemplate& item = *asTemplate(Process().items.Get(0));
    const std::string body =
        "<processrisks><category><objectId>999</objectId><name>Ignored</name>"
        "<template><objectId>" +
        Id(item) +
        "</objectId><name>Renamed</name>"
        "<bogus>1</bogus></template>"
        // a question's identity under the template tag matches nothing
        "<template><objectId>" +
        Id(Question(0)) +
        "</objectId><name>X</name></template>"
        "</category></processrisks>"
        "<personnel><objectId>4294967295</objectId><name>New person</name></personnel>"
        "<personnel><objectId>12345</objectId><name>Nobody</name></personnel>";
    ASSERT_TRUE(Patch(body));
    EXPECT_EQ(item.name, "Renamed");
    EXPECT_EQ(Question(0).currentForm, "Does it work 0?");
    EXPECT_NE(Process().categories[0]->name, "Ignored");
    ASSERT_EQ(element->personnelCount, 3);
    const TPersonnel& added = *element->personnel[2];
    EXPECT_EQ(added.name, "New person");
    EXPECT_NE(added.objectId, 0u);
    EXPECT_EQ(FindObject(*element, kKindPerson, added.objectId), &added);
    EXPECT_EQ(element->modified, 1);
    bool reported = false;
    for (const auto& line : result.lines)
        reported = reported || line.find("template.bogus") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(XmlPatch, ResponseIsNotReadBackButTheOlderAnswerTagIs) {
    ASSERT_TRUE(Patch(questionPatch(Question(0), "<response>No</response>")));
    EXPECT_EQ(Question(0).answer, kAnswerYes);
    ASSERT_TRUE(Patch(questionPatch(Question(0), "<answer>No</answer>")));
    EXPECT_EQ(Question(0).answer, kAnswerNo);
}

TEST_F(XmlPatch, WeightFilesReportCountsAndKeepTheModifiedFlagWhenNothingChanged) {
    const std::string unchanged = questionPatch(Question(0), "<maxWeight>10</maxWeight>");
    ASSERT_TRUE(Patch(unchanged, kXmlWeightMode));
    EXPECT_EQ(element->modified, 0);
    element->modified = 1;
    ASSERT_TRUE(Patch(unchanged, kXmlWeightMode));
    EXPECT_EQ(element->modified, 1);

    element->modified = 0;
    Question(0).answer = kAnswerPartial;
    Question(0).compliant = 6;
    ASSERT_TRUE(Patch(questionPatch(Question(0), "<maxWeight>3</maxWeight>"), kXmlWeightMode));
    EXPECT_EQ(element->modified, 1);
    EXPECT_EQ(Question(0).answer, kAnswerUnknown);
    EXPECT_EQ(result.lines[0], "Weight file applied!");
    EXPECT_TRUE(Listed("Questions:"));
    EXPECT_EQ(result.lines.back(), "condition, these Questions have been reset to \"Unknown\".");
    EXPECT_EQ(result.matched[2], 1);
    EXPECT_EQ(result.changed[2], 1);
}

TEST_F(XmlPatch, WeightFileFromDiskResetsNotApplicableAnswers) {
    platform::MemoryFileSystem fs;
    platform::ScopedFileSystem scoped(fs);
    Question(1).answer = kAnswerNotApplicable;
    const std::string text =
        "<xkorva>" + questionPatch(Question(1), "<maxWeight>10</maxWeight>") + "</xkorva>";
    fs.createDirectory(platform::NativePath("/w"));
    ASSERT_TRUE(fs.writeFile(platform::NativePath("/w/plan.xwgt"), text));
    XmlPatchResult report;
    EXPECT_TRUE(ApplyXmlWeightFile(*element, platform::NativePath("/w/plan.xwgt"), true, &report));
    EXPECT_EQ(Question(1).answer, kAnswerUnknown);
    EXPECT_EQ(report.lines[0], "Weight file applied!");
    // An unreadable file is a failure.
    EXPECT_FALSE(ApplyXmlWeightFile(*element, platform::NativePath("/w/missing.xwgt"), true));
    EXPECT_FALSE(ui.calls().empty());
}

TEST_F(XmlPatch, AValueOutOfRangeChangesNothing) {
    TTemplate& item = *asTemplate(Process().items.Get(0));
    const std::string body = "<processrisks><category><template><objectId>" + Id(item) +
                             "</objectId><name>Changed</name><beginActivityMS>300</beginActivityMS>"
                             "</template></category></processrisks>";
    EXPECT_TRUE(Patch(body));
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(item.name, "Template 1");
    EXPECT_EQ(element->modified, 0);
    ASSERT_EQ(ui.calls().size(), 1u);
}

TEST_F(XmlPatch, UnusableFilesAndElementsWithoutMilestones) {
    EXPECT_FALSE(patchElementFromXmlText(*element, "<header></header>", kXmlPatchMode, result));
    EXPECT_EQ(ui.calls().back().text,
              "Error!  File is not a valid weight file, or unable to read file correctly.");

    element->milestoneCount = 0;
    const uint32_t lastId = element->lastObjectId;
    ASSERT_TRUE(Patch("<header><name>New name</name><lastObjectId>5</lastObjectId></header>" +
                      questionPatch(Question(0), "<maxWeight>50</maxWeight>")));
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(element->name, "New name");
    EXPECT_EQ(element->lastObjectId, lastId); // never lowered
    EXPECT_EQ(Question(0).maxWeight, 10);
}

// Categories nested deeper than a group can hold are refused as the import refuses them, the
// element untouched; nested unclosed blocks are read once with one box each run.
TEST_F(XmlPatch, DeepNestingIsRefusedAndUnclosedBlocksAreReadOnce) {
    const auto nested = [](int levels) {
        std::string body = "<processrisks>";
        for (int i = 0; i < levels; ++i) body += "<category><name>C</name>";
        for (int i = 0; i < levels; ++i) body += "</category>";
        return body + "</processrisks>";
    };
    const std::string name = element->name;
    EXPECT_TRUE(Patch("<header><name>Renamed</name></header>" + nested(2000)));
    EXPECT_TRUE(result.failed);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text,
              "The element was not patched:\r\rMore than 256 categories in a group");
    EXPECT_EQ(element->name, name);
    EXPECT_EQ(element->modified, 0);

    ui.clear();
    result = {};
    EXPECT_TRUE(Patch(nested(256)));
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(ui.calls().empty());

    ui.clear();
    result = {};
    std::string blocks;
    for (int i = 0; i < 100000; ++i) blocks += "<xkorva>";
    EXPECT_TRUE(Patch(blocks + "<header><name>Renamed</name></header>"));
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(element->name, "Renamed");
    EXPECT_LE(ui.calls().size(), 2u); // the trial on the copy and the patch
    for (const auto& call : ui.calls())
        EXPECT_EQ(call.text, "Closing tag \"</xkorva>\" not found!");
}

// A small file nesting a great many categories (100,000 levels, 3.9 MB) is refused before its
// nesting is read, with the message of a full group, the element untouched. Read level by
// level, each level kept a copy of what it enclosed: about a gigabyte before the refusal.
TEST_F(XmlPatch, AFileNestingAHundredThousandCategoriesIsRefusedAtOnce) {
    platform::MemoryFileSystem fs;
    platform::ScopedFileSystem scoped(fs);
    std::string text = "<xkorva><processrisks>";
    for (int i = 0; i < 100000; ++i) text += "<category><objectid>7</objectid>";
    for (int i = 0; i < 100000; ++i) text += "</category>\r\n";
    text += "</processrisks></xkorva>";
    fs.createDirectory(platform::NativePath("/w"));
    ASSERT_TRUE(fs.writeFile(platform::NativePath("/w/deep.xml"), text));
    const std::string name = element->name;
    EXPECT_FALSE(patchElementFromXmlFile(*element, platform::NativePath("/w/deep.xml"), result));
    EXPECT_TRUE(result.failed);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text,
              "The element was not patched:\r\rMore than 256 categories in a group");
    EXPECT_EQ(element->name, name);
    EXPECT_EQ(element->modified, 0);
}

// 200 categories nested around templates that hold `notesBytes` of notes in all, each template's
// notes ending in its number; `templates` takes their count.
namespace {

std::string deeplyNestedNotes(const TElement& element, size_t notesBytes, size_t& templates) {
    const TRiskType& group = element.riskTypes[0];
    const std::string category = std::to_string(group.categories[0]->objectId);
    const std::string item = std::to_string(group.items.Get(0)->objectId);
    std::string text = "<xkorva><processrisks>\r\n";
    for (int i = 0; i < 200; ++i)
        text += "<category><objectId>" + category + "</objectId><weight>2</weight>\r\n";
    std::string notes;
    while (notes.size() < (size_t{60} << 10)) notes += "A line of notes &amp; more. ";
    templates = 0;
    for (size_t written = 0; written < notesBytes; written += notes.size(), ++templates) {
        text += "<template><objectId>" + item + "</objectId><notes>" + notes +
                std::to_string(templates) + "</notes></template>\r\n";
    }
    for (int i = 0; i < 200; ++i) text += "</category>\r\n";
    return text + "</processrisks></xkorva>\r\n";
}

} // namespace

// A patch of deeply nested blocks is read in memory of the order of its file: with address space
// for four times the file and 64 MB more it is applied whole. Read level by level, each level
// kept a copy of what it enclosed: about 200 times the file.
TEST_F(XmlPatch, DeeplyNestedBlocksAreReadInMemoryOfTheOrderOfTheFile) {
#ifdef KORVA_ASAN
    GTEST_SKIP() << "the address sanitizer reserves address space of its own";
#endif
    platform::MemoryFileSystem fs;
    platform::ScopedFileSystem scoped(fs);
    size_t templates = 0;
    const std::string text = deeplyNestedNotes(*element, size_t{6} << 20, templates);
    fs.createDirectory(platform::NativePath("/w"));
    ASSERT_TRUE(fs.writeFile(platform::NativePath("/w/nested.xml"), text));
    const testenv::ChildReport child = testenv::runInChild([&]() -> std::string {
        const rlimit limit{testenv::addressSpaceInUse() + 4 * text.size() + (64u << 20),
                           RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
        const bool patched =
            patchElementFromXmlFile(*element, platform::NativePath("/w/nested.xml"), result);
        const std::string notes(asTemplate(Process().items.Get(0))->notes);
        std::string report = std::string(patched ? "patched" : "not patched") + ", " +
                             std::to_string(result.lines.size()) + " lines, notes ending \"" +
                             notes.substr(notes.size() - std::min<size_t>(notes.size(), 9)) + "\"";
        for (const auto& call : ui.calls()) report += ", " + call.text;
        return report;
    });
    ASSERT_TRUE(child.exited) << child.text;
    // A line for the category at each level, one for each template; the last template's notes.
    const std::string ending = "notes & more. " + std::to_string(templates - 1);
    EXPECT_EQ(child.text, "patched, " + std::to_string(200 + templates) +
                              " lines, notes ending \"" + ending.substr(ending.size() - 9) + "\"");
}

// A patch tells its progress block by block, rising to 100. Cancelled in its first half, the
// trial on a copy, it changes nothing and shows nothing; from the second half, the patch of the
// element itself, it goes on to the end.
TEST_F(XmlPatch, AFileIsPatchedWithItsProgressAndCanBeCancelledBeforeTheElementChanges) {
    size_t templates = 0;
    const std::string text = deeplyNestedNotes(*element, size_t{1} << 20, templates);
    const std::string notes(asTemplate(Process().items.Get(0))->notes);
    for (const int32_t cancelAt : {0, 30, 60, 101}) {
        SCOPED_TRACE("cancel at " + std::to_string(cancelAt));
        element->modified = 0;
        std::vector<int32_t> calls;
        const XmlPatchProgress progress = [&](int32_t percent) {
            calls.push_back(percent);
            return percent < cancelAt;
        };
        ASSERT_TRUE(patchElementFromXmlText(*element, text, kXmlPatchMode, result, progress));
        EXPECT_TRUE(ui.calls().empty());
        ASSERT_FALSE(calls.empty());
        EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
        EXPECT_EQ(std::adjacent_find(calls.begin(), calls.end()), calls.end()); // each once
        const bool cancelled = cancelAt <= 50;
        EXPECT_EQ(result.cancelled, cancelled);
        EXPECT_EQ(result.failed, cancelled);
        if (cancelled) {
            EXPECT_LE(calls.back(), cancelAt + 1);
            EXPECT_EQ(std::string(asTemplate(Process().items.Get(0))->notes), notes);
            EXPECT_EQ(element->modified, 0);
            EXPECT_TRUE(result.lines.empty());
        } else {
            EXPECT_EQ(calls.back(), 100);
            EXPECT_GT(calls.size(), 20u);
            EXPECT_EQ(result.lines.size(), 200 + templates);
            EXPECT_EQ(element->modified, 1);
        }
    }
}

// The nesting is counted as the reader counts elements: any case, with attributes, closed by
// their own closing tags; categories side by side, self-closing ones and other elements do not
// nest.
TEST(XmlNesting, CountsOnlyNestedElementsOfTheTag) {
    const auto repeat = [](std::string_view piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    const struct {
        std::string text;
        bool tooDeep;
    } cases[] = {
        {repeat("<category>", 256) + repeat("</category>", 256), false},
        {repeat("<category>", 257) + repeat("</category>", 257), true},
        {repeat("<CATEGORY id=\"1\">", 257), true},
        {repeat("<category></category>", 1000), false},
        {repeat("<category/>", 1000), false},
        {repeat("<categoryname>", 1000), false},
        {repeat("</category>", 1000) + repeat("<category>", 256), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nestsDeeperThan(c.text, "category", 256), c.tooDeep) << c.text.substr(0, 40);
}

TEST_F(XmlPatch, ExtractXmlObjectIdSkipsInvalidIdentities) {
    std::string text =
        "<name>A</name><objectid>x</objectid><objectId>77</objectId><weight>3</weight>";
    EXPECT_EQ(ExtractXmlObjectId(text), 77u);
    EXPECT_EQ(text, "<name>A</name><weight>3</weight>");
    std::string none = "<name>A</name>";
    EXPECT_EQ(ExtractXmlObjectId(none), 0u);
}

// Every text the export writes patches back to itself: an element patched with its own export is
// exported again unchanged, with no message on the way. The texts hold the tags of the blocks
// and fields that contain them, every character the export escapes, entities spelled out as
// text and outer blanks.
TEST_F(XmlPatch, AnElementPatchedWithItsOwnExportIsUnchanged) {
    const std::string texts[] = {
        "</notes>",
        "<notes>",
        "Ends the block</template></category></processrisks>",
        "<xkorva></xkorva>",
        "</name><name>Other</name>",
        "<objectId>7</objectId>",
        "a < b > c & d \"e\"",
        "&lt;&gt;&amp;&quot;&#x0085;&#160;",
        "&amp;lt;",
        "First line\r\nsecond line</notes>",
        "  leading blanks",
        "\r\nafter a line break",
        "</header></personnel></milestoneinfo></question></action></risk></problem>",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        element = sample::Make();
        RebuildObjectRefs(*element);
        // What a patch derives (begin-activity dates from the milestones, blank captions of
        // the user-defined flags) is settled by a first patch with the plain export.
        ASSERT_TRUE(
            patchElementFromXmlText(*element, elementToXmlText(*element), kXmlPatchMode, result));
        TRiskType& process = Process();
        TTemplate& item = *asTemplate(process.items.Get(0));
        TProdRisk& risk = *asProdRisk(element->riskTypes[1].items.Get(0));
        element->notes = text;
        element->personnel[0]->notes = text;
        element->personnel[1]->name = text;
        element->milestones[0].text = text;
        process.categories[0]->name = text;
        item.name = text;
        item.notes = text;
        Question(0).notes = text;
        Question(0).actions.items[0]->text = text;
        risk.desc = text;
        risk.notes = text;
        risk.actions.items[1]->description = text;
        element->riskTypes[2].items.Get(0)->notes = text;

        const std::string exported = elementToXmlText(*element);
        ui.clear();
        ASSERT_TRUE(patchElementFromXmlText(*element, exported, kXmlPatchMode, result));
        EXPECT_FALSE(result.failed);
        EXPECT_TRUE(ui.calls().empty()) << (ui.calls().empty() ? "" : ui.calls()[0].text);
        EXPECT_EQ(element->notes, text);
        EXPECT_EQ(item.name, text);
        EXPECT_EQ(elementToXmlText(*element), exported);
    }
}

// A patch leaves the element's file type alone, whatever its header gives: the patched element
// is still saved as an element file that opens again. A type other than the element's own is
// listed as ignored.
TEST_F(XmlPatch, TheHeadersFileTypeNeverChangesTheElement) {
    for (const char* type : {"0", "1", "3", "4", "9", "-1", "256", "x", "", "2"}) {
        SCOPED_TRACE(type);
        element = sample::Make();
        RebuildObjectRefs(*element);
        ASSERT_TRUE(Patch(std::string("<header><fileType>") + type +
                          "</fileType><name>Patched</name></header>"));
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(element->name, "Patched");
        EXPECT_EQ(element->fileType, kFileTypeElement);
        EXPECT_EQ(Listed("  Tag ignored: header.filetype"), std::string(type) != "2");
        std::string image;
        ASSERT_EQ(encodeElementFile(*element, image).result, 0);
        TElement reread;
        InitElement(reread);
        EXPECT_EQ(readElementImage(reread, image).result, 0);
        EXPECT_EQ(reread.fileType, kFileTypeElement);
    }
}

// Nor does a patch make an element a demonstration or a demonstration an element: the marker
// stays the element's own.
TEST_F(XmlPatch, TheHeadersDemonstrationMarkerNeverChangesTheElement) {
    for (const char* before : {"", "<D> 20240501"}) {
        for (const char* patched : {"", "<D> 20240501", "<D> 20991231", "x"}) {
            SCOPED_TRACE(std::string(before) + " / " + patched);
            element = sample::Make();
            RebuildObjectRefs(*element);
            element->demo = before;
            ASSERT_TRUE(Patch(std::string("<header><demo>") + patched + "</demo></header>"));
            EXPECT_EQ(element->demo, before);
            EXPECT_EQ(Listed("  Tag ignored: header.demo"), std::string(before) != patched);
        }
    }
}

// Values laid out on lines of their own, as a hand-written file may hold them, are read without
// that layout; blanks on the tags' lines are the value's own.
TEST_F(XmlPatch, ValuesLaidOutOnLinesOfTheirOwnAreReadWithoutTheLayout) {
    ASSERT_TRUE(Patch("<header>\r\n  <notesViewed>\r\n    Yes\r\n  </notesViewed>\r\n"
                      "  <name>\r\n    Laid out\r\n  </name>\r\n  <notes>  kept  </notes>\r\n"
                      "</header>"));
    EXPECT_EQ(element->notesViewed, 1);
    EXPECT_EQ(element->name, "Laid out");
    EXPECT_EQ(element->notes, "  kept  ");
}
