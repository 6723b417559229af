/*
 * Runs the display-row builder with a single column and flattens its result into a plain list, one
 * entry per row in the same order.
 */
#include "shell/ReportRows.h"

#include <algorithm>

#include "shell/DisplayData.h"

namespace korva {

std::vector<OverviewRow> buildOverviewRows(int32_t elementNumber, bool showAll, uint8_t groups) {
    TDisplayData display;
    display.numDisplayColumns = 1;
    display.columnContent = {groups, 0, 0};
    BuildDisplayRows(elementNumber, showAll, display);
    std::vector<OverviewRow> rows;
    // A negative count cast to size_t would become huge and make reserve throw; clamped to 0, it
    // yields an empty list.
    rows.reserve(static_cast<size_t>(std::max(display.rowCount, 0)));
    for (int32_t r = 0; r < display.rowCount; ++r) {
        const TDisplayRow& row = display.rows[static_cast<size_t>(r)];
        // Cell 0 belongs to the sole column requested above.
        const TDisplayCell& cell = row.cells[0];
        rows.push_back({row.elementIndex, cell.kind, cell.group, cell.value});
    }
    return rows;
}

} // namespace korva
