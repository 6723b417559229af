// The library page of the reader's main window: the list of books with its columns, the
// summary of the selected book, sorting, type-ahead and the library search with its tabs.
#include "controls/qt/ProgressDialogs.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "reader/PageAssembly.h"
#include "reader/qt/ClickHeader.h"
#include "reader/qt/HtmlView.h"
#include "reader/qt/ReaderDialogs.h"
#include "reader/qt/ReaderWindow.h"

#include "reader/Highlight.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace reader {

using platform::fromCp1252;

// The rows of the library list: one per shown row, six columns.
class LibraryModel : public QAbstractTableModel {
public:
    // The model keeps references, not copies: library_ and currentSearch_ of the window must
    // outlive it, and after a change to the list the caller has to call refresh.
    LibraryModel(const LibraryList& list, const TQIRNOptions& search, QObject* parent)
        : QAbstractTableModel(parent), list_(list), search_(search) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : list_.shownCount;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 6;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The list can shrink before the view hears of it, for example after a search, so a row
        // past shownCount gives an empty value instead of an access outside the list.
        if (role != Qt::DisplayRole || index.row() >= list_.shownCount) return {};
        const LibraryRecord& r = list_.row(index.row());
        switch (index.column()) {
        case 0:
            return fromCp1252(r.title);
        case 1:
            return fromCp1252(r.author);
        case 2:
            return fromCp1252(r.subject);
        case 3:
            return fromCp1252(r.documentId);
        case 4:
            return fromCp1252(r.dateText);
        default:
            // Scores are stored per record, not per row, so the shown row is first turned into a
            // record number through rowOrder. The other columns get their record from row().
            return fromCp1252(
                commentText(r, list_.scores[list_.rowOrder[index.row()]], search_.phraseCount));
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* const names[] = {"Title",       "Author", "Subject",
                                            "Document ID", "Date",   "Comment"};
        // The built-in names serve until displayColumns has filled captions; from then on captions
        // must hold all six, since it is indexed without a further check.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
            return captions.empty() ? QString::fromLatin1(names[section]) : captions[section];
        return {};
    }
    // A full reset also makes the view forget its current row, so callers that want a selection
    // have to set it again afterwards.
    void refresh() {
        beginResetModel();
        endResetModel();
    }
    std::vector<QString> captions;

private:
    const LibraryList& list_;
    const TQIRNOptions& search_;
};

namespace {

// Draws a cell's text cut at its end with "..." when it does not fit.
class FitTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Shortens the text one character at a time until it fits together with the dots in the cell's
    // width less 4 pixels. If no more than one character would remain, only "..." is drawn.
    // Eliding is then switched off, or Qt could cut the shortened text a second time.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        QString text = option->text.trimmed();
        const int w = option->rect.width() - 4;
        const QFontMetrics fm(option->font);
        if (fm.horizontalAdvance(text) > w) {
            while (text.size() > 1 && fm.horizontalAdvance(text + QStringLiteral("...")) > w)
                text.chop(1);
            text = text.size() < 2 ? QStringLiteral("...") : text + QStringLiteral("...");
        }
        option->text = text;
        option->textElideMode = Qt::ElideNone;
    }
};

} // namespace

void ReaderWindow::buildLibraryPage() {
    mainPage_ = new QWidget;
    mainPage_->setObjectName(QStringLiteral("mainpage"));
    auto* layout = new QVBoxLayout(mainPage_);
    layout->setContentsMargins(0, 0, 0, 0);
    tbcBookList_ = new QTabBar;
    tbcBookList_->setObjectName(QStringLiteral("Tbcbooklist"));
    tbcBookList_->addTab(QStringLiteral("Book &List"));
    tbcBookList_->setExpanding(false);
    tbcBookList_->setStyleSheet(QStringLiteral("QTabBar::tab:selected{background:yellow}"));
    tbcBookList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbcBookList_, &QTabBar::currentChanged, this, [this](int tab) {
        // The tab bar can report a tab for which no record exists yet, so the index is checked
        // against libraryTabs_ before selectLibraryTab uses it.
        if (tab >= 0 && tab < static_cast<int>(libraryTabs_.size())) selectLibraryTab(tab);
    });
    connect(tbcBookList_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& p) {
        const int tab = tbcBookList_->tabAt(p);
        if (tab < 0) return;
        // The tab under the mouse is made current first, because closeLibraryTab closes the
        // current tab. The book list itself, tab 0, cannot be closed.
        tbcBookList_->setCurrentIndex(tab);
        QMenu menu;
        QAction* close = menu.addAction(QStringLiteral("Close tab"));
        close->setEnabled(tab > 0);
        if (menu.exec(tbcBookList_->mapToGlobal(p + QPoint(0, 8))) == close) closeLibraryTab();
    });
    layout->addWidget(tbcBookList_);
    splitterSummary_ = new QSplitter(Qt::Vertical);
    libraryView_ = new QTreeView;
    libraryView_->setObjectName(QStringLiteral("NewVlbbookinfo"));
    libraryModel_ = new LibraryModel(library_, currentSearch_, this);
    libraryView_->setModel(libraryModel_);
    libraryView_->setRootIsDecorated(false);
    libraryView_->setUniformRowHeights(true);
    // The columns share the list's width: rows are never scrolled sideways.
    libraryView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not take ownership of a delegate; the parent passed here deletes it with the
    // view.
    libraryView_->setItemDelegate(new FitTextDelegate(libraryView_));
    libraryView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    libraryView_->setSelectionMode(QAbstractItemView::SingleSelection);
    libraryView_->setContextMenuPolicy(Qt::CustomContextMenu);
    hdBookInfo_ = new ClickHeader(libraryView_);
    hdBookInfo_->setObjectName(QStringLiteral("hdBookInfo"));
    hdBookInfo_->setContextMenuPolicy(Qt::CustomContextMenu);
    libraryView_->setHeader(hdBookInfo_);
    connect(hdBookInfo_, &ClickHeader::headerClicked, this, [this](int x) {
        // A press near a section's edge gives -1, so dragging an edge to size a column does not
        // sort the list. Otherwise the column number serves directly as the sort kind.
        const int section = hdBookInfo_->sectionForClick(x);
        if (section >= 0) sortLibrary(static_cast<uint8_t>(section));
    });
    // The header may have held the new size back (an edge past the right edge): the column
    // takes the size the section has.
    connect(hdBookInfo_, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        // A hidden section has size 0. Skipping it keeps the column's last real width, which is
        // needed when the column is shown again or saved.
        const int size = hdBookInfo_->sectionSize(logical);
        if (logical >= 0 && logical < static_cast<int>(columns_.size()) && size > 0)
            columns_[logical].width = size;
    });
    // The cursor's global position is used instead of the point in the signal, which is relative
    // to either the header or the list, so one function serves both.
    auto popup = [this](const QPoint&) { columnMenu_->exec(QCursor::pos()); };
    connect(hdBookInfo_, &QWidget::customContextMenuRequested, this, popup);
    connect(libraryView_, &QWidget::customContextMenuRequested, this, popup);
    connect(libraryView_, &QAbstractItemView::doubleClicked, this, [this] { openSelectedBook(); });
    libraryView_->installEventFilter(this);
    splitterSummary_->addWidget(libraryView_);
    wbSummary_ = new HtmlView;
    wbSummary_->setObjectName(QStringLiteral("wbSummary"));
    connect(wbSummary_, &HtmlView::linkClicked, this,
            [this](const QString& href) { openExternal(platform::toCp1252(href)); });
    splitterSummary_->addWidget(wbSummary_);
    splitterSummary_->setChildrenCollapsible(false);
    libraryView_->setMinimumHeight(100);
    layout->addWidget(splitterSummary_, 1);
    notebook_->addWidget(mainPage_);
    // Connected after setModel, because setting a model gives the view a new selection model and a
    // connection to the earlier one would be lost.
    connect(libraryView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showLibrarySummary(); });
    columns_ = defaultLibraryColumns(800);
}

int ReaderWindow::libraryTabCount() const {
    return tbcBookList_->count();
}
int ReaderWindow::currentLibraryTab() const {
    return tbcBookList_->currentIndex();
}
bool ReaderWindow::libraryPageShown() const {
    return notebook_->currentWidget() == mainPage_;
}

// The row in the shown order, not a record number; -1 when nothing is selected, which is also the
// state after each model refresh.
int ReaderWindow::selectedLibraryRow() const {
    const QModelIndex i = libraryView_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Changing the current row also fires currentRowChanged and so loads the summary. Rows outside the
// shown part are ignored, which makes a call with row 0 on an empty list harmless.
void ReaderWindow::selectLibraryRow(int row) {
    if (row < 0 || row >= library_.shownCount) return;
    libraryView_->setCurrentIndex(libraryModel_->index(row, 0));
}

// Scans the folders and decides how the reader starts: no book sets noBooks_, a single book is set
// to open directly without the list, and two or more bring up the library page sorted by title.
void ReaderWindow::buildLibraryList() {
    const LibraryScan scan = ScanLibraryFolders(settings_.bookFolders);
    for (const auto& m : scan.messages) message(m);
    library_.reset(scan.records);
    libraryModel_->refresh();
    if (scan.records.empty()) {
        noBooks_ = true;
    } else if (scan.records.size() == 1) {
        settings_.bookToOpen = scan.records[0].fileName;
        settings_.bookOnlyMode = true;
    } else {
        notebook_->setCurrentWidget(mainPage_);
        sortLibrary(SortTitle);
        libraryTabs_.clear();
        LibraryTabRecord first;
        // Taken after the sort, so the record of tab 0 holds the complete list in title order.
        // restoreTab later brings the list back from this copy.
        first.rowOrder = library_.rowOrder;
        first.scores = library_.scores;
        first.shownCount = library_.shownCount;
        libraryTabs_.push_back(first);
    }
}

void ReaderWindow::rebuildLibrary() {
    // After an update installed packages: the books it brought show at once. An open book is
    // closed first, as Close Book does without asking: its visit counts are written now, and the
    // library that comes back has no book loaded behind it. The library is the home page from
    // now on, also for a reader that was started on one book.
    closeBook();
    settings_.bookOnlyMode = false;
    openedWithoutLibrary_ = false;
    // Unlike buildLibraryList, this shows the list whatever the number of books, even for one or
    // none.
    const LibraryScan scan = ScanLibraryFolders(settings_.bookFolders);
    for (const auto& m : scan.messages) message(m);
    library_.reset(scan.records);
    libraryModel_->refresh();
    // Searches over the old list no longer fit it: only the book list stays.
    const QSignalBlocker quiet(tbcBookList_);
    while (tbcBookList_->count() > 1) tbcBookList_->removeTab(tbcBookList_->count() - 1);
    tbcBookList_->setCurrentIndex(0);
    notebook_->setCurrentWidget(mainPage_);
    // The refresh above cleared the selection, so this sort also selects the first row. It has to
    // run before the new record of tab 0 copies the order.
    sortLibrary(SortTitle);
    libraryTabs_.clear();
    LibraryTabRecord first;
    first.rowOrder = library_.rowOrder;
    first.scores = library_.scores;
    first.shownCount = library_.shownCount;
    libraryTabs_.push_back(first);
    libraryView_->setEnabled(true);
    mainPageChange();
}

// Starts from the default columns and replaces each one that has a readable registry value,
// "Column1" to "Column6". A missing or undecodable value leaves that column at its default.
void ReaderWindow::loadLibraryColumns() {
    columns_ = defaultLibraryColumns(std::max(libraryView_->viewport()->width(), 600));
    auto& reg = platform::registry();
    const std::string k = std::string(kReaderKey) + "\\LibForm";
    for (int c = 0; c < 6; ++c) {
        if (auto v =
                reg.readBinary(platform::Hive::CurrentUser, k, "Column" + std::to_string(c + 1))) {
            LibraryColumn col;
            if (decodeLibraryColumn(*v, col)) columns_[c] = col;
        }
    }
    // savedWidth is the width toggleColumn gives back to a hidden column, so it starts out equal
    // to the loaded width.
    for (auto& col : columns_) col.savedWidth = col.width;
    // Without a registry key nothing was saved before, and the columns are shared out by
    // percentage; otherwise the loaded widths are shown as they are.
    if (!reg.keyExists(platform::Hive::CurrentUser, k))
        fitLibraryColumns();
    else
        displayColumns();
}

void ReaderWindow::saveLibraryColumns() {
    auto& reg = platform::registry();
    platform::RegistryBatch batch(reg);
    const std::string k = std::string(kReaderKey) + "\\LibForm";
    for (int c = 0; c < 6; ++c) {
        // A visible column is saved with its size on screen. A hidden one has no size there, so
        // the width it had before it was hidden is written.
        if (columns_[c].visible) columns_[c].width = hdBookInfo_->sectionSize(c);
        reg.writeBinary(platform::Hive::CurrentUser, k, "Column" + std::to_string(c + 1),
                        encodeLibraryColumn(columns_[c]));
    }
}

// Brings the header, captions and menu check marks in line with columns_. The first six actions of
// columnMenu_ must stand in column order, since they are addressed by column number.
void ReaderWindow::displayColumns() {
    libraryModel_->captions.clear();
    for (const auto& c : columns_) libraryModel_->captions.push_back(fromCp1252(c.caption));
    const auto acts = columnMenu_->actions();
    int lastVisible = -1;
    for (int c = 0; c < 6; ++c)
        if (columns_[c].visible) lastVisible = c;
    for (int c = 0; c < 6; ++c) {
        hdBookInfo_->setSectionHidden(c, !columns_[c].visible);
        // The last visible column gets no size of its own because it fills the rest of the header.
        // The others are at least 10 pixels wide, so that their edge can still be grasped.
        if (columns_[c].visible && c != lastVisible)
            hdBookInfo_->resizeSection(c, std::max(columns_[c].width, 10));
        acts[c]->setChecked(columns_[c].visible);
    }
    hdBookInfo_->keepSectionsInView();
    // keepSectionsInView may have narrowed the sections, so the real sizes are read back;
    // otherwise columns_ would hold widths that are not on screen.
    for (int c = 0; c < 6; ++c)
        if (columns_[c].visible && c != lastVisible)
            columns_[c].width = hdBookInfo_->sectionSize(c);
    refreshItems();
    libraryModel_->refresh();
}

// Hides or shows a column and scales the others so that the total stays about the same. In a
// header 1000 wide, hiding a column of 200 multiplies the others by 1000/800, so 400 becomes 500;
// showing it again multiplies them by 800/1000, and 500 becomes 400.
void ReaderWindow::toggleColumn(int c) {
    int visible = 0;
    for (const auto& col : columns_) visible += col.visible ? 1 : 0;
    // The sizes on screen are taken first, as the scaling below must start from what the user
    // sees, including the last column's filled width.
    for (int i = 0; i < 6; ++i)
        if (columns_[i].visible) columns_[i].width = hdBookInfo_->sectionSize(i);
    const double W = std::max(hdBookInfo_->width(), 1);
    if (columns_[c].visible) {
        // The last visible column stays. displayColumns sets its menu check mark again, which the
        // click has just removed.
        if (visible <= 1) {
            displayColumns();
            return;
        }
        const int f = columns_[c].width;
        columns_[c].savedWidth = f;
        // Cleared before the loop so that the hidden column is not scaled itself and keeps its
        // width. When a column is shown, the flag is set after the loop for the same reason.
        columns_[c].visible = false;
        for (auto& col : columns_)
            if (col.visible)
                col.width = static_cast<int>(std::nearbyint(col.width * W / std::max(W - f, 1.0)));
    } else {
        const int a = columns_[c].savedWidth > 0 ? columns_[c].savedWidth : 100;
        for (auto& col : columns_)
            if (col.visible) col.width = static_cast<int>(std::nearbyint(col.width * (W - a) / W));
        columns_[c].width = a;
        columns_[c].visible = true;
    }
    displayColumns();
    libraryView_->setFocus();
}

// Sorts the shown rows and keeps the same book selected although its row changes. Sorting by score
// is refused on the book list, which has no search behind it.
void ReaderWindow::sortLibrary(uint8_t kind) {
    const int tab = currentLibraryTab();
    if (kind == SortScore && tab <= 0) return;
    // The kind is kept with the tab, so that restoreTab can bring back the same order when the
    // user returns to it.
    if (tab >= 0 && tab < static_cast<int>(libraryTabs_.size())) libraryTabs_[tab].sortKind = kind;
    for (int c = 0; c < kSortItemCount; ++c) item(kSortItems[c])->setChecked(c == kind);
    const int row = selectedLibraryRow();
    // The record number is remembered because the row number means another book after the sort. If
    // nothing was selected, the first row is chosen at the end.
    const int record = row >= 0 ? library_.rowOrder[row] : -1;
    library_.sort(kind);
    libraryModel_->refresh();
    for (int r = 0; r < library_.shownCount; ++r)
        if (library_.rowOrder[r] == record) selectLibraryRow(r);
    if (record < 0) selectLibraryRow(0);
    libraryView_->setFocus();
}

// Shows the summary of the selected book. With no row, no summary position, a failed read or an
// empty summary, the page for "no summary" stays in place.
void ReaderWindow::showLibrarySummary() {
    const int row = selectedLibraryRow();
    std::string page = kNoSummaryPage;
    if (row >= 0 && library_.row(row).summaryPos > 0) {
        // Only the header and the summary: the rest of the book is not needed here.
        HandbookHeader header;
        std::string summary;
        if (readHandbookSummary(platform::NativePath(library_.row(row).fileName), header,
                                summary) &&
            !summary.empty()) {
            if (currentLibraryTab() > 0) {
                // On a search tab the found words are marked. The phrase lists are built in a
                // copy, so summarySearch_ itself is not changed.
                TQIRNOptions o = summarySearch_;
                qirn_.BuildPhraseLists(o);
                std::string head, body;
                // Only the body is highlighted; a search word that also occurs in the head, such
                // as in a style or title, must not receive markup there.
                SplitHtmlHead(summary, head, body);
                THighlight h;
                h.highlightAll = item(ReaderItem::HighlightAll)->isChecked();
                h.HighlightText(o, body);
                if (body.size() > 1) summary = head + body;
            }
            page = summaryWithHeading(summary, library_.row(row).title);
        }
    }
    showPage(wbSummary_, page, {}, false);
}

void ReaderWindow::openSelectedBook() {
    const int row = selectedLibraryRow();
    if (row < 0 || !libraryPageShown()) return;
    const LibraryRecord& r = library_.row(row);
    settings_.bookToOpen = r.fileName;
    openPubDate_ = r.dateText;
    // These fields describe where the opening came from and must be set before openBook runs.
    // openedFromLibraryTab_ holds only for the duration of that call and is cleared right after
    // it.
    libraryTabAtOpen_ = currentLibraryTab();
    openedFromLibraryTab_ = libraryTabAtOpen_ > 0;
    position_ = {};
    openedWithoutLibrary_ = false;
    openBook(platform::NativePath(r.fileName));
    openedFromLibraryTab_ = false;
}

// Prepares options for a new search from the last search and the start-up text. With a book on
// display and one of its search tabs current, the stored options of that tab replace everything
// set before, including the text.
void ReaderWindow::initSearchOptions(TQIRNOptions& options) {
    if (&options != &currentSearch_) {
        options = currentSearch_;
        options.searchText = settings_.startupSearchText;
    } else {
        options.searchText = settings_.startupSearchText;
    }
    if (!settings_.fuzzyPossible) options.fuzzy = false;
    if (!libraryPageShown() && book_) {
        const int tab = currentTreeTab();
        if (tab > 0 && book_->searchOptions[tab]) options = *book_->searchOptions[tab];
    }
    // Results and phrases of the copied search must not leak into the new one; librarySearch
    // builds the phrase lists again from the text.
    options.resultSet.clear();
    options.clearPhrases();
}

// Searches the books shown in the current tab, so a search made from a result tab narrows that
// result. The options are passed by value because the text and phrase lists are altered here.
void ReaderWindow::librarySearch(TQIRNOptions options) {
    // Pending messages are handled during the search, so a second search could be started from
    // within the first; busy_ turns it away.
    if (busy_) return;
    busy_ = true;
    if (!settings_.startupSearchText.empty()) options.searchText = settings_.startupSearchText;
    std::replace(options.searchText.begin(), options.searchText.end(), '/', ',');
    qirn_.BuildPhraseLists(options);
    ScanProgress* progress = qirn_.progress;
    // The engine's own progress display is detached while the processing window reports by book,
    // and is put back after the window closes.
    qirn_.progress = nullptr;
    int matches = 0;
    const int shown = library_.shownCount;
    // Clears the scores of the previous search, so that books not reached after a cancel count as
    // having no match.
    std::fill(library_.scores.begin(), library_.scores.end(), 0);
    // The books are searched one by one inside the processing window; Cancel stops before the
    // next book and keeps the matches found so far.
    korva::TProcessingDialog dialog;
    dialog.setOnStartProcessing([&] {
        for (int j = 0; j < shown && !dialog.Canceled(); ++j) {
            dialog.setStatusMessage(
                QStringLiteral("Searching book %1 (out of %2 books)").arg(j).arg(shown));
            dialog.setProgress(j);
            if (hooks.librarySearchStep) hooks.librarySearchStep(j);
            // Gives the window a chance to receive the click on Cancel, which is why the state is
            // tested once more before the next book is read.
            korva::processPendingMessages();
            if (dialog.Canceled()) break;
            std::string msg;
            const uint16_t score = SearchLibraryBook(platform::NativePath(library_.row(j).fileName),
                                                     qirn_, options, msg);
            if (!msg.empty()) message(msg, 1);
            library_.scores[library_.rowOrder[j]] = score;
            if (score > 0) {
                // Matches are gathered at the front. Since matches never exceeds j, the swap moves
                // only rows already searched: with A, B, C and matches in B and C, the order
                // becomes B, A, C and then B, C, A. The score is stored before the swap, while
                // rowOrder[j] still names this book.
                std::swap(library_.rowOrder[matches], library_.rowOrder[j]);
                ++matches;
            }
        }
    });
    dialog.Execute(std::max(shown, 1), 0, true);
    qirn_.progress = progress;
    // The Comment column reads its phrase count from currentSearch_, so this must be set before
    // the model is refreshed with the new scores.
    currentSearch_ = options;
    options.resultSet.clear();
    busy_ = false;
    if (matches == 0) {
        // The list keeps the rows of its tab.
        restoreTab(currentLibraryTab());
        message("No books were found containing '" + settings_.startupSearchText +
                (settings_.startupSearchText.empty() ? options.searchText : std::string()) + "'");
        return;
    }
    const int tab = currentLibraryTab();
    // A new search replaces all tabs to the right of the current one: started from tab 1 of 0 to
    // 3, it drops 3 and then 2. The record and the tab go together, so that both lists keep the
    // same numbering.
    while (tbcBookList_->count() > tab + 1) {
        libraryTabs_.pop_back();
        tbcBookList_->removeTab(tbcBookList_->count() - 1);
    }
    // The selection of the tab being left is saved while the view still shows that tab's rows.
    saveOldIndex();
    // The matches occupy the first places after the swaps, so lowering the count hides the other
    // books without removing their records.
    library_.shownCount = matches;
    library_.sort(SortScore);
    LibraryTabRecord rec;
    rec.rowOrder = library_.rowOrder;
    rec.scores = library_.scores;
    rec.shownCount = matches;
    rec.searchText = options.searchText;
    rec.fuzzy = options.fuzzy;
    rec.condition = options.condition;
    rec.sortKind = SortScore;
    libraryTabs_.push_back(rec);
    summarySearch_ = options;
    // The count before adding is the new tab's index and also its number in the caption: with only
    // the book list present, the first search becomes "Search 1" at index 1.
    const int newTab = tbcBookList_->count();
    // With signals on, the change of tab would run selectLibraryTab, which restores the list from
    // the record. The needed steps are done directly here instead, among them setting
    // lastLibraryTab_.
    const QSignalBlocker block(tbcBookList_);
    tbcBookList_->addTab(QStringLiteral("Search &%1").arg(newTab));
    tbcBookList_->setCurrentIndex(newTab);
    lastLibraryTab_ = newTab;
    libraryModel_->refresh();
    notebook_->setCurrentWidget(mainPage_);
    selectLibraryRow(0);
    mainPageChange();
    libraryView_->setFocus();
}

void ReaderWindow::saveOldIndex() {
    const int tab = currentLibraryTab();
    if (tab < 0 || tab >= static_cast<int>(libraryTabs_.size())) return;
    libraryTabs_[tab].selectedRow = std::max(selectedLibraryRow(), 0);
}

// Brings back a tab's list from its record. The sort comes before the selection because
// selectedRow counts rows in the sorted order, which may differ from the order stored in rowOrder.
void ReaderWindow::restoreTab(int tab) {
    if (tab < 0 || tab >= static_cast<int>(libraryTabs_.size())) return;
    const LibraryTabRecord& r = libraryTabs_[tab];
    library_.rowOrder = r.rowOrder;
    library_.scores = r.scores;
    library_.shownCount = r.shownCount;
    summarySearch_.searchText = r.searchText;
    summarySearch_.fuzzy = r.fuzzy;
    summarySearch_.condition = r.condition;
    library_.sort(r.sortKind);
    libraryModel_->refresh();
    selectLibraryRow(r.selectedRow);
}

void ReaderWindow::selectLibraryTab(int tab) {
    // The record of the tab being left keeps its selection.
    if (lastLibraryTab_ >= 0 && lastLibraryTab_ < static_cast<int>(libraryTabs_.size()) &&
        lastLibraryTab_ != tab)
        libraryTabs_[lastLibraryTab_].selectedRow = std::max(selectedLibraryRow(), 0);
    // The tab bar has already moved when it reports a change, so currentLibraryTab cannot tell
    // which tab was left; lastLibraryTab_ remembers it. The old selection is saved above, before
    // restoreTab replaces the rows.
    lastLibraryTab_ = tab;
    restoreTab(tab);
    // The start-up text follows the tab: a search tab brings back its own text, and the book list
    // clears it. The tab must have a record, as its text is read without a check.
    settings_.startupSearchText = tab > 0 ? libraryTabs_[tab].searchText : std::string();
    mainPageChange();
    libraryView_->setFocus();
}

void ReaderWindow::closeLibraryTab() {
    const int tab = currentLibraryTab();
    if (tab <= 0) return;
    libraryTabs_.erase(libraryTabs_.begin() + tab);
    // Removing the current tab would report a change and run selectLibraryTab in the middle of the
    // work; the call at the end does it once, for the tab to the left.
    const QSignalBlocker block(tbcBookList_);
    tbcBookList_->removeTab(tab);
    tbcBookList_->setCurrentIndex(tab - 1);
    // The closed tab's selection must not be saved: after tab 1 of 0 to 2 is erased, index 1
    // belongs to the record of the former tab 2 and would get the wrong row.
    lastLibraryTab_ = -1;
    selectLibraryTab(tab - 1);
}

// Collects typed letters into a prefix and selects the first title that begins with it, ignoring
// the case of ASCII letters: "s" and then "e" looks for "SE". Any sort other than by title ignores
// the keys.
void ReaderWindow::libraryKeyPress(const QString& text) {
    if (library_.sortKind != SortTitle) return;
    typeAhead_ += platform::toAsciiUpper(platform::toCp1252(text));
    for (int r = 0; r < library_.shownCount; ++r) {
        if (platform::toAsciiUpper(library_.row(r).title.substr(0, typeAhead_.size())) ==
            typeAhead_) {
            selectLibraryRow(r);
            return;
        }
    }
    // No title fits, so the prefix is dropped together with the last letter, and the next key
    // begins a new one.
    typeAhead_.clear();
}

// Brings labels, buttons and summary in line with the current tab. Back and Forward lose their
// shortcuts while the library is shown.
void ReaderWindow::mainPageChange() {
    forwardHeldOff_ = false;
    refreshItems();
    item(ReaderItem::BackButton)->setShortcuts({});
    item(ReaderItem::ForwardButton)->setShortcuts({});
    if (currentLibraryTab() <= 0) {
        labelAp_->setText(QStringLiteral("[Es] - Expert System."));
        lblSrchResults_->setText(QStringLiteral("Veltrum Books: %1").arg(library_.shownCount));
    } else {
        labelAp_->setText(QStringLiteral("[Es] - Expert System, [Ap] - More Applicable."));
        lblSrchResults_->setText(
            QStringLiteral("Search Results: %1 books found").arg(library_.shownCount));
    }
    labelAp_->setStyleSheet(QStringLiteral("color:black"));
    // Lets the new texts be painted before the summary is read from the book's file.
    QApplication::processEvents();
    showLibrarySummary();
}

void ReaderWindow::fitLibraryColumns() {
    // The columns share the list's width: Title 40 %, Author 15 %, Subject 20 %, Document ID
    // 10 %, Date 5 % and Comment 10 %.
    const int w = libraryView_->viewport()->width();
    if (w <= 0) return;
    const int pct[] = {40, 15, 20, 10, 5, 10};
    // Integer division rounds down: a width of 805 gives 322, 120, 161, 80, 40 and 80, together
    // 803. The missing 2 pixels go to the last visible column, which fills the rest.
    for (int c = 0; c < 6; ++c) columns_[c].width = columns_[c].savedWidth = w * pct[c] / 100;
    displayColumns();
}

} // namespace reader
