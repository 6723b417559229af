/*
 * Passes the write to fileSystem() and reduces its result to a bool; error is set only on failure.
 */
#include "platform/Fs.h"

#include "platform/FileSystem.h"

namespace platform {

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    const FsResult r = fileSystem().writeFile(NativePath(path), bytes);
    if (!r && error) *error = r.message;
    return static_cast<bool>(r);
}

} // namespace platform
