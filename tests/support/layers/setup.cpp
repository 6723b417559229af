// Before every set-up test: the model and the change tracking it stands on, and the set-up
// layer's own state, at their start.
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
}
