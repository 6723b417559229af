#pragma once
// What the main grid does with keys, clicks and hints, and the grid commands that expand,
// collapse and re-select, worked out over the row model (gDisplayData and the open elements)
// without a widget. The grid widget (shell/qt/MainGrid.h) feeds its events in and carries out
// the answers; the tests call these directly.
#include <cstdint>
#include <optional>
#include <string>

namespace korva {

struct TDisplayData;
struct TElement;

// ---- Keyboard navigation ----

enum class GridKey { Left, Up, Right, Down, PageUp, PageDown, Home, End };

// The grid as the keys see it.
struct TGridKeyState {
    int32_t rowCount = 0;
    int32_t colCount = 0;
    int32_t row = 0; // the grid's current cell
    int32_t col = 0;
    int32_t keyboardRow = -1; // the last cell chosen by the keys or accepted by the selection
    int32_t keyboardCol = -1;
    int32_t topRow = 0;
    int32_t visibleRows = 1;
};

// Where a navigation key leads: the new top row, the remembered keyboard cell, and the cell to
// select when there is one.
struct TGridKeyMove {
    int32_t topRow = 0;
    int32_t keyboardRow = -1;
    int32_t keyboardCol = -1;
    bool select = false;
    int32_t row = 0;
    int32_t col = 0;
};

TGridKeyMove gridKeyDown(const TDisplayData& display, const TGridKeyState& state, GridKey key);

// "+", "=" or "-" typed on the cell at (row, col): expands or collapses the element, group or
// category; "-" on an item collapses the category above it, whose row is then selected
// (selectRow). True when a flag changed (the display is to be rebuilt).
struct TGridToggle {
    bool changed = false;
    int32_t selectRow = -1;
};
TGridToggle gridTypedToggle(const TDisplayData& display, int32_t row, int32_t col, char key);

// ---- Quick adds ----

// The cell a quick add works on, found from (row, col) upwards in the same column and the same
// element: the nearest group header or category (the cell itself included).
struct TQuickAddTarget {
    int32_t elementIndex = -1;
    int32_t row = -1;
    uint8_t kind = 0; // group header or category
    int32_t group = 0;
    int32_t value = -1; // category number (1-based) for a category
};
std::optional<TQuickAddTarget> findQuickAddTarget(const TDisplayData& display, int32_t row,
                                                  int32_t col);

// What Insert and Shift+Insert on the cell kind in column `col` ask for.
enum class QuickAddKey { None, NewRisk, NewCategory };
QuickAddKey quickAddForInsert(uint8_t cellKind, int32_t col, bool shift);

// The grid pop-up's items for the cell at (row, col) of the current element (nullptr: no
// element open). `closeAllEnabled`: the Close All command is available. `label`: the
// current-element label.
struct TPopupItems {
    bool closeElement = true;
    std::string closeElementCaption = "Exit Program";
    bool closeAll = false;
    bool displayWorksheet = false;
    bool expandBranch = false; // with Collapse Branch
    bool expandAll = false;    // with the three Collapse All items
    bool newCategory = false;
    bool newRisk = false;
    bool newProblem = false;
};
TPopupItems preparePopupItems(const TDisplayData& display, int32_t row, int32_t col,
                              const TElement* current, bool closeAllEnabled,
                              const std::string& label);

// ---- Expansion ----

// Expand or collapse the branch under the cell: an element with all it holds, a group with its
// categories, a category with every category below it. False for any other cell.
bool ExpandBranch(const TDisplayData& display, int32_t row, int32_t col, bool expand);
void expandAllElements();
void collapseAllCategories();
void collapseAllRiskGroups();
void collapseAllElements();

// ---- Re-selection ----

// The cell of an item (`categoryObjectId` unset) or of a category (its object id) of `group`
// in the element of the current row, searched column by column (the current column first, in
// place of column 0) from the current row down, then up; rows below 2 end a search. Nothing
// when there is no such cell.
struct TGridCell {
    int32_t row = 0;
    int32_t col = 0;
};
std::optional<TGridCell> findItemCell(const TDisplayData& display, int32_t currentRow,
                                      int32_t currentCol, int32_t group, int32_t itemIndex);
std::optional<TGridCell> findCategoryCell(const TDisplayData& display, int32_t currentRow,
                                          int32_t currentCol, int32_t group, uint32_t categoryId);

// ---- Hints ----

// The hint of a cell whose text was cut when drawn; empty for any other cell, and for a cell
// whose text fitted.
std::string gridHintText(const TDisplayData& display, int32_t row, int32_t col);

// ---- Impact type and colour key ----

// The impact type after a click on the impact label: 1 .. 5, then 1 again.
uint8_t nextImpactFactor(uint8_t factor);

// The colour key's panel height for the grid's row height.
int32_t colourKeyHeight(int32_t rowHeight);

// One box of the colour key: its place and what it shows.
struct TKeyBox {
    int32_t left = 0;
    int32_t right = 0; // exclusive
    int32_t top = 0;
    int32_t bottom = 0; // inclusive
    int32_t symbolWidth = 0;
    int32_t textX = 0;
    int32_t textY = 0;
};
struct TKeyLayout {
    int32_t labelTop = 0;
    TKeyBox boxes[6];
    int32_t width = 0;
};
// The six boxes (L, M, H, T, N, category) for a key `keyHeight` high with rows `rowHeight`
// high, the "Key:" label ending at `labelRight`, and the boxes' text widths.
TKeyLayout layoutColourKey(int32_t keyHeight, int32_t rowHeight, int32_t labelRight,
                           const int32_t (&textWidths)[6]);

} // namespace korva
