#pragma once
// The update commands of Korva4's main window: Help > Check for KORVA Updates, the test mode's
// TEST button, the silent check at the first activation, and the updater started at the end
// of the program when an update waits.
#include <functional>
#include <string>

class QWidget;

namespace korva {

class Workspace;

// What the commands need of the program that shows them.
struct UpdateCommandHost {
    std::string programName{};        // in the menu item's caption
    std::function<bool()> testMode{}; // the TEST button is shown in the test mode only
    QWidget* mainWindow = nullptr;    // closed for the restart after an update was installed
};

// Registers the two commands and provides the start-up check (service::kCheckForUpdates). The
// update description file is looked for here and again whenever a check runs: without it the
// commands stay disabled until the program restarts. Each registration keeps its own state,
// which goes with unregisterUpdate.
void registerUpdate(Workspace& workspace, UpdateCommandHost host);
void unregisterUpdate(Workspace& workspace);

} // namespace korva
