#include "shell/qt/ReportCommands.h"

#include "model/ModelState.h"
#include "model/Settings.h"
#include "reporting/OverviewReport.h"
#include "reporting/ReportDialogRules.h"
#include "reporting/ReportingState.h"
#include "reporting/qt/PrintReportDialog.h"
#include "shell/CommandRegistry.h"
#include "shell/DisplayData.h"
#include "shell/ReportRows.h"
#include "shell/Workspace.h"

namespace korva {

namespace {

// The Print button of a report kind: Tag kind * 10 + 1 (the report to the printer).
void OpenReportDialog(Workspace* w, ReportKind kind) {
    const int32_t tag = kind * 10 + 1;
    w->refresh(true);
    ReportDialogServices services;
    services.refresh = [w] { w->refresh(true); };
    services.filterText = [] { return gPrimaryFilter.description; };
    services.elementName = [w] {
        const TElement* element = w->currentElement();
        return element != nullptr ? element->name : std::string();
    };
    services.versionLabel = "4";
    ShowReportDialog(ReportTagDestination(tag), ReportTagKind(tag), services);
}

} // namespace

void RegisterReportCommands(Workspace& workspace) {
    gCurrentElementIndex = [&workspace] { return workspace.currentElementIndex(); };
    gDisplayShowsClassified = [] { return gDisplayData.classState != kClassNone; };
    gOverviewRowBuilder = BuildOverviewRows;
    Workspace* w = &workspace;
    workspace.commands().setHandler(command::kPrintMatrix,
                                    [w] { OpenReportDialog(w, rkRiskMatrix); });
    workspace.commands().setHandler(command::kPrintRiskDetail,
                                    [w] { OpenReportDialog(w, rkRiskDetail); });
    workspace.commands().setHandler(command::kPrintSummary,
                                    [w] { OpenReportDialog(w, rkSummary); });
    workspace.commands().setHandler(command::kPrintOverview,
                                    [w] { OpenReportDialog(w, rkOverview); });
}

void UnregisterReportCommands(Workspace& workspace) {
    workspace.commands().clearHandler(command::kPrintMatrix);
    workspace.commands().clearHandler(command::kPrintRiskDetail);
    workspace.commands().clearHandler(command::kPrintSummary);
    workspace.commands().clearHandler(command::kPrintOverview);
    gCurrentElementIndex = {};
    gDisplayShowsClassified = {};
    gOverviewRowBuilder = {};
}

} // namespace korva
