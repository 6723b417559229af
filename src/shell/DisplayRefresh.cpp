#include "shell/DisplayRefresh.h"

#include <algorithm>
#include <vector>

#include "filtering/FilterApply.h"
#include "filtering/FilterText.h"
#include "filtering/ParallelScan.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/UteqDates.h"
#include "shell/DisplayData.h"
#include "shell/RecomputeLevels.h"

namespace korva {

namespace {

// The open elements and the day of the last refresh with recomputation, while its results are
// known to stand, and whether that recomputation left some element with an item marked "!"
// alone (hasItemMarkedByProgram): only a recomputation or an edit changes the marks, and an
// edit is followed by a refresh that recomputes or forgets the levels.
struct CurrentLevels {
    bool known = false;
    int32_t today = 0;
    std::vector<const TElement*> elements;
    bool markedByProgram = false;
};
CurrentLevels gCurrentLevels;

// The open elements as the filtering code is handed them.
OpenElements openList() {
    return OpenElements(gElements.data(), gElementCount);
}

void noteLevelsCurrent(bool markedByProgram) {
    gCurrentLevels.known = true;
    gCurrentLevels.markedByProgram = markedByProgram;
    gCurrentLevels.today = TodayJulian();
    gCurrentLevels.elements.clear();
    for (int32_t e = 0; e < gElementCount; ++e)
        gCurrentLevels.elements.push_back(gElements[static_cast<size_t>(e)].get());
}

// What the refresh after a filter change reads from one element, on any thread.
struct ElementScan {
    ElementRollUp rollUp;
    ElementRowInputs rows;
};
std::vector<ElementScan> gScans; // kept, so that their tables are allocated once

void rebuildRows() {
    applyDisplaySettings(gDisplayData);
    if (elementScanThreads(gElementCount) > 1) {
        BuildDisplayRows(-1, false, gDisplayData);
        updateCategoryDisplayCounts();
        return;
    }
    // On one thread, each element's category display counts are set right after its rows,
    // while its categories are still cached.
    buildDisplayRowsAlong(
        gDisplayData, [](int32_t) -> const ElementRowInputs* { return nullptr; },
        [](int32_t e) { updateCategoryDisplayCounts(*gElements[static_cast<size_t>(e)]); });
}

} // namespace

bool levelsAreCurrent() {
    if (!gCurrentLevels.known || gCurrentLevels.today != TodayJulian()) return false;
    if (gCurrentLevels.elements.size() != static_cast<size_t>(std::max(gElementCount, 0)))
        return false;
    for (int32_t e = 0; e < gElementCount; ++e) {
        if (gCurrentLevels.elements[static_cast<size_t>(e)] !=
            gElements[static_cast<size_t>(e)].get())
            return false;
    }
    return true;
}

void forgetCurrentLevels() {
    gCurrentLevels = {};
    forgetKeptFilterTables();
}

void resetDisplayRefreshState() {
    forgetCurrentLevels();
    gScans.clear();
    gScans.shrink_to_fit();
}

void initDisplayModelState() {
    SetFilterElementCount(kMaxOpenElements);
    resetDisplayData();
    applyDisplaySettings(gDisplayData);
    InitFilter(gPrimaryFilter);
    ParseFilterText(kInitialFilterState, gPrimaryFilter);
    gFilterState = kInitialFilterState;
    gHighlightFilter = gPrimaryFilter;
    gHighlightFilterState = kInitialFilterState;
}

int32_t refreshDisplayModel(bool recompute, uint8_t& warningPanelFlags) {
    if (recompute) {
        // RecomputeAllElements, the primary and the highlight filter applied to all elements,
        // then RollUpLevels. What these steps write for one element is read by no other
        // element's steps, so they may run element by element or step by step with the same
        // results.
        clearRecomputeWarnings(warningPanelFlags);
        bool marked = false;
        const int32_t threads = elementScanThreads(gElementCount);
        if (threads > 1) {
            // Step by step, so that the filters test and the roll-up reads all elements at
            // once on several threads.
            for (int32_t e = 0; e < gElementCount; ++e)
                marked = recomputeOpenElement(e, warningPanelFlags) || marked;
            {
                // Nothing else touches the elements between the two applications. Their tables
                // are kept for the filter changes while the levels stay current.
                const TFilterApplicationBatch batch(FilterTables::Keep);
                ApplyFilterToElements(openList(), gPrimaryFilter, fmPrimary, -1);
                ApplyFilterToElements(openList(), gHighlightFilter, fmHighlight, -1);
            }
            rollUpOpenElements(threads);
        } else {
            // Element by element, while its records are still in the processor's caches,
            // instead of every step reading all elements from memory again: each element is
            // recomputed, filtered and rolled up just before its rows are built, and its
            // categories' display counts set just after. No step for one element writes
            // anything another element's steps read.
            gGlobalLevelCounts = {};
            applyDisplaySettings(gDisplayData);
            buildDisplayRowsAlong(
                gDisplayData,
                [&](int32_t e) -> const ElementRowInputs* {
                    marked = recomputeOpenElement(e, warningPanelFlags) || marked;
                    {
                        // Nothing else touches the element between the two applications.
                        const TFilterApplicationBatch batch;
                        ApplyFilterToElements(openList(), gPrimaryFilter, fmPrimary, e);
                        ApplyFilterToElements(openList(), gHighlightFilter, fmHighlight, e);
                    }
                    rollUpOpenElement(e);
                    return nullptr; // the rows read the element right away
                },
                [](int32_t e) { updateCategoryDisplayCounts(*gElements[static_cast<size_t>(e)]); });
            NormaliseToPercent(gGlobalLevelCounts);
            noteLevelsCurrent(marked);
            return totalElementRows();
        }
        noteLevelsCurrent(marked);
    }
    rebuildRows();
    return totalElementRows();
}

int32_t refreshDisplayAfterFilterChange(uint8_t filterKind, uint8_t& warningPanelFlags) {
    if (!levelsAreCurrent()) return refreshDisplayModel(true, warningPanelFlags);
    // The additional filters are folded into the main filter's results. Nothing has changed
    // the elements since the levels were recomputed: the filter tables kept then still hold.
    if (filterKind == fmAdditional) {
        const TFilterApplicationBatch batch(FilterTables::Reuse);
        ApplyFilterToElements(openList(), gPrimaryFilter, fmPrimary, -1);
    }
    applyDisplaySettings(gDisplayData);
    gDisplayData.numDisplayColumns = std::clamp(gDisplayData.numDisplayColumns, 1, 3);

    // The marks "!" are those the last recomputation left.
    warningPanelFlags = currentLevelsWarnings(warningPanelFlags, gCurrentLevels.markedByProgram);
    // Everything the roll-up and the rows read from the item records, in one read-only pass
    // over each element, the elements on several threads; written into the elements and the
    // display here, in list order.
    const size_t count = static_cast<size_t>(std::max(gElementCount, 0));
    if (gScans.size() < count) gScans.resize(count);
    std::vector<const ElementRollUp*> rollUps(count, nullptr);
    std::vector<const ElementRowInputs*> rows(count, nullptr);
    // The helpers read the display's columns from a copy of them: the rows are built into the
    // display meanwhile.
    TDisplayData columns;
    columns.numDisplayColumns = gDisplayData.numDisplayColumns;
    columns.columnContent = gDisplayData.columnContent;
    gGlobalLevelCounts = {};
    // Element by element in list order, as soon as its scan is done (while the helpers scan the
    // next ones), what is written into an element (its roll-up, its rows, its categories'
    // display counts) is written in one go. Each step writes only its own element, and a scan
    // reads only its own, so this leaves what the steps one after the other over all elements
    // leave.
    const TScanPlacement placement;
    runAlongsideOnThreads(
        elementScanThreads(gElementCount), count,
        [&](size_t k) {
            placement.enter();
            const TElement* element = gElements[k].get();
            if (element == nullptr) return;
            ElementScan& scan = gScans[k];
            // The levels are current: the filter tables kept with them hold the items' levels.
            computeElementRollUp(*element, scan.rollUp, static_cast<int32_t>(k));
            prepareElementRows(columns, *element, scan.rows, static_cast<int32_t>(k));
            rollUps[k] = &scan.rollUp;
            rows[k] = &scan.rows;
        },
        [&](const auto& ready) {
            buildDisplayRowsAlong(
                gDisplayData,
                [&](int32_t e) -> const ElementRowInputs* {
                    const size_t k = static_cast<size_t>(e);
                    ready(k);
                    if (k >= count || rollUps[k] == nullptr) return nullptr;
                    TElement& element = *gElements[k];
                    storeOpenElementRollUp(element, *rollUps[k]);
                    return rows[k];
                },
                [](int32_t e) { updateCategoryDisplayCounts(*gElements[static_cast<size_t>(e)]); });
        });
    NormaliseToPercent(gGlobalLevelCounts);
    return totalElementRows();
}

} // namespace korva
