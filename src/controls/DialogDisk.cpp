/*
 * Answers questions about paths through the shared file system object. An empty path gets false,
 * or an empty result, before the file system is asked.
 */
#include "controls/DialogDisk.h"

#include "platform/FileSystem.h"

namespace korva::dialogdisk {

using platform::FileKind;
using platform::fileSystem;
using platform::NativePath;

bool exists(const NativePath& path) {
    return !path.empty() && fileSystem().exists(path);
}

bool isDirectory(const NativePath& path) {
    return !path.empty() && fileSystem().isDirectory(path);
}

bool isRegularFile(const NativePath& path) {
    return !path.empty() && fileSystem().isRegularFile(path);
}

bool isReadOnly(const NativePath& path) {
    if (path.empty()) return false;
    const platform::FileInfo info = fileSystem().info(path);
    // The mask covers the write bits of owner, group and others: 0444 counts as read-only, 0644
    // does not. A path that does not exist is not read-only.
    return info.exists() && (info.mode & 0222) == 0;
}

bool isSymbolicLink(const NativePath& path) {
    return !path.empty() && fileSystem().info(path, false).kind == FileKind::SymbolicLink;
}

NativePath linkTarget(const NativePath& path) {
    if (!isSymbolicLink(path)) return {};
    NativePath target = fileSystem().resolveLinks(path);
    // A dangling link resolves to itself: it has no target to open.
    return target == path ? NativePath() : target;
}

bool createDirectory(const NativePath& path) {
    return !path.empty() && static_cast<bool>(fileSystem().createDirectory(path, 0777));
}

} // namespace korva::dialogdisk
