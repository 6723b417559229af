// Before every shell test: every layer the shell stands on and the shell at their start state.
#include "controls/ControlsState.h"
#include "filtering/FilterApply.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "reporting/ReportOptions.h"
#include "shell/ShellState.h"
#include "support/TestEnv.h"
#include "sync/SyncState.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetControlsState();
    korva::ResetFilteringState();
    korva::ResetSyncState();
    korva::ResetReportOptions();
    korva::ResetShellState();
}
