/*
 * Hands out the identities and display numbers of an element's records and keeps the index that
 * maps an identity to its record. RegisterObject appends to the index, SortObjectRefs orders it,
 * and FindObject searches it by halving, so a search is valid only after the sort.
 * RebuildObjectRefs empties the index and fills it again from the record tree with one sort at the
 * end. The counters live in the element: registering a record raises them, so that identities
 * handed out later lie above those already met.
 */
#include "model/ObjectIds.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/ShellSort.h"
#include "model/UteqDates.h"

namespace korva {

namespace {

// Entries in use, never more than the index holds (a damaged count cannot reach past it).
int32_t usedRefs(const TElement& element) {
    const auto size = static_cast<int32_t>(element.objectRefs.size());
    // The clamp covers both a negative count and one larger than the vector, so the loops of this
    // file can index up to the result.
    return std::clamp(element.objectRefCount, 0, size);
}

// The group whose counter numbers items of `group`, or nullptr for a group outside 0 .. 2.
TRiskType* CounterGroup(TElement& element, int32_t group) {
    if (group < 0 || group >= kGroupCount) return nullptr;
    // The result is the group that owns the counter, which need not be the group of the item: with
    // the setting on, group 2 yields group 1.
    if (group == 2 && syncProblemIDs) group = 1;
    return &element.riskTypes[static_cast<size_t>(group)];
}

// Works on a sorted copy because the index itself may be unsorted while records are being
// registered. The candidate moves up past each identity equal to it and stops at the first gap:
// with $20000, $20001 and $20003 in use the result is $20002. Smaller identities, which include
// the provisional ones, and duplicates are passed over.
uint32_t lowestFreeRealId(const TElement& element) {
    std::vector<uint32_t> used;
    used.reserve(static_cast<size_t>(usedRefs(element)));
    for (int32_t i = 0; i < usedRefs(element); ++i) {
        used.push_back(element.objectRefs[static_cast<size_t>(i)].id);
    }
    std::sort(used.begin(), used.end());
    uint32_t candidate = kFirstRealObjectId;
    for (uint32_t taken : used) {
        if (taken < candidate) continue;
        if (taken > candidate) break;
        ++candidate;
    }
    return candidate;
}

void registerActions(TElement& element, TActionItemList& actions) {
    const auto count = std::min<size_t>(actions.count, actions.items.size());
    for (size_t i = 0; i < count; ++i) {
        if (TActionItem* action = actions.items[i].get()) RegisterObject(element, *action, false);
    }
}

void registerGroup(TElement& element, TRiskType& group) {
    const int32_t categoryCount = std::min<int32_t>(group.categoryCount, kMaxCategories);
    for (int32_t c = 0; c < categoryCount; ++c) {
        TCategory* category = group.categories.Get(c);
        if (!category) continue;
        RegisterObject(element, *category, false);
        for (int32_t i = 0; i < category->itemCount; ++i) {
            // firstItem counts from 1, so a category with firstItem 5 starts at slot 4.
            TItem* item = group.items.Get(category->firstItem - 1 + i);
            if (!item) continue;
            RegisterObject(element, *item, false);
            if (TProdRisk* risk = asProdRisk(item)) {
                registerActions(element, risk->actions);
            } else if (TTemplate* templ = asTemplate(item)) {
                for (int32_t q = 0; q < templ->questionCount; ++q) {
                    TQuestion* question = templateQuestion(group, *templ, q);
                    if (!question) continue;
                    RegisterObject(element, *question, false);
                    registerActions(element, question->actions);
                }
            }
        }
    }
}

} // namespace

// lastObjectId is the identity handed out last and not the next free one. A value below $20000
// means that no real identity has been given yet, and a seed is then made from today's day number.
void NewObjectId(TElement& element, uint32_t& id) {
    if (element.lastObjectId == UINT32_MAX) {
        // The sequence has run out: counting on would give 0 ("no object") and then a fresh
        // seed that may meet identities in use. Hand out the lowest free real identity.
        id = lowestFreeRealId(element);
        return;
    }
    if (element.lastObjectId < kFirstRealObjectId) {
        // Unsigned arithmetic: the day number's bits above the twelfth fall away.
        const auto today = static_cast<uint32_t>(TodayJulian());
        // The shift keeps the low twelve bits of the day number. If those bits are 5, the seed is
        // $500400 and the first identity is $500401. If they are 0, the seed would be $400, inside
        // the provisional range, so the branch below replaces it with $20000 and the first
        // identity is $20001.
        element.lastObjectId = (today << 20) + 0x400u;
        if (element.lastObjectId < kFirstRealObjectId) {
            // The day number is a multiple of 4096.
            element.lastObjectId = (today << 20) + kFirstRealObjectId;
        }
    }
    ++element.lastObjectId;
    id = element.lastObjectId;
}

void NewProvisionalObjectId(TElement& element, uint32_t& id) {
    // Raising the counter to the floor before counting makes 1025 the first identity given out,
    // not 1024.
    if (element.provisionalId < kProvisionalIdFloor) element.provisionalId = kProvisionalIdFloor;
    ++element.provisionalId;
    id = element.provisionalId;
}

void ChangeObjectId(TElement& element, uint32_t& id, uint32_t newId) {
    const int32_t used = usedRefs(element);
    // A plain scan, which works whether or not the index is in order. When no entry matches, `id`
    // keeps its old value.
    for (int32_t i = 0; i < used; ++i) {
        TObjectRef& entry = element.objectRefs[static_cast<size_t>(i)];
        if (entry.id == id) {
            entry.id = newId;
            id = newId;
            // Without this a later NewObjectId could hand out the identity the server has just
            // assigned.
            if (newId > element.lastObjectId) element.lastObjectId = newId;
            break;
        }
    }
    SortObjectRefs(element);
}

void RegisterObject(TElement& element, uint32_t& id, TModelRecord* record, bool sort) {
    if (id == 0) {
        NewObjectId(element, id);
    } else if (id > element.lastObjectId) {
        // Keeps new identities above those already present: after $500410 is registered, the next
        // one is $500411. A provisional identity can raise the value too, but it stays below
        // $20000, so NewObjectId still makes its seed.
        element.lastObjectId = id;
    }
    if (id >= kProvisionalIdFloor && id < kFirstRealObjectId && id > element.provisionalId) {
        element.provisionalId = id;
    }
    const int32_t used = usedRefs(element);
    if (static_cast<size_t>(used) >= element.objectRefs.size()) {
        // Slots past objectRefCount are spare room, and the vector grows only when none is left. A
        // full index of 64 entries becomes one of 128.
        element.objectRefs.resize(static_cast<size_t>(used) + kObjectRefGrowth);
    }
    element.objectRefs[static_cast<size_t>(used)] = TObjectRef{id, record};
    element.objectRefCount = used + 1;
    if (sort) SortObjectRefs(element);
}

TModelRecord* FindObject(TElement& element, char kindTag, uint32_t id) {
    if (id == 0) return nullptr;
    if (id == kElementObjectId && (kindTag == kKindAny || kindTag == kKindElement)) {
        return &element;
    }
    // The look-up is counted as a miss first and turned into a hit on success, so the failing
    // returns below need no counting of their own. Identity 0 and the element itself have returned
    // before this and count as neither.
    ++gObjectLookupMisses;
    int32_t lower = 0;
    int32_t upper = usedRefs(element) - 1;
    while (lower <= upper) {
        const int32_t middle = lower + (upper - lower) / 2;
        const TObjectRef& entry = element.objectRefs[static_cast<size_t>(middle)];
        if (entry.id == id) {
            TModelRecord* target = entry.target;
            if (!target) return nullptr;
            if (target->kind == kindTag || kindTag == kKindAny) {
                ++gObjectLookupHits;
                --gObjectLookupMisses;
                return target;
            }
            // The search ends here without trying neighbouring entries, so a second entry with the
            // same identity but the wanted kind is not looked for.
            element.flags |= kElementFlagKindMismatch;
            return nullptr;
        }
        if (id < entry.id) {
            upper = middle - 1;
        } else {
            lower = middle + 1;
        }
    }
    return nullptr;
}

int32_t RemoveObjectRefs(TElement& element, uint32_t id) {
    const int32_t used = usedRefs(element);
    int32_t kept = 0;
    for (int32_t i = 0; i < used; ++i) {
        const TObjectRef entry = element.objectRefs[static_cast<size_t>(i)];
        // Compacts in place. `kept` never runs ahead of `i`, so a slot is overwritten only after
        // it has been read. Identities 5, 7, 7, 9 without 7 become 5, 9 and the result is 2; the
        // old contents past the new count are ignored.
        if (entry.id != id) element.objectRefs[static_cast<size_t>(kept++)] = entry;
    }
    element.objectRefCount = kept;
    return used - kept;
}

void SortObjectRefs(TElement& element) {
    AObjectRef& refs = element.objectRefs;
    const auto used = static_cast<size_t>(usedRefs(element));
    const auto byId = [](const TObjectRef& a, const TObjectRef& b) { return a.id < b.id; };
    // The usual cases cost one pass: an index already in order (after a read), or one entry
    // registered at the end of an ordered index, which goes after the entries of its identity.
    const auto first = refs.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(used);
    // Points to the first entry smaller than the one before it, or to the end when the index is in
    // order.
    const auto unordered = std::is_sorted_until(first, last, byId);
    if (unordered == last) return;
    if (unordered + 1 == last) {
        // With 5, 9, 12, 7 the last entry is the one out of place: the search finds the place of
        // 9, and the rotation gives 5, 7, 9, 12.
        const auto place = std::upper_bound(first, unordered, *unordered, byId);
        std::rotate(place, unordered, last);
        return;
    }
    // The general case. The first callback answers 1 when entry i sorts before entry j, 2 when it
    // sorts after it and 0 when they are equal; the second exchanges two entries.
    ShellSortObj(
        static_cast<int32_t>(used),
        [&refs](int32_t i, int32_t j) -> uint8_t {
            const uint32_t a = refs[static_cast<size_t>(i)].id;
            const uint32_t b = refs[static_cast<size_t>(j)].id;
            if (a < b) return 1;
            if (b < a) return 2;
            return 0;
        },
        [&refs](int32_t i, int32_t j) {
            std::swap(refs[static_cast<size_t>(i)], refs[static_cast<size_t>(j)]);
        });
}

void RebuildObjectRefs(TElement& element) {
    // Only the count is cleared, so the vector keeps its room. The registrations below pass false
    // for the sort, which leaves the index unusable for FindObject until the last line.
    element.objectRefCount = 0;
    for (TRiskType& group : element.riskTypes) registerGroup(element, group);

    const int32_t persons = std::clamp(element.personnelCount, 0, kMaxPersonnel);
    for (int32_t p = 0; p < persons; ++p) {
        if (TPersonnel* person = element.personnel.Get(p)) RegisterObject(element, *person, false);
    }

    const auto milestones = static_cast<size_t>(
        std::clamp(element.milestoneCount, 0, static_cast<int32_t>(element.milestones.size())));
    for (size_t m = 0; m < milestones; ++m) {
        RegisterObject(element, element.milestones[m], false);
    }
    SortObjectRefs(element);
}

int32_t FindPersonnelIndex(const TElement& element, uint32_t personId) {
    if (personId == 0) return 0;
    const int32_t persons = std::clamp(element.personnelCount, 0, kMaxPersonnel);
    for (int32_t p = 0; p < persons; ++p) {
        const TPersonnel* person = element.personnel.Get(p);
        // The result is one more than the slot, which frees 0 to mean that nobody was found.
        if (person && person->objectId == personId) return p + 1;
    }
    return 0;
}

// Advances the counter and returns the new value, so a counter at 7 gives 8. A group outside the
// range gives 0, which AssignItemNumber treats as no number.
int32_t NextItemNumber(TElement& element, int32_t group) {
    TRiskType* counter = CounterGroup(element, group);
    if (!counter) return 0;
    // The counter is stored in the file: one at the top of the range wraps rather than
    // overflows.
    counter->itemNumberCounter =
        static_cast<int32_t>(static_cast<uint32_t>(counter->itemNumberCounter) + 1u);
    return counter->itemNumberCounter;
}

void AssignItemNumber(TElement& element, int32_t group, int32_t& number) {
    if (number == 0) {
        number = NextItemNumber(element, group);
        return;
    }
    TRiskType* counter = CounterGroup(element, group);
    // With the counter at 7, a given number 12 raises it to 12 and the next new item gets 13. A
    // given number 5 changes nothing.
    if (counter && counter->itemNumberCounter < number) {
        counter->itemNumberCounter = number;
        element.modified = 1;
    }
}

} // namespace korva
