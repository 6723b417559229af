#pragma once
// The Risk Detail Report: a risk worksheet of one or more landscape pages for every item that
// passes the primary filter, with the item's element, impact ratings, responsible person and
// additional data, a header box with category, impact view and risk level, the description and
// notes, the question or action table, the burn-down charts of the planned risk reduction and
// a risk matrix with the item's position.
#include <functional>

#include "reporting/ReportOptions.h"
#include "reporting/WmfReport.h"

namespace korva {

// Runs the report to the destination (screen, printer or presentation file) with the run's
// private options, which it changes as a run does (working font sizes, the file written);
// `printed` becomes true only when the report was printed or exported.
void PrintRiskDetailReport(ReportHost& host, TPrintDestination destination, TReportOpts& opts,
                           bool& printed);

} // namespace korva
