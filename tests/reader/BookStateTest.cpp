// Book state and the Back/Forward history stacks.
#include "reader/BookState.h"

#include <gtest/gtest.h>

using namespace reader;

TEST(BookState, SearchTabsUpToThirtyTwo) {
    TBook book;
    for (int i = 0; i < kMaxSearchTabs; ++i)
        EXPECT_TRUE(book.addSearchTab(std::make_unique<TQIRNOptions>(), {1, 2, 3}));
    EXPECT_FALSE(book.addSearchTab(std::make_unique<TQIRNOptions>(), {}));
    EXPECT_EQ(book.tabCount, 32);
    EXPECT_EQ(book.resultCounts[32], 3);
    EXPECT_EQ(book.positions[32]->tab, 32);
    book.clearTab(32);
    EXPECT_FALSE(book.searchOptions[32]);
    EXPECT_TRUE(book.resultLists[32].empty());
    book.clearTab(99); // out of range: nothing
}

TEST(BookState, HistoryStacks) {
    History h;
    BookPosition p{5, 5};
    EXPECT_FALSE(h.PopHistoryPosition(p, false));
    EXPECT_EQ(p, (BookPosition{5, 5})); // an empty stack changes nothing
    std::unique_ptr<TBook> b;
    EXPECT_FALSE(h.PopHistoryBook(b, true));

    // Positions of tabs 2, 3, 2 above a book state and a position of tab 2 below it.
    h.PushHistoryPosition({2, 10}, false);
    auto other = std::make_unique<TBook>();
    other->fileName = "other.hb4";
    h.PushHistoryBook(std::move(other), false);
    h.PushHistoryPosition({2, 1}, false);
    h.PushHistoryPosition({3, 2}, false);
    h.PushHistoryPosition({2, 3}, false);
    h.DropHistoryTab(false, 2);
    EXPECT_EQ(h.back.size(), 3u);
    ASSERT_TRUE(h.PopHistoryPosition(p, false));
    EXPECT_EQ(p, (BookPosition{3, 2}));
    EXPECT_EQ(h.back.topKind(), HistoryStack::Book);
    EXPECT_FALSE(h.PopHistoryPosition(p, false)); // the top is a book state
    ASSERT_TRUE(h.PopHistoryBook(b, false));
    EXPECT_EQ(b->fileName, "other.hb4");
    ASSERT_TRUE(h.PopHistoryPosition(p, false));
    EXPECT_EQ(p, (BookPosition{2, 10}));
    EXPECT_TRUE(h.back.empty());

    // Clearing a stack destroys the book states it owns, with their searches.
    auto owned = std::make_unique<TBook>();
    owned->addSearchTab(std::make_unique<TQIRNOptions>(), {4});
    h.PushHistoryBook(std::move(owned), true);
    h.PushHistoryPosition({1, 0}, true);
    h.clear();
    EXPECT_TRUE(h.forward.empty());
    ResetBookPosition(p);
    EXPECT_EQ(p, (BookPosition{0, 0}));
}
