#pragma once
// The transaction apply engine: makes one change described by a TTransaction happen to an open
// element (adds persons and action items, deletes them, stores field values by field code),
// and the look-ups around it: objects and their parents by object identity, update
// transactions built from an element's current values, and the change-log key of an object.
//
// Results are short texts ("OK", "OK: " + new identity, or why nothing or not everything was
// done); nothing here is shown to the user.
//
// About the transaction's two "other" numbers: TTransaction::serverFileId is the number that
// travels second in the byte form and is carried unchanged (0 in every transaction this
// program builds), and TTransaction::secondId is the element's file identity on the server
// (the field sent as the element identity). The engine reads neither.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Element.h"
#include "model/Transaction.h"

namespace korva {

// Result texts.
inline constexpr const char* kApplyOk = "OK";
inline constexpr const char* kApplyUnableToAdd = "Unable to add record";
inline constexpr const char* kApplyParentNotFound = "Parent object not found";
inline constexpr const char* kApplyDataMismatch = "Data Mismatch";
inline constexpr const char* kApplyObjectNotFound = "Object not found";

// The codes whose stored value is never compared with the transaction's old value; a code is
// looked up in this text by substring search.
inline constexpr std::string_view kNoOldValueCheckCodes = "QNAI QDUE RNAI RDUE TUPD QUPD RUPD PUPD";

// The five numbers that key a change-log entry.
struct TLogKey {
    uint16_t riskType = 0;   // 0 process risks, 1 product risks, 2 problems
    uint16_t categoryNo = 0; // 1-based, 0 none
    uint16_t itemNo = 0;     // number of the item in its category, 0 none
    uint16_t questionNo = 0; // number of the question in its template, 0 none
    uint16_t actionNo = 0;   // 1-based position of the action in its owner's list, 0 none
};

// Applies a transaction received from the server, deferred, or resolved after a conflict:
// nothing for command ' ' or for a delete of a record that is already gone; an update ('U')
// is applied through a working copy whose old value is the element's current one, so the
// transaction's new value is always stored; anything else through ApplyTransactionCore.
// `result` is left untouched when there was nothing to do.
void ApplyTransaction(TTransaction& tx, TElement& element, std::string& result);

// The apply branches: adds ('A' with "AXXX", "A000" or "UXXX"), deletes ('D') and updates
// (any other command, checked against the old value). `result` becomes "OK" first; any error
// ends the run with its text (what was done before it stays done). A value to be stored is
// checked first (CheckFieldValue): a value of the wrong type, out of range, or for a record of
// another kind than the code names is refused with "Data Mismatch".
void ApplyTransactionCore(TTransaction& tx, TElement& element, std::string& result);

// An update transaction (command 'U') for the field `code` of object `objectId`, with the
// field's current value as its old value and an empty new value; user name as given, every
// other field zero. When there is no such object, only the two empty values are set (object
// identity 0, empty field code, command ' ').
TTransaction NewUpdateTransaction(std::string_view code, uint32_t objectId,
                                  std::string_view userName, TElement& element);

// The record of any kind with that identity (the element itself for 100), or nullptr.
TModelRecord* FindObjectById(TElement& element, uint32_t id);

// The identity of the record that directly holds the given one: the parent of a category, the
// category of an item, the template of a question, the owner of an action item; 0 when the
// identity is not found or is a top-level category.
uint32_t FindParentId(TElement& element, uint32_t id);

// The action list of an owner record (question, product risk or problem), else nullptr.
TActionItemList* ownerActionList(TModelRecord* owner);

// Appends a blank action item with a fresh identity; returns the identity, 0 when the list is
// full.
uint32_t AddActionItem(TElement& element, TActionItemList& list);
// Appends a blank action item with the given identity; 0 without adding when the identity is
// in use (or is 0), or the list is full.
uint32_t AddActionItemWithId(TElement& element, TActionItemList& list, uint32_t id);

// Removes an action item from its owner's list, releases it and recomputes the owner's next
// open action. `result` is "OK", or "Object not found" when the owner or the action is
// missing.
void DeleteActionItem(TElement& element, uint32_t ownerId, uint32_t actionId, std::string& result);

// Removes a person: the last person of the list moves into the gap. `result` is "OK", or
// "Object not found".
void DeletePersonnelRecord(TElement& element, uint32_t personId, std::string& result);

// Removes every object-index entry of the identity; true when any was removed.
bool UnregisterObject(TElement& element, uint32_t id);

// The kind letter a record starts with.
char ObjectKind(const TModelRecord& record);

// The change-log key of an object (all zero when it is not found). Throws std::out_of_range
// when a number does not fit 16 bits.
void GetLogKey(TElement& element, uint32_t id, TLogKey& key);

} // namespace korva
