#pragma once
// The rules of the two quick dialogs of the main grid, without the forms: the identifier the
// new product risk, problem or category is expected to get, the weight share the forms show,
// the duplicate-name checks, and the insertion of the new record into its group. The forms
// (shell/qt/QuickAddDialogs.h) ask the user and call these.
#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

struct TElement;
struct TCategory;
struct TItem;

// ---- Shared by both dialogs ----

// The share line: "out of <total>  (<share>% )" with total = weight + others, the share with
// one decimal in five places; "out of 0  (  0.0% )" for a total of 0.
std::string weightShareText(int32_t weight, int32_t others);

// ---- New product risk or problem ----

// A group (1 product risks, 2 problems) that holds its most items takes no more: the dialog is
// refused before it opens, with the message of NewItemRefusal.
bool groupItemsFull(const TElement& element, int32_t group);
std::string groupItemsFullMessage(int32_t group);

// The identifier the new item is expected to get: "B-" or "C-" and the group's next running
// number (for problems numbered with the product risks, that counter's), at least 2 digits.
std::string newItemLabel(const TElement& element, int32_t group);

// True when an item of the group has the name, compared without regard to letter case.
bool itemNameExists(const TElement& element, int32_t group, std::string_view name);

// What the dialog gathered for the new item. List indexes as the dialog's lists order them:
// likelihood 0 "(Unknown)", 1 "5 - Very High" .. 5 "1 - Very Low"; impacts 0 "(unk)", 1 "5"
// .. 5 "1", 6 "n/a".
struct TNewItemInput {
    std::string name;        // Windows-1252, trailing line breaks and blanks removed
    std::string description; // likewise
    int32_t weight = 10;
    int32_t likelihoodIndex = 0;
    int32_t impactIndex[4] = {0, 0, 0, 0}; // performance, safety, cost, schedule
    uint32_t performer = 0;
};

// Inserts the new item into category `categoryNumber` (1-based) of `group` and returns its
// 1-based position in the group's item block; 0 when the group is full or the category is not
// there (nothing changed then). Later categories' items move up one place with their
// extract-scope bits; the category's counts, the running number, the modified flag and the
// object index follow.
int32_t insertNewProdRisk(TElement& element, int32_t group, int32_t categoryNumber,
                          const TNewItemInput& input);

// ---- New category ----

// A group already holding the most categories takes no more (refused before the dialog).
bool groupCategoriesFull(const TElement& element, int32_t group);
std::string groupCategoriesFullMessage(int32_t group);

// The identifier the new category is shown with: "B-<n>.0" at the top level (parent -1), else
// the parent's identifier and "." + (its child categories + its items + 1).
std::string newCategoryLabel(const TElement& element, int32_t group, int32_t parent);
// The weight the new category's share is measured against: the top-level categories' weights
// (parent -1) or the parent's total weight.
int32_t newCategorySiblingWeight(const TElement& element, int32_t group, int32_t parent);

// True when a category of the group has the name, compared without regard to letter case.
bool categoryNameExists(const TElement& element, int32_t group, std::string_view name);

// Inserts a category named `name` under `parent` (1-based, -1 top level) and returns it;
// nullptr when the group is full or the parent is not there (nothing changed then). A child
// goes after its parent's subtree; every later category and every reference to it is
// renumbered.
TCategory* insertNewCategory(TElement& element, int32_t group, int32_t parent,
                             std::string_view name, int32_t weight);

} // namespace korva
