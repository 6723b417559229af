#pragma once
// The system file (".ksf"): a list of element files that are opened together. An 88-byte
// header, then one 128-byte entry per element file; numbers little-endian, texts a length byte
// followed by the characters (Windows-1252), the rest of the field zero:
//
//   0  system name (length + up to 32)    33  signature "Korva 3" (length + up to 7)
//   41 23 zero bytes    64 3    65 1    66 length 12 + "< >" and nine blanks    79 4 zero bytes
//   83 number of entries (0 .. 255)       84 offset of the first entry (32 bits): 88
//   88 entries: the full path of an element file, length + up to 127 characters
//
// Reading uses only the entry count and the entry offset, and checks both, and every entry,
// against the file: a damaged file gives a reason and no entries at all.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativePath.h"

namespace korva {

inline constexpr int32_t kSystemHeaderSize = 88;
inline constexpr int32_t kSystemEntrySize = 128;
inline constexpr int32_t kSystemEntryOffset = 88;
inline constexpr size_t kSystemNameCapacity = 32;
inline constexpr size_t kSystemEntryCapacity = 127;

// What reading found. `entries` holds the stored paths (Windows-1252, possibly with "\"),
// empty entries included, in file order.
struct TSystemFileContents {
    int32_t entryCount = 0;
    std::vector<std::string> entries;
};

// Reads a system file from `header` (its first bytes, at least 88 for a sound file) and asks
// `readAt(offset, length)` for the entry block, which it checks against `fileSize` first.
// Returns true with the contents; false with the reason in `reason` (nothing in `contents`).
using TSystemFileReadAt = std::function<std::string(uint32_t offset, uint32_t length)>;
bool readSystemFile(std::string_view header, int64_t fileSize, const TSystemFileReadAt& readAt,
                    TSystemFileContents& contents, std::string& reason);
// The same over a whole file image in memory.
bool readSystemFileImage(std::string_view image, TSystemFileContents& contents,
                         std::string& reason);

// The image of a system file named `systemName` (file name without folder) listing `paths`.
// False (image untouched) when the name is longer than 32 characters, a path longer than 127
// or there are more than 255 paths.
bool encodeSystemFile(std::string_view systemName, const std::vector<std::string>& paths,
                      std::string& image);

// How the system file was opened.
enum class TSystemOpenResult {
    Opened,     // read; `readOnly` says whether the file may be written
    CannotOpen, // neither for writing nor for reading
    Damaged,    // read, but not a sound system file (`reason` says why)
};

// Opens the file at `path` (native), tests whether it may be written without writing to it,
// and reads it. Only the header and the entry block are read.
TSystemOpenResult loadSystemFile(const platform::NativePath& path, TSystemFileContents& contents,
                                 bool& readOnly, std::string& reason);

// The message for a damaged system file; the name is converted for it (platform/PathText.h).
std::string damagedSystemFileMessage(std::string_view path, const std::string& reason);
inline std::string damagedSystemFileMessage(const platform::NativePath& path,
                                            const std::string& reason) {
    return damagedSystemFileMessage(std::string_view(path.bytes()), reason);
}

// The native paths of the entries to open, in order: empty entries are left out; an entry
// naming no existing file is looked for in the system file's own folder under its file name
// (the last part after "\" or "/"; the folder's names compared without regard to case when no
// name matches exactly), and is left out when it is not there either.
std::vector<platform::NativePath> resolveSystemEntries(const std::vector<std::string>& entries,
                                                       const platform::NativePath& systemPath);

// The file name without folder and without its extension, as text for the window title: the
// name converted (platform/PathText.h), then cut to 32 characters.
std::string systemDisplayName(const platform::NativePath& path);

} // namespace korva
