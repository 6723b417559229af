// Before every platform test: the platform layer at its start state.
#include "platform/PlatformState.h"
#include "support/TestEnv.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
}
