/*
 * Drives the state behind the filter dialog without a window: lists are gathered from the open
 * elements, a TFilter is loaded into the state, choices or key strokes change it, and readBack
 * turns it into a TFilter again. Rows of fields and options are addressed by position, so setLists
 * comes before load wherever a test loads. The later tests take a finished filter further, through
 * commitFilterDialog to the program's filters and state strings, and through the default and file
 * saves. Scripted UI objects take the place of the message boxes, answering from a queue and
 * recording the calls.
 */
#include "filtering/FilterDialogState.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "controls/OptWarning.h"
#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "filtering/FilterText.h"
#include "fixtures/FilterFixtures.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/FileSystem.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

using testing_filters::ElementBuilder;
using testing_filters::openList;
using C = FilterCheck;

// An element with two active user-defined fields (of six), two active selections and two
// persons.
void defineFieldsAndSelections(TElement& e, const std::string& udfs, uint8_t active,
                               const std::string& selection, const std::string& options) {
    e.udfNames = udfs;
    // One bit per field line, from the top: 0xC0 is 1100 0000, so the first two lines of udfNames
    // are active. A third line, such as "unused" in the first element below, stays out of the
    // dialog's lists.
    e.udfActive = active;
    e.userVarDefs[0].name = selection;
    e.userVarDefs[0].optionTexts = options;
    e.userVarDefs[0].active = true;
}

// Puts scripted UI objects in the place of the program's own for one test. The base class is set
// up first and torn down last, so the swap lies wholly inside its lifetime.
class FilterDialogStateTest : public testing_filters::FilterTest {
protected:
    void SetUp() override {
        FilterTest::SetUp();
        previousUi = platform::setUi(&ui);
        previousBox = setOptionalWarningUi(&box);
    }
    void TearDown() override {
        // The former objects go back while ui and box still exist: these two die with the fixture,
        // and the program would otherwise keep pointers to them.
        platform::setUi(previousUi);
        setOptionalWarningUi(previousBox);
        FilterTest::TearDown();
    }

    // Three open elements: the same selection "Area" with different options in each, fields
    // in mixed case, persons in two of them.
    void openThreeElements() {
        ElementBuilder a, b, c;
        defineFieldsAndSelections(a.element(), "Safety\r\nCost\r\nunused", 0xC0, "Area",
                                  "North\r\nSouth");
        defineFieldsAndSelections(b.element(), "cost\r\nBudget", 0xC0, "AREA", "East\r\nnorth");
        defineFieldsAndSelections(c.element(), "", 0x00, "Area", "West");
        c.element().userVarDefs[1].name = "Phase";
        c.element().userVarDefs[1].optionTexts = "One";
        c.element().userVarDefs[1].active = false; // inactive: not listed
        a.addPerson("Zoe");
        a.addPerson("adam");
        b.addPerson("Zoe");
        a.Open();
        b.Open();
        c.Open();
    }

    platform::ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
    ScriptedOptionalWarningUi box;
    OptionalWarningUi* previousBox = nullptr;
};

TEST_F(FilterDialogStateTest, ListsJoinTheOpenElementsSortedAndEachNameOnce) {
    openThreeElements();
    const FilterDialogLists lists = buildFilterDialogListsOfOpenElements(openList());

    // Names that differ only in case fold into one, shown as spelled in the element opened first:
    // Cost, not cost. Sorting ignores case as well: adam stands before Zoe, although a capital Z
    // has the lower character code.
    EXPECT_EQ(lists.udfNames, (std::vector<std::string>{"Budget", "Cost", "Safety"}));
    EXPECT_EQ(lists.udsNames, (std::vector<std::string>{"Area"}));
    EXPECT_EQ(lists.personNames, (std::vector<std::string>{"(blank)", "adam", "Zoe"}));

    // One node for the selection, then the union of its options and the no-value option.
    std::vector<std::string> captions;
    for (const std::string& entry : lists.treeEntries)
        captions.push_back(selectionTreeCaption(entry));
    // Positions in this list are the tree rows used by setTreeCheck: 0 is the node, 2 North, 3
    // South. The no-value option in row 5 is stored as \xBF, shown as (Unknown) and placed after
    // the sorted options.
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Area:", "East", "North", "South", "West", "(Unknown)"}));
    EXPECT_TRUE(isSelectionNodeEntry(lists.treeEntries[0]));
    EXPECT_EQ(lists.treeEntries[2], "Area\x04North\x04");
    EXPECT_EQ(lists.treeEntries[5], "Area\x04\xBF\x04");
}

TEST_F(FilterDialogStateTest, ChoicesReadBackAsTheStateStringTheCoreReads) {
    openThreeElements();
    FilterDialogState state;
    state.setLists(buildFilterDialogListsOfOpenElements(openList()));
    // Starting from the reset values shapes the text below: the report options and the Perform
    // role are already on, so NPRF appears beside NAPP although only RoleApprove is checked here.
    TFilter start;
    setResetFilterValues(start);
    state.load(start);

    // A set of choices on every page.
    state.setPage1Hide(false);
    state.setCheck(C::LevelHigh, true);
    state.setCheck(C::GroupProduct, true);
    state.setTreeCheck(2, true); // Area: North
    state.setTreeCheck(5, true); // Area: (Unknown)
    state.setTreeCheck(0, true); // the node has no box
    state.setPage2Show(false);
    state.setSearchPhrase("  pump, valve  ");
    state.setCheck(C::SearchNotes, true);
    state.setCheck(C::SearchNames, true);
    state.setPersonName("Zoe");
    state.setCheck(C::RoleApprove, true);
    state.setCountText(FilterCount::NextActionDueLast, "2");
    state.setUnit(FilterCount::NextActionDueLast, kUnitWeeks);
    state.setCountText(FilterCount::BeginActivityNext, "12ab3");
    state.setUnit(FilterCount::BeginActivityNext, kUnitYears);
    state.setCheck(C::NotCompleted, true);
    state.setCheck(C::Likelihood3, true);
    state.setCheck(C::CompliantNa, true);
    state.setImpactArea(4);
    state.setCheck(C::ImpactNa, true);
    state.setUdfMark(0, 'N'); // Budget
    state.setUdfMark(2, 'M'); // Safety
    state.setCheck(C::RptWeight, false);
    state.setReportActions(kReportActionsAll);
    // Switching one row off turns the "*" for all fields into a list of those left, BUDGET and
    // SAFETY under UDF4. The selections are untouched and keep their "*" under UDS4.
    state.setReportChoice(1, false); // Cost not printed
    state.setDescription("My filter");
    state.setCombineOp(kCombineAnd);

    const TFilter chosen = state.readBack();
    // With false the text leaves the description out: "My filter" is set above, yet the expected
    // text has no DESC.
    const std::string text = FilterStateAsStr(chosen, false);
    // Keywords follow a fixed order, not the order of the choices: UFM3 comes before UFN3 although
    // the Budget mark was set first. Pages 1 and 2 are switched off above and carry no switch
    // keyword, while page 3 keeps SHO3 from the reset values.
    EXPECT_EQ(text,
              "KFSv3`[0]`PAND`[1]`HIGH`IPRD`IUDS=Area\x04North\x04\r"
              "Area\x04\xBF\x04\r`[2]`SRCH=pump, valve`SNTE`SNAM`NAME=Zoe`NAPP`NPRF`NALC=2`"
              "BANC=123`NALU=W`BANU=Y`NCMP`[3]`SHO3`LIK3`CNA`IMPT=4`IMPN`UFM3=SAFETY\xAC`"
              "UFN3=BUDGET\xAC`[4]`TINI`TMON`TAPP`TBDT`TUPD`TNTE`QCMP`QREF`QPRF`QUPD`QNTE`ACTA`"
              "ADSC`RPRF`RSAF`RCST`RSCD`RLIK`RDSC`UDF4=BUDGET\xAC"
              "SAFETY\xAC`UDS4=*`");

    // What the core reads back from that text is what the dialog shows again.
    TFilter parsed;
    ASSERT_TRUE(ParseFilterText(text, parsed));
    // A fresh state holds nothing left over from the first one, so what it shows can only come
    // from the parsed text and the lists.
    FilterDialogState again;
    again.setLists(buildFilterDialogListsOfOpenElements(openList()));
    again.load(parsed);
    EXPECT_EQ(FilterStateAsStr(again.readBack(), false), text);
    EXPECT_EQ(again.udfMark(0), 'N');
    EXPECT_EQ(again.udfMark(1), ' ');
    EXPECT_EQ(again.udfMark(2), 'M');
    EXPECT_TRUE(again.treeCheck(2));
    EXPECT_FALSE(again.treeCheck(3));
    EXPECT_EQ(again.countText(FilterCount::BeginActivityNext), "123");
}

TEST_F(FilterDialogStateTest, ResetGivesTheEmptyFilterWhateverWasChosen) {
    openThreeElements();
    FilterDialogState state;
    state.setLists(buildFilterDialogListsOfOpenElements(openList()));
    TFilter busy;
    ASSERT_TRUE(ParseFilterText("KFSv3`LOW`IPRC`IACT`BLNK`IUDS=Area\x04West\x04\r`SRCH=x`SNTE`"
                                "NAME=Zoe`NINI`NALC=3`NALU=M`OVRD`LIKU`CYES`IMPT=2`IMPU`AMSG`"
                                "UFM3=COST\xAC`INAQ`ACTX`UDF4=COST\xAC`DESC=d`",
                                busy));
    state.load(busy);
    state.reset();
    const TFilter reset = state.readBack();

    // Building the expected filter with setResetFilterValues ties the dialog's Reset to the
    // program's reset values, so a change to only one of them fails here.
    TFilter expected;
    setResetFilterValues(expected);
    expected.impactArea = 2; // the impact combo is no box: Reset leaves it
    EXPECT_EQ(FilterStateAsStr(reset, true), FilterStateAsStr(expected, true));
    EXPECT_TRUE(FiltersEqual(reset, expected));
    EXPECT_EQ(reset.levelBlank, 0); // the page-1 options without a box go with Reset too
    EXPECT_EQ(reset.rptUdfs, "*");
    EXPECT_EQ(reset.rptUdss, "*");
}

TEST_F(FilterDialogStateTest, ExclusivePairsAndCountEdits) {
    FilterDialogState state;
    state.setCheck(C::Overdue, true);
    state.setCheck(C::NotOverdue, true);
    EXPECT_FALSE(state.check(C::Overdue));
    state.setCheck(C::Overdue, true);
    EXPECT_FALSE(state.check(C::NotOverdue));
    state.setCheck(C::Completed, true);
    state.setCheck(C::NotCompleted, true);
    EXPECT_FALSE(state.check(C::Completed));
    state.setCheck(C::Completed, true);
    EXPECT_FALSE(state.check(C::NotCompleted));
    state.setCheck(C::Completed, false);
    EXPECT_FALSE(state.check(C::NotCompleted)); // clearing one does not check the other

    // Other characters are dropped first, then at most four digits are kept. Cutting "12ab3" to
    // four characters beforehand would lose the 3. A minus sign is dropped too, so a typed "-3"
    // counts as 3.
    const std::pair<const char*, const char*> counts[] = {
        {"12ab3", "123"}, {"abc", ""}, {"123456", "1234"}, {" 7 ", "7"}, {"-3", "3"}};
    for (const auto& [typed, kept] : counts) EXPECT_EQ(countEditText(typed), kept) << typed;
}

TEST_F(FilterDialogStateTest, ClearAllAndCheckButtonsOfEachPage) {
    openThreeElements();
    FilterDialogState state;
    state.setLists(buildFilterDialogListsOfOpenElements(openList()));
    // The page 1 buttons reach beyond that page's own boxes: RptNaQuestions, which has its key on
    // page 4, goes with them, and clearing also empties the tree.
    state.checkAllPage1();
    EXPECT_TRUE(state.check(C::UpcomingTemplates)); // hidden boxes too
    EXPECT_TRUE(state.check(C::RptNaQuestions));
    state.setTreeCheck(1, true);
    state.clearAllPage1();
    EXPECT_FALSE(state.check(C::LevelNa));
    EXPECT_FALSE(state.check(C::ActiveTemplates));
    EXPECT_FALSE(state.check(C::RptNaQuestions));
    EXPECT_FALSE(state.treeCheck(1));

    state.setSearchPhrase("x");
    state.setPersonName("Zoe");
    state.setCountText(FilterCount::LastUpdatedLast, "5");
    state.setUnit(FilterCount::LastUpdatedLast, kUnitMonths);
    state.setCheck(C::RoleMonitor, true);
    state.setCheck(C::RolePerform, false);
    // Clearing page 2 goes back to its defaults rather than to zero: RolePerform comes on again
    // and the unit returns to days, while the texts are emptied.
    state.clearAllPage2();
    EXPECT_EQ(state.searchPhrase(), "");
    EXPECT_EQ(state.personName(), "");
    EXPECT_EQ(state.countText(FilterCount::LastUpdatedLast), "");
    EXPECT_EQ(state.unit(FilterCount::LastUpdatedLast), kUnitDays);
    EXPECT_FALSE(state.check(C::RoleMonitor));
    EXPECT_TRUE(state.check(C::RolePerform));

    state.setUdfMark(1, 'M');
    state.setCheck(C::AdminMsg, true);
    state.clearAllPage3();
    EXPECT_EQ(state.udfMark(1), ' ');
    EXPECT_FALSE(state.check(C::AdminMsg));

    // Report rows run through the fields first and then the selections. With none chosen the
    // read-back text is empty; with all chosen it is "*", not a list of names.
    state.checkNonePage4();
    EXPECT_EQ(state.reportActions(), kReportActionsNone);
    EXPECT_FALSE(state.reportChoice(0));
    EXPECT_EQ(state.readBack().rptUdss, ""); // none of the selections chosen
    state.checkAllPage4();
    EXPECT_EQ(state.reportActions(), kReportActionsCurrent);
    EXPECT_TRUE(state.check(C::RptImpactSchedule));
    EXPECT_EQ(state.readBack().rptUdfs, "*");
}

TEST_F(FilterDialogStateTest, FieldMarksAreOnePerRowAndMatchWholeNames) {
    FilterDialogState state;
    state.setLists({{"Area", "Sub Area"}, {}, {}, {}});
    state.setUdfMark(0, 'M');
    // A row holds a single mark: toggling with the other letter replaces it, toggling with the
    // same letter clears it.
    state.toggleUdfMark(0, 'N');
    EXPECT_EQ(state.udfMark(0), 'N');
    state.toggleUdfMark(0, 'N');
    EXPECT_EQ(state.udfMark(0), ' ');

    // Loading: 'N' first, then 'M' wins; a name inside another name marks nothing.
    TFilter filter;
    InitFilter(filter);
    // Entries end in \xAC and are compared without regard to case, so both "AREA" and "area" hit
    // row 0, and the two lists compete for it.
    filter.udfNotMarked = "AREA\xAC";
    filter.udfMarked = "area\xAC";
    // A plain substring search would find "SUB AREA\xAC" inside this text and choose row 1, so a
    // match has to begin where an entry begins.
    filter.rptUdfs = "XSUB AREA\xAC";
    state.load(filter);
    EXPECT_EQ(state.udfMark(0), 'M');
    EXPECT_EQ(state.udfMark(1), ' ');
    EXPECT_FALSE(state.reportChoice(1));
    filter.rptUdfs = "*";
    state.load(filter);
    EXPECT_TRUE(state.reportChoice(0));
    EXPECT_TRUE(state.reportChoice(1));
    state.setReportChoice(0, false);
    EXPECT_EQ(state.readBack().rptUdfs, "SUB AREA\xAC");
}

TEST_F(FilterDialogStateTest, KeysOfThePages) {
    FilterDialogState state;
    // Two fields and one selection: on page 4 the letters A and B stand for the fields, and C for
    // the selection S.
    state.setLists({{"A", "B"}, {"S"}, {}, {}});
    state.load(gEmptyFilter);
    const auto ctrl = [](int32_t key, bool shift = false) {
        return FilterKeyStroke{key, true, shift, false};
    };
    const std::tuple<int32_t, int32_t, FilterCheck> toggles[] = {
        {1, 'B', C::LevelLow},      {1, 'G', C::LevelNa},        {1, 'K', C::GroupProcess},
        {2, 'J', C::SearchNames},   {2, 'N', C::SearchActions},  {3, 'H', C::LikelihoodUnknown},
        {3, 'I', C::CompliantYes},  {3, '6', C::ImpactUnknown},  {3, '7', C::ImpactNa},
        {4, 'F', C::RptRiskNotes},  {4, 'Q', C::RptNaQuestions}, {4, 'U', C::RptImpactSchedule},
        {4, 'Z', C::RptActionDesc},
    };
    // Comparing with the value before the stroke tests the toggling itself, whatever the box held
    // after load. The page is part of the key's meaning: Ctrl+N is SearchActions on page 2 but
    // starts a field mark on page 3.
    for (const auto& [page, key, id] : toggles) {
        const bool before = state.check(id);
        EXPECT_EQ(state.handleKey(page, ctrl(key)).action, FilterKeyAction::Changed);
        EXPECT_NE(state.check(id), before) << page << " " << static_cast<char>(key);
    }
    // Letters without a meaning on the page do nothing; the edits keep their clipboard keys.
    EXPECT_EQ(state.handleKey(1, ctrl('Q')).action, FilterKeyAction::Consumed);
    EXPECT_EQ(state.handleKey(2, ctrl('V')).action, FilterKeyAction::Pass);
    EXPECT_EQ(state.handleKey(2, ctrl('A')).action, FilterKeyAction::SelectAll);

    // Hide and show results.
    EXPECT_EQ(state.handleKey(2, ctrl('H', true)).action, FilterKeyAction::Changed);
    EXPECT_FALSE(state.page2Show());
    state.handleKey(2, ctrl('S', true));
    EXPECT_TRUE(state.page2Show());

    // Ctrl+Y / Ctrl+N and a letter on page 3; a letter past the rows does nothing; any other
    // key ends the wait.
    state.handleKey(3, ctrl('Y'));
    EXPECT_EQ(state.pendingKey(), FilterPendingKey::UdfMarked);
    state.handleKey(3, {'B', false, false, false});
    EXPECT_EQ(state.udfMark(1), 'M');
    state.handleKey(3, ctrl('N'));
    state.handleKey(3, ctrl('B'));
    EXPECT_EQ(state.udfMark(1), 'N');
    state.handleKey(3, ctrl('N'));
    // Z would be row 25 where there are only two, so no mark is set, and the wait ends all the
    // same.
    state.handleKey(3, {'Z', false, false, false});
    EXPECT_EQ(state.pendingKey(), FilterPendingKey::None);
    state.handleKey(3, ctrl('Y'));
    state.handleKey(3, {'1', false, false, false});
    EXPECT_EQ(state.pendingKey(), FilterPendingKey::None);
    EXPECT_EQ(state.udfMark(0), ' ');

    // Page 4: Ctrl+Y picks an Additional Fields row (fields, then selections); Ctrl+W steps
    // the action choice round.
    state.handleKey(4, ctrl('Y'));
    state.handleKey(4, {'C', false, false, false});
    EXPECT_TRUE(state.reportChoice(2));
    const uint8_t start = state.reportActions();
    // Four steps lead back to the starting choice; comparing with the start keeps the check free
    // of the order of the choices.
    for (int32_t i = 0; i < 4; ++i) state.handleKey(4, ctrl('W'));
    EXPECT_EQ(state.reportActions(), start);

    // Function keys.
    EXPECT_EQ(state.handleKey(2, {kFilterKeyF6}).action, FilterKeyAction::Consumed);
    EXPECT_EQ(state.handleKey(1, {kFilterKeyF6}).action, FilterKeyAction::Changed);
    EXPECT_TRUE(state.check(C::LevelTbd));
    state.handleKey(4, {kFilterKeyF8});
    EXPECT_EQ(state.reportActions(), kReportActionsNone);
    EXPECT_EQ(state.handleKey(1, {kFilterKeyF10}).action, FilterKeyAction::Accept);
    EXPECT_EQ(state.handleKey(1, {kFilterKeyF1, true}).action, FilterKeyAction::KeyboardHelp);
    EXPECT_EQ(state.handleKey(1, {kFilterKeyF1, false, false, true}).action,
              FilterKeyAction::PageHelp);
    const FilterKeyResult page = state.handleKey(1, {'2', false, false, true});
    EXPECT_EQ(page.action, FilterKeyAction::ShowPage);
    EXPECT_EQ(page.page, 2);
    state.handleKey(1, {kFilterKeyF5});
    EXPECT_TRUE(FiltersEqual(state.readBack(), gEmptyFilter));
}

TEST_F(FilterDialogStateTest, CaptionsPanelsAndHelpByKind) {
    EXPECT_EQ(filterDialogCaption(fmPrimary, -1), "Filtering Options (Templates/Questions/Risks)");
    EXPECT_EQ(filterDialogCaption(fmHighlight, -1), "Highlighting Options (Templates/Risks)");
    // The index counts additional filters from 0 while the caption counts the primary filter as
    // the first, hence 0 gives "2nd" and 1 gives "3rd". The other kinds pass -1, which also keeps
    // the combine panel away.
    EXPECT_EQ(filterDialogCaption(fmAdditional, 0), "2nd Filter (Templates/Questions/Risks)");
    EXPECT_EQ(filterDialogCaption(fmAdditional, 1), "3rd Filter (Templates/Questions/Risks)");
    EXPECT_TRUE(filterDialogShowsCombinePanel(1));
    EXPECT_FALSE(filterDialogShowsCombinePanel(-1));
    EXPECT_TRUE(filterDialogShowsReportPage(fmPrimary));
    EXPECT_FALSE(filterDialogShowsReportPage(fmHighlight));
    EXPECT_FALSE(filterDialogShowsReportPage(fmAdditional));
    EXPECT_EQ(filterPageHelpTopic(fmHighlight, 2), "Query Filter (Highlight Filter)");
    EXPECT_EQ(filterPageHelpTopic(fmHighlight, 4), "");
    // The help topic does not depend on the report page being shown: additional filters have no
    // report page and still return a topic for page 4, while the highlight filter returns an empty
    // one.
    EXPECT_EQ(filterPageHelpTopic(fmAdditional, 4), "Report Options (Filter)");
    EXPECT_EQ(filterHelpTopic(fmAdditional), "Additional Filters");
}

TEST_F(FilterDialogStateTest, OkStoresTheStateOfItsKindAndAppliesTheFilter) {
    ElementBuilder b;
    b.addCategory(1, "Cat");
    TProdRisk& low = b.addRisk(1, 1, "Low one", 'L');
    TProdRisk& high = b.addRisk(1, 1, "High one", 'H');
    const int32_t e = b.Open();

    TFilter edited;
    setResetFilterValues(edited);
    edited.page1Hide = 0;
    edited.levelHigh = 1;
    // One call stores the state string, puts the edited filter into the target and applies it to
    // the open elements, so Passed can be asked right after it. With page1Hide at 0 the checked
    // level is what stays: 'H' passes, 'L' does not.
    commitFilterDialog(openList(), edited, fmPrimary, -1, gPrimaryFilter);
    EXPECT_EQ(gFilterState, FilterStateAsStr(edited, false));
    EXPECT_EQ(gPrimaryFilter.levelHigh, 1);
    EXPECT_TRUE(testing_filters::Passed(testing_filters::openElement(e), 1, high));
    EXPECT_FALSE(testing_filters::Passed(testing_filters::openElement(e), 1, low));

    // An additional filter: its own state string only.
    addlFilterCount = 2;
    const std::string primaryState = gFilterState;
    TFilter* second = programFilter(fmAdditional, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(gAdditionalFilterStates[1], kResetFilterState);
    edited.combineOp = kCombineAnd;
    // Kind and index choose the state string, while the last argument receives the filter, so both
    // have to mean the same entry: 1 here, with entry 0 and the primary state unchanged.
    commitFilterDialog(openList(), edited, fmAdditional, 1, *second);
    EXPECT_EQ(gAdditionalFilterStates[1], FilterStateAsStr(edited, false));
    EXPECT_EQ(gAdditionalFilterStates[0], kResetFilterState);
    EXPECT_EQ(gAdditionalFilters[1].combineOp, kCombineAnd);
    EXPECT_EQ(gFilterState, primaryState);
    EXPECT_EQ(programFilter(fmAdditional, 2), nullptr);
}

TEST_F(FilterDialogStateTest, SaveAsDefaultChangesOnlyTheDefaultOfItsKindAfterConfirming) {
    defAddlFilterStr.assign(2, std::string());
    TFilter filter;
    setResetFilterValues(filter);
    filter.levelLow = 1;

    // Cancel ends the save before anything is stored and before the closing message, so ui has
    // recorded no call.
    box.queueAnswer(platform::idCancel);
    EXPECT_FALSE(saveFilterAsDefault(filter, fmHighlight, -1));
    EXPECT_EQ(defaultLowFilterStr, "");
    EXPECT_TRUE(ui.calls().empty());

    box.queueAnswer(platform::idOk);
    EXPECT_TRUE(saveFilterAsDefault(filter, fmHighlight, -1));
    EXPECT_EQ(defaultLowFilterStr, FilterStateAsStr(filter, false));
    EXPECT_EQ(defaultFilterStr, "");
    EXPECT_EQ(defAddlFilterStr, (std::vector<std::string>{"", ""}));
    ASSERT_EQ(box.calls().size(), 2u);
    EXPECT_EQ(box.calls()[1].text, kSaveAsDefaultQuestion);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kSavedAsDefaultMessage);

    // Silenced, it stores at once; an additional filter's default is its own entry.
    gWarningFlags[kSaveAsDefaultWarningSlot] = true;
    EXPECT_TRUE(saveFilterAsDefault(filter, fmAdditional, 1));
    EXPECT_EQ(box.calls().size(), 2u);
    EXPECT_EQ(defAddlFilterStr[1], FilterStateAsStr(filter, false));
    EXPECT_EQ(defAddlFilterStr[0], "");
}

TEST_F(FilterDialogStateTest, SaveAsksBeforeOverwritingAFile) {
    const std::string path = testenv::makeScratchFolder() + "/mine.kff";
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(path), "old"));
    TFilter filter;
    setResetFilterValues(filter);

    ui.queueAnswer(platform::idNo);
    EXPECT_FALSE(saveFilterFileAsked(path, filter));
    std::string text;
    ASSERT_TRUE(platform::fileSystem().readFile(platform::NativePath(path), 1000, text));
    EXPECT_EQ(text, "old");
    EXPECT_EQ(ui.calls()[0].text, std::string(kOverwriteFilterFileQuestion) + "\r\r" + path);

    ui.queueAnswer(platform::idYes);
    EXPECT_TRUE(saveFilterFileAsked(path, filter));
    ASSERT_TRUE(platform::fileSystem().readFile(platform::NativePath(path), 10000, text));
    // The file text is made with true as the second argument, unlike the state strings and
    // defaults, which use false.
    EXPECT_EQ(text, FilterStateAsStr(filter, true));

    // A link at the name: said for what it is, no overwrite question, nothing written through.
    const std::string link = testenv::makeScratchFolder() + "/link.kff";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    // The save above replaced the content, so it is set to "old" again; a write through the link
    // would then show in the target.
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(path), "old"));
    ui.clear();
    // Yes is queued so that an overwrite question, if it were asked, would let the save go ahead
    // and fail the checks. The single recorded call has to be the message about the link.
    ui.queueAnswer(platform::idYes);
    EXPECT_FALSE(saveFilterFileAsked(link, filter));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("is a link to \"" + path + "\""), std::string::npos)
        << ui.calls()[0].text;
    ASSERT_TRUE(platform::fileSystem().readFile(platform::NativePath(path), 1000, text));
    EXPECT_EQ(text, "old");
}

} // namespace
} // namespace korva
