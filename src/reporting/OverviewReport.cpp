/*
 * Prints an indented tree of elements, groups, categories and items as coloured boxes, the first
 * three kinds with a stacked bar of level counts. The run prepares page geometry and options,
 * fetches a flat row list from the workspace and hands the report engine callbacks that do the
 * drawing. For a record, the query step loads the current row, two rows of look-ahead and the
 * element, category or item they point to, and the print step then draws from that state. Group,
 * category and item rows must arrive in tree order, because spans and the text column set by one
 * row are reused by the rows under it. Page header and footer share the same state and stay silent
 * while cover pages are printed.
 */
#include "reporting/OverviewReport.h"

#include <algorithm>
#include <string>

#include "filtering/FilterBits.h"
#include "filtering/FilterItemTests.h"
#include "model/ItemCaptions.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/NumUtils.h"
#include "reporting/CoverPages.h"
#include "reporting/ReportParts.h"

namespace korva {

namespace {

// Row fills that adjustAndSetColor finds in its table only if a configured level colour happens to
// equal them. Without a match, colour output keeps the fill with text colour 0, and monochrome
// output turns the row white.
constexpr TColor kElementRowColor = 0x00FFB088;
constexpr TColor kMasterRowColor = 0x0066AAFF;
constexpr TColor kTreeLineColor = 0x808080;
// Doubles as the mark for a page with no rows yet: pageHeader sets CurrentY to it, pageBreak and
// printRecord compare against it, and the row methods move down from it when a subcaption needs
// room.
constexpr int32_t kPageTop = 200;

// What building rows writes into the open elements, kept to be put back afterwards.
class DisplayMarksGuard {
public:
    explicit DisplayMarksGuard(const OpenElements& elements) : elements_(elements) {
        for (TElement* element : elements) {
            Saved saved;
            saved.element = element;
            if (saved.element == nullptr) continue;
            const TElement& e = *saved.element;
            saved.firstRow = e.firstRow;
            saved.rowCount = e.rowCount;
            saved.highestClass = e.highestClass;
            saved.classState = e.classState;
            saved.classBanner = e.classBanner;
            // Of a category's counts just the third set is saved with the flags; the bars of this
            // report read the first set, which is not restored here.
            for (size_t g = 0; g < 3; ++g) {
                const TRiskType& group = e.riskTypes[g];
                saved.shownDepth[g] = group.shownDepth;
                for (int32_t c = 0; c < kMaxCategories; ++c) {
                    TCategory* category = group.categories.Get(c);
                    if (category == nullptr) continue;
                    saved.categories.push_back(
                        {category, category->displayFlags, category->counts[2]});
                }
            }
            saved_.push_back(std::move(saved));
        }
    }
    ~DisplayMarksGuard() {
        for (Saved& saved : saved_) {
            // Only elements still open are written back.
            if (elements_.indexOf(saved.element) < 0) continue;
            TElement& e = *saved.element;
            e.firstRow = saved.firstRow;
            e.rowCount = saved.rowCount;
            e.highestClass = saved.highestClass;
            e.classState = saved.classState;
            e.classBanner = saved.classBanner;
            for (size_t g = 0; g < 3; ++g) e.riskTypes[g].shownDepth = saved.shownDepth[g];
            for (const SavedCategory& c : saved.categories) {
                c.category->displayFlags = c.flags;
                c.category->counts[2] = c.rowCounts;
            }
        }
    }
    // A copy would write the saved marks back a second time when it is destroyed, over whatever
    // had changed in between.
    DisplayMarksGuard(const DisplayMarksGuard&) = delete;
    DisplayMarksGuard& operator=(const DisplayMarksGuard&) = delete;

private:
    struct SavedCategory {
        TCategory* category;
        uint8_t flags;
        LevelCounts rowCounts;
    };
    struct Saved {
        TElement* element = nullptr;
        uint16_t firstRow = 0, rowCount = 0;
        int32_t highestClass = 0;
        uint8_t classState = 0;
        std::string classBanner;
        std::array<uint16_t, 3> shownDepth{};
        std::vector<SavedCategory> categories;
    };
    OpenElements elements_;
    std::vector<Saved> saved_;
};

class OverviewReportForm {
public:
    OverviewReportForm(ReportHost& host, TReportOpts& opts) : report(host), opts_(opts) {}

    void run(TPrintDestination destination, bool& printed);

    TWmfReport report;

private:
    // Scales a length with the font. It relies on run() having turned fontSize into tenths of a
    // point: 10 points are stored as 100, so U(3) is 3, and at 20 points it is 6.
    int32_t U(int32_t k) const { return MulDiv(opts_.fontSize, k, 100); }
    void reportFont() {
        report.SetFont(opts_.fontName, reportBold(opts_), reportItalic(opts_),
                       opts_.workFontSizeReal);
    }
    // Both measuring helpers use the font selected at that moment, so select the font before
    // calling them.
    int32_t lineHeightNow() { return report.UnscaleX(report.textHeight("Mg")); }
    int32_t textWidthNow(std::string_view text) { return report.UnscaleX(report.textWidth(text)); }
    void calculateMeasuringUnits();
    void queryRecord(int32_t r, bool& include);
    void printRecord(int32_t r);
    void pageBreak();
    void drawElement(int32_t group);
    void drawCategory(int32_t group);
    void drawRiskItem();
    void drawVerticalLines();
    void drawSummary(int32_t left, int32_t top, int32_t right, int32_t bottom,
                     const LevelCounts& counts);
    struct Box {
        int32_t left, top, right, bottom;
    };
    Box boxOf(int32_t span) const;
    Box drawBox(int32_t span, TColor fill);
    void adjustAndSetColor(TColor& text, TColor& fill) const;
    std::string truncateText(std::string text, int32_t width);
    void pageHeader();
    void pageFooter();
    const TCategory* categoryAt(int32_t group, int32_t index) const;
    // The category's parent within its group; 0 for a top-level category or a broken link.
    int32_t parentOf(int32_t group, int32_t index) const;

    TReportOpts& opts_;
    std::vector<OverviewRow> rows_;
    std::string caption_, subcaption_;
    // A three-row window set by queryRecord. Kind 99 stands for a position outside the row list.
    OverviewRow currentCell, nextCell, afterNextCell;
    // Group of the current row, or -1 when the element is shown without any group; pageHeader then
    // titles the page with the report's own name.
    int32_t groupIndex = 0;
    int32_t currentCategory = 0;
    TElement* element = nullptr;
    const TCategory* category = nullptr;
    const TItem* item = nullptr;
    // True when no sibling follows the current row, so that its vertical connector stops at the
    // middle of the row.
    bool lastChild = false;
    bool contentDrawn = false;
    // Box widths set by drawElement for the rows below it. The category and item widths change
    // only when a group is drawn.
    int32_t elementSpan = 0, categorySpan = 0, itemSpan = 0, groupSpan = 0;
    // Left text column of the current row. drawCategory leaves its column here and drawRiskItem
    // indents from it, so resetting it between the two would misplace the items.
    int32_t textX = 0;
    int32_t textHeight = 0, halfLine = 0, quarterLine = 0, penWidth = 0, lineOffset = 0, indent = 0;
    int32_t elementBarWidth = 0, elementBarHeight = 0, groupBarWidth = 0, groupBarHeight = 0,
            categoryBarWidth = 0, categoryBarHeight = 0;
    TElement* lastElement = nullptr;
    bool printingOn = true;
    // Smallest positive security mark index met among the items of the page, 0 for none yet.
    // pageHeader clears it and pageFooter passes it on.
    int32_t highestMark = 0;
    bool keyDrawn = false;
    int32_t footerOffset = 150;
    int32_t firstContentPage = 1;
    int32_t lastElementIndex = -1;
};

void OverviewReportForm::run(TPrintDestination destination, bool& printed) {
    PrinterGeometry g;
    if (!report.host().printerGeometry(reportOrientation(opts_), g))
        g = fallbackPrinterGeometry(reportOrientation(opts_));
    // Margins are raised to at least half an inch on all four sides; at 600 dpi that is 300 dots.
    g.offsetX = std::max(g.offsetX, g.dpiX / 2);
    g.rightMargin = std::max(g.rightMargin, g.dpiX / 2);
    g.offsetY = std::max(g.offsetY, g.dpiY / 2);
    g.bottomMargin = std::max(g.bottomMargin, g.dpiY / 2);
    BuildDateMacros();
    printingOn = true;
    lastElement = nullptr;
    // The size in points must be taken before fontSize is rescaled below; zero falls back to 10
    // points.
    opts_.workFontSize = opts_.fontSize != 0 ? opts_.fontSize : 10;
    gIncludePageHeaders = true;
    gIncludePrintDate = true;
    gIncludePageNumbers = true;
    gIncludeSecurityMarkings = true;
    keyDrawn = false;
    // Distance of the colour key below MaximumY. At 150 it shares the line of the page number, at
    // 70 it has a line of its own, and pageFooter decides on that basis whether both can be
    // printed.
    footerOffset = classifiedProcessing ? 70 : 150;
    lastElementIndex = -1;

    const std::string& name = gReportNames[rkOverview];
    report.ReportName = withoutAmpersands(name, false);
    report.FileName = withoutAmpersands(name, true);
    report.AllowCancel = false;
    report.RegistryRoot = programSettingsKey();
    report.PrintDestination = destination;
    report.ExportFileName = opts_.fileName;
    report.Orientation = reportOrientation(opts_);
    report.IndividualObjects = opts_.individualObjects && destination == pdFile;
    // Printable size in tenths of an inch, then converted to tenths of a millimetre. A width of
    // 5100 dots at 600 dpi with 300-dot margins leaves 4500 dots, so w is 75 and MaximumX is 1905.
    // The 210 taken off the height leaves room for the footer, which is drawn below MaximumY.
    const int32_t w = (g.pageWidth - g.offsetX - g.rightMargin) * 10 / g.dpiX;
    const int32_t h = (g.pageHeight - g.offsetY - g.bottomMargin) * 10 / g.dpiY;
    report.MaximumY = MulDiv(254, h, 10) - 210;
    report.MaximumX = MulDiv(254, w, 10);
    opts_.workFontSizeReal = opts_.workFontSize;
    // From here on fontSize is in tenths of a point, as U() expects, while workFontSizeReal stays
    // in points for SetFont.
    opts_.fontSize = static_cast<int32_t>(opts_.workFontSizeReal * 10.0);

    // Building the report's rows rewrites display marks the main display shares; they are put
    // back when the guard ends, however the run ends.
    DisplayMarksGuard guard(report.host().workspace.elements);
    const ReportWorkspace& workspace = report.host().workspace;
    if (workspace.overviewRows) {
        if (opts_.includeAll) {
            rows_ = workspace.overviewRows(-1, opts_.expandAll, 0xFF);
        } else {
            // One bit per displayed group from the top down: group 0 is 0x80, group 1 is 0x40,
            // group 2 is 0x20, so groups 0 and 2 together give 0xA0.
            uint8_t groups = 0;
            for (int32_t group = 0; group < 3; ++group) {
                if (groupDisplayedInSettings(group)) groups |= static_cast<uint8_t>(0x80 >> group);
            }
            rows_ =
                workspace.overviewRows(workspace.currentElementIndex + 1, opts_.expandAll, groups);
        }
    }
    // One less than the number of rows, and never negative: 12 rows give 11, and both one row and
    // no rows give 0. A position past the list is answered by queryRecord with kind 99.
    report.RecordCount = std::max<int32_t>(static_cast<int32_t>(rows_.size()) - 1, 0);
    report.OnPrintPageHeader = [this](TWmfReport&) { pageHeader(); };
    report.OnQueryRecord = [this](TWmfReport&, int32_t r, bool& include) {
        queryRecord(r, include);
    };
    report.OnPrintRecord = [this](TWmfReport&, int32_t r) { printRecord(r); };
    report.OnPrintPageFooter = [this](TWmfReport&) { pageFooter(); };
    report.Execute("title=" + opts_.title + kPageAttrSep + "reportstyle=" + report.ReportName);
    // The flag is only ever raised here, so the caller has to clear it beforehand. The file name
    // goes back into the options because the report object may hold a different one after the run.
    if (report.Printed()) {
        printed = true;
        opts_.fileName = report.ExportFileName;
    }
}

// Derives all row measures from the body font, which therefore has to be selected first.
// queryRecord calls it when the element changes, which also undoes any narrowing of
// categoryBarWidth by drawCategory.
void OverviewReportForm::calculateMeasuringUnits() {
    reportFont();
    textHeight = lineHeightNow();
    report.LineHeight = textHeight;
    halfLine = textHeight / 2;
    quarterLine = textHeight / 4;
    penWidth = U(3);
    indent = textWidthNow("MM");
    // Half an M less half the pen width, so a connector is centred under the first letter of a
    // row: an M of 40 and a pen of 3 give 19.
    lineOffset = textWidthNow("M") / 2 - U(3) / 2;
    // Inner height of a row box, from which the bar heights are taken. With a text height of 40
    // and U(3) at 3 it is 40 + 20 - 6 = 54, giving bars of 41, 27 and 24 for element, group and
    // category.
    const int32_t n = textHeight + halfLine - 2 * U(3);
    elementBarWidth = MulDiv(report.MaximumX - 50, 65, 100);
    elementBarHeight = MulDiv(n, 75, 100);
    groupBarWidth = MulDiv(report.MaximumX - 50, 50, 100);
    groupBarHeight = MulDiv(n, 50, 100);
    categoryBarWidth = textWidthNow("MMMMMMMMMM");
    categoryBarHeight = MulDiv(n, 45, 100);
    textX = 0;
}

// Category indexes are one-based, so index 1 reads slot 0 and index 0 means no category. Lookup is
// in the element queryRecord selected last; a bad group or index gives null.
const TCategory* OverviewReportForm::categoryAt(int32_t group, int32_t index) const {
    if (element == nullptr || group < 0 || group > 2) return nullptr;
    const TRiskType& g = element->riskTypes[static_cast<size_t>(group)];
    if (index < 1 || index > std::min<int32_t>(g.categoryCount, kMaxCategories)) return nullptr;
    return g.categories.Get(index - 1);
}

// A category that names itself or a missing category as parent counts as top level. Longer cycles
// are not detected here, so loops that climb by this method need their own step limit.
int32_t OverviewReportForm::parentOf(int32_t group, int32_t index) const {
    const TCategory* c = categoryAt(group, index);
    if (c == nullptr || c->parentIndex == index || categoryAt(group, c->parentIndex) == nullptr)
        return 0;
    return c->parentIndex;
}

// Loads everything printRecord and the page callbacks need for record r, and excludes the record
// when its element, category or item cannot be found.
void OverviewReportForm::queryRecord(int32_t r, bool& include) {
    include = true;
    const auto cellAt = [this](int32_t at) {
        OverviewRow end;
        end.kind = 99;
        return at >= 0 && at < static_cast<int32_t>(rows_.size()) ? rows_[static_cast<size_t>(at)]
                                                                  : end;
    };
    currentCell = cellAt(r);
    // Once a position lies past the end, the ones after it are taken as the end too.
    nextCell = currentCell.kind == 99 ? currentCell : cellAt(r + 1);
    afterNextCell = nextCell.kind == 99 ? nextCell : cellAt(r + 2);
    element = report.host().workspace.elements.at(currentCell.elementIndex);
    if (element == nullptr) {
        include = false;
        return;
    }
    groupIndex = currentCell.group;
    if (currentCell.kind == 3) {
        currentCategory = currentCell.value;
        category = categoryAt(groupIndex, currentCategory);
        if (category == nullptr) include = false;
    } else if (currentCell.kind >= 41 && currentCell.kind <= 43) {
        const TRiskType& g = element->riskTypes[static_cast<size_t>(groupIndex % 3)];
        // Item values are one-based like category indexes, and are checked against both the stored
        // count and the fixed capacity before the slot is read.
        item =
            currentCell.value >= 1 && currentCell.value <= std::min<int32_t>(g.itemCount, kMaxItems)
                ? g.items.Get(currentCell.value - 1)
                : nullptr;
        if (item == nullptr) include = false;
    }
    if (currentCell.kind == 3 && category != nullptr) {
        lastChild = (category->displayFlags & kCategoryLastShownChild) != 0;
    } else if (item != nullptr && currentCell.kind >= 41 && currentCell.kind <= 43) {
        // An item is the last child unless another item follows or the next row is a subcategory
        // of its own category. With the item in category 4, a following category whose parent is 4
        // keeps the line going; a following top-level category ends it.
        const bool nextItem = nextCell.kind >= 41 && nextCell.kind <= 43;
        const bool nextChild =
            nextCell.kind == 3 && parentOf(nextCell.group, nextCell.value) == item->catIndex;
        lastChild = !(nextItem || nextChild);
    }
    // Content starts on page 2 when a title cover comes first. The header and footer use this to
    // leave the cover alone.
    if (r == 0) {
        firstContentPage = 1;
        if (!opts_.title.empty() && !(report.PrintDestination == pdFile && gPptTemplateUsed) &&
            !classifiedProcessing)
            firstContentPage = 2;
    }
    if (currentCell.elementIndex != lastElementIndex) {
        // On the first row of a new element the group is taken two rows ahead, since the element
        // row itself does not settle it. If that position is another element or the end, there is
        // no group and -1 is used.
        groupIndex = afterNextCell.kind == 1 || afterNextCell.kind == 99 ? -1 : afterNextCell.group;
        calculateMeasuringUnits();
        lastElementIndex = currentCell.elementIndex;
    }
}

void OverviewReportForm::pageBreak() {
    // Does nothing before the first row is drawn or while the page is still at its top, which
    // avoids an empty page. Otherwise CurrentY is put at the limit so that NewLine has to start a
    // new page.
    if (contentDrawn && report.CurrentY != kPageTop) {
        report.CurrentY = report.MaximumY;
        report.NewLine();
    }
}

void OverviewReportForm::printRecord(int32_t r) {
    if (r == 0 && !classifiedProcessing && firstContentPage == 2) {
        // The page entry is filled by hand because pageHeader, which normally does it, returns
        // early while printingOn is false.
        report.currentPageEntry() =
            "riskgrp=" + withoutAmpersands(gReportNames[rkOverview], false) + kPageAttrSep +
            "element=KORVA v4";
        printingOn = false;
        PrintCoverPage(report, opts_, nullptr);
        printingOn = true;
    }
    const bool alone = afterNextCell.kind == 1 || afterNextCell.kind == 99;
    switch (currentCell.kind) {
    case 1:
        // An element row draws something only when no group detail follows it. Otherwise the group
        // row draws the element's box itself through drawElement, and drawing it here as well
        // would show it twice.
        if (alone && !opts_.expandAll) {
            pageBreak();
            drawElement(-1);
            contentDrawn = true;
        }
        break;
    case 2:
        pageBreak();
        drawElement(groupIndex);
        contentDrawn = true;
        break;
    case 3:
        drawCategory(groupIndex);
        break;
    case 41:
    case 42:
    case 43:
        drawRiskItem();
        break;
    default:
        break;
    }
    report.NewLine();
    // The draw methods have already moved CurrentY past their row, so the line step of NewLine is
    // taken back. At kPageTop, where pageHeader leaves a fresh page, there is nothing to take
    // back.
    if (report.CurrentY > kPageTop) report.CurrentY -= report.LineHeight;
    // The next row starts another element or the list has ended, so this was the element's last
    // row and its back cover is due. FlushPage comes before printingOn is cleared, so that a
    // footer raised by it is still drawn.
    if ((nextCell.kind == 1 || nextCell.kind == 99) && classifiedProcessing) {
        report.FlushPage();
        printingOn = false;
        TElement* current = element;
        PrintBackCoverPage(report, current);
        printingOn = true;
    }
}

// Box around a text line at textX and CurrentY. With a text height of 40, a quarter line of 10 and
// U(3) at 3, a row at y 200 spans 193 to 247. Rows advance by 60, so the next box starts at 253
// and a gap of 6 remains.
OverviewReportForm::Box OverviewReportForm::boxOf(int32_t span) const {
    const int32_t y = report.CurrentY;
    return {textX - lineOffset, y + U(3) - quarterLine, textX + span - 2 * lineOffset,
            y + textHeight + quarterLine - U(3)};
}

// Puts the pen colour back but leaves a solid pen and a clear brush, so text and lines drawn next
// do not inherit the fill.
OverviewReportForm::Box OverviewReportForm::drawBox(int32_t span, TColor fill) {
    const Box b = boxOf(span);
    const TColor pen = report.pen().color;
    report.setPenColor(0);
    report.setPenStyle(PenStyle::Solid);
    report.setBrush(fill);
    report.rectangle(report.ScaleX(b.left), report.ScaleY(b.top), report.ScaleX(b.right),
                     report.ScaleY(b.bottom));
    report.setBrushStyle(BrushStyle::Clear);
    report.setPenColor(pen);
    return b;
}

// Finds the text colour by comparing the fill with the level colours, so callers must pass the
// colour-mode fill even for monochrome output, where the fill itself is replaced too.
void OverviewReportForm::adjustAndSetColor(TColor& text, TColor& fill) const {
    const TColor fills[] = {
        LevelColor(kLevelTbd, true, 0xFFFFFF),           lowColor, medColor, hiColor,
        LevelColor(kLevelNotApplicable, true, 0x808080), catColor};
    if (opts_.color) {
        const TColor texts[] = {
            LevelTextColor(kLevelTbd, true, 0),           FLoColor, FMedColor, FHiColor,
            LevelTextColor(kLevelNotApplicable, true, 0), FCatColor};
        text = 0;
        // No early exit: when two levels are configured with the same fill, the later entry
        // decides the text colour.
        for (size_t i = 0; i < 6; ++i) {
            if (fill == fills[i]) text = texts[i];
        }
        return;
    }
    const TColor bwFills[] = {0xFFFFFF, 0xE8E8E8, 0xB0B0B0, 0x000000, 0xD0D0D0};
    const TColor bwTexts[] = {0x000000, FLoColor, 0x000000, 0xFFFFFF, 0xFFFFFF};
    // Only the five level fills are tried, and the first match wins. The category colour is left
    // out on purpose of the table's length, so category and group rows end up white with black
    // text.
    for (size_t i = 0; i < 5; ++i) {
        if (fill == fills[i]) {
            fill = bwFills[i];
            text = bwTexts[i];
            return;
        }
    }
    fill = 0xFFFFFF;
    text = 0;
}

// Drops characters from the end until the text fits in the current font. A width of zero or less
// yields an empty string.
std::string OverviewReportForm::truncateText(std::string text, int32_t width) {
    while (!text.empty() && textWidthNow(text) > width) text.pop_back();
    return text;
}

// Draws the level counts as adjoining segments with one frame around them. Nothing is drawn when
// all the widths are zero, but pen colour and brush are set for the tree lines in either case.
void OverviewReportForm::drawSummary(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                     const LevelCounts& counts) {
    const std::array<int32_t, 6> widths = stackedBarWidths(counts, right - left, true);
    int32_t sum = 0;
    for (int32_t w : widths) sum += w;
    if (sum > 0) {
        const std::array<TColor, 6> colours = barColors(opts_.color);
        const int32_t width = report.pen().width;
        report.setPen(0, width, PenStyle::Clear);
        int32_t x = left;
        // The frame is taken from the scaled edges of the segments actually painted, not from left
        // and right, so it fits them after rounding. Widths 30, 0 and 20 from x 100 paint 100 to
        // 130 and 130 to 150, and the frame runs from 100 to 150.
        int32_t unionLeft = INT32_MAX, unionRight = INT32_MIN;
        for (size_t i = 0; i < 6 && x <= right; ++i) {
            if (widths[i] <= 0) continue;
            report.setBrush(colours[i]);
            const int32_t l = report.ScaleX(x), r = report.ScaleX(x + widths[i]);
            report.rectangle(l, report.ScaleY(top), r, report.ScaleY(bottom));
            unionLeft = std::min(unionLeft, l);
            unionRight = std::max(unionRight, r);
            x += widths[i];
        }
        report.setPen(0, width, PenStyle::Solid);
        report.setBrushStyle(BrushStyle::Clear);
        report.rectangle(unionLeft, report.ScaleY(top), unionRight, report.ScaleY(bottom));
    }
    report.setBrush(kTreeLineColor, BrushStyle::Clear);
    report.setPenColor(kTreeLineColor);
}

// Draws the element's row and, for a group of 0 or more, the group's row below it. It also sets
// the spans and the pen for the rows that follow.
void OverviewReportForm::drawElement(int32_t group) {
    report.CurrentY = 0;
    // In classified mode a new element gets its own cover. printingOn goes off before NewLine so
    // that the cover page has no report header, and clearing keyDrawn makes the colour key appear
    // again for this element.
    if (element != lastElement && classifiedProcessing) {
        printingOn = false;
        report.NewLine();
        PrintCoverPage(report, opts_, element);
        keyDrawn = false;
    }
    printingOn = true;
    lastElement = element;
    report.NewLine();
    report.CurrentY = !subcaption_.empty() && classifiedProcessing ? 250 : kPageTop;
    reportFont();
    report.setPen(kTreeLineColor, report.ScaleX(penWidth), PenStyle::Solid);
    elementSpan = report.MaximumX - 50;
    groupSpan = elementSpan - indent;
    if (group >= 0) {
        const TRiskType& g = element->riskTypes[static_cast<size_t>(group)];
        // Sized for the deepest level, since all category boxes of the group share one width. With
        // a MaximumX of 1905, an indent of 80 and a levelDepth of 2, elementSpan is 1855,
        // categorySpan 1455 and itemSpan 1335. An item starts one indent further right, so its box
        // ends half an indent before its category's.
        categorySpan = elementSpan - (g.levelDepth + 3) * indent;
        itemSpan = categorySpan - MulDiv(indent, 3, 2);
    }

    textX = 50;
    TColor fill = element->fileType == kFileTypeMaster ? kMasterRowColor : kElementRowColor;
    TColor text = 0;
    adjustAndSetColor(text, fill);
    report.setTextColor(text);
    Box b = drawBox(elementSpan, fill);
    int32_t c = b.top + (b.bottom - b.top) / 2;
    int32_t right = b.right - indent / 3;
    // The correction moves the top of the bar down one unit when the box height is even and leaves
    // it when odd.
    drawSummary(right - elementBarWidth, c - elementBarHeight / 2 + 1 - ((b.bottom - b.top) % 2),
                right, c + elementBarHeight / 2, element->levelCounts);
    report.TextOutAt(textX, report.CurrentY,
                     truncateText(element->name, right - elementBarWidth - textX));
    report.CurrentY += textHeight + halfLine;
    textX = indent + 50;

    if (group < 0) return;
    const std::string* labels[] = {&process_risk, &product_risk, &problem};
    const std::string letter(1, static_cast<char>('A' + group));
    const std::string label = (classifiedProcessing ? "[" + letter + "] " : "(" + letter + ") ") +
                              Pluralize(*labels[group]);
    // The label is shifted left by the width of its opening bracket so that the letter, not the
    // bracket, lines up with the text column. The box is widened by the same amount, which keeps
    // its right edge in place, and textX is put back afterwards.
    const int32_t w = textWidthNow("(");
    textX -= w;
    fill = catColor;
    adjustAndSetColor(text, fill);
    report.setTextColor(text);
    b = drawBox(groupSpan + w, fill);
    c = b.top + (b.bottom - b.top) / 2;
    right = b.right - indent / 3;
    drawSummary(right - groupBarWidth, c - groupBarHeight / 2, right, c + groupBarHeight / 2,
                element->riskTypes[static_cast<size_t>(group)].levelCounts);
    report.TextOutAt(textX, report.CurrentY, truncateText(label, right - groupBarWidth - textX));
    textX += w;
    report.CurrentY += textHeight + halfLine;
}

void OverviewReportForm::drawCategory(int32_t group) {
    report.setPen(kTreeLineColor, report.ScaleX(penWidth), PenStyle::Solid);
    reportFont();
    // Depth by the parent links; a cycle in a damaged element ends the walk.
    int32_t depth = 1;
    for (int32_t p = parentOf(group, currentCategory), steps = 0; p > 0 && steps < kMaxCategories;
         p = parentOf(group, p), ++steps)
        ++depth;
    // Depth 1 sits two indents in, one further than the group row: with an indent of 80 the
    // columns are 210, 290, 370 and so on.
    textX = (depth + 1) * indent + 50;
    if (report.CurrentY == kPageTop && !subcaption_.empty() && classifiedProcessing)
        report.CurrentY = 250;
    const int32_t y = report.CurrentY;
    const int32_t lineX = textX - indent + lineOffset;
    report.DrawLine(lineX, y + halfLine, textX - lineOffset, y + halfLine);
    // The vertical part reaches up to the row above and stops at mid-row for a last child;
    // otherwise it runs on towards the next sibling.
    report.DrawLine(lineX, y - quarterLine - penWidth, lineX,
                    lastChild ? y + halfLine : y + textHeight);
    TColor fill = catColor;
    TColor text = 0;
    adjustAndSetColor(text, fill);
    report.setTextColor(text);
    const Box b = drawBox(categorySpan, fill);
    // Keeps at least half the box for the caption. The narrowed width stays in force for later
    // categories until the element changes.
    if ((b.right - b.left) / 2 < categoryBarWidth) categoryBarWidth = (b.right - b.left) / 2;
    const int32_t c = b.top + (b.bottom - b.top) / 2;
    const int32_t right = b.right - indent / 3;
    drawSummary(right - categoryBarWidth, c - categoryBarHeight / 2, right,
                c + categoryBarHeight / 2, category->counts[0]);
    report.TextOutAt(
        textX, y,
        truncateText(CategoryCaption(group, *category), right - categoryBarWidth - textX));
    drawVerticalLines();
    report.CurrentY += textHeight + halfLine;
}

void OverviewReportForm::drawRiskItem() {
    if ((element->flags & kElementFlagClassified) != 0) {
        const int32_t m = FindSecMarkIndex(*element, item->classified);
        // A smaller index replaces a larger one and 0 is ignored: marks 3, 0 and 2 on a page leave
        // 2.
        if (m > 0 && (m < highestMark || highestMark == 0)) highestMark = m;
    }
    report.setPen(kTreeLineColor, report.ScaleX(penWidth), PenStyle::Solid);
    reportFont();
    if (report.CurrentY == kPageTop && !subcaption_.empty() && classifiedProcessing)
        report.CurrentY = 250;
    const int32_t y = report.CurrentY;
    report.DrawLine(textX + lineOffset, y - quarterLine - penWidth, textX + lineOffset,
                    lastChild ? y + halfLine : y + textHeight + quarterLine);
    // Items hang one indent to the right of the category's column. The shift is undone below,
    // before drawVerticalLines, which counts its columns from the category's position.
    textX += indent;
    TColor fill = LevelColor(item->level, true, 0xFFFFFF);
    TColor text = 0;
    adjustAndSetColor(text, fill);
    if (opts_.color) {
        const int32_t g = item->kind == 'R' ? 1 : item->kind == 'P' ? 2 : 0;
        const TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
        // Items outside the highlight filter are paled, in colour output only.
        if (!filterbits::Test(group.filterBits[fmHighlight], item->position)) {
            const auto soften = [](TColor colour, int32_t scale, int32_t base) {
                TColor out = colour & static_cast<TColor>(0xFF000000);
                for (int32_t shift = 0; shift < 24; shift += 8) {
                    // Compresses a byte into a light band: for fills 0 becomes 164 and 255 becomes
                    // 228, for text 0 becomes 128 and 255 becomes 224. Scale and base must keep
                    // the sum below 256, or it would spill into the next colour byte.
                    const int32_t byte = (colour >> shift) & 0xFF;
                    out |= (MulDiv(byte, scale, 256) + base) << shift;
                }
                return out;
            };
            fill = soften(fill, 64, 164);
            text = soften(text, 96, 128);
        }
    }
    report.setTextColor(text);
    report.DrawLine(textX - indent + lineOffset, y + halfLine, textX - lineOffset, y + halfLine);
    const Box b = drawBox(itemSpan, fill);
    const char level = item->level;
    if (level == kLevelHigh || level == kLevelMedium || level == kLevelLow ||
        level == kLevelNotApplicable || level == kLevelTbd) {
        const bool hollow = level == kLevelNotApplicable || level == kLevelTbd;
        report.setBrush(hollow ? fill : text);
        report.setPenStyle(PenStyle::Clear);
        report.levelSymbol(level, report.ScaleX(textX), report.ScaleY(b.top + U(6) + U(3)),
                           report.ScaleY(b.bottom - b.top - 2 * U(6)));
    }
    report.setBrushStyle(BrushStyle::Clear);
    report.setPenStyle(PenStyle::Solid);
    // The title starts one box height to the right, which leaves room for the level symbol. The
    // space is kept for a level without a symbol too, so titles stay aligned.
    const int32_t tx = textX + (b.bottom - b.top);
    report.TextOutAt(
        tx, y, truncateText(FormatItemTitle(*item, false), b.right - indent / 2 - indent - tx));
    textX -= indent;
    drawVerticalLines();
    report.CurrentY += textHeight + halfLine;
}

void OverviewReportForm::drawVerticalLines() {
    const int32_t group = groupIndex;
    int32_t x = textX - indent;
    const int32_t y = report.CurrentY;
    report.setPenColor(kTreeLineColor);
    int32_t index = currentCategory;
    // Climbs from the current category to the top level, one column to the left per step, and
    // draws a passing line where that category still has a sibling to come. The step limit ends
    // the climb if the parent links form a cycle.
    for (int32_t steps = 0; index > 0 && steps < kMaxCategories; ++steps) {
        const TCategory* c = categoryAt(group, index);
        if (c == nullptr) break;
        if ((c->displayFlags & kCategoryLastShownChild) == 0)
            report.DrawLine(x + lineOffset, y - quarterLine - penWidth, x + lineOffset,
                            y + textHeight + quarterLine);
        x -= indent;
        index = parentOf(group, index);
    }
}

void OverviewReportForm::pageHeader() {
    if (!printingOn) return;
    // Set before the second early return, so content starts at the usual height even on a page
    // that gets no header text.
    report.CurrentY = kPageTop;
    if (report.PageNumber < firstContentPage || element == nullptr) return;
    // The captions are split afresh for every page because the macros below are expanded in place,
    // with values that depend on the group and element.
    splitPageCaption(OverviewPageCaption, caption_, subcaption_);
    std::string word;
    if (groupIndex >= 0 && groupIndex <= 2) {
        const std::string* labels[] = {&process_risk, &product_risk, &problem};
        word = Pluralize(*labels[groupIndex]);
    } else {
        word = withoutAmpersands(gReportNames[rkOverview], false);
        if (const size_t at = word.find("Report"); at != std::string::npos) word.erase(at, 6);
        while (!word.empty() && word.back() == ' ') word.pop_back();
        while (!word.empty() && word.front() == ' ') word.erase(0, 1);
    }
    std::string impactName;
    ImpactAreaName(opts_.impactType, impactName);
    std::string attributes = "riskgrp=" + word + kPageAttrSep + "element=" + element->name +
                             kPageAttrSep + "impact=" + impactName + kPageAttrSep +
                             "category=" + kPageAttrSep + "riskid=" + kPageAttrSep +
                             "title=" + opts_.title;
    ExpandDateMacros(caption_, attributes);
    ExpandDateMacros(subcaption_, attributes);
    // Appended after expansion, so the page entry holds the finished captions while the expansion
    // itself sees just the basic attributes.
    attributes += std::string(1, kPageAttrSep) + "caption=" + caption_ + kPageAttrSep +
                  "subcaption=" + subcaption_;
    report.SetFont(opts_.fontName, reportBold(opts_), reportItalic(opts_), 12);
    report.setTextColor(0);
    if (gIncludePageHeaders) {
        report.TextOutCenter(report.MaximumX / 2, classifiedProcessing ? 100 : 0, caption_);
        if (!subcaption_.empty()) {
            report.SetFont(opts_.fontName, reportBold(opts_), reportItalic(opts_), 10);
            report.TextOutCenter(report.MaximumX / 2, classifiedProcessing ? 150 : 50, subcaption_);
        }
    }
    report.currentPageEntry() = attributes;
    highestMark = 0;
    // The captions used other font sizes; body font and line height must be back before the next
    // row is drawn.
    reportFont();
    report.LineHeight = textHeight;
}

void OverviewReportForm::pageFooter() {
    if (!printingOn || element == nullptr) return;
    // Saved because the footer changes fonts; both later exits put it back for the rows of the
    // next page.
    const int32_t lineHeight = report.LineHeight;
    report.setTextColor(0);
    finishPageMarking(report, element, highestMark);
    report.SetFont(opts_.fontName, false, false, 10);
    if (report.PageNumber < firstContentPage) {
        report.LineHeight = lineHeight;
        return;
    }
    // Shrinks the footer font a point at a time until the widest key label fits its cell, stopping
    // at size 1. Cells share the width left by the date and the key caption: 1905 - 400 - 80 gives
    // 285 each, cut to 240 when the label is narrower than that.
    double s = 10;
    int32_t p = 0, k = 0, keyStep = 0;
    for (;;) {
        report.SetFont(opts_.fontName, false, false, s);
        p = textWidthNow("Printed: 99 MMM 2999  ");
        k = textWidthNow("Key: ");
        const int32_t hr = textWidthNow(" High Risk ");
        keyStep = (report.MaximumX - p - k) / 5;
        if (hr < 240 && keyStep > 240) keyStep = 240;
        if (hr < keyStep || s <= 1) break;
        s = std::max(s - 1, 1.0);
    }
    const int32_t boxHeight = lineHeightNow();
    const int32_t y0 = (boxHeight - report.UnscaleX(report.textHeight("Mg"))) / 2;
    report.setTextColor(0);
    if (!keyDrawn) {
        report.setPen(0, report.ScaleX(penWidth), PenStyle::Solid);
        report.TextOutAt(0, report.MaximumY + footerOffset + y0, "Key:");
        report.setPenWidth(report.ScaleX(1));
        static const char levels[] = {kLevelTbd, kLevelLow, kLevelMedium, kLevelHigh,
                                      kLevelNotApplicable};
        static const char* const labels[] = {"TBD", "Low Risk", "Med Risk", "High Risk", "N/A"};
        // On screen each cell is one device unit wider, so neighbouring cells overlap at the
        // border.
        const int32_t extra = report.PrintDestination == pdScreen ? 1 : 0;
        int32_t x = k;
        for (int32_t i = 0; i < 5; ++i) {
            const TColor fill = LevelColor(levels[i], opts_.color, 0xFFFFFF);
            TColor text = LevelTextColor(levels[i], opts_.color, 0);
            if (levels[i] == kLevelLow) text = FLoColor;
            const int32_t left = report.ScaleX(x);
            const int32_t top = report.ScaleY(report.MaximumY + footerOffset);
            const int32_t right = report.ScaleX(x + keyStep) + extra;
            const int32_t bottom = report.ScaleY(report.MaximumY + footerOffset + boxHeight);
            report.setBrush(fill);
            report.rectangle(left, top, right, bottom);
            report.setBrushStyle(BrushStyle::Clear);
            report.setTextColor(text);
            const int32_t tw = report.textWidth(labels[i]);
            const int32_t th = report.textHeight(labels[i]);
            report.textOut(left + (right - left - tw) / 2, top + (bottom - top - th) / 2,
                           labels[i]);
            x += keyStep;
        }
        report.setTextColor(0);
    }
    // Without classified processing the key occupies this same line, so the page number is left
    // out on the page that shows the key. keyDrawn is set only after this test; setting it earlier
    // would print the number over the key.
    if ((keyDrawn || classifiedProcessing) && gIncludePageNumbers)
        report.TextOutAt(0, report.MaximumY + 150 + y0,
                         "Page:  " + std::to_string(report.PageNumber));
    keyDrawn = true;
    if (gIncludePrintDate)
        report.TextOutRight(report.MaximumX, report.MaximumY + 150 + y0,
                            "Printed:  " + JulianToDayMonthText(TodayJulian(), true) + "  ");
    report.LineHeight = lineHeight;
}

} // namespace

void PrintOverviewReport(ReportHost& host, TPrintDestination destination, TReportOpts& opts,
                         bool& printed) {
    // A new form for each call, so no drawing state carries over from an earlier report.
    OverviewReportForm form(host, opts);
    form.run(destination, printed);
}

} // namespace korva
