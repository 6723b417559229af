/*
 * Opens, shows and closes elements and systems for the main window, keeping the list of open
 * elements, the display rows built from it and the grid in step. Names arrive from the menu or a
 * window hook, OpenFiles sorts them by kind, and both kinds end in OpenElementList, which loads,
 * recomputes, refreshes and then picks the current row. Closing asks about every element first and
 * frees them together afterwards. Work that belongs to other parts goes through optional hooks,
 * tested before each call, some with a plain fallback here. The open elements, their count and the
 * display data are globals, so an index holds only until the list changes.
 */
#include "shell/qt/MainDisplay.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

#include <cstdio>
#include <exception>

#include "controls/OptWarning.h"
#include "model/Element.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/OverdueCheck.h"
#include "model/Settings.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "shell/DisplayData.h"
#include "shell/DisplayRefresh.h"
#include "shell/ElementSetup.h"
#include "shell/Expansion.h"
#include "shell/OpenDispatch.h"
#include "shell/RecomputeLevels.h"
#include "shell/SystemFile.h"
#include "shell/qt/MainWindow.h"

namespace korva {

namespace {

// Codes of the places that call SetCurrentElement, for its failure message.
constexpr int32_t kCallerOpenList = 1;
constexpr int32_t kCallerFirstElement = 2;
constexpr int32_t kCallerSystem = 3;
constexpr int32_t kCallerNewElement = 4;
constexpr int32_t kCallerFreeAll = 5;

constexpr const char* kBaseliningQuestion =
    "After creating a new element file, it is recommended\rthat you go to the baselining panel "
    "to set initial\rvalues for the file's global settings.\r\rWould you like to do this now?";

// Labels, captions and messages from the model are Windows-1252 bytes, while
// QString::fromStdString expects UTF-8, so passing them straight in would garble accented letters.
QString FromCp1252(const std::string& text) {
    return QString::fromStdString(platform::cp1252ToUtf8(text));
}

// Returns the id of the button the user chose, which callers compare with platform::idYes; any
// other answer, including a dismissed box, counts as no.
int Ask(platform::MessageKind kind, const std::string& text, platform::MessageButtons buttons) {
    return platform::ui().messageBox(kind, text, "", buttons);
}

void Warn(const std::string& text) {
    Ask(platform::MessageKind::Warning, text, platform::buttons::OK);
}

// The grid state without a grid widget of its own: the window's grid area is repainted,
// enabled and focused in its place.
class TAreaGridControl : public TPlainGridControl {
public:
    // Each override updates the plain state first and touches the widget second, so rows,
    // selection and enabled state stay usable while the window has no grid area.
    explicit TAreaGridControl(Tmain& window) : TPlainGridControl(gDisplayData), window_(window) {}
    void SetEnabled(bool enabled) override {
        TPlainGridControl::SetEnabled(enabled);
        if (QWidget* area = window_.gridArea()) area->setEnabled(enabled);
    }
    void Repaint() override {
        TPlainGridControl::Repaint();
        if (QWidget* area = window_.gridArea()) area->update();
    }
    void Focus() override {
        TPlainGridControl::Focus();
        if (QWidget* area = window_.gridArea()) area->setFocus();
    }

private:
    Tmain& window_;
};

// Turns an index into a borrowed pointer, or null when it is out of range: with three open
// elements 0 to 2 give an element, -1 and 3 give null. The list keeps ownership, so the pointer
// must not outlive the element's removal.
TElement* ElementAt(int32_t index) {
    if (index < 0 || index >= gElementCount) return nullptr;
    return gElements[static_cast<size_t>(index)].get();
}

} // namespace

// The window is the QObject parent and deletes this object. A null grid is allowed, because
// setGrid makes the fallback before anything calls grid().
TMainDisplay::TMainDisplay(Tmain& window, TGridControl* grid) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("MainDisplay"));
    setGrid(grid);
    // Tells OpenFiles whether something other than the main window has the user's attention. A
    // modal widget counts at once; no active window at all, as when another program is in front,
    // does not count.
    otherWindowActive = [this] {
        if (QApplication::activeModalWidget() != nullptr) return true;
        QWidget* active = QApplication::activeWindow();
        return active != nullptr && active != &window_;
    };
    buildCommands();
}

TMainDisplay::~TMainDisplay() = default;

// The fallback grid is made once and kept even when a real grid is given, so a later
// setGrid(nullptr) still leaves grid() something to return.
void TMainDisplay::setGrid(TGridControl* grid) {
    grid_ = grid;
    if (!ownGrid_) ownGrid_ = std::make_unique<TAreaGridControl>(window_);
}

// Looks the grid up on each call: one set explicitly wins, then a grid area that is itself a grid
// control, then the fallback. The answer can change when a grid is installed, so don't keep the
// reference across that.
TGridControl& TMainDisplay::grid() {
    if (grid_ != nullptr) return *grid_;
    // The window's grid, once one is installed in the grid area; until then the plain state.
    if (auto* installed = dynamic_cast<TGridControl*>(window_.gridArea())) return *installed;
    return *ownGrid_;
}

void TMainDisplay::buildCommands() {
    QMenu* file = window_.fileMenu();
    // The anchor is read before anything is inserted. Everything below goes in front of this same
    // action, so the menu reads New, Open, Close All, separator, then the earlier entries; with an
    // empty menu the null anchor makes Qt append in that order.
    QAction* first = file->actions().isEmpty() ? nullptr : file->actions().first();
    mnuNewElement_ = new QAction(QStringLiteral("&New Element"), &window_);
    mnuNewElement_->setObjectName(QStringLiteral("mnuNewElement"));
    connect(mnuNewElement_, &QAction::triggered, this, &TMainDisplay::btnNewElementClick);
    OpenSystemMNU_ = new QAction(QStringLiteral("&Open Element/System"), &window_);
    OpenSystemMNU_->setObjectName(QStringLiteral("OpenSystemMNU"));
    OpenSystemMNU_->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(OpenSystemMNU_, &QAction::triggered, this, &TMainDisplay::OpenSystemBTNClick);
    CloseMNU_ = new QAction(QStringLiteral("C&lose All"), &window_);
    CloseMNU_->setObjectName(QStringLiteral("CloseMNU"));
    // Nothing is open yet; setSystemCommandsEnabled switches this on and off from here on.
    CloseMNU_->setEnabled(false);
    connect(CloseMNU_, &QAction::triggered, this, &TMainDisplay::CloseMNUClick);
    file->insertAction(first, mnuNewElement_);
    file->insertAction(first, OpenSystemMNU_);
    file->insertAction(first, CloseMNU_);
    file->insertSeparator(first);
}

// ---------------------------------------------------------------------------------------------
// Start state and refresh

void TMainDisplay::InitDisplayState() {
    window_.CurrentElementIndex = -1;
    currentLabel_.clear();
    window_.currentElementLabel()->clear();
    window_.warningLabel()->clear();
    window_.WarningPanelFlags = 0;
    window_.UpdateWarningPanel();
    // Must precede SetGridRowCount, which takes its column count from the display data reset here.
    InitDisplayModelState();
    totalRows_ = 0;
    SetGridRowCount(grid(), 0, gDisplayData.numDisplayColumns);
}

// Rebuilds the display rows from the open elements and fits the grid to them. Without recompute,
// the warning panel is left alone and the summary is repainted only if no rows remain.
void TMainDisplay::RefreshDisplay(bool recompute) {
    // A server exchange reported by the hook forces a full recompute, whatever the caller asked
    // for.
    if (hooks_.serverExchange && hooks_.serverExchange()) recompute = true;

    totalRows_ = RefreshDisplayModel(recompute, window_.WarningPanelFlags);
    if (recompute) {
        window_.UpdateWarningPanel();
        window_.repaintGlobalSummary();
    }
    window_.showClassificationBanners(gDisplayData.bannerText);

    // With no rows the level counts would still show the last element's figures, so they are
    // zeroed and the summary painted again, even on a refresh without recompute.
    if (gDisplayData.rowCount == 0) {
        gGlobalLevelCounts = {};
        window_.repaintGlobalSummary();
    }
    SetGridRowCount(grid(), gDisplayData.rowCount, gDisplayData.numDisplayColumns);
    if (gElementCount > 0) {
        // Heights go in after the row count, since they describe the rows just set.
        grid().SetRowHeights(DisplayRowHeights(gDisplayData, grid().DefaultRowHeight()));
    }
    // The rebuild can leave the selection on a cell that may not be selected; the up-arrow step
    // moves it off.
    if (!grid().CanSelectCell(grid().Row(), grid().Col())) grid().PressUpArrow();
}

// ---------------------------------------------------------------------------------------------
// The current element

void TMainDisplay::SetCurrentElement(int32_t row, int32_t caller) {
    // Makes the element that owns a display row the current one and updates the label and command
    // states to match. Without elements the index becomes -1 and the rest is left alone; the
    // caller code serves only the failure message.
    if (gElementCount == 0) {
        window_.CurrentElementIndex = -1;
        return;
    }
    // A row outside the display is ignored and the current element stays: with 5 rows, 0 to 4 are
    // accepted and 5 returns here.
    if (row < 0 || row >= gDisplayData.rowCount) return;
    try {
        // The index is stored only once the row has led to a real element. A bad row or a null
        // element throws to the handler below and leaves the previous index in place, while a
        // failure further down happens with the new index already set.
        const int32_t index = gDisplayData.rows.at(static_cast<size_t>(row)).elementIndex;
        TElement* element = ElementAt(index);
        if (element == nullptr) throw std::out_of_range("row without element");
        window_.CurrentElementIndex = index;

        currentLabel_ = CurrentElementLabel(*element);
        // The label shows its text as it stands; the doubled "&" is for menu captions.
        window_.currentElementLabel()->setText(
            FromCp1252(currentLabel_).replace(QStringLiteral("&&"), QStringLiteral("&")));

        // Worked out anew for each element, as the states depend on its own data and on whether
        // the user is its administrator. The copy is kept and also handed to the hook, so buttons
        // here and commands elsewhere follow the same answer.
        commandStates_ = CurrentElementCommandStates(*element, CurrentUserIsAdmin(*element));
        window_.button(PanelButton::SaveElement)->setEnabled(commandStates_.saveElement);
        window_.automaticDataEntryButton()->setEnabled(commandStates_.automaticDataEntry);
        // Unread notes alone don't show the marker; the notes button must be enabled too.
        window_.notesMarker()->setVisible(commandStates_.notesUnread &&
                                          window_.button(PanelButton::ViewNotes)->isEnabled());
        if (hooks_.applyElementCommandStates) hooks_.applyElementCommandStates(commandStates_);
    } catch (const std::exception&) {
        // Row 4 failing while a system opens reads "Error in SetCurrentElement(4,3)". Even two
        // 11-character numbers need only 52 bytes with the terminator, so 64 is enough.
        char text[64];
        std::snprintf(text, sizeof text, "Error in SetCurrentElement(%d,%d)", static_cast<int>(row),
                      static_cast<int>(caller));
        Ask(platform::MessageKind::Error, text, platform::buttons::OK);
    }
}

// Moves the selection only to a cell that exists and may be selected; otherwise it stays put, so
// callers can ask for row 0 of an empty grid. It does not change the current element, which needs
// SetCurrentElement.
void TMainDisplay::selectCell(int32_t row, int32_t column) {
    if (row < 0 || row >= grid().RowCount() || column < 0 || column >= grid().ColCount()) return;
    if (grid().CanSelectCell(row, column)) grid().Select(row, column);
}

void TMainDisplay::setSystemCommandsEnabled(bool enabled) {
    CloseMNU_->setEnabled(enabled);
    if (hooks_.setSystemCommandsEnabled) hooks_.setSystemCommandsEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------
// Opening

void TMainDisplay::OpenFiles(const std::vector<std::string>& names) {
    // Taken before the loop, because the opening below changes the count.
    const bool hadElements = gElementCount > 0;
    // A refusal applies to the whole list: one warning is shown and none of the names is opened.
    const std::string refusal = OpenFilesRefusal(names, otherWindowActive && otherWindowActive(),
                                                 !window_.firstShowPending());
    if (!refusal.empty()) {
        Warn(refusal);
        return;
    }
    for (const auto& name : names) {
        // Names are handled in order, and order matters: a system first closes whatever is open,
        // including elements opened by earlier names in the same list.
        switch (OpenKindOf(name)) {
        case TOpenKind::System:
            OpenSystemFile(name);
            break;
        case TOpenKind::Element:
            OpenElementList({name}, true, 0, false);
            window_.SystemModified = true;
            break;
        case TOpenKind::Refused:
            Warn(RefusedTypeMessage(name));
            break;
        case TOpenKind::Skipped:
            break;
        }
    }
    if (!hadElements && gElementCount > 0) {
        selectCell(0, 0);
        grid().Focus();
    }
}

// Loads each name in turn, skipping those that fail, then recomputes and refreshes once for the
// whole list. With fromSystem set, the system expansion setting applies, entries stay out of the
// recent files, and an entry that fails to open marks the system as modified.
void TMainDisplay::OpenElementList(const std::vector<std::string>& names, bool recompute,
                                   int32_t serverFileId, bool fromSystem) {
    // These counts mark where the new part begins. With 12 rows before and 20 after, row 12,
    // counted from zero, is the first new one.
    const int32_t rowsBefore = gElementCount > 0 ? grid().RowCount() : 0;
    const int32_t elementsBefore = gElementCount;

    for (const auto& name : names) {
        // Cached server elements can be loaded only through the hook, so without it the user is
        // told and the next name is tried.
        const bool cached = FileExtension(name) == ".K4C";
        if (cached && !hooks_.openCachedServerElement) {
            ShowNotAvailableYet("Opening cached server elements (\"" + ShownFileName(name) + "\")");
            if (fromSystem) window_.SystemModified = true;
            continue;
        }
        // Zero means the element was opened. Any other code is turned into a message, shown unless
        // it is empty, and the remaining names still get their turn.
        int32_t result = 0;
        if (OpenElementWithFileName(name) >= 0) {
            Warn(AlreadyOpenMessage(name));
            result = kOpenAlreadyOpen;
        } else if (cached) {
            result = hooks_.openCachedServerElement(name, serverFileId);
        } else {
            result = OpenElementFile(name);
        }
        if (result != 0) {
            const std::string message = OpenResultMessage(result, name);
            if (!message.empty()) Warn(message);
            if (fromSystem) window_.SystemModified = true;
            continue;
        }

        // Relies on a successful open appending its element to the end of the list.
        const int32_t index = gElementCount - 1;
        TElement* element = ElementAt(index);
        if (element == nullptr) continue;
        if (element->openMode == kOpenModeReadOnly) {
            ShowOptionalWarningOk(ReadOnlyWarning(element->name), gWarningFlags[0]);
        }
        if (!fromSystem && FileExtension(name) != ".KSV4" && hooks_.addRecentFile) {
            hooks_.addRecentFile(name);
        }
        // A negative value leaves the element as it was loaded; 1 expands it and 0 collapses it.
        const int32_t expansion = ExpansionAfterOpen(fromSystem ? expandSystems : expandElements);
        if (expansion >= 0) ExpandElement(*element, expansion == 1);
        if (element->notesViewed == 0 &&
            Ask(platform::MessageKind::Information, UnreadNotesQuestion(element->name),
                platform::buttons::YesNo) == platform::idYes) {
            // The notes hook takes no argument, so the element must be current before it is
            // called.
            window_.CurrentElementIndex = index;
            if (hooks_.viewElementNotes) {
                hooks_.viewElementNotes();
            } else {
                ShowElementNotes(*element);
            }
        }
    }

    // Only the elements added by this call are checked: with 2 open before and 5 now, that is
    // indexes 2, 3 and 4.
    for (int32_t index = elementsBefore; index < gElementCount; ++index) {
        CheckOverdueItems(&window_, ElementAt(index));
    }
    window_.RecomputeAllElements();
    RefreshDisplay(recompute);

    const int32_t column = grid().ColCount() >= 2 ? 1 : 0;
    // If rows were added, the first of them becomes selected and current. If nothing opened, the
    // selection returns to the top row and the current element is not set here.
    if (rowsBefore < grid().RowCount()) {
        selectCell(rowsBefore, column);
        SetCurrentElement(rowsBefore, kCallerOpenList);
    } else {
        selectCell(0, column);
    }
    grid().SetTag(0);
    grid().Repaint();

    // Going from none to some open elements switches the element commands on. The hook runs before
    // SetCurrentElement, so the states specific to the first element are applied last and stand.
    if (gElementCount > 0 && elementsBefore == 0) {
        window_.CurrentElementIndex = 0;
        if (hooks_.updateElementCommands) hooks_.updateElementCommands();
        SetCurrentElement(0, kCallerOpenList);
    }
    if (gElementCount > 1) setSystemCommandsEnabled(true);
}

void TMainDisplay::OpenSystemFile(const std::string& path) {
    // If the user declines to close something, the open elements and the current system stay and
    // the new file is not read.
    if (!closeAllElements() || gElementCount > 0) return;

    window_.SystemFileName = path;
    TSystemFileContents contents;
    bool readOnly = false;
    std::string reason;
    const TSystemOpenResult opened = LoadSystemFile(path, contents, readOnly, reason);
    // The path is UTF-8 bytes, but message texts are Windows-1252.
    const std::string shown = platform::utf8ToCp1252(path);
    if (opened != TSystemOpenResult::Opened) {
        Warn(opened == TSystemOpenResult::CannotOpen ? "Could not open " + shown
                                                     : DamagedSystemFileMessage(shown, reason));
        window_.SystemFileName.clear();
        window_.SystemModified = false;
        return;
    }
    window_.SystemReadOnly = readOnly;
    // Cleared before the entries are opened, so that an entry that fails in OpenElementList can
    // set it again and the mark survives.
    window_.SystemModified = false;
    window_.setWindowTitle(FromCp1252(ProgramCaption) + QStringLiteral(" - ") +
                           QString::fromStdString(SystemDisplayName(path)) +
                           QStringLiteral(" [ System ]"));
    // An empty system still counts as open: after the message its title stays and the system
    // commands are enabled.
    if (contents.entryCount == 0) {
        Ask(platform::MessageKind::Information, kEmptySystemMessage, platform::buttons::OK);
    }
    const std::vector<std::string> paths = ResolveSystemEntries(contents.entries, path);
    if (!paths.empty()) OpenElementList(paths, true, 0, true);

    if (contents.entryCount < grid().RowCount()) {
        selectCell(contents.entryCount, grid().Col());
        SetCurrentElement(contents.entryCount, kCallerSystem);
    } else {
        selectCell(0, grid().Col());
    }
    setSystemCommandsEnabled(true);
    if (hooks_.addRecentFile) hooks_.addRecentFile(path);
}

bool TMainDisplay::safeToClose(int32_t index) {
    if (hooks_.safeToCloseElement) return hooks_.safeToCloseElement(index);
    // Until saving before closing is part of the program, an element with changes is closed
    // only when the user agrees to lose them.
    const TElement* element = ElementAt(index);
    // No question for a missing or unchanged element.
    if (element == nullptr || element->modified == 0) return true;
    return Ask(platform::MessageKind::Confirmation,
               "The element \"" + element->name +
                   "\" has changes that have not been saved.\r\rClose it and lose the changes?",
               platform::buttons::YesNo) == platform::idYes;
}

// Without a save hook, each element is asked about in turn; the first refusal returns false, which
// keeps the whole system open.
bool TMainDisplay::saveSystem() {
    if (hooks_.saveSystem) return hooks_.saveSystem();
    for (int32_t index = 0; index < gElementCount; ++index) {
        if (!safeToClose(index)) return false;
    }
    return true;
}

// All questions come before anything is freed, so a "No" at the third element also leaves the
// first two open. Returns true once everything is closed.
bool TMainDisplay::closeAllElements() {
    if (window_.SystemFileName.empty()) {
        for (int32_t index = 0; index < gElementCount; ++index) {
            if (!safeToClose(index)) return false;
        }
    } else if (!saveSystem()) {
        return false;
    }
    FreeAllElements();
    return true;
}

void TMainDisplay::FreeAllElements() {
    // The elements are taken out of the list but kept alive here until the rows, grid and labels
    // have been emptied, so nothing shown refers to an element already closed. The loop ends
    // because each removal lowers the count.
    std::vector<std::unique_ptr<TElement>> closing;
    while (gElementCount > 0) closing.push_back(RemoveOpenElement(0));
    window_.SystemFileName.clear();
    window_.SystemModified = false;
    BuildDisplayRows(-1, false, gDisplayData);
    totalRows_ = 0;
    gGlobalLevelCounts = {};
    window_.repaintGlobalSummary();
    SetGridRowCount(grid(), 0, gDisplayData.numDisplayColumns);
    window_.setWindowTitle(FromCp1252(ProgramCaption));
    currentLabel_.clear();
    window_.currentElementLabel()->clear();
    for (auto& element : closing) {
        if (!element) continue;
        // The questions about unsaved changes belong to closeAllElements; clearing the mark lets
        // CloseElement meet an unchanged element.
        element->modified = 0;
        CloseElement(element);
    }
    setSystemCommandsEnabled(false);
    if (hooks_.disableElementCommands) hooks_.disableElementCommands();
    // The list is empty by now, so this only sets the current index to -1.
    SetCurrentElement(0, kCallerFreeAll);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMainDisplay::OpenSystemBTNClick() {
    QFileDialog dialog(window_.isVisible() ? &window_ : nullptr,
                       QStringLiteral("Open System/Element File"));
    dialog.setObjectName(QStringLiteral("OpenSysDlg"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Element files come from Windows too: their extensions are matched in any letter case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    const QStringList filters = {
        QStringLiteral("Korva Element Files (*.K4e)"),
        QStringLiteral("Korva System Files (*.ksf)"),
        QStringLiteral("Korva Master Files (*.k4m)"),
        QStringLiteral("Korva Extract Files (*.k4x)"),
        QStringLiteral("Any Korva File (*.K4e *.K4x *.K4m *.ksf)"),
        QStringLiteral("KORVA v3 Files (*.kef)"),
    };
    dialog.setNameFilters(filters);
    // Index 4 is "Any Korva File", so the preselection depends on the order of the list above.
    // That entry leaves out *.kef, which has its own filter.
    dialog.selectNameFilter(filters[4]);
    const QString folder = QString::fromStdString(platform::cp1252ToUtf8(initialPath));
    // A remembered folder that no longer exists is passed over, and the dialog starts where Qt
    // chooses.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted) {
        grid().Focus();
        return;
    }
    std::vector<std::string> names;
    for (const QString& file : dialog.selectedFiles()) {
        names.push_back(QFile::encodeName(file).toStdString());
    }
    // The folder is remembered before opening, so it is kept even if the files are then refused.
    if (!names.empty()) {
        initialPath = platform::utf8ToCp1252(
            QFileInfo(QString::fromStdString(names.front())).absolutePath().toStdString());
    }
    // Must come before OpenFiles, whose element loading runs the overdue checks.
    ResetOverduePrompts(false);
    OpenFiles(SortedFileNames(names));
    grid().Focus();
    if (gElementCount > 1) setSystemCommandsEnabled(true);
}

void TMainDisplay::CloseMNUClick() {
    if (!closeAllElements()) return;
    // Clears the two lowest warning bits and keeps the others: 0x07 becomes 0x04. Reached only if
    // the closing went ahead.
    window_.WarningPanelFlags &= static_cast<uint8_t>(~0x03u);
    window_.UpdateWarningPanel();
}

void TMainDisplay::btnNewElementClick() {
    if (!CreateNewElement()) return;
    const int32_t index = gElementCount - 1;
    TElement* element = ElementAt(index);
    if (element == nullptr) return;
    // Expands the new element unless the setting is exactly 1, in which case it is collapsed.
    ExpandElement(*element, expandElements != 1);
    window_.RecomputeAllElements();
    RefreshDisplay(true);
    const int32_t first = ElementFirstRow(gDisplayData, index);
    // An element without a row of its own gives a negative first row; the top row is used instead.
    const int32_t row = first >= 0 ? first : 0;
    selectCell(row, grid().ColCount() >= 2 ? 1 : 0);
    SetCurrentElement(row, kCallerNewElement);
    if (gElementCount == 1 && hooks_.updateElementCommands) hooks_.updateElementCommands();
    // Asked once the new element is shown and current, as the baselining hook is not told which
    // element is meant.
    if (Ask(platform::MessageKind::Information, kBaseliningQuestion, platform::buttons::YesNo) ==
        platform::idYes) {
        if (hooks_.baselining) {
            hooks_.baselining();
        } else {
            ShowBaselining(index);
        }
    }
    if (gElementCount > 1) {
        setSystemCommandsEnabled(true);
        window_.SystemModified = true;
    }
}

// With nothing open, the selection stays and the current index becomes -1.
void TMainDisplay::ShowFirstElement() {
    selectCell(0, 0);
    grid().Focus();
    SetCurrentElement(0, kCallerFirstElement);
    if (gElementCount > 1) setSystemCommandsEnabled(true);
}

void TMainDisplay::OpenDemoElement() {
    const std::string path = platform::findProgramFile(kDemoElementFileName);
    // A missing demo file is passed over silently.
    if (path.empty()) return;
    OpenFiles({path});
}

// ---------------------------------------------------------------------------------------------

TMainDisplay* InstallMainDisplay(Tmain& window) {
    // The window owns the display, so the returned pointer and the ones captured by the hooks are
    // borrowed: none of these hooks may run after the window has deleted its children. The start
    // state is set before the hooks are in place, so the first call finds an initialised display.
    auto* display = new TMainDisplay(window);
    display->InitDisplayState();
    TmainHooks& hooks = window.hooks();
    hooks.openFiles = [display](const std::vector<std::string>& names) {
        display->OpenFiles(names);
    };
    hooks.openCommand = [display] { display->OpenSystemBTNClick(); };
    hooks.resetOverduePrompts = [] { ResetOverduePrompts(false); };
    hooks.showFirstElement = [display] { display->ShowFirstElement(); };
    hooks.openStartElement = [display] { display->OpenDemoElement(); };
    hooks.refreshDisplay = [display](bool recompute) { display->RefreshDisplay(recompute); };
    hooks.setCurrentElement = [display](int32_t row, int32_t caller) {
        display->SetCurrentElement(row, caller);
    };
    return display;
}

} // namespace korva
