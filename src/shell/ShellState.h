#pragma once
// The shell's process-wide state in one place: the display data of the main grid and its level
// totals, the element set-up services, the hidden command-line switch words, the application
// title of the single-instance family and the paths tests point elsewhere.

namespace korva {

// Puts all of it back to its start state.
void ResetShellState();

} // namespace korva
