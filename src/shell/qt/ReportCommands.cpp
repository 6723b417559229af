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
    workspace.commands().setHandler(command::kPrintMatrix, [w] {
        // Print button: Tag 21 (the Risk Matrix Report to the printer).
        constexpr int32_t kTag = rkRiskMatrix * 10 + 1;
        w->refresh(true);
        ReportDialogServices services;
        services.refresh = [w] { w->refresh(true); };
        services.filterText = [] { return gPrimaryFilter.description; };
        services.elementName = [w] {
            const TElement* element = w->currentElement();
            return element != nullptr ? element->name : std::string();
        };
        services.versionLabel = "4";
        ShowReportDialog(ReportTagDestination(kTag), ReportTagKind(kTag), services);
    });
}

void UnregisterReportCommands(Workspace& workspace) {
    workspace.commands().clearHandler(command::kPrintMatrix);
    gCurrentElementIndex = {};
    gDisplayShowsClassified = {};
}

} // namespace korva
