#include "platform/DataArchives.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/ZipApi.h"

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

// The archive functions. Only called once zipReady() said they are loaded: a module stays
// loaded for the run.
const ZipApi& Zip() {
    std::string error;
    return *zipApi(error);
}

bool zipReady(std::string& error) {
    return zipApi(error) != nullptr;
}

uint64_t defaultFreeSpace(const std::string& folder) {
    std::error_code error;
    const auto space = std::filesystem::space(folder, error);
    return error ? 0 : space.available;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ToText(const std::string& name) {
    return platform::utf8ToCp1252(name);
}

void showFailure(const std::string& archive) {
    platform::ui().messageBox(MessageKind::Information,
                              "Attempts to decompress the data file [" + ToText(BaseName(archive)) +
                                  "] has failed.\rYou will need to download this file again.",
                              "", buttons::OK);
}

// libzip reads the archive through the file-system seam a piece at a time, so an archive
// costs no more memory than libzip's own buffers whatever its size.
class ArchiveSource {
public:
    explicit ArchiveSource(std::unique_ptr<platform::File> file)
        : file_(std::move(file)), size_(file_->size()) {
        Zip().zip_error_init(&error_);
    }
    ~ArchiveSource() { Zip().zip_error_fini(&error_); }
    ArchiveSource(const ArchiveSource&) = delete;
    ArchiveSource& operator=(const ArchiveSource&) = delete;

    static zip_int64_t callback(void* user, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        return static_cast<ArchiveSource*>(user)->handle(data, length, command);
    }

private:
    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            offset_ = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const uint64_t left = offset_ < size_ ? size_ - offset_ : 0;
            const size_t count = static_cast<size_t>(std::min<uint64_t>(length, left));
            if (count == 0) return 0;
            const int64_t got = file_->readAt(offset_, data, count);
            if (got < 0) {
                Zip().zip_error_set(&error_, ZIP_ER_READ, EIO);
                return -1;
            }
            offset_ += static_cast<uint64_t>(got);
            return got;
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE: // the state belongs to the Archive
            return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t)) {
                Zip().zip_error_set(&error_, ZIP_ER_INVAL, 0);
                return -1;
            }
            auto* st = static_cast<zip_stat_t*>(data);
            Zip().zip_stat_init(st);
            st->size = size_;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return Zip().zip_error_to_data(&error_, data, length);
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to =
                Zip().zip_source_seek_compute_offset(offset_, size_, data, length, &error_);
            if (to < 0) return -1;
            offset_ = static_cast<uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(offset_);
        case ZIP_SOURCE_SUPPORTS:
            return Zip().zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                ZIP_SOURCE_SUPPORTS, -1);
        default:
            Zip().zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    std::unique_ptr<platform::File> file_;
    uint64_t size_;
    uint64_t offset_ = 0;
    zip_error_t error_;
};

// An archive opened for reading, or not (get() is null) when it cannot be read as a zip.
class Archive {
public:
    explicit Archive(const std::string& path) {
        std::string unavailable;
        if (!zipReady(unavailable)) return;
        std::unique_ptr<platform::File> file;
        if (!Fs().open(platform::NativePath(path), platform::OpenMode::ReadOnly, file)) return;
        if (file->size() > kMaxArchiveFileSize) return;
        source_ = std::make_unique<ArchiveSource>(std::move(file));
        zip_error_t error;
        Zip().zip_error_init(&error);
        zip_source_t* source =
            Zip().zip_source_function_create(&ArchiveSource::callback, source_.get(), &error);
        if (source) {
            zip_ = Zip().zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
            if (!zip_) Zip().zip_source_free(source);
        }
        Zip().zip_error_fini(&error);
    }
    ~Archive() {
        if (zip_) Zip().zip_discard(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    zip_t* get() const { return zip_; }
    int64_t entries() const { return zip_ ? Zip().zip_get_num_entries(zip_, 0) : -1; }

private:
    std::unique_ptr<ArchiveSource> source_; // outlives zip_, which reads through it
    zip_t* zip_ = nullptr;
};

struct Entry {
    zip_uint64_t index;
    std::string name; // checked, with "/" separators
    bool folder;
    uint64_t size;
    bool executable = false; // stored with a Unix executable bit (kept only when asked)
};

// Every entry of the archive, checked; false when any of them is unsafe or unreadable or the
// sizes together pass the cap.
bool checkedEntries(const Archive& archive, std::vector<Entry>& out, uint64_t& total,
                    const UnpackOptions& options) {
    total = 0;
    const int64_t count = archive.entries();
    if (count < 0) return false;
    out.reserve(static_cast<size_t>(count));
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        Zip().zip_stat_init(&st);
        if (Zip().zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE)) {
            return false;
        }
        std::string name = st.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        const bool folder = !name.empty() && name.back() == '/';
        if (folder) name.pop_back();
        if (!isSafeArchiveEntryName(name)) return false;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (Zip().zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) ==
                0 &&
            system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixTypeMask) == kUnixLinkType) {
            return false;
        }
        if (st.size > options.maxUnpackedBytes || total > options.maxUnpackedBytes - st.size)
            return false;
        total += st.size;
        if (!options.restorePaths) {
            if (folder) continue;
            name = name.substr(name.rfind('/') + 1);
        }
        if (!folder && options.placeOf) {
            name = options.placeOf(name);
            if (!isSafeArchiveEntryName(name)) return false;
        }
        const bool executable =
            options.executableBits && system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0111) != 0;
        out.push_back({i, name, folder, st.size, executable});
    }
    return true;
}

// Temporary files of an unpacking are made in the target folder under this prefix and renamed
// to their places once the whole archive has been read.
constexpr std::string_view kStagingPrefix = ".unpacking-";

// One archive's unpacking into the target folder. Nothing is written to an entry's place
// until the whole archive has been checked and read: the entries go to temporary files in
// the target folder first, and only `commit` creates the archive's folders and gives the
// files their names. An unpacking that is not committed removes its temporary files.
class Unpacking {
public:
    explicit Unpacking(std::string target) : target_(std::move(target)) {}
    ~Unpacking() {
        for (const Staged& s : staged_) Fs().remove(s.temp);
    }
    Unpacking(const Unpacking&) = delete;
    Unpacking& operator=(const Unpacking&) = delete;

    // Checks the places of all entries against the target as it stands and against each
    // other, before anything is written: each folder on the way is missing or a real folder
    // (never a link), each file's place is missing or a regular file. Each place is looked at
    // once, however many entries lie below it.
    bool plan(const std::vector<Entry>& entries) {
        for (const Entry& entry : entries) {
            size_t slash = entry.name.find('/');
            while (slash != std::string::npos) {
                if (!planFolder(entry.name.substr(0, slash))) return false;
                slash = entry.name.find('/', slash + 1);
            }
            if (entry.folder) {
                if (!planFolder(entry.name)) return false;
                continue;
            }
            const auto [it, added] = planned_.try_emplace(entry.name, platform::FileKind::Regular);
            if (added) {
                const platform::FileKind kind = OnDisk(entry.name);
                if (kind != platform::FileKind::Missing && kind != platform::FileKind::Regular)
                    return false;
            } else if (it->second != platform::FileKind::Regular) {
                return false;
            }
        }
        return true;
    }

    // Streams one file entry into a temporary file through a bounded buffer; false when it
    // cannot be read whole, holds other than the bytes it declared, cannot be written, or
    // the user cancels (`cancelled` then set).
    bool stage(const Archive& archive, const Entry& entry, const UnpackProgress& progress,
               bool& cancelled) {
        Staged staged{platform::NativePath(), platform::NativePath(target_ + entry.name)};
        std::unique_ptr<platform::File> out;
        if (!Fs().createTemporaryFile(platform::NativePath(target_), kStagingPrefix, "",
                                      staged.temp, &out)) {
            return false;
        }
        staged_.push_back(staged); // removed again unless committed
        const platform::FileInfo existing = Fs().info(staged.final, false);
        uint32_t mode =
            existing.kind == platform::FileKind::Regular ? existing.mode : Fs().newFileMode();
        if (entry.executable) mode |= (mode & 0444) >> 2; // executable wherever readable
        out->setMode(mode);

        zip_file_t* file = Zip().zip_fopen_index(archive.get(), entry.index, 0);
        if (!file) return false;
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferBytes);
        char* const buffer = buffer_.get();
        uint64_t written = 0;
        bool ok = true;
        while (true) {
            const zip_int64_t got = Zip().zip_fread(file, buffer, kBufferBytes);
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            if (static_cast<uint64_t>(got) > entry.size - written) {
                ok = false; // more than the entry declared
                break;
            }
            if (!out->writeAt(written, buffer, static_cast<size_t>(got))) {
                ok = false;
                break;
            }
            written += static_cast<uint64_t>(got);
            if (progress.progress1 && entry.size > 0) {
                progress.progress1(static_cast<int32_t>(written * 100 / entry.size));
            }
            if (progress.cancelled && progress.cancelled()) {
                cancelled = true;
                ok = false;
                break;
            }
        }
        Zip().zip_fclose(file);
        return ok && written == entry.size;
    }

    // Creates the folders of the archive and moves every staged file to its place; the places
    // filled go to `written` when given.
    bool commit(const std::vector<Entry>& entries, std::vector<std::string>* written) {
        for (const Entry& entry : entries) {
            size_t slash = entry.name.find('/');
            while (slash != std::string::npos) {
                if (!makeFolder(entry.name.substr(0, slash))) return false;
                slash = entry.name.find('/', slash + 1);
            }
            if (entry.folder && !makeFolder(entry.name)) return false;
        }
        while (!staged_.empty()) {
            const Staged& s = staged_.front();
            if (!Fs().rename(s.temp, s.final)) return false;
            if (written) written->push_back(s.final.bytes());
            staged_.pop_front();
        }
        return true;
    }

private:
    static constexpr size_t kBufferBytes = 256 * 1024;

    struct Staged {
        platform::NativePath temp;
        platform::NativePath final;
    };

    platform::FileKind OnDisk(const std::string& relative) const {
        return Fs().info(platform::NativePath(target_ + relative), false).kind;
    }

    bool planFolder(const std::string& relative) {
        const auto [it, added] = planned_.try_emplace(relative, platform::FileKind::Directory);
        if (!added) return it->second == platform::FileKind::Directory;
        const platform::FileKind kind = OnDisk(relative);
        if (kind == platform::FileKind::Directory) existing_.insert(relative);
        return kind == platform::FileKind::Missing || kind == platform::FileKind::Directory;
    }

    bool makeFolder(const std::string& relative) {
        if (!existing_.insert(relative).second) return true;
        const platform::NativePath path(target_ + relative);
        return Fs().createDirectory(path, kFolderMode) ||
               Fs().info(path, false).kind == platform::FileKind::Directory;
    }

    std::string target_;
    std::unordered_map<std::string, platform::FileKind> planned_;
    std::unordered_set<std::string> existing_; // folders known to be there
    std::deque<Staged> staged_;
    std::unique_ptr<char[]> buffer_; // one for all entries
};

// Removes the temporary files an interrupted unpacking (of an earlier run) left in `target`.
void removeStaleStaging(const std::string& target) {
    const int64_t started = platform::FileSystem::processStartSeconds();
    for (const auto& entry : Fs().listDirectory(platform::NativePath(target))) {
        if (entry.kind != platform::FileKind::Regular ||
            !platform::FileSystem::isTemporaryName(entry.name, kStagingPrefix, "")) {
            continue;
        }
        const platform::NativePath path(target + entry.name);
        if (Fs().info(path, false).modifiedSeconds < started) Fs().remove(path);
    }
}

// Creates `folder` and the folders above it that are missing.
bool makeTargetFolder(const std::string& folder) {
    if (Fs().isDirectory(platform::NativePath(folder))) return true;
    size_t slash = folder.find('/', 1);
    while (slash != std::string::npos) {
        const platform::NativePath path(folder.substr(0, slash));
        if (!Fs().isDirectory(path) && !Fs().createDirectory(path, 0700) &&
            !Fs().isDirectory(path)) {
            return false;
        }
        slash = folder.find('/', slash + 1);
    }
    return Fs().isDirectory(platform::NativePath(folder)) ||
           static_cast<bool>(Fs().createDirectory(platform::NativePath(folder), 0700));
}

// Archives unpacked into a target that could not be deleted: "<size> <seconds> <nanoseconds>
// <path>" a line.
struct ArchiveStamp {
    uint64_t size = 0;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    std::string path;
    bool operator==(const ArchiveStamp&) const = default;
};

ArchiveStamp StampOf(const std::string& path) {
    const platform::FileInfo info = Fs().info(platform::NativePath(path), false);
    return {info.size, info.modifiedSeconds, info.modifiedNanoseconds, path};
}

std::vector<ArchiveStamp> readUnpackedList(const std::string& target) {
    std::vector<ArchiveStamp> stamps;
    std::string text;
    if (!Fs().readFile(platform::NativePath(target + kUnpackedArchivesList), 1 << 20, text))
        return stamps;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        ArchiveStamp stamp;
        if (!(fields >> stamp.size >> stamp.seconds >> stamp.nanoseconds)) continue;
        fields.get(); // the blank before the path
        std::getline(fields, stamp.path);
        if (!stamp.path.empty()) stamps.push_back(std::move(stamp));
    }
    return stamps;
}

// Remembers `archive` as unpacked into `target`; entries of archives that are gone or have
// changed since are dropped on the way.
void rememberUnpacked(const std::string& target, const std::string& archive) {
    if (archive.find('\n') != std::string::npos) return; // cannot be written as one line
    std::string text;
    for (const ArchiveStamp& old : readUnpackedList(target)) {
        if (old.path == archive || !(StampOf(old.path) == old)) continue;
        text += std::to_string(old.size) + ' ' + std::to_string(old.seconds) + ' ' +
                std::to_string(old.nanoseconds) + ' ' + old.path + '\n';
    }
    const ArchiveStamp now = StampOf(archive);
    text += std::to_string(now.size) + ' ' + std::to_string(now.seconds) + ' ' +
            std::to_string(now.nanoseconds) + ' ' + now.path + '\n';
    Fs().writeFile(platform::NativePath(target + kUnpackedArchivesList), text);
}

// Unpacks one archive whole or not at all; false when it cannot be read or is refused.
bool unpackArchive(const std::string& path, const std::string& target, const UnpackOptions& options,
                   const UnpackProgress& progress, bool& cancelled, bool& noSpace,
                   std::vector<std::string>* written = nullptr) {
    const Archive archive(path);
    std::vector<Entry> entries;
    uint64_t total = 0;
    if (!archive.get() || !checkedEntries(archive, entries, total, options)) return false;
    const uint64_t free = options.freeSpace ? options.freeSpace(target) : defaultFreeSpace(target);
    if (total >= free) {
        noSpace = true;
        return false;
    }
    Unpacking unpacking(target);
    if (!unpacking.plan(entries)) return false;
    for (const Entry& entry : entries) {
        if (progress.status1) progress.status1("Extracting " + ToText(BaseName(entry.name)));
        if (!entry.folder && !unpacking.stage(archive, entry, progress, cancelled)) return false;
        if (progress.advance2) progress.advance2();
        if (!cancelled && progress.cancelled && progress.cancelled()) cancelled = true;
        if (cancelled) return false;
    }
    return unpacking.commit(entries, written);
}

} // namespace

ArchiveResult unpackOneArchive(const std::string& archive, const UnpackOptions& options,
                               const UnpackProgress& progress, std::vector<std::string>* written) {
    std::string unavailable;
    if (!zipReady(unavailable)) {
        platform::ui().messageBox(MessageKind::Error, zipUnavailableText(unavailable), "",
                                  buttons::OK);
        return ArchiveResult::Refused;
    }
    removeStaleStaging(options.targetFolder);
    bool cancelled = false;
    bool noSpace = false;
    if (unpackArchive(archive, options.targetFolder, options, progress, cancelled, noSpace,
                      written))
        return ArchiveResult::Done;
    if (noSpace) return ArchiveResult::NoSpace;
    return cancelled ? ArchiveResult::Cancelled : ArchiveResult::Refused;
}

bool isSafeArchiveEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos ||
        name.find('\\') != std::string::npos) {
        return false;
    }
    if (name.size() >= 2 && name[1] == ':') return false; // a drive letter
    size_t start = 0;
    while (start <= name.size()) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view part(name.data() + start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

std::vector<std::string> dataArchives(const std::string& folder, const std::string& extension) {
    std::vector<std::string> found;
    const std::string wanted = platform::toUpperCp1252(extension);
    for (const auto& entry : Fs().listDirectory(platform::NativePath(folder))) {
        if (entry.kind != platform::FileKind::Regular || entry.name.size() < wanted.size())
            continue;
        if (platform::toUpperCp1252(entry.name.substr(entry.name.size() - wanted.size())) ==
            wanted) {
            found.push_back(folder + entry.name);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

int64_t countArchiveItems(const std::vector<std::string>& archives) {
    int64_t total = 0;
    for (const auto& path : archives) {
        const Archive archive(path);
        total += std::max<int64_t>(archive.entries(), 0) + 1;
    }
    return total;
}

std::string dataArchiveTarget(const std::string& programFolder) {
    if (::access(programFolder.c_str(), W_OK) == 0) return programFolder;
    return platform::userDataFolder() + "korva4/";
}

std::vector<std::string> pendingDataArchives(const std::string& folder,
                                             const std::string& targetFolder) {
    std::vector<std::string> archives = dataArchives(folder);
    const std::vector<ArchiveStamp> unpacked = readUnpackedList(targetFolder);
    if (unpacked.empty()) return archives;
    std::erase_if(archives, [&](const std::string& path) {
        const ArchiveStamp now = StampOf(path);
        return std::find(unpacked.begin(), unpacked.end(), now) != unpacked.end();
    });
    return archives;
}

UnpackOutcome UnpackDataArchives(const std::vector<std::string>& archives,
                                 const UnpackOptions& options, const UnpackProgress& progress) {
    const std::string& target = options.targetFolder;
    if (archives.empty()) return UnpackOutcome::Done;
    // Without the archive functions every archive would read as damaged and be deleted: they
    // stay in place for a run that has them.
    std::string unavailable;
    if (!zipReady(unavailable)) {
        platform::ui().messageBox(MessageKind::Error, zipUnavailableText(unavailable), "",
                                  buttons::OK);
        return UnpackOutcome::Cancelled;
    }
    // A missing target (the user's data folder on first use) is made before its free space
    // is read: the space of a folder that is not there reads as none.
    makeTargetFolder(target);
    removeStaleStaging(target);
    for (const auto& path : archives) {
        if (progress.status2) progress.status2("Decompressing " + ToText(BaseName(path)));
        bool cancelled = false;
        bool noSpace = false;
        const bool ok = unpackArchive(path, target, options, progress, cancelled, noSpace);
        if (noSpace) {
            platform::ui().messageBox(MessageKind::Error, kNoSpace, "", buttons::OK);
            return UnpackOutcome::NoSpace;
        }
        if (!ok && !cancelled) showFailure(path);
        if (!cancelled && !Fs().remove(platform::NativePath(path)) &&
            Fs().exists(platform::NativePath(path))) {
            rememberUnpacked(target, path); // a read-only program folder keeps it
        }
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
