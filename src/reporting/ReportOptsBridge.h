#pragma once
// Copies between the stored report options (TReportOpts) and the run options the Print Report
// dialog and the cover pages still take (ReportRunOpts), field by field. Reports built on
// TReportOpts cross to the older record only here.
#include "reporting/ReportOptions.h"
#include "reporting/ReportRunOpts.h"

namespace korva {

TReportOpts ToReportOpts(const ReportRunOpts& run);
ReportRunOpts ToRunOpts(const TReportOpts& opts);

} // namespace korva
