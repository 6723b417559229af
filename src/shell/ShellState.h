#pragma once
// The shell's process-wide state in one place: the display data of the main grid and its level
// totals, the hidden command-line switch words, the application title of the single-instance
// family and the paths tests point elsewhere. (The workspace, its commands and services belong
// to the main window, not to the process.)

namespace korva {

// Puts all of it back to its start state.
void resetShellState();

} // namespace korva
