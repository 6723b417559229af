#pragma once
// The command map of the main window: every command it offers, with its caption, shortcut and
// hint, and the rules that enable and show it as elements are opened, selected and closed and by
// the current user's rights. The map declares the commands by id in the workspace's command
// registry; the parts of the program that carry them out give them their handlers. A command
// nobody carries out yet stays declared without a handler: it is shown disabled, with a hint that
// says it is not available yet.
//
// The rules are plain functions of a CommandContext (what the workspace and the main window know
// now), so that the whole table of states can be checked without a window.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "registry/CommandRegistry.h"
#include "shell/CurrentElement.h"

namespace korva {

class CommandRegistry;
class MainWorkspace;
struct TElement;

// What the main window knows beside the workspace, read by the rules.
struct CommandMapState {
    // Without a printer the print and export menus' tags are -1 and every report item stays
    // disabled.
    bool printerInstalled = true;
    // Without a Detailed Report layout the Detailed Report items' tags are 0 (disabled).
    bool detailedReportAvailable = false;
    // "HELPGRFS.LST" was found beside the program.
    bool helpGraphicsAvailable = false;
    // The update check answered that updating is not available: the command stays disabled
    // until the program restarts.
    bool updatesUnavailable = false;
    // The tags of the five print tool buttons by report kind (index 1 to 5): the kind times 10
    // plus the destination the button opens the report dialog with next (1 print, 0 export).
    std::array<int32_t, 6> buttonTags{0, 11, 21, 31, 41, 51};
    // The report kind of the print tool button whose click runs a report command now, 0 none.
    int32_t buttonRun = 0;
};

// The inputs of the rules at one moment.
struct CommandContext {
    const TElement* current = nullptr; // the current element
    TElementCommandStates states;      // its command states (CurrentElementCommandStates)
    bool currentUserIsAdmin = false;   // CurrentUserIsAdmin of the current element
    bool elementCommands = false;      // an element was opened and not all were closed since
    bool systemCommands = false;       // Close All and Save As System
    bool testMode = false;
    const CommandMapState* map = nullptr;
};
CommandContext contextOf(const MainWorkspace& workspace, const CommandMapState& map);

// The rules by command id; ids the map does not rule are enabled and shown.
bool commandRuleEnabled(std::string_view id, const CommandContext& context);
bool commandRuleVisible(std::string_view id, const CommandContext& context);
// Whether the map has a rule of its own for the command (enabling, or with `visibility` showing).
bool commandMapRules(std::string_view id, bool visibility);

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

// ---- Declaring ----
struct CommandDeclaration {
    std::string_view id;
    const char* caption;
    const char* shortcut;
    const char* hint;
};
// Every command of the main window, in the order of the menus.
const std::vector<CommandDeclaration>& mainWindowCommands();

// Declares every command of MainWindowCommands with its rules (keeping the handlers already
// given) and gives the start-up captions (ApplyStartupCaptions).
void installCommandMap(MainWorkspace& workspace, std::shared_ptr<CommandMapState> map);
// The captions the settings give: the report names of the settings, " (*.pptx)" or
// " (*.RTF)" after the export items, "Add New &" with the product-risk and problem labels, the
// program's name in the update and About items.
void applyStartupCaptions(CommandRegistry& commands);

} // namespace korva
