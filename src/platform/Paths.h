#pragma once
// Where the program finds its files: its own folder, the temporary folder and the user's
// configuration and data folders. Every folder is returned with a trailing '/', so callers
// append a file name directly.
#include <string>
#include <string_view>

namespace platform {

// Folder of the running executable, with a trailing '/'.
std::string programFolder();

// Makes programFolder() answer `folder` (a trailing '/' is added when missing); an empty
// string restores the real folder of the executable.
void setProgramFolderForTests(std::string folder);

// $TMPDIR when it is set and names a folder, else "/tmp"; with a trailing '/'.
std::string tempFolder();

// $XDG_CONFIG_HOME (when absolute) or ~/.config; with a trailing '/'.
std::string userConfigFolder();

// $XDG_DATA_HOME (when absolute) or ~/.local/share; with a trailing '/'.
std::string userDataFolder();

// $XDG_STATE_HOME (when absolute) or ~/.local/state; with a trailing '/'.
std::string userStateFolder();

// Full path of the file in the program folder whose name equals `name` ignoring letter case
// ("KORVA4.INI" finds korva4.ini). An exact match wins over other spellings. "" when none.
std::string findProgramFile(std::string_view name);

// Paths read from files may use the Windows separator: every '\' becomes '/'.
std::string toNativePath(std::string_view path);

} // namespace platform
