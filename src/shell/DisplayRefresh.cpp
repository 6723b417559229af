#include "shell/DisplayRefresh.h"

#include "filtering/FilterApply.h"
#include "filtering/FilterText.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "shell/DisplayData.h"
#include "shell/RecomputeLevels.h"

namespace korva {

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
        gGlobalLevelCounts = {};
        const bool filtersOnThreads = filterScanThreadsFor(gPrimaryFilter, gElementCount) > 1 ||
                                      filterScanThreadsFor(gHighlightFilter, gElementCount) > 1;
        if (filtersOnThreads) {
            // Step by step, so that the filters test all elements at once on several threads.
            for (int32_t e = 0; e < gElementCount; ++e) recomputeOpenElement(e, warningPanelFlags);
            {
                // Nothing else touches the elements between the two applications.
                const TFilterApplicationBatch batch;
                ApplyFilterToElements(gPrimaryFilter, fmPrimary, -1);
                ApplyFilterToElements(gHighlightFilter, fmHighlight, -1);
            }
            for (int32_t e = 0; e < gElementCount; ++e) rollUpOpenElement(e);
        } else {
            // Element by element, while its records are still in the processor's caches,
            // instead of every step reading all elements from memory again.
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
        }
        NormaliseToPercent(gGlobalLevelCounts);
    }
    applyDisplaySettings(gDisplayData);
    BuildDisplayRows(-1, false, gDisplayData);
    updateCategoryDisplayCounts();
    return totalElementRows();
}

} // namespace korva
