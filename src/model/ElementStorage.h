#pragma once
// The life of an element on disk: creating the empty element, opening an element file (and
// holding it open while the element is open), reading it (header checks, the classified
// refusal, the security-key dialogue, the hand-over of previous-version files, the linking of
// the records), writing it, saving it back with a backup copy, saving a copy under another
// name, and closing the element.
//
// Files are written whole or not at all: the new file is written completely to a temporary
// file in the same folder and flushed to disk; only then is the old file renamed to its backup
// name (when a backup is wanted) and the new one moved into place. A failure at any step leaves
// the previous file, or its backup copy, intact.
//
// A writable element holds an advisory write lock on its file, which a second copy of the
// program respects: it opens such a file read-only. Read-only elements lock nothing.
#include "model/Element.h"
#include "model/ScrambleStream.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korva {

// Result codes of the readers.
inline constexpr int32_t kLoadOk = 0;
inline constexpr int32_t kLoadFailed = 1;          // cannot open, damaged, key prompt cancelled
inline constexpr int32_t kLoadForeign = 2;         // not ours, version below 8, other file type
inline constexpr int32_t kLoadMissing = 4;         // the file does not exist
inline constexpr int32_t kLoadRefused = 6;         // classified, or the key was given up on
inline constexpr int32_t kLoadCancelled = 7;       // cancelled at the previous-version question
inline constexpr int32_t kLoadPreviousVersion = 8; // "KORVA 3" (ReadElementStream only)

// No element reaches this size: every record at its capacity (groups of categories, items and
// questions, persons, milestones) with an average of 4 KiB of texts each. A larger file is
// refused as damaged without being read.
inline constexpr int64_t kMaxElementFileSize =
    int64_t(kGroupCount) * (kMaxCategories + kMaxItems) * 4096 +
    int64_t(kMaxQuestions + kMaxPersonnel + kMaxMilestoneSlots) * 4096 + kElementHeaderSize;

// WriteElementStream mode bit: a copy, the element's modified flag stays.
inline constexpr uint16_t kWriteCopy = 1;

// Set by the main window's emergency halt: closing then reports no errors.
extern bool gEmergencyHalt;

// Converts a previous-version file (already checked to be one) into the element, reading it
// from the stream. Installed by the previous-version converter; without one such files are
// refused as foreign (result 2).
using PreviousVersionConverter = std::function<int32_t(TElement& element, TElementStream& stream)>;
extern PreviousVersionConverter ConvertV3ElementHook;

// The last security key the user confirmed in this run (empty when none); the previous-version
// converter tries it before it asks. Held in memory only.
const std::string& lastSecurityKey();
// Remembers the key the user just confirmed (the previous-version converter's).
void setLastSecurityKey(std::string key);

// A new element: initialised, with a zero-filled key copy and 32 empty milestone slots.
std::unique_ptr<TElement> CreateElement();

// Loads the file and appends the element to the list of open elements. Results as
// LoadElement; a full list gives 1 after the list's message, the element closed again.
int32_t OpenElementFile(const platform::NativePath& path);

// Creates an element, names its file `path` and opens it. On 0 an extract's current user is
// the person it was written for. On any result but 0 and 8 `element` is empty.
int32_t LoadElement(std::unique_ptr<TElement>& element, const platform::NativePath& path);

// Opens the file (writable when possible, else read-only) and reads it into `element`,
// creating the element when it is empty. A previous-version file is converted (when it was
// converted before, the user chooses between converting again and opening the newer file).
// On any result but 0 `element` is empty.
int32_t OpenElementPath(std::unique_ptr<TElement>& element, const platform::NativePath& path);

// Reads a whole element from the stream into `element`. The header is checked first, and a
// stream larger than kMaxElementFileSize is refused as damaged before it is read. Result 8
// leaves the element with its header read, for the converter; every other result but 0
// releases it.
int32_t ReadElementStream(std::unique_ptr<TElement>& element, TElementStream& stream);

// Writes the whole element to the stream from position 0 (the stream is not cut). Updates the
// header for the write (update counter, new file key, demonstration date); unless `mode` has
// kWriteCopy the element is no longer modified. 0 written, 1 failed.
int32_t WriteElementStream(TElement& element, TElementStream& stream, uint16_t mode);

// Saves the element into its own file, keeping the previous file as its backup copy when the
// element is modified, `makeBackup` is set and it is not a server element. 0 saved; 1 not
// saved (the previous file is intact, LastElementFileError says why; the reason has been
// shown).
int32_t SaveElement(TElement& element, bool makeBackup);

// Writes the element into another file, the file already there becoming its backup copy.
// The element's own file, file name, open mode and modified flag do not change. False when
// nothing was written (LastElementFileError says why); a symbolic link to a file that does
// not exist is refused.
bool SaveElementCopy(TElement& element, const platform::NativePath& path);
// How a copy is written when the folder is not the user's own alone (the models folder).
struct CopyWriteOptions {
    // False: a symbolic link at the name is refused (LastElementFileError names it) and
    // never written through; the name itself is replaced.
    bool followLinks = true;
    // False: the file already there is replaced without becoming a backup copy.
    bool keepBackup = true;
};
bool SaveElementCopy(TElement& element, const platform::NativePath& path,
                     const CopyWriteOptions& options);

// Deletes the element's autosave file, closes its file and releases it; always 1. The element
// is not saved and not taken out of the list of open elements.
int32_t CloseElement(std::unique_ptr<TElement>& element);

// Deletes an autosave copy and the backup its later passes left beside it: once the copy is
// no longer wanted, neither holds anything anyone needs. A link or a file of another user at
// the backup's name is left alone.
void removeAutoSaveCopy(const platform::NativePath& path);

// Numbers the items of each group in category order (their `position`) and the questions of
// the templates visited (their `number`); returns the number of questions + 1.
int32_t RenumberElementItems(TElement& element);

// True when the file exists, its name ends with ".k4c" or it starts with "http://" (any case).
bool ReferenceExists(const std::string& path);

// The plain error box of the element files.
void ShowError(std::string_view text);

// Creates the folder "KORVA" in the user's temporary folder; failures are ignored.
void createStartupFolder();

// Why the last save, copy or open failed; empty after a success.
const std::string& lastElementFileError();
// What the file system said when the last SaveElement failed writing the file (success when
// the last one succeeded, or failed for another reason).
const platform::FsResult& lastElementWriteFailure();
void setLastElementFileError(std::string reason);

// Back to the state at program start (tests).
void resetElementStorageState();

} // namespace korva
