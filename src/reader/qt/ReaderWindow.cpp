/*
 * Builds the reader's main window and carries it from start to end: menus and toolbar over one
 * table of actions, layout and options from the registry, settings from the command line, the
 * update check, and the ways of closing. The constructor fills hooks with the real dialogs and
 * processes and builds the actions; refreshItems then turns the window's state into their enabled
 * and visible flags. startUp has to run before formShow: it loads the settings and may end the
 * run, while formShow opens the one book or fills the library page. shutdown saves and endAtOnce
 * does not, but both raise shutDown_, so a later closeEvent does not save again.
 */
#include "reader/qt/ReaderWindow.h"

#include "controls/qt/FileIconsByName.h"
#include "controls/qt/MenuHints.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "reader/ReaderAssociation.h"
#include "reader/ReaderFiles.h"
#include "reader/qt/BookArchives.h"
#include "reader/qt/HtmlView.h"
#include "reader/qt/QuestionWindow.h"
#include "reader/qt/ReaderDialogs.h"
#include "reader/qt/ReaderUpdate.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSchedule.h"
#include "update/qt/AutoUpdate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace reader {

namespace updatestate = korva::updatestate;
using korva::IsUpdateCheckDue;
using korva::UpdateInfoFileExists;

using platform::fromCp1252;
using platform::Hive;
using platform::registry;

namespace {

// Joins a subkey to the reader's registry root. The part may itself hold backslashes:
// "forms\\formReader" reaches two levels below kReaderKey.
std::string key(const char* sub) {
    return std::string(kReaderKey) + "\\" + sub;
}

} // namespace

// The order of building matters: the hooks are set before anything can call them, the menus,
// toolbar and pages are built before refreshItems walks the whole action table, and the status
// bar's event filter goes in only when the labels that placeLabelAp moves exist.
ReaderWindow::ReaderWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("formReader"));
    setWindowTitle(QString::fromLatin1(kReaderCaption));
    setMinimumSize(600, 400);
    hooks.confirm = [this](const std::string& line, const std::string& check, bool& checked,
                           const std::string& help) {
        return ShowConfirmDialog(this, line, check, checked, help, [this](const std::string& t) {
                   showReaderHelp(t);
               }) == QDialog::Accepted;
    };
    hooks.searchDialog = [this](TQIRNOptions& options, bool inBook) {
        SearchDialog dlg(options, inBook, settings_.fuzzyPossible, this);
        dlg.onHelp = [this, inBook] {
            showReaderHelp(inBook ? "5.2  Using the QIRN Search Engine" : "5.1  Librarian Search");
        };
        return dlg.exec() == QDialog::Accepted;
    };
    hooks.openExternal = [](const std::string& url) {
        // TolerantMode has Qt mend common slips in an address, such as a bare space, where strict
        // parsing would reject it.
        return QDesktopServices::openUrl(QUrl(fromCp1252(url), QUrl::TolerantMode));
    };
    hooks.startProgram = [](const std::string& program, const std::vector<std::string>& args) {
        QStringList list;
        for (const auto& a : args) list << QString::fromLocal8Bit(a.c_str());
        // The started program is detached: it outlives the reader, and true means only that it was
        // launched, not that it did its work.
        return QProcess::startDetached(QString::fromLocal8Bit(program.c_str()), list);
    };
    // _Exit runs no destructors and no atexit handlers, so whatever has to be saved or removed
    // must be done before this hook is called.
    hooks.exitNow = [] { std::_Exit(0); };
    hooks.runModal = [](QDialog& dialog) { return dialog.exec(); };
    // Runs a helper program and waits for it, which holds the window up for as long as 30 seconds.
    // An empty command, a program not found on the search path, a timeout, a crash and an exit
    // code other than 0 all come back as false.
    hooks.runTool = [](const std::vector<std::string>& command) {
        if (command.empty()) return false;
        const QString path = QStandardPaths::findExecutable(QString::fromStdString(command[0]));
        if (path.isEmpty()) return false;
        QStringList list;
        for (size_t i = 1; i < command.size(); ++i) list << QString::fromStdString(command[i]);
        QProcess process;
        process.setProgram(path);
        process.setArguments(list);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start();
        if (!process.waitForFinished(30000)) {
            process.kill();
            // The second wait collects the killed child, so that the QProcess is not destroyed
            // while its program still runs.
            process.waitForFinished(1000);
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    // path goes in as the proposal and comes out as the choice. An empty proposal opens the dialog
    // in the current folder with no name filled in; on cancel path keeps its value.
    hooks.chooseExportFile = [this](std::string& path) {
        const QFileInfo proposed(QString::fromLocal8Bit(path.c_str()));
        QFileDialog dlg(this, QStringLiteral("Export File"),
                        path.empty() ? QDir::currentPath() : proposed.absolutePath(),
                        QStringLiteral("HTML Files (*.html)"));
        korva::useFileIconsByName(dlg);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("html"));
        if (!path.empty()) dlg.selectFile(proposed.fileName());
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
        path = dlg.selectedFiles().first().toLocal8Bit().toStdString().substr(0, 255);
        return true;
    };
    hooks.inputBox = [this](const std::string& caption, const std::string& prompt,
                            std::string& value) {
        QInputDialog dialog(this);
        dialog.setWindowTitle(fromCp1252(caption));
        dialog.setLabelText(fromCp1252(prompt));
        dialog.setTextValue(fromCp1252(value));
        // Wide enough for the whole caption in the title bar (with room for its buttons) and
        // for the text, within the screen.
        const QFontMetrics metrics(dialog.font());
        // With a caption 300 pixels wide and a text of 200, wanted is max(460, 280) = 460. A
        // screen 1920 wide allows up to 1440, so 460 stands unless the dialog's own hint is wider
        // still; a very long text is held to those three quarters of the screen.
        const int wanted = std::max(metrics.horizontalAdvance(dialog.windowTitle()) + 160,
                                    metrics.horizontalAdvance(dialog.textValue()) + 80);
        const QScreen* screen = dialog.screen();
        const int widest = screen ? screen->availableGeometry().width() * 3 / 4 : 1000;
        const QSize hint = dialog.sizeHint();
        dialog.resize(std::max(hint.width(), std::min(wanted, widest)), hint.height());
        if (dialog.exec() != QDialog::Accepted) return false;
        value = platform::toCp1252(dialog.textValue());
        return true;
    };

    // Search colours of the highlighter are those of THighlight's defaults.
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 0, 4, 0);
    pnlQuestion_ = new QWidget;
    pnlQuestion_->setObjectName(QStringLiteral("pnlQuestion"));
    pnlQuestion_->setStyleSheet(QStringLiteral("background:#99CCFF"));
    auto* q = new QHBoxLayout(pnlQuestion_);
    lblQuestion_ = new QLabel(QStringLiteral("Question:"));
    mmoQuestion_ = new QPlainTextEdit;
    mmoQuestion_->setReadOnly(true);
    mmoQuestion_->setFrameStyle(QFrame::NoFrame);
    QFont bold = mmoQuestion_->font();
    bold.setBold(true);
    mmoQuestion_->setFont(bold);
    mmoQuestion_->setMaximumHeight(60);
    auto* btnCloseQuestion = new QToolButton;
    btnCloseQuestion->setText(QStringLiteral("X"));
    // The button only hides the panel; its text stays in place. The panel starts hidden, and
    // startUp shows it when the settings carry a question from a request.
    connect(btnCloseQuestion, &QToolButton::clicked, pnlQuestion_, &QWidget::hide);
    q->addWidget(lblQuestion_);
    q->addWidget(mmoQuestion_, 1);
    q->addWidget(btnCloseQuestion, 0, Qt::AlignTop);
    pnlQuestion_->hide();
    layout->addWidget(pnlQuestion_);
    notebook_ = new QStackedWidget;
    layout->addWidget(notebook_, 1);
    setCentralWidget(central);

    buildMenus();
    buildToolbar();
    buildLibraryPage();
    buildReadingPage();
    // refreshItems uses each entry of items_ without a null check, so this test of the table
    // stands between the building and the first refresh.
    requireEveryItemBuilt(items_);
    refreshItems();

    labelVersion_ = new QLabel(QString::fromLatin1(kReaderVersion));
    labelVersion_->setEnabled(false);
    labelAp_ = new QLabel;
    labelAp_->setObjectName(QStringLiteral("labelAp"));
    lblSrchResults_ = new QLabel;
    lblSrchResults_->setObjectName(QStringLiteral("lblSrchResults"));
    label1_ = new QLabel(QStringLiteral("  "));
    // A double click on this otherwise blank label shows the command line arguments, see
    // eventFilter.
    label1_->installEventFilter(this);
    statusBar()->addWidget(labelVersion_);
    statusBar()->addWidget(lblSrchResults_, 1);
    statusBar()->addPermanentWidget(label1_);
    // The legend and the reading-mode message are placed by hand (placeLabelAp): over the
    // middle of the text when no counts are shown, else towards the right.
    labelAp_->setParent(statusBar());
    statusBar()->installEventFilter(this);
    progress_ = new ProgressPanel(this, QStringLiteral("Searching..."));
    // The engine gets a plain pointer to the panel, which belongs to this window as its child; the
    // destructor takes the pointer back.
    qirn_.progress = progress_;
    qirn_.onMessage = [this](const std::string& text) { message(text, 0); };
}

ReaderWindow::~ReaderWindow() {
    // A window destroyed while shown hides its children from QWidget's destructor, when the
    // library the list's model reads is already gone: hide it while everything is alive.
    hide();
    // Clears the engine's pointer to the panel, so that nothing in the rest of the teardown
    // reports progress to it.
    qirn_.progress = nullptr;
}

// Enters an action in the table: it takes its object name from the item's rule and its place in
// items_ from the item's number, where refreshItems and arrangeToolbar look it up. A second call
// for the same item would replace the entry and leave the first action without further refreshes.
QAction* ReaderWindow::keep(ReaderItem which, QAction* action) {
    action->setObjectName(QString::fromLatin1(readerItemRule(which).objectName));
    items_[static_cast<size_t>(which)] = action;
    return action;
}

// Takes a snapshot of what the rules for the actions depend on, without changing anything. It also
// has to work before the window is complete: without the tab bar it reports one library tab, and a
// negative tab index becomes 0.
ReaderItemState ReaderWindow::itemState() const {
    ReaderItemState s;
    s.readingPage = !noBookOpen_ && notebook_->currentWidget() == readPage_;
    s.libraryTab = std::max(currentLibraryTab(), 0);
    s.libraryTabCount = tbcBookList_ ? tbcBookList_->count() : 1;
    s.forwardStack = !history_.forward.empty();
    s.forwardHeldOff = forwardHeldOff_;
    s.textSelected = textSelected_;
    s.viewableImage = viewableImage_;
    s.hasBookmarks = bookmarks_.size() > 0;
    s.updatesPossible = updatesPossible_;
    // Columns and sort items share their order, Title first, so one index serves both. The loop
    // ends at the shorter of the two: the Comments column has no sort item, and while columns_ is
    // empty the flags keep their defaults.
    for (int c = 0; c < kSortItemCount && c < static_cast<int>(columns_.size()); ++c)
        s.sortColumnShown[static_cast<size_t>(c)] = columns_[static_cast<size_t>(c)].visible;
    return s;
}

// Sets the flags from one snapshot, so that all items are judged by the same state. Nothing calls
// it by itself when a field changes: code that changes something itemState reads has to call it
// afterwards, as updateUnavailable does.
void ReaderWindow::refreshItems() {
    const ReaderItemState state = itemState();
    for (size_t i = 0; i < kReaderItemCount; ++i) {
        const auto which = static_cast<ReaderItem>(i);
        QAction* a = items_[i];
        a->setEnabled(readerItemEnabled(which, state));
        a->setVisible(readerItemVisible(which, state));
    }
}

// Fills the menu bar and the column menu. The handlers read members such as handbook_ and
// position_ when the item is chosen, so they may be connected here, before the pages are built.
void ReaderWindow::buildMenus() {
    using I = ReaderItem;
    // With a slot the action is connected at once; without one the caller connects the returned
    // action itself, mostly where the handler needs an argument.
    auto add = [this](QMenu* menu, ReaderItem which, const char* caption,
                      void (ReaderWindow::*slot)() = nullptr) {
        QAction* a = keep(which, menu->addAction(QString::fromLatin1(caption)));
        if (slot) connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The table keeps the action that stands for the submenu in its parent, so disabling or hiding
    // that item affects the submenu as a whole.
    auto submenu = [this](QMenu* parent, ReaderItem which, const char* caption) {
        QMenu* menu = parent->addMenu(QString::fromLatin1(caption));
        menu->setObjectName(QString::fromLatin1(readerItemRule(which).objectName));
        keep(which, menu->menuAction());
        return menu;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, I::CloseBook, "&Close Book", &ReaderWindow::closeBookCommand);
    add(file, I::Search, "&Search...", &ReaderWindow::searchCommand);
    sortMenu_ = submenu(file, I::SortBy, "S&ort By");
    const char* sorts[] = {"Title", "Author", "Subject", "DocumentID", "Date"};
    // k is the index in kSortItems, the index of the caption and the code given to sortLibrary, so
    // the two lists must keep the same order. It is captured by value because the loop variable is
    // gone when the item is chosen.
    for (int k = 0; k < kSortItemCount; ++k) {
        QAction* a = add(sortMenu_, kSortItems[k], sorts[k]);
        a->setCheckable(true);
        a->setChecked(k == 0);
        connect(a, &QAction::triggered, this, [this, k] { sortLibrary(static_cast<uint8_t>(k)); });
    }
    file->addSeparator();
    // printOrExport takes 1 for printing and 2 for exporting; the toolbar buttons use the same two
    // codes.
    connect(add(file, I::Print, "&Print"), &QAction::triggered, this, [this] { printOrExport(1); });
    connect(add(file, I::Export, "&Export"), &QAction::triggered, this,
            [this] { printOrExport(2); });
    file->addSeparator();
    connect(add(file, I::Exit, "E&xit"), &QAction::triggered, this, &QWidget::close);

    bookmarkMenu_ = menuBar()->addMenu(QStringLiteral("&Bookmark"));
    add(bookmarkMenu_, I::AddBookmark, "&Add Bookmark", &ReaderWindow::addBookmarkCommand);
    add(bookmarkMenu_, I::EditBookmark, "&Edit Bookmark", &ReaderWindow::editBookmarksCommand);
    jumpMenu_ = submenu(bookmarkMenu_, I::JumpToBookmark, "Jump to Bookmark...");

    optionsMenu_ = menuBar()->addMenu(QStringLiteral("&Options"));
    optionsMenu_->setObjectName(QString::fromLatin1(readerItemRule(I::Options).objectName));
    keep(I::Options, optionsMenu_->menuAction());
    QAction* summary = add(optionsMenu_, I::ShowSummary, "&Display Book Summary");
    connect(summary, &QAction::triggered, this, [this] {
        if (bookLoaded())
            ShowBookSummary(
                this, platform::NativePath(handbook_.fileName()),
                [this](const QString& href) { openExternal(platform::toCp1252(href)); });
    });
    optionsMenu_->addSeparator();
    const char* modes[] = {"&Normal Display", "&Speed-Read", "Su&per Speed-Read"};
    const ReaderItem modeItems[] = {I::NormalRead, I::SpeedRead, I::SuperRead};
    // m is the mode passed to setReadingMode: 0 normal, 1 speed-read, 2 super speed-read.
    // placeLabelAp relies on 0 being the normal display. No action group ties the three ticks
    // together here, so a click by itself leaves the other two as they were.
    for (int m = 0; m < 3; ++m) {
        QAction* a = add(optionsMenu_, modeItems[m], modes[m]);
        a->setCheckable(true);
        a->setChecked(m == 0);
        connect(a, &QAction::triggered, this, [this, m] { setReadingMode(m); });
    }
    optionsMenu_->addSeparator();
    QAction* all = add(optionsMenu_, I::HighlightAll, "&Highlight ALL search words");
    all->setCheckable(true);
    // Shows the current module again, so that the new setting takes effect on the text in view.
    // Without a book only the tick changes, and it counts for the next module shown.
    connect(all, &QAction::triggered, this, [this] {
        if (bookLoaded()) showModule(position_);
    });
    QAction* words = add(optionsMenu_, I::UseSearchWords, "&Use search words in Speed-Read");
    words->setCheckable(true);
    connect(words, &QAction::triggered, this, &ReaderWindow::useSearchWordsToggled);
    optionsMenu_->addSeparator();
    QAction* text = add(optionsMenu_, I::ShowText, "Sh&ow text labels");
    text->setCheckable(true);
    // Ticked before the connection below is made: toggled would otherwise call arrangeToolbar now,
    // when the toolbar is not built yet.
    text->setChecked(true);
    connect(text, &QAction::toggled, this, &ReaderWindow::arrangeToolbar);
    add(optionsMenu_, I::CloseSearchTab, "&Close search tab", &ReaderWindow::closeSearchTab);
    optionsMenu_->addSeparator();
    QAction* mail = add(optionsMenu_, I::EmailAuthor, "&Email Author");
    connect(mail, &QAction::triggered, this, [this] {
        if (handbook_.author().empty())
            message("No e-mail for the author of this book is specified.");
        else
            openExternal("mailto:" + handbook_.author());
    });
    optionsMenu_->addSeparator();
    add(optionsMenu_, I::CaptureAssociations, "C&apture Associations",
        &ReaderWindow::captureAssociations);
    add(optionsMenu_, I::AutoUpdateOptions, "Set Auto-U&pdate options",
        &ReaderWindow::autoUpdateOptionsCommand);
    optionsMenu_->addSeparator();
    add(optionsMenu_, I::ResetDefaults, "&Reset defaults", &ReaderWindow::resetDefaults);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* content = add(help, I::ReadHelp, "&Read Help file");
    content->setShortcut(QKeySequence(Qt::Key_F1));
    // An empty topic opens the help book without naming a module in it.
    connect(content, &QAction::triggered, this, [this] { showReaderHelp({}); });
    add(help, I::CheckForUpdates, "&Check for Updates", &ReaderWindow::checkForUpdatesCommand);
    help->addSeparator();
    QAction* about = add(help, I::About, "&About");
    connect(about, &QAction::triggered, this, [this] { ShowAboutBox(this, kReaderVersion); });
    // A greyed item says why in its tool tip and on the status line.
    for (QMenu* menu : {file, sortMenu_, bookmarkMenu_, jumpMenu_, optionsMenu_, help})
        controls::showHintsOfGreyedItems(menu);

    columnMenu_ = new QMenu(this);
    columnMenu_->setObjectName(QStringLiteral("pmLibMenu"));
    const char* cols[] = {"&Title", "Author", "Subject", "DocumentID", "Date", "Comments"};
    // c is the column's index, from 0 for Title to 5 for Comments. These actions are not entered
    // in items_, so refreshItems leaves them alone; they work on the columns directly.
    for (int c = 0; c < 6; ++c) {
        QAction* a = columnMenu_->addAction(QString::fromLatin1(cols[c]));
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::triggered, this, [this, c] { toggleColumn(c); });
    }
}

// Builds the toolbar from actions of its own, separate from the menu's items for the same
// commands, so each has its own rule for being enabled. The sizes are set later by arrangeToolbar.
void ReaderWindow::buildToolbar() {
    using I = ReaderItem;
    auto* bar = new QToolBar(QStringLiteral("paneltopbar"));
    bar->setObjectName(QStringLiteral("paneltopbar"));
    bar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, bar);
    toolbar_ = bar;
    auto make = [&](ReaderItem which, const char* caption, const char* hint,
                    QStyle::StandardPixmap icon) {
        QAction* a = keep(
            which, new QAction(style()->standardIcon(icon), QString::fromLatin1(caption), this));
        a->setToolTip(QString::fromLatin1(hint));
        bar->addAction(a);
        return a;
    };
    connect(make(I::BackButton, "B&ack", "Backup", QStyle::SP_ArrowBack), &QAction::triggered, this,
            &ReaderWindow::back);
    connect(make(I::ForwardButton, "For&ward", "Forward", QStyle::SP_ArrowForward),
            &QAction::triggered, this, &ReaderWindow::forward);
    connect(make(I::SearchButton, "&Search", "Search", QStyle::SP_FileDialogContentsView),
            &QAction::triggered, this, &ReaderWindow::searchCommand);
    // wbTextmdl_ is read when the button is pressed, not here: the reading page is built after the
    // toolbar.
    connect(make(I::CopyButton, "&Copy", "Copy to clipboard", QStyle::SP_DialogSaveButton),
            &QAction::triggered, this, [this] { wbTextmdl_->copy(); });
    connect(make(I::PrintButton, "&Print", "Print", QStyle::SP_DialogApplyButton),
            &QAction::triggered, this, [this] { printOrExport(1); });
    connect(make(I::ExportButton, "&Export", "Export to HTML", QStyle::SP_DriveNetIcon),
            &QAction::triggered, this, [this] { printOrExport(2); });
    connect(make(I::ViewImageButton, "&View Image", "View Graphics", QStyle::SP_DesktopIcon),
            &QAction::triggered, this, [this] { viewModuleImages(); });
    connect(make(I::CloseBookButton, "C&lose Book", "Close Book", QStyle::SP_DialogCloseButton),
            &QAction::triggered, this, &ReaderWindow::closeBookCommand);
    // The empty widget takes up the spare width and so pushes the Exit button to the right edge.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    connect(make(I::ExitButton, "E&xit", "Exit from Veltrum", QStyle::SP_DialogCancelButton),
            &QAction::triggered, this, &QWidget::close);
}

// Sets the height of the bar and the size and font of its buttons for one of the two styles. It
// runs at start, on a reset and whenever the tick of "Show text labels" changes, and needs the
// toolbar built.
void ReaderWindow::arrangeToolbar(bool showText) {
    auto* bar = static_cast<QToolBar*>(toolbar_);
    bar->setToolButtonStyle(showText ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    bar->setFixedHeight(showText ? 53 : 36);
    // Buttons of one size, whatever their captions: 64 by 45 with text labels, 30 by 28 (Exit
    // 34) without; 2 pixels apart, the first 4 pixels in.
    if (bar->layout()) {
        bar->layout()->setSpacing(2);
        bar->layout()->setContentsMargins(4, 0, 4, 0);
    }
    // The captions are written in a size at which each fits its button whole.
    QFont font = QApplication::font(bar);
    // Measures the captions without the '&' of their mnemonics. From BackButton on, the table is
    // taken to hold toolbar items only, so a new menu item belongs before it. The loop below goes
    // down by half a point, say 10, 9.5, 9, until all captions fit or 6 points are reached, even
    // if one is still too wide. It starts from the application's font each time, so earlier
    // shrinking does not add up.
    auto fits = [&](const QFont& f) {
        const QFontMetrics metrics(f);
        for (size_t i = static_cast<size_t>(ReaderItem::BackButton); i < kReaderItemCount; ++i)
            if (metrics.horizontalAdvance(items_[i]->text().remove(QLatin1Char('&'))) >
                kToolbarCaptionRoom)
                return false;
        return true;
    };
    while (font.pointSizeF() > 6 && !fits(font)) font.setPointSizeF(font.pointSizeF() - 0.5);
    for (size_t i = static_cast<size_t>(ReaderItem::BackButton); i < kReaderItemCount; ++i) {
        QWidget* button = bar->widgetForAction(items_[i]);
        // An action without a widget on the bar has nothing to size.
        if (!button) continue;
        const bool exit = static_cast<ReaderItem>(i) == ReaderItem::ExitButton;
        button->setFixedSize(showText ? 64 : exit ? 34 : 30, showText ? 45 : 28);
        button->setFont(font);
    }
}

// kind 0 is shown as a warning, 1 as an error and any other value as an information. The call
// returns when the box is answered.
void ReaderWindow::message(const std::string& text, int kind) {
    const platform::MessageKind k = kind == 0   ? platform::MessageKind::Warning
                                    : kind == 1 ? platform::MessageKind::Error
                                                : platform::MessageKind::Information;
    platform::ui().messageBox(k, text, "", platform::buttons::OK);
}

// Without a hook the answer is no, and checked keeps its value.
bool ReaderWindow::confirm(const std::string& line, const std::string& check, bool& checked,
                           const std::string& help) {
    return hooks.confirm && hooks.confirm(line, check, checked, help);
}

// Ends the run without saving. The flag is raised first, so that a closeEvent or a termination
// signal that still arrives does not start a shutdown. The standard exitNow hook does not come
// back, but a replaced or empty one does, which is why callers return right after this call.
void ReaderWindow::endAtOnce() {
    shutDown_ = true;
    // Nothing is saved; only the pictures this run extracted go.
    imageFolder_.remove();
    if (hooks.exitNow) hooks.exitNow();
}

namespace {

// The write end of the pipe a termination signal is reported through, and the window told.
int gSignalPipe[2] = {-1, -1};
// A QPointer turns null when the window is destroyed; the notifier below tells by this that there
// is no reader left to end.
QPointer<ReaderWindow> gSignalledWindow;

// The signal number travels as a single byte. The pipe does not block, so with a full pipe the
// write fails at once instead of hanging the handler, and the bytes already waiting wake the event
// loop anyway.
void onTerminationSignal(int sig) {
    const char byte = static_cast<char>(sig);
    // Only what a signal handler may do: the window acts on it from its event loop.
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

} // namespace

// Turns termination signals into an event: the handler writes to a pipe, and a notifier in the
// event loop reads it and ends the window. The pipe and the handlers are set up once; a further
// call only changes which window is told. If the pipe cannot be made, the signals keep the
// handling they had.
void ReaderWindow::endOnTerminationSignals(ReaderWindow& window) {
    gSignalledWindow = &window;
    if (gSignalPipe[0] >= 0) return;
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // The notifier belongs to the application, not to the window, so it still answers after the
    // window is gone. The application object must therefore exist before this call.
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        bool quiet = false;
        // Empties the pipe, so that several signals lead to one end. The read end does not block,
        // and read gives -1 when nothing is left. One SIGUSR1 among the bytes makes the end quiet:
        // SIGTERM followed by SIGUSR1 gives quiet = true.
        for (ssize_t n; (n = ::read(gSignalPipe[0], bytes, sizeof bytes)) > 0;)
            for (ssize_t i = 0; i < n; ++i) quiet = quiet || bytes[i] == SIGUSR1;
        if (gSignalledWindow) {
            gSignalledWindow->endOnSignal(quiet);
            return;
        }
        // No reader to end any more: the signal's own way.
        ::signal(SIGTERM, SIG_DFL);
        ::raise(SIGTERM);
    });
    // The handlers come last, when the pipe and its reader exist: a signal taken earlier would be
    // written to descriptor -1 and lost. SA_RESTART lets interrupted system calls carry on, so the
    // rest of the program does not see them fail.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGUSR1}) ::sigaction(sig, &action, nullptr);
}

void ReaderWindow::endOnSignal(bool quiet) {
    // SIGUSR1 is another program's request to close the reader quietly: no warning about a
    // memory folder that cannot be written holds the end up.
    if (quiet) quietClose_ = true;
    // Asked to end from outside (the session ends, kill): the book's visit counts, the options
    // and the bookmarks are saved as at Exit and the pictures removed; then the program ends
    // where it stands, also from inside a dialog, which could not be returned into.
    // Before the first showing the settings are not all loaded yet: nothing is saved then.
    if (!shutDown_ && shown_) shutdown();
    // Needed when shutdown was passed over, before the first showing or because it had already
    // begun; after a shutdown just done it repeats that call.
    imageFolder_.remove();
    if (hooks.exitNow) hooks.exitNow();
}

// Sets the defaults first and then lays over them the values the registry holds, so a missing key
// or value leaves its default. setChecked emits toggled but not triggered: a change of ShowText
// rearranges the toolbar, while HighlightAll does not show a module again.
void ReaderWindow::loadReaderOptions() {
    item(ReaderItem::HighlightAll)->setChecked(false);
    item(ReaderItem::UseSearchWords)->setChecked(false);
    item(ReaderItem::ShowText)->setChecked(true);
    closeBookDlg_ = false;
    performQirnSearch_ = 0;
    auto& reg = registry();
    const std::string k = key("Options");
    if (reg.keyExists(Hive::CurrentUser, k)) {
        auto flag = [&](const char* name, QAction* a) {
            if (auto v = reg.readDword(Hive::CurrentUser, k, name)) a->setChecked(*v != 0);
        };
        flag("HighlightAll", item(ReaderItem::HighlightAll));
        flag("UseSrchlist", item(ReaderItem::UseSearchWords));
        flag("ShowText", item(ReaderItem::ShowText));
        if (auto v = reg.readDword(Hive::CurrentUser, k, "closeBookDlg")) closeBookDlg_ = *v != 0;
        if (auto v = reg.readDword(Hive::CurrentUser, k, "PerformQIRNSearch"))
            performQirnSearch_ = static_cast<int16_t>(*v);
    }
}

// Writes the options and the layout that loadReaderOptions and startUp read back. The splitters
// are asked for their present sizes, so the window's widgets must still be alive.
void ReaderWindow::saveReaderOptions() {
    auto& reg = registry();
    platform::RegistryBatch batch(reg);
    const std::string k = key("Options");
    reg.writeDword(Hive::CurrentUser, k, "HighlightAll",
                   item(ReaderItem::HighlightAll)->isChecked());
    reg.writeDword(Hive::CurrentUser, k, "UseSrchlist",
                   item(ReaderItem::UseSearchWords)->isChecked());
    reg.writeDword(Hive::CurrentUser, k, "ShowText", item(ReaderItem::ShowText)->isChecked());
    reg.writeDword(Hive::CurrentUser, k, "CloseBookDLG", closeBookDlg_ ? 1 : 0);
    // The value is a signed 16-bit number kept in a DWORD: -1 is stored as 0xFFFFFFFF, and the
    // cast in loadReaderOptions makes it -1 again.
    reg.writeDword(Hive::CurrentUser, k, "PerformQIRNSearch",
                   static_cast<uint32_t>(performQirnSearch_));
    const std::string f = key("forms\\formReader");
    const QList<int> trees = splitterTvWb_->sizes();
    // startUp reads this value under the same spelling, "ContentWith"; changing the name on one
    // side only would lose the width users have saved. An empty size list leaves the stored value
    // as it is.
    if (!trees.isEmpty()) reg.writeDword(Hive::CurrentUser, f, "ContentWith", trees[0]);
    const QList<int> lib = splitterSummary_->sizes();
    if (!lib.isEmpty()) reg.writeDword(Hive::CurrentUser, f, "BookListHeight", lib[0]);
    const QList<int> foot = splitter1_->sizes();
    // The footer is the second part of this splitter, so two sizes are needed before one can be
    // stored.
    if (foot.size() > 1) reg.writeDword(Hive::CurrentUser, f, "FooterHeight", foot[1]);
    reg.writeBinary(Hive::CurrentUser, f, "Geometry", saveGeometry().toStdString());
}

// Prepares the reader up to the point where the window can be shown. False means that the run is
// over, because the updater takes over or no book could be found and the user did not go on; the
// window must not be shown then. The order counts: the layout and options come from the registry,
// then the ini file and the command line settle the settings, and only then are updates, archives
// and books looked at.
bool ReaderWindow::startUp(const std::vector<std::string>& args) {
    arguments_ = args;
    settings_ = ReaderSettings{};
    settings_.programFolder = platform::NativePath(platform::programFolder());
    InitUserDataFolder(settings_);
    bookmarks_.load(bookmarkFile());
    rebuildBookmarkMenu();
    loadReaderOptions();
    SetDefaultPaths(settings_);
    // Layout of the registry.
    const std::string f = key("forms\\formReader");
    auto& reg = registry();
    // 0 stands for "nothing stored" for the first two and is replaced below by a share of the
    // window.
    int contentWidth = 0, listHeight = 0, footerHeight = 40;
    if (reg.keyExists(Hive::CurrentUser, f)) {
        if (auto v = reg.readDword(Hive::CurrentUser, f, "ContentWith"))
            contentWidth = static_cast<int>(*v);
        if (auto v = reg.readDword(Hive::CurrentUser, f, "BookListHeight"))
            listHeight = static_cast<int>(*v);
        if (auto v = reg.readDword(Hive::CurrentUser, f, "FooterHeight"))
            footerHeight = static_cast<int>(*v);
        if (auto g = reg.readBinary(Hive::CurrentUser, f, "Geometry"))
            restoreGeometry(QByteArray::fromStdString(*g));
    } else if (QScreen* screen = QApplication::primaryScreen()) {
        // With no stored layout the window stands 20 pixels in from the screen's edge: an
        // available area of 1920 by 1040 gives 1880 by 980, and a small screen at least 600 by
        // 400.
        const QRect r = screen->availableGeometry();
        setGeometry(r.left() + 20, r.top() + 20, std::max(600, r.width() - 40),
                    std::max(400, r.height() - 60));
    }
    // Worked out after the window has its size, since the fallbacks depend on it. Nothing stored
    // and a width of 1200 give 360; a stored 50 is raised to 100. For the list a height of 900
    // gives 900 - 350 = 550. The limits keep a bad stored value from squeezing a pane to nothing.
    contentWidth = std::clamp(contentWidth > 0 ? contentWidth : width() * 30 / 100, 100, 2000);
    listHeight = std::max(listHeight > 0 ? listHeight : height() - 350, 100);
    splitterTvWb_->setSizes({contentWidth, std::max(width() - contentWidth, 200)});
    splitterSummary_->setSizes({listHeight, std::max(height() - listHeight, 100)});
    splitter1_->setSizes(
        {std::max(height() - footerHeight, 100), std::clamp(footerHeight, 20, 400)});

    std::string ini;
    const platform::NativePath iniPath = findFileNoCase(settings_.programFolder, "Veltrum.ini");
    // Without the file, ini stays empty and the command line alone is parsed.
    if (!iniPath.empty()) files::readFile(iniPath, 1 << 20, ini);
    parseReaderCommandLine(settings_, ini, args);
    normaliseSettings(settings_);
    // The engine and the memory take copies of the settings, so this has to follow the parsing and
    // normalising; a later change in settings_ would not reach them.
    memory_.readOnly = settings_.memoryReadOnly;
    qirn_.SynonymsFile = settings_.synonymsFileName;
    speedWords_ = LoadSpeedReadWords(platform::NativePath(settings_.speedReadFile));
    // The update check at start, when the schedule says it is due.
    if (!UpdateInfoFileExists(programPath())) settings_.autoUpdate = false;
    // At start only a new program file that waits, together with an updater that starts, ends this
    // run. With any other result the start goes on, with whatever the check brought.
    if (settings_.autoUpdate && IsUpdateCheckDue(programPath())) {
        const uint8_t state = readerCheckForUpdates(updateSetup());
        if (state == updatestate::kInstalledProgramWaiting && startUpdater()) {
            endAtOnce();
            return false; // the updater brings the reader back
        }
        if (state == updatestate::kNoDescriptionFile) updateUnavailable(noDescriptionFileHint());
    }
    // autoUpdate is off here either because the settings said so or because the test above found
    // no description file; looking for the file once more tells the two apart and picks the reason
    // shown on the greyed menu item.
    if (!settings_.autoUpdate) {
        updateUnavailable(UpdateInfoFileExists(programPath())
                              ? "Updates are turned off on the command line (NOAUTOUPDATE)."
                              : noDescriptionFileHint());
    }
    // Archives delivered into the book folders are unpacked before any book is looked for.
    for (const std::string& folder : settings_.bookFolders)
        unzipBookArchives(this, platform::NativePath(folder));
    if (settings_.questionFromRequest) {
        pnlQuestion_->show();
        // Without a question the panel shows the startup search text instead, under the label
        // "Search:".
        const bool hasQuestion = !settings_.question.empty();
        lblQuestion_->setText(hasQuestion ? QStringLiteral("Question:")
                                          : QStringLiteral("Search:"));
        mmoQuestion_->setPlainText(
            fromCp1252(hasQuestion ? settings_.question : settings_.startupSearchText));
    }

    if (settings_.questionWindow) {
        // The floating question window: kept above the reader without blocking it.
        auto* ques = new QuestionWindow(settings_.question, this);
        ques->show();
    }
    bool found = false;
    std::string resolved;
    // A name of blanks only counts as no book, and the library is opened.
    if (!platform::trimmed(settings_.bookToOpen).empty()) {
        resolved = resolveBookToOpen(settings_, found);
        settings_.bookToOpen = resolved;
        noBooks_ = !found;
    } else {
        // With no book named there is nothing to open alone; left on, formShow would try to open
        // an empty path and end the program.
        settings_.bookOnlyMode = false;
        noBookOpen_ = true;
        buildLibraryList();
    }
    if (noBooks_) {
        // resolved is empty when no book was asked for, and the text then speaks of the library as
        // a whole; otherwise it names the book that was not found.
        const std::string text = (resolved.empty() ? "No books were found in the library!"
                                                   : "Unable to find book '" + resolved + "'") +
                                 std::string("\r\nWould you like to check for updates?");
        if (platform::ui().messageBox(platform::MessageKind::Confirmation, text, "",
                                      platform::buttons::YesNo) != platform::idYes) {
            endAtOnce();
            return false;
        }
        const uint8_t state = readerCheckForUpdates(updateSetup());
        // Relies on the order of the state codes: those from kInstalled to
        // kPartlyInstalledProgramWaiting mean that something was installed. With any other result
        // there is still nothing to read, and the program ends.
        if (state < updatestate::kInstalled ||
            state > updatestate::kPartlyInstalledProgramWaiting) {
            endAtOnce();
            return false;
        }
        if (startUpdater()) {
            endAtOnce();
            return false; // the updater starts the reader again, with the new books
        }
        // Without an updater the reader goes on with an empty library.
        noBooks_ = false;
        arrangeToolbar(item(ReaderItem::ShowText)->isChecked());
        typeAhead_.clear();
        quietClose_ = false;
        return true;
    }
    history_.clear();
    const platform::NativePath& images = settings_.bookImageFolder;
    // Folders of readers that were killed before they could clear theirs go first.
    files::removeLeftImageFolders(settings_.readerCacheFolder, images);
    // Without the folder the reader still starts; the user is only warned.
    if (!imageFolder_.create(images))
        message("Failed to create image folder\r\r[" + platform::pathText(images) + "]");
    if (settings_.showSplash) ShowSplash(kReaderVersion);
    arrangeToolbar(item(ReaderItem::ShowText)->isChecked());
    typeAhead_.clear();
    quietClose_ = false;
    return true;
}

// Does the first work of the visible window, after startUp has returned true: it loads the
// columns, prepares the search options and then either opens the single book or fills the library
// page, with the startup search if there is one.
void ReaderWindow::formShow() {
    // From here on endOnSignal may save; before this the settings are not complete, and saving
    // would overwrite good values.
    shown_ = true;
    loadLibraryColumns();
    std::string search = settings_.startupSearchText;
    const bool pending = !search.empty();
    // The command line separates search words with '/', the search with a comma: "cat/dog" becomes
    // "cat,dog".
    std::replace(search.begin(), search.end(), '/', ',');
    initSearchOptions(currentSearch_);
    currentSearch_.fuzzy = settings_.fuzzyPossible && !settings_.fuzzyOffAtStart;
    currentSearch_.entireBook = false;
    currentSearch_.range = 30;
    currentSearch_.condition = MatchCondition::PartialFromLeft;
    currentSearch_.phraseCount = 0;
    currentSearch_.modulesFound = 0;
    if (settings_.bookOnlyMode) {
        // Starts at the beginning of the book. A module named on the command line is looked up in
        // the file's bytes before the book is opened; if the file cannot be read or has no such
        // module, the book still opens at its beginning.
        position_ = {};
        if (!settings_.moduleToOpen.empty()) {
            std::string bytes;
            int32_t module = 0;
            if (files::readFile(platform::NativePath(settings_.bookToOpen), files::kMaxReaderFile,
                                bytes) == files::ReadResult::Ok &&
                FindHandbookModule(bytes, settings_.moduleToOpen, module))
                position_.item = module;
        }
        openedWithoutLibrary_ = true;
        // In this mode there is no library to fall back on, so a book that does not open ends the
        // program.
        if (!openBook(platform::NativePath(settings_.bookToOpen))) {
            endAtOnce();
            return;
        }
        if (pending) {
            currentSearch_.searchText = search;
            currentSearch_.entireBook = true;
            runBookSearch(currentSearch_);
            // In test mode the run ends as soon as the search is done.
            if (settings_.testMode) endAtOnce();
        }
        return;
    }
    if (pending) {
        currentSearch_.searchText = search;
        librarySearch(currentSearch_);
    } else {
        selectLibraryRow(0);
    }
    mainPageChange();
    libraryView_->setFocus();
}

// Accepts every request to close. The flag keeps the saving to one time: checkForUpdatesCommand
// calls shutdown itself and then close, which arrives here.
void ReaderWindow::closeEvent(QCloseEvent* event) {
    if (!shutDown_) shutdown();
    event->accept();
}

// Saves everything a normal exit keeps. The flag goes up before the first step, so that a
// termination signal handled while a step waits in a dialog ends the program without starting a
// second shutdown.
void ReaderWindow::shutdown() {
    shutDown_ = true;
    closeBook();
    saveBookmarks();
    if (settings_.saveColumns) saveLibraryColumns();
    saveReaderOptions();
    libraryTabs_.clear();
    // The image folder belongs to this reader alone.
    imageFolder_.remove();
}

// Brings the window, the columns and the options back to their first state. Most of it reaches the
// registry only when shutdown saves; just the key of helpGraphForm is deleted at once.
void ReaderWindow::resetDefaults() {
    if (QScreen* screen = QApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // A maximised or full-screen window has to go back to its normal state first, or the new
        // geometry would not show.
        showNormal();
        setGeometry(r.left() + 20, r.top() + 20, r.width() - 40, r.height() - 60);
    }
    splitterSummary_->setSizes({std::max(height() - 350, 100), 200});
    splitterTvWb_->setSizes({width() * 30 / 100, width() * 70 / 100});
    splitter1_->setSizes({height() - 40, 40});
    // All six columns at their shares of the list's own width (the notebook less the list's
    // frame and scroll bar), so that Comment ends at the right edge; a window the reset made
    // narrower fits them again when its new size arrives.
    columns_ = defaultLibraryColumns(libraryView_->viewport()->width());
    for (auto& column : columns_) column.visible = true;
    fitLibraryColumns();
    closeBookDlg_ = false;
    performQirnSearch_ = 0;
    item(ReaderItem::HighlightAll)->setChecked(false);
    item(ReaderItem::UseSearchWords)->setChecked(false);
    item(ReaderItem::ShowText)->setChecked(true);
    // Called outright because toggled stays silent when ShowText was already ticked, and the bar
    // has to be set up in that case too.
    arrangeToolbar(true);
    registry().deleteKey(Hive::CurrentUser, key("forms\\helpGraphForm"));
}

// The help is a book shown by a second reader process, started from the program folder. File names
// are searched without regard to case, as the file system may tell "VQhelp" from "vqhelp". A
// missing book or program gives a message and nothing is started.
void ReaderWindow::showReaderHelp(const std::string& topic) {
    const platform::NativePath book =
        findFileNoCase(settings_.programFolder / "help/", "VQhelp.hb4");
    if (book.empty()) {
        message("Help File not found!\r\rPlease contact your system administrator.", 1);
        return;
    }
    const platform::NativePath program = findFileNoCase(settings_.programFolder, "veltrum");
    if (program.empty()) {
        message("Help Application not found!\r\rPlease contact your system administrator.", 1);
        return;
    }
    std::vector<std::string> args = {"open=help\\VQhelp"};
    // The topic goes over as one argument, so its blanks need no quoting: "5.1  Librarian Search"
    // becomes "mdl=5.1  Librarian Search", with both blanks kept.
    if (!topic.empty()) args.push_back("mdl=" + topic);
    // noautoupdate keeps the help's process from running an update check of its own.
    for (const char* a : {"noSplash", "nomem", "noautoupdate"}) args.emplace_back(a);
    if (!hooks.startProgram || !hooks.startProgram(program.bytes(), args))
        platform::ui().messageBox(platform::MessageKind::Error, "The help could not be started.",
                                  "", platform::buttons::Abort);
}

// Joins the running program's file name to the program folder of the settings. It is valid only
// once startUp has set that folder, and the description file and the schedule of the updates are
// found from this path.
platform::NativePath ReaderWindow::programPath() const {
    return settings_.programFolder /
           platform::nativePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
               .bytes();
}

// Gathered afresh for each call, so hooks and settings changed in the meantime take effect. An
// empty askResume stays empty, and the standard resume prompt is used.
ReaderUpdateSetup ReaderWindow::updateSetup() {
    ReaderUpdateSetup setup;
    setup.programPath = programPath();
    setup.programFolder = settings_.programFolder;
    setup.folderMacros = settings_.updateFolderMacros;
    setup.runModal = hooks.runModal;
    setup.askResume = hooks.askResume;
    setup.parent = this;
    return setup;
}

bool ReaderWindow::startUpdater() {
    return hooks.startUpdater ? hooks.startUpdater() : korva::StartUpdater();
}

std::string ReaderWindow::noDescriptionFileHint() const {
    return "No update description file lies beside the program: updates need the " +
           std::string(korva::updateInfoFilePath(programPath()).fileName()) +
           " your update server provides.";
}

// Switches the update command off and leaves the reason on it as tool tip and status text. A
// second call replaces the reason; nothing here switches the command on again.
void ReaderWindow::updateUnavailable(const std::string& why) {
    updatesPossible_ = false;
    refreshItems();
    QAction* a = item(ReaderItem::CheckForUpdates);
    a->setToolTip(QString::fromStdString(why));
    a->setStatusTip(QString::fromStdString(why));
}

// Runs the check at the user's wish and acts on its state code: say that nothing is new, end
// quietly, hand over to the updater, or show the new books.
void ReaderWindow::checkForUpdatesCommand() {
    const uint8_t state =
        hooks.checkForUpdates ? hooks.checkForUpdates() : readerCheckForUpdates(updateSetup());
    switch (state) {
    case updatestate::kNothing:
        message("Your system is up to date!");
        return;
    case updatestate::kCancelled:
    case updatestate::kNothingTicked:
    case updatestate::kNoDescriptionFile:
    case updatestate::kOffline:
    case updatestate::kNotWritable:
        return;
    case updatestate::kInstalledProgramWaiting:
    case updatestate::kPartlyInstalledProgramWaiting:
        // Looked for before shutdown, since after it the book is closed and the reader could not
        // simply carry on. A startUpdater hook stands in for the file and skips the test.
        if (!hooks.startUpdater && !platform::fileSystem().isRegularFile(korva::updaterPath())) {
            // Without the updater the reader stays open; the new file waits for the next try.
            message("The new program file waits beside the program, but the updater (" +
                    platform::pathText(korva::updaterPath()) +
                    ") is missing, so it cannot be put in place.");
            return;
        }
        // Everything is saved before the updater starts, so it does not meet a reader still
        // writing its settings. close then finds shutDown_ set and only closes the window.
        shutdown();
        startUpdater();
        close();
        return;
    default:
        // The remaining states have installed something without a new program file, so the library
        // is built again to list new books.
        rebuildLibrary();
        return;
    }
}

void ReaderWindow::autoUpdateOptionsCommand() {
    ShowAutoUpdateOptions(updateSetup(), [this] { showReaderHelp(kAutoUpdateHelpTopic); });
}

void ReaderWindow::captureAssociations() {
    if (platform::ui().messageBox(platform::MessageKind::Confirmation, kCaptureAssociationQuestion,
                                  "", platform::buttons::OKCancel) != platform::idOk)
        return;
    platform::NativePath icon;
    // The SVG icon is preferred; the PNG is looked for only when the first search found nothing.
    // With neither, an empty path is passed on.
    for (const char* name : {"VQ_HB4.svg", "VQ_HB4.png"})
        if (icon.empty()) icon = findFileNoCase(settings_.programFolder, name);
    const platform::NativePath program = findFileNoCase(settings_.programFolder, "veltrum");
    const std::string dataHome = platform::userDataFolder();
    if (!registerHandbookAssociation(platform::NativePath(dataHome), program, icon)) {
        message(kAssociationFailed, 1);
        return;
    }
    // These runs come after the registration has succeeded, and their results are ignored: a
    // desktop without one of the tools still gets the message of success.
    if (hooks.runTool)
        for (const auto& command : associationToolRuns(dataHome)) hooks.runTool(command);
    message(kAssociationCaptured);
}

void ReaderWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Columns are fitted only while the list is in view; the size changes during startUp, before
    // the window is shown, are passed over.
    if (libraryPageShown() && isVisible()) fitLibraryColumns();
}

// Puts the label by hand over the status bar. Take a bar of 1000 and a label of 200: in a
// speed-reading mode with counts shown x is 1000 - 200 - 50 = 750, without counts the label is
// centred under the text, so a centre at 600 gives 500. On other pages it ends 8 pixels before
// label1_.
void ReaderWindow::placeLabelAp() {
    QStatusBar* bar = statusBar();
    labelAp_->adjustSize();
    const int w = labelAp_->width();
    int x = 0;
    if (!noBookOpen_ && notebook_->currentWidget() == readPage_ && readingMode_ > 0) {
        if (lblSrchResults_->text().isEmpty()) {
            // The text pane and the status bar lie in different branches of the window, so the
            // point goes up to the window and from there down to the bar.
            const QPoint centre = wbTextmdl_->mapTo(this, wbTextmdl_->rect().center());
            x = bar->mapFrom(this, centre).x() - w / 2;
        } else {
            x = bar->width() - w - 50;
        }
    } else {
        x = bar->width() - w - label1_->width() - 8;
    }
    // A label wider than its place starts at the left edge instead of outside the bar. It is not
    // part of the bar's layout, so it has to be raised above the widgets there.
    labelAp_->move(std::max(x, 0), (bar->height() - labelAp_->height()) / 2);
    labelAp_->raise();
    labelAp_->show();
}

// Watches the status bar, label1_ and the library list. The label is placed through a queued call,
// so that it runs after the bar has finished its own layout and has its final sizes.
bool ReaderWindow::eventFilter(QObject* watched, QEvent* event) {
    // A label of the status bar changed its text, or the bar its size.
    if (watched == statusBar() &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(this, &ReaderWindow::placeLabelAp, Qt::QueuedConnection);
    if (watched == label1_ && event->type() == QEvent::MouseButtonDblClick) {
        std::string text;
        for (const auto& a : arguments_) text += "[" + a + "]\r";
        message(text);
        return true;
    }
    // Enter opens the selected book and goes no further. A printable key feeds the type-ahead
    // search and another key, such as an arrow, empties it; both are then passed on, so the list
    // still moves its selection.
    if (watched == libraryView_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openSelectedBook();
            return true;
        }
        if (!key->text().isEmpty() && key->text()[0].isPrint())
            libraryKeyPress(key->text());
        else
            typeAhead_.clear();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Refreshes the items and gives Back and Forward their keys. setShortcuts replaces the whole list,
// so repeated calls do not pile up keys.
void ReaderWindow::readingPageChange() {
    refreshItems();
    // Escape and Alt+Left go back, Enter and Alt+Right forward, while the buttons are enabled.
    item(ReaderItem::BackButton)
        ->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Escape)});
    // Qt tells the main Enter key (Key_Return) from the one on the number pad (Key_Enter), so both
    // are listed.
    item(ReaderItem::ForwardButton)
        ->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Return),
                        QKeySequence(Qt::Key_Enter)});
}

} // namespace reader
