// The answer window's next action, due date, completion, action squares, reference files,
// notes and classification through its session, and the attach-file naming rule.
#include "AnswerFixture.h"
#include "assessment/ActionListEdits.h"
#include "model/DueDates.h"
#include "model/ObjectIds.h"

namespace answerfix {
namespace {

// Drives an answer session the way the window would and checks the effect on the question record,
// the controls, the display and the change log. A window test takes a question from the fixture,
// usually prepares it before Open, sends field events to the session and reads the results back.
// Replies to prompts are queued in prompts.answers ahead of the event that asks, and a prompt with
// nothing queued goes through as OK. Log codes are checked after a move to another question,
// because leaving is what stores the edits. The square layout, file attaching and caret-line
// helpers are called directly, without a session.
class NextActionTest : public AnswerTest {
protected:
    // Adds an action through AddActionToList, then runs FindNextDueAction so the list's next
    // action is up to date before the window opens. The result refers to the list's own item at
    // the reported index, so a test can hold on to it and watch that record change.
    TActionItem& AddAction(TQuestion& q, const std::string& text, int32_t due,
                           int32_t completed = 0) {
        auto action = std::make_unique<TActionItem>();
        // Defaults come first, so they cannot overwrite the text and dates set below.
        InitActionItem(*action);
        action->text = text;
        action->dueDate = due;
        action->completed = completed;
        const int32_t at = AddActionToList(*element, q.actions, action);
        EXPECT_GE(at, 0);
        FindNextDueAction(q.actions);
        return *q.actions.items[static_cast<size_t>(at)];
    }
};

// The first character typed is enough to create a record with an object id, a due date of today
// and an edit lock. Further typing has to go on in that same record, so the count stays at 1 while
// the text grows.
TEST_F(NextActionTest, TypingIntoAnEmptyFieldCreatesAnActionDueToday) {
    ASSERT_TRUE(Open(1, 1));
    EXPECT_EQ(session->display().timeLeftText, "No Next Action");
    EXPECT_FALSE(session->display().dueDateEnabled);
    session->actionTextChanged("C");
    TQuestion& q = questionOf(1, 1);
    ASSERT_EQ(q.actions.count, 1);
    // A reference rather than a copy, so the later check on the text sees the second change in the
    // same record.
    const TActionItem& action = *q.actions.items[0];
    EXPECT_EQ(action.text, "C");
    EXPECT_EQ(action.dueDate, kToday);
    EXPECT_EQ(action.completed, 0);
    EXPECT_NE(action.objectId, 0u);
    EXPECT_EQ(FindObject(*element, kKindAction, action.objectId), &action);
    // The lock slot holds the object id of the action being edited. It drops back to 0 once the
    // move to the next question has succeeded.
    EXPECT_EQ(element->editLocks[2], static_cast<int32_t>(action.objectId));
    EXPECT_EQ(session->nextAction(), &action);
    EXPECT_EQ(session->display().timeLeftText, "(Time remaining: Due Today!)");
    EXPECT_TRUE(session->display().dueDateEnabled);
    EXPECT_TRUE(session->display().actionCompletedEnabled);
    EXPECT_EQ(session->controls().dueDate, kToday);
    EXPECT_TRUE(session->modified());
    const auto squares = placeActionSquares(360, 56, q.actions);
    ASSERT_EQ(squares.size(), 1u);
    EXPECT_FALSE(squares[0].completed);

    session->actionTextChanged("Call the supplier");
    EXPECT_EQ(q.actions.count, 1);
    EXPECT_EQ(action.text, "Call the supplier");
    EXPECT_TRUE(session->nextActionEdited());
    EXPECT_TRUE(session->actionEditExit());
    ASSERT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_TRUE(Logged("ATXT"));
    EXPECT_EQ(element->editLocks[2], 0);
}

// An emptied text leaves the action in the list until the field is left. Cancel then keeps the
// action and asks for the focus back in the action edit; OK removes it.
TEST_F(NextActionTest, ClearingAnActionsTextAsksToDiscardIt) {
    TQuestion& q = questionOf(1, 1);
    // The id is kept by value because the record is gone once the prompt is accepted, and the
    // final lookup still needs something to search for.
    const uint32_t id = AddAction(q, "Fix it", kToday + 10).objectId;
    ASSERT_TRUE(Open(1, 1));
    EXPECT_EQ(session->controls().actionText, "Fix it");
    session->actionTextChanged("");
    prompts.answers = {platform::idCancel};
    EXPECT_FALSE(session->actionEditExit());
    EXPECT_EQ(session->takeFocusRequest(), AnswerFocus::ActionEdit);
    EXPECT_EQ(prompts.texts().back(), "A due date has been specified without a text description - "
                                      "the due date will be discarded.");
    EXPECT_EQ(q.actions.count, 1);

    EXPECT_TRUE(session->actionEditExit()); // OK
    EXPECT_EQ(q.actions.count, 0);
    EXPECT_EQ(FindObject(*element, kKindAction, id), nullptr);
    EXPECT_EQ(session->display().timeLeftText, "No Next Action");
    // Discarding an action is logged under the same code as changing its text.
    ASSERT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_TRUE(Logged("ATXT"));
}

// A due date of 0 stands for a blank field. It is not written to the action straight away: the
// record keeps kToday + 10 until the user leaves the question, where Cancel blocks the move and OK
// drops the action.
TEST_F(NextActionTest, ABlankDueDateAsksToDiscardTheAction) {
    TQuestion& q = questionOf(1, 1);
    AddAction(q, "Fix it", kToday + 10);
    ASSERT_TRUE(Open(1, 1));
    session->dueDateChanged(0);
    EXPECT_EQ(q.actions.items[0]->dueDate, kToday + 10);
    prompts.answers = {platform::idCancel};
    EXPECT_FALSE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(prompts.texts().back(),
              "A next action has been specified without a due date - the action will be "
              "discarded.");
    EXPECT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(q.actions.count, 0);
}

// Both actions are completed, so neither is left to edit as the next one, and with the limit at 2
// there is no room for a third. Text that reaches the field anyway must not change the list.
TEST_F(NextActionTest, AFullActionListMakesTheFieldReadOnly) {
    element->maxActionCount = 2;
    TQuestion& q = questionOf(1, 1);
    AddAction(q, "One", kToday - 20, kToday - 10);
    AddAction(q, "Two", kToday - 15, kToday - 5);
    ASSERT_TRUE(Open(1, 1));
    EXPECT_TRUE(session->display().actionEditReadOnly);
    session->actionTextChanged("Three");
    EXPECT_EQ(q.actions.count, 2);
    const auto squares = placeActionSquares(360, 56, q.actions);
    ASSERT_EQ(squares.size(), 2u);
    EXPECT_TRUE(squares[0].completed && squares[1].completed);
}

// An accepted date goes to the action and to the list's nextDueDate together; the two must agree,
// as the list is searched by due date elsewhere in these tests.
TEST_F(NextActionTest, MovingTheDueDate) {
    TQuestion& q = questionOf(1, 1);
    TActionItem& action = AddAction(q, "Fix it", kToday + 10);
    ASSERT_TRUE(Open(1, 1));
    session->dueDateChanged(kToday + 12);
    EXPECT_EQ(action.dueDate, kToday + 12);
    EXPECT_EQ(q.actions.nextDueDate, kToday + 12);
    EXPECT_TRUE(session->modified());

    // A refused slip has to undo the control as well as leave the record alone, so both still read
    // kToday + 12 and not kToday + 40.
    prompts.refuseSlip = true;
    session->dueDateChanged(kToday + 40);
    EXPECT_EQ(action.dueDate, kToday + 12);
    EXPECT_EQ(session->controls().dueDate, kToday + 12);
    prompts.refuseSlip = false;

    // Typed dates go through the date parser; a wrong date changes nothing.
    EXPECT_FALSE(session->dueDateTextEntered("13/45/2020"));
    // Month 2 and day 30 each look possible by themselves; the refusal depends on checking the day
    // against the length of that month.
    EXPECT_FALSE(session->dueDateTextEntered("02/30/2020"));
    // This one is a real calendar date and is refused all the same, so being well formed is not
    // enough.
    EXPECT_FALSE(session->dueDateTextEntered("01/01/1900"));
    EXPECT_EQ(action.dueDate, kToday + 12);
    // A two-digit year is accepted, and 20 is read as 2020.
    EXPECT_TRUE(session->dueDateTextEntered("07/04/20"));
    EXPECT_EQ(action.dueDate, EncodeJulian(2020, 7, 4));
    // Empty text counts as a valid entry and sets the control to 0, the blank date.
    EXPECT_TRUE(session->dueDateTextEntered(""));
    EXPECT_EQ(session->controls().dueDate, 0);
}

// Completing stamps today's date on the action and brings up the open one with the next due date,
// here moving from kToday + 5 to kToday + 9.
TEST_F(NextActionTest, CompletingTheActionMovesToTheNextOne) {
    TQuestion& q = questionOf(1, 1);
    // Without a reference the Yes answer below would raise the blank-reference prompt and get in
    // the way of the completion.
    q.reference = "Plan";
    TActionItem& first = AddAction(q, "First", kToday + 5);
    TActionItem& second = AddAction(q, "Second", kToday + 9);
    ASSERT_TRUE(Open(1, 1));
    session->responseChanged(kAnswerYes);
    session->actionCompleted();
    EXPECT_EQ(first.completed, kToday);
    EXPECT_EQ(session->nextAction(), &second);
    EXPECT_EQ(q.actions.nextDueDate, kToday + 9);
    EXPECT_EQ(session->controls().actionText, "Second");
    EXPECT_TRUE(session->modified());
}

// Completing an action runs the checks on the answer, and a Yes with no reference raises a prompt.
// Cancel must roll back the completion date while leaving the answer as the user gave it.
TEST_F(NextActionTest, CancellingACheckUndoesTheCompletion) {
    TQuestion& q = questionOf(1, 1);
    TActionItem& action = AddAction(q, "First", kToday + 5);
    ASSERT_TRUE(Open(1, 1));
    session->responseChanged(kAnswerYes); // no reference
    prompts.answers = {platform::idCancel};
    session->actionCompleted();
    EXPECT_EQ(action.completed, 0);
    EXPECT_EQ(session->nextAction(), &action);
    EXPECT_EQ(q.answer, kAnswerYes);
}

TEST_F(NextActionTest, TheActionListStaysDisabledUntilItExists) {
    TQuestion& q = questionOf(1, 1);
    AddAction(q, "First", kToday + 5);
    ASSERT_TRUE(Open(1, 1));
    EXPECT_FALSE(session->display().actionListEnabled);
    // The command can be called although its button is disabled, and it must then do nothing, not
    // even show a message.
    session->openActionList();
    EXPECT_TRUE(prompts.shown.empty());
}

// ---------------------------------------------------------------------------------------------
// Action squares

struct SquaresCase {
    int32_t width, height, count;
    // Expected layout: the side of a square, the space between squares, and how many fit across
    // and down.
    int32_t size, gap, columns, rows;
};

class SquaresTable : public ::testing::TestWithParam<SquaresCase> {};

// Squares start at 11 with a gap of 3 and get smaller until columns times rows covers the count.
TEST_P(SquaresTable, SquaresShrinkUntilTheActionsFit) {
    const SquaresCase c = GetParam();
    const ActionSquaresLayout layout = layoutActionSquares(c.width, c.height, c.count);
    EXPECT_EQ(layout.size, c.size);
    EXPECT_EQ(layout.gap, c.gap);
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_EQ(layout.rows, c.rows);
}

// The columns and rows match (side - 1) / (size + gap), rounded down: 359 / 14 is 25 and 55 / 14
// is 3, which holds 75. One action more forces size 10, giving 27 by 4, or 108 places. The last
// row shows the floor: size stops at 1 even though 4 by 4 cannot hold 1000.
INSTANTIATE_TEST_SUITE_P(Sizes, SquaresTable,
                         ::testing::Values(SquaresCase{360, 56, 1, 11, 3, 25, 3},
                                           SquaresCase{360, 56, 75, 11, 3, 25, 3},
                                           SquaresCase{360, 56, 76, 10, 3, 27, 4},
                                           SquaresCase{360, 56, 100, 10, 3, 27, 4},
                                           SquaresCase{360, 56, 300, 6, 1, 51, 7},
                                           SquaresCase{40, 12, 30, 3, 0, 13, 3},
                                           SquaresCase{5, 5, 1000, 1, 0, 4, 4}),
                         [](const ::testing::TestParamInfo<SquaresCase>& info) {
                             const SquaresCase& c = info.param;
                             // GoogleTest requires names that are unique and made of letters,
                             // digits or underscores, so the sizes are joined with words.
                             return std::to_string(c.width) + "x" + std::to_string(c.height) +
                                    "With" + std::to_string(c.count);
                         });

// Width 30 leaves room for two columns at a step of 14, so the third square wraps to x 0 and y 2 +
// 14 = 16. Shading of open squares is expected just when the gap is gone.
TEST(ActionSquares, SquaresWrapAndOpenOnesAreShadedWithoutAGap) {
    TActionItemList list;
    for (int i = 0; i < 3; ++i) {
        auto action = std::make_unique<TActionItem>();
        action->completed = i == 1 ? 5 : 0;
        appendActionItem(list, action);
    }
    const auto squares = placeActionSquares(30, 56, list);
    ASSERT_EQ(squares.size(), 3u);
    EXPECT_EQ(std::make_pair(squares[1].x, squares[1].y), std::make_pair(14, 2));
    EXPECT_EQ(std::make_pair(squares[2].x, squares[2].y), std::make_pair(0, 16));
    EXPECT_TRUE(squares[1].completed);
    EXPECT_FALSE(squares[0].shaded);

    // Brings the list to 30 actions, the count for which a 40 by 12 area gives size 3 and gap 0.
    for (int i = 0; i < 27; ++i) {
        auto action = std::make_unique<TActionItem>();
        appendActionItem(list, action);
    }
    const auto tiny = placeActionSquares(40, 12, list);
    ASSERT_EQ(tiny.size(), 30u);
    EXPECT_TRUE(tiny[0].shaded);
    EXPECT_FALSE(tiny[1].shaded); // completed: black
    // Each colour channel is halved: E0 becomes 70.
    EXPECT_EQ(ShadeColor(0x00E0E0E0), 0x00707070);
}

// ---------------------------------------------------------------------------------------------
// Reference files

struct AttachCase {
    const char* name;
    const char* list;
    const char* chosen;
    const char* result; // nullptr: refused
};

class AttachTable : public ::testing::TestWithParam<AttachCase> {};

// A chosen file under the element's folder loses that prefix, whatever its case, while a file
// elsewhere keeps its full path. The call passes a limit of 40 characters for the whole list.
TEST_P(AttachTable, AttachedNamesAreRelativeToTheElementsFolder) {
    const AttachCase c = GetParam();
    // A marker value, to show that a refusal leaves the output string untouched.
    std::string result = "unchanged";
    const bool ok = attachReferenceFile(c.list, c.chosen, "/data/elements/", 40, result);
    EXPECT_EQ(ok, c.result != nullptr);
    EXPECT_EQ(result, c.result != nullptr ? c.result : "unchanged");
}

// The limit is inclusive and counts the line break: 25 + 2 + 13 is 40 and fits, 25 + 2 + 14 is 41
// and does not. A blank list is replaced, and a list that already ends in a line break gets no
// second one.
INSTANTIATE_TEST_SUITE_P(
    Names, AttachTable,
    ::testing::Values(AttachCase{"Inside", "", "/data/elements/refs/a.pdf", "refs/a.pdf"},
                      AttachCase{"InsideAnyCase", "  ", "/DATA/Elements/c.pdf", "c.pdf"},
                      AttachCase{"Elsewhere", "x.pdf\r\n", "/other/b.pdf", "x.pdf\r\n/other/b.pdf"},
                      AttachCase{"AtTheLimit", "0123456789012345678901234", "/tmp/1234.pdf",
                                 "0123456789012345678901234\r\n/tmp/1234.pdf"},
                      AttachCase{"OverTheLimit", "0123456789012345678901234", "/tmp/12345.pdf",
                                 nullptr}),
    [](const ::testing::TestParamInfo<AttachCase>& info) { return std::string(info.param.name); });

TEST(ReferenceLines, TheLineUnderTheCaretIsTrimmed) {
    const std::string text = "a.pdf\r\n  b.pdf  \r\nc.doc";
    EXPECT_EQ(lineAtCaret(text, 0), "a.pdf");
    EXPECT_EQ(lineAtCaret(text, 10), "b.pdf");
    // Position 7 is the first blank of the second line, so the whole line counts and not just its
    // visible text. Position 100 lies past the end and gives the last line.
    EXPECT_EQ(lineAtCaret(text, 7), "b.pdf");
    EXPECT_EQ(lineAtCaret(text, 100), "c.doc");
    EXPECT_EQ(referenceLimitMessage(8192),
              "Unable to add reference file;  field is limited to 8192 characters.");
}

// Cancelling the first question leaves the list alone; going on appends the relative name on a
// line of its own and updates record and control together.
TEST_F(NextActionTest, AttachingAFileAsksFirstAndKeepsTheListWithinItsLimit) {
    TQuestion& q = questionOf(1, 1);
    q.refFile = "old.pdf";
    ASSERT_TRUE(Open(1, 1));
    prompts.chosenFile = "/data/elements/refs/new.pdf";
    prompts.answers = {platform::idCancel};
    session->attachFile();
    EXPECT_EQ(prompts.shown.back().slot, 3);
    EXPECT_EQ(q.refFile, "old.pdf");
    session->attachFile();
    EXPECT_EQ(prompts.dialogFolder, "/data/elements/");
    EXPECT_EQ(q.refFile, "old.pdf\r\nrefs/new.pdf");
    EXPECT_EQ(session->controls().refFiles, q.refFile);
    EXPECT_TRUE(session->display().launchEnabled);
    EXPECT_TRUE(session->modified());

    // 8180 characters plus a line break and the 12 of refs/new.pdf make 8194, just over the limit
    // of 8192.
    q.refFile = std::string(8180, 'x');
    session->attachFile();
    EXPECT_EQ(prompts.texts().back(),
              "Unable to add reference file;  field is limited to 8192 characters.");
    EXPECT_EQ(q.refFile.size(), 8180u);

    prompts.selectedFile = "refs/new.pdf";
    session->launchFile();
    session->refFilesChanged("one.pdf\r\n two.pdf ");
    // Position 12 falls inside two.pdf on the second line, and the blanks around the name are
    // trimmed before it is opened.
    session->refFilesDoubleClicked(12);
    EXPECT_EQ(prompts.opened, (std::vector<std::string>{"refs/new.pdf", "two.pdf"}));
}

// Edits reach the record as they are typed, but the log entries, one code per field, are looked
// for after the question has been left.
TEST_F(NextActionTest, ReferenceAndNotesChangesAreStoredAndLogged) {
    ASSERT_TRUE(Open(1, 1));
    session->referenceChanged("Review minutes");
    session->refFilesChanged("minutes.pdf");
    session->notesChanged("Checked twice");
    TQuestion& q = questionOf(1, 1);
    EXPECT_EQ(q.reference, "Review minutes");
    EXPECT_EQ(q.refFile, "minutes.pdf");
    EXPECT_EQ(q.notes, "Checked twice");
    ASSERT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_TRUE(Logged("QREF"));
    EXPECT_TRUE(Logged("QRFN"));
    EXPECT_TRUE(Logged("QNTE"));
}

class ClassifiedAnswerTest : public NextActionTest {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp so that it is already in place when the fixture is prepared.
        classified = true;
        AnswerTest::SetUp();
    }
};

// Item 0 of the list is the unknown entry, so item n stands for definitionCodes[n - 1] and the
// list is one longer than the codes. Choosing item 0 stores 0.
TEST_F(ClassifiedAnswerTest, TheClassificationFieldStoresTheMarkingCode) {
    ASSERT_TRUE(Open(1, 1));
    EXPECT_TRUE(session->display().classificationPanelVisible);
    const auto& codes = element->secClassInfo.definitionCodes;
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(session->display().classificationItems.size(), codes.size() + 1);
    EXPECT_EQ(session->display().classificationItems[0], "(Unknown)");
    session->classificationChanged(1);
    EXPECT_EQ(questionOf(1, 1).classified, codes[0]);
    EXPECT_EQ(session->controls().classificationIndex, 1);
    EXPECT_TRUE(session->modified());
    session->classificationChanged(0);
    EXPECT_EQ(questionOf(1, 1).classified, 0);
}

TEST_F(ClassifiedAnswerTest, TheBannersShowTheHighestMarkingOfTheQuestion) {
    const auto& codes = element->secClassInfo.definitionCodes; // (U), (C), (S)
    questionOf(1, 1).classified = codes[2];
    ASSERT_TRUE(Open(1, 1));
    EXPECT_EQ(session->display().bannerRank, 3);
    EXPECT_EQ(session->display().bannerText, "SECRET");
    // A marking at the start of a line in the reference decides the banner here, even on the
    // second line: the rank goes from 3 to 2 although the question's own code is still the third
    // one. Clearing the text brings 3 back.
    session->referenceChanged("Intro\r\n(C) the confidential part");
    EXPECT_EQ(session->display().bannerRank, 2);
    EXPECT_EQ(session->display().bannerText, "CONFIDENTIAL");
    session->referenceChanged("");
    EXPECT_EQ(session->display().bannerRank, 3);

    // Cleared before the move, so the next question is loaded without a marking and the banner
    // falls to rank 0.
    questionOf(1, 2).classified = 0;
    ASSERT_TRUE(session->move(NavMove::NextQuestion));
    EXPECT_EQ(session->display().bannerRank, 0);
    EXPECT_EQ(session->display().bannerText, "UNCLASSIFIED");
}

} // namespace
} // namespace answerfix
