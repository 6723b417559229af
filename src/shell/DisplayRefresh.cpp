#include "shell/DisplayRefresh.h"

#include "filtering/FilterApply.h"
#include "filtering/FilterText.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "shell/DisplayData.h"
#include "shell/RecomputeLevels.h"

namespace korva {

void InitDisplayModelState() {
    SetFilterElementCount(kMaxOpenElements);
    ResetDisplayData();
    ApplyDisplaySettings(gDisplayData);
    InitFilter(gPrimaryFilter);
    ParseFilterText(kInitialFilterState, gPrimaryFilter);
    gFilterState = kInitialFilterState;
    gHighlightFilter = gPrimaryFilter;
    gHighlightFilterState = kInitialFilterState;
}

int32_t RefreshDisplayModel(bool recompute, uint8_t& warningPanelFlags) {
    if (recompute) {
        RecomputeAllElements(warningPanelFlags);
        {
            // Nothing else touches the elements between the two applications.
            const TFilterApplicationBatch batch;
            ApplyFilterToElements(gPrimaryFilter, fmPrimary, -1);
            ApplyFilterToElements(gHighlightFilter, fmHighlight, -1);
        }
        RollUpLevels();
    }
    ApplyDisplaySettings(gDisplayData);
    BuildDisplayRows(-1, false, gDisplayData);
    UpdateCategoryDisplayCounts();
    return TotalElementRows();
}

} // namespace korva
