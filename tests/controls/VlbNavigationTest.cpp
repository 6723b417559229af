/*
 * Checks the row logic of a virtual list box without a window. The navigator keeps the current
 * row, the top row, the anchor and the scroll offset, but not the selection: it asks for and
 * changes that through hooks, which Owner implements here with plain sets. Tests set the item
 * count and visible rows first, since clamping depends on both, then send commands, list box
 * messages or mouse rows and compare the resulting state.
 */
#include "controls/VlbNavigation.h"

#include <gtest/gtest.h>

#include <set>

using namespace korva;

namespace {

// An owner that keeps a selection set and a set of protected rows, as the forms do.
struct Owner {
    std::set<int32_t> protectedRows;
    std::set<int32_t> selected;
    std::vector<std::pair<int32_t, bool>> selectCalls;

    // The hooks capture this, so the owner must outlive the navigator and must not move. Changes
    // to protectedRows take effect at once, even after the hooks are handed over.
    VlbHooks hooks() {
        VlbHooks h;
        h.isProtected = [this](int32_t i) { return protectedRows.count(i) > 0; };
        h.isSelected = [this](int32_t i, bool) { return selected.count(i) > 0; };
        h.select = [this](int32_t i, bool on) {
            selectCalls.emplace_back(i, on);
            // Row -1 stands for the whole list. Clearing is carried out; selecting everything is
            // only recorded in selectCalls.
            if (i == -1) {
                if (!on) selected.clear();
                return;
            }
            if (on)
                selected.insert(i);
            else
                selected.erase(i);
        };
        return h;
    }
};

struct NavCase {
    const char* name;
    int32_t numItems;
    int32_t visibleRows;
    std::set<int32_t> protectedRows;
    int32_t start;
    VlbCommand command;
    int32_t expected;
};

} // namespace

// A page is the visible rows less one, but at least one row: with 10 visible, row 0 goes to 9;
// with 1 visible, 4 goes to 5. If the target is protected the search continues in the same
// direction (9 and 10 protected gives 11), and if nothing is free there it turns back towards the
// start, giving 8 in the fallback case.
TEST(VlbNavigator, KeyboardCommandsSkipProtectedRows) {
    const NavCase cases[] = {
        {"down over protected", 10, 5, {3, 4, 5}, 2, VlbCommand::Down, 6},
        {"down at the end stays", 10, 5, {}, 9, VlbCommand::Down, 9},
        {"down with only protected rows after", 10, 5, {8, 9}, 7, VlbCommand::Down, 7},
        {"down from no row", 10, 5, {0}, -1, VlbCommand::Down, 1},
        {"up over protected", 10, 5, {3, 4}, 5, VlbCommand::Up, 2},
        {"up at the top stays", 10, 5, {}, 0, VlbCommand::Up, 0},
        {"home skips protected", 10, 5, {0, 1}, 7, VlbCommand::Home, 2},
        {"end skips protected", 10, 5, {9}, 2, VlbCommand::End, 8},
        {"page down by visible rows - 1", 100, 10, {}, 0, VlbCommand::PageDown, 9},
        {"page down with one visible row", 100, 1, {}, 4, VlbCommand::PageDown, 5},
        {"page down on the last page goes to the end", 100, 10, {}, 95, VlbCommand::PageDown, 99},
        {"page down past protected target", 100, 10, {9, 10}, 0, VlbCommand::PageDown, 11},
        {"page down falls back between",
         20,
         10,
         {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
         0,
         VlbCommand::PageDown,
         8},
        {"page up by visible rows - 1", 100, 10, {}, 50, VlbCommand::PageUp, 41},
        {"page up stops at 0", 100, 10, {}, 3, VlbCommand::PageUp, 0},
        {"page up with one visible row", 100, 1, {}, 4, VlbCommand::PageUp, 3},
        {"page up falls forward", 20, 10, {0, 1, 2, 3, 4, 5}, 15, VlbCommand::PageUp, 6},
    };
    for (const NavCase& c : cases) {
        Owner owner;
        owner.protectedRows = c.protectedRows;
        VlbNavigator nav(owner.hooks());
        nav.setNumItems(c.numItems);
        nav.setVisibleRows(c.visibleRows);
        nav.setItemIndex(c.start);
        // The command counts as handled even when the row cannot move, as at either end of the
        // list.
        EXPECT_TRUE(nav.command(c.command, false)) << c.name;
        EXPECT_EQ(nav.itemIndex(), c.expected) << c.name;
        if (c.start != c.expected) {
            EXPECT_EQ(nav.anchor(), nav.itemIndex()) << c.name;
        }
        // The current row is always on screen.
        if (nav.itemIndex() >= 0) {
            EXPECT_GE(nav.itemIndex(), nav.topIndex()) << c.name;
            EXPECT_LT(nav.itemIndex(), nav.topIndex() + nav.visibleRows()) << c.name;
        }
    }
}

// A scroll bar position has a limited range, so for a huge list one step stands for several rows.
// The end of the bar must still reach the last full page exactly. Up to 32767 positions the factor
// stays 1, and a list shorter than the window has a range of 0.
TEST(VlbNavigator, NegativeCountMeansTheLargestListAndTheScrollBarIsScaled) {
    VlbNavigator nav;
    nav.setNumItems(10);
    nav.setNumItems(-5);
    EXPECT_EQ(nav.numItems(), kVlbMaxItems);
    nav.setVisibleRows(20);
    const VlbScrollBar bar = vlbVerticalScrollBar(nav.numItems(), nav.visibleRows());
    EXPECT_GT(bar.factor, 1);
    EXPECT_LE(bar.range, 65535);
    nav.thumbTo(bar.range);
    EXPECT_EQ(nav.topIndex(), kVlbMaxItems - 20);
    nav.setItemIndex(kVlbMaxItems - 1);
    EXPECT_EQ(nav.itemIndex(), kVlbMaxItems - 1);
    nav.command(VlbCommand::PageDown, false);
    EXPECT_EQ(nav.itemIndex(), kVlbMaxItems - 1);

    EXPECT_EQ(vlbVerticalScrollBar(32767 + 10, 10).factor, 1);
    EXPECT_EQ(vlbVerticalScrollBar(32767 + 10, 10).range, 32767);
    EXPECT_EQ(vlbVerticalScrollBar(5, 10).range, 0);
}

// The top row may not pass the count less the visible rows: 100 - 20 = 80 after the resize, and 30
// - 20 = 10 after the list shrinks. The current row 95 moves to the new last row 29, and an empty
// list has no current row, which is -1.
TEST(VlbNavigator, ResizeAndShorterListPullTheTopRowUp) {
    VlbNavigator nav;
    nav.setNumItems(100);
    nav.setVisibleRows(10);
    nav.setTopIndex(90);
    nav.setVisibleRows(20);
    EXPECT_EQ(nav.topIndex(), 80);
    nav.setItemIndex(95);
    nav.setNumItems(30);
    EXPECT_EQ(nav.topIndex(), 10);
    EXPECT_EQ(nav.itemIndex(), 29);
    nav.setNumItems(0);
    EXPECT_EQ(nav.itemIndex(), -1);
    EXPECT_EQ(nav.topIndex(), 0);
}

// A valid row beyond the last full page is clamped, so 45 becomes 50 - 10 = 40. Values that are no
// row at all, -1 and 50, are ignored. Page up scrolls by 9, from 40 to 31.
TEST(VlbNavigator, SetTopIndexClampsToTheLastFullPageAndIgnoresBadValues) {
    VlbNavigator nav;
    nav.setNumItems(50);
    nav.setVisibleRows(10);
    nav.setTopIndex(45);
    EXPECT_EQ(nav.topIndex(), 40);
    nav.setTopIndex(-1);
    nav.setTopIndex(50);
    EXPECT_EQ(nav.topIndex(), 40);
    nav.lineDown();
    EXPECT_EQ(nav.topIndex(), 40);
    nav.pageUp();
    EXPECT_EQ(nav.topIndex(), 31);
}

// Rows are 17 pixels high and the header takes the first one: y = 40 gives 40 / 17 = 2, less the
// header is row 1. An exact query answers -1 where there is no row, an inexact one the nearest
// row.
TEST(VlbNavigator, ItemAtPosExactAndNot) {
    VlbNavigator nav;
    nav.setNumItems(5);
    nav.setVisibleRows(9);
    const VlbGeometry g{17, 170, true};
    struct {
        int32_t y;
        bool exact;
        int32_t expected;
    } cases[] = {
        {5, true, -1},   {5, false, 0},   // the header
        {17, true, 0},   {40, true, 1},   // rows
        {110, true, -1}, {110, false, 4}, // beyond the rows
        {170, true, -1}, {170, false, 4}, // below the client area
    };
    for (const auto& c : cases)
        EXPECT_EQ(nav.itemAtPos(c.y, c.exact, g), c.expected) << c.y << " " << c.exact;
    // A partly visible bottom row counts as the last visible row.
    nav.setNumItems(100);
    nav.setVisibleRows(3);
    EXPECT_EQ(nav.itemAtPos(60, true, VlbGeometry{17, 65, false}), 2);
}

// Extending selects exactly the rows between anchor and current row, so turning back also
// deselects. From anchor 3, two steps down select 3 to 5; three steps up end at row 2 and leave
// only 2 and 3. A toggle moves the anchor to its row.
TEST(VlbNavigator, MultiSelectRangeToggleAndSelectAll) {
    Owner owner;
    VlbNavigator nav(owner.hooks());
    nav.setMultiSelect(true);
    nav.setNumItems(20);
    nav.setVisibleRows(10);
    nav.setItemIndex(3);
    nav.setAnchor(3);
    nav.command(VlbCommand::ExtendDown, false);
    nav.command(VlbCommand::ExtendDown, false);
    EXPECT_EQ(owner.selected, (std::set<int32_t>{3, 4, 5}));
    EXPECT_EQ(nav.itemIndex(), 5);
    nav.command(VlbCommand::ExtendUp, false);
    nav.command(VlbCommand::ExtendUp, false);
    nav.command(VlbCommand::ExtendUp, false);
    EXPECT_EQ(owner.selected, (std::set<int32_t>{2, 3}));

    nav.toggle(10);
    EXPECT_TRUE(owner.selected.count(10));
    EXPECT_EQ(nav.anchor(), 10);
    nav.toggle(10);
    EXPECT_FALSE(owner.selected.count(10));

    owner.selectCalls.clear();
    // Selecting all makes one hook call with row -1, not one call per row, which keeps it usable
    // for very long lists.
    EXPECT_EQ(nav.lbSetSel(true, -1), 0);
    ASSERT_EQ(owner.selectCalls.size(), 1u);
    EXPECT_EQ(owner.selectCalls[0], std::make_pair(-1, true));

    // A protected row is never selected, but can be deselected.
    owner.protectedRows = {7};
    owner.selectCalls.clear();
    nav.lbSetSel(true, 7);
    EXPECT_TRUE(owner.selectCalls.empty());
    nav.lbSetSel(false, 7);
    EXPECT_EQ(owner.selectCalls.size(), 1u);
}

// In these answers -1 does not always mean failure: setting row 65535 answers -1 and still moves
// the current row there, so the test reads itemIndex as well. A reversed range such as 4 to 2 is
// accepted and covers row 3.
TEST(VlbNavigator, ListBoxMessageAnswers) {
    Owner owner;
    VlbNavigator single(owner.hooks());
    single.setNumItems(70000);
    EXPECT_EQ(single.lbSetCurSel(3), -1); // single selection
    EXPECT_EQ(single.lbGetSel(-1), -1);
    EXPECT_EQ(single.lbGetSel(70000), -1);
    EXPECT_EQ(single.lbSetTopIndex(70000), -1);
    EXPECT_EQ(single.lbSetTopIndex(5), 0);

    VlbNavigator multi(owner.hooks());
    multi.setMultiSelect(true);
    multi.setNumItems(70000);
    EXPECT_EQ(multi.lbSetCurSel(65535), -1);
    EXPECT_EQ(multi.itemIndex(), 65535);
    EXPECT_EQ(multi.lbSetCurSel(-1), 0);
    EXPECT_EQ(multi.itemIndex(), -1);
    EXPECT_EQ(multi.lbSetCurSel(-2), -1);
    EXPECT_EQ(multi.lbSelItemRange(true, 4, 2), 0);
    EXPECT_EQ(multi.lbGetSel(3), 1);
    EXPECT_EQ(multi.lbSelItemRange(true, 4, 70000), -1);
    EXPECT_EQ(multi.lbSetSel(true, 70000), -1);
    multi.lbResetContent();
    EXPECT_EQ(multi.numItems(), 0);

    // At most 128 tab stops are kept. Of 130 given, the rest are dropped and the answer is false;
    // the kept ones are scaled by the second argument, 4 * 2 = 8.
    std::vector<int32_t> stops(130, 4);
    EXPECT_FALSE(single.lbSetTabStops(stops, 2));
    EXPECT_EQ(single.tabStops().size(), 128u);
    EXPECT_EQ(single.tabStops()[0], 8);
    EXPECT_TRUE(single.lbSetTabStops({4, 8}, 2));
}

// Multiple selection can be switched on without hooks. The exception comes only when an operation
// has to change or query the selection.
TEST(VlbNavigator, MultiSelectWithoutHandlersRaises) {
    VlbNavigator nav;
    nav.setMultiSelect(true);
    nav.setNumItems(5);
    EXPECT_THROW(nav.setItemIndex(1), EOnSelectNotAssigned);
    EXPECT_THROW((void)nav.lbGetSel(1), EOnIsSelectedNotAssigned);
}

// Dragging extends the selection from the pressed row. Reaching the protected row 6 answers false
// and ends the tracking, so a later drag needs a new mouseDown.
TEST(VlbNavigator, MouseTrackingSelectsAndStopsAtProtectedRows) {
    Owner owner;
    owner.protectedRows = {6};
    VlbNavigator nav(owner.hooks());
    nav.setMultiSelect(true);
    nav.setNumItems(20);
    nav.setVisibleRows(10);
    ASSERT_TRUE(nav.mouseDown(2, false, false));
    EXPECT_TRUE(nav.trackTo(2));
    EXPECT_EQ(nav.itemIndex(), 2);
    EXPECT_TRUE(nav.trackTo(4));
    EXPECT_EQ(owner.selected, (std::set<int32_t>{2, 3, 4}));
    EXPECT_FALSE(nav.trackTo(6));
    EXPECT_FALSE(nav.tracking());

    // Rows above and below the client area while tracking.
    nav.setTopIndex(5);
    const VlbGeometry g{10, 100, false};
    // Above the client area, any started row height counts as a full row: with top row 5 and
    // height 10, -1 gives row 4 and -11 gives row 3. Below it, 120 gives 5 + 12 = 17. Results are
    // clamped to 0 and the last row, 19.
    EXPECT_EQ(nav.trackRowAt(-1, g), 4);
    EXPECT_EQ(nav.trackRowAt(-11, g), 3);
    EXPECT_EQ(nav.trackRowAt(-500, g), 0);
    EXPECT_EQ(nav.trackRowAt(120, g), 17);
    EXPECT_EQ(nav.trackRowAt(900, g), 19);

    // Shift extends from the anchor.
    nav.setAnchor(10);
    nav.mouseDown(12, false, true);
    EXPECT_EQ(owner.selected, (std::set<int32_t>{10, 11, 12}));
}

// The offset counts characters, and one past the end yields an empty text rather than an error.
// Scrolling right needs columns to be set and stops at that number, so five commands end at 2.
// Changing the item count returns the offset to 0.
TEST(VlbNavigator, TextsAreCutAt255AndScrolledByCharacters) {
    const std::string longText(300, 'x');
    EXPECT_EQ(vlbVisibleText(longText, 0).size(), 255u);
    EXPECT_EQ(vlbVisibleText("abcdef", 2), "cdef");
    EXPECT_EQ(vlbVisibleText("abc", 5), "");
    VlbNavigator nav;
    nav.setNumItems(3);
    EXPECT_FALSE(nav.command(VlbCommand::Right, false));
    nav.setColumns(2);
    for (int i = 0; i < 5; ++i) nav.command(VlbCommand::Right, true);
    EXPECT_EQ(nav.horizontalOffset(), 2);
    nav.setNumItems(4);
    EXPECT_EQ(nav.horizontalOffset(), 0);
}
