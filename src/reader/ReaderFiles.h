#pragma once
// The reader's few ways to the disk, kept in one place over the program's file-system seam: a
// bounded whole-file read, a whole-or-nothing write, and an advisory lock held while a memory
// file is read or replaced.
#include "platform/NativePath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class File;
}

namespace reader::files {

// Handbooks address their contents with 32-bit positions, so no file of the reader is larger.
inline constexpr uint64_t kMaxReaderFile = 0x7FFFFFFF;

enum class ReadResult { Ok, NotFound, Failed };

// The whole regular file, refused when larger than `maxBytes`.
ReadResult readFile(const platform::NativePath& path, uint64_t maxBytes, std::string& out,
                    std::string* error = nullptr);
bool fileExists(const platform::NativePath& path);
// Written whole or not at all (temporary file in the same folder, then renamed). A symbolic
// link at the name is not written through (the error names where it leads) unless
// `followLinks` is set, for a file of the user's own settings folders.
bool writeFile(const platform::NativePath& path, std::string_view bytes,
               std::string* error = nullptr, bool followLinks = false);
bool removeFile(const platform::NativePath& path);
bool makeFolders(const platform::NativePath& path);

// The write lock of "<path>.lock", waiting up to `waitMs` for another holder.
class FileLock {
public:
    FileLock(const platform::NativePath& path, int32_t waitMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return file_ != nullptr; }

private:
    std::unique_ptr<platform::File> file_;
};

// The image folder of one running reader ("VQTemp.<pid>/" in the reader's cache folder): the
// module pages' pictures are extracted there. While the reader runs it holds the advisory
// lock of the file ".inuse" inside, so that another reader can tell a folder in use from one a
// killed reader left behind.
class ImageFolder {
public:
    ImageFolder();
    ~ImageFolder();
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;
    // Makes `folder` (ending in '/') with its missing parents and takes its lock; false when the
    // folder cannot be made.
    bool create(const platform::NativePath& folder);
    // Deletes the files in the folder, the folder itself and the lock. Nothing when not made.
    void remove();

private:
    platform::NativePath folder_;
    std::unique_ptr<platform::File> lock_;
};

inline constexpr std::string_view kImageFolderPrefix = "VQTemp.";
inline constexpr std::string_view kImageFolderLock = ".inuse";

// Removes the image folders that readers which ended without clearing them (killed, crashed)
// left in `cacheFolder`: a "VQTemp.<pid>" folder whose lock nobody holds and whose process no
// longer runs, with the files in it. `own` (this reader's folder) is never touched.
void removeLeftImageFolders(const platform::NativePath& cacheFolder,
                            const platform::NativePath& own);

} // namespace reader::files
