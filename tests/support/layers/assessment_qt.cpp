// Before every assessment widget test: the layers the set-up dialogs stand on, with the child
// windows of the controls, and the set-up layer's own state, at their start.
#include "assessment/AssessmentState.h"
#include "controls/ControlsState.h"
#include "controls/qt/KBaseForms.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "setup/PeopleState.h"
#include "support/TestEnv.h"
#include "sync/SyncState.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetControlsState();
    korva::ResetChildWindowState();
    korva::ResetSyncState();
    korva::ResetPeopleState();
    korva::ResetAssessmentState();
}
