/*
 * Connects the extract, merge and session-report dialogs to the main window's commands. Each
 * handler looks up the current element's slot when it runs, since the current element can change
 * after registration, and gives up when there is none. The menu merge and the drop service share
 * one path and differ only in the list of names they pass. The handlers keep a plain pointer to
 * the workspace, so it must live until unregisterSync has run.
 */
#include "sync/qt/SyncCommands.h"

#include <QApplication>

#include <string>
#include <vector>

#include "controls/qt/ProgressDialogs.h"
#include "model/Settings.h"
#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "registry/WorkspaceApi.h"
#include "reporting/qt/RtfReportViewer.h"
#include "sync/SessionChanges.h"
#include "sync/qt/AutoExtractDialog.h"
#include "sync/qt/MergeDialog.h"

namespace korva {

namespace {

constexpr const char* kNoPersonnel =
    "Extract files are created for each person defined in the\rpersonnel list;  this Element "
    "does not have any personnel\rdefined in it, so extract files can not be created.";
constexpr const char* kMastersOnly =
    "Extract files can only be dropped on to KORVA Master files (*.k4m)!";

// Gives the owning slot rather than the element, because the merge takes the owner itself. Callers
// test for null before they look inside.
std::unique_ptr<TElement>* currentSlot(const Workspace& workspace) {
    return workspace.openElements().slot(workspace.currentElementIndex());
}

void createExtractFiles(Workspace& workspace) {
    std::unique_ptr<TElement>* slot = currentSlot(workspace);
    if (!slot) return;
    // Extracts are made per person, so an empty personnel list is explained to the user before any
    // dialog opens.
    if ((*slot)->personnelCount <= 0) {
        platform::ui().messageBox(platform::MessageKind::Error, kNoPersonnel, "",
                                  platform::buttons::OK);
        return;
    }
    int32_t index = workspace.currentElementIndex();
    {
        // The extraction renames the element and sets its file type while it lets events run:
        // no tick (an autosave of that element) may run in between.
        const MainTimerHold hold;
        ShowAutoExtract(workspace.openElements(), index, QApplication::activeWindow());
    }
    // The timer hold has ended with the block above, so ticks are possible again when the window
    // is refreshed.
    workspace.refresh(false);
}

// An empty list comes from the menu command; a drop passes its names, each followed by a line
// feed. The answer is true, and the window refreshed, only when the merge reports success.
bool mergeInto(Workspace& workspace, const std::string& fileList) {
    std::unique_ptr<TElement>* slot = currentSlot(workspace);
    if (!slot) return false;
    if (!MergeExtractFiles(workspace.openElements(), *slot, fileList, QApplication::activeWindow()))
        return false;
    workspace.refresh(true);
    return true;
}

// The report of the changes made since the elements were opened, as a preview.
void ShowSessionChanges(const Workspace& workspace) {
    // The report covers all open elements, but is offered only while one of them is current.
    if (!currentSlot(workspace)) return;
    std::string target = "PREVIEW:";
    ShowRtfReport(programSettingsKey(), sessionChangesMarkup(workspace.openElements()), target,
                  nullptr, nullptr, nullptr, "Changes I've Made in this Session");
}

} // namespace

void registerSync(Workspace& workspace) {
    CommandRegistry& commands = workspace.commands();
    // The handlers copy this pointer, so they do not depend on this function's parameter after it
    // returns.
    Workspace* w = &workspace;
    // Offered on the current element's master commands (not on a server element's).
    const auto masterCommandsShown = [](const Workspace& ws) {
        // The element is tested first: without one the command is hidden, whatever the states say.
        return ws.currentElement() != nullptr && ws.commandStates().masterCommandsVisible;
    };
    commands.add({.id = std::string(command::kCreateExtracts),
                  .caption = "&Create Extract-files",
                  .hint = "Create extract files of the current master file (a master file not "
                          "held on a server)",
                  .enabled = [](const Workspace& ws) { return ws.commandStates().createExtracts; },
                  .handler = [w] { createExtractFiles(*w); },
                  .visible = masterCommandsShown});
    commands.add({.id = std::string(command::kMergeExtracts),
                  .caption = "&Merge Extract-files",
                  .hint = "Merge extract files into the current master file (a master file "
                          "open for writing)",
                  .enabled = [](const Workspace& ws) { return ws.commandStates().mergeExtracts; },
                  .handler = [w] { mergeInto(*w, {}); },
                  .visible = masterCommandsShown});
    commands.add({.id = std::string(command::kShowChanges),
                  .caption = "Show &changes I've made in this session",
                  .enabled = [](const Workspace& ws) { return ws.elementCommandsEnabled(); },
                  .handler = [w] { ShowSessionChanges(*w); }});
    workspace.services().provide(
        service::kDropExtractsForMerge, [w](const std::vector<platform::NativePath>& names) {
            // The rule is checked again at the drop, as no enabled state of a command guards this
            // way in. Without a current master element the user is warned, false is returned and
            // the merge is not started.
            std::unique_ptr<TElement>* slot = currentSlot(*w);
            if (!slot || (*slot)->fileType != kFileTypeMaster) {
                QApplication::beep();
                platform::ui().messageBox(platform::MessageKind::Warning, kMastersOnly, "",
                                          platform::buttons::OK);
                return false;
            }
            std::string list;
            // The merge reads its list of names as the files' own bytes, one a line.
            for (const platform::NativePath& name : names) list += name.bytes() + "\n";
            return mergeInto(*w, list);
        });
}

// Takes back exactly the three commands and the service registered above, ending their use of the
// workspace pointer.
void unregisterSync(Workspace& workspace) {
    workspace.commands().remove(command::kCreateExtracts);
    workspace.commands().remove(command::kMergeExtracts);
    workspace.commands().remove(command::kShowChanges);
    workspace.services().withdraw(service::kDropExtractsForMerge);
}

} // namespace korva
