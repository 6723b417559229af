// Searching in the open book, the search tabs, Back and Forward across modules, tabs and
// books, and the links of module pages.
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "reader/PageAssembly.h"
#include "reader/ReaderFiles.h"
#include "reader/qt/HtmlView.h"
#include "reader/qt/ReaderWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>

namespace reader {

namespace {
// Tree items carry their index into handbook_.directory() under this role. It is a module index,
// not the place of the item in a node list.
constexpr int kModuleRole = Qt::UserRole;
}

// Looks at the top entry by popping it and pushing it back, which must happen before the early
// return. Equal neighbours are avoided this way; a book entry on top does not count as a
// duplicate.
void ReaderWindow::pushPositionIfNew(const BookPosition& p, bool isForward) {
    HistoryStack& stack = history_.stack(isForward);
    BookPosition top;
    if (!stack.empty() && stack.topKind() == HistoryStack::Position && stack.popPosition(top)) {
        stack.pushPosition(top);
        if (top == p) return;
    }
    stack.pushPosition(p);
}

// Stops at a book entry because the positions below it belong to another book. With A, B, C on the
// stack and C on top, removing B leaves A.
void ReaderWindow::removeFromBackStack(const BookPosition& p) {
    // Position entries from the top down to the first book state: the one equal to `p` goes
    // with everything above it.
    std::vector<BookPosition> above;
    HistoryStack& back = history_.back;
    BookPosition top;
    bool found = false;
    while (!back.empty() && back.topKind() == HistoryStack::Position && back.popPosition(top)) {
        if (top == p) {
            found = true;
            break;
        }
        above.push_back(top);
    }
    // Nothing matched, so the popped entries go back. `above` holds the former top first, hence
    // the reverse walk that restores the old order.
    if (!found)
        for (auto it = above.rbegin(); it != above.rend(); ++it) back.pushPosition(*it);
}

// Starts with all modules of the book and narrows from there: to the results of the selected
// search tab, or to the subtree under the focused contents node. With no focused node the whole
// book stays in scope.
void ReaderWindow::initResultScope(TQIRNOptions& options) {
    const uint16_t size = handbook_.moduleSetSize();
    options.moduleSetSize = size;
    options.resultSet.assign(size, 0);
    for (uint32_t m = 0; m < handbook_.moduleCount(); ++m) addModule(options.resultSet, m);
    if (options.entireBook) return;
    const int tab = currentTreeTab();
    if (tab > 0) {
        if (book_ && book_->searchOptions[tab])
            options.resultSet = book_->searchOptions[tab]->resultSet;
        // The set must have the length of this book's module set, whatever the tab had stored.
        options.resultSet.resize(size, 0);
        return;
    }
    QTreeWidgetItem* focused = vtContent_->currentItem();
    if (!focused) return;
    ModuleSet scope(size, 0);
    // An explicit stack replaces recursion. Nodes of other kinds are left out of the scope, but
    // their children are still visited.
    std::vector<QTreeWidgetItem*> stack = {focused};
    while (!stack.empty()) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        const int m = n->data(0, kModuleRole).toInt();
        const uint8_t kind = handbook_.directory()[m].normalisedKind();
        if (kind == 1 || kind == 3) addModule(scope, static_cast<uint32_t>(m));
        for (int c = 0; c < n->childCount(); ++c) stack.push_back(n->child(c));
    }
    // The sets are bit fields, joined byte by byte: a byte 0xFF with scope 0x05 leaves 0x05.
    for (size_t i = 0; i < size; ++i) options.resultSet[i] &= scope[i];
}

// Works from the highest tab down, so the numbers of the remaining tabs stay right. With tabCount
// 4 and `tab` 2 it drops 4, then 3, each with its entries in both history stacks. Tab 0 is the
// contents and is not counted in tabCount.
void ReaderWindow::dropTabsRightOf(int tab) {
    if (!book_) return;
    const QSignalBlocker block(tbcTrees_);
    while (book_->tabCount > tab) {
        const uint8_t t = book_->tabCount;
        book_->clearTab(t);
        if (tbcTrees_->count() > t) tbcTrees_->removeTab(t);
        history_.DropHistoryTab(false, t);
        history_.DropHistoryTab(true, t);
        --book_->tabCount;
    }
}

void ReaderWindow::searchCommand() {
    if (busy_) return;
    if (libraryPageShown()) {
        TQIRNOptions options;
        initSearchOptions(options);
        if (!hooks.searchDialog || !hooks.searchDialog(options, false)) return;
        settings_.startupSearchText = options.searchText;
        currentSearch_ = options;
        librarySearch(options);
        return;
    }
    if (noBookOpen_ || !book_) return;
    // Presets the scope for the dialog. On a search tab it is the current context. On the contents
    // without search tabs it is the entire book unless the contents were clicked. On the contents
    // with search tabs it is the scope that tab 1 was searched with.
    const int tab = currentTreeTab();
    if (tab > 0 || book_->tabCount == 0)
        currentSearch_.entireBook = tab == 0 && !contentsClicked_;
    else if (book_->searchOptions[1])
        currentSearch_.entireBook = book_->searchOptions[1]->entireBook;
    if (!hooks.searchDialog || !hooks.searchDialog(currentSearch_, true)) return;
    settings_.startupSearchText = currentSearch_.searchText;
    runBookSearch(currentSearch_);
}

// Searches from the selected tab and puts the results in a new tab directly to its right.
// `options` may be currentSearch_ itself, as in searchCommand, so changes made here can show up
// there.
void ReaderWindow::runBookSearch(TQIRNOptions& options) {
    if (busy_ || noBookOpen_ || !book_) return;
    QElapsedTimer timer;
    timer.start();
    const int selected = currentTreeTab();
    // The new tab will be selected + 1, so the last permitted tab cannot be searched further. Tabs
    // to the right do not count, as they are dropped below.
    if (selected >= kMaxSearchTabs) {
        message("This book already shows 32 search tabs.\r\rClose a search tab before searching "
                "again.");
        return;
    }
    // Keeps the other commands out until the end. The code below leaves the loop with break and
    // not with return, so that the flag is cleared again.
    busy_ = true;
    dropTabsRightOf(selected);
    std::replace(options.searchText.begin(), options.searchText.end(), '/', ',');
    // Runs at most twice: a second pass has entireBook set, and that ends the loop with or without
    // results. Scope and phrases are built anew each time because the search leaves its hits in
    // resultSet.
    while (true) {
        initResultScope(options);
        options.clearPhrases();
        if (!qirn_.Search(options, handbook_)) {
            options.modulesFound = 0;
            break;
        }
        const int n = options.modulesFound;
        if (n > 0) {
            lblSrchResults_->setText(
                QStringLiteral("QIRN Search Results: %1 modules found").arg(n));
            std::vector<uint16_t> list;
            for (uint32_t m = 0; m < handbook_.moduleCount(); ++m)
                if (moduleInSet(options.resultSet, m)) list.push_back(static_cast<uint16_t>(m));
            // Decay comes before ordering, so the order is worked out on the memory as this search
            // leaves it. Swapping the two could change the list.
            memory_.memory.decay(options.resultSet, handbook_.header().memorySearchDecay);
            if (list.size() > 1) list = memory_.memory.order(std::move(list));
            book_->addSearchTab(std::make_unique<TQIRNOptions>(options), std::move(list));
            // Read after addSearchTab, so that it names the new tab. The old position is pushed
            // before position_ is overwritten, or Back could not return to it.
            const uint8_t t = book_->tabCount;
            pushPositionIfNew(position_, false);
            position_ = {t, 0};
            book_->positions[t] = position_;
            nbkContent_->setCurrentWidget(vtSearch_);
            {
                // Without the block, adding and selecting the tab would send change signals before
                // its result tree is built.
                const QSignalBlocker block(tbcTrees_);
                tbcTrees_->addTab(QStringLiteral("Search &%1").arg(t));
                tbcTrees_->setCurrentIndex(t);
            }
            buildResultTree(t);
            focusNode(position_);
            showModule(position_);
            currentSearch_ = options;
            break;
        }
        if (options.entireBook) {
            message("No results were found");
            break;
        }
        // Nothing was found in the narrower scope. Yes widens it to the entire book and repeats;
        // any other answer ends the search and keeps the current tab.
        if (platform::ui().messageBox(platform::MessageKind::Information,
                                      "No results were found in this context. Search entire book? ",
                                      "", platform::buttons::YesNo) != platform::idYes)
            break;
        options.entireBook = true;
    }
    if (settings_.testMode)
        lblSrchResults_->setText(lblSrchResults_->text() +
                                 QStringLiteral(" (Search: %1ms Total: %2ms)")
                                     .arg(qirn_.lastScanMs())
                                     .arg(timer.elapsed()));
    busy_ = false;
}

// Shows a tab at its remembered position, or at index 0 if it has none. The bounds check matters
// because tab indexes the per-tab arrays of book_.
void ReaderWindow::selectTreeTab(int tab) {
    if (busy_ || noBookOpen_ || !book_ || tab < 0 || tab > book_->tabCount) return;
    if (tbcTrees_->currentIndex() != tab) {
        const QSignalBlocker block(tbcTrees_);
        tbcTrees_->setCurrentIndex(tab);
    }
    position_ =
        book_->positions[tab] ? *book_->positions[tab] : BookPosition{static_cast<uint8_t>(tab), 0};
    position_.tab = static_cast<uint8_t>(tab);
    if (tab > 0) {
        buildResultTree(tab);
        // Removing before pushing leaves the position once, on top. With 0/3, 1/2, 2/5 on the
        // stack (tab/index), choosing tab 1 at 1/2 removes 2/5 and 1/2 and pushes 1/2 again. The
        // contents branch removes without pushing.
        removeFromBackStack(position_);
        pushPositionIfNew(position_, false);
        focusNode(position_);
        vtSearch_->setFocus();
        lblSrchResults_->setText(
            QStringLiteral("QIRN search results: %1 modules found").arg(book_->resultCounts[tab]));
    } else {
        nbkContent_->setCurrentWidget(vtContent_);
        vtContent_->setFocus();
        removeFromBackStack(position_);
        focusNode(position_);
        lblSrchResults_->clear();
    }
    showModule(position_);
    if (readingMode_ == 0) labelAp_->clear();
}

void ReaderWindow::closeSearchTab() {
    if (busy_) return;
    if (libraryPageShown()) {
        closeLibraryTab();
        return;
    }
    if (noBookOpen_ || !book_) return;
    const int t = currentTreeTab();
    if (t == 0) {
        closeBookCommand();
        return;
    }
    book_->clearTab(t);
    // Moves the later tabs down by one. Closing 2 of 4 puts 3 into 2 and 4 into 3, then clears 4.
    // Each position stores its own tab number and has to be renumbered with the move.
    for (int i = t; i < book_->tabCount; ++i) {
        const auto from = static_cast<size_t>(i + 1);
        const auto to = static_cast<size_t>(i);
        book_->searchOptions[to] = std::move(book_->searchOptions[from]);
        book_->resultLists[to] = std::move(book_->resultLists[from]);
        book_->resultCounts[to] = book_->resultCounts[from];
        book_->positions[to] = book_->positions[from];
        if (book_->positions[to]) book_->positions[to]->tab = static_cast<uint8_t>(i);
        book_->clearTab(i + 1);
    }
    // Positions in the history carry tab numbers too, so it is told which one went. tabCount goes
    // down after the loop, which still needs the old count.
    history_.closeTab(static_cast<uint8_t>(t));
    --book_->tabCount;
    {
        // The tab bar is brought in line silently, with captions numbered from 1 again;
        // selectTreeTab then shows the left neighbour once.
        const QSignalBlocker block(tbcTrees_);
        tbcTrees_->removeTab(t);
        for (int i = 1; i < tbcTrees_->count(); ++i)
            tbcTrees_->setTabText(i, QStringLiteral("Search &%1").arg(i));
        tbcTrees_->setCurrentIndex(t - 1);
    }
    selectTreeTab(t - 1);
}

// On the library page Back moves one tab to the left. In a book with no history left it closes the
// book.
void ReaderWindow::back() {
    if (busy_) return;
    if (libraryPageShown()) {
        const int tab = currentLibraryTab();
        if (tab > 0) tbcBookList_->setCurrentIndex(tab - 1);
        refreshItems();
        return;
    }
    if (history_.back.empty()) {
        closeBookCommand();
        return;
    }
    historyStep(false);
}

void ReaderWindow::forward() {
    if (busy_) return;
    if (libraryPageShown()) {
        const int tab = currentLibraryTab();
        if (tab + 1 < tbcBookList_->count()) tbcBookList_->setCurrentIndex(tab + 1);
        return;
    }
    if (history_.forward.empty()) return;
    historyStep(true);
}

// Takes one step from one stack and records the present place on the other. The caller must make
// sure that the source stack is not empty, as back() and forward() do.
void ReaderWindow::historyStep(bool isForward) {
    HistoryStack& from = history_.stack(isForward);
    HistoryStack& to = history_.stack(!isForward);
    if (from.topKind() == HistoryStack::Book) {
        std::unique_ptr<TBook> other;
        // A book entry lies on top of the position it was left at, so the book is popped first and
        // its position second.
        from.popBook(other);
        BookPosition start;
        const bool hasPosition = from.popPosition(start);
        Handbook probe;
        std::string msg;
        if (!other || !hasPosition || !probe.open(platform::NativePath(other->fileName), msg)) {
            // The book cannot be read any more: its entries are dropped and the reader stays
            // where it is.
            message(msg.empty() ? std::string("The book of this history entry cannot be opened.")
                                : msg,
                    1);
            refreshItems();
            return;
        }
        // Pushes in the reverse of the popping order, position below and book on top, so that a
        // step the other way finds the same pair.
        pushPositionIfNew(position_, !isForward);
        unloadBook();
        to.pushBook(std::move(book_));
        book_ = std::move(other);
        position_ = start;
        notebook_->setCurrentWidget(readPage_);
        if (!loadBook(true)) book_.reset();
    } else {
        BookPosition p;
        if (!from.popPosition(p)) return;
        pushPositionIfNew(position_, !isForward);
        position_ = p;
        // The entry may name a tab that no longer exists: tab 3 with a tabCount of 2 falls back to
        // the start of the contents.
        if (book_ && p.tab > book_->tabCount) position_ = {0, 0};
        if (position_.tab != currentTreeTab()) {
            const QSignalBlocker block(tbcTrees_);
            tbcTrees_->setCurrentIndex(position_.tab);
            if (position_.tab > 0) {
                buildResultTree(position_.tab);
                lblSrchResults_->setText(QStringLiteral("QIRN search results: %1 modules found")
                                             .arg(book_->resultCounts[position_.tab]));
            } else {
                nbkContent_->setCurrentWidget(vtContent_);
                lblSrchResults_->clear();
            }
        }
        focusNode(position_);
        if (const ModuleDirEntry* e = entryAt(position_)) countVisit(e->moduleNo);
        // Keeps the tab's own memory in step, so selectTreeTab later returns to this place.
        if (book_) book_->positions[position_.tab] = position_;
        showModule(position_);
    }
    refreshItems();
}

void ReaderWindow::switchToBook(const platform::NativePath& file, BookPosition start) {
    Handbook probe;
    std::string msg;
    // Opens the file on trial first, so a file that cannot be read leaves the present book and
    // history untouched.
    if (!probe.open(file, msg)) {
        message(msg, 1);
        return;
    }
    // The position must go in before the book; historyStep relies on that order.
    pushPositionIfNew(position_, false);
    if (!noBookOpen_) {
        unloadBook();
        history_.back.pushBook(std::move(book_));
    }
    position_ = start;
    notebook_->setCurrentWidget(readPage_);
    openedWithoutLibrary_ = true;
    openBook(file);
}

void ReaderWindow::handleLink(const QString& url, bool fromText) {
    if (busy_) return;
    const std::string raw = platform::toCp1252(url);
    const LinkTarget target = classifyLink(raw, fromText);
    switch (target.kind) {
    case LinkTarget::ModuleLink: {
        if (!target.book.empty()) {
            // A book named without a folder lies beside the open book or in a book folder.
            platform::NativePath path(slashPath(target.book));
            // The folder of the open book is tried first, then the configured ones, and the first
            // hit wins. If none has the file, the bare name goes on to switchToBook, which reports
            // the failed open.
            if (path.bytes().find('/') == std::string::npos) {
                std::vector<std::string> folders;
                const std::string& open = handbook_.fileName();
                if (open.rfind('/') != std::string::npos)
                    folders.push_back(open.substr(0, open.rfind('/') + 1));
                folders.insert(folders.end(), settings_.bookFolders.begin(),
                               settings_.bookFolders.end());
                for (const auto& f : folders) {
                    platform::NativePath found =
                        findFileNoCase(platform::NativePath(f), path.bytes());
                    if (!found.empty()) {
                        path = std::move(found);
                        break;
                    }
                }
            }
            // Module 0 is used when the link names none. A name missing from a readable book ends
            // the link here; an unreadable file goes on to the open check in switchToBook.
            int32_t module = 0;
            if (!target.module.empty()) {
                std::string bytes;
                if (files::readFile(path, files::kMaxReaderFile, bytes) == files::ReadResult::Ok &&
                    !FindHandbookModule(bytes, target.module, module))
                    return;
            }
            switchToBook(path, {0, module});
            return;
        }
        if (target.module.empty() || noBookOpen_) return;
        // Returns the place in the node list, which is what BookPosition stores, and not the
        // module index. The first title that matches without regard to ASCII case wins; -1 means
        // none.
        auto find = [&](const std::vector<QTreeWidgetItem*>& nodes) {
            for (size_t i = 0; i < nodes.size(); ++i) {
                const int m = nodes[i]->data(0, kModuleRole).toInt();
                if (platform::equalsIgnoringAsciiCase(handbook_.directory()[m].title,
                                                      target.module))
                    return static_cast<int>(i);
            }
            return -1;
        };
        int tab = currentTreeTab();
        // On a search tab its results are tried first, so the reader stays there if the module is
        // among them. Otherwise the contents are searched and the view changes to tab 0. An
        // unknown title does nothing.
        int index = tab > 0 ? find(resultNodes_) : -1;
        if (index < 0) {
            index = find(contentNodes_);
            if (index < 0) return;
            if (tab > 0) {
                const QSignalBlocker block(tbcTrees_);
                tbcTrees_->setCurrentIndex(0);
                nbkContent_->setCurrentWidget(vtContent_);
                vtContent_->setFocus();
                lblSrchResults_->clear();
            }
            tab = 0;
        }
        pushPositionIfNew(position_, false);
        position_ = {static_cast<uint8_t>(tab), index};
        if (const ModuleDirEntry* e = entryAt(position_)) countVisit(e->moduleNo);
        if (book_) book_->positions[tab] = position_;
        showModule(position_);
        focusNode(position_);
        // Comes after showModule, since the anchor lies in the page just shown.
        if (!target.anchor.empty()) wbTextmdl_->scrollToAnchor(platform::fromCp1252(target.anchor));
        return;
    }
    case LinkTarget::Search:
        startSearchReader(target.text);
        return;
    case LinkTarget::ViewImage:
        viewModuleImages(target.text);
        return;
    case LinkTarget::External:
        // A link within the page scrolls the view it came from: "#notes" looks for the anchor
        // "notes".
        if (!raw.empty() && raw[0] == '#') {
            (fromText ? wbTextmdl_ : wbFooter_)->scrollToAnchor(url.mid(1));
            return;
        }
        openExternal(raw);
        return;
    }
}

// An address has to pass the link check and then the user's confirmation before the hook sees it.
// The value left in `unused` is not read.
void ReaderWindow::openExternal(const std::string& url) {
    if (!isSafeExternalLink(url)) {
        message("This link cannot be opened from a handbook:\r\r" + url, 0);
        return;
    }
    bool unused = false;
    if (!confirm("Open this address outside Veltrum?\r\r" + url, "", unused)) return;
    if (hooks.openExternal) hooks.openExternal(url);
}

// Hands the search to a separately started program through a request file. The file has one fixed
// name, so a later request goes to the same place.
void ReaderWindow::startSearchReader(const std::string& text) {
    // The request goes into the reader's own cache folder, never a shared temporary folder.
    const platform::NativePath& folder = settings_.readerCacheFolder;
    // Cuts the last character to drop the closing slash: "/cache/" becomes "/cache". The setting
    // must therefore end in a slash.
    files::makeFolders(platform::NativePath(folder.bytes().substr(0, folder.size() - 1)));
    const platform::NativePath request = folder / "search.qrml";
    files::writeFile(request, searchRequestText(text));
    const platform::NativePath program = findFileNoCase(settings_.programFolder, "veltrum");
    // One message covers three cases, tested in this order: no program found, no hook set, or a
    // start that failed.
    if (program.empty() || !hooks.startProgram ||
        !hooks.startProgram(program.bytes(), {"qrmlfile=" + request.bytes()}))
        platform::ui().messageBox(platform::MessageKind::Error,
                                  "Veltrum could not be started for this search.", "",
                                  platform::buttons::Abort);
}

} // namespace reader
