#pragma once
// What the display code needs of the main grid: its size, its selection, its row heights, its
// selection rule and its Up-arrow handling. The grid widget implements it; TPlainGridControl
// holds the same state without a widget, for the tests, the benchmarks and the time before a
// grid is installed.
#include <cstdint>
#include <vector>

namespace korva {

struct TDisplayData;

class TGridControl {
public:
    virtual ~TGridControl() = default;

    virtual int32_t RowCount() const = 0;
    virtual int32_t ColCount() const = 0;
    virtual void SetRowCount(int32_t rows) = 0;
    virtual void setColCount(int32_t columns) = 0;

    // The current (selected) cell.
    virtual int32_t Row() const = 0;
    virtual int32_t Col() const = 0;
    virtual void Select(int32_t row, int32_t column) = 0;

    // The height of an ordinary row, and the heights of all rows (an empty list: every row has
    // the default height).
    virtual int32_t DefaultRowHeight() const = 0;
    virtual void SetRowHeights(const std::vector<int32_t>& heights) = 0;

    virtual void SetEnabled(bool enabled) = 0;
    virtual void Repaint() = 0;
    virtual void Focus() = 0;

    // Not 0 while the rows are being rebuilt: the grid draws nothing then.
    virtual int32_t Tag() const = 0;
    virtual void SetTag(int32_t tag) = 0;

    // The grid's selection rule for a cell (which also remembers an accepted cell as the
    // keyboard's position).
    virtual bool canSelectCell(int32_t row, int32_t column) = 0;
    // The Up arrow key as the user would press it on the grid.
    virtual void pressUpArrow() = 0;
    // Whether the element-server client is connected: elements kept on the server are drawn
    // greyed while it is not.
    virtual void setServerConnected(bool) {}
};

// A grid without a widget over a row model: the state of TGridControl, the selection rule of
// the main grid (every kind of cell but empty, spacer and end marker) and the Up arrow moving to
// the nearest selectable cell above.
class TPlainGridControl : public TGridControl {
public:
    explicit TPlainGridControl(const TDisplayData& display, int32_t defaultRowHeight = 18)
        : display_(display), defaultRowHeight_(defaultRowHeight) {}

    int32_t RowCount() const override { return rows_; }
    int32_t ColCount() const override { return columns_; }
    void SetRowCount(int32_t rows) override;
    void setColCount(int32_t columns) override;
    int32_t Row() const override { return row_; }
    int32_t Col() const override { return column_; }
    void Select(int32_t row, int32_t column) override;
    int32_t DefaultRowHeight() const override { return defaultRowHeight_; }
    void SetRowHeights(const std::vector<int32_t>& heights) override { heights_ = heights; }
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    void Repaint() override { ++repaints_; }
    void Focus() override { focused_ = true; }
    int32_t Tag() const override { return tag_; }
    void SetTag(int32_t tag) override { tag_ = tag; }
    bool canSelectCell(int32_t row, int32_t column) override;
    void pressUpArrow() override;

    const std::vector<int32_t>& rowHeights() const { return heights_; }
    bool Enabled() const { return enabled_; }
    bool Focused() const { return focused_; }
    int32_t repaints() const { return repaints_; }
    int32_t KeyboardRow() const { return keyboardRow_; }
    int32_t KeyboardCol() const { return keyboardCol_; }
    void setKeyboardCell(int32_t row, int32_t column) {
        keyboardRow_ = row;
        keyboardCol_ = column;
    }

private:
    const TDisplayData& display_;
    int32_t defaultRowHeight_;
    int32_t rows_ = 0;
    int32_t columns_ = 0;
    int32_t row_ = 0;
    int32_t column_ = 0;
    std::vector<int32_t> heights_;
    bool enabled_ = false;
    bool focused_ = false;
    int32_t repaints_ = 0;
    int32_t tag_ = 0;
    int32_t keyboardRow_ = -1;
    int32_t keyboardCol_ = -1;
};

// Resizes the grid to `count` rows (SetGridRowCount): with rows the grid gets `columns`
// columns; with none it gets no columns, the default row heights and the selection (0, 0).
// A remembered row that is not below `count` becomes the row before the end row (count - 2),
// or 0 when there are fewer than 2 rows; the remembered column is held to the last column.
// The grid is enabled and repainted.
void SetGridRowCount(TGridControl& grid, int32_t count, int32_t columns);

} // namespace korva
