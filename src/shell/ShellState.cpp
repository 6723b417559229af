/*
 * Puts the shell's process-wide state back to its start values and registers that reset as the
 * core part of the Shell layer.
 */
#include "shell/ShellState.h"

#include <string>

#include "platform/LayerReset.h"
#include "shell/CommandLine.h"
#include "shell/DisplayData.h"
#include "shell/DisplayRefresh.h"
#include "shell/MemoryCheck.h"
#include "shell/RecomputeLevels.h"
#include "shell/SingleInstance.h"

namespace korva {

void resetShellState() {
    resetDisplayData();
    resetDisplayRefreshState();
    gGlobalLevelCounts = {};
    resetHiddenSwitchWords();
    // readStartupSettings replaces this title with ProgramCaption, so the default has to be put
    // back.
    setApplicationTitle(std::string(kDefaultApplicationTitle));
    setSingleInstanceFolderForTests({});
    setMemInfoPathForTests({});
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(shell_core, platform::Layer::Shell, platform::LayerPart::Core,
                           korva::resetShellState);
