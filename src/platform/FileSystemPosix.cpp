// The file system of the programs: POSIX calls, with the hardening written once. Opening never
// blocks on a pipe (O_NONBLOCK, then a regular-file check on the open descriptor, so a file
// swapped in between cannot slip through), and the write lock is an open-file-description
// lock: it belongs to the open file, not the process, so two handles of one program exclude
// each other as two programs do.
#include "platform/FileSystem.h"
#include "platform/PathText.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The order of the tests does not matter, as the type bits name exactly one type. Missing is not a
// possible answer here: it comes only from a default FileInfo, when the stat call itself failed.
FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISLNK(mode)) return FileKind::SymbolicLink;
    return FileKind::Other;
}

// Shared by the descriptor and path lookups, so both yield the same fields and their device and
// inode can be compared.
FileInfo infoOf(const struct stat& st) {
    FileInfo info;
    info.kind = kindOf(st.st_mode);
    info.size = static_cast<uint64_t>(st.st_size);
    info.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    info.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    info.device = static_cast<uint64_t>(st.st_dev);
    info.inode = static_cast<uint64_t>(st.st_ino);
    // Strips the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
    info.mode = static_cast<uint32_t>(st.st_mode & 07777);
    info.owner = static_cast<uint32_t>(st.st_uid);
    info.group = static_cast<uint32_t>(st.st_gid);
    info.links = static_cast<uint64_t>(st.st_nlink);
    return info;
}

// The zeroed start and length cover the whole file, however far it grows later, and the zeroed
// l_pid is required by the open-file-description commands. With F_OFD_SETLK the call does not
// wait: a conflicting lock makes it return false at once.
bool setLock(int fd, short type, int command) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, command, &lock) == 0;
}

// Owns one open descriptor. All work goes through the descriptor, and path_ serves only messages
// and path(), so a handle keeps working on the same file after its name is renamed or replaced.
class PosixFile final : public File {
public:
    // Takes over fd, which must be open. The writable flag only records how the file was opened;
    // the kernel enforces the access itself.
    PosixFile(int fd, NativePath path, bool writable)
        : fd_(fd), path_(std::move(path)), writable_(writable) {}
    ~PosixFile() override { ::close(fd_); }

    // A failed fstat gives 0, which a caller cannot tell from an empty file.
    uint64_t size() override {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }

    FileInfo info() override {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? infoOf(st) : FileInfo{};
    }

    // Loops because one pread may return less than asked. For 10 bytes at offset 95 of a 100-byte
    // file, the first call gives 5, the next gives 0 at the end, and the result is 5. An error
    // after some bytes were read still returns -1, so the buffer must then be disregarded.
    int64_t readAt(uint64_t offset, void* buffer, size_t count) override {
        auto* out = static_cast<char*>(buffer);
        size_t done = 0;
        while (done < count) {
            const ssize_t n =
                ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return static_cast<int64_t>(done);
    }

    FsResult writeAt(uint64_t offset, const void* buffer, size_t count) override {
        const auto* in = static_cast<const char*>(buffer);
        size_t done = 0;
        while (done < count) {
            const ssize_t n =
                ::pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            // A write that makes no progress without an error counts as a full disk; otherwise the
            // loop would never end. Bytes written before a failure stay in the file.
            if (n <= 0) return FsResult::fromErrno(n < 0 ? errno : ENOSPC, "Cannot write", path_);
            done += static_cast<size_t>(n);
        }
        return FsResult::ok();
    }

    FsResult truncate(uint64_t size) override {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            return FsResult::fromErrno(errno, "Cannot write", path_);
        return FsResult::ok();
    }

    // Covers the contents but not the file's name in its folder; syncDirectory does that part.
    FsResult sync() override {
        if (::fsync(fd_) != 0) return FsResult::fromErrno(errno, "Cannot flush", path_);
        return FsResult::ok();
    }

    bool lockForWriting() override { return setLock(fd_, F_WRLCK, F_OFD_SETLK); }

    void setOwnerAndMode(uint32_t owner, uint32_t group, uint32_t mode) override {
        struct stat st {};
        // Skips the ownership calls when nothing would change.
        if (::fstat(fd_, &st) == 0 && (st.st_uid != owner || st.st_gid != group)) {
            // Only a privileged process may give a file away; any owner may pick a group of
            // its own.
            if (::fchown(fd_, owner, group) != 0)
                (void)!::fchown(fd_, static_cast<uid_t>(-1), group);
        }
        setMode(mode);
    }

    void setMode(uint32_t mode) override { ::fchmod(fd_, static_cast<mode_t>(mode & 07777)); }

    bool writable() const override { return writable_; }
    const NativePath& path() const override { return path_; }

private:
    int fd_;
    NativePath path_;
    bool writable_;
};

// Opens without blocking and without following a swap: anything but a regular file is
// refused on the open descriptor itself.
FsResult openRegular(const NativePath& path, int flags, int& fd) {
    // The 0600 mode matters only when the flags include O_CREAT. O_NOCTTY keeps a terminal device
    // from becoming the controlling terminal before the check below refuses it.
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return FsResult::fromErrno(errno, "Cannot open", path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // On every failure the caller gets -1 and has nothing to close.
        fd = -1;
        return FsResult::failure(FsError::NotRegular, "\"" + pathText(path) + "\" is not a file.");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return FsResult::ok();
}

// Holds no data members. Each method is one step on the disk, and the base class builds its
// whole-file reads and writes from these steps.
class PosixFileSystem final : public FileSystem {
public:
    FileInfo info(const NativePath& path, bool followLinks) override {
        struct stat st {};
        const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
        // Any failure, a forbidden parent folder included, reads as Missing. A dangling link is
        // Missing when followed and SymbolicLink when not.
        return rc == 0 ? infoOf(st) : FileInfo{};
    }

    NativePath resolveLinks(const NativePath& path) override {
        struct stat st {};
        // Only a link in the last part of the path triggers resolving; a plain file reached
        // through a linked folder keeps the path as given.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) return path;
        NativePath result{std::string(resolved)};
        std::free(resolved);
        return result;
    }

    NativePath readLink(const NativePath& path) override {
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        // readlink cuts a long target silently, so a completely filled buffer may hold only part
        // of it and is refused: 4095 bytes pass, 4096 do not.
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
        target.resize(static_cast<size_t>(n));
        return NativePath(std::move(target));
    }

    FsResult open(const NativePath& path, OpenMode mode, std::unique_ptr<File>& out) override {
        out.reset();
        int fd = -1;
        if (mode == OpenMode::ReadOnly) {
            if (FsResult r = openRegular(path, O_RDONLY, fd); !r) return r;
            out = std::make_unique<PosixFile>(fd, path, false);
            return FsResult::ok();
        }
        FsResult r = openRegular(path, O_RDWR, fd);
        // The lock is taken on the descriptor that passed the regular-file check, so it belongs to
        // the very file handed out.
        if (r && mode != OpenMode::ReadWrite && !setLock(fd, F_WRLCK, F_OFD_SETLK)) {
            ::close(fd);
            r = FsResult::failure(FsError::Locked,
                                  "\"" + pathText(path) + "\" is open for writing elsewhere.");
        }
        if (r) {
            out = std::make_unique<PosixFile>(fd, path, true);
            return r;
        }
        // PreferWritable falls back to reading when the file is locked or may not be written. A
        // missing or non-regular file would fail the same way again, so that error is returned
        // directly.
        if (mode != OpenMode::PreferWritable || r.error == FsError::NotRegular ||
            r.error == FsError::NotFound)
            return r;
        return open(path, OpenMode::ReadOnly, out);
    }

    FsResult createFile(const NativePath& path, std::unique_ptr<File>& out) override {
        out.reset();
        // O_EXCL fails when anything holds the name, even a dangling link, so an existing file is
        // never opened or emptied here.
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return FsResult::fromErrno(errno, "Cannot create", path);
        out = std::make_unique<PosixFile>(fd, path, true);
        return FsResult::ok();
    }

    FsResult openOrCreate(const NativePath& path, std::unique_ptr<File>& out) override {
        out.reset();
        int fd = -1;
        // Existing contents are kept and no lock is taken; the caller asks for it with
        // lockForWriting.
        if (FsResult r = openRegular(path, O_RDWR | O_CREAT | O_NOFOLLOW, fd); !r) return r;
        out = std::make_unique<PosixFile>(fd, path, true);
        return FsResult::ok();
    }

    bool lockedByAnother(const NativePath& path) override {
        // This new open has its own file description, so a lock held by another handle of this
        // same process also shows up.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return false;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // F_OFD_GETLK takes no lock: it overwrites the request with a conflicting lock, or sets
        // the type to F_UNLCK when there is none. A failed query counts as not locked.
        const bool locked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        ::close(fd);
        return locked;
    }

    FsResult checkWritable(const NativePath& path) override {
        if (::access(path.c_str(), W_OK) != 0)
            return FsResult::fromErrno(errno, "Cannot write", path);
        return FsResult::ok();
    }

    bool isWritableFolder(const NativePath& folder) override {
        // Changing entries in a folder needs search permission as well as write permission.
        return isDirectory(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
    }

    bool isExecutable(const NativePath& path) override {
        return isRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
    }

    FsResult rename(const NativePath& from, const NativePath& to) override {
        // An existing file at the new name is replaced in one step, so other processes see either
        // the old or the new one. A link there is itself replaced, not its target.
        if (::rename(from.c_str(), to.c_str()) != 0)
            return FsResult::fromErrno(errno, "Cannot replace", to);
        return FsResult::ok();
    }

    FsResult remove(const NativePath& path) override {
        if (::unlink(path.c_str()) != 0) return FsResult::fromErrno(errno, "Cannot delete", path);
        return FsResult::ok();
    }

    FsResult removeFolder(const NativePath& folder) override {
        if (::rmdir(folder.c_str()) != 0)
            return FsResult::fromErrno(errno, "Cannot delete the folder", folder);
        return FsResult::ok();
    }

    FsResult createDirectory(const NativePath& path, uint32_t mode) override {
        // The process's mask narrows the mode: 0777 under a mask of 022 gives 0755. A folder
        // already there is a failure.
        if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0)
            return FsResult::fromErrno(errno, "Cannot create the folder", path);
        return FsResult::ok();
    }

    FsResult setMode(const NativePath& path, uint32_t mode) override {
        if (::fchmodat(AT_FDCWD, path.c_str(), static_cast<mode_t>(mode & 07777), 0) != 0)
            return FsResult::fromErrno(errno, "Cannot change", path);
        return FsResult::ok();
    }

    std::vector<DirEntry> listDirectory(const NativePath& folder) override {
        std::vector<DirEntry> entries;
        DIR* dir = ::opendir(folder.c_str());
        // An unreadable folder looks the same as an empty one. Entries otherwise come in the
        // system's order, unsorted.
        if (!dir) return entries;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            FileKind kind = FileKind::Other;
            switch (e->d_type) {
            case DT_REG:
                kind = FileKind::Regular;
                break;
            case DT_DIR:
                kind = FileKind::Directory;
                break;
            case DT_LNK:
                kind = FileKind::SymbolicLink;
                break;
            // Some file systems do not report types while listing, so the entry is looked up
            // without following links. It may come back Missing if it was removed meanwhile.
            case DT_UNKNOWN:
                kind = info(folder / name, false).kind;
                break;
            default:
                break;
            }
            entries.push_back({name, kind});
        }
        ::closedir(dir);
        return entries;
    }

    void syncDirectory(const NativePath& folder) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        ::fsync(fd);
        ::close(fd);
    }

    uint32_t newFileMode() override {
        // The mask can only be read by replacing it, hence the second call to put it back. A mask
        // of 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<uint32_t>(0666 & ~mask);
    }

    NativePath currentFolder() override {
        // With a null buffer getcwd allocates one of the needed size, which must be freed here.
        char* folder = ::getcwd(nullptr, 0);
        if (!folder) return {};
        NativePath result{std::string(folder)};
        std::free(folder);
        return result;
    }

    FsResult setCurrentFolder(const NativePath& folder) override {
        // Changes the folder for the whole process, so relative paths used afterwards by any
        // thread resolve from the new place.
        if (::chdir(folder.c_str()) != 0)
            return FsResult::fromErrno(errno, "Cannot enter the folder", folder);
        return FsResult::ok();
    }
};

} // namespace

FileSystem& posixFileSystem() {
    // A write past the process's file-size limit then fails with "File too large", and the
    // save says so and leaves the file as it was, instead of the signal ending the program
    // with every open element in it.
    static const bool limitSignalIgnored = [] {
        // An ignored signal stays ignored in programs started from this one.
        return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    }();
    (void)limitSignalIgnored;
    // Built on the first call and shared by all callers until the program exits.
    static PosixFileSystem fs;
    return fs;
}

} // namespace platform
