/*
 * Works out report tags as the kind times ten plus the destination, and keeps for each print tool
 * button the destination its next click uses.
 */
#include "shell/CommandMap.h"

#include "model/Settings.h"

namespace korva {

int32_t reportParentTag(const CommandMapState& map) {
    return map.printerInstalled ? 0 : -1;
}

int32_t reportItemTag(const CommandMapState& map, int32_t kind, int32_t destination) {
    if (kind == rkDetailed && !map.detailedReportAvailable) return 0;
    return kind * 10 + destination;
}

std::string_view reportButtonCommandId(const CommandMapState& map, int32_t kind) {
    if (kind < rkDetailed || kind > rkOverview) return {};
    return reportCommandId(kind, map.buttonTags[static_cast<size_t>(kind)] % 10);
}

void rememberButtonDestination(CommandMapState& map, int32_t kind, int32_t destination) {
    if (kind < rkDetailed || kind > rkOverview) return;
    if (destination != kReportToPrinter && destination != kReportToFile) return;
    // Exporting kind 3 stores 30, from which reportButtonCommandId takes 30 % 10 = 0, export, for
    // the next click.
    map.buttonTags[static_cast<size_t>(kind)] = destination + 10 * kind;
}

} // namespace korva
