#pragma once
// Data files delivered after installation arrive as zip archives with the extension ".zvk" in
// the program folder. At start every such archive is unpacked, restoring the folders it
// stores, and then deleted.
//
// Archives come from outside, so every entry is checked before anything is written: its path
// must stay inside the target folder (no absolute path, no "..", no drive or backslash tricks),
// it must not be a symbolic link, and no folder or file on the way may be a symbolic link
// already. Sizes are summed in 64 bits and capped. An archive with any entry that fails these
// checks is treated as damaged as a whole: nothing of it is written.
//
// Entries are streamed through a small buffer into temporary files beside their places; only
// when every entry of the archive has been read whole and checked do they take their names.
// A failure part way removes the temporary files and the folders the archive created, so a
// refused archive leaves the target as it found it.
//
// Where the archive cannot be deleted (a read-only program folder, unpacked into the user's
// data folder), its name, size and time are remembered in the target folder, so the same
// archive is not unpacked again at the next start.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korva {

// The most bytes one archive may unpack to, and the largest archive file read.
inline constexpr uint64_t kMaxUnpackedArchiveBytes = uint64_t(4) << 30;
inline constexpr uint64_t kMaxArchiveFileSize = uint64_t(1) << 30;

// What the unpacking tells its progress window, and what it asks of it.
struct UnpackProgress {
    std::function<void(const std::string& text)> status1; // "Extracting " + item
    std::function<void(const std::string& text)> status2; // "Decompressing " + archive
    std::function<void(int32_t percent)> progress1;       // the current item, 0 .. 100
    std::function<void()> advance2;                       // one item (or archive) done
    // Lets pending events run; true when the user has cancelled.
    std::function<bool()> cancelled;
};

// The archives of `folder` whose names end in `extension` (".zvk" unless given; any case), in
// name order.
std::vector<std::string> dataArchives(const std::string& folder,
                                      const std::string& extension = ".zvk");

// The archives of `folder` still to unpack into `targetFolder`: those of DataArchives less the
// ones already unpacked there that could not be deleted (same name, size and time).
std::vector<std::string> pendingDataArchives(const std::string& folder,
                                             const std::string& targetFolder);

// The file of the target folder that remembers the archives unpacked but not deleted.
inline constexpr const char* kUnpackedArchivesList = ".unpacked-archives";

// Items of every archive + 1 per archive (an archive that cannot be read counts 1).
int64_t countArchiveItems(const std::vector<std::string>& archives);

// The folder archives are unpacked into: the program folder when this user may write it,
// else the user's data folder for the program ("<data folder>/korva4/", created by the
// unpacking when it is missing).
std::string dataArchiveTarget(const std::string& programFolder);

struct UnpackOptions {
    std::string targetFolder; // with a trailing '/'
    // False: every file goes into the target folder itself under its own name, the folders
    // stored in the archive being dropped (the handbook reader's book archives).
    bool restorePaths = true;
    // Free bytes where the target lies (std::filesystem::space when not set).
    std::function<uint64_t(const std::string& folder)> freeSpace;
    // The place below the target folder of a file entry, given its checked name (the name
    // itself when not set). The place is checked as the name is.
    std::function<std::string(const std::string& name)> placeOf;
    // The most bytes one archive may unpack to.
    uint64_t maxUnpackedBytes = kMaxUnpackedArchiveBytes;
    // Entries stored with a Unix executable bit become executable (programs of an update).
    bool executableBits = false;
};

enum class UnpackOutcome { Done, NoSpace, Cancelled };

// Unpacks each archive into the target folder (created first when missing) and deletes it,
// showing the messages of the failures: a damaged or refused archive is reported and deleted
// and the next one follows; too little space stops everything and leaves that archive and the
// later ones in place; Cancel stops after the current archive and keeps it (nothing of it
// written). When the archive functions cannot be loaded, that is said and every archive stays
// (Cancelled).
UnpackOutcome UnpackDataArchives(const std::vector<std::string>& archives,
                                 const UnpackOptions& options, const UnpackProgress& progress);

// What became of one archive unpacked on its own.
enum class ArchiveResult { Done, Refused, NoSpace, Cancelled };

// Unpacks one archive into the target folder (which must exist) whole or not at all, with the
// checks above, and shows no message unless the archive functions cannot be loaded (Refused);
// the archive itself stays where it is. `written` receives
// the paths of the files put in place.
ArchiveResult unpackOneArchive(const std::string& archive, const UnpackOptions& options,
                               const UnpackProgress& progress,
                               std::vector<std::string>* written = nullptr);

// True when `name` (an entry of an archive) names a place inside the target folder: relative,
// no empty, "." or ".." component, no backslash, no drive letter, no NUL.
bool isSafeArchiveEntryName(const std::string& name);

} // namespace korva
