#pragma once
// The Risk Matrix Report: per open element and item group, the items that pass the primary
// filter as markers on a five-by-five likelihood/impact matrix shaded by the group's
// thresholds, with the identifiers called out beside the markers, and an impact/risk profile
// list to the right.
#include "reporting/ReportingState.h"
#include "reporting/WmfReport.h"

namespace korva {

// Runs the report to the destination (screen, printer or presentation file) with the run's
// private options; `printed` becomes true only when the report was printed or exported.
void PrintMatrixReport(ReportHost& host, TPrintDestination destination, TReportOpts& opts,
                       bool& printed);

} // namespace korva
