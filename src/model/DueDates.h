#pragma once
// Due dates and action status. The action list of a product risk, problem or question is kept
// sorted by due date, and remembers which open action is due next and when; the grid, the
// filters, the reports, the editors and the overdue check read those two fields. Also the
// text telling how long remains until a due date, and the moving ("slipping") of a due date.
#include <cstdint>
#include <string>

#include "model/Element.h"

namespace korva {

// The latest date an action can be moved to: 31 December 2099.
constexpr int32_t kLatestActionDate = 2488069;

// Asked before moving a due date when later actions follow it.
extern const char* const kSlipLaterActionsMessage;

// Sorts entries 0 .. count - 1 by due date (undated actions first); actions due the same day
// keep the order of their identities, provisional identities after all others. Stable.
void SortActionsByDueDate(TActionItemList& actions);

// Sorts, then sets nextDueIndex to the first open action (not completed, due date not negative)
// and nextDueDate to its due date; -1 and 0 when there is none. Returns nextDueDate. An open
// action without a due date is the next one, with nextDueDate 0.
int32_t FindNextDueAction(TActionItemList& actions);

// FindNextDueAction on the list pointed at; 0 for no list.
int32_t NextDueDate(TActionItemList* actions);

// How long until `dueDate`, as of today: "Overdue!", "Due Today!", years and months, months
// and weeks, or (less than two calendar months ahead) weeks and working days, "Due by COB!"
// for the end of the current working day.
void DueDateText(int32_t dueDate, std::string& text);

// Moves the due date of action `index` to `newDueDate` (at most kLatestActionDate). When later
// actions follow, asks whether they move by the same number of days; Cancel changes nothing
// and gives false. A dated action moves; an action that had no due date simply receives the
// new one. Finds the next due action again; true unless cancelled.
bool SlipActionDueDate(TActionItemList& actions, int32_t index, int32_t newDueDate);

} // namespace korva
