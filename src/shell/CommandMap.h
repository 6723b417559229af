#pragma once
// The main window's print and export menus as the start found them (a printer, the Detailed
// Report's layout files) and the five print tool buttons, each of which opens its report with
// the destination it last used. The commands themselves are registered whole by the parts of the
// program that carry them out; the window places them by id in its menus and tool bars.
#include <array>
#include <cstdint>
#include <string_view>

#include "registry/CommandRegistry.h"

namespace korva {

// What the main window knows of its report menus and buttons.
struct CommandMapState {
    // Without a printer the print and export menus' tags are -1 and every report item stays
    // disabled.
    bool printerInstalled = true;
    // Without a Detailed Report layout the Detailed Report items' tags are 0 (disabled).
    bool detailedReportAvailable = false;
    // The tags of the five print tool buttons by report kind (index 1 to 5): the kind times 10
    // plus the destination the button opens the report dialog with next (1 print, 0 export).
    std::array<int32_t, 6> buttonTags{0, 11, 21, 31, 41, 51};
    // The report kind of the print tool button whose click runs a report command now, 0 none.
    int32_t buttonRun = 0;
};

// ---- Print and export tags ----
// The report kind (1 Detailed, 2 Risk Matrix, 3 Risk Detail, 4 Summary, 5 Overview) is the tag
// div 10, the destination (1 print, 0 export) the tag mod 10.
// The tag of the print menu and of the export menu: -1 without a printer.
int32_t reportParentTag(const CommandMapState& map);
// The tag of a report item: kind * 10 + destination, 0 for the Detailed Report without a layout.
int32_t reportItemTag(const CommandMapState& map, int32_t kind, int32_t destination);
// The command a print tool button runs next, by its tag.
std::string_view reportButtonCommandId(const CommandMapState& map, int32_t kind);
// After the report dialog opened from a tool button returned `destination`.
void rememberButtonDestination(CommandMapState& map, int32_t kind, int32_t destination);

} // namespace korva
