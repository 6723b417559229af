#pragma once
// The check of a name the user gave for a file to be written on the user's behalf (a report,
// an export, a saved settings file), made before anything is asked or written: a symbolic link
// at the name is never written through, whoever planted it, and what is there is said, so that
// the user can choose another name.
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

namespace platform {

// True when a file may be written at `target`; otherwise the reason ("... is a link to ...",
// "... is not a file.") has been shown in a warning box.
bool saveTargetAllowed(const NativePath& target);

// The options of such a write: the name itself is replaced, never a file a link there leads to.
inline WriteOptions userFileWrite() {
    WriteOptions options;
    options.followLinks = false;
    return options;
}

} // namespace platform
