/*
 * Calls the resets of the layer's process-wide state in turn and registers that function as the
 * Platform layer's Core part.
 */
#include "platform/PlatformState.h"

#include "platform/Clock.h"
#include "platform/JulianDay.h"
#include "platform/LayerReset.h"
#include "platform/LoadableModule.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "platform/WarningFlags.h"

namespace platform {

void resetPlatformState() {
    resetClockAndRandom();
    korva::resetDayState(); // after the clock, whose today it takes
    setProgramFolderForTests({});
    // The next registry() call builds a new one, which looks up its paths again without the folder
    // override.
    resetRegistryForTests();
    setUi(nullptr);
    setModuleUnavailableForTests({});
    korva::gWarningFlags.fill(false);
}

} // namespace platform

KORVA_REGISTER_LAYER_RESET(platform_core, platform::Layer::Platform, platform::LayerPart::Core,
                           platform::resetPlatformState);
