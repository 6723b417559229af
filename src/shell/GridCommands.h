#pragma once
// The grid's pop-up commands over the workspace: expanding and collapsing branches, the quick
// adds of product risks, problems and categories at the current cell, and the re-selection of
// an item's or a category's cell after it was added or edited. The quick dialogs themselves are
// services the window provides (their forms need Qt); without them the quick adds are
// unavailable.
#include <cstdint>
#include <string_view>

#include "shell/GridInput.h"

namespace korva {

class CommandRegistry;
class MainWorkspace;
struct TElement;
struct TCategory;

namespace command {
inline constexpr std::string_view kExpandBranch = "grid.expandBranch";
inline constexpr std::string_view kCollapseBranch = "grid.collapseBranch";
inline constexpr std::string_view kExpandAll = "grid.expandAll";
inline constexpr std::string_view kCollapseCategories = "grid.collapseCategories";
inline constexpr std::string_view kCollapseRiskGroups = "grid.collapseRiskGroups";
inline constexpr std::string_view kCollapseElements = "grid.collapseElements";
inline constexpr std::string_view kNewCategory = "grid.newCategory";
inline constexpr std::string_view kNewRisk = "grid.newRisk";
inline constexpr std::string_view kNewProblem = "grid.newProblem";
// Shown in the pop-up; carried out by the parts of the program that close elements and show
// the risk worksheet.
inline constexpr std::string_view kCloseElement = "element.close";
inline constexpr std::string_view kDisplayRiskWorksheet = "element.riskWorksheet";
} // namespace command

// Registers the grid commands with the workspace's registry and installs the re-selection of
// items in the element model's UpdateIndexHook.
void registerGridCommands(MainWorkspace& workspace);
// The quick adds' captions with the product-risk and problem labels of the settings ("Add New &"
// and the label), once the settings were read.
void applyQuickAddCaptions(CommandRegistry& commands);

// The pop-up's items for the grid's current cell.
TPopupItems currentPopupItems(const MainWorkspace& workspace);

// The commands (also reached by Insert and Shift+Insert).
void expandBranchCommand(MainWorkspace& workspace, bool expand);
void newRiskCommand(MainWorkspace& workspace);
void newCategoryCommand(MainWorkspace& workspace);

// Selects the cell of item `itemIndex` (1-based) of `group`, or of the category with object
// id `categoryId`, in the current element (nothing when none is shown).
void defaultUpdateIndex(MainWorkspace& workspace, int32_t group, int32_t itemIndex);
void updateCategoryIndex(MainWorkspace& workspace, int32_t group, uint32_t categoryId);

} // namespace korva
