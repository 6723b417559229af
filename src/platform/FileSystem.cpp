// The whole-file read and the whole-or-nothing write, built once on each file system's
// primitives, and the choice of the file system in use.
#include "platform/FileSystem.h"
#include "platform/CodePage.h"
#include "platform/PathText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>

namespace platform {

namespace {

constexpr size_t kWritePiece = 65536;
// Old bytes of a file rewritten in place are held in memory to restore it on a failure.
constexpr uint64_t kInPlaceLimit = uint64_t(1) << 30;
constexpr std::string_view kTempMarker = ".tmp-";
constexpr size_t kTempRandomLength = 6;
constexpr size_t kTempCheckLength = 8;

FileSystem* gCurrent = nullptr;

// Captured when the program loads, before any file is written.
const int64_t gProcessStart = static_cast<int64_t>(std::time(nullptr));

// Results' messages are code-page text for the user: the name through pathText.
std::string quoted(const NativePath& path) {
    return "\"" + pathText(path) + "\"";
}

FsResult writeAll(File& file, std::string_view bytes) {
    uint64_t offset = 0;
    while (offset < bytes.size()) {
        const size_t piece = std::min(bytes.size() - static_cast<size_t>(offset), kWritePiece);
        FsResult r = file.writeAt(offset, bytes.data() + offset, piece);
        if (!r) return r;
        offset += piece;
    }
    return FsResult::ok();
}

std::string randomLetters(size_t count) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string letters(count, 'A');
    for (char& c : letters) c = kAlphabet[pick(generator)];
    return letters;
}

bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The check letters of a temporary file's name: a hash of the file's name and the random
// letters, keyed by a text of this program. A file a user named in the same style carries
// the right ones only by a chance of one in 62^8; the clean-up removes nothing else.
std::string temporaryCheck(std::string_view name, std::string_view random) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    const auto mix = [&](std::string_view text) {
        for (const char c : text) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    };
    mix("korva temporary file\n");
    mix(name);
    mix(std::string_view("\0", 1));
    mix(random);
    std::string letters(kTempCheckLength, 'A');
    for (char& c : letters) {
        c = kAlphabet[hash % 62];
        hash /= 62;
    }
    return letters;
}

// A temporary file's name: `prefix`, random letters, the check letters of both keyed by `key`
// (the prefix, or the name of the file a write is for), and `suffix`.
std::string temporaryNameOf(std::string_view prefix, std::string_view key,
                            std::string_view suffix) {
    const std::string random = randomLetters(kTempRandomLength);
    return std::string(prefix) + random + temporaryCheck(key, random) + std::string(suffix);
}

// Whether `entry` is a name `temporaryNameOf` gives for the same prefix, key and suffix. A name
// that merely looks like one is someone's own file.
bool isTemporaryNameOf(std::string_view entry, std::string_view prefix, std::string_view key,
                       std::string_view suffix) {
    const size_t tail = kTempRandomLength + kTempCheckLength;
    if (entry.size() != prefix.size() + tail + suffix.size() ||
        entry.substr(0, prefix.size()) != prefix || entry.substr(prefix.size() + tail) != suffix)
        return false;
    const std::string_view letters = entry.substr(prefix.size(), tail);
    if (!std::all_of(letters.begin(), letters.end(), isLetterOrDigit)) return false;
    return letters.substr(kTempRandomLength) ==
           temporaryCheck(key, letters.substr(0, kTempRandomLength));
}

// Creates, exclusively, a new file of `temporaryNameOf`'s naming in `folder`.
FsResult createTemporaryNamed(FileSystem& fs, const NativePath& folder, std::string_view prefix,
                              std::string_view key, std::string_view suffix, NativePath& created,
                              std::unique_ptr<File>* file) {
    FsResult r;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const NativePath path = folder / temporaryNameOf(prefix, key, suffix);
        std::unique_ptr<File> opened;
        r = fs.createFile(path, opened);
        if (r) {
            created = path;
            if (file) *file = std::move(opened);
            return r;
        }
        if (r.error != FsError::Exists) break;
    }
    return FsResult::failure(r.error, "Cannot create a file in " + quoted(folder) + ": " +
                                          r.message.substr(r.message.rfind(": ") + 2));
}

// The temporary files of `writeFile` for the file `name`: ".<name>.tmp-", random letters and
// their check letters keyed by the name.
std::string writePrefix(std::string_view name) {
    return "." + std::string(name) + std::string(kTempMarker);
}

std::string temporaryName(std::string_view name) {
    return temporaryNameOf(writePrefix(name), name, "");
}

bool isOurTemporary(std::string_view entry, std::string_view name) {
    return isTemporaryNameOf(entry, writePrefix(name), name, "");
}

// The temporary file of `writeFile` for some file of the folder.
bool isAnyOurTemporary(std::string_view entry) {
    const size_t tail = kTempMarker.size() + kTempRandomLength + kTempCheckLength;
    if (entry.size() < 2 + tail || entry[0] != '.') return false;
    return isOurTemporary(entry, entry.substr(1, entry.size() - 1 - tail));
}

// Creates the temporary file of a write of `name` in `folder`, exclusively.
FsResult createWriteTemporary(FileSystem& fs, const NativePath& folder, std::string_view name,
                              NativePath& created, std::unique_ptr<File>& file) {
    return createTemporaryNamed(fs, folder, writePrefix(name), name, "", created, &file);
}

// Removes what an interrupted write of `name` (any file: empty) left in `folder`: files of
// our temporary naming, older than this process and locked by nobody.
void removeStaleTemporaries(FileSystem& fs, const NativePath& folder, std::string_view name) {
    for (const DirEntry& entry : fs.listDirectory(folder)) {
        if (entry.kind != FileKind::Regular) continue;
        if (name.empty() ? !isAnyOurTemporary(entry.name) : !isOurTemporary(entry.name, name))
            continue;
        const NativePath path = folder / entry.name;
        const FileInfo info = fs.info(path, false);
        if (info.kind != FileKind::Regular ||
            info.modifiedSeconds >= FileSystem::processStartSeconds())
            continue;
        if (!fs.lockedByAnother(path)) fs.remove(path);
    }
}

// Rewrites a file with several hard links in place, so that every link sees the new bytes:
// the backup is a copy, and the old bytes are written back when the new ones fail.
FsResult writeInPlace(FileSystem& fs, const NativePath& path, const FileInfo& existing,
                      std::string_view bytes, const WriteOptions& options, WriteReport& report) {
    report.inPlace = true;
    std::unique_ptr<File> file;
    if (FsResult r = fs.open(path, OpenMode::ReadWrite, file); !r) return r;
    // The name may have been swapped (for a link, say) since it was examined: only the file
    // examined is read and rewritten.
    const FileInfo opened = file->info();
    if (opened.device != existing.device || opened.inode != existing.inode)
        return FsResult::failure(FsError::NotRegular,
                                 quoted(path) + " was replaced while it was being saved.");
    const uint64_t oldSize = file->size();
    if (oldSize > kInPlaceLimit)
        return FsResult::failure(FsError::TooLarge, quoted(path) + " is too large.");
    std::string old(static_cast<size_t>(oldSize), '\0');
    if (!old.empty() && file->readAt(0, old.data(), old.size()) != static_cast<int64_t>(oldSize))
        return FsResult::fromErrno(EIO, "Cannot read", path);
    if (!options.backup.empty()) {
        std::unique_ptr<File> copy;
        FsResult r = fs.createFile(options.backup, copy);
        if (r) r = writeAll(*copy, old);
        if (r) r = copy->sync();
        if (r) {
            copy->setMode(existing.mode);
            report.backupMade = true;
        } else {
            copy.reset();
            if (r.error != FsError::Exists) fs.remove(options.backup);
            if (options.backupRequired) return r;
            report.backupFailed = true;
        }
    }
    FsResult r = writeAll(*file, bytes);
    if (r) r = file->truncate(bytes.size());
    if (r) r = file->sync();
    if (!r) {
        // Put the old bytes back; the backup copy (when made) holds them as well.
        FsResult restored = writeAll(*file, old);
        if (restored) restored = file->truncate(old.size());
        if (restored) file->sync();
        return r;
    }
    if (options.keepOpen) {
        file->lockForWriting(); // fails while the caller still holds its own handle's lock
        *options.keepOpen = std::move(file);
    }
    return FsResult::ok();
}

} // namespace

FsResult FsResult::fromErrno(int err, std::string_view what, const NativePath& path) {
    FsError error = FsError::Io;
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        error = FsError::NotFound;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        error = FsError::AccessDenied;
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        error = FsError::NoSpace;
        break;
    case EEXIST:
        error = FsError::Exists;
        break;
    default:
        break;
    }
    return {error,
            std::string(what) + " " + quoted(path) + ": " +
                utf8ToCp1252(std::strerror(err ? err : EIO)),
            err ? err : EIO};
}

// The failure of a `createPath` that found something other than a folder at `level`.
static FsResult notAFolder(const NativePath& folder, const NativePath& level) {
    return FsResult::failure(FsError::NotRegular, "Cannot create the folder " + quoted(folder) +
                                                      ": " + quoted(level) + " is not a folder");
}

FsResult FileSystem::createEachLevel(
    const NativePath& folder, uint32_t mode,
    const std::function<FsResult(const NativePath&, uint32_t)>& makeFolder) {
    const std::string& path = folder.bytes();
    if (path.empty()) return FsResult::fromErrno(ENOENT, "Cannot create the folder", folder);
    // Each level is named with single slashes between its parts.
    std::string level = path.front() == '/' ? "/" : "";
    for (size_t start = path.find_first_not_of('/'); start != std::string::npos;
         start = path.find_first_not_of('/', start)) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (!level.empty() && level.back() != '/') level += '/';
        level.append(path, start, end - start);
        start = end;
        const NativePath here(level);
        if (info(here).kind == FileKind::Directory) continue;
        const FsResult made = makeFolder(here, mode);
        // Something else made it meanwhile, or something that is no folder is in the way.
        if (!made && made.error == FsError::Exists && info(here).kind != FileKind::Directory)
            return notAFolder(folder, here);
        if (!made && made.error != FsError::Exists) return made;
    }
    if (info(NativePath(level)).kind != FileKind::Directory)
        return notAFolder(folder, NativePath(level));
    return FsResult::ok();
}

FsResult FileSystem::createPath(const NativePath& folder, uint32_t mode) {
    return createEachLevel(folder, mode, [this](const NativePath& level, uint32_t m) {
        return createDirectory(level, m);
    });
}

int64_t FileSystem::processStartSeconds() {
    return gProcessStart;
}

bool FileSystem::sameFile(const NativePath& a, const NativePath& b) {
    if (a == b) return true;
    const FileInfo ia = info(a), ib = info(b);
    return ia.exists() && ib.exists() && ia.device == ib.device && ia.inode == ib.inode;
}

bool FileSystem::newerThan(const NativePath& a, const NativePath& b) {
    const FileInfo ia = info(a), ib = info(b);
    if (!ia.exists() || !ib.exists()) return false;
    if (ia.modifiedSeconds != ib.modifiedSeconds) return ia.modifiedSeconds > ib.modifiedSeconds;
    return ia.modifiedNanoseconds > ib.modifiedNanoseconds;
}

NativePath FileSystem::absolutePath(const NativePath& path) {
    if (path.empty() || path.bytes().front() == '/') return path;
    const NativePath here = currentFolder();
    return here.empty() ? path : here / path.bytes();
}

void FileSystem::removeStaleTemporaryFiles(const NativePath& folder) {
    removeStaleTemporaries(*this, folder, {});
}

FsResult FileSystem::readFile(const NativePath& path, uint64_t maxBytes, std::string& out) {
    out.clear();
    std::unique_ptr<File> file;
    if (FsResult r = open(path, OpenMode::ReadOnly, file); !r) return r;
    const auto tooLarge = [&] {
        out.clear();
        return FsResult::failure(FsError::TooLarge, quoted(path) + " is too large.");
    };
    const uint64_t size = file->size();
    if (size > maxBytes) return tooLarge();
    // Read to the end in pieces: the file may be longer than it said (a growing file, a file
    // of /proc that reports no size), and never more than the cap is kept.
    uint64_t done = 0;
    while (true) {
        const uint64_t want = std::max<uint64_t>(size > done ? size - done : 0, kWritePiece);
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(want, maxBytes - done + 1));
        out.resize(static_cast<size_t>(done) + piece);
        const int64_t n = file->readAt(done, out.data() + done, piece);
        if (n < 0) {
            out.clear();
            return FsResult::fromErrno(EIO, "Cannot read", path);
        }
        done += static_cast<uint64_t>(n);
        out.resize(static_cast<size_t>(done));
        if (done > maxBytes) return tooLarge();
        if (static_cast<size_t>(n) < piece) break;
    }
    return FsResult::ok();
}

FsResult FileSystem::readPrefix(const NativePath& path, size_t count, std::string& out) {
    out.clear();
    std::unique_ptr<File> file;
    if (FsResult r = open(path, OpenMode::ReadOnly, file); !r) return r;
    out.resize(static_cast<size_t>(std::min<uint64_t>(count, file->size())));
    const int64_t n = out.empty() ? 0 : file->readAt(0, out.data(), out.size());
    if (n < 0) {
        out.clear();
        return FsResult::fromErrno(EIO, "Cannot read", path);
    }
    out.resize(static_cast<size_t>(n));
    return FsResult::ok();
}

FsResult FileSystem::createTemporaryFile(const NativePath& folder, std::string_view prefix,
                                         std::string_view suffix, NativePath& created,
                                         std::unique_ptr<File>* file) {
    return createTemporaryNamed(*this, folder, prefix, prefix, suffix, created, file);
}

FsResult FileSystem::createTemporaryFolder(std::string_view prefix, NativePath& created) {
    FsResult r;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const NativePath name(std::string(prefix) + randomLetters(kTempRandomLength));
        r = createDirectory(name, 0700);
        if (r) {
            created = name;
            return r;
        }
        if (r.error != FsError::Exists) break;
    }
    return r;
}

// The refusal of a link found at the name of a file to write: what is there, and that nothing
// is written through it.
static FsResult linkRefused(FileSystem& fs, const NativePath& target) {
    const NativePath to = fs.readLink(target);
    return FsResult::failure(FsError::NotRegular,
                             quoted(target) + " is a link to " + quoted(to) +
                                 "; no file is written through a link. Please choose another "
                                 "name.");
}

// The file a write of `target` lands in (`path`: the target, or where its link leads when the
// options follow links) and what is there now (`existing`); a failure for a link the options
// refuse, a dangling link, or something there that is not a file.
static FsResult resolveWriteTarget(FileSystem& fs, const NativePath& target,
                                   const WriteOptions& options, NativePath& path,
                                   FileInfo& existing) {
    path = target;
    if (fs.info(target, false).kind == FileKind::SymbolicLink) {
        if (!options.followLinks) return linkRefused(fs, target);
        if (!fs.info(target).exists())
            return FsResult::failure(FsError::NotRegular,
                                     quoted(target) + " is a link to a file that does not exist.");
        path = fs.resolveLinks(target);
    }
    existing = fs.info(path, options.followLinks);
    if (existing.exists() && existing.kind != FileKind::Regular)
        return FsResult::failure(FsError::NotRegular, quoted(path) + " is not a file.");
    return FsResult::ok();
}

FsResult FileSystem::checkSaveTarget(const NativePath& target) {
    if (target.empty() || target.bytes().back() == '/')
        return FsResult::failure(FsError::NotFound, "No file name given.");
    WriteOptions options;
    options.followLinks = false;
    NativePath path;
    FileInfo existing;
    return resolveWriteTarget(*this, target, options, path, existing);
}

bool FileSystem::isTemporaryName(std::string_view entry, std::string_view prefix,
                                 std::string_view suffix) {
    return isTemporaryNameOf(entry, prefix, prefix, suffix);
}

std::string FileSystem::newTemporaryName(std::string_view fileName) {
    return temporaryName(fileName);
}

FsResult FileSystem::writeFile(const NativePath& target, std::string_view bytes,
                               const WriteOptions& options, WriteReport* report) {
    WriteReport local;
    WriteReport& rep = report ? *report : local;
    rep = {};
    if (target.empty() || target.bytes().back() == '/')
        return FsResult::failure(FsError::NotFound, "No file name given.");

    NativePath path;
    FileInfo existing;
    if (FsResult r = resolveWriteTarget(*this, target, options, path, existing); !r) return r;
    const NativePath folder = path.folder();
    removeStaleTemporaries(*this, folder, path.fileName());
    if (existing.exists() && existing.links > 1)
        return writeInPlace(*this, path, existing, bytes, options, rep);

    NativePath temp;
    std::unique_ptr<File> file;
    if (FsResult r = createWriteTemporary(*this, folder, path.fileName(), temp, file); !r) return r;
    const auto discard = [&](FsResult r) {
        file.reset();
        remove(temp);
        return r;
    };
    if (existing.exists())
        file->setOwnerAndMode(existing.owner, existing.group, existing.mode);
    else
        file->setMode(newFileMode());
    if (options.keepOpen && !file->lockForWriting())
        return discard(FsResult::failure(FsError::Locked, "Cannot lock " + quoted(temp) + "."));
    if (FsResult r = writeAll(*file, bytes); !r) return discard(r);
    if (FsResult r = file->sync(); !r) return discard(r);

    if (!options.backup.empty() && existing.exists()) {
        if (FsResult r = rename(path, options.backup); r)
            rep.backupMade = true;
        else if (options.backupRequired)
            return discard(r);
        else
            rep.backupFailed = true;
    }
    if (FsResult r = rename(temp, path); !r) {
        if (rep.backupMade && !exists(path)) rename(options.backup, path);
        rep.backupMade = false;
        return discard(r);
    }
    syncDirectory(folder);
    if (options.keepOpen) *options.keepOpen = std::move(file);
    return FsResult::ok();
}

// A write whose bytes come piece by piece. The checks and the temporary file are those of
// `writeFile`; the end is its rename over the target, or, for a file with several hard links,
// `writeFile` itself with the bytes read back (it rewrites such a file in place).
FsResult FileSystem::beginWrite(const NativePath& target, const WriteOptions& options,
                                std::unique_ptr<PendingFile>& out) {
    out.reset();
    if (target.empty() || target.bytes().back() == '/')
        return FsResult::failure(FsError::NotFound, "No file name given.");
    std::unique_ptr<PendingFile> pending(new PendingFile);
    pending->fs_ = this;
    pending->options_ = options;
    pending->options_.keepOpen = nullptr;
    NativePath& path = pending->path_;
    FileInfo& existing = pending->existing_;
    if (FsResult r = resolveWriteTarget(*this, target, options, path, existing); !r) return r;
    removeStaleTemporaries(*this, path.folder(), path.fileName());
    if (FsResult r = createWriteTemporary(*this, path.folder(), path.fileName(), pending->temp_,
                                          pending->file_);
        !r)
        return r;
    if (existing.exists())
        pending->file_->setOwnerAndMode(existing.owner, existing.group, existing.mode);
    else
        pending->file_->setMode(newFileMode());
    out = std::move(pending);
    return FsResult::ok();
}

PendingFile::~PendingFile() {
    discard();
}

void PendingFile::discard() {
    if (!file_) return;
    file_.reset();
    fs_->remove(temp_);
}

FsResult PendingFile::commit(uint64_t writtenSize, WriteReport* report) {
    WriteReport local;
    WriteReport& rep = report ? *report : local;
    rep = {};
    if (!file_) return FsResult::failure(FsError::Io, "Nothing was written.");
    const auto fail = [&](FsResult r) {
        discard();
        return r;
    };
    if (FsResult r = file_->sync(); !r) return fail(r);
    // A write cut short somewhere (a file-size limit, a disk that filled up) shows here.
    if (file_->size() != writtenSize)
        return fail(FsResult::failure(FsError::NoSpace, "Cannot write " + quoted(path_) +
                                                            ": the file was cut short."));
    if (existing_.exists() && existing_.links > 1) {
        if (writtenSize > kInPlaceLimit)
            return fail(FsResult::failure(FsError::TooLarge, quoted(path_) + " is too large."));
        std::string bytes(static_cast<size_t>(writtenSize), '\0');
        if (!bytes.empty() &&
            file_->readAt(0, bytes.data(), bytes.size()) != static_cast<int64_t>(writtenSize))
            return fail(FsResult::fromErrno(EIO, "Cannot read", temp_));
        discard();
        return fs_->writeFile(path_, bytes, options_, &rep);
    }
    if (!options_.backup.empty() && existing_.exists()) {
        if (FsResult r = fs_->rename(path_, options_.backup); r)
            rep.backupMade = true;
        else if (options_.backupRequired)
            return fail(r);
        else
            rep.backupFailed = true;
    }
    if (FsResult r = fs_->rename(temp_, path_); !r) {
        if (rep.backupMade && !fs_->exists(path_)) fs_->rename(options_.backup, path_);
        rep.backupMade = false;
        return fail(r);
    }
    file_.reset();
    fs_->syncDirectory(path_.folder());
    return FsResult::ok();
}

FileSystem& posixFileSystem();

FileSystem& fileSystem() {
    return gCurrent ? *gCurrent : posixFileSystem();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(gCurrent) {
    gCurrent = &fs;
}

ScopedFileSystem::~ScopedFileSystem() {
    gCurrent = previous_;
}

} // namespace platform
