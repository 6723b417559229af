#pragma once
// The report commands: the five print commands and their five export twins. Each opens the
// Print Report dialog of its report after a refresh with recomputation, and tells the main
// window (service reports.dialogClosed) where the dialog sent the report, so that its print
// tool button opens the dialog with that destination next. The commands wait for the element
// commands and for the main window's word that reports of their kind can be made (a printer, the
// Detailed Report's layout files).
namespace korva {

class Workspace;

// Registers the report commands (captions from the report names of the settings, read by
// then), provides the risk worksheet's preview and the graphical reports' impact type, and lets
// the reports ask the workspace for the current element and the display's classification state.
// Called once at start-up.
void registerReporting(Workspace& workspace);
// Takes the commands and the services back (the workspace outlives the window in tests).
void unregisterReporting(Workspace& workspace);

} // namespace korva
