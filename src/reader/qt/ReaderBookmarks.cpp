// The reader's bookmark commands: adding the current module, the manager, the "Jump to
// Bookmark..." menu and the jump itself.
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "reader/BookmarkFormat.h"
#include "reader/qt/BookmarkManager.h"
#include "reader/qt/ReaderWindow.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>

namespace reader {

platform::NativePath ReaderWindow::bookmarkFile() const {
    return settings_.readerDataFolder / format::kBookmarkFileName;
}

// Run this after each change to the bookmarks, as the menu does not follow the list by itself.
void ReaderWindow::rebuildBookmarkMenu() {
    jumpMenu_->clear();
    for (const Bookmark& b : bookmarks_.items()) {
        const std::string description = b.description;
        QAction* a = jumpMenu_->addAction(platform::fromCp1252(description));
        // The description is captured by value and looked up again at the click, because the list
        // may have changed since the menu was built. If it is no longer found, nothing happens.
        connect(a, &QAction::triggered, this, [this, description] {
            // The first bookmark of that description is the one jumped to.
            if (const Bookmark* mark = bookmarks_.findByDescription(description))
                jumpToBookmark(Bookmark(*mark));
        });
    }
    refreshItems();
}

void ReaderWindow::addBookmarkCommand() {
    const ModuleDirEntry* e = entryAt(position_);
    if (!e || noBookOpen_) return;
    const std::string& id = handbook_.documentId();
    // For id "AB" and title "Intro" the default is "AB:Intro", cut to 161 bytes if longer.
    const std::string fallback = (id + ":" + e->title).substr(0, 161);
    std::string description = fallback;
    // Cancel keeps the default description, as an empty answer does.
    if (!hooks.inputBox ||
        !hooks.inputBox("Add Book mark: [" + id + "]", "Description:", description) ||
        description.empty())
        description = fallback;
    // Only a bookmark really added needs a new menu. A duplicate changes nothing and is passed
    // over silently; a full list is reported.
    switch (
        bookmarks_.add(static_cast<int16_t>(e->moduleNo), description, handbook_.fileName(), id)) {
    case BookmarkList::AddResult::Duplicate:
        return;
    case BookmarkList::AddResult::Full:
        message(kBookmarkListFull, 0);
        return;
    case BookmarkList::AddResult::Added:
        rebuildBookmarkMenu();
        return;
    }
}

// The manager works on the list itself, so the menu is rebuilt however it was closed. The jump
// waits until the dialog is finished.
void ReaderWindow::editBookmarksCommand() {
    if (bookmarks_.size() == 0) return;
    BookmarkManager manager(bookmarks_, this);
    manager.onHelp = [this](const std::string& topic) { showReaderHelp(topic); };
    if (hooks.runModal) hooks.runModal(manager);
    rebuildBookmarkMenu();
    if (manager.chosen()) jumpToBookmark(*manager.chosen());
}

// Takes one of three ways: opens the book if none is open, switches if another is open, or moves
// within the current one. A jump while busy is dropped.
void ReaderWindow::jumpToBookmark(const Bookmark& mark) {
    if (busy_) return;
    const BookPosition start{0, mark.module};
    if (noBookOpen_) {
        libraryTabAtOpen_ = currentLibraryTab();
        openedWithoutLibrary_ = true;
        settings_.bookToOpen = mark.bookFile;
        position_ = start;
        notebook_->setCurrentWidget(readPage_);
        if (!openBook(platform::NativePath(mark.bookFile))) {
            notebook_->setCurrentWidget(mainPage_);
            mainPageChange();
        }
        return;
    }
    if (!platform::equalsIgnoringAsciiCase(handbook_.fileName(), mark.bookFile)) {
        switchToBook(platform::NativePath(mark.bookFile), start);
        return;
    }
    // With 10 nodes, modules 0 to 9 pass. The test comes before any change, so a bookmark outside
    // the book leaves the position and history alone.
    if (mark.module < 0 || static_cast<size_t>(mark.module) >= contentNodes_.size()) return;
    // The old position has to be recorded before the next line overwrites it.
    pushPositionIfNew(position_, false);
    position_ = start;
    if (tbcTrees_->currentIndex() != 0) {
        // Signals are blocked so that the tab change does not set off its handlers in mid-jump;
        // the page and the results label are therefore updated by hand.
        const QSignalBlocker block(tbcTrees_);
        tbcTrees_->setCurrentIndex(0);
        nbkContent_->setCurrentWidget(vtContent_);
        lblSrchResults_->clear();
    }
    countVisit(mark.module);
    if (book_) book_->positions[0] = position_;
    showModule(position_);
    focusNode(position_);
}

void ReaderWindow::saveBookmarks() {
    std::string error;
    if (!bookmarks_.save(bookmarkFile(), &error))
        message("The bookmarks could not be saved.\r\r" + error, 1);
}

} // namespace reader
