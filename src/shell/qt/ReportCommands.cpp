#include "shell/qt/ReportCommands.h"

#include "model/ModelState.h"
#include "model/Settings.h"
#include "reporting/ReportDialogRules.h"
#include "reporting/ReportingState.h"
#include "reporting/RiskDetailReport.h"
#include "reporting/qt/PrintReportDialog.h"
#include "reporting/qt/QtReportHost.h"
#include "shell/CommandRegistry.h"
#include "shell/DisplayData.h"
#include "shell/GridCommands.h"
#include "shell/GridControl.h"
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
    // The worksheet of the item in the grid's current cell, on the screen.
    const auto worksheetCell = [](Workspace& ws) -> const TDisplayCell* {
        TGridControl& grid = ws.grid();
        const TDisplayCell* cell = DisplayCellAt(gDisplayData, grid.Row(), grid.Col());
        if (cell == nullptr || (cell->kind != kCellTemplate && cell->kind != kCellProdRisk &&
                                cell->kind != kCellProblem))
            return nullptr;
        return cell;
    };
    workspace.commands().setHandler(
        command::kDisplayRiskWorksheet,
        [w, worksheetCell] {
            const TDisplayCell* cell = worksheetCell(*w);
            const int32_t row = w->grid().Row();
            if (cell == nullptr || row < 0 || row >= gDisplayData.rowCount) return;
            const int32_t elementIndex = gDisplayData.rows[static_cast<size_t>(row)].elementIndex;
            QtReportHost host;
            ShowRiskWorksheet(host, elementIndex, cell->group, cell->value - 1);
        },
        [w, worksheetCell](const Workspace&) {
            return w->currentElement() != nullptr && worksheetCell(*w) != nullptr;
        });
}

void UnregisterReportCommands(Workspace& workspace) {
    workspace.commands().clearHandler(command::kPrintMatrix);
    workspace.commands().clearHandler(command::kPrintRiskDetail);
    workspace.commands().remove(command::kDisplayRiskWorksheet);
    gCurrentElementIndex = {};
    gDisplayShowsClassified = {};
}

} // namespace korva
