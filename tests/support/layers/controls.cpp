// Before every controls test: the layers the controls stand on and the controls at their
// start state.
#include "controls/ControlsState.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "support/TestEnv.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetControlsState();
}
