/*
 * Moves ownership of action records into and out of a list while their ids enter or leave the
 * element's object index.
 */
#include "assessment/ActionListEdits.h"

#include "model/DueDates.h"
#include "model/ObjectIds.h"

namespace korva {

int32_t AddActionToList(TElement& element, TActionItemList& list,
                        std::unique_ptr<TActionItem>& action) {
    if (!action || list.count >= kMaxActionItems) return -1;
    TActionItem* placed = appendActionItem(list, action);
    if (placed == nullptr) return -1;
    // Registered after the append, so the index receives the address of the record the list holds.
    RegisterObject(element, placed->objectId, placed, true);
    return list.count - 1;
}

bool DeleteActionFromList(TElement& element, TActionItemList& list, int32_t index) {
    if (index < 0 || index >= list.count || static_cast<size_t>(index) >= list.items.size())
        return false;
    // Keeps the record alive until its id has left the index. Deleting row 1 of 4 moves rows 2 and
    // 3 to 1 and 2.
    std::unique_ptr<TActionItem> removed = std::move(list.items[static_cast<size_t>(index)]);
    for (int32_t i = index; i + 1 < list.count; ++i)
        list.items[static_cast<size_t>(i)] = std::move(list.items[static_cast<size_t>(i) + 1]);
    --list.count;
    list.items[list.count].reset();
    if (removed) RemoveObjectRefs(element, removed->objectId);
    removed.reset();
    FindNextDueAction(list);
    return true;
}

} // namespace korva
