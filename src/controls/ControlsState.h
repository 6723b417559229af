#pragma once
// The controls layer's process-wide state in one place: the installed box of the optional
// warnings and the show command the program was started with.

namespace korva {

// Puts all of it back to its start state: optional warnings shown through the message box
// (the run-only flags clear), the shared spell checker dropped (loaded again on first use),
// and the normal show command.
void resetControlsState();

} // namespace korva
