#pragma once
// The report commands of the main window: the five print commands, their five export twins and
// the five print tool buttons. Each opens the Print Report dialog of its report after a refresh
// with recomputation; a print tool button then opens the dialog with the destination last chosen
// there. Reports not built yet keep their commands without a handler, so they show disabled.
namespace korva {

class Workspace;
struct CommandMapState;

// Gives the built reports' commands their handlers and lets the reports ask the workspace for
// the current element and the display's classification state. `map` holds the print buttons'
// destinations (none: the buttons always print).
void RegisterReportCommands(Workspace& workspace, CommandMapState* map = nullptr);
// Takes the handlers and the questions back (the workspace outlives the window in tests).
void UnregisterReportCommands(Workspace& workspace);

} // namespace korva
