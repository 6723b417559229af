// Before every reporting widget test: the layers the reports stand on and the reporting state.
#include "controls/ControlsState.h"
#include "controls/qt/KBaseForms.h"
#include "filtering/FilterApply.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "reporting/ReportingState.h"
#include "support/TestEnv.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetFilteringState();
    korva::ResetControlsState();
    korva::ResetChildWindowState();
    korva::ResetReportingState();
}
