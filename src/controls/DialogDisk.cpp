#include "controls/DialogDisk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace korva::dialogdisk {

using platform::NativePath;

namespace {
bool statOf(const NativePath& path, struct stat& st, bool follow) {
    if (path.empty()) return false;
    return (follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0;
}
} // namespace

bool exists(const NativePath& path) {
    struct stat st {};
    return statOf(path, st, false);
}

bool isDirectory(const NativePath& path) {
    struct stat st {};
    return statOf(path, st, true) && S_ISDIR(st.st_mode);
}

bool isRegularFile(const NativePath& path) {
    struct stat st {};
    return statOf(path, st, true) && S_ISREG(st.st_mode);
}

bool isReadOnly(const NativePath& path) {
    struct stat st {};
    return statOf(path, st, true) && (st.st_mode & 0222) == 0;
}

bool isSymbolicLink(const NativePath& path) {
    struct stat st {};
    return statOf(path, st, false) && S_ISLNK(st.st_mode);
}

NativePath linkTarget(const NativePath& path) {
    if (!isSymbolicLink(path)) return {};
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
    buffer.resize(static_cast<size_t>(n));
    if (buffer.front() == '/') return NativePath(buffer);
    return path.folder() / buffer;
}

bool createDirectory(const NativePath& path) {
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

} // namespace korva::dialogdisk
