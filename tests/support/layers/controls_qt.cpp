// Before every controls widget test: the layers the controls stand on and the controls, with
// their child windows, at their start state.
#include "controls/ControlsState.h"
#include "controls/qt/KBaseForms.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "support/TestEnv.h"

void testenv::resetLayers() {
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetControlsState();
    korva::ResetChildWindowState();
}
