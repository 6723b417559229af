/*
 * Handles closing one element, answering whether the program may close, and saving settings at the
 * end. Closing an element gets consent first, then detaches and destroys it, then repairs the grid
 * selection and command states. CloseQuery records the open files and then closes them as a system
 * or one by one. saveSettingsAtClose writes both settings stores and reports their failures in one
 * box.
 */
#include "shell/Closing.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "controls/OptWarning.h"
#include "controls/RegVars.h"
#include "model/Element.h"
#include "model/ElementStorage.h"
#include "model/KBase.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "reporting/ReportOptions.h"
#include "shell/GridControl.h"
#include "shell/Workspace.h"

namespace korva {

namespace {

constexpr const char* kCloseSystemQuestion =
    "You have closed all of the Elements in this system!\r\rWould you like to close the System "
    "File as well?";
constexpr size_t kCloseSystemWarning = 12;

bool ServerConnected(const MainWorkspace& workspace) {
    const auto connected = workspace.services().find<bool()>(service::kServerConnected);
    return connected && connected();
}

} // namespace

// With a system open its name stands alone. Otherwise the named elements follow in list order,
// each ended by "|", so files a and b give "a|b|"; an element without a file name is skipped.
std::string lastOpenFilesText(const MainWorkspace& workspace) {
    // The setting keeps the names' own bytes, so that they open again as they are.
    if (!workspace.systemFileName().empty()) return workspace.systemFileName().bytes() + "|";
    std::string text;
    for (int32_t index = 0; index < gElementCount; ++index) {
        const TElement* element = gElements[static_cast<size_t>(index)].get();
        if (element == nullptr || element->fileName.empty()) continue;
        text += element->fileName.bytes() + "|";
    }
    return text;
}

void closeCurrentElement(MainWorkspace& workspace) {
    if (gElementCount == 0) {
        workspace.commands().trigger(command::kExit);
        return;
    }
    const int32_t index = workspace.currentElementIndex();
    TElement* element = workspace.currentElement();
    if (element == nullptr) return;
    // With the service registered its answer alone decides. This function changes nothing before
    // the check, so a refusal needs no undoing.
    if (const auto safe = workspace.services().find<bool(int32_t)>(service::kSafeToCloseElement)) {
        if (!safe(index)) return;
    } else if (element->modified != 0) {
        return; // nothing may be closed unsaved without asking
    }
    workspace.setSystemModified(true);

    if (IsServerElement(*element) && ServerConnected(workspace)) {
        bool otherServer = false;
        for (int32_t i = 0; i < gElementCount; ++i) {
            const TElement* other = gElements[static_cast<size_t>(i)].get();
            if (i != index && other != nullptr && IsServerElement(*other)) otherServer = true;
        }
        // Another open server element still needs the session, so only closing the last one logs
        // out.
        if (!otherServer) {
            if (const auto logout = workspace.services().find<void()>(service::kServerLogout))
                logout();
        }
        SaveElement(*element, false);
    }

    // removeElement hands the element over to closing. The current index is cleared before
    // CloseElement so that it cannot stand for an element that is gone.
    std::unique_ptr<TElement> closing;
    workspace.removeElement(index, closing);
    workspace.setCurrentElementIndex(-1);
    CloseElement(closing);

    if (gElementCount == 0) {
        // Asked only when a system file is open. Yes also clears the modified mark set earlier in
        // this function before everything is freed.
        if (!workspace.systemFileName().empty() &&
            ShowOptionalWarning(kCloseSystemQuestion, platform::MessageKind::Confirmation,
                                platform::buttons::YesNo,
                                gWarningFlags[kCloseSystemWarning]) == platform::idYes) {
            workspace.setSystemModified(false);
            workspace.freeAllElements();
        }
        // Clears the two lowest flags and keeps the rest: 0x07 becomes 0x04.
        workspace.setWarningPanelFlags(
            static_cast<uint8_t>(workspace.warningPanelFlags() & ~0x03u));
        workspace.refresh(false);
        workspace.setCurrentElement(0, kCallerFreeAll);
    } else {
        workspace.recomputeAllElements();
        workspace.refresh(true);
        TGridControl& grid = workspace.grid();
        // The grid may now end above the selected row. With RowCount 5 and Row 6 the search starts
        // at row 3 and moves up to a selectable cell, stopping at 0; a RowCount of 1 starts at -1
        // and is raised to 0.
        if (grid.Row() >= grid.RowCount()) {
            int32_t row = grid.RowCount() - 2;
            while (row > 0 && !grid.canSelectCell(row, grid.Col())) --row;
            if (row < 0) row = 0;
            workspace.selectCell(row, grid.Col());
        }
        workspace.setCurrentElement(grid.Row(), kCallerGrid);
    }
    if (gElementCount < 2 && workspace.systemFileName().empty())
        workspace.enableSystemCommands(false);
    if (gElementCount == 0) workspace.enableElementCommands(false);
}

bool CloseQuery(MainWorkspace& workspace) {
    if (gEmergencyHalt || gElementCount == 0) return true;
    // Taken before closing, which empties the element list the text is built from.
    lastOpenFiles = lastOpenFilesText(workspace);
    // Several elements without a system are offered as one system when the program closes; a
    // single element is asked about alone.
    bool closed = false;
    // If saveSystem returns false, nothing is freed here and the query is refused. Without that
    // service, several elements go through closeAllElements too.
    const auto saveSystem = workspace.services().find<bool()>(service::kSaveSystem);
    if (workspace.systemFileName().empty() && gElementCount > 1 && saveSystem) {
        closed = saveSystem();
        if (closed) workspace.freeAllElements();
    } else {
        closed = workspace.closeAllElements();
    }
    if (!closed) workspace.grid().Repaint();
    return closed;
}

std::string suppressedWarningsText() {
    storeWarningFlags();
    std::string text = suppressedWarnings;
    // Gives the text a fixed length: a shorter one is filled with "-", a longer one is cut.
    text.resize(kWarningFlagCount, '-');
    return text;
}

std::string saveFailureCause(const std::string& error) {
    // "The settings under "K" could not be saved: Cannot write "F": No space left on device":
    // the cause is what the system said last.
    std::string_view rest = error;
    constexpr std::string_view kSentence = "could not be saved";
    // A sentence with no ": " after it names no cause, so the result is empty and the caller adds
    // nothing.
    if (const size_t at = rest.find(kSentence); at != std::string_view::npos) {
        rest.remove_prefix(at + kSentence.size());
        if (rest.substr(0, 2) != ": ") return {};
    }
    const size_t at = rest.rfind(": ");
    // Text without ": " is taken whole. Trailing dots and blanks go because the caller ends its
    // message with its own dot.
    std::string cause(at == std::string_view::npos ? rest : rest.substr(at + 2));
    while (!cause.empty() && (cause.back() == '.' || cause.back() == ' ')) cause.pop_back();
    return cause;
}

bool saveSettingsAtClose(TRegVariables& regVar, TRegVariables& regVar2) {
    defOverviewOpts = SerializeReportOpts(reportOptions(rkOverview));
    defDetailedOpts = SerializeReportOpts(reportOptions(rkDetailed));
    defQuadOpts = SerializeReportOpts(reportOptions(rkRiskMatrix));
    defDRiskOpts = SerializeReportOpts(reportOptions(rkRiskDetail));
    defSummaryOpts = SerializeReportOpts(reportOptions(rkSummary));
    suppressedWarnings = suppressedWarningsText();
    // Both calls run before the results are tested, so a failure of the first store does not keep
    // the second from being saved.
    const bool first = regVar.Save();
    const bool second = regVar2.Save();
    if (first && second) return true;
    // One box, one sentence for both stores: they usually fail together, for the same reason,
    // and each store's own text would say the same again. Only the causes are added, each once.
    std::vector<std::string> causes;
    for (const TRegVariables* store : {&regVar, &regVar2}) {
        if (store == &regVar ? first : second) continue;
        const std::string cause = saveFailureCause(store->SaveError());
        if (!cause.empty() && std::find(causes.begin(), causes.end(), cause) == causes.end())
            causes.push_back(cause);
    }
    std::string text =
        "This session's settings (recent files, window places, options) were not saved";
    // Two causes give "were not saved: A; B.", while none gives just the sentence and its dot.
    for (size_t i = 0; i < causes.size(); ++i) text += (i == 0 ? ": " : "; ") + causes[i];
    platform::ui().messageBox(platform::MessageKind::Warning, text + ".", "",
                              platform::buttons::OK);
    return false;
}

// Both handlers hold a reference to the workspace, so it must outlive them or unregisterClosing
// must run first.
void registerClosing(MainWorkspace& workspace) {
    workspace.commands().add(
        {.id = std::string(command::kCloseElement),
         .caption = "Close &Element",
         .shortcut = "Ctrl+F4",
         .enabled = [](const Workspace& w) { return w.currentElement() != nullptr; },
         .handler = [&workspace] { closeCurrentElement(workspace); }});
    workspace.services().provide<bool()>(service::kCloseQuery,
                                         [&workspace] { return CloseQuery(workspace); });
}

void unregisterClosing(MainWorkspace& workspace) {
    workspace.commands().remove(command::kCloseElement);
    workspace.services().withdraw(service::kCloseQuery);
}

} // namespace korva
