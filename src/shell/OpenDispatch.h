#pragma once
// The rules of the open dispatcher that need no window: which names are system files, element
// files or neither, when a choice of names is refused as a whole, the messages for each result
// of opening an element, and how an element is expanded after opening.
//
// Names are native paths; message texts are Windows-1252, like every text shown to the user.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativePath.h"

namespace korva {

enum class TOpenKind {
    System,  // ".KSF"
    Element, // ".K4E", ".K4X", ".K4M", ".K4C", ".KEF", ".KSV4"
    Refused, // ".K4S": a system file type this version cannot read; said so, not ignored
    Skipped, // anything else
};

// The extension of the name's last part, from its last ".", trimmed and upper-cased; empty
// without one.
std::string fileExtension(std::string_view name);
TOpenKind openKindOf(std::string_view name);

// The result code for a file that is already open.
inline constexpr int32_t kOpenAlreadyOpen = -1;

inline constexpr const char* kMultipleSystemsMessage =
    "You can not open multiple KORVA System Files\rat the same time.  Please select only one.";
inline constexpr const char* kSystemWithOthersMessage =
    "You can not open KORVA System Files at the same time\ras other files.  Please open the "
    "System file first,\rthen open any additional Element files.";
inline constexpr const char* kOnlyFromMainDisplayMessage =
    "You can only open KORVA files from the main display.\rPlease close all other KORVA windows "
    "and try again.";
inline constexpr const char* kEmptySystemMessage = "This system does not have any elements in it!";

// The message that refuses the whole choice, empty when it may be opened: another window of
// the program is active (once the main window was first shown), or more than one system file,
// or a system file together with other files (both of the last two joined by an empty line).
std::string openFilesRefusal(const std::vector<platform::NativePath>& names, bool otherWindowActive,
                             bool firstShowOver);

// The messages below take a name as the system's bytes and are where it becomes text: each
// converts it once (platform/PathText.h), so a name that is not UTF-8 shows with '?' for its
// stray bytes and the rest readable. The overloads for a NativePath are the ones the shell
// calls.

// The name as the messages show it: every "%20" a blank, in Windows-1252.
std::string shownFileName(std::string_view name);
inline std::string shownFileName(const platform::NativePath& name) {
    return shownFileName(std::string_view(name.bytes()));
}

// "File <<name>> is already open."
std::string alreadyOpenMessage(std::string_view name);
inline std::string alreadyOpenMessage(const platform::NativePath& name) {
    return alreadyOpenMessage(std::string_view(name.bytes()));
}
// The message for a result of opening an element (codes 1 to 5); empty for the results that
// show nothing more (0, -1, 6 and above: the reader or the user has already spoken). For a
// file that could not be opened or is not an element file (1, 2) `reason`, the reader's
// account of what is wrong with it, follows on its own lines when there is one.
std::string openResultMessage(int32_t result, std::string_view name, std::string_view reason = {});
inline std::string openResultMessage(int32_t result, const platform::NativePath& name,
                                     std::string_view reason = {}) {
    return openResultMessage(result, std::string_view(name.bytes()), reason);
}
// The message for a ".K4s" file.
std::string refusedTypeMessage(std::string_view name);
inline std::string refusedTypeMessage(const platform::NativePath& name) {
    return refusedTypeMessage(std::string_view(name.bytes()));
}

// The read-only warning and the unread-notes question (element names are Windows-1252).
std::string readOnlyWarning(std::string_view elementName);
std::string unreadNotesQuestion(std::string_view elementName);

// True when the two names, trimmed, name the same file: they are equal, or both name existing
// files that are one and the same (a link, another spelling of the folder). Names that differ
// only in letter case are different files here.
bool sameElementFile(const platform::NativePath& a, const platform::NativePath& b);

// Index of the open element whose file name is `name` (SameElementFile), -1 when none.
int32_t openElementWithFileName(const platform::NativePath& name);

// An expansion setting (expandElements, expandSystems): 2 expanded, 1 collapsed, anything else
// as stored in the file. Returns the expanded state to give the element, or -1 to keep it.
int32_t expansionAfterOpen(int32_t setting);

// The names sorted alphabetically without regard to case.
std::vector<platform::NativePath> sortedFileNames(std::vector<platform::NativePath> names);

} // namespace korva
