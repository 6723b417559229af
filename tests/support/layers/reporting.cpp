// Before every reporting test: the model and filtering it stands on and the reporting state.
#include "filtering/FilterApply.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "reporting/ReportingState.h"
#include "support/TestEnv.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetFilteringState();
    korva::ResetReportingState();
}
