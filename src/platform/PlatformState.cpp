#include "platform/PlatformState.h"

#include "platform/Clock.h"
#include "platform/LayerReset.h"
#include "platform/LoadableModule.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"

namespace platform {

void resetPlatformState() {
    resetClockAndRandom();
    setProgramFolderForTests({});
    resetRegistryForTests();
    setUi(nullptr);
    setModuleUnavailableForTests({});
}

} // namespace platform

KORVA_REGISTER_LAYER_RESET(platform_core, platform::Layer::Platform, platform::LayerPart::Core,
                           platform::resetPlatformState);
