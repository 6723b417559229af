#include "filtering/qt/FilteringCommands.h"

#include <string>

#include "filtering/FilterDialogState.h"
#include "filtering/qt/FilterForm.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/UteqText.h"
#include "registry/Workspace.h"

namespace korva {

bool editProgramFilter(Workspace& workspace, uint8_t kind, int32_t index) {
    TFilter* filter = programFilter(kind, index);
    if (filter == nullptr) return false;
    if (!ShowFilterDialog(*filter, kind, index)) return false;
    workspace.refreshAfterFilterChange(kind);
    return true;
}

void registerFiltering(Workspace& workspace) {
    CommandRegistry& commands = workspace.commands();
    commands.setHandler(command::kFilter,
                        [&workspace] { editProgramFilter(workspace, fmPrimary, -1); });
    commands.setHandler(command::kHighlightFilter,
                        [&workspace] { editProgramFilter(workspace, fmHighlight, -1); });
    commands.setHandler(command::kResetFilters, [&workspace] {
        resetProgramFilters();
        workspace.refresh(true);
    });
    commands.setHandler(command::kAdditionalFiltersHelp, [] { ShowHelp("Additional Filters"); });
    ensureAdditionalFilters();
    for (int32_t k = 0; k < addlFilterCount; ++k) {
        commands.add(
            {.id = command::additionalFilterCommandId(k),
             .caption = "Edit " + OrdinalText(k + 2) + " Filter",
             .handler = [&workspace, k] { editProgramFilter(workspace, fmAdditional, k); }});
    }
}

} // namespace korva
