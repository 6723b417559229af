// Before every change-tracking test: the model, filtering and reporting it stands on and the
// change tracking at their start state.
#include "filtering/FilterApply.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "reporting/ReportingState.h"
#include "support/TestEnv.h"
#include "sync/SyncState.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetFilteringState();
    korva::ResetReportingState();
    korva::ResetSyncState();
}
