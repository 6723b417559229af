/*
 * Exercises ItemEditorCycle, which walks an editor through the items of one group, saves the
 * current item before a move and decides whether the window may close. FakeEditor acts as its
 * host: scripted answers and callbacks go in, and a trace of the calls comes out. A typical test
 * opens an element, applies a main filter, calls Start, and then compares the navigation rows, the
 * panel and the fields of the element. Filter, date and warning interface are globals, so the
 * fixture sets them up and resets them around every test. The last tests run the same cycle on an
 * element fetched from an in-process server, where a save also exchanges changes.
 */
#include "assessment/ItemEditorCycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/OptWarning.h"
#include "filtering/FilterApply.h"
#include "fixtures/ElementFixtures.h"
#include "fixtures/FilterFixtures.h"
#include "model/ElementStorage.h"
#include "model/KBase.h"
#include "model/ModelState.h"
#include "model/ScrambleStream.h"
#include "peer/TestPeer.h"
#include "platform/Paths.h"
#include "sync/ServerClient.h"
#include "sync/ServerSink.h"

namespace korva {
namespace {

using testing_filters::ElementBuilder;
using testing_filters::kToday;
using testing_filters::openElement;
using testing_filters::openList;
using testing_filters::resetFilter;

// An editor whose answers are scripted and whose calls are traced.
class FakeEditor : public ItemEditorHost {
public:
    // The cycle receives *this before the members declared below it exist. Its constructor can
    // therefore keep the reference but must not call back into the host.
    ItemEditorCycle cycle{*this, openList()};

    std::deque<bool> validations; // next answers of ValidateItemFields; true when empty
    bool classificationVisible = false;
    bool filterConfirmed = false;
    // These callbacks run in the middle of a cycle call, which lets a test change the item, throw
    // an exception or call the cycle again at exactly that point.
    std::function<void()> onApplyRatings;
    std::function<void()> onReportLevel;
    std::function<void()> onFilterDialog;
    std::function<void()> onPendingEvents;

    std::vector<std::string> trace;
    std::vector<int32_t> loadedItems; // item index of every load
    std::vector<std::string> informations;
    std::vector<std::string> errors;
    int32_t validationsAsked = 0;
    int32_t focusCalls = 0;
    // Every value passed to SetCloseEnabled, in order, so that a disable followed by an enable
    // remains visible.
    std::vector<bool> closeEnabledSeen;

    bool ValidateItemFields() override {
        ++validationsAsked;
        trace.push_back("validate");
        if (validations.empty()) return true;
        const bool answer = validations.front();
        validations.pop_front();
        return answer;
    }
    void ApplyRatings() override {
        trace.push_back("ratings");
        if (onApplyRatings) onApplyRatings();
    }
    void LoadCurrentItem() override {
        trace.push_back("load");
        loadedItems.push_back(cycle.currentItemIndex());
        // The cycle has to be in its loading state here, since that is what makes it ignore the
        // MarkChanged below.
        EXPECT_TRUE(cycle.loading());
        cycle.MarkChanged(); // edits made while loading never count
        // The save compares the item with this copy to find out what was edited, so it is taken
        // once the fields are loaded.
        cycle.takeItemCopy();
    }
    void ShowItemFields() override { trace.push_back("show"); }
    void ApplyEditRights() override { trace.push_back("rights"); }
    void FocusFirstRatingField() override { ++focusCalls; }
    bool ClassificationComboVisible() const override { return classificationVisible; }
    void ReportClassificationLevel() override {
        trace.push_back("level");
        if (onReportLevel) onReportLevel();
    }
    bool ShowFilterDialog() override {
        trace.push_back("filter dialog");
        if (onFilterDialog) onFilterDialog();
        return filterConfirmed;
    }
    void RefreshDisplay(bool recompute) override {
        // The trace tells the two kinds of refresh apart: "refresh+" when recomputing was asked
        // for, "refresh" when not.
        trace.push_back(recompute ? "refresh+" : "refresh");
    }
    void ShowInformation(std::string_view text) override { informations.emplace_back(text); }
    void ShowSaveError(std::string_view text) override { errors.emplace_back(text); }
    void SetCloseEnabled(bool enabled) override { closeEnabledSeen.push_back(enabled); }
    void ProcessPendingEvents() override {
        if (onPendingEvents) onPendingEvents();
    }
};

// Starts from the reset filter and switches on one level, chosen by the member pointer. With
// levelHigh, openRiskElement keeps "a", "c" and "d"; with levelMedium only "e".
TFilter levelFilter(uint8_t TFilter::*level) {
    TFilter filter = resetFilter();
    filter.page1Hide = 0;
    filter.*level = 1;
    return filter;
}

class ItemEditorCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetFilteringState();
        gTestMode = true;
        // Fixes the date, because the save tests compare lastUpdate with kToday.
        gVirtualDate = kToday;
        gPrimaryFilter = resetFilter();
        setOptionalWarningUi(&warnings);
    }
    void TearDown() override {
        // The warnings object belongs to the fixture, so the global pointer to it has to go before
        // the fixture does.
        setOptionalWarningUi(nullptr);
        resetFilteringState();
        gTestMode = false;
    }

    // Product risks: category 1 with H, L, H; category 2 with no items; category 3 with H, M.
    TElement& openRiskElement() {
        ElementBuilder b;
        for (const char* name : {"One", "Empty", "Three"}) b.addCategory(1, name);
        b.addRisk(1, 1, "a", 'H');
        b.addRisk(1, 1, "b", 'L');
        b.addRisk(1, 1, "c", 'H');
        b.addRisk(1, 3, "d", 'H');
        b.addRisk(1, 3, "e", 'M');
        // The element stays in the open list after the builder is gone, so the returned reference
        // remains usable for the whole test.
        return openElement(b.Open());
    }

    static void Apply(const TFilter& filter) {
        // The global filter and the rows computed from it are changed together, so code that reads
        // the one fits the other.
        gPrimaryFilter = filter;
        ApplyFilterToElements(openList(), gPrimaryFilter, fmPrimary, -1);
    }

    ScriptedOptionalWarningUi warnings;
    FakeEditor editor;
    // Refers into editor and must therefore stay declared after it.
    ItemEditorCycle& cycle = editor.cycle;
};

struct Expected {
    int32_t itemIndex;
    const char* itemCounter;
    const char* categoryCounter;
    bool previousCategory, nextCategory, previousItem, nextItem;
};

void expectAt(const ItemEditorCycle& cycle, const Expected& e) {
    SCOPED_TRACE("item " + std::to_string(e.itemIndex));
    EXPECT_EQ(cycle.currentItemIndex(), e.itemIndex);
    const NavPanelState panel = cycle.navPanel();
    EXPECT_EQ(panel.itemCounter, e.itemCounter);
    EXPECT_EQ(panel.categoryCounter, e.categoryCounter);
    EXPECT_EQ(panel.previousCategory, e.previousCategory);
    EXPECT_EQ(panel.nextCategory, e.nextCategory);
    EXPECT_EQ(panel.previousItem, e.previousItem);
    EXPECT_EQ(panel.nextItem, e.nextItem);
    // The Continue button has no expectation of its own: it has to be enabled exactly when there
    // is a next item.
    EXPECT_EQ(panel.continueEnabled, e.nextItem);
}

TEST_F(ItemEditorCycleTest, FullListWalksEveryItemAndSkipsEmptyCategories) {
    TElement& element = openRiskElement();
    Apply(resetFilter());
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 1));
    EXPECT_TRUE(cycle.filteredList());
    ASSERT_EQ(cycle.rows().size(), 5u);

    // Three categories exist, but the counters say two because the empty one has no rows. From
    // item 3 the next category is number 3, and from item 4 the previous item is across the
    // category border.
    const std::vector<Expected> walk = {
        {1, "( 1 of 3 )", "( 1 of 2 )", false, true, false, true},
        {2, "( 2 of 3 )", "( 1 of 2 )", false, true, true, true},
        {3, "( 3 of 3 )", "( 1 of 2 )", false, true, true, true},
        {4, "( 1 of 2 )", "( 2 of 2 )", true, false, true, true},
        {5, "( 2 of 2 )", "( 2 of 2 )", true, false, true, false},
    };
    for (size_t i = 0; i < walk.size(); ++i) {
        expectAt(cycle, walk[i]);
        EXPECT_EQ(cycle.rows()[i].categoryIndex, i < 3 ? 1u : 3u);
        // The click on the last row is refused and loads nothing, so the loop ends still standing
        // on item 5.
        EXPECT_EQ(cycle.RiskNextBtnClick(), i + 1 < walk.size());
    }
    // Back through the categories: to the first row of the previous one.
    EXPECT_TRUE(cycle.CatPrevBtnClick());
    expectAt(cycle, walk[0]);
    EXPECT_FALSE(cycle.CatPrevBtnClick());
    EXPECT_TRUE(cycle.RiskNextBtnClick());
    EXPECT_TRUE(cycle.CatNextBtnClick());
    expectAt(cycle, walk[3]);
    EXPECT_FALSE(cycle.CatNextBtnClick());
    EXPECT_TRUE(cycle.RiskPrevBtnClick());
    expectAt(cycle, walk[2]);
    // Start loads 1 and the loop 2 to 5; the moves after it load 1, 2, 4 and 3. The two refused
    // category moves add no entry.
    EXPECT_EQ(editor.loadedItems, (std::vector<int32_t>{1, 2, 3, 4, 5, 1, 2, 4, 3}));
    EXPECT_FALSE(cycle.changed()); // changes made while loading are not edits
}

TEST_F(ItemEditorCycleTest, UnfilteredGroupGivesTheFullListInStorageOrder) {
    TElement& element = openRiskElement(); // no filter applied: the group has no filter rows
    // The arguments are the category and the number within it: category 3, number 2 is "e", the
    // fifth item and so row 4 counted from 0.
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 3, 2));
    EXPECT_FALSE(cycle.filteredList());
    EXPECT_EQ(cycle.currentRow(), 4);
    const std::vector<uint16_t> ordinals = {1, 2, 3, 1, 2};
    for (size_t i = 0; i < cycle.rows().size(); ++i) {
        // itemIndex runs through the whole group, while itemOrdinal starts again at 1 in each
        // category.
        EXPECT_EQ(cycle.rows()[i].itemIndex, static_cast<uint16_t>(i + 1));
        EXPECT_EQ(cycle.rows()[i].itemOrdinal, ordinals[i]);
        EXPECT_EQ(cycle.rows()[i].itemsInCategory, i < 3 ? 3u : 2u);
    }
}

TEST_F(ItemEditorCycleTest, FilteredCategoryWithTwoOfItsItemsCountsOneOfTwo) {
    TElement& element = openRiskElement();
    Apply(levelFilter(&TFilter::levelHigh)); // a, c, d
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 1));
    ASSERT_TRUE(cycle.filteredList());
    ASSERT_EQ(cycle.rows().size(), 3u);
    expectAt(cycle, {1, "( 1 of 2 )", "( 1 of 2 )", false, true, false, true});
    ASSERT_TRUE(cycle.RiskNextBtnClick());
    // "c" is the third item of its category but the second one listed, and the counter goes by the
    // listed rows.
    expectAt(cycle, {3, "( 2 of 2 )", "( 1 of 2 )", false, true, true, true});
    ASSERT_TRUE(cycle.RiskNextBtnClick());
    expectAt(cycle, {4, "( 1 of 1 )", "( 2 of 2 )", true, false, true, false});
    // Continue on the last row says so and stays.
    EXPECT_FALSE(cycle.btnNextRiskItemClick());
    EXPECT_EQ(editor.informations, std::vector<std::string>{kLastItemMessage});
    EXPECT_EQ(cycle.currentItemIndex(), 4);
    // The focus is set only after Continue has really moved, not when it stops at the last row.
    EXPECT_EQ(editor.focusCalls, 0);
}

TEST_F(ItemEditorCycleTest, QuestionRowsOfATemplateGiveOneNavigationRow) {
    ElementBuilder b;
    b.addCategory(0, "Cat");
    b.addCategory(0, "Other");
    for (const char* name : {"t1", "t2"}) {
        TTemplate& t = b.addTemplate(1, name);
        b.addQuestion(t, "q1");
        b.addQuestion(t, "q2");
    }
    TTemplate& t3 = b.addTemplate(2, "t3");
    b.addQuestion(t3, "q");
    TElement& element = openElement(b.Open());
    Apply(resetFilter());
    ASSERT_EQ(element.riskTypes[0].filterRowCount, 8); // three item rows, five question rows

    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProcessRisks, 1, 2));
    // The eight filter rows shrink to one per template, since the editor moves by item and not by
    // question.
    ASSERT_EQ(cycle.rows().size(), 3u);
    EXPECT_EQ(cycle.currentRow(), 1);
    expectAt(cycle, {2, "( 2 of 2 )", "( 1 of 2 )", false, true, true, true});
    // Continue moves on and puts the focus on the first rating field.
    EXPECT_TRUE(cycle.btnNextRiskItemClick());
    expectAt(cycle, {3, "( 1 of 1 )", "( 2 of 2 )", true, false, true, false});
    EXPECT_EQ(editor.focusCalls, 1);
}

// Start prefers the filtered list but has to reach the item it was asked for, so an item missing
// from that list makes it switch to the full one.
TEST_F(ItemEditorCycleTest, ItemOutsideTheFilterIsEditedInTheFullList) {
    TElement& element = openRiskElement();
    Apply(levelFilter(&TFilter::levelHigh));
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 2)); // "b", level L
    EXPECT_FALSE(cycle.filteredList());
    EXPECT_EQ(cycle.rows().size(), 5u);
    EXPECT_EQ(cycle.currentItemIndex(), 2);

    // An item that exists nowhere: the filtered list is searched, then the full one, and the
    // filtered list comes back.
    cycle.setNavIndexes(true);
    EXPECT_EQ(cycle.findRiskIndex(1, 9), -1);
    EXPECT_TRUE(cycle.filteredList());
    EXPECT_EQ(cycle.rows().size(), 3u);
    // "e" has level M and is not among the filtered "a", "c" and "d", so the search moves on to
    // the full list, where it is row 4.
    EXPECT_EQ(cycle.findRiskIndex(3, 2), 4); // "e": found in the full list
    EXPECT_FALSE(cycle.filteredList());
    // Category 3 has only two items, so number 7 is in neither list and Start fails.
    EXPECT_FALSE(cycle.Start(element, ItemEditorKind::ProductRisks, 3, 7));
}

TEST_F(ItemEditorCycleTest, FilterPassingNothingGivesTheFullList) {
    TElement& element = openRiskElement();
    Apply(levelFilter(&TFilter::levelTbd));
    ASSERT_EQ(element.riskTypes[1].filterRowCount, 0);
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 3));
    // A filter that leaves no rows is treated like no filter, otherwise there would be nothing to
    // walk through.
    EXPECT_FALSE(cycle.filteredList());
    EXPECT_EQ(cycle.rows().size(), 5u);
}

TEST_F(ItemEditorCycleTest, GroupWithoutItemsIsNotEdited) {
    ElementBuilder b;
    b.addCategory(2, "Empty");
    TElement& element = openElement(b.Open());
    EXPECT_FALSE(cycle.Start(element, ItemEditorKind::Problems, 1, 1));
    // With no rows a move returns false without loading, and the panel shows an empty counter.
    EXPECT_FALSE(cycle.RiskNextBtnClick());
    EXPECT_FALSE(cycle.btnNextRiskItemClick()); // nothing to continue to
    EXPECT_TRUE(editor.loadedItems.empty());
    EXPECT_EQ(cycle.navPanel().itemCounter, "");
}

TEST_F(ItemEditorCycleTest, ItemNoLongerPassingAfterAnEditStaysReachable) {
    TElement& element = openRiskElement();
    Apply(levelFilter(&TFilter::levelHigh));
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 1));
    TItem& a = *cycle.currentItem();
    // The first argument counts from 1 while editLocks counts from 0, so locks 2 and 3 are found
    // in editLocks[1] and editLocks[2] below.
    SetEditLock(2, element, 77);
    SetEditLock(3, element, 78);
    a.flags = kItemFlagChangedByProgram;
    a.level = 'L';
    a.name = "a, rated low";
    cycle.MarkChanged();
    const size_t logBefore = element.logInfo.size();

    ASSERT_TRUE(cycle.RiskNextBtnClick());
    // Saved: logged, filtered again, stamped, the element modified, the locks released.
    EXPECT_GT(element.logInfo.size(), logBefore);
    // "a" is now level L and drops out of the filter rows, which leaves "c" and "d".
    EXPECT_EQ(element.riskTypes[1].filterRowCount, 2);
    EXPECT_EQ(a.lastUpdate, kToday);
    EXPECT_EQ(element.modified, 1);
    EXPECT_EQ(a.flags, 0);
    EXPECT_EQ(element.editLocks[1], 0);
    EXPECT_EQ(element.editLocks[2], 0);
    EXPECT_FALSE(cycle.changed());
    EXPECT_FALSE(cycle.saving());

    // The list is the one built at entry: the edited item is still one step back.
    EXPECT_EQ(cycle.rows().size(), 3u);
    ASSERT_TRUE(cycle.RiskPrevBtnClick());
    EXPECT_EQ(cycle.currentItem(), &a);
}

TEST_F(ItemEditorCycleTest, UnchangedItemIsNeitherStampedNorFilteredAgain) {
    TElement& element = openRiskElement();
    Apply(resetFilter());
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 1));
    TItem& a = *cycle.currentItem();
    a.flags = kItemFlagChangedByProgram;
    cycle.MarkChanged(); // an edit that was undone: the comparison finds nothing
    element.riskTypes[1].filterRowCount = 0; // would be rebuilt by a new filtering

    ASSERT_TRUE(cycle.SaveCurrentItem());
    // With nothing found to save, the item keeps the date 0 it was created with and the element is
    // not marked as modified.
    EXPECT_EQ(a.lastUpdate, 0);
    EXPECT_EQ(element.modified, 0);
    EXPECT_EQ(element.riskTypes[1].filterRowCount, 0);
    EXPECT_EQ(a.flags, 0); // the product-risk editor clears the mark whenever it compared
    EXPECT_FALSE(cycle.changed());
}

TEST_F(ItemEditorCycleTest, ProcessRiskSaveAppliesRatingsAndReportsTheClassification) {
    ElementBuilder b;
    b.addCategory(0, "Cat");
    b.addTemplate(1, "t1");
    b.addTemplate(1, "t2");
    TElement& element = openElement(b.Open());
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProcessRisks, 1, 1));
    TItem& t1 = *cycle.currentItem();
    t1.flags = kItemFlagChangedByProgram;
    SetEditLock(2, element, 41);
    SetEditLock(3, element, 42);
    editor.classificationVisible = true;
    // Nothing else about t1 is edited in this test. The save can only find a change if it applies
    // the ratings before it compares, and the new date below shows that it did.
    editor.onApplyRatings = [&] { t1.perfImpact = 3; };
    cycle.MarkChanged();
    // Drops the entries made by Start, so the trace holds the move alone.
    editor.trace.clear();

    ASSERT_TRUE(cycle.RiskNextBtnClick());
    // Validation comes first because it can stop the move; the next item is loaded only after the
    // current one is completely saved.
    EXPECT_EQ(editor.trace, (std::vector<std::string>{"validate", "ratings", "level", "load"}));
    EXPECT_EQ(t1.lastUpdate, kToday);
    EXPECT_EQ(t1.flags, 0);
    EXPECT_EQ(element.modified, 1);
    EXPECT_EQ(element.editLocks[1], 0);
    EXPECT_EQ(element.editLocks[2], 42); // a template has no next-action lock to release
}

TEST_F(ItemEditorCycleTest, FailedValidationKeepsTheUserOnTheItem) {
    TElement& element = openRiskElement();
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 2));
    cycle.currentItem()->name = "edited";
    cycle.MarkChanged();
    // Item 2 has neighbours on both sides and a category after it, so each of these moves would
    // succeed if validation did not stop it.
    const std::vector<std::function<bool()>> moves = {
        [&] { return cycle.RiskNextBtnClick(); }, [&] { return cycle.RiskPrevBtnClick(); },
        [&] { return cycle.CatNextBtnClick(); }, [&] { return cycle.btnNextRiskItemClick(); }};
    for (const auto& move : moves) {
        // Queued again for every move, because an empty queue validates as true.
        editor.validations = {false};
        EXPECT_FALSE(move());
    }
    EXPECT_EQ(editor.validationsAsked, 4);
    EXPECT_EQ(cycle.currentItemIndex(), 2);
    // The one load is that of Start.
    EXPECT_EQ(editor.loadedItems.size(), 1u);
    EXPECT_TRUE(cycle.changed());
    EXPECT_TRUE(element.logInfo.empty());
    EXPECT_EQ(editor.focusCalls, 0);

    // Closing with a failing field is refused too, and the close button comes back.
    editor.validations = {false};
    EXPECT_FALSE(cycle.FormCloseQuery(false));
    EXPECT_TRUE(cycle.closeEnabled());
    // The button is disabled when the close begins and enabled again when it is refused.
    EXPECT_EQ(editor.closeEnabledSeen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(cycle.changed());
}

TEST_F(ItemEditorCycleTest, FailedSaveIsShownAndTheItemStaysChanged) {
    ElementBuilder b;
    b.addCategory(0, "Cat");
    b.addTemplate(1, "t1");
    b.addTemplate(1, "t2");
    TElement& element = openElement(b.Open());
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProcessRisks, 1, 1));
    TItem& t1 = *cycle.currentItem();
    t1.name = "renamed";
    cycle.MarkChanged();
    // Breaks the save off before the item is stamped, which is why lastUpdate is still 0 below.
    editor.onApplyRatings = [] { throw std::runtime_error("disk on fire"); };

    EXPECT_FALSE(cycle.RiskNextBtnClick());
    ASSERT_EQ(editor.errors.size(), 1u);
    EXPECT_EQ(editor.errors[0], std::string(kSaveFailedMessage) + "disk on fire");
    EXPECT_EQ(cycle.currentItem(), &t1); // no move: the user stays with the unsaved item
    EXPECT_TRUE(cycle.changed());
    EXPECT_FALSE(cycle.saving());
    // The new name is already in the element although the save failed, so the element counts as
    // modified.
    EXPECT_EQ(element.modified, 1);
    EXPECT_EQ(t1.lastUpdate, 0);

    // Once the cause is gone the same move saves and goes on.
    editor.onApplyRatings = nullptr;
    ASSERT_TRUE(cycle.RiskNextBtnClick());
    EXPECT_EQ(t1.lastUpdate, kToday);
    EXPECT_FALSE(element.logInfo.empty());
    // Still the single error of the first attempt; the repeated move adds none.
    EXPECT_EQ(editor.errors.size(), 1u);
}

TEST_F(ItemEditorCycleTest, FailedSaveOnCloseStillClosesWithTheItemChanged) {
    TElement& element = openRiskElement();
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 1));
    cycle.currentItem()->name = "renamed";
    cycle.MarkChanged();
    editor.classificationVisible = true;
    editor.onReportLevel = [] { throw std::bad_alloc(); }; // after the comparison logged

    // A failed save holds back a move but not a close: the error is shown, the window closes, and
    // changed() stays true. A failed validation, by contrast, does refuse the close.
    EXPECT_TRUE(cycle.FormCloseQuery(false));
    EXPECT_EQ(editor.errors.size(), 1u);
    EXPECT_TRUE(cycle.changed()); // what the editor reports to its caller
    EXPECT_FALSE(cycle.saving());
    EXPECT_TRUE(cycle.closeEnabled());
    EXPECT_EQ(element.modified, 1);
}

TEST_F(ItemEditorCycleTest, NothingMovesOrClosesWhileSaving) {
    TElement& element = openRiskElement();
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 1));
    cycle.currentItem()->name = "renamed";
    cycle.MarkChanged();
    editor.classificationVisible = true;
    std::vector<bool> during;
    // Runs inside the save. The braces evaluate their entries from left to right, so saving() is
    // read first and each of the calls after it meets a save in progress.
    editor.onReportLevel = [&] {
        during = {cycle.saving(), cycle.RiskNextBtnClick(), cycle.btnNextRiskItemClick(),
                  cycle.FormCloseQuery(false), cycle.SaveCurrentItem()};
    };
    EXPECT_TRUE(cycle.SaveCurrentItem());
    EXPECT_EQ(during, (std::vector<bool>{true, false, false, false, false}));
    // Continue returns false here without the message for the last item, since the save and not
    // the end of the list stopped it.
    EXPECT_TRUE(editor.informations.empty());
    EXPECT_EQ(cycle.currentItemIndex(), 1);

    // A second close while the first one is under way is refused (its button is disabled).
    bool nested = true;
    // Runs while the outer close is under way. nested starts as true, so the check below also
    // fails if the callback is never reached.
    editor.onPendingEvents = [&] { nested = cycle.FormCloseQuery(true); };
    EXPECT_TRUE(cycle.FormCloseQuery(false));
    EXPECT_FALSE(nested);
    // The refusal comes before the note about the close button, although the nested call passes
    // true.
    EXPECT_TRUE(warnings.calls().empty());
}

TEST_F(ItemEditorCycleTest, CloseButtonNoteAsksUnlessSilenced) {
    TElement& element = openRiskElement();
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 1));

    warnings.queueAnswer(platform::idCancel);
    // The question is asked before anything else, so after Cancel no field has been validated.
    EXPECT_FALSE(cycle.FormCloseQuery(true));
    ASSERT_EQ(warnings.calls().size(), 1u);
    EXPECT_EQ(warnings.calls()[0].text, XButtonNoteText("Close/Exit"));
    EXPECT_NE(warnings.calls()[0].text.find("\"Close/Exit\" button."), std::string::npos);
    EXPECT_EQ(warnings.calls()[0].buttons, platform::buttons::OKCancel);
    EXPECT_EQ(editor.validationsAsked, 0);

    warnings.queueAnswer(platform::idOk, true); // ticks "Do not show me this message again."
    EXPECT_TRUE(cycle.FormCloseQuery(true));
    // The ticked box is remembered in this slot, which is what silences the note for the next
    // close.
    EXPECT_TRUE(gWarningFlags[kXButtonWarningSlot]);
    EXPECT_EQ(editor.validationsAsked, 1);

    // Silenced: the [X] closes without the question, validating and saving as always.
    EXPECT_TRUE(cycle.FormCloseQuery(true));
    // Still two calls: the third close asked nothing.
    EXPECT_EQ(warnings.calls().size(), 2u);
    EXPECT_EQ(editor.validationsAsked, 2);
}

TEST_F(ItemEditorCycleTest, FilterCommandRebuildsTheListAroundTheCurrentItem) {
    TElement& element = openRiskElement();
    Apply(resetFilter());
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 1));
    ASSERT_TRUE(cycle.CatNextBtnClick()); // now on "d" (category 3, number 1)
    cycle.currentItem()->name = "typed";
    cycle.MarkChanged();

    editor.trace.clear();
    // The fake dialog applies its filter even when it then reports a cancel. The list keeps its
    // five rows because the cycle rebuilds it only after a confirmed dialog.
    editor.onFilterDialog = [] { Apply(levelFilter(&TFilter::levelHigh)); };
    cycle.ActFilterExecute(); // cancelled: nothing happens
    EXPECT_EQ(editor.trace, std::vector<std::string>{"filter dialog"});
    EXPECT_EQ(cycle.rows().size(), 5u);

    editor.filterConfirmed = true;
    editor.trace.clear();
    cycle.ActFilterExecute();
    // Neither "validate" nor "load" appears. The item on screen and its typed changes stay as they
    // are, and only the list around it is new.
    EXPECT_EQ(editor.trace,
              (std::vector<std::string>{"filter dialog", "refresh", "rights", "show"}));
    EXPECT_EQ(cycle.rows().size(), 3u);
    // The list is now "a", "c", "d", so "d" moves from row 3 to row 2 while its item index stays
    // 4.
    EXPECT_EQ(cycle.currentRow(), 2);
    EXPECT_EQ(cycle.currentItemIndex(), 4);
    EXPECT_TRUE(cycle.changed()); // neither saved nor reloaded

    // A filter the current item fails puts it into the full list.
    editor.onFilterDialog = [] { Apply(levelFilter(&TFilter::levelMedium)); };
    cycle.ActFilterExecute();
    // "d" has level H and fails the medium filter. Staying on it requires the full list, where it
    // is row 3 again.
    EXPECT_FALSE(cycle.filteredList());
    EXPECT_EQ(cycle.currentRow(), 3);
    // The loads of Start and CatNextBtnClick; the filter command adds none.
    EXPECT_EQ(editor.loadedItems.size(), 2u);
}

TEST_F(ItemEditorCycleTest, KeysOfTheEditor) {
    using A = EditorKeyAction;
    using K = EditorKey;
    // The three values are Shift, Ctrl and Alt, in this order.
    const KeyModifiers none{}, shift{true, false, false}, ctrl{false, true, false},
        alt{false, false, true}, altShift{true, false, true}, ctrlShift{true, true, false};
    struct Row {
        K key;
        KeyModifiers modifiers;
        bool dropped;
        bool release;
        A action;
    };
    // Page keys take at most one modifier, and combinations are swallowed. Their release is
    // swallowed too, but with dropped set the key is passed on, even on release. F9 differs here:
    // its release is passed on.
    const std::vector<Row> table = {
        {K::PageDown, none, false, false, A::NextItem},
        {K::PageDown, shift, false, false, A::NextItem},
        {K::PageDown, ctrl, false, false, A::NextItem},
        {K::PageUp, shift, false, false, A::PreviousItem},
        {K::PageUp, ctrl, false, false, A::PreviousItem},
        {K::PageUp, alt, false, false, A::PreviousCategory},
        {K::PageDown, alt, false, false, A::NextCategory},
        {K::PageDown, altShift, false, false, A::Swallow},
        {K::PageUp, ctrlShift, false, false, A::Swallow},
        {K::PageDown, none, false, true, A::Swallow},
        {K::PageDown, none, true, false, A::PassOn},
        {K::PageUp, alt, true, true, A::PassOn},
        {K::F9, none, false, false, A::Continue},
        {K::F10, none, false, false, A::Close},
        {K::Escape, none, false, false, A::Escape},
        {K::F, ctrl, false, false, A::Filter},
        {K::F, none, false, false, A::PassOn},
        {K::A, ctrl, false, false, A::SelectAll},
        {K::A, ctrlShift, false, false, A::PassOn},
        {K::G, ctrl, false, false, A::Swallow},
        {K::F1, ctrl, false, false, A::KeyboardHelp},
        {K::F1, none, false, false, A::Help},
        {K::F9, none, false, true, A::PassOn},
        {K::Other, none, false, false, A::PassOn},
    };
    for (size_t i = 0; i < table.size(); ++i) {
        const Row& r = table[i];
        EXPECT_EQ(itemEditorKeyAction(r.key, r.modifiers, r.dropped, r.release), r.action)
            << "row " << i;
    }
}

TEST_F(ItemEditorCycleTest, KeysDriveTheMoves) {
    TElement& element = openRiskElement();
    ASSERT_TRUE(cycle.Start(element, ItemEditorKind::ProductRisks, 1, 1));
    auto press = [&](EditorKey key, KeyModifiers modifiers) {
        return cycle.runKeyAction(itemEditorKeyAction(key, modifiers, false, false));
    };
    EXPECT_TRUE(press(EditorKey::PageDown, {true, false, false}));
    EXPECT_EQ(cycle.currentItemIndex(), 2);
    EXPECT_TRUE(press(EditorKey::PageDown, {false, true, false}));
    EXPECT_EQ(cycle.currentItemIndex(), 3);
    EXPECT_FALSE(press(EditorKey::PageDown, {true, false, true})); // Alt+Shift: nothing
    EXPECT_EQ(cycle.currentItemIndex(), 3);
    EXPECT_TRUE(press(EditorKey::PageDown, {false, false, true}));
    EXPECT_EQ(cycle.currentItemIndex(), 4);
    // Goes to the first row of the previous category, item 1, and not back to item 3 where the
    // walk left it.
    EXPECT_TRUE(press(EditorKey::PageUp, {false, false, true}));
    EXPECT_EQ(cycle.currentItemIndex(), 1);
    EXPECT_TRUE(press(EditorKey::F9, {}));
    EXPECT_EQ(cycle.currentItemIndex(), 2);
    // Close is not carried out here; the false leaves it to the caller.
    EXPECT_FALSE(cycle.runKeyAction(EditorKeyAction::Close));
}

TEST_F(ItemEditorCycleTest, EscapeInAComboClosesOnlyTheList) {
    // The tag arithmetic: +128 per Escape reaching the form, taken off again.
    EXPECT_EQ(comboTagAfterListEscape(3, false), 131);
    // Two Escapes reach the form here, so 3 becomes 3 + 2 * 128 = 259.
    EXPECT_EQ(comboTagAfterListEscape(3, true), 259);
    // Leaving the combo takes off every pending 128 at once: 259 and 131 both return to 3, and 7
    // has none to lose.
    EXPECT_EQ(comboTagAfterLeaving(259), 3);
    EXPECT_EQ(comboTagAfterLeaving(131), 3);
    EXPECT_EQ(comboTagAfterLeaving(7), 7);
    int32_t tag = 100;
    // A tag below 128 has no Escape pending, so the key is not meant for the combo and the tag is
    // left alone.
    EXPECT_FALSE(escapeGoesToCombo(tag));
    EXPECT_EQ(tag, 100);

    // A drop-down combo: its Escape closes the list; the next one asks to close the window.
    int32_t combo = comboTagAfterListEscape(4, false);
    // The tag is 4 + 128 = 132. The first Escape only takes the 128 off, and the second finds 4
    // and brings up the question.
    EXPECT_FALSE(cycle.escapePressed(&combo));
    EXPECT_EQ(combo, 4);
    EXPECT_TRUE(warnings.calls().empty());
    warnings.queueAnswer(platform::idOk);
    EXPECT_TRUE(cycle.escapePressed(&combo));
    ASSERT_EQ(warnings.calls().size(), 1u);
    EXPECT_EQ(warnings.calls()[0].text, escapeCloseNoteText("Close/Exit"));

    // A drop-down list sees the Escape twice.
    combo = comboTagAfterListEscape(1, true);
    // Starting from 1 + 256 = 257, the two calls give 129 and then 1, neither of them asking
    // anything.
    EXPECT_FALSE(cycle.escapePressed(&combo));
    EXPECT_FALSE(cycle.escapePressed(&combo));
    EXPECT_EQ(combo, 1);
    warnings.queueAnswer(platform::idCancel);
    // With no combo the question comes at once, and Cancel keeps the window open.
    EXPECT_FALSE(cycle.escapePressed(nullptr));
}

TEST_F(ItemEditorCycleTest, DemoElementGroupsWalkFromFirstToLastItem) {
    std::unique_ptr<TElement> made = makeFixtureElement(demoElementShape());
    TElement* element = appendOpenElement(made);
    ASSERT_NE(element, nullptr);
    Apply(resetFilter());
    for (int32_t g = 0; g < kGroupCount; ++g) {
        SCOPED_TRACE("group " + std::to_string(g));
        const TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
        // The editor kinds have the same numbers as the groups. The walk begins at the first item,
        // so category 1 of each group must not be empty.
        ASSERT_TRUE(
            cycle.Start(*element, static_cast<ItemEditorKind>(g), 1, group.items.Get(0)->idnum));
        ASSERT_EQ(cycle.rows().size(), static_cast<size_t>(group.itemCount));
        int32_t steps = 0;
        do {
            const NavRow& row = cycle.rows()[static_cast<size_t>(cycle.currentRow())];
            const TCategory& category = *group.categories.Get(row.categoryIndex - 1);
            // firstItem counts from 1 through the group, so a category covers the items from
            // firstItem up to, but not including, firstItem + itemCount.
            EXPECT_GE(row.itemIndex, category.firstItem);
            EXPECT_LT(row.itemIndex, category.firstItem + category.itemCount);
            EXPECT_EQ(row.itemOrdinal, row.itemIndex - category.firstItem + 1);
            EXPECT_EQ(row.itemsInCategory, category.itemCount);
        } while (cycle.btnNextRiskItemClick() && ++steps < 100);
        // The last click fails before steps is raised, so a group of n items takes n - 1 steps.
        // The limit of 100 in the loop keeps a walk that never ends from hanging the test.
        EXPECT_EQ(steps, group.itemCount - 1);
        // Each group ends with one message about the last item, and the messages add up over the
        // groups.
        EXPECT_EQ(editor.informations.size(), static_cast<size_t>(g + 1));
        EXPECT_FALSE(cycle.navPanel().nextCategory);
    }
}

// The client logs in with the test server's account and keeps the own value in a conflict.
struct LoginUi : ClientUi {
    bool showLoginDialog(TClientFunctions& client) override {
        // Name and password have to match the entry that SetUp puts into server.passwords.
        return client.Login("user1", "secret", "LAB");
    }
    void showConnectionOptions(TClientFunctions&) override {}
    bool resolveConflict(TElement&, uint32_t, std::string&, const std::string&, TValue&,
                         TValue&) override {
        return true;
    }
    int32_t chooseFromList(const std::string&, const std::vector<std::string>&) override {
        return -1;
    }
};

// A server element opened through a connected client, as the main window opens it.
class ServerItemEditorCycleTest : public ItemEditorCycleTest {
protected:
    static constexpr int32_t kFileId = 7;

    void SetUp() override {
        ItemEditorCycleTest::SetUp();
        server.passwords = {{"user1", "secret"}};
        TElementShape shape = demoElementShape();
        shape.transactions = false;
        shape.classified = false;
        auto source = makeFixtureElement(shape);
        // The source starts with a baseline count of 1, so that a later test can make the server's
        // copy newer by raising its baseline to 2.
        source->baselineCount = 1;
        TMemoryElementStream stream;
        ASSERT_EQ(WriteElementStream(*source, stream, kWriteCopy), 0);
        server.addFile(kFileId, "Plan.k4e", stream.takeBytes(), 1);
        client.options.server = "localhost";
        client.options.port = 2066;
        // Both globals have to point to the client before the element is fetched and edited, as a
        // save reaches the server through them.
        gClientFunctions = &client;
        setServerSink(&client);

        // Only the identity of the file is filled in here; the content comes from the server with
        // GetUpdates. An empty message means the exchange succeeded, and only then is the element
        // handed to the open list.
        std::unique_ptr<TElement> opened = CreateElement();
        opened->serverFileId = kFileId;
        opened->openMode = kOpenModeServer;
        opened->fileName = platform::NativePath(platform::tempFolder() + "plan-cache.k4e");
        std::string message;
        client.GetUpdates(opened.get(), message);
        ASSERT_EQ(message, "");
        ASSERT_TRUE(client.Connected());
        element = appendOpenElement(opened);
    }
    void TearDown() override {
        // The client is a member of this fixture, so the globals are cleared before it is
        // destroyed.
        gClientFunctions = nullptr;
        setServerSink(nullptr);
        ItemEditorCycleTest::TearDown();
    }

    // Looks into the server's own log, which shows that a change has arrived and not merely that
    // it was queued.
    bool sentToServer(uint32_t objectId, const std::string& code) {
        const std::vector<TTransaction>& log = server.file(kFileId)->log;
        return std::any_of(log.begin(), log.end(), [&](const TTransaction& tx) {
            return tx.objectId == objectId && tx.fieldCode == code;
        });
    }

    // Declared before the client, which uses the server and the dialogs and is therefore destroyed
    // ahead of them.
    peer::PeerServer server;
    LoginUi ui;
    TClientFunctions client{[this] { return std::make_unique<peer::PeerTransport>(server); }, ui};
    TElement* element = nullptr;
};

TEST_F(ServerItemEditorCycleTest, SavedChangesAreSentAtOnce) {
    ASSERT_TRUE(cycle.Start(*element, ItemEditorKind::ProductRisks, 1,
                            element->riskTypes[1].items.Get(0)->idnum));
    // This reference is still read after the save. That holds as long as the exchange brings no
    // new baseline, which would replace the items.
    TItem& item = *cycle.currentItem();
    item.name = "Renamed in the editor";
    cycle.MarkChanged();
    EXPECT_TRUE(cycle.SaveCurrentItem());
    // Nothing is left waiting, so the change went out during the save itself.
    EXPECT_EQ(element->pendingCount, 0);
    EXPECT_TRUE(sentToServer(item.objectId, "RNAM"));
    EXPECT_EQ(item.lastUpdate, kToday);
}

TEST_F(ServerItemEditorCycleTest, NewBaselineArrivingWithTheSaveReplacesTheItem) {
    ASSERT_TRUE(cycle.Start(*element, ItemEditorKind::ProcessRisks, 1,
                            element->riskTypes[0].items.Get(0)->idnum));
    // Kept only to compare addresses. The save replaces the element's content, so this pointer
    // must not be followed afterwards.
    const TItem* loaded = cycle.currentItem();
    cycle.currentItem()->name = "Renamed in the editor";
    cycle.MarkChanged();
    server.file(kFileId)->baseline = 2; // the whole element comes again with the exchange
    EXPECT_TRUE(cycle.SaveCurrentItem());
    // The save went on with the record that is now in the element.
    EXPECT_NE(cycle.currentItem(), loaded);
    EXPECT_EQ(cycle.currentItem()->lastUpdate, kToday);
    EXPECT_FALSE(cycle.changed());
}

} // namespace
} // namespace korva
