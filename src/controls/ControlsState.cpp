#include "controls/ControlsState.h"

#include "controls/FormPlacement.h"
#include "controls/OptWarning.h"
#include "controls/SpellText.h"

namespace korva {

void ResetControlsState() {
    setOptionalWarningUi(nullptr);
    gRunWarningFlags = {};
    ResetSharedSpellChecker();
    SetStartupShowCommand(swShowNormal);
}

} // namespace korva
