#pragma once
// Pieces the graphic reports share: report names without their accelerator marks, the page
// caption split into caption and subcaption, the classification marking of a page, and the
// stacked bar of the six rolled-up level counts.
#include <array>
#include <cstdint>
#include <string>

#include "model/Element.h"
#include "reporting/WmfReport.h"

namespace korva {

struct TReportOpts;

// The printer's page for `orientation` (the fallback page without a printer) with every margin
// at least half an inch.
PrinterGeometry halfInchMarginGeometry(ReportHost& host, PageOrientation orientation);

// What every graphic report sets before its record loop: the date macros, the page headers,
// print date, page numbers and security markings switched on, and the report's name, file
// name, destination, export file, orientation and individual objects (file output only); the
// loop runs over the open elements after a cover record, without Cancel.
void prepareGraphicReport(TWmfReport& report, int32_t kind, const TReportOpts& opts,
                          TPrintDestination destination, PageOrientation orientation);

// The text without "&"; with `keepDoubled` a "&&" stays as it is.
std::string withoutAmpersands(const std::string& text, bool keepDoubled);

// Splits a page-caption template at its first "||" (no subcaption without one).
void splitPageCaption(const std::string& captionTemplate, std::string& caption,
                      std::string& subcaption);

// The marking of a page whose highest marking met is line `highestMark`: fills gMarkList with
// "UNCLASSIFIED" and the classified element's level names and returns that line
// ("UNCLASSIFIED" outside the list). Appends "SecClass=" and the marking to the page's entry
// and, with the security-markings switch, draws it at the top and the bottom of the page.
// Without classified processing only an empty "SecClass=" is appended.
void finishPageMarking(TWmfReport& report, const TElement* element, int32_t highestMark);

// The six counts of LevelCounts (T, N, X, H, M, L) in the order the bars draw them: T, L, M,
// H, X, N.
inline constexpr std::array<size_t, 6> kBarOrder = {0, 5, 4, 3, 2, 1};

// Segment widths of a stacked bar `width` wide in the bar order: each count's share
// (MulDiv, or rounded half to even with `roundHalfEven`); a count whose share came out 0 gets
// 1, taken from the first segment wider than 1; the last non-zero segment takes what is left
// over or missing. All 0 when the counts add up to 0.
std::array<int32_t, 6> stackedBarWidths(const LevelCounts& counts, int32_t width,
                                        bool roundHalfEven);

// The fill colours of the bar order (T, L, M, H, X, N), in colour or black and white.
std::array<TColor, 6> barColors(bool colour);

} // namespace korva
