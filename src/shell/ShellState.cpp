#include "shell/ShellState.h"

#include <string>

#include "shell/CommandLine.h"
#include "shell/DisplayData.h"
#include "shell/MemoryCheck.h"
#include "shell/RecomputeLevels.h"
#include "shell/SingleInstance.h"

namespace korva {

void ResetShellState() {
    ResetDisplayData();
    gGlobalLevelCounts = {};
    ResetHiddenSwitchWords();
    SetApplicationTitle(std::string(kDefaultApplicationTitle));
    SetSingleInstanceFolderForTests({});
    SetMemInfoPathForTests({});
}

} // namespace korva
