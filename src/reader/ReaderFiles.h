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

} // namespace reader::files
