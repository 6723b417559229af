/*
 * Keeps a grid's size, selection and keyboard position consistent without a widget, and resizes
 * any grid while holding on to its selection where possible. Shrinking pulls the selection inside
 * the new size, while the selection rule and the Up arrow consult the row model.
 */
#include "shell/GridControl.h"

#include <algorithm>

#include "shell/DisplayData.h"

namespace korva {

void TPlainGridControl::SetRowCount(int32_t rows) {
    rows_ = std::max(rows, 0);
    if (row_ >= rows_) row_ = std::max(rows_ - 1, 0);
}

void TPlainGridControl::setColCount(int32_t columns) {
    columns_ = std::clamp(columns, 0, 3);
    if (column_ >= columns_) column_ = std::max(columns_ - 1, 0);
}

// A cell outside the grid is ignored. With no rows or columns the upper limits do not apply, which
// lets SetGridRowCount select (0, 0) in an empty grid.
void TPlainGridControl::Select(int32_t row, int32_t column) {
    if (row < 0 || column < 0 || (rows_ > 0 && row >= rows_) ||
        (columns_ > 0 && column >= columns_)) {
        return;
    }
    row_ = row;
    column_ = column;
}

bool TPlainGridControl::canSelectCell(int32_t row, int32_t column) {
    if (rows_ == 0 || columns_ == 0) {
        keyboardRow_ = -1;
        keyboardCol_ = -1;
        return true;
    }
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return false;
    // A refused cell leaves the keyboard position unchanged.
    if (!isSelectableCell(display_, row, column)) return false;
    keyboardRow_ = row;
    keyboardCol_ = column;
    return true;
}

void TPlainGridControl::pressUpArrow() {
    const int32_t startRow = keyboardRow_ >= 0 ? keyboardRow_ : row_;
    int32_t column = keyboardCol_ >= 0 ? keyboardCol_ : column_;
    if (column >= columns_) column = columns_ - 1;
    if (column < 0) column = 0;
    const int32_t target = rowAboveForUpArrow(display_, startRow, column);
    if (target < 0) return;
    keyboardRow_ = target;
    keyboardCol_ = column;
    Select(target, column);
}

void SetGridRowCount(TGridControl& grid, int32_t count, int32_t columns) {
    // Read before resizing, which may move the selection: cutting 20 rows to 10 with row 12
    // selected, TPlainGridControl falls back to row 9, while the rule below gives 8.
    int32_t row = grid.Row();
    int32_t column = grid.Col();
    count = std::max(count, 0);
    if (count > 0) {
        grid.setColCount(std::clamp(columns, 1, 3));
    } else {
        grid.SetRowHeights({});
        grid.setColCount(0);
        row = 0;
        column = 0;
    }
    if (row >= count) row = count >= 2 ? count - 2 : 0;
    grid.SetRowCount(count);
    column = std::min(column, std::max(grid.ColCount() - 1, 0));
    grid.Select(row, std::max(column, 0));
    grid.SetEnabled(true);
    grid.Repaint();
}

} // namespace korva
