// The product-risk and problem editor's session: the rating combos, the base ratings kept
// while no action is completed, the next action typed into the editor (created, refused at the
// maximum, checked with its two warnings, moved, completed), the ratings the action list brings
// back, and attaching reference files.
#include "assessment/ProdRiskSession.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "assessment/ActionListEdits.h"
#include "controls/OptWarning.h"
#include "filtering/FilterApply.h"
#include "fixtures/FilterFixtures.h"
#include "model/DueDates.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "platform/Paths.h"

namespace korva {
namespace {

using testing_filters::ElementBuilder;
using testing_filters::kToday;
using testing_filters::openElement;
using testing_filters::openList;
using testing_filters::resetFilter;

// A window whose answers are scripted.
class FakeView : public ProdRiskView {
public:
    // Answers are taken from the front, one per box. Plain messages and optional warnings share
    // this queue, so a test must queue them in the order in which the session asks.
    std::deque<int32_t> answers; // message boxes; OK when empty
    std::vector<std::string> messages;
    std::vector<int32_t> warningSlots;
    bool personFieldsValid = true;
    // An empty name plays the user cancelling the file dialog.
    std::string chosenFile;
    bool slipAccepted = true;
    // Plays the user's work in the action list. Its result tells the session whether the list was
    // changed; while it is unset, the list reports no change.
    std::function<bool(TElement&, TProdRisk&, bool)> onActionList;
    int32_t loads = 0;

    int32_t message(platform::MessageKind, const std::string& text,
                    platform::MessageButtons) override {
        messages.push_back(text);
        if (answers.empty()) return platform::idOk;
        const int32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Records the slot and then goes through message(), so an optional warning also appears in
    // messages and uses up an answer.
    int32_t optionalWarning(const std::string& text, platform::MessageButtons buttons,
                            int32_t slot) override {
        warningSlots.push_back(slot);
        return message(platform::MessageKind::Warning, text, buttons);
    }
    bool validatePersonFields() override { return personFieldsValid; }
    bool chooseReferenceFile(const std::string&, std::string& fileName) override {
        fileName = chosenFile;
        return !chosenFile.empty();
    }
    bool showActionList(TElement& element, TProdRisk& item, bool editable) override {
        return onActionList && onActionList(element, item, editable);
    }
    // A refusal returns before the base class is called, so the action keeps its date; an accepted
    // slip runs the real base implementation.
    bool slipActionDueDate(TActionItemList& actions, int32_t index, int32_t day) override {
        return slipAccepted && ProdRiskView::slipActionDueDate(actions, index, day);
    }
    void getUpdates(TElement&) override {}
    void itemLoaded() override { ++loads; }
};

class ProdRiskSessionTest : public ::testing::Test {
protected:
    // The virtual date pins today to kToday, which the due and completion dates below are compared
    // with. The impact factor is a global, so its old value is saved here and put back in
    // TearDown; with performance active, the impact combo works on perfImpact.
    void SetUp() override {
        resetFilteringState();
        gTestMode = true;
        gVirtualDate = kToday;
        gPrimaryFilter = resetFilter();
        savedImpact = activeImpactFactor;
        activeImpactFactor = kImpactPerformance;
    }
    void TearDown() override {
        activeImpactFactor = savedImpact;
        resetFilteringState();
        gTestMode = false;
    }

    // Product risks "a" and "b" in category 1; "a" rated 3 / 4.
    TElement& Open() {
        ElementBuilder b;
        b.addCategory(1, "Design");
        TProdRisk& a = b.addRisk(1, 1, "a", 'M');
        a.weight = 10; // a weight of 0 would make it not applicable
        // Current and base ratings start out equal at 3 / 4, so a later difference between them
        // shows which of the two a step has changed.
        a.probability = a.origProbability = 3;
        a.perfImpact = a.origPerfImpact = 4;
        b.addRisk(1, 1, "b", 'T');
        SetDefaultLevelThresholds(b.element());
        TElement& element = openElement(b.Open());
        ApplyFilterToElements(openList(), gPrimaryFilter, fmPrimary, -1);
        return element;
    }

    // Adds an action through the model's own list function and refreshes the list's next due
    // action, which the session reads when it loads the item. The placed action is then looked up
    // by its text, so texts should differ within one item: with a duplicate, the first match would
    // be returned. The index from the insertion serves as a fallback.
    static TActionItem& AddAction(TElement& element, TProdRisk& item, const std::string& text,
                                  int32_t due, int32_t completed, int16_t likelihood,
                                  uint8_t impact) {
        auto action = std::make_unique<TActionItem>();
        action->text = text;
        action->dueDate = due;
        action->completed = completed;
        action->probability = likelihood;
        action->perfImpact = impact;
        const int32_t at = AddActionToList(element, item.actions, action);
        FindNextDueAction(item.actions);
        for (auto& placed : item.actions.items)
            if (placed && placed->text == text) return *placed;
        return *item.actions.items[static_cast<size_t>(at)];
    }

    uint8_t savedImpact = 0;
    FakeView view;
    // Declared after view because the session keeps using it: members are built in declaration
    // order and destroyed in reverse, so the view exists for the session's whole life.
    ProdRiskSession session{view, openList()};
};

// For ratings 1 to 5 the combo index is 6 minus the value, as the highest rating is listed first:
// 4 gives index 2. Value 0 stays at index 0. Value 6 has an entry in the impact combo, while the
// likelihood combo falls back to index 0.
TEST(ProdRiskCombos, IndexesMapBothWays) {
    struct Case {
        int32_t value, likelihoodIndex, impactIndex;
    };
    for (const Case c :
         {Case{0, 0, 0}, Case{1, 5, 5}, Case{3, 3, 3}, Case{5, 1, 1}, Case{6, 0, 6}}) {
        EXPECT_EQ(likelihoodComboIndex(c.value), c.likelihoodIndex) << c.value;
        EXPECT_EQ(impactComboIndex(c.value), c.impactIndex) << c.value;
        EXPECT_EQ(impactFromComboIndex(c.impactIndex), c.value) << c.value;
        // Likelihood 6 is left out of the way back: it was shown as index 0, which stands for
        // value 0, so the round trip cannot return 6.
        if (c.value <= 5) {
            EXPECT_EQ(likelihoodFromComboIndex(c.likelihoodIndex), c.value);
        }
    }
    EXPECT_STREQ(kLikelihoodComboItems[likelihoodComboIndex(4)], "4 - High");
    EXPECT_STREQ(kImpactComboItems[impactComboIndex(6)], "n/a");
}

TEST(ProdRiskLabels, KindTextsFollowTheLabels) {
    EXPECT_EQ(prodRiskHelpTopic(ItemEditorKind::ProductRisks), "Editing Product Risks");
    EXPECT_EQ(prodRiskHelpTopic(ItemEditorKind::Problems), "Editing Problems");
    // The expected text is built from the label variable instead of a literal, so the test still
    // holds when the label is renamed.
    EXPECT_EQ(prodRiskContinueCaption(ItemEditorKind::Problems), "Continue (Next " + problem + ")");
    const std::string help = prodRiskKeyboardHelp(ItemEditorKind::ProductRisks);
    // A result of 0 from rfind with start position 0 means that the help begins with this line.
    EXPECT_EQ(help.rfind("Page-up/Page-down: Previous/Next " + product_risk + "\r", 0), 0u);
    EXPECT_NE(help.find("F9: Advance to Next " + product_risk + ", Reset to First Field"),
              std::string::npos);
}

TEST_F(ProdRiskSessionTest, GroupWithoutItemsOpensNothing) {
    TElement& element = Open();
    // Open adds product risks alone, so the problem group has nothing to load; start must fail
    // without telling the view that an item was loaded.
    EXPECT_FALSE(session.start(element, ItemEditorKind::Problems, 1, 1));
    EXPECT_EQ(view.loads, 0);
    EXPECT_FALSE(session.start(element, ItemEditorKind::ProcessRisks, 1, 1));
}

TEST_F(ProdRiskSessionTest, LoadLocksTheItemAndItsNextAction) {
    TElement& element = Open();
    TProdRisk& a = *asProdRisk(element.riskTypes[1].items.Get(0));
    TActionItem& open = AddAction(element, a, "Open", kToday + 3, 0, 2, 2);
    ASSERT_TRUE(session.start(element, ItemEditorKind::ProductRisks, 1, 1));
    // Index 1 of editLocks holds the item's object id and index 2 that of its next action; 0 means
    // that the slot is free.
    EXPECT_EQ(element.editLocks[1], static_cast<int32_t>(a.objectId));
    EXPECT_EQ(element.editLocks[2], static_cast<int32_t>(open.objectId));
    EXPECT_EQ(session.nextAction(), &open);
    // Loading and locking must not count as an edit of the item.
    EXPECT_FALSE(session.cycle().changed());
    // The item without actions releases slot 3.
    ASSERT_TRUE(session.cycle().RiskNextBtnClick());
    EXPECT_EQ(element.editLocks[2], 0);
    EXPECT_EQ(session.timeLeftText(), "No Next Action");
}

TEST_F(ProdRiskSessionTest, BaseRatingsFollowOnlyWhileNoActionIsCompleted) {
    TElement& element = Open();
    TProdRisk& a = *asProdRisk(element.riskTypes[1].items.Get(0));
    ASSERT_TRUE(session.start(element, ItemEditorKind::ProductRisks, 1, 1));
    // The first argument picks the rating, 0 for likelihood and 1 for impact; the second is a
    // combo index, not a rating. With no completed action, the base ratings move along to 5 / 5.
    session.ratingChanged(0, likelihoodComboIndex(5));
    session.ratingChanged(1, impactComboIndex(5));
    EXPECT_EQ(a.origProbability, 5);
    EXPECT_EQ(a.origPerfImpact, 5);
    EXPECT_EQ(a.level, ComputeRiskLevel(element, a, kImpactActive));
    EXPECT_EQ(session.rankText(), "1");
    EXPECT_TRUE(session.cycle().changed());

    // Completed yesterday, so the base ratings now record the state before the work: the next
    // change takes the likelihood from 5 to 1 and leaves its base at 5.
    AddAction(element, a, "Done", kToday - 2, kToday - 1, 2, 2);
    session.ratingChanged(0, likelihoodComboIndex(1));
    EXPECT_EQ(a.probability, 1);
    EXPECT_EQ(a.origProbability, 5) << "a completed action keeps the base ratings";
}

TEST_F(ProdRiskSessionTest, TypingIntoTheEmptyFieldCreatesTheNextAction) {
    TElement& element = Open();
    TProdRisk& a = *asProdRisk(element.riskTypes[1].items.Get(0));
    ASSERT_TRUE(session.start(element, ItemEditorKind::ProductRisks, 1, 1));
    // One typed character is enough to create the action. It is due today, is not completed and
    // starts with the item's own ratings, 3 / 4.
    session.actionTextChanged("C");
    ASSERT_EQ(a.actions.count, 1);
    const TActionItem* created = session.nextAction();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->text, "C");
    EXPECT_EQ(created->dueDate, kToday);
    EXPECT_EQ(created->completed, 0);
    EXPECT_EQ(created->probability, 3);
    EXPECT_EQ(created->perfImpact, 4);
    EXPECT_NE(created->objectId, 0u);
    // The new action has to be locked at once, just like one found while loading.
    EXPECT_EQ(element.editLocks[2], static_cast<int32_t>(created->objectId));
    // Creation by typing does not count as an edit of the next action; the second text change
    // does, and it alters the same action instead of adding another.
    EXPECT_FALSE(session.nextActionEdited());

    session.actionTextChanged("Check the bogies");
    EXPECT_EQ(a.actions.count, 1);
    EXPECT_EQ(created->text, "Check the bogies");
    EXPECT_TRUE(session.nextActionEdited());
    EXPECT_EQ(session.timeLeftText().rfind("(Time remaining: ", 0), 0u);
}

TEST_F(ProdRiskSessionTest, AtTheMaximumTheFieldIsReadOnly) {
    TElement& element = Open();
    // Two completed actions fill the list and leave none open. Typing would therefore need a third
    // one, which the session must ignore even though the text reaches it.
    element.maxActionCount = 2;
    TProdRisk& a = *asProdRisk(element.riskTypes[1].items.Get(0));
    AddAction(element, a, "One", kToday - 5, kToday - 4, 2, 2);
    AddAction(element, a, "Two", kToday - 3, kToday - 2, 1, 1);
    ASSERT_TRUE(session.start(element, ItemEditorKind::ProductRisks, 1, 1));
    EXPECT_TRUE(session.actionEditReadOnly());
    session.actionTextChanged("Three");
    EXPECT_EQ(a.actions.count, 2);
    EXPECT_EQ(session.nextAction(), nullptr);
}

TEST_F(ProdRiskSessionTest, NextActionWarningsDiscardOnOkAndReturnOnCancel) {
    struct Case {
        const char* text;
        int32_t due;
        int32_t answer;
        const char* warning; // nullptr: none
        bool valid;
        int32_t countAfter;
    };
    // A warning appears when just one of text and due date is given. OK then discards the action,
    // leaving 0, while Cancel keeps it and makes the check fail. With both missing or both present
    // nothing is asked and the action stays.
    const Case cases[] = {
        {"", kToday, platform::idOk, kDueDateWithoutTextWarning, true, 0},
        {"", kToday, platform::idCancel, kDueDateWithoutTextWarning, false, 1},
        {"Inspect", 0, platform::idOk, kActionWithoutDueDateWarning, true, 0},
        {"Inspect", 0, platform::idCancel, kActionWithoutDueDateWarning, false, 1},
        {"", 0, platform::idCancel, nullptr, true, 1},
        {"Inspect", kToday, platform::idCancel, nullptr, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " due " + std::to_string(c.due));
        // Each case opens its own element, so the one from the previous case has to go first.
        resetFilteringState();
        view.messages.clear();
        // A cancelled case needs both answers, as the warning comes back when the user tries to
        // move on. Assigning the queue also drops an answer left over from the case before.
        view.answers = {c.answer, c.answer}; // leaving the field, then moving on
        TElement& element = Open();
        TProdRisk& a = *asProdRisk(element.riskTypes[1].items.Get(0));
        AddAction(element, a, c.text, c.due, 0, 1, 1);
        ASSERT_TRUE(session.start(element, ItemEditorKind::ProductRisks, 1, 1));
        EXPECT_EQ(session.actionEditExit(), c.valid);
        // The tag repeats the outcome of the check: 1 after a refusal, 0 otherwise.
        EXPECT_EQ(session.actionEditTag(), c.valid ? 0 : 1);
        EXPECT_EQ(a.actions.count, c.countAfter);
        // Compared before moving on, because a second warning would add to the messages.
        if (c.warning)
            EXPECT_EQ(view.messages, std::vector<std::string>{c.warning});
        else
            EXPECT_TRUE(view.messages.empty());
        // A refused check keeps the user on the item.
        EXPECT_EQ(session.cycle().RiskNextBtnClick(), c.valid);
    }
}

TEST_F(ProdRiskSessionTest, DueDateSlipsOrStays) {
    TElement& element = Open();
    TProdRisk& a = *asProdRisk(element.riskTypes[1].items.Get(0));
    TActionItem& next = AddAction(element, a, "Next", kToday + 2, 0, 2, 2);
    ASSERT_TRUE(session.start(element, ItemEditorKind::ProductRisks, 1, 1));
    view.slipAccepted = false;
    // A refused slip must leave no trace: the date stays at kToday + 2 and the item does not count
    // as changed.
    session.dueDateChanged(kToday + 9);
    EXPECT_EQ(next.dueDate, kToday + 2);
    EXPECT_FALSE(session.cycle().changed());
    view.slipAccepted = true;
    session.dueDateChanged(kToday + 9);
    EXPECT_EQ(next.dueDate, kToday + 9);
    // The list keeps its own copy of the next due date, which has to follow the action's.
    EXPECT_EQ(a.actions.nextDueDate, kToday + 9);
    EXPECT_TRUE(session.cycle().changed());
}

TEST_F(ProdRiskSessionTest, CompletingTakesTheActionsRatingsUnlessTheChecksFail) {
    TElement& element = Open();
    TProdRisk& a = *asProdRisk(element.riskTypes[1].items.Get(0));
    TActionItem& next = AddAction(element, a, "Last", kToday + 2, 0, 1, 2);
    ASSERT_TRUE(session.start(element, ItemEditorKind::ProductRisks, 1, 1));

    // Invalid person fields stop the completion before anything is written, so neither the action
    // nor the item's ratings move.
    view.personFieldsValid = false;
    session.actionCompleted();
    EXPECT_EQ(next.completed, 0);
    EXPECT_EQ(a.probability, 3);

    view.personFieldsValid = true;
    session.actionCompleted();
    EXPECT_EQ(next.completed, kToday);
    EXPECT_EQ(session.nextAction(), nullptr);
    EXPECT_EQ(element.editLocks[2], 0);
    // The item takes over the ratings expected from the completed action, 1 / 2 in place of 3 / 4,
    // and its level is computed from them.
    EXPECT_EQ(a.probability, 1);
    EXPECT_EQ(a.perfImpact, 2);
    EXPECT_EQ(a.origProbability, 3) << "the base ratings stay once an action is completed";
    EXPECT_EQ(a.level, ComputeRiskLevel(element, a, kImpactActive));
    EXPECT_TRUE(session.cycle().changed());
}

TEST_F(ProdRiskSessionTest, RatingsFollowTheActionListAfterItCloses) {
    TElement& element = Open();
    TProdRisk& a = *asProdRisk(element.riskTypes[1].items.Get(0));
    ASSERT_TRUE(session.start(element, ItemEditorKind::ProductRisks, 1, 1));

    // Only a new open action on a list without open ones: the ratings stay.
    view.onActionList = [](TElement& e, TProdRisk& item, bool editable) {
        EXPECT_TRUE(editable);
        // The action expects 1 / 1, but it is still open, so the item must stay at likelihood 3.
        AddAction(e, item, "Planned", kToday + 5, 0, 1, 1);
        return true;
    };
    session.openActionList();
    EXPECT_EQ(a.probability, 3);
    EXPECT_EQ(session.nextAction()->text, "Planned");
    EXPECT_EQ(element.editLocks[2], static_cast<int32_t>(session.nextAction()->objectId));

    // Completed in the list: the item takes the action's expected ratings.
    view.onActionList = [](TElement&, TProdRisk& item, bool) {
        // Sets the date directly without refreshing the next due action. The session has to do
        // that once the list closes, or the lock on the completed action would remain.
        item.actions.items[0]->completed = kToday;
        return true;
    };
    session.openActionList();
    EXPECT_EQ(a.probability, 1);
    EXPECT_EQ(a.perfImpact, 1);
    EXPECT_EQ(a.level, ComputeRiskLevel(element, a, kImpactActive));
    EXPECT_EQ(element.editLocks[2], 0);

    // Reopened in the list: the first action is open again, so the base ratings come back.
    view.onActionList = [](TElement&, TProdRisk& item, bool) {
        // Bringing back 3 / 4 works because the base ratings were left alone while the item stood
        // at 1 / 1.
        item.actions.items[0]->completed = 0;
        return true;
    };
    session.openActionList();
    EXPECT_EQ(a.probability, 3);
    EXPECT_EQ(a.perfImpact, 4);
}

TEST_F(ProdRiskSessionTest, UnchangedListGivesThePerformerBack) {
    ElementBuilder b;
    b.addCategory(1, "Design");
    const uint32_t person = b.addPerson("Pat Lee").objectId;
    // Only this item names a performer, so any performer seen on the second item must come from
    // here.
    b.addRisk(1, 1, "a").perform = person;
    b.addRisk(1, 1, "b");
    TElement& element = openElement(b.Open());
    TProdRisk& second = *asProdRisk(element.riskTypes[1].items.Get(1));
    ASSERT_TRUE(session.start(element, ItemEditorKind::ProductRisks, 1, 2));
    view.onActionList = [&](TElement&, TProdRisk& item, bool) {
        EXPECT_EQ(item.perform, person) << "the list is shown with the default performer";
        // False reports an unchanged list, so the performer lent for the display has to be taken
        // back to 0.
        return false;
    };
    session.openActionList();
    EXPECT_EQ(second.perform, 0u);
    // A first rating takes the previous item's performer for good.
    session.ratingChanged(0, likelihoodComboIndex(2));
    EXPECT_EQ(second.perform, person);
}

TEST_F(ProdRiskSessionTest, AttachAsksFirstAndStoresPathsInsideTheFolderRelative) {
    TElement& element = Open();
    // The folder of this file decides how references are stored: a path below /data/plans loses
    // that prefix, while any other is kept in full.
    element.fileName = platform::NativePath("/data/plans/tram.K4e");
    TProdRisk& a = *asProdRisk(element.riskTypes[1].items.Get(0));
    ASSERT_TRUE(session.start(element, ItemEditorKind::ProductRisks, 1, 1));
    view.chosenFile = "/data/plans/notes/brakes.pdf";

    // Cancelling the warning ends the attempt, so the file the dialog would have returned is not
    // stored. Later calls find the queue empty and get OK.
    view.answers = {platform::idCancel};
    session.attachFile();
    EXPECT_EQ(view.warningSlots, std::vector<int32_t>{kAttachWarningSlot});
    EXPECT_EQ(a.refFiles, "");

    session.attachFile();
    EXPECT_EQ(a.refFiles, "notes/brakes.pdf");
    view.chosenFile = "/elsewhere/wheel.pdf";
    session.attachFile();
    EXPECT_EQ(a.refFiles, "notes/brakes.pdf\r\n/elsewhere/wheel.pdf");
    EXPECT_TRUE(session.launchEnabled());

    // Leaves room for 3 characters. The line break takes 2 and "/elsewhere/wheel.pdf" 20, so the
    // result would be 8211 characters against a limit of 8192, and the field must stay as it was.
    a.refFiles = std::string(kReferenceFilesLimit - 3, 'x');
    view.messages.clear();
    session.attachFile();
    EXPECT_EQ(a.refFiles.size(), kReferenceFilesLimit - 3);
    // The first message is the attach warning, answered with OK; the refusal follows it.
    ASSERT_EQ(view.messages.size(), 2u);
    EXPECT_EQ(view.messages[1],
              "Unable to add reference file;  field is limited to 8192 characters.");
}

} // namespace
} // namespace korva
