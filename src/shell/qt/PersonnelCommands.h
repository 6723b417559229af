#pragma once
// The personnel command of the main window and the rights service of the element set-up:
// "Add/Edit &Personnel" opens the personnel list of the current element for a user who may
// edit it (an administrator on a server element, a master or an extract; anybody on a local
// element file), and the workspace asks the set-up part's administrator rule.
#include <string_view>

namespace korva {

class Workspace;

// Registers the command (command::kEditPersonnel) with its rule and handler, provides the
// services "setup.currentUserIsAdmin" and "setup.editPersonnel" (the baselining hub's button,
// which meets the same rights check inside EditPersonnel) and installs the personnel record dialog
// as the program's record editor.
void RegisterPersonnelCommands(Workspace& workspace);
// Takes the handler and the services away again.
void UnregisterPersonnelCommands(Workspace& workspace);

} // namespace korva
