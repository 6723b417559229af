#pragma once
// The program-wide state of the reports beside their options (reporting/ReportOptions.h): where
// reports note what they skipped.
// ResetReportingState puts all of it, and the report options, back to its start.
#include <cstdint>
#include <functional>
#include <string>

#include "reporting/ReportOptions.h"
#include "reporting/WmfReport.h"

namespace korva {

// The style and page orientation a report's options ask for.
inline bool reportBold(const TReportOpts& opts) {
    return (opts.fontStyle & kFontStyleBold) != 0;
}
inline bool reportItalic(const TReportOpts& opts) {
    return (opts.fontStyle & kFontStyleItalic) != 0;
}
inline PageOrientation reportOrientation(const TReportOpts& opts) {
    return opts.orientation == kOrientationPortrait ? PageOrientation::Portrait
                                                    : PageOrientation::Landscape;
}

// Where reports note what they skipped (a logo that cannot be shown); standard error by
// default.
extern std::function<void(const std::string&)> gReportLog;
void reportLog(const std::string& text);

void resetReportingState();

} // namespace korva
