/*
 * Lays out and prints, for the current element or all open ones, boxes for the filtered items
 * under their top-level categories. run() fixes page and font size, then gives report.Execute four
 * callbacks, in which record 0 is the cover and record n the element at n - 1. For each group
 * printRecord has scanElement fill categoryInfo and itemInfo with pages and positions, and
 * printPage draws from them; these tables hold one group at a time. Box sizes go through U(), so
 * opts_.fontSize must be final before a scan. SplitTitle needs no form and breaks a title into up
 * to three lines.
 */
#include "reporting/SummaryReport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "filtering/FilterBits.h"
#include "model/ItemCaptions.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/NumUtils.h"
#include "platform/PlainText.h"
#include "reporting/CoverPages.h"
#include "reporting/ReportParts.h"

namespace korva {

namespace {

int32_t Length(const std::string& text) {
    return static_cast<int32_t>(text.size());
}

// Splits `text` near its middle at a blank, else at a "/"; returns the rest after the split
// and leaves the first part trimmed in `text`; without a split point the rest is empty.
std::string splitNearMiddle(std::string& text) {
    // The search moves outward from the middle, right before left at equal distance, and tries
    // blanks over the whole text before any "/". "Loss of key staff" has 17 characters, so m = 8
    // meets the blank after "of" at once and gives "Loss of" and "key staff".
    const int32_t n = Length(text);
    const int32_t m = n / 2;
    for (const char wanted : {' ', '/'}) {
        for (int32_t d = 0; d <= n; ++d) {
            for (const int32_t p : {m + d, m - d}) {
                if (d == 0 && p != m) continue;
                if (p < 1 || p > n || text[static_cast<size_t>(p - 1)] != wanted) continue;
                // p counts from 1, so the split character stays with the first part: a blank is
                // trimmed away there, a "/" remains at the line's end. The rest is returned
                // untrimmed.
                std::string rest = text.substr(static_cast<size_t>(p));
                text = platform::trimmed(text.substr(0, static_cast<size_t>(p)));
                return rest;
            }
        }
    }
    return {};
}

bool hasSplitPoint(const std::string& text) {
    return text.find_first_of(" /") != std::string::npos;
}

} // namespace

// A "~" in the text forces a line break. Otherwise a title of one line comes back in `second`, two
// lines in `second` and `third`, and `first` is filled only for three; drawTemplate places the
// lines by this rule. A single long word can still be wider than `width`, and the caller then
// tries a smaller font.
TitleLines SplitTitle(const std::string& text, int32_t width,
                      const std::function<int32_t(std::string_view)>& measure) {
    TitleLines t;
    t.second = platform::trimmed(text);
    bool stop = false;
    if (const size_t tilde = t.second.find('~'); tilde != std::string::npos) {
        t.third = t.second.substr(tilde + 1);
        t.second.erase(tilde);
        // Two tildes fix all three lines, so the text is returned without measuring or
        // rebalancing; a further "~" stays in the third line.
        if (const size_t next = t.third.find('~'); next != std::string::npos) {
            t.first = t.second;
            t.second = t.third.substr(0, next);
            t.third.erase(0, next + 1);
            stop = true;
        }
    }
    if (stop) {
        t.first = platform::trimmed(t.first);
        t.second = platform::trimmed(t.second);
        t.third = platform::trimmed(t.third);
        return t;
    }
    if (measure(t.second) > width || measure(t.third) > width) {
        // The wider of the two lines is halved and the other kept whole, with the order of the
        // text preserved. Without a "~" `third` is still empty here, so the halves land in `first`
        // and `second`.
        const bool secondWider = measure(t.second) > measure(t.third);
        t.first = t.second;
        if (secondWider) {
            t.second = splitNearMiddle(t.first);
        } else {
            t.second = t.third;
            t.third = splitNearMiddle(t.second);
        }
    }
    t.first = platform::trimmed(t.first);
    t.second = platform::trimmed(t.second);
    t.third = platform::trimmed(t.third);
    // Two lines of very unequal length are made into three. With 6 and 12 characters, 6 * 4 / 3 =
    // 8 is less than 12, so the longer second line is split, or the first if the second has no
    // split point.
    if (!t.first.empty() && t.third.empty() && MulDiv(Length(t.first), 4, 3) < Length(t.second)) {
        if (hasSplitPoint(t.second)) {
            t.third = splitNearMiddle(t.second);
        } else if (hasSplitPoint(t.first)) {
            t.third = t.second;
            t.second = splitNearMiddle(t.first);
        }
    }
    // When the third line is much longer than the second, both are joined again and split near
    // their common middle.
    if (!t.first.empty() && !t.third.empty() && MulDiv(Length(t.second), 4, 3) < Length(t.third)) {
        t.second += " " + t.third;
        t.third = splitNearMiddle(t.second);
    }
    // A title that fits on one line is still broken in two at a blank; a "/" alone does not cause
    // this.
    if (t.first.empty() && t.third.empty() && t.second.find(' ') != std::string::npos)
        t.third = splitNearMiddle(t.second);
    // Moves a two-line result down, so that an empty `first` with a filled `third` marks two
    // lines.
    if (!t.first.empty() && t.third.empty()) {
        t.third = t.second;
        t.second = t.first;
        t.first.clear();
    }
    t.first = platform::trimmed(t.first);
    t.second = platform::trimmed(t.second);
    t.third = platform::trimmed(t.third);
    return t;
}

namespace {

// Layout of one top-level category, including the items of its subcategories. `first` and `last`
// are item numbers counted from 1 and may enclose hidden items, so `count` can be less than their
// span. xOffset lies U(15) left of the box. The category is borrowed from the element's group.
struct CategoryPrintInfo {
    int32_t count = 0;
    int32_t columns = 0;
    int32_t first = 0;
    int32_t last = 0;
    int32_t pageColumn = 1;
    int32_t xOffset = 0;
    const TCategory* category = nullptr;
};

// Indexed by the item's number in the group, counted from 1. `dimmed`, `pageRow` and `y` mean
// something only while `shown` is true.
struct ItemPrintInfo {
    bool shown = false;
    bool dimmed = false;
    int32_t pageRow = 1;
    int32_t y = 0;
};

// A font is never made smaller than this while text is fitted.
constexpr double kMinimumPoints = 1.0;

class SummaryReportForm {
public:
    SummaryReportForm(ReportHost& host, TReportOpts& opts) : report(host), opts_(opts) {}

    void run(TPrintDestination destination, bool& printed);

    TWmfReport report;

private:
    // Turns a size given for 10 points into report units of a tenth of a millimetre. run() stores
    // the size in tenths of a point, so 10 points make U(410) = 410 and 8 points make it 328.
    // Before run() has done that the result is wrong by a factor of ten.
    int32_t U(int32_t k) const { return MulDiv(opts_.fontSize, k, 100); }
    // Room above the category boxes for the marking line and the subcaption. pageHeader fills
    // subcaption_, so the result can change once a header has been printed.
    int32_t topExtra() const {
        return (classifiedProcessing ? 127 : 0) + (subcaption_.empty() ? 0 : U(100));
    }
    double calculateFontSize(const TElement& e, int32_t g) const;
    void scanElement(int32_t g);
    void queryRecord(int32_t n, bool& include);
    void printRecord(int32_t n);
    void printPage(int32_t pageRow, int32_t pageColumn, int32_t g);
    void drawCategory(const CategoryPrintInfo& info, int32_t g);
    void drawSummary(int32_t left, int32_t top, int32_t right, int32_t bottom,
                     const LevelCounts& counts);
    void drawTemplate(const TItem& item, int32_t x, int32_t y, bool dimmed);
    void pageHeader();
    void pageFooter();
    void footerBar(int32_t step, double size);
    void reportFont() {
        report.SetFont(opts_.fontName, reportBold(opts_), reportItalic(opts_),
                       opts_.workFontSizeReal);
    }
    std::string shortened(std::string text, int32_t width);

    TReportOpts& opts_;
    // The group's page grid, down and across; both are 0 when no item is shown.
    int32_t rowPageCount = 0, colPageCount = 0;
    std::vector<CategoryPrintInfo> categoryInfo;
    std::vector<ItemPrintInfo> itemInfo;
    // Borrowed from the workspace and set per record; null while the cover page is printed first,
    // which header and footer test for.
    TElement* element = nullptr;
    int32_t groupIndex = 0;
    // The group whose counts the footer's bar shows, set together with summaryPage.
    int32_t summaryGroup = 0;
    std::string lastCaptionKey;
    // False while cover pages are printed, which keeps this report's own header and footer off
    // them.
    bool printingOn = true;
    // The lowest positive marking index among the items drawn on the page, 0 for none. pageHeader
    // resets it, drawTemplate collects it and pageFooter passes it on.
    int32_t highestMark = 0;
    std::string caption_, subcaption_;
    // The first page of the current group, the one that carries the bar and the colour key.
    int32_t summaryPage = 0;
    int32_t groupPageCount = 0;
};

void SummaryReportForm::run(TPrintDestination destination, bool& printed) {
    const PrinterGeometry g = halfInchMarginGeometry(report.host(), reportOrientation(opts_));
    // A size of 0 means 10 points. This has to be read here, because fontSize is overwritten
    // further down with tenths of a point.
    opts_.workFontSize = opts_.fontSize != 0 ? opts_.fontSize : 10;
    prepareGraphicReport(report, rkSummary, opts_, destination, reportOrientation(opts_));

    // Printable width and height in tenths of an inch, turned into tenths of a millimetre below.
    // The 210 taken off the height is the footer's strip, in which pageFooter draws down to
    // MaximumY + 205. A height of 2250 dots at 300 dpi gives 75, then 1905, and leaves 1695.
    const int32_t w = (g.pageWidth - g.offsetX - g.rightMargin) * 10 / g.dpiX;
    const int32_t h = (g.pageHeight - g.offsetY - g.bottomMargin) * 10 / g.dpiY;
    report.MaximumY = MulDiv(254, h, 10) - 210 - (classifiedProcessing ? 127 : 0);
    report.MaximumX = MulDiv(254, w, 10);

    opts_.workFontSizeReal = opts_.workFontSize;
    if (opts_.fitToPage) {
        // The smallest size that fits every group; without an element to measure the report's
        // own size stays.
        bool found = false;
        double best = 0;
        const int32_t current = report.host().workspace.currentElementIndex;
        const OpenElements& elements = report.host().workspace.elements;
        for (int32_t e = 0; e < elements.size(); ++e) {
            const TElement* el = elements.at(e);
            // Measures just the elements that queryRecord will later let through. The page limits
            // must be set by now, since calculateFontSize divides them.
            if (el == nullptr || (!opts_.includeAll && e != current)) continue;
            for (int32_t group = 0; group < 3; ++group) {
                const double size = calculateFontSize(*el, group);
                if (!found || size < best) best = size;
                found = true;
            }
        }
        if (found) opts_.workFontSizeReal = std::max(best, kMinimumPoints);
    }
    // From here on fontSize holds tenths of a point, 85 for 8.5 points, which is what U() expects.
    // The caller's options keep this changed value after the run.
    opts_.fontSize = static_cast<int32_t>(opts_.workFontSizeReal * 10.0);
    lastCaptionKey.clear();

    // The callbacks capture this form, so it has to outlive Execute; PrintSummaryReport keeps it
    // on its stack for that long.
    report.OnPrintPageHeader = [this](TWmfReport&) { pageHeader(); };
    report.OnQueryRecord = [this](TWmfReport&, int32_t n, bool& include) {
        queryRecord(n, include);
    };
    report.OnPrintRecord = [this](TWmfReport&, int32_t n) { printRecord(n); };
    report.OnPrintPageFooter = [this](TWmfReport&) { pageFooter(); };
    report.Execute("title=" + opts_.title + kPageAttrSep + "reportstyle=" + report.ReportName);
    // `printed` is only ever set to true here; a cancelled run leaves the caller's value as it
    // was.
    if (report.Printed()) {
        printed = true;
        opts_.fileName = report.ExportFileName;
    }
}

// Finds the size at which the group fits one page, using block widths and row heights for 10
// points. It only counts the items and leaves the layout tables alone, so it can run before any
// scan.
double SummaryReportForm::calculateFontSize(const TElement& e, int32_t g) const {
    if (!opts_.fitToPage) return opts_.workFontSize;
    const TRiskType& group = e.riskTypes[static_cast<size_t>(g)];
    int32_t single = 0, twoColumn = 0, rows = 0;
    int32_t count = 0;
    bool open = false;
    // Books the category just finished. Up to 16 items make one column; more make two, with the
    // rows rounded up, so 17 items need 9 rows. A category without items takes no room.
    const auto close = [&] {
        if (!open || count == 0) return;
        if (count <= 16) {
            ++single;
            rows = std::max(rows, count);
        } else {
            ++twoColumn;
            rows = std::max(rows, (count + 1) / 2);
        }
    };
    const int32_t categories = std::min<int32_t>(group.categoryCount, kMaxCategories);
    for (int32_t c = 0; c < categories; ++c) {
        const TCategory* category = group.categories.Get(c);
        if (category == nullptr) continue;
        if (category->depth == 0) {
            close();
            open = true;
            count = 0;
        }
        if (!open) continue;
        for (int32_t n = 0; n < category->itemCount; ++n) {
            const TItem* item = group.items.Get(category->firstItem - 1 + n);
            if (item != nullptr && filterbits::Test(group.filterBits[fmPrimary], item->position))
                ++count;
        }
    }
    // The last category has no successor to close it.
    close();
    // A group without items keeps this huge value, so the page-size cap at the end decides. Every
    // group is subject to that cap, so an empty one can't pull the smallest size down.
    double size = 1000.0;
    if (single + twoColumn > 0) {
        // 440 and 865 are the widths scanElement gives blocks of one and two columns. With
        // MaximumX = 2540 and five single columns the result is 25400 / 2185, about 11.6 points.
        // With MaximumY = 1695 and 12 rows the height allows 16950 / 2370, about 7.2, and the
        // smaller one counts.
        const double across = report.MaximumX * 10.0 / (440.0 * single + 865.0 * twoColumn - 15.0);
        const double down =
            report.MaximumY * 10.0 / (175.0 * rows + 270.0 + (classifiedProcessing ? 254.0 : 0.0));
        size = std::min(across, down);
    }
    return std::min(size, (report.MaximumX + report.MaximumY) / 333.0);
}

// Works in two passes: first it finds which items are shown and in which top-level category, then
// it places them. The second pass needs the finished counts, as they decide between one and two
// columns. Earlier results are discarded, so the tables fit only the group scanned last.
void SummaryReportForm::scanElement(int32_t g) {
    TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
    const int32_t categories = std::min<int32_t>(group.categoryCount, kMaxCategories);
    const int32_t items = std::min<int32_t>(group.itemCount, kMaxItems);
    // Entry 0 is a filler in both tables: items are numbered from 1, and a categoryInfo of size 1
    // means that no top-level category has been met.
    categoryInfo.assign(1, {});
    itemInfo.assign(static_cast<size_t>(items) + 1, {});
    rowPageCount = 1;
    colPageCount = 1;
    int32_t shown = 0;
    for (int32_t c = 0; c < categories; ++c) {
        const TCategory* category = group.categories.Get(c);
        if (category == nullptr) continue;
        if (category->depth == 0) {
            CategoryPrintInfo info;
            info.category = category;
            categoryInfo.push_back(info);
        }
        if (categoryInfo.size() < 2) continue; // items before any top-level category
        CategoryPrintInfo& open = categoryInfo.back();
        for (int32_t n = 0; n < category->itemCount; ++n) {
            const int32_t k = category->firstItem + n;
            // Item numbers outside the group are skipped, as they would index past itemInfo.
            if (k < 1 || k > items) continue;
            const TItem* item = group.items.Get(k - 1);
            if (item == nullptr || !filterbits::Test(group.filterBits[fmPrimary], item->position))
                continue;
            ItemPrintInfo& info = itemInfo[static_cast<size_t>(k)];
            if (info.shown) continue; // an item listed by two categories counts once
            info.shown = true;
            // An item that passes the primary filter but not the highlight filter is printed in
            // pale colours.
            info.dimmed = !filterbits::Test(group.filterBits[fmHighlight], item->position);
            if (open.first == 0) open.first = k;
            open.last = std::max(open.last, k);
            ++open.count;
            ++shown;
        }
    }
    // Starts left of the page by the margin that drawCategory adds again, so the first box begins
    // at 0. At 10 points the next category gets x = 425 and its box starts at 440, a gap of 30.
    int32_t x = -U(15);
    bool columnUsed = false;
    for (size_t i = 1; i < categoryInfo.size(); ++i) {
        CategoryPrintInfo& info = categoryInfo[i];
        if (info.count == 0) continue;
        info.columns = info.count > 16 ? 2 : 1;
        const int32_t width = info.columns == 1 ? U(410) + U(30) : 2 * U(410) + U(30) + U(15);
        // A category wider than the page starts a page column of its own and is clipped there;
        // it never opens page columns that would stay empty.
        if (x + width > report.MaximumX && !opts_.fitToPage && columnUsed) {
            ++colPageCount;
            x = -U(15);
        }
        info.xOffset = x;
        x += width;
        columnUsed = true;
        info.pageColumn = colPageCount;
        // Below the caption and the category box on the first page. Later pages repeat no category
        // box and start higher up.
        int32_t y = U(100) + U(150) + U(30) + topExtra();
        int32_t pageRow = 1;
        int32_t n = 0;
        for (int32_t k = info.first; k <= info.last; ++k) {
            ItemPrintInfo& item = itemInfo[static_cast<size_t>(k)];
            if (!item.shown) continue;
            ++n;
            // A box that would end too near the bottom moves to the next page down. At 10 points
            // with MaximumY = 1695 and no extra lines, y runs from 280 in steps of 165 up to 1435,
            // so 8 rows fit and the ninth starts at 165.
            if (y + U(30) + U(150) > report.MaximumY) {
                ++pageRow;
                rowPageCount = std::max(rowPageCount, pageRow);
                y = U(150) + U(15) + (classifiedProcessing ? 127 : 0);
            }
            item.pageRow = pageRow;
            item.y = y;
            // In two columns the odd item stands left and the even one right at the same y, so y
            // moves on only after the pair. The page test above therefore gives both the same
            // answer.
            if (info.columns == 1 || n % 2 == 0) y += U(150) + U(15);
        }
    }
    // Zero pages tell printRecord to skip the group.
    if (shown == 0) {
        rowPageCount = 0;
        colPageCount = 0;
    }
}

void SummaryReportForm::queryRecord(int32_t n, bool& include) {
    include = false;
    if (n == 0) {
        // Record 0 comes first, so the page counters of the footer are cleared here.
        summaryPage = 0;
        groupPageCount = 0;
        // In classified processing there is no common cover; printRecord prints one for each
        // element instead.
        if ((report.PrintDestination == pdFile && gPptTemplateUsed) || classifiedProcessing) return;
        include = !opts_.title.empty();
        return;
    }
    const int32_t current = report.host().workspace.currentElementIndex;
    include = opts_.includeAll || n - 1 == current;
    if (!include) return;
    element = report.host().workspace.elements.at(n - 1);
    if (element == nullptr) {
        include = false;
        return;
    }
    summaryPage = report.PageNumber;
    report.CurrentY = 1;
}

void SummaryReportForm::printRecord(int32_t n) {
    if (n == 0) {
        report.currentPageEntry() = "riskgrp=" + withoutAmpersands(gReportNames[rkSummary], false) +
                                    kPageAttrSep + "element=KORVA v4";
        PrintCoverPage(report, opts_, nullptr);
        return;
    }
    element = report.host().workspace.elements.at(n - 1);
    report.CurrentY = 0;
    if (classifiedProcessing) {
        // The cover brings its own content, so header and footer are switched off until it is
        // done.
        printingOn = false;
        report.NewLine();
        PrintCoverPage(report, opts_, element);
    }
    printingOn = true;
    // The element's first page is headed by its first group that has pages.
    for (groupIndex = 0; groupIndex < 2; ++groupIndex) {
        scanElement(groupIndex);
        if (rowPageCount * colPageCount > 0) break;
    }
    report.NewLine();
    for (int32_t g = 0; g < 3 && !report.Canceled; ++g) {
        groupIndex = g;
        // Scanned again even if the search above already did so, since the tables may by now hold
        // another group.
        scanElement(g);
        groupPageCount = rowPageCount * colPageCount;
        if (groupPageCount <= 0) continue;
        if (report.CurrentY == 1) report.CurrentY = 0;
        report.NewLine();
        // Both values are needed by pageFooter before the group's first page is finished.
        summaryPage = report.PageNumber;
        summaryGroup = g;
        for (int32_t row = 1; row <= rowPageCount && !report.Canceled; ++row) {
            for (int32_t column = 1; column <= colPageCount && !report.Canceled; ++column) {
                printPage(row, column, g);
                // Pages are flushed between the group's pages but not after its last. A group of 4
                // pages starting on page 3 flushes after 3, 4 and 5; page 6 is left to what
                // follows.
                if (report.PageNumber < summaryPage + groupPageCount - 1) {
                    report.FlushPage();
                    report.NewLine();
                }
            }
        }
    }
    report.FlushPage();
    if (classifiedProcessing) {
        // The back cover is printed without header and footer, like the front one.
        printingOn = false;
        TElement* current = element;
        PrintBackCoverPage(report, current);
        printingOn = true;
    }
    // The entries point into the element's categories and are not kept beyond its record.
    categoryInfo.clear();
    itemInfo.clear();
}

void SummaryReportForm::printPage(int32_t pageRow, int32_t pageColumn, int32_t g) {
    TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
    for (size_t i = 1; i < categoryInfo.size(); ++i) {
        const CategoryPrintInfo& info = categoryInfo[i];
        if (info.count == 0 || info.pageColumn != pageColumn) continue;
        // The category box stands on the first page down only; items that continue below have none
        // above them.
        if (pageRow == 1) drawCategory(info, g);
        int32_t n = 0;
        for (int32_t k = info.first; k <= info.last; ++k) {
            const ItemPrintInfo& item = itemInfo[static_cast<size_t>(k)];
            if (!item.shown) continue;
            // Counted before the page test, so items on other pages are included. Otherwise left
            // and right would no longer match the pairs formed by scanElement.
            ++n;
            if (item.pageRow != pageRow) continue;
            const int32_t x = info.columns == 2 && n % 2 == 0 ? info.xOffset + U(410) + U(30)
                                                              : info.xOffset + U(15);
            // The pointer needs no test: scanElement marks an item as shown only after finding it
            // non-null.
            drawTemplate(*group.items.Get(k - 1), x, item.y, item.dimmed);
        }
    }
    report.setBrushStyle(BrushStyle::Clear);
    report.setPenWidth(report.ScaleX(2));
    // Records the page as full.
    report.CurrentY = report.MaximumY;
}

void SummaryReportForm::drawCategory(const CategoryPrintInfo& info, int32_t g) {
    report.setPen(0, report.ScaleX(U(6)), PenStyle::Solid);
    report.setTextColor(0);
    const int32_t left = info.xOffset + U(15);
    // Two item boxes and the gap of U(15) between them.
    const int32_t right = info.columns == 2 ? left + 2 * U(410) + U(15) : left + U(410);
    const int32_t top = U(100) + topExtra();
    // The box ends U(15) above the first row of items, a gap bridged by the short line drawn in
    // drawTemplate.
    const int32_t bottom = top + U(150) + U(15);
    report.setBrushStyle(BrushStyle::Clear);
    report.rectangle(report.ScaleX(left), report.ScaleY(top), report.ScaleX(right),
                     report.ScaleY(bottom));
    drawSummary(left + U(30), bottom - U(80), right - U(30), bottom - U(15),
                info.category->counts[0]);
    const std::string text = CategoryCaption(g, *info.category);
    double size = opts_.workFontSizeReal;
    reportFont();
    // The limit is one item box less its margins, even for a category two columns wide. The
    // caption shrinks in half points, and the loop ends at the minimum size even if the text is
    // still too wide.
    const int32_t limit = report.ScaleX(U(410) - 2 * U(15));
    while (report.textWidth(text) > limit && size > kMinimumPoints) {
        size = size > 1.5 ? size - 0.5 : kMinimumPoints;
        report.SetFont(opts_.fontName, reportBold(opts_), reportItalic(opts_), size);
    }
    report.setBrushStyle(BrushStyle::Clear);
    report.TextOutCenter((left + right) / 2, top + U(15) / 2, text);
    reportFont();
}

void SummaryReportForm::drawSummary(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    const LevelCounts& counts) {
    const std::array<int32_t, 6> widths = stackedBarWidths(counts, right - left, false);
    int32_t sum = 0;
    for (int32_t w : widths) sum += w;
    // Without any counts there is no bar and no empty frame.
    if (sum == 0) return;
    const std::array<TColor, 6> colours = barColors(opts_.color);
    // The caller's pen is kept and put back at the end, as the segments are drawn without outline
    // and the frame with a pen of its own.
    const PenSpec pen = report.pen();
    report.setPenStyle(PenStyle::Clear);
    int32_t x = left;
    for (size_t i = 0; i < 6 && x <= right; ++i) {
        if (widths[i] <= 0) continue;
        report.setBrush(colours[i]);
        report.rectangle(report.ScaleX(x), report.ScaleY(top), report.ScaleX(x + widths[i]),
                         report.ScaleY(bottom) - 1);
        x += widths[i];
    }
    report.setPen(0, report.ScaleX(U(6)), PenStyle::Solid);
    report.setBrushStyle(BrushStyle::Clear);
    report.rectangle(report.ScaleX(left), report.ScaleY(top), report.ScaleX(right) + 1,
                     report.ScaleY(bottom));
    report.setPen(pen.color, pen.width, pen.style);
}

// The text shortened with "..." to `width` device pixels at the canvas font.
std::string SummaryReportForm::shortened(std::string text, int32_t width) {
    // Text that fits is returned unchanged. If not even one character fits, the result is "..."
    // alone, which may be wider than the limit.
    if (report.textWidth(text) <= width) return text;
    while (!text.empty() && report.textWidth(text + "...") > width) text.pop_back();
    text += "...";
    while (text.size() > 3 && report.textWidth(text) > width) text.erase(text.size() - 4, 1);
    return text;
}

void SummaryReportForm::drawTemplate(const TItem& item, int32_t x, int32_t y, bool dimmed) {
    report.setPen(0, report.ScaleX(U(3)), PenStyle::Solid);
    TColor cell = LevelColor(item.level, opts_.color, 0xFFFFFF);
    TColor text = LevelTextColor(item.level, opts_.color, 0);
    std::string mark;
    // Marks are looked up only in an element flagged as classified; index 0 stands for an item
    // without one and does not count towards the page's mark.
    if ((element->flags & kElementFlagClassified) != 0) {
        const int32_t m = FindSecMarkIndex(*element, item.classified);
        if (m > 0 && (m < highestMark || highestMark == 0)) highestMark = m;
        mark = m == 0 ? std::string("(U)") : secMarkLine(*element, m);
    } else if (classifiedProcessing) {
        mark = "(u)";
    }
    // Done before anything is drawn, so box, title and symbol fade together.
    if (dimmed) {
        cell = LightenColor(cell);
        text = FadeColor(text);
    }
    report.setBrush(cell);
    report.rectangle(report.ScaleX(x), report.ScaleY(y), report.ScaleX(x + U(410)),
                     report.ScaleY(y + U(150)));
    report.setBrushStyle(BrushStyle::Clear);
    report.setPenWidth(report.ScaleX(U(6)));
    const int32_t cx = x + U(410) / 2;
    // A short line up to the box above, leaving U(3) free at either end.
    report.DrawLine(cx, y - U(3), cx, y - U(15) + U(3));

    // The title: three lines at the largest canvas size that fits the box.
    report.setTextColor(text);
    reportFont();
    const int32_t startSize = report.font().points;
    const int32_t limit = report.ScaleX(U(390));
    const auto measure = [this](std::string_view t) { return report.textWidth(t); };
    const std::string name = platform::trimmed(item.name);
    TitleLines lines;
    int32_t size = startSize;
    // The title is split anew at each size, because a smaller font may fit with fewer breaks. The
    // blanks added for measuring are also printed, so they count towards the width. At size 1 the
    // title is taken as it is.
    for (;; --size) {
        report.setCanvasFont(opts_.fontName, reportBold(opts_), reportItalic(opts_), size);
        lines = SplitTitle(name, limit, measure);
        const int32_t widest =
            std::max({measure(" " + lines.first + " "), measure(" " + lines.second + " "),
                      measure(" " + lines.third + " ")});
        if (widest < limit || size <= 1) break;
    }
    // Two lines sit in parts 1 and 2, so they start higher to stay centred and are spaced wider.
    // With a line height of 42 at full size they lie 56 and 98 below y; three lines lie at about
    // 35, 73 and 111, and a single one at 73.
    const bool lowered = lines.first.empty() && !lines.third.empty();
    int32_t ty = lowered ? y : y + MulDiv(report.LineHeight, 1, 2);
    ty += MulDiv(report.LineHeight, 1, 3);
    const int32_t step = lowered ? MulDiv(report.LineHeight, size, std::max(startSize, 1))
                                 : MulDiv(report.LineHeight, 9 * size, 10 * std::max(startSize, 1));
    const std::string* parts[] = {&lines.first, &lines.second, &lines.third};
    for (int32_t i = 0; i < 3; ++i) {
        if (!parts[i]->empty()) report.TextOutCenter(cx, ty + i * step, " " + *parts[i] + " ");
    }
    if (!mark.empty()) report.TextOutCenter(cx, y + U(6) / 2, mark);

    // Identifier and category identifier in a smaller font.
    report.SetFont(opts_.fontName, false, false, opts_.workFontSizeReal * 0.65);
    report.TextOutAt(x + U(12), y + U(6), shortened(FormatRiskId(item), report.ScaleX(U(130))));
    // The kind selects the group in which the item's category index, counted from 1, has to be
    // looked up.
    const int32_t g = item.kind == 'R' ? 1 : item.kind == 'P' ? 2 : 0;
    const TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
    if (const TCategory* category = group.categories.Get(item.catIndex - 1)) {
        const std::string id =
            shortened("[" + CategoryIdText(g, *category) + "]", report.ScaleX(U(260)));
        // Right alignment is set just for this text and then undone, as later output shares the
        // setting.
        const uint8_t align = report.textAlign();
        report.setTextAlign(textalign::kRight);
        report.textOut(report.ScaleX(x + U(390) + U(6)), report.ScaleY(y + U(6)), id);
        report.setTextAlign(align);
    }

    // The level symbol in the bottom left corner.
    const int32_t s = report.textHeight("M");
    const int32_t sx = report.ScaleX(x + U(12));
    const int32_t sy = report.ScaleY(y + U(150) - U(6)) - s;
    if (item.level == kLevelHigh || item.level == kLevelMedium || item.level == kLevelLow) {
        report.setBrush(text);
        report.levelSymbol(item.level, sx, sy, s);
    } else if (item.level == kLevelTbd || item.level == kLevelNotApplicable) {
        // These two levels get outlined symbols; a brush left filled would cover the box colour.
        report.setBrushStyle(BrushStyle::Clear);
        report.levelSymbol(item.level, sx, sy, s);
    }
    report.setBrushStyle(BrushStyle::Clear);
    reportFont();
    report.setPenStyle(PenStyle::Solid);
    report.setTextColor(0);
}

void SummaryReportForm::pageHeader() {
    if (!printingOn) return;
    report.CurrentY = 0;
    report.SetFont(opts_.fontName, reportBold(opts_), reportItalic(opts_),
                   opts_.workFontSizeReal * 2.0);
    if (element != nullptr) {
        // Expanded afresh from the template for each page, since the macros may depend on element
        // and group. The attributes are also stored with the page entry.
        splitPageCaption(SummaryPageCaption, caption_, subcaption_);
        const std::string* labels[] = {&process_risk, &product_risk, &problem};
        std::string impactName;
        ImpactAreaName(opts_.impactType, impactName);
        std::string attributes =
            "riskgrp=" + Pluralize(*labels[groupIndex]) + kPageAttrSep +
            "element=" + element->name + kPageAttrSep + "impact=" + impactName + kPageAttrSep +
            "category=" + kPageAttrSep + "riskid=" + kPageAttrSep + "title=" + opts_.title;
        ExpandDateMacros(caption_, attributes);
        ExpandDateMacros(subcaption_, attributes);
        report.currentPageEntry() = attributes + kPageAttrSep + "caption=" + caption_ +
                                    kPageAttrSep + "subcaption=" + subcaption_;
    }
    const std::string key = caption_ + "||" + subcaption_;
    // The caption is printed only when it differs from the last one, so further pages of the same
    // group go without. run() clears the key, which makes the first page print it.
    if (key != lastCaptionKey) {
        bool fits = true;
        for (int32_t size = report.font().points;
             report.UnscaleX(report.textWidth(caption_)) > report.MaximumX;) {
            // Shrinks the caption point by point; if it is too wide even at size 1 it is left out.
            if (--size <= 0) {
                fits = false;
                break;
            }
            report.setCanvasFont(opts_.fontName, reportBold(opts_), reportItalic(opts_), size);
        }
        const int32_t top = classifiedProcessing ? 127 : 0;
        if (fits && gIncludePageHeaders) {
            report.setTextColor(0);
            report.TextOutCenter(report.MaximumX / 2, top, caption_);
            if (!subcaption_.empty()) {
                report.SetFont(opts_.fontName, false, true, opts_.workFontSizeReal * 1.5);
                // One fontSize below the caption, within the U(100) that topExtra reserves for it.
                report.TextOutCenter(report.MaximumX / 2, top + opts_.fontSize, subcaption_);
            }
        }
        lastCaptionKey = key;
    }
    report.CurrentY = opts_.fontSize + (classifiedProcessing ? 127 : 0);
    reportFont();
    // Starts the collection of marks for the items of the new page.
    highestMark = 0;
}

void SummaryReportForm::pageFooter() {
    if (!printingOn || element == nullptr) return;
    report.setTextColor(0);
    finishPageMarking(report, element, highestMark);

    // The footer's size: "Summary:" within 25 mm, and a key cell wider than its widest label.
    double s = 10;
    while (s > kMinimumPoints) {
        report.SetFont(opts_.fontName, true, false, s);
        if (report.textWidth("Summary:   ") < report.ScaleX(250)) break;
        s -= 1;
    }
    int32_t p = 0, k = 0, step = 0;
    for (;;) {
        report.SetFont(opts_.fontName, false, false, s);
        p = report.UnscaleX(report.textWidth("Printed: 99 MMM 2999  "));
        k = report.UnscaleX(report.textWidth("Key: "));
        const int32_t hr = report.UnscaleX(report.textWidth(" High Risk "));
        step = (report.MaximumX - k - p) / 5;
        // The key's five cells share what the "Key: " label and the date leave free, at most 240
        // each once the label fits. With 2540 in all, 80 and 400 taken, 412 would be left per
        // cell, so 240 is used.
        if (hr < 240 && step > 240) step = 240;
        if (hr < step || s <= kMinimumPoints) break;
        s = std::max(s - 1, kMinimumPoints);
    }
    const int32_t textY = report.MaximumY + 175 - report.UnscaleX(report.textHeight("Sy")) / 2;
    // Only the first page of a group shows bar and key; the others show the page number in that
    // place.
    if (summaryPage == report.PageNumber) {
        footerBar(step, s);
        report.SetFont(opts_.fontName, false, false, s);
        report.setTextColor(0);
        report.TextOutAt(0, textY, "Key:");
        report.setPen(0, report.ScaleX(1), PenStyle::Solid);
        static const char* const labels[] = {"TBD", "Low Risk", "Med Risk", "High Risk", "N/A"};
        static const char levels[] = {kLevelTbd, kLevelLow, kLevelMedium, kLevelHigh,
                                      kLevelNotApplicable};
        int32_t x = k;
        for (int32_t i = 0; i < 5; ++i) {
            report.setBrush(LevelColor(levels[i], opts_.color, 0xFFFFFF));
            report.rectangle(report.ScaleX(x), report.ScaleY(report.MaximumY + 145),
                             report.ScaleX(x + step), report.ScaleY(report.MaximumY + 205));
            report.setBrushStyle(BrushStyle::Clear);
            TColor textColour = LevelTextColor(levels[i], opts_.color, 0);
            if (levels[i] == kLevelLow) textColour = FLoColor;
            report.setTextColor(textColour);
            report.TextOutCenter(x + step / 2, textY, labels[i]);
            x += step;
        }
        report.setTextColor(0);
    } else if (groupPageCount > 0 && gIncludePageNumbers) {
        report.TextOutAt(0, textY, "Page:  " + std::to_string(report.PageNumber));
    }
    if (groupPageCount > 0 && gIncludePrintDate)
        report.TextOutRight(report.MaximumX, textY,
                            "Printed:  " + JulianToDayMonthText(TodayJulian(), true) + "  ");
    report.SetFont(opts_.fontName, false, false, 10);
}

// The "Summary:" bar of the group's level shares (T, L, M, H, N) with their percentages.
void SummaryReportForm::footerBar(int32_t step, double size) {
    // The third count is left out, so the percentages refer to the five levels shown. Negative
    // counts are treated as 0.
    const LevelCounts& all = element->riskTypes[static_cast<size_t>(summaryGroup)].levelCounts;
    // T, L, M, H, N from the counts T, N, X, H, M, L.
    const std::array<int32_t, 5> counts = {std::max(all[0], 0), std::max(all[5], 0),
                                           std::max(all[4], 0), std::max(all[3], 0),
                                           std::max(all[1], 0)};
    std::array<int32_t, 5> widths{};
    std::array<int32_t, 5> percents{};
    int32_t total = 0;
    for (int32_t c : counts) total += c;
    if (total > 0) {
        for (size_t i = 0; i < 5; ++i) {
            percents[i] = MulDiv(counts[i], 100, total);
            widths[i] = MulDiv(counts[i], 530, total);
            // Keeps a rare level visible; the surplus this creates is taken back by the balancing
            // below.
            if (widths[i] > 0 && widths[i] < 10) widths[i] = 10;
        }
        // The largest counts (first on ties) take up the difference, one unit each in turn.
        std::array<size_t, 5> order = {0, 1, 2, 3, 4};
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return counts[a] > counts[b]; });
        // Brings the rounded values to their exact sum by changing the three largest in turn.
        // Zeros stay zero and no value is taken below 1. Three equal counts give 33 percent each,
        // 99 in all, so the first becomes 34. Counts of 1 and 99 end with widths of 8 and 522, so
        // the minimum of 10 is not kept for certain.
        const auto balance = [&](std::array<int32_t, 5>& values, int32_t target) {
            for (int32_t guard = 0; guard < 10000; ++guard) {
                int32_t sum = 0;
                for (int32_t v : values) sum += v;
                if (sum == target) return;
                bool changed = false;
                for (size_t r = 0; r < 3; ++r) {
                    int32_t now = 0;
                    for (int32_t v : values) now += v;
                    if (now == target) return;
                    int32_t& v = values[order[r]];
                    if (v == 0 || (now > target && v <= 1)) continue;
                    v += now < target ? 1 : -1;
                    changed = true;
                }
                if (!changed) return; // nothing left to move: leave the rest
            }
        };
        balance(widths, 530);
        balance(percents, 100);
    }
    report.SetFont(opts_.fontName, true, false, size);
    const int32_t labelY = report.MaximumY + 65 - report.UnscaleX(report.textHeight("Sy")) / 2;
    report.setTextColor(0);
    report.TextOutAt(0, labelY, "Summary:");
    int32_t x = report.UnscaleX(report.textWidth("Summary:   "));
    // Each segment is outlined with the black pen, so a white share (TBD) still shows.
    report.setPen(0, report.ScaleX(U(3)), PenStyle::Solid);
    static const char levels[] = {kLevelTbd, kLevelLow, kLevelMedium, kLevelHigh,
                                  kLevelNotApplicable};
    const int32_t extra = report.PrintDestination == pdScreen ? 1 : 0;
    for (size_t i = 0; i < 5; ++i) {
        // The bar shrinks with the key: at a step of 120 its 530 units become about 265.
        const int32_t w = step < 240 ? MulDiv(step, widths[i], 240) : widths[i];
        if (w <= 0) continue;
        report.setBrush(LevelColor(levels[i], opts_.color, 0xFFFFFF));
        report.rectangle(report.ScaleX(x), report.ScaleY(report.MaximumY + 35),
                         report.ScaleX(x + w) + extra, report.ScaleY(report.MaximumY + 95));
        x += w;
    }
    report.setBrushStyle(BrushStyle::Clear);
    report.SetFont(opts_.fontName, false, false, size);
    x += 60;
    int32_t cell = report.UnscaleX(report.textWidth(" 100%"));
    // At full size the cells are at least 108 wide, which makes the five about as long as the bar.
    if (step >= 240) cell = std::max(cell, 108);
    for (size_t i = 0; i < 5; ++i) {
        report.rectangle(report.ScaleX(x), report.ScaleY(report.MaximumY + 35),
                         report.ScaleX(x + cell), report.ScaleY(report.MaximumY + 95));
        // A dash means that no item has the level, while "0%" means a share too small to round up.
        report.TextOutCenter(x + cell / 2, labelY,
                             counts[i] == 0 ? std::string("-") : std::to_string(percents[i]) + "%");
        x += cell;
    }
}

} // namespace

// The form lives for this one run, but the changes it makes to `opts`, such as the font size and
// the file name, stay with the caller.
void PrintSummaryReport(ReportHost& host, TPrintDestination destination, TReportOpts& opts,
                        bool& printed) {
    SummaryReportForm form(host, opts);
    form.run(destination, printed);
}

} // namespace korva
