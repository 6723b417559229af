#pragma once
// The one way to the disk. Every read, write, rename, lock, stat and directory walk of the
// programs goes through the current `FileSystem`: the POSIX one in the programs, an in-memory
// or a fault-injecting one in the tests. Hardening against hostile files (pipes named in place
// of files, size caps, symbolic links, stale temporary files) is written here once.
//
// A file system supplies a few primitives (stat, open, exclusive create, rename, remove,
// listing, locks); the whole-file read and the whole-or-nothing write are built on them here,
// once, so the fault-injecting file system can break any single step of a write.
//
// Operations report failure by `FsResult`; `FsResult::message` is a sentence for the user
// ("Cannot write \"/home/a/plan.K4e\": No space left on device").
#include "platform/NativePath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class FsError {
    None,
    NotFound,     // nothing at the path
    NotRegular,   // a folder, pipe, device, socket or dangling link where a file was wanted
    TooLarge,     // larger than the caller's cap
    AccessDenied, // permissions, or a read-only file system
    NoSpace,      // the disk (or the quota) is full
    Locked,       // another writer holds the file's lock
    Exists,       // an exclusive create found something there
    Io,           // any other failure
};

struct FsResult {
    FsError error = FsError::None;
    std::string message; // empty on success
    int code = 0;        // the system's error number behind it, where there is one
    explicit operator bool() const { return error == FsError::None; }
    static FsResult ok() { return {}; }
    // The result for the system error `err` of `what` ("Cannot write") on `path`.
    static FsResult fromErrno(int err, std::string_view what, const NativePath& path);
    static FsResult failure(FsError error, std::string message) {
        return {error, std::move(message), 0};
    }
};

enum class FileKind { Missing, Regular, Directory, SymbolicLink, Other };

struct FileInfo {
    FileKind kind = FileKind::Missing;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0; // since 1970, UTC
    int64_t modifiedNanoseconds = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0; // permission bits
    uint32_t owner = 0;
    uint32_t group = 0;
    uint64_t links = 0;
    bool exists() const { return kind != FileKind::Missing; }
};

struct DirEntry {
    std::string name; // the bare name, never "." or ".."
    FileKind kind = FileKind::Missing;
};

// An open file. A handle that holds the write lock is seen by other openers (this program's or
// another's) through `FileSystem::lockedByAnother`; the lock goes with the handle.
class File {
public:
    virtual ~File() = default;
    virtual uint64_t size() = 0;
    // What the open file is now (it stays the same file when its name is replaced).
    virtual FileInfo info() = 0;
    // Reads up to `count` bytes at `offset`; the number read (short only at the end), or -1.
    virtual int64_t readAt(uint64_t offset, void* buffer, size_t count) = 0;
    // Writes all `count` bytes at `offset`.
    virtual FsResult writeAt(uint64_t offset, const void* buffer, size_t count) = 0;
    virtual FsResult truncate(uint64_t size) = 0;
    // Flushes the file's bytes to the disk.
    virtual FsResult sync() = 0;
    // Takes the advisory write lock; false when another holder has it.
    virtual bool lockForWriting() = 0;
    // Gives the file this owner, group and mode where the process may (best effort; the mode
    // is set after the owner, which may clear set-id bits).
    virtual void setOwnerAndMode(uint32_t owner, uint32_t group, uint32_t mode) = 0;
    virtual void setMode(uint32_t mode) = 0;
    virtual bool writable() const = 0;
    virtual const NativePath& path() const = 0;
};

// An open file and a position in it, for reading and writing one piece after another.
struct FileCursor {
    File& file;
    uint64_t position = 0;
};

enum class OpenMode {
    ReadOnly,       // no lock
    WritableLocked, // read-write with the write lock; fails (Locked) when someone holds it
    PreferWritable, // WritableLocked when possible, else ReadOnly
    ReadWrite,      // read-write without taking the lock (rewriting a file in place)
};

struct WriteOptions {
    // When set and the target exists, the target is renamed to this name just before the new
    // file moves in (the caller removes an older file of that name first); if the final move
    // fails, the backup is renamed back. A file with several hard links is copied to this name
    // instead and then rewritten in place, so its links stay one file.
    NativePath backup;
    // True: a backup that cannot be made fails the write. False: the write goes ahead and
    // `WriteReport::backupFailed` says so.
    bool backupRequired = true;
    // Keeps the new file open and hands it over here. It holds the write lock unless the
    // file was rewritten in place under a lock the caller itself holds (`File::lockForWriting`
    // again once that handle is closed).
    std::unique_ptr<File>* keepOpen = nullptr;
    // False: the name itself is replaced, never a file a symbolic link at it points to; a link
    // found at the name fails the write (NotRegular, the message naming where the link leads)
    // and is left as it is. Every file written on the user's behalf at a name the user gave
    // (reports, exports, saved settings files) is written so: a link planted at the name by
    // another user of the folder must not send the bytes into that user's file.
    bool followLinks = true;
};

struct WriteReport {
    bool backupMade = false;
    bool backupFailed = false;
    bool inPlace = false; // rewritten in place (several hard links)
};

class FileSystem;

// A file written piece by piece that replaces its target whole when it is complete (a printed
// report): the bytes go to a temporary file of `FileSystem::writeFile`'s naming, checks and
// clean-up, created exclusively beside the target, never through a link.
class PendingFile {
public:
    ~PendingFile(); // without a commit the temporary file goes and the target stays as it was
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    File& file() { return *file_; }
    // The file replaced (a symbolic link at the target resolved), and the temporary file.
    const NativePath& target() const { return path_; }
    const NativePath& temporaryPath() const { return temp_; }
    // Flushes the file to the disk, checks that it holds the `writtenSize` bytes written to it,
    // and renames it over the target (after the backup rename of the write's options). On
    // failure the target (or its backup) is intact and the temporary file is gone.
    FsResult commit(uint64_t writtenSize, WriteReport* report = nullptr);
    // Removes the temporary file; the target stays as it was.
    void discard();

private:
    friend class FileSystem;
    PendingFile() = default;
    FileSystem* fs_ = nullptr;
    NativePath path_;
    NativePath temp_;
    FileInfo existing_;
    WriteOptions options_;
    std::unique_ptr<File> file_;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // --- Primitives supplied by each file system ---
    virtual FileInfo info(const NativePath& path, bool followLinks = true) = 0;
    // The path with its symbolic links resolved; the path itself when it is no link or
    // its link dangles.
    virtual NativePath resolveLinks(const NativePath& path) = 0;
    // What a symbolic link holds, as written in it; empty when `path` is no link.
    virtual NativePath readLink(const NativePath& path) = 0;
    // Opening refuses (NotRegular, without blocking) anything but a regular file.
    virtual FsResult open(const NativePath& path, OpenMode mode, std::unique_ptr<File>& out) = 0;
    // Creates a new file that must not exist (mode 0600), open for writing.
    virtual FsResult createFile(const NativePath& path, std::unique_ptr<File>& out) = 0;
    // Opens a file for reading and writing, creating it (mode 0600) when missing; never
    // through a symbolic link. For lock files.
    virtual FsResult openOrCreate(const NativePath& path, std::unique_ptr<File>& out) = 0;
    virtual bool lockedByAnother(const NativePath& path) = 0;
    // Whether this process may write the existing file.
    virtual FsResult checkWritable(const NativePath& path) = 0;
    // Whether this process may create, replace and remove files in the existing folder.
    virtual bool isWritableFolder(const NativePath& folder) = 0;
    // Whether this process may run the file: a regular file (links followed) it may execute.
    virtual bool isExecutable(const NativePath& path) = 0;
    virtual FsResult rename(const NativePath& from, const NativePath& to) = 0;
    virtual FsResult remove(const NativePath& path) = 0;
    // Removes an empty folder.
    virtual FsResult removeFolder(const NativePath& folder) = 0;
    virtual FsResult createDirectory(const NativePath& path, uint32_t mode = 0700) = 0;
    // Creates `folder` and every folder above it that is missing, each new one with `mode`;
    // folders already there are left as they are (links to folders followed). Ok when `folder`
    // is a folder at the end; otherwise the failure of the first level that could not be made
    // (something that is no folder in the way, no permission), naming that level. By default
    // each missing level is made by `createDirectory`.
    virtual FsResult createPath(const NativePath& folder, uint32_t mode = 0700);
    // Sets the permission bits of a file or folder (links are not followed).
    virtual FsResult setMode(const NativePath& path, uint32_t mode) = 0;
    virtual std::vector<DirEntry> listDirectory(const NativePath& folder) = 0;
    // Makes renames in the folder durable (best effort).
    virtual void syncDirectory(const NativePath& folder) = 0;
    // The permission bits a new file gets (0666 less the process's mask).
    virtual uint32_t newFileMode() = 0;
    // The process's current folder (no trailing '/' except for the root); empty when it
    // cannot be told (removed under the process, say).
    virtual NativePath currentFolder() = 0;
    virtual FsResult setCurrentFolder(const NativePath& folder) = 0;

    // --- Built on the primitives ---
    bool exists(const NativePath& path) { return info(path, false).exists(); }
    // The one is-regular-file test (symbolic links followed).
    bool isRegularFile(const NativePath& path) { return info(path).kind == FileKind::Regular; }
    bool isDirectory(const NativePath& path) { return info(path).kind == FileKind::Directory; }
    // The same file on disk (same device and inode), or the same name.
    bool sameFile(const NativePath& a, const NativePath& b);
    // True when `a` was modified after `b` (false when either is missing).
    bool newerThan(const NativePath& a, const NativePath& b);
    // `path` itself when it is absolute (or empty), else joined to the current folder; nothing
    // is resolved. A relative path stays as it is when the current folder cannot be told.
    NativePath absolutePath(const NativePath& path);

    // The whole file, refused without reading when it is not a regular file or holds more
    // than `maxBytes` (TooLarge). Never blocks on a pipe. Files that report no size (those
    // of /proc) are read to their end.
    FsResult readFile(const NativePath& path, uint64_t maxBytes, std::string& out);
    // At most the first `count` bytes (a header check before the whole read).
    FsResult readPrefix(const NativePath& path, size_t count, std::string& out);

    // Replaces the file whole or not at all: the bytes go to a temporary file created
    // exclusively beside the target (named ".<name>.tmp-" and letters), are flushed, and are
    // renamed over the target (after the backup rename of `options`). The new file keeps the
    // replaced file's mode, and its owner and group where the process may set them. A symbolic
    // link keeps pointing where it did; a dangling one is refused (unless `followLinks` is off).
    // Temporary files of this naming left beside the target by an earlier, interrupted write
    // (older than this process) are removed. The random letters of the name are followed by
    // check letters computed from them and the file's name, so that the clean-up tells a
    // temporary file of this program from a user's file that only looks like one, and leaves
    // the latter. On failure the target (or its backup) is intact and the temporary file is
    // gone.
    FsResult writeFile(const NativePath& target, std::string_view bytes,
                       const WriteOptions& options = {}, WriteReport* report = nullptr);

    // Whether a file the user named can be written at `target` as a write with `followLinks`
    // off writes it: a failure (NotRegular) saying what is there when a symbolic link ("... is
    // a link to ...") or something that is not a file holds the name. A save asks it before
    // its "replace?" question, so that the user can choose another name.
    FsResult checkSaveTarget(const NativePath& target);

    // The start of a `writeFile` whose bytes come piece by piece: the target checked and the
    // temporary file made as `writeFile` does; the caller writes `PendingFile::file()` and
    // commits it. `options.keepOpen` is not supported.
    FsResult beginWrite(const NativePath& target, const WriteOptions& options,
                        std::unique_ptr<PendingFile>& out);

    // Removes the temporary files that writes of any file of `folder` left behind when they
    // were cut off (the process ended in the middle, by a file-size limit say): those of the
    // naming above, older than this process and locked by nobody.
    void removeStaleTemporaryFiles(const NativePath& folder);

    // Creates a new empty file exclusively (mode 0600) in `folder`, named `prefix`, six random
    // letters and digits and eight check letters computed from them and the prefix, followed
    // by `suffix`.
    FsResult createTemporaryFile(const NativePath& folder, std::string_view prefix,
                                 std::string_view suffix, NativePath& created,
                                 std::unique_ptr<File>* file = nullptr);

    // Creates a new folder exclusively (mode 0700): `prefix` and six random letters and digits.
    FsResult createTemporaryFolder(std::string_view prefix, NativePath& created);

    // Whether `entry` is a name `createTemporaryFile` gives with `prefix` and `suffix`: a
    // clean-up of what an earlier run left removes such files, never a user's file that only
    // starts with the prefix.
    static bool isTemporaryName(std::string_view entry, std::string_view prefix,
                                std::string_view suffix);

    // A new name of the kind the temporary files of writes of `fileName` take.
    static std::string newTemporaryName(std::string_view fileName);

    // The start of this process (seconds since 1970): temporary files older than this can
    // belong to no write in progress here.
    static int64_t processStartSeconds();

protected:
    // `createPath` walked level by level: each missing level is made by `makeFolder` (the file
    // system's own folder creation, or one with a fault injected).
    FsResult
    createEachLevel(const NativePath& folder, uint32_t mode,
                    const std::function<FsResult(const NativePath&, uint32_t)>& makeFolder);
};

// The file system in use: the POSIX one unless a test installed another.
FileSystem& fileSystem();

// The one is-regular-file test for a name held as bytes: a regular file (symbolic links
// followed) of the file system in use.
inline bool isRegularFile(std::string_view path) {
    return !path.empty() && fileSystem().isRegularFile(NativePath(path));
}

// Installs `fs` for the lifetime of this object (tests), restoring the previous one after.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fs);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* previous_;
};

} // namespace platform
