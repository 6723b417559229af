#pragma once
// The handlers of the main window's own dialog commands: the Display Options dialog and what
// follows it, the help commands (on-line help, help graphics, keyboard help, tips, About), the
// risk worksheet, Baselining around the baselining hub, the Tools menu's filter reset, the edit
// commands of the text editors, and the small aids of the test mode and the version panel.
namespace korva {

class Tmain;

void registerMainWindowCommands(Tmain& window);
void unregisterMainWindowCommands(Tmain& window);

// Display Options/User Preferences, then applying what changed.
void displayOptionsCommand(Tmain& window);
// The spelling and colour preferences (also at the window's first activation).
void ApplyDisplayPreferences(Tmain& window, bool repaint);

} // namespace korva
