// Before every filtering widget test: the layers the filtering stands on, the filtering at its
// start state and no filter form.
#include "controls/ControlsState.h"
#include "filtering/FilterApply.h"
#include "filtering/qt/FilterForm.h"
#include "model/ModelState.h"
#include "platform/PlatformState.h"
#include "support/TestEnv.h"

void testenv::resetLayers() {
    korva::ReleaseFilterForm();
    korva::setFilterFileChooser(nullptr);
    platform::resetPlatformState();
    korva::ResetModelState();
    korva::ResetControlsState();
    korva::ResetFilteringState();
}
