#pragma once
// The rows the Overview Report draws: a one-column display of the report's own, built the way
// the main display builds its rows.
#include <cstdint>
#include <vector>

#include "reporting/ReportWorkspace.h"

namespace korva {

// Builds the rows of element `elementNumber` (1-based; -1 all open elements) showing the
// groups in `groups` (128 process risks, 64 product risks, 32 problems), every category
// expanded when `showAll`.
std::vector<OverviewRow> buildOverviewRows(int32_t elementNumber, bool showAll, uint8_t groups);

} // namespace korva
