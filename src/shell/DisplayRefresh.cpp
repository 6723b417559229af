#include "shell/DisplayRefresh.h"

#include <algorithm>
#include <vector>

#include "filtering/FilterApply.h"
#include "filtering/ParallelScan.h"
#include "filtering/FilterText.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/UteqDates.h"
#include "shell/DisplayData.h"
#include "shell/RecomputeLevels.h"

namespace korva {

namespace {

// The open elements and the day of the last refresh with recomputation, while its results are
// known to stand.
struct CurrentLevels {
    bool known = false;
    int32_t today = 0;
    std::vector<const TElement*> elements;
};
CurrentLevels gCurrentLevels;

void noteLevelsCurrent() {
    gCurrentLevels.known = true;
    gCurrentLevels.today = TodayJulian();
    gCurrentLevels.elements.clear();
    for (int32_t e = 0; e < gElementCount; ++e)
        gCurrentLevels.elements.push_back(gElements[static_cast<size_t>(e)].get());
}

void rebuildRows() {
    applyDisplaySettings(gDisplayData);
    BuildDisplayRows(-1, false, gDisplayData);
    updateCategoryDisplayCounts();
}

} // namespace

bool levelsAreCurrent() {
    if (!gCurrentLevels.known || gCurrentLevels.today != TodayJulian()) return false;
    if (gCurrentLevels.elements.size() != static_cast<size_t>(std::max(gElementCount, 0)))
        return false;
    for (int32_t e = 0; e < gElementCount; ++e) {
        if (gCurrentLevels.elements[static_cast<size_t>(e)] != gElements[static_cast<size_t>(e)].get())
            return false;
    }
    return true;
}

void forgetCurrentLevels() {
    gCurrentLevels = {};
}

void resetDisplayRefreshState() {
    forgetCurrentLevels();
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
        const int32_t threads = elementScanThreads(gElementCount);
        if (threads > 1) {
            // Step by step, so that the filters test and the roll-up reads all elements at
            // once on several threads.
            for (int32_t e = 0; e < gElementCount; ++e) recomputeOpenElement(e, warningPanelFlags);
            {
                // Nothing else touches the elements between the two applications.
                const TFilterApplicationBatch batch;
                ApplyFilterToElements(gPrimaryFilter, fmPrimary, -1);
                ApplyFilterToElements(gHighlightFilter, fmHighlight, -1);
            }
            rollUpOpenElements(threads);
        } else {
            // Element by element, while its records are still in the processor's caches,
            // instead of every step reading all elements from memory again.
            gGlobalLevelCounts = {};
            for (int32_t e = 0; e < gElementCount; ++e) {
                recomputeOpenElement(e, warningPanelFlags);
                {
                    // Nothing else touches the element between the two applications.
                    const TFilterApplicationBatch batch;
                    ApplyFilterToElements(gPrimaryFilter, fmPrimary, e);
                    ApplyFilterToElements(gHighlightFilter, fmHighlight, e);
                }
                rollUpOpenElement(e);
            }
            NormaliseToPercent(gGlobalLevelCounts);
        }
        noteLevelsCurrent();
    }
    rebuildRows();
    return totalElementRows();
}

int32_t refreshDisplayAfterFilterChange(uint8_t filterKind, uint8_t& warningPanelFlags) {
    if (!levelsAreCurrent()) return refreshDisplayModel(true, warningPanelFlags);
    // The additional filters are folded into the main filter's results.
    if (filterKind == fmAdditional) ApplyFilterToElements(gPrimaryFilter, fmPrimary, -1);
    const int32_t threads = elementScanThreads(gElementCount);
    warningPanelFlags = currentLevelsWarnings(warningPanelFlags, threads);
    rollUpOpenElements(threads);
    rebuildRows();
    return totalElementRows();
}
} // namespace korva
