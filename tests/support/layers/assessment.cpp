// Before every assessment test: the model, the change tracking and the set-up layer the
// editors stand on, at their start.
#include "assessment/AssessmentState.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "setup/PeopleState.h"
#include "support/TestEnv.h"
#include "sync/SyncState.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetSyncState();
    korva::ResetPeopleState();
    korva::ResetAssessmentState();
}
