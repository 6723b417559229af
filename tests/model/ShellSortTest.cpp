/*
 * Runs three shell sort variants that reach a collection only through index callbacks. The sorting
 * tests hand a vector to sortInPlace, and the callbacks compare and exchange its elements through
 * gSorted while counting their calls. Keys decide the order and tags show where equal keys ended
 * up, so another gap sequence shows up as another tag string. The counters are reset when a sort
 * starts and stay readable after it.
 */
#include "model/ShellSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace korva;

namespace {

// Keys with a letter each, so that the order of equal keys shows.
struct Tagged {
    int key;
    char tag;
};

// Callbacks over one collection; the plain-procedure variant reaches it through a module
// variable, as its callers do.
std::vector<Tagged>* gSorted = nullptr;
int gCompares = 0;
int gSwaps = 0;

// Strictly greater gives 2, which asks for an exchange; equal keys give 0 and stay as they are.
uint8_t compareTagged(int32_t i, int32_t j) {
    ++gCompares;
    return (*gSorted)[i].key > (*gSorted)[j].key ? 2 : 0;
}
void swapTagged(int32_t i, int32_t j) {
    ++gSwaps;
    std::swap((*gSorted)[i], (*gSorted)[j]);
}

std::vector<Tagged> Parse(const std::string& text) {
    // "1a0b" -> {1,'a'}, {0,'b'}
    std::vector<Tagged> items;
    // Testing i + 1 < size() drops an unpaired last character and copes with empty text, where
    // size() - 1 would wrap around. A key is one digit.
    for (size_t i = 0; i + 1 < text.size(); i += 2) items.push_back({text[i] - '0', text[i + 1]});
    return items;
}

std::string Tags(const std::vector<Tagged>& items) {
    std::string tags;
    for (const auto& item : items) tags += item.tag;
    return tags;
}

enum class Variant { Plain, Obj, Sedgewick };

void sortInPlace(Variant variant, std::vector<Tagged>& items) {
    // The callbacks dereference gSorted, so it must be set before the sort starts and the vector
    // must outlive the call.
    gSorted = &items;
    gCompares = gSwaps = 0;
    const auto count = static_cast<int32_t>(items.size());
    switch (variant) {
    case Variant::Plain:
        ShellSort(count, compareTagged, swapTagged);
        break;
    case Variant::Obj:
        ShellSortObj(count, compareTagged, swapTagged);
        break;
    case Variant::Sedgewick:
        ShellSortSedgewick(count, compareTagged, swapTagged);
        break;
    }
    gSorted = nullptr;
}

std::string Sort(Variant variant, std::vector<Tagged> items) {
    sortInPlace(variant, items);
    return Tags(items);
}

} // namespace

TEST(ShellSort, OrderOfEqualElementsFollowsTheGapSequence) {
    struct Case {
        Variant variant;
        const char* input;
        const char* expected;
    };
    // With gaps 2 and 1, 1a0b0c0d first exchanges a with c (c b a d); then gap 1 moves a past d,
    // giving cbda. Six elements under gaps 5 and 1 exchange only a with f, giving fbcdea.
    const Case cases[] = {
        {Variant::Plain, "1a0b0c0d", "cbda"},           {Variant::Obj, "1a0b0c0d", "cbda"},
        {Variant::Plain, "1a0b0c0d0e0f", "dbcefa"},     // gaps 3, 1
        {Variant::Sedgewick, "1a0b0c0d0e0f", "fbcdea"}, // gaps 5, 1
        {Variant::Sedgewick, "1a1b0c", "cab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sort(c.variant, Parse(c.input)), c.expected) << c.input;
    }
}

TEST(ShellSort, TinyCollections) {
    for (auto variant : {Variant::Plain, Variant::Obj, Variant::Sedgewick}) {
        Sort(variant, {});
        EXPECT_EQ(gCompares + gSwaps, 0);
        Sort(variant, Parse("5a"));
        EXPECT_EQ(gCompares + gSwaps, 0);
        // Two in the wrong order: one comparison, one exchange, then q reaches 0.
        EXPECT_EQ(Sort(variant, Parse("2a1b")), "ba");
        EXPECT_EQ(gCompares, 1);
        EXPECT_EQ(gSwaps, 1);
    }
}

TEST(ShellSort, ComparisonThatNeverAsksLeavesTheCollectionAlone) {
    // Ten sorted elements: each gap g visits 10 - g pairs once (gaps 5, 2, 1 and 5, 1).
    const std::string sorted = "0a1b2c3d4e5f6g7h8i9j";
    EXPECT_EQ(Sort(Variant::Plain, Parse(sorted)), "abcdefghij");
    EXPECT_EQ(gCompares, 5 + 8 + 9);
    EXPECT_EQ(gSwaps, 0);
    EXPECT_EQ(Sort(Variant::Sedgewick, Parse(sorted)), "abcdefghij");
    EXPECT_EQ(gCompares, 5 + 9);
}

TEST(ShellSort, AllVariantsSortRandomCollections) {
    std::mt19937 random(7);
    for (int size : {3, 17, 64, 1000, 5000}) {
        std::vector<Tagged> items(static_cast<size_t>(size));
        // Only 50 different keys, so the larger collections are full of duplicates; the fixed seed
        // repeats the same data on each run.
        for (auto& item : items) item = {static_cast<int>(random() % 50), 'x'};
        for (auto variant : {Variant::Plain, Variant::Obj, Variant::Sedgewick}) {
            std::vector<Tagged> copy = items;
            sortInPlace(variant, copy);
            EXPECT_TRUE(std::is_sorted(copy.begin(), copy.end(),
                                       [](auto& a, auto& b) { return a.key < b.key; }));
        }
    }
}

TEST(ShellSort, SedgewickTable) {
    EXPECT_EQ(kSedgewickGaps[0], 0);
    EXPECT_EQ(kSedgewickGaps[1], 1);
    EXPECT_EQ(kSedgewickGaps.back(), 1073643521);
    EXPECT_TRUE(std::is_sorted(kSedgewickGaps.begin(), kSedgewickGaps.end()));
}
