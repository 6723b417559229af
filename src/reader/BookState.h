#pragma once
// The open handbook's reading state (TBook): its search tabs with their searches and result
// lists, the position reached in each tab and the modules visited; and the two history
// stacks of Back and Forward, whose entries are a position in the book or a whole book state
// (so that following a link into another handbook can be undone).
#include "reader/ModuleSet.h"
#include "reader/QirnOptions.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace reader {

inline constexpr int32_t kMaxSearchTabs = 32;

// A place in the book: tab 0 is the contents, 1 to 32 the search tabs; item is the row in
// that tab's list.
struct BookPosition {
    uint8_t tab = 0;
    int32_t item = 0;
    friend bool operator==(const BookPosition&, const BookPosition&) = default;
};

inline void ResetBookPosition(BookPosition& position) {
    position = BookPosition{};
}

class TBook {
public:
    std::string fileName;
    uint8_t tabCount = 0; // search tabs, 0 to 32
    std::array<std::unique_ptr<TQIRNOptions>, kMaxSearchTabs + 1> searchOptions; // [0] unused
    std::array<std::vector<uint16_t>, kMaxSearchTabs + 1> resultLists;           // display order
    std::array<int16_t, kMaxSearchTabs + 1> resultCounts{};
    std::array<std::optional<BookPosition>, kMaxSearchTabs + 1> positions;
    ModuleSet visited;
    bool changed = false;

    // Adds a search tab; false when all 32 are in use.
    bool addSearchTab(std::unique_ptr<TQIRNOptions> options, std::vector<uint16_t> results);
    // Frees a tab's search, results and position.
    void clearTab(int32_t tab);
};

class HistoryStack {
public:
    enum Kind : uint8_t { Position = 0, Book = 1 };

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    // The kind of the top entry; only meaningful when the stack is not empty.
    Kind topKind() const { return entries_.empty() ? Position : entries_.back().kind; }

    void pushPosition(const BookPosition& position);
    // The stack now owns the book state.
    void pushBook(std::unique_ptr<TBook> book);
    // False on an empty stack or when the top is not a position; nothing changes then.
    bool popPosition(BookPosition& position);
    // False on an empty stack or when the top is not a book state.
    bool popBook(std::unique_ptr<TBook>& book);
    // Pops every entry, destroying the book states.
    void clear() { entries_.clear(); }
    // Removes the position entries of `tab` from the top down to the first book-state entry.
    void dropTab(uint8_t tab);
    // After search tab `tab` was closed and the tabs above it moved down by one: the position
    // entries of those tabs (down to the first book-state entry) follow them.
    void renumberAbove(uint8_t tab);

private:
    struct Entry {
        Kind kind = Position;
        BookPosition position;
        std::unique_ptr<TBook> book;
    };
    std::vector<Entry> entries_; // top at the back
};

// Back and Forward; an operation picks its stack with `forward`.
class History {
public:
    HistoryStack back;
    HistoryStack forward;

    HistoryStack& stack(bool isForward) { return isForward ? forward : back; }
    void PushHistoryPosition(const BookPosition& position, bool isForward) {
        stack(isForward).pushPosition(position);
    }
    void PushHistoryBook(std::unique_ptr<TBook> book, bool isForward) {
        stack(isForward).pushBook(std::move(book));
    }
    bool PopHistoryPosition(BookPosition& position, bool isForward) {
        return stack(isForward).popPosition(position);
    }
    bool PopHistoryBook(std::unique_ptr<TBook>& book, bool isForward) {
        return stack(isForward).popBook(book);
    }
    void DropHistoryTab(bool isForward, uint8_t tab) { stack(isForward).dropTab(tab); }
    // Closing search tab `tab`: its entries go, the entries of the tabs above it follow their
    // tabs down by one.
    void closeTab(uint8_t tab) {
        for (bool f : {false, true}) {
            stack(f).dropTab(tab);
            stack(f).renumberAbove(tab);
        }
    }
    void clear() {
        back.clear();
        forward.clear();
    }
};

} // namespace reader
