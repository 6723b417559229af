// Before every model test: the platform and the model at their start state.
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "support/TestEnv.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
}
