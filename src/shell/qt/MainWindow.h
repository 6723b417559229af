#pragma once
// Tmain, the one main window of Korva4: the tool bar with the tool buttons, the warning panel,
// the classification banners above and below the grid area, the status panels with the
// current element, the global summary bar and the version, and the debug log of the test
// mode. It reads the settings when it is created, continues the start-up when it is first
// shown and first activated, receives the command lines of later starts, and locks its tool
// buttons while an item editor is open.
//
// The window shows the workspace (shell/Workspace.h) and calls it: it observes the rows, the
// current element, the warnings and the system file, builds its menus and tool buttons from
// the workspace's command registry, and runs the steps of its first show and first activation
// through the services other parts of the program provide. A service nobody provides is a step
// that does not exist yet and is skipped; a command without a handler is shown disabled.
#include <QKeySequence>
#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/RegVars.h"
#include "platform/Clock.h"
#include "shell/ButtonPanelLock.h"
#include "shell/CommandMap.h"
#include "shell/Workspace.h"

class QAction;
class QFrame;
class QImage;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolButton;

namespace korva {

// What the user is told after memory ran out in the middle of a command.
inline constexpr const char* kOutOfMemorySavedMessage =
    "Not enough memory to finish what the program was doing.\r\rThe modified elements were "
    "saved to the autosave folder. Save your work and close elements you do not need.";
inline constexpr const char* kOutOfMemoryMessage =
    "Not enough memory to finish what the program was doing.\r\rSave your work and close "
    "elements you do not need.";

struct TElement;
class TASDateTimePickerEx;
class TDrawPanel;
class TFileCommands;
class FirstPaintWatch;
class TFormSaver;
class TfrmEmergencyHalt;
class StatusNoteLabel;
struct TCaughtException;

class Tmain : public QMainWindow, private ButtonPanelAccess, private WorkspaceObserver {
    Q_OBJECT
public:
    // `arguments`: the command line without the program's name, as native byte strings.
    // Creation reads the settings (FormCreate). The window shows `workspace`, which outlives
    // it; without one it keeps a workspace of its own.
    Tmain(MainWorkspace& workspace, std::vector<std::string> arguments, QWidget* parent = nullptr);
    explicit Tmain(std::vector<std::string> arguments, QWidget* parent = nullptr);
    ~Tmain() override;

    // The current printer's name (empty without one), asked of the printing system when first
    // wanted: asking loads its back end and reaches the print server, which the first window
    // need not wait for.
    const std::string& currentPrinterName();

    MainWorkspace& workspace() { return workspace_; }
    // What the command rules read beside the workspace (printer, help graphics, print buttons).
    CommandMapState& commandMap() { return *commandMap_; }
    // Re-reads every command's caption, state, visibility and hint.
    void updateCommandStates();
    // While held (a batch of registrations), updateCommandStates waits; the last release
    // updates once when anything asked for it.
    void holdCommandStates(bool held);

    // ---- The window's settings, read when it is created ----
    bool SaveSettings = true;
    std::array<std::string, 5> RecentFiles; // index 0 the oldest, 4 the newest
    platform::LocalDateTime LastAutoSaveTime;
    std::string ProgramId;
    std::string OpenDialogFolder;
    std::string StartupFilterFile;
    std::string SpellDictionaryTemplate = "%AppData%\\korva4_sp.adu";
    std::string AppDataFolder;
    std::string SpellDictionaryPath;
    // The current printer's name; empty until currentPrinterName() asked for it.
    std::string PrinterName;
    bool printerAsked_ = false;
    bool HelpGraphicsAvailable = false;   // "HELPGRFS.LST" was found at start
    bool PrintingAvailable = true;        // false: the report commands stay unavailable
    bool DetailedReportAvailable = false; // Detailed Report layout files were found
    uint32_t GridFixedColor = 0x00FFCC99;
    bool TrueColour = false;
    TRegVariables RegVar;
    TRegVariables RegVar2;

    // Cached server elements named on the command line, for the first tick of the timer.
    const std::vector<platform::NativePath>& cachedServerFiles() const {
        return cachedServerFiles_;
    }
    const std::vector<std::string>& arguments() const { return arguments_; }

    // ---- Operations ----
    // Locks the tool buttons while an item editor is open, and unlocks them.
    void disableButtonPanel();
    void enableButtonPanel();
    bool buttonPanelEnabled() const { return panelLock_.buttonPanelEnabled(); }
    // Raises the classification banners to the level of `element` at `levelIndex`.
    void updateClassifiedStatus(const TElement& element, int32_t levelIndex);
    // Both banners show `levelText` (hidden without classified processing).
    void showClassificationBanners(const std::string& levelText);
    // Rebuilds the warning label from the workspace's warning flags.
    void UpdateWarningPanel();
    // Gives the spell checker its user dictionary: the template with "%AppData%" replaced.
    void ApplySpellDictionaryPath();
    // Adds "Edit <ordinal of k + 2> Filter" to the additional-filters menu at position k.
    QAction* AddAdditionalFilterMenuItem(int32_t k);
    // Repaints the global summary bar.
    void repaintGlobalSummary();
    // Appends a line to the debug log.
    void log(const std::string& line);

    // The receiver of a later start's command line: forget the overdue answers, open every
    // name that is an existing file (in order, stopping at an empty name), then restore the
    // program's windows and bring them to the front.
    void receiveHandOver(const std::string& text);
    // The hand-overs of several starts at once: each file named in them opened once, so a
    // burst of starts naming one file gives one answer, not one box each.
    void receiveHandOvers(const std::vector<std::string>& texts);

    // The grid area: a placeholder until the grid is installed.
    QWidget* gridArea() const { return MainDrawGrid; }
    // The application's handler of unexpected errors: the lost program file halts the program
    // through the emergency-halt window; an error raised while the program is ending is
    // ignored; memory that ran out (std::bad_alloc) saves the modified elements to the
    // autosave folder and says so; anything else shows the exception dialog and the program
    // goes on.
    void AppException(const TCaughtException& error);
    void outOfMemory();
    void setEmergencyHaltWindow(TfrmEmergencyHalt* window) { emergencyHalt_ = window; }

    // Puts the grid in the grid area's place (the window takes ownership).
    void setGridWidget(QWidget* grid);
    // Places panels right above and right below the grid area (the window takes ownership).
    void addAroundGrid(QWidget* above, QWidget* below);

    // ---- Components ----
    // The menu item of a command the window shows (nullptr for one it does not show).
    QAction* commandAction(std::string_view id) const;
    // The ids of every command the window places on a menu or a tool button.
    std::vector<std::string> placedCommandIds() const;
    QToolButton* button(PanelButton which) const { return buttons_.at(which); }
    QToolButton* automaticDataEntryButton() const { return btnAutomaticDataEntry; }
    QToolButton* testButton() const { return SpeedButton1; }
    // The test mode's virtual-date picker and debug log exist only in the test mode.
    TASDateTimePickerEx* virtualDatePicker() const { return dtpVirtualDate; }
    QWidget* notesMarker() const { return shpViewNotes; }
    QLabel* versionLabel() const { return version; }
    StatusNoteLabel* statusNoteLabel() const { return lblStatusNote; }
    QLabel* currentElementLabel() const { return CurrentElementLBL; }
    QLabel* warningLabel() const { return WarningLBL; }
    QFrame* warningPanel() const { return pnlWarning; }
    QFrame* globalSummaryPanel() const { return pnlGlobalSummary; }
    TDrawPanel* topBanner() const { return pnlClassifiedStatus1; }
    TDrawPanel* bottomBanner() const { return pnlClassifiedStatus2; }
    QPlainTextEdit* debugLog() const { return Memo1; }
    QMenu* fileMenu() const { return FileMNU; }
    QMenu* additionalFiltersMenu() const { return mnuAddlFilters; }
    QTimer* mainTimer() const { return Timer; }
    TFormSaver* formSaver() const { return FormSaver; }
    // Saving, closing, recent and dropped files, the timer's tick (shell/qt/FileCommands.h).
    TFileCommands* fileCommands() const { return fileCommands_; }
    // 99 until the first show is complete.
    int32_t tag() const { return tag_; }
    // 99 after a refused start: the first tick stops the program.
    int32_t timerTag() const { return timerTag_; }
    void setTimerTag(int32_t tag) { timerTag_ = tag; }
    bool firstShowPending() const { return firstShowPending_; }
    bool firstActivationPending() const { return firstActivationPending_; }
    // Start-up work the window's first picture does not need runs after its first paint
    // (shell/qt/FirstPaint.h); the first-activation steps wait for it as well.
    void afterFirstPaint(std::function<void()> work);
    bool firstPaintDone() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void buildLayout();
    QFrame* buildToolBar(QWidget* central);
    QFrame* buildStatusPanel(QWidget* central);
    void buildMenus();
    QToolButton* addToolButton(QWidget* bar, PanelButton which, std::string_view command,
                               const char* name, const QString& glyph);
    QAction* addCommandAction(QMenu* menu, std::string_view command, const char* name);
    void registerWindowCommands();
    QString commandToolTip(std::string_view id, std::string_view hintOf = {}) const;
    std::string buttonCommandNow(PanelButton which) const;
    void runService(ServiceKey<void()> key);
    void openCommand();
    void applyTestModeVisibility();
    void timerTimer();
    void dtpVirtualDateChange();

    // WorkspaceObserver
    void rowsChanged() override;
    void currentElementChanged() override;
    void warningsChanged() override;
    void statusNoteChanged() override;
    void levelCountsChanged() override;
    void systemChanged() override;
    void commandsChanged() override;

    // ButtonPanelAccess
    bool isButtonEnabled(PanelButton button) const override;
    void setButtonEnabled(PanelButton button, bool enabled) override;
    void setNotesMarkerVisible(bool visible) override;

    std::unique_ptr<MainWorkspace> ownWorkspace_;
    MainWorkspace& workspace_;
    std::shared_ptr<CommandMapState> commandMap_ = std::make_shared<CommandMapState>();
    std::vector<std::string> arguments_;
    std::vector<platform::NativePath> cachedServerFiles_;
    TfrmEmergencyHalt* emergencyHalt_ = nullptr;
    ButtonPanelLock panelLock_;
    int32_t tag_ = 99;
    int32_t timerTag_ = 0;
    bool timerHeld_ = false; // the timer ran when progress work held it
    bool firstShowPending_ = true;
    bool firstActivationPending_ = true;
    bool activationAwaitsPaint_ = false; // activated before the first paint
    int32_t commandStatesHeld_ = 0;
    bool commandStatesStale_ = false;
    FirstPaintWatch* firstPaint_ = nullptr;
    QPoint versionClick_; // VersionClickX, VersionClickY: the last press on the version panel

    QFrame* Panel1 = nullptr;
    std::map<PanelButton, QToolButton*> buttons_;
    std::map<PanelButton, std::string> buttonCommands_;
    std::map<std::string, QAction*, std::less<>> actions_;
    // The caption and key each action last took from its command, with what they became:
    // updateCommandStates converts and parses them again only when one of them changed.
    struct AppliedCommandText {
        std::string caption;
        QString text;
        std::string shortcut;
        QKeySequence keys;
    };
    std::map<const QAction*, AppliedCommandText> appliedTexts_;
    QToolButton* btnAutomaticDataEntry = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    TASDateTimePickerEx* dtpVirtualDate = nullptr;
    QWidget* shpViewNotes = nullptr;
    QLabel* summaryLbl = nullptr;
    QFrame* pnlWarning = nullptr;
    QLabel* WarningLBL = nullptr;
    TDrawPanel* pnlClassifiedStatus1 = nullptr;
    TDrawPanel* pnlClassifiedStatus2 = nullptr;
    QWidget* MainDrawGrid = nullptr;
    QFrame* pnlStatus = nullptr;
    QLabel* CurrentElementLBL = nullptr;
    QFrame* pnlGlobalSummary = nullptr;
    QLabel* version = nullptr;
    StatusNoteLabel* lblStatusNote = nullptr; // the workspace's status note, hidden while empty
    QFrame* pnlDebug = nullptr;
    QPlainTextEdit* Memo1 = nullptr;      // the debug log; made in the test mode only
    std::vector<std::string> debugLines_; // what was logged before the log was made
    QMenu* FileMNU = nullptr;
    std::array<QAction*, 5> mruItems_{};
    QAction* sepMNU = nullptr;
    QMenu* mnuReporting = nullptr;
    QMenu* mnuAddlFilters = nullptr;
    QMenu* mnuTools = nullptr;
    QTimer* Timer = nullptr;
    TFormSaver* FormSaver = nullptr;
    TFileCommands* fileCommands_ = nullptr;
};

// Copies every pixel of `icon` (at most 256 x 256 of it) that differs from the icon's
// bottom-left pixel into `cell` at (x + column, y + row); pixels that fall outside the cell are
// left out. Builds the template icon cells of the grid.
void OverlayIconBitmap(const QImage& icon, QImage& cell, int x, int y);

} // namespace korva
