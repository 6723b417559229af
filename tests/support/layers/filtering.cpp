// Before every filtering test: the model it stands on and the filtering at their start state.
#include "filtering/FilterApply.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "support/TestEnv.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetFilteringState();
}
