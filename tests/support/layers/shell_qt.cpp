// Before every shell widget test: every layer the shell stands on and the shell, with the
// child windows of the controls, at their start state.
#include "controls/ControlsState.h"
#include "controls/qt/KBaseForms.h"
#include "filtering/FilterApply.h"
#include "filtering/qt/FilterForm.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "reporting/ReportOptions.h"
#include "shell/ShellState.h"
#include "support/TestEnv.h"
#include "sync/SyncState.h"

void testenv::resetLayers() {
    korva::ReleaseFilterForm();
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetControlsState();
    korva::ResetChildWindowState();
    korva::ResetFilteringState();
    korva::ResetSyncState();
    korva::ResetReportOptions();
    korva::ResetShellState();
}
