#pragma once
// The process-wide state of the shell's windows: how an emergency halt ends the process and the
// application style the program's start wraps (shell/qt/DeferredIcons.h).

namespace korva {

// Puts both back to their start: a halt ends the process, and a style wrapped by an earlier
// start gives way to a plain instance of the style it wraps.
void resetShellQtState();

} // namespace korva
