#pragma once
// The one way to the disk. Every read, write, rename, lock, stat and directory walk of the
// programs goes through the current `FileSystem`: the POSIX one in the programs, an in-memory
// or a fault-injecting one in the tests. Hardening against hostile files (pipes named in place
// of files, size caps, symbolic links) is written here once.
//
// Operations report failure by `FsResult`; `FsResult::message` is a sentence for the user
// ("Cannot write \"/home/a/plan.K4e\": No space left on device").
#include "platform/NativePath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class FsError {
    None,
    NotFound,     // nothing at the path
    NotRegular,   // a folder, pipe, device or socket where a file was wanted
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
    explicit operator bool() const { return error == FsError::None; }
    static FsResult ok() { return {}; }
};

enum class FileKind { Missing, Regular, Directory, SymbolicLink, Other };

struct FileInfo {
    FileKind kind = FileKind::Missing;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0; // since 1970, UTC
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

// An open file. Writable handles hold an advisory write lock that other openers (this
// program's or another's) see through `FileSystem::lockedByAnother`.
class File {
public:
    virtual ~File() = default;
    virtual uint64_t size() = 0;
    // Reads up to `count` bytes at `offset`; the number read, or -1 on an error.
    virtual int64_t readAt(uint64_t offset, void* buffer, size_t count) = 0;
    virtual bool writable() const = 0;
    virtual const NativePath& path() const = 0;
};

enum class OpenMode {
    ReadOnly,        // no lock
    WritableLocked,  // read-write with the write lock; fails (Locked) when someone holds it
    PreferWritable,  // WritableLocked when possible, else ReadOnly
};

struct WriteOptions {
    // When set and the target exists, the target is renamed to this name just before the new
    // file moves in (an older file of that name is removed first); if the final move fails,
    // the backup is renamed back.
    NativePath backup;
    // Keeps the new file open (and write-locked) and hands it over here.
    std::unique_ptr<File>* keepOpen = nullptr;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual FileInfo info(const NativePath& path, bool followLinks = true) = 0;
    bool exists(const NativePath& path) { return info(path, false).exists(); }
    bool isRegularFile(const NativePath& path) { return info(path).kind == FileKind::Regular; }
    bool isDirectory(const NativePath& path) { return info(path).kind == FileKind::Directory; }
    // The same file on disk (same device and inode), or the same name.
    virtual bool sameFile(const NativePath& a, const NativePath& b) = 0;

    // The whole file, refused without reading when it is not a regular file or holds more
    // than `maxBytes`. Never blocks on a pipe.
    virtual FsResult readFile(const NativePath& path, uint64_t maxBytes, std::string& out) = 0;
    // At most the first `count` bytes (a header check before the whole read).
    virtual FsResult readPrefix(const NativePath& path, size_t count, std::string& out) = 0;

    // Replaces the file whole or not at all: the bytes go to a temporary file created
    // exclusively beside the target, are flushed, and are renamed over the target (after the
    // backup rename of `options`). A symbolic link keeps pointing where it did. On failure the
    // target (or its backup) is intact and the temporary file is gone.
    virtual FsResult writeFile(const NativePath& target, std::string_view bytes,
                               const WriteOptions& options = {}) = 0;

    virtual FsResult open(const NativePath& path, OpenMode mode, std::unique_ptr<File>& out) = 0;
    virtual bool lockedByAnother(const NativePath& path) = 0;

    virtual FsResult rename(const NativePath& from, const NativePath& to) = 0;
    virtual FsResult remove(const NativePath& path) = 0;
    virtual FsResult createDirectory(const NativePath& path, uint32_t mode = 0700) = 0;
    // Creates a new empty file exclusively (mode 0600) in `folder`, named from `prefix`.
    virtual FsResult createTemporaryFile(const NativePath& folder, std::string_view prefix,
                                         NativePath& created) = 0;
    virtual std::vector<DirEntry> listDirectory(const NativePath& folder) = 0;
};

// The file system in use: the POSIX one unless a test installed another.
FileSystem& fileSystem();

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
