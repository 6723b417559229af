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

TElement* RowElement(int32_t row) {
    if (row < 0 || row >= gDisplayData.rowCount) return nullptr;
    const int32_t index = gDisplayData.rows[static_cast<size_t>(row)].elementIndex;
    if (index < 0 || index >= gElementCount) return nullptr;
    return gElements[static_cast<size_t>(index)].get();
}

void Select(MainWorkspace& workspace, const std::optional<TGridCell>& cell) {
    if (cell) workspace.grid().Select(cell->row, cell->col);
}

} // namespace

TPopupItems CurrentPopupItems(const MainWorkspace& workspace) {
    MainWorkspace& w = const_cast<MainWorkspace&>(workspace);
    return PreparePopupItems(
        gDisplayData, w.grid().Row(), w.grid().Col(), workspace.currentElement(),
        workspace.commands().isAvailable(command::kCloseAll), workspace.currentElementLabel());
}

void ExpandBranchCommand(MainWorkspace& workspace, bool expand) {
    ExpandBranch(gDisplayData, workspace.grid().Row(), workspace.grid().Col(), expand);
    workspace.refresh(false);
}

void NewRiskCommand(MainWorkspace& workspace) {
    const TPopupItems items = CurrentPopupItems(workspace);
    if (!items.newRisk && !items.newProblem) return;
    const auto target =
        FindQuickAddTarget(gDisplayData, workspace.grid().Row(), workspace.grid().Col());
    if (!target) return;
    TElement* element = RowElement(target->row);
    const auto dialog = workspace.services().find<ProdRiskDialog>(service::kAddNewProdRisk);
    if (element == nullptr || !dialog) return;
    int32_t position = -1;
    const int32_t group = target->group;
    const int32_t category = target->kind == kCellCategory ? target->value : -1;
    if (dialog(*element, group, category, position)) workspace.refresh(true);
    if (position > 0) DefaultUpdateIndex(workspace, group, position);
}

void NewCategoryCommand(MainWorkspace& workspace) {
    // The pop-up offers the command on headers and categories; Shift+Insert also reaches it on
    // a product risk or problem, whose category takes the new subcategory.
    const TPopupItems items = CurrentPopupItems(workspace);
    const TDisplayCell* at =
        DisplayCellAt(gDisplayData, workspace.grid().Row(), workspace.grid().Col());
    const bool onItem = at != nullptr && (at->kind == kCellProdRisk || at->kind == kCellProblem);
    if (!items.newCategory && !(onItem && (items.newRisk || items.newProblem))) return;
    bool switchedOn = false;
    if (!displayEmptyCategories) {
        if (platform::ui().messageBox(platform::MessageKind::Confirmation, kEmptyCategoriesQuestion,
                                      "", platform::buttons::YesNo) == platform::idYes) {
            displayEmptyCategories = true;
            switchedOn = true;
        }
    }
    const int32_t row = workspace.grid().Row();
    const int32_t col = workspace.grid().Col();
    const TDisplayCell* cell = DisplayCellAt(gDisplayData, row, col);
    if (cell == nullptr || !(cell->kind == kCellGroupHeader || cell->kind == kCellCategory ||
                             cell->kind == kCellProdRisk || cell->kind == kCellProblem)) {
        if (switchedOn) workspace.refresh(true);
        return;
    }
    const auto target = FindQuickAddTarget(gDisplayData, row, col);
    TElement* element = target ? RowElement(target->row) : nullptr;
    const auto dialog = workspace.services().find<CategoryDialog>(service::kAddNewCategory);
    bool added = false;
    TCategory* category = nullptr;
    if (element != nullptr && dialog) {
        const int32_t parent = target->kind == kCellCategory ? target->value : -1;
        added = dialog(*element, target->group, parent, category);
    }
    if (added || switchedOn) workspace.refresh(true);
    if (added && category != nullptr && displayEmptyCategories) {
        UpdateCategoryIndex(workspace, target->group, category->objectId);
    }
}

void DefaultUpdateIndex(MainWorkspace& workspace, int32_t group, int32_t itemIndex) {
    Select(workspace, FindItemCell(gDisplayData, workspace.grid().Row(), workspace.grid().Col(),
                                   group, itemIndex));
}

void UpdateCategoryIndex(MainWorkspace& workspace, int32_t group, uint32_t categoryId) {
    Select(workspace, FindCategoryCell(gDisplayData, workspace.grid().Row(), workspace.grid().Col(),
                                       group, categoryId));
}

void RegisterGridCommands(MainWorkspace& workspace) {
    using WS = const Workspace&;
    CommandRegistry& commands = workspace.commands();
    auto hasElements = [](WS w) { return w.hasElements(); };
    MainWorkspace* ws = &workspace;
    auto branchShown = [ws](WS) { return CurrentPopupItems(*ws).expandBranch; };
    commands.add({.id = std::string(command::kExpandBranch),
                  .caption = "Expand Branch",
                  .enabled = hasElements,
                  .handler = [ws] { ExpandBranchCommand(*ws, true); },
                  .visible = branchShown});
    commands.add({.id = std::string(command::kCollapseBranch),
                  .caption = "Collapse Branch",
                  .enabled = hasElements,
                  .handler = [ws] { ExpandBranchCommand(*ws, false); },
                  .visible = branchShown});
    auto all = [&](std::string_view id, const char* caption, void (*change)()) {
        commands.add({.id = std::string(id),
                      .caption = caption,
                      .enabled = hasElements,
                      .handler =
                          [ws, change] {
                              change();
                              ws->refresh(false);
                          },
                      .visible = hasElements});
    };
    all(command::kExpandAll, "Expand All", &ExpandAllElements);
    all(command::kCollapseCategories, "Collapse All Categories", &CollapseAllCategories);
    all(command::kCollapseRiskGroups, "Collapse All Risk Groups", &CollapseAllRiskGroups);
    all(command::kCollapseElements, "Collapse All Elements", &CollapseAllElements);
    commands.add({.id = std::string(command::kNewCategory),
                  .caption = "Add New &Category",
                  .enabled = [](WS w) { return w.services().has(service::kAddNewCategory); },
                  .handler = [ws] { NewCategoryCommand(*ws); },
                  .visible = [ws](WS) { return CurrentPopupItems(*ws).newCategory; }});
    commands.add({.id = std::string(command::kNewRisk),
                  .caption = "Add New &Product Risk",
                  .enabled = [](WS w) { return w.services().has(service::kAddNewProdRisk); },
                  .handler = [ws] { NewRiskCommand(*ws); },
                  .visible = [ws](WS) { return CurrentPopupItems(*ws).newRisk; }});
    commands.add({.id = std::string(command::kNewProblem),
                  .caption = "Add New &Problem Entry",
                  .enabled = [](WS w) { return w.services().has(service::kAddNewProdRisk); },
                  .handler = [ws] { NewRiskCommand(*ws); },
                  .visible = [ws](WS) { return CurrentPopupItems(*ws).newProblem; }});
    UpdateIndexHook = [ws](int32_t group, int32_t itemIndex, int32_t) {
        DefaultUpdateIndex(*ws, group, itemIndex);
    };
}

} // namespace korva
