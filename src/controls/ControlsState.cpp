/*
 * Returns the state that the controls share across the process to its starting values, and
 * registers that reset for the core part of the controls layer.
 */
#include "controls/ControlsState.h"

#include "controls/FormPlacement.h"
#include "controls/OptWarning.h"
#include "controls/SpellText.h"
#include "platform/LayerReset.h"

namespace korva {

void resetControlsState() {
    setOptionalWarningUi(nullptr);
    gRunWarningFlags = {};
    resetSharedSpellChecker();
    setStartupShowCommand(swShowNormal);
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(controls_core, platform::Layer::Controls, platform::LayerPart::Core,
                           korva::resetControlsState);
