/*
 * Connects the main window to the workspace's command registry: the menu commands for preferences,
 * help, baselining, the risk worksheet and text editing get their captions, keys, enabling rules
 * and handlers here. Two commands carry most of the logic; they run a dialog or a service and then
 * bring the settings, the computed elements and the grid back into step. Other parts of the
 * program reach some of the same functions through services provided here. Handlers keep the bare
 * address of the window, and the workspace outlives it, so the commands and services must be taken
 * out again before the window is destroyed.
 */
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
// Index in gWarningFlags of the entry that belongs to this one warning.
constexpr size_t kMasterBaseliningFlag = 10;

// The display signature of the settings now: the main font and the ten display colours.
std::string currentDisplaySignature() {
    // Four of the ten colours are constants, so two signatures can differ only through the main
    // font or the six colour variables. The list is positional: keep its order.
    return DisplaySignature(mainDisplayFont,
                            {0x00FFFFFF, 0x00808080, lowColor, medColor, hiColor, 0x00000000,
                             0x00000000, FLoColor, FMedColor, FHiColor});
}

// The edit commands act on the focused text editor.
template <class Action> void onFocusedEditor(Action action) {
    // With no focused widget the pointer is null, each qobject_cast then yields null, and the
    // action is skipped. The action is compiled for all three editor classes, so it has to be
    // valid for each of them.
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        action(*line);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        action(*plain);
    } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        action(*rich);
    }
}

// Runs the set-up's hub on the current element, with the grid hidden, the tool buttons locked and
// the timer stopped, then undoes all of that and recomputes. Does nothing without a current
// element or without the service.
void Baselining(Tmain& window) {
    MainWorkspace& workspace = window.workspace();
    TElement* element = workspace.currentElement();
    const auto baselining = workspace.services().find<void(int32_t)>(service::kShowBaselining);
    if (element == nullptr || !baselining) return;
    if (IsMasterElement(*element)) {
        // A reference and not a copy, so that a change made through it lands in gWarningFlags and
        // outlasts this call.
        bool& silenced = gWarningFlags[kMasterBaseliningFlag];
        // Any answer but OK leaves here, before the grid, the timer or the dictionary has been
        // touched.
        if (ShowOptionalWarning(kMasterBaseliningWarning, MessageKind::Warning,
                                platform::buttons::OKCancel, silenced) != platform::idOk) {
            return;
        }
    }
    // The position is kept as plain numbers because the hub may replace the records behind the
    // rows; it is checked against the new grid size below.
    const int32_t row = workspace.grid().Row();
    const int32_t column = workspace.grid().Col();
    // The grid is hidden while the hub runs (its rows refer to records the set-up dialogs may
    // replace), and a still picture of it stands in its place, so that the window behind the hub
    // does not go blank.
    QWidget* gridArea = window.gridArea();
    // A local object with a parent: it is destroyed when the function returns and then leaves its
    // parent's list of children, so the parent does not delete it a second time. Sharing the grid
    // area's parent also lets the geometry be copied unchanged.
    QLabel still(gridArea->parentWidget());
    still.setObjectName(QStringLiteral("gridStill"));
    still.setPixmap(gridArea->grab());
    still.setGeometry(gridArea->geometry());
    still.show();
    still.raise();
    gridArea->hide();
    window.disableButtonPanel();
    // Ticks of the timer run on this thread: none is in progress here.
    const bool timerWasActive = window.mainTimer()->isActive();
    window.mainTimer()->stop();
    // The hub works with the program folder's dictionary; ApplySpellDictionaryPath below gives the
    // spell checker the user's own again.
    setSharedCustomDictionary(
        platform::NativePath(platform::programFolder() + "spelling/KorvaCustom.adu"));
    // Everything after this call assumes that the hub has closed by the time it returns.
    baselining(workspace.currentElementIndex());
    window.ApplySpellDictionaryPath();
    window.enableButtonPanel();
    // Cleared before the recomputation: done afterwards, it would wipe out any warning raised by
    // it.
    workspace.setWarningPanelFlags(0);
    workspace.recomputeAllElements();
    workspace.refresh(true);
    // Shown before the still picture is hidden, so that no empty area appears between the two.
    window.gridArea()->show();
    still.hide();
    TGridControl& grid = workspace.grid();
    // A position that no longer exists falls back to 0. With 9 rows left, a saved row 8 is kept,
    // while a saved row 12 becomes row 0; the column is treated likewise.
    const int32_t newRow = row < grid.RowCount() ? row : 0;
    const int32_t newColumn = column < grid.ColCount() ? column : 0;
    workspace.selectCell(newRow, newColumn);
    workspace.setCurrentElement(newRow, kCallerGrid);
    grid.Focus();
    // Handles the events that have piled up while the timer is still stopped, so no tick of it can
    // fall in between.
    QCoreApplication::processEvents();
    // A timer that was already stopped on entry stays stopped.
    if (timerWasActive) window.mainTimer()->start();
}

} // namespace

// Pass false for `repaint` when the caller refreshes the grid itself, as displayOptionsCommand
// does.
void ApplyDisplayPreferences(Tmain& window, bool repaint) {
    // Live spelling follows the preference; the grid reads its colour scheme from orgColors.
    setLiveSpelling(passiveSpellChecking);
    window.UpdateWarningPanel();
    if (repaint) window.gridArea()->update();
}

// Compares the preferences before and after the dialog, so that the costly steps, recomputing and
// setting up the font, run only when their own settings changed.
void displayOptionsCommand(Tmain& window) {
    MainWorkspace& workspace = window.workspace();
    // Both old values must be read before the dialog opens; read later, they would be compared
    // with themselves.
    const uint8_t oldImpact = activeImpactFactor;
    const std::string oldSignature = currentDisplaySignature();
    bool clearRecent = false;
    // When the dialog returns false, nothing below is applied, the clearing of recent files
    // included.
    if (!ShowDisplayOptions(window.versionLabel()->text(), clearRecent, &window)) return;
    ApplyDisplayPreferences(window, false);
    if (activeImpactFactor != oldImpact) {
        // The elements follow the change of impact type first, and the recomputation then works on
        // the result.
        followImpactTypeChange(oldImpact, activeImpactFactor);
        workspace.recomputeAllElements();
    }
    // Done before the refresh, so that the refresh already finds the new font set up.
    if (currentDisplaySignature() != oldSignature) {
        if (const auto font = workspace.services().find<void()>(service::kSetUpGridFont)) font();
    }
    workspace.refresh(true);
    if (clearRecent) {
        // The window's own list is cleared here; the service, if provided, is told separately,
        // with the same argument.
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
    // The limit passed is 16 * 1,048,576 = 16,777,216 bytes. Any error ends in the message box,
    // and no viewer opens.
    if (platform::fileSystem().readFile(platform::NativePath(path), 16u << 20, text).error !=
        platform::FsError::None) {
        platform::ui().messageBox(platform::MessageKind::Error,
                                  "Unable to display Program History.", "", platform::buttons::OK);
        return;
    }
    std::string target = "PREVIEW:";
    ShowRtfReport(registryRoot, text, target, nullptr, nullptr, nullptr, "What's New");
}

// Call once the window's settings are read: some captions and keys below are computed now and not
// when the command runs.
void registerMainWindowCommands(Tmain& window) {
    MainWorkspace& workspace = window.workspace();
    CommandRegistry& commands = workspace.commands();
    Tmain* w = &window;
    using WS = const Workspace&;
    commands.add({.id = std::string(command::kDisplayOptions),
                  .caption = "&Display Options/User Preferences",
                  .handler = [w] { displayOptionsCommand(*w); }});
    commands.add({.id = std::string(command::kOnlineHelp),
                  .caption = "&View On-line Help",
                  .shortcut = "F1",
                  .handler = [] { ShowHelp(""); }});
    // The rule reads the flag each time it is evaluated, so a later change shows after the next
    // updateCommandStates.
    commands.add({.id = std::string(command::kHelpGraphics),
                  .caption = "View Help &Graphics",
                  .enabled = [w](WS) { return w->HelpGraphicsAvailable; },
                  .handler = [w] { ShowHelpGraphics(w); }});
    commands.add(
        {.id = std::string(command::kKeyboardHelp),
         .caption = "&Keyboard Help ",
         .shortcut = "Ctrl+F1",
         .handler = [w] { ShowKeyboardHelp(mainWindowKeyHelp(w->workspace().commands()), w); }});
    commands.add({.id = std::string(command::kShowTips), .caption = "Show &Tips", .handler = [w] {
                      showTipsWindow(w);
                  }});
    commands.add({.id = std::string(command::kAbout),
                  .caption = "&About " + ProgramName,
                  .handler = [w] { ShowAboutBox(w->versionLabel()->text(), w); }});
    // The settings key is worked out now and stored in the handler; a later change of ProgramId
    // does not reach it.
    commands.add(
        {.id = std::string(command::kWhatsNew),
         .caption = "What's &New?",
         .handler = [key = userSettingsKey(window.ProgramId)] { showProgramHistory(key); }});
    // Offered to whoever administers the current element, beside the administrator messages.
    commands.add({.id = std::string(command::kClearAdminFilter),
                  .caption = "  <Clear/Reset Filter>",
                  .enabled = [&workspace](WS) { return workspace.elementCommandsEnabled(); },
                  .handler = [&workspace] { workspace.commands().trigger(command::kResetFilters); },
                  .visible =
                      [&workspace](WS) {
                          // The null test must come first, since currentUserIsAdmin is given the
                          // dereferenced element.
                          const TElement* current = workspace.currentElement();
                          return current != nullptr && workspace.currentUserIsAdmin(*current);
                      }});
    // The set-up's hub does the work; the window keeps the display still while it is open.
    commands.add({.id = std::string(command::kBaselining),
                  .caption = "B&aselining",
                  .shortcut = "Ctrl+Alt+B",
                  .enabled =
                      [](WS ws) {
                          // Baselining tests the element and the service again itself, as either
                          // may be gone since the state was last evaluated.
                          return ws.currentElement() != nullptr && ws.commandStates().baselining &&
                                 ws.services().has(service::kShowBaselining);
                      },
                  .handler = [w] { Baselining(*w); }});
    // The report's name is copied into the caption at this moment; an empty name gives the
    // built-in caption.
    const std::string& worksheet = gReportNames[rkRiskWorksheet];
    commands.add({.id = std::string(command::kDisplayRiskWorksheet),
                  .caption = worksheet.empty() ? std::string("Display Risk &Worksheet") : worksheet,
                  .shortcut = "Ctrl+W",
                  .enabled =
                      [](WS ws) {
                          return ws.currentElement() != nullptr &&
                                 ws.services().has(service::kPreviewRiskWorksheet);
                      },
                  .handler =
                      [&workspace] {
                          // Looked up at each run and not stored, so a preview service withdrawn
                          // in the meantime is simply not called.
                          const auto preview = workspace.services().find<void(TReportOpts&, bool&)>(
                              service::kPreviewRiskWorksheet);
                          if (preview) showRiskWorksheet(workspace, preview);
                      }});
    // The standard edit commands act on the focused text editor; their keys only there.
    auto edit = [&commands](std::string_view id, const char* caption, const char* shortcut,
                            std::function<void()> handler) {
        commands.add({.id = std::string(id),
                      .caption = caption,
                      .shortcut = shortcut,
                      .handler = std::move(handler),
                      .scope = Command::Scope::Editor});
    };
    edit(command::kEditUndo, "&Undo", "Ctrl+Z", [] { onFocusedEditor([](auto& e) { e.undo(); }); });
    edit(command::kEditCut, "Cu&t", "Ctrl+X", [] { onFocusedEditor([](auto& e) { e.cut(); }); });
    edit(command::kEditCopy, "&Copy", "Ctrl+C", [] { onFocusedEditor([](auto& e) { e.copy(); }); });
    edit(command::kEditPaste, "&Paste", "Ctrl+V",
         [] { onFocusedEditor([](auto& e) { e.paste(); }); });
    edit(command::kEditDelete, "&Delete", "Ctrl+D", [] {
        onFocusedEditor([](auto& e) {
            // QLineEdit has del(), which without a selection removes the character to the right of
            // the cursor. The two multi-line editors have none; there the selection is removed
            // through a copy of the text cursor, which still edits the document, and without a
            // selection nothing happens.
            if constexpr (requires { e.del(); }) {
                e.del();
            } else {
                e.textCursor().removeSelectedText();
            }
        });
    });
    edit(command::kEditSelectAll, "Select &All", "Ctrl+A",
         [] { onFocusedEditor([](auto& e) { e.selectAll(); }); });
    workspace.services().provide<void()>(service::kShowTips, [w] { showTipsWindow(w); });
    // Holds no window: the parent is whichever window is active at the time of the call.
    workspace.services().provide<void()>(service::kShowHelpGraphics,
                                         [] { ShowHelpGraphics(QApplication::activeWindow()); });
    // Repaints at once, because a caller of the service does not necessarily refresh the grid.
    workspace.services().provide<void()>(service::kApplyDisplayPreferences,
                                         [w] { ApplyDisplayPreferences(*w, true); });
    setKeyboardHelpPlacementKey(programSettingsKey());
}

// Counterpart of registerMainWindowCommands. A command added there must be listed here too, or its
// handler would stay in the workspace with the address of a destroyed window.
void unregisterMainWindowCommands(Tmain& window) {
    MainWorkspace& workspace = window.workspace();
    for (const std::string_view id :
         {command::kDisplayOptions, command::kOnlineHelp, command::kHelpGraphics,
          command::kKeyboardHelp, command::kShowTips, command::kAbout, command::kWhatsNew,
          command::kClearAdminFilter, command::kBaselining, command::kDisplayRiskWorksheet,
          command::kEditUndo, command::kEditCut, command::kEditCopy, command::kEditPaste,
          command::kEditSelectAll, command::kEditDelete}) {
        workspace.commands().remove(id);
    }
    // Two of these three services hold the window's address as well.
    workspace.services().withdraw(service::kShowTips);
    workspace.services().withdraw(service::kShowHelpGraphics);
    workspace.services().withdraw(service::kApplyDisplayPreferences);
}

} // namespace korva
