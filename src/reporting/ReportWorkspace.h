#pragma once
// What a report run reads of the program's workspace: the open elements, the current element,
// whether the main display shows classified content, and the rows of a one-column display for the
// Overview Report. The command that starts a run fills it from the workspace; the run carries it on
// its ReportHost, so reports reach no state of the main window.
#include <cstdint>
#include <functional>
#include <vector>

#include "registry/OpenElements.h"

namespace korva {

// One row of the Overview Report: the first cell of a main-display row built for the report.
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

struct ReportWorkspace {
    // The open elements the run reports on.
    OpenElements elements = OpenElements::none();
    // The position of the main window's current element in the list of open elements; -1 none.
    int32_t currentElementIndex = -1;
    // Whether the main display shows classified content (its classification state is not 0).
    bool displayShowsClassified = false;
    OverviewRowBuilder overviewRows;
};

} // namespace korva
