#include "shell/CommandMap.h"

#include <optional>

#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "registry/CommandRegistry.h"
#include "shell/GridCommands.h"
#include "shell/Workspace.h"
#include "shell/XmlCommands.h"

namespace korva {

namespace {

bool isOneOf(std::string_view id, std::initializer_list<std::string_view> ids) {
    for (const std::string_view candidate : ids) {
        if (id == candidate) return true;
    }
    return false;
}

} // namespace

CommandContext contextOf(const MainWorkspace& workspace, const CommandMapState& map) {
    CommandContext context;
    context.current = workspace.currentElement();
    context.states = workspace.commandStates();
    context.currentUserIsAdmin =
        context.current != nullptr && workspace.currentUserIsAdmin(*context.current);
    context.elementCommands = workspace.elementCommandsEnabled();
    context.systemCommands = workspace.systemCommandsEnabled();
    context.testMode = gTestMode;
    context.map = &map;
    return context;
}

namespace {

std::optional<bool> enabledRule(std::string_view id, const CommandContext& c) {
    const bool current = c.current != nullptr;
    const TElementCommandStates& s = c.states;
    if (isOneOf(id, {command::kSaveElementAs, command::kCopyElementAs, command::kCloseElement,
                     command::kShowQuestions, command::kDisplayRiskWorksheet})) {
        return current;
    }
    if (id == command::kSaveElement) return current && s.saveElement;
    if (id == command::kAutomaticDataEntry) return current && s.automaticDataEntry;
    if (id == command::kBaselining) return current && s.baselining;
    if (id == command::kEditPersonnel) return current && s.editPersonnel;
    if (id == command::kSaveAsMaster) return current && s.saveAsMaster;
    if (id == command::kCreateExtracts) return current && s.createExtracts;
    if (id == command::kMergeExtracts) return current && s.mergeExtracts;
    if (isOneOf(id, {command::kCloseAll, command::kSaveAsSystem})) return c.systemCommands;
    if (isOneOf(id, {command::kFilter, command::kHighlightFilter, command::kResetFilters,
                     command::kClearAdminFilter, command::kShowChanges})) {
        return c.elementCommands;
    }
    if (id == command::kHelpGraphics) return c.map != nullptr && c.map->helpGraphicsAvailable;
    if (id == command::kCheckForUpdates) return c.map == nullptr || !c.map->updatesUnavailable;
    int32_t kind = 0, destination = 0;
    if (reportCommandOf(id, kind, destination)) {
        if (!c.elementCommands || c.map == nullptr) return false;
        return reportParentTag(*c.map) >= 0 && reportItemTag(*c.map, kind, destination) > 0;
    }
    return std::nullopt;
}

std::optional<bool> visibleRule(std::string_view id, const CommandContext& c) {
    const bool current = c.current != nullptr;
    if (isOneOf(id, {command::kSaveAsMaster, command::kCreateExtracts, command::kMergeExtracts})) {
        return current && c.states.masterCommandsVisible;
    }
    // The administrator messages are offered to whoever administers the current element.
    if (isOneOf(id, {command::kShowAdminMessages, command::kFilterAdminMessages,
                     command::kClearAdminFilter, command::kClearAdminMessages})) {
        return current && c.currentUserIsAdmin;
    }
    if (id == command::kPatchXml) return gAdminMode;
    if (id == command::kTestUpdateCheck) return c.testMode;
    return std::nullopt;
}

} // namespace

bool commandRuleEnabled(std::string_view id, const CommandContext& context) {
    return enabledRule(id, context).value_or(true);
}

bool commandRuleVisible(std::string_view id, const CommandContext& context) {
    return visibleRule(id, context).value_or(true);
}

bool commandMapRules(std::string_view id, bool visibility) {
    const CommandContext none;
    return visibility ? visibleRule(id, none).has_value() : enabledRule(id, none).has_value();
}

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
    map.buttonTags[static_cast<size_t>(kind)] = destination + 10 * kind;
}

const std::vector<CommandDeclaration>& mainWindowCommands() {
    static const std::vector<CommandDeclaration> commands = {
        // Tool bar and File menu.
        {command::kNewElement, "&New Element", "", ""},
        {command::kOpen, "&Open Element/System", "Ctrl+O", "Open existing system/element file"},
        {command::kConnectToServer, "&Connect to KORVA Server", "Ctrl+C", ""},
        {command::kCloseElement, "Close &Element", "Ctrl+F4", ""},
        {command::kCloseAll, "C&lose All", "", ""},
        {command::kSaveElement, "&Save Element", "Ctrl+S", "Save element"},
        {command::kSaveElementAs, "Save Element &As", "F12", ""},
        {command::kCopyElementAs, "&Make Copy of Element", "", ""},
        {command::kSaveAsSystem, "Save As S&ystem", "Ctrl+Y", ""},
        {command::kExit, "E&xit", "", ""},
        // Options menu.
        {command::kDisplayOptions, "&Display Options/User Preferences", "", ""},
        {command::kConnectionOptions, "&Connection Options", "", ""},
        {command::kShowQuestions, "&Browse Questions and Risks", "Ctrl+B",
         "Browse current set of Questions/Risks"},
        {command::kViewNotes, "&View/Edit Element Notes", "Ctrl+N", "Read/Edit Element Notes"},
        {command::kBaselining, "B&aselining", "Ctrl+Alt+B", ""},
        {command::kEditPersonnel, "Add/Edit &Personnel", "", ""},
        // Reporting menu.
        {command::kFilter, "&Filter Options", "Ctrl+F", "Filter Options"},
        {command::kAdditionalFiltersHelp, "&Help (About Additional Filters)", "", ""},
        {command::kHighlightFilter, "&Highlight-Filter", "Ctrl+Alt+F", "Highlight Filter"},
        {command::kResetFilters, "Clear (Reset) Filters", "", ""},
        {command::kPrintSummary, "&Summary Report", "Ctrl+P", "Print Summary Report"},
        {command::kPrintMatrix, "Risk &Matrix Report", "Ctrl+M", "Print Risk Matrix Report"},
        {command::kPrintOverview, "&Overview Report", "", "Print Overview Report"},
        {command::kPrintRiskDetail, "&Risk Detail Report", "Ctrl+K", "Print Risk Detail Report"},
        {command::kPrintDetailed, "&Detailed Report", "", "Print Detailed Report"},
        {command::kExportSummary, "&Summary Report (*.pptx)", "", ""},
        {command::kExportMatrix, "Risk &Matrix Report (*.pptx)", "", ""},
        {command::kExportOverview, "&Overview Report (*.pptx)", "", ""},
        {command::kExportRiskDetail, "&Risk Detail Report (*.pptx)", "", ""},
        {command::kExportDetailed, "&Detailed Report (*.RTF)", "", ""},
        {command::kShowChanges, "Show &changes I've made in this session", "", ""},
        // Tools menu.
        {command::kShowAdminMessages, "Show all Admin Messages", "", ""},
        {command::kFilterAdminMessages, "Filter on Admin Messages", "", ""},
        {command::kClearAdminFilter, "  <Clear/Reset Filter>", "", ""},
        {command::kClearAdminMessages, "Clear Admin Messages", "", ""},
        {command::kExportXml, "E&xport Element to XML file", "", ""},
        {command::kImportXml, "&Import from XML file", "", ""},
        {command::kPatchXml, "&Patch from XML file", "", ""},
        {command::kSaveAsMaster, "&Save Element as Master File", "", ""},
        {command::kCreateExtracts, "&Create Extract-files", "", ""},
        {command::kMergeExtracts, "&Merge Extract-files", "", ""},
        {command::kCaptureAssociations, "Capture &File Associations", "", ""},
        {command::kAutomaticDataEntry, "Automated Data Entry...", "", "Automated Data Entry"},
        // Help menu.
        {command::kOnlineHelp, "&View On-line Help", "F1", ""},
        {command::kHelpGraphics, "View Help &Graphics", "", ""},
        {command::kKeyboardHelp, "&Keyboard Help ", "Ctrl+F1", ""},
        {command::kShowTips, "Show &Tips", "", ""},
        {command::kCheckForUpdates, "Check for KORVA &Updates", "", ""},
        {command::kAbout, "&About KORVA", "", ""},
        {command::kWhatsNew, "What's &New?", "", ""},
        // The other tool buttons and the grid's pop-up.
        {command::kTestUpdateCheck, "TEST", "", "Check for updates without showing the status"},
        {command::kDisplayRiskWorksheet, "Display Risk &Worksheet", "Ctrl+W", ""},
        // The standard edit commands of the text editors.
        {command::kEditUndo, "&Undo", "Ctrl+Z", ""},
        {command::kEditCut, "Cu&t", "Ctrl+X", ""},
        {command::kEditCopy, "&Copy", "Ctrl+C", ""},
        {command::kEditPaste, "&Paste", "Ctrl+V", ""},
        {command::kEditDelete, "&Delete", "Ctrl+D", ""},
        {command::kEditSelectAll, "Select &All", "Ctrl+A", ""},
    };
    return commands;
}

void installCommandMap(MainWorkspace& workspace, std::shared_ptr<CommandMapState> map) {
    CommandRegistry& commands = workspace.commands();
    for (const CommandDeclaration& declared : mainWindowCommands()) {
        Command entry;
        entry.id = std::string(declared.id);
        entry.caption = declared.caption;
        entry.shortcut = declared.shortcut;
        entry.hint = declared.hint;
        const std::string id = entry.id;
        // Only the commands the map rules get its rules: the others keep the rules the parts
        // that carry them out gave (the notes command, for one, also needs the notes window).
        if (commandMapRules(declared.id, false)) {
            entry.enabled = [id, map, ws = &workspace](const Workspace&) {
                return commandRuleEnabled(id, contextOf(*ws, *map));
            };
        }
        if (commandMapRules(declared.id, true)) {
            entry.visible = [id, map, ws = &workspace](const Workspace&) {
                return commandRuleVisible(id, contextOf(*ws, *map));
            };
        }
        if (declared.id.substr(0, 5) == "edit.") entry.scope = Command::Scope::Editor;
        commands.add(std::move(entry));
    }
    applyStartupCaptions(commands);
}

void applyStartupCaptions(CommandRegistry& commands) {
    auto caption = [&commands](std::string_view id, std::string text) {
        commands.add({.id = std::string(id), .caption = std::move(text)});
    };
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        const std::string& name = gReportNames[static_cast<size_t>(kind)];
        if (name.empty()) continue;
        caption(reportCommandId(kind, kReportToPrinter), name);
        caption(reportCommandId(kind, kReportToFile),
                name + (kind == rkDetailed ? " (*.RTF)" : " (*.pptx)"));
    }
    if (!gReportNames[rkRiskWorksheet].empty()) {
        caption(command::kDisplayRiskWorksheet, gReportNames[rkRiskWorksheet]);
    }
    if (!product_risk.empty()) caption(command::kNewRisk, "Add New &" + product_risk);
    if (!problem.empty()) caption(command::kNewProblem, "Add New &" + problem);
    caption(command::kCheckForUpdates, "Check for " + ProgramName + " &Updates");
    caption(command::kAbout, "&About " + ProgramName);
}

} // namespace korva
