#pragma once
// Putting an action item into an owner's action list and taking one out. Every place that adds
// or removes an action of a question, product risk or problem goes through these two, so the
// element's object index always knows the actions the lists hold.
#include <cstdint>
#include <memory>

#include "model/Element.h"

namespace korva {

// Registers the action's object id (an id of 0 gets a new one), appends it to the list and
// returns its 0-based position; -1 when the list cannot take another action (the count is a
// 16-bit number): the action then stays with the caller.
int32_t AddActionToList(TElement& element, TActionItemList& list,
                        std::unique_ptr<TActionItem>& action);

// Removes the action at 0-based `index`: the later actions move down, the count drops, the
// object index loses the action's id, the record is freed and the next due action is found
// again. False for an index outside the list.
bool DeleteActionFromList(TElement& element, TActionItemList& list, int32_t index);

} // namespace korva
