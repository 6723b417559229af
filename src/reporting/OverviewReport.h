#pragma once
// The Overview Report: the element tree as a single column of the main display shows it, one
// coloured box per element, item group, category and item row, with stacked bars of the
// rolled-up level counts and grey tree lines; each item group starts a new page.
#include <cstdint>
#include <vector>

#include "reporting/ReportingState.h"
#include "reporting/WmfReport.h"

namespace korva {

// Runs the report to the destination with the run's private options; `printed` becomes true
// only when the report was printed or exported. Whatever the row build changes in the open
// elements (row positions, classification marks, category display flags) is put back as it
// was when the run ends, also when it fails or is cancelled, so the main display is unchanged.
void PrintOverviewReport(ReportHost& host, TPrintDestination destination, TReportOpts& opts,
                         bool& printed);

} // namespace korva
