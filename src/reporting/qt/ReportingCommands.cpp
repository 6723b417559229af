#include "reporting/qt/ReportingCommands.h"

#include "filtering/qt/FilterForm.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "registry/WorkspaceApi.h"
#include "reporting/ReportDialogRules.h"
#include "reporting/ReportingState.h"
#include "reporting/qt/HtmlReportViewer.h"
#include "reporting/qt/PrintReportDialog.h"

namespace korva {

namespace {

// What a report run reads of the workspace, taken when the run starts.
ReportWorkspace reportWorkspaceOf(const Workspace& w) {
    ReportWorkspace view;
    view.elements = w.openElements();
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
    services.editFilter = [&w] {
        return ShowFilterDialog(w.openElements(), gPrimaryFilter, fmPrimary, -1);
    };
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

namespace {

struct ReportCommandText {
    const char* caption;  // the print command's; the export twin adds its file kind
    const char* shortcut; // the print command's
    const char* hint;     // the print command's (its tool button's)
};
// By report kind, 1 Detailed to 5 Overview.
constexpr ReportCommandText kReportCommandTexts[] = {
    {"", "", ""},
    {"&Detailed Report", "", "Print Detailed Report"},
    {"Risk &Matrix Report", "Ctrl+M", "Print Risk Matrix Report"},
    {"&Risk Detail Report", "Ctrl+K", "Print Risk Detail Report"},
    {"&Summary Report", "Ctrl+P", "Print Summary Report"},
    {"&Overview Report", "", "Print Overview Report"},
};

// The report's name as the settings give it, or its own.
std::string reportCaption(int32_t kind) {
    const std::string& named = gReportNames[static_cast<size_t>(kind)];
    return named.empty() ? kReportCommandTexts[kind].caption : named;
}

} // namespace

void registerReporting(Workspace& workspace) {
    Workspace* w = &workspace;
    // Where a report's file went is said on the status line, with its full name.
    gReportFileWritten = [w](const std::string& file) {
        if (const auto show = w->services().find(service::kShowStatusNote))
            show(reportFileWrittenNote(file));
    };
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        // A report whose generator is not built keeps its commands unavailable.
        const bool built = static_cast<bool>(generatorOf(kind));
        for (const int32_t destination : {kReportToPrinter, kReportToFile}) {
            const bool print = destination == kReportToPrinter;
            // The export twins write documents (Detailed Report) or presentations.
            workspace.commands().add(
                {.id = std::string(reportCommandId(kind, destination)),
                 .caption =
                     print ? reportCaption(kind)
                           : reportCaption(kind) + (kind == rkDetailed ? " (*.RTF)" : " (*.pptx)"),
                 .shortcut = print ? kReportCommandTexts[kind].shortcut : "",
                 .hint = print ? kReportCommandTexts[kind].hint : "",
                 .enabled =
                     [kind](const Workspace& ws) {
                         if (!ws.elementCommandsEnabled()) return false;
                         const auto available = ws.services().find(service::kReportKindAvailable);
                         return available && available(kind);
                     },
                 .handler = built ? std::function<void()>([w, kind, destination] {
                     runReportCommand(*w, kind, destination);
                 })
                                  : std::function<void()>()});
        }
    }
    // Clicking the impact label of the main window moves both graphical reports along.
    workspace.services().provide(service::kSetGraphicalReportImpact, [](uint8_t impactType) {
        for (const ReportKind kind : {rkRiskMatrix, rkRiskDetail})
            reportOptions(kind).impactType = impactType;
    });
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
    gReportFileWritten = {};
    workspace.services().withdraw(service::kPreviewRiskWorksheet);
    workspace.services().withdraw(service::kShowHtmlReport);
    workspace.services().withdraw(service::kSetGraphicalReportImpact);
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        for (const int32_t destination : {kReportToPrinter, kReportToFile})
            workspace.commands().remove(reportCommandId(kind, destination));
    }
}

} // namespace korva
