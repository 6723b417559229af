// The one-pointer vectors records own: entries made, moved and ended exactly once whatever the
// operation (the address sanitizer reports a leak or a double end), blocks taken at the size
// asked for and grown geometrically, and blocks that stay in the arena they came from while a
// vector moves about.
#include "model/RecordVector.h"
#include "model/Element.h"
#include "model/RecordArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace korva;

namespace {

// An entry that counts how many of its kind are alive and owns a heap string, so that an entry
// copied bytewise, ended twice or never ended shows.
struct LiveEntry {
    static inline int live = 0;
    std::string text;

    LiveEntry() : text("entry with a heap block of its own, well past any inline buffer") {
        ++live;
    }
    explicit LiveEntry(int n) : text("entry " + std::to_string(n) + std::string(40, '.')) {
        ++live;
    }
    LiveEntry(const LiveEntry& other) : text(other.text) { ++live; }
    LiveEntry(LiveEntry&& other) noexcept : text(std::move(other.text)) { ++live; }
    LiveEntry& operator=(const LiveEntry&) = default;
    LiveEntry& operator=(LiveEntry&&) noexcept = default;
    ~LiveEntry() { --live; }
    bool operator==(const LiveEntry&) const = default;
};

std::vector<std::string> textsOf(const RecordVector<LiveEntry>& entries) {
    std::vector<std::string> texts;
    for (const LiveEntry& entry : entries) texts.push_back(entry.text);
    return texts;
}

std::string textOf(int n) {
    return LiveEntry(n).text;
}

class RecordVectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        LiveEntry::live = 0;
        held_ = record_storage::arenaChunksHeld();
    }
    void TearDown() override {
        EXPECT_EQ(LiveEntry::live, 0) << "entries not ended, or ended twice";
        EXPECT_EQ(record_storage::arenaChunksHeld(), held_);
    }
    size_t Held() const { return record_storage::arenaChunksHeld() - held_; }

private:
    size_t held_ = 0;
};

TEST_F(RecordVectorTest, EveryRecordVectorIsOnePointerAndHoldsNoBlockWhileEmpty) {
    static_assert(sizeof(RecordBytes) == sizeof(void*));
    static_assert(sizeof(HistoryEntries) == sizeof(void*));
    static_assert(sizeof(APActionItem) == sizeof(void*));
    static_assert(sizeof(CategoryChildren) == sizeof(void*));
    static_assert(!std::is_copy_constructible_v<APActionItem>);
    RecordBytes bytes;
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(bytes.data(), nullptr);
    EXPECT_EQ(bytes.begin(), bytes.end());
    EXPECT_EQ(bytes.capacity(), 0u);
    bytes.assign(static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(nullptr));
    bytes.reserve(0);
    bytes.resize(0);
    EXPECT_EQ(bytes.data(), nullptr);
}

// Growth, insertion, erasure, copies, moves and clearing on an entry type with a destructor:
// the texts stay in order and every entry made is ended once.
TEST_F(RecordVectorTest, EntriesWithADestructorAreMadeAndEndedOnce) {
    {
        RecordVector<LiveEntry> entries;
        for (int n = 0; n < 40; ++n) entries.emplace_back(n);
        EXPECT_EQ(LiveEntry::live, 40);
        ASSERT_EQ(entries.size(), 40u);
        EXPECT_EQ(entries[39].text, textOf(39));

        // An entry added from the vector itself while the block grows.
        entries.shrink_to_fit();
        entries.push_back(entries[0]);
        EXPECT_EQ(entries.back().text, textOf(0));
        entries.insert(entries.begin() + 1, entries[2]);
        EXPECT_EQ(entries[1].text, textOf(2));
        EXPECT_EQ(entries[2].text, textOf(1));
        entries.erase(entries.begin() + 1);
        entries.erase(entries.begin() + 10, entries.begin() + 20);
        ASSERT_EQ(entries.size(), 31u);
        EXPECT_EQ(entries[9].text, textOf(9));
        EXPECT_EQ(entries[10].text, textOf(20));
        EXPECT_EQ(LiveEntry::live, 31);

        // A copy is equal and separate; a move hands the block over.
        RecordVector<LiveEntry> copy = entries;
        EXPECT_EQ(copy, entries);
        EXPECT_NE(copy.data(), entries.data());
        copy[0].text = "changed";
        EXPECT_NE(copy, entries);
        const LiveEntry* block = entries.data();
        RecordVector<LiveEntry> moved = std::move(entries);
        EXPECT_EQ(moved.data(), block);
        EXPECT_TRUE(entries.empty()); // NOLINT(bugprone-use-after-move): moved-from is empty
        EXPECT_EQ(LiveEntry::live, 62);
        copy = moved; // into the block the copy already holds
        EXPECT_EQ(textsOf(copy), textsOf(moved));
        moved = std::move(copy); // the block moved onto goes
        EXPECT_EQ(LiveEntry::live, 31);

        // Resizing makes and ends entries; clearing ends them and keeps the block.
        moved.resize(33);
        EXPECT_EQ(moved[32].text, LiveEntry().text);
        moved.resize(5, LiveEntry(7));
        EXPECT_EQ(LiveEntry::live, 5);
        moved.assign(3, moved[4]);
        EXPECT_EQ(textsOf(moved), std::vector<std::string>(3, textOf(4)));
        moved.clear();
        EXPECT_EQ(LiveEntry::live, 0);
        EXPECT_GE(moved.capacity(), 3u);
        moved.emplace_back(1);
        entries.swap(moved);
        EXPECT_EQ(entries.size(), 1u);
    }
    EXPECT_EQ(LiveEntry::live, 0);
}

// Action lists own their actions: moves between lists and sorting lose and repeat none of them.
TEST_F(RecordVectorTest, OwningPointersMoveAndSortWithoutLossOrRepeat) {
    APActionItem actions;
    for (int32_t due : {30, 10, 20, 10}) {
        actions.push_back(std::make_unique<TActionItem>());
        actions.back()->dueDate = due;
    }
    actions.emplace(actions.begin() + 2, std::make_unique<TActionItem>());
    std::stable_sort(actions.begin(), actions.end(),
                     [](const auto& a, const auto& b) { return a->dueDate < b->dueDate; });
    std::vector<int32_t> dates;
    for (const auto& action : actions) dates.push_back(action->dueDate);
    EXPECT_EQ(dates, (std::vector<int32_t>{0, 10, 10, 20, 30}));

    APActionItem other = std::move(actions);
    std::unique_ptr<TActionItem> taken = std::move(other[1]);
    other.erase(other.begin() + 1);
    actions = std::move(other);
    EXPECT_EQ(actions.size(), 4u);
    EXPECT_EQ(taken->dueDate, 10);
    actions.resize(6); // empty slots
    EXPECT_FALSE(actions[5]);
    actions.pop_back();
    EXPECT_EQ(actions.size(), 5u);
}

// Blocks asked for at a size are exactly that size, so that an element read takes no slack;
// entries added one by one grow the block geometrically, not one step at a time.
TEST_F(RecordVectorTest, BlocksAreExactWhenSizedAndGrowGeometricallyOneByOne) {
    const Abyte source{1, 2, 3, 4, 5};
    RecordBytes bytes;
    bytes.assign(source.begin(), source.end());
    EXPECT_EQ(bytes.capacity(), 5u);
    EXPECT_TRUE(bytes == source);
    EXPECT_TRUE(source == bytes);
    HistoryEntries history;
    history.resize(3);
    EXPECT_EQ(history.capacity(), 3u);
    CategoryChildren children;
    children.reserve(2);
    EXPECT_EQ(children.capacity(), 2u);

    std::set<const uint8_t*> blocks;
    RecordBytes grown;
    for (int n = 0; n < 100000; ++n) {
        grown.push_back(static_cast<uint8_t>(n));
        blocks.insert(grown.data());
    }
    EXPECT_LE(blocks.size(), 20u);
    EXPECT_EQ(grown[99999], static_cast<uint8_t>(99999));

    // Runs of the vector's own entries, moved or inserted within it.
    RecordBytes own{1, 2, 3, 4, 5, 6};
    own.insert(own.begin() + 1, own.begin() + 3, own.end()); // grows while it reads itself
    EXPECT_EQ(own, (RecordBytes{1, 4, 5, 6, 2, 3, 4, 5, 6}));
    own.assign(own.begin() + 5, own.end());
    EXPECT_EQ(own, (RecordBytes{3, 4, 5, 6}));
    own.insert(own.end(), {7, 8});
    own.insert(own.begin(), 2, own[4]);
    EXPECT_EQ(own, (RecordBytes{7, 7, 3, 4, 5, 6, 7, 8}));
    EXPECT_THROW(own.at(8), std::out_of_range);
}

// A block taken while a scope is open lies in the scope's arena and keeps it until the block
// is given back, wherever the vector holding it has moved; a block grown later is a heap block.
TEST_F(RecordVectorTest, ArenaBlocksTravelWithTheVectorAndGoBackToTheirArena) {
    RecordVector<LiveEntry> kept;
    HistoryEntries history;
    {
        RecordArenaScope scope;
        RecordVector<LiveEntry> made;
        made.emplace_back(1);
        made.emplace_back(2);
        EXPECT_TRUE(record_storage::inArena(made.data()));
        history.resize(4);
        EXPECT_TRUE(record_storage::inArena(history.data()));
        kept = std::move(made);
    }
    EXPECT_EQ(Held(), 1u);
    EXPECT_TRUE(record_storage::inArena(kept.data()));
    history.resize(40); // grown outside the scope: from the heap, the arena block given back
    EXPECT_FALSE(record_storage::inArena(history.data()));
    EXPECT_EQ(Held(), 1u);
    RecordVector<LiveEntry> copy = kept;
    EXPECT_FALSE(record_storage::inArena(copy.data()));
    kept = RecordVector<LiveEntry>();
    EXPECT_EQ(Held(), 0u);
    EXPECT_EQ(textsOf(copy), (std::vector<std::string>{textOf(1), textOf(2)}));
}

} // namespace
