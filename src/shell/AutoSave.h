#pragma once
// The main timer's tick, the autosave copies of modified elements, and the restore offer at the
// next start.
//
// An autosave copy is a whole element file "KORVA_AutoSave_" + number + ".KSV4" in the user's
// private autosave folder (AutoSave::folder), the number the smallest from 1 up (at least three
// digits) whose file does not exist. The file is created exclusively with owner-only permissions,
// and while the element lives this process holds the file's write lock: the restore offer of a
// later start lists only the current user's regular files that no running copy of the program
// holds, so it never offers another user's file or one whose element is still open in another
// window. The previous copy survives each pass as the "~" backup of the file.
//
// No Qt here: the window's timer calls tick() and obeys the interval and enabling it is given.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/NativePath.h"

namespace platform {
class File;
}

namespace korva {

class MainWorkspace;

inline constexpr int32_t kTimerTagFirst = 1;
inline constexpr int32_t kTimerTagNormal = 0;
inline constexpr int32_t kTimerTagStop = 99;
inline constexpr int32_t kFirstTickMs = 50;
inline constexpr int32_t kTickIntervalMs = 5000;

// The autosave file name for the next element in `folder` (with its trailing "/").
std::string nextAutoSaveFileName(const std::string& folder);
// Whether `name` (no folder) is an autosave file name: "KORVA_AutoSave_" ... ".KSV4", any case.
bool isAutoSaveFileName(const std::string& name);

// The autosave files of `folder` the restore offers: this user's regular files, not held by a
// running copy of the program, in name order.
std::vector<platform::NativePath> autoSavedFilesToRestore(const std::string& folder);

// What the tick needs of the window.
struct MainTimerHooks {
    std::function<void(bool enabled)> setEnabled;
    std::function<void(int32_t ms)> setInterval;
    // Cached server elements named on the command line, opened at the first tick.
    std::function<std::vector<platform::NativePath>()> cachedServerFiles;
    // Ends the program at once (exit code 0).
    std::function<void()> exitProgram;
    // Whether the program's own file is gone; by default ProgramFileLost().
    std::function<bool()> programFileLost;
};

class AutoSave {
public:
    AutoSave(MainWorkspace& workspace, MainTimerHooks hooks);
    ~AutoSave();
    AutoSave(const AutoSave&) = delete;
    AutoSave& operator=(const AutoSave&) = delete;

    int32_t tag() const { return tag_; }
    void setTag(int32_t tag) { tag_ = tag; }

    // One tick of the main timer. Throws LostProgramFileError when the program's file is gone
    // (the application's handler halts the program); the timer then stays disabled.
    void tick();
    // Writes the autosave copies of the modified elements not held on a server.
    void performAutoSave();
    // Offers the autosave files of an earlier run: Yes opens them read-only, modified and
    // without a file name, No deletes them, Cancel keeps them. A file that does not open is
    // kept (the user is told where it is).
    void restoreAutoSavedFiles();

    // The folder the copies go to, with its trailing "/": "korva4/autosave" in the user's
    // state folder ($XDG_STATE_HOME), made owner-only when missing.
    static std::string folder();

private:
    void releaseClosedHolds();

    MainWorkspace& workspace_;
    MainTimerHooks hooks_;
    int32_t tag_ = kTimerTagFirst;
    int64_t lastAutoSaveMs_ = 0; // monotonic clock of the last pass (or of creation)
    // The write locks on this run's autosave files, by file name.
    std::map<std::string, std::unique_ptr<platform::File>> holds_;
};

// Provides kTimerTick, kRestoreAutoSavedFiles and kEmergencyAutosave from one AutoSave.
std::shared_ptr<AutoSave> registerAutoSave(MainWorkspace& workspace, MainTimerHooks hooks);
void unregisterAutoSave(MainWorkspace& workspace);

} // namespace korva
