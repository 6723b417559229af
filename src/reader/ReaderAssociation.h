#pragma once
// Registers this copy of the reader as the opener of handbooks (".hb4") with the desktop: a
// shared-mime-info package naming the handbook's MIME type and a desktop entry for the reader,
// both under the user's data folder ($XDG_DATA_HOME). No file goes into a system folder.
#include "platform/NativePath.h"

#include <functional>
#include <string>
#include <vector>

namespace reader {

inline constexpr const char* kHandbookExtension = ".hb4";
inline constexpr const char* kHandbookFileType = "Veltrum.HandBook4.File";
inline constexpr const char* kHandbookDescription = "Veltrum HandBook (4) File";
inline constexpr const char* kReaderDesktopFile = "veltrum.desktop";

// "application/x-veltrum.handbook4.file".
std::string handbookMimeType();
std::string handbookMimePackage();
// The desktop entry starting `programPath` on the file opened.
std::string readerDesktopEntry(const platform::NativePath& programPath);

// Writes the package, the desktop entry and (when given) the icon under `dataHome`; false when
// a file could not be written or the program path is unusable.
bool registerHandbookAssociation(const platform::NativePath& dataHome,
                                 const platform::NativePath& programPath,
                                 const platform::NativePath& iconFile);

// The desktop tools run after a registration, each with its arguments (never through a shell).
std::vector<std::vector<std::string>> associationToolRuns(const std::string& dataHome);

inline constexpr const char* kCaptureAssociationQuestion =
    "This option tells the desktop to open handbook (*.HB4) files with this copy of\r"
    "Veltrum when you open them from a file manager.\r"
    "The installation normally takes care of this, so it should not be needed;\r"
    "you may need it, however, if:\r\r"
    "    - you are running Veltrum from a network\r"
    "    - you have moved your program files to another drive or folder, or\r"
    "    - you have upgraded your software by hand\r\r"
    "Do you want to continue?";
inline constexpr const char* kAssociationCaptured =
    "File Association Captured!\r\rThe new file association should work immediately;   the new "
    "icon\rmay not show up until you log in again.";
inline constexpr const char* kAssociationFailed = "Unable to capture file association.";

} // namespace reader
