/*
 * Works out the program's, the user's and the temporary folder from the environment, the password
 * database and /proc/self/exe, and finds files beside the program whatever their case. Folders are
 * returned with a closing slash, so a file name can be appended directly. A folder set by a test,
 * guarded by gMutex, goes before the real program folder.
 */
#include "platform/Paths.h"

#include "platform/CodePage.h"

#include "platform/FileSystem.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex gMutex;
std::string gProgramFolderOverride;

std::string withTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool isFolder(const char* path) {
    return path && *path && fileSystem().isDirectory(NativePath(path));
}

// An empty HOME counts as unset; the password database comes next and the root last.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// The XDG base-directory rules: a relative value is invalid and is ignored.
std::string xdgFolder(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    // The test for a leading slash also turns away an empty value: with HOME=/home/user, an empty
    // XDG_CONFIG_HOME gives /home/user/.config/.
    if (value && value[0] == '/') return withTrailingSlash(value);
    return withTrailingSlash(withTrailingSlash(homeFolder()) + fallbackUnderHome);
}

std::string realProgramFolder() {
    const std::string exe = fileSystem().readLink(NativePath("/proc/self/exe")).bytes();
    if (exe.empty()) return "./";
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return "./";
    return exe.substr(0, slash + 1);
}

} // namespace

std::string programFolder() {
    {
        std::lock_guard lock(gMutex);
        if (!gProgramFolderOverride.empty()) return gProgramFolderOverride;
    }
    // Worked out on the first call that finds no override, then kept; clearing the override brings
    // this value back.
    static const std::string real = realProgramFolder();
    return real;
}

void setProgramFolderForTests(std::string folder) {
    std::lock_guard lock(gMutex);
    gProgramFolderOverride = folder.empty() ? std::string() : withTrailingSlash(std::move(folder));
}

std::string tempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    if (isFolder(tmp)) return withTrailingSlash(tmp);
    return "/tmp/";
}

std::string userConfigFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string userDataFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string userStateFolder() {
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

std::string findProgramFile(std::string_view name) {
    // A name with a slash is refused, so the search stays in the program folder itself.
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    const std::string folder = programFolder();
    const std::string wanted = toLowerCp1252(name);
    std::string best;
    for (const DirEntry& entry : fileSystem().listDirectory(NativePath(folder))) {
        const std::string_view entryName(entry.name);
        if (entryName.size() != name.size()) continue;
        // The exact spelling wins and ends the search: with DATA.TXT and data.txt both there,
        // asking for data.txt gives data.txt, whichever is listed first.
        if (entryName == name) {
            best = std::string(entryName);
            break;
        }
        // Of several spellings, take the smallest so the answer does not depend on the
        // order the folder lists them in.
        if (toLowerCp1252(entryName) == wanted && (best.empty() || entryName < best))
            best = std::string(entryName);
    }
    return best.empty() ? std::string() : folder + best;
}

std::string toNativePath(std::string_view path) {
    std::string result(path);
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

} // namespace platform
