/*
 * Keeps a book's search tabs in parallel arrays indexed by tab number, and the history as a stack
 * of positions and whole books. A book entry separates the positions above it from those of
 * another book below, so the tab operations on a stack stop at the topmost one. When a tab closes,
 * `dropTab` has to run before `renumberAbove`.
 */
#include "reader/BookState.h"

namespace reader {

bool TBook::addSearchTab(std::unique_ptr<TQIRNOptions> options, std::vector<uint16_t> results) {
    if (tabCount >= kMaxSearchTabs) return false;
    // Incremented first, so the first search tab takes slot 1 and slot 0 stays with the contents.
    const int32_t tab = ++tabCount;
    // Counted before the move below empties `results`.
    resultCounts[static_cast<size_t>(tab)] = static_cast<int16_t>(results.size());
    resultLists[static_cast<size_t>(tab)] = std::move(results);
    searchOptions[static_cast<size_t>(tab)] = std::move(options);
    positions[static_cast<size_t>(tab)] = BookPosition{static_cast<uint8_t>(tab), 0};
    return true;
}

// Empties the slot only: `tabCount` and the tabs above stay as they are.
void TBook::clearTab(int32_t tab) {
    if (tab < 0 || tab > kMaxSearchTabs) return;
    const auto t = static_cast<size_t>(tab);
    searchOptions[t].reset();
    resultLists[t].clear();
    resultCounts[t] = 0;
    positions[t].reset();
}

void HistoryStack::pushPosition(const BookPosition& position) {
    entries_.push_back(Entry{Position, position, nullptr});
}

void HistoryStack::pushBook(std::unique_ptr<TBook> book) {
    entries_.push_back(Entry{Book, BookPosition{}, std::move(book)});
}

bool HistoryStack::popPosition(BookPosition& position) {
    if (entries_.empty() || entries_.back().kind != Position) return false;
    position = entries_.back().position;
    entries_.pop_back();
    return true;
}

bool HistoryStack::popBook(std::unique_ptr<TBook>& book) {
    if (entries_.empty() || entries_.back().kind != Book) return false;
    book = std::move(entries_.back().book);
    entries_.pop_back();
    return true;
}

void HistoryStack::dropTab(uint8_t tab) {
    // From the top down to the first book state: positions of another book lie below it.
    size_t stop = 0;
    for (size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].kind == Book) {
            stop = i + 1;
            break;
        }
    }
    // With tab 1, a book, tab 2, tab 3 from the bottom up, dropping tab 2 finds `stop` 2 and keeps
    // tab 1, the book and tab 3.
    std::vector<Entry> kept;
    kept.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        if (i < stop || entries_[i].kind != Position || entries_[i].position.tab != tab)
            kept.push_back(std::move(entries_[i]));
    entries_ = std::move(kept);
}

void HistoryStack::renumberAbove(uint8_t tab) {
    for (size_t i = entries_.size(); i-- > 0;) {
        Entry& e = entries_[i];
        if (e.kind == Book) break;
        // After tab 3 closes, 4 becomes 3 and 2 stays; an entry of the closed tab still here would
        // mix with the renumbered ones.
        if (e.position.tab > tab) --e.position.tab;
    }
}

} // namespace reader
