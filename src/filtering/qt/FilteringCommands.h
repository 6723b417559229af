#pragma once
// The main window's filter commands: Filter Options, Highlight-Filter, one command per
// additional filter, Clear (Reset) Filters and the help on additional filters. Each filter
// command opens the filter dialog on its filter and, when the user confirms, refreshes the
// display once with recomputation.
#include <cstdint>

namespace korva {

class Workspace;

// Registers the filter commands in the workspace's registry (the additional filters' commands
// as many as addlFilterCount); the three that change the display wait for the element commands.
void registerFiltering(Workspace& workspace);
// Takes them away again.
void unregisterFiltering(Workspace& workspace);

// Opens the filter dialog on the program's filter of that kind (additional filter `index` for
// kind 3); true, after one refresh of the display, when the user confirmed.
bool editProgramFilter(Workspace& workspace, uint8_t kind, int32_t index);

} // namespace korva
