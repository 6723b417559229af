// Before every widget test of the knowledge base and set-up: the layers they stand on, with
// the child windows, at their start state.
#include "controls/ControlsState.h"
#include "controls/qt/KBaseForms.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "support/TestEnv.h"
#include "sync/SyncState.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetSyncState();
    korva::ResetControlsState();
    korva::ResetChildWindowState();
}
