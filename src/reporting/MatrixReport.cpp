/*
 * Prints the risk matrix: for each chosen element and each of its three item groups, pages with a
 * five by five grid of impact against likelihood on the left and a list of the plotted items on
 * the right. The run method fixes the layout and hands callbacks to the report, whose Execute then
 * asks for records and prints them. For each group, scanElement must run before printPage, which
 * relies on the runs and item flags it leaves. While items are drawn, their markers are noted in
 * the slots arrays; pageFooter reads these to write the item ids and join them to the markers, so
 * pageHeader must clear them for each new page.
 */
#include "reporting/MatrixReport.h"

#include <algorithm>
#include <cmath>

#include "filtering/FilterBits.h"
#include "model/ItemCaptions.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/NumUtils.h"
#include "reporting/CoverPages.h"
#include "reporting/ReportParts.h"

namespace korva {

namespace {

// One run of items printed under one caption. The first and last fields are 1-based item
// positions, count tells how many items between them qualify, and categoryIndex is the 1-based
// category that gives the caption.
struct CategoryPrintInfo {
    int32_t count = 0;
    int32_t first = 0;
    int32_t last = 0;
    int32_t categoryIndex = 0;
};

class MatrixReportForm {
public:
    MatrixReportForm(ReportHost& host, TReportOpts& opts) : report(host), opts_(opts) {}

    void run(TPrintDestination destination, bool& printed);

    TWmfReport report;

private:
    void calculateMeasuringUnits();
    void queryRecord(int32_t n, bool& include);
    void printRecord(int32_t n);
    void scanElement();
    void printPage(int32_t first, int32_t last, int32_t categoryIndex);
    void pageHeader();
    void pageFooter();
    void drawTemplate(int32_t k);
    void drawRiskSymbol(int32_t x, int32_t y, char level);
    void rptRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        report.rectangle(report.ScaleX(x1), report.ScaleY(y1), report.ScaleX(x2),
                         report.ScaleY(y2));
    }
    void rptEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        report.ellipse(report.ScaleX(x1), report.ScaleY(y1), report.ScaleX(x2), report.ScaleY(y2));
    }
    void rptDrawDownArrow(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    char levelOf(TItem& item, int32_t area);
    bool qualifies(TItem& item);
    int32_t screenTextWidth(std::string_view text);
    FontSpec screenFont() const;

    TReportOpts& opts_;
    // The body font size in whole points; the box, gap and marker sizes below are fractions of it,
    // so the drawing grows with the text.
    int32_t fs = 8;
    int32_t boxInset = 0, markRadius = 0, titleFontSize = 0, gapWidth = 0, boxWidth = 0;
    int32_t bandHeight = 0, halfTop = 0, nWidth5 = 0;
    // colX[0] is the grid's left edge and colX[1] to colX[5] are the right edges of the five
    // impact columns.
    int32_t colX[6] = {};
    int32_t profileLeft = 0, profileRight = 0;
    // rowY[1] is the grid's top, rowY[2] to rowY[5] the lines between rows and rowY[6] its bottom;
    // rowY[0] lies one text line above the grid.
    int32_t rowY[7] = {};
    int32_t axisNumbersY = 0, axisTitleY = 0, footerTop = 0;
    // For each impact column, the places where item ids can be written. An entry is -1 when free,
    // otherwise the marker's y in the upper 16 bits and the item's position in the lower 16.
    std::vector<int32_t> slots[5];
    int32_t slotCount[5] = {};
    int32_t slotLines = 1;
    std::vector<int32_t> slotY;
    int32_t halfLine = 0, eighthLine = 0;
    int32_t groupIndex = 0;
    int32_t pageGroupCount = 0;
    std::vector<CategoryPrintInfo> categoryInfo;
    std::vector<bool> itemQualifies;
    TElement* element = nullptr;
    TColor markerColor = 0;
    bool printingOn = true;
    // The smallest positive marking index met on the page, 0 while there is none; pageHeader
    // resets it and pageFooter passes it on for the page marking.
    int32_t highestMark = 0;
    std::string pageCategoryCaption;
    int32_t estimatedPages = 0;
    int32_t pageHeight = 0;
    int32_t& matrixBottom = rowY[6];
};

FontSpec MatrixReportForm::screenFont() const {
    FontSpec f;
    f.name = opts_.fontName;
    f.bold = reportBold(opts_);
    f.italic = reportItalic(opts_);
    f.points = fs;
    // Points to pixels at 96 dots per inch: 9 points give 12 pixels.
    f.pixelHeight = MulDiv(fs, 96, 72);
    return f;
}

// The report font's width on a screen canvas, used as report units.
int32_t MatrixReportForm::screenTextWidth(std::string_view text) {
    return report.host().measurer().textWidth(screenFont(), text);
}

void MatrixReportForm::run(TPrintDestination destination, bool& printed) {
    const PrinterGeometry g = halfInchMarginGeometry(report.host(), reportOrientation(opts_));
    // The size has to be taken before fontSize is overwritten further down with ten times its
    // value. A size of 0 means 8 points.
    opts_.workFontSize = opts_.fontSize != 0 ? opts_.fontSize : 8;
    prepareGraphicReport(report, rkRiskMatrix, opts_, destination, reportOrientation(opts_));

    // The printable area in tenths of an inch, then turned into report units of a tenth of a
    // millimetre. A page 5100 pixels wide at 600 dpi with 300 taken off each side gives 4500 * 10
    // / 600 = 75, and 254 * 75 / 10 = 1905 units, or 190.5 mm.
    const int32_t w = (g.pageWidth - g.offsetX - g.rightMargin) * 10 / g.dpiX;
    const int32_t h = (g.pageHeight - g.offsetY - g.bottomMargin) * 10 / g.dpiY;
    report.MaximumY = MulDiv(254, h, 10);
    report.MaximumX = MulDiv(254, w, 10);
    pageHeight = report.MaximumY;
    opts_.workFontSizeReal = opts_.workFontSize;
    // From here on fontSize holds tenths of a point, 8 becoming 80, which is what the line heights
    // in calculateMeasuringUnits are worked out from. Both this and fs must be set before that
    // call. The options belong to the caller, so the new value outlasts the run.
    opts_.fontSize = static_cast<int32_t>(opts_.workFontSizeReal * 10.0);
    fs = opts_.workFontSize;
    calculateMeasuringUnits();
    report.OnQueryRecord = [this](TWmfReport&, int32_t n, bool& include) {
        queryRecord(n, include);
    };
    report.OnPrintRecord = [this](TWmfReport&, int32_t n) { printRecord(n); };
    report.OnPrintPageFooter = [this](TWmfReport&) { pageFooter(); };
    report.Execute("title=" + opts_.title + kPageAttrSep + "reportstyle=" + report.ReportName);
    // printed is set to true here but not cleared otherwise, so the caller must give it a starting
    // value.
    if (report.Printed()) {
        printed = true;
        opts_.fileName = report.ExportFileName;
    }
}

// Lays the page out from the bottom up and needs MaximumX, pageHeight, fs and the tenfold
// fontSize. At 8 points markRadius is 10, titleFontSize 12, gapWidth 20, boxWidth 30, bandHeight
// 60 and LineHeight 32. On a page 1905 units high the grid then ends at 1695 and starts at 220,
// which makes each row 295 high.
void MatrixReportForm::calculateMeasuringUnits() {
    boxInset = MulDiv(fs, 5, 8);
    markRadius = MulDiv(fs, 5, 4);
    titleFontSize = MulDiv(fs, 6, 4);
    gapWidth = MulDiv(fs, 5, 2);
    boxWidth = MulDiv(fs, 15, 4);
    bandHeight = MulDiv(fs, 15, 2);
    halfTop = MulDiv(fs, 55, 4);
    nWidth5 = screenTextWidth("nnnnn");
    report.LineHeight = MulDiv(opts_.fontSize, 40, 100);
    halfLine = MulDiv(opts_.fontSize, 40, 200);
    eighthLine = MulDiv(opts_.fontSize, 40, 800);
    const int32_t lineHeight = report.LineHeight;
    footerTop = pageHeight - bandHeight - markRadius;
    axisTitleY = footerTop - bandHeight;
    axisNumbersY = axisTitleY - bandHeight;
    matrixBottom = axisNumbersY - gapWidth;
    rowY[1] = 2 * halfTop;
    const int32_t rowHeight = (matrixBottom - rowY[1]) / 5;
    // The loop starts from matrixBottom (rowY[6]) and sets rowY[1] again, so what the division by
    // 5 leaves over moves the top edge down and the five rows stay equal.
    for (int32_t i = 5; i >= 1; --i) rowY[i] = rowY[i + 1] - rowHeight;
    rowY[0] = rowY[1] - lineHeight;
    profileRight = report.MaximumX - gapWidth;
    // The list on the right is first given 27 times the width of "nnnnn", and the grid must fit in
    // what is left.
    const int32_t provisionalLeft = profileRight - 27 * nWidth5;
    colX[0] = screenTextWidth("nnnnnnnnn");
    // Cells take a sixth of the free width: five columns and one cell's width as the space before
    // the list. If the row height is smaller it wins, so cells are never wider than high, and the
    // list gains the room because profileLeft follows from colX[5].
    const int32_t cell = std::min(rowHeight, MulDiv(provisionalLeft - colX[0], 2, 12));
    for (int32_t i = 1; i <= 5; ++i) colX[i] = colX[i - 1] + cell;
    profileLeft = colX[5] + cell;
    // At least one slot is kept however small the grid. With a height of 1475 and lines of 32 this
    // gives 46 - 1 = 45 slots.
    slotLines = lineHeight > 0 ? std::max(1, (matrixBottom - rowY[1]) / lineHeight - 1) : 1;
    for (auto& column : slots) column.assign(static_cast<size_t>(slotLines), -1);
    slotY.assign(static_cast<size_t>(slotLines), 0);
    slotY[static_cast<size_t>(slotLines - 1)] = matrixBottom - lineHeight - lineHeight / 4;
    // Filled upwards from the last slot, which sits a line and a quarter above the grid's bottom;
    // with the numbers above, from 1655 up to 247.
    for (int32_t i = slotLines - 2; i >= 0; --i)
        slotY[static_cast<size_t>(i)] = slotY[static_cast<size_t>(i + 1)] - lineHeight;
    markerColor = 0;
    if (opts_.color) markerColor = AvoidLevelColor(0);
}

void MatrixReportForm::queryRecord(int32_t n, bool& include) {
    include = false;
    // Record 0 is the title page and record n stands for element n - 1. The title page is left out
    // when marking is on, because printRecord then prints a cover for each element itself.
    if (n == 0) {
        estimatedPages = 0;
        if ((report.PrintDestination == pdFile && gPptTemplateUsed) || classifiedProcessing) return;
        include = !opts_.title.empty();
        return;
    }
    const int32_t current = report.host().workspace.currentElementIndex;
    include = opts_.includeAll || n - 1 == current;
    if (include) element = report.host().workspace.elements.at(n - 1);
    if (element == nullptr) include = false;
}

char MatrixReportForm::levelOf(TItem& item, int32_t area) {
    // The cast relies on group 0 holding TTemplate items; the items of the other two groups must
    // not go down this path.
    if (groupIndex == 0)
        return ComputeTemplateLevel(*element, static_cast<TTemplate&>(item), false, area);
    return ComputeRiskLevel(*element, item, area);
}

// An item is plotted when the group's primary filter shows it, its level is high, medium or low,
// and its impact is below 7. Impact 6, shown as "-", still passes. Because of the level test,
// drawRiskSymbol always gets a level it can draw.
bool MatrixReportForm::qualifies(TItem& item) {
    const TRiskType& group = element->riskTypes[static_cast<size_t>(groupIndex)];
    if (!filterbits::Test(group.filterBits[fmPrimary], item.position)) return false;
    const char level = levelOf(item, opts_.impactType);
    if (level != kLevelHigh && level != kLevelMedium && level != kLevelLow) return false;
    return ItemImpact(item, opts_.impactType) < 7;
}

void MatrixReportForm::printRecord(int32_t n) {
    if (n == 0) {
        report.currentPageEntry() =
            "riskgrp=" + withoutAmpersands(gReportNames[rkRiskMatrix], false) + kPageAttrSep +
            "element=KORVA v4";
        PrintCoverPage(report, opts_, nullptr);
        return;
    }
    element = report.host().workspace.elements.at(n - 1);
    if (classifiedProcessing) {
        // While printingOn is false, pageHeader and pageFooter return at once, so the cover gets
        // no grid and no captions.
        printingOn = false;
        report.NewLine();
        PrintCoverPage(report, opts_, element);
        printingOn = true;
    }
    // A first pass over the groups estimates the page count, which pageFooter needs from the first
    // page on. With 45 slots, runs of 30, 100 and 0 items count as 3 + 0 + 2 - 1 = 4 pages. It is
    // only an estimate: a run of exactly 45 counts as two.
    estimatedPages = 0;
    for (groupIndex = 0; groupIndex < 3; ++groupIndex) {
        scanElement();
        estimatedPages += pageGroupCount;
        for (int32_t i = 0; i < pageGroupCount; ++i) {
            const CategoryPrintInfo& info = categoryInfo[static_cast<size_t>(i)];
            if (info.count == 0) --estimatedPages;
            estimatedPages += info.count / slotLines;
        }
    }
    for (groupIndex = 0; groupIndex < 3; ++groupIndex) {
        // The scan is repeated because categoryInfo and itemQualifies hold one group at a time and
        // the estimate left those of the last group.
        scanElement();
        for (int32_t i = 0; i < pageGroupCount; ++i) {
            const CategoryPrintInfo info = categoryInfo[static_cast<size_t>(i)];
            if (info.count > 0) printPage(info.first, info.last, info.categoryIndex);
            if (report.Canceled) break;
        }
        // A started page is closed while groupIndex still stands for its group; pageFooter picks
        // its label and items by that index.
        if (report.CurrentY > 0) report.FlushPage();
    }
    report.FlushPage();
    if (classifiedProcessing) {
        printingOn = false;
        TElement* current = element;
        PrintBackCoverPage(report, current);
        printingOn = true;
    }
    categoryInfo.clear();
    itemQualifies.clear();
}

// Splits the current group into runs and flags the items that qualify. Both tables are rebuilt on
// each call, itemQualifies with an unused entry 0 so that item positions index it directly. A
// group without categories yields no runs.
void MatrixReportForm::scanElement() {
    TRiskType& group = element->riskTypes[static_cast<size_t>(groupIndex)];
    const int32_t categoryCount = group.categoryCount;
    categoryInfo.assign(static_cast<size_t>(std::max(1, categoryCount)), {});
    itemQualifies.assign(static_cast<size_t>(group.itemCount) + 1, false);
    pageGroupCount = 1;
    if (categoryCount == 0) {
        pageGroupCount = 0;
        return;
    }
    const int32_t breakLevel = opts_.categoryBreakLevel;
    // Without category breaks one run spans the whole group; with them the first run starts empty,
    // its first item found during the scan.
    categoryInfo[0] = {0, 1, group.itemCount, 0};
    if (breakLevel > 0) categoryInfo[0] = {0, 0, group.itemCount, 1};
    size_t cur = 0;
    int32_t previousLevel = -1;
    for (int32_t j = 1; j <= categoryCount; ++j) {
        const TCategory* category = group.categories[j - 1].get();
        if (category == nullptr) continue;
        const int32_t level = category->depth;
        // A break level of 9 starts a run at each category. Otherwise a run starts at a category
        // above the break level that is no deeper than the one before it. With break level 3 and
        // depths 1, 2, 3, 3, 2, the fifth category starts a new run.
        if (breakLevel > 0 && (breakLevel == 9 || (previousLevel >= level && level < breakLevel))) {
            // A run without qualifying items is reused, not kept, so an empty run can only be the
            // last. It also keeps cur inside the table, as cur moves at most once per category and
            // not at the first.
            if (categoryInfo[cur].count > 0) ++cur;
            categoryInfo[cur].count = 0;
            categoryInfo[cur].first = 0;
            categoryInfo[cur].categoryIndex = j;
        }
        // Going deeper while still above the break level starts no run but moves the caption to
        // the deeper category: in the example above, the first run is captioned by category 2.
        if (breakLevel > 0 && (breakLevel == 9 || (previousLevel < level && level < breakLevel)))
            categoryInfo[cur].categoryIndex = j;
        if (category->itemCount > 0) {
            categoryInfo[cur].last = category->firstItem + category->itemCount - 1;
            for (int32_t k = category->firstItem; k <= categoryInfo[cur].last; ++k) {
                // Positions outside the group's items are skipped, as a category's range is not
                // taken on trust.
                if (k < 1 || k > group.itemCount) continue;
                TItem* item = group.items[k - 1].get();
                const bool ok = item != nullptr && qualifies(*item);
                itemQualifies[static_cast<size_t>(k)] = ok;
                if (ok) {
                    ++categoryInfo[cur].count;
                    if (categoryInfo[cur].first == 0) categoryInfo[cur].first = k;
                }
            }
        }
        previousLevel = level;
    }
    pageGroupCount = static_cast<int32_t>(cur) + 1;
}

void MatrixReportForm::printPage(int32_t first, int32_t last, int32_t categoryIndex) {
    if (report.CurrentY == 0) pageHeader();
    bool captionSet = false;
    TRiskType& group = element->riskTypes[static_cast<size_t>(groupIndex)];
    for (int32_t k = std::max(first, 1); k <= last; ++k) {
        if (k >= static_cast<int32_t>(itemQualifies.size()) ||
            !itemQualifies[static_cast<size_t>(k)])
            continue;
        // The list has no room for another line: setting CurrentY to the bottom makes NewLine
        // start a page. The caption must be looked up again because pageHeader clears it.
        if (report.CurrentY + report.LineHeight > matrixBottom) {
            report.CurrentY = report.MaximumY;
            report.NewLine();
            captionSet = false;
        }
        if (report.CurrentY == 0) pageHeader();
        if (opts_.categoryBreakLevel > 0 && !captionSet) {
            const TCategory* category = categoryIndex >= 1 && categoryIndex <= group.categoryCount
                                            ? group.categories[categoryIndex - 1].get()
                                            : nullptr;
            pageCategoryCaption = category != nullptr ? CategoryCaption(groupIndex, *category) : "";
            captionSet = true;
        }
        drawTemplate(k);
    }
    report.setBrushStyle(BrushStyle::Clear);
    report.setPenWidth(report.ScaleX(2));
    // Marks the page as full, so that the next run's first item starts a new page instead of
    // continuing under this run's caption.
    report.CurrentY = report.MaximumY;
}

// Empties the slots and counters and draws the fixed parts of a page: axis texts, coloured bands,
// grid, frames and the key above the list. It ends with CurrentY on the first list line, half a
// line below the grid's top.
void MatrixReportForm::pageHeader() {
    if (!printingOn || element == nullptr) return;
    for (auto& column : slots) std::fill(column.begin(), column.end(), -1);
    std::fill(std::begin(slotCount), std::end(slotCount), 0);
    pageCategoryCaption.clear();
    TRiskType& group = element->riskTypes[static_cast<size_t>(groupIndex)];
    const std::string& font = opts_.fontName;
    std::string impactName;
    ImpactAreaName(opts_.impactType, impactName);

    report.SetFont(font, true, false, titleFontSize);
    report.TextOutAt(0, rowY[0] - MulDiv(report.LineHeight, 5, 4), LofOccurrence);
    report.TextOutCenter((colX[2] + colX[3]) / 2, axisTitleY, "Impact (Cf)  -  " + impactName);
    report.TextOutCenter((profileLeft + profileRight) / 2, axisTitleY, "Impact/Risk Profile");

    report.SetFont(font, true, false, markRadius);
    // Rows are numbered downwards from 5 to 1, so the most likely items are at the top.
    for (int32_t i = 1; i <= 5; ++i)
        report.TextOutCenter(colX[0] / 4, rowY[i] - 20 + (rowY[2] - rowY[1]) / 2,
                             std::to_string(6 - i));
    const int32_t d = MulDiv(report.LineHeight, 2, 5);
    rptDrawDownArrow(0, rowY[1] - d, colX[0] / 2, rowY[1] + d);
    for (int32_t i = 1; i <= 5; ++i)
        report.TextOutCenter(colX[i] - (colX[1] - colX[0]) / 2, axisNumbersY, std::to_string(i));

    report.SetFont(font, false, false, markRadius);
    report.setPen(0, report.pen().width, PenStyle::Clear);
    report.setBrush(report.brush().color, BrushStyle::Solid);
    // The thresholds of group 0 count in twentieths of the grid's height, those of the other
    // groups in fifths, one per row.
    const int32_t denominator = groupIndex == 0 ? 20 : 5;
    const bool colour = opts_.color;
    // Each column is painted from the top as high, medium and low bands, with top carrying the
    // edge reached so far. With a denominator of 5, medium up to 3 and low up to 1, the high band
    // covers rows 5 and 4, medium rows 3 and 2, and low row 1. Each band runs 3 units past its
    // lower edge and the next paints over the excess, so rounding leaves no gap.
    for (int32_t i = 1; i <= 5; ++i) {
        const int32_t med = group.maxLvlMed[static_cast<size_t>(i - 1)];
        const int32_t low = group.maxLvlLow[static_cast<size_t>(i - 1)];
        const int32_t height = matrixBottom - rowY[1];
        int32_t top = rowY[1];
        report.setBrush(colour ? hiColor : 0x999999);
        if (med < denominator && low < denominator) {
            int32_t n = std::max(med, low);
            // With neither threshold set, the high band fills the whole column, and negative
            // values cannot carry it past the bottom.
            if (med < 1 && low < 1) n = 0;
            const int32_t y = matrixBottom - MulDiv(height, n, denominator);
            rptRectangle(colX[i - 1], top, colX[i] + 3, y + 3);
            top = y;
        }
        report.setBrush(colour ? medColor : 0xCCCCCC);
        if (med > 0) {
            const int32_t n = low < 1 ? 0 : low;
            const int32_t y = matrixBottom - MulDiv(height, n, denominator);
            rptRectangle(colX[i - 1], top, colX[i] + 3, y + 3);
            top = y;
        }
        report.setBrush(colour ? lowColor : 0xFFFFFF);
        if (low > 0) rptRectangle(colX[i - 1], top, colX[i] + 3, matrixBottom + 3);
    }

    report.setPen(0x808080, report.ScaleX(2), PenStyle::Solid);
    for (int32_t i = 1; i <= 4; ++i)
        report.DrawLine(colX[i], rowY[1] + 1, colX[i], matrixBottom - 1);
    for (int32_t i = 2; i <= 5; ++i) report.DrawLine(colX[0] + 1, rowY[i], colX[5] + 1, rowY[i]);

    report.setPen(0, report.ScaleX(5), PenStyle::Solid);
    // The frames need a clear brush, or they would cover the bands just painted.
    report.setBrushStyle(BrushStyle::Clear);
    rptRectangle(colX[0], rowY[1], colX[5] + 3, matrixBottom + 3);
    rptRectangle(profileLeft, rowY[1], profileRight, matrixBottom + 3);
    report.setPenWidth(report.ScaleX(2));

    report.SetFont(font, false, false, MulDiv(markRadius, 7, 10));
    const int32_t step = MulDiv(report.LineHeight, 8, 10);
    const int32_t drop = MulDiv(report.LineHeight, 9, 20);
    int32_t x = profileLeft + 2 * boxWidth + titleFontSize;
    int32_t y = rowY[1] - report.LineHeight;
    // Writes an area's name and draws a line from it down to the list, near the middle of that
    // area's rating box: at 8 points the line is 72 units right of profileLeft and the first box's
    // middle 73.
    const auto keyLine = [&](int32_t area) {
        std::string name;
        ImpactAreaName(area, name);
        report.TextOutAt(x + titleFontSize, y, name);
        report.DrawLine(x + markRadius, y + drop, x, y + drop);
        report.DrawLine(x, y + drop, x, rowY[1]);
    };
    // Impact type 5 shows the four areas side by side. Each name stands one step lower and one box
    // further right than the last, which keeps the lines from crossing.
    if (opts_.impactType == 5) {
        y -= 3 * step;
        for (int32_t a = 1; a <= 4; ++a) {
            keyLine(a);
            y += step;
            x += boxWidth;
        }
    } else {
        keyLine(opts_.impactType);
    }

    report.setPenStyle(PenStyle::Clear);
    report.SetFont(font, reportBold(opts_), reportItalic(opts_), opts_.workFontSizeReal);
    report.CurrentY = rowY[1] + halfLine;
    highestMark = 0;
}

// Plots one item: picks the column and height of its marker, reserves a slot for its id, draws the
// marker and then the item's line in the list. The id itself waits for pageFooter, where the slots
// of the page are known.
void MatrixReportForm::drawTemplate(int32_t k) {
    TRiskType& group = element->riskTypes[static_cast<size_t>(groupIndex)];
    TItem& item = *group.items[k - 1];
    if ((element->flags & kElementFlagClassified) != 0) {
        const int32_t m = FindSecMarkIndex(*element, item.classified);
        // A smaller index ranks higher, and 0 means no marking and must not replace one already
        // found.
        if (m > 0 && (m < highestMark || highestMark == 0)) highestMark = m;
    }
    report.setTextColor(0);
    // Impacts 1 to 5 become columns 0 to 4. Both 0 (not rated) and 6 land in the last column.
    int32_t c = ItemImpact(item, opts_.impactType) - 1;
    if (c < 0) c = 4;
    c = std::min(c, 4);
    const int32_t H = matrixBottom - rowY[1];
    int32_t y = 0;
    if (groupIndex == 0) {
        const auto& t = static_cast<const TTemplate&>(item);
        // The lower the share of the score reached, the higher the marker: a ratio of 0 puts it 5%
        // below the grid's top and a ratio of 1 at 95%. A zero weightTotal counts as ratio 0,
        // which also avoids the division.
        const double ratio = t.weightTotal > 0 ? double(t.scoreTotal) / t.weightTotal : 0.0;
        const int32_t r = static_cast<int32_t>(std::lround(ratio * 90.0));
        y = rowY[1] + MulDiv(H, r, 100) + MulDiv(H, 1, 20);
    } else {
        int32_t l = item.probability;
        // A probability outside 1 to 5 is plotted as 5. The marker sits in the middle of its row:
        // 5 gives a tenth of the height from the top, 1 gives nine tenths.
        if (l < 1 || l > 5) l = 5;
        y = rowY[1] + MulDiv(H, 11 - 2 * l, 10);
    }
    const int32_t W = colX[5] - colX[0];
    // The middle of the column less a twentieth of the grid's width, that is a quarter of the way
    // into the column, which leaves the rest for the ids.
    const int32_t x = colX[0] + MulDiv(W, 2 * c + 1, 10) - W / 20;

    const int32_t lineHeight = report.LineHeight;
    auto& column = slots[c];
    // With no free slot left in this column the item moves to a new page; pageHeader empties the
    // slots, so the search below always finds one.
    if (slotCount[c] == slotLines) {
        report.CurrentY = report.MaximumY;
        report.NewLine();
        pageHeader();
    }
    // The slot nearest to the marker's height. With the grid's top at 220, lines of 32 and y = 958
    // it is (958 - 220 - 32 - 16) / 32 = 21.
    const int32_t g0 =
        lineHeight > 0
            ? std::clamp((y - rowY[1] - lineHeight - halfLine) / lineHeight, 0, slotLines - 1)
            : 0;
    int32_t slot = g0;
    // Tries slots at growing distance, below first: 21, 22, 20, 23, 19 and so on. Past either end
    // the clamp just repeats the end slot, and the loop is long enough to reach all the others.
    for (int32_t d = 0; d <= 2 * slotLines; ++d) {
        const int32_t offset = (d + 1) / 2 * (d % 2 == 1 ? 1 : -1);
        const int32_t candidate = std::clamp(g0 + offset, 0, slotLines - 1);
        if (column[static_cast<size_t>(candidate)] < 0) {
            slot = candidate;
            break;
        }
    }
    ++slotCount[c];
    // Packed with y on top so that comparing two entries orders them by marker height and then by
    // item. This holds for item positions up to 65535 and y below 32768.
    column[static_cast<size_t>(slot)] = (y << 16) + k;

    const char level = levelOf(item, opts_.impactType);
    // drawRiskSymbol leaves the pen clear, so the marker drawn next has no outline; the pen is
    // made solid again for the boxes.
    drawRiskSymbol(profileLeft + gapWidth, report.CurrentY, level);
    report.setBrush(markerColor);
    rptEllipse(x - markRadius, y - markRadius, x + markRadius, y + markRadius);

    report.setPen(0, report.ScaleX(1), PenStyle::Solid);
    int32_t bx = profileLeft + gapWidth + boxWidth + titleFontSize;
    const int32_t boxBottom = report.CurrentY + lineHeight + 2;
    TColor fill = report.brush().color;
    TColor text = report.textColor();
    for (int32_t a = 1; a <= 4; ++a) {
        if (opts_.impactType != a && opts_.impactType != 5) continue;
        const char areaLevel = levelOf(item, a);
        if (areaLevel == kLevelHigh || areaLevel == kLevelMedium || areaLevel == kLevelLow ||
            areaLevel == kLevelNotApplicable) {
            fill = LevelColor(areaLevel, opts_.color, fill);
            text = LevelTextColor(areaLevel, opts_.color, text);
        }
        report.setBrush(fill);
        report.setTextColor(text);
        rptRectangle(bx - boxInset, report.CurrentY, bx - boxInset + boxWidth + 2, boxBottom);
        report.setBrushStyle(BrushStyle::Clear);
        const int32_t rating = ItemImpact(item, a);
        if (rating >= 0 && rating <= 6) {
            // The rating indexes the string: 0 gives "?", 1 to 5 the digit and 6 a dash. The range
            // test above keeps the index inside it.
            report.TextOutCenter(bx - boxInset + boxWidth / 2 + 1, report.CurrentY,
                                 std::string(1, "?12345-"[rating]));
        } else {
            report.TextOutCenter(bx + 3, report.CurrentY, "?");
        }
        bx += boxWidth;
    }
    bx += boxInset;
    report.setTextColor(0);
    // The limit is in device pixels, the unit textWidth measures in, with one "n" kept free before
    // the frame.
    const int32_t width = report.ScaleX(profileRight - bx) - report.textWidth("n");
    std::string title = FormatItemTitle(item, displayIncludeCatIds);
    EllipsizeText([this](std::string_view t) { return report.textWidth(t); }, title, width);
    report.TextOutAt(bx, report.CurrentY, title);
    report.CurrentY += lineHeight;
}

void MatrixReportForm::drawRiskSymbol(int32_t x, int32_t y, char level) {
    const bool colour = opts_.color;
    TColor brush = 0;
    if (level == kLevelHigh) {
        brush = colour ? hiColor : 0x999999;
    } else if (level == kLevelMedium) {
        brush = colour ? medColor : 0xCCCCCC;
    } else if (level == kLevelLow) {
        brush = colour ? lowColor : 0xFFFFFF;
    } else {
        return;
    }
    report.setPen(0, report.ScaleX(4), PenStyle::Solid);
    report.setBrush(brush);
    const int32_t line = report.ScaleY(report.LineHeight);
    // The size is cut to a multiple of 10 and the rest split around it: a line of 134 pixels gives
    // a symbol of 130, set in by 2.
    const int32_t s = (line / 10) * 10;
    const int32_t o = (line - s) / 2;
    report.levelSymbol(level, report.ScaleX(x) + o, report.ScaleY(y) + o, s);
    report.setPenStyle(PenStyle::Clear);
}

void MatrixReportForm::rptDrawDownArrow(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t L = report.ScaleX(x1);
    int32_t R = report.ScaleX(x2);
    // Makes the width even, so that the tip at (L + R) / 2 falls exactly in the middle.
    if ((L % 2) != (R % 2)) ++R;
    const int32_t T = report.ScaleY(y1);
    const int32_t B = report.ScaleY(y2);
    const int32_t m = (L + R) / 2;
    const int32_t q = std::max(1, (R - L) / 4);
    const int32_t S = T + MulDiv(B - T, 3, 8);
    const BrushSpec savedBrush = report.brush();
    const PenStyle savedPen = report.pen().style;
    report.setBrush(0, BrushStyle::Solid);
    report.setPenStyle(PenStyle::Clear);
    // A style starting with T or t gives a plain triangle; anything else, the empty string
    // included, gives a shaft whose head starts three eighths of the way down.
    if (!reportArrowStyle.empty() && (reportArrowStyle[0] == 'T' || reportArrowStyle[0] == 't')) {
        report.polygon({L, T, R, T, m, B});
    } else {
        report.polygon({L + q, T, R - q, T, R - q, S, R, S, m, B, L, S, L + q, S});
    }
    report.setBrush(savedBrush.color, savedBrush.style);
    report.setPenStyle(savedPen);
}

void MatrixReportForm::pageFooter() {
    if (!printingOn || element == nullptr) return;
    report.SetFont(opts_.fontName, true, false, titleFontSize);
    std::string caption;
    std::string subcaption;
    splitPageCaption(opts_.categoryBreakLevel > 0 ? altPageCaption : RiskMatrixPageCaption, caption,
                     subcaption);
    const std::string* labels[] = {&process_risk, &product_risk, &problem};
    std::string impactName;
    ImpactAreaName(opts_.impactType, impactName);
    std::string attributes = "riskgrp=" + Pluralize(*labels[groupIndex]) + kPageAttrSep +
                             "element=" + element->name + kPageAttrSep + "impact=" + impactName +
                             kPageAttrSep + "category=" + pageCategoryCaption + kPageAttrSep +
                             "riskid=" + kPageAttrSep + "title=" + opts_.title;
    // The captions are expanded before they are added to the attributes, so the page entry records
    // the expanded texts.
    ExpandDateMacros(caption, attributes);
    ExpandDateMacros(subcaption, attributes);
    attributes += std::string(1, kPageAttrSep) + "caption=" + caption + kPageAttrSep +
                  "subcaption=" + subcaption;
    if (gIncludePageHeaders) {
        const int32_t top = classifiedProcessing ? 110 : 20;
        report.TextOutCenter(report.MaximumX / 2, top, caption);
        report.SetFont(opts_.fontName, true, false, markRadius);
        if (!subcaption.empty())
            report.TextOutCenter(report.MaximumX / 2, top + MulDiv(report.LineHeight, 5, 3),
                                 subcaption);
    }
    report.currentPageEntry() = attributes;
    finishPageMarking(report, element, highestMark);

    report.SetFont(opts_.fontName, reportBold(opts_), reportItalic(opts_), opts_.workFontSizeReal);
    report.setTextColor(markerColor);
    TRiskType& group = element->riskTypes[static_cast<size_t>(groupIndex)];
    const int32_t W = colX[5] - colX[0];
    const int32_t lineHeight = report.LineHeight;
    for (int32_t c = 0; c < 5; ++c) {
        auto& column = slots[c];
        const auto used = [&](int32_t s) {
            return s >= 0 && s < slotLines && column[static_cast<size_t>(s)] >= 0;
        };
        // Sorts neighbouring used slots by marker height, so that their lines do not cross and ids
        // of equally high markers stand together. A free slot is not moved and separates the
        // groups on either side of it.
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (int32_t s = 0; s + 1 < slotLines; ++s) {
                if (used(s) && used(s + 1) &&
                    column[static_cast<size_t>(s)] > column[static_cast<size_t>(s + 1)]) {
                    std::swap(column[static_cast<size_t>(s)], column[static_cast<size_t>(s + 1)]);
                    swapped = true;
                }
            }
        }
        report.setPenStyle(PenStyle::Solid);
        // The same quarter-column position at which drawTemplate put the markers; the two formulas
        // must stay in step.
        const int32_t lx = colX[0] + MulDiv(W, 4 * c + 1, 20);
        int32_t runTop = 0;
        for (int32_t s = 0; s < slotLines; ++s) {
            if (!used(s)) continue;
            const int32_t value = column[static_cast<size_t>(s)];
            const int32_t itemIndex = value & 0xFFFF;
            const int32_t markerY = value >> 16;
            const auto markerOf = [&](int32_t t) { return column[static_cast<size_t>(t)] >> 16; };
            std::string text;
            if (itemIndex >= 1 && itemIndex <= group.itemCount && group.items[itemIndex - 1])
                text = FormatRiskId(*group.items[itemIndex - 1]);
            if (classifiedProcessing) {
                const size_t blank = text.find(' ');
                if (blank != std::string::npos) text.erase(0, blank + 1);
            }
            const int32_t sy = slotY[static_cast<size_t>(s)];
            report.TextOutAt(lx + boxWidth, sy, text);
            // A run is a stretch of adjacent slots whose markers have the same height. It starts
            // where the slot before is free or belongs to another height, and at its last slot one
            // bracket is drawn around all its ids.
            if (!used(s - 1) || markerOf(s - 1) != markerY) runTop = sy;
            if (!used(s + 1) || markerOf(s + 1) != markerY) {
                const int32_t runBottom = sy + lineHeight;
                report.setPenColor(report.textColor());
                report.DrawLine(lx + boxWidth, runTop, lx + gapWidth, runTop + eighthLine);
                report.DrawLine(lx + gapWidth, runTop + eighthLine, lx + gapWidth,
                                runBottom - eighthLine);
                report.DrawLine(lx + gapWidth, runBottom - eighthLine, lx + boxWidth, runBottom);
                const int32_t mid = (runTop + runBottom) / 2;
                // Follows the straight line from the bracket's middle towards the marker's centre
                // but stops short of it. At 8 points it covers 12 of the 20 units, ending 8 from
                // the centre and so within the marker's radius of 10.
                report.DrawLine(lx + gapWidth - titleFontSize,
                                mid - MulDiv(mid - markerY, titleFontSize, gapWidth), lx + gapWidth,
                                mid);
            }
        }
    }

    report.setTextColor(0);
    report.SetFont(opts_.fontName, false, false, 10);
    const int32_t y = pageHeight - (classifiedProcessing ? 90 : 40);
    // The estimate decides what is shown: a number only when more than one page is expected, the
    // date as soon as there is one.
    if (estimatedPages > 1 && gIncludePageNumbers)
        report.TextOutAt(0, y, "Page:  " + std::to_string(report.PageNumber));
    if (estimatedPages > 0 && gIncludePrintDate)
        report.TextOutRight(report.MaximumX, y,
                            "Printed:  " + JulianToDayMonthText(TodayJulian(), true) + "  ");
}

} // namespace

// The callbacks capture the form, which lives until run returns. The options come back changed:
// fontSize in tenths of a point and, when something was printed, fileName set to the exported
// file.
void PrintMatrixReport(ReportHost& host, TPrintDestination destination, TReportOpts& opts,
                       bool& printed) {
    MatrixReportForm form(host, opts);
    form.run(destination, printed);
}

} // namespace korva
