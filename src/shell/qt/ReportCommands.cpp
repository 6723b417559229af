#include "shell/qt/ReportCommands.h"

#include "model/ModelState.h"
#include "model/Settings.h"
#include "reporting/ReportDialogRules.h"
#include "reporting/ReportingState.h"
#include "reporting/qt/PrintReportDialog.h"
#include "shell/CommandRegistry.h"
#include "shell/DisplayData.h"
#include "shell/Workspace.h"

namespace korva {

void RegisterReportCommands(Workspace& workspace) {
    gCurrentElementIndex = [&workspace] { return workspace.currentElementIndex(); };
    gDisplayShowsClassified = [] { return gDisplayData.classState != kClassNone; };
    Workspace* w = &workspace;
    // Print buttons: Tag kind * 10 + 1 (the report to the printer).
    const auto openDialog = [w](int32_t tag) {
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
    };
    workspace.commands().setHandler(command::kPrintMatrix,
                                    [openDialog] { openDialog(rkRiskMatrix * 10 + 1); });
    workspace.commands().setHandler(command::kPrintRiskDetail,
                                    [openDialog] { openDialog(rkRiskDetail * 10 + 1); });
}

void UnregisterReportCommands(Workspace& workspace) {
    workspace.commands().clearHandler(command::kPrintMatrix);
    workspace.commands().clearHandler(command::kPrintRiskDetail);
    gCurrentElementIndex = {};
    gDisplayShowsClassified = {};
}

} // namespace korva
