#include "shell/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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
bool IsPrivateFolder(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Makes the folder (access for the user only) when it is missing, then checks it.
std::string PrivateFolder(const std::string& folder) {
    if (folder.empty()) return {};
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return IsPrivateFolder(folder) ? WithSlash(folder) : std::string();
}

} // namespace

std::string ApplicationTitleFor(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        if (IsSeparateInstanceSwitch(argument)) return std::string(kSeparateFamilyTitle);
    }
    return std::string(kDefaultApplicationTitle);
}

const std::string& ApplicationTitle() {
    return gApplicationTitle;
}

void SetApplicationTitle(std::string title) {
    gApplicationTitle = std::move(title);
}

std::string SingleInstanceMutexName(std::string_view title) {
    return "PREVINST:" + std::string(title);
}

std::string SingleInstanceFolder() {
    if (!gFolderForTests.empty()) return PrivateFolder(gFolderForTests);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        std::string folder = runtime;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (IsPrivateFolder(folder)) return WithSlash(folder);
    }
    std::string temp = platform::tempFolder();
    return PrivateFolder(temp + "korva-" + std::to_string(CurrentUserId()));
}

void SetSingleInstanceFolderForTests(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    gFolderForTests = std::move(folder);
}

std::string SingleInstanceSocketName(std::string_view title, uint32_t userId) {
    return SingleInstanceMutexName(title) + "." + std::to_string(userId);
}

std::string SingleInstanceLockName(std::string_view title, uint32_t userId) {
    return SingleInstanceSocketName(title, userId) + ".lock";
}

uint32_t CurrentUserId() {
    return static_cast<uint32_t>(::getuid());
}

SingleInstanceLock::SingleInstanceLock(std::string lockPath) : path_(std::move(lockPath)) {}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool SingleInstanceLock::FirstInstanceCheck() {
    if (fd_ >= 0) return first_;
    if (path_.empty()) return false;
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        first_ = true;
        return true;
    }
    if (errno == EWOULDBLOCK) {
        // Another process holds the family's lock: keep the handle and the answer.
        fd_ = fd;
        first_ = false;
        return false;
    }
    ::close(fd);
    return false;
}

InstanceRole DecideInstanceRole(SingleInstanceLock& lock) {
    if (lock.FirstInstanceCheck()) return InstanceRole::First;
    return lock.HasHandle() ? InstanceRole::Second : InstanceRole::Alone;
}

bool PeerIsSameUser(int socketDescriptor) {
    if (socketDescriptor < 0) return false;
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return false;
    }
    return credentials.uid == ::getuid();
}

} // namespace korva
