#pragma once
// The items of the reader's menus and toolbar by typed handle, each with the one rule that
// enables it and the one that shows it, over a snapshot of the reader's state. The window builds
// an action for every item, keeps it under its handle and, whenever the state changes, applies
// every rule at once: no item is looked up by name, and no item's availability is set anywhere
// but in its rule.
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace reader {

enum class ReaderItem : uint8_t {
    // File menu.
    CloseBook,
    Search,
    SortBy, // the submenu
    SortByTitle,
    SortByAuthor,
    SortBySubject,
    SortByDocumentId,
    SortByDate,
    Print,
    Export,
    Exit,
    // Bookmark menu.
    AddBookmark,
    EditBookmark,
    JumpToBookmark, // the submenu of the bookmarks
    // Options menu.
    Options, // the menu itself
    ShowSummary,
    NormalRead,
    SpeedRead,
    SuperRead,
    HighlightAll,
    UseSearchWords,
    ShowText,
    CloseSearchTab,
    EmailAuthor,
    CaptureAssociations,
    AutoUpdateOptions,
    ResetDefaults,
    // Help menu.
    ReadHelp,
    CheckForUpdates,
    About,
    // Toolbar.
    BackButton,
    ForwardButton,
    SearchButton,
    CopyButton,
    PrintButton,
    ExportButton,
    ViewImageButton,
    CloseBookButton,
    ExitButton,
    Count
};

inline constexpr size_t kReaderItemCount = static_cast<size_t>(ReaderItem::Count);

// What the rules look at.
struct ReaderItemState {
    bool readingPage = false;  // a book is open and its page shown
    int libraryTab = 0;        // the library's selected tab (0: "Book &List")
    int libraryTabCount = 1;   // the library's tabs
    bool forwardStack = false; // the history's forward stack holds an entry
    // Closing a book disables Forward until the library's tab changes.
    bool forwardHeldOff = false;
    bool textSelected = false;  // the module text has a selection
    bool viewableImage = false; // the shown module has an image the viewer shows
    bool hasBookmarks = false;
    bool updatesPossible = true; // Check for Updates is not turned off for this run
    // The library's columns Title, Author, Subject, DocumentID and Date are shown: a hidden
    // column cannot be sorted by.
    std::array<bool, 5> sortColumnShown{true, true, true, true, true};
};

// The "S&ort By" items, in the order of the sort kinds and of the library's columns.
inline constexpr int kSortItemCount = 5;
inline constexpr ReaderItem kSortItems[kSortItemCount] = {
    ReaderItem::SortByTitle, ReaderItem::SortByAuthor, ReaderItem::SortBySubject,
    ReaderItem::SortByDocumentId, ReaderItem::SortByDate};

struct ReaderItemRule {
    ReaderItem item;
    std::string_view objectName;                       // the action's (or menu's) object name
    bool (*enabled)(const ReaderItemState&) = nullptr; // null: always enabled
    bool (*visible)(const ReaderItemState&) = nullptr; // null: always shown
};

// The rule of every item, in the order of ReaderItem.
const std::array<ReaderItemRule, kReaderItemCount>& readerItemRules();
inline const ReaderItemRule& readerItemRule(ReaderItem item) {
    return readerItemRules()[static_cast<size_t>(item)];
}
inline bool readerItemEnabled(ReaderItem item, const ReaderItemState& state) {
    const ReaderItemRule& rule = readerItemRule(item);
    return !rule.enabled || rule.enabled(state);
}
inline bool readerItemVisible(ReaderItem item, const ReaderItemState& state) {
    const ReaderItemRule& rule = readerItemRule(item);
    return !rule.visible || rule.visible(state);
}

// Every item must have its action once the menus and the toolbar are built: a missing one (an
// item added here but not to a menu) would only show much later, as a crash where the rules are
// applied. This names the first item left without one.
template <typename Action>
void requireEveryItemBuilt(const std::array<Action*, kReaderItemCount>& actions) {
    for (size_t i = 0; i < kReaderItemCount; ++i)
        if (actions[i] == nullptr)
            throw std::logic_error("reader item " + std::string(readerItemRules()[i].objectName) +
                                   " has no menu or toolbar action: the menus never built it");
}

} // namespace reader
