/*
 * Checks how the element records are initialised and how the blocks that hold them take, refuse,
 * insert and give up entries. The append and insert functions take the caller's unique_ptr by
 * reference: on success it is emptied and a raw pointer to the stored object comes back, on
 * refusal the result is null and the caller still owns the object. Open elements live in the
 * global list gElements, counted by gElementCount, and the tests of that list count from zero, so
 * it has to be empty when they start. The last tests cover ownership of the data file and the
 * reset of the global state and hooks.
 */
#include "model/Element.h"
#include "model/ModelState.h"
#include "platform/FileSystem.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace korva;

namespace {

class ElementRecords : public ::testing::Test {};

} // namespace

TEST_F(ElementRecords, NewElementDefaultsLaterCodeReliesOn) {
    auto element = std::make_unique<TElement>();
    // Values are spoiled at several depths, in the element, in one definition and in two groups,
    // so the checks below prove a reset and not merely the work of the constructor.
    element->name = "changed";
    element->maxActionCount = 7;
    element->userVarDefs[3].active = true;
    element->riskTypes[1].maxLvlMed[2] = 4;
    element->riskTypes[0].questionCount = 9;
    InitElement(*element);

    EXPECT_EQ(element->kind, 'E');
    EXPECT_EQ(element->objectId, 100u);
    EXPECT_EQ(element->maxActionCount, 100);
    EXPECT_TRUE(element->name.empty());
    // Slot 3 was made active above. The whole array is walked because a reset that cleared just
    // the first entries would leave old definitions in use.
    for (const auto& definition : element->userVarDefs) {
        EXPECT_FALSE(definition.active);
        EXPECT_TRUE(definition.name.empty());
    }
    for (int g = 0; g < kGroupCount; ++g) {
        // The references follow the element's own groups, also after a reset.
        EXPECT_EQ(element->riskTypeRefs[g], &element->riskTypes[g]);
        // Group 1 had a 4 in entry 2 of maxLvlMed, so a reset limited to group 0 would show here.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(element->riskTypes[g].maxLvlMed[i], 0);
            EXPECT_EQ(element->riskTypes[g].maxLvlLow[i], 0);
        }
        EXPECT_EQ(element->riskTypes[g].questionCount, 0);
    }
    EXPECT_EQ(element->svrInfo, nullptr);
    EXPECT_EQ(element->keyBuffer[0], '\0');
}

TEST_F(ElementRecords, InitialisersGiveTheirSpecialValues) {
    TQuestion question;
    // The reset values are not all zero: partial goes from 0 to 5 and status from 1 to 255.
    // Filling the record with zero bytes would therefore not replace InitQuestion.
    question.answer = kAnswerYes;
    question.partial = 0;
    question.status = 1;
    InitQuestion(question);
    EXPECT_EQ(question.kind, 'Q');
    EXPECT_EQ(question.answer, kAnswerUnknown);
    EXPECT_EQ(question.partial, 5);
    EXPECT_EQ(question.status, 255);
    EXPECT_EQ(question.actions.nextDueIndex, -1);

    // From here on no Init function is called for the new records: construction alone has to give
    // these values. The indices start at -1, so a record cleared to zero would not be the same as
    // a new one.
    TCategory category;
    EXPECT_EQ(category.kind, 'C');
    EXPECT_EQ(category.weight, 10);
    EXPECT_EQ(category.parentIndex, -1);
    EXPECT_EQ(category.prevIndex, -1);
    EXPECT_EQ(category.nextIndex, -1);

    TTemplate templ;
    TProdRisk risk;
    TProblem problem;
    EXPECT_EQ(templ.kind, 'T');
    EXPECT_EQ(risk.kind, 'R');
    EXPECT_EQ(problem.kind, 'P');
    EXPECT_EQ(templ.catRef, -1);
    EXPECT_EQ(risk.catRef, -1);
    EXPECT_EQ(risk.actions.nextDueIndex, -1);
    EXPECT_EQ(problem.actions.nextDueIndex, -1);

    TActionItem action;
    TPersonnel person;
    TSvrInfo info;
    TSecClassInfo classInfo;
    EXPECT_EQ(action.kind, 'A');
    EXPECT_EQ(person.kind, 'U');
    // With '?' as its server type a new TSvrInfo does not yet make its element a server element;
    // the test of IsServerElement below relies on this.
    EXPECT_EQ(info.serverType, '?');
    EXPECT_EQ(classInfo.classType, ' ');

    TFilter filter;
    // Both fields are set first so that InitFilter has something to clear. The page switches and
    // personRoles are checked for values other than zero, which clearing alone would not give.
    filter.levelHigh = 1;
    filter.searchPhrase = "x";
    InitFilter(filter);
    EXPECT_EQ(filter.levelHigh, 0);
    EXPECT_TRUE(filter.searchPhrase.empty());
    EXPECT_EQ(filter.page1Hide, 1);
    EXPECT_EQ(filter.page2Show, 1);
    EXPECT_EQ(filter.page3Show, 1);
    EXPECT_EQ(filter.personRoles, 16);
}

TEST_F(ElementRecords, ServerElementByServerInfoOrOpenMode) {
    TElement element;
    EXPECT_FALSE(IsServerElement(element));
    // Either condition is enough by itself. The open mode decides here although svrInfo is still
    // null, so the function must not read through that pointer unchecked.
    element.openMode = kOpenModeServer; // no server information at all
    EXPECT_TRUE(IsServerElement(element));
    element.openMode = kOpenModeWritable;
    // Server information that still has its starting type '?' does not count; setting the type to
    // 'T' turns the answer to true while the open mode stays writable.
    element.svrInfo = std::make_unique<TSvrInfo>();
    EXPECT_FALSE(IsServerElement(element));
    element.svrInfo->serverType = 'T';
    EXPECT_TRUE(IsServerElement(element));

    element.fileType = kFileTypeExtract;
    EXPECT_TRUE(IsExtractElement(element));
    EXPECT_FALSE(IsMasterElement(element));
}

TEST_F(ElementRecords, OpenElementListRefusesThe129th) {
    // The loop fills indices 0 to 127, which is the whole list. The 129th element is then the
    // first one to be refused.
    for (int i = 0; i < kMaxOpenElements; ++i) {
        auto element = std::make_unique<TElement>();
        ASSERT_NE(appendOpenElement(element), nullptr) << i;
        // The list has taken the object over, so the caller's pointer must be empty; otherwise two
        // owners would delete the same element.
        EXPECT_EQ(element, nullptr);
    }
    EXPECT_EQ(gElementCount, 128);
    EXPECT_EQ(gElements[127]->listed, 1);

    auto extra = std::make_unique<TElement>();
    // The address is kept to show that the refused pointer still holds the same object, not just
    // some object.
    TElement* raw = extra.get();
    EXPECT_EQ(appendOpenElement(extra), nullptr);
    EXPECT_EQ(extra.get(), raw); // still the caller's
    EXPECT_EQ(gElementCount, 128);
    // The limit is written out in the message text, so a change of kMaxOpenElements needs the text
    // changed too.
    EXPECT_NE(std::string(kOpenElementLimitMessage).find("128"), std::string::npos);
}

TEST_F(ElementRecords, RemovingAnElementKeepsTheOrderOfTheOthers) {
    TElement* opened[3];
    for (auto& slot : opened) {
        auto element = std::make_unique<TElement>();
        slot = appendOpenElement(element);
    }
    // Removing index 1 from slots 0, 1, 2 moves the third element down to slot 1 and empties slot
    // 2. Ownership passes to the returned pointer, which is why its address can still be looked up
    // below.
    auto removed = removeOpenElement(1);
    EXPECT_EQ(removed.get(), opened[1]);
    EXPECT_EQ(gElementCount, 2);
    EXPECT_EQ(gElements[0].get(), opened[0]);
    EXPECT_EQ(gElements[1].get(), opened[2]);
    EXPECT_EQ(gElements[2], nullptr);
    EXPECT_EQ(openElementIndex(opened[2]), 1);
    EXPECT_EQ(openElementIndex(removed.get()), -1);
    // Two elements are left, so index 2 is just past the end. It gives null like a negative index
    // and does not throw.
    EXPECT_EQ(removeOpenElement(2), nullptr);
    EXPECT_EQ(removeOpenElement(-1), nullptr);
}

TEST_F(ElementRecords, BlocksRefuseAdditionsPastTheirCapacity) {
    auto element = std::make_unique<TElement>();
    TRiskType& group = element->riskTypes[0];

    for (int i = 0; i < kMaxCategories; ++i) {
        auto category = std::make_unique<TCategory>();
        ASSERT_NE(appendCategory(group, category), nullptr);
    }
    auto category = std::make_unique<TCategory>();
    EXPECT_EQ(appendCategory(group, category), nullptr);
    EXPECT_NE(category, nullptr);
    EXPECT_EQ(group.categoryCount, 256);

    for (int i = 0; i < kMaxItems; ++i) {
        // The pointer is declared with the base type because appendItem empties the caller's
        // pointer, and a non-const reference to unique_ptr<TItem> does not bind to a
        // unique_ptr<TTemplate>.
        std::unique_ptr<TItem> item = std::make_unique<TTemplate>();
        ASSERT_NE(appendItem(group, item), nullptr);
    }
    std::unique_ptr<TItem> item = std::make_unique<TTemplate>();
    EXPECT_EQ(appendItem(group, item), nullptr);
    // Index 0 is a valid place, so the full block is the reason for the refusal. The item is still
    // there to be passed because the refused append before it left it with the caller.
    EXPECT_EQ(InsertItem(group, 0, item), nullptr);
    EXPECT_EQ(group.itemCount, 2048);

    for (int i = 0; i < kMaxQuestions; ++i) {
        auto question = std::make_unique<TQuestion>();
        ASSERT_NE(appendQuestion(group, question), nullptr);
    }
    auto question = std::make_unique<TQuestion>();
    EXPECT_EQ(appendQuestion(group, question), nullptr);
    EXPECT_EQ(group.questionCount, 8192);

    for (int i = 0; i < kMaxPersonnel; ++i) {
        auto person = std::make_unique<TPersonnel>();
        ASSERT_NE(appendPerson(*element, person), nullptr);
    }
    auto person = std::make_unique<TPersonnel>();
    EXPECT_EQ(appendPerson(*element, person), nullptr);
    EXPECT_EQ(element->personnelCount, 2048);

    // Direct slot access outside the block throws instead of writing past it.
    EXPECT_THROW(group.items[kMaxItems], std::out_of_range);
    // Index -1 must throw as well as an index past the end. Get is the other way in: it answers
    // null for a slot outside the block, so callers that cannot vouch for an index can test the
    // result.
    EXPECT_THROW(element->personnel[-1], std::out_of_range);
    EXPECT_EQ(group.items.Get(kMaxItems), nullptr);
}

TEST_F(ElementRecords, InsertMovesLaterSlotsUp) {
    TRiskType group;
    TItem* placed[3];
    for (auto& slot : placed) {
        std::unique_ptr<TItem> item = std::make_unique<TProdRisk>();
        slot = appendItem(group, item);
    }
    std::unique_ptr<TItem> inserted = std::make_unique<TProdRisk>();
    // Inserting at 1 turns a, b, c into a, new, b, c. The objects keep their addresses and just
    // their slots change, so indices stored elsewhere go stale while pointers stay good.
    TItem* raw = InsertItem(group, 1, inserted);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(group.itemCount, 4);
    EXPECT_EQ(group.items.Get(0), placed[0]);
    EXPECT_EQ(group.items.Get(1), raw);
    EXPECT_EQ(group.items.Get(2), placed[1]);
    EXPECT_EQ(group.items.Get(3), placed[2]);

    std::unique_ptr<TItem> beyond = std::make_unique<TProdRisk>();
    // Four slots are used, so index 6 would leave a gap; it is refused although the block has
    // room.
    EXPECT_EQ(InsertItem(group, 6, beyond), nullptr); // past the used slots
}

TEST_F(ElementRecords, MilestoneSlots) {
    TElement element;
    // A plain TElement has no milestone slots, so allocateMilestoneSlots has to run before the
    // first addMilestone.
    EXPECT_EQ(addMilestone(element), nullptr); // no slots yet
    allocateMilestoneSlots(element);
    ASSERT_EQ(element.milestones.size(), 32u);
    TMilestone* first = addMilestone(element);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, 'M');
    // The count is set by hand to stand for 32 used slots; addMilestone then refuses, as it does
    // not enlarge the block itself.
    element.milestoneCount = 32;
    EXPECT_EQ(addMilestone(element), nullptr);

    // Growing for higher milestone numbers keeps the slots already in use where they are.
    EXPECT_TRUE(ensureMilestoneSlots(element, 40));
    // Pointers handed out by addMilestone must survive growth, so the block may not move its slots
    // to new memory when it is enlarged.
    EXPECT_EQ(&element.milestones[0], first);
    EXPECT_NE(addMilestone(element), nullptr);
    // A request above the limit fails and changes nothing: the size stays at 40.
    EXPECT_FALSE(ensureMilestoneSlots(element, kMaxMilestoneSlots + 1));
    EXPECT_EQ(element.milestones.size(), 40u);
}

TEST_F(ElementRecords, ActionListReusesSpareRecordsBeyondItsCount) {
    TActionItemList list;
    for (int i = 0; i < 2; ++i) {
        auto action = std::make_unique<TActionItem>();
        ASSERT_NE(appendActionItem(list, action), nullptr);
    }
    // Lowering the count leaves two records in the vector with one in use. The next append must
    // take slot 1 again, so the size stays 2; pushing at the end would give 3 and leave the stale
    // record in the counted range.
    list.count = 1; // the second record is now a spare
    auto action = std::make_unique<TActionItem>();
    TActionItem* raw = appendActionItem(list, action);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[1].get(), raw);
}

TEST_F(ElementRecords, TemplateQuestionFollowsTheFirstQuestionLink) {
    TRiskType group;
    for (int i = 0; i < 5; ++i) {
        auto question = std::make_unique<TQuestion>();
        appendQuestion(group, question);
    }
    TTemplate templ;
    // The link counts from 1: with firstQuestion 3, offset 0 is slot 2 and offset 1 is slot 3.
    // Offset 2 is refused by questionCount although slot 4 holds a question.
    templ.firstQuestion = 3;
    templ.questionCount = 2;
    EXPECT_EQ(templateQuestion(group, templ, 0), group.questions.Get(2));
    EXPECT_EQ(templateQuestion(group, templ, 1), group.questions.Get(3));
    EXPECT_EQ(templateQuestion(group, templ, 2), nullptr);
    // The first question would be slot 8191, so offset 2 leads to slot 8193, outside a block of
    // 8192. The offset is within questionCount, so the slot itself has to be checked, and the
    // answer is null, not an exception.
    templ.firstQuestion = kMaxQuestions; // a damaged link past the block
    templ.questionCount = 3;
    EXPECT_EQ(templateQuestion(group, templ, 2), nullptr);

    // The cast helpers return null for an item of another type. A TProblem passes asProdRisk, so a
    // non-null result does not rule out a problem.
    std::unique_ptr<TItem> item = std::make_unique<TProblem>();
    EXPECT_EQ(asTemplate(item.get()), nullptr);
    EXPECT_NE(asProdRisk(item.get()), nullptr);
}

TEST_F(ElementRecords, AssignSetUpReportsChanges) {
    TUserVarDef source;
    source.name = "Area";
    source.optionCount = 2;
    source.optionCodes = {1, 2};
    TUserVarDef dest;
    // The result tells whether dest was changed, so a second assignment of the same source gives
    // false.
    EXPECT_TRUE(AssignUserVarDef(source, dest));
    EXPECT_FALSE(AssignUserVarDef(source, dest));
    source.optionCodes = {1, 2, 3}; // only the code array's length differs
    EXPECT_TRUE(AssignUserVarDef(source, dest));
    EXPECT_EQ(dest.optionCodes.size(), 3u);

    TSecClassInfo info;
    info.sources = {{"A", "x"}, {"B", "y"}};
    info.definitionCodes = {7};
    TSecClassInfo target;
    EXPECT_TRUE(AssignSecClassInfo(info, target));
    EXPECT_FALSE(AssignSecClassInfo(info, target));
    // A shorter source has to shrink the target as well; entry B may not stay behind.
    info.sources.pop_back();
    EXPECT_TRUE(AssignSecClassInfo(info, target));
    EXPECT_EQ(target.sources.size(), 1u);
    info.markerTexts = "(S)";
    // After AssignSecClassDefs has brought over the marker text, the full assignment finds no
    // difference left and reports false.
    EXPECT_TRUE(AssignSecClassDefs(info, target));
    EXPECT_FALSE(AssignSecClassInfo(info, target));
}

TEST_F(ElementRecords, DataFileClosesItsFile) {
    const platform::NativePath path(testenv::makeScratchFolder() + "/plan.K4e");
    platform::FileSystem& fs = platform::fileSystem();
    ASSERT_TRUE(fs.writeFile(path, "bytes"));
    {
        TElement element;
        ASSERT_TRUE(fs.open(path, platform::OpenMode::WritableLocked, element.dataFile.file));
        // The lock taken by this element's own handle is reported here too, which makes the call
        // usable for seeing whether a file is held at all.
        EXPECT_TRUE(fs.lockedByAnother(path));
        InitElement(element); // a reset closes the file it held
        EXPECT_FALSE(element.dataFile.IsOpen());
    }
    EXPECT_FALSE(fs.lockedByAnother(path));
}

TEST_F(ElementRecords, ResetModelStateRestoresHooksAndCounters) {
    gObjectLookupHits = 3;
    gAdminMode = true;
    // The hook records a call in this variable. Were it still installed after the reset, the call
    // further down would set it to true.
    bool called = false;
    TemplateChangeHook = [&](void*, TElement&, uint32_t, const std::string&, const std::string&,
                             const std::string&, int32_t) { called = true; };
    auto element = std::make_unique<TElement>();
    appendOpenElement(element);
    resetModelState();
    EXPECT_EQ(gElementCount, 0);
    EXPECT_EQ(gElements[0], nullptr);
    EXPECT_EQ(gObjectLookupHits, 0);
    EXPECT_FALSE(gAdminMode);
    EXPECT_EQ(gPrimaryFilter.personRoles, 16);
    TElement scratch;
    // This hook must stay callable after a reset, with a function that does nothing. The key
    // prompt hook is left empty instead, so it has to be tested before it is called.
    ASSERT_TRUE(TemplateChangeHook);
    TemplateChangeHook(nullptr, scratch, 1, "TRNK", "T", "H", 7); // the do-nothing hook
    EXPECT_FALSE(called);
    EXPECT_FALSE(SecurityKeyPromptHook);
}
