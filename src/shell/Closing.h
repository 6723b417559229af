#pragma once
// How open elements leave the program: the Close Element command, the main window's close query
// (which remembers the open files and closes every element, offering to save each) and the
// per-user settings written when the program ends.
#include <string>
#include <string_view>

#include "shell/GridCommands.h" // command::kCloseElement

namespace korva {

class TRegVariables;
class MainWorkspace;

// The setting lastOpenFiles for what is open now: the system file name followed by "|", or
// every open element's file name followed by "|" (elements without a file name left out).
std::string lastOpenFilesText(const MainWorkspace& workspace);

// Close Element: with no element open it triggers Exit.
void closeCurrentElement(MainWorkspace& workspace);

// The close query: true when the window may close (after an emergency halt or with no element
// open at once; otherwise once every element was closed, each offered for saving). False keeps
// the program running.
bool CloseQuery(MainWorkspace& workspace);

// suppressedWarnings as it is written at the end: 19 characters, "*" for a silenced warning.
std::string suppressedWarningsText();

// The per-user settings written at the end (only when settings are saved): the report options,
// suppressedWarnings, then both settings stores. False when a store could not be written; the
// user is then told once why, before the program ends.
bool saveSettingsAtClose(TRegVariables& regVar, TRegVariables& regVar2);
// The cause in a store's save error (what the system said), without the store's own sentence.
std::string saveFailureCause(const std::string& error);

// Registers Close Element and the close query service (kCloseQuery).
void registerClosing(MainWorkspace& workspace);
void unregisterClosing(MainWorkspace& workspace);

} // namespace korva
