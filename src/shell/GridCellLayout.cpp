/*
 * Works out what one cell of the main grid shows and returns it as a list of drawing steps,
 * without drawing. paintMainGridCell chooses the background and hands the cell to CellPainter,
 * which looks up the element, category or item and gives up by exception when a record is missing.
 * mainGridDblClickAction and onExpandBox repeat the painter's offsets to tell what lies under the
 * mouse, so an offset must be changed in both places. applyGridToggle then flips the expanded flag
 * that the action names. The open elements, colours and display options are shared globals.
 */
#include "shell/GridCellLayout.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "model/ItemCaptions.h"
#include "model/LevelSymbols.h"
#include "model/ModelState.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "model/UteqText.h"
#include "platform/NumUtils.h"
#include "platform/PlainText.h"
#include "shell/DisplayData.h"

namespace korva {

namespace {

// Colours hold red in the lowest byte, then green, then blue, as halfBrightness takes them apart;
// kServerColor is therefore a green.
constexpr TColor kBlack = 0x00000000;
constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kTreeLineColor = 0x00808080;
constexpr TColor kBoxColor = 0x00808080;
constexpr TColor kReadOnlyColor = 0x00666666;
constexpr TColor kServerColor = 0x00008000;
// The bit number counts from the high end: 0x80 is the top bit of the byte. paintMainGridCell sets
// or clears it after painting.
constexpr uint8_t kShortenedFlag = 0x80; // drawFlags bit 0

// A cell's records are not where the row model says: the cell shows the failure text.
struct CellFailure : std::runtime_error {
    // This message does not reach the user: paintMainGridCell catches the exception and writes its
    // own text with the column and row.
    CellFailure() : std::runtime_error("cell") {}
};

// Callers give x2 and y2 one past the last pixel for fills and frames, so (4, 3, 15, 14) is 11 by
// 11 pixels. For lines they give the last pixel itself.
TGridOp fillOp(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color) {
    TGridOp op;
    op.kind = GridOpKind::Fill;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.color = color;
    return op;
}

TGridOp frameOp(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color, int32_t width) {
    TGridOp op = fillOp(x1, y1, x2, y2, color);
    op.kind = GridOpKind::Frame;
    op.width = width;
    return op;
}

TGridOp lineOp(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color, bool dotted) {
    TGridOp op = fillOp(x1, y1, x2, y2, color);
    op.kind = dotted ? GridOpKind::DottedLine : GridOpKind::Line;
    return op;
}

TGridOp textOp(int32_t x, int32_t y, std::string text, const TFontDesc& font, TColor color) {
    TGridOp op;
    op.kind = GridOpKind::Text;
    op.x1 = x;
    op.y1 = y;
    op.text = std::move(text);
    op.font = font;
    op.color = color;
    return op;
}

// One byte per colour: b div 2 + 64.
TColor dim(TColor color) {
    return LightenColor(color);
}

// Each channel is halved apart from the others, so no bit slips into its neighbour: 0x00008000
// becomes 0x00004000. The smallest count dots use it for their frame.
TColor halfBrightness(TColor color) {
    const auto value = static_cast<uint32_t>(color);
    const uint32_t r = (value & 0xFF) / 2, g = ((value >> 8) & 0xFF) / 2,
                   b = ((value >> 16) & 0xFF) / 2;
    return static_cast<TColor>(r | g << 8 | b << 16);
}

// Null for an index out of range as well as for a slot that holds no element, so callers have to
// test the result.
TElement* ElementAt(int32_t index) {
    if (index < 0 || index >= gElementCount || index >= kMaxOpenElements) return nullptr;
    return gElements[static_cast<size_t>(index)].get();
}

// Category numbers start at 1 while the list starts at 0, so number 1 reads Get(0). Number 0
// yields null, which is what ends the walk up the ancestors in addTreeLines. The stored count is
// capped first, so a damaged count cannot lead past the list.
TCategory* categoryOf(const TRiskType& group, int32_t index) {
    const int32_t count = std::min<int32_t>(group.categoryCount, kMaxCategories);
    if (index < 1 || index > count) return nullptr;
    return group.categories.Get(index - 1);
}

// Numbered from 1 and capped in the same way as categoryOf, with kMaxItems as the limit.
TItem* ItemOf(const TRiskType& group, int32_t index) {
    const int32_t count = std::min<int32_t>(group.itemCount, kMaxItems);
    if (index < 1 || index > count) return nullptr;
    return group.items.Get(index - 1);
}

// Throws instead of returning null, so it suits the painting methods, which run inside the try
// block of paintMainGridCell. The click functions check the group number themselves.
const TRiskType& groupOf(const TElement& element, int32_t group) {
    if (group < 0 || group >= kGroupCount) throw CellFailure();
    return element.riskTypes[static_cast<size_t>(group)];
}

// Geometry shared by the cells: the right edge (inclusive), the inner right edge, the bottom.
struct CellBox {
    // The height is the default row height even when the real cell is taller; paintMainGridCell
    // fills the strip below separately.
    int32_t width;  // pixels
    int32_t height; // default row height
    int32_t right() const { return width - 1; }
    int32_t innerRight() const { return width - 2; }
    int32_t innerTop() const { return 1; }
    int32_t bottom() const { return height - 1; }
};

// Depth of a category held to a sane range (a damaged file may say anything).
int32_t depthOf(const TCategory& category) {
    return std::clamp<int32_t>(category.depth, 0, kMaxCategories);
}

// Held to the same range as depthOf, because the two are subtracted to indent the right edge of
// categories and items.
int32_t shownDepthOf(const TRiskType& group) {
    return std::clamp<int32_t>(group.shownDepth, 0, kMaxCategories);
}

// Paints a single cell and is then thrown away. It holds the context by reference, so the context
// must outlive it, and it appends to the caller's list, where later steps are meant to lie over
// earlier ones.
class CellPainter {
public:
    CellPainter(const TGridPaintContext& context, int32_t column, int32_t row, int32_t width)
        : c_(context), column_(column), row_(row), box_{width, context.defaultRowHeight} {}

    // Becomes true once a text had to be cut and stays so for the rest of the cell;
    // paintMainGridCell copies it into the cell's drawFlags.
    bool shortened = false;

    // Without a measure each width is 0, so texts count as fitting and are left whole.
    int32_t Width(const TFontDesc& font, std::string_view text) const {
        return c_.measure != nullptr ? c_.measure->TextWidth(font, text) : 0;
    }
    int32_t fileNameWidth(const TFontDesc& font, std::string_view text) const {
        return c_.measure != nullptr ? c_.measure->fileNameWidth(font, text) : 0;
    }
    int32_t Height(const TFontDesc& font) const {
        return c_.measure != nullptr ? c_.measure->TextHeight(font) : 0;
    }
    bool Fit(const TFontDesc& font, std::string& text, int32_t width) {
        const bool cut = FitText([&](std::string_view t) { return Width(font, t); }, text, width);
        shortened = shortened || cut;
        return cut;
    }

    // Paints the cell in layers: the element background, the content by kind, and last the
    // selection frame so that nothing covers it. Missing records throw CellFailure, and the steps
    // added up to then stay in the list.
    void Paint(const TDisplayRow& row, const TDisplayCell& cell, bool selected, TGridOps& ops) {
        // A negative value marks a cell without content. It is handled before the element lookup,
        // so such a cell does not fail for want of an element. Its selection frame is inset: at a
        // width of 315 it runs from 80 to 255.
        if (cell.value < 0) {
            if (selected) {
                ops.push_back(
                    frameOp(80, 0, box_.right() - 60 + 1, box_.height, kGridEmptyFrameColor, 2));
            }
            return;
        }
        const TElement* element = ElementAt(row.elementIndex);
        if (element == nullptr) throw CellFailure();
        if (cell.kind == kCellElement || cell.kind == kCellElementDetails) {
            paintElementBackground(*element, ops);
        }
        switch (cell.kind) {
        case kCellElement:
            // Column 2 shows the path of the element's file; the other columns show its name and
            // status.
            if (column_ == 2) {
                paintElementPath(*element, ops);
            } else {
                paintElementName(*element, ops);
            }
            break;
        case kCellElementDetails:
            // With the margin of 10 the bar runs from 21 to the width less 21, which leaves it
            // centred.
            addLevelBar(ops, 11, 3, box_.width - 11, box_.height - 3, 10, element->levelCounts);
            break;
        case kCellGroupHeader:
            paintGroupHeader(*element, cell.group, ops);
            break;
        case kCellCategory:
            paintCategory(*element, cell.group, cell.value, ops);
            break;
        case kCellSpacer:
            ops.push_back(lineOp(0, box_.height / 2, box_.right(), box_.height / 2, kBlack, false));
            break;
        case kCellTemplate:
        case kCellProdRisk:
        case kCellProblem:
            // The three item kinds must stay consecutive and in group order, because the group
            // number is the distance from kCellTemplate. mainGridDblClickAction relies on the same
            // order.
            paintItem(*element, cell.kind - kCellTemplate, cell.value, ops);
            break;
        default:
            break;
        }
        if (selected) {
            ops.push_back(frameOp(0, 0, box_.width, box_.height, gridSelectionColor(), 2));
        }
    }

private:
    // The order of the fills matters. The stripes go over the grey of an extract, while the grey
    // of a server element without a connection comes last and so lies over the stripes.
    void paintElementBackground(const TElement& element, TGridOps& ops) {
        const int32_t w = box_.width, h = box_.height;
        if (element.fileType == kFileTypeExtract) {
            ops.push_back(fillOp(0, 0, w, h, kGridGreyedElementColor));
        }
        if ((element.flags & kElementFlagClassified) != 0) {
            TGridOp stripes = fillOp(0, 0, w, h, gridClassStripeColor(element));
            stripes.kind = GridOpKind::Stripes;
            // A stripe is 80 percent of the row height wide, at least 1 pixel, and the step is
            // three times that: a height of 20 gives 16 and 48.
            stripes.width = std::max(MulDiv(h, 80, 100), 1);
            stripes.step = 3 * stripes.width;
            ops.push_back(stripes);
        }
        if (IsServerElement(element) && !c_.serverConnected) {
            ops.push_back(fillOp(0, 0, w, h, kGridGreyedElementColor));
        }
    }

    // Lays the cell out from the left: expand box, name from x = 22, key icon, then the status
    // right-aligned in what is left. The name is fitted first, so a long name takes room from the
    // status and not the other way round.
    void paintElementName(const TElement& element, TGridOps& ops) {
        TFontDesc nameFont = c_.font;
        nameFont.size += 1;
        // The name is one size larger than the grid's font unless that would not fit the row with
        // 2 pixels to spare.
        if (Height(nameFont) > box_.height - 2) nameFont.size -= 1;
        const bool hasKey = (element.flags & kElementFlagSecurityKey) != 0;
        const int32_t blank = Width(nameFont, " ");
        int32_t nameWidth = box_.width - 28;
        // Room for the icon and one blank is set aside before the name is cut; otherwise a long
        // name would push the icon out of the cell.
        if (hasKey) nameWidth -= c_.securityIconWidth + blank;
        std::string name = gridElementNameText(element);
        Fit(nameFont, name, nameWidth);
        ops.push_back(textOp(22, 1, name, nameFont, c_.font.color));
        int32_t nameRight = 22 + Width(nameFont, name);
        if (hasKey) {
            TGridOp icon;
            icon.kind = GridOpKind::SecurityIcon;
            icon.x1 = nameRight + blank;
            icon.y1 = (box_.height - c_.securityIconHeight) / 2;
            ops.push_back(icon);
            nameRight += blank + c_.securityIconWidth;
        }

        TFontDesc statusFont = nameFont;
        statusFont.italic = true;
        statusFont.size = nameFont.size - 1;
        std::string status = gridElementStatusText(element, c_.columnCount);
        if (!status.empty()) {
            // FitText has to stand before the ||, since it cuts the status as a side effect and
            // must run even when the name was already shortened. The room keeps 8 pixels on both
            // sides: a width of 400 with the name ending at 200 leaves 184.
            shortened = FitText([&](std::string_view t) { return fileNameWidth(statusFont, t); },
                                status, box_.width - 8 - nameRight - 8) ||
                        shortened;
            TColor color = c_.font.color;
            switch (element.openMode) {
            case kOpenModeReadOnly:
                color = kReadOnlyColor;
                break;
            case kOpenModeServer:
                color = kServerColor;
                break;
            case kOpenModeInternet:
                color = kWhite;
                break;
            default:
                break;
            }
            const int32_t x = box_.width - 8 - fileNameWidth(statusFont, status);
            // The smaller status text is moved down by the difference in height, so that both
            // texts end at the same level.
            const int32_t y = 1 + std::max(Height(nameFont) - Height(statusFont), 0);
            ops.push_back(textOp(x, y, status, statusFont, color));
            // Marks the step just added, so no other step may be pushed between the two lines. It
            // goes with measuring this text by fileNameWidth instead of Width.
            ops.back().fileNameText = true;
        }

        // The element's expand box: a raised 11 x 11 button with "-", or "+" when collapsed.
        ops.push_back(fillOp(4, 3, 15, 14, c_.buttonFaceColor));
        ops.push_back(frameOp(4, 3, 15, 14, kBoxColor, 1));
        // The white strokes along the top and left inside the frame make the button look raised.
        ops.push_back(lineOp(5, 4, 13, 4, kWhite, false));
        ops.push_back(lineOp(5, 4, 5, 12, kWhite, false));
        ops.push_back(lineOp(7, 8, 11, 8, kBlack, false));
        if (element.expanded == 0) ops.push_back(lineOp(9, 6, 9, 10, kBlack, false));
    }

    // Uses a font of its own and lowers its size until the text fits the row height less 4,
    // stopping at size 1. The path is then shortened by whole folders, which keeps its start and
    // its file name readable.
    void paintElementPath(const TElement& element, TGridOps& ops) {
        TFontDesc font;
        font.name = "Times New Roman";
        font.size = std::max(c_.font.size, 1);
        font.color = kGridPathColor;
        while (font.size > 1 && Height(font) > box_.height - 4) --font.size;
        std::string text;
        const bool cut =
            ShortenPath([&](std::string_view t) { return fileNameWidth(font, t); },
                        gridDisplayPath(element.fileName.bytes()), box_.width - 16, text);
        shortened = shortened || cut;
        ops.push_back(textOp(8, 2, text, font, kGridPathColor));
        ops.back().fileNameText = true;
    }

    void paintGroupHeader(const TElement& element, int32_t group, TGridOps& ops) {
        const TRiskType& g = groupOf(element, group);
        const int32_t left = 26;
        ops.push_back(fillOp(left, box_.innerTop(), box_.innerRight() + 1, box_.height, catColor));
        std::string text = gridGroupHeaderText(group);
        // At most 130 pixels from x = 31 end at 161, well before the level bar, which begins at
        // 186 once its margin is added.
        Fit(c_.font, text, 130);
        ops.push_back(textOp(left + 5, 2, text, c_.font, FCatColor));
        const bool anyCounts = std::any_of(g.levelCounts.begin(), g.levelCounts.end(),
                                           [](int32_t n) { return n != 0; });
        // The expand box and its lines appear when opening the group could show something: it has
        // categories, and either empty ones are displayed or some level has a count.
        if (g.categoryCount > 0 && (displayEmptyCategories || anyCounts)) {
            TTreeLines lines;
            lines.isLast = true;
            lines.noUpperLine = true;
            lines.expanded = g.expanded != 0;
            lines.drawBox = true;
            lines.group = group;
            // With offset 10 the first ancestor line would fall at x = -6, so addTreeLines draws
            // none for a group header.
            lines.offset = 10;
            addTreeLines(ops, lines, element, box_.height);
        }
        addLevelBar(ops, left + 150, 4, box_.innerRight() - 8 + 1, box_.height - 4, 10,
                    g.levelCounts);
    }

    // Draws the category's box, its caption, its tree lines and, at the right, a summary of its
    // levels as dots or as a bar. The caption's width depends on the summary, so the form of the
    // summary is chosen before the text is fitted.
    void paintCategory(const TElement& element, int32_t group, int32_t index, TGridOps& ops) {
        const TRiskType& g = groupOf(element, group);
        const TCategory* category = categoryOf(g, index);
        if (category == nullptr) throw CellFailure();
        const int32_t depth = depthOf(*category);
        const int32_t left = depth * 20 + 50;
        // Each depth moves both edges by 20, so boxes keep one width as long as the depth is
        // within the shown depth. At a width of 315 and a shown depth of 2, depth 1 covers 70 to
        // 286 and depth 2 covers 90 to 306.
        const int32_t right = box_.innerRight() - ((std::max(shownDepthOf(g) - depth, 0)) * 20 + 7);
        ops.push_back(fillOp(left, box_.innerTop(), right + 1, box_.height, catColor));

        // The two sets of counts serve different purposes: the dots are made from counts[2], the
        // bars from counts[0].
        const LevelCounts& shown = category->counts[2];
        const LevelCounts& totals = category->counts[0];
        // N, H, M, L, T: the dots' order; X has no dot.
        const std::array<int32_t, 5> dotCounts = {std::max(shown[1], 0), std::max(shown[3], 0),
                                                  std::max(shown[4], 0), std::max(shown[5], 0),
                                                  std::max(shown[0], 0)};
        const std::array<char, 5> dotLevels = {'N', 'H', 'M', 'L', 'T'};
        int64_t sum = 0;
        for (int32_t n : dotCounts) sum += n;
        // The sum is taken in 64 bits because five large counts can overflow 32. The cap of 1 <<
        // 24 keeps the products in countDotsWidth within 32 bits.
        const auto items = static_cast<int32_t>(std::min<int64_t>(sum, 1 << 24));

        const int32_t areaRight = right - 8;
        const int32_t middle = (left + right) / 2;
        // The bar starts at the middle of the box, or further left when less than 130 pixels would
        // remain: for a box from 70 to 286 the middle is 178, but the area starts at 148.
        const int32_t areaLeft = std::min(middle, areaRight - 130);
        const int32_t textLeft = left + 5;
        const int32_t halfWidth = (right - left + 1) / 2 - 20;
        const int32_t wholeWidth = right - textLeft - 2;
        const bool expanded = category->expanded != 0;

        // Takes the first and largest dot style that leaves halfWidth free for the caption. For a
        // box from 70 to 286 there are 208 pixels and 88 must stay free: up to 17 dots use style
        // 1, up to 40 style 2 and up to 66 style 3. With more, layout stays 0 and a bar is drawn
        // instead.
        int32_t layout = 0;
        for (int32_t style = 1; style <= 3 && layout == 0; ++style) {
            if (areaRight - countDotsWidth(style, items) - left >= halfWidth) layout = style;
        }

        int32_t textWidth = wholeWidth;
        if (displayCategorySummaries) {
            const int64_t total =
                int64_t{totals[0]} + totals[1] + totals[3] + totals[4] + totals[5];
            if (total != 0) textWidth = halfWidth;
        } else if (!expanded) {
            // The caption ends 4 pixels before the first dot. When a bar replaces the dots it gets
            // half the box, and an expanded category without summaries lets it use the whole
            // width.
            textWidth =
                layout > 0 ? areaRight - countDotsWidth(layout, items) - textLeft - 4 : halfWidth;
        }
        std::string caption = CategoryCaption(group, *category);
        Fit(c_.font, caption, textWidth);
        ops.push_back(textOp(textLeft, 2, caption, c_.font, FCatColor));

        TTreeLines lines;
        lines.isLast = (category->displayFlags & kCategoryLastShownChild) != 0;
        lines.noUpperLine = false;
        lines.expanded = expanded;
        lines.drawBox = (category->displayFlags & kCategoryNoShownItems) == 0;
        lines.parentIndex = category->parentIndex;
        lines.group = group;
        // An item's own vertical line lies 20 pixels further right, and its first ancestor line
        // falls on x = offset + 4 here, so the lines of neighbouring rows join.
        lines.offset = depth * 20 + 34;
        addTreeLines(ops, lines, element, box_.height);

        const int32_t top = 5, bottom = box_.height - 5;
        // Summaries win over the expanded state: with them switched on, an expanded category shows
        // its bar too.
        if (displayCategorySummaries) {
            addLevelBar(ops, areaLeft, top, areaRight + 1, bottom, 0, totals);
        } else if (expanded) {
            // An expanded category shows its items' own levels.
        } else if (layout == 0) {
            addLevelBar(ops, areaLeft, top, areaRight + 1, bottom, 0, totals);
        } else {
            // The running position x and dot number n are shared by the five levels, so the dots
            // form one block that grows from right to left, starting with N. Resetting either
            // between levels would overlap or break the columns.
            int32_t x = areaRight + 1;
            int32_t n = 0;
            // These are the heights of the dot rows: one of 9, two of 6 at a distance of 7, or
            // three of 4 at a distance of 5. Half the remaining row height goes above them.
            const int32_t rowsHeight = layout == 1 ? 9 : (layout == 2 ? 13 : 14);
            const int32_t y = std::max((box_.height - rowsHeight) / 2, 0);
            for (size_t k = 0; k < dotCounts.size(); ++k) {
                const TColor color = gridLevelColors(dotLevels[k], false, c_.gridColor).background;
                for (int32_t i = 0; i < dotCounts[k]; ++i) addCountDot(ops, x, y, n, color, layout);
            }
        }
    }

    // Draws the item's box in its level's colours, then symbol, title, change mark, tree lines and
    // trend triangle. An item whose category cannot be found is drawn at depth 0 instead of
    // failing.
    void paintItem(const TElement& element, int32_t group, int32_t index, TGridOps& ops) {
        const TRiskType& g = groupOf(element, group);
        const TItem* item = ItemOf(g, index);
        if (item == nullptr) throw CellFailure();
        const TCategory* category = categoryOf(g, item->catIndex);
        const int32_t depth = category != nullptr ? depthOf(*category) : 0;
        const int32_t left = depth * 20 + 70;
        const int32_t right =
            box_.innerRight() - ((std::max(shownDepthOf(g) - depth, 0)) * 20 + 15);
        // An item whose position is not set in the highlight filter is dimmed; its colours and its
        // symbol slot both follow that.
        const bool dimmed = !TestBit(g.filterBits[fmHighlight], item->position);
        const TCellColors colors = gridLevelColors(item->level, dimmed, c_.gridColor);
        ops.push_back(fillOp(left, box_.innerTop(), right + 1, box_.height, colors.background));

        const int32_t slot = symbolSlot(item->level, dimmed);
        // A negative slot means there is no symbol for this level; the title keeps its place all
        // the same.
        if (slot >= 0) {
            TGridOp symbol;
            symbol.kind = GridOpKind::Symbol;
            symbol.x1 = left + 1;
            symbol.y1 = 2;
            symbol.slot = slot;
            symbol.width = box_.height - 4;
            ops.push_back(symbol);
        }
        const int32_t textStart = left + box_.height;
        const int32_t remaining = right - textStart;
        std::string title = FormatItemTitle(*item, false);
        // The 30 pixels held back keep the title clear of the mark at right - 15. With a box from
        // 90 to 278 and a row height of 20, the title gets 138 pixels from x = 115 and ends at
        // 253, while the mark starts at 263. A very narrow box still gets 50.
        Fit(c_.font, title, remaining < 80 ? 50 : remaining - 30);
        ops.push_back(textOp(textStart + 5, 2, title, c_.font, colors.text));
        // A corrected item shows "!!" even if it was also changed by the program, as just one mark
        // is drawn.
        if ((item->flags & kItemFlagCorrected) != 0) {
            ops.push_back(textOp(right - 15, 2, "!!", c_.font, colors.text));
        } else if ((item->flags & kItemFlagChangedByProgram) != 0) {
            ops.push_back(textOp(right - 15, 2, "!", c_.font, colors.text));
        }

        TTreeLines lines;
        lines.isLast = !nextRowContinuesCategory(item->catIndex);
        // The item's own category is its first ancestor, so addTreeLines also continues that
        // category's line past the item when more siblings follow.
        lines.parentIndex = item->catIndex;
        lines.group = group;
        lines.offset = depth * 20 + 54;
        addTreeLines(ops, lines, element, box_.height);

        if (c_.trendDisplay && (item->trendSign == '-' || item->trendSign == '+')) {
            const int32_t x2 = right - 5, x1 = x2 - 6;
            const int32_t top = (box_.height - 6) / 2, bottom = top + 6;
            TGridOp triangle;
            triangle.kind = GridOpKind::Polygon;
            // A minus gives a triangle pointing down, a plus one pointing up.
            if (item->trendSign == '-') {
                triangle.points = {{x1, top}, {x2, top}, {(x1 + x2) / 2, bottom}};
            } else {
                triangle.points = {{x1, bottom}, {x2, bottom}, {(x1 + x2) / 2, top}};
            }
            // An unchanged level gives the triangle the level's full colour, even in a dimmed row;
            // a changed level makes it black.
            triangle.color = item->earlierLevel == item->level
                                 ? gridLevelColors(item->level, false, c_.gridColor).background
                                 : kBlack;
            triangle.penColor = kBlack;
            ops.push_back(triangle);
        }
    }

    // The item's line goes on down while the next row's cell in this column is an item or a
    // child category of the same category.
    bool nextRowContinuesCategory(int32_t categoryIndex) const {
        // The display pointer is used unchecked here: paintMainGridCell returns before any painter
        // exists when it is null.
        const TDisplayData& display = *c_.display;
        const int32_t next = row_ + 1;
        if (next >= display.rowCount || static_cast<size_t>(next) >= display.rows.size())
            return false;
        const TDisplayRow& nextRow = display.rows[static_cast<size_t>(next)];
        const TDisplayCell& cell = nextRow.cells[static_cast<size_t>(column_)];
        const TElement* element = ElementAt(nextRow.elementIndex);
        if (element == nullptr || cell.group >= kGroupCount) return false;
        const TRiskType& g = element->riskTypes[cell.group];
        if (cell.kind >= kCellTemplate && cell.kind <= kCellProblem) {
            const TItem* item = ItemOf(g, cell.value);
            return item != nullptr && item->catIndex == categoryIndex;
        }
        if (cell.kind == kCellCategory) {
            const TCategory* category = categoryOf(g, cell.value);
            return category != nullptr && category->parentIndex == categoryIndex;
        }
        return false;
    }

    const TGridPaintContext& c_;
    int32_t column_;
    int32_t row_;
    CellBox box_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Colours

TCellColors gridLevelColors(char level, bool dimmed, TColor gridColor) {
    // The pairs are background first, then text. A level that is not listed falls back to the
    // grid's own colour with black text, and dimming comes last so that it applies to whichever
    // pair was chosen.
    TCellColors colors;
    switch (level) {
    case kLevelTbd:
        colors = {kWhite, kBlack};
        break;
    case kLevelNotApplicable:
        colors = {0x00808080, kBlack};
        break;
    case kLevelLow:
        colors = {lowColor, FLoColor};
        break;
    case kLevelMedium:
        colors = {medColor, FMedColor};
        break;
    case kLevelHigh:
        colors = {hiColor, FHiColor};
        break;
    case kLevelMax:
        // With red in the lowest byte, the first pair is dark red with light grey text.
        colors = orgColors ? TCellColors{0x00000080, 0x00C0C0C0} : TCellColors{kBlack, kWhite};
        break;
    default:
        colors = {gridColor, kBlack};
        break;
    }
    if (dimmed) colors = {dim(colors.background), dim(colors.text)};
    return colors;
}

// Blue with the orgColors set, otherwise red.
TColor gridSelectionColor() {
    return orgColors ? 0x00FF0000 : 0x000000FF;
}

// Masters get orange and other elements light blue in true colour; without it the plain red and
// cyan are used.
TColor gridElementRowColor(const TElement& element, bool trueColour) {
    if (IsMasterElement(element)) return trueColour ? 0x0066AAFF : 0x000000FF;
    return trueColour ? 0x00FFB088 : 0x00FFFF00;
}

TColor gridClassStripeColor(const TElement& element) {
    // Extracts are tested before masters, so an element that passes both tests gets the extract's
    // stripe. The marking text is consulted for the remaining elements.
    if (IsExtractElement(element)) return 0x003333CC;
    if (IsMasterElement(element)) return 0x000000FF;
    const std::string mark = secMarkLine(element, element.highestClass);
    // The colour follows the first letter after the first "(" of the marking, in either case, so
    // "(s" selects the 'S' colour. Without a bracket, or with nothing after it, the default colour
    // applies.
    const size_t open = mark.find('(');
    const char letter = open != std::string::npos && open + 1 < mark.size()
                            ? static_cast<char>(ToUpper(mark.substr(open + 1, 1))[0])
                            : '\0';
    switch (letter) {
    case 'C':
        return 0x00A06030;
    case 'S':
        return 0x006650DD;
    case 'T':
        return 0x004850F0;
    case 'U':
        return 0x0050A050;
    default:
        return 0x008080FF;
    }
}

// ---------------------------------------------------------------------------------------------
// Texts

bool FitText(const TGridTextWidth& textWidth, std::string& text, int32_t width) {
    // Returns whether the text was changed; one that fits stays as it is, without dots.
    if (textWidth(text) <= width) return false;
    // The longest start of the text that fits with "..." after it. A longer start is never
    // narrower, so it is found by halving the range of lengths, each measure a text layout;
    // when no start fits, the dots are left alone.
    size_t fits = 0;
    size_t most = text.size();
    while (fits < most) {
        // Rounding up keeps the length above fits, so each step narrows the range. With fits 3 and
        // most 4 it tries 4; rounding down would try 3 again without end.
        const size_t length = fits + (most - fits + 1) / 2;
        if (textWidth(text.substr(0, length) + "...") <= width) {
            fits = length;
        } else {
            most = length - 1;
        }
    }
    // When not even the bare dots fit, the loop below drops them one by one, down to an empty text
    // in a cell with no room.
    text.resize(fits);
    text += "...";
    while (!text.empty() && textWidth(text) > width) text.pop_back();
    return true;
}

bool ShortenPath(const TGridTextWidth& textWidth, const std::string& path, int32_t width,
                 std::string& text) {
    // The full path is stored first, so the early returns below leave a complete text. True means
    // that the path did not fit, whether or not anything could be taken out of it.
    text = path;
    if (textWidth(text) <= width) return false;
    std::vector<std::string> parts;
    size_t start = 0;
    if (path.size() >= 2 && (path.compare(0, 2, "\\\\") == 0 || path.compare(0, 2, "//") == 0)) {
        // "\\server\" is one part.
        const size_t end = path.find_first_of("\\/", 2);
        if (end == std::string::npos) return true;
        parts.push_back(path.substr(0, end + 1));
        start = end + 1;
    }
    while (start < path.size()) {
        const size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) {
            parts.push_back(path.substr(start));
            break;
        }
        parts.push_back(path.substr(start, end - start + 1));
        start = end + 1;
    }
    // The first part and the last two are kept, so with fewer than four there is no folder to
    // replace.
    if (parts.size() < 4) return true;
    // Folders give way from the left until the text fits: C:\data\old\x.K4e has four parts and
    // becomes C:\...\old\x.K4e. If it is still too wide after the last replaceable folder, it is
    // returned that way.
    for (size_t k = 1; k + 2 < parts.size(); ++k) {
        // Each part before the last ends in its separator, so back() is valid here and the
        // replacement keeps the path's own kind of slash.
        parts[k] = parts[k].back() == '/' ? ".../" : "...\\";
        text.clear();
        for (const auto& part : parts) text += part;
        if (textWidth(text) <= width) break;
    }
    return true;
}

std::string gridDisplayPath(const std::string& fileName) {
    return ReplaceAll(fileName, "%20", " ");
}

std::string gridDisplayFileName(const std::string& fileName) {
    std::string name;
    if (ToLower(fileName.substr(0, 7)) == "http://") {
        // The matched prefix itself contains slashes, so rfind cannot come back empty. A backslash
        // does not count as a separator in this branch.
        name = fileName.substr(fileName.rfind('/') + 1);
    } else {
        const size_t slash = fileName.find_last_of("\\/");
        name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    }
    return ReplaceAll(name, "%20", " ");
}

std::string gridElementStatusText(const TElement& element, int32_t columnCount) {
    // With fewer than three columns there is no path column, so the file name is put into the
    // status.
    std::string text =
        columnCount < 3 ? gridDisplayFileName(element.fileName.bytes()) : std::string();
    switch (element.openMode) {
    case kOpenModeReadOnly:
        text += " [ Read Only ]";
        break;
    case kOpenModeServer:
        text += " (C/S File)";
        break;
    case kOpenModeInternet:
        text += " (Internet)";
        break;
    default:
        break;
    }
    // The endings begin with a blank to part them from the file name; trimming removes it when
    // there is none. With three columns and a mode not listed above, the result is empty and
    // paintElementName draws no status.
    return platform::trimmed(text);
}

std::string gridElementNameText(const TElement& element) {
    std::string text = element.name;
    // The star marks changes for elements other than server elements.
    if (element.modified != 0 && !IsServerElement(element)) text += " (*)";
    return text;
}

std::string gridGroupHeaderText(int32_t group) {
    static const char kLetters[] = {'A', 'B', 'C'};
    if (group < 0 || group >= kGroupCount) return {};
    const std::string* labels[] = {&process_risk, &product_risk, &problem};
    // Group 0 gives "(A) " and the plural of process_risk; with classifiedProcessing on, the
    // letter stands in square brackets instead. An unknown group gives an empty text.
    std::string text = classifiedProcessing ? "[" : "(";
    text += kLetters[group];
    text += classifiedProcessing ? "] " : ") ";
    return text + Pluralize(*labels[group]);
}

// ---------------------------------------------------------------------------------------------
// Level bars, dots, tree lines

std::array<int32_t, 6> levelBarSegments(const LevelCounts& counts, int32_t width) {
    // Shares out the width in proportion to the counts, gives each level that occurs at least one
    // pixel, and then corrects the rounding so that the segments fill the width. Negative counts
    // are taken as 0; without counts or without width the segments stay 0.
    std::array<int32_t, 6> segments{};
    // Drawing order T, L, M, H, X, N from the count order T, N, X, H, M, L.
    constexpr std::array<size_t, 6> kFromCounts = {0, 5, 4, 3, 2, 1};
    std::array<int64_t, 6> ordered{};
    int64_t sum = 0;
    for (size_t k = 0; k < 6; ++k) {
        ordered[k] = std::max(counts[kFromCounts[k]], 0);
        sum += ordered[k];
    }
    if (sum == 0 || width <= 0) return segments;
    bool raised = false;
    for (size_t k = 0; k < 6; ++k) {
        // Nearest integer, halves up (all values are positive).
        segments[k] = static_cast<int32_t>((int64_t{width} * ordered[k] * 2 + sum) / (2 * sum));
        if (segments[k] == 0 && ordered[k] > 0) {
            segments[k] = 1;
            raised = true;
        }
    }
    // Counts T 1, L 300 and H 1 in 100 pixels round to 0, 99 and 0, and the small ones are raised
    // to 1, making 101. Taking a pixel from L gives 1, 98, 1. Without this step the correction
    // below would take it from H, which would vanish.
    if (raised) {
        for (auto& segment : segments) {
            if (segment > 1) {
                --segment;
                break;
            }
        }
    }
    int32_t used = 0;
    for (int32_t segment : segments) used += segment;
    // The last level that occurs, in drawing order, absorbs what rounding left over or used too
    // much. The loop counts down with the test before the decrement, because k is unsigned and
    // cannot go below 0.
    for (size_t k = 6; k-- > 0;) {
        if (ordered[k] > 0) {
            segments[k] = std::max(segments[k] + width - used, 0);
            break;
        }
    }
    return segments;
}

void addLevelBar(TGridOps& ops, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t margin,
                 const LevelCounts& counts) {
    // The margin is taken off both ends, so x1 and x2 are the outer limits and not the bar's own
    // edges.
    const int32_t width = x2 - x1 - 2 * margin;
    const std::array<int32_t, 6> segments = levelBarSegments(counts, width);
    int32_t total = 0;
    for (int32_t segment : segments) total += segment;
    // With no counts or no room there is no frame either, so an empty bar leaves no trace.
    if (total == 0 || y2 <= y1) return;
    int32_t x = x1 + margin;
    for (size_t k = 0; k < segments.size(); ++k) {
        if (segments[k] <= 0) continue;
        // kLevelBarOrder has to list the levels in the order of levelBarSegments, or the colours
        // would go to the wrong counts.
        ops.push_back(fillOp(x, y1, x + segments[k], y2,
                             gridLevelColors(kLevelBarOrder[k], false).background));
        x += segments[k];
    }
    // The frame comes after the segments, so its outline lies over their outer pixels.
    ops.push_back(frameOp(x1 + margin, y1, x1 + margin + width, y2, kBlack, 1));
}

// Must agree with the column steps of addCountDot, as paintCategory picks the style by this width.
// Started columns count in full: 7 dots need 49, 24 or 23 pixels in styles 1, 2 and 3.
int32_t countDotsWidth(int32_t style, int32_t count) {
    count = std::max(count, 0);
    switch (style) {
    case 1:
        return count * 7;
    case 2:
        return (count + 1) / 2 * 6;
    default:
        return (count + 2) / 3 * 5 + 8;
    }
}

// Here x is the edge just right of the next dot and n the number of dots placed so far; both are
// moved on for the next call. A column is filled from top to bottom, and x moves left once its
// last row is used.
void addCountDot(TGridOps& ops, int32_t& x, int32_t y, int32_t& n, TColor color, int32_t style) {
    switch (style) {
    case 1:
        ops.push_back(fillOp(x - 6, y, x, y + 9, color));
        ops.push_back(frameOp(x - 6, y, x, y + 9, kBlack, 1));
        x -= 7;
        break;
    case 2: {
        // In style 2 an even n goes into the upper row and an odd one 7 pixels lower, after which
        // the next column begins.
        const int32_t top = y + (n % 2) * 7;
        ops.push_back(fillOp(x - 5, top, x, top + 6, color));
        ops.push_back(frameOp(x - 5, top, x, top + 6, kBlack, 1));
        if (n % 2 == 1) x -= 6;
        break;
    }
    default: {
        const int32_t top = y + (n % 3) * 5;
        ops.push_back(fillOp(x - 4, top, x, top + 4, color));
        // At 4 by 4 pixels a black frame would leave little of the colour to see, so the frame is
        // a darker shade of the dot's own colour.
        ops.push_back(frameOp(x - 4, top, x, top + 4, halfBrightness(color), 1));
        if (n % 3 == 2) x -= 5;
        break;
    }
    }
    ++n;
}

void addTreeLines(TGridOps& ops, const TTreeLines& lines, const TElement& element,
                  int32_t rowHeight) {
    const int32_t x0 = lines.offset;
    const int32_t middle = rowHeight / 2;
    const int32_t bottom = rowHeight - 1;
    // The row's vertical line comes in two halves: the upper joins it to the row above, the lower
    // is left out for the last child so that the line ends there.
    if (!lines.noUpperLine) ops.push_back(lineOp(x0 + 4, 0, x0 + 4, middle, kTreeLineColor, true));
    if (!lines.isLast) ops.push_back(lineOp(x0 + 4, middle, x0 + 4, bottom, kTreeLineColor, true));
    ops.push_back(lineOp(x0 + 6, 9, x0 + 13, 9, kTreeLineColor, true));

    if (lines.group >= 0 && lines.group < kGroupCount) {
        const TRiskType& group = element.riskTypes[static_cast<size_t>(lines.group)];
        // Ancestor lines stand 20 pixels apart, beginning 16 left of this row's offset. An item at
        // depth 1 has offset 74, so its category's line is at 58 and that of the parent category
        // at 38.
        int32_t x = lines.offset - 16;
        int32_t index = lines.parentIndex;
        // A damaged tree may loop: no more ancestors than categories.
        for (int32_t steps = 0; steps < kMaxCategories && x >= 0; ++steps, x -= 20) {
            const TCategory* ancestor = categoryOf(group, index);
            if (ancestor == nullptr) break;
            // An ancestor that is the last shown child has nothing below it to connect to, so its
            // column stays blank while the walk goes on.
            if ((ancestor->displayFlags & kCategoryLastShownChild) == 0) {
                ops.push_back(lineOp(x, 0, x, bottom, kTreeLineColor, true));
            }
            index = ancestor->parentIndex;
        }
    }

    // The box is drawn after the lines, so its white inside covers the part of them that runs
    // through it. The short vertical stroke turns the minus into a plus when collapsed.
    if (lines.drawBox) {
        ops.push_back(fillOp(x0, 5, x0 + 9, 14, kWhite));
        ops.push_back(frameOp(x0, 5, x0 + 9, 14, kBoxColor, 1));
        ops.push_back(lineOp(x0 + 2, 9, x0 + 6, 9, kBlack, false));
        if (!lines.expanded) ops.push_back(lineOp(x0 + 4, 7, x0 + 4, 11, kBlack, false));
    }
}

// ---------------------------------------------------------------------------------------------
// The cell

TGridCellPaint paintMainGridCell(const TGridPaintContext& context, int32_t column, int32_t row,
                                 int32_t cellWidth, int32_t cellHeight, bool selected) {
    TGridCellPaint paint;
    const int32_t height = context.defaultRowHeight;
    // With nothing to show, the cell is filled at its real height with the grid's colour. A
    // non-zero tag, tested next, gives an empty result instead.
    if (gElementCount == 0 || totalElementRows() == 0 || context.display == nullptr) {
        paint.gridOps.push_back(fillOp(0, 0, cellWidth, cellHeight, context.gridColor));
        return paint;
    }
    if (context.tag != 0) return paint;

    TDisplayData& display = *context.display;
    static const TDisplayRow kEmptyRow{};
    // A row or column outside the model falls back to an empty row and a local cell, so the code
    // below needs no further range checks.
    const bool inRows = row >= 0 && row < display.rowCount &&
                        static_cast<size_t>(row) < display.rows.size() && column >= 0 && column < 3;
    const TDisplayRow& displayRow = inRows ? display.rows[static_cast<size_t>(row)] : kEmptyRow;
    TDisplayCell emptyCell;
    // The cell is taken by non-const reference because its drawFlags are written back after
    // painting.
    TDisplayCell& cell =
        inRows ? display.rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)]
               : emptyCell;
    const bool endRow = displayRow.cells[0].kind == kCellEnd;

    TColor background = context.gridColor;
    // The element's colour covers the whole row that starts an element, but in other rows just the
    // details cell. If the element cannot be found, the grid's colour stays.
    if (displayRow.startsElement || cell.kind == kCellElementDetails) {
        if (const TElement* element = ElementAt(displayRow.elementIndex)) {
            background = gridElementRowColor(*element, context.trueColour);
        }
    } else if (endRow) {
        background = kGridEndRowColor;
    }
    // The remaining steps cover the default row height, so a taller cell needs this fill for the
    // strip below.
    if (cellHeight > height) {
        paint.gridOps.push_back(fillOp(0, 0, cellWidth, cellHeight, kGridEndRowColor));
    }
    paint.ops.push_back(fillOp(0, 0, cellWidth, height, background));
    // The black divider stands at the right of the first two columns; rows that start an element
    // and the end row run on without it.
    if (column < 2 && !displayRow.startsElement && !endRow) {
        paint.ops.push_back(lineOp(cellWidth - 1, 0, cellWidth - 1, height - 1, kBlack, false));
    }

    CellPainter painter(context, column, row, cellWidth);
    // A broken record must not stop the rest of the grid from being painted, so the failure ends
    // here and a text takes the place of the content.
    try {
        painter.Paint(displayRow, cell, selected, paint.ops);
    } catch (const std::exception&) {
        char text[64];
        std::snprintf(text, sizeof text, "unable to draw cell(%d,%d)", column, row);
        paint.ops.push_back(textOp(2, 2, text, context.font, kBlack));
    }
    if (inRows) {
        // The flag is cleared as well as set, since a cell that was cut before may fit after a
        // column was widened.
        cell.drawFlags = painter.shortened ? static_cast<uint8_t>(cell.drawFlags | kShortenedFlag)
                                           : static_cast<uint8_t>(cell.drawFlags & ~kShortenedFlag);
    }
    return paint;
}

// ---------------------------------------------------------------------------------------------
// Double click

TGridDblClickAction mainGridDblClickAction(const TDisplayData& display, int32_t column, int32_t row,
                                           int32_t xInCell, int32_t cellWidth, bool fromGrid) {
    // An early return can carry an element and group already filled in, so callers must go by the
    // action's kind. With fromGrid false the mouse position is ignored.
    TGridDblClickAction action;
    if (row < 0 || row >= display.rowCount || static_cast<size_t>(row) >= display.rows.size() ||
        column < 0 || column > 2) {
        return action;
    }
    const TDisplayRow& displayRow = display.rows[static_cast<size_t>(row)];
    const TDisplayCell& cell = displayRow.cells[static_cast<size_t>(column)];
    if (cell.value < 0) return action;
    const TElement* element = ElementAt(displayRow.elementIndex);
    if (element == nullptr) return action;
    action.elementIndex = displayRow.elementIndex;
    action.group = cell.group;
    switch (cell.kind) {
    case kCellElement:
        // The leftmost pixels hold the expand box, which onExpandBox answers for; a double click
        // there must not toggle a second time.
        if (fromGrid && xInCell < 20) return action;
        action.kind = GridDblClickKind::ToggleElement;
        break;
    case kCellElementDetails:
        action.kind = GridDblClickKind::ToggleElement;
        break;
    case kCellGroupHeader:
        if (fromGrid && xInCell < 25) return action;
        action.kind = GridDblClickKind::ToggleGroup;
        break;
    case kCellCategory: {
        if (cell.group >= kGroupCount) return action;
        const TRiskType& group = element->riskTypes[cell.group];
        const TCategory* category = categoryOf(group, cell.value);
        if (category == nullptr) return action;
        if (fromGrid) {
            const int32_t depth = depthOf(*category);
            const int32_t right =
                cellWidth - 2 - (std::max(shownDepthOf(group) - depth, 0) * 20 + 7);
            // The limits follow the box drawn by paintCategory, starting one pixel further left:
            // in a cell of 315 with shown depth 2, a category of depth 1 reacts from 69 to 286.
            if (xInCell < depth * 20 + 49 || xInCell > right) return action;
        }
        action.kind = GridDblClickKind::ToggleCategory;
        action.category = cell.value;
        break;
    }
    case kCellTemplate:
    case kCellProdRisk:
    case kCellProblem: {
        // The group is taken from the kind and replaces the cell's own group in the action.
        const int32_t group = cell.kind - kCellTemplate;
        const TItem* item = ItemOf(element->riskTypes[static_cast<size_t>(group)], cell.value);
        if (item == nullptr) return action;
        // Group 0 has its own editor; groups 1 and 2 share one and are told apart by action.group.
        action.kind = group == 0 ? GridDblClickKind::EditTemplate : GridDblClickKind::EditProdRisk;
        action.group = group;
        // The editors find an item by its category and its number inside that category.
        action.category = item->catIndex;
        action.item = item->idnum;
        break;
    }
    default:
        break;
    }
    return action;
}

bool onExpandBox(const TDisplayData& display, int32_t column, int32_t row, int32_t x, int32_t y) {
    if (row < 0 || row >= display.rowCount || static_cast<size_t>(row) >= display.rows.size() ||
        column < 0 || column > 2) {
        return false;
    }
    const TDisplayRow& displayRow = display.rows[static_cast<size_t>(row)];
    const TDisplayCell& cell = displayRow.cells[static_cast<size_t>(column)];
    // Both ends count as inside, unlike the exclusive right and bottom edges used when filling.
    auto inside = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return x >= x1 && x <= x2 && y >= y1 && y <= y2;
    };
    switch (cell.kind) {
    case kCellElement:
        return inside(5, 3, 16, 14);
    case kCellGroupHeader:
        return inside(10, 5, 19, 14);
    case kCellCategory: {
        const TElement* element = ElementAt(displayRow.elementIndex);
        if (element == nullptr || cell.group >= kGroupCount) return false;
        const TCategory* category = categoryOf(element->riskTypes[cell.group], cell.value);
        if (category == nullptr) return false;
        // The same offset as that of the tree lines in paintCategory, so the test follows the box
        // as the category is indented.
        const int32_t left = 20 * depthOf(*category) + 34;
        return inside(left, 5, left + 9, 14);
    }
    default:
        return false;
    }
}

// Flips a single flag and returns true if it did; the edit kinds and missing records give false
// and change nothing. Flags further down keep their values, unlike in ExpandElement, so reopening
// brings back the earlier state below. The rows of the display are not rebuilt here.
bool applyGridToggle(const TGridDblClickAction& action) {
    TElement* element = ElementAt(action.elementIndex);
    if (element == nullptr) return false;
    switch (action.kind) {
    case GridDblClickKind::ToggleElement:
        element->expanded = element->expanded != 0 ? 0 : 1;
        return true;
    case GridDblClickKind::ToggleGroup: {
        if (action.group < 0 || action.group >= kGroupCount) return false;
        TRiskType& group = element->riskTypes[static_cast<size_t>(action.group)];
        group.expanded = group.expanded != 0 ? 0 : 1;
        return true;
    }
    case GridDblClickKind::ToggleCategory: {
        if (action.group < 0 || action.group >= kGroupCount) return false;
        TCategory* category =
            categoryOf(element->riskTypes[static_cast<size_t>(action.group)], action.category);
        if (category == nullptr) return false;
        category->expanded = category->expanded != 0 ? 0 : 1;
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Column layout

std::vector<int32_t> gridColumnWidths(int32_t gridWidth, int32_t columns, int32_t scrollBarWidth) {
    // Limiting the number to at least 1 also keeps the division below from dividing by zero.
    columns = std::clamp(columns, 1, 3);
    int32_t w = (gridWidth - scrollBarWidth - 12) / columns;
    // An empty list tells the caller that the grid is too narrow for any layout, which differs
    // from a merely small one: that gets columns of the least width.
    if (w < 5) return {};
    if (w < 310) w = 310;
    std::vector<int32_t> widths(static_cast<size_t>(columns), w - 5);
    // The first column takes what the others leave, so the remainder of the division is not lost.
    // A grid of 1000 with a scroll bar of 16 and three columns has w = 324 and widths of 344, 319
    // and 319. At the least width the columns are 320, 305 and 305, even if the grid is narrower.
    widths[0] = w <= 310 ? w + 10 : gridWidth - scrollBarWidth - (w - 4) * (columns - 1);
    return widths;
}

} // namespace korva
