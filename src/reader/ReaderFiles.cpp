#include "reader/ReaderFiles.h"

#include "platform/FileSystem.h"

#include <chrono>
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
            if (r && !file->lockForWriting()) r.error = FsError::Locked;
        }
        if (r) {
            file_ = std::move(file);
            return;
        }
        if ((r.error != FsError::Locked && r.error != FsError::Exists) ||
            std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

FileLock::~FileLock() = default;

} // namespace reader::files
