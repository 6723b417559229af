#pragma once
// The report commands of the main window: each opens the Print Report dialog of its report
// after a refresh with recomputation. Reports not built yet keep their commands without a
// handler, so they show disabled.
namespace korva {

class Workspace;

// Gives the built reports' commands their handlers and lets the reports ask the workspace for
// the current element and the display's classification state.
void RegisterReportCommands(Workspace& workspace);
// Takes the handlers and the questions back (the workspace outlives the window in tests).
void UnregisterReportCommands(Workspace& workspace);

} // namespace korva
