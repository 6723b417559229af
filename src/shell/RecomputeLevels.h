#pragma once
// Bringing the open elements up to date before the main grid is rebuilt: every item's risk
// level is computed again, two kinds of inconsistent item data are repaired and marked, and
// the level counts are rolled up from items to categories, groups, elements and the whole
// display.
//
// Count arrays hold six values in the level order T, N, X, H, M, L; items with any other level
// letter are counted nowhere. Only items that pass the main filter (their bit, by position, in
// the group's mode-0 pass set) are counted. With the setting useAdvancedWeighting the counts
// are weighted and turned into whole percentages.
#include <array>
#include <cstdint>
#include <vector>

#include "filtering/FilterBits.h"
#include "model/Element.h"

namespace korva {

// Totals over all open elements, shown in the main window's global summary bar.
extern LevelCounts gGlobalLevelCounts;

// The position of a level letter in a count array (T 0, N 1, X 2, H 3, M 4, L 5); -1 for any
// other letter.
int32_t levelCountIndex(char level);

// True when the item's bit is set in its group's main-filter pass set. Inline: the rows test it
// for every item of every open element.
inline bool passesMainFilter(const TRiskType& group, const TItem& item) {
    return filterbits::Test(group.filterBits[fmPrimary], item.position);
}

// Recomputes the level of every item of every open element, in list order, and repairs:
// - a template whose begin-activity date lies before the date of the element's first
//   milestone slot gets that date (fraction 0, milestone index 0);
// - a person identity (initiator, monitor, approver, and the performer of each of a template's
//   questions) that names no person of the element is cleared.
// A repaired item is marked "!" (item flag 1), "!!" as well (flag 2) after a person repair, and
// its element marked modified. A stored level T is replaced only by N. Clears and sets the
// warning bits 0 (risk ranges differ between neighbouring elements), 1, 3 and 7 in
// `warningPanelFlags`; bit 2 is cleared. Every item is recomputed, whether or not it passed the
// main filter of the previous refresh, so a widened filter never shows a stale level.
void RecomputeAllElements(uint8_t& warningPanelFlags);

// The two halves of RecomputeAllElements, for a caller that handles one element at a time:
// clearing the warning bits, then recomputing the element at `index` of gElements (with the
// comparison of its risk ranges with the next element's). Recomputing every element in list
// order after clearing the bits is RecomputeAllElements. recomputeOpenElement returns
// hasItemMarkedByProgram of the element as the recomputation leaves it, found on the way.
void clearRecomputeWarnings(uint8_t& warningPanelFlags);
bool recomputeOpenElement(int32_t index, uint8_t& warningPanelFlags);

// The warning bits a recomputation of every open element leaves while their levels and repairs
// are current (nothing changed since the last recomputation): the recomputation's bits cleared,
// then bit 0 when neighbouring elements' risk ranges differ and bit 1 when `itemMarkedByProgram`
// (hasItemMarkedByProgram of some open element); no repair is left to make, so bits 3 and 7
// stay clear.
uint8_t currentLevelsWarnings(uint8_t warningPanelFlags, bool itemMarkedByProgram);
// True when an item the recomputation rates is marked "!" alone (reads the element only).
bool hasItemMarkedByProgram(const TElement& element);

// How many times an open element's levels were recomputed since the program started: a count
// for tests that check that an operation recomputes each element once.
uint64_t elementRecomputations();

// Clears every count of every open element and gGlobalLevelCounts and rolls them up again.
void RollUpLevels();

// RollUpLevels with the elements' roll-ups computed on up to `threads` threads at once (each
// only reads its element) and written into the elements on the calling thread, in list order.
void rollUpOpenElements(int32_t threads);

// What the roll-up writes into one element, computed beside it: per group the totals, own
// counts and passing count of each category (by its 1-based index; slot 0 unused), the group's
// totals and passing count, and the element's totals.
struct ElementRollUp {
    struct Category {
        LevelCounts total{};
        LevelCounts own{};
        int32_t passing = 0;
    };
    std::array<std::vector<Category>, kGroupCount> categories;
    std::array<LevelCounts, kGroupCount> groupCounts{};
    std::array<int32_t, kGroupCount> groupPassing{};
    LevelCounts counts{};
};

// The roll-up rollUpOpenElement gives the element, computed without writing it (any thread).
// With `keptIndex`, the element's position in the open list, the items' positions, weights and
// levels come from the filter tables kept for it (keptFilterItems) where there are any, for the
// refresh after a filter change while the levels are current.
void computeElementRollUp(const TElement& element, ElementRollUp& totals, int32_t keptIndex = -1);
// Writes a computed roll-up into the element's categories, groups and totals.
void storeElementRollUp(TElement& element, const ElementRollUp& totals);

// The end of rollUpOpenElements: the roll-up computed for each open element (by list position)
// written into it and added to gGlobalLevelCounts, which is cleared first and normalised last.
void storeOpenElementRollUps(const std::vector<const ElementRollUp*>& rollUps);
// One element's part of it: the roll-up written into the element and its totals added to
// gGlobalLevelCounts. storeOpenElementRollUps is gGlobalLevelCounts cleared, this for each open
// element with a roll-up in list order, then NormaliseToPercent(gGlobalLevelCounts).
void storeOpenElementRollUp(TElement& element, const ElementRollUp& totals);

// One element's part of RollUpLevels: clears the counts of the element at `index` of
// gElements, rolls them up and adds its totals to gGlobalLevelCounts. RollUpLevels is
// gGlobalLevelCounts cleared, this for every element in list order, then
// NormaliseToPercent(gGlobalLevelCounts).
void rollUpOpenElement(int32_t index);

// The roll-up of one element: each group's totals, multiplied by the group's weight with
// advanced weighting, added to the element's.
void RollUpElement(TElement& element);

// True unless some category or some item of the element has a non-zero weight; then every
// weight of the roll-up counts as 1.
bool elementHasNoWeights(const TElement& element);

// The roll-up of one group (0 .. 2) from its top-level categories in sibling order.
void RollUpGroup(TElement& element, int32_t group, bool noWeights);

// The roll-up of one category (1-based) from its child categories and its own passing items.
// A category reached a second time (a damaged tree) counts only once.
void RollUpCategory(TElement& element, int32_t group, int32_t category, bool noWeights);

// With useAdvancedWeighting on, turns six weighted totals into whole percentages that sum to
// 100 (a positive total never becomes 0); otherwise, or when the totals sum to 0, nothing.
void NormaliseToPercent(LevelCounts& counts);

// The counts each category row shows (third count set): a collapsed category those of its
// whole subtree, an expanded one only those of its own items. Runs after the rows are built:
// of every open element, or of one element once its rows are.
void updateCategoryDisplayCounts();
void updateCategoryDisplayCounts(TElement& element);

} // namespace korva
