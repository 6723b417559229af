#pragma once
// One running Korva4 per application title and user.
//
// The instance family is named "PREVINST:" + the application title at the moment of the
// first-instance test; "/X" on the command line changes the title and so starts a separate
// family. The family's lock is an exclusive advisory lock on a file in a folder only the user
// can enter; the operating system drops it when the process ends, however it ends, so a
// crashed first instance never blocks the next start. Beside the lock file lies the local
// socket on which the first instance receives the hand-over of later starts.
#include "platform/FileSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

inline constexpr std::string_view kDefaultApplicationTitle = "KORVA 4";
// The title a start with "/X" takes.
inline constexpr std::string_view kSeparateFamilyTitle = "KORVA v4";

// The application title for a command line (Windows-1252 arguments): "KORVA v4" when any
// argument, upper-cased, is "/X"; otherwise "KORVA 4".
std::string applicationTitleFor(const std::vector<std::string>& arguments);

// The application title in force (set by the program's entry, "KORVA 4" until then).
const std::string& ApplicationTitle();
void setApplicationTitle(std::string title);

// "PREVINST:" + title.
std::string SingleInstanceMutexName(std::string_view title);

// The folder that holds the lock files and sockets of the user's instances, with a trailing
// '/': $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may enter, else
// "korva-" + user id in the temporary folder, else the same in /tmp, created with access for
// the user only; of these the first in which the socket's path fits a socket address. Empty
// when none can be had safely (a folder of another owner, a link, wider access, a path too
// long): the start then runs without single instance and says so.
std::string singleInstanceFolder();
// The choice of singleInstanceFolder among these folders (an empty text: not there).
std::string singleInstanceFolderAmong(const std::string& runtimeFolder,
                                      const std::string& tempFolder,
                                      const std::string& shortTempFolder);
// Makes singleInstanceFolder() use `folder` (made and checked like the temporary one); an empty
// text goes back to the normal choice.
void setSingleInstanceFolderForTests(std::string folder);

// The file names of one family in the folder: the mutex name followed by the user id, and the
// same with ".lock".
std::string singleInstanceSocketName(std::string_view title, uint32_t userId);
std::string singleInstanceLockName(std::string_view title, uint32_t userId);

// The id of the user running this process.
uint32_t currentUserId();

// The named lock of one family. FirstInstanceCheck takes the lock on its first call and keeps
// the answer: true when this process holds the lock (the first instance), false when another
// process holds it. When the lock file cannot be made at all the answer is false and nothing is
// kept, so the next call tries again. The lock is held until the object is destroyed.
class SingleInstanceLock {
public:
    // `lockPath` is the full path of the family's lock file.
    explicit SingleInstanceLock(std::string lockPath);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    bool FirstInstanceCheck();
    // True once a handle to the lock file has been obtained.
    bool hasHandle() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<platform::File> file_;
    bool first_ = false;
};

// What a start does after the first-instance test: run as the family's first instance, hand
// its command line to the first one and end, or, when the family's lock cannot be made at all
// (no folder private to the user), run on its own without taking hand-overs. Ending in that
// last case, as a failed test would otherwise mean, would end every start silently.
enum class InstanceRole { First, Second, Alone };
InstanceRole decideInstanceRole(SingleInstanceLock& lock);

// True when the process at the other end of a connected local socket runs as this user.
bool peerIsSameUser(int socketDescriptor);

} // namespace korva
