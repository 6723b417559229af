#pragma once
// The update commands of Korva4's main window: Help > Check for KORVA Updates, the test mode's
// TEST button, the silent check at the first activation, and the updater started at the end
// of the program when an update waits.
namespace korva {

class Workspace;

// Gives the commands their handlers and provides the start-up check (service::kCheckForUpdates).
void registerUpdate(Workspace& workspace);
void unregisterUpdate(Workspace& workspace);

// The state of the commands (tests): the command was disabled for good, a check runs, an
// update waits for the program's end.
struct UpdateCommandState {
    bool unavailable = false;
    bool running = false;
    bool pending = false;
};
UpdateCommandState& updateCommandState();
void resetUpdateCommands();

} // namespace korva
