/*
 * Carries the reader's disk work over the platform file system and turns its results into the few
 * answers callers need: a ReadResult, a bool, or a held lock. FileLock and ImageFolder own an open
 * lock file for as long as they live. An image folder goes through create() and later remove(),
 * and removeLeftImageFolders() clears those whose reader ended before remove(). Folder names
 * passed to the image folder code end in '/', which is cut off where the folder itself is made or
 * deleted.
 */
#include "reader/ReaderFiles.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <signal.h>
#include <thread>

namespace reader::files {

using platform::fileSystem;
using platform::FsError;
using platform::NativePath;

ReadResult readFile(const NativePath& path, uint64_t maxBytes, std::string& out,
                    std::string* error) {
    const platform::FsResult r = fileSystem().readFile(path, maxBytes, out);
    if (r) return ReadResult::Ok;
    if (error) *error = r.message;
    return r.error == FsError::NotFound ? ReadResult::NotFound : ReadResult::Failed;
}

bool fileExists(const NativePath& path) {
    return fileSystem().isRegularFile(path);
}

bool writeFile(const NativePath& path, std::string_view bytes, std::string* error,
               bool followLinks) {
    platform::WriteOptions options;
    options.followLinks = followLinks;
    const platform::FsResult r = fileSystem().writeFile(path, bytes, options);
    if (!r && error) *error = r.message;
    return static_cast<bool>(r);
}

bool removeFile(const NativePath& path) {
    return static_cast<bool>(fileSystem().remove(path));
}

// Creates each missing parent in turn: "/a/b" tries "/a", then "/a/b". Starting at 1 skips the
// root slash. Single failures are ignored, since another reader may have just made the folder; the
// final check decides.
bool makeFolders(const NativePath& folder) {
    const std::string& path = folder.bytes();
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const NativePath partial(path.substr(0, i));
            if (!fileSystem().isDirectory(partial)) fileSystem().createDirectory(partial);
        }
    }
    return fileSystem().isDirectory(folder);
}

FileLock::FileLock(const NativePath& path, int32_t waitMs) {
    const NativePath lockPath(path.bytes() + ".lock");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (true) {
        std::unique_ptr<platform::File> file;
        platform::FsResult r =
            fileSystem().open(lockPath, platform::OpenMode::WritableLocked, file);
        if (r.error == FsError::NotFound) {
            // First user of the lock file; another reader may create it at the same moment.
            r = fileSystem().createFile(lockPath, file);
            // A lock lost to another reader right after the file was made counts as Locked, so the
            // loop tries again.
            if (r && !file->lockForWriting()) r.error = FsError::Locked;
        }
        if (r) {
            file_ = std::move(file);
            return;
        }
        // Locked and Exists are worth another try; other errors end the wait. The deadline is
        // tested after the attempt, so a `waitMs` of 0 still tries once.
        if ((r.error != FsError::Locked && r.error != FsError::Exists) ||
            std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Defined here because the header only forward-declares platform::File, which unique_ptr must see
// complete to delete.
FileLock::~FileLock() = default;

namespace {

// Deletes the regular files of `folder` (ending in '/') and then the folder.
void clearFolder(const NativePath& folder) {
    auto& fs = fileSystem();
    for (const auto& e : fs.listDirectory(folder))
        if (e.kind == platform::FileKind::Regular) fs.remove(folder / e.name);
    fs.removeFolder(NativePath(folder.bytes().substr(0, folder.size() - 1)));
}

// Whether the process `pid` still runs (on this machine).
bool processRuns(int64_t pid) {
    if (pid <= 0 || pid > INT32_MAX) return false;
    // Signal 0 sends nothing and just tests for the process. An error other than ESRCH, such as
    // EPERM for another user's process, still means that it exists.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

} // namespace

ImageFolder::ImageFolder() = default;
// Lets go of the lock but leaves the folder on disk; deleting it takes a call to remove().
ImageFolder::~ImageFolder() = default;

bool ImageFolder::create(const NativePath& folder) {
    folder_ = folder;
    if (!makeFolders(NativePath(folder.bytes().substr(0, folder.size() - 1)))) return false;
    std::unique_ptr<platform::File> lock;
    // The lock is optional: without it create() still succeeds, and the process number in the
    // folder's name remains as the sign of use.
    if (fileSystem().openOrCreate(folder / std::string(kImageFolderLock), lock) &&
        lock->lockForWriting())
        lock_ = std::move(lock);
    return true;
}

void ImageFolder::remove() {
    if (folder_.empty()) return;
    clearFolder(folder_);
    lock_.reset();
    folder_ = NativePath();
}

void removeLeftImageFolders(const NativePath& cacheFolder, const NativePath& own) {
    auto& fs = fileSystem();
    const std::string ownName = [&] {
        std::string b = own.bytes();
        if (!b.empty() && b.back() == '/') b.pop_back();
        const size_t slash = b.find_last_of('/');
        return slash == std::string::npos ? b : b.substr(slash + 1);
    }();
    for (const auto& e : fs.listDirectory(cacheFolder)) {
        if (e.kind != platform::FileKind::Directory || e.name == ownName ||
            !e.name.starts_with(kImageFolderPrefix))
            continue;
        const std::string_view digits = std::string_view(e.name).substr(kImageFolderPrefix.size());
        int64_t pid = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        // The whole rest of the name must be a number: "VQTemp.12x" and "VQTemp." are passed over.
        if (ec != std::errc() || end != digits.data() + digits.size()) continue;
        const NativePath folder = cacheFolder / (e.name + "/");
        // A lock held is a reader at work, on this machine or another sharing the folder.
        if (fs.lockedByAnother(folder / std::string(kImageFolderLock)) || processRuns(pid))
            continue;
        clearFolder(folder);
    }
}

} // namespace reader::files
