// Automated data entry over the demonstration element: the log of a whole document, the field
// rules of process risks and questions, the action list, added persons, the text left unused,
// and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "assessment/ActionListEdits.h"
#include "model/DemoProgramme.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/ScrambleStream.h"
#include "model/UteqDates.h"
#include "platform/NativePath.h"
#include "platform/UiServices.h"
#include "setup/PersonRecord.h"
#include "setup/RtfDataEntry.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// Runs RtfDataEntry over a demonstration element and checks what it leaves behind: the changed
// element, the log, and the record of which characters of the document were used. Most tests pass
// process a short text of numbered headings and bracketed fields, then look up the results by the
// same numbers through templ and question. Others call the person, date and heading parsers or the
// document loader directly. The date is fixed and dialogs are answered from a script, so due
// dates, update stamps and messages can be compared exactly. Tables of cases call reset for each
// row, because process changes the element in place.
constexpr int32_t kToday = 2461000;

class DataEntryTest : public testing::Test {
protected:
    // Fixes the date before the first run, so that update stamps and default due dates can be
    // stated relative to kToday. The previous UI is remembered for TearDown.
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = kToday;
        previousUi = platform::setUi(&ui);
        reset();
    }
    // A fresh demonstration element and run.
    void reset() {
        // Assigning the new element destroys the old one, so a reference obtained from templ or
        // question must not be used after a reset.
        element = makeDemoProgrammeElement(kToday);
        // This type and open mode together are what dataEntryRefusal accepts; the refusal test
        // changes each in turn.
        element->fileType = kFileTypeElement;
        element->openMode = kOpenModeWritable;
        entry = std::make_unique<RtfDataEntry>(
            *element, AdeActionListEdits{AddActionToList, DeleteActionFromList});
    }
    // The previous UI has to be put back before the fixture goes, since the scripted one is a
    // member and would leave a dangling pointer behind.
    void TearDown() override {
        platform::setUi(previousUi);
        gTestMode = false;
    }

    // Finds a process risk by its document number, so 2.1 is templ(2, 1). getTemplateNumber counts
    // from 1 and the item list from 0, hence the subtraction. The number must exist, as the result
    // is dereferenced at once.
    TTemplate& templ(int32_t c, int32_t t) {
        return *asTemplate(element->riskTypes[0].items.Get(entry->getTemplateNumber(c, t) - 1));
    }
    // Works like templ for a question. The questions of the group share one list, so the position
    // comes from all three numbers and not from q alone.
    TQuestion& question(int32_t c, int32_t t, int32_t q) {
        return *element->riskTypes[0].questions.Get(entry->getQuestionNumber(c, t, q) - 1);
    }
    // Whether every character of the first occurrence of `needle` was used (or none was).
    bool used(const std::string& needle, bool all = true) const {
        // The search gives an offset from 0 while isProcessed counts from 1. For text found at
        // offset 10, the first character asked about is 11.
        const size_t at = entry->text().find(needle);
        EXPECT_NE(at, std::string::npos) << needle;
        for (size_t i = 0; i < needle.size(); ++i)
            if (entry->isProcessed(static_cast<int32_t>(at + i) + 1) != all) return false;
        return true;
    }
    // This is not the opposite of used: it requires that no character was used, so partly used
    // text fails both.
    bool unused(const std::string& needle) const { return used(needle, false); }

    platform::ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
    std::unique_ptr<TElement> element;
    // Declared after the element, so it is destroyed before the element it works on.
    std::unique_ptr<RtfDataEntry> entry;
};

TEST_F(DataEntryTest, TheWholeDocumentLogsWhatItCouldNotApply) {
    std::string text, error;
    ASSERT_TRUE(
        loadRtfDocument(platform::NativePath(KORVA_ADE_FIXTURES "/ade-outline.rtf"), text, error))
        << error;
    // Cleared here so that the value 1 checked after the run can only come from process.
    element->modified = 0;
    entry->process(text);
    EXPECT_EQ(entry->log(),
              "2.1: Stakeholder requirements baseline\r\n"
              "    Bad date: 13/45/2024\r\n"
              "\r\n"
              "2.1.2: Have accessibility requirements been reviewed by user groups?\r\n"
              "    Due date appears before action!\r\n"
              "    Description appears before action!\r\n"
              "    Bad date string: 2/3x/2030\r\n"
              "\r\n"
              "2.9: Template not found!\r\n"
              "2.2: Template Name does not match!\r\n"
              "2.1.9: Question not found!  [Is there a ninth question?]\r\n" +
                  std::string(kAdeLogSeparator));
    // A template name that does not match is logged without a dialog, unlike a question text that
    // does not match, which asks the user.
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_EQ(element->modified, 1);

    // Process risk 2.1: notes and persons, an accented new person included.
    TTemplate& baseline = templ(2, 1);
    EXPECT_EQ(baseline.notes, "Baseline agreed with the council.");
    EXPECT_EQ(baseline.initialize, PersonIdByName(*element, "Alex Morgan"));
    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // after \xe9 is one. The person is checked for existence first, since an unknown name gives 0
    // and an empty monitor field would then compare equal.
    ASSERT_NE(PersonIdByName(*element, "Ren\xe9"
                                       "e Dubois"),
              0u);
    EXPECT_EQ(baseline.monitor, PersonIdByName(*element, "Ren\xe9"
                                                         "e Dubois"));
    EXPECT_EQ(baseline.lastUpdate, kToday);

    // 2.1.1: two actions without dates fall due tomorrow and the day after.
    TQuestion& first = question(2, 1, 1);
    EXPECT_EQ(first.answer, kAnswerYes);
    EXPECT_EQ(first.reference, "Council minutes, item 12");
    ASSERT_EQ(first.actions.count, 2);
    EXPECT_EQ(first.actions.items[0]->text, "Publish the baseline");
    EXPECT_EQ(first.actions.items[0]->dueDate, kToday + 1);
    EXPECT_EQ(first.actions.items[1]->dueDate, kToday + 2);
    // The first action falls due a day before the second, so it is the next one.
    EXPECT_EQ(first.actions.nextDueIndex, 0);
    // Looking up each id must lead to the very object in the list, which shows that new actions
    // are entered in the object index as well as stored.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(FindObject(*element, kKindAction, first.actions.items[i]->objectId),
                  first.actions.items[i].get());

    // 2.1.2: one action in the document and one in the question: updated in place.
    TQuestion& second = question(2, 1, 2);
    EXPECT_EQ(second.answer, kAnswerPartial);
    EXPECT_EQ(second.compliant, 7);
    ASSERT_EQ(second.actions.count, 1);
    EXPECT_EQ(second.actions.items[0]->text, "Hold the accessibility forum");
    EXPECT_EQ(second.actions.items[0]->completed, EncodeJulian(2030, 2, 3));

    // The last block of the document gets its end-of-block steps.
    EXPECT_EQ(question(2, 2, 2).answer, kAnswerYes);
    EXPECT_EQ(question(2, 2, 2).keywords, "traceability");
    EXPECT_EQ(templ(2, 2).lastUpdate, kToday);

    // Used text is grey, the rest red; line breaks always count as used.
    EXPECT_TRUE(unused("Northgate Tramway Extension: assessment notes"));
    EXPECT_TRUE(used("2 Requirements Management\r\n"));
    EXPECT_TRUE(used("  NOTES: [Baseline agreed with the council.]"));
    // The field was recognised, but its date could not be applied, so the whole field stays marked
    // as unused.
    EXPECT_TRUE(unused("BEGIN ACTIVITY: [13/45/2024]"));
    EXPECT_TRUE(unused("DUE DATE: [1/5/2030]"));
    EXPECT_TRUE(unused("2.9 Tram depot layout"));
    EXPECT_TRUE(unused("NOTES: [never applied]"));
    EXPECT_TRUE(used("\r\n"));
}

TEST_F(DataEntryTest, TheShippedExampleHasOneMismatchAndRaisesTheFirstProcessRisk) {
    std::string text, error;
    ASSERT_TRUE(loadRtfDocument(
        platform::NativePath(KORVA_DATA_DIR "/Northgate Tramway (demo).rtf"), text, error));
    // Low before the run, so the medium level computed at the end comes from the answers the
    // document changes.
    EXPECT_EQ(templ(2, 1).level, 'L');
    entry->process(text);
    EXPECT_EQ(entry->log(),
              "2.2: Template Name does not match!\r\n" + std::string(kAdeLogSeparator));
    EXPECT_EQ(question(2, 1, 1).answer, kAnswerPartial);
    EXPECT_EQ(question(2, 1, 1).actions.count, 2);
    EXPECT_EQ(question(2, 1, 2).answer, kAnswerNo);
    // Reached through nextDueIndex because the next action need not be the first in the list.
    EXPECT_EQ(question(2, 1, 2).actions.items[question(2, 1, 2).actions.nextDueIndex]->text,
              "Hold the review with the accessibility forum");
    EXPECT_EQ(ComputeTemplateLevel(*element, templ(2, 1), true, kImpactActive), 'M');
    EXPECT_TRUE(unused("Northgate Tramway Extension"));
    EXPECT_TRUE(unused("2.2 Requirements tracing (wrong name, on purpose)"));
}

TEST_F(DataEntryTest, BadParsesAreReported) {
    // This call serves to load the text; the three parsers are then run by hand from position 1.
    entry->process("x1 Cat\r\n1.2 Risk\r\n");
    int32_t pos = 1;
    std::string message;
    entry->processCategory(pos, message);
    EXPECT_EQ(message, "Bad Parse: x1 Cat\r");
    // Positions count from 1. "x1 Cat" takes 1 to 6 and the carriage return 7, so reading stops at
    // the line feed, position 8. That is also why the message ends in a carriage return.
    EXPECT_EQ(pos, 8);
    pos = 1;
    entry->processTemplate(pos, message);
    // The line brings its own carriage return, and this message adds a full line break after it.
    EXPECT_EQ(message, "Bad Parse: x1 Cat\r\r\n");
    pos = 1;
    entry->processQuestion(pos, message);
    // The line has no leading number to read, so the question number is shown as zeros.
    EXPECT_EQ(message, "0.0.0: Bad Parse! [x1 Cat\r]");
}

// One value for the COMPLIANT field and the state expected after it. For a refused value the
// answer, score and weight are those the question started with.
struct CompliantCase {
    const char* value;
    uint8_t answer;
    int16_t score;
    uint16_t weight;
    bool accepted;
};

// The number after a slash plays no part in a partial score: seven tenths of 20 would be 14, yet
// "Partial (7/10)" gives 8, just as "P(7)" does. "p ( 1 2 )" reads as 12, which is exactly 6
// tenths of 20 and so stays 12.
TEST_F(DataEntryTest, CompliantValues) {
    // Question 2.1.1 starts answered Yes with weight 20 and a reference.
    const CompliantCase cases[] = {
        {"Yes", kAnswerYes, 20, 20, true},
        {"y", kAnswerYes, 20, 20, true},
        {"No", kAnswerNo, 0, 20, true},
        {"?", kAnswerUnknown, 0, 20, true},
        {"U", kAnswerUnknown, 0, 20, true},
        // Not applicable: no score, and the weight kept for when it counts again.
        {"X", kAnswerNotApplicable, 0, 20, true},
        {"N/A", kAnswerNotApplicable, 0, 20, true},
        {"na", kAnswerNotApplicable, 0, 20, true},
        // Partial: the number is the score, held as the nearest tenth of the weight (7/20
        // is 4 tenths, 8), at least one tenth.
        {"P(7)", kAnswerPartial, 8, 20, true},
        {"Partial (7/10)", kAnswerPartial, 8, 20, true},
        {"p ( 1 2 )", kAnswerPartial, 12, 20, true},
        {"P(0)", kAnswerPartial, 2, 20, true},
        {"P7", kAnswerYes, 20, 20, false},
        {"P(x)", kAnswerYes, 20, 20, false},
        {"Maybe", kAnswerYes, 20, 20, false},
    };
    for (const CompliantCase& c : cases) {
        // Refused values are checked against the starting answer, so a row must not see what the
        // row before it entered.
        reset();
        const std::string field = std::string("  COMPLIANT: [") + c.value + "]";
        // The heading repeats the question's own text, since a different text would bring up a
        // dialog.
        entry->process("2.1.1 Have the stakeholder requirements been agreed with the city "
                       "council?\r\n" +
                       field + "\r\n");
        const TQuestion& q = question(2, 1, 1);
        EXPECT_EQ(q.answer, c.answer) << c.value;
        EXPECT_EQ(q.compliant, c.score) << c.value;
        EXPECT_EQ(q.maxWeight, c.weight) << c.value;
        // The two leading blanks are indentation and not part of the field, so they are cut off
        // before its marking is checked.
        EXPECT_EQ(used(field.substr(2)), c.accepted) << c.value;
    }
}

TEST_F(DataEntryTest, NotApplicableKeepsTheWeightInTheScoreAndYesRestoresIt) {
    const std::string line =
        "2.1.1 Have the stakeholder requirements been agreed with the city council?\r\n";
    // The same question appears twice in one document. The first block makes it not applicable and
    // stores the weight 15 without a score; the second answers Yes, which earns the full stored
    // weight, 15 and not the original 20.
    entry->process(line + "  COMPLIANT: [N/A]\r\n  WEIGHT: [15]\r\n" + line +
                   "  COMPLIANT: [Yes]\r\n");
    EXPECT_EQ(question(2, 1, 1).answer, kAnswerYes);
    EXPECT_EQ(question(2, 1, 1).maxWeight, 15);
    EXPECT_EQ(question(2, 1, 1).compliant, 15);
}

// What data entry sets must be what the element file carries: a question saved and opened
// again reads back as it was entered.
TEST_F(DataEntryTest, AnswersAndWeightsSurviveASaveAndReopen) {
    struct Case {
        const char* fields;
        uint8_t answer;
        int16_t score;
        uint16_t weight;
    };
    // The order of the fields matters. P(7) on weight 20 becomes 4 tenths, and a later weight of 5
    // turns that into 2. With the weight set to 5 first, a score of 3 is 6 tenths and stays 3. A
    // weight of 0 makes the question not applicable and keeps the old weight of 20.
    const Case cases[] = {
        {"COMPLIANT: [P(7)]", kAnswerPartial, 8, 20},
        {"COMPLIANT: [P(7)]  WEIGHT: [5]", kAnswerPartial, 2, 5},
        {"WEIGHT: [5]  COMPLIANT: [Partial (3/10)]", kAnswerPartial, 3, 5},
        {"COMPLIANT: [N/A]", kAnswerNotApplicable, 0, 20},
        {"COMPLIANT: [N/A]  WEIGHT: [15]", kAnswerNotApplicable, 0, 15},
        {"COMPLIANT: [N/A]  COMPLIANT: [Yes]", kAnswerYes, 20, 20},
        {"WEIGHT: [0]", kAnswerNotApplicable, 0, 20},
        {"WEIGHT: [1000]", kAnswerYes, 1000, 1000},
    };
    for (const Case& c : cases) {
        reset();
        entry->process("2.1.1 Have the stakeholder requirements been agreed with the city "
                       "council?\r\n  " +
                       std::string(c.fields) + "\r\n");
        // The numbering belongs to the element being edited, so the position is worked out once
        // and used for the copy that is read back as well.
        const int32_t at = entry->getQuestionNumber(2, 1, 1) - 1;
        std::string image;
        ASSERT_EQ(encodeElementFile(*element, image).result, 0) << c.fields;
        std::unique_ptr<TElement> read = CreateElement();
        TMemoryElementStream stream(image);
        ASSERT_EQ(ReadElementStream(read, stream), kLoadOk) << c.fields;
        // Both elements are held to the same row. A mismatch only in the one read back points to
        // the file format, while one in the entered element points to data entry.
        for (const TElement* e : {element.get(), read.get()}) {
            const TQuestion& q = *e->riskTypes[0].questions.Get(at);
            const char* when = e == element.get() ? "entered" : "read back";
            EXPECT_EQ(q.answer, c.answer) << c.fields << " " << when;
            EXPECT_EQ(q.compliant, c.score) << c.fields << " " << when;
            EXPECT_EQ(q.maxWeight, c.weight) << c.fields << " " << when;
        }
    }
}

TEST_F(DataEntryTest, WeightsTheElementCannotCarryAreRefused) {
    entry->process("2.1.1 Have the stakeholder requirements been agreed with the city council?\r\n"
                   "  WEIGHT: [1001]\r\n");
    // 1001 is just above the 1000 accepted in the save test. It is refused and not cut down to the
    // limit, so the weight stays at 20.
    EXPECT_EQ(question(2, 1, 1).maxWeight, 20);
    EXPECT_TRUE(unused("WEIGHT: [1001]"));
}

TEST_F(DataEntryTest, WeightMovesTheScore) {
    // 2.1.1 Yes 20/20; 2.1.2 Partial; 2.2.2 No.
    entry->process("2.1.1 Have the stakeholder requirements been agreed with the city council?\r\n"
                   "  WEIGHT: [30]\r\n"
                   "2.1.2 Have accessibility requirements been reviewed by user groups?\r\n"
                   "  COMPLIANT: [P(9)]  WEIGHT: [5]\r\n"
                   "2.2.2 Are derived requirements traced to their source?\r\n"
                   "  WEIGHT: [heavy]  WEIGHT: [-3]\r\n");
    EXPECT_EQ(question(2, 1, 1).maxWeight, 30);
    // A question answered Yes scores its full weight, so raising the weight from 20 to 30 raises
    // the score with it.
    EXPECT_EQ(question(2, 1, 1).compliant, 30);
    EXPECT_EQ(question(2, 1, 2).maxWeight, 5);
    // P(9) is entered under the old weight and then scaled down with it, so the score ends within
    // the new weight of 5.
    EXPECT_EQ(question(2, 1, 2).compliant, 4);
    // Neither a word nor a negative number changes the weight.
    EXPECT_EQ(question(2, 2, 2).maxWeight, 10);
    EXPECT_TRUE(unused("WEIGHT: [heavy]"));
    EXPECT_TRUE(unused("WEIGHT: [-3]"));
}

TEST_F(DataEntryTest, YesWithoutAReferenceBecomesUnknownEvenInTheLastBlock) {
    // The empty brackets clear the reference the question started with. The text stops right after
    // the last field, with no line break and no further heading, so the check for a reference has
    // to run at the end of the document too.
    entry->process("2.1.1 Have the stakeholder requirements been agreed with the city "
                   "council?\r\n  REFERENCE: []  COMPLIANT: [Yes]");
    EXPECT_EQ(question(2, 1, 1).answer, kAnswerUnknown);
    EXPECT_EQ(question(2, 1, 1).compliant, 0);
    EXPECT_EQ(entry->log(),
              "2.1.1: Have the stakeholder requirements been agreed with the city council?\r\n"
              "    No reference specified! (Question reset to \"Unknown\")\r\n\r\n" +
                  std::string(kAdeLogSeparator));
}

TEST_F(DataEntryTest, AMismatchedQuestionAsksOnce) {
    const std::string text = "2.1.1 Was the council asked?\r\n  SEARCH: [council]\r\n";
    // The answer must be queued before process runs, because the dialog comes up in the middle of
    // it.
    ui.queueAnswer(platform::idNo);
    entry->process(text);
    ASSERT_EQ(ui.calls().size(), 1u);
    // The dialog shows both stored wordings of the question, as a present question and as a future
    // one, and then the document's text in braces.
    EXPECT_EQ(ui.calls()[0].text,
              "2.1.1: Question text does not match!\r\n\r\n"
              "[Have the stakeholder requirements been agreed with the city council?]\r\n"
              "[Will the stakeholder requirements be agreed with the city council?]\r\n\r\n"
              "{Was the council asked?}\r\n\rProcess question anyway?");
    // After No the mismatch is not logged and the block is skipped, so its keywords field has no
    // effect.
    EXPECT_EQ(entry->log(), kAdeLogSeparator);
    EXPECT_EQ(question(2, 1, 1).keywords, "tramway");
    EXPECT_TRUE(unused("2.1.1 Was the council asked?"));
    EXPECT_TRUE(unused("SEARCH: [council]"));

    reset();
    ui.queueAnswer(platform::idYes);
    entry->process(text);
    EXPECT_EQ(question(2, 1, 1).keywords, "council");
    // After Yes the block is applied, but the mismatch is still written to the log.
    EXPECT_EQ(entry->log(),
              "2.1.1: Have the stakeholder requirements been agreed with the city council?\r\n"
              "    Question text does not match!\r\n    {Was the council asked?}\r\n\r\n" +
                  std::string(kAdeLogSeparator));
    EXPECT_TRUE(used("2.1.1 Was the council asked?"));
}

TEST_F(DataEntryTest, ActionsBeyondTheElementsLimitAreReportedAndLeftOut) {
    // Lowered to 2 so that the third action of the document is the one over the limit.
    element->maxActionCount = 2;
    entry->process("2.1.1 Have the stakeholder requirements been agreed with the city "
                   "council?\r\n"
                   "  ACTION: [One]  DUE DATE: [3/1/2031]\r\n"
                   "  ACTION: [Two]\r\n"
                   "  ACTION: [Three]  DUE DATE: [4/1/2031]  DESCRIPTION: [lost]\r\n");
    const TQuestion& q = question(2, 1, 1);
    ASSERT_EQ(q.actions.count, 2);
    // Dates in the document are month, day, year, while EncodeJulian takes the year first.
    EXPECT_EQ(q.actions.items[0]->dueDate, EncodeJulian(2031, 3, 1));
    // An action without a due date follows on from the action before it, not from today.
    EXPECT_EQ(q.actions.items[1]->dueDate, EncodeJulian(2031, 3, 2)); // the day after
    EXPECT_NE(entry->log().find("    Action not added (at most 2 actions per question): Three"),
              std::string::npos)
        << entry->log();
    EXPECT_TRUE(unused("ACTION: [Three]"));
    // The fields after a refused action are dropped with it; they must not end up on "Two", the
    // last action that was added.
    EXPECT_TRUE(unused("DESCRIPTION: [lost]"));
}

TEST_F(DataEntryTest, ReplacingTheActionListKeepsTheObjectIndex) {
    TQuestion& q = question(2, 1, 2); // one action in the demonstration
    ASSERT_EQ(q.actions.count, 1);
    // The id is noted now because the action itself is gone after the run.
    const uint32_t old = q.actions.items[0]->objectId;
    // Two actions in the document against one in the question: the old action is replaced, not
    // updated in place as when there is one on each side.
    entry->process("2.1.2 Have accessibility requirements been reviewed by user groups?\r\n"
                   "  NEXT ACTION: [Book the forum room]\r\n"
                   "  ACTION: [First]  ACTION: [Second]  COMPLETED: [1/2/30]\r\n");
    ASSERT_EQ(q.actions.count, 2);
    EXPECT_EQ(FindObject(*element, kKindAction, old), nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(FindObject(*element, kKindAction, q.actions.items[i]->objectId),
                  q.actions.items[i].get());
    // "Second" is completed, so "First" is the next action.
    EXPECT_EQ(q.actions.items[q.actions.nextDueIndex]->text, "First");
}

TEST_F(DataEntryTest, PersonsAreFoundOrAddedUntilTheListIsFull) {
    const int32_t before = element->personnelCount;
    // An empty name means nobody: it gives 0 and adds no person, as the count checked below
    // confirms.
    EXPECT_EQ(entry->parsePersonData(""), 0u);
    // Surrounding blanks and case are ignored, so this finds the existing person.
    EXPECT_EQ(entry->parsePersonData(" GRACE OKAFOR "), PersonIdByName(*element, "Grace Okafor"));
    const uint32_t added = entry->parsePersonData("New Person");
    EXPECT_NE(added, 0u);
    EXPECT_EQ(element->personnelCount, before + 1);
    EXPECT_EQ(FindObject(*element, kKindPerson, added)->objectId, added);
    // The second mention, in another case, must return the person just added and not create a
    // double.
    EXPECT_EQ(entry->parsePersonData("new person"), added);
    while (element->personnelCount < kMaxPersonnel) {
        auto person = std::make_unique<TPersonnel>();
        person->name = "Filler";
        appendPerson(*element, person);
    }
    // With the list full, an unknown name gives 0, the same as an empty name.
    EXPECT_EQ(entry->parsePersonData("One Too Many"), 0u);
}

TEST_F(DataEntryTest, DatesGoThroughTheOneDateReader) {
    // 0 stands for no date and -1 for one that cannot be read, so an emptied field can be told
    // from a mistyped one.
    EXPECT_EQ(RtfDataEntry::parseDate(""), 0);
    // Separators with only blanks between them still count as an empty date.
    EXPECT_EQ(RtfDataEntry::parseDate(" / / "), 0);
    EXPECT_EQ(RtfDataEntry::parseDate("2024"), -1);
    EXPECT_EQ(RtfDataEntry::parseDate("1/5"), -1);
    EXPECT_EQ(RtfDataEntry::parseDate("a/b/c"), -1);
    // The month comes first, so 13 is out of range here.
    EXPECT_EQ(RtfDataEntry::parseDate("13/1/2024"), -1);
    EXPECT_EQ(RtfDataEntry::parseDate(" 3 / 7 / 2024 "), EncodeJulian(2024, 3, 7));
    // Both two-digit years fall in the 2000s, so the century does not change between 65 and 66.
    EXPECT_EQ(RtfDataEntry::parseDate("1/1/65"), EncodeJulian(2065, 1, 1));
    EXPECT_EQ(RtfDataEntry::parseDate("1/1/66"), EncodeJulian(2066, 1, 1));
}

TEST_F(DataEntryTest, ADocumentWithOnlyHeadingsLeavesEverythingRed) {
    entry->process("Heading\r\nSome free text.\r\n  NOTES: [outside any block]\r\n");
    EXPECT_EQ(entry->log(), kAdeLogSeparator);
    const std::vector<AdeTextRun> runs = entry->runs();
    // Each of the three lines gives two runs: its text, which stays unused, and its line break,
    // which counts as used. The notes field is unused as well, because no block is open to receive
    // it.
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_FALSE(runs[0].processed);
    EXPECT_EQ(runs[0].length, 7);
    EXPECT_TRUE(runs[1].processed);
    EXPECT_EQ(runs[1].length, 2);
}

TEST_F(DataEntryTest, ServerElementsAndExtractsAreRefused) {
    // An empty text means data entry may go ahead; otherwise the text is the reason for the
    // refusal.
    EXPECT_EQ(dataEntryRefusal(*element), "");
    element->fileType = kFileTypeExtract;
    EXPECT_NE(dataEntryRefusal(*element).find("extract files"), std::string::npos);
    // The file type is set back so that the next refusal can come only from the open mode.
    element->fileType = kFileTypeElement;
    element->openMode = kOpenModeServer;
    EXPECT_NE(dataEntryRefusal(*element).find("element server"), std::string::npos);
}

TEST_F(DataEntryTest, OversizedAndMissingDocumentsAreRefused) {
    std::string text, error;
    EXPECT_FALSE(loadRtfDocument(platform::NativePath("/nonexistent/doc.rtf"), text, error));
    EXPECT_FALSE(error.empty());
    // A sparse file: large on paper, nothing to write.
    const std::string big = testenv::makeScratchFolder() + "/big.rtf";
    // The temporary stream closes at the end of this statement, so its bytes are in the file
    // before the size is changed.
    std::ofstream(big) << "{\\rtf1";
    // One byte over the limit is the smallest size that must be refused.
    std::filesystem::resize_file(big, kMaxRtfDocumentBytes + 1);
    EXPECT_FALSE(loadRtfDocument(platform::NativePath(big), text, error));
    EXPECT_NE(error.find("is too large for automated data entry (more than 32 MB)."),
              std::string::npos)
        << error;
}

} // namespace
} // namespace korva
