/*
 * Prepares graphic reports and supplies the pieces they draw with. A report takes its margins and
 * its common settings here before its record loop, and marks a page once the highest marking met
 * on it is known. The bar functions work as a pair: widths and colours use the same segment order,
 * so index i means the same level in both arrays.
 */
#include "reporting/ReportParts.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "model/ItemCaptions.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/NumUtils.h"
#include "platform/PlainText.h"
#include "reporting/ReportOptions.h"

namespace korva {

PrinterGeometry halfInchMarginGeometry(ReportHost& host, PageOrientation orientation) {
    PrinterGeometry g;
    if (!host.printerGeometry(orientation, g)) g = fallbackPrinterGeometry(orientation);
    // Half the dpi is half an inch in device units: at 600 dpi a margin of 100 grows to 300, while
    // one of 400 stays.
    g.offsetX = std::max(g.offsetX, g.dpiX / 2);
    g.rightMargin = std::max(g.rightMargin, g.dpiX / 2);
    g.offsetY = std::max(g.offsetY, g.dpiY / 2);
    g.bottomMargin = std::max(g.bottomMargin, g.dpiY / 2);
    return g;
}

void prepareGraphicReport(TWmfReport& report, int32_t kind, const TReportOpts& opts,
                          TPrintDestination destination, PageOrientation orientation) {
    BuildDateMacros();
    gIncludePageHeaders = true;
    gIncludePrintDate = true;
    gIncludePageNumbers = true;
    gIncludeSecurityMarkings = true;
    // The kind is used as an index without a range check, so callers must pass one that has a
    // report name.
    const std::string& name = gReportNames[static_cast<size_t>(kind)];
    report.ReportName = withoutAmpersands(name, false);
    report.FileName = withoutAmpersands(name, true);
    report.AllowCancel = false;
    report.RegistryRoot = programSettingsKey();
    // The extra record is the cover: three open elements make four records, and record n stands
    // for element n - 1.
    report.RecordCount = report.host().workspace.elements.size() + 1;
    report.PrintDestination = destination;
    report.ExportFileName = opts.fileName;
    report.Orientation = orientation;
    report.IndividualObjects = opts.individualObjects && destination == pdFile;
}

std::string withoutAmpersands(const std::string& text, bool keepDoubled) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (keepDoubled && i + 1 < text.size() && text[i + 1] == '&') {
            // Both characters are copied and the second is skipped, so "A&&B" stays whole; without
            // keepDoubled it becomes "AB".
            out += "&&";
            ++i;
        }
    }
    return out;
}

void splitPageCaption(const std::string& captionTemplate, std::string& caption,
                      std::string& subcaption) {
    const size_t bars = captionTemplate.find("||");
    // Without bars the position is npos and substr takes the whole text. "A||B||C" splits into "A"
    // and "B||C".
    caption = captionTemplate.substr(0, bars);
    subcaption = bars == std::string::npos ? std::string() : captionTemplate.substr(bars + 2);
}

void finishPageMarking(TWmfReport& report, const TElement* element, int32_t highestMark) {
    if (!classifiedProcessing) {
        report.currentPageEntry() += std::string(1, kPageAttrSep) + "SecClass=";
        return;
    }
    gMarkList = {"UNCLASSIFIED"};
    if (element != nullptr && (element->flags & kElementFlagClassified) != 0) {
        for (const std::string& line : platform::splitLines(
                 element->secClassInfo.definitionTexts, {.lfOnly = true, .endStartsLine = true}))
            gMarkList.push_back(line);
    }
    const std::string marking =
        highestMark > 0 && highestMark < static_cast<int32_t>(gMarkList.size())
            ? gMarkList[static_cast<size_t>(highestMark)]
            : std::string("UNCLASSIFIED");
    report.currentPageEntry() += std::string(1, kPageAttrSep) + "SecClass=" + marking;
    if (gIncludeSecurityMarkings) {
        report.SetFont("Times New Roman", true, false, 16);
        report.TextOutCenter(report.MaximumX / 2, 0, marking);
        // Turns tenths of an inch into units of 0.1 mm: 85 tenths give 254 * 85 / 10 = 2159. One
        // line height less keeps the marking on the page.
        report.TextOutCenter(report.MaximumX / 2,
                             MulDiv(254, report.PageHeightTenths, 10) - report.LineHeight, marking);
    }
}

std::array<int32_t, 6> stackedBarWidths(const LevelCounts& counts, int32_t width,
                                        bool roundHalfEven) {
    std::array<int32_t, 6> w{};
    int64_t total = 0;
    // Negative counts weigh nothing, and the 64-bit total cannot overflow when six large counts
    // are added.
    for (size_t i = 0; i < 6; ++i) total += std::max(counts[i], 0);
    if (total <= 0) return w;
    bool raised = false;
    for (size_t i = 0; i < 6; ++i) {
        const int32_t count = std::max(counts[kBarOrder[i]], 0);
        if (roundHalfEven) {
            w[i] = static_cast<int32_t>(
                std::nearbyint(static_cast<double>(count) / static_cast<double>(total) * width));
        } else {
            w[i] = MulDiv(width, count, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
        }
        if (w[i] == 0 && count > 0) {
            w[i] = 1;
            raised = true;
        }
    }
    // For width 10 with L = 99 and M = 1 the shares are 10 and 0. M is raised to 1 and L gives one
    // up, so 9 + 1 fills the bar again.
    if (raised) {
        for (int32_t& segment : w) {
            if (segment > 1) {
                --segment;
                break;
            }
        }
    }
    int32_t sum = 0;
    for (int32_t segment : w) sum += segment;
    if (sum != width) {
        // Rounding can leave a gap: three equal counts in width 10 get 3 each, and the last one
        // becomes 4.
        for (size_t i = 6; i-- > 0;) {
            if (w[i] != 0) {
                w[i] += width - sum;
                break;
            }
        }
    }
    return w;
}

std::array<TColor, 6> barColors(bool colour) {
    if (colour) return {0xFFFFFF, lowColor, medColor, hiColor, 0x000080, 0x808080};
    return {0xFFFFFF, 0xE8E8E8, 0xB0B0B0, 0x000000, 0x000000, 0xD0D0D0};
}

} // namespace korva
