// Before every knowledge-base and set-up test: the layers the set-up code stands on at their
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
