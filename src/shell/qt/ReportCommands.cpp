/*
 * Connects the report commands to the Print Report dialog. Registration stores a handler for each
 * available report and destination, and points the reporting layer's global callbacks at the
 * workspace. A handler refreshes the workspace, opens the dialog with callbacks for live data, and
 * may record the destination that comes back. Unregistering undoes both, and must run while the
 * workspace still exists.
 */
#include "shell/qt/ReportCommands.h"

#include "model/ModelState.h"
#include "model/Settings.h"
#include "reporting/OverviewReport.h"
#include "reporting/ReportDialogRules.h"
#include "reporting/ReportingState.h"
#include "reporting/qt/PrintReportDialog.h"
#include "shell/CommandMap.h"
#include "shell/CommandRegistry.h"
#include "shell/DisplayData.h"
#include "shell/ReportRows.h"
#include "shell/Workspace.h"

namespace korva {

namespace {

// The dialog returns the destination in effect when it ended. It is stored only when buttonRun
// names this report, so a run from another command leaves the button's destination alone.
void RunReportCommand(Workspace& w, CommandMapState* map, int32_t kind, int32_t destination) {
    // Nothing while the question-answering form is open over the window.
    if (const auto answering = w.services().find<bool()>(service::kAnswerFormVisible);
        answering && answering()) {
        return;
    }
    w.refresh(true);
    ReportDialogServices services;
    services.refresh = [&w] { w.refresh(true); };
    services.filterText = [] { return gPrimaryFilter.description; };
    // The element is looked up at each call, and no current element gives an empty name.
    services.elementName = [&w] {
        const TElement* element = w.currentElement();
        return element != nullptr ? element->name : std::string();
    };
    services.versionLabel = "4";
    const int32_t chosen = ShowReportDialog(destination, kind, services);
    if (map != nullptr && map->buttonRun == kind) RememberButtonDestination(*map, kind, chosen);
}

} // namespace

// Handlers and callbacks keep plain references to the workspace and the map, so both must outlive
// the registration.
void RegisterReportCommands(Workspace& workspace, CommandMapState* map) {
    gCurrentElementIndex = [&workspace] { return workspace.currentElementIndex(); };
    gDisplayShowsClassified = [] { return gDisplayData.classState != kClassNone; };
    gOverviewRowBuilder = BuildOverviewRows;
    Workspace* w = &workspace;
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        // A report whose generator is not built keeps its commands unavailable.
        if (!GeneratorOf(kind)) continue;
        for (const int32_t destination : {kReportToPrinter, kReportToFile}) {
            workspace.commands().setHandler(
                ReportCommandId(kind, destination),
                [w, map, kind, destination] { RunReportCommand(*w, map, kind, destination); });
        }
    }
    // The risk worksheet previews the Risk Detail Report on the screen.
    if (const ReportGenerator riskDetail = GeneratorOf(rkRiskDetail)) {
        workspace.services().provide<void(TReportOpts&, bool&)>(
            service::kPreviewRiskWorksheet, [riskDetail](TReportOpts& opts, bool& printed) {
                riskDetail(pdScreen, opts, printed);
            });
    }
}

// Clears the whole range of kinds, including those that registration skipped. The global callbacks
// are emptied because they would otherwise keep referring to this workspace.
void UnregisterReportCommands(Workspace& workspace) {
    workspace.services().withdraw(service::kPreviewRiskWorksheet);
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        for (const int32_t destination : {kReportToPrinter, kReportToFile})
            workspace.commands().clearHandler(ReportCommandId(kind, destination));
    }
    gCurrentElementIndex = {};
    gDisplayShowsClassified = {};
    gOverviewRowBuilder = {};
}

} // namespace korva
