#pragma once
// Files, folders and questions to the platform: folder names, temporary file names, the backup
// copy made before a file is saved again, plain text files and text blocks inside the
// program's binary files, a few system queries and the timing log of the server exchange.
//
// Paths are native byte strings, folders end with '/'. Call from the user-interface thread.
#include "platform/FileSystem.h"
#include "platform/Registry.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korva {

// An input/output failure of a routine that reports errors by raising.
class EInOutError : public std::runtime_error {
public:
    EInOutError(const std::string& message, int errorCode)
        : std::runtime_error(message), errorCode_(errorCode) {}
    // The errno value behind the failure (0 when there was none, as at an unexpected end).
    int errorCode() const { return errorCode_; }

private:
    int errorCode_;
};

// --- Folders and file names -------------------------------------------------------------------

// `path` with a trailing '/'; unchanged when empty or when it already ends with one.
std::string AddBackslash(std::string_view path);
// Folder of the running program, with a trailing '/'.
std::string ProgramFolder();
// The folder of a shell special-folder number (CSIDL) on this desktop: desktop (0, 0x10),
// documents (5), music (0x0D), videos (0x0E), application data (0x1A), local application data
// (0x1C), pictures (0x27), the user's home (0x28). Empty for numbers without a folder here.
// No trailing '/'.
std::string SpecialFolderPath(int32_t folderId);
// The program's temporary folder, with a trailing '/': a folder of this user under the system's
// temporary folder that only this user can open (made on first use). Temporary files never lie
// directly in a shared folder under a predictable name.
std::string UserTempFolder();
// A new file in UserTempFolder named `prefix`, eight upper-case hexadecimal digits and ".tmp";
// the number starts at TicksSinceMidnight() + 1 and counts up until a name is free. The file is
// created empty and exclusively, so the name is this caller's; the caller writes or removes it.
std::string NewTempFileName(std::string_view prefix);

// The name MakeBackupFile moves a file to: "~" inserted after the last "." of the file name
// ("plan.K4e" gives "plan.~K4e"); a name without a dot gets "~" at its end. Dots in folder
// names do not count.
std::string backupFileName(std::string_view path);
// Moves the file at `path` to its backup name, so that the caller can write the file anew.
// An old backup is first moved to the trash (RecycleFile). When that fails the error box
// "Unable to delete old backup file!" / "A new backup will not be created." is shown (OK), the
// file keeps its name and the result is false. A missing file raises EInOutError before
// anything is touched; a failed rename raises EInOutError too.
bool MakeBackupFile(const std::string& path);
// Clears the backup name of `path` for a new backup as MakeBackupFile does (an old backup goes
// to the trash, or the error box is shown and the result is false); the caller's write then
// renames the file.
bool freeBackupName(const platform::NativePath& path);
// Moves an existing file to the desktop's trash through the installed trash handler; false when
// the file does not exist, no handler is installed or the handler fails.
bool RecycleFile(const std::string& path);
// The handler that moves a file to the trash (the Qt part installs one); empty removes it.
void setRecycleFileHandler(std::function<bool(const std::string& path)> handler);
// Adds the file to the desktop's list of recently used documents
// ($XDG_DATA_HOME/recently-used.xbel); a list it cannot read safely is left alone.
void AddToRecentDocuments(const std::string& path);

// --- Text files and text blocks ---------------------------------------------------------------
// `file` is an open file with its position; reading and writing go in pieces of at most
// 8,192 bytes from there and move the position on.

// Writes the bytes of `text`, without a length. Raises EInOutError on failure.
void WriteTextBlock(platform::FileCursor* file, std::string_view text);
// Reads `count` bytes into `text`. A read error or the end of the file ends the reading quietly;
// `text` then holds the bytes read before it.
void ReadTextBlock(platform::FileCursor* file, std::string& text, int32_t count);
// Writes the length of `text` as a 32-bit little-endian integer, then its bytes. Raises
// EInOutError on failure or for a text too long for the length field.
void WriteCountedText(platform::FileCursor* file, std::string_view text);
// Reads a 32-bit little-endian length and that many bytes; a length below 1 gives an empty
// text. Raises EInOutError when the file ends early or cannot be read.
void ReadCountedText(platform::FileCursor* file, std::string& text);
// Reads up to `count` bytes into `text` and sets `bytesRead` to the number read; stops after the
// first piece that came back short (the end of the file). Raises EInOutError on a read error.
void ReadTextBlockCounted(platform::FileCursor* file, std::string& text, int32_t count,
                          int32_t& bytesRead);
// Replaces the file with the bytes of `text` (whole or not at all); true. Raises EInOutError.
bool SaveTextFile(std::string_view text, const std::string& fileName);
// The whole file; empty when it cannot be opened or read.
std::string LoadTextFile(const std::string& fileName);

// --- Platform questions -----------------------------------------------------------------------

// A string value of the program's registry; empty when the key or value is missing or is not a
// string.
std::string ReadRegistryText(platform::Hive root, std::string_view keyPath,
                             std::string_view valueName);
// Callers choose the newer platform paths with this; every platform this program runs on has
// them.
inline bool IsWin2000OrLater() {
    return true;
}

// --- Timing log -------------------------------------------------------------------------------
// Measures the steps of the server exchange: up to 64 marks after a starting point, each with
// a caption, read from a high-resolution counter.

void ResetTimingLog();
// Adds a mark; once 64 marks are logged, each further mark replaces the last one.
void AddTimingMark(std::string_view caption);
// One line "n: ms  caption" per mark (ms from the previous mark, "%7.2f"), each ended by CR LF.
std::string FormatTimingLog();
// Sets the counter's ticks per millisecond from its stated frequency, or by measuring for one
// second when `measure` is true or the frequency is unknown.
void CalibrateTimer(bool measure);
// Ticks per second of the counter as the platform states it; 0 when unknown.
uint64_t CpuHzFromRegistry();
// Ticks per second of the counter measured over one second (busy wait).
uint64_t MeasureTicksPerSecond();
// The counter: nanoseconds of the monotonic clock.
uint64_t ReadTimeStampCounter();
// Replaces the counter (tests); an empty function restores the real one.
void setTimeStampCounterForTests(std::function<uint64_t()> counter);

} // namespace korva
