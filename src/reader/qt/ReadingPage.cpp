// The reading page of the reader's main window: opening and closing a book, the contents tree
// and the display of one module with its title bar and footer.
#include "controls/qt/FileIconsByName.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "reader/Highlight.h"
#include "reader/HtmlTemplate.h"
#include "reader/HtmlUtil.h"
#include "reader/PageAssembly.h"
#include "reader/ReaderFiles.h"
#include "reader/SpeedRead.h"
#include "reader/ViewerRules.h"
#include "reader/qt/GraphViewer.h"
#include "reader/qt/HtmlView.h"
#include "reader/qt/ReaderDialogs.h"
#include "reader/qt/ReaderWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reader {

using platform::fromCp1252;

namespace {

// What a tree node carries: kModuleRole is the module's index in the handbook's directory,
// kIndexRole the node's own place in contentNodes_ or resultNodes_. In the contents tree the two
// are equal; in the result tree they differ: a third row showing module 41 carries 41 and 2.
constexpr int kModuleRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

// The title cut at a blank and given " . . ." when it is wider than `width`.
QString fitLabelText(const QFontMetrics& fm, const QString& text, int width) {
    // A text that fits comes back unchanged. Otherwise the last word goes, again and again, until
    // the rest fits together with the dots, which are part of the measured width.
    QString cut = text;
    if (fm.horizontalAdvance(cut) > width) {
        while (!cut.isEmpty() && fm.horizontalAdvance(cut + QStringLiteral(" . . .")) > width) {
            const int blank = cut.lastIndexOf(QLatin1Char(' '));
            // Without a blank to cut at, or with one only at the very start, a single character
            // goes instead, so the loop shortens the text at every turn and ends. If nothing is
            // left, the result is empty, without dots.
            cut = blank > 0 ? cut.left(blank) : cut.left(cut.size() - 1);
        }
        cut = cut.isEmpty() ? QString() : cut + QStringLiteral(" . . .");
    }
    return cut; // the label has no mnemonic: an ampersand shows as it is
}

} // namespace

void ReaderWindow::buildReadingPage() {
    readPage_ = new QWidget;
    readPage_->setObjectName(QStringLiteral("readpage"));
    auto* layout = new QVBoxLayout(readPage_);
    layout->setContentsMargins(0, 0, 0, 0);
    splitterTvWb_ = new QSplitter(Qt::Horizontal);
    // The reading-mode message stays over the middle of the text.
    connect(splitterTvWb_, &QSplitter::splitterMoved, this, [this] { placeLabelAp(); });
    splitterTvWb_->setObjectName(QStringLiteral("SplitterTvWb"));
    auto* trees = new QWidget;
    trees->setMinimumWidth(100);
    auto* treesLayout = new QVBoxLayout(trees);
    treesLayout->setContentsMargins(0, 0, 0, 0);
    tbcTrees_ = new QTabBar;
    tbcTrees_->setObjectName(QStringLiteral("TbcTrees"));
    tbcTrees_->setExpanding(false);
    tbcTrees_->setUsesScrollButtons(true);
    tbcTrees_->setStyleSheet(QStringLiteral("QTabBar::tab:selected{background:yellow}"));
    tbcTrees_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The contents tab is always there: the bar keeps its height from the start.
    tbcTrees_->addTab(QStringLiteral("&Content"));
    // Connected only after the contents tab was added: the first tab of an empty bar becomes
    // current and signals it, and selectTreeTab would then run before the trees below exist. The
    // index is -1 when the bar has no current tab.
    connect(tbcTrees_, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0) selectTreeTab(tab);
    });
    connect(tbcTrees_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& p) {
        const int tab = tbcTrees_->tabAt(p);
        if (tab < 0) return;
        // closeSearchTab takes no tab number, so the tab under the mouse is made current before
        // the menu opens. The events are processed so that the switch is drawn before the menu
        // waits for the user.
        tbcTrees_->setCurrentIndex(tab);
        QApplication::processEvents();
        QMenu menu;
        QAction* close = menu.addAction(QStringLiteral("Close tab"));
        if (menu.exec(tbcTrees_->mapToGlobal(p + QPoint(0, 8))) == close) closeSearchTab();
    });
    treesLayout->addWidget(tbcTrees_);
    nbkContent_ = new QStackedWidget;
    // Both trees have rows of one height, which spares Qt measuring each row of a long handbook.
    auto makeTree = [this](const char* name) {
        auto* tree = new QTreeWidget;
        tree->setObjectName(QString::fromLatin1(name));
        tree->setHeaderHidden(true);
        tree->setUniformRowHeights(true);
        return tree;
    };
    vtContent_ = makeTree("vtContent");
    vtSearch_ = makeTree("vtSearch");
    vtSearch_->setRootIsDecorated(false);
    vtSearch_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vtSearch_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu;
        QAction* show = menu.addAction(QStringLiteral("Show Location in Book"));
        // showLocationInBook works from the tree's current item, not from the point of the click.
        if (menu.exec(vtSearch_->viewport()->mapToGlobal(p)) == show) showLocationInBook();
    });
    // This signal comes for mouse, keyboard and setCurrentItem alike. Code that moves the current
    // node itself must therefore block the tree's signals, as focusNode does, or the move counts
    // as a user's click. The item is null when the current node goes away, as when the tree is
    // cleared.
    connect(vtContent_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !noBookOpen_) clickContentNode(item->data(0, kIndexRole).toInt());
    });
    connect(vtSearch_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !noBookOpen_) clickResultNode(item->data(0, kIndexRole).toInt());
    });
    nbkContent_->addWidget(vtContent_);
    nbkContent_->addWidget(vtSearch_);
    treesLayout->addWidget(nbkContent_, 1);
    splitterTvWb_->addWidget(trees);

    auto* panel1 = new QWidget;
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* textLayout = new QVBoxLayout(panel1);
    textLayout->setContentsMargins(0, 0, 0, 0);
    auto* titleBar = new QWidget;
    titleBar->setObjectName(QStringLiteral("pnlModuleTitle"));
    titleBar->setAutoFillBackground(true);
    titleBar->setStyleSheet(QStringLiteral("#pnlModuleTitle{background:#FFCC99}"));
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(6, 2, 6, 2);
    lblTitle_ = new QLabel;
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = lblTitle_->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 2);
    lblTitle_->setFont(tf);
    titleLayout->addWidget(lblTitle_, 1);
    const char* modeNames[] = {"btnNormalRead", "btnspeedread", "btnsupread"};
    const char* modeHints[] = {"Normal Display", "Speed Read", "Super Speed Read"};
    const char* modeText[] = {"N", "S", "SS"};
    // The button's number is the reading mode, so the three name arrays and modeButtons_ must keep
    // the same order: 0 normal, 1 speed read, 2 super speed read. The connection uses clicked,
    // which setChecked does not send, so applyReadingMode can check a button without calling
    // setReadingMode again.
    for (int m = 0; m < 3; ++m) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(modeNames[m]));
        b->setText(QString::fromLatin1(modeText[m]));
        b->setToolTip(QString::fromLatin1(modeHints[m]));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setChecked(m == 0);
        connect(b, &QToolButton::clicked, this, [this, m] { setReadingMode(m); });
        modeButtons_[m] = b;
        titleLayout->addWidget(b);
    }
    textLayout->addWidget(titleBar);
    splitter1_ = new QSplitter(Qt::Vertical);
    wbTextmdl_ = new HtmlView;
    wbTextmdl_->setObjectName(QStringLiteral("wbTextmdl"));
    wbTextmdl_->document()->setDefaultFont(QFont(QStringLiteral("Times New Roman"), 12));
    wbTextmdl_->setStyleSheet(QStringLiteral("QTextBrowser{background:white}"));
    connect(wbTextmdl_, &HtmlView::linkClicked, this,
            [this](const QString& href) { handleLink(href, true); });
    // Whether text is selected is one of the things the items' rules look at, so the menus and the
    // toolbar are refreshed at each change.
    connect(wbTextmdl_, &QTextBrowser::copyAvailable, this, [this](bool yes) {
        textSelected_ = yes;
        refreshItems();
    });
    connect(wbTextmdl_, &HtmlView::imageMenuRequested, this,
            [this](const QString& href, const QPoint& at) {
                // The image's name is the quoted text after "VIEWGRAF://".
                const std::string link = UnescapeSpaces(platform::toCp1252(href));
                const size_t scheme = platform::toAsciiUpper(link).find("VIEWGRAF://");
                const size_t a = link.find('"', scheme == std::string::npos ? 10 : scheme);
                const size_t b = a == std::string::npos ? a : link.find('"', a + 1);
                // Without a pair of quotes there is no name to work with, and no menu appears.
                if (b == std::string::npos) return;
                const std::string name = std::string(plainFileName(link.substr(a + 1, b - a - 1)));
                QMenu menu;
                QAction* view = menu.addAction(QStringLiteral("&View Image"));
                QAction* save = menu.addAction(QStringLiteral("&Save Image"));
                QAction* picked = menu.exec(at);
                if (picked == view) viewModuleImages(name);
                // A dismissed menu gives a null action, which matches neither entry, so this line
                // ends that case as well as the one after View Image.
                if (picked != save) return;
                const QString ext = QFileInfo(fromCp1252(name)).suffix();
                QFileDialog dialog(this, QStringLiteral("Save Image"), fromCp1252(name),
                                   ext.isEmpty() ? QString() : QStringLiteral("*.") + ext);
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                korva::useFileIconsByName(dialog);
                if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
                QString chosen = dialog.selectedFiles().first();
                const QFileInfo info(chosen);
                // saveImage writes the image's bytes without converting them, so the file keeps
                // the extension of the image's own name: for pump.gif, a chosen "valve.bmp" or
                // plain "valve" both become "valve.gif".
                if (!ext.isEmpty())
                    chosen = info.path() + QLatin1Char('/') + info.completeBaseName() +
                             QLatin1Char('.') + ext;
                saveImage(name, chosen.toLocal8Bit().toStdString());
            });
    wbFooter_ = new HtmlView;
    wbFooter_->setObjectName(QStringLiteral("wbFooter"));
    connect(wbFooter_, &HtmlView::linkClicked, this,
            [this](const QString& href) { handleLink(href, false); });
    splitter1_->addWidget(wbTextmdl_);
    splitter1_->addWidget(wbFooter_);
    // Extra height goes to the module text; the footer keeps its size when the window grows.
    splitter1_->setStretchFactor(0, 1);
    textLayout->addWidget(splitter1_, 1);
    splitterTvWb_->addWidget(panel1);
    splitterTvWb_->setStretchFactor(1, 1);
    layout->addWidget(splitterTvWb_, 1);
    // notebook_ must exist by now; it becomes the owner of the page and of everything built into
    // it.
    notebook_->addWidget(readPage_);
}

int ReaderWindow::treeTabCount() const {
    return tbcTrees_->count();
}
int ReaderWindow::currentTreeTab() const {
    // A bar without a current tab gives -1; callers get 0, the contents tab, and can use the
    // result as an index.
    return std::max(tbcTrees_->currentIndex(), 0);
}
QString ReaderWindow::moduleTitleText() const {
    return lblTitle_->text();
}
QString ReaderWindow::searchResultsText() const {
    return lblSrchResults_->text();
}

// Gives -1 for no node, which the click handlers reject as out of range.
int ReaderWindow::nodeIndex(QTreeWidgetItem* item) const {
    return item ? item->data(0, kIndexRole).toInt() : -1;
}

// Opens `file` at the place position_ already holds. The new TBook replaces the earlier one with
// its visited set, remembered positions and result lists. If loading fails, book_ ends up null and
// noBookOpen_ true.
bool ReaderWindow::openBook(const platform::NativePath& file) {
    book_ = std::make_unique<TBook>();
    book_->fileName = file.bytes().substr(0, 255);
    contentsClicked_ = false;
    // A new book starts in normal reading.
    applyReadingMode(0);
    // False marks a fresh opening, not a step through the history, so loadBook may repeat the
    // library tab's search.
    const bool ok = loadBook(false);
    if (ok) {
        // The module count is known only once loadBook has opened the handbook. The assignment
        // also wipes the mark showModule made while loading, so the start module is entered again
        // below, but only for kinds 1 and 3.
        book_->visited.assign(2u * handbook_.moduleCount(), 0);
        if (const ModuleDirEntry* e = entryAt(position_)) {
            const uint8_t k = e->normalisedKind();
            if (k == 1 || k == 3) addModule(book_->visited, static_cast<uint32_t>(e->moduleNo));
        }
    } else {
        book_.reset();
    }
    return ok;
}

// Needs book_ with its fileName set and position_ at the place to show. Opens the handbook, then
// brings in its reading memory, contents tree and graph list, and at the end either repeats the
// library search or restores the book's own search tabs. With `fromHistory` the search is not
// repeated.
bool ReaderWindow::loadBook(bool fromHistory) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string msg;
    if (!handbook_.open(platform::NativePath(book_->fileName), msg)) {
        // Override cursors stack, so every way out needs its own restore. Here it comes before the
        // message, so that the user does not answer it under a wait cursor. Tabs and trees are
        // still untouched at this point.
        QApplication::restoreOverrideCursor();
        message(msg, 1);
        noBookOpen_ = true;
        return false;
    }
    // The memory is sized to this book's modules before its file is read. Path and edition stamps
    // must be formed exactly as in unloadBook, which writes the same file.
    memory_.memory.reset(handbook_.moduleCount());
    memory_.memory.load(memoryFilePath(settings_.bookMemoryFolder, handbook_.fileName()),
                        handbook_.header().editionStamp1, handbook_.header().editionStamp2);
    {
        // Removing tabs changes the current one, and each signal would call selectTreeTab on a
        // book that is only half loaded. Tab 0, the contents, stays.
        const QSignalBlocker block(tbcTrees_);
        while (tbcTrees_->count() > 1) tbcTrees_->removeTab(tbcTrees_->count() - 1);
        tbcTrees_->setCurrentIndex(0);
    }
    lblSrchResults_->clear();
    labelAp_->clear();
    // Must come before anything is displayed: entryAt gives null and the tree handlers do nothing
    // while this flag is true.
    noBookOpen_ = false;
    loadContentTree();
    notebook_->setCurrentWidget(readPage_);
    readingPageChange();
    // The contents tab has a remembered position from here on, the default one if none was kept.
    // When the book opens in a search tab, that position stays as it is; otherwise the start
    // position replaces it.
    if (!book_->positions[0]) book_->positions[0] = BookPosition{};
    if (position_.tab == 0) book_->positions[0] = position_;
    graphs_.clear();
    hasGraphs_ = false;
    const std::string grf = graphListPath(handbook_.fileName());
    const size_t slash = grf.rfind('/');
    // The folder part is taken as given and the file name is looked up in it without regard to
    // case. A path without a slash is only tested as it stands.
    const std::string grfFound =
        slash == std::string::npos
            ? (files::fileExists(platform::NativePath(grf)) ? grf : std::string())
            : findFileNoCase(platform::NativePath(grf.substr(0, slash + 1)), grf.substr(slash + 1))
                  .bytes();
    // A book without a graph list is no error: hasGraphs_ stays false and nothing is reported.
    if (!grfFound.empty()) {
        std::string bytes, error;
        if (files::readFile(platform::NativePath(grfFound), files::kMaxReaderFile, bytes) ==
            files::ReadResult::Ok) {
            // A list that loads only in part is still used: one entry is enough for hasGraphs_,
            // while the error text is shown on its own.
            hasGraphs_ =
                graphs_.load(std::move(bytes), grfFound, error) || !graphs_.entries().empty();
            if (!error.empty()) message(error);
        } else {
            message("Error reading " + grfFound);
        }
    }
    // A search is repeated only for a book newly opened from a library search tab.
    // performQirnSearch_ decides how: 1 searches without asking, 0 asks, and another value does
    // neither. Ticking the box turns 0 into 1.
    bool repeat = false;
    if (!fromHistory && openedFromLibraryTab_ && !openedWithoutLibrary_) {
        if (performQirnSearch_ == 1) {
            repeat = true;
        } else if (performQirnSearch_ == 0) {
            bool always = false;
            repeat =
                confirm("Perform QIRN Search with same keywords?", "Always perform this search",
                        always, "5.2  Using the QIRN Search Engine");
            if (always) performQirnSearch_ = 1;
        }
    }
    if (repeat) {
        const LibraryTabRecord& tab = libraryTabs_[libraryTabAtOpen_];
        // The search text in use so far is kept in the settings before the library tab's text
        // replaces it.
        settings_.startupSearchText = currentSearch_.searchText;
        currentSearch_.searchText = tab.searchText;
        currentSearch_.fuzzy = tab.fuzzy;
        currentSearch_.condition = tab.condition;
        // Set for this one search only and taken back after it, so that a later search does not
        // inherit it.
        currentSearch_.entireBook = true;
        showModule(position_);
        // The contents tree has its start node current too, so that coming back to it never
        // lands on a node the user did not choose.
        if (position_.tab == 0) focusNode(position_);
        runBookSearch(currentSearch_);
        currentSearch_.entireBook = false;
    } else {
        // The tabs are set up with signals blocked, so the page and the result tree have to be
        // switched by hand here. Tab i stands for result list i of book_, and a position in a tab
        // beyond tabCount leads to the contents tab.
        const QSignalBlocker block(tbcTrees_);
        for (int i = 1; i <= book_->tabCount; ++i)
            tbcTrees_->addTab(QStringLiteral("Search &%1").arg(i));
        if (book_->tabCount > 0 && position_.tab > 0 && position_.tab <= book_->tabCount) {
            tbcTrees_->setCurrentIndex(position_.tab);
            buildResultTree(position_.tab);
        } else {
            tbcTrees_->setCurrentIndex(0);
            nbkContent_->setCurrentWidget(vtContent_);
        }
        // Only now do the node lists match the tab in front; focusNode finds its node through
        // them.
        focusNode(position_);
    }
    refreshItems();
    showModule(position_);
    setWindowTitle(QStringLiteral("Veltrum:  ") + fromCp1252(handbook_.title()));
    QApplication::restoreOverrideCursor();
    return true;
}

// Takes the book off the screen but leaves book_ and history_ alone; closeBook drops those. The
// flag is set first, so that entryAt and the tree handlers treat the book as gone while the
// widgets are being emptied.
void ReaderWindow::unloadBook() {
    noBookOpen_ = true;
    footerRefused_ = false;
    textSelected_ = false;
    viewableImage_ = false;
    {
        // Clearing the trees deletes their items, so the two lists of plain pointers must be
        // emptied in the same step. Blocked signals keep the vanishing nodes and tabs from
        // counting as clicks.
        const QSignalBlocker b1(vtContent_), b2(vtSearch_), b3(tbcTrees_);
        vtContent_->clear();
        vtSearch_->clear();
        contentNodes_.clear();
        resultNodes_.clear();
        while (tbcTrees_->count() > 1) tbcTrees_->removeTab(tbcTrees_->count() - 1);
    }
    // Must run before handbook_ is closed, since the file's path and the edition stamps come from
    // it. An empty warning means there is nothing to tell.
    if (settings_.saveMemory && handbook_.isOpen()) {
        const std::string warning = memory_.save(
            memoryFilePath(settings_.bookMemoryFolder, handbook_.fileName()),
            handbook_.header().editionStamp1, handbook_.header().editionStamp2, quietClose_);
        if (!warning.empty()) message(warning, 0);
    }
    // In book-only mode and during shutdown there is no library page to go back to. Otherwise the
    // reader returns to the library tab the book was opened from, if the bar still has that many
    // tabs, and the search options start afresh.
    if (settings_.bookOnlyMode || shutDown_) {
        handbook_.close();
    } else {
        notebook_->setCurrentWidget(mainPage_);
        if (libraryTabAtOpen_ < tbcBookList_->count())
            tbcBookList_->setCurrentIndex(libraryTabAtOpen_);
        handbook_.close();
        initSearchOptions(currentSearch_);
        mainPageChange();
        libraryView_->setFocus();
    }
    graphs_.clear();
    hasGraphs_ = false;
    // showPage gave the view a pointer to graphs_; it is taken back here because the list has just
    // been emptied.
    wbTextmdl_->setGraphList(nullptr);
    setWindowTitle(QString::fromLatin1(kReaderCaption));
}

// Also works with no book open: unloading is skipped, and the book's state and the history are
// still cleared. Unloading comes first, while book_ still exists.
void ReaderWindow::closeBook() {
    if (!noBookOpen_) unloadBook();
    book_.reset();
    history_.clear();
    forwardHeldOff_ = true;
    refreshItems();
}

void ReaderWindow::closeBookCommand() {
    // Ignored while a search runs, since closing would take away the book and the lists it works
    // on.
    if (busy_ || noBookOpen_) return;
    if (!settings_.bookOnlyMode) {
        bool yes = true;
        // Once closeBookDlg_ is set the question is skipped and counts as answered with Yes. The
        // tick is stored before the answer is looked at, so it holds after a No as well.
        if (!closeBookDlg_) {
            bool dontAsk = false;
            yes = confirm("Close this book?\r(Print path will be discarded)", "Don't ask me again",
                          dontAsk);
            if (dontAsk) closeBookDlg_ = true;
        }
        if (!yes) return;
        closeBook();
    } else {
        // In book-only mode there is no library behind the book, so closing it means closing the
        // window.
        bool unused = false;
        if (confirm("Exit Veltrum?", "", unused)) close();
    }
}

// Builds the tree from the flat directory, where only each entry's level tells its place. A deeper
// level goes under the entry before it, an equal one beside it, and a lower one climbs. With
// levels 0, 1, 2, 1 the last entry climbs one step from the third to the second and takes that
// one's parent, the first.
void ReaderWindow::loadContentTree() {
    const QSignalBlocker block(vtContent_);
    vtContent_->setUpdatesEnabled(false);
    vtContent_->clear();
    // One slot for each module, null until its node is made. entryAt and updateNodeIcons therefore
    // test for null.
    contentNodes_.assign(handbook_.moduleCount(), nullptr);
    QTreeWidgetItem* previous = nullptr;
    QTreeWidgetItem* parent = nullptr;
    int previousLevel = 0;
    const auto& dir = handbook_.directory();
    for (size_t i = 0; i < dir.size(); ++i) {
        const int level = dir[i].level;
        if (i > 0) {
            if (level > previousLevel) {
                parent = previous;
            } else if (level < previousLevel) {
                // Climbs one node for each level dropped, which leads to the new entry's sibling;
                // its parent is the one wanted. Running out of nodes puts the entry at the top.
                QTreeWidgetItem* node = previous;
                for (int k = 0; k < previousLevel - level && node; ++k) node = node->parent();
                parent = node ? node->parent() : nullptr;
            }
        }
        if (level == 0) parent = nullptr;
        auto* item = new QTreeWidgetItem;
        item->setText(0, fromCp1252(dir[i].title));
        item->setData(0, kModuleRole, static_cast<int>(i));
        item->setData(0, kIndexRole, static_cast<int>(i));
        if (parent)
            parent->addChild(item);
        else
            vtContent_->addTopLevelItem(item);
        contentNodes_[i] = item;
        previous = item;
        previousLevel = level;
    }
    vtContent_->setUpdatesEnabled(true);
    nbkContent_->setCurrentWidget(vtContent_);
    updateNodeIcons();
}

// Gives visited modules another icon and italics in both trees, so a module read in one tree also
// shows as read in the other. Without a book_ everything counts as unread.
void ReaderWindow::updateNodeIcons() {
    const QIcon visited = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon plain = style()->standardIcon(QStyle::SP_FileLinkIcon);
    auto set = [&](QTreeWidgetItem* item) {
        const int module = item->data(0, kModuleRole).toInt();
        const bool seen = book_ && moduleInSet(book_->visited, static_cast<uint32_t>(module));
        item->setIcon(0, seen ? visited : plain);
        QFont f = item->font(0);
        f.setItalic(seen);
        item->setFont(0, f);
    };
    for (auto* n : contentNodes_)
        if (n) set(n);
    for (auto* n : resultNodes_)
        if (n) set(n);
}

// Turns a position into its directory entry, or null when there is none. Tab 0 looks in the
// contents tree; any other tab looks in the result tree as last built, so buildResultTree must
// have run for that tab. The pointer leads into handbook_ and must not be kept beyond the open
// book.
const ModuleDirEntry* ReaderWindow::entryAt(BookPosition p) const {
    if (noBookOpen_) return nullptr;
    const auto& nodes = p.tab > 0 ? resultNodes_ : contentNodes_;
    if (p.item < 0 || p.item >= static_cast<int>(nodes.size()) || !nodes[p.item]) return nullptr;
    const int module = nodes[p.item]->data(0, kModuleRole).toInt();
    if (module < 0 || module >= static_cast<int>(handbook_.directory().size())) return nullptr;
    return &handbook_.directory()[module];
}

// Takes the direct children only, in tree order. A null node gives a table built from no titles.
std::string ReaderWindow::childLinkTable(QTreeWidgetItem* node) const {
    std::vector<std::string> titles;
    for (int c = 0; node && c < node->childCount(); ++c) {
        const int m = node->child(c)->data(0, kModuleRole).toInt();
        titles.push_back(handbook_.directory()[m].title);
    }
    return BuildChildLinkTable(titles);
}

void ReaderWindow::showPage(HtmlView* view, std::string html, const std::string& insert,
                            bool linkImages) {
    const bool book = !noBookOpen_ && handbook_.isOpen();
    const std::string page = assembleModulePage(
        std::move(html), insert, linkImages && book && hasGraphs_ ? &graphs_ : nullptr,
        settings_.bookImageFolder, book ? handbook_.headText() : std::string());
    // The view gets the graph list before the page, so that it is there when the page's images are
    // needed. Without an open book or a graph list it gets null, not the list of an earlier page.
    view->setGraphList(book && hasGraphs_ ? &graphs_ : nullptr);
    view->showPage(page);
}

// Displays the module at `p` with footer, title and visited mark. It does not change position_ or
// the history: callers set those first. A position without an entry leaves the screen as it is.
void ReaderWindow::showModule(BookPosition p) {
    const ModuleDirEntry* e = entryAt(p);
    if (!e) return;
    wbFooter_->showPage(buildFooterHtml(p.tab, p.item));
    const uint8_t kind = e->normalisedKind();
    // Taken from the contents tree even for a search tab, because only there do nodes have
    // children; the result tree is flat.
    QTreeWidgetItem* contentNode = contentNodes_[static_cast<size_t>(e->moduleNo)];
    // Kinds 1 and 4 show their own text. Kind 3 does too, and in the contents tree also gets links
    // to its children. Kind 2 has no text shown: its page is made from the title and the child
    // links.
    if (kind == 1 || kind == 4 || (kind == 3 && p.tab > 0)) {
        showModuleText(*e, {}, p.tab);
    } else if (kind == 3) {
        showModuleText(*e, childLinkTable(contentNode), 0);
    } else if (kind == 2) {
        const std::string page =
            "<HTML><HEAD><TITLE>" + e->title + "</TITLE></HEAD><BODY BGCOLOR=\"" +
            ColorToHtml(handbook_.headingColor()) + "\"><H1>" + e->title + "</H1>" +
            childLinkTable(contentNode) + "</TABLE></Center></BODY></HTML>";
        showPage(wbTextmdl_, page, {}, true);
        viewableImage_ = false;
    }
    // A label not yet laid out can be very narrow, so at least 200 pixels are assumed. The tool
    // tip carries the uncut title.
    lblTitle_->setText(fitLabelText(lblTitle_->fontMetrics(), fromCp1252(e->title),
                                    std::max(lblTitle_->width(), 200)));
    lblTitle_->setToolTip(fromCp1252(e->title));
    // Marked before the icons are updated, so that the node changes its look at this very display.
    if (book_) addModule(book_->visited, static_cast<uint32_t>(e->moduleNo));
    updateNodeIcons();
    textSelected_ = false;
    refreshItems();
}

// An entry without text leaves the view as it is. In modes 1 and 2 showSpeedRead takes over;
// otherwise the text is shown in full, with the search's words highlighted when it comes from a
// result tab.
void ReaderWindow::showModuleText(const ModuleDirEntry& e, const std::string& insert, int tab) {
    if (e.textPos == format::kNoTextPos) return;
    if (readingMode_ > 0) {
        showSpeedRead(e, insert, readingMode_, tab);
        return;
    }
    std::string text(handbook_.moduleText(static_cast<uint32_t>(e.moduleNo)));
    if (tab > 0 && book_ && book_->searchOptions[tab]) {
        THighlight h;
        h.highlightAll = item(ReaderItem::HighlightAll)->isChecked();
        std::string head, body;
        // Only the body is highlighted, so that a search word in the page's head, such as its
        // title, gets no marks. If no more than one character comes back, the highlighting counts
        // as failed and the plain text is shown.
        SplitHtmlHead(text, head, body);
        h.HighlightText(*book_->searchOptions[tab], body);
        if (body.size() > 1)
            text = head + body;
        else
            message("Text highlighting failed!");
    }
    // Judged on the module's own text, before showPage adds the inserted links.
    viewableImage_ = HasViewableImage(text);
    showPage(wbTextmdl_, text, insert, true);
}

void ReaderWindow::viewModuleImages(const std::string& imageName) {
    const ModuleDirEntry* e = entryAt(position_);
    if (!e || e->textPos == format::kNoTextPos) return;
    const std::string text(handbook_.moduleText(static_cast<uint32_t>(e->moduleNo)));
    // Works from the stored text of the current module, so speed reading and highlighting do not
    // change which images are offered.
    auto images = viewer::viewableImages(
        text, settings_.bookImageFolder,
        [](const platform::NativePath& path) { return files::fileExists(path); });
    int index = 0;
    if (!imageName.empty()) {
        // With a name, -1 stands for not found, and the viewer then does not open at all. Without
        // one it starts at the first image. Names are compared without folders and without regard
        // to ASCII case.
        index = -1;
        const std::string_view wanted = plainFileName(imageName);
        for (size_t i = 0; i < images.size() && index < 0; ++i)
            if (platform::equalsIgnoringAsciiCase(plainFileName(images[i].first), wanted))
                index = static_cast<int>(i);
    }
    if (images.empty() || index < 0) return;
    // Takes over the image list, so the index must be settled before this line.
    GraphViewer viewer(std::move(images), index, this);
    viewer.saveImage = [this](const std::string& name, const std::string& target) {
        return saveImage(name, target);
    };
    if (hooks.runModal) hooks.runModal(viewer);
}

// Fills the footer template for the node `item` of a tab's tree. `item` must be a valid index,
// which showModule ensures through entryAt. Without a template file or nodes the footer is empty.
std::string ReaderWindow::buildFooterHtml(int tab, int item) {
    const platform::NativePath name = findFileNoCase(settings_.programFolder, "tmpl_footer.htm");
    if (name.empty()) return {};
    const auto& nodes = tab > 0 ? resultNodes_ : contentNodes_;
    if (nodes.empty()) return {};
    THtmlSpitTemplate t(settings_.programFolder / plainFileName(name.bytes()));
    if (!t.ok()) {
        // Said once for each book opened, not at every module; the footer stays empty.
        if (!footerRefused_) {
            footerRefused_ = true;
            message("The module footer cannot be shown: " + t.error(), 1);
        }
        return {};
    }
    // Counts rows of the tab's tree, not modules, so Previous and Next in a search tab step
    // through the hits. With hits in modules 4, 17 and 30 and `item` 1, they lead to 4 and 30, and
    // the module number shown is 18.
    auto titleAt = [&](int i) {
        return handbook_.directory()[nodes[i]->data(0, kModuleRole).toInt()].title;
    };
    const bool prev = item > 0;
    const bool next = item + 1 < static_cast<int>(nodes.size());
    t.AddToken("prevModule",
               "VQLink://" + (prev ? HtmlEncode(titleAt(item - 1)) : std::string()) + "/");
    t.AddToken("nextModule",
               "VQLink://" + (next ? HtmlEncode(titleAt(item + 1)) : std::string()) + "/");
    t.AddToken("Title", handbook_.title());
    t.AddToken("firstModule", titleAt(0));
    t.AddToken("lastModule", titleAt(static_cast<int>(nodes.size()) - 1));
    const int module = nodes[item]->data(0, kModuleRole).toInt();
    t.AddToken("modNumber", std::to_string(module + 1));
    t.AddToken("DocumentID", handbook_.documentId());
    t.AddToken("Author", handbook_.author());
    t.AddToken("Pubdate", openedWithoutLibrary_ ? std::string() : openPubDate_);
    // The template links files under the program folder: the page carries its bytes as they are.
    t.AddToken("SysPath", settings_.programFolder.bytes());
    t.AddStatusFlag("existPrevious", prev);
    t.AddStatusFlag("existNext", next);
    t.userName = GetNetworkUserName();
    return t.GetOutput();
}

// Makes the node current and visible without it counting as a click: with the tree's signals
// blocked, the handlers that would push history and show the module do not run. Positions outside
// the list are ignored.
void ReaderWindow::focusNode(BookPosition p) {
    const auto& nodes = p.tab > 0 ? resultNodes_ : contentNodes_;
    if (p.item < 0 || p.item >= static_cast<int>(nodes.size())) return;
    QTreeWidget* tree = p.tab > 0 ? vtSearch_ : vtContent_;
    const QSignalBlocker block(tree);
    tree->setCurrentItem(nodes[p.item]);
    tree->scrollToItem(nodes[p.item]);
}

// The counters raised here are what addSearchWordsToSpeedList later ranks the modules by. Base,
// level and ceiling come from the handbook's header, so they can differ from book to book.
void ReaderWindow::countVisit(int module) {
    const auto& h = handbook_.header();
    memory_.memory.visit(static_cast<uint32_t>(module), h.memoryVisitBase, h.memoryVisitLevel,
                         h.memoryCeiling);
}

void ReaderWindow::clickContentNode(int index) {
    if (busy_ || noBookOpen_) return;
    // The module already on show is not opened again, so it makes no history entry and no second
    // visit.
    if (position_.tab == 0 && index == position_.item && index >= 0) return;
    contentsClicked_ = true;
    if (index < 0 || index >= static_cast<int>(contentNodes_.size())) return;
    const uint8_t kind = handbook_.directory()[index].normalisedKind();
    if (kind < 1 || kind > 4) return;
    // The old position must be pushed, and the visit judged against it, before position_ is
    // overwritten. A new choice also ends the way forward.
    pushPositionIfNew(position_, false);
    history_.forward.clear();
    refreshItems();
    if (kind != 2 && position_.item != index) countVisit(index);
    position_ = {0, index};
    removeFromBackStack(position_);
    if (book_) book_->positions[0] = position_;
    // If a search tab was in front, the contents come forward. The bar's signal is blocked, so the
    // page is switched here instead of through selectTreeTab.
    if (tbcTrees_->currentIndex() != 0) {
        const QSignalBlocker block(tbcTrees_);
        tbcTrees_->setCurrentIndex(0);
        nbkContent_->setCurrentWidget(vtContent_);
    }
    focusNode(position_);
    showModule(position_);
}

void ReaderWindow::clickResultNode(int index) {
    if (busy_ || noBookOpen_) return;
    const int tab = currentTreeTab();
    // The index counts only while the result tree is in front, since it refers to the rows of the
    // current tab.
    if (tab == 0 || nbkContent_->currentWidget() != vtSearch_) return;
    if (position_.tab == tab && position_.item == index && index >= 0) return;
    if (index < 0 || index >= static_cast<int>(resultNodes_.size())) return;
    pushPositionIfNew(position_, false);
    history_.forward.clear();
    refreshItems();
    // The visit goes to the module behind the row, not to the row number: row 2 may be module 41.
    if (position_.item != index) countVisit(resultNodes_[index]->data(0, kModuleRole).toInt());
    position_ = {static_cast<uint8_t>(tab), index};
    if (book_) book_->positions[tab] = position_;
    focusNode(position_);
    showModule(position_);
}

// All search tabs share one tree, which is refilled for the tab asked for, so earlier pointers in
// resultNodes_ are dead after the call. For tab 0 or an unknown tab the tree is left empty and the
// page is not switched.
void ReaderWindow::buildResultTree(int tab) {
    const QSignalBlocker block(vtSearch_);
    vtSearch_->clear();
    resultNodes_.clear();
    if (!book_ || tab <= 0 || tab > book_->tabCount) return;
    const auto& list = book_->resultLists[tab];
    // The stored count and the list's length can differ; the smaller one keeps the loop inside the
    // list.
    const int count = std::min<int>(book_->resultCounts[tab], static_cast<int>(list.size()));
    for (int i = 0; i < count; ++i) {
        const int module = list[i];
        // A module the book does not have is left out without a gap, because the row number is the
        // number of nodes kept so far. In a book of 100 modules the list 7, 9000, 12 gives row 0
        // for 7 and row 1 for 12.
        if (module >= static_cast<int>(handbook_.directory().size())) continue;
        auto* item = new QTreeWidgetItem;
        item->setText(0, fromCp1252(handbook_.directory()[module].title));
        item->setData(0, kModuleRole, module);
        item->setData(0, kIndexRole, static_cast<int>(resultNodes_.size()));
        vtSearch_->addTopLevelItem(item);
        resultNodes_.push_back(item);
    }
    nbkContent_->setCurrentWidget(vtSearch_);
    updateNodeIcons();
}

// Sets the mode and its buttons without redrawing the module. `mode` must be 0 to 2, since it
// picks a button. Only normal reading clears the message here; the other two have theirs set by
// showSpeedRead.
void ReaderWindow::applyReadingMode(int mode) {
    readingMode_ = mode;
    item(ReaderItem::NormalRead)->setChecked(mode == 0);
    item(ReaderItem::SpeedRead)->setChecked(mode == 1);
    item(ReaderItem::SuperRead)->setChecked(mode == 2);
    modeButtons_[mode]->setChecked(true);
    if (mode == 0) labelAp_->clear();
}

void ReaderWindow::setReadingMode(int mode) {
    if (mode < 0 || mode > 2) return;
    applyReadingMode(mode);
    const ModuleDirEntry* e = entryAt(position_);
    if (!e) return;
    const uint8_t kind = e->normalisedKind();
    // Only kinds 1 and 3 are drawn again at once; for the others the page on the screen stays.
    if (kind == 1 || kind == 3) showModule(position_);
}

QString ReaderWindow::readingModeMessage() const {
    // The label also serves for other text, so it counts as a reading-mode message only in modes 1
    // and 2.
    return readingMode_ > 0 ? labelAp_->text() : QString();
}

void ReaderWindow::showSpeedRead(const ModuleDirEntry& e, const std::string& insert, int mode,
                                 int tab) {
    std::string text(handbook_.moduleText(static_cast<uint32_t>(e.moduleNo)));
    // Search words are highlighted in speed read only, not in super speed read, and before the
    // text is reduced.
    if (mode == 1 && tab > 0 && book_ && book_->searchOptions[tab]) {
        THighlight h;
        h.highlightAll = item(ReaderItem::HighlightAll)->isChecked();
        std::string head, body;
        SplitHtmlHead(text, head, body);
        h.HighlightText(*book_->searchOptions[tab], body);
        if (body.size() > 1)
            text = head + body;
        else
            message("Text highlighting failed");
    }
    std::string plain = text;
    StripHtmlTags(plain);
    // Both lengths are taken without tags, so the percentage is about the text the reader sees and
    // the highlighting marks do not distort it.
    const size_t before = plain.size();
    if (item(ReaderItem::UseSearchWords)->isChecked() && tab > 0) {
        // The words of the last call are cut off before new ones join; otherwise the words of
        // every module and tab shown would pile up.
        CutSpeedReadWords(speedWords_);
        addSearchWordsToSpeedList(tab);
    }
    ReduceForSpeedRead(speedWords_, mode, text);
    plain = text;
    StripHtmlTags(plain);
    const int reduced = speedReadReduction(before, plain.size());
    const QString msg =
        QStringLiteral("%1 enabled (Reduced by %2%)")
            .arg(mode == 1 ? QStringLiteral("Speed-read") : QStringLiteral("Super Speed-read"))
            .arg(reduced);
    viewableImage_ = HasViewableImage(text);
    showPage(wbTextmdl_, text, insert, true);
    labelAp_->setStyleSheet(QStringLiteral("color:#0000FF; font-weight:bold"));
    labelAp_->setText(msg);
}

// Appends the words of the tab's search, then longer words from the titles of up to three of the
// most visited modules. Cutting the list first is left to the caller.
void ReaderWindow::addSearchWordsToSpeedList(int tab) {
    if (!book_ || tab <= 0 || !book_->searchOptions[tab]) return;
    // Starts at 1, so it runs one ahead of the words added: the 500th word brings it to 501, which
    // is over the limit.
    int counter = 1;
    for (const WordList& list : book_->searchOptions[tab]->phrases) {
        for (const WordNode& node : list) {
            speedWords_.push_back(node.word);
            if (++counter > 500) break;
        }
    }
    // With 499 or more search words already in, the titles add nothing.
    if (counter >= 500) return;
    const auto& counters = memory_.memory.counters();
    const std::vector<uint16_t> ranking = memory_.memory.ranking(handbook_.rankedCount());
    for (size_t r = 0; r < ranking.size() && r < 3; ++r) {
        // A ranked module that was never visited ends the walk altogether, so a book without
        // visits adds no title words.
        const uint16_t module = ranking[r];
        if (module >= counters.size() || counters[module] == 0 ||
            module >= handbook_.directory().size())
            break;
        const std::string& title = handbook_.directory()[module].title;
        // The title is split into runs of ASCII letters and digits, and other characters separate
        // them. "Engine Start-up Checks" gives Engine, Start, up and Checks; "up" is dropped for
        // having no more than four characters, and the other three join.
        std::vector<std::string> runs;
        for (size_t i = 0; i < title.size();) {
            auto alnum = [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            };
            if (!alnum(title[i])) {
                ++i;
                continue;
            }
            const size_t start = i;
            while (i < title.size() && alnum(title[i])) ++i;
            runs.push_back(title.substr(start, i - start));
        }
        bool full = false;
        // Stops before the last run, which is handled below. Written as k + 1 so that a title
        // without runs does not wrap below zero.
        for (size_t k = 0; k + 1 < runs.size() && !full; ++k) {
            if (runs[k].size() <= 4) continue;
            speedWords_.push_back(runs[k]);
            full = ++counter > 500;
        }
        // The title's last word joins without being counted.
        if (!full && !runs.empty() && runs.back().size() > 4) speedWords_.push_back(runs.back());
    }
}

void ReaderWindow::useSearchWordsToggled() {
    // Switching off takes the search words out at once. Switching on adds nothing here:
    // showSpeedRead does that when the module is drawn again below.
    if (!item(ReaderItem::UseSearchWords)->isChecked()) CutSpeedReadWords(speedWords_);
    const ModuleDirEntry* e = entryAt(position_);
    if (!e) return;
    const uint8_t kind = e->normalisedKind();
    if (kind == 1 || kind == 3) showModule(position_);
}

bool ReaderWindow::saveImage(const std::string& imageName, const std::string& target) {
    const GraphEntry* entry = hasGraphs_ ? graphs_.find(imageName) : nullptr;
    std::string error;
    // An unknown image stops before any file is written. The message then names the image, since
    // there is no error text from the file system to show.
    if (!entry || !files::writeFile(platform::NativePath(target), graphs_.data(*entry), &error)) {
        message("The image could not be saved.\r\r" + (error.empty() ? imageName : error), 1);
        return false;
    }
    return true;
}

// Moves the position from a search hit to the same module in the contents tree. The module is
// already on show, so it is neither drawn again nor counted as a visit, and the back history stays
// as it is.
void ReaderWindow::showLocationInBook() {
    QTreeWidgetItem* item = vtSearch_->currentItem();
    if (!item || noBookOpen_) return;
    // The module number serves as the item, because in the contents tree the two are the same.
    position_ = {0, item->data(0, kModuleRole).toInt()};
    // The node is made current before the contents page shows: a tree without a current node
    // makes its first node current when it takes the focus, and that must not count as a
    // click on the book's first module.
    focusNode(position_);
    const QSignalBlocker block(tbcTrees_);
    // Kept until the end of the method, so that taking the focus below is covered as well.
    const QSignalBlocker blockContents(vtContent_);
    tbcTrees_->setCurrentIndex(0);
    nbkContent_->setCurrentWidget(vtContent_);
    vtContent_->setFocus();
}

} // namespace reader
