#pragma once
// MainDrawGrid, the owner-drawn tree grid of the main window: one to three columns of cells
// drawn from the row model (gDisplayData). Only the rows in view are painted; each cell's
// drawing is worked out by PaintMainGridCell (shell/GridCellLayout.h) and replayed here.
//
// The workspace drives the grid through TGridControl (row and column counts, selection, row
// heights, the rebuild tag); the grid's state and its selection rules are the plain grid
// control's (shell/GridControl.h), and the widget adds scrolling, painting and the mouse and
// keys. A user's choice of cell makes its element current in the workspace, and a toggle
// refreshes it. Rows scroll whole: the vertical scroll position is the top row. Columns take
// the widths of GridColumnWidths whenever the grid is resized.
#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/UteqText.h"
#include "shell/GridCellLayout.h"
#include "shell/GridControl.h"
#include "shell/GridInput.h"

class QMenu;
class QPainter;

namespace korva {

class Tmain;
class TGridFontCache;
class MainWorkspace;
struct TDisplayData;

class TMainGrid : public QAbstractScrollArea, public TGridControl {
    Q_OBJECT
public:
    explicit TMainGrid(QWidget* parent = nullptr);
    // A grid over another row model than gDisplayData (tests).
    TMainGrid(TDisplayData& display, QWidget* parent);
    ~TMainGrid() override;

    // The workspace whose rows the grid shows (none: the grid only repaints itself).
    void setWorkspace(MainWorkspace* workspace) { workspace_ = workspace; }

    // ---- TGridControl ----
    int32_t RowCount() const override { return state_.RowCount(); }
    int32_t ColCount() const override { return state_.ColCount(); }
    void SetRowCount(int32_t rows) override;
    void setColCount(int32_t columns) override;
    int32_t Row() const override { return state_.Row(); }
    int32_t Col() const override { return state_.Col(); }
    // Selects the cell and scrolls its row into view.
    void Select(int32_t row, int32_t column) override;
    int32_t DefaultRowHeight() const override { return defaultRowHeight_; }
    void SetRowHeights(const std::vector<int32_t>& heights) override;
    void SetEnabled(bool enabled) override { setEnabled(enabled); }
    void Repaint() override;
    void Focus() override { setFocus(Qt::OtherFocusReason); }
    int32_t Tag() const override { return state_.Tag(); }
    void SetTag(int32_t tag) override;
    bool canSelectCell(int32_t row, int32_t column) override;
    void pressUpArrow() override;

    // ---- Layout ----
    // Takes the grid font from the setting mainDisplayFont: the default row height becomes
    // the height of "Mg" + 4, and with `prepareSymbols` the level symbols are prepared for
    // the height of "Mg". With elements open the row heights follow.
    void setupGridFont(bool prepareSymbols);
    const TFontDesc& gridFont() const { return gridFont_; }
    int32_t rowHeight(int32_t row) const;
    int32_t columnWidth(int32_t column) const;
    void setColumnWidths(const std::vector<int32_t>& widths);
    int32_t topRow() const { return topRow_; }
    void setTopRow(int32_t row);
    // Rows that fit wholly in view from the top row.
    int32_t visibleRowCount() const;
    // The cell's rectangle in viewport coordinates (empty when out of view or out of the grid).
    QRect cellRect(int32_t column, int32_t row) const;
    // The cell at a viewport point; false off the cells.
    bool cellAt(QPoint point, int32_t& column, int32_t& row) const;
    int32_t keyboardRow() const { return state_.KeyboardRow(); }
    int32_t keyboardCol() const { return state_.KeyboardCol(); }

    // ---- Drawing options ----
    // The trend triangles (off at every start; the display options turn them on).
    bool trendDisplay() const { return trendDisplay_; }
    void setTrendDisplay(bool on);
    void setTrueColour(bool on);
    void setServerConnected(bool connected) override;

    // ---- Double click ----
    // The last mouse-down position in viewport coordinates (the double-click action reads it).
    QPoint lastGridPos() const { return lastGridPos_; }
    void setLastGridPos(QPoint pos) { lastGridPos_ = pos; }
    // The double-click action on the cell under lastGridPos: toggles an element, group or
    // category and refreshes, or opens an item in its editor. `fromGrid` false acts as a click
    // on the expand box.
    void MainDrawGridDblClick(bool fromGrid);

    QSize sizeHint() const override;

    // ---- Pop-up menu and hints ----
    // Opens the grid's pop-up menu (PopupMenu1) for the current cell at a screen point.
    void showPopup(const QPoint& globalPos);
    // Receives the prepared pop-up in place of showing it (tests).
    void setPopupHook(std::function<void(QMenu&)> hook) { popupHook_ = std::move(hook); }
    // The hint the cell shows (empty when its text fitted).
    QString hintText(int32_t row, int32_t column) const;

signals:
    // The grid font and with it the row height changed.
    void gridFontChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A click on an element's, group's or category's expand box toggles it.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The hint of a cell whose text was cut when drawn.
    void mouseMoveEvent(QMouseEvent* event) override;
    // Navigation keys jump over empty cells; "+", "=" and "-" expand and collapse; Enter acts
    // as a double click.
    void keyPressEvent(QKeyEvent* event) override;
    // Insert adds a product risk or problem, Shift+Insert a category, at the current cell.
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void init();
    void applyGridFont(const TFontDesc& font, bool prepareSymbols);
    void layoutColumns();
    void updateScrollBars();
    void ensureRowVisible(int32_t row);
    int32_t columnLeft(int32_t column) const;
    int32_t contentWidth() const;
    void selectByUser(int32_t row, int32_t column);
    void applyKeyMove(const TGridKeyMove& move);
    void paintCell(QPainter& painter, const TGridPaintContext& context, int32_t column, int32_t row,
                   const QRect& rect);
    int32_t currentElementIndex() const;

    TDisplayData& display_;
    std::unique_ptr<TGridFontCache> fonts_;
    MainWorkspace* workspace_ = nullptr;
    TPlainGridControl state_;
    int32_t topRow_ = 0;
    int32_t defaultRowHeight_ = 18;
    std::vector<int32_t> rowHeights_;
    std::vector<int32_t> columnWidths_;
    TFontDesc gridFont_;
    bool trendDisplay_ = false;
    bool trueColour_ = true;
    bool serverConnected_ = false;
    QPoint lastGridPos_;
    int32_t hintCol_ = -1;
    int32_t hintRow_ = -1;
    std::function<void(QMenu&)> popupHook_;
};

// The Qt font of a font as the program keeps it.
QFont gridQFont(const TFontDesc& font);

// Paints drawing operations of the grid's kind (a level bar, say) with a painter, outside the
// grid: the summary bar and the colour key use it.
void paintGridOps(QPainter& painter, const TGridOps& ops);
// The text of a text operation as drawn: element text from the code page, a file name from
// the system's bytes.
QString gridOpText(const TGridOp& op);

// Creates the main grid in the window's grid area, makes it the workspace's grid, provides its
// font set-up as a step of the first activation, and returns it (owned by the window). The
// panels around it follow the grid and are installed after it (installGridPanels).
TMainGrid* installMainGrid(Tmain& window);

} // namespace korva
