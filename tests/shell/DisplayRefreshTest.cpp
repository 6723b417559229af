#include "shell/DisplayRefresh.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "filtering/FilterDialogState.h"
#include "fixtures/ElementFixtures.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "shell/DisplayData.h"
#include "shell/Expansion.h"
#include "shell/RecomputeLevels.h"
#include "shell/WarningPanel.h"

using namespace korva;

namespace {

// An element read from a file has every item in its extract scope; one built in memory is
// given it here.
void putEverythingInScope(TElement& element) {
    for (TRiskType& group : element.riskTypes) {
        for (int32_t i = 0; i < group.itemCount; ++i) {
            SetBit(group.filterBits[fmExtractScope], group.items[i]->position);
        }
        for (int32_t q = 0; q < group.questionCount; ++q) {
            SetBit(group.questionFilterBits[fmExtractScope], group.questions[q]->number);
        }
    }
}

class DisplayRefreshTest : public ::testing::Test {
protected:
    void SetUp() override { initDisplayModelState(); }
};

} // namespace

TEST_F(DisplayRefreshTest, StartFiltersShowEveryItemAndTheRowsFollowTheSettings) {
    EXPECT_EQ(gFilterState, kInitialFilterState);
    EXPECT_EQ(gHighlightFilterState, kInitialFilterState);
    TElementShape shape = demoElementShape();
    shape.classified = false;
    auto element = makeFixtureElement(shape);
    ExpandElement(*element, true);
    putEverythingInScope(*element);
    TElement* e = appendOpenElement(element);
    ASSERT_NE(e, nullptr);

    uint8_t warnings = 0;
    const int32_t total = refreshDisplayModel(true, warnings);
    int32_t items = 0;
    for (int32_t row = 0; row < gDisplayData.rowCount; ++row) {
        for (const auto& cell : gDisplayData.rows[static_cast<size_t>(row)].cells) {
            if (cell.kind >= kCellTemplate && cell.kind <= kCellProblem) ++items;
        }
    }
    EXPECT_EQ(items,
              e->riskTypes[0].itemCount + e->riskTypes[1].itemCount + e->riskTypes[2].itemCount);
    EXPECT_EQ(total, e->rowCount);
    EXPECT_EQ(gDisplayData.rowCount, total + 1);
    // Every item passes both filters, so the roll-up counted all of them.
    int32_t counted = 0;
    for (int32_t value : e->levelCounts) counted += value;
    EXPECT_GT(counted, 0);

    // A refresh without recomputation takes changed settings; the levels stay.
    numDisplayColumns = 1;
    const int32_t oneColumn = refreshDisplayModel(false, warnings);
    EXPECT_EQ(gDisplayData.numDisplayColumns, 1);
    EXPECT_GT(oneColumn, total);
}

namespace {

// Three small elements with something for the recomputation to repair or report: a deleted
// monitor, a template beginning before the first milestone, different risk ranges.
std::vector<std::unique_ptr<TElement>> elementsToRefresh() {
    std::vector<std::unique_ptr<TElement>> elements;
    for (int32_t i = 0; i < 3; ++i) {
        TElementShape shape = demoElementShape();
        shape.items = {8 + i, 6, 4 + i};
        auto element = makeFixtureElement(shape);
        ExpandElement(*element, true);
        putEverythingInScope(*element);
        elements.push_back(std::move(element));
    }
    elements[0]->riskTypes[1].items[2]->monitor = 0x7FFFFFF0;
    elements[1]->riskTypes[0].items[1]->begActivityDate = 1;
    elements[1]->riskTypes[1].maxLvlMed[0] =
        static_cast<int16_t>(elements[1]->riskTypes[1].maxLvlMed[0] + 1);
    return elements;
}

// Everything the recomputation, the two filters and the roll-up write.
std::vector<int64_t> refreshResults(uint8_t warnings) {
    std::vector<int64_t> out{warnings};
    auto add = [&out](const auto& values) { out.insert(out.end(), values.begin(), values.end()); };
    add(gGlobalLevelCounts);
    for (int32_t e = 0; e < gElementCount; ++e) {
        const TElement& element = *gElements[static_cast<size_t>(e)];
        out.push_back(element.modified);
        add(element.levelCounts);
        for (const TRiskType& group : element.riskTypes) {
            add(group.levelCounts);
            out.push_back(group.passingCount);
            add(group.filterBits[fmPrimary]);
            add(group.filterBits[fmHighlight]);
            add(group.questionFilterBits[fmPrimary]);
            out.push_back(group.filterRowCount);
            add(group.filterRowCategories);
            add(group.filterRowItems);
            add(group.filterRowQuestions);
            for (int32_t c = 0; c < group.categoryCount; ++c) {
                const TCategory& category = *group.categories[c];
                add(category.counts[0]);
                add(category.counts[1]);
                out.push_back(category.passingCount);
            }
            for (int32_t i = 0; i < group.itemCount; ++i) {
                const TItem& item = *group.items[i];
                add(std::vector<int64_t>{item.level, item.flags, item.monitor,
                                         item.begActivityDate});
            }
        }
    }
    return out;
}

} // namespace

// The refresh takes each element through the recomputation, both filters and the roll-up in
// turn, or, with the filters testing on several threads, takes all elements through each step;
// either way the results are those of the four steps one after the other over all elements.
TEST_F(DisplayRefreshTest, RefreshGivesTheResultsOfTheStepsOneAfterTheOther) {
    gPrimaryFilter.page1Hide = 0;
    gPrimaryFilter.levelHigh = 1;
    gPrimaryFilter.levelMedium = 1;
    gHighlightFilter.page1Hide = 0;
    gHighlightFilter.levelLow = 1;
    for (const int32_t threads : {1, 4}) {
        for (const bool weighted : {false, true}) {
            useAdvancedWeighting = weighted;

            for (auto& element : elementsToRefresh()) appendOpenElement(element);
            uint8_t warnings = 0x44;
            setFilterScanThreads(threads);
            refreshDisplayModel(true, warnings);
            setFilterScanThreads(1);
            const std::vector<int64_t> refreshed = refreshResults(warnings);
            while (gElementCount > 0) removeOpenElement(gElementCount - 1);

            for (auto& element : elementsToRefresh()) appendOpenElement(element);
            warnings = 0x44;
            RecomputeAllElements(warnings);
            ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), gPrimaryFilter,
                                  fmPrimary, -1);
            ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), gHighlightFilter,
                                  fmHighlight, -1);
            RollUpLevels();
            EXPECT_EQ(refreshed, refreshResults(warnings))
                << "threads " << threads << ", weighted " << weighted;
            EXPECT_NE(warnings & kWarnRiskRangesDiffer, 0);
            EXPECT_NE(warnings & kWarnInvalidPersonnel, 0);
            while (gElementCount > 0) removeOpenElement(gElementCount - 1);
        }
    }
    setFilterScanThreads(0);
}

namespace {

// What the rows of the display and the row builder's fields of the elements hold.
std::vector<int64_t> displayResults() {
    std::vector<int64_t> out{gDisplayData.rowCount, gDisplayData.highestMark,
                             gDisplayData.classState};
    for (int32_t row = 0; row < gDisplayData.rowCount; ++row) {
        const TDisplayRow& at = gDisplayData.rows[static_cast<size_t>(row)];
        out.push_back(at.elementIndex);
        out.push_back(at.startsElement);
        for (const TDisplayCell& cell : at.cells) {
            out.insert(out.end(), {cell.kind, cell.group, cell.value});
        }
    }
    for (int32_t e = 0; e < gElementCount; ++e) {
        const TElement& element = *gElements[static_cast<size_t>(e)];
        out.insert(out.end(),
                   {element.firstRow, element.rowCount, element.highestClass, element.classState});
        for (const TRiskType& group : element.riskTypes) {
            out.push_back(group.shownDepth);
            for (int32_t c = 0; c < group.categoryCount; ++c) {
                const TCategory& category = *group.categories[c];
                out.push_back(category.displayFlags);
                out.insert(out.end(), category.counts[2].begin(), category.counts[2].end());
            }
        }
    }
    return out;
}

// A filter for each page of the dialog, to be edited into the main, the highlight or an
// additional filter.
struct FilterEdit {
    const char* name;
    void (*edit)(TFilter&);
};
const FilterEdit kFilterEdits[] = {
    {"levels",
     [](TFilter& f) {
         f.page1Hide = 0;
         f.levelHigh = 1;
         f.levelMedium = 1;
     }},
    {"groups hidden",
     [](TFilter& f) {
         f.page1Hide = 1;
         f.groupProduct = 1;
     }},
    {"search",
     [](TFilter& f) {
         f.searchPhrase = "item 1 | \"question 2\"";
         f.searchFields = 0xFF;
     }},
    {"dates",
     [](TFilter& f) {
         f.overdue = 1;
         f.notCompleted = 1;
     }},
    {"conditions",
     [](TFilter& f) {
         f.impacts = 0x28;
         f.likelihoods = 0x06;
     }},
};

} // namespace

// A filter change does not recompute the levels nor apply the unchanged filters again, yet
// leaves exactly what a refresh with recomputation leaves: levels, repairs, warnings, filter
// bits, counts and rows. The elements carry repairs of their own, made by the first refresh.
TEST_F(DisplayRefreshTest, FilterChangeLeavesWhatTheFullRefreshLeaves) {
    addlFilterCount = 1;
    gAdditionalFilters.assign(1, gEmptyFilter);
    for (const int32_t elements : {1, 3, 6}) {
        for (const int32_t threads : {1, 4}) {
            for (const FilterMode kind : {fmPrimary, fmHighlight, fmAdditional}) {
                for (const FilterEdit& edit : kFilterEdits) {
                    initDisplayModelState();
                    gAdditionalFilters[0] = gEmptyFilter;
                    gAdditionalFilters[0].combineOp = kCombineAnd;
                    while (gElementCount < elements) {
                        for (auto& element : elementsToRefresh()) {
                            if (gElementCount < elements) appendOpenElement(element);
                        }
                    }
                    setFilterScanThreads(threads);
                    uint8_t warnings = 0x44;
                    refreshDisplayModel(true, warnings);
                    const uint64_t recomputations = elementRecomputations();

                    TFilter edited;
                    if (kind == fmPrimary) edited = gPrimaryFilter;
                    if (kind == fmHighlight) edited = gHighlightFilter;
                    if (kind == fmAdditional) edited = gAdditionalFilters[0];
                    edit.edit(edited);
                    TFilter& target = kind == fmPrimary     ? gPrimaryFilter
                                      : kind == fmHighlight ? gHighlightFilter
                                                            : gAdditionalFilters[0];
                    commitFilterDialog(OpenElements(gElements.data(), gElementCount), edited, kind,
                                       0, target);
                    const uint8_t before = warnings;
                    const int32_t rows = refreshDisplayAfterFilterChange(kind, warnings);
                    EXPECT_EQ(elementRecomputations(), recomputations);
                    const std::vector<int64_t> changed = refreshResults(warnings);
                    const std::vector<int64_t> shown = displayResults();

                    uint8_t fullWarnings = before;
                    EXPECT_EQ(refreshDisplayModel(true, fullWarnings), rows);
                    const auto where = ::testing::Message() << elements << " elements, " << threads
                                                            << " threads, filter kind " << int{kind}
                                                            << ", " << edit.name;
                    EXPECT_EQ(changed, refreshResults(fullWarnings)) << where;
                    EXPECT_EQ(shown, displayResults()) << where;
                    while (gElementCount > 0) removeOpenElement(gElementCount - 1);
                }
            }
        }
    }
    setFilterScanThreads(0);
    addlFilterCount = 0;
    gAdditionalFilters.clear();
}

// An edit followed by the refresh the program makes after it, then a filter change: the
// change, which starts from the filter tables of the last recomputation, leaves what a full
// refresh leaves. The edits change what the tables hold: a level (through the weight the
// recomputation rates), a question's forms, the items of a category (one item is then outside
// every category's range, which the tables do not list), an item's marking.
TEST_F(DisplayRefreshTest, EditThenFilterChangeLeavesWhatTheFullRefreshLeaves) {
    struct Edit {
        const char* name;
        bool recomputes; // the refresh after it recomputes, else it forgets the levels
        void (*edit)(TElement&);
    };
    const Edit edits[] = {
        {"weight", true, [](TElement& e) { e.riskTypes[1].items[0]->weight = 0; }},
        {"question hidden", false,
         [](TElement& e) {
             e.riskTypes[0].questions[0]->currentForm = "*";
             e.riskTypes[0].questions[0]->futureForm = "*";
         }},
        {"category range cut", true,
         [](TElement& e) {
             // The item left out carries the element's only marking.
             for (TRiskType& group : e.riskTypes)
                 for (int32_t i = 0; i < group.itemCount; ++i) group.items[i]->classified = 0;
             TCategory& category = *e.riskTypes[1].categories[0];
             --category.itemCount;
             e.riskTypes[1].items[category.firstItem - 1 + category.itemCount]->classified =
                 static_cast<int32_t>(e.secClassInfo.definitionCodes[1]);
         }},
        {"marking", true, [](TElement& e) { e.riskTypes[1].items[1]->classified = 1; }},
    };
    const bool weighted = useAdvancedWeighting;
    for (const int32_t threads : {1, 4}) {
        for (const Edit& edit : edits) {
            for (const FilterEdit& filterEdit : kFilterEdits) {
                initDisplayModelState();
                useAdvancedWeighting = threads > 1; // the weights count only then
                for (auto& element : elementsToRefresh()) appendOpenElement(element);
                setFilterScanThreads(threads);
                uint8_t warnings = 0;
                refreshDisplayModel(true, warnings);

                edit.edit(*gElements[1]);
                if (edit.recomputes) {
                    refreshDisplayModel(true, warnings);
                } else {
                    forgetCurrentLevels(); // the filter change then recomputes
                    refreshDisplayModel(false, warnings);
                }
                TFilter edited = gPrimaryFilter;
                filterEdit.edit(edited);
                commitFilterDialog(OpenElements(gElements.data(), gElementCount), edited, fmPrimary,
                                   0, gPrimaryFilter);
                const uint8_t before = warnings;
                refreshDisplayAfterFilterChange(fmPrimary, warnings);
                const std::vector<int64_t> changed = refreshResults(warnings);
                const std::vector<int64_t> shown = displayResults();

                forgetCurrentLevels();
                uint8_t fullWarnings = before;
                refreshDisplayModel(true, fullWarnings);
                const auto where = ::testing::Message() << edit.name << ", " << filterEdit.name
                                                        << ", " << threads << " threads";
                EXPECT_EQ(changed, refreshResults(fullWarnings)) << where;
                EXPECT_EQ(shown, displayResults()) << where;
                while (gElementCount > 0) removeOpenElement(gElementCount - 1);
            }
        }
    }
    setFilterScanThreads(0);
    useAdvancedWeighting = weighted;
}

// The refresh with recomputation reads what the rows need from each element as it finishes
// with it, before the later elements are recomputed and filtered; the rows are those a
// rebuild of the rows alone makes afterwards, with one element or several, one thread or
// several, classified elements or not, and with a group left out of every column.
TEST_F(DisplayRefreshTest, RefreshRowsAreThoseOfARowsOnlyRebuildAfterwards) {
    const int32_t columns = numDisplayColumns;
    const std::array<uint8_t, 3> content = ColumnContent;
    gPrimaryFilter.page1Hide = 0;
    gPrimaryFilter.levelHigh = 1;
    gPrimaryFilter.levelMedium = 1;
    gPrimaryFilter.levelLow = 1;
    for (const int32_t elements : {1, 3}) {
        for (const int32_t threads : {1, 4}) {
            for (const bool classified : {false, true}) {
                for (const bool problemsShown : {true, false}) {
                    numDisplayColumns = problemsShown ? 3 : 2;
                    ColumnContent = {0x80, 0x40, 0x20};
                    for (int32_t i = 0; i < elements; ++i) {
                        auto element = std::move(elementsToRefresh()[static_cast<size_t>(i)]);
                        element->flags = static_cast<uint16_t>(
                            classified ? element->flags | kElementFlagClassified
                                       : element->flags & ~kElementFlagClassified);
                        // Some items fail the main filter, so that the rows leave them out.
                        element->riskTypes[1].items[1]->level = kLevelTbd;
                        appendOpenElement(element);
                    }
                    setFilterScanThreads(threads);
                    uint8_t warnings = 0;
                    const int32_t rows = refreshDisplayModel(true, warnings);
                    const std::vector<int64_t> refreshed = displayResults();
                    EXPECT_EQ(refreshDisplayModel(false, warnings), rows);
                    EXPECT_EQ(refreshed, displayResults())
                        << elements << " elements, " << threads << " threads, classified "
                        << classified << ", problems shown " << problemsShown;
                    while (gElementCount > 0) removeOpenElement(gElementCount - 1);
                }
            }
        }
    }
    setFilterScanThreads(0);
    numDisplayColumns = columns;
    ColumnContent = content;
}

// Without a refresh with recomputation on the same elements on the same day, a filter change
// recomputes everything.
TEST_F(DisplayRefreshTest, FilterChangeRecomputesUnlessTheLevelsAreCurrent) {
    for (auto& element : elementsToRefresh()) appendOpenElement(element);
    uint8_t warnings = 0;
    auto recomputesOnFilterChange = [&] {
        const uint64_t before = elementRecomputations();
        refreshDisplayAfterFilterChange(fmPrimary, warnings);
        return elementRecomputations() != before;
    };
    EXPECT_TRUE(recomputesOnFilterChange()) << "no refresh yet";
    EXPECT_FALSE(recomputesOnFilterChange());

    refreshDisplayModel(false, warnings);
    EXPECT_FALSE(recomputesOnFilterChange()) << "rows alone leave the levels";
    forgetCurrentLevels();
    EXPECT_TRUE(recomputesOnFilterChange()) << "forgotten";

    std::unique_ptr<TElement> last = removeOpenElement(gElementCount - 1);
    EXPECT_TRUE(recomputesOnFilterChange()) << "an element closed";
    appendOpenElement(last);
    EXPECT_TRUE(recomputesOnFilterChange()) << "an element opened";

    const bool testMode = gTestMode;
    const int32_t virtualDate = gVirtualDate;
    gTestMode = true;
    gVirtualDate = TodayJulian() + 1;
    EXPECT_TRUE(recomputesOnFilterChange()) << "the next day";
    EXPECT_FALSE(recomputesOnFilterChange());
    gTestMode = testMode;
    gVirtualDate = virtualDate;
    while (gElementCount > 0) removeOpenElement(gElementCount - 1);
}

// A filter change warns of items marked "!" as the last recomputation left them: after an edit
// takes the mark away and the refresh that follows it, the warning goes with it.
TEST_F(DisplayRefreshTest, FilterChangeWarnsOfTheMarksTheLastRecomputationLeft) {
    for (auto& element : elementsToRefresh()) appendOpenElement(element);
    for (const int32_t threads : {1, 4}) {
        setFilterScanThreads(threads);
        TItem& repaired = *gElements[1]->riskTypes[0].items[1];
        repaired.begActivityDate = 1;
        repaired.flags = 0;
        uint8_t warnings = 0;
        refreshDisplayModel(true, warnings);
        ASSERT_EQ(repaired.flags, kItemFlagChangedByProgram) << "the begin date was repaired";
        refreshDisplayAfterFilterChange(fmPrimary, warnings);
        EXPECT_NE(warnings & kWarnChangedByProgram, 0) << threads << " threads";

        repaired.flags = 0; // the item edited
        refreshDisplayModel(true, warnings);
        ASSERT_FALSE(hasItemMarkedByProgram(*gElements[1]));
        refreshDisplayAfterFilterChange(fmPrimary, warnings);
        uint8_t fullWarnings = warnings;
        refreshDisplayModel(true, fullWarnings);
        EXPECT_EQ(warnings, fullWarnings) << threads << " threads";
        EXPECT_EQ(warnings & kWarnChangedByProgram, 0) << threads << " threads";
    }
    setFilterScanThreads(0);
    while (gElementCount > 0) removeOpenElement(gElementCount - 1);
}
