#pragma once
// The offline-work commands of the main window: Create Extract-files and Merge Extract-files,
// and the merge of extract files dropped on a master element.
namespace korva {

class Workspace;

// Registers both commands with their captions, rules and handlers, and provides the drop
// service (service::kDropExtractsForMerge). Called once at start-up.
void registerSync(Workspace& workspace);
// Takes the handlers and the service back (the workspace outlives the window in tests).
void unregisterSync(Workspace& workspace);

} // namespace korva
