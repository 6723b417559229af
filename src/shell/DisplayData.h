#pragma once
// The row model of the main grid: what each grid row shows, one cell per grid column. The
// grid keeps nothing itself; it is drawn from this model, which every refresh rebuilds from the
// open elements (BuildDisplayRows). One program-wide instance, gDisplayData; the reports build
// their own.
//
// The grid widget reaches the model through the functions at the end of this header (cell
// look-up, the selectable-cell rule, row heights) and is driven through TGridControl
// (shell/GridControl.h).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korva {

struct TElement;

// Cell kinds.
inline constexpr uint8_t kCellEmpty = 0;
inline constexpr uint8_t kCellElement = 1;
inline constexpr uint8_t kCellElementDetails = 12;
inline constexpr uint8_t kCellGroupHeader = 2;
inline constexpr uint8_t kCellSpacer = 30;
inline constexpr uint8_t kCellCategory = 3;
inline constexpr uint8_t kCellTemplate = 41;
inline constexpr uint8_t kCellProdRisk = 42;
inline constexpr uint8_t kCellProblem = 43;
inline constexpr uint8_t kCellEnd = 99;

// Classification states of the display.
inline constexpr uint8_t kClassNone = 0;         // no classified element shown
inline constexpr uint8_t kClassUnclassified = 1; // classified elements, all unclassified so far
inline constexpr uint8_t kClassAbove = 2;        // a classification above unclassified shown
inline constexpr uint8_t kClassUndetermined = 3; // definitions differ: no highest level

// The banner while the shown elements' classification definitions differ.
inline constexpr const char* kUndeterminedBanner =
    "<< CLASSIFIED DATA / HIGHEST LEVEL CANNOT BE DETERMINED >>";

// TDisplayCell::drawFlags: the cell's text had to be shortened when it was last drawn (bit 0,
// numbered from the most significant bit); the grid's hint then shows the full text.
inline constexpr uint8_t kCellTextShortened = 0x80;

// The extra height of an element's last row (the gap under it) and the height of the end row.
inline constexpr int32_t kElementGapHeight = 4;

struct TDisplayCell {
    uint8_t kind = kCellEmpty;
    uint8_t group = 0; // 0 process risks, 1 product risks, 2 problems
    uint8_t drawFlags = 0;
    int32_t value = -1; // by kind: category or item index (1-based), 0, or -1
};

struct TDisplayRow {
    int32_t elementIndex = 0; // index in the list of open elements
    bool startsElement = false;
    std::array<TDisplayCell, 3> cells{};
};

struct TDisplayData {
    std::vector<TDisplayRow> rows; // grows in steps of 32 rows, never shrinks
    int32_t rowCount = 0;          // rows in use
    std::vector<int32_t> elementScratch;
    int32_t numDisplayColumns = 3; // 1 to 3
    // Groups per grid column, bits from the most significant: 128 process risks, 64 product
    // risks, 32 problems.
    std::array<uint8_t, 3> columnContent{128, 64, 32};
    std::string bannerText;
    int32_t highestMark = 0; // index of the highest marking shown, 0 none
    uint8_t classState = kClassNone;
    int32_t highestRow = -1; // highest row index used by the build under way
};

extern TDisplayData gDisplayData;

// Puts gDisplayData back to its start state: no rows, room for 64.
void resetDisplayData();

// The display takes the grid settings: numDisplayColumns (held to 1 .. 3) and ColumnContent.
void applyDisplaySettings(TDisplayData& display);

// True when grid column `column` shows group `group` (0 .. 2).
bool columnShowsGroup(const TDisplayData& display, int32_t column, int32_t group);

// Sets one cell. Rows up to `row` that this build has not used yet are created first: each
// takes `elementIndex`, starts the element when `kind` is 1, and has empty cells (kind 0,
// group 0, value -1). A row or column outside the model is ignored.
void SetDisplayCell(TDisplayData& display, int32_t row, int32_t column, int32_t elementIndex,
                    uint8_t kind, int32_t value, uint8_t group);

// What an element's rows depend on in its item records: which items of each group the display
// shows pass the main filter (by slot), and for a classified element the highest marking among
// them (the lowest definition index above 0; 0 none).
struct ElementRowInputs {
    std::array<std::vector<uint8_t>, 3> passing;
    int32_t highestClass = 0;
};

// Reads the element's ElementRowInputs under the display's columns without writing anything.
// With `keptIndex`, the element's position in the open list, the items the filter tables kept
// for it list (keptFilterItems) are read from the tables, for the refresh after a filter change
// while the levels are current.
void prepareElementRows(const TDisplayData& display, const TElement& element,
                        ElementRowInputs& inputs, int32_t keptIndex = -1);

// Rebuilds `display` from the open elements: `elementNumber` 1-based builds that element
// alone, a negative number all of them; any other number builds no rows. `showAll` ignores
// every collapsed state and the empty-category setting. Writes each built element's row
// fields (firstRow, rowCount), classification fields (highestClass, classState, classBanner),
// each group's shownDepth and each category's displayFlags, and clears the display counts of
// the shown categories. The end row follows the last element; with no element built there
// are no rows at all.
void BuildDisplayRows(int32_t elementNumber, bool showAll, TDisplayData& display);

// BuildDisplayRows(-1, false, display) from what prepareElementRows read from each open
// element (`inputs` by list position, under the display's present columns).
void buildDisplayRowsFrom(const std::vector<const ElementRowInputs*>& inputs,
                          TDisplayData& display);

// BuildDisplayRows(-1, false, display) made element by element in list order, for a caller
// that brings each element up to date just before its rows are built: `before(index)` runs
// first and gives the element's ElementRowInputs (nullptr: read from the element right after),
// `after(index)` runs once its rows are built. Elements that are not open are passed over.
// The steps for one element may change only that element.
void buildDisplayRowsAlong(TDisplayData& display,
                           const std::function<const ElementRowInputs*(int32_t)>& before,
                           const std::function<void(int32_t)>& after);

// The cell at (row, column), or nullptr outside the rows in use or the three columns.
const TDisplayCell* displayCellAt(const TDisplayData& display, int32_t row, int32_t column);

// A cell the grid lets the user select: any kind but empty, spacer and end marker.
bool isSelectableCell(const TDisplayData& display, int32_t row, int32_t column);

// Index of the first row of the element at `elementIndex`, -1 when it has none. (The element's
// own firstRow field is 16 bits wide; the rows of many large elements run past it.)
int32_t elementFirstRow(const TDisplayData& display, int32_t elementIndex);

// The sum of the open elements' row counts (0 when no element has rows).
int32_t totalElementRows();

// Height of each row in use: the default, with a gap of 4 pixels added under the last row of
// each element that another element follows, and 4 pixels for the end row.
std::vector<int32_t> displayRowHeights(const TDisplayData& display, int32_t defaultHeight);

// The row the Up arrow reaches from (row, column): the nearest row above whose cell in that
// column is selectable, or -1 when the top of the grid stops the move first. A row at or past
// the end starts from the row before the end row, a negative one from row 0.
int32_t rowAboveForUpArrow(const TDisplayData& display, int32_t row, int32_t column);

} // namespace korva
