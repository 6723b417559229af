#pragma once
// The Summary Report: per open element and item group, one box per top-level category with
// the stacked bar of its items' levels, and under it one small box per item that passes the
// primary filter, coloured by the item's level; the first page of each group ends with the
// group's "Summary:" bar and the "Key:" of the level colours.
#include <string>

#include "reporting/ReportingState.h"
#include "reporting/WmfReport.h"

namespace korva {

// Runs the report to the destination (screen, printer or presentation file) with the run's
// private options; `printed` becomes true only when the report was printed or exported.
void PrintSummaryReport(ReportHost& host, TPrintDestination destination, TReportOpts& opts,
                        bool& printed);

// An item name cut into three lines for a box `width` device pixels wide (`measure` gives a
// text's width): "~" forces line breaks, else the name is split near its middle at blanks or
// "/" and balanced between the lines.
struct TitleLines {
    std::string first, second, third;
};
TitleLines SplitTitle(const std::string& text, int32_t width,
                      const std::function<int32_t(std::string_view)>& measure);

} // namespace korva
