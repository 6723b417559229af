#pragma once
// The commands and services of element set-up: the personnel list, the user-rights rule, the
// baselining hub and the set-up dialogs it opens (element properties, notes, security
// information, milestone dates, knowledge models, risk matrices, weights), File > New Element
// and automated data entry.
namespace korva {

class Workspace;

// Registers them with the workspace's registries; called once at start-up.
void registerSetup(Workspace& workspace);
// Withdraws them (the command stays declared, unavailable).
void unregisterSetup(Workspace& workspace);

} // namespace korva
