/*
 * Connects the filter commands in the workspace's registry to the program's filters. The commands
 * that edit a filter differ in the kind and index they pass on and share one path: look up the
 * filter, run the dialog on it, refresh after Ok. The handlers hold the workspace by reference, so
 * it must outlive their registration.
 */
#include "filtering/qt/FilteringCommands.h"

#include <string>

#include "filtering/FilterDialogState.h"
#include "filtering/qt/FilterForm.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/UteqText.h"
#include "registry/WorkspaceApi.h"

namespace korva {

// The dialog gets the program's own filter, not a copy, and has already stored and applied the
// edited one when it returns true, so the refresh has to follow it. False means either that the
// user cancelled or that no filter exists for the kind and index.
bool editProgramFilter(Workspace& workspace, uint8_t kind, int32_t index) {
    TFilter* filter = programFilter(kind, index);
    if (filter == nullptr) return false;
    if (!ShowFilterDialog(workspace.openElements(), *filter, kind, index)) return false;
    workspace.refreshAfterFilterChange(kind);
    return true;
}

void registerFiltering(Workspace& workspace) {
    CommandRegistry& commands = workspace.commands();
    const auto elementCommands = [](const Workspace& w) { return w.elementCommandsEnabled(); };
    commands.add({.id = std::string(command::kFilter),
                  .caption = "&Filter Options",
                  .shortcut = "Ctrl+F",
                  .hint = "Filter Options",
                  .enabled = elementCommands,
                  .handler = [&workspace] { editProgramFilter(workspace, fmPrimary, -1); }});
    commands.add({.id = std::string(command::kHighlightFilter),
                  .caption = "&Highlight-Filter",
                  .shortcut = "Ctrl+Alt+F",
                  .hint = "Highlight Filter",
                  .enabled = elementCommands,
                  .handler = [&workspace] { editProgramFilter(workspace, fmHighlight, -1); }});
    commands.add({.id = std::string(command::kResetFilters),
                  .caption = "Clear (Reset) Filters",
                  .enabled = elementCommands,
                  .handler = [&workspace] {
                      resetProgramFilters(workspace.openElements());
                      workspace.refresh(true);
                  }});
    commands.add({.id = std::string(command::kAdditionalFiltersHelp),
                  .caption = "&Help (About Additional Filters)",
                  .handler = [] { ShowHelp("Additional Filters"); }});
    ensureAdditionalFilters();
    for (int32_t k = 0; k < addlFilterCount; ++k) {
        // The primary filter counts as the first, so additional filter 0 takes the ordinal of 2.
        // The handler captures k by value because it runs long after the loop variable is gone.
        commands.add(
            {.id = command::additionalFilterCommandId(k),
             .caption = "Edit " + OrdinalText(k + 2) + " Filter",
             .handler = [&workspace, k] { editProgramFilter(workspace, fmAdditional, k); }});
    }
}

void unregisterFiltering(Workspace& workspace) {
    CommandRegistry& commands = workspace.commands();
    // The additional commands are probed from index 0 up to the first one missing, which works
    // because they were registered without gaps.
    for (const std::string_view id : {command::kFilter, command::kHighlightFilter,
                                      command::kResetFilters, command::kAdditionalFiltersHelp})
        commands.remove(id);
    // As many as were registered: the count may have changed with the settings since.
    for (int32_t k = 0; commands.find(command::additionalFilterCommandId(k)) != nullptr; ++k)
        commands.remove(command::additionalFilterCommandId(k));
}

} // namespace korva
