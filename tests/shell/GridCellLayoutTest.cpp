/*
 * Checks how main grid cells are turned into lists of drawing operations, and how clicks, expand
 * boxes and column widths are worked out, without a real canvas. The fixture puts one element into
 * the open-element list, describes display rows that refer to its categories and items by 1-based
 * number, and hands both to the painter through a context with a fixed text measure. The tests
 * then search the returned operations for kinds, colours and coordinates. The element and its rows
 * must exist before a cell is painted, and painting also writes flags back into the display rows.
 * Several settings are globals that a test sets just before the call they influence.
 */
#include "shell/GridCellLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/LevelSymbols.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "shell/DisplayData.h"

using namespace korva;

namespace {

// Every character is 6 pixels wide; a font of size s is s + 5 pixels high.
class FixedMeasure : public TGridTextMeasure {
public:
    // The font is ignored, so expected positions follow from the character count alone: "Item 1"
    // is 36 pixels wide in each font.
    int32_t TextWidth(const TFontDesc&, std::string_view text) const override {
        return static_cast<int32_t>(text.size()) * 6;
    }
    // Size 8 gives 13 pixels and size 9 gives 14. The element line test relies on this one-pixel
    // difference to force its fallback to the smaller font.
    int32_t TextHeight(const TFontDesc& font) const override { return font.size + 5; }
};

// Same rule as FixedMeasure, in the form of a plain function for FitText and ShortenPath, which
// take a width function instead of a measure object.
int32_t sixPerChar(std::string_view text) {
    return static_cast<int32_t>(text.size()) * 6;
}

// Returns the first text operation that contains the part, or null. The pointer refers into ops,
// so it must not be used after the paint result it came from is assigned again. Matching is by
// substring: searching for "!" also finds "!!".
const TGridOp* FindText(const TGridOps& ops, std::string_view part) {
    for (const auto& op : ops) {
        if (op.kind == GridOpKind::Text && op.text.find(part) != std::string::npos) return &op;
    }
    return nullptr;
}

int32_t countKind(const TGridOps& ops, GridOpKind kind) {
    return static_cast<int32_t>(
        std::count_if(ops.begin(), ops.end(), [&](const TGridOp& op) { return op.kind == kind; }));
}

// Looks at the colour and not at the position, so it suits colours that no other part of the
// painted cell uses.
bool hasFill(const TGridOps& ops, TColor color) {
    return std::any_of(ops.begin(), ops.end(), [&](const TGridOp& op) {
        return op.kind == GridOpKind::Fill && op.color == color;
    });
}

// The frame of a category's level bar (5 pixels in from the top and bottom of a 17-pixel row).
bool hasBarFrame(const TGridOps& ops) {
    // Both edges are compared because the frame of an expand box also starts at y = 5 in a row of
    // this height.
    return std::any_of(ops.begin(), ops.end(), [](const TGridOp& op) {
        return op.kind == GridOpKind::Frame && op.y1 == 5 && op.y2 == 12;
    });
}

class GridCellLayoutTest : public ::testing::Test {
protected:
    // The context keeps pointers to display_ and measure_, which are members of the same fixture
    // and so live as long as it does. Assigning a fresh TDisplayData changes the content of
    // display_ but not its address.
    void SetUp() override {
        display_ = TDisplayData{};
        context_.display = &display_;
        context_.measure = &measure_;
        context_.font.name = "Arial";
        context_.font.size = 8;
        context_.font.bold = true;
        // The vertical numbers in the tests below rest on this height: the middle of a row is y =
        // 8, and a level bar runs from 5 to 12.
        context_.defaultRowHeight = 17;
    }

    // An element with, in group `g`, a top-level category 1 holding items 1 and 2, and a child
    // category 2 of it holding item 3.
    TElement& AddElement(int32_t g = 0) {
        // The argument g selects the group that is filled and, with it, the class of the items.
        // The element is added to the global list of open elements, where the display rows find it
        // by index; the returned reference lets a test change it between two paints.
        auto record = std::make_unique<TElement>();
        InitElement(*record);
        record->name = "Pump station";
        // The %20 is there on purpose: the path cell must show it as a space.
        record->fileName = platform::NativePath("/data/risk%20files/pump.K4e");
        record->fileType = kFileTypeElement;
        record->openMode = kOpenModeWritable;
        record->expanded = 1;
        // From here on the element is reached through the returned pointer and no longer through
        // record.
        TElement& element = *appendOpenElement(record);
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        group.expanded = 1;
        for (int32_t c = 1; c <= 2; ++c) {
            auto category = std::make_unique<TCategory>();
            TCategory* added = appendCategory(group, category);
            added->name = c == 1 ? "Design" : "Suppliers";
            added->idnum = 1;
            added->depth = static_cast<int16_t>(c - 1);
            // Parents are given by 1-based category number, with -1 for none: category 2 has
            // parent 1, which is stored at index 0 of the vector.
            added->parentIndex = static_cast<int16_t>(c == 1 ? -1 : 1);
            added->expanded = 1;
            added->displayFlags = kCategoryHasRow | kCategoryLastShownChild;
            added->owner = &element;
        }
        // The child list uses the same 1-based numbers as parentIndex, so 2 means categories[1].
        // Both directions of the link have to agree.
        group.categories[0]->children = {2};
        group.categories[0]->childCount = 1;
        for (int32_t i = 1; i <= 3; ++i) {
            std::unique_ptr<TItem> item;
            if (g == 0) {
                item = std::make_unique<TTemplate>();
            } else if (g == 1) {
                item = std::make_unique<TProdRisk>();
            } else {
                item = std::make_unique<TProblem>();
            }
            TItem* added = appendItem(group, item);
            added->name = "Item " + std::to_string(i);
            // Items 1, 2 and 3 get the categories 1, 1 and 2.
            added->catIndex = i < 3 ? 1 : 2;
            added->catRef = static_cast<int16_t>(added->catIndex);
            // The number counts inside the category and not inside the group, so the items get 1,
            // 2 and 1. The double-click tests depend on the third item having a different number
            // from its place.
            added->idnum = i < 3 ? i : 1;
            added->level = 'H';
            // The 0-based position is also the item's bit in the filter sets. Setting the bit in
            // both sets makes each item pass the main filter and keeps it from being drawn dimmed.
            added->position = static_cast<uint16_t>(i - 1);
            added->owner = &element;
            SetBit(group.filterBits[fmPrimary], i - 1);
            SetBit(group.filterBits[fmHighlight], i - 1);
        }
        // One level of child categories is shown. The right edge of item cells is pulled in by 1 *
        // 20 + 15 = 35 pixels for it, which puts it at 400 - 2 - 35 = 363 in the default width.
        group.shownDepth = 1;
        return element;
    }

    void SetCell(int32_t row, int32_t column, uint8_t kind, int32_t value, uint8_t group = 0,
                 int32_t elementIndex = 0) {
        // Rows are added on demand and never removed. Setting row 7 first would create rows 0 to 6
        // with default cells and make the row count 8.
        if (static_cast<size_t>(row) >= display_.rows.size()) {
            display_.rows.resize(static_cast<size_t>(row) + 1);
        }
        TDisplayRow& at = display_.rows[static_cast<size_t>(row)];
        at.elementIndex = elementIndex;
        // The mark is set here but not cleared when a later call puts another kind into the same
        // row.
        if (kind == kCellElement) at.startsElement = true;
        at.cells[static_cast<size_t>(column)] = TDisplayCell{kind, group, 0, value};
        display_.rowCount = std::max(display_.rowCount, row + 1);
    }

    // Rows of the element built by AddElement in group 0, column 0:
    // 0 element, 1 group header, 2 category 1, 3 item 1, 4 item 2, 5 category 2, 6 item 3,
    // 7 end.
    void buildRows(TElement& element) {
        // Element cells carry the value 0, category and item cells the 1-based number inside the
        // group, and end cells -1. Columns 1 and 2 of rows 1 to 6 keep their default cells.
        SetCell(0, 0, kCellElement, 0);
        SetCell(0, 1, kCellElementDetails, 0);
        SetCell(0, 2, kCellElement, 0);
        SetCell(1, 0, kCellGroupHeader, 0, 0);
        SetCell(2, 0, kCellCategory, 1, 0);
        SetCell(3, 0, kCellTemplate, 1, 0);
        SetCell(4, 0, kCellTemplate, 2, 0);
        SetCell(5, 0, kCellCategory, 2, 0);
        SetCell(6, 0, kCellTemplate, 3, 0);
        for (int32_t c = 0; c < 3; ++c) SetCell(7, c, kCellEnd, -1);
        element.firstRow = 0;
        // The end row at index 7 is not counted as part of the element.
        element.rowCount = 7;
    }

    // Paints with the row height equal to the default height, so no strip below the picture is
    // involved; tests that need another height call paintMainGridCell directly. Each call reads
    // the model again, so a change to the element shows up in the next paint.
    TGridCellPaint Paint(int32_t column, int32_t row, bool selected = false, int32_t width = 400) {
        return paintMainGridCell(context_, column, row, width, context_.defaultRowHeight, selected);
    }

    FixedMeasure measure_;
    TDisplayData display_;
    TGridPaintContext context_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Colours

TEST_F(GridCellLayoutTest, LevelColoursFollowTheSettingsAndDimHalfPlus64) {
    struct Case {
        char level;
        bool dimmed;
        bool standardScheme;
        TCellColors expected;
    };
    // Dimming halves each colour byte and adds 64: FF becomes 127 + 64 = 191, which is BF, and 00
    // becomes 40, so 0x0000FF turns into 0x4040BF. An unknown level such as '?' takes the fallback
    // colour passed as the third argument. Level X is the one tried under both schemes.
    const Case cases[] = {
        {'T', false, true, {0xFFFFFF, 0x000000}},  {'N', false, true, {0x808080, 0x000000}},
        {'L', false, true, {0x33C033, 0x000000}},  {'M', false, true, {0x00FFFF, 0x000000}},
        {'H', false, true, {0x0000FF, 0x000000}},  {'X', false, true, {0x000080, 0xC0C0C0}},
        {'X', false, false, {0x000000, 0xFFFFFF}}, {'T', true, true, {0xBFBFBF, 0x404040}},
        {'H', true, true, {0x4040BF, 0x404040}},   {'?', false, true, {0xF0F0F0, 0x000000}},
    };
    for (const auto& c : cases) {
        // The scheme is a global setting read by the colour function, so it has to be set before
        // each call.
        orgColors = c.standardScheme;
        EXPECT_EQ(gridLevelColors(c.level, c.dimmed, 0xF0F0F0), c.expected)
            << c.level << c.dimmed << c.standardScheme;
    }
    orgColors = true;
    EXPECT_EQ(gridSelectionColor(), 0xFF0000);
    orgColors = false;
    EXPECT_EQ(gridSelectionColor(), 0x0000FF);
}

TEST_F(GridCellLayoutTest, ElementRowAndStripeColours) {
    TElement& element = AddElement();
    EXPECT_EQ(gridElementRowColor(element, true), 0xFFB088);
    EXPECT_EQ(gridElementRowColor(element, false), 0xFFFF00);
    element.fileType = kFileTypeMaster;
    EXPECT_EQ(gridElementRowColor(element, true), 0x66AAFF);
    EXPECT_EQ(gridElementRowColor(element, false), 0x0000FF);
    // While the element is not classified, the file type decides the stripe colour.
    EXPECT_EQ(gridClassStripeColor(element), 0x0000FF);
    element.fileType = kFileTypeExtract;
    EXPECT_EQ(gridClassStripeColor(element), 0x3333CC);

    element.fileType = kFileTypeElement;
    element.flags |= kElementFlagClassified;
    // The two lists run in parallel, one entry to a line, and definitionCount has to match them.
    element.secClassInfo.markerTexts = "(C)\r\n(S)\r\n(TS)\r\n(X)\r\n";
    element.secClassInfo.definitionTexts = "CONF\r\nSECRET\r\nTOP\r\nOTHER\r\n";
    element.secClassInfo.definitionCount = 4;
    // The first number is a 1-based place in the marker list, with 0 for no marking: 2 stands for
    // "(S)" and 4 for "(X)".
    const std::pair<int32_t, TColor> cases[] = {
        {0, 0x50A050}, {1, 0xA06030}, {2, 0x6650DD}, {3, 0x4850F0}, {4, 0x8080FF}};
    for (const auto& [highest, color] : cases) {
        element.highestClass = highest;
        EXPECT_EQ(gridClassStripeColor(element), color) << highest;
    }
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST_F(GridCellLayoutTest, FitTextShortensWithDotsAndReportsIt) {
    struct Case {
        std::string text;
        int32_t width;
        bool shortened;
        std::string expected;
    };
    // Ten letters need exactly 60 pixels and stay whole. At 59, six letters and three dots take
    // 54, while a seventh letter would need 60. At 42, four letters and the dots fit exactly. An
    // empty text is reported as shortened when the width is negative, because even width 0 is too
    // much.
    const Case cases[] = {
        {"abcdefghij", 60, false, "abcdefghij"},
        {"abcdefghij", 59, true, "abcdef..."},
        {"abcdefghij", 42, true, "abcd..."},
        {"abcdefghij", 10, true, "."}, // not even "..." fits: the dots go too
        {"abcdefghij", -1, true, ""},
        {"", 0, false, ""},
        {"", -6, true, ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(FitText(sixPerChar, text, c.width), c.shortened) << c.text << " " << c.width;
        EXPECT_EQ(text, c.expected) << c.text << " " << c.width;
    }
}

// With letters of different widths, the cut is where dropping one letter at a time from the end
// would first make the text and its dots fit, at every width of the cell.
TEST_F(GridCellLayoutTest, FitTextCutsWhereDroppingLettersOneByOneWould) {
    // Narrow letters and dots are 2 pixels wide, W and m are 9 and the others 6, so a cut position
    // cannot be found by dividing the cell width by a fixed letter width.
    const TGridTextWidth proportional = [](std::string_view t) {
        int32_t width = 0;
        for (const char c : t) width += c == 'i' || c == '.' ? 2 : c == 'W' || c == 'm' ? 9 : 6;
        return width;
    };
    // The plain reference method against which FitText is compared. For "mmmWWW" (54 pixels) in a
    // width of 30, three letters with dots need 33 and two need 24, so the result is "mm...". When
    // not even the dots fit, they are dropped one by one too.
    const auto oneByOne = [&](std::string text, int32_t width) {
        if (proportional(text) <= width) return text;
        while (!text.empty() && proportional(text + "...") > width) text.pop_back();
        text += "...";
        while (!text.empty() && proportional(text) > width) text.pop_back();
        return text;
    };
    for (const std::string original : {"Wiring minimum impact", "mmmWWW", "iiiiiiii", "a"}) {
        // Runs from a negative width to one pixel beyond the full text, so the exact fit and both
        // its neighbours are covered.
        for (int32_t width = -1; width <= proportional(original) + 1; ++width) {
            std::string text = original;
            const bool shortened = FitText(proportional, text, width);
            EXPECT_EQ(text, oneByOne(original, width)) << original << " " << width;
            // Holds for the texts used here, which are not empty. An empty text in a negative
            // width is reported as shortened although it does not change.
            EXPECT_EQ(shortened, text != original) << original << " " << width;
        }
    }
}

TEST_F(GridCellLayoutTest, ShortenPathReplacesMiddleFoldersOneAtATime) {
    const std::string path = "\\\\server\\share\\alpha\\beta\\c\\file.K4e";
    const int32_t full = sixPerChar(path);
    struct Case {
        int32_t width;
        bool shortened;
        std::string expected;
    };
    // The path has 36 characters and needs 216 pixels. At 215 one replaced folder is enough, since
    // the result needs 204. Folders are replaced from the left, and replacing stops as soon as the
    // text fits.
    const Case cases[] = {
        {full, false, path},
        {full - 1, true, "\\\\server\\...\\alpha\\beta\\c\\file.K4e"},
        {sixPerChar("\\\\server\\...\\...\\beta\\c\\file.K4e"), true,
         "\\\\server\\...\\...\\beta\\c\\file.K4e"},
        // At most the first part and the last two stay.
        {10, true, "\\\\server\\...\\...\\...\\c\\file.K4e"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(ShortenPath(sixPerChar, path, c.width, text), c.shortened) << c.width;
        EXPECT_EQ(text, c.expected) << c.width;
    }
    std::string text;
    // Folders are replaced even when they are shorter than the dots. The result here has 31
    // characters against 29 before, and at a width of 10 it still does not fit, which the function
    // accepts.
    EXPECT_TRUE(ShortenPath(sixPerChar, "\\\\server\\share\\a\\b\\c\\file.K4e", 10, text));
    EXPECT_EQ(text, "\\\\server\\...\\...\\...\\c\\file.K4e");
    // With a leading slash the first part is the empty text before it, so "home" already counts as
    // a middle folder and may be replaced.
    EXPECT_TRUE(ShortenPath(sixPerChar, "/home/ann/risk/2024/pump.K4e", 60, text));
    EXPECT_EQ(text, "/.../.../.../2024/pump.K4e");
    // Three parts are too few to shorten.
    EXPECT_TRUE(ShortenPath(sixPerChar, "C:\\risk\\pump.K4e", 10, text));
    // The return value true means that the path is too wide, not that the text was changed.
    EXPECT_EQ(text, "C:\\risk\\pump.K4e");
}

TEST_F(GridCellLayoutTest, ElementTextsShowFileNameAndOpenMode) {
    TElement& element = AddElement();
    struct Case {
        std::string fileName;
        uint8_t openMode;
        int32_t columns;
        std::string expected;
    };
    // With three columns the file name is left out because the third column shows the path, so a
    // writable local file gives an empty text. The name is cut at either kind of slash and its %20
    // is decoded, also for an internet address.
    const Case cases[] = {
        {"/data/my%20risks/pump.K4e", kOpenModeWritable, 2, "pump.K4e"},
        {"/data/my%20risks/big%20pump.K4e", kOpenModeReadOnly, 1, "big pump.K4e [ Read Only ]"},
        {"/data/pump.K4e", kOpenModeReadOnly, 3, "[ Read Only ]"},
        {"/data/pump.K4e", kOpenModeWritable, 3, ""},
        {"C:\\risks\\pump.K4e", kOpenModeServer, 2, "pump.K4e (C/S File)"},
        {"HTTP://example.org/e/pump%20a.K4e", kOpenModeInternet, 2, "pump a.K4e (Internet)"},
    };
    for (const auto& c : cases) {
        element.fileName = platform::NativePath(c.fileName);
        element.openMode = c.openMode;
        EXPECT_EQ(gridElementStatusText(element, c.columns), c.expected) << c.fileName;
    }
    EXPECT_EQ(gridDisplayPath("/a%20b/c%20d.K4e"), "/a b/c d.K4e");

    element.modified = 1;
    EXPECT_EQ(gridElementNameText(element), "Pump station (*)");
    element.svrInfo = std::make_unique<TSvrInfo>();
    // The modified mark disappears for this server type even though modified is still 1.
    element.svrInfo->serverType = kServerTypeKept;
    EXPECT_EQ(gridElementNameText(element), "Pump station");
}

TEST_F(GridCellLayoutTest, GroupHeaderTextUsesSquareBracketsUnderClassifiedProcessing) {
    // The settings hold singular names; the function adds the letter and the plural "s".
    process_risk = "Process Risk";
    product_risk = "Product Risk";
    problem = "Problem";
    EXPECT_EQ(gridGroupHeaderText(0), "(A) Process Risks");
    EXPECT_EQ(gridGroupHeaderText(2), "(C) Problems");
    classifiedProcessing = true;
    EXPECT_EQ(gridGroupHeaderText(1), "[B] Product Risks");
    // An index behind the three groups gives an empty text.
    EXPECT_EQ(gridGroupHeaderText(3), "");
}

// ---------------------------------------------------------------------------------------------
// Level bars and dots

TEST_F(GridCellLayoutTest, LevelBarSegmentsInDrawingOrder) {
    // Counts T, N, X, H, M, L; segments T, L, M, H, X, N.
    struct Case {
        LevelCounts counts;
        int32_t width;
        std::array<int32_t, 6> expected;
    };
    // Two H and one N in 30 pixels give 20 and 10. One T and three L in 10 pixels give 2.5 and
    // 7.5, rounded up to 3 and 8; that is one too many, so L ends at 7. The single T against 999
    // would round to 0 but is raised to one pixel, taken from L. With a width of 0 or no counts,
    // all segments are 0.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, 100, {0, 0, 0, 0, 0, 0}},
        {{1, 0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 0}},
        {{0, 1, 0, 2, 0, 0}, 30, {0, 0, 0, 20, 0, 10}},
        // Thirds: the missing pixel goes to the last non-zero segment (M).
        {{1, 0, 0, 0, 1, 1}, 100, {33, 33, 34, 0, 0, 0}},
        // 1 against 999: the 1 keeps a pixel, the first wide segment gives it back.
        {{1, 0, 0, 0, 0, 999}, 100, {1, 99, 0, 0, 0, 0}},
        {{0, 1, 0, 0, 0, 999}, 100, {0, 99, 0, 0, 0, 1}},
        // Halves round up.
        {{1, 0, 0, 0, 0, 3}, 10, {3, 7, 0, 0, 0, 0}},
        {{0, 0, 5, 0, 0, 0}, 57, {0, 0, 0, 0, 57, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levelBarSegments(c.counts, c.width), c.expected) << c.width;
    }
}

TEST_F(GridCellLayoutTest, LevelBarIsFramedAndLeavesTheMargins) {
    TGridOps ops;
    // The margin of 10 turns the range 10 to 130 into 20 to 120. One L and one H share these 100
    // pixels equally, so the colours meet at x = 70. The frame comes last and is therefore drawn
    // over both fills.
    addLevelBar(ops, 10, 4, 130, 14, 10, LevelCounts{0, 0, 0, 1, 0, 1});
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].color, lowColor); // L before H
    EXPECT_EQ(ops[0].x1, 20);
    EXPECT_EQ(ops[0].x2, 70);
    EXPECT_EQ(ops[1].color, hiColor);
    EXPECT_EQ(ops[1].x2, 120);
    EXPECT_EQ(ops[2].kind, GridOpKind::Frame);
    EXPECT_EQ(ops[2].x1, 20);
    EXPECT_EQ(ops[2].x2, 120);
    EXPECT_EQ(ops[2].y1, 4);
    EXPECT_EQ(ops[2].y2, 14);

    TGridOps none;
    addLevelBar(none, 0, 0, 100, 10, 10, LevelCounts{});
    // Without counts not even the frame is added.
    EXPECT_TRUE(none.empty());
}

TEST_F(GridCellLayoutTest, CountDotLayouts) {
    // The first argument selects the layout. Five dots in one row take 7 pixels each, 35 in all;
    // in two rows they need three columns of 6 pixels, 18 in all.
    EXPECT_EQ(countDotsWidth(1, 5), 35);
    EXPECT_EQ(countDotsWidth(2, 5), 18);
    EXPECT_EQ(countDotsWidth(3, 5), 18);
    EXPECT_EQ(countDotsWidth(3, 0), 8);

    TGridOps ops;
    int32_t x = 100, n = 0;
    // The call updates x and n itself: n counts the dots, and its parity decides between the top
    // and the bottom row. After the second dot x moves 6 pixels to the left, from 100 to 94, where
    // the third dot starts a new pair.
    for (int32_t k = 0; k < 3; ++k) addCountDot(ops, x, 2, n, 0x0000FF, 2);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(x, 94); // one pair done
    // Fill, frame per dot: first dot top row, second bottom row, third top row again.
    EXPECT_EQ(ops[0].y1, 2);
    EXPECT_EQ(ops[2].y1, 9);
    EXPECT_EQ(ops[4].y1, 2);
    EXPECT_EQ(ops[4].x2, 94);

    TGridOps small;
    x = 50;
    n = 0;
    addCountDot(small, x, 0, n, 0x0000FF, 3);
    // FF halved is 127, which is 7F. The frame is entry 1 because each dot adds its fill first.
    EXPECT_EQ(small[1].color, 0x00007F); // border at half brightness
    // One dot does not complete a pair, so x stays where it was.
    EXPECT_EQ(x, 50);
}

// ---------------------------------------------------------------------------------------------
// Cells

TEST_F(GridCellLayoutTest, NothingOpenFillsTheCellWithTheGridColour) {
    context_.gridColor = 0xEEEEEE;
    // No element or row has been set up. The fill goes into gridOps, the list drawn on the grid
    // itself, and the list for the cell's own picture stays empty.
    const TGridCellPaint paint = Paint(0, 0);
    ASSERT_EQ(paint.gridOps.size(), 1u);
    EXPECT_EQ(paint.gridOps[0].color, 0xEEEEEE);
    EXPECT_TRUE(paint.ops.empty());
}

TEST_F(GridCellLayoutTest, ElementLineShowsNameStatusAndBox) {
    TElement& element = AddElement();
    buildRows(element);
    element.openMode = kOpenModeReadOnly;
    element.modified = 1;
    context_.columnCount = 2;
    TGridCellPaint paint = Paint(0, 0);
    // The background is the first operation, so that everything after it is drawn on top.
    EXPECT_EQ(paint.ops[0].color, 0xFFB088); // the element colour
    const TGridOp* name = FindText(paint.ops, "Pump station (*)");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->x1, 22);
    EXPECT_EQ(name->font.size, 9); // one point larger
    const TGridOp* status = FindText(paint.ops, "pump.K4e [ Read Only ]");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->color, 0x666666);
    EXPECT_TRUE(status->font.italic);
    // The status text is right-aligned and ends 8 pixels before the cell's edge: its 22 characters
    // take 132 pixels, so it starts at 260.
    EXPECT_EQ(status->x1 + sixPerChar(status->text), 400 - 8);
    EXPECT_EQ(display_.rows[0].cells[0].drawFlags & 0x80, 0);

    // Three columns: the file name moves to the third column.
    context_.columnCount = 3;
    // The new result replaces the old operations, so name and status from above must not be used
    // from here on.
    paint = Paint(0, 0);
    EXPECT_EQ(FindText(paint.ops, "pump.K4e"), nullptr);
    EXPECT_NE(FindText(paint.ops, "[ Read Only ]"), nullptr);

    // Too narrow: the name is shortened and the cell remembers it.
    paint = Paint(0, 0, false, 100);
    EXPECT_NE(FindText(paint.ops, "..."), nullptr);
    EXPECT_EQ(display_.rows[0].cells[0].drawFlags & 0x80, 0x80);

    // A name too tall for the row falls back to the grid font's size.
    context_.defaultRowHeight = 15;
    paint = Paint(0, 0);
    EXPECT_EQ(FindText(paint.ops, "Pump")->font.size, 8);
}

TEST_F(GridCellLayoutTest, ElementPathCellAndSummaryCell) {
    TElement& element = AddElement();
    buildRows(element);
    element.levelCounts = {1, 0, 0, 2, 0, 0};
    // The decoded path has 25 characters and needs 150 pixels. Replacing "data" leaves 144, which
    // is still more than 120, yet the remaining parts are kept and the cell is flagged as
    // shortened.
    TGridCellPaint path = Paint(2, 0, false, 120);
    const TGridOp* text = FindText(path.ops, "pump.K4e");
    ASSERT_NE(text, nullptr);
    // Four parts: only the second may go.
    EXPECT_EQ(text->text, "/.../risk files/pump.K4e");
    EXPECT_EQ(text->font.name, "Times New Roman");
    EXPECT_EQ(text->color, kGridPathColor);
    EXPECT_EQ(display_.rows[0].cells[2].drawFlags & 0x80, 0x80);

    const TGridCellPaint summary = Paint(1, 0);
    EXPECT_TRUE(hasFill(summary.ops, 0xFFFFFF)); // T
    EXPECT_TRUE(hasFill(summary.ops, hiColor));
    // The single frame is that of the level bar; this column has no expand box.
    EXPECT_EQ(countKind(summary.ops, GridOpKind::Frame), 1);
}

TEST_F(GridCellLayoutTest, ExtractClassifiedAndOfflineServerElements) {
    TElement& element = AddElement();
    buildRows(element);
    element.fileType = kFileTypeExtract;
    TGridCellPaint paint = Paint(0, 0);
    EXPECT_TRUE(hasFill(paint.ops, kGridGreyedElementColor));
    EXPECT_EQ(countKind(paint.ops, GridOpKind::Stripes), 0);

    element.flags |= kElementFlagClassified;
    paint = Paint(1, 0);
    ASSERT_EQ(countKind(paint.ops, GridOpKind::Stripes), 1);
    const auto stripes = std::find_if(paint.ops.begin(), paint.ops.end(), [](const TGridOp& op) {
        return op.kind == GridOpKind::Stripes;
    });
    EXPECT_EQ(stripes->color, 0x3333CC);
    // 80 % of 17 is 13.6, rounded to 14; the step checked next is three times that width.
    EXPECT_EQ(stripes->width, 14); // 80 % of 17
    EXPECT_EQ(stripes->step, 42);

    element.fileType = kFileTypeElement;
    // The classification is removed again so that the grey colour tested next comes from the
    // server state alone.
    element.flags = 0;
    element.svrInfo = std::make_unique<TSvrInfo>();
    element.svrInfo->serverType = kServerTypeKept;
    EXPECT_TRUE(hasFill(Paint(0, 0).ops, kGridGreyedElementColor));
    // The same element loses its grey colour as soon as the context reports a connection; nothing
    // in the model changes.
    context_.serverConnected = true;
    EXPECT_FALSE(hasFill(Paint(0, 0).ops, kGridGreyedElementColor));
}

TEST_F(GridCellLayoutTest, GroupHeaderCell) {
    TElement& element = AddElement();
    buildRows(element);
    element.riskTypes[0].levelCounts = {0, 0, 0, 3, 0, 0};
    classifiedProcessing = true;
    const TGridCellPaint paint = Paint(0, 1);
    const TGridOp* text = FindText(paint.ops, "[A] ");
    ASSERT_NE(text, nullptr);
    // The text starts 5 pixels inside the fill, which begins at 26.
    EXPECT_EQ(text->x1, 31);
    EXPECT_EQ(text->color, FCatColor);
    // Fill from 26 pixels in, the column separator, the expand box at (10, 5).
    EXPECT_TRUE(std::any_of(paint.ops.begin(), paint.ops.end(), [](const TGridOp& op) {
        return op.kind == GridOpKind::Fill && op.x1 == 26 && op.color == catColor;
    }));
    EXPECT_TRUE(std::any_of(paint.ops.begin(), paint.ops.end(), [](const TGridOp& op) {
        return op.kind == GridOpKind::Frame && op.x1 == 10 && op.y1 == 5 && op.x2 == 19;
    }));
    EXPECT_TRUE(std::any_of(paint.ops.begin(), paint.ops.end(), [](const TGridOp& op) {
        return op.kind == GridOpKind::Line && op.x1 == 399 && op.y2 == 16;
    }));
    // The level bar starts 150 pixels right of the header's left edge, after its margin.
    EXPECT_TRUE(std::any_of(paint.ops.begin(), paint.ops.end(), [](const TGridOp& op) {
        // 26 for the left edge of the header, 150 for the offset and 10 for the margin make 186.
        return op.kind == GridOpKind::Fill && op.color == hiColor && op.x1 == 186;
    }));

    // Without categories and counts (and empty categories hidden) no box.
    element.riskTypes[0].levelCounts = {};
    // The group still has its two categories here. With empty ones hidden, the zero totals are
    // enough to take the box away.
    displayEmptyCategories = false;
    const TGridCellPaint bare = Paint(0, 1);
    EXPECT_FALSE(std::any_of(bare.ops.begin(), bare.ops.end(), [](const TGridOp& op) {
        return op.kind == GridOpKind::Frame && op.x1 == 10;
    }));
}

TEST_F(GridCellLayoutTest, CategoryShowsDotsWhenCollapsedAndABarWhenNoLayoutFits) {
    TElement& element = AddElement();
    buildRows(element);
    TCategory& category = *element.riskTypes[0].categories[0];
    // The dots appear only while the category is collapsed; once it is open again, further down,
    // they are gone.
    category.expanded = 0;
    category.counts[2] = {1, 0, 0, 2, 0, 0}; // one T, two H
    category.counts[0] = {1, 0, 0, 2, 0, 0};

    TGridCellPaint paint = Paint(0, 2);
    const TGridOp* caption = FindText(paint.ops, "Design");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->x1, 55);
    // Three one-row dots from the right: H, H, T (N, H, M, L, T order from the right).
    std::vector<const TGridOp*> dots;
    for (const auto& op : paint.ops) {
        // A fill 9 pixels high to the right of x = 100 is a dot. The limit keeps out fills near
        // the expand box and the caption at the left.
        if (op.kind == GridOpKind::Fill && op.y2 - op.y1 == 9 && op.x1 > 100) dots.push_back(&op);
    }
    ASSERT_EQ(dots.size(), 3u);
    const int32_t areaRight = 400 - 2 - 27 - 8; // inner right, pulled in, 8 inside
    // The area ends at 363, so the first dot ends at 364 and the next one 7 pixels further left at
    // 357. The T dot, in white, comes last.
    EXPECT_EQ(dots[0]->x2, areaRight + 1);
    EXPECT_EQ(dots[0]->color, hiColor);
    EXPECT_EQ(dots[1]->x2, areaRight + 1 - 7);
    EXPECT_EQ(dots[2]->color, 0xFFFFFF);

    // Expanded: no counts at all.
    category.expanded = 1;
    paint = Paint(0, 2);
    EXPECT_FALSE(hasFill(paint.ops, hiColor));

    // Collapsed with too many for any dot layout in a narrow cell: a level bar instead.
    category.expanded = 0;
    // With two dots to each 6 pixels, 200 dots would still need 600 pixels, far more than the cell
    // of 320, so the bar takes their place.
    category.counts[2] = {0, 0, 0, 200, 0, 0};
    category.counts[0] = {0, 0, 0, 200, 0, 0};
    paint = Paint(0, 2, false, 320);
    EXPECT_TRUE(hasBarFrame(paint.ops));
    EXPECT_TRUE(std::any_of(paint.ops.begin(), paint.ops.end(), [](const TGridOp& op) {
        // The bar is 7 pixels high and a dot 9, so this height tells the two apart.
        return op.kind == GridOpKind::Fill && op.color == hiColor && op.y2 - op.y1 == 7;
    }));

    // Summaries on: always the bar of the rolled-up totals.
    displayCategorySummaries = true;
    category.expanded = 1;
    paint = Paint(0, 2);
    EXPECT_TRUE(hasBarFrame(paint.ops));
}

TEST_F(GridCellLayoutTest, CategoryTreeLinesAndIndent) {
    TElement& element = AddElement();
    buildRows(element);
    TRiskType& group = element.riskTypes[0];
    // Category 2 is at depth 1 under category 1, which is not the last shown child.
    group.categories[0]->displayFlags = kCategoryHasRow;
    // Category 2 ends its branch, so its own line stops in the middle of the row, while the line
    // of category 1 has to run on through it.
    group.categories[1]->displayFlags = kCategoryHasRow | kCategoryLastShownChild;
    const TGridCellPaint paint = Paint(0, 5);
    const TGridOp* caption = FindText(paint.ops, "Suppliers");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->x1, 1 * 20 + 50 + 5);
    // Own line at 54 + 4 from the top to the middle only (last child), the stub, the parent's
    // line over the whole row at 54 - 16, the box at 54.
    auto has = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return std::any_of(paint.ops.begin(), paint.ops.end(), [&](const TGridOp& op) {
            return op.kind == GridOpKind::DottedLine && op.x1 == x1 && op.y1 == y1 && op.x2 == x2 &&
                   op.y2 == y2;
        });
    };
    // Each level moves the drawing 20 pixels to the right: the box goes from 34 to 54 and the line
    // through its middle lies 4 pixels further, at 58. The parent's line is 16 pixels left of the
    // box, at 38.
    EXPECT_TRUE(has(58, 0, 58, 8));
    EXPECT_FALSE(has(58, 8, 58, 16));
    EXPECT_TRUE(has(60, 9, 67, 9));
    EXPECT_TRUE(has(38, 0, 38, 16));
    EXPECT_TRUE(std::any_of(paint.ops.begin(), paint.ops.end(), [](const TGridOp& op) {
        return op.kind == GridOpKind::Frame && op.x1 == 54 && op.y1 == 5;
    }));
}

TEST_F(GridCellLayoutTest, ItemCellColoursSymbolAndMarks) {
    TElement& element = AddElement();
    buildRows(element);
    TItem& item = *element.riskTypes[0].items[0];
    item.flags = kItemFlagChangedByProgram;
    TGridCellPaint paint = Paint(0, 3);
    const TGridOp* fill = nullptr;
    // Keeps the last matching fill, which is the one on top when several start at the item's left
    // edge.
    for (const auto& op : paint.ops) {
        if (op.kind == GridOpKind::Fill && op.x1 == 70) fill = &op;
    }
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->color, hiColor);
    const auto symbol = std::find_if(paint.ops.begin(), paint.ops.end(), [](const TGridOp& op) {
        return op.kind == GridOpKind::Symbol;
    });
    ASSERT_NE(symbol, paint.ops.end());
    EXPECT_EQ(symbol->slot, symbolSlot('H', false));
    EXPECT_EQ(symbol->x1, 71);
    EXPECT_EQ(symbol->y1, 2);
    const TGridOp* title = FindText(paint.ops, "Item 1");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x1, 70 + 17 + 5);
    // The shown depth of 1 pulls the right edge in to 363, so the mark starts at 348.
    const int32_t right = 400 - 2 - (1 * 20 + 15);
    ASSERT_NE(FindText(paint.ops, "!"), nullptr);
    EXPECT_EQ(FindText(paint.ops, "!")->x1, right - 15);
    // Needed besides the search for "!", which would also accept a double mark.
    EXPECT_EQ(FindText(paint.ops, "!!"), nullptr);

    // Not passing the highlight filter: dimmed colours and the dimmed symbol.
    ClearBit(element.riskTypes[0].filterBits[fmHighlight], item.position);
    // With both flags set the double mark replaces the single one.
    item.flags = kItemFlagCorrected | kItemFlagChangedByProgram;
    paint = Paint(0, 3);
    EXPECT_TRUE(hasFill(paint.ops, LightenColor(hiColor)));
    EXPECT_TRUE(std::any_of(paint.ops.begin(), paint.ops.end(), [](const TGridOp& op) {
        return op.kind == GridOpKind::Symbol && op.slot == symbolSlot('H', true);
    }));
    EXPECT_EQ(FindText(paint.ops, "Item 1")->color, LightenColor(FHiColor));
    EXPECT_NE(FindText(paint.ops, "!!"), nullptr);

    // Level X has no symbol.
    item.level = 'X';
    paint = Paint(0, 3);
    EXPECT_EQ(countKind(paint.ops, GridOpKind::Symbol), 0);
}

TEST_F(GridCellLayoutTest, ItemTreeLineContinuesWhileTheCategoryGoesOn) {
    TElement& element = AddElement();
    buildRows(element);
    // Looks for the lower half of the vertical line at depth 0, from the middle of the row to its
    // bottom. Item 2 is the last item of its category but still needs it, because the child
    // category hangs on the same line.
    auto continues = [&](int32_t row) {
        const TGridCellPaint paint = Paint(0, row);
        return std::any_of(paint.ops.begin(), paint.ops.end(), [](const TGridOp& op) {
            return op.kind == GridOpKind::DottedLine && op.x1 == 58 && op.y1 == 8 && op.y2 == 16;
        });
    };
    EXPECT_TRUE(continues(3)); // item 2 follows
    EXPECT_TRUE(continues(4)); // child category 2 follows
    // Item 3 (depth 1) is followed by the end row.
    const TGridCellPaint last = Paint(0, 6);
    // Depth 1 moves the line by 20 pixels, from 58 to 78.
    EXPECT_FALSE(std::any_of(last.ops.begin(), last.ops.end(), [](const TGridOp& op) {
        return op.kind == GridOpKind::DottedLine && op.x1 == 78 && op.y1 == 8;
    }));
}

TEST_F(GridCellLayoutTest, TrendTrianglesOnlyWithTheTrendDisplay) {
    TElement& element = AddElement();
    buildRows(element);
    TItem& item = *element.riskTypes[0].items[0];
    item.trendSign = '-';
    item.earlierLevel = 'H';
    // The item already has a trend, so the missing triangle is due to the switched-off display.
    EXPECT_EQ(countKind(Paint(0, 3).ops, GridOpKind::Polygon), 0);
    context_.trendDisplay = true;
    TGridCellPaint paint = Paint(0, 3);
    auto triangle = std::find_if(paint.ops.begin(), paint.ops.end(),
                                 [](const TGridOp& op) { return op.kind == GridOpKind::Polygon; });
    ASSERT_NE(triangle, paint.ops.end());
    const int32_t right = 400 - 2 - 35;
    EXPECT_EQ(triangle->color, hiColor);
    // The outer corner lies 5 pixels inside the pulled-in right edge, at 358.
    EXPECT_EQ(triangle->points[1].x, right - 5);
    // Point 2 is the tip and y grows downwards: a larger y than that of the base means '-', a
    // smaller one '+'.
    EXPECT_GT(triangle->points[2].y, triangle->points[0].y); // pointing down

    item.trendSign = '+';
    item.earlierLevel = 'M';
    paint = Paint(0, 3);
    triangle = std::find_if(paint.ops.begin(), paint.ops.end(),
                            [](const TGridOp& op) { return op.kind == GridOpKind::Polygon; });
    EXPECT_EQ(triangle->color, 0x000000);
    EXPECT_LT(triangle->points[2].y, triangle->points[0].y);

    item.trendSign = ' ';
    EXPECT_EQ(countKind(Paint(0, 3).ops, GridOpKind::Polygon), 0);
}

TEST_F(GridCellLayoutTest, SelectionFramesAndTheEndRow) {
    TElement& element = AddElement();
    buildRows(element);
    TGridCellPaint paint = Paint(0, 3, true);
    // The frame must be the last operation, otherwise the cell's content would cover it.
    EXPECT_EQ(paint.ops.back().kind, GridOpKind::Frame);
    EXPECT_EQ(paint.ops.back().color, gridSelectionColor());
    EXPECT_EQ(paint.ops.back().width, 2);

    // End row: grey, no separator, and a light frame from 80 to 60 inside when selected.
    paint = paintMainGridCell(context_, 0, 7, 400, 4, true);
    EXPECT_EQ(paint.ops[0].color, kGridEndRowColor);
    // Exactly the fill and the frame: the count also proves that there is no column separator.
    ASSERT_EQ(paint.ops.size(), 2u);
    EXPECT_EQ(paint.ops[1].color, kGridEmptyFrameColor);
    EXPECT_EQ(paint.ops[1].x1, 80);
    // 60 pixels inside the width of 400.
    EXPECT_EQ(paint.ops[1].x2, 340);

    // A taller row is grey on the grid below its picture.
    paint = paintMainGridCell(context_, 0, 6, 400, 21, false);
    ASSERT_EQ(paint.gridOps.size(), 1u);
    EXPECT_EQ(paint.gridOps[0].color, kGridEndRowColor);
    EXPECT_EQ(paint.gridOps[0].y2, 21);

    // A spacer is a black line at half height.
    SetCell(3, 1, kCellSpacer, 0);
    paint = Paint(1, 3);
    EXPECT_TRUE(std::any_of(paint.ops.begin(), paint.ops.end(), [](const TGridOp& op) {
        return op.kind == GridOpKind::Line && op.y1 == 8 && op.y2 == 8 && op.x1 == 0;
    }));
}

TEST_F(GridCellLayoutTest, RebuildingGridDrawsNothingAndBrokenCellsSaySo) {
    TElement& element = AddElement();
    buildRows(element);
    // A tag other than 0 marks the grid as being rebuilt. The rows may not match the model during
    // that time, so nothing at all is drawn.
    context_.tag = 1;
    TGridCellPaint paint = Paint(0, 3);
    EXPECT_TRUE(paint.ops.empty());
    EXPECT_TRUE(paint.gridOps.empty());
    context_.tag = 0;

    // The group has two categories, so number 77 leads nowhere. The painter has to report the
    // cell, with the column before the row, instead of reading past the list.
    SetCell(3, 0, kCellCategory, 77, 0);
    paint = Paint(0, 3);
    EXPECT_NE(FindText(paint.ops, "unable to draw cell(0,3)"), nullptr);
    SetCell(4, 0, kCellTemplate, 1, 0, 5); // an element that is not open
    paint = Paint(0, 4);
    EXPECT_NE(FindText(paint.ops, "unable to draw cell(0,4)"), nullptr);
    // Rows beyond the model are empty.
    EXPECT_EQ(Paint(0, 99).ops.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Double click

TEST_F(GridCellLayoutTest, DoubleClickActions) {
    TElement& element = AddElement();
    buildRows(element);
    SetCell(1, 1, kCellSpacer, 0);
    struct Case {
        int32_t column, row, x;
        bool fromGrid;
        GridDblClickKind expected;
    };
    // The last input tells whether the click came from the grid. If it did, x decides whether the
    // click lies in the text area: for a category at depth 0, 48 is outside and 49 inside.
    // Otherwise x is ignored, which is why x = 10 and x = 0 toggle in those cases.
    const Case cases[] = {
        {0, 0, 10, true, GridDblClickKind::None}, // on the element's box
        {0, 0, 10, false, GridDblClickKind::ToggleElement},
        {0, 0, 40, true, GridDblClickKind::ToggleElement},
        {1, 0, 5, true, GridDblClickKind::ToggleElement},
        {0, 1, 20, true, GridDblClickKind::None},
        {0, 1, 30, true, GridDblClickKind::ToggleGroup},
        {0, 2, 48, true, GridDblClickKind::None}, // left of the text area
        {0, 2, 49, true, GridDblClickKind::ToggleCategory},
        {0, 2, 390, true, GridDblClickKind::None}, // right of the pulled-in edge
        {0, 2, 0, false, GridDblClickKind::ToggleCategory},
        {0, 3, 5, true, GridDblClickKind::EditTemplate},
        {1, 1, 100, true, GridDblClickKind::None}, // spacer
        {0, 7, 100, true, GridDblClickKind::None}, // end row
        {0, 42, 100, true, GridDblClickKind::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mainGridDblClickAction(display_, c.column, c.row, c.x, 400, c.fromGrid).kind,
                  c.expected)
            << c.column << "," << c.row << " x " << c.x;
    }
    // Row 6 shows item 3 of the group. The action names it by its category and its number in that
    // category, which is what the editor needs.
    const TGridDblClickAction edit = mainGridDblClickAction(display_, 0, 6, 100, 400, true);
    EXPECT_EQ(edit.category, 2);
    EXPECT_EQ(edit.item, 1); // the third item is the first of category 2
    EXPECT_EQ(edit.group, 0);

    // The rows are not rebuilt between these toggles, so the category and the header are still
    // found in their rows after the element has been collapsed.
    EXPECT_TRUE(applyGridToggle(mainGridDblClickAction(display_, 0, 0, 40, 400, true)));
    EXPECT_EQ(element.expanded, 0);
    EXPECT_TRUE(applyGridToggle(mainGridDblClickAction(display_, 0, 2, 0, 400, false)));
    EXPECT_EQ(element.riskTypes[0].categories[0]->expanded, 0);
    EXPECT_TRUE(applyGridToggle(mainGridDblClickAction(display_, 0, 1, 30, 400, true)));
    EXPECT_EQ(element.riskTypes[0].expanded, 0);
    // An edit action is no toggle, so it is declined.
    EXPECT_FALSE(applyGridToggle(edit));
}

TEST_F(GridCellLayoutTest, ExpandBoxesOfElementGroupAndCategory) {
    TElement& element = AddElement();
    buildRows(element);
    struct Case {
        int32_t row, x, y;
        bool expected;
    };
    // Both edges belong to the box. The element's box covers x 5 to 16 and y 3 to 14, the group's
    // x 10 to 19 and y 5 to 14, and that of a category at depth 0 x 34 to 43. Items and the end
    // row have none.
    const Case cases[] = {
        {0, 5, 3, true},
        {0, 16, 14, true},
        {0, 17, 8, false},
        {0, 10, 2, false},
        {1, 10, 5, true},
        {1, 19, 14, true},
        {1, 20, 9, false},
        {2, 34, 9, true},
        {2, 43, 14, true},
        {2, 44, 9, false},
        // Category 2 is at depth 1: its box lies 20 pixels further right.
        {5, 54, 9, true},
        {5, 50, 9, false},
        {3, 60, 9, false},
        {7, 10, 9, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onExpandBox(display_, 0, c.row, c.x, c.y), c.expected)
            << c.row << " " << c.x << "," << c.y;
    }
    // A category at depth 2 toggles only between x = 74 and x = 83.
    element.riskTypes[0].categories[1]->depth = 2;
    // The left edge is 34 + 20 * depth, so depth 2 gives 74 and, with ten pixels, the right edge
    // 83. The depth is read from the category at the time of the click.
    EXPECT_FALSE(onExpandBox(display_, 0, 5, 73, 9));
    EXPECT_TRUE(onExpandBox(display_, 0, 5, 74, 9));
    EXPECT_TRUE(onExpandBox(display_, 0, 5, 83, 9));
    EXPECT_FALSE(onExpandBox(display_, 0, 5, 84, 9));
}

TEST_F(GridCellLayoutTest, ProductRiskDoubleClickOpensTheProductRiskEditorOnTheItemsNumber) {
    AddElement(1);
    SetCell(0, 0, kCellElement, 0);
    // The last argument is the group. It must match the group filled by AddElement(1), because the
    // value 2 is looked up in that group's item list.
    SetCell(1, 0, kCellProdRisk, 2, 1);
    // The third item is the first of the second category: the editor is given its category and
    // its number inside it, not its place in the group.
    SetCell(2, 0, kCellProdRisk, 3, 1);
    struct Case {
        // Place 2 in the group is number 2 of category 1; place 3 is number 1 of category 2.
        int32_t row, category, item;
    } const cases[] = {{1, 1, 2}, {2, 2, 1}};
    for (const Case& c : cases) {
        const TGridDblClickAction action =
            mainGridDblClickAction(display_, 0, c.row, 100, 400, true);
        EXPECT_EQ(action.kind, GridDblClickKind::EditProdRisk) << c.row;
        EXPECT_EQ(action.group, 1) << c.row;
        EXPECT_EQ(action.category, c.category) << c.row;
        EXPECT_EQ(action.item, c.item) << c.row;
    }
}

// ---------------------------------------------------------------------------------------------
// Column layout

TEST_F(GridCellLayoutTest, ColumnWidths) {
    struct Case {
        int32_t gridWidth, columns, scrollBar;
        std::vector<int32_t> expected;
    };
    // After the scroll bar, 800 leaves 784, too little for three columns of 310, so the fixed
    // widths apply and the columns may exceed the grid. 1300 leaves 1284; the first column gets
    // 1284 - 840 = 444 and the others 419. A single column takes the whole 984. The 4 pixels left
    // of 20 give an empty list.
    const Case cases[] = {
        // Narrower than three columns of 310: 305 each, the first 320.
        {800, 3, 16, {320, 305, 305}},
        {1300, 3, 16, {1300 - 16 - 420 * 2, 419, 419}},
        {1000, 1, 16, {984}},
        {20, 3, 16, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gridColumnWidths(c.gridWidth, c.columns, c.scrollBar), c.expected) << c.gridWidth;
    }
}
