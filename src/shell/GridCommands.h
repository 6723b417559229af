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

class Workspace;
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

namespace service {
// bool(TElement& element, int32_t group, int32_t category, int32_t& position): the New Product
// Risk / Problem dialog; true when an item was inserted at `position` (1-based).
inline constexpr std::string_view kAddNewProdRisk = "quickAdd.prodRisk";
// bool(TElement& element, int32_t group, int32_t parent, TCategory*& category): the New
// Category dialog; true when `category` was inserted.
inline constexpr std::string_view kAddNewCategory = "quickAdd.category";
} // namespace service

// Registers the grid commands with the workspace's registry and installs the re-selection of
// items in the element model's UpdateIndexHook.
void RegisterGridCommands(Workspace& workspace);

// The pop-up's items for the grid's current cell.
TPopupItems CurrentPopupItems(const Workspace& workspace);

// The commands (also reached by Insert and Shift+Insert).
void ExpandBranchCommand(Workspace& workspace, bool expand);
void NewRiskCommand(Workspace& workspace);
void NewCategoryCommand(Workspace& workspace);

// Selects the cell of item `itemIndex` (1-based) of `group`, or of the category with object
// id `categoryId`, in the current element (nothing when none is shown).
void DefaultUpdateIndex(Workspace& workspace, int32_t group, int32_t itemIndex);
void UpdateCategoryIndex(Workspace& workspace, int32_t group, uint32_t categoryId);

} // namespace korva
