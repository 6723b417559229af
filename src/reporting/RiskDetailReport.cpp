/*
 * Prints the Risk Detail Report, starting a new page for each item that passes the filter. The run
 * measures the page, lays out the form and hands its handlers to the report engine, which asks for
 * records and has them printed. A record is one open element; its items are walked group by group,
 * and cursors carry an item over as many pages as it needs. The handlers share the form's members:
 * the current element, group and item, the highest marking met on the page, and a switch that
 * silences the page events while covers print.
 */
#include "reporting/RiskDetailReport.h"

#include <algorithm>
#include <array>

#include "filtering/FilterBits.h"
#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UteqDates.h"
#include "platform/NumUtils.h"
#include "platform/PlainText.h"
#include "reporting/CoverPages.h"
#include "reporting/DetailText.h"
#include "reporting/ReportParts.h"
#include "reporting/ReportingState.h"
#include "reporting/RiskDetailForm.h"

namespace korva {

namespace {

// Used both by the classification scan and by the print loop, so the scan judges the same items
// that get printed.
bool itemPasses(const TRiskType& group, const TItem& item, int32_t impactType) {
    return filterbits::Test(group.filterBits[fmPrimary], item.position) &&
           ItemImpact(item, impactType) < 7;
}

} // namespace

// Works on the caller's options: the font sizes and the export file name changed here are still
// changed after the run. The printed flag is set to true on success and otherwise left as the
// caller had it.
void RiskDetailForm::run(TPrintDestination destination, bool& printed) {
    const PageOrientation orientation = opts.orientation == kOrientationPortrait
                                            ? PageOrientation::Portrait
                                            : PageOrientation::Landscape;
    PrinterGeometry g;
    if (!report.host().printerGeometry(orientation, g)) g = fallbackPrinterGeometry(orientation);
    const int32_t left = std::max(g.offsetX, g.dpiX / 2);
    const int32_t top = std::max(g.offsetY, g.dpiY / 2);
    // The right margin is what the printable area and the left offset leave over. A page 5100 wide
    // with 4900 printable and an offset of 100 leaves 100, which at 600 dpi is raised to 300.
    const int32_t right = std::max(g.pageWidth - g.printableWidth - g.offsetX, g.dpiX / 2);
    const int32_t bottom = std::max(g.pageHeight - g.printableHeight - g.offsetY, g.dpiY / 2);
    opts.workFontSize = opts.fontSize != 0 ? opts.fontSize : 8;
    prepareGraphicReport(report, rkRiskDetail, opts, destination, orientation);
    // prepareGraphicReport leaves this switch alone, so it is set here for the note that
    // pageFooter draws.
    gIncludeContinued = true;
    // Keeps the divisions below from dividing by zero when a printer reports no resolution.
    const int32_t dx = std::max(1, g.dpiX);
    const int32_t dy = std::max(1, g.dpiY);
    // Goes through whole tenths of an inch to units of 0.1 mm: 4500 dots at 600 dpi are 75 tenths,
    // and 254 * 75 / 10 gives 1905.
    report.MaximumX = MulDiv(254, (g.pageWidth - left - right) * 10 / dx, 10);
    report.MaximumY = MulDiv(254, (g.pageHeight - top - bottom) * 10 / dy, 10);
    opts.workFontSizeReal = opts.workFontSize;
    // From here on fontSize is in tenths of a point, 8 becoming 80. This has to come after the
    // points were read from it above and before calculateMeasuringUnits, which expects tenths.
    opts.fontSize = static_cast<int32_t>(opts.workFontSizeReal * 10.0);
    fs = opts.workFontSize;
    markerRectDone = false;
    calculateMeasuringUnits();
    // The handlers capture this form, so it must stay alive until Execute returns.
    report.OnQueryRecord = [this](TWmfReport&, int32_t n, bool& include) {
        queryRecord(n, include);
    };
    report.OnPrintRecord = [this](TWmfReport&, int32_t n) { printRecord(n); };
    report.OnPrintPageHeader = [this](TWmfReport&) { pageHeader(); };
    report.OnPrintPageFooter = [this](TWmfReport&) { pageFooter(); };
    // A presentation run sets the page switches again from its template's settings when the
    // engine starts the export.
    report.Execute("title=" + opts.title + kPageAttrSep + "reportstyle=" + report.ReportName);
    if (report.Printed()) {
        printed = true;
        opts.fileName = report.ExportFileName;
    }
}

// Reads the page width, the font size in tenths and the classified switch, so run calls it once
// those are set.
void RiskDetailForm::calculateMeasuringUnits() {
    if (opts.color) {
        shadeLight = 0xC3D9DD;
        shadeDark = 0xA6B8BC;
    } else {
        shadeLight = 0xF0F0F0;
        shadeDark = 0xDDDDDD;
    }
    pad = 20;
    bodySize = 11;
    levelSize = 14;
    labelSize = 11;
    dataSize = 10;
    captionSize = 16;
    subcaptionSize = 14;
    // A fontSize of 80 gives a step of 32 and a half step of 16.
    noteStep = MulDiv(opts.fontSize, 40, 100);
    halfNoteStep = MulDiv(opts.fontSize, 40, 200);
    pageBottom = classifiedProcessing ? 1810 : 1840;
    // The chart and its axis numbers are placed before pageBottom is lowered for classified runs.
    // There chartY[5] is 1700 and the numbers end at 1755, while the positions further down count
    // from 1800.
    chartY[5] = pageBottom - 110;
    axisNumbersBottom = pageBottom - 55;
    if (classifiedProcessing) pageBottom -= 10;
    tableRight = report.MaximumX - 20;
    chartX[0] = 45;
    chartX[5] = 500;
    // The step is 455 * 2 / 10 = 91, so chartX runs 45, 136, 227, 318, 409, 500. The rows are
    // counted upwards from chartY[5], which makes chartY[0] the top.
    const int32_t step = MulDiv(500 - 45, 2, 10);
    for (int32_t i = 1; i <= 5; ++i) chartX[i] = chartX[i - 1] + step;
    for (int32_t i = 4; i >= 0; --i) chartY[i] = chartY[i + 1] - step;
    leftColLeft = 10;
    leftColRight = 500;
    elementTop = 160;
    impactsTop = 230;
    updatedTop = 360;
    personTop = 430;
    udfTop = 500;
    udsTop = 820;
    leftColBottom = 1190;
    headerTop = 160;
    headerBottom = 280;
    tableLeft = 530;
    chartAreaBottom = pageBottom;
    chartAreaTop = pageBottom - 330;
    miniTop = pageBottom - 260;
    miniBase = pageBottom - 65;
    tableLimit = pageBottom - 330;
    viewBoxLeft = tableRight - 500;
    viewLabelLeft = tableRight - 900;
    qNumRight = 780;
    qTextRight = 2130;
    qRespRight = 2330;
    actNumRight = 610;
    colLevel = tableRight - 100;
    colNewRisk = tableRight - 280;
    // With the extra dates there are four date columns, each 200 wide. Otherwise colBegin equals
    // colDue, which leaves no width for a begin column.
    if (IncludeAllActionDates) {
        colCompleted = tableRight - 480;
        colDue = tableRight - 680;
        colStarted = tableRight - 880;
        colBegin = tableRight - 1080;
    } else {
        colCompleted = tableRight - 530;
        colDue = tableRight - 780;
        colStarted = 0;
        colBegin = tableRight - 780;
    }
}

// Record 0 is the general cover. Classified runs skip it because printRecord prints covers per
// element instead, and the title "\x17" turns covers off in both cases.
void RiskDetailForm::queryRecord(int32_t n, bool& include) {
    include = false;
    if (n == 0) {
        if ((report.PrintDestination == pdFile && gPptTemplateUsed) || classifiedProcessing ||
            opts.title == "\x17")
            return;
        include = !opts.title.empty();
        return;
    }
    const int32_t current = report.host().workspace.currentElementIndex;
    // A current index of -1 matches no record, so without includeAll nothing is printed when no
    // element is current.
    include = opts.includeAll || n - 1 == current;
    if (include) element = report.host().workspace.elements.at(n - 1);
    if (element == nullptr) include = false;
}

void RiskDetailForm::printRecord(int32_t n) {
    if (n == 0) {
        report.currentPageEntry() =
            "riskgrp=" + withoutAmpersands(gReportNames[rkRiskDetail], false) + kPageAttrSep +
            "element=KORVA v4";
        // While this is off, pageHeader and pageFooter leave the page alone, so a cover gets no
        // table lines, page number or marking from them.
        printingOn = false;
        PrintCoverPage(report, opts, nullptr);
        printingOn = true;
        return;
    }
    element = report.host().workspace.elements.at(n - 1);
    if (element == nullptr) return;
    report.pageNumberOffset = 0;
    report.CurrentY = 0;
    const bool covers = classifiedProcessing && opts.title != "\x17";
    // Runs before the first page of the element, so refusing the marking errors cancels the report
    // with nothing of this element drawn.
    if (classifiedProcessing) report.Canceled = !determineElementClassification();
    if (covers && !report.Canceled) {
        printingOn = false;
        report.NewLine();
        PrintCoverPage(report, opts, element);
        // Numbering starts over behind the cover: with PageNumber at 3 the offset is 2, and page 3
        // is labelled 1.
        report.pageNumberOffset = report.PageNumber - 1;
    }
    printingOn = true;
    for (int32_t g = 0; g < kGroupCount && !report.Canceled; ++g) {
        // printTemplate, levelOf, chartStyle and pageFooter read the group from this member, so it
        // must be set before an item is printed.
        groupIndex = g;
        TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
        for (int32_t k = 0; k < group.itemCount && !report.Canceled; ++k) {
            TItem* item = group.items.Get(k);
            if (item == nullptr || !itemPasses(group, *item, opts.impactType)) continue;
            printTemplate(k);
            report.host().processEvents();
        }
    }
    if (!report.Canceled) report.FlushPage();
    if (covers && !report.Canceled) {
        printingOn = false;
        TElement* current = element;
        PrintBackCoverPage(report, current);
        printingOn = true;
    }
    // Gives a classified element back the values that determineElementClassification saved and
    // overwrote. This does not depend on Canceled, so a cancelled run restores them too.
    if ((element->flags & kElementFlagClassified) != 0 && classifiedProcessing) {
        element->classBanner = savedClassText;
        element->highestClass = savedClassIndex;
        element->classState = savedClassState;
    }
}

// Works out the element's banner and state from the markings of the items to be printed, and
// returns whether the run may go on. The old values are saved first for printRecord to restore. A
// smaller positive index means a higher classification, and 0 means unclassified.
bool RiskDetailForm::determineElementClassification() {
    savedClassText = element->classBanner;
    savedClassIndex = element->highestClass;
    savedClassState = element->classState;
    markList = {kUnclassifiedMark};
    if ((element->flags & kElementFlagClassified) != 0) {
        for (const std::string& mark : splitTextLines(element->secClassInfo.markerTexts))
            markList.push_back(mark);
    }
    gMarkingErrors.clear();
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
        for (int32_t k = 0; k < group.itemCount; ++k) {
            TItem* item = group.items.Get(k);
            if (item != nullptr && itemPasses(group, *item, opts.impactType))
                scanRiskItem(g, *item);
        }
    }
    // Levels stand at the same positions as the portion marks in markList, with unclassified
    // first, so one index picks from both lists.
    gMarkList = {kUnclassifiedLevel};
    if ((element->flags & kElementFlagClassified) != 0) {
        for (const std::string& level : splitTextLines(element->secClassInfo.definitionTexts))
            gMarkList.push_back(level);
    }
    const int32_t index = element->highestClass;
    if (index >= 0 && index < static_cast<int32_t>(gMarkList.size()))
        element->classBanner = gMarkList[static_cast<size_t>(index)];
    element->classState = 2;
    std::string mark = index >= 0 && index < static_cast<int32_t>(markList.size())
                           ? markList[static_cast<size_t>(index)]
                           : std::string();
    mark = platform::toAsciiUpper(mark);
    // The padding makes the second character exist even for an empty mark. "(S)" has S there and
    // keeps state 2; "(u)", raised to upper case, and an empty mark have U and get state 1.
    mark += "UUU";
    if (mark[1] == 'U') element->classState = 1;
    return ConfirmMarkingErrors(*element) == 1;
}

// Collects the highest marking from the item's own class, title, notes and, depending on the
// group, its description and actions or its questions.
void RiskDetailForm::scanRiskItem(int32_t g, TItem& item) {
    int32_t lowest = 0;
    bool foreign = false;
    const auto test = [&](std::string_view line) {
        const std::string mark = GetPortionMark(line);
        if (mark.empty()) return;
        const int32_t index = portionMarkIndex(mark, markList);
        // A lowest of 0 means nothing found yet, so it must not win the comparison. Indexes 3, 1,
        // 2 in turn leave 3, 1, 1.
        if (index > 0 && (index < lowest || lowest == 0)) lowest = index;
        // A negative index is a mark that is not in the element's list.
        if (index < 0) foreign = true;
    };
    // Takes the text by value, so PortionMarkText works on a copy and not on the stored item.
    const auto testLines = [&](std::string text) {
        PortionMarkText(*element, text, "(u) ");
        for (const std::string& line : splitTextLines(text)) test(line);
    };
    const int32_t own = FindSecMarkIndex(*element, item.classified);
    if (own > 0 && (own < lowest || lowest == 0)) lowest = own;
    test(FormatItemTitle(item, false));
    testLines(item.notes);
    if (g != 0) {
        if (TProdRisk* risk = asProdRisk(&item)) {
            testLines(risk->desc);
            // Bounded by the stored count as well as by the real list size, because the two are
            // kept separately.
            for (uint16_t a = 0; a < risk->actions.count && a < risk->actions.items.size(); ++a) {
                const TActionItem* action = risk->actions.items[a].get();
                if (action == nullptr) continue;
                test(action->text);
                if (includeActionDesc) test(action->description);
            }
        }
    } else if (TTemplate* templ = asTemplate(&item)) {
        const TRiskType& group = element->riskTypes[0];
        for (int32_t q = 0; q < templ->questionCount; ++q) {
            const TQuestion* question = templateQuestion(group, *templ, q);
            // Questions hidden by the primary filter do not raise the classification.
            if (question != nullptr &&
                filterbits::Test(group.questionFilterBits[fmPrimary], question->number))
                test(QuestionText(*templ, *question));
        }
    }
    // Carries the result from item to item: starting at 0, items with 3 and then 2 leave the
    // element at 2.
    if (lowest > 0 && (lowest < element->highestClass || element->highestClass == 0))
        element->highestClass = lowest;
    // Notes the item once, however many unknown marks it holds. ConfirmMarkingErrors is called
    // after the whole scan.
    if (foreign) gMarkingErrors.push_back(FormatItemTitle(item, false));
}

// Prints one item over as many pages as it needs. The cursors start at 0, drawPage receives them
// by reference and moves them on, and the loop ends when description, notes and table rows have
// all reached -1.
void RiskDetailForm::printTemplate(int32_t itemIndex) {
    TRiskType& group = element->riskTypes[static_cast<size_t>(groupIndex)];
    TItem& item = *group.items[itemIndex];
    currentItem_ = &item;
    // catIndex counts from 1, the list from 0.
    category = group.categories.Get(item.catIndex - 1);
    curY = 0;
    params3D.clear();
    DetailCursors cursors;
    for (;;) {
        report.NewLine();
        textOnPage = false;
        rowsOnPage = 0;
        drawPage(item, cursors);
        // The matrix is drawn again on each page of the item, also on continuation pages.
        drawTemplate(item);
        curY = report.MaximumY;
        report.CurrentY = std::max(report.MaximumY, 1);
        // Must be set before the page is flushed, because pageFooter reads it to decide on the
        // continuation note.
        itemFinished = cursors.row < 0;
        report.FlushPage();
        if (report.Canceled) cursors.row = -1;
        if (cursors.descLine < 0 && cursors.notesLine < 0 && cursors.row < 0) break;
    }
    // Without a current item pageFooter returns at once, so no item footer lands on a page that
    // follows.
    currentItem_ = nullptr;
}

// Group 0 computes its level from the template, and an item there that is no template falls back
// to its stored level. The other groups use the risk computation.
char RiskDetailForm::levelOf(TItem& item, int32_t area) {
    if (groupIndex == 0) {
        if (TTemplate* templ = asTemplate(&item))
            return ComputeTemplateLevel(*element, *templ, false, area);
        return item.level;
    }
    return ComputeRiskLevel(*element, item, area);
}

MatrixChartStyle RiskDetailForm::chartStyle() const {
    MatrixChartStyle style;
    // groupIndex is -1 before the first group, so the clamp keeps the array access in range; the
    // style still receives the unclamped index.
    style.group = &element->riskTypes[static_cast<size_t>(std::clamp(groupIndex, 0, 2))];
    style.groupIndex = groupIndex;
    style.color = opts.color;
    style.shadeDark = shadeDark;
    style.chartAreaBottom = chartAreaBottom;
    style.thinPen = thinPen;
    style.thickPen = thickPen;
    return style;
}

void RiskDetailForm::drawTemplate(TItem& item) {
    MatrixChartSpec spec;
    spec.level = levelOf(item, opts.impactType);
    spec.x = chartX[0];
    spec.y = chartY[0];
    // Equals the grid step computed in calculateMeasuringUnits. If that changes, this has to
    // follow, or the matrix no longer fits chartX and chartY.
    spec.cell = 91;
    int32_t impact = groupIndex == 0 && asTemplate(&item) != nullptr
                         ? TemplateImpact(*asTemplate(&item), opts.impactType)
                         : ItemImpact(item, opts.impactType);
    // An item without an impact is drawn at impact 5.
    if (impact <= 0) impact = 5;
    spec.impact = impact;
    if (groupIndex == 0) {
        const TTemplate* templ = asTemplate(&item);
        spec.a = templ != nullptr ? templ->scoreTotal : 0;
        spec.b = templ != nullptr ? templ->weightTotal : 0;
    } else {
        spec.likelihood = item.probability;
    }
    draw3DMatrixChart(report, chartStyle(), spec);
    report.SetFont(opts.fontName, (opts.fontStyle & kFontStyleBold) != 0,
                   (opts.fontStyle & kFontStyleItalic) != 0, opts.workFontSizeReal);
    report.setTextColor(0);
}

void RiskDetailForm::pageHeader() {
    // The mark is gathered per page: it is cleared here, raised by rptTextOutEx while lines are
    // drawn, and read by pageFooter.
    if (printingOn && element != nullptr) highestMark = 0;
}

void RiskDetailForm::pageFooter() {
    if (!printingOn || element == nullptr || currentItem_ == nullptr) return;
    const int32_t y0 = classifiedProcessing ? 12 : 25;
    if (classifiedProcessing) {
        gMarkList = {kUnclassifiedLevel};
        if ((element->flags & kElementFlagClassified) != 0) {
            for (const std::string& level : splitTextLines(element->secClassInfo.definitionTexts))
                gMarkList.push_back(level);
        }
        // highestMark is an index into markList, and it fits this list because both begin with
        // unclassified and go on with one line per level.
        const std::string marking =
            highestMark >= 0 && highestMark < static_cast<int32_t>(gMarkList.size())
                ? gMarkList[static_cast<size_t>(highestMark)]
                : std::string(kUnclassifiedLevel);
        report.currentPageEntry() += std::string(1, kPageAttrSep) + "SecClass=" + marking;
        if (gIncludeSecurityMarkings) {
            report.SetFont("Times New Roman", true, false, 16);
            report.TextOutCenter(report.MaximumX / 2, 0, marking);
            report.TextOutCenter(report.MaximumX / 2,
                                 MulDiv(254, report.PageHeightTenths, 10) - report.LineHeight,
                                 marking);
        }
    } else {
        report.currentPageEntry() += std::string(1, kPageAttrSep) + "SecClass=";
    }
    if (groupIndex == 1 || groupIndex == 2) {
        DrawColorBarsAtBottom();
        plotTableLines();
    }
    std::string note;
    // The text is drawn only when the switch is on, but the page entry receives it either way. The
    // last page of an item gets an empty Continued value.
    if (!itemFinished) {
        report.SetFont("Arial", false, false, 9);
        note = ContinuedNextPage;
        if (gIncludeContinued) report.TextOutRight(viewBoxLeft, pageBottom + y0, note);
    }
    report.currentPageEntry() += std::string(1, kPageAttrSep) + "Continued=" + note;
    report.SetFont("Arial", false, false, 9);
    report.setTextColor(0);
    if (gIncludePageNumbers)
        report.TextOutAt(10, pageBottom + y0,
                         "Page:  " + std::to_string(report.PageNumber - report.pageNumberOffset));
    if (gIncludePrintDate)
        report.TextOutRight(tableRight, pageBottom + y0,
                            "Printed:  " + JulianToDayMonthText(TodayJulian(), true));
}

// ---- Text routines ----

int32_t RiskDetailForm::GetCurrentTextWidth(std::string_view text) {
    return report.UnscaleX(report.textWidth(text));
}

void RiskDetailForm::formFont(bool bold, bool italic, int32_t points) {
    report.SetFont("Arial Narrow", bold, italic, std::max(1, points));
}

void RiskDetailForm::formatWrappedText(const std::string& text, int32_t width, int32_t minLines) {
    // The width arrives in report units and is scaled to device units, because the measuring
    // function returns those.
    FormatWrappedText(text, wrapList, report.ScaleX(width), minLines,
                      [this](std::string_view t) { return report.textWidth(t); });
}

std::string RiskDetailForm::continuation(const std::string& text, int32_t firstLine,
                                         int32_t width) {
    return ContinuationText(*element, text, firstLine, report.ScaleX(width),
                            [this](std::string_view t) { return report.textWidth(t); });
}

// Draws one line and, in classified runs, notes its portion mark for the page marking. Text that
// should count towards the marking therefore has to be drawn through here.
void RiskDetailForm::rptTextOutEx(int32_t x, int32_t y, std::string line) {
    if (classifiedProcessing) {
        const std::string mark = GetPortionMark(line);
        if (!mark.empty()) {
            const int32_t d = portionMarkIndex(mark, markList);
            if (d > 0 && (d < highestMark || highestMark == 0)) highestMark = d;
            // The mark stays upright in italic text, so it is drawn on its own and the rest
            // follows in italics. For "(S) Text" the first four characters are removed and x moves
            // on by the width of "(S) ".
            if (report.font().italic) {
                FontSpec upright = report.font();
                upright.italic = false;
                report.selectFontSpec(upright);
                report.TextOutAt(x, y, mark);
                const int32_t advance = report.UnscaleX(report.textWidth(mark + " "));
                // The limit covers a line that consists of the mark alone, with no blank after it.
                line.erase(0, std::min(line.size(), mark.size() + 1));
                upright.italic = true;
                report.selectFontSpec(upright);
                x += advance;
            }
        }
    }
    report.TextOutAt(x, y, withoutParagraphEnds(line));
}

void RiskDetailForm::CenterRectTextOut(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                       std::string text) {
    // Places the text 20 units above the middle of the cell: between 160 and 280 it starts at 200.
    const int32_t y = (y1 + y2) / 2 - 20;
    while (!text.empty()) {
        const int32_t w = GetCurrentTextWidth(text);
        // Characters are cut from the end until the text fits; a width of 0 or less also ends the
        // loop.
        if (x1 + w <= x2 || w <= 0) break;
        text.pop_back();
    }
    report.TextOutCenter((x1 + x2) / 2, y, text);
}

void RiskDetailForm::LeftRectTextOut(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                     std::string text) {
    const int32_t y = (y1 + y2) / 2 - 20;
    // Cutting stops at the empty text, also when the cell has no room at all.
    while (!text.empty() && x1 + GetCurrentTextWidth(text) > x2) text.pop_back();
    // Unlike CenterRectTextOut, this goes through rptTextOutEx, so a portion mark in the cell
    // counts towards the page marking.
    rptTextOutEx(x1, y, text);
}

} // namespace korva

void korva::PrintRiskDetailReport(ReportHost& host, TPrintDestination destination,
                                  TReportOpts& opts, bool& printed) {
    // The form is built anew for this call, so no cursor, marking or layout value carries over
    // from an earlier run.
    RiskDetailForm form(host, opts);
    form.run(destination, printed);
}
