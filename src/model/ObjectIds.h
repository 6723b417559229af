#pragma once
// Object identities and item numbering. Every record of an element carries an identity that
// is unique in its element (unsigned 32 bits, compared unsigned; 0 no object, 100 the element
// itself, 1025 .. $1FFFF provisional identities of records the element server has not
// numbered yet, real identities at $20000 and above). The element's object index maps
// identities to records; it is kept sorted so that look-ups are a binary search.
#include <cstdint>

#include "model/Element.h"

namespace korva {

constexpr uint32_t kProvisionalIdFloor = 1024;   // provisional identities start above it
constexpr uint32_t kFirstRealObjectId = 0x20000; // real identities are at or above it
constexpr int32_t kObjectRefGrowth = 64;         // the index grows by this many entries

// The element's next real identity. The first one is seeded from today's day number shifted
// into the high bits (so an element numbers upward from the day it first needed one).
void NewObjectId(TElement& element, uint32_t& id);

// The element's next provisional identity (1025 first).
void NewProvisionalObjectId(TElement& element, uint32_t& id);

// Replaces a provisional identity by the one the server assigned: the first index entry with
// `id` and `id` itself get `newId`, and the last identity is raised to it. The index is
// re-sorted even when no entry matched.
void ChangeObjectId(TElement& element, uint32_t& id, uint32_t newId);

// Enters a record into the object index. A record without an identity (id 0) receives a new
// one through `id`. With `sort` false the caller re-sorts once after registering many records.
void RegisterObject(TElement& element, uint32_t& id, TModelRecord* record, bool sort);
inline void RegisterObject(TElement& element, TModelRecord& record, bool sort) {
    RegisterObject(element, record.objectId, &record, sort);
}

// The record with that identity and kind tag ('*' any kind), or nullptr. Identity 100 with
// kind '*' or 'E' is the element itself. A record found under another kind gives nullptr and
// sets the element's kind-mismatch flag ($08). Look-ups count in gObjectLookupHits and
// gObjectLookupMisses.
TModelRecord* FindObject(TElement& element, char kindTag, uint32_t id);

// FindObject with the result as the wanted record type (nullptr when it is another type).
template <class T> T* findObjectAs(TElement& element, char kindTag, uint32_t id) {
    return dynamic_cast<T*>(FindObject(element, kindTag, id));
}

// Removes every index entry with that identity, keeping the others in order; returns how many
// were removed.
int32_t RemoveObjectRefs(TElement& element, uint32_t id);

// Sorts the index entries 0 .. objectRefCount - 1 by identity.
void SortObjectRefs(TElement& element);

// Rebuilds the whole index from the records: per group the categories in index order, each
// followed by its items (a product risk or problem by its actions, a template by its
// questions, each question by its actions); then the persons; then the milestones. Records
// without an identity receive one. The index is sorted at the end.
void RebuildObjectRefs(TElement& element);

// 1-based index of the person with that identity in the personnel block; 0 when there is
// none or personId is 0.
int32_t FindPersonnelIndex(const TElement& element, uint32_t personId);

// Next display number of a group. Problems draw from the product-risk counter while the
// setting syncProblemIDs is on.
int32_t NextItemNumber(TElement& element, int32_t group);

// Hands out a display number when `number` is 0; otherwise records a given number, raising
// the group's counter to it (and marking the element modified) when the counter is lower.
void AssignItemNumber(TElement& element, int32_t group, int32_t& number);

} // namespace korva
