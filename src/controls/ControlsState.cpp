#include "controls/ControlsState.h"

#include "controls/FormPlacement.h"
#include "controls/OptWarning.h"

namespace korva {

void ResetControlsState() {
    setOptionalWarningUi(nullptr);
    SetStartupShowCommand(swShowNormal);
}

} // namespace korva
