/*
 * Builds old-format element files from a description, converts them into a TElement and compares
 * the fields, texts, load codes and user messages with what is expected. Sample gives the
 * description, the fixture writer turns it into bytes, Convert passes these to ConvertV3Element,
 * and the tests read the result through Template and Question. A scripted UI records messages and
 * supplies queued answers, while the program folder is a scratch folder whose content the tests
 * decide. Each Convert replaces the element, but recorded messages pile up until ui_.clear(). One
 * test goes through real files on disk instead: open, save, close and reopen.
 */
#include "model/PreviousVersionFile.h"

#include "fixtures/PreviousVersionWriter.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>

namespace korva {
namespace {

using fixtures::V3Action;
using fixtures::V3Category;
using fixtures::V3File;
using fixtures::V3Question;
using fixtures::V3Template;

// Compared as a whole by countMessages, so it has to match the converter's message to the last
// character.
const char* const kChainError = "There is an error in this element file.";

class PreviousVersionFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ui_ is a member of the fixture, so the services that were set before are kept and put
        // back in TearDown; otherwise the global pointer would outlive the object it points to.
        previous_ = platform::setUi(&ui_);
        // The trailing slash lets tests append a bare file name to folder_.
        folder_ = testenv::makeScratchFolder() + "/";
        platform::setProgramFolderForTests(folder_);
    }
    void TearDown() override {
        platform::setUi(previous_);
        platform::setProgramFolderForTests("");
    }

    // Starts from a new element each time, so nothing from an earlier conversion can satisfy a
    // check. References taken from Template or Question before the call are dangling after it.
    // element_ is replaced even when the conversion then fails.
    int32_t Convert(const V3File& file) {
        element_ = CreateElement();
        TMemoryElementStream stream(fixtures::writePreviousVersionFile(file));
        return ConvertV3Element(*element_, stream);
    }
    // Keeps only plain messages; other recorded UI calls are left out, so indexes into the result
    // are not indexes into ui_.calls().
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& call : ui_.calls()) {
            if (call.type == platform::ScriptedUi::Call::Type::Message) texts.push_back(call.text);
        }
        return texts;
    }
    long countMessages(const std::string& text) const {
        const auto texts = Messages();
        return std::count(texts.begin(), texts.end(), text);
    }
    // Zero-based slot in the first risk type, whereas stored links such as firstItem and catIndex
    // count from 1.
    TTemplate& Template(int32_t k) { return *asTemplate(element_->riskTypes[0].items.Get(k)); }
    // Zero-based across the whole risk type, not within a template: the sample's first template
    // has two questions and the second none, so Question(2) is the only question of the third.
    TQuestion& Question(int32_t q) { return *element_->riskTypes[0].questions.Get(q); }

    // Two categories, three templates, two persons; the second template's questions cover the
    // question rules.
    static V3File Sample(uint8_t version) {
        V3File f;
        f.version = version;
        // The padding around "Design" has to be trimmed, and its weight of 0 tests the fallback to
        // 10, while 50 is in range and stays.
        f.categories = {{"  Design  ", 1, 0, 1}, {"Build", 2, 50, 2}};
        f.persons = {{"Ann", "123", "ann@x", 0}, {"Bob", "", "", 1}};
        V3Template a;
        // The tilde becomes a space in the converted name.
        a.name = "Plan~review";
        // Person numbers count from 1, so 2 is Bob and 1 is Ann. They convert to the objectId of
        // that person, and a number beyond the list, such as 7, converts to 0.
        a.initialize = 2;
        a.monitor = 1;
        a.approve = 7; // no such person
        // Impacts shrink from a ten-step to a five-step scale, as if halved and rounded up: 1 and
        // 2 both give 1, while 9 and 10 both give 5.
        a.cost = 1;
        a.schedule = 2;
        a.performance = 10;
        a.affects = {1, 0, 1};
        // The day before the 1991 limit, so this date is dropped to 0, while the later startDate
        // survives.
        a.lastUpdate = EncodeJulian(1990, 12, 31);
        a.startDate = EncodeJulian(2001, 2, 3);
        a.beginActivityPct = 0.25;
        a.info = "Information text that spans several blocks of the chain, on purpose.";
        a.notes = "Template notes";
        V3Question q1;
        q1.currentForm = "Is the plan reviewed?";
        // Keywords without inner blanks are joined by single spaces, and the empty third one adds
        // no separator.
        q1.keywords = {"plan", "review", ""};
        q1.reference = "Handbook 3";
        q1.notes = "See chapter 2";
        q1.perform = 1;
        q1.lastUpdate = EncodeJulian(2003, 4, 5);
        // The expected nextDueDate, 1 January 2004, comes from the first action; the date of the
        // second sits in another field and is not taken.
        q1.actions = {{"Review it", EncodeJulian(2004, 1, 1), 0, "With the board"},
                      {"Sign it", 0, EncodeJulian(2004, 2, 2), ""}};
        V3Question q2;
        q2.currentForm = "";
        // "two words" holds a blank, so a space could no longer separate the keywords; all three
        // are joined with a comma and a space instead.
        q2.keywords = {"plan", "two words", "x"};
        q2.actions = {{"none", 0, 0, ""}};
        q2.maxWeight = 0;
        q2.secondWeight = 7;
        a.questions = {q1, q2};
        V3Template b;
        b.name = "Second";
        b.cost = 9;
        V3Template c;
        c.name = "Third";
        V3Question q3;
        q3.currentForm = "Placeholder";
        // With its presence bit off in version 7, the question still takes a slot and gets an
        // identity, but its text is dropped.
        q3.present = false;
        q3.compliant = 4;
        q3.answer = 0;
        q3.maxWeight = 2000;
        c.questions = {q3};
        f.templates = {a, b, c};
        f.notes = "Element notes";
        return f;
    }

    platform::ScriptedUi ui_;
    platform::UiServices* previous_ = nullptr;
    std::string folder_;
    std::unique_ptr<TElement> element_;
};

TEST_F(PreviousVersionFileTest, ConvertsRecordsTextsAndPersons) {
    ASSERT_EQ(Convert(Sample(7)), kLoadOk);
    const TElement& e = *element_;
    EXPECT_EQ(e.name, "Old element");
    EXPECT_EQ(e.headerLength, 205);
    EXPECT_EQ(e.modified, 0);
    EXPECT_EQ(e.notes, "Element notes");
    EXPECT_EQ(e.notesViewed, 1);
    EXPECT_EQ(e.UpdateCounter, 0);
    EXPECT_EQ(e.baselineCount, 0);
    EXPECT_EQ(e.lastServerTx, 0);
    EXPECT_EQ(e.udfActive, 0xFC);
    EXPECT_EQ(e.udfNames.substr(0, 9), "UDF (A)\r\n");

    const TRiskType& g = e.riskTypes[0];
    ASSERT_EQ(g.categoryCount, 2);
    EXPECT_EQ(g.categories.Get(0)->name, "Design");
    EXPECT_EQ(g.categories.Get(0)->weight, 10); // 0 is outside 1 .. 100
    EXPECT_EQ(g.categories.Get(1)->weight, 50);
    EXPECT_EQ(g.categories.Get(0)->prevIndex, -1);
    // Category links count from 1 and end with -1: slot 0 points to category 2, which is slot 1.
    EXPECT_EQ(g.categories.Get(0)->nextIndex, 2);
    EXPECT_EQ(g.categories.Get(1)->nextIndex, -1);
    EXPECT_EQ(g.categories.Get(1)->firstItem, 2);
    EXPECT_EQ(g.itemCount, 3);
    EXPECT_EQ(g.questionCount, 3);
    EXPECT_EQ(e.riskTypes[1].kind, 'b');
    EXPECT_EQ(e.riskTypes[2].weight, 1);

    TTemplate& a = Template(0);
    EXPECT_EQ(a.name, "Plan review");
    EXPECT_EQ(a.catIndex, 1);
    EXPECT_EQ(Template(2).catIndex, 2);
    EXPECT_EQ(Template(2).idnum, 2);
    EXPECT_EQ(a.lastUpdate, 0); // before 1991
    EXPECT_EQ(a.startDate, EncodeJulian(2001, 2, 3));
    EXPECT_FLOAT_EQ(a.beginActivityPct, 0.25f);
    EXPECT_EQ(a.costImpact, 1);
    EXPECT_EQ(a.schdImpact, 1);
    EXPECT_EQ(a.perfImpact, 5);
    EXPECT_EQ(Template(1).costImpact, 5);
    EXPECT_EQ(a.affectsCost, 1);
    EXPECT_EQ(a.affectsPerf, 1);
    EXPECT_EQ(a.tempInfo, "Information text that spans several blocks of the chain, on purpose.");
    EXPECT_EQ(a.notes, "Template notes");
    EXPECT_EQ(a.firstQuestion, 1);
    // One-based like firstItem: two questions of the first template and none of the second put
    // this one at 3.
    EXPECT_EQ(Template(2).firstQuestion, 3);

    // Person numbers become identities.
    ASSERT_EQ(e.personnelCount, 2);
    EXPECT_EQ(e.personnel.Get(0)->email, "ann@x");
    EXPECT_EQ(e.personnel.Get(1)->nameType, 1);
    EXPECT_EQ(a.initialize, e.personnel.Get(1)->objectId);
    EXPECT_EQ(a.monitor, e.personnel.Get(0)->objectId);
    EXPECT_EQ(a.approve, 0u);
    EXPECT_EQ(Question(0).perform, e.personnel.Get(0)->objectId);

    const TQuestion& q1 = Question(0);
    EXPECT_EQ(q1.keywords, "plan review");
    EXPECT_EQ(q1.reference, "Handbook 3");
    EXPECT_EQ(q1.notes, "See chapter 2");
    ASSERT_EQ(q1.actions.count, 2);
    // Searched by text, so the test does not depend on the order of the converted actions. The end
    // of the range relies on the count of 2 asserted just above.
    const auto review =
        std::find_if(q1.actions.items.begin(), q1.actions.items.begin() + 2,
                     [](const auto& action) { return action->text == "Review it"; });
    ASSERT_NE(review, q1.actions.items.begin() + 2);
    EXPECT_EQ((*review)->description, "With the board");
    EXPECT_EQ(q1.actions.nextDueDate, EncodeJulian(2004, 1, 1));
    // The bit number is the zero-based question slot, so bits 0 and 1 belong to q1 and q2.
    EXPECT_TRUE(TestBit(g.questionFilterBits[fmExtractScope], 0));

    const TQuestion& q2 = Question(1);
    EXPECT_EQ(q2.keywords, "plan, two words, x");
    EXPECT_EQ(q2.actions.count, 0); // the lone "none"
    EXPECT_EQ(q2.maxWeight, 7);     // from the second weight
    EXPECT_FALSE(TestBit(g.questionFilterBits[fmExtractScope], 1));

    const TQuestion& q3 = Question(2); // a placeholder: compliance, answer and weight only
    EXPECT_EQ(q3.currentForm, "");
    EXPECT_EQ(q3.compliant, 4);
    EXPECT_EQ(q3.answer, 0);
    EXPECT_EQ(q3.maxWeight, 10); // 2000 is outside 0 .. 1000

    // Identities: every record has one, and the last one handed out is the element's.
    uint32_t highest = 0;
    for (int32_t i = 0; i < e.objectRefCount; ++i) highest = std::max(highest, e.objectRefs[i].id);
    EXPECT_EQ(e.lastObjectId, highest);
    EXPECT_NE(Question(2).objectId, 0u);

    // Stops the test here when nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(Messages().empty());
    // 44 is the exact length of the expected text, so the message may go on after it.
    EXPECT_EQ(Messages().back().substr(0, 44), "File converted from older (KORVA v3) format!");
}

TEST_F(PreviousVersionFileTest, VersionFourUsesShortRecordsAndFixedBlocks) {
    V3File f = Sample(4);
    f.headerBlockSize = 64; // not read in version 4
    // The 3 set as compliance below has to end up in baseWeight, leaving compliant at 0, even
    // though the sample gives this question a second weight of 7.
    f.templates[0].questions[1].answer = kAnswerNotApplicable;
    f.templates[0].questions[1].compliant = 3;
    f.templates[2].questions[0].present = true; // no presence bits before version 7
    ASSERT_EQ(Convert(f), kLoadOk);
    EXPECT_EQ(Template(0).tempInfo.size(), f.templates[0].info.size());
    EXPECT_EQ(Question(0).actions.count, 2);
    EXPECT_EQ(Question(0).actions.items[0]->description, ""); // no descriptions in version 4
    EXPECT_EQ(Question(0).lastUpdate, EncodeJulian(2003, 4, 5));
    EXPECT_EQ(Question(0).perform, 0u); // version 4 has no perform field
    // N/A in versions 4 and 5: compliance moves into the second weight.
    EXPECT_EQ(Question(1).compliant, 0);
    EXPECT_EQ(Question(1).baseWeight, 3);
    EXPECT_EQ(Question(2).currentForm, "Placeholder");
}

TEST_F(PreviousVersionFileTest, DamagedChainsKeepWhatWasReadAndReportOnce) {
    // Two chains that loop back before the lengths their templates claim are read.
    V3File f = Sample(6);
    f.templates[2].questions[0].present = true;
    for (int k : {0, 1}) {
        f.templates[k].cyclicChain = true;
        f.templates[k].notes = "Notes";
        // Claims more text than was written, which drives the reader round the loop instead of
        // letting it stop at the real end.
        f.templates[k].claimedExtra = 200;
    }
    ASSERT_EQ(Convert(f), kLoadOk);
    EXPECT_EQ(Template(0).tempInfo, f.templates[0].info);
    // Only the five real characters are compared; what follows them after a loop is left open.
    EXPECT_EQ(Template(0).notes.substr(0, 5), "Notes");
    EXPECT_EQ(Template(1).notes.substr(0, 5), "Notes");
    // Two chains are damaged, yet one conversion reports the error once.
    EXPECT_EQ(countMessages(kChainError), 1);

    // A block size of 0 cannot hold any text.
    ui_.clear();
    f = Sample(6);
    f.templates[2].questions[0].present = true;
    f.headerBlockSize = 0;
    // Losing the chained texts does not fail the load: the records are kept, with empty texts and
    // no actions.
    ASSERT_EQ(Convert(f), kLoadOk);
    EXPECT_EQ(Template(0).tempInfo, "");
    EXPECT_EQ(Question(0).actions.count, 0);
    EXPECT_EQ(countMessages(kChainError), 1);
}

// No question gives a chain position of its own here, so a wrong step from one area to the next
// would show up as lost texts or a chain error.
TEST_F(PreviousVersionFileTest, QuestionsWithoutChainPositionUseTheRunningArea) {
    V3File f = Sample(7);
    f.blockSize = 512;
    for (auto& t : f.templates) {
        for (auto& q : t.questions) q.runningChain = true;
    }
    f.templates[0].questions[0].actions.resize(1); // fits one 512-byte block
    ASSERT_EQ(Convert(f), kLoadOk);
    EXPECT_EQ(Question(0).reference, "Handbook 3");
    EXPECT_EQ(Question(0).notes, "See chapter 2");
    ASSERT_EQ(Question(0).actions.count, 1);
    EXPECT_EQ(Question(0).actions.items[0]->description, "With the board");
    EXPECT_EQ(Question(1).actions.count, 0);
    EXPECT_EQ(countMessages(kChainError), 0);
}

TEST_F(PreviousVersionFileTest, MilestonesFromTheFileTheProgramFolderOrTheHeader) {
    // An entry is an index with a colon, then name, caption, text between >> and <<, and a date,
    // each on its own line. The date is month first: 01/02/2003 is 2 January. The second entry
    // leaves its date line empty, which gives 0.
    const std::string text = "0:\r\nStart\r\nKick-off\r\n>>Begin<<\r\n01/02/2003\r\n"
                             "12:\r\nLate\r\nCap\r\n>>Text<<\r\n\r\n";
    V3File f = Sample(7);
    f.milestoneText = text;
    ASSERT_EQ(Convert(f), kLoadOk);
    // The count is the highest index plus one, 12 + 1, and slots without an entry, such as 5, stay
    // empty.
    EXPECT_EQ(element_->milestoneCount, 13);
    EXPECT_EQ(element_->milestones[0].name, "Start");
    EXPECT_EQ(element_->milestones[0].caption, "Kick-off");
    EXPECT_EQ(element_->milestones[0].text, "Begin");
    EXPECT_EQ(element_->milestones[0].date, EncodeJulian(2003, 1, 2));
    EXPECT_EQ(element_->milestones[12].name, "Late"); // no line feed left in front
    EXPECT_EQ(element_->milestones[12].date, 0);
    EXPECT_EQ(element_->milestones[5].name, "");

    // No text in the file: milestones.txt of the program folder, then the header's dates.
    f.milestoneText.reset();
    f.milestoneDates = {10, 20, 30, 40};
    ASSERT_EQ(Convert(f), kLoadOk);
    // The scratch folder has no milestones.txt yet, so only the four header dates are left,
    // without names.
    EXPECT_EQ(element_->milestoneCount, 4);
    EXPECT_EQ(element_->milestones[0].name, "");
    EXPECT_EQ(element_->milestones[3].date, 40);

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // conversion reads it. Binary mode keeps the \r\n pairs as they are.
    std::ofstream(folder_ + "milestones.txt", std::ios::binary) << text;
    ASSERT_EQ(Convert(f), kLoadOk);
    EXPECT_EQ(element_->milestoneCount, 13);
    EXPECT_EQ(element_->milestones[0].name, "Start");
    // Names come from milestones.txt, but the header's date of 10 wins over the 2003 date in that
    // text.
    EXPECT_EQ(element_->milestones[0].date, 10);
}

TEST_F(PreviousVersionFileTest, SecuredFilesAskForTheKey) {
    V3File f = Sample(7);
    f.securityKey = "Open sesame";
    std::vector<std::string> captions;
    std::deque<std::string> answers = {"wrong", "Open sesame"};
    // Stands in for the key dialog: it hands out the queued answers in order, and once they run
    // out it returns false, which counts as Cancel.
    SecurityKeyPromptHook = [&](const std::string& caption, const std::string&, std::string& key) {
        captions.push_back(caption);
        if (answers.empty()) return false;
        key = answers.front();
        answers.pop_front();
        return true;
    };
    ui_.queueAnswer(platform::idOk); // after the wrong key: try again
    ASSERT_EQ(Convert(f), kLoadOk);
    EXPECT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], "Security Key Needed [Old element]");
    EXPECT_EQ(Messages()[0], "Security key is not valid!");
    EXPECT_EQ(Template(0).notes, "Template notes");
    EXPECT_EQ(element_->securityKey, "Open sesame");
    EXPECT_EQ(std::string(element_->keyBuffer.data()), "Open sesame");
    EXPECT_EQ(lastSecurityKey(), "Open sesame");

    // The run's last key opens the next file without asking.
    captions.clear();
    // The remembered key is state outside element_, so it survives the new element that Convert
    // creates.
    ASSERT_EQ(Convert(f), kLoadOk);
    EXPECT_TRUE(captions.empty());

    // Cancel, and three wrong keys.
    setLastSecurityKey("");
    // The remembered key has been reset and both answers were used up by the first conversion, so
    // the hook cancels at its first call.
    EXPECT_EQ(Convert(f), kLoadFailed);
    answers = {"a", "b", "c"};
    ui_.clear();
    // One answer is queued for each wrong key, so a missing reply to the retry question cannot be
    // what ends the attempts.
    ui_.queueAnswer(platform::idOk);
    ui_.queueAnswer(platform::idOk);
    ui_.queueAnswer(platform::idOk);
    EXPECT_EQ(Convert(f), kLoadFailed);
    EXPECT_EQ(Messages().back(), "Too many attempts!");
}

TEST_F(PreviousVersionFileTest, ForeignFilesAreRefusedWithoutMessage) {
    V3File f = Sample(7);
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and the braced list could not be deduced. Versions 3 and 8 lie just
    // outside the accepted 4 to 7.
    for (auto change : {+[](V3File& x) { x.version = 3; }, +[](V3File& x) { x.version = 8; },
                        +[](V3File& x) { x.fileType = 4; }}) {
        V3File bad = f;
        change(bad);
        EXPECT_EQ(Convert(bad), kLoadForeign);
    }
    element_ = CreateElement();
    // Unlike the files above, this one has a valid version and type but ends early, so it counts
    // as failed and not as foreign.
    TMemoryElementStream truncated(fixtures::writePreviousVersionFile(f).substr(0, 300));
    EXPECT_EQ(ConvertV3Element(*element_, truncated), kLoadFailed);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PreviousVersionFileTest, OpeningAPreviousFileConvertsItUnderTheNewName) {
    // Has to come before OpenElementPath; the other tests call ConvertV3Element directly and do
    // not need it.
    installPreviousVersionConverter();
    std::ofstream(folder_ + "plan.kef", std::ios::binary)
        << fixtures::writePreviousVersionFile(Sample(7));
    std::unique_ptr<TElement> element;
    ASSERT_EQ(OpenElementPath(element, platform::NativePath(folder_ + "plan.kef")), kLoadOk);
    // The new extension keeps a later save from writing over the old plan.kef.
    EXPECT_EQ(element->fileName, folder_ + "plan.k4e");
    EXPECT_EQ(element->riskTypes[0].itemCount, 3);
    EXPECT_FALSE(element->dataFile.IsOpen());

    // The first save writes the current format, which opens again without conversion.
    ui_.clear();
    // Conversion leaves modified at 0, so the test sets it by hand, as an edit would.
    element->modified = 1;
    ASSERT_EQ(SaveElement(*element, false), 0);
    CloseElement(element);
    ASSERT_EQ(OpenElementPath(element, platform::NativePath(folder_ + "plan.k4e")), kLoadOk);
    EXPECT_EQ(element->riskTypes[0].itemCount, 3);
    EXPECT_EQ(asTemplate(element->riskTypes[0].items.Get(0))->name, "Plan review");
    // A conversion would have left its "File converted" message, so an empty list shows that the
    // saved file was read directly.
    EXPECT_TRUE(Messages().empty());
    CloseElement(element);
}

TEST(PreviousVersionHelpers, Real48AndKeywords) {
    // These values are exact in binary, so the round trip loses nothing to rounding. Zero is
    // included because Real48 marks it with an exponent byte of 0 and not with a normal mantissa.
    for (double value : {0.0, 1.0, -2.5, 0.125, 1234.5}) {
        const auto bytes = fixtures::doubleToReal48(value);
        EXPECT_FLOAT_EQ(real48ToFloat(bytes.data()), static_cast<float>(value)) << value;
    }
    EXPECT_EQ(joinKeywords("a", "b", "c"), "a b c");
    EXPECT_EQ(joinKeywords("a", "", "c"), "a c");
    // A quoted keyword also switches the separator to a comma, even without a blank in it.
    EXPECT_EQ(joinKeywords("a", "\"b\"", ""), "a, \"b\"");
    // 100 + 1 + 100 characters would make 201; the result is cut to 128.
    EXPECT_EQ(joinKeywords(std::string(100, 'x'), std::string(100, 'y'), "").size(), 128u);
}

} // namespace
} // namespace korva
