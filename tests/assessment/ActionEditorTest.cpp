// The action item editor and the List of Actions, through their sessions: new-item defaults,
// the title check, storing, Cancel putting list and object index back, read-only navigation,
// and the list's buttons, selection and deletion rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assessment/ActionEditor.h"
#include "assessment/ActionList.h"
#include "controls/OptWarning.h"
#include "fixtures/ElementFixtures.h"
#include "model/DueDates.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/UteqDates.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"

namespace {

using namespace korva;

// Friday 5 June 2020 (day number 2459006, weekday 4).
constexpr int32_t kFriday = 2459006;

class ActionEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setTimeSource([] { return platform::LocalDateTime{2020, 6, 5, 9, 0, 0, 0}; });
        previousUi_ = platform::setUi(&ui_);
        previousWarnings_ = setOptionalWarningUi(&warnings_);
        TElementShape shape = demoElementShape();
        shape.classified = false;
        shape.transactions = false;
        element_ = makeFixtureElement(shape);
        // Borrowed from element_, which must stay alive as long as risk_ is used. The two checks
        // below end a test here if the fixture element changes, before its body runs with wrong
        // numbers.
        risk_ = asProdRisk(element_->riskTypes[1].items[0].get());
        ASSERT_NE(risk_, nullptr);
        ASSERT_EQ(risk_->actions.count, 2);
    }
    // The scripted interfaces are members of the fixture; left installed, they would be dangling
    // pointers for the next test.
    void TearDown() override {
        setOptionalWarningUi(previousWarnings_);
        platform::setUi(previousUi_);
        platform::resetClockAndRandom();
    }

    // The list as (id, text, due) triples, and the object index as (id, record) pairs.
    struct Snapshot {
        std::vector<std::tuple<uint32_t, std::string, int32_t, char>> actions;
        std::vector<std::pair<uint32_t, TModelRecord*>> index;
        bool operator==(const Snapshot&) const = default;
    };
    // Actions are compared by value and index entries by address, so an undo must bring back the
    // same records, not equal copies. Ratings, started and completed dates are not part of the
    // snapshot; a test that needs them must check them itself.
    Snapshot snapshot(const TActionItemList& list) const {
        Snapshot s;
        for (int32_t i = 0; i < list.count; ++i) {
            const TActionItem& a = *list.items[static_cast<size_t>(i)];
            s.actions.emplace_back(a.objectId, a.text, a.dueDate, a.kind);
        }
        for (int32_t i = 0; i < element_->objectRefCount; ++i)
            s.index.emplace_back(element_->objectRefs[static_cast<size_t>(i)].id,
                                 element_->objectRefs[static_cast<size_t>(i)].target);
        return s;
    }

    platform::ScriptedUi ui_;
    platform::UiServices* previousUi_ = nullptr;
    ScriptedOptionalWarningUi warnings_;
    OptionalWarningUi* previousWarnings_ = nullptr;
    std::unique_ptr<TElement> element_;
    TProdRisk* risk_ = nullptr;
};

// Position 0 counts from today and later positions from the previous due date, always one day on;
// the date a case does not use is 0. From Friday 2459006 the next day is Saturday 2459007, which
// moves to Monday 2459009, hence kFriday + 3. The last two rows reach the limit from the limit
// itself and from one day below it.
TEST(ActionEditorDefaults, NewDueDateSkipsTheWeekendAndKeepsTheLatestDate) {
    struct Case {
        int32_t position, previous, today, expected;
    };
    const Case cases[] = {
        {0, 0, kFriday, kFriday + 3},                 // Saturday moves to Monday
        {0, 0, kFriday + 1, kFriday + 3},             // Sunday moves to Monday
        {0, 0, kFriday - 1, kFriday},                 // Friday stays
        {1, kFriday, 0, kFriday + 3},                 // previous + 1 is Saturday
        {2, kLatestActionDate, 0, kLatestActionDate}, // capped, a Wednesday
        {3, kLatestActionDate - 1, 0, kLatestActionDate},
    };
    for (const Case& c : cases)
        EXPECT_EQ(newActionDueDate(c.position, c.previous, c.today), c.expected)
            << c.position << " " << c.previous;
}

// The list index runs against the rating: index 1 shows 5 and index 4 shows 2, while 6 shows n/a
// and 0 shows (unk). The blanks shrink as the four texts grow, so the expected strings must be
// compared blank by blank when the format changes.
TEST(ActionEditorDefaults, SettingsImpactTextShortensItsBlanksByLength) {
    // Four single digits: 4 characters without blanks, kept as they are.
    EXPECT_EQ(actionSettingsImpactText({1, 2, 3, 4}), "  5     4     3     2   ");
    // "n/a" four times: 12 characters, triple blanks become double.
    EXPECT_EQ(actionSettingsImpactText({6, 6, 6, 6}), "  n/a    n/a    n/a    n/a  ");
    // "(unk)" four times: 20 characters, every double blank becomes one.
    EXPECT_EQ(actionSettingsImpactText({0, 0, 0, 0}), " (unk)  (unk)  (unk)  (unk) ");
}

TEST_F(ActionEditorTest, NewItemTakesTheRatingsOfThePreviousActionAndShowsItsPlace) {
    // Passing -1 to open() asks for a new item. It joins the list at once, behind the two existing
    // ones, so its position is 2 while the text counts from one and says 3 of 3.
    ActionEditSession session(*element_, ActionOwnerKind::ProdRisk, risk_->actions, true, *risk_);
    session.open(-1);
    // Read after open(), when the new item is already in the list; index 1 is still the last old
    // action.
    const TActionItem& previous = *risk_->actions.items[1];
    EXPECT_EQ(session.position(), 2);
    EXPECT_EQ(session.display().caption, "New Action Item");
    EXPECT_EQ(session.display().positionText, "Action Item: (3 of 3)");
    EXPECT_EQ(session.display().settingsCaption, "  Risk Settings (after prev action):");
    EXPECT_EQ(session.controls().likelihoodIndex, InvertScale(previous.probability));
    EXPECT_EQ(session.controls().impactIndex[0], InvertScaleNA(previous.perfImpact));
    // At position 2 the previous due date decides, so the last argument has no influence on the
    // expected value.
    EXPECT_EQ(session.controls().dueDate, newActionDueDate(2, previous.dueDate, TodayJulian()));
    // The untouched new item may stay blank; Next needs a title.
    EXPECT_FALSE(session.display().warningVisible);
    EXPECT_TRUE(session.display().okEnabled);
    EXPECT_FALSE(session.display().nextEnabled);
    EXPECT_TRUE(session.display().plusVisible);
}

// The blank item is in the list while the session is open and must be gone after finish(), which
// reports that nothing was stored. Comparing the index as well shows that no registration of it
// stays behind.
TEST_F(ActionEditorTest, OkWithoutTypingStoresNothing) {
    const Snapshot before = snapshot(risk_->actions);
    ActionEditSession session(*element_, ActionOwnerKind::ProdRisk, risk_->actions, true, *risk_);
    session.open(-1);
    EXPECT_EQ(risk_->actions.count, 3);
    ASSERT_TRUE(session.ok());
    EXPECT_FALSE(session.finish());
    EXPECT_EQ(snapshot(risk_->actions), before);
}

TEST_F(ActionEditorTest, TypedNewItemIsRegisteredAndConfirmedOnOk) {
    ActionEditSession session(*element_, ActionOwnerKind::ProdRisk, risk_->actions, true, *risk_);
    session.open(-1);
    // The controls are a copy: an edit counts for the session only once changed() hands them back.
    ActionEditControls c = session.controls();
    c.title = "Write the test plan";
    c.likelihoodIndex = 4; // "2 - Low"
    // The tests pass true here when a rating was changed and false when just the title or dates
    // were.
    session.changed(c, true);
    EXPECT_TRUE(session.display().nextEnabled);
    ASSERT_TRUE(session.ok());
    EXPECT_TRUE(session.finish());
    ASSERT_EQ(risk_->actions.count, 3);
    const TActionItem& added = *risk_->actions.items[2];
    EXPECT_EQ(added.text, "Write the test plan");
    EXPECT_EQ(added.probability, 2);
    EXPECT_EQ(added.kind, kKindAction);
    ASSERT_NE(added.objectId, 0u);
    // Compares addresses: the index must lead to the very record in the list.
    EXPECT_EQ(FindObject(*element_, kKindAction, added.objectId), &added);
}

// An existing item is used because an untouched new one may be blank. The title is three blanks,
// so blanks alone do not count as text. The moves are called directly too, which shows that the
// session refuses them itself and does not rely on disabled buttons.
TEST_F(ActionEditorTest, BlankTitleBlocksEveryWayOn) {
    ActionEditSession session(*element_, ActionOwnerKind::ProdRisk, risk_->actions, true, *risk_);
    session.open(1);
    ActionEditControls c = session.controls();
    c.title = "   ";
    session.changed(c, false);
    EXPECT_TRUE(session.display().warningVisible);
    EXPECT_FALSE(session.display().previousEnabled);
    EXPECT_FALSE(session.display().nextEnabled);
    EXPECT_FALSE(session.display().okEnabled);
    EXPECT_FALSE(session.previous());
    EXPECT_FALSE(session.ok());
    EXPECT_EQ(session.position(), 1);
}

// Piles up three kinds of change before the undo: an edited value, a new order and a newly
// registered record. A single cancel() must take back all of them, although two of the items were
// already stored by moving on.
TEST_F(ActionEditorTest, CancelPutsBackValuesCountAndObjectIndexEvenAfterASort) {
    const Snapshot before = snapshot(risk_->actions);
    ActionEditSession session(*element_, ActionOwnerKind::ProdRisk, risk_->actions, true, *risk_);
    session.open(1);
    // Move the second action before the first: the list sorts itself again.
    ActionEditControls c = session.controls();
    c.title = "Changed";
    // Ten days before the first action, so the order is sure to change whatever dates the fixture
    // uses.
    c.dueDate = risk_->actions.items[0]->dueDate - 10;
    session.changed(c, false);
    ASSERT_TRUE(session.next()); // stores the change, now first, and shows the other one
    EXPECT_EQ(risk_->actions.items[0]->text, "Changed");
    // The edited action went from 1 to 0 and pushed the former first one to 1. The position
    // therefore stays 1 though a different action is shown.
    EXPECT_EQ(session.position(), 1);
    ASSERT_TRUE(session.next()); // a new item
    c = session.controls();
    c.title = "Brand new";
    session.changed(c, false);
    ASSERT_TRUE(session.previous()); // stores the new item: registered in the index
    EXPECT_EQ(risk_->actions.count, 3);
    session.cancel();
    EXPECT_FALSE(session.finish());
    EXPECT_EQ(snapshot(risk_->actions), before);
    // Every index entry still points at the record holding that id.
    for (int32_t i = 0; i < element_->objectRefCount; ++i) {
        // The snapshot compares ids and addresses but does not look into the index targets. This
        // reads each record, so one that kept its address but received another's contents is
        // found.
        const TObjectRef& ref = element_->objectRefs[static_cast<size_t>(i)];
        EXPECT_EQ(ref.target->objectId, ref.id);
    }
}

TEST_F(ActionEditorTest, DateLimitsFollowStartedAndCompletedDates) {
    // A question as owner has no ratings to edit, which the last check of the test relies on.
    ActionEditSession session(*element_, ActionOwnerKind::Question, risk_->actions, true, *risk_);
    session.open(0);
    ActionEditControls c = session.controls();
    c.completedDate = 0;
    c.startedDate = 0;
    session.changed(c, false);
    const int32_t today = session.display().today;
    // Without a completed date the latest start is today, and without a start the completed date
    // has no lower limit. With both set they bound each other: completion at today - 5 caps the
    // start, and a start at today - 9 is the earliest completion.
    EXPECT_EQ(session.display().startedMax, today);
    EXPECT_EQ(session.display().completedMin, 0);
    c.completedDate = today - 5;
    c.startedDate = today - 9;
    session.changed(c, false);
    EXPECT_EQ(session.display().startedMax, today - 5);
    EXPECT_EQ(session.display().completedMin, today - 9);
    EXPECT_FALSE(session.display().ratingsVisible);
}

// Starts at 0 of two actions, so one step reaches the last. There an editable session would go on
// to a new item; this one refuses and keeps its place. The edited title must be dropped without
// making ok() fail.
TEST_F(ActionEditorTest, ReadOnlyDialogWalksExistingItemsButNotPastTheLast) {
    const Snapshot before = snapshot(risk_->actions);
    ActionEditSession session(*element_, ActionOwnerKind::ProdRisk, risk_->actions, false, *risk_);
    session.open(0);
    EXPECT_TRUE(session.display().nextEnabled);
    ASSERT_TRUE(session.next());
    EXPECT_EQ(session.position(), 1);
    EXPECT_FALSE(session.display().nextEnabled);
    EXPECT_FALSE(session.next());
    ActionEditControls c = session.controls();
    c.title = "ignored";
    session.changed(c, false);
    ASSERT_TRUE(session.ok());
    EXPECT_FALSE(session.finish());
    EXPECT_EQ(snapshot(risk_->actions), before);
}

TEST_F(ActionEditorTest, NextStopsAtTheElementsMaximumOfActions) {
    // The new item added by open() counts towards the maximum: two existing actions and this one
    // make three.
    element_->maxActionCount = 3;
    ActionEditSession session(*element_, ActionOwnerKind::ProdRisk, risk_->actions, true, *risk_);
    session.open(-1);
    // Bounded at ten, so a session that never refuses fails the count below instead of looping
    // forever. One pass succeeds, and the next is refused because a fourth action would be over
    // the maximum.
    int32_t passes = 0;
    while (session.numberingPass() && passes < 10) ++passes;
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(risk_->actions.count, 3);
    EXPECT_EQ(session.controls().title, "00003");
    EXPECT_FALSE(session.display().nextEnabled);
}

// The preview is read before ok(), so the level must follow the edited ratings without waiting for
// them to be stored. Position 0 has no earlier action, hence the caption about the initial
// settings.
TEST_F(ActionEditorTest, LevelPreviewRatesTheExpectedRatings) {
    ActionEditSession session(*element_, ActionOwnerKind::ProdRisk, risk_->actions, true, *risk_);
    session.open(0);
    ActionEditControls c = session.controls();
    c.impactIndex = {6, 6, 6, 6}; // all not applicable
    session.changed(c, true);
    EXPECT_EQ(session.display().newLevel, kLevelNotApplicable);
    EXPECT_EQ(session.display().settingsCaption, "  Initial Risk Settings:");
}

// ---- The list ----

class ActionListTest : public ActionEditorTest {
protected:
    // An editor stand-in: types a title into a new item, or does nothing.
    ActionListSession::EditAction editor(bool store, std::string title = "Typed") {
        // Runs a real edit session, so list and object index change as they would with the dialog.
        // It edits the risk's own actions whatever list the list session was given. Because
        // sorting can move the item, the position is written back after a store; a cancelled run
        // leaves it alone.
        return [this, store, title](int32_t& position) {
            ++editorRuns_;
            ActionEditSession s(*element_, ActionOwnerKind::ProdRisk, risk_->actions, true, *risk_);
            s.open(position);
            if (!store) {
                s.cancel();
                return s.finish();
            }
            ActionEditControls c = s.controls();
            c.title = title;
            s.changed(c, false);
            s.ok();
            position = s.position();
            return s.finish();
        };
    }
    // Tells a refusal before the editor opened from one that came after it.
    int32_t editorRuns_ = 0;
};

// Uses three list sessions: an empty editable list, a filled read-only one and a full one. In each
// of the last two the actions are also called directly, so a disabled button is not the only thing
// that stops them.
TEST_F(ActionListTest, ButtonsFollowSelectionEditabilityAndTheMaximum) {
    TActionItemList empty;
    ActionListSession list(*element_, *risk_, empty, true, editor(false));
    ASSERT_TRUE(list.open());
    // An empty list has no next action, so there is no blank title to warn about when it opens.
    EXPECT_TRUE(warnings_.calls().empty());
    ActionListButtons b = list.buttons();
    EXPECT_TRUE(b.newEnabled);
    EXPECT_FALSE(b.editEnabled || b.deleteEnabled || b.completeEnabled || b.incompleteEnabled);

    ActionListSession readOnly(*element_, *risk_, risk_->actions, false, editor(false));
    ASSERT_TRUE(readOnly.open());
    b = readOnly.buttons();
    EXPECT_STREQ(b.editCaption, "&View");
    EXPECT_TRUE(b.editEnabled);
    EXPECT_FALSE(b.newEnabled || b.deleteEnabled || b.completeEnabled || b.incompleteEnabled);
    EXPECT_FALSE(readOnly.deleteAction(5));
    EXPECT_FALSE(readOnly.complete());

    // Equal to the number of actions present, so the list is full before anything is added.
    element_->maxActionCount = 2;
    ActionListSession full(*element_, *risk_, risk_->actions, true, editor(true));
    ASSERT_TRUE(full.open());
    EXPECT_FALSE(full.buttons().newEnabled);
    EXPECT_FALSE(full.newAction());
    EXPECT_EQ(editorRuns_, 0);
}

TEST_F(ActionListTest, CompleteMovesToTheNextOpenActionAndIncompleteStays) {
    TActionItemList& actions = risk_->actions;
    // Zero means not completed; all actions are opened so that the selection starts at row 0
    // whatever the fixture holds.
    for (int32_t i = 0; i < actions.count; ++i)
        actions.items[static_cast<size_t>(i)]->completed = 0;
    ActionListSession list(*element_, *risk_, actions, true, editor(false));
    ASSERT_TRUE(list.open());
    EXPECT_EQ(list.selected(), 0);
    ASSERT_TRUE(list.complete());
    EXPECT_EQ(list.selected(), 1); // the new next action
    EXPECT_TRUE(list.buttons().completeEnabled);
    ASSERT_TRUE(list.complete()); // the last open one: no next action, no following row
    // -1 means that no open action is left. The selection has nowhere to go on to and stays at row
    // 1, which is also the row that incomplete() then reopens.
    EXPECT_EQ(list.nextActionRow(), -1);
    EXPECT_EQ(list.selected(), 1);
    ASSERT_TRUE(list.incomplete());
    EXPECT_EQ(list.selected(), 1);
    EXPECT_EQ(actions.items[1]->completed, 0);
    EXPECT_TRUE(list.changed());
}

TEST_F(ActionListTest, DeleteAsksAndKeepsSelectionAndTopRowInsideTheList) {
    TActionItemList& actions = risk_->actions;
    // Taken before the deletion, as the record must not be read afterwards; the id is later used
    // to show that the index has let it go.
    const uint32_t lastId = actions.items[1]->objectId;
    ActionListSession list(*element_, *risk_, actions, true, editor(false));
    ASSERT_TRUE(list.open());
    list.select(1);
    // Selection and top row both stand on the row to be deleted. With one action left, row 1 no
    // longer exists and both must fall back to 0.
    list.setTopRow(1);
    // Answers are queued before the call that asks. The first round declines and must leave both
    // actions in place.
    ui_.queueAnswer(platform::idCancel);
    EXPECT_FALSE(list.deleteAction(4));
    EXPECT_EQ(actions.count, 2);
    ui_.queueAnswer(platform::idOk);
    ASSERT_TRUE(list.deleteAction(4));
    EXPECT_EQ(ui_.calls().back().text, kDeleteActionQuestion);
    EXPECT_EQ(actions.count, 1);
    EXPECT_EQ(list.selected(), 0);
    EXPECT_EQ(list.topRow(), 0);
    EXPECT_EQ(FindObject(*element_, '*', lastId), nullptr);
}

TEST_F(ActionListTest, BlankNextActionMustBeCorrectedBeforeTheListShows) {
    TActionItemList& actions = risk_->actions;
    for (int32_t i = 0; i < actions.count; ++i)
        actions.items[static_cast<size_t>(i)]->completed = 0;
    // The first open action is the next one, so its two blanks are what open() must object to.
    actions.items[0]->text = "  ";
    {
        ActionListSession list(*element_, *risk_, actions, true, editor(true));
        // Declining the warning ends open() before the editor is started, which the count of 0
        // shows.
        warnings_.queueAnswer(platform::idCancel);
        EXPECT_FALSE(list.open());
        EXPECT_EQ(editorRuns_, 0);
    }
    {
        // No answer is queued from here on, and the editor is reached all the same. It cancels,
        // the title is still blank, and the list must not open.
        ActionListSession list(*element_, *risk_, actions, true, editor(false));
        EXPECT_FALSE(list.open()); // edited but left blank
        EXPECT_EQ(editorRuns_, 1);
    }
    ActionListSession list(*element_, *risk_, actions, true, editor(true, "Fixed"));
    EXPECT_TRUE(list.open());
    EXPECT_EQ(warnings_.calls().back().text, kBlankNextActionWarning);
    EXPECT_EQ(actions.items[0]->text, "Fixed");
}

TEST_F(ActionListTest, NewActionIsSelectedWhereSortingPutIt) {
    ActionListSession list(*element_, *risk_, risk_->actions, true, editor(true, "Added"));
    ASSERT_TRUE(list.open());
    ASSERT_TRUE(list.newAction());
    EXPECT_EQ(risk_->actions.count, 3);
    // The row is taken from the selection and not assumed to be the last, since the due date
    // decides where the new action lands. The check for null protects the access that follows.
    ASSERT_NE(list.action(list.selected()), nullptr);
    EXPECT_EQ(list.action(list.selected())->text, "Added");
}

TEST(ActionListRows, TextSplitsIntoTwoLinesAtBreaks) {
    // Each byte is one unit wide, so the widths in the cases are plain character counts.
    const TextWidthFunction oneEach = [](std::string_view s) {
        return static_cast<int32_t>(s.size());
    };
    struct Case {
        const char* text;
        int32_t width;
        const char* first;
        const char* second;
    };
    // With width 12, "alpha beta" (10) fits but "alpha beta gamma" (16) does not, so the line
    // breaks at the blank before gamma. A carriage return ends the first line even with room left,
    // whereas a line feed is dropped and joins its neighbours. Text without a break is cut at the
    // width, and what does not fit in two lines is lost: "klmnop" is not shown.
    const Case cases[] = {
        {"short", 10, "short", ""},
        {"alpha beta gamma delta", 12, "alpha beta", "gamma delta"},
        {"one\rtwo three", 20, "one", "two three"},
        {"abcdefghijklmnop", 5, "abcde", "fghij"},
        {"a\nb", 5, "ab", ""},
        {"\xFF", 5, "", ""},
    };
    for (const Case& c : cases) {
        const auto [first, second] = splitActionRowText(c.text, c.width, oneEach);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
    // The id appears twice, as eight hexadecimal digits and in decimal: 0x1A is 16 + 10 = 26.
    EXPECT_EQ(actionObjectIdText(0x1A), "       [$0000001A  26]    ");
}

} // namespace
