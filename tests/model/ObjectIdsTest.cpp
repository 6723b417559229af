/*
 * Checks how model records get their identities and are found again through the element's index,
 * objectRefs. Identities below 0x20000 are provisional and counted in provisionalId; higher ones
 * are real and counted in lastObjectId, which is first seeded from the day number. Registering a
 * record adds an index entry and raises the matching counter, and the index has to be put in order
 * by SortObjectRefs when records were added unsorted. Rebuilding, renaming and removing work on
 * the same index. Item numbers are a separate sequence, kept per risk group in itemNumberCounter.
 */
#include "model/ObjectIds.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace korva;

namespace {

// Fixes the virtual date, because new identities are seeded from it, and keeps the global settings
// from leaking between tests.
class ObjectIds : public ::testing::Test {
protected:
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = EncodeJulian(2024, 5, 1);
        syncProblemIDs = false;
    }
    void TearDown() override {
        gTestMode = false;
        // ItemNumbers switches this on; left on, problems would draw their numbers from another
        // group's counter in later tests.
        syncProblemIDs = false;
    }

    // Registers a fresh record of type T with the given identity (without sorting).
    template <class T>
    T* Add(TElement& element, uint32_t id, std::vector<std::unique_ptr<TModelRecord>>& keep) {
        // The index refers to the record by address while `keep` owns it. Moving the unique_ptr,
        // or growing the vector, leaves the record where it is, so the returned pointer stays
        // valid as long as `keep` lives. Passing id 0 makes RegisterObject assign an identity.
        // Callers run SortObjectRefs before they look anything up.
        auto record = std::make_unique<T>();
        record->objectId = id;
        T* raw = record.get();
        keep.push_back(std::move(record));
        RegisterObject(element, *raw, false);
        return raw;
    }

    bool indexSorted(const TElement& element) {
        // Only the first objectRefCount entries are in use; the vector is allocated in larger
        // steps and its tail must not be compared. Equal identities side by side still count as
        // sorted.
        return std::is_sorted(element.objectRefs.begin(),
                              element.objectRefs.begin() + element.objectRefCount,
                              [](const TObjectRef& a, const TObjectRef& b) { return a.id < b.id; });
    }
};

} // namespace

TEST_F(ObjectIds, SeedsFromTheDayNumberInUnsignedArithmetic) {
    struct Case {
        int32_t day;
        uint32_t lastObjectId;
        uint32_t expected;
    };
    // The seed is the low twelve bits of the day moved up by twenty, plus 0x401: day 0x2587FF
    // keeps 0x7FF, giving 0x7FF00000 + 0x401 = 0x7FF00401. Day 0x2589E0 keeps 0x9E0 and gives
    // 0x9E000401, which would be negative as a signed number. The last counter below 0x20000 that
    // still causes seeding is 0x1FFFF.
    const Case cases[] = {
        {0x2587FF, 0, 0x7FF00401},    // day bits above the twelfth fall away
        {0x2589E0, 0, 0x9E000401},    // twelfth bit set: at or above $80000000
        {0x258000, 0, 0x00020001},    // a multiple of 4096: the second seed
        {0x2587FF, 5000, 0x7FF00401}, // provisional identities only: seeded all the same
        {0x2587FF, 0x1FFFF, 0x7FF00401},
        {0x2587FF, 0x20000, 0x20001}, // already numbering: just counts on
        {0x2587FF, 0x9E000401, 0x9E000402},
    };
    for (const auto& c : cases) {
        TElement element;
        gVirtualDate = c.day;
        element.lastObjectId = c.lastObjectId;
        uint32_t id = 0;
        NewObjectId(element, id);
        EXPECT_EQ(id, c.expected) << std::hex << c.day << " " << c.lastObjectId;
        EXPECT_EQ(element.lastObjectId, c.expected);
        // The counter now holds a real identity, so the second call adds one and does not seed
        // again.
        NewObjectId(element, id);
        EXPECT_EQ(id, c.expected + 1);
    }
}

TEST_F(ObjectIds, ExhaustedSequenceNeverHandsOutZeroOrAnIdentityInUse) {
    std::vector<std::unique_ptr<TModelRecord>> keep;
    TElement element;
    Add<TCategory>(element, 0x20000, keep);
    Add<TCategory>(element, 0x20001, keep);
    Add<TCategory>(element, 0x20003, keep);
    Add<TCategory>(element, UINT32_MAX, keep);
    SortObjectRefs(element);
    // Registering the highest possible identity has moved the counter to the end of its range,
    // where adding one would wrap to 0. NewObjectId must then look for a gap from 0x20000 upward;
    // 0x20000 and 0x20001 are taken.
    ASSERT_EQ(element.lastObjectId, UINT32_MAX);
    uint32_t id = 0;
    NewObjectId(element, id);
    EXPECT_EQ(id, 0x20002u);
    auto* record = Add<TCategory>(element, id, keep);
    SortObjectRefs(element);
    NewObjectId(element, record->objectId); // the next free one skips 0x20003
    EXPECT_EQ(record->objectId, 0x20004u);
}

TEST_F(ObjectIds, ProvisionalIdentities) {
    TElement element;
    uint32_t id = 0;
    NewProvisionalObjectId(element, id);
    // The first provisional identity is 1025 even though the element is new.
    EXPECT_EQ(id, 1025u);
    NewProvisionalObjectId(element, id);
    EXPECT_EQ(id, 1026u);

    std::vector<std::unique_ptr<TModelRecord>> keep;
    // Registering a higher provisional identity pulls the counter up to it, so the next one handed
    // out cannot collide with it.
    Add<TQuestion>(element, 5000, keep);
    EXPECT_EQ(element.provisionalId, 5000u);
    NewProvisionalObjectId(element, id);
    EXPECT_EQ(id, 5001u);
    Add<TQuestion>(element, 3000, keep);    // lower: stays
    Add<TQuestion>(element, 0x30000, keep); // a real identity: not provisional
    EXPECT_EQ(element.provisionalId, 5001u);
    EXPECT_EQ(element.lastObjectId, 0x30000u);
}

TEST_F(ObjectIds, RegisteringWithoutAnIdentityGivesOne) {
    TElement element;
    TPersonnel person;
    RegisterObject(element, person, true);
    EXPECT_GE(person.objectId, kFirstRealObjectId);
    EXPECT_EQ(FindObject(element, 'U', person.objectId), &person);
    EXPECT_EQ(element.objectRefs.size(), 64u); // grows in steps of 64
    std::vector<std::unique_ptr<TModelRecord>> keep;
    // Together with the person above this makes 65 entries, one more than the first block of 64
    // holds, which forces the second block.
    for (int i = 0; i < 64; ++i) Add<TPersonnel>(element, 0, keep);
    EXPECT_EQ(element.objectRefCount, 65);
    EXPECT_EQ(element.objectRefs.size(), 128u);
}

TEST_F(ObjectIds, LookUpsByIdentityAndKind) {
    std::vector<std::unique_ptr<TModelRecord>> keep;
    TElement element;
    // For kinds 'E' and '*', identity 100 means the element itself and is answered without an
    // index entry. With another kind the same number is searched for like any other, as the cases
    // below show.
    EXPECT_EQ(FindObject(element, 'E', 100), &element); // even with an empty index
    EXPECT_EQ(FindObject(element, '*', 100), &element);
    EXPECT_EQ(gObjectLookupMisses + gObjectLookupHits, 0);

    auto* templ = Add<TTemplate>(element, 0x9E000401, keep);
    auto* question = Add<TQuestion>(element, 0x20005, keep);
    auto* person = Add<TPersonnel>(element, 0x7FF00401, keep);
    auto* other = Add<TCategory>(element, 100, keep); // an index entry with the element's id
    SortObjectRefs(element);
    // 0x9E000401 must come last. Compared as signed numbers it would come first and the order
    // would be wrong for the look-up.
    ASSERT_TRUE(indexSorted(element));

    struct Case {
        char kind;
        uint32_t id;
        TModelRecord* expected;
        bool mismatch;
    };
    const Case cases[] = {
        {'T', 0x9E000401, templ, false},  {'*', 0x9E000401, templ, false},
        {'Q', 0x20005, question, false},  {'U', 0x7FF00401, person, false},
        {'Q', 0x9E000401, nullptr, true}, // a template asked for as a question
        {'T', 100, nullptr, true},        // kind 'T' searches the index for 100
        {'C', 100, other, false},         {'Q', 0x20006, nullptr, false},
        {'*', 0, nullptr, false},
    };
    for (const auto& c : cases) {
        // Cleared for each case, since the flag set by one mismatch would otherwise still be there
        // for the next. It marks an identity that exists under another kind; an identity that is
        // simply absent leaves it alone.
        element.flags = 0;
        EXPECT_EQ(FindObject(element, c.kind, c.id), c.expected) << c.kind << " " << c.id;
        EXPECT_EQ((element.flags & kElementFlagKindMismatch) != 0, c.mismatch) << c.kind;
    }
}

TEST_F(ObjectIds, LookUpCountersTellHitsFromMisses) {
    std::vector<std::unique_ptr<TModelRecord>> keep;
    TElement element;
    Add<TQuestion>(element, 0x20001, keep);
    SortObjectRefs(element);
    // The counters are global, so they are zeroed after the set-up to count just the five look-ups
    // below. One hits, two miss, and the element and identity 0 are not counted.
    gObjectLookupHits = gObjectLookupMisses = 0;
    FindObject(element, 'Q', 0x20001); // hit
    FindObject(element, 'Q', 0x20002); // not there
    FindObject(element, 'T', 0x20001); // wrong kind counts as a miss
    FindObject(element, 'E', 100);     // the element itself is not counted
    FindObject(element, 'Q', 0);
    EXPECT_EQ(gObjectLookupHits, 1);
    EXPECT_EQ(gObjectLookupMisses, 2);
}

TEST_F(ObjectIds, ChangeObjectIdReplacesTheProvisionalIdentity) {
    std::vector<std::unique_ptr<TModelRecord>> keep;
    TElement element;
    Add<TCategory>(element, 0x20010, keep);
    auto* action = Add<TActionItem>(element, 1025, keep);
    SortObjectRefs(element);

    // The record's own field is passed, so the call updates the record, its index entry and the
    // order of the index together. It also raises lastObjectId from 0x20010 to 0x20020, so the new
    // identity is not handed out again.
    ChangeObjectId(element, action->objectId, 0x20020);
    EXPECT_EQ(action->objectId, 0x20020u);
    EXPECT_EQ(element.lastObjectId, 0x20020u);
    EXPECT_TRUE(indexSorted(element));
    EXPECT_EQ(FindObject(element, 'A', 0x20020), action);
    EXPECT_EQ(FindObject(element, 'A', 1025), nullptr);

    // An identity that is not in the index changes nothing, but the index is sorted again.
    Add<TCategory>(element, 0x20001, keep); // appended unsorted
    // Makes sure the index really is out of order first; otherwise the sorted check at the end
    // would prove nothing.
    ASSERT_FALSE(indexSorted(element));
    uint32_t absent = 1030;
    ChangeObjectId(element, absent, 0x40000);
    EXPECT_EQ(absent, 1030u);
    // A change that finds no entry must not use up 0x40000 as the highest identity.
    EXPECT_EQ(element.lastObjectId, 0x20020u);
    EXPECT_TRUE(indexSorted(element));
}

TEST_F(ObjectIds, RemoveObjectRefsKeepsTheRestInOrder) {
    std::vector<std::unique_ptr<TModelRecord>> keep;
    TElement element;
    for (uint32_t id : {0x20001u, 0x20002u, 0x20002u, 0x20003u, 0x20002u}) {
        Add<TCategory>(element, id, keep);
    }
    SortObjectRefs(element);
    // The return value is the number of entries removed. All duplicates go at once, and a second
    // call finds none.
    EXPECT_EQ(RemoveObjectRefs(element, 0x20002), 3);
    ASSERT_EQ(element.objectRefCount, 2);
    EXPECT_EQ(element.objectRefs[0].id, 0x20001u);
    EXPECT_EQ(element.objectRefs[1].id, 0x20003u);
    EXPECT_EQ(RemoveObjectRefs(element, 0x20002), 0);
}

TEST_F(ObjectIds, RebuildWalksTheRecordsInItsFixedOrder) {
    auto element = std::make_unique<TElement>();
    allocateMilestoneSlots(*element);

    // Group 0: one category with a template holding two questions, the first with an action.
    TRiskType& processes = element->riskTypes[0];
    auto category = std::make_unique<TCategory>();
    category->itemCount = 1;
    // Links count from 1: firstItem 1 means items[0], and firstQuestion 1 means questions[0].
    category->firstItem = 1;
    appendCategory(processes, category);
    auto templ = std::make_unique<TTemplate>();
    templ->firstQuestion = 1;
    templ->questionCount = 2;
    // appendItem is handed a unique_ptr to the base class, so the template is moved into one
    // first.
    std::unique_ptr<TItem> item = std::move(templ);
    appendItem(processes, item);
    for (int q = 0; q < 2; ++q) {
        auto question = std::make_unique<TQuestion>();
        if (q == 0) {
            auto action = std::make_unique<TActionItem>();
            appendActionItem(question->actions, action);
        }
        appendQuestion(processes, question);
    }
    // Group 2: one category with a problem that has an action; a second, empty category.
    TRiskType& problems = element->riskTypes[2];
    for (int c = 0; c < 2; ++c) {
        auto cat = std::make_unique<TCategory>();
        // The empty category also has firstItem 1. Its count of 0 must keep the walk from visiting
        // the problem a second time.
        cat->itemCount = c == 0 ? 1 : 0;
        cat->firstItem = 1;
        appendCategory(problems, cat);
    }
    auto problem = std::make_unique<TProblem>();
    auto action = std::make_unique<TActionItem>();
    appendActionItem(problem->actions, action);
    std::unique_ptr<TItem> problemItem = std::move(problem);
    appendItem(problems, problemItem);
    // One person and one milestone.
    auto person = std::make_unique<TPersonnel>();
    appendPerson(*element, person);
    addMilestone(*element);

    // Starting at a real identity makes the rebuild count on from here and not seed from the date,
    // so the expected values are simply 0x50001 and up.
    element->lastObjectId = 0x50000;
    RebuildObjectRefs(*element);

    // Every record received the next identity in the walking order.
    const std::vector<TModelRecord*> order = {
        processes.categories[0].get(), processes.items[0].get(),
        processes.questions[0].get(),  processes.questions[0]->actions.items[0].get(),
        processes.questions[1].get(),  problems.categories[0].get(),
        problems.items[0].get(),       asProdRisk(problems.items[0].get())->actions.items[0].get(),
        problems.categories[1].get(),  element->personnel[0].get(),
        &element->milestones[0],
    };
    // The walk goes depth first: a category, its items, each item's questions with their actions,
    // then the next category or group. Personnel and milestones follow after the groups.
    ASSERT_EQ(element->objectRefCount, static_cast<int32_t>(order.size()));
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i]->objectId, 0x50001u + i) << i;
        EXPECT_EQ(FindObject(*element, '*', order[i]->objectId), order[i]) << i;
    }
    EXPECT_EQ(FindObject(*element, 'M', element->milestones[0].objectId), &element->milestones[0]);

    // A second rebuild keeps the identities and the same index.
    RebuildObjectRefs(*element);
    EXPECT_EQ(element->objectRefCount, static_cast<int32_t>(order.size()));
    // The eleven records already have identities, so the counter stays at 0x5000B.
    EXPECT_EQ(element->lastObjectId, 0x50000u + order.size());
}

TEST_F(ObjectIds, RebuildSkipsLinksOutsideTheBlocks) {
    auto element = std::make_unique<TElement>();
    TRiskType& group = element->riskTypes[1];
    auto category = std::make_unique<TCategory>();
    category->firstItem = 2040;
    category->itemCount = 50; // runs past the item block
    appendCategory(group, category);
    element->personnelCount = 5;  // more than there are records
    element->milestoneCount = 40; // more than there are slots
    RebuildObjectRefs(*element);
    // Just the category is indexed. The item range, the personnel count and the milestone count
    // all point beyond existing records, and the walk has to pass over them without reading there.
    EXPECT_EQ(element->objectRefCount, 1);
}

TEST_F(ObjectIds, PersonnelIndexByIdentity) {
    TElement element;
    for (uint32_t id : {0x20001u, 0x20002u}) {
        auto person = std::make_unique<TPersonnel>();
        person->objectId = id;
        appendPerson(element, person);
    }
    // Positions count from 1, which leaves 0 free to mean not found; identity 0 is never matched.
    EXPECT_EQ(FindPersonnelIndex(element, 0x20002), 2);
    EXPECT_EQ(FindPersonnelIndex(element, 0x20003), 0);
    EXPECT_EQ(FindPersonnelIndex(element, 0), 0);
}

TEST_F(ObjectIds, ItemNumbers) {
    TElement element;
    element.riskTypes[1].itemNumberCounter = 3;
    int32_t number = 7;
    // A given number above the counter is kept and pulls the counter up from 3 to 7. A number of 0
    // asks for the next one, 8.
    AssignItemNumber(element, 1, number);
    EXPECT_EQ(element.riskTypes[1].itemNumberCounter, 7);
    EXPECT_EQ(element.modified, 1);
    number = 0;
    AssignItemNumber(element, 1, number);
    EXPECT_EQ(number, 8);

    // Cleared so that the check below can tell whether the call changed the element.
    element.modified = 0;
    number = 5; // below the counter: nothing moves
    AssignItemNumber(element, 1, number);
    EXPECT_EQ(element.riskTypes[1].itemNumberCounter, 8);
    EXPECT_EQ(element.modified, 0);

    // Problems keep their own sequence unless the setting joins the two.
    EXPECT_EQ(NextItemNumber(element, 2), 1);
    syncProblemIDs = true;
    std::vector<int32_t> handedOut;
    // With the setting on, group 2 draws from group 1's counter, which stands at 8. The mixed
    // calls therefore give one unbroken run from 9 to 12.
    for (int group : {1, 2, 2, 1}) handedOut.push_back(NextItemNumber(element, group));
    EXPECT_EQ(handedOut, (std::vector<int32_t>{9, 10, 11, 12}));
    number = 20;
    AssignItemNumber(element, 2, number);
    EXPECT_EQ(element.riskTypes[1].itemNumberCounter, 20);
    // Group 2's own counter still has the 1 from before the sequences were joined.
    EXPECT_EQ(element.riskTypes[2].itemNumberCounter, 1);
    EXPECT_EQ(NextItemNumber(element, 3), 0); // no such group

    // A counter read from a file may stand at the top of the range: it wraps.
    element.riskTypes[0].itemNumberCounter = INT32_MAX;
    // Adding 1 to INT32_MAX is undefined for signed integers in C++, so this result depends on the
    // addition being done in wrapping arithmetic.
    EXPECT_EQ(NextItemNumber(element, 0), INT32_MIN);
}
