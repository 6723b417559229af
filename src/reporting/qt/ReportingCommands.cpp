#include "reporting/qt/ReportingCommands.h"

#include "filtering/qt/FilterForm.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "registry/Workspace.h"
#include "reporting/ReportDialogRules.h"
#include "reporting/ReportingState.h"
#include "reporting/qt/HtmlReportViewer.h"
#include "reporting/qt/PrintReportDialog.h"

namespace korva {

namespace {

// What a report run reads of the workspace, taken when the run starts.
ReportWorkspace reportWorkspaceOf(const Workspace& w) {
    ReportWorkspace view;
    view.currentElementIndex = w.currentElementIndex();
    view.displayShowsClassified = w.displayShowsClassified();
    view.overviewRows = w.services().find(service::kBuildOverviewRows);
    return view;
}

void runReportCommand(Workspace& w, int32_t kind, int32_t destination) {
    // Nothing while the question-answering form is open over the window.
    if (const auto answering = w.services().find(service::kAnswerFormVisible);
        answering && answering()) {
        return;
    }
    w.refresh(true);
    ReportDialogServices services;
    services.refresh = [&w] { w.refresh(true); };
    services.filterText = [] { return gPrimaryFilter.description; };
    // The filter dialog on the primary filter with its report page; the dialog refreshes after.
    services.editFilter = [] { return ShowFilterDialog(gPrimaryFilter, fmPrimary, -1); };
    services.elementName = [&w] {
        const TElement* element = w.currentElement();
        return element != nullptr ? element->name : std::string();
    };
    services.versionLabel = "4";
    services.workspace = [&w] { return reportWorkspaceOf(w); };
    const int32_t chosen = ShowReportDialog(destination, kind, services);
    if (const auto closed = w.services().find(service::kReportDialogClosed)) closed(kind, chosen);
}

} // namespace

void registerReporting(Workspace& workspace) {
    Workspace* w = &workspace;
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        // A report whose generator is not built keeps its commands unavailable.
        if (!generatorOf(kind)) continue;
        for (const int32_t destination : {kReportToPrinter, kReportToFile}) {
            // The export twins write documents (Detailed Report) or presentations.
            workspace.commands().setHandler(
                reportCommandId(kind, destination),
                [w, kind, destination] { runReportCommand(*w, kind, destination); });
        }
    }
    // The item editors' information windows show their HTML through the report viewer.
    workspace.services().provide(
        service::kShowHtmlReport, [](const std::string& html, std::string& target) {
            return ShowHtmlReport(programSettingsKey(), html, target, nullptr, nullptr, nullptr);
        });
    // The risk worksheet previews the Risk Detail Report on the screen.
    if (const ReportGenerator riskDetail =
            generatorOf(rkRiskDetail, [w] { return reportWorkspaceOf(*w); })) {
        workspace.services().provide(service::kPreviewRiskWorksheet,
                                     [riskDetail](TReportOpts& opts, bool& printed) {
                                         riskDetail(pdScreen, opts, printed);
                                     });
    }
}

void unregisterReporting(Workspace& workspace) {
    workspace.services().withdraw(service::kPreviewRiskWorksheet);
    workspace.services().withdraw(service::kShowHtmlReport);
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        for (const int32_t destination : {kReportToPrinter, kReportToFile})
            workspace.commands().clearHandler(reportCommandId(kind, destination));
    }
}

} // namespace korva
