#pragma once
// The part of the main window's refresh that works on the open elements alone, and the start
// state of the display and its filters.
#include <cstdint>

namespace korva {

// The filter-state string the primary and highlight filters start with.
inline constexpr const char* kInitialFilterState =
    "KFSv3`[1]`HIDE`[2]`SHO2`NPRF`[3]`SHO3`[4]`TINI`TMON`TAPP`TBDT`TUPD`TNTE`QCMP`QWGT`QREF`"
    "QPRF`QUPD`QNTE`ACTC`ADSC`RPRF`RSAF`RCST`RSCD`RLIK`RDSC`";

// The display's start state: the filters told of 128 elements, no rows (room for 64), the
// primary filter read from kInitialFilterState and the highlight filter a copy of it, both
// state strings set.
void initDisplayModelState();

// The refresh without its window: with `recompute`, every item's level is recomputed with its
// repairs (`warningPanelFlags` takes the warnings), the main filter and the highlight filter are
// evaluated over all open elements and the level counts rolled up, with the results of
// RecomputeAllElements, the two filter applications and RollUpLevels one after the other;
// then the rows of gDisplayData are rebuilt under the grid settings and the category display
// counts set.
// Returns the total number of rows of all elements.
int32_t refreshDisplayModel(bool recompute, uint8_t& warningPanelFlags);

// The refresh after OK in the dialog of a filter of kind `filterKind` (FilterMode), which has
// stored and applied the edited filter: the results of refreshDisplayModel(true) at less cost.
// A filter changes no rating, so while the levels are current (levelsAreCurrent) they are not
// recomputed; the warning bits are set as a recomputation of unchanged elements sets them. The
// filters already applied are not applied again: the main filter is applied only after an
// additional filter changed, since it folds them in. The roll-up and the rows follow. When the
// levels are not known to be current, this is refreshDisplayModel(true).
int32_t refreshDisplayAfterFilterChange(uint8_t filterKind, uint8_t& warningPanelFlags);

// Whether the open elements' levels, repairs and filter results are those a refresh with
// recomputation gave them: such a refresh ran last on the same list of open elements on the
// same day, and nothing since said that the elements may have changed (forgetCurrentLevels).
bool levelsAreCurrent();
// Said by whatever may have changed what a recomputation reads without one following: the
// next filter change then recomputes everything.
void forgetCurrentLevels();

// Puts the state of the refresh back as at start.
void resetDisplayRefreshState();

} // namespace korva
