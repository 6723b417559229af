// Before every change-tracking test: the model it stands on and the change tracking at their
// start state.
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "support/TestEnv.h"
#include "sync/SyncState.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetSyncState();
}
