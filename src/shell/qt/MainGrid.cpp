/*
 * Draws the main window's grid and turns mouse, wheel and key input into selection, scrolling,
 * expansion and commands. The selected cell and the row and column counts live in state_, while
 * the widget keeps what depends on pixels: row heights, column widths, the top row and the font.
 * Painting gets a list of drawing operations for a visible cell and replays it through the font
 * cache. Input is mapped to a cell by cellAt and then handed to the workspace, which follows with
 * the current element, a refresh or a command. Vertical scrolling counts whole rows, horizontal
 * scrolling counts pixels.
 */
#include "shell/qt/MainGrid.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>
#include <optional>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "controls/qt/KSecClassQt.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/qt/LevelSymbolsQt.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtText.h"
#include "shell/DisplayData.h"
#include "shell/GridCommands.h"
#include "shell/GridInput.h"
#include "shell/Workspace.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/QuickAddDialogs.h"

namespace korva {

namespace {

// The largest size the options offer for the grid font.
constexpr int32_t kMaxGridFontSize = 72;

using FontKey = std::tuple<std::string, int32_t, bool, bool, bool, bool>;

// Holds each field that gridQFont reads. A field used there but left out here would let two
// different fonts share one cache entry.
FontKey keyOf(const TFontDesc& font) {
    return {font.name, font.size, font.bold, font.italic, font.underline, font.strikeOut};
}

} // namespace

// Operation texts are bytes in one of two encodings, and the flag picks the decoding.
// QtTextMeasure makes the same split between TextWidth and fileNameWidth; the two must agree, or
// the measured width would differ from the drawn one.
QString gridOpText(const TGridOp& op) {
    return op.fileNameText ? platform::displayPath(platform::NativePath(op.text))
                           : platform::fromCp1252(op.text);
}

// Fonts and their metrics, made once per font while the grid lives.
class TGridFontCache {
public:
    // The returned references stay valid while the cache lives, because adding to a std::map does
    // not move the entries already there.
    const QFont& font(const TFontDesc& desc) { return entry(desc).font; }
    const QFontMetrics& metrics(const TFontDesc& desc) { return entry(desc).metrics; }

private:
    struct Entry {
        QFont font;
        QFontMetrics metrics;
    };
    Entry& entry(const TFontDesc& desc) {
        const FontKey key = keyOf(desc);
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            const QFont font = gridQFont(desc);
            found = entries_.emplace(key, Entry{font, QFontMetrics(font)}).first;
        }
        return found->second;
    }
    std::map<FontKey, Entry> entries_;
};

namespace {

// Gives the cell layout the same metrics that replay draws with, so positions worked out from text
// widths fit the text on the screen.
class QtTextMeasure : public TGridTextMeasure {
public:
    explicit QtTextMeasure(TGridFontCache& fonts) : fonts_(fonts) {}
    int32_t TextWidth(const TFontDesc& font, std::string_view text) const override {
        return fonts_.metrics(font).horizontalAdvance(platform::fromCp1252(std::string(text)));
    }
    int32_t fileNameWidth(const TFontDesc& font, std::string_view text) const override {
        return fonts_.metrics(font).horizontalAdvance(
            platform::displayPath(platform::NativePath(text)));
    }
    int32_t TextHeight(const TFontDesc& font) const override {
        return fonts_.metrics(font).height();
    }

private:
    // A reference, so the const measuring methods can still add a missing font to the cache. The
    // cache must outlive this object.
    TGridFontCache& fonts_;
};

// The security-key icon shown after the names of secured elements: a small padlock.
const QImage& SecurityIcon() {
    // Drawn on the first call and kept for the rest of the run, so painting many secured rows
    // costs one image copy per icon.
    static const QImage icon = [] {
        QImage image(10, 12, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.6));
        painter.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse. Its box starts at 0.8 and is 8 high, which puts the ends of the arc at 4.8,
        // where the two side lines take over.
        painter.drawArc(QRectF(2, 0.8, 6, 8), 0, 180 * 16);
        painter.drawLine(QPointF(2, 4.8), QPointF(2, 6));
        painter.drawLine(QPointF(8, 4.8), QPointF(8, 6));
        painter.setPen(QPen(QColor(0x60, 0x48, 0x00), 1));
        painter.setBrush(QColor(0xE8, 0xB8, 0x30));
        // The half-pixel offsets put the one-pixel outline on whole pixels: it covers x 0 to 10
        // and y 5 to 12, the full width and the bottom of the image.
        painter.drawRect(QRectF(0.5, 5.5, 9, 6));
        painter.fillRect(QRectF(4.5, 7.5, 1, 2.5), Qt::black);
        return image;
    }();
    return icon;
}

// The right and bottom edges are exclusive, and an empty or reversed rectangle draws nothing. The
// frame and line cases rely on this when they work out their strips.
void FillRect(QPainter& painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              const QColor& color) {
    if (x2 > x1 && y2 > y1) painter.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), color);
}

// Runs the operations in list order, so later ones cover earlier ones. Coordinates count from the
// painter's origin, which paintCell moves to the cell's corner; gridY is the height of that origin
// in the viewport and matters to dotted lines alone.
void replay(QPainter& painter, TGridFontCache& fonts, const TGridOps& ops, int32_t gridY) {
    for (const TGridOp& op : ops) {
        const QColor color = platform::colorFromStored(static_cast<uint32_t>(op.color));
        switch (op.kind) {
        case GridOpKind::Fill:
            FillRect(painter, op.x1, op.y1, op.x2, op.y2, color);
            break;
        case GridOpKind::Frame: {
            // The frame is four filled strips lying inside the rectangle. The min and max calls
            // keep a thick frame from spilling out: with y1 0, y2 2 and a width of 3, the top
            // strip ends at 2 and not at 3.
            const int32_t w = std::max(op.width, 1);
            FillRect(painter, op.x1, op.y1, op.x2, std::min(op.y1 + w, op.y2), color);
            FillRect(painter, op.x1, std::max(op.y2 - w, op.y1), op.x2, op.y2, color);
            FillRect(painter, op.x1, op.y1, std::min(op.x1 + w, op.x2), op.y2, color);
            FillRect(painter, std::max(op.x2 - w, op.x1), op.y1, op.x2, op.y2, color);
            break;
        }
        case GridOpKind::Line:
            // Thin horizontal and vertical lines are filled as rectangles, which gives exact
            // pixels with both ends included: x 5 from y 0 to 10 fills one column of 11 pixels.
            // Slanted or thicker lines need the pen.
            if (op.width <= 1 && (op.x1 == op.x2 || op.y1 == op.y2)) {
                FillRect(painter, std::min(op.x1, op.x2), std::min(op.y1, op.y2),
                         std::max(op.x1, op.x2) + 1, std::max(op.y1, op.y2) + 1, color);
            } else {
                painter.setPen(QPen(color, op.width));
                painter.drawLine(op.x1, op.y1, op.x2, op.y2);
            }
            break;
        case GridOpKind::DottedLine: {
            // Every other pixel, counted on the grid so that lines run on across rows.
            QPolygon points;
            const int32_t dx = op.x2 > op.x1 ? 1 : (op.x2 < op.x1 ? -1 : 0);
            const int32_t dy = op.y2 > op.y1 ? 1 : (op.y2 < op.y1 ? -1 : 0);
            // The longer side sets the number of steps, and dx and dy are -1, 0 or 1, so a
            // horizontal or vertical line is walked pixel by pixel in either direction, including
            // its last pixel.
            const int32_t steps = std::max(std::abs(op.x2 - op.x1), std::abs(op.y2 - op.y1));
            for (int32_t k = 0; k <= steps; ++k) {
                const int32_t x = op.x1 + k * dx, y = op.y1 + k * dy;
                // With gridY 17, a vertical line at x 4 gets its dots at odd y; in the next cell,
                // at gridY 34, it gets them at even y. Both are even heights in the viewport, so
                // the pattern has no break at the row border.
                if (((x + y + gridY) & 1) == 0) points << QPoint(x, y);
            }
            painter.setPen(QPen(color, 0));
            painter.drawPoints(points);
            break;
        }
        case GridOpKind::Text: {
            painter.setFont(fonts.font(op.font));
            painter.setPen(color);
            // The operation gives the top of the text, but drawText expects the baseline, so the
            // font's ascent is added.
            painter.drawText(op.x1, op.y1 + fonts.metrics(op.font).ascent(), gridOpText(op));
            break;
        }
        case GridOpKind::Symbol: {
            const QImage& image = symbolImage(op.slot);
            if (!image.isNull()) painter.drawImage(op.x1, op.y1, image);
            break;
        }
        case GridOpKind::Polygon: {
            QPolygon polygon;
            for (const auto& p : op.points) polygon << QPoint(p.x, p.y);
            painter.setPen(QPen(platform::colorFromStored(static_cast<uint32_t>(op.penColor)), 0));
            painter.setBrush(color);
            painter.drawPolygon(polygon);
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case GridOpKind::SecurityIcon:
            painter.drawImage(op.x1, op.y1, SecurityIcon());
            break;
        case GridOpKind::Stripes: {
            if (op.x2 <= op.x1 || op.y2 <= op.y1) break;
            painter.save();
            // Intersecting keeps the cell's own clip in force, so stripes cannot run into
            // neighbouring cells. The save and restore around it bring the cell's clip back for
            // the operations that follow.
            painter.setClipRect(QRect(op.x1, op.y1, op.x2 - op.x1, op.y2 - op.y1),
                                Qt::IntersectClip);
            painter.setPen(QPen(color, std::max(op.width, 1), Qt::SolidLine, Qt::FlatCap));
            const int32_t height = op.y2 - op.y1;
            // A step of zero or less would keep the loop below from ending.
            const int32_t step = std::max(op.step, 1);
            // Each stripe climbs to the right by the full height, so the first one starts that far
            // to the left. With x1 0, height 20 and step 8, the first runs from x -20 to the top
            // left corner and the second from -12 to 8, which leaves no bare corner.
            for (int32_t x = op.x1 - height; x < op.x2 + op.width; x += step) {
                painter.drawLine(x, op.y2, x + height, op.y1);
            }
            painter.restore();
            break;
        }
        }
    }
}

} // namespace

QFont gridQFont(const TFontDesc& desc) {
    QFont font(platform::desktopFontFamily(platform::fromCp1252(desc.name)));
    // Qt rejects point sizes of zero or less, so such a size becomes 1.
    font.setPointSize(std::max(desc.size, 1));
    font.setBold(desc.bold);
    font.setItalic(desc.italic);
    font.setUnderline(desc.underline);
    font.setStrikeOut(desc.strikeOut);
    return font;
}

// Replays operations outside a grid widget. The fonts are built anew for this call, and dotted
// lines count from the painter's own origin.
void paintGridOps(QPainter& painter, const TGridOps& ops) {
    TGridFontCache fonts;
    replay(painter, fonts, ops, 0);
}

// ---------------------------------------------------------------------------------------------

TMainGrid::TMainGrid(QWidget* parent) : TMainGrid(gDisplayData, parent) {}

// The display data is held by reference and shared with state_, so it must outlive the grid. init
// comes last because setting up the font measures with fonts_ and asks state_ for its row count.
TMainGrid::TMainGrid(TDisplayData& display, QWidget* parent)
    : QAbstractScrollArea(parent), display_(display), fonts_(std::make_unique<TGridFontCache>()),
      state_(display) {
    init();
}

// Defined here, where TGridFontCache is a complete type that the unique_ptr can delete.
TMainGrid::~TMainGrid() = default;

void TMainGrid::init() {
    setObjectName(QStringLiteral("MainDrawGrid"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills the exposed area itself, so a background fill by Qt would be painted over
    // at once.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    // Twenty pixels, while the vertical step above is one row: the two scroll bars count in
    // different units.
    horizontalScrollBar()->setSingleStep(20);
    // Without tracking, Qt sends move events while a button is held and not otherwise, and the
    // cell hints would not appear on plain hovering.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setupGridFont(true);
}

// ---------------------------------------------------------------------------------------------
// TGridControl

void TMainGrid::SetRowCount(int32_t rows) {
    // The scroll range must be renewed before setTopRow, which clamps to it. If the grid shrinks
    // from top row 40 to ten rows that all fit, the maximum becomes 0 and the top row goes back to
    // 0.
    state_.SetRowCount(rows);
    updateScrollBars();
    setTopRow(topRow_);
    viewport()->update();
}

void TMainGrid::setColCount(int32_t columns) {
    state_.setColCount(columns);
    layoutColumns();
    viewport()->update();
}

// Moves the selection without telling the workspace. Callers that want the current element to
// follow do that themselves, as selectByUser does.
void TMainGrid::Select(int32_t row, int32_t column) {
    state_.Select(row, column);
    // The state is read back because it can keep its old cell; scrolling to the requested row
    // would then show a place that is not selected.
    if (state_.Row() != row || state_.Col() != column) return; // outside the grid
    ensureRowVisible(row);
    viewport()->update();
}

void TMainGrid::SetRowHeights(const std::vector<int32_t>& heights) {
    rowHeights_ = heights;
    // Negative heights become 0. A row of height 0 takes no space, is skipped when painting and
    // cannot be hit by the mouse.
    for (auto& height : rowHeights_) height = std::max(height, 0);
    updateScrollBars();
    viewport()->update();
}

void TMainGrid::Repaint() {
    viewport()->update();
}

void TMainGrid::SetTag(int32_t tag) {
    state_.SetTag(tag);
    // The tag is passed on to the cell painting, but of all its values only 0 asks for a repaint
    // here; with another value the screen stays as it is until something else repaints it.
    if (tag == 0) viewport()->update();
}

bool TMainGrid::canSelectCell(int32_t row, int32_t column) {
    return state_.canSelectCell(row, column);
}

// The state decides where the move ends, and the row is compared afterwards because it may not
// have moved. The workspace is not told of the new row.
void TMainGrid::pressUpArrow() {
    const int32_t before = state_.Row();
    state_.pressUpArrow();
    if (state_.Row() != before) {
        ensureRowVisible(state_.Row());
        viewport()->update();
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

void TMainGrid::setupGridFont(bool prepareSymbols) {
    // Arial 8 bold is filled in first, and TextToFont then applies the stored setting to the same
    // object.
    TFontDesc font;
    font.name = "Arial";
    font.size = 8;
    font.bold = true;
    TextToFont(mainDisplayFont, font);
    // The options offer sizes up to 72 points. A stored size outside 1 to 72 is a damaged
    // setting and gives the usual size: one of millions of points would ask for rows and
    // symbol images of that height.
    if (font.size < 1 || font.size > kMaxGridFontSize) font.size = 8;
    applyGridFont(font, prepareSymbols);
}

// Everything measured from the font is renewed before the repaint, and the signal comes last so
// that its receivers find the new row height in place.
void TMainGrid::applyGridFont(const TFontDesc& font, bool prepareSymbols) {
    gridFont_ = font;
    setFont(gridQFont(font));
    const int32_t textHeight = fonts_->metrics(font).height();
    // Four pixels more than the text: a text height of 14 gives rows of 18. paintCell also uses
    // this height to limit the cell's content.
    defaultRowHeight_ = textHeight + 4;
    if (prepareSymbols) prepareSymbolImages(textHeight);
    // With no rows or no open elements there is nothing to work heights out from, so the old list
    // stays and rows beyond it use the default height.
    if (RowCount() > 0 && gElementCount > 0) {
        rowHeights_ = displayRowHeights(display_, defaultRowHeight_);
    }
    updateScrollBars();
    viewport()->update();
    emit gridFontChanged();
}

// Rows beyond the list get the default height. That happens after SetRowCount has added rows and
// before SetRowHeights brings their heights, so every row has a usable height in between.
int32_t TMainGrid::rowHeight(int32_t row) const {
    if (row >= 0 && static_cast<size_t>(row) < rowHeights_.size()) {
        return rowHeights_[static_cast<size_t>(row)];
    }
    return defaultRowHeight_;
}

int32_t TMainGrid::columnWidth(int32_t column) const {
    if (column >= 0 && static_cast<size_t>(column) < columnWidths_.size()) {
        return columnWidths_[static_cast<size_t>(column)];
    }
    return 310;
}

// These widths hold until the next layoutColumns, which a resize or a new column count runs and
// which replaces them whenever it gets a result.
void TMainGrid::setColumnWidths(const std::vector<int32_t>& widths) {
    columnWidths_ = widths;
    updateScrollBars();
    viewport()->update();
}

// Counted from the left edge of the content, without the scroll position. Passing the column count
// gives the full width: with widths 310 and 100, columnLeft(2) is 410.
int32_t TMainGrid::columnLeft(int32_t column) const {
    int32_t left = 0;
    for (int32_t c = 0; c < column; ++c) left += columnWidth(c);
    return left;
}

int32_t TMainGrid::contentWidth() const {
    return columnLeft(ColCount());
}

void TMainGrid::layoutColumns() {
    // Before the grid has columns, the setting stands in, held to 1 to 3.
    const int32_t columns = ColCount() > 0 ? ColCount() : std::clamp(numDisplayColumns, 1, 3);
    const int32_t scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The width is that of the whole widget, which does not change when a scroll bar appears, so
    // the bar's extent is passed separately. The viewport's width would change the columns each
    // time the bar came or went.
    const std::vector<int32_t> widths = gridColumnWidths(width(), columns, scrollBar);
    if (!widths.empty()) columnWidths_ = widths;
    updateScrollBars();
}

void TMainGrid::updateScrollBars() {
    // The last top row that still fills the view.
    const int32_t viewHeight = viewport()->height();
    // Adds up heights from the last row upwards while they fit. With a view of 100 and ten rows of
    // 18, five rows use 90 and a sixth would need 108, so the last top row is 5.
    int32_t maxTop = RowCount();
    int32_t used = 0;
    while (maxTop > 0 && used + rowHeight(maxTop - 1) <= viewHeight) {
        used += rowHeight(maxTop - 1);
        --maxTop;
    }
    verticalScrollBar()->setRange(0, std::max(maxTop, 0));
    // One row less than fits, so that a row of the old page stays in view after paging: five
    // visible rows give a step of 4.
    verticalScrollBar()->setPageStep(std::max(visibleRowCount() - 1, 1));
    horizontalScrollBar()->setRange(0, std::max(contentWidth() - viewport()->width(), 0));
    horizontalScrollBar()->setPageStep(std::max(viewport()->width(), 1));
}

// The row is clamped to the scroll bar's range, so updateScrollBars must have run after any change
// of rows, heights or view size; otherwise the clamp uses an outdated limit.
void TMainGrid::setTopRow(int32_t row) {
    row = std::clamp(row, 0, std::max(verticalScrollBar()->maximum(), 0));
    topRow_ = row;
    // Changing the value leads back through scrollContentsBy, which reads the same row into
    // topRow_ again, so the two cannot drift apart.
    if (verticalScrollBar()->value() != row) verticalScrollBar()->setValue(row);
    viewport()->update();
}

// Counts rows that fit completely; one cut off at the bottom is left out. The result can be 0 when
// the top row is taller than the view, which is why callers raise it to at least 1.
int32_t TMainGrid::visibleRowCount() const {
    const int32_t viewHeight = viewport()->height();
    int32_t count = 0, used = 0;
    for (int32_t row = topRow_; row < RowCount(); ++row) {
        used += rowHeight(row);
        if (used > viewHeight) break;
        ++count;
    }
    return count;
}

void TMainGrid::ensureRowVisible(int32_t row) {
    if (row < topRow_) {
        setTopRow(row);
        return;
    }
    // The highest top (not above the current one) from which the row ends inside the view,
    // found upwards from the row so that only the rows that fit are added up.
    const int32_t viewHeight = viewport()->height();
    // With a view of 100, rows of 18, top row 0 and row 7 wanted, rows 7 up to 3 use 90, so 3
    // becomes the top. A row already in view reaches topRow_ and nothing scrolls; a row taller
    // than the view becomes the top row itself.
    int32_t top = row;
    int64_t used = rowHeight(row);
    while (top > topRow_ && used + rowHeight(top - 1) <= viewHeight) {
        used += rowHeight(top - 1);
        --top;
    }
    if (top != topRow_) setTopRow(top);
}

// Gives the cell in viewport coordinates, or an empty rectangle for a cell outside the grid, above
// the top row or below the view. A cell partly in view gets its full size, so the rectangle can
// reach past the viewport's edges.
QRect TMainGrid::cellRect(int32_t column, int32_t row) const {
    if (column < 0 || column >= ColCount() || row < topRow_ || row >= RowCount()) return {};
    int32_t y = 0;
    for (int32_t r = topRow_; r < row; ++r) y += rowHeight(r);
    if (y > viewport()->height()) return {};
    return QRect(columnLeft(column) - horizontalScrollBar()->value(), y, columnWidth(column),
                 rowHeight(row));
}

// The reverse of cellRect. On false the outputs are not usable: the column may already be set when
// no row is found.
bool TMainGrid::cellAt(QPoint point, int32_t& column, int32_t& row) const {
    if (point.y() < 0 || point.x() < 0) return false;
    const int32_t x = point.x() + horizontalScrollBar()->value();
    column = -1;
    for (int32_t c = 0, left = 0; c < ColCount(); ++c) {
        if (x >= left && x < left + columnWidth(c)) {
            column = c;
            break;
        }
        left += columnWidth(c);
    }
    if (column < 0) return false;
    int32_t y = 0;
    for (int32_t r = topRow_; r < RowCount(); ++r) {
        const int32_t height = rowHeight(r);
        // The lower edge belongs to the next row, so with rows of 18 a point at y 18 is in the
        // second one, and a row of height 0 never matches.
        if (point.y() >= y && point.y() < y + height) {
            row = r;
            return true;
        }
        y += height;
        if (y > point.y()) break;
    }
    return false;
}

QSize TMainGrid::sizeHint() const {
    return QSize(960, 480);
}

// paintEvent reads this flag when it builds its context, so a repaint is all a change needs. The
// same goes for the two setters below.
void TMainGrid::setTrendDisplay(bool on) {
    trendDisplay_ = on;
    viewport()->update();
}

void TMainGrid::setTrueColour(bool on) {
    trueColour_ = on;
    viewport()->update();
}

void TMainGrid::setServerConnected(bool connected) {
    serverConnected_ = connected;
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Painting

void TMainGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QColor gridColor = palette().color(QPalette::Active, QPalette::Base);
    // The fill comes first because cells cover just part of the view: the space below the last row
    // and beside the last column keeps this colour.
    painter.fillRect(event->rect(), gridColor);
    if (ColCount() == 0 || RowCount() == 0) return;

    QtTextMeasure measure(*fonts_);
    TGridPaintContext context;
    context.display = &display_;
    context.measure = &measure;
    context.font = gridFont_;
    context.defaultRowHeight = defaultRowHeight_;
    context.columnCount = ColCount();
    context.tag = Tag();
    // The context holds colours in their stored form, and replay converts them back when it draws,
    // so palette colours have to be converted here first.
    context.gridColor = static_cast<TColor>(platform::storedFromColor(gridColor));
    context.buttonFaceColor = static_cast<TColor>(
        platform::storedFromColor(palette().color(QPalette::Active, QPalette::Button)));
    context.trueColour = trueColour_;
    context.trendDisplay = trendDisplay_;
    context.serverConnected = serverConnected_;
    context.securityIconWidth = SecurityIcon().width();
    context.securityIconHeight = SecurityIcon().height();

    const int32_t scrollX = horizontalScrollBar()->value();
    const int32_t viewHeight = viewport()->height();
    int32_t y = 0;
    for (int32_t row = topRow_; row < RowCount() && y < viewHeight; ++row) {
        const int32_t height = rowHeight(row);
        if (height > 0) {
            int32_t x = -scrollX;
            for (int32_t column = 0; column < ColCount(); ++column) {
                const QRect rect(x, y, columnWidth(column), height);
                // Cells outside the exposed area are skipped before their operations are built,
                // which keeps small repaints cheap. x still has to advance for them.
                if (rect.intersects(event->rect())) paintCell(painter, context, column, row, rect);
                x += columnWidth(column);
            }
        }
        y += height;
    }
}

void TMainGrid::paintCell(QPainter& painter, const TGridPaintContext& context, int32_t column,
                          int32_t row, const QRect& rect) {
    const bool selected = row == Row() && column == Col();
    const TGridCellPaint paint =
        paintMainGridCell(context, column, row, rect.width(), rect.height(), selected);
    painter.save();
    // The move comes before the clip, so the clip and all operations count from the cell's corner.
    painter.translate(rect.topLeft());
    painter.setClipRect(QRect(0, 0, rect.width(), rect.height()));
    replay(painter, *fonts_, paint.gridOps, rect.top());
    // This clip replaces the first one. gridOps may use the full cell, while ops end at the
    // default row height: in a row 60 high with a default of 18, they show in the upper 18 pixels
    // and nowhere below.
    painter.setClipRect(QRect(0, 0, rect.width(), std::min(rect.height(), defaultRowHeight_)));
    replay(painter, *fonts_, paint.ops, rect.top());
    painter.restore();
}

// ---------------------------------------------------------------------------------------------
// Events

void TMainGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutColumns();
    // A taller view lowers the largest top row, so the top row is clamped again once layoutColumns
    // has renewed the range.
    setTopRow(topRow_);
}

// The pixel distances are ignored because the vertical bar's value is a row index. The top row is
// read from the bar and the whole view is painted again.
void TMainGrid::scrollContentsBy(int, int) {
    topRow_ = verticalScrollBar()->value();
    viewport()->update();
}

int32_t TMainGrid::currentElementIndex() const {
    return workspace_ != nullptr ? workspace_->currentElementIndex() : -1;
}

// A cell that cannot be selected leaves both the selection and the current element alone.
// Otherwise the selection moves first, and the workspace then makes that row's element current.
void TMainGrid::selectByUser(int32_t row, int32_t column) {
    if (!canSelectCell(row, column)) return;
    Select(row, column);
    if (workspace_ != nullptr) workspace_->setCurrentElement(row, kCallerGrid);
}

void TMainGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // Kept for later: MainDrawGridDblClick takes its cell from this position and not from a
    // parameter, so each caller has to set it beforehand.
    lastGridPos_ = event->position().toPoint();
    QToolTip::hideText();
    int32_t column = 0, row = 0;
    const bool onCell = cellAt(lastGridPos_, column, row);
    if (event->button() == Qt::LeftButton) {
        if (onCell) selectByUser(row, column);
        return;
    }
    if (event->button() != Qt::RightButton) return;
    // The pop-up opens at the pointer; an empty cell keeps the selection as it was.
    if (onCell && canSelectCell(row, column)) Select(row, column);
    // A right click on a cell that cannot be selected still makes that row's element current, and
    // one beside the cells uses the selected row. This comes before the pop-up, whose items are
    // read from the workspace.
    if (workspace_ != nullptr && RowCount() > 0) {
        workspace_->setCurrentElement(onCell ? row : Row(), kCallerGrid);
    }
    showPopup(viewport()->mapToGlobal(lastGridPos_));
}

void TMainGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    lastGridPos_ = event->position().toPoint();
    if (currentElementIndex() < 0) return;
    int32_t column = 0, row = 0;
    if (!cellAt(lastGridPos_, column, row) || !isSelectableCell(display_, row, column)) return;
    // Selects again on release, so pressing on one cell and letting go on another ends on the
    // second.
    selectByUser(row, column);
    const QRect rect = cellRect(column, row);
    if (onExpandBox(display_, column, row, lastGridPos_.x() - rect.left(),
                    lastGridPos_.y() - rect.top())) {
        // False marks a single click on the expand box; double clicks and the Enter key pass true.
        MainDrawGridDblClick(false);
    }
}

// Qt sends the press and the release of the first click before this event, so the cell has been
// through selection by now.
void TMainGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    lastGridPos_ = event->position().toPoint();
    if (event->button() == Qt::LeftButton) MainDrawGridDblClick(true);
}

void TMainGrid::mouseMoveEvent(QMouseEvent* event) {
    QAbstractScrollArea::mouseMoveEvent(event);
    if (gElementCount == 0) return;
    const QPoint pos = event->position().toPoint();
    int32_t column = -1, row = -1;
    if (!cellAt(pos, column, row)) {
        // cellAt can leave a column behind when it finds no row, so both are reset and every place
        // off the cells compares as the same one.
        column = -1;
        row = -1;
    }
    // Moves within one cell end here, so the hint is neither rebuilt nor made to flicker with each
    // pixel.
    if (column == hintCol_ && row == hintRow_) return;
    hintCol_ = column;
    hintRow_ = row;
    QToolTip::hideText();
    const QString hint = hintText(row, column);
    if (!hint.isEmpty()) QToolTip::showText(viewport()->mapToGlobal(pos), hint, viewport());
}

QString TMainGrid::hintText(int32_t row, int32_t column) const {
    if (row < 0 || column < 0) return {};
    const std::string text = gridHintText(display_, row, column);
    if (text.empty()) return {};
    const TDisplayCell* cell = displayCellAt(display_, row, column);
    // Element texts hold a file name as the system's bytes: shown through the path edge.
    if (cell != nullptr && (cell->kind == kCellElement || cell->kind == kCellElementDetails)) {
        const size_t split = text.find("\r\n");
        if (cell->kind == kCellElement && column == 0) {
            // The first line is ordinary text and what follows the line break is a file name, each
            // with its own decoding. For abc, CR LF, def the split is 3 and the file name starts
            // at 5, past both break characters.
            if (split == std::string::npos) return platform::fromCp1252(text);
            return platform::fromCp1252(text.substr(0, split)) + QLatin1Char('\n') +
                   platform::displayPath(platform::NativePath(text.substr(split + 2)));
        }
        return platform::displayPath(platform::NativePath(text));
    }
    return platform::fromCp1252(text);
}

void TMainGrid::applyKeyMove(const TGridKeyMove& move) {
    // The keyboard cell is stored even when the move selects nothing, so the next key continues
    // from there and not from the selected cell.
    state_.setKeyboardCell(move.keyboardRow, move.keyboardCol);
    // The move's own scrolling comes first; ensureRowVisible then corrects it if the selected row
    // would still be out of view.
    if (move.topRow != topRow_) setTopRow(move.topRow);
    if (move.select) {
        state_.Select(move.row, move.col);
        ensureRowVisible(move.row);
        viewport()->update();
        if (workspace_ != nullptr) workspace_->setCurrentElement(move.row, kCallerGrid);
    }
}

void TMainGrid::keyPressEvent(QKeyEvent* event) {
    std::optional<GridKey> navigation;
    switch (event->key()) {
    case Qt::Key_Left:
        navigation = GridKey::Left;
        break;
    case Qt::Key_Up:
        navigation = GridKey::Up;
        break;
    case Qt::Key_Right:
        navigation = GridKey::Right;
        break;
    case Qt::Key_Down:
        navigation = GridKey::Down;
        break;
    case Qt::Key_PageUp:
        navigation = GridKey::PageUp;
        break;
    case Qt::Key_PageDown:
        navigation = GridKey::PageDown;
        break;
    case Qt::Key_Home:
        navigation = GridKey::Home;
        break;
    case Qt::Key_End:
        navigation = GridKey::End;
        break;
    default:
        break;
    }
    if (navigation) {
        TGridKeyState keys;
        keys.rowCount = RowCount();
        keys.colCount = ColCount();
        keys.row = Row();
        keys.col = Col();
        keys.keyboardRow = state_.KeyboardRow();
        keys.keyboardCol = state_.KeyboardCol();
        keys.topRow = topRow_;
        // At least 1, so a row taller than the view does not give the paging keys a page of no
        // rows.
        keys.visibleRows = std::max(visibleRowCount(), 1);
        applyKeyMove(gridKeyDown(display_, keys, *navigation));
        event->accept();
        return;
    }
    if (currentElementIndex() >= 0) {
        const QString typed = event->text();
        // The typed text is compared and not the key code, so the keypad and the main keys count
        // alike on any keyboard layout.
        if (typed == QLatin1String("+") || typed == QLatin1String("=") ||
            typed == QLatin1String("-")) {
            const TGridToggle toggle =
                gridTypedToggle(display_, Row(), Col(), typed.at(0).toLatin1());
            // The selection moves before the refresh, while row numbers still mean what they did
            // when the toggle was worked out. A negative row leaves the selection alone.
            if (toggle.selectRow >= 0) Select(toggle.selectRow, Col());
            if (toggle.changed && workspace_ != nullptr) workspace_->refreshExpansion();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            const QRect rect = cellRect(Col(), Row());
            if (!rect.isEmpty()) {
                // Enter acts as a double click in the middle of the selected cell. If that cell is
                // scrolled out of view its rectangle is empty and the key does nothing.
                lastGridPos_ = rect.center();
                MainDrawGridDblClick(true);
            }
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Insert) {
        event->accept(); // acted on when the key comes up
        return;
    }
    // Ctrl+W: the pop-up menu's Display Risk Worksheet for the current cell.
    if (event->key() == Qt::Key_W &&
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
            Qt::ControlModifier &&
        workspace_ != nullptr) {
        workspace_->commands().trigger(command::kDisplayRiskWorksheet);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TMainGrid::keyReleaseEvent(QKeyEvent* event) {
    // A held key sends releases marked as repeats. They are passed on, so holding Insert runs its
    // command once, when the key really comes up.
    if (event->isAutoRepeat() || event->key() != Qt::Key_Insert) {
        QAbstractScrollArea::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (workspace_ == nullptr || gElementCount == 0 || RowCount() == 0) return;
    // The commands below receive just the workspace, so the selected row's element is made current
    // before they run.
    workspace_->setCurrentElement(Row(), kCallerGrid);
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Plain Insert and Shift+Insert go on, and other combinations stop here. The mask above drops
    // the keypad flag, so Insert on the keypad counts as plain.
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) return;
    const TDisplayCell* cell = displayCellAt(display_, Row(), Col());
    if (cell == nullptr) return;
    switch (quickAddForInsert(cell->kind, Col(), modifiers == Qt::ShiftModifier)) {
    case QuickAddKey::NewRisk:
        newRiskCommand(*workspace_);
        break;
    case QuickAddKey::NewCategory:
        newCategoryCommand(*workspace_);
        break;
    case QuickAddKey::None:
        break;
    }
}

void TMainGrid::wheelEvent(QWheelEvent* event) {
    // One row for each notch of the wheel.
    const int32_t notches = event->angleDelta().y() / 120;
    if (notches != 0) setTopRow(topRow_ - notches);
    event->accept();
}

void TMainGrid::showPopup(const QPoint& globalPos) {
    if (workspace_ == nullptr) return;
    const CommandRegistry& commands = workspace_->commands();
    const TPopupItems items = currentPopupItems(*workspace_);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu1"));
    // Visibility comes from the caller, while the registry decides whether the item is enabled.
    // The id is copied into a string for the click handler, because the view may not last until
    // the click.
    auto add = [&](std::string_view id, const char* name, const QString& caption, bool visible) {
        QAction* action = menu.addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setVisible(visible);
        action->setEnabled(commands.isAvailable(id));
        connect(action, &QAction::triggered, this,
                [this, key = std::string(id)] { workspace_->commands().trigger(key); });
        return action;
    };
    auto caption = [&](std::string_view id) {
        const Command* command = commands.find(id);
        return command ? platform::fromCp1252(command->caption) : QString();
    };
    // expandAll doubles as the sign that an element is open; without it the first item is the one
    // that stays visible.
    const bool open = items.expandAll;
    // With no element open the first item reads "Exit Program" and ends the program.
    add(open ? command::kCloseElement : command::kExit, "CloseElement1",
        platform::fromCp1252(items.closeElementCaption), true);
    add(command::kCloseAll, "CloseAll1", QStringLiteral("Close &All"), open && items.closeAll);
    menu.addSeparator()->setVisible(open);
    add(command::kDisplayRiskWorksheet, "mnuDisplayRiskWorksheet",
        QStringLiteral("Display Risk &Worksheet\tCtrl+W"), open && items.displayWorksheet);
    add(command::kExpandBranch, "mnuExpandBranch", caption(command::kExpandBranch),
        open && items.expandBranch);
    add(command::kCollapseBranch, "mnuCollapseBranch", caption(command::kCollapseBranch),
        open && items.expandBranch);
    menu.addSeparator()->setVisible(open);
    add(command::kExpandAll, "mnuExpandAll", caption(command::kExpandAll), open);
    add(command::kCollapseCategories, "mnuCollapseCategories",
        caption(command::kCollapseCategories), open);
    add(command::kCollapseRiskGroups, "mnuCollapseRiskGroups",
        caption(command::kCollapseRiskGroups), open);
    add(command::kCollapseElements, "mnuCollapseElements", caption(command::kCollapseElements),
        open);
    // Shown when at least one of the three items below it is, so the menu does not end in a
    // separator.
    menu.addSeparator()->setVisible(open &&
                                    (items.newCategory || items.newRisk || items.newProblem));
    add(command::kNewCategory, "mnuNewCategory", caption(command::kNewCategory),
        open && items.newCategory);
    add(command::kNewRisk, "mnuNewRisk", caption(command::kNewRisk), open && items.newRisk);
    add(command::kNewProblem, "mnuNewProblem", caption(command::kNewProblem),
        open && items.newProblem);
    // A hook gets the finished menu in place of showing it. The menu is a local object, so the
    // hook must not keep it after returning.
    if (popupHook_) {
        popupHook_(menu);
        return;
    }
    menu.exec(globalPos);
}

// Works on the cell under lastGridPos_. Without a current element, or with the position off the
// cells, it does nothing.
void TMainGrid::MainDrawGridDblClick(bool fromGrid) {
    if (currentElementIndex() < 0) return;
    int32_t column = 0, row = 0;
    if (!cellAt(lastGridPos_, column, row)) return;
    const QRect rect = cellRect(column, row);
    const TGridDblClickAction action = mainGridDblClickAction(
        display_, column, row, lastGridPos_.x() - rect.left(), rect.width(), fromGrid);
    switch (action.kind) {
    case GridDblClickKind::ToggleElement:
    case GridDblClickKind::ToggleGroup:
    case GridDblClickKind::ToggleCategory:
        // A refresh follows only when the toggle changed something, since expanding or collapsing
        // alters which rows the grid has.
        if (applyGridToggle(action)) {
            if (workspace_ != nullptr) {
                workspace_->refreshExpansion();
            } else {
                viewport()->update();
            }
        }
        break;
    case GridDblClickKind::EditTemplate:
    case GridDblClickKind::EditProdRisk: {
        // The index is checked against the open elements before it is used, and an empty place in
        // the list ends the action as well.
        TElement* element = action.elementIndex >= 0 && action.elementIndex < gElementCount
                                ? gElements[static_cast<size_t>(action.elementIndex)].get()
                                : nullptr;
        if (element == nullptr) break;
        // workspace_ is not null here: without one currentElementIndex gives -1 and the method has
        // already returned.
        const auto edit = workspace_->services().find(action.kind == GridDblClickKind::EditTemplate
                                                          ? service::kEditTemplate
                                                          : service::kEditProdRisk);
        if (edit) {
            // A template is opened with group 0, while the other editor gets the group found under
            // the position. If the service has not been provided, nothing opens and the grid is
            // just repainted.
            edit(*element, action.kind == GridDblClickKind::EditTemplate ? 0 : action.group,
                 action.category, action.item);
        }
        viewport()->update();
        break;
    }
    case GridDblClickKind::None:
        break;
    }
}

// ---------------------------------------------------------------------------------------------

TMainGrid* installMainGrid(Tmain& window) {
    // The window is the Qt parent and deletes the grid.
    auto* grid = new TMainGrid(&window);
    MainWorkspace& workspace = window.workspace();
    grid->setWorkspace(&workspace);
    grid->setTrueColour(window.TrueColour);
    // A service already provided is kept. The function holds a plain pointer to the grid, so it
    // must not be called once the grid is gone.
    if (!workspace.services().has(service::kSetUpGridFont)) {
        workspace.services().provide<void()>(service::kSetUpGridFont,
                                             [grid] { grid->setupGridFont(true); });
    }
    window.setGridWidget(grid);
    workspace.setGrid(grid);
    provideQuickAddDialogs(workspace, &window);
    return grid;
}

} // namespace korva
