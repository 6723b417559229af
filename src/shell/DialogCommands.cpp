/*
 * Carries out main-window commands that reach past a single dialog, and builds its help and
 * identification texts. The worksheet path is the delicate one: it finds the item through the grid
 * cursor and gDisplayData, borrows the element's primary filter bits while the preview runs, and
 * applies the filter again whether the preview returns or throws. Only a chosen file name flows
 * back into the shared Risk Detail options. The text and hit-test helpers work from their
 * arguments and constants alone.
 */
#include "shell/DialogCommands.h"

#include <algorithm>

#include "filtering/FilterApply.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/UteqBits.h"
#include "model/UteqText.h"
#include "registry/CommandRegistry.h"
#include "shell/DisplayData.h"
#include "shell/GridControl.h"
#include "shell/StartupSettings.h"
#include "shell/Workspace.h"

namespace korva {

TReportOpts riskWorksheetOptions(const TReportOpts& riskDetail, int32_t activeImpactFactor) {
    TReportOpts worksheet = riskDetail;
    worksheet.title = std::string(1, static_cast<char>(23));
    worksheet.titleFlag = false;
    worksheet.includeAll = false;
    worksheet.fitToPage = false;
    worksheet.individualObjects = false;
    worksheet.impactType = activeImpactFactor;
    return worksheet;
}

bool showRiskWorksheet(MainWorkspace& workspace, const RiskWorksheetPreview& preview) {
    TElement* element = workspace.currentElement();
    if (element == nullptr || !preview) return false;
    const TDisplayCell* cell =
        displayCellAt(gDisplayData, workspace.grid().Row(), workspace.grid().Col());
    // The range test relies on the item kinds being numbered one after another from kCellTemplate
    // to kCellProblem.
    if (cell == nullptr || cell->kind < kCellTemplate || cell->kind > kCellProblem) return false;
    if (cell->group >= element->riskTypes.size()) return false;
    // An item cell holds the item's number in its group (1-based); its filter bit is the
    // item's position.
    TRiskType& itemGroup = element->riskTypes[cell->group];
    if (cell->value < 1 || cell->value > std::min<int32_t>(itemGroup.itemCount, kMaxItems)) {
        return false;
    }
    const TItem* item = itemGroup.items.Get(cell->value - 1);
    if (item == nullptr) return false;

    // This is a reference, so the file name stored after the preview persists, while worksheet is
    // a copy the preview may change freely.
    TReportOpts& riskDetail = reportOptions(rkRiskDetail);
    TReportOpts worksheet = riskWorksheetOptions(riskDetail, activeImpactFactor);
    // Only the item under the cursor passes the primary filter while the report runs.
    for (TRiskType& group : element->riskTypes) group.filterBits[fmPrimary].fill(0);
    SetBit(itemGroup.filterBits[fmPrimary], item->position);
    bool printed = false;
    try {
        preview(worksheet, printed);
    } catch (...) {
        // The bits have to be restored before the exception leaves, or the element would keep this
        // one item as its only match.
        ApplyFilterToElements(workspace.openElements(), gPrimaryFilter, fmPrimary, -1);
        throw;
    }
    if (printed && !worksheet.fileName.empty()) riskDetail.fileName = worksheet.fileName;
    // Applying the primary filter again restores every element's result bits.
    ApplyFilterToElements(workspace.openElements(), gPrimaryFilter, fmPrimary, -1);
    return true;
}

void followImpactTypeChange(int32_t oldType, int32_t newType) {
    if (oldType == newType) return;
    for (const ReportKind kind : {rkRiskMatrix, rkRiskDetail}) {
        TReportOpts& opts = reportOptions(kind);
        // A record set to some other type keeps it: on a change from 1 to 2, a record at 3 stays
        // at 3.
        if (opts.impactType == oldType) opts.impactType = newType;
    }
}

std::string DisplaySignature(const std::string& fontText, const std::array<int32_t, 10>& colours) {
    std::string signature = fontText;
    for (const int32_t colour : colours) signature += LongToHex(static_cast<uint32_t>(colour));
    return signature;
}

void ClearRecentFiles(std::array<std::string, 5>& recentFiles, bool elementsOpen) {
    for (size_t i = 0; i < 4; ++i) recentFiles[i].clear();
    if (!elementsOpen) recentFiles[4].clear();
}

const char* const kMainWindowKeyHelp =
    "ctrl-B: Browse Question List\rctrl-C: Connect to KORVA Server\rctrl-K: Print Risk Detail "
    "Report\rctrl-M: Print Risk Matrix Report\rctrl-N: View/Edit Element Notes\rctrl-O: Open "
    "Element/System\rctrl-P: Print Summary Report\rctrl-S: Save Current Element\rctrl-Y: Save as "
    "System\r\rctrl-F4: Close Current Element\r\rctrl-alt-B: Baselining\rctrl-alt-F: "
    "Highlight-Filter\r\r+/-: Expand/Collapse Element\r\rF12: Save Element as a different "
    "file\r\rEnter: Edit selected item\r\r";

std::string mainWindowKeyHelp(const CommandRegistry& commands) {
    std::string help = kMainWindowKeyHelp;
    constexpr std::string_view kNotesKey = "ctrl-N: View/Edit Element Notes\r";
    if (!commands.isCarriedOut(command::kViewNotes)) {
        // The search needs kNotesKey to match kMainWindowKeyHelp character for character; if the
        // wordings differ, the line stays in the help.
        if (const size_t at = help.find(kNotesKey); at != std::string::npos)
            help.erase(at, kNotesKey.size());
    }
    return help;
}

std::string versionTestIdMessage() {
    // Dollar signs drop out and each B becomes a single byte, so a text "$1B$" would give "1ß" in
    // Windows-1252, not in UTF-8.
    std::string build;
    for (const char c : std::string_view(kVersionText)) {
        if (c == '$') continue;
        if (c == 'B') {
            build += static_cast<char>(0xDF); // "ß" in Windows-1252
        } else {
            build += c;
        }
    }
    return "Test ID: " + build + " " + "(DV3)";
}

bool pointOnLabel(int32_t x, int32_t y, int32_t left, int32_t top, int32_t width, int32_t height) {
    // The right and bottom edges lie outside: with left 10 and width 5, x from 10 to 14 hits and
    // 15 misses.
    return left <= x && x < left + width && top <= y && y < top + height;
}

bool clearDemoMarker(MainWorkspace& workspace) {
    TElement* element = workspace.currentElement();
    if (element == nullptr) return false;
    element->demo.clear();
    // The element counts as modified even when the marker was already empty.
    element->modified = 1;
    workspace.updateCurrentElement();
    workspace.grid().Repaint();
    return true;
}

} // namespace korva
