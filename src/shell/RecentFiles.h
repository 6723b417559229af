#pragma once
// The list of the five most recently used files (the setting MRU1 .. MRU5 of model/Settings.h,
// index 0 the oldest, 4 the newest), the File menu's items for it, and files dropped onto the
// main window.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativePath.h"

namespace korva {

class MainWorkspace;

// Makes `path` the newest entry: an entry of exactly that text moves up, else the oldest goes.
void addRecentFileTo(std::array<std::string, 5>& list, const std::string& path);

// The caption of the File menu's recent-file item `number` (1 the newest .. 5 the oldest):
// "&1 " + the entry with every "&" doubled and "%20" shown as a blank (Windows-1252).
std::string recentFileCaption(int32_t number, const std::string& entry);

// Writes MRU1 .. MRU5 to the per-user settings key of `programId` at once; false when the
// write failed (not reported).
bool writeRecentFiles(std::string_view programId);

// The recent-files service of the main window.
class RecentFiles {
public:
    // `saveSettings`: false when the command line asked that no setting be written.
    RecentFiles(MainWorkspace& workspace, std::string programId,
                std::function<bool()> saveSettings);

    // AddRecentFile: the list, and (when settings are saved) the stored list and the desktop's
    // recent documents at once. The list keeps the name's bytes, so that it opens again as it
    // is; its menu caption is the converted text (recentFileCaption).
    void add(const platform::NativePath& path);
    // Clears the list (the newest entry stays while elements are open) and stores it.
    void clear(bool elementsOpen);
    // Opens the entry at `index` of the list (0 the oldest) through the open dispatcher.
    void open(int32_t index);
    // Registers the five recent-file commands (once); they show while their entry names a file.
    void registerCommands();
    // The recent-file commands' captions follow the list (after it changed otherwise, as when
    // the settings were read).
    void updateCommands();

    // While held (from the main window's first show until its first paint), the list and its
    // commands change at once, but the stored list and the desktop's recent documents are
    // written when the hold is released: the first picture does not wait for the disk.
    void holdWrites();
    void releaseWrites();

private:
    void writeList();
    void addToDocuments(const platform::NativePath& path);

    MainWorkspace& workspace_;
    std::string programId_;
    std::function<bool()> saveSettings_;
    bool held_ = false;
    bool listPending_ = false;
    std::vector<platform::NativePath> documentsPending_;
};

// Files dropped onto the main window, by extension: extract files (".K4X") to merge when an
// element is current, else to open; system (".KSF") and element files (".K4E") to open; all
// else ignored. `resetOverdue`: an element file is among them.
struct DroppedFiles {
    std::vector<platform::NativePath> merge;
    std::vector<platform::NativePath> open;
    bool resetOverdue = false;
};
DroppedFiles sortDroppedFiles(const std::vector<platform::NativePath>& names, bool elementCurrent);

// Handles a drop: `row` is the grid row under the drop point when it lies in column 0 (-1
// otherwise). Extract files go to the merge of the current master element (the service
// kDropExtractsForMerge; unavailable until it exists), the rest to the open dispatcher.
void DropFiles(MainWorkspace& workspace, const std::vector<platform::NativePath>& names,
               int32_t row);

std::shared_ptr<RecentFiles> registerRecentFiles(MainWorkspace& workspace, std::string programId,
                                                 std::function<bool()> saveSettings);
void unregisterRecentFiles(MainWorkspace& workspace);

} // namespace korva
