/*
 * Turns keys, typed characters and menu choices on a grid cell into moves, expansion changes,
 * quick-add targets, hints and layout figures. Most functions look up the cell in the row model,
 * then follow its row's element index, group and value to the element, group, category or item
 * behind it. Navigation and searches only return a result for the caller to apply, whereas the
 * expansion functions write the flags in the elements directly and leave the refresh to the
 * caller. Helpers at the top check the indexes, so a stale or damaged one mostly ends in a null
 * pointer or an empty result.
 */
#include "shell/GridInput.h"

#include <algorithm>
#include <deque>

#include "model/Element.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqText.h"
#include "shell/DisplayData.h"
#include "shell/Expansion.h"

namespace korva {

namespace {

TElement* elementAtIndex(int32_t index) {
    if (index < 0 || index >= gElementCount || index >= kMaxOpenElements) return nullptr;
    return gElements[static_cast<size_t>(index)].get();
}

TElement* elementOfRow(const TDisplayData& display, int32_t row) {
    if (row < 0 || row >= display.rowCount) return nullptr;
    return elementAtIndex(display.rows[static_cast<size_t>(row)].elementIndex);
}

// Gives the index as stored in the row, without checking that an element exists there. That is
// enough to tell whether two rows belong to the same element.
int32_t rowElementIndex(const TDisplayData& display, int32_t row) {
    if (row < 0 || row >= display.rowCount) return -1;
    return display.rows[static_cast<size_t>(row)].elementIndex;
}

TRiskType* groupAt(TElement& element, int32_t group) {
    if (group < 0 || group >= kGroupCount) return nullptr;
    return &element.riskTypes[static_cast<size_t>(group)];
}

// Category numbers start at 1 while the slots start at 0, so number 1 is read from slot 0. The
// stored count is capped at kMaxCategories, and 0 or a number past the count gives null.
TCategory* CategoryAt(TRiskType& group, int32_t number) {
    const int32_t count = std::min<int32_t>(group.categoryCount, kMaxCategories);
    if (number < 1 || number > count) return nullptr;
    return group.categories.Get(number - 1);
}

bool isItemKind(uint8_t kind) {
    // Relies on the item kinds lying together in the enumeration, from kCellTemplate to
    // kCellProblem. A kind placed between them would count as an item everywhere this is used.
    return kind >= kCellTemplate && kind <= kCellProblem;
}

// The flag a "+"/"=" or "-" acts on; true when it changed.
bool TypeFlag(uint8_t& flag, char key) {
    // Asking for the state the flag already has returns false, so the caller can tell that nothing
    // needs redrawing.
    if ((key == '+' || key == '=') && flag == 0) {
        flag = 1;
        return true;
    }
    if (key == '-' && flag != 0) {
        flag = 0;
        return true;
    }
    return false;
}

void setCategoryBranch(TRiskType& group, int32_t start, uint8_t flag) {
    // Breadth-first through the child lists; each category is visited once even in a damaged
    // tree whose child lists meet or loop.
    std::vector<bool> seen(kMaxCategories + 1, false);
    std::deque<int32_t> queue{start};
    while (!queue.empty()) {
        const int32_t number = queue.front();
        queue.pop_front();
        TCategory* category = CategoryAt(group, number);
        // CategoryAt must come first: it rejects numbers outside 1 to the category count, which
        // keeps the index into seen within its bounds.
        if (category == nullptr || seen[static_cast<size_t>(number)]) continue;
        seen[static_cast<size_t>(number)] = true;
        category->expanded = flag;
        // The stored child count is held to the size of the child array, so a count that is too
        // large cannot read past it.
        const int32_t children = std::min<int32_t>(category->childCount,
                                                   static_cast<int32_t>(category->children.size()));
        for (int32_t k = 0; k < children; ++k) {
            queue.push_back(category->children[static_cast<size_t>(k)]);
        }
    }
}

void setGroupCategories(TRiskType& group, uint8_t flag) {
    const int32_t count = std::min<int32_t>(group.categoryCount, kMaxCategories);
    for (int32_t c = 0; c < count; ++c) {
        if (TCategory* category = group.categories.Get(c)) category->expanded = flag;
    }
}

template <class Match>
std::optional<TGridCell> findCell(const TDisplayData& display, int32_t currentRow,
                                  int32_t currentCol, Match match) {
    // Searches only the rows of the current row's element. Each column is scanned downwards from
    // the current row and then upwards, and the first match wins; a scan ends where another
    // element's rows begin.
    const int32_t element = rowElementIndex(display, currentRow);
    if (element < 0) return std::nullopt;
    const int32_t columns = std::clamp(display.numDisplayColumns, 1, 3);
    std::vector<int32_t> order;
    for (int32_t c = 0; c < columns; ++c) order.push_back(c);
    // The current column is tried first, so a match there beats one in another column. With 3
    // columns and current column 2 the order becomes 2, 1, 0.
    if (currentCol > 0 && currentCol < columns)
        std::swap(order[0], order[static_cast<size_t>(currentCol)]);
    for (const int32_t col : order) {
        for (const int32_t step : {1, -1}) {
            // Rows 0 and 1 are not searched, so nothing is found when the current row is one of
            // them.
            for (int32_t row = currentRow; row >= 2 && row < display.rowCount; row += step) {
                if (rowElementIndex(display, row) != element) break;
                const TDisplayCell* cell = displayCellAt(display, row, col);
                if (cell != nullptr && match(*cell)) return TGridCell{row, col};
            }
        }
    }
    return std::nullopt;
}

std::string spacesForPercent20(std::string text) {
    // The search resumes just past the inserted space, so neighbouring codes are each replaced:
    // "a%20%20b" becomes "a", two spaces and "b".
    for (size_t at = text.find("%20"); at != std::string::npos; at = text.find("%20", at + 1)) {
        text.replace(at, 3, " ");
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Keyboard navigation

TGridKeyMove gridKeyDown(const TDisplayData& display, const TGridKeyState& state, GridKey key) {
    TGridKeyMove move;
    move.topRow = state.topRow;
    move.keyboardRow = state.keyboardRow;
    move.keyboardCol = state.keyboardCol;
    if (state.rowCount <= 0 || state.colCount <= 0) return move;

    // The keyboard's own position takes precedence over the selection, since paging can leave it
    // on a row that was not selected. It is then brought inside the grid; a row past the end
    // becomes the one before the last row.
    int32_t row = state.keyboardRow >= 0 ? state.keyboardRow : state.row;
    int32_t col = state.keyboardCol >= 0 ? state.keyboardCol : state.col;
    if (row >= state.rowCount) row = state.rowCount - 2;
    if (row < 0) row = 0;
    if (col >= state.colCount) col = state.colCount - 1;
    if (col < 0) col = 0;
    int32_t top = state.topRow;
    const int32_t visible = std::max(state.visibleRows, 1);
    // Scrolls no further than needed to bring the target into view. With top 0 and 10 visible
    // rows, target 12 gives top 3, so rows 3 to 12 are shown.
    auto scrollTo = [&](int32_t target) {
        if (target < top) top = target;
        if (target >= top + visible) top = target - visible + 1;
    };

    switch (key) {
    case GridKey::Left:
    case GridKey::Right:
    case GridKey::Up:
    case GridKey::Down: {
        const int32_t dr = key == GridKey::Up ? -1 : (key == GridKey::Down ? 1 : 0);
        const int32_t dc = key == GridKey::Left ? -1 : (key == GridKey::Right ? 1 : 0);
        // Steps over cells that cannot be selected until one can be, or until the edge is reached.
        // If the walk ends on an unselectable edge cell, nothing is scrolled or selected and the
        // keyboard position stays as it was.
        for (;;) {
            const int32_t nextRow = row + dr, nextCol = col + dc;
            if (nextRow < 0 || nextRow >= state.rowCount || nextCol < 0 ||
                nextCol >= state.colCount) {
                break;
            }
            row = nextRow;
            col = nextCol;
            if (isSelectableCell(display, row, col)) break;
        }
        if (isSelectableCell(display, row, col)) scrollTo(row);
        break;
    }
    // Scrolls to the top in any case, but the selection moves only if the first cell of the column
    // passes the test at the end.
    case GridKey::Home:
        row = 0;
        top = 0;
        break;
    case GridKey::End:
        for (int32_t r = state.rowCount - 1; r >= 0; --r) {
            if (isSelectableCell(display, r, col)) {
                row = r;
                scrollTo(row);
                break;
            }
        }
        break;
    case GridKey::PageUp:
    case GridKey::PageDown: {
        // A page is one row less than what is visible, so one row of the old page stays in view:
        // 10 visible rows move by 9. The target stops at the row before the last.
        const int32_t step = key == GridKey::PageUp ? -(visible - 1) : visible - 1;
        row = std::clamp(row + step, 0, std::max(state.rowCount - 2, 0));
        // Stored before the selection test below, so that paging goes on from here even when this
        // cell cannot be selected.
        move.keyboardRow = row;
        top += step;
        break;
    }
    }

    // The last page stays full: 30 rows with 10 visible allow a top row of at most 20. With fewer
    // rows than fit, the limit is negative and the next line raises it to 0.
    top = std::min(top, state.rowCount - visible);
    move.topRow = std::max(top, 0);
    // Every key ends in this test, so a move never selects an empty cell, a spacer or the end
    // marker.
    if (isSelectableCell(display, row, col)) {
        move.keyboardRow = row;
        move.keyboardCol = col;
        move.select = true;
        move.row = row;
        move.col = col;
    }
    return move;
}

TGridToggle gridTypedToggle(const TDisplayData& display, int32_t row, int32_t col, char key) {
    TGridToggle result;
    const TDisplayCell* cell = displayCellAt(display, row, col);
    if (cell == nullptr) return result;
    if (isItemKind(cell->kind)) {
        // An item has no branch of its own. A minus goes to the nearest category above it in the
        // same column and collapses that; a plus does nothing.
        if (key != '-') return result;
        int32_t above = row;
        while (above >= 0) {
            const TDisplayCell* up = displayCellAt(display, above, col);
            if (up != nullptr && up->kind == kCellCategory) break;
            --above;
        }
        if (above < 0) return result;
        // Set even if the category turns out to be collapsed already, so the selection can move to
        // it without changed being true.
        result.selectRow = above;
        row = above;
        cell = displayCellAt(display, row, col);
    }
    TElement* element = elementOfRow(display, row);
    if (element == nullptr) return result;
    // Only the cell's own flag changes here; categories below it keep theirs. ExpandBranch is the
    // one that reaches the whole branch.
    switch (cell->kind) {
    case kCellElement:
        result.changed = TypeFlag(element->expanded, key);
        break;
    case kCellGroupHeader:
        if (TRiskType* group = groupAt(*element, cell->group)) {
            result.changed = TypeFlag(group->expanded, key);
        }
        break;
    case kCellCategory:
        if (TRiskType* group = groupAt(*element, cell->group)) {
            if (TCategory* category = CategoryAt(*group, cell->value)) {
                result.changed = TypeFlag(category->expanded, key);
            }
        }
        break;
    default:
        break;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Quick adds

std::optional<TQuickAddTarget> findQuickAddTarget(const TDisplayData& display, int32_t row,
                                                  int32_t col) {
    // Walks up the column from the cell to the nearest group header or category, which may be the
    // starting cell itself. The walk gives up at the element's own cells or at another element's
    // row, so an entry is never added to the wrong element.
    const int32_t element = rowElementIndex(display, row);
    if (element < 0) return std::nullopt;
    for (int32_t r = row; r >= 0; --r) {
        if (rowElementIndex(display, r) != element) return std::nullopt;
        const TDisplayCell* cell = displayCellAt(display, r, col);
        if (cell == nullptr) return std::nullopt;
        if (cell->kind == kCellGroupHeader || cell->kind == kCellCategory) {
            return TQuickAddTarget{element, r, cell->kind, cell->group, cell->value};
        }
        // Empty cells, spacers and other items lie between an item and its category.
        if (cell->kind == kCellElement || cell->kind == kCellElementDetails) return std::nullopt;
    }
    return std::nullopt;
}

QuickAddKey quickAddForInsert(uint8_t cellKind, int32_t col, bool shift) {
    if (!shift) {
        return cellKind == kCellCategory || cellKind == kCellProdRisk || cellKind == kCellProblem
                   ? QuickAddKey::NewRisk
                   : QuickAddKey::None;
    }
    // A new category can be asked for on a group header only outside column 0, while categories,
    // risks and problems accept it in any column.
    if ((cellKind == kCellGroupHeader && col > 0) || cellKind == kCellCategory ||
        cellKind == kCellProdRisk || cellKind == kCellProblem) {
        return QuickAddKey::NewCategory;
    }
    return QuickAddKey::None;
}

TPopupItems preparePopupItems(const TDisplayData& display, int32_t row, int32_t col,
                              const TElement* current, bool closeAllEnabled,
                              const std::string& label) {
    TPopupItems items;
    // Without a current element the items keep their default values, and no caption is built.
    if (current == nullptr || gElementCount == 0) return items;
    items.closeElementCaption = "Close (" + label + ")";
    items.closeAll = closeAllEnabled;
    items.expandAll = true;
    const TDisplayCell* cell = displayCellAt(display, row, col);
    const uint8_t kind = cell != nullptr ? cell->kind : kCellEmpty;
    const int32_t group = cell != nullptr ? cell->group : 0;
    const bool item = isItemKind(kind);
    items.displayWorksheet = item;
    items.expandBranch = !item;
    // Categories can be added on headers and categories of groups above 0. A risk or problem needs
    // a category or an item cell: in group 1 that offers a new risk, in group 2 a new problem.
    if (current->fileType == kFileTypeElement && group > 0) {
        items.newCategory = kind == kCellGroupHeader || kind == kCellCategory;
        const bool riskPlace = kind == kCellCategory || item;
        items.newRisk = riskPlace && group == 1;
        items.newProblem = riskPlace && group == 2;
    }
    // Comes last so that it overrides the choices above: nothing can be added to an element kept
    // on the server. The owner is taken from the row, not from the current element.
    if (const TElement* owner = elementOfRow(display, row);
        owner != nullptr && IsServerElement(*owner)) {
        items.newCategory = items.newRisk = items.newProblem = false;
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// Expansion

bool ExpandBranch(const TDisplayData& display, int32_t row, int32_t col, bool expand) {
    // Returns true when the cell has a branch to act on, even if every flag already had the wanted
    // value. A group header sets itself and all its categories, a category only itself and those
    // below it.
    const TDisplayCell* cell = displayCellAt(display, row, col);
    TElement* element = elementOfRow(display, row);
    if (cell == nullptr || element == nullptr) return false;
    const uint8_t flag = expand ? 1 : 0;
    switch (cell->kind) {
    case kCellElement:
    case kCellElementDetails:
        ExpandElement(*element, expand);
        return true;
    case kCellGroupHeader:
        if (TRiskType* group = groupAt(*element, cell->group)) {
            group->expanded = flag;
            setGroupCategories(*group, flag);
            return true;
        }
        return false;
    case kCellCategory:
        if (TRiskType* group = groupAt(*element, cell->group)) {
            setCategoryBranch(*group, cell->value, flag);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void expandAllElements() {
    for (int32_t e = 0; e < gElementCount; ++e) {
        if (TElement* element = elementAtIndex(e)) ExpandElement(*element, true);
    }
}

void collapseAllCategories() {
    for (int32_t e = 0; e < gElementCount; ++e) {
        if (TElement* element = elementAtIndex(e)) {
            // The groups' own flags are left alone, so an open group still shows its collapsed
            // categories.
            for (TRiskType& group : element->riskTypes) setGroupCategories(group, 0);
        }
    }
}

void collapseAllRiskGroups() {
    for (int32_t e = 0; e < gElementCount; ++e) {
        if (TElement* element = elementAtIndex(e)) {
            for (TRiskType& group : element->riskTypes) {
                // The categories are collapsed too, so a group opened again later shows them
                // closed.
                group.expanded = 0;
                setGroupCategories(group, 0);
            }
        }
    }
}

void collapseAllElements() {
    for (int32_t e = 0; e < gElementCount; ++e) {
        if (TElement* element = elementAtIndex(e)) ExpandElement(*element, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Re-selection

std::optional<TGridCell> findItemCell(const TDisplayData& display, int32_t currentRow,
                                      int32_t currentCol, int32_t group, int32_t itemIndex) {
    // Item numbers are counted per group, so the group must match as well: item 3 of group 1 is
    // not item 3 of group 2.
    return findCell(display, currentRow, currentCol, [&](const TDisplayCell& cell) {
        return isItemKind(cell.kind) && cell.group == group && cell.value == itemIndex;
    });
}

std::optional<TGridCell> findCategoryCell(const TDisplayData& display, int32_t currentRow,
                                          int32_t currentCol, int32_t group, uint32_t categoryId) {
    // Cells hold a category's number, whereas the caller has its object id. Each candidate is
    // therefore resolved to its category, through the current row's element, before the ids are
    // compared.
    TElement* element = elementOfRow(display, currentRow);
    if (element == nullptr) return std::nullopt;
    TRiskType* g = groupAt(*element, group);
    if (g == nullptr) return std::nullopt;
    return findCell(display, currentRow, currentCol, [&](const TDisplayCell& cell) {
        if (cell.kind != kCellCategory || cell.group != group) return false;
        const TCategory* category = CategoryAt(*g, cell.value);
        return category != nullptr && category->objectId == categoryId;
    });
}

// ---------------------------------------------------------------------------------------------
// Hints

std::string gridHintText(const TDisplayData& display, int32_t row, int32_t col) {
    const TDisplayCell* cell = displayCellAt(display, row, col);
    TElement* element = elementOfRow(display, row);
    // A hint is given only for text that was cut short in its cell; other cells already show
    // everything.
    if (cell == nullptr || element == nullptr || (cell->drawFlags & kCellTextShortened) == 0) {
        return {};
    }
    try {
        switch (cell->kind) {
        case kCellElement:
            if (col == 0) {
                std::string text = element->name;
                if (element->modified != 0 && !IsServerElement(*element)) text += " (*)";
                if (element->openMode == 0) text += " [ Read Only ]";
                if (element->openMode == 2) text += " (C/S File)";
                if (element->openMode == 4) text += " (Internet)";
                // With one or two columns the file name is added on a second line. A web address
                // is cut after its last slash, which surely exists because the prefix itself
                // contains two.
                if (display.numDisplayColumns <= 2) {
                    const std::string& file = element->fileName.bytes();
                    std::string part;
                    if (file.size() >= 7 && ToUpper(file.substr(0, 7)) == "HTTP://") {
                        part = file.substr(file.rfind('/') + 1);
                    } else {
                        part = std::string(element->fileName.fileName());
                    }
                    text += "\r\n" + spacesForPercent20(part);
                }
                return text;
            }
            // In the other columns an element cell gives the same hint as a details cell: the full
            // file name.
            [[fallthrough]];
        case kCellElementDetails:
            return spacesForPercent20(element->fileName.bytes());
        case kCellGroupHeader: {
            static const char* const prefixes[] = {"(A) ", "(B) ", "(C) "};
            const std::string* labels[] = {&process_risk, &product_risk, &problem};
            // There are only three prefixes and labels, so a higher group number must stop here
            // before it indexes them.
            if (cell->group > 2) return {};
            return prefixes[cell->group] + Pluralize(*labels[cell->group]);
        }
        case kCellCategory: {
            TRiskType* group = groupAt(*element, cell->group);
            const TCategory* category = group ? CategoryAt(*group, cell->value) : nullptr;
            return category ? CategoryCaption(cell->group, *category) : std::string();
        }
        case kCellTemplate:
        case kCellProdRisk:
        case kCellProblem: {
            TRiskType* group = groupAt(*element, cell->group);
            const int32_t count = group ? std::min<int32_t>(group->itemCount, kMaxItems) : 0;
            // Item numbers start at 1 and the stored count is capped at kMaxItems, so an outdated
            // number gives an empty hint.
            if (group == nullptr || cell->value < 1 || cell->value > count) return {};
            const TItem* item = group->items.Get(cell->value - 1);
            return item ? FormatItemTitle(*item, false) : std::string();
        }
        default:
            return {};
        }
    } catch (...) {
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Impact type and colour key

uint8_t nextImpactFactor(uint8_t factor) {
    // Cycles through 1 to 5: 4 becomes 5, 5 becomes 1. A value of 0 becomes 1, as does anything
    // above 5.
    return factor >= 5 ? 1 : static_cast<uint8_t>(factor + 1);
}

int32_t colourKeyHeight(int32_t rowHeight) {
    // Rows under 20 get a fixed height of 25, so a row of 18 gives 25 and a row of 20 gives 26.
    return rowHeight < 20 ? 25 : rowHeight + 6;
}

TKeyLayout layoutColourKey(int32_t keyHeight, int32_t rowHeight, int32_t labelRight,
                           const int32_t (&textWidths)[6]) {
    TKeyLayout layout;
    // Centres the boxes vertically, rounding half a pixel up: key height 25 and row height 18 give
    // top 4 and, further down, bottom 21.
    const int32_t top = (keyHeight - rowHeight + 1) / 2;
    layout.labelTop = top + 2;
    int32_t left = labelRight + 8;
    for (int32_t k = 0; k < 6; ++k) {
        TKeyBox& box = layout.boxes[k];
        box.symbolWidth = k < 5 ? rowHeight - 4 : 0;
        box.left = left;
        // The 16 is a margin of 8 on each side of the text. With left 48, row height 18 and a text
        // width of 30, the symbol takes 14, the text starts at 70 and the box ends at 108; the
        // next box starts at 116. The sixth box has no symbol.
        box.right = left + box.symbolWidth + textWidths[k] + 16;
        box.top = top;
        box.bottom = top + rowHeight - 1;
        box.textX = left + box.symbolWidth + 8;
        box.textY = top + 2;
        left = box.right + 8;
    }
    // After the last box, left already includes the gap of 8, so the width ends with that margin.
    layout.width = left;
    return layout;
}

} // namespace korva
