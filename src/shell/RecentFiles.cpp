/*
 * Keeps the global MRU list, its menu commands and its registry copy in step, and routes dropped
 * files. Opening a file reaches add through a service; add and clear change MRU first, then the
 * captions, and only then the stored list, if the settings callback allows it. While held_ is set,
 * those writes collect in listPending_ and documentsPending_ until releaseWrites. Menu clicks and
 * drops go the other way, out to the open and merge services, and do nothing when no such service
 * is found.
 */
#include "shell/RecentFiles.h"

#include <algorithm>

#include "model/Element.h"
#include "model/OverdueCheck.h"
#include "model/Settings.h"
#include "model/UteqFiles.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "shell/CommandMap.h"
#include "shell/DialogCommands.h"
#include "shell/GridControl.h"
#include "shell/OpenDispatch.h"
#include "shell/ProgramSettings.h"
#include "shell/Workspace.h"

namespace korva {

// With {a,b,c,d,e}, adding c gives {a,b,d,e,c}; adding x gives {b,c,d,e,x}.
void addRecentFileTo(std::array<std::string, 5>& list, const std::string& path) {
    auto it = std::find(list.begin(), list.end(), path);
    // An unknown path takes over the oldest slot, so the rotation below brings that slot to the
    // back, where it is overwritten.
    if (it == list.end()) it = list.begin();
    std::rotate(it, it + 1, list.end());
    list.back() = path;
}

std::string recentFileCaption(int32_t number, const std::string& entry) {
    std::string shown;
    // Converted before the loop, because the loop works byte by byte and Windows-1252 has one byte
    // per character.
    const std::string text = platform::utf8ToCp1252(entry);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "%20") == 0) {
            // Together with the loop's own step this skips all three characters. As item 2,
            // "R%20&D.K4E" becomes "&2 R &&D.K4E".
            shown += ' ';
            i += 2;
        } else if (text[i] == '&') {
            // A single "&" in a menu caption would mark an access key instead of being shown.
            shown += "&&";
        } else {
            shown += text[i];
        }
    }
    return "&" + std::to_string(number) + " " + shown;
}

bool writeRecentFiles(std::string_view programId) {
    platform::Registry& registry = platform::registry();
    platform::RegistryBatch batch(registry);
    const std::string key = userSettingsKey(programId);
    bool ok = true;
    for (size_t i = 0; i < MRU.size(); ++i) {
        // The write stands before "&& ok", so a failed value does not keep the later ones from
        // being written.
        ok = registry.writeString(platform::Hive::CurrentUser, key, "MRU" + std::to_string(i + 1),
                                  MRU[i]) &&
             ok;
    }
    // The commit comes first in the condition and therefore runs even when one of the values
    // failed.
    return batch.commit() && ok;
}

RecentFiles::RecentFiles(MainWorkspace& workspace, std::string programId,
                         std::function<bool()> saveSettings)
    : workspace_(workspace), programId_(std::move(programId)),
      saveSettings_(std::move(saveSettings)) {}

// The File menu's recent-file items are the commands file.recent.1 (the newest) to .5; their
// captions follow the list.
void RecentFiles::registerCommands() {
    CommandRegistry& commands = workspace_.commands();
    for (int32_t slot = 1; slot <= 5; ++slot) {
        // The menu counts from the newest, the list from the oldest: slot 1 is index 4, slot 5 is
        // index 0.
        const size_t index = static_cast<size_t>(5 - slot);
        // Handler and visibility hold the index, not the path, so they follow the list without
        // being registered again; only the caption is a copy that updateCommands must renew. The
        // handler keeps a bare this, so the object has to outlive the commands.
        commands.add({.id = command::recentFileCommandId(slot),
                      .caption = recentFileCaption(slot, MRU[index]),
                      .handler = [this, index] { open(static_cast<int32_t>(index)); },
                      .visible = [index](const Workspace&) { return !MRU[index].empty(); }});
    }
}

void RecentFiles::updateCommands() {
    for (int32_t slot = 1; slot <= 5; ++slot) {
        workspace_.commands().setCaption(
            command::recentFileCommandId(slot),
            recentFileCaption(slot, MRU[static_cast<size_t>(5 - slot)]));
    }
}

void RecentFiles::add(const platform::NativePath& path) {
    addRecentFileTo(MRU, path.bytes());
    updateCommands();
    // An empty callback counts as permission. On refusal the menu still shows the new entry for
    // this session, but neither the registry nor the desktop's recent documents are touched.
    if (saveSettings_ && !saveSettings_()) return;
    writeList();
    addToDocuments(path);
}

void RecentFiles::clear(bool elementsOpen) {
    ClearRecentFiles(MRU, elementsOpen);
    updateCommands();
    if (saveSettings_ && !saveSettings_()) return;
    writeList();
}

void RecentFiles::writeList() {
    if (held_) {
        // A flag is enough, since the whole list is written on release; several changes during the
        // hold cost one write.
        listPending_ = true;
    } else {
        writeRecentFiles(programId_);
    }
}

void RecentFiles::addToDocuments(const platform::NativePath& path) {
    if (held_) {
        // Unlike the list, each document has to be remembered, because each is reported on its
        // own.
        documentsPending_.push_back(path);
    } else {
        AddToRecentDocuments(path.bytes());
    }
}

void RecentFiles::holdWrites() {
    held_ = true;
}

void RecentFiles::releaseWrites() {
    held_ = false;
    // The list as it stands now, written once; the documents in the order they were opened.
    if (listPending_) writeRecentFiles(programId_);
    listPending_ = false;
    // Emptied into a local before the calls, so the pending list is already clear while the
    // documents are reported.
    const std::vector<platform::NativePath> documents = std::move(documentsPending_);
    documentsPending_.clear();
    for (const platform::NativePath& path : documents) AddToRecentDocuments(path.bytes());
}

void RecentFiles::open(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(MRU.size())) return;
    // The setting keeps the name's bytes.
    const platform::NativePath name(MRU[static_cast<size_t>(index)]);
    // Unused slots are empty strings; their commands are hidden, but a direct call can still
    // arrive here.
    if (name.empty()) return;
    ResetOverduePrompts(false);
    if (const auto open = workspace_.services().find(service::kOpenFiles)) open({name});
}

DroppedFiles sortDroppedFiles(const std::vector<platform::NativePath>& names, bool elementCurrent) {
    DroppedFiles dropped;
    for (const platform::NativePath& name : names) {
        const std::string extension = fileExtension(name.fileName());
        // The comparisons are exact and in upper case, so they rely on the form fileExtension
        // returns. With an element current, a.K4X and b.K4E give merge {a}, open {b} and
        // resetOverdue true.
        if (extension == ".K4X") {
            (elementCurrent ? dropped.merge : dropped.open).push_back(name);
        } else if (extension == ".KSF") {
            dropped.open.push_back(name);
        } else if (extension == ".K4E") {
            dropped.resetOverdue = true;
            dropped.open.push_back(name);
        }
    }
    return dropped;
}

void DropFiles(MainWorkspace& workspace, const std::vector<platform::NativePath>& names,
               int32_t row) {
    // Sorted by the element current before the drop; selecting the row below does not move
    // extracts between the two lists.
    const DroppedFiles dropped = sortDroppedFiles(names, workspace.currentElement() != nullptr);
    if (dropped.resetOverdue) ResetOverduePrompts(false);
    if (!dropped.merge.empty()) {
        // A row of -1 or past the end leaves the selection alone, and the merge goes to the
        // element already current.
        if (row >= 0 && row < workspace.grid().RowCount()) {
            workspace.selectCell(row, 0);
            workspace.setCurrentElement(row, kCallerGrid);
        }
        workspace.grid().Repaint();
        // Fetched only now, because setCurrentElement above may have changed it.
        TElement* element = workspace.currentElement();
        if (element != nullptr && IsMasterElement(*element)) {
            const auto merge = workspace.services().find(service::kDropExtractsForMerge);
            // The grid is refreshed only when the merge reports success.
            if (merge && merge(dropped.merge)) workspace.refresh(true);
        } else {
            platform::ui().messageBox(
                platform::MessageKind::Warning,
                "Extract files can only be dropped on to KORVA Master files (*.k4m)!", "",
                platform::buttons::OK);
        }
    }
    // Runs whatever became of the extracts, so a mixed drop still opens its other files after the
    // warning.
    if (!dropped.open.empty()) {
        if (const auto open = workspace.services().find(service::kOpenFiles)) open(dropped.open);
    }
}

std::shared_ptr<RecentFiles> registerRecentFiles(MainWorkspace& workspace, std::string programId,
                                                 std::function<bool()> saveSettings) {
    // Both service closures share ownership of the object, while the commands do not.
    auto recent =
        std::make_shared<RecentFiles>(workspace, std::move(programId), std::move(saveSettings));
    workspace.services().provide(service::kAddRecentFile,
                                 [recent](const platform::NativePath& path) { recent->add(path); });
    workspace.services().provide<void(bool)>(
        service::kClearRecentFiles, [recent](bool elementsOpen) { recent->clear(elementsOpen); });
    recent->registerCommands();
    return recent;
}

void unregisterRecentFiles(MainWorkspace& workspace) {
    workspace.services().withdraw(service::kAddRecentFile);
    workspace.services().withdraw(service::kClearRecentFiles);
    for (int32_t slot = 1; slot <= 5; ++slot)
        workspace.commands().remove(command::recentFileCommandId(slot));
}

} // namespace korva
