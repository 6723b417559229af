#include "shell/AutoSave.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "model/Element.h"
#include "model/ElementFileFormat.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqFiles.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "registry/ServiceKeys.h"
#include "shell/EmergencyHalt.h"
#include "shell/GridControl.h"
#include "shell/Workspace.h"

namespace korva {

namespace {

constexpr std::string_view kPrefix = "KORVA_AutoSave_";
constexpr std::string_view kSuffix = ".KSV4";
constexpr const char* kRestoreQuestion =
    "Auto-saved data from a previous\rsession has been found!\r\rDo you want to restore this "
    "data?";

platform::FileSystem& Fs() {
    return platform::fileSystem();
}

std::string Numbered(int32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(number));
    return std::string(kPrefix) + digits + std::string(kSuffix);
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Whether the file at `path` is a copy the autosave wrote whole: at least an element file's
// header, which starts with the program's signature. Copies are written whole or not at all,
// so anything else is a name reserved for a copy that never came.
bool isWholeAutoSave(const platform::NativePath& path, const platform::FileInfo& info) {
    if (info.size < uint64_t(element_file::kHeaderLength)) return false;
    std::string start;
    if (!Fs().readPrefix(path, 1 + kElementProgramId.size(), start)) return false;
    return start.size() == 1 + kElementProgramId.size() &&
           uint8_t(start[0]) == kElementProgramId.size() &&
           std::string_view(start).substr(1) == kElementProgramId;
}

} // namespace

std::string nextAutoSaveFileName(const std::string& folder) {
    const std::string base = WithSlash(folder);
    for (int32_t number = 1; number < 1000000; ++number) {
        const std::string path = base + Numbered(number);
        if (!Fs().exists(platform::NativePath(path))) return path;
    }
    return {};
}

bool isAutoSaveFileName(const std::string& name) {
    const std::string upper = platform::toUpperCp1252(name);
    const std::string prefix = platform::toUpperCp1252(kPrefix);
    return upper.size() >= prefix.size() + kSuffix.size() && upper.rfind(prefix, 0) == 0 &&
           upper.compare(upper.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

std::vector<platform::NativePath> autoSavedFilesToRestore(const std::string& folder) {
    const std::string base = WithSlash(folder);
    std::vector<platform::NativePath> found;
    const uint32_t me = static_cast<uint32_t>(::getuid());
    for (const platform::DirEntry& entry : Fs().listDirectory(platform::NativePath(base))) {
        if (!isAutoSaveFileName(entry.name)) continue;
        const platform::NativePath path(base + entry.name);
        // Not through a link, and only the files this user made: a shared temporary folder
        // may hold anyone's.
        const platform::FileInfo info = Fs().info(path, false);
        if (info.kind != platform::FileKind::Regular || info.owner != me) continue;
        // A running copy of the program holds the files of its open elements.
        if (Fs().lockedByAnother(path)) continue;
        if (!isWholeAutoSave(path, info)) {
            // A name reserved by a run that ended before its first copy was written holds
            // nothing to restore.
            if (info.size == 0) Fs().remove(path);
            continue;
        }
        found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// ---------------------------------------------------------------------------------------------

AutoSave::AutoSave(MainWorkspace& workspace, MainTimerHooks hooks)
    : workspace_(workspace), hooks_(std::move(hooks)),
      lastAutoSaveMs_(platform::monotonicMilliseconds()) {}

AutoSave::~AutoSave() = default;

namespace {

// `folder` made where missing (its missing parents too), owner-only, and this user's own real
// folder (not a link); false when it cannot be had so.
bool PrivateFolder(const std::string& folder) {
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        Fs().createDirectory(platform::NativePath(folder.substr(0, slash)), 0700);
    }
    Fs().createDirectory(platform::NativePath(folder), 0700);
    const platform::FileInfo info = Fs().info(platform::NativePath(folder), false);
    if (info.kind != platform::FileKind::Directory || info.owner != ::geteuid()) return false;
    return (info.mode & 077) == 0 || Fs().setMode(platform::NativePath(folder), 0700);
}

} // namespace

std::string AutoSave::folder() {
    // A folder in this user's own state folder (or, failing that, runtime folder): no other
    // user can have made it first, and it is the same at every start, so the copies a crashed
    // run left are found again. Only when neither can be had does the private temporary
    // folder serve.
    const std::string state = platform::userStateFolder() + "korva4/autosave";
    if (PrivateFolder(state)) return state + "/";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        const std::string folder = WithSlash(runtime) + "korva4/autosave";
        if (PrivateFolder(folder)) return folder + "/";
    }
    return WithSlash(UserTempFolder());
}

void AutoSave::tick() {
    if (hooks_.setEnabled) hooks_.setEnabled(false);
    if (tag_ == kTimerTagFirst) {
        tag_ = kTimerTagNormal;
        if (hooks_.setInterval) hooks_.setInterval(kTickIntervalMs);
        // Cached server elements wait for the main window and the server client.
        const auto open = workspace_.services().find(service::kOpenFiles);
        if (hooks_.cachedServerFiles && open) {
            const MainWorkspace::StartFiles named(workspace_);
            for (const platform::NativePath& name : hooks_.cachedServerFiles()) {
                if (!name.empty() && ReferenceExists(name.bytes())) open({name});
            }
        }
    }
    if (tag_ == kTimerTagStop) {
        if (hooks_.exitProgram) hooks_.exitProgram();
        return;
    }
    const bool lost = hooks_.programFileLost ? hooks_.programFileLost() : ProgramFileLost();
    if (lost) throw LostProgramFileError();
    if ((platform::monotonicMilliseconds() - lastAutoSaveMs_) / 1000 > autoSaveInterval)
        performAutoSave();
    if (hooks_.setEnabled) hooks_.setEnabled(true);
}

void AutoSave::performAutoSave() {
    const std::string base = folder();
    std::string failure; // the first copy that could not be written, and why
    for (int32_t index = 0; index < gElementCount; ++index) {
        TElement* element = gElements[static_cast<size_t>(index)].get();
        if (element == nullptr || element->modified == 0 || IsServerElement(*element)) continue;
        if (element->tempFileName.empty()) {
            // The name is taken by creating the file exclusively (owner-only): no other
            // process or user can slip a file or a link in under it.
            std::string why = "no free autosave file name in " + base;
            for (int32_t attempt = 0; attempt < 100 && element->tempFileName.empty(); ++attempt) {
                const std::string name = nextAutoSaveFileName(base);
                if (name.empty()) break;
                std::unique_ptr<platform::File> reserved;
                if (const platform::FsResult made =
                        Fs().createFile(platform::NativePath(name), reserved)) {
                    element->tempFileName = platform::NativePath(name);
                } else {
                    why = made.message;
                }
            }
            if (element->tempFileName.empty()) {
                if (failure.empty()) failure = "Autosave of " + element->name + " failed: " + why;
                continue;
            }
        }
        const platform::NativePath& path = element->tempFileName;
        const bool first = Fs().info(path, false).size == 0;
        holds_.erase(path.bytes()); // our own lock would refuse the write
        if (!SaveElementCopy(*element, path)) {
            std::fprintf(stderr, "Autosave of \"%s\" failed: %s\n",
                         platform::messageTextToUtf8(element->name).c_str(),
                         platform::messageTextToUtf8(lastElementFileError()).c_str());
            if (failure.empty())
                failure = "Autosave of " + element->name + " failed: " + lastElementFileError();
            if (first) {
                // The name reserved for the first copy goes again, so no empty file is left
                // for a later start to offer; the next pass reserves anew.
                Fs().remove(path);
                element->tempFileName = platform::NativePath();
                continue;
            }
        }
        if (first) {
            // The reserved empty file became the backup of the first copy: it holds nothing.
            const platform::NativePath backup(backupFileName(path.bytes()));
            if (Fs().info(backup, false).kind == platform::FileKind::Regular &&
                Fs().info(backup, false).size == 0)
                Fs().remove(backup);
        }
        std::unique_ptr<platform::File> hold;
        if (Fs().open(path, platform::OpenMode::WritableLocked, hold)) {
            holds_[path.bytes()] = std::move(hold);
        }
    }
    releaseClosedHolds();
    // The status line says so while copies cannot be written, and clears at the next pass
    // that wrote them all.
    workspace_.setStatusNote(failure);
    lastAutoSaveMs_ = platform::monotonicMilliseconds();
}

void AutoSave::releaseClosedHolds() {
    for (auto it = holds_.begin(); it != holds_.end();) {
        bool open = false;
        for (int32_t index = 0; index < gElementCount && !open; ++index) {
            const TElement* element = gElements[static_cast<size_t>(index)].get();
            open = element != nullptr && element->tempFileName.bytes() == it->first;
        }
        it = open ? std::next(it) : holds_.erase(it);
    }
}

void AutoSave::restoreAutoSavedFiles() {
    const std::vector<platform::NativePath> files = autoSavedFilesToRestore(folder());
    if (files.empty()) return;
    const int answer = platform::ui().messageBox(platform::MessageKind::Warning, kRestoreQuestion,
                                                 "", platform::buttons::YesNoCancel);
    if (answer == platform::idCancel) return;
    if (answer != platform::idYes) {
        for (const platform::NativePath& file : files) removeAutoSaveCopy(file);
        return;
    }
    const auto open = workspace_.services().find(service::kOpenFiles);
    for (const platform::NativePath& file : files) {
        const int32_t before = gElementCount;
        if (open) open({file});
        if (gElementCount <= before) {
            // Kept for a later try; the open dispatcher said why it failed.
            platform::ui().messageBox(
                platform::MessageKind::Warning,
                "The auto-saved data could not be restored; it is kept in\r\r" +
                    platform::pathText(file),
                "", platform::buttons::OK);
            continue;
        }
        TElement* element = gElements[static_cast<size_t>(gElementCount - 1)].get();
        if (element == nullptr) continue;
        element->dataFile.Close();
        element->openMode = kOpenModeReadOnly;
        element->modified = 1;
        element->fileName = platform::NativePath();
        removeAutoSaveCopy(file);
    }
    workspace_.setCurrentElement(workspace_.grid().Row(), kCallerOpenList);
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<AutoSave> registerAutoSave(MainWorkspace& workspace, MainTimerHooks hooks) {
    auto autoSave = std::make_shared<AutoSave>(workspace, std::move(hooks));
    ServiceRegistry& services = workspace.services();
    services.provide<void()>(service::kTimerTick, [autoSave] { autoSave->tick(); });
    services.provide<void()>(service::kRestoreAutoSavedFiles,
                             [autoSave] { autoSave->restoreAutoSavedFiles(); });
    services.provide<void()>(service::kEmergencyAutosave,
                             [autoSave] { autoSave->performAutoSave(); });
    return autoSave;
}

void unregisterAutoSave(MainWorkspace& workspace) {
    ServiceRegistry& services = workspace.services();
    services.withdraw(service::kTimerTick);
    services.withdraw(service::kRestoreAutoSavedFiles);
    services.withdraw(service::kEmergencyAutosave);
}

} // namespace korva
