#include "shell/qt/MainWindowCommands.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "controls/OptWarning.h"
#include "controls/SpellText.h"
#include "controls/qt/HelpInfo.h"
#include "controls/qt/SpellEdit.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/Settings.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "reporting/qt/RtfReportViewer.h"
#include "shell/CommandMap.h"
#include "shell/DialogCommands.h"
#include "shell/GridCommands.h"
#include "shell/GridControl.h"
#include "shell/ProgramSettings.h"
#include "shell/Workspace.h"
#include "shell/qt/AboutBox.h"
#include "shell/qt/DisplayOptionsDialog.h"
#include "shell/qt/HelpGraphicsForm.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/TipsForm.h"

namespace korva {

namespace {

constexpr const char* kMasterBaseliningWarning =
    "You are about to perform baselining on a KORVA Master File!\r\rAny changes that you make "
    "will be limited to this specific file;\rIf you have already generated extract files, they "
    "will have to\rbe *re-generated*, in order for your changes to propagate.";
constexpr size_t kMasterBaseliningFlag = 10;

// The display signature of the settings now: the main font and the ten display colours.
std::string currentDisplaySignature() {
    return DisplaySignature(mainDisplayFont,
                            {0x00FFFFFF, 0x00808080, lowColor, medColor, hiColor, 0x00000000,
                             0x00000000, FLoColor, FMedColor, FHiColor});
}

// The edit commands act on the focused text editor.
template <class Action> void onFocusedEditor(Action action) {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        action(*line);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        action(*plain);
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        action(*rich);
    }
}

void Baselining(Tmain& window) {
    MainWorkspace& workspace = window.workspace();
    TElement* element = workspace.currentElement();
    const auto baselining = workspace.services().find<void(int32_t)>(service::kShowBaselining);
    if (element == nullptr || !baselining) return;
    if (IsMasterElement(*element)) {
        bool& silenced = gWarningFlags[kMasterBaseliningFlag];
        if (ShowOptionalWarning(kMasterBaseliningWarning, MessageKind::Warning,
                                platform::buttons::OKCancel, silenced) != platform::idOk) {
            return;
        }
    }
    const int32_t row = workspace.grid().Row();
    const int32_t column = workspace.grid().Col();
    window.gridArea()->hide();
    window.disableButtonPanel();
    // Ticks of the timer run on this thread: none is in progress here.
    const bool timerWasActive = window.mainTimer()->isActive();
    window.mainTimer()->stop();
    setSharedCustomDictionary(
        platform::NativePath(platform::programFolder() + "spelling/KorvaCustom.adu"));
    baselining(workspace.currentElementIndex());
    window.ApplySpellDictionaryPath();
    window.enableButtonPanel();
    workspace.setWarningPanelFlags(0);
    workspace.recomputeAllElements();
    workspace.refresh(true);
    window.gridArea()->show();
    TGridControl& grid = workspace.grid();
    const int32_t newRow = row < grid.RowCount() ? row : 0;
    const int32_t newColumn = column < grid.ColCount() ? column : 0;
    workspace.selectCell(newRow, newColumn);
    workspace.setCurrentElement(newRow, kCallerGrid);
    grid.Focus();
    QCoreApplication::processEvents();
    if (timerWasActive) window.mainTimer()->start();
}

} // namespace

void ApplyDisplayPreferences(Tmain& window, bool repaint) {
    // Live spelling follows the preference; the grid reads its colour scheme from orgColors.
    setLiveSpelling(passiveSpellChecking);
    window.UpdateWarningPanel();
    if (repaint) window.gridArea()->update();
}

void displayOptionsCommand(Tmain& window) {
    MainWorkspace& workspace = window.workspace();
    const uint8_t oldImpact = activeImpactFactor;
    const std::string oldSignature = currentDisplaySignature();
    bool clearRecent = false;
    if (!ShowDisplayOptions(window.versionLabel()->text(), clearRecent, &window)) return;
    ApplyDisplayPreferences(window, false);
    if (activeImpactFactor != oldImpact) {
        followImpactTypeChange(oldImpact, activeImpactFactor);
        workspace.recomputeAllElements();
    }
    if (currentDisplaySignature() != oldSignature) {
        if (const auto font = workspace.services().find<void()>(service::kSetUpGridFont)) font();
    }
    workspace.refresh(true);
    if (clearRecent) {
        ClearRecentFiles(window.RecentFiles, workspace.hasElements());
        if (const auto clear = workspace.services().find<void(bool)>(service::kClearRecentFiles))
            clear(workspace.hasElements());
    }
}

// What's New?: the program history of the program folder in the rich-text report viewer.
static void showProgramHistory(const std::string& registryRoot) {
    const std::string path = platform::findProgramFile("history.rpt");
    if (path.empty()) {
        platform::ui().messageBox(platform::MessageKind::Warning,
                                  "Program History is not available.", "", platform::buttons::OK);
        return;
    }
    std::string text;
    if (platform::fileSystem().readFile(platform::NativePath(path), 16u << 20, text).error !=
        platform::FsError::None) {
        platform::ui().messageBox(platform::MessageKind::Error,
                                  "Unable to display Program History.", "", platform::buttons::OK);
        return;
    }
    std::string target = "PREVIEW:";
    ShowRtfReport(registryRoot, text, target, nullptr, nullptr, nullptr, "What's New");
}

void registerMainWindowCommands(Tmain& window) {
    MainWorkspace& workspace = window.workspace();
    CommandRegistry& commands = workspace.commands();
    Tmain* w = &window;
    commands.setHandler(command::kDisplayOptions, [w] { displayOptionsCommand(*w); });
    commands.setHandler(command::kOnlineHelp, [] { ShowHelp(""); });
    commands.setHandler(command::kHelpGraphics, [w] { ShowHelpGraphics(w); });
    commands.setHandler(command::kKeyboardHelp,
                        [w] { ShowKeyboardHelp(mainWindowKeyHelp(w->workspace().commands()), w); });
    commands.setHandler(command::kShowTips, [w] { showTipsWindow(w); });
    commands.setHandler(command::kAbout, [w] { ShowAboutBox(w->versionLabel()->text(), w); });
    commands.setHandler(command::kWhatsNew,
                        [key = userSettingsKey(window.ProgramId)] { showProgramHistory(key); });
    commands.setHandler(command::kClearAdminFilter,
                        [&workspace] { workspace.commands().trigger(command::kResetFilters); });
    commands.setHandler(
        command::kBaselining, [w] { Baselining(*w); },
        [](const Workspace& ws) {
            return ws.currentElement() != nullptr && ws.commandStates().baselining &&
                   ws.services().has(service::kShowBaselining);
        });
    commands.setHandler(
        command::kDisplayRiskWorksheet,
        [&workspace] {
            const auto preview = workspace.services().find<void(TReportOpts&, bool&)>(
                service::kPreviewRiskWorksheet);
            if (preview) showRiskWorksheet(workspace, preview);
        },
        [](const Workspace& ws) {
            return ws.currentElement() != nullptr &&
                   ws.services().has(service::kPreviewRiskWorksheet);
        });
    commands.setHandler(command::kEditUndo, [] { onFocusedEditor([](auto& e) { e.undo(); }); });
    commands.setHandler(command::kEditCut, [] { onFocusedEditor([](auto& e) { e.cut(); }); });
    commands.setHandler(command::kEditCopy, [] { onFocusedEditor([](auto& e) { e.copy(); }); });
    commands.setHandler(command::kEditPaste, [] { onFocusedEditor([](auto& e) { e.paste(); }); });
    commands.setHandler(command::kEditSelectAll,
                        [] { onFocusedEditor([](auto& e) { e.selectAll(); }); });
    commands.setHandler(command::kEditDelete, [] {
        onFocusedEditor([](auto& e) {
            if constexpr (requires { e.del(); }) {
                e.del();
            } else {
                e.textCursor().removeSelectedText();
            }
        });
    });
    workspace.services().provide<void()>(service::kShowTips, [w] { showTipsWindow(w); });
    workspace.services().provide<void()>(service::kShowHelpGraphics,
                                         [] { ShowHelpGraphics(QApplication::activeWindow()); });
    workspace.services().provide<void()>(service::kApplyDisplayPreferences,
                                         [w] { ApplyDisplayPreferences(*w, true); });
    setKeyboardHelpPlacementKey(userSettingsKey(window.ProgramId));
}

void unregisterMainWindowCommands(Tmain& window) {
    MainWorkspace& workspace = window.workspace();
    for (const std::string_view id :
         {command::kDisplayOptions, command::kOnlineHelp, command::kHelpGraphics,
          command::kKeyboardHelp, command::kShowTips, command::kAbout, command::kWhatsNew,
          command::kClearAdminFilter, command::kBaselining, command::kDisplayRiskWorksheet,
          command::kEditUndo, command::kEditCut, command::kEditCopy, command::kEditPaste,
          command::kEditSelectAll, command::kEditDelete}) {
        workspace.commands().clearHandler(id);
    }
    workspace.services().withdraw(service::kShowTips);
    workspace.services().withdraw(service::kShowHelpGraphics);
    workspace.services().withdraw(service::kApplyDisplayPreferences);
}

} // namespace korva
