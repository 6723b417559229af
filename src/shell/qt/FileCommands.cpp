/*
 * Joins the Qt-free command rules to the window through small lambdas. The constructor registers
 * saving, closing, recent files, autosave and associations with the workspace, and gives them
 * callbacks that reach the dialogs, the timer and the grid. Those callbacks hold this object, so
 * the destructor takes the registrations back. Afterwards work arrives by two ways: the File
 * menu's signals, which refresh and run the recent-file items, and an event filter on the window
 * and the application, which handles Escape, drops and window states.
 */
#include "shell/qt/FileCommands.h"

#include "controls/qt/AdvFileDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWindowStateChangeEvent>

#include "controls/qt/FileIconsByName.h"
#include "controls/qt/KBaseForms.h"
#include "model/Settings.h"
#include "platform/qt/QtText.h"
#include "shell/AutoSave.h"
#include "shell/Closing.h"
#include "shell/FileAssociations.h"
#include "shell/RecentFiles.h"
#include "shell/Workspace.h"
#include "shell/qt/MainGrid.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/PickedFiles.h"

namespace korva {

namespace {

constexpr quint32 kXkEscape = 0xff1b;

// "Korva 4.0 Element File (*.K4e)|*.K4e" as the dialog's name filter.
QString NameFilter(const std::string& filter) {
    // Qt reads the pattern from the parentheses, so the part before the bar is enough. Without a
    // bar, find gives npos and the whole text is used.
    const size_t bar = filter.find('|');
    return platform::fromCp1252(filter.substr(0, bar));
}

// Runs a tool found on the search path and blocks until it ends. True means that it was found,
// ended normally within 30 seconds and returned 0; its output is discarded.
bool runDesktopTool(const std::string& program, const std::vector<std::string>& arguments) {
    const QString path = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (path.isEmpty()) return false;
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    QProcess process;
    process.setProgram(path);
    process.setArguments(list);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // False here covers a tool that could not be started as well as one that ran out of time.
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Gives the killed process up to a second to end before the QProcess object is destroyed.
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

platform::NativePath chooseSaveFileName(QWidget* parent, const SaveNameRequest& request) {
    // A hidden window is not used as parent; the dialog then stands alone.
    QFileDialog dialog(parent && parent->isVisible() ? parent : nullptr,
                       platform::fromCp1252(request.title));
    korva::useFileIconsByName(dialog);
    dialog.setObjectName(QStringLiteral("SaveElemDlg"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The questions about existing files are the program's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Without the case-sensitive flag a pattern such as *.K4e also lists files ending in .K4E.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilter(NameFilter(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    const platform::NativePath& proposed = request.fileName;
    // Never the process's current folder: beside the current element, else the documents.
    dialog.setDirectory(platform::displayPath(
        request.initialFolder.empty() ? dialogStartFolder({}) : request.initialFolder));
    if (!proposed.empty()) {
        // The demonstration element beside the program is saved among the user's files.
        if (proposed.fileName().size() != proposed.size() && !isProgramFolder(proposed.folder())) {
            dialog.setDirectory(platform::displayPath(proposed.folder()));
        }
        dialog.selectFile(platform::displayPath(platform::NativePath(proposed.fileName())));
    }
    // Cancelling gives an empty path, which callers must take as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return pickedFile(dialog.selectedFiles().first());
}

// Qt reports Key_Escape for both the real key and Ctrl+[, so the native key tells them apart. Ctrl
// with the real Escape key gives kXkEscape and returns false; so does an event without a native
// key (0).
bool isEscapeTypedWithCtrl(const QKeyEvent& event) {
    return event.key() == Qt::Key_Escape && (event.modifiers() & Qt::ControlModifier) &&
           event.nativeVirtualKey() != 0 && event.nativeVirtualKey() != kXkEscape;
}

TFileCommands::TFileCommands(Tmain& window)
    : QObject(&window), window_(window), workspace_(window.workspace()) {
    setObjectName(QStringLiteral("FileCommands"));
    SavingHooks hooks;
    hooks.chooseFileName = [this](const SaveNameRequest& request) {
        return chooseSaveFileName(&window_, request);
    };
    hooks.focusGrid = [this] { workspace_.grid().Focus(); };
    saving_ = registerSavingCommands(workspace_, std::move(hooks));
    registerClosing(workspace_);
    // SaveSettings is read through the lambda at each call, so a later change of the setting is
    // seen.
    recent_ =
        registerRecentFiles(workspace_, window.ProgramId, [this] { return window_.SaveSettings; });

    MainTimerHooks timer;
    timer.setEnabled = [this](bool enabled) {
        if (enabled)
            window_.mainTimer()->start();
        else
            window_.mainTimer()->stop();
    };
    timer.setInterval = [this](int32_t ms) { window_.mainTimer()->setInterval(ms); };
    timer.cachedServerFiles = [this] { return window_.cachedServerFiles(); };
    // Asks the event loop to end and returns; the code after the call still runs.
    timer.exitProgram = [] { QCoreApplication::exit(0); };
    autoSave_ = registerAutoSave(workspace_, std::move(timer));

    AssociationHooks associations;
    associations.programPath = QCoreApplication::applicationFilePath().toStdString();
    associations.runTool = runDesktopTool;
    registerAssociationCommand(workspace_, std::move(associations));

    window.setAcceptDrops(true);
    window.installEventFilter(this);
    // The application-wide filter also sees the keys typed in dialogs and other windows, which a
    // filter on the main window alone would miss.
    if (qApp != nullptr) qApp->installEventFilter(this);
    if (QMenu* file = window.fileMenu()) {
        connect(file, &QMenu::aboutToShow, this, &TFileCommands::updateRecentFileItems);
    }
    // Recent-file items that are not command items of the window run their command here.
    for (int i = 1; i <= 5; ++i) {
        auto* item = window.findChild<QAction*>(QStringLiteral("MRU%1MNU").arg(i));
        const std::string id = command::recentFileCommandId(i);
        if (item != nullptr && window.commandAction(id) == nullptr) {
            connect(item, &QAction::triggered, this,
                    [this, id] { workspace_.commands().trigger(id); });
        }
    }
    // Gives the items their captions and visibility before the File menu is first opened.
    updateRecentFileItems();
}

// The application outlives this object, so its filter is removed here. The registrations follow,
// as their callbacks hold this object; qApp can be null when the application object has already
// gone.
TFileCommands::~TFileCommands() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
    unregisterSavingCommands(workspace_);
    unregisterClosing(workspace_);
    unregisterRecentFiles(workspace_);
    unregisterAutoSave(workspace_);
    unregisterAssociationCommand(workspace_);
}

void TFileCommands::updateRecentFileItems() {
    recent_->updateCommands();
    bool firstVisible = false;
    for (int i = 1; i <= 5; ++i) {
        auto* item = window_.findChild<QAction*>(QStringLiteral("MRU%1MNU").arg(i));
        if (item == nullptr) continue;
        const int index = item->data().toInt();
        // The item's data, not its number, selects the entry: item 1 with data 2 shows MRU[2]
        // captioned for position 1. An index outside 0 to 4 gives an empty entry, which hides the
        // item; an item without data counts as index 0.
        const std::string& entry = index >= 0 && index < 5 ? MRU[static_cast<size_t>(index)] : "";
        item->setText(platform::fromCp1252(recentFileCaption(i, entry)));
        item->setVisible(!entry.empty());
        if (i == 1) firstVisible = !entry.empty();
    }
    // The separator follows item 1 alone and is hidden when that item does not exist.
    if (auto* separator = window_.findChild<QAction*>(QStringLiteral("sepMNU")))
        separator->setVisible(firstVisible);
}

bool TFileCommands::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        // Returning true keeps the event from the focused widget, so a dialog does not take the
        // key press as cancel.
        if (isEscapeTypedWithCtrl(*static_cast<QKeyEvent*>(event))) return true;
        break;
    case QEvent::DragEnter:
        if (watched == &window_) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
            return true;
        }
        break;
    case QEvent::Drop:
        if (watched == &window_) {
            auto* drop = static_cast<QDropEvent*>(event);
            std::vector<platform::NativePath> names;
            // URLs that are not local files are left out, so the list can be empty. The queued
            // call below takes a copy, because this list ends with the event.
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile()) names.push_back(droppedFile(url));
            drop->acceptProposedAction();
            // Stays -1 unless the drop lands on column 0: a drop on column 0 of row 4 passes 4, on
            // column 2 of row 4 it passes -1.
            int32_t row = -1;
            if (auto* grid = qobject_cast<TMainGrid*>(window_.gridArea())) {
                // The drop position is relative to the window, while cellAt is asked in the
                // coordinates of the grid's viewport.
                const QPoint at = grid->viewport()->mapFrom(&window_, drop->position().toPoint());
                int32_t column = -1;
                int32_t cellRow = -1;
                if (grid->cellAt(at, column, cellRow) && column == 0) row = cellRow;
            }
            window_.raise();
            window_.activateWindow();
            QCoreApplication::processEvents();
            // Not from inside the drop: the file dialogs and questions of opening are modal.
            QTimer::singleShot(0, this, [this, names, row] { DropFiles(workspace_, names, row); });
            return true;
        }
        break;
    case QEvent::WindowStateChange:
        if (watched == &window_) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            const Qt::WindowStates now = window_.windowState();
            // Leaving the minimized state restores the secondary windows. A change between other
            // states, such as normal to maximized, passes the new state on to them, and minimizing
            // does nothing here.
            if ((change->oldState() & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)) {
                RestoreAllWindows();
            } else if (!(now & Qt::WindowMinimized)) {
                SetChildWindowState(&window_, now);
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korva
