/*
 * Unpacks the program's zipped data files into a target folder, with progress, cancelling and
 * messages to the user. DataArchives finds the archives, CountArchiveItems gives the length of the
 * overall progress bar, DataArchiveTarget picks the folder, and UnpackDataArchives takes the
 * archives one after another. For each archive the whole entry list is checked and its total size
 * compared with the free space before the first entry is written. Folder paths are joined to names
 * by plain appending, so they must end in "/".
 */
#include "shell/DataArchives.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

using platform::MessageKind;
namespace buttons = platform::buttons;

constexpr uint32_t kFolderMode = 0755;
constexpr uint32_t kUnixLinkType = 0120000;
constexpr uint32_t kUnixTypeMask = 0170000;

const char* const kNoSpace = "Insufficient disk space, data file decompression aborted!";
const char* const kCancelled =
    "You have canceled decompressing data files.\rThis program may not be able to run "
    "correctly.\rHowever, you can restart the program to continue.";

platform::FileSystem& Fs() {
    return platform::fileSystem();
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ToText(const std::string& name) {
    return platform::utf8ToCp1252(name);
}

void ShowFailure(const std::string& archive) {
    platform::ui().messageBox(MessageKind::Information,
                              "Attempts to decompress the data file [" + ToText(BaseName(archive)) +
                                  "] has failed.\rYou will need to download this file this file "
                                  "again.",
                              "", buttons::OK);
}

// An archive opened from its bytes in memory (the file is read through the file-system seam).
class Archive {
public:
    // Any failure, in reading the file or in opening the zip, leaves zip_ null, which get() and
    // entries() pass on to the caller. Once zip_open_from_source succeeds the zip handle owns the
    // source; only after a failure does the source have to be freed here.
    explicit Archive(const std::string& path) {
        if (!Fs().readFile(platform::NativePath(path), kMaxArchiveFileSize, bytes_)) return;
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
        if (source) {
            zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
            if (!zip_) zip_source_free(source);
        }
        zip_error_fini(&error);
    }
    ~Archive() {
        // This runs before bytes_ is destroyed, which matters because libzip reads straight from
        // that buffer and was told (the 0 given to zip_source_buffer_create) not to free it.
        if (zip_) zip_discard(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    zip_t* get() const { return zip_; }
    int64_t entries() const { return zip_ ? zip_get_num_entries(zip_, 0) : -1; }

private:
    std::string bytes_;
    zip_t* zip_ = nullptr;
};

struct Entry {
    zip_uint64_t index;
    std::string name; // checked, with "/" separators
    bool folder;
    uint64_t size;
};

// Every entry of the archive, checked; false when any of them is unsafe or unreadable or the
// sizes together pass the cap.
bool CheckedEntries(const Archive& archive, std::vector<Entry>& out, uint64_t& total) {
    total = 0;
    const int64_t count = archive.entries();
    if (count < 0) return false;
    // One refused entry refuses the whole archive, so nothing of it is extracted.
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE)) {
            return false;
        }
        std::string name = st.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        const bool folder = !name.empty() && name.back() == '/';
        if (folder) name.pop_back();
        if (!IsSafeArchiveEntryName(name)) return false;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix the upper 16 bits of the external attributes hold the file
        // mode, whose type bits tell a symbolic link from a file.
        if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixTypeMask) == kUnixLinkType) {
            return false;
        }
        // Written as a subtraction so that a huge declared size cannot overflow the sum; total
        // never exceeds the cap, so the difference cannot wrap either.
        if (st.size > kMaxUnpackedArchiveBytes - total) return false;
        total += st.size;
        out.push_back({i, name, folder, st.size});
    }
    return true;
}

// Creates the folders of `relative` under `target`; false when one of them is a link or
// something else than a folder.
bool MakeFolders(const std::string& target, const std::string& relative, bool includeLast) {
    // With a/b/c.txt and includeLast false this creates a and a/b and stops before c.txt; with
    // includeLast true the last part is made a folder as well.
    std::string path = target;
    size_t start = 0;
    while (true) {
        const size_t slash = relative.find('/', start);
        if (slash == std::string::npos && !includeLast) return true;
        const std::string part =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        path += part;
        const platform::FileInfo info = Fs().info(platform::NativePath(path), false);
        if (info.kind == platform::FileKind::Missing) {
            if (!Fs().createDirectory(platform::NativePath(path), kFolderMode)) return false;
        } else if (info.kind != platform::FileKind::Directory) {
            return false;
        }
        if (slash == std::string::npos) return true;
        path += '/';
        start = slash + 1;
    }
}

// Extracts one file entry, reporting its percentage; false on failure or cancel.
bool ExtractFile(const Archive& archive, const Entry& entry, const std::string& target,
                 const UnpackProgress& progress, bool& cancelled) {
    if (!MakeFolders(target, entry.name, false)) return false;
    const platform::NativePath path(target + entry.name);
    const platform::FileInfo there = Fs().info(path, false);
    // A regular file already there goes on to writeFile below; a folder or anything else under
    // that name fails the entry.
    if (there.exists() && there.kind != platform::FileKind::Regular) return false;

    zip_file_t* file = zip_fopen_index(archive.get(), entry.index, 0);
    if (!file) return false;
    std::string bytes;
    // The declared size is only a hint for memory, so at most 64 MB is reserved ahead; larger
    // entries grow as they are read.
    bytes.reserve(static_cast<size_t>(std::min<uint64_t>(entry.size, 64u << 20)));
    char buffer[65536];
    bool ok = true;
    while (true) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        // Tested before appending, so the buffer never outgrows the declared size and the
        // percentage below stays within 100.
        if (bytes.size() + static_cast<uint64_t>(got) > entry.size) {
            ok = false; // more than the entry declared
            break;
        }
        bytes.append(buffer, static_cast<size_t>(got));
        if (progress.progress1 && entry.size > 0) {
            progress.progress1(static_cast<int32_t>(bytes.size() * 100 / entry.size));
        }
        if (progress.cancelled && progress.cancelled()) {
            cancelled = true;
            ok = false;
            break;
        }
    }
    zip_fclose(file);
    // A stream that ends early fails too. The file is written only after the whole entry was read,
    // so a cancel or a read error writes nothing for this entry.
    if (!ok || bytes.size() != entry.size) return false;
    return static_cast<bool>(Fs().writeFile(path, bytes));
}

uint64_t DefaultFreeSpace(const std::string& folder) {
    std::error_code error;
    const auto space = std::filesystem::space(folder, error);
    return error ? 0 : space.available;
}

} // namespace

bool IsSafeArchiveEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos ||
        name.find('\\') != std::string::npos) {
        return false;
    }
    if (name.size() >= 2 && name[1] == ':') return false; // a drive letter
    size_t start = 0;
    // The "<=" lets the loop see the empty part after a final "/": for "a/" the second round
    // starts at 2, the length, and refuses the name. "a//b" fails in the same way.
    while (start <= name.size()) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view part(name.data() + start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

std::vector<std::string> DataArchives(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : Fs().listDirectory(platform::NativePath(folder))) {
        // The length test keeps the subtraction in the next line from wrapping below zero.
        if (entry.kind != platform::FileKind::Regular || entry.name.size() < 4) continue;
        if (platform::toUpperCp1252(entry.name.substr(entry.name.size() - 4)) == ".ZVK") {
            found.push_back(folder + entry.name);
        }
    }
    // Gives the archives an order by name that does not depend on how the folder is listed.
    std::sort(found.begin(), found.end());
    return found;
}

int64_t CountArchiveItems(const std::vector<std::string>& archives) {
    int64_t total = 0;
    for (const auto& path : archives) {
        const Archive archive(path);
        // Matches the advance2 calls of UnpackDataArchives, one for each entry and one for the
        // archive itself: three entries count as 4, an unreadable archive as 1.
        total += std::max<int64_t>(archive.entries(), 0) + 1;
    }
    return total;
}

std::string DataArchiveTarget(const std::string& programFolder) {
    if (::access(programFolder.c_str(), W_OK) == 0) return programFolder;
    return platform::userDataFolder() + "korva4/";
}

// A failed archive is reported and the loop goes on with the next, so Done says that the end of
// the list was reached, not that every archive was unpacked.
UnpackOutcome UnpackDataArchives(const std::vector<std::string>& archives,
                                 const UnpackOptions& options, const UnpackProgress& progress) {
    const std::string& target = options.targetFolder;
    const auto report = [](const std::function<void(const std::string&)>& f, const std::string& t) {
        if (f) f(t);
    };
    for (const auto& path : archives) {
        report(progress.status2, "Decompressing " + ToText(BaseName(path)));
        bool cancelled = false;
        bool ok = false;
        {
            // The inner block closes the archive and releases its bytes before the file is removed
            // below.
            const Archive archive(path);
            std::vector<Entry> entries;
            uint64_t total = 0;
            if (archive.get() && CheckedEntries(archive, entries, total)) {
                const uint64_t free =
                    options.freeSpace ? options.freeSpace(target) : DefaultFreeSpace(target);
                // The total must be smaller than the free space: 500 bytes with exactly 500 free
                // ends the run. This archive and the ones after it stay on disk.
                if (total >= free) {
                    platform::ui().messageBox(MessageKind::Error, kNoSpace, "", buttons::OK);
                    return UnpackOutcome::NoSpace;
                }
                ok = Fs().isDirectory(platform::NativePath(target)) ||
                     Fs().createDirectory(platform::NativePath(target), kFolderMode);
                for (const Entry& entry : entries) {
                    if (!ok) break;
                    report(progress.status1, "Extracting " + ToText(BaseName(entry.name)));
                    ok = entry.folder ? MakeFolders(target, entry.name, true)
                                      : ExtractFile(archive, entry, target, progress, cancelled);
                    if (progress.advance2) progress.advance2();
                    // ExtractFile asks about cancelling only after a block of data, so this
                    // catches folders and empty files. A cancel seen here counts even when the
                    // entry itself succeeded.
                    if (!cancelled && progress.cancelled && progress.cancelled()) cancelled = true;
                    if (cancelled) break;
                }
            }
        }
        if (!ok && !cancelled) ShowFailure(path);
        // The archive goes after success and after failure alike, the failure message having told
        // the user to download it again. After a cancel it is kept, so that a later run can unpack
        // it from the start.
        if (!cancelled) Fs().remove(platform::NativePath(path));
        if (progress.progress1) progress.progress1(0);
        if (progress.advance2) progress.advance2();
        if (cancelled) {
            platform::ui().messageBox(MessageKind::Information, kCancelled, "", buttons::OK);
            return UnpackOutcome::Cancelled;
        }
    }
    return UnpackOutcome::Done;
}

} // namespace korva
