#pragma once
// The rules of the virtual list box (TNewVlb) without any drawing: row count, current row,
// top row, the keyboard commands that skip protected rows, range selection from the anchor,
// mouse tracking, the scroll-bar scaling for more rows than a scroll bar holds, and the
// answers to the list-box messages. The widget (controls/qt/NewVlb.h) owns one and calls it;
// the owner of the list answers through the hooks.
//
// Row numbers are int32_t and can reach 2,147,483,647; every sum that can pass that is done
// in 64 bits.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

inline constexpr int32_t kVlbMaxItems = 2147483647;
inline constexpr size_t kVlbMaxTextLength = 255;
inline constexpr int32_t kVlbDefaultRowHeight = 17;
inline constexpr int32_t kVlbMaxTabStops = 128;

// A selection operation of a multiple-selection list whose owner left OnSelect or
// OnIsSelected unassigned.
class EOnSelectNotAssigned : public std::logic_error {
public:
    EOnSelectNotAssigned() : std::logic_error("OnSelect event not assigned") {}
};
class EOnIsSelectedNotAssigned : public std::logic_error {
public:
    EOnIsSelectedNotAssigned() : std::logic_error("OnIsSelected event not assigned") {}
};

// What the owner of the list says about its rows, and what the list tells its widget.
struct VlbHooks {
    // OnGetItemStatus: whether a row is protected (skipped by the keyboard, ends tracking).
    std::function<bool(int32_t index)> isProtected;
    // OnIsSelected: the row's selection, starting from `selected`.
    std::function<bool(int32_t index, bool selected)> isSelected;
    // OnSelect: select or deselect a row; -1 means every row.
    std::function<void(int32_t index, bool selected)> select;
    // The widget's side: the top row moved by `rowsMoved` (repaint or scroll), a row needs
    // repainting, the current row changed at run time (OnClick unless the mouse is captured).
    std::function<void(int32_t oldTop, int32_t newTop)> topIndexChanged;
    std::function<void(int32_t index)> invalidateRow;
    std::function<void()> itemIndexChangedByUser;
};

enum class VlbCommand {
    Down,
    Up,
    Home,
    End,
    PageDown,
    PageUp,
    ExtendDown,
    ExtendUp,
    ExtendHome,
    ExtendEnd,
    ExtendPageDown,
    ExtendPageUp,
    Left,
    Right,
};

// The vertical scroll bar of a list of `numItems` rows with `visibleRows` on screen.
struct VlbScrollBar {
    int32_t factor = 1; // rows per scroll-bar step
    int32_t range = 0;  // 0..range
};
VlbScrollBar vlbVerticalScrollBar(int32_t numItems, int32_t visibleRows);

// The row under a client point (only Y matters), as ItemAtPos answers it.
struct VlbGeometry {
    int32_t rowHeight = kVlbDefaultRowHeight;
    int32_t clientHeight = 0;
    bool showHeader = false;
};

// An item text as shown: cut to 255 characters, then `offset` characters cut from the front.
std::string vlbVisibleText(std::string_view text, int32_t offset);

class VlbNavigator {
public:
    explicit VlbNavigator(VlbHooks hooks = {});

    VlbHooks& hooks() { return hooks_; }

    // NumItems: a negative value means 2,147,483,647. `loading` makes ItemIndex and TopIndex 0.
    int32_t numItems() const { return numItems_; }
    int32_t lastIndex() const { return numItems_ - 1; }
    void setNumItems(int32_t value, bool loading = false);

    bool multiSelect() const { return multiSelect_; }
    void setMultiSelect(bool value) { multiSelect_ = value; }

    // Visible rows (at least 1). `resized` pulls TopIndex up so that no empty space is left
    // below the last row.
    int32_t visibleRows() const { return visibleRows_; }
    void setVisibleRows(int32_t rows, bool resized = true);

    int32_t itemIndex() const { return itemIndex_; }
    int32_t topIndex() const { return topIndex_; }
    int32_t anchor() const { return anchor_; }
    int32_t caret() const { return caret_; }
    void setCaret(int32_t row) { caret_ = row; }
    void setAnchor(int32_t row) { anchor_ = row; }

    // SetItemIndex: clamped, scrolled into view; fires OnSelect (multiple selection) and
    // moves the caret. `runTime` is false while the form is being loaded or designed.
    void setItemIndex(int32_t value, bool runTime = true);
    // ItemIndex stored without OnClick and without selection events (range extension).
    void storeItemIndex(int32_t value);
    void setTopIndex(int32_t value);
    // Scrolls so that `row` is visible.
    void scrollIntoView(int32_t row);
    // The first row of the last full page (0 when everything fits).
    int32_t lastFullPage() const;

    // Horizontal offset in characters, 0..Columns.
    int32_t columns() const { return columns_; }
    void setColumns(int32_t value);
    int32_t horizontalOffset() const { return hOffset_; }
    void setHorizontalOffset(int32_t value);

    // A keyboard command; true when it was handled.
    bool command(VlbCommand cmd, bool horizontalBar);

    // Selection of a multiple-selection list.
    bool doIsSelected(int32_t index) const;
    void selectAll(bool state);
    void extendSelectionTo(int32_t row);
    void toggle(int32_t row);

    // Mouse: the row a point selects while tracking (above the rows counts rows up from the
    // top, below the client area counts from the top, never past the last row).
    int32_t trackRowAt(int32_t y, const VlbGeometry& geometry) const;
    // Left button down on the rows (not the header): Ctrl toggles and Shift extends with
    // multiple selection; otherwise tracking begins. Returns true when tracking begins.
    bool mouseDown(int32_t row, bool ctrl, bool shift);
    // One tracking step at `row`; false when tracking ends (a protected row).
    bool trackTo(int32_t row);
    void endTracking() { tracking_ = false; }
    bool tracking() const { return tracking_; }

    int32_t itemAtPos(int32_t y, bool exact, const VlbGeometry& geometry) const;

    // Scroll-bar actions.
    void lineDown() { moveTop(1); }
    void lineUp() { moveTop(-1); }
    void pageDown() { moveTop(visibleRows_ - 1); }
    void pageUp() { moveTop(-(visibleRows_ - 1)); }
    void thumbTo(int32_t position);
    int32_t thumbPosition() const;

    // The list-box messages.
    int32_t lbGetSel(int32_t index) const;
    int32_t lbSetTopIndex(int32_t index);
    int32_t lbSetCurSel(int32_t index);
    int32_t lbSetSel(bool select, int32_t index);
    int32_t lbSelItemRange(bool select, int32_t first, int32_t last);
    void lbResetContent() { setNumItems(0); }
    // Tab stops in dialog units converted to pixels with the average character unit
    // (unit * stop / 4, as the dialog-unit rule has it); false when more than 128 were given.
    bool lbSetTabStops(const std::vector<int32_t>& stops, int32_t averageCharUnit);
    const std::vector<int32_t>& tabStops() const { return tabStops_; }

private:
    bool isProtected(int32_t row) const;
    void fireSelect(int32_t row, bool selected);
    void invalidate(int32_t row);
    void moveTop(int64_t delta);
    // Moves to `row` after deselecting every row (when `deselectFirst`), the anchor following.
    void moveTo(int32_t row, bool deselectFirst);
    void extendMove(int64_t target);
    int32_t firstUnprotected(int64_t from, int64_t to) const; // either direction, -1 when none

    VlbHooks hooks_;
    int32_t numItems_ = kVlbMaxItems;
    int32_t visibleRows_ = 1;
    int32_t itemIndex_ = -1;
    int32_t topIndex_ = 0;
    int32_t anchor_ = 0;
    int32_t caret_ = 0;
    int32_t columns_ = 255;
    int32_t hOffset_ = 0;
    bool multiSelect_ = false;
    bool tracking_ = false;
    bool trackedFirst_ = false;
    int32_t lastTracked_ = -1;
    std::vector<int32_t> tabStops_;
};

} // namespace korva
