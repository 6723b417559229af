/*
 * Keeps the current row, top row, anchor and caret of a long row list in step while keys, the
 * mouse, the scroll bar and list-box messages change them. Two setters carry much of the work:
 * setTopIndex moves the view and setItemIndex moves the current row, while extendSelectionTo
 * writes the current row itself when a range grows. Which rows are selected is not stored here; a
 * multiple-selection list asks and tells its owner through the isSelected and select hooks, and
 * throws when the one it needs is unset. Tracking starts with mouseDown and goes on with a trackTo
 * call for each row reached.
 */
#include "controls/VlbNavigation.h"

#include <algorithm>

namespace korva {

namespace {
// An empty list passes -1 as last. Raising it to 0 keeps the upper bound of std::clamp from
// falling below the lower one, so the answer is then row 0.
int32_t clampRow(int64_t row, int32_t last) {
    return static_cast<int32_t>(std::clamp<int64_t>(row, 0, std::max(last, 0)));
}
} // namespace

VlbScrollBar vlbVerticalScrollBar(int32_t numItems, int32_t visibleRows) {
    VlbScrollBar bar;
    // d is the highest top row that still fills the view, and so the distance the bar has to
    // cover. With d at 0 or less the default bar, factor 1 and range 0, is the answer.
    const int64_t d = int64_t{numItems} - std::max(visibleRows, 1);
    if (d <= 0) return bar;
    if (d <= 32767) {
        bar.range = static_cast<int32_t>(d);
        return bar;
    }
    // The factor grows with d so that the range stays within 32767: d = 65535 gives factor 2 and
    // range 32767, and d = 100000 gives 100000 >> 15 = 3, factor 6 and range 16666.
    bar.factor = static_cast<int32_t>((d >> 15) * 2);
    bar.range = static_cast<int32_t>(d / bar.factor);
    return bar;
}

std::string vlbVisibleText(std::string_view text, int32_t offset) {
    // The length limit is applied before the offset, so scrolling never brings later text into
    // view: 300 characters at offset 250 show 5, not 50.
    if (text.size() > kVlbMaxTextLength) text = text.substr(0, kVlbMaxTextLength);
    if (offset <= 0) return std::string(text);
    if (static_cast<size_t>(offset) >= text.size()) return {};
    return std::string(text.substr(static_cast<size_t>(offset)));
}

VlbNavigator::VlbNavigator(VlbHooks hooks) : hooks_(std::move(hooks)) {}

void VlbNavigator::setNumItems(int32_t value, bool loading) {
    if (value < 0) value = kVlbMaxItems;
    if (value == numItems_) return;
    numItems_ = value;
    if (value == 0) itemIndex_ = -1;
    // A shorter list keeps its current row on a row that exists and shows its last page
    // instead of empty space.
    if (itemIndex_ > lastIndex()) itemIndex_ = lastIndex();
    // A changed count also returns the view to the first column; an unchanged one left above
    // without touching anything.
    hOffset_ = 0;
    if (loading) {
        itemIndex_ = 0;
        topIndex_ = 0;
    }
    // True when the last visible line would lie past the last row. With 100 rows, 10 visible and
    // top row 95, 95 + 9 reaches 104, so the top goes back to 90.
    if (int64_t{topIndex_} + visibleRows_ - 1 >= numItems_) {
        const int32_t old = topIndex_;
        topIndex_ = lastFullPage();
        if (old != topIndex_ && hooks_.topIndexChanged) hooks_.topIndexChanged(old, topIndex_);
    }
}

void VlbNavigator::setVisibleRows(int32_t rows, bool resized) {
    visibleRows_ = std::max(rows, 1);
    // Without `resized` only the count changes and the top row stays, even if empty space shows
    // below the last row.
    if (resized && int64_t{topIndex_} + visibleRows_ - 1 >= numItems_) {
        const int32_t old = topIndex_;
        topIndex_ = lastFullPage();
        if (old != topIndex_ && hooks_.topIndexChanged) hooks_.topIndexChanged(old, topIndex_);
    }
}

int32_t VlbNavigator::lastFullPage() const {
    return static_cast<int32_t>(std::max<int64_t>(0, int64_t{numItems_} - visibleRows_));
}

void VlbNavigator::setColumns(int32_t value) {
    columns_ = std::clamp(value, 0, 255);
    // The new column count must be stored first, because the offset is clamped against it here.
    setHorizontalOffset(hOffset_);
}

void VlbNavigator::setHorizontalOffset(int32_t value) {
    hOffset_ = std::clamp(value, 0, columns_);
}

bool VlbNavigator::isProtected(int32_t row) const {
    return row >= 0 && hooks_.isProtected && hooks_.isProtected(row);
}

void VlbNavigator::invalidate(int32_t row) {
    if (row >= 0 && hooks_.invalidateRow) hooks_.invalidateRow(row);
}

// Single selection ends here without needing a hook. A protected row can be deselected but not
// selected, and row -1, meaning every row, passes because isProtected answers false for negative
// rows.
void VlbNavigator::fireSelect(int32_t row, bool selected) {
    if (!multiSelect_) return;
    if (!hooks_.select) throw EOnSelectNotAssigned();
    if (selected && isProtected(row)) return;
    hooks_.select(row, selected);
}

// Single selection is simply the current row. With multiple selection the owner decides, and gets
// "is the current row" as the value to start from.
bool VlbNavigator::doIsSelected(int32_t index) const {
    bool selected = index == itemIndex_;
    if (!multiSelect_) return selected;
    if (!hooks_.isSelected) throw EOnIsSelectedNotAssigned();
    return hooks_.isSelected(index, selected);
}

void VlbNavigator::setTopIndex(int32_t value) {
    // A row outside the list is ignored, not clamped, so callers that compute a target have to
    // clamp it themselves, as moveTop does.
    if (value < 0 || value == topIndex_ || value > lastIndex()) return;
    int32_t top = value;
    if (int64_t{value} + visibleRows_ - 1 > lastIndex()) top = lastFullPage();
    top = std::max(top, 0);
    if (top == topIndex_) return;
    const int32_t old = topIndex_;
    topIndex_ = top;
    if (hooks_.topIndexChanged) hooks_.topIndexChanged(old, top);
}

// Scrolls by the least amount: a row above the view becomes the top row, a row below it the bottom
// one. With 10 visible rows and top row 0, row 25 gives top row 16.
void VlbNavigator::scrollIntoView(int32_t row) {
    if (row < 0 || numItems_ <= 0) return;
    if (row < topIndex_) {
        setTopIndex(row);
    } else if (int64_t{row} > int64_t{topIndex_} + visibleRows_ - 1) {
        setTopIndex(static_cast<int32_t>(int64_t{row} - visibleRows_ + 1));
    }
}

void VlbNavigator::setItemIndex(int32_t value, bool runTime) {
    // In an empty list lastIndex() is -1, so a value of 0 or more ends up as -1 too.
    const int32_t v = value < 0 ? -1 : std::min(value, lastIndex());
    if (v == itemIndex_) return;
    const int32_t old = itemIndex_;
    invalidate(old);
    // The old row is deselected before the new one is stored and selected, so the owner hears the
    // two events in that order.
    if (old >= 0) fireSelect(old, false);
    itemIndex_ = v;
    if (numItems_ > 0) scrollIntoView(v);
    // While loading or designing, the caret stays and neither the selection of the new row nor the
    // user-change hook follows.
    if (!runTime) return;
    if (v >= 0) fireSelect(v, true);
    caret_ = v;
    invalidate(v);
    if (hooks_.itemIndexChangedByUser) hooks_.itemIndexChangedByUser();
}

void VlbNavigator::storeItemIndex(int32_t value) {
    itemIndex_ = value < 0 ? -1 : std::min(value, lastIndex());
}

void VlbNavigator::selectAll(bool state) {
    const int64_t end = std::min<int64_t>(int64_t{topIndex_} + visibleRows_, numItems_);
    // The rows to repaint must be found before the owner is told: afterwards they would already
    // have the new state and no difference would show. Rows off screen need no repaint.
    for (int64_t row = topIndex_; row < end; ++row)
        if (doIsSelected(static_cast<int32_t>(row)) != state) invalidate(static_cast<int32_t>(row));
    fireSelect(-1, state);
}

// Selects everything between the anchor and `row`, both included, and leaves the anchor in place
// so that the range can turn round: with anchor 5, row 2 selects 2 to 5, and row 8 after that
// selects 5 to 8. Protected rows inside the range stay unselected through fireSelect.
void VlbNavigator::extendSelectionTo(int32_t row) {
    if (numItems_ <= 0) return;
    const int32_t n = clampRow(row, lastIndex());
    selectAll(false);
    const int32_t from = std::min(anchor_, n);
    const int32_t to = std::max(anchor_, n);
    for (int64_t r = from; r <= to; ++r) {
        fireSelect(static_cast<int32_t>(r), true);
        invalidate(static_cast<int32_t>(r));
    }
    const int32_t old = itemIndex_;
    // Stored directly, because setItemIndex would deselect the old row, which may belong to the
    // range just selected, and would report a user change.
    itemIndex_ = n;
    caret_ = n;
    invalidate(old);
    scrollIntoView(n);
}

void VlbNavigator::toggle(int32_t row) {
    if (row < 0 || row > lastIndex()) return;
    fireSelect(row, !doIsSelected(row));
    const int32_t old = itemIndex_;
    // The anchor moves too, so a later range extension starts from the toggled row.
    caret_ = itemIndex_ = anchor_ = row;
    invalidate(old);
    invalidate(row);
}

// Both ends are tried, and the direction follows from their order. Each protected row on the way
// costs one hook call.
int32_t VlbNavigator::firstUnprotected(int64_t from, int64_t to) const {
    const int64_t step = from <= to ? 1 : -1;
    for (int64_t row = from;; row += step) {
        if (row < 0 || row > lastIndex()) return -1;
        if (!isProtected(static_cast<int32_t>(row))) return static_cast<int32_t>(row);
        if (row == to) return -1;
    }
}

void VlbNavigator::moveTo(int32_t row, bool deselectFirst) {
    // Clearing comes first; done later, it would also clear the row that setItemIndex has just
    // selected.
    if (deselectFirst) selectAll(false);
    setItemIndex(row);
    anchor_ = itemIndex_;
}

void VlbNavigator::extendMove(int64_t target) {
    const int32_t row = clampRow(target, lastIndex());
    scrollIntoView(row);
    extendSelectionTo(row);
}

bool VlbNavigator::command(VlbCommand cmd, bool horizontalBar) {
    const int32_t last = lastIndex();
    // This comparison relies on the six Extend commands standing together in the enum, from
    // ExtendDown to ExtendPageUp.
    const bool extending = cmd >= VlbCommand::ExtendDown && cmd <= VlbCommand::ExtendPageUp;
    if (extending && (!multiSelect_ || numItems_ <= 0)) return false;
    switch (cmd) {
    case VlbCommand::Down:
        if (itemIndex_ < last && numItems_ > 0) {
            // With no current row (-1) the search starts at row 0. If only protected rows remain,
            // nothing moves but the key still counts as handled.
            const int32_t row = firstUnprotected(int64_t{itemIndex_} + 1, last);
            if (row >= 0) moveTo(row, true);
        }
        return true;
    case VlbCommand::Up:
        if (itemIndex_ >= 1) {
            const int32_t row = firstUnprotected(itemIndex_ - 1, 0);
            if (row >= 0) moveTo(row, true);
        }
        return true;
    case VlbCommand::Home:
    case VlbCommand::End: {
        if (numItems_ <= 0) return true;
        const int32_t row =
            cmd == VlbCommand::Home ? firstUnprotected(0, last) : firstUnprotected(last, 0);
        // When the current row is already the target, setItemIndex returns early and would not
        // select it again, so the selection must not be cleared first.
        if (row >= 0) moveTo(row, row != itemIndex_);
        return true;
    }
    case VlbCommand::PageDown: {
        if (numItems_ <= 0) return true;
        int64_t target;
        // A page step keeps one row of overlap: with 10 visible rows, row 5 goes to row 14. A
        // single visible row would give a step of 0, so it moves by 1 instead.
        if (visibleRows_ == 1)
            target = std::min<int64_t>(int64_t{itemIndex_} + 1, last);
        else if (itemIndex_ >= lastFullPage())
            target = last;
        else
            target = std::min<int64_t>(int64_t{itemIndex_} + visibleRows_ - 1, last);
        int32_t row = -1;
        for (int64_t r = target; r <= last; ++r)
            if (r != itemIndex_ && !isProtected(static_cast<int32_t>(r))) {
                row = static_cast<int32_t>(r);
                break;
            }
        // Nothing free from the target down to the end, so look back towards the current row;
        // arriving at that row itself means no move.
        if (row < 0)
            for (int64_t r = target; r >= std::max(itemIndex_, 0); --r)
                if (!isProtected(static_cast<int32_t>(r))) {
                    row = static_cast<int32_t>(r);
                    break;
                }
        if (row >= 0 && row != itemIndex_) moveTo(row, true);
        return true;
    }
    case VlbCommand::PageUp: {
        if (numItems_ <= 0) return true;
        const int64_t target =
            std::max<int64_t>(0, visibleRows_ == 1 ? int64_t{itemIndex_} - 1
                                                   : int64_t{itemIndex_} - visibleRows_ + 1);
        int32_t row = -1;
        // The mirror of PageDown: first from the target up to row 0, then back down to the current
        // row.
        for (int64_t r = target; r >= 0; --r)
            if (r != itemIndex_ && !isProtected(static_cast<int32_t>(r))) {
                row = static_cast<int32_t>(r);
                break;
            }
        if (row < 0)
            for (int64_t r = target; r <= std::min(itemIndex_, last); ++r)
                if (!isProtected(static_cast<int32_t>(r))) {
                    row = static_cast<int32_t>(r);
                    break;
                }
        if (row >= 0 && row != itemIndex_) moveTo(row, true);
        return true;
    }
    case VlbCommand::ExtendDown:
        extendMove(int64_t{itemIndex_} + 1);
        return true;
    case VlbCommand::ExtendUp:
        extendMove(int64_t{itemIndex_} - 1);
        return true;
    case VlbCommand::ExtendHome:
        if (itemIndex_ != 0) extendMove(0);
        return true;
    case VlbCommand::ExtendEnd:
        if (itemIndex_ != last) extendMove(last);
        return true;
    case VlbCommand::ExtendPageDown:
        extendMove(int64_t{itemIndex_} + visibleRows_ - 1);
        return true;
    case VlbCommand::ExtendPageUp:
        extendMove(int64_t{itemIndex_} - visibleRows_ + 1);
        return true;
    case VlbCommand::Left:
    case VlbCommand::Right:
        // Without a horizontal bar the key is reported as not handled.
        if (!horizontalBar) return false;
        setHorizontalOffset(hOffset_ + (cmd == VlbCommand::Left ? -1 : 1));
        return true;
    }
    return false;
}

int32_t VlbNavigator::itemAtPos(int32_t y, bool exact, const VlbGeometry& g) const {
    const int32_t rowHeight = std::max(g.rowHeight, 1);
    if ((g.showHeader && y < rowHeight) || y < 0) return exact ? -1 : 0;
    if (y >= g.clientHeight) return exact ? -1 : lastIndex();
    // The header takes the first line. With row height 17, a header and top row 20, y = 40 gives 2
    // + 20 - 1 = row 21.
    int64_t row = int64_t{y} / rowHeight + topIndex_ - (g.showHeader ? 1 : 0);
    // A partly shown line below the last whole row counts as that last row.
    row = std::min<int64_t>(row, int64_t{topIndex_} + visibleRows_ - 1);
    if (row >= numItems_) return exact ? -1 : lastIndex();
    return static_cast<int32_t>(row);
}

int32_t VlbNavigator::trackRowAt(int32_t y, const VlbGeometry& g) const {
    const int32_t rowHeight = std::max(g.rowHeight, 1);
    const int32_t rowsTop = g.showHeader ? rowHeight : 0;
    if (y < rowsTop) {
        // The farther above the rows the pointer is, the farther back the row. Without a header,
        // with row height 17 and top row 20, y = -1 gives row 19 and y = -18 gives row 18.
        const int64_t above = (int64_t{rowsTop} - 1 - y) / rowHeight;
        return static_cast<int32_t>(std::max<int64_t>(0, int64_t{topIndex_} - 1 - above));
    }
    if (y >= g.clientHeight)
        return static_cast<int32_t>(
            std::min<int64_t>(int64_t{topIndex_} + y / rowHeight, lastIndex()));
    return itemAtPos(y, false, g);
}

bool VlbNavigator::mouseDown(int32_t row, bool ctrl, bool shift) {
    if (numItems_ <= 0) return false;
    // Ctrl is tested first, so it wins when Shift is held as well.
    if (multiSelect_ && ctrl) {
        toggle(row);
        return false;
    }
    if (multiSelect_ && shift) {
        extendSelectionTo(row);
        return false;
    }
    // Ctrl may have left the current row deselected, and setItemIndex does nothing when the row
    // stays the same; selecting it here makes a plain click on it count. The row pressed is taken
    // by the first trackTo.
    if (itemIndex_ >= 0) fireSelect(itemIndex_, true);
    caret_ = itemIndex_;
    tracking_ = true;
    trackedFirst_ = false;
    lastTracked_ = -1;
    return true;
}

bool VlbNavigator::trackTo(int32_t row) {
    if (!tracking_ || row < 0 || row > lastIndex()) return tracking_;
    if (isProtected(row)) {
        tracking_ = false;
        return false;
    }
    // The first step sets the current row and the anchor, and single selection does so at each new
    // row. With multiple selection the later steps stretch the range from that anchor.
    if (!trackedFirst_ || !multiSelect_) {
        if (!trackedFirst_ || row != lastTracked_) {
            setItemIndex(row);
            anchor_ = row;
        }
        trackedFirst_ = true;
    } else if (row != lastTracked_) {
        extendSelectionTo(row);
    }
    lastTracked_ = row;
    return true;
}

void VlbNavigator::thumbTo(int32_t position) {
    const VlbScrollBar bar = vlbVerticalScrollBar(numItems_, visibleRows_);
    // The division behind range drops a remainder, so the end is handled apart: with d = 100000,
    // 16666 * 6 is only 99996 and the last four top rows could not be reached.
    if (position >= bar.range)
        setTopIndex(lastFullPage());
    else
        setTopIndex(static_cast<int32_t>(
            std::min<int64_t>(int64_t{std::max(position, 0)} * bar.factor, lastFullPage())));
}

int32_t VlbNavigator::thumbPosition() const {
    return topIndex_ / vlbVerticalScrollBar(numItems_, visibleRows_).factor;
}

void VlbNavigator::moveTop(int64_t delta) {
    // Clamped here because setTopIndex ignores negative rows: a page up from row 3 with 10 visible
    // rows asks for -6 and has to end at 0.
    const int64_t top = std::clamp<int64_t>(int64_t{topIndex_} + delta, 0, lastFullPage());
    setTopIndex(static_cast<int32_t>(top));
}

int32_t VlbNavigator::lbGetSel(int32_t index) const {
    if (index < 0 || index > lastIndex()) return -1;
    return doIsSelected(index) ? 1 : 0;
}

int32_t VlbNavigator::lbSetTopIndex(int32_t index) {
    if (index < 0 || index > lastIndex()) return -1;
    setTopIndex(index);
    return 0;
}

int32_t VlbNavigator::lbSetCurSel(int32_t index) {
    if (!multiSelect_ || index < -1 || index > lastIndex()) return -1;
    setItemIndex(index);
    return index == 65535 ? -1 : 0;
}

int32_t VlbNavigator::lbSetSel(bool select, int32_t index) {
    if (!multiSelect_ || index < -1 || index > lastIndex()) return -1;
    if (index == -1) {
        selectAll(select);
    } else {
        // Only the selection changes; the current row, anchor and caret stay where they are.
        fireSelect(index, select);
        invalidate(index);
    }
    return 0;
}

int32_t VlbNavigator::lbSelItemRange(bool select, int32_t first, int32_t last) {
    // Both ends are checked before the first event, so a bad range selects nothing. The ends may
    // come in either order.
    if (!multiSelect_ || first < 0 || last < 0 || first > lastIndex() || last > lastIndex())
        return -1;
    for (int64_t row = std::min(first, last); row <= std::max(first, last); ++row) {
        fireSelect(static_cast<int32_t>(row), select);
        invalidate(static_cast<int32_t>(row));
    }
    return 0;
}

bool VlbNavigator::lbSetTabStops(const std::vector<int32_t>& stops, int32_t averageCharUnit) {
    // Stops past the limit are dropped, the first 128 are still stored, and the return value tells
    // the caller about the cut.
    const size_t count = std::min<size_t>(stops.size(), kVlbMaxTabStops);
    tabStops_.clear();
    for (size_t i = 0; i < count; ++i) tabStops_.push_back(stops[i] * averageCharUnit);
    return stops.size() <= kVlbMaxTabStops;
}

} // namespace korva
