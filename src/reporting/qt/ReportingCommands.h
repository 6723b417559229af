#pragma once
// The report commands: the five print commands and their five export twins. Each opens the
// Print Report dialog of its report after a refresh with recomputation, and tells the main
// window (service reports.dialogClosed) where the dialog sent the report, so that its print
// tool button opens the dialog with that destination next. Reports not built yet keep their
// commands without a handler, so they show disabled; so do the export twins that write
// presentations, which wait for the presentation export.
namespace korva {

class Workspace;

// Gives the built reports' commands their handlers, provides the risk worksheet's preview, and
// lets the reports ask the workspace for the current element and the display's classification
// state. Called once at start-up.
void registerReporting(Workspace& workspace);
// Takes the handlers and the questions back (the workspace outlives the window in tests).
void unregisterReporting(Workspace& workspace);

} // namespace korva
