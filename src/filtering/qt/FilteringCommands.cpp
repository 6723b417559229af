#include "filtering/qt/FilteringCommands.h"

#include <string>

#include "filtering/FilterDialogState.h"
#include "filtering/qt/FilterForm.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/UteqText.h"
#include "registry/Workspace.h"

namespace korva {

bool EditProgramFilter(Workspace& workspace, uint8_t kind, int32_t index) {
    TFilter* filter = ProgramFilter(kind, index);
    if (filter == nullptr) return false;
    if (!ShowFilterDialog(*filter, kind, index)) return false;
    workspace.refresh(true);
    return true;
}

void RegisterFiltering(Workspace& workspace) {
    CommandRegistry& commands = workspace.commands();
    commands.setHandler(command::kFilter,
                        [&workspace] { EditProgramFilter(workspace, fmPrimary, -1); });
    commands.setHandler(command::kHighlightFilter,
                        [&workspace] { EditProgramFilter(workspace, fmHighlight, -1); });
    commands.setHandler(command::kResetFilters, [&workspace] {
        ResetProgramFilters();
        workspace.refresh(true);
    });
    commands.setHandler(command::kAdditionalFiltersHelp, [] { ShowHelp("Additional Filters"); });
    EnsureAdditionalFilters();
    for (int32_t k = 0; k < addlFilterCount; ++k) {
        commands.add(
            {.id = command::AdditionalFilterCommandId(k),
             .caption = "Edit " + OrdinalText(k + 2) + " Filter",
             .handler = [&workspace, k] { EditProgramFilter(workspace, fmAdditional, k); }});
    }
}

} // namespace korva
