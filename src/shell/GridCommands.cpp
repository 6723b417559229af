/*
 * Carries out the branch expansion and quick adds of the grid's pop-up menu and ties them to the
 * workspace's command registry. A command takes the grid's current cell, looks it up in the shared
 * gDisplayData, and then changes the expansion or opens a dialog found among the workspace's
 * services. The workspace is refreshed afterwards, and a new entry's cell is searched for and
 * selected. What the cell allows is worked out afresh by currentPopupItems, both for the menu's
 * visibility tests and inside the quick-add handlers, because a key can reach those without the
 * menu.
 */
#include "shell/GridCommands.h"

#include <string>

#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/UiServices.h"
#include "shell/DisplayData.h"
#include "shell/GridControl.h"
#include "shell/Workspace.h"

namespace korva {

namespace {

constexpr const char* kEmptyCategoriesQuestion =
    "You are currently NOT displaying empty categories;\r\nif you add a category now, it will "
    "not be visible.\r\n\r\nWould you like to display empty categories?";

using ProdRiskDialog = bool(TElement&, int32_t, int32_t, int32_t&);
using CategoryDialog = bool(TElement&, int32_t, int32_t, TCategory*&);

// Goes from a display row through its elementIndex to the element. The result is null when the row
// or the index is out of range, so callers test it before use.
TElement* rowElement(int32_t row) {
    if (row < 0 || row >= gDisplayData.rowCount) return nullptr;
    const int32_t index = gDisplayData.rows[static_cast<size_t>(row)].elementIndex;
    if (index < 0 || index >= gElementCount) return nullptr;
    return gElements[static_cast<size_t>(index)].get();
}

// An empty search result leaves the selection where it was.
void Select(MainWorkspace& workspace, const std::optional<TGridCell>& cell) {
    if (cell) workspace.grid().Select(cell->row, cell->col);
}

} // namespace

TPopupItems currentPopupItems(const MainWorkspace& workspace) {
    // The cast is there to reach grid(); only its row and column are read through it.
    MainWorkspace& w = const_cast<MainWorkspace&>(workspace);
    return preparePopupItems(
        gDisplayData, w.grid().Row(), w.grid().Col(), workspace.currentElement(),
        workspace.commands().isAvailable(command::kCloseAll), workspace.currentElementLabel());
}

void expandBranchCommand(MainWorkspace& workspace, bool expand) {
    ExpandBranch(gDisplayData, workspace.grid().Row(), workspace.grid().Col(), expand);
    workspace.refreshExpansion();
}

void newRiskCommand(MainWorkspace& workspace) {
    const TPopupItems items = currentPopupItems(workspace);
    // Insert can get here without the menu, so the cell is checked again. Either flag will do:
    // risks and problems share this handler and its dialog, and the target's group tells them
    // apart.
    if (!items.newRisk && !items.newProblem) return;
    const auto target =
        findQuickAddTarget(gDisplayData, workspace.grid().Row(), workspace.grid().Col());
    if (!target) return;
    TElement* element = rowElement(target->row);
    const auto dialog = workspace.services().find<ProdRiskDialog>(service::kAddNewProdRisk);
    if (element == nullptr || !dialog) return;
    int32_t position = -1;
    const int32_t group = target->group;
    // A group header has no category number to pass on, so -1 stands for "directly under the
    // group".
    const int32_t category = target->kind == kCellCategory ? target->value : -1;
    // The refresh goes first because the selection searches gDisplayData. The position stays -1
    // unless the dialog writes it, and item numbers start at 1, so only a positive value leads to
    // a selection.
    if (dialog(*element, group, category, position)) workspace.refresh(true);
    if (position > 0) defaultUpdateIndex(workspace, group, position);
}

void newCategoryCommand(MainWorkspace& workspace) {
    // The pop-up offers the command on headers and categories; Shift+Insert also reaches it on
    // a product risk or problem, whose category takes the new subcategory.
    const TPopupItems items = currentPopupItems(workspace);
    const TDisplayCell* at =
        displayCellAt(gDisplayData, workspace.grid().Row(), workspace.grid().Col());
    // newCategory is not set on item cells, so they are tested separately. newRisk or newProblem
    // then brings in the menu's other conditions: the file type, the group and that the element is
    // not a server element.
    const bool onItem = at != nullptr && (at->kind == kCellProdRisk || at->kind == kCellProblem);
    if (!items.newCategory && !(onItem && (items.newRisk || items.newProblem))) return;
    bool switchedOn = false;
    // Answering no does not cancel the command. The category can still be added, but it is not
    // selected afterwards.
    if (!displayEmptyCategories) {
        if (platform::ui().messageBox(platform::MessageKind::Confirmation, kEmptyCategoriesQuestion,
                                      "", platform::buttons::YesNo) == platform::idYes) {
            displayEmptyCategories = true;
            switchedOn = true;
        }
    }
    const int32_t row = workspace.grid().Row();
    const int32_t col = workspace.grid().Col();
    const TDisplayCell* cell = displayCellAt(gDisplayData, row, col);
    if (cell == nullptr || !(cell->kind == kCellGroupHeader || cell->kind == kCellCategory ||
                             cell->kind == kCellProdRisk || cell->kind == kCellProblem)) {
        // The setting has already changed, so the grid must be refreshed even though no category
        // is added.
        if (switchedOn) workspace.refresh(true);
        return;
    }
    const auto target = findQuickAddTarget(gDisplayData, row, col);
    TElement* element = target ? rowElement(target->row) : nullptr;
    const auto dialog = workspace.services().find<CategoryDialog>(service::kAddNewCategory);
    bool added = false;
    TCategory* category = nullptr;
    if (element != nullptr && dialog) {
        const int32_t parent = target->kind == kCellCategory ? target->value : -1;
        added = dialog(*element, target->group, parent, category);
    }
    // One refresh serves both a new category and the setting switched on above, so it also runs
    // when the dialog adds nothing after a yes.
    if (added || switchedOn) workspace.refresh(true);
    if (added && category != nullptr && displayEmptyCategories) {
        updateCategoryIndex(workspace, target->group, category->objectId);
    }
}

void defaultUpdateIndex(MainWorkspace& workspace, int32_t group, int32_t itemIndex) {
    Select(workspace, findItemCell(gDisplayData, workspace.grid().Row(), workspace.grid().Col(),
                                   group, itemIndex));
}

void updateCategoryIndex(MainWorkspace& workspace, int32_t group, uint32_t categoryId) {
    Select(workspace, findCategoryCell(gDisplayData, workspace.grid().Row(), workspace.grid().Col(),
                                       group, categoryId));
}

void registerGridCommands(MainWorkspace& workspace) {
    using WS = const Workspace&;
    CommandRegistry& commands = workspace.commands();
    auto hasElements = [](WS w) { return w.hasElements(); };
    // The stored handlers and UpdateIndexHook keep this pointer, so the workspace must outlive
    // their use.
    MainWorkspace* ws = &workspace;
    auto branchShown = [ws](WS) { return currentPopupItems(*ws).expandBranch; };
    commands.add({.id = std::string(command::kExpandBranch),
                  .caption = "Expand Branch",
                  .enabled = hasElements,
                  .handler = [ws] { expandBranchCommand(*ws, true); },
                  .visible = branchShown});
    commands.add({.id = std::string(command::kCollapseBranch),
                  .caption = "Collapse Branch",
                  .enabled = hasElements,
                  .handler = [ws] { expandBranchCommand(*ws, false); },
                  .visible = branchShown});
    // The captures by reference serve only while this function runs. The stored handler copies ws
    // and change instead, which is what lets it run later.
    auto all = [&](std::string_view id, const char* caption, void (*change)()) {
        commands.add({.id = std::string(id),
                      .caption = caption,
                      .enabled = hasElements,
                      .handler =
                          [ws, change] {
                              change();
                              ws->refreshExpansion();
                          },
                      .visible = hasElements});
    };
    all(command::kExpandAll, "Expand All", &expandAllElements);
    all(command::kCollapseCategories, "Collapse All Categories", &collapseAllCategories);
    all(command::kCollapseRiskGroups, "Collapse All Risk Groups", &collapseAllRiskGroups);
    all(command::kCollapseElements, "Collapse All Elements", &collapseAllElements);
    commands.add({.id = std::string(command::kNewCategory),
                  .caption = "Add New &Category",
                  .enabled = [](WS w) { return w.services().has(service::kAddNewCategory); },
                  .handler = [ws] { newCategoryCommand(*ws); },
                  .visible = [ws](WS) { return currentPopupItems(*ws).newCategory; }});
    commands.add({.id = std::string(command::kNewRisk),
                  .caption = "Add New &Product Risk",
                  .enabled = [](WS w) { return w.services().has(service::kAddNewProdRisk); },
                  .handler = [ws] { newRiskCommand(*ws); },
                  .visible = [ws](WS) { return currentPopupItems(*ws).newRisk; }});
    // Shares its service and handler with the product risk. The cell decides which of the two is
    // visible: group 1 shows the risk command, group 2 this one.
    commands.add({.id = std::string(command::kNewProblem),
                  .caption = "Add New &Problem Entry",
                  .enabled = [](WS w) { return w.services().has(service::kAddNewProdRisk); },
                  .handler = [ws] { newRiskCommand(*ws); },
                  .visible = [ws](WS) { return currentPopupItems(*ws).newProblem; }});
    // The hook's third argument is not used; the item is looked up by group and number in the
    // current row's element.
    UpdateIndexHook = [ws](int32_t group, int32_t itemIndex, int32_t) {
        defaultUpdateIndex(*ws, group, itemIndex);
    };
}

void applyQuickAddCaptions(CommandRegistry& commands) {
    // An empty label leaves the registered caption in place. With the label "Hazard" the caption
    // becomes "Add New &Hazard".
    if (!product_risk.empty()) commands.setCaption(command::kNewRisk, "Add New &" + product_risk);
    if (!problem.empty()) commands.setCaption(command::kNewProblem, "Add New &" + problem);
}

} // namespace korva
