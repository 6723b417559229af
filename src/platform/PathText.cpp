/*
 * Turns file names into code-page text and words the message for a name that is no regular file.
 */
#include "platform/PathText.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"

namespace platform {

std::string pathText(std::string_view nativeBytes) {
    return utf8ToCp1252(nativeBytes);
}

std::string notAFileMessage(const NativePath& path, std::string_view what) {
    const FileKind kind = fileSystem().info(path).kind;
    // A missing name passes too, so an empty answer does not show that the file exists.
    if (kind == FileKind::Missing || kind == FileKind::Regular) return {};
    const std::string name = "\"" + pathText(path) + "\"";
    if (kind == FileKind::Directory) return name + " is a folder, not " + std::string(what);
    return name + " is a device, a pipe or a socket, not " + std::string(what);
}

} // namespace platform
