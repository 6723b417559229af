/*
 * Carries the change described by a transaction into the element and reports the outcome as a
 * short text. ApplyTransaction filters out what needs no work and rebuilds updates;
 * ApplyTransactionCore finds the target record and branches into adding, deleting or updating. The
 * functions that add or remove records keep the list, its count and the object index in step,
 * because later look-ups by identity go through that index. Helpers may throw: both entry points
 * turn the exception into the result text. GetLogKey works the other way, climbing from a record
 * through its parents to collect its numbers.
 */
#include "sync/ApplyEngine.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>

#include "model/DueDates.h"
#include "model/ObjectIds.h"
#include "sync/FieldCodes.h"

namespace korva {

namespace {

constexpr std::string_view kBlankCode = "    ";
constexpr int32_t kMaxLogKeySteps = 4; // action -> question -> template is the longest walk

// Kind name of the not-found text, by the first character of the field code.
const char* KindName(char letter) {
    switch (letter) {
    case 'A':
        return "Action Item";
    case 'E':
        return "Element";
    case 'P':
        return "Problem";
    case 'Q':
        return "Question";
    case 'R':
        return "Product Risk";
    case 'T':
        return "Template";
    case 'U':
        return "Personnel Record";
    default:
        return "";
    }
}

// Identity 4660 with code "QNAI" gives "Object $1234 (QNAI) not found! <<Question>>". An empty
// code is treated as a blank letter, which leaves the kind empty, and snprintf cuts a text that is
// too long for the buffer.
std::string notFoundText(uint32_t id, const std::string& code) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "Object $%X (%s) not found! <<%s>>", id, code.c_str(),
                  KindName(code.empty() ? ' ' : code[0]));
    return buffer;
}

// Identity 57 gives "OK: 57", so a successful add is not equal to kApplyOk; a caller that compares
// the whole text must allow for that.
std::string addedText(uint32_t id) {
    return std::string(kApplyOk) + ": " + std::to_string(id);
}

// Entries in use of a counted block, never more than it holds.
int32_t Used(int32_t count, size_t size) {
    // A count of 5 over 3 entries gives 3, and a negative count gives 0. The size is limited to
    // INT32_MAX before the cast so that it cannot turn negative.
    return std::clamp(count, 0, static_cast<int32_t>(std::min<size_t>(size, INT32_MAX)));
}

// The vector may hold spare records past the count, and the count may exceed the vector; the
// smaller of the two keeps every index valid.
int32_t usedActions(const TActionItemList& list) {
    return std::min<int32_t>(list.count, static_cast<int32_t>(list.items.size()));
}

// Throws instead of cutting the number: 65535 passes, but 65536 would become 0, which in a log key
// means "none".
uint16_t fit16(int64_t number) {
    if (number < 0 || number > std::numeric_limits<uint16_t>::max()) {
        throw std::out_of_range("Change-log key number out of range: " + std::to_string(number));
    }
    return static_cast<uint16_t>(number);
}

// Position (1-based) of an action in its owner's list, 0 when absent.
int32_t ActionPosition(const TActionItemList& list, uint32_t actionId) {
    for (int32_t i = 0; i < usedActions(list); ++i) {
        // An empty slot is passed over but still counts, so an action in the third slot has
        // position 3 even when the second is empty.
        const TActionItem* action = list.items[static_cast<size_t>(i)].get();
        if (action && action->objectId == actionId) return i + 1;
    }
    return 0;
}

bool listHasAction(const TActionItemList& list, uint32_t id) {
    return ActionPosition(list, id) > 0;
}

// Shared end of both ways to add an action. The identity is set before the record enters the list
// and the index. When appendActionItem refuses the record, 0 is returned and nothing is
// registered.
uint32_t appendBlankAction(TElement& element, TActionItemList& list, uint32_t id) {
    auto record = std::make_unique<TActionItem>();
    InitActionItem(*record);
    record->objectId = id;
    TActionItem* action = appendActionItem(list, record);
    if (!action) return 0;
    RegisterObject(element, *action, true);
    return action->objectId;
}

// "AXXX": one action item for the owner.
void addOneAction(TTransaction& tx, TElement& element, TModelRecord* owner, std::string& result) {
    TActionItemList* list = ownerActionList(owner);
    // The new value carries the identity wanted for the action; 0 asks for a fresh one.
    const uint32_t wanted = tx.newValue.GetCardinal();
    uint32_t id = 0;
    if (wanted != 0) {
        if (FindObjectById(element, wanted)) return; // already there: "OK"
        if (list) id = AddActionItemWithId(element, *list, wanted);
    } else if (list) {
        id = AddActionItem(element, *list);
        // Hands the chosen identity back in the transaction. When the list is full this is 0, and
        // the result below says so.
        tx.newValue.SetInteger(static_cast<int32_t>(id));
    }
    result = id == 0 ? kApplyUnableToAdd : addedText(id);
}

// "A000": several action items with consecutive identities.
void addSeveralActions(TTransaction& tx, TElement& element, TModelRecord* owner,
                       std::string& result) {
    // For this code the old value is not a value to compare but the number of actions to add; the
    // new value is the first identity, or 0 to have it chosen.
    const int32_t count = tx.oldValue.GetInteger();
    if (count < 0)
        throw std::invalid_argument("Invalid action item count: " + std::to_string(count));
    TActionItemList* list = ownerActionList(owner);
    uint32_t wanted = tx.newValue.GetCardinal();
    uint32_t first = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        if (wanted != 0) {
            // An identity in use ends the run without an error. With first identity 50, count 3
            // and 52 in use, 50 and 51 are added and the result is "OK: 50".
            if (FindObjectById(element, wanted)) break;
            if (list) id = AddActionItemWithId(element, *list, wanted);
        } else if (list) {
            // Reached only in the first round, since wanted is set to the identity after the last
            // one below. The rest of the run must follow on from the chosen number.
            id = AddActionItem(element, *list);
        }
        // Actions added in earlier rounds stay in the list, and the transaction already holds the
        // first identity.
        if (id == 0) {
            result = kApplyUnableToAdd;
            return;
        }
        if (i == 0) {
            first = id;
            tx.newValue.SetInteger(static_cast<int32_t>(id));
        }
        if (id == std::numeric_limits<uint32_t>::max() && i + 1 < count) {
            // The next identity would wrap to 0, which means "choose one".
            result = kApplyUnableToAdd;
            return;
        }
        wanted = id + 1;
    }
    // first is still 0 when the count was 0 or the first identity was in use; the result then
    // remains plain "OK".
    if (first != 0) result = addedText(first);
}

// "UXXX": a person with the transaction's object identity and name.
void addPerson(TTransaction& tx, TElement& element, std::string& result) {
    // Unlike the actions, a person takes its identity from objectId, because the new value holds
    // the name. An identity of 0 or one in use adds nothing and leaves "OK".
    const uint32_t id = tx.objectId;
    if (id == 0 || FindObjectById(element, id)) return;
    if (element.personnelCount >= kMaxPersonnel) {
        throw std::length_error("The personnel list is full (" + std::to_string(kMaxPersonnel) +
                                " records)");
    }
    auto record = std::make_unique<TPersonnel>();
    InitPersonnel(*record);
    record->objectId = id;
    record->name = tx.newValue.AsText();
    TPersonnel* person = appendPerson(element, record);
    if (!person) {
        throw std::length_error("The personnel list is full (" + std::to_string(kMaxPersonnel) +
                                " records)");
    }
    RegisterObject(element, *person, true);
    result = addedText(id);
}

// For the action codes, record is the owner that gets the actions; for "UXXX" it is null, as the
// person does not exist yet. An unknown code changes nothing and keeps "OK".
void applyAdd(TTransaction& tx, TElement& element, TModelRecord* record, std::string& result) {
    if (tx.fieldCode == "AXXX") {
        addOneAction(tx, element, record, result);
    } else if (tx.fieldCode == "A000") {
        addSeveralActions(tx, element, record, result);
    } else if (tx.fieldCode == "UXXX") {
        addPerson(tx, element, result);
    }
}

void applyDelete(TTransaction& tx, TElement& element, TModelRecord* record, std::string& result) {
    // Deletes under element codes or "UXXX" are passed over with "OK". From here on the kind of
    // the record decides, not the code, so a person is removed only under some other code.
    if (tx.fieldCode[0] == 'E' || tx.fieldCode == "UXXX" || !record) return;
    if (record->kind == kKindAction) {
        // Outgoing changes of the action would name a record that no longer exists.
        const int32_t pending = Used(element.pendingCount, element.pending.size());
        for (int32_t i = 0; i < pending; ++i) {
            TTransaction& queued = element.pending[static_cast<size_t>(i)];
            // The test for 'x' keeps an entry from being counted twice in sentCount.
            if (queued.objectId == tx.objectId && queued.command != 'x') {
                queued.command = 'x';
                ++element.sentCount;
            }
        }
        // The owner has to be looked up while the action is still in its list, since FindParentId
        // finds an action by searching the lists.
        const uint32_t owner = FindParentId(element, tx.objectId);
        if (owner == 0) {
            result = kApplyParentNotFound;
            return;
        }
        // The helper writes its own result text; only a failure is passed on, so success leaves
        // the "OK" set by ApplyTransactionCore.
        std::string deleted;
        DeleteActionItem(element, owner, tx.objectId, deleted);
        if (deleted != kApplyOk) result = deleted;
    } else if (record->kind == kKindPerson) {
        std::string deleted;
        DeletePersonnelRecord(element, tx.objectId, deleted);
        if (deleted != kApplyOk) result = deleted;
    }
}

// Stores a value only if the field still holds what the sender saw, or already holds the new
// value. With old value 3, new value 5 and a current 4, the update is refused as a mismatch; with
// a current 3 or 5 it goes on. For element codes record is null and the element itself is passed
// along.
void applyUpdate(TTransaction& tx, TElement& element, TModelRecord* record, std::string& result) {
    const std::string& code = tx.fieldCode;
    TValue current;
    GetFieldByCode(code, current, record, element);
    const bool compare = kNoOldValueCheckCodes.find(code) == std::string_view::npos;
    if (compare && !current.Equals(tx.oldValue) && !current.Equals(tx.newValue)) {
        // Gives the caller the value that stood in the way. ApplyTransaction passes a copy for
        // updates, so its own caller's transaction does not change.
        tx.oldValue.Assign(current);
        result = kApplyDataMismatch;
        return;
    }
    // The value comes from a peer or a file: it must fit the field before it is stored.
    TValue value;
    // The value to store is the one checkFieldValue puts into value, not tx.newValue itself.
    if (!checkFieldValue(code, tx.newValue, record, value)) {
        result = kApplyDataMismatch;
        return;
    }
    SetFieldByCode(code, value, record, element);
}

} // namespace

void ApplyTransaction(TTransaction& tx, TElement& element, std::string& result) {
    try {
        if (tx.command == ' ') return;
        // ApplyTransactionCore would also pass over a missing record, but only after setting the
        // result to "OK"; returning here leaves the caller's text alone.
        if (tx.command == 'D' && !FindObjectById(element, tx.objectId)) return;
        if (tx.command == 'U') {
            // The copy's old value has just been read from the element, so the comparison in
            // applyUpdate finds it equal and the new value wins over whatever is stored.
            TTransaction copy =
                NewUpdateTransaction(tx.fieldCode, tx.objectId, tx.userName, element);
            // NewUpdateTransaction leaves the command ' ' when the object does not exist. Without
            // this line ApplyTransactionCore would then return "OK" for an update that was never
            // made.
            copy.command = tx.command;
            copy.newValue.Assign(tx.newValue);
            copy.sequence = tx.sequence;
            copy.timeStamp = tx.timeStamp;
            ApplyTransactionCore(copy, element, result);
            return;
        }
        ApplyTransactionCore(tx, element, result);
    } catch (const std::exception& error) {
        // ApplyTransactionCore catches its own errors; this one covers the look-up and the
        // building of the copy before it.
        result = error.what();
    }
}

void ApplyTransactionCore(TTransaction& tx, TElement& element, std::string& result) {
    try {
        result = kApplyOk;
        if (tx.command == ' ') return;
        // Guarantees four characters, so that the tests of the first letter below and in
        // applyDelete have something to read. The blank code matches none of the add codes.
        if (tx.fieldCode.size() != 4) tx.fieldCode = kBlankCode;
        TModelRecord* record = nullptr;
        // Element codes need no record, and the person of a "UXXX" add is not there yet; for both,
        // record stays null.
        if (tx.fieldCode[0] != 'E' && tx.fieldCode != "UXXX") {
            record = FindObjectById(element, tx.objectId);
            if (!record) {
                // A record that is already gone is what a delete wants, so the result stays "OK".
                if (tx.command != 'D') result = notFoundText(tx.objectId, tx.fieldCode);
                return;
            }
        }
        switch (tx.command) {
        case 'A':
            applyAdd(tx, element, record, result);
            break;
        case 'D':
            applyDelete(tx, element, record, result);
            break;
        default:
            applyUpdate(tx, element, record, result);
            break;
        }
    } catch (const std::exception& error) {
        result = error.what();
    }
}

TTransaction NewUpdateTransaction(std::string_view code, uint32_t objectId,
                                  std::string_view userName, TElement& element) {
    TTransaction tx;
    tx.timeStamp = 0.0;
    tx.fieldCode.clear();
    TModelRecord* record = FindObjectById(element, objectId);
    if (!record) return tx;
    tx.command = 'U';
    tx.objectId = objectId;
    tx.fieldCode.assign(code);
    tx.userName.assign(userName);
    GetFieldByCode(code, tx.oldValue, record, element);
    return tx;
}

TModelRecord* FindObjectById(TElement& element, uint32_t id) {
    return FindObject(element, kKindAny, id);
}

// Searches from the top down: risk groups, categories, items, then questions and their actions.
// Each call may walk the whole element, so it is costly in a loop. A person or the element itself
// is not met on this path and gives 0.
uint32_t FindParentId(TElement& element, uint32_t id) {
    if (id == 0) return 0;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        const int32_t categories = std::clamp<int32_t>(group.categoryCount, 0, kMaxCategories);
        for (int32_t c = 0; c < categories; ++c) {
            TCategory* category = group.categories.Get(c);
            if (!category) continue;
            // parentIndex counts from 1 and 0 means no parent; a parentIndex of 3 is read as
            // Get(2).
            if (category->objectId == id && category->parentIndex > 0) {
                if (TCategory* parent = group.categories.Get(category->parentIndex - 1)) {
                    return parent->objectId;
                }
            }
            for (int32_t i = 0; i < category->itemCount; ++i) {
                // firstItem counts from 1 as well: with firstItem 5 and itemCount 3, the positions
                // read are 4, 5 and 6.
                TItem* item = group.items.Get(category->firstItem - 1 + i);
                if (!item) continue;
                if (item->objectId == id) return category->objectId;
                // A template holds actions only through its questions, while the records matched
                // by asProdRisk hold them directly.
                if (TTemplate* templ = asTemplate(item)) {
                    for (int32_t q = 0; q < templ->questionCount; ++q) {
                        TQuestion* question = templateQuestion(group, *templ, q);
                        if (!question) continue;
                        if (question->objectId == id) return templ->objectId;
                        if (listHasAction(question->actions, id)) return question->objectId;
                    }
                } else if (TProdRisk* risk = asProdRisk(item)) {
                    if (listHasAction(risk->actions, id)) return risk->objectId;
                }
            }
        }
    }
    return 0;
}

// dynamic_cast of a null pointer gives null, so callers can pass the outcome of a failed look-up
// straight in and test only the list.
TActionItemList* ownerActionList(TModelRecord* owner) {
    if (auto* question = dynamic_cast<TQuestion*>(owner)) return &question->actions;
    if (auto* risk = dynamic_cast<TProdRisk*>(owner)) return &risk->actions;
    return nullptr;
}

uint32_t AddActionItem(TElement& element, TActionItemList& list) {
    // Tested before NewObjectId, so a full list does not ask for an identity it cannot use.
    if (list.count >= kMaxActionItems) return 0;
    uint32_t id = 0;
    NewObjectId(element, id);
    return appendBlankAction(element, list, id);
}

uint32_t AddActionItemWithId(TElement& element, TActionItemList& list, uint32_t id) {
    // The room in the list is not tested here; a refusal by appendActionItem comes back as 0
    // through appendBlankAction.
    if (id == 0 || FindObjectById(element, id)) return 0;
    return appendBlankAction(element, list, id);
}

void DeleteActionItem(TElement& element, uint32_t ownerId, uint32_t actionId, std::string& result) {
    result = kApplyObjectNotFound;
    TActionItemList* list = ownerActionList(FindObjectById(element, ownerId));
    if (!list) return;
    const int32_t used = usedActions(*list);
    int32_t kept = 0;
    bool found = false;
    // Closes the gap while walking the list. With identities 7, 8, 9 and 8 deleted, the second
    // slot is released, 9 moves into it and kept ends at 2; the erase below then drops the emptied
    // third slot. Empty slots are kept like records.
    for (int32_t i = 0; i < used; ++i) {
        auto& slot = list->items[static_cast<size_t>(i)];
        if (slot && slot->objectId == actionId) {
            slot.reset();
            found = true;
            continue;
        }
        if (kept != i) list->items[static_cast<size_t>(kept)] = std::move(slot);
        ++kept;
    }
    if (!found) return;
    // Spare records past the count keep their order after the closed gap.
    list->items.erase(list->items.begin() + kept, list->items.begin() + used);
    list->count = static_cast<uint16_t>(kept);
    UnregisterObject(element, actionId);
    // Comes after the gap is closed and the count is set, so that it works on the list as it now
    // stands.
    FindNextDueAction(*list);
    result = kApplyOk;
}

void DeletePersonnelRecord(TElement& element, uint32_t personId, std::string& result) {
    result = kApplyObjectNotFound;
    // The position counts from 1, with 0 for absent, while last below counts from 0. Deleting
    // position 2 of 5 releases slot 1, moves slot 4 into it and leaves a count of 4, so the order
    // of persons is not kept.
    const int32_t position = FindPersonnelIndex(element, personId);
    if (position == 0) return;
    const int32_t last = std::clamp(element.personnelCount, 0, kMaxPersonnel) - 1;
    auto& slot = element.personnel[position - 1];
    slot.reset();
    // The last person moves into the gap. The record itself does not move, so its entry in the
    // object index still points at it.
    if (position - 1 != last) slot = std::move(element.personnel[last]);
    --element.personnelCount;
    UnregisterObject(element, personId);
    result = kApplyOk;
}

bool UnregisterObject(TElement& element, uint32_t id) {
    return RemoveObjectRefs(element, id) > 0;
}

char ObjectKind(const TModelRecord& record) {
    return record.kind;
}

// Each step fills the numbers its record knows and moves on to the owner. The second action of
// question 3, in template number 4 with catIndex 1, gives actionNo 2, questionNo 3, itemNo 4,
// categoryNo 1 and riskType 0. If an owner is not found the walk ends, and the key keeps what was
// filled so far.
void GetLogKey(TElement& element, uint32_t id, TLogKey& key) {
    key = TLogKey{};
    TModelRecord* record = FindObjectById(element, id);
    for (int32_t step = 0; record && step < kMaxLogKeySteps; ++step) {
        switch (ObjectKind(*record)) {
        case kKindAction: {
            const uint32_t ownerId = FindParentId(element, record->objectId);
            TModelRecord* owner = FindObjectById(element, ownerId);
            if (TActionItemList* list = ownerActionList(owner)) {
                key.actionNo = fit16(ActionPosition(*list, record->objectId));
            }
            // The owner may be a question or an item that holds actions directly; in the second
            // case questionNo stays 0.
            record = owner;
            break;
        }
        case kKindQuestion: {
            if (const auto* question = dynamic_cast<const TQuestion*>(record)) {
                key.questionNo = fit16(question->position);
            }
            record = FindObjectById(element, FindParentId(element, record->objectId));
            break;
        }
        case kKindTemplate:
        case kKindProdRisk:
        case kKindProblem: {
            const auto* item = dynamic_cast<const TItem*>(record);
            if (!item) return;
            key.categoryNo = fit16(item->catIndex);
            key.itemNo = fit16(item->idnum);
            key.riskType = item->kind == kKindProdRisk ? 1 : item->kind == kKindProblem ? 2 : 0;
            return;
        }
        case kKindCategory:
            if (const auto* category = dynamic_cast<const TCategory*>(record)) {
                key.categoryNo = fit16(category->idnum);
            }
            return;
        case kKindPerson:
            // A person has no place in the risk groups, so its 32-bit identity is split over two
            // fields: 65538 gives questionNo 2 and actionNo 1. Each half fits 16 bits, so fit16 is
            // not needed.
            key.questionNo = static_cast<uint16_t>(record->objectId & 0xFFFFu);
            key.actionNo = static_cast<uint16_t>(record->objectId >> 16);
            return;
        default: // the element, milestones and anything else
            return;
        }
    }
}

} // namespace korva
