#include "platform/PlatformState.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"

namespace platform {

void resetPlatformState() {
    resetClockAndRandom();
    setProgramFolderForTests({});
    resetRegistryForTests();
    setUi(nullptr);
}

} // namespace platform
