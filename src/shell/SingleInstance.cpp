/*
 * Finds a folder only this user can enter, builds the socket and lock names of an instance family,
 * and works out a start's role from the lock. Both names come from a title and a user id, which
 * keeps families and users apart. The role rests on two answers of SingleInstanceLock: whether the
 * lock was won, and whether its file could be opened at all.
 */
#include "shell/SingleInstance.h"

#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/LocalSocket.h"
#include "platform/Paths.h"
#include "shell/CommandLine.h"

namespace korva {

namespace {

std::string gApplicationTitle{kDefaultApplicationTitle};
std::string gFolderForTests;

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// A folder that only this user can enter: owned by the user, no access for group or others,
// and not a symbolic link.
bool isPrivateFolder(const std::string& folder) {
    const platform::FileInfo info =
        platform::fileSystem().info(platform::NativePath(folder), false);
    // Any group or other bit refuses the folder: mode 0750 leaves 050 after the mask, 0700 leaves
    // 0.
    return info.kind == platform::FileKind::Directory && info.owner == ::getuid() &&
           (info.mode & 077) == 0;
}

// Makes the folder (access for the user only) when it is missing, then checks it.
std::string PrivateFolder(const std::string& folder) {
    if (folder.empty()) return {};
    const platform::FsResult made =
        platform::fileSystem().createDirectory(platform::NativePath(folder), 0700);
    // Exists is no failure, since an earlier start may have made the folder; the check that
    // follows still refuses one with another owner or wider access.
    if (!made && made.error != platform::FsError::Exists) return {};
    return isPrivateFolder(folder) ? WithSlash(folder) : std::string();
}

} // namespace

std::string applicationTitleFor(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        if (isSeparateInstanceSwitch(argument)) return std::string(kSeparateFamilyTitle);
    }
    return std::string(kDefaultApplicationTitle);
}

const std::string& ApplicationTitle() {
    return gApplicationTitle;
}

void setApplicationTitle(std::string title) {
    gApplicationTitle = std::move(title);
}

std::string SingleInstanceMutexName(std::string_view title) {
    return "PREVINST:" + std::string(title);
}

namespace {

bool socketFitsIn(const std::string& folder) {
    // The longest socket name of any family of this user.
    const std::string name = singleInstanceSocketName(kSeparateFamilyTitle, currentUserId());
    return platform::fitsLocalSocketAddress(platform::NativePath(WithSlash(folder) + name));
}

std::string WithoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

} // namespace

std::string singleInstanceFolderAmong(const std::string& runtimeFolder,
                                      const std::string& tempFolder,
                                      const std::string& shortTempFolder) {
    if (!runtimeFolder.empty() && runtimeFolder[0] == '/') {
        // A path ending in '/' makes the system follow a symbolic link, so the slash goes before
        // the check.
        const std::string folder = WithoutSlash(runtimeFolder);
        // The runtime folder is only checked, not created; when it is unfit, the choice moves on
        // to the temporary folders.
        if (isPrivateFolder(folder) && socketFitsIn(folder)) return WithSlash(folder);
    }
    const std::string own = "korva-" + std::to_string(currentUserId());
    for (const std::string& base : {tempFolder, shortTempFolder}) {
        if (base.empty()) continue;
        const std::string folder = WithSlash(base) + own;
        // The length is tested first so that no folder is made that could not hold the socket.
        if (!socketFitsIn(folder)) continue;
        if (std::string made = PrivateFolder(folder); !made.empty()) return made;
    }
    return {};
}

std::string singleInstanceFolder() {
    if (!gFolderForTests.empty()) return PrivateFolder(gFolderForTests);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return singleInstanceFolderAmong(runtime ? runtime : "", platform::tempFolder(), "/tmp");
}

void setSingleInstanceFolderForTests(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    gFolderForTests = std::move(folder);
}

std::string singleInstanceSocketName(std::string_view title, uint32_t userId) {
    // Title "KORVA 4" and user 1000 give "PREVINST:KORVA 4.1000".
    return SingleInstanceMutexName(title) + "." + std::to_string(userId);
}

std::string singleInstanceLockName(std::string_view title, uint32_t userId) {
    return singleInstanceSocketName(title, userId) + ".lock";
}

uint32_t currentUserId() {
    return static_cast<uint32_t>(::getuid());
}

SingleInstanceLock::SingleInstanceLock(std::string lockPath) : path_(std::move(lockPath)) {}

SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::FirstInstanceCheck() {
    // A held handle means the question is settled: a second instance keeps its answer even if the
    // first one has ended since.
    if (file_) return first_;
    if (path_.empty()) return false;
    std::unique_ptr<platform::File> file;
    // file_ stays null here, which lets hasHandle tell this failure from a lock held elsewhere.
    if (!platform::fileSystem().openOrCreate(platform::NativePath(path_), file)) return false;
    // When another process holds the family's lock, the handle is kept with the answer.
    first_ = file->lockForWriting();
    file_ = std::move(file);
    return first_;
}

InstanceRole decideInstanceRole(SingleInstanceLock& lock) {
    // This call has to come before hasHandle, which is false until the lock file has been opened.
    if (lock.FirstInstanceCheck()) return InstanceRole::First;
    return lock.hasHandle() ? InstanceRole::Second : InstanceRole::Alone;
}

bool peerIsSameUser(int socketDescriptor) {
    if (socketDescriptor < 0) return false;
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // The kernel supplies these credentials, not the peer; a failed or short answer counts as
    // another user.
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return false;
    }
    return credentials.uid == ::getuid();
}

} // namespace korva
