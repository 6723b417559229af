#pragma once
// The Overview Report: the element tree as a single column of the main display shows it, one
// coloured box per element, item group, category and item row, with stacked bars of the
// rolled-up level counts and grey tree lines; each item group starts a new page.
#include <cstdint>
#include <functional>
#include <vector>

#include "reporting/ReportingState.h"
#include "reporting/WmfReport.h"

namespace korva {

// One row of the report: the first cell of a main-display row built for the report.
struct OverviewRow {
    int32_t elementIndex = 0;
    uint8_t kind = 0;  // 1 element, 2 group header, 3 category, 41..43 item, 99 end, others blank
    uint8_t group = 0; // 0 process risks, 1 product risks, 2 problems
    int32_t value = 0; // category or item number (1-based)
};

// Builds the rows of a one-column display of element `elementNumber` (1-based; -1 all open
// elements) showing the groups in `groups` (128 process risks, 64 product risks, 32 problems),
// every category expanded when `showAll`. The row builder marks each shown category's
// last-shown-child flag, which the report reads. The shell provides it; without it the report
// has no rows.
using OverviewRowBuilder =
    std::function<std::vector<OverviewRow>(int32_t elementNumber, bool showAll, uint8_t groups)>;
extern OverviewRowBuilder gOverviewRowBuilder;

// Runs the report to the destination with the run's private options; `printed` becomes true
// only when the report was printed or exported. Whatever the row build changes in the open
// elements (row positions, classification marks, category display flags) is put back as it
// was when the run ends, also when it fails or is cancelled, so the main display is unchanged.
void PrintOverviewReport(ReportHost& host, TPrintDestination destination, TReportOpts& opts,
                         bool& printed);

} // namespace korva
