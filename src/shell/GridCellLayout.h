#pragma once
// What each cell of the main grid shows and where: the colours, texts, symbols, level bars,
// count dots, tree lines and marks of an element line, an element summary, a group header, a
// category line or an item line, worked out from the row model (gDisplayData) and the open
// elements as a list of simple drawing operations. The grid widget replays the list with a
// painter and decides nothing itself, so every colour and every pixel rule can be checked here
// without a window.
//
// Coordinates are pixels relative to the cell's top-left corner. Rectangles cover the pixels
// from (x1, y1) up to, not including, (x2, y2); lines include both end points. Colours are
// Windows colour values ($00BBGGRR); texts are Windows-1252.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "model/UteqText.h"

namespace korva {

using TColor = int32_t;
struct TDisplayData;

// ---------------------------------------------------------------------------------------------
// Drawing operations

enum class GridOpKind : uint8_t {
    Fill,         // rectangle filled with `color`
    Frame,        // rectangle outline `width` pixels wide, inside the rectangle, in `color`
    Line,         // solid line (x1, y1)-(x2, y2) in `color`, `width` pixels
    DottedLine,   // horizontal or vertical line of every other pixel in `color`
    Text,         // `text` in `font` and `color`, its top-left corner at (x1, y1), no background
    Symbol,       // prepared level-symbol cell `slot`, its top-left corner at (x1, y1)
    Polygon,      // `points` filled with `color`, outlined in `penColor`
    SecurityIcon, // the security-key icon, its top-left corner at (x1, y1)
    Stripes,      // rectangle covered with stripes rising to the right: pen `width`, one stripe
                  // every `step` pixels, in `color`
};

struct TGridPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TGridPoint&) const = default;
};

struct TGridOp {
    GridOpKind kind = GridOpKind::Fill;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    TColor color = 0;
    TColor penColor = 0;
    int32_t width = 1;
    int32_t step = 0;
    int32_t slot = -1;
    std::string text;
    // The text holds the bytes of a file name as the system stores them, not element text:
    // it is shown through the file-name conversion, never the code page.
    bool fileNameText = false;
    TFontDesc font;
    std::vector<TGridPoint> points;
};

using TGridOps = std::vector<TGridOp>;

// How texts measure in a font: the drawing surface's answer, or a fixed one in the tests.
class TGridTextMeasure {
public:
    virtual ~TGridTextMeasure() = default;
    virtual int32_t TextWidth(const TFontDesc& font, std::string_view text) const = 0;
    // The width of a text holding a file name's bytes (see TGridOp::fileNameText).
    virtual int32_t fileNameWidth(const TFontDesc& font, std::string_view text) const {
        return TextWidth(font, text);
    }
    // Height of a line of text in the font (the height of "Mg").
    virtual int32_t TextHeight(const TFontDesc& font) const = 0;
};

// ---------------------------------------------------------------------------------------------
// Colours

inline constexpr TColor kGridEndRowColor = 0x00808080;        // end row and the gaps under elements
inline constexpr TColor kGridEmptyFrameColor = 0x00C0C0C0;    // selected empty cell
inline constexpr TColor kGridGreyedElementColor = 0x00888888; // extract, server element offline
inline constexpr TColor kGridPathColor = 0x00800000;          // navy
inline constexpr uint8_t kOpenModeInternet = 4;

struct TCellColors {
    TColor background = 0;
    TColor text = 0;
    bool operator==(const TCellColors&) const = default;
};

// Background and text colour of an item of level `level`; `dimmed` for an item that does not
// pass the highlight filter (every colour byte b becomes b div 2 + 64). Letters that are no
// level give `gridColor` on black.
TCellColors gridLevelColors(char level, bool dimmed, TColor gridColor = 0x00FFFFFF);
// The selection frame: blue with the standard colour scheme, red with the other.
TColor gridSelectionColor();
// Background of an element's rows (its first row and its details cell); on a display of 256
// colours or fewer (`trueColour` false) the two plainer colours.
TColor gridElementRowColor(const TElement& element, bool trueColour);
// Colour of the diagonal stripes of a classified element: by the first letter after "(" of
// its highest marking; an extract and a master file have their own.
TColor gridClassStripeColor(const TElement& element);

// ---------------------------------------------------------------------------------------------
// Texts

using TGridTextWidth = std::function<int32_t(std::string_view)>;

// Shortens `text` with "..." to `width`: false when it fits as it is. Otherwise characters are
// dropped from the end until the text with "..." fits, "..." is appended, and characters are
// dropped further while it still does not fit (so it may end empty); true.
bool FitText(const TGridTextWidth& textWidth, std::string& text, int32_t width);

// `path` shortened to `width`: unchanged when it fits. Otherwise it is cut into parts that end
// with a separator ("\" or "/"; a leading "\\server\" is one part), the file name last, and
// with at least four parts, the parts from the second on are replaced one at a time by "...\"
// (".../" for a part ending in "/") until it fits or only the last two parts are left. True
// when the path did not fit.
bool ShortenPath(const TGridTextWidth& textWidth, const std::string& path, int32_t width,
                 std::string& text);

// The element's path as shown: "%20" as blanks. File names here are the system's bytes.
std::string gridDisplayPath(const std::string& fileName);
// The file name as shown in the element line: for a name beginning with "http://" the part
// after its last "/", otherwise the name without its folders; "%20" as blanks.
std::string gridDisplayFileName(const std::string& fileName);
// The element line's status: in a grid of fewer than 3 columns the file name, then
// " [ Read Only ]", " (C/S File)" or " (Internet)" by the open mode; trimmed. It holds the
// file name's bytes and is drawn as a file name.
std::string gridElementStatusText(const TElement& element, int32_t columnCount);
// The element name as the element line shows it: " (*)" added while it is modified and not
// kept on the server.
std::string gridElementNameText(const TElement& element);
// "(A) " and the group label made plural ("[A] " under classified processing); B and C for
// groups 1 and 2.
std::string gridGroupHeaderText(int32_t group);

// ---------------------------------------------------------------------------------------------
// Level bars, count dots, tree lines

// Segment widths of a level bar `width` pixels wide, in drawing order T, L, M, H, X, N, for
// counts in the order T, N, X, H, M, L: each width x count / sum to the nearest integer; a
// non-zero count never gets less than one pixel (the first segment wider than one pixel gives
// one back, once); what is left over or missing goes to the last non-zero segment. All zero
// when the counts sum to 0 or the width is not positive.
std::array<int32_t, 6> levelBarSegments(const LevelCounts& counts, int32_t width);
// The level letters in drawing order.
inline constexpr std::array<char, 6> kLevelBarOrder = {'T', 'L', 'M', 'H', 'X', 'N'};

// A horizontal bar of the level counts in the rectangle (x1, y1)-(x2, y2) less `margin` on the
// left and the right: the segments in their level colours and a black frame around the bar.
// Nothing when the counts sum to 0.
void addLevelBar(TGridOps& ops, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t margin,
                 const LevelCounts& counts);

// Width needed by the count dots of `count` items in layout `style` (1 one row, 2 two rows,
// 3 three rows).
int32_t countDotsWidth(int32_t style, int32_t count);
// One count dot in layout `style`; `x` is the right end of the next dot, `y` the top of the
// first row, `n` the number of dots drawn so far (both advanced).
void addCountDot(TGridOps& ops, int32_t& x, int32_t y, int32_t& n, TColor color, int32_t style);

struct TTreeLines {
    bool isLast = true;       // the vertical line stops at the middle of the row
    bool noUpperLine = false; // no vertical line above the middle
    bool expanded = false;
    bool drawBox = false;     // the expand box with "-" or "+"
    int32_t parentIndex = -1; // 1-based category whose ancestors' lines pass through the row
    int32_t group = 0;
    int32_t offset = 0; // from the cell's left edge
};
// Tree lines and the expand box of a row `rowHeight` pixels high, in `element`'s categories.
void addTreeLines(TGridOps& ops, const TTreeLines& lines, const TElement& element,
                  int32_t rowHeight);

// ---------------------------------------------------------------------------------------------
// The cell

struct TGridPaintContext {
    TDisplayData* display = nullptr; // the row model whose cells are drawn (drawFlags written)
    const TGridTextMeasure* measure = nullptr;
    TFontDesc font;                // the grid font
    int32_t defaultRowHeight = 18; // the cell bitmap's height
    int32_t columnCount = 3;       // columns of the grid
    int32_t tag = 0;               // not 0 while the rows are rebuilt: nothing is drawn
    TColor gridColor = 0x00FFFFFF;
    TColor buttonFaceColor = 0x00F0F0F0;
    bool trueColour = true;
    bool trendDisplay = false; // the trend triangles of the display options
    bool serverConnected = false;
    int32_t securityIconWidth = 10;
    int32_t securityIconHeight = 12;
};

struct TGridCellPaint {
    // Painted straight onto the grid over the whole cell, first.
    TGridOps gridOps;
    // Painted into the cell's picture, which is as wide as the cell and defaultRowHeight high,
    // then copied onto the grid at the cell's place (clipped to the cell).
    TGridOps ops;
};

// Everything drawn for the cell in `column` of grid row `row`, which is `cellWidth` by
// `cellHeight` pixels; `selected` for the grid's current cell. Records in the cell's drawFlags
// whether a text had to be shortened. A cell whose records cannot be found draws
// "unable to draw cell(column,row)" instead.
TGridCellPaint paintMainGridCell(const TGridPaintContext& context, int32_t column, int32_t row,
                                 int32_t cellWidth, int32_t cellHeight, bool selected);

// ---------------------------------------------------------------------------------------------
// Double click

enum class GridDblClickKind : uint8_t {
    None,
    ToggleElement,
    ToggleGroup,
    ToggleCategory,
    EditTemplate,
    EditProdRisk,
};

struct TGridDblClickAction {
    GridDblClickKind kind = GridDblClickKind::None;
    int32_t elementIndex = -1;
    int32_t group = 0;
    int32_t category = 0; // 1-based
    int32_t item = 0;     // the item's number inside its category (idnum)
};

// What a double click on the cell does, the click lying `xInCell` pixels right of the cell's
// left edge in a cell `cellWidth` wide. `fromGrid` false acts as on the expand box: the
// element, group and category toggle wherever the click lies. With `fromGrid`, a click on the
// element line's or group header's box does nothing (the single click handles it) and a
// category toggles only when the click lies in its text area.
TGridDblClickAction mainGridDblClickAction(const TDisplayData& display, int32_t column, int32_t row,
                                           int32_t xInCell, int32_t cellWidth, bool fromGrid);
// True when (x, y), relative to the cell's top-left corner, lies on the expand box of an
// element line, a group header or a category (edges included): for an element (5, 3) to
// (16, 14), for a group header (10, 5) to (19, 14), for a category of depth d (20d + 34, 5) to
// (20d + 43, 14). A single click there toggles the row.
bool onExpandBox(const TDisplayData& display, int32_t column, int32_t row, int32_t x, int32_t y);

// Toggles the expanded state a toggle action names; false for any other action or a record
// that is not there.
bool applyGridToggle(const TGridDblClickAction& action);

// ---------------------------------------------------------------------------------------------
// Column layout

// The widths of the grid's columns for a grid `gridWidth` pixels wide with `columns` columns
// and a vertical scroll bar `scrollBarWidth` wide: each column at least 305 pixels, the first
// taking what the others leave (320 when they are held at their least). Empty when the grid
// is too narrow for any layout.
std::vector<int32_t> gridColumnWidths(int32_t gridWidth, int32_t columns, int32_t scrollBarWidth);

} // namespace korva
