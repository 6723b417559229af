/*
 * Checks two passes over the global list of open elements. RecomputeAllElements derives item
 * levels, repairs dates and person references, marks what it changed and reports through a flag
 * byte. RollUpLevels then counts the passing items per level from category to group, element and
 * gGlobalLevelCounts, and updateCategoryDisplayCounts chooses from its results what a category
 * shows. The fixture builds elements directly from the model's append functions, so a category
 * must exist before its items and a parent before its children.
 */
#include "shell/RecomputeLevels.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "shell/WarningPanel.h"

using namespace korva;

namespace {

// Index into riskTypes; AddItem puts TProdRisk records in this group.
constexpr int32_t kProducts = 1;

class RecomputeLevelsTest : public ::testing::Test {
protected:
    // The open-element list takes the record over, and the reference returned points into that
    // list. Default thresholds make fresh elements alike, which the comparison of neighbours' risk
    // ranges depends on.
    static TElement& AddElement() {
        auto element = std::make_unique<TElement>();
        InitElement(*element);
        SetDefaultLevelThresholds(*element);
        TElement* listed = appendOpenElement(element);
        EXPECT_NE(listed, nullptr);
        return *listed;
    }

    // A category of group `g`, top-level or the last child of `parent` (1-based).
    static TCategory& addCategory(TElement& element, int32_t g, int32_t parent = -1) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        auto record = std::make_unique<TCategory>();
        TCategory* category = appendCategory(group, record);
        // Read after the append, so it is the 1-based number of the new category.
        const int32_t index = group.categoryCount;
        category->idnum = index;
        category->parentIndex = static_cast<int16_t>(parent);
        // Points at the next item to be added to the group. This holds only if the items of one
        // category are all added before the next category is created.
        category->firstItem = static_cast<uint16_t>(group.itemCount + 1);
        if (parent > 0) {
            TCategory& up = *group.categories[parent - 1];
            up.children.push_back(static_cast<uint16_t>(index));
            up.childCount = static_cast<uint16_t>(up.children.size());
            category->depth = static_cast<int16_t>(up.depth + 1);
        } else {
            // Link after the last top-level category.
            for (int32_t c = index - 1; c >= 1; --c) {
                TCategory& before = *group.categories[c - 1];
                // Searches backwards past child categories: with 1 top, 2 its child and 3 a new
                // top, the link joins 1 and 3. Child categories get no sibling links from this
                // helper.
                if (before.parentIndex == -1) {
                    before.nextIndex = static_cast<int16_t>(index);
                    category->prevIndex = static_cast<int16_t>(c);
                    break;
                }
            }
        }
        return *category;
    }

    // An item at the end of its group, in the group's last category.
    static TItem& AddItem(TElement& element, int32_t g, char level, bool passes = true) {
        // The group needs at least one category, because the item is counted in the last one.
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        std::unique_ptr<TItem> record;
        // The record class must fit the group: tests cast items of group 0 to TTemplate to reach
        // their activity dates.
        if (g == 0) {
            record = std::make_unique<TTemplate>();
        } else if (g == 1) {
            record = std::make_unique<TProdRisk>();
        } else {
            record = std::make_unique<TProblem>();
        }
        TItem* item = appendItem(group, record);
        // Zero-based, while catIndex below is one-based. The filter bit uses the same zero-based
        // position.
        item->position = static_cast<uint16_t>(group.itemCount - 1);
        item->catIndex = group.categoryCount;
        item->level = level;
        item->weight = 1;
        ++group.categories[group.categoryCount - 1]->itemCount;
        // A set fmPrimary bit makes the item count as passing in the roll-up.
        if (passes) SetBit(group.filterBits[fmPrimary], item->position);
        return *item;
    }

    // Sets only the likelihood and one impact; the other impacts keep their initial values. With
    // the default thresholds 5 and 5 give level H, and kImpactNotApplicable gives not applicable
    // whatever the likelihood.
    static void Rate(TItem& item, int16_t likelihood, uint8_t performanceImpact) {
        item.probability = likelihood;
        item.perfImpact = performanceImpact;
    }
};

// Fixes the order in which the tests below write their level counts.
LevelCounts Counts(int32_t t, int32_t n, int32_t x, int32_t h, int32_t m, int32_t l) {
    return {t, n, x, h, m, l};
}

} // namespace

TEST_F(RecomputeLevelsTest, StoredTbdIsReplacedOnlyByNotApplicable) {
    TElement& element = AddElement();
    addCategory(element, kProducts);
    TItem& stays = AddItem(element, kProducts, kLevelTbd);
    Rate(stays, 5, 5); // computes H
    TItem& becomesN = AddItem(element, kProducts, kLevelTbd);
    Rate(becomesN, 5, kImpactNotApplicable);
    TItem& ordinary = AddItem(element, kProducts, kLevelLow);
    Rate(ordinary, 5, 5);

    // Starts with all bits set so that both the cleared and the untouched ones show: 0xFF without
    // 0x8F leaves 0x70.
    uint8_t flags = 0xFF;
    RecomputeAllElements(flags);
    EXPECT_EQ(stays.level, kLevelTbd);
    EXPECT_EQ(becomesN.level, kLevelNotApplicable);
    EXPECT_EQ(ordinary.level, kLevelHigh);
    // Bits 0 .. 3 and 7 are cleared (and none set again); 4 .. 6 are not this routine's.
    EXPECT_EQ(flags, 0x70);
    // Newly computed levels alone do not mark the element as modified; only repairs do.
    EXPECT_EQ(element.modified, 0);
}

// The primary filter decides what is counted, not what is recomputed, so an item that fails it
// still goes from L to H.
TEST_F(RecomputeLevelsTest, ItemsOutsideThePreviousFilterAreRecomputedToo) {
    TElement& element = AddElement();
    addCategory(element, kProducts);
    TItem& hidden = AddItem(element, kProducts, kLevelLow, /*passes=*/false);
    Rate(hidden, 5, 5);
    uint8_t flags = 0;
    RecomputeAllElements(flags);
    EXPECT_EQ(hidden.level, kLevelHigh);
}

TEST_F(RecomputeLevelsTest, BeginActivityBeforeFirstMilestoneIsRepairedAndMarked) {
    TElement& element = AddElement();
    // The slots must exist before milestones[0] can be written.
    allocateMilestoneSlots(element);
    element.milestones[0].date = 2460000;
    addCategory(element, 0);
    auto& early = static_cast<TTemplate&>(AddItem(element, 0, kLevelNotApplicable));
    // 1000 before the first milestone, so the date is moved up to it, and the percentage and
    // milestone offset are reset along with it. The other template begins one after the milestone
    // and must stay as it is, without a mark.
    early.begActivityDate = 2459000;
    early.beginActivityPct = 0.5f;
    early.beginActivityMS = 3;
    auto& later = static_cast<TTemplate&>(AddItem(element, 0, kLevelNotApplicable));
    later.begActivityDate = 2460001;

    uint8_t flags = 0;
    RecomputeAllElements(flags);
    EXPECT_EQ(early.begActivityDate, 2460000);
    EXPECT_EQ(early.beginActivityPct, 0.0f);
    EXPECT_EQ(early.beginActivityMS, 0);
    EXPECT_EQ(early.flags, kItemFlagChangedByProgram);
    EXPECT_EQ(later.begActivityDate, 2460001);
    EXPECT_EQ(later.flags, 0);
    EXPECT_EQ(element.modified, 1);
    EXPECT_EQ(flags, kWarnChangedByProgram | kWarnBeginDateCorrected);
}

TEST_F(RecomputeLevelsTest, UnknownPersonsAreClearedAndMarkedCorrected) {
    TElement& element = AddElement();
    auto personRecord = std::make_unique<TPersonnel>();
    TPersonnel* person = appendPerson(element, personRecord);
    // Registering gives the person its objectId; the references below need one that is not 0.
    RegisterObject(element, *person, true);
    ASSERT_NE(person->objectId, 0u);

    addCategory(element, 0);
    auto& templ = static_cast<TTemplate&>(AddItem(element, 0, kLevelNotApplicable));
    templ.initialize = person->objectId;
    templ.monitor = person->objectId + 12345; // a deleted person
    auto questionRecord = std::make_unique<TQuestion>();
    TQuestion* question = appendQuestion(element.riskTypes[0], questionRecord);
    question->perform = person->objectId + 777;
    // The template reaches the question through a 1-based first number and a count. A repair
    // inside the question is therefore part of checking the template.
    templ.questionCount = 1;
    templ.firstQuestion = 1;

    uint8_t flags = 0;
    RecomputeAllElements(flags);
    EXPECT_EQ(templ.initialize, person->objectId);
    EXPECT_EQ(templ.monitor, 0u);
    EXPECT_EQ(question->perform, 0u);
    // An unknown person leaves both marks on the item, unlike the date repair, which leaves only
    // kItemFlagChangedByProgram.
    EXPECT_EQ(templ.flags, kItemFlagChangedByProgram | kItemFlagCorrected);
    EXPECT_EQ(element.modified, 1);
    EXPECT_EQ(flags, kWarnChangedByProgram | kWarnInvalidPersonnel);
}

// Each element answers for its own persons; an identity of another kind is no person (and
// marks the look-up mismatch); many distinct identities in one element are all told apart.
TEST_F(RecomputeLevelsTest, PersonsAreLookedUpPerElementAndByKind) {
    TElement& first = AddElement();
    TElement& second = AddElement();
    std::vector<uint32_t> firstPersons;
    for (int32_t p = 0; p < 1500; ++p) {
        auto record = std::make_unique<TPersonnel>();
        TPersonnel* person = appendPerson(first, record);
        // Registered with false, then put in order by one SortObjectRefs after the loop. Single
        // registrations pass true and need no such call.
        RegisterObject(first, *person, false);
        firstPersons.push_back(person->objectId);
    }
    SortObjectRefs(first);

    TCategory& category = addCategory(first, kProducts);
    RegisterObject(first, category, true);
    std::vector<TItem*> risks;
    for (int32_t i = 0; i < 1500; ++i) {
        TItem& risk = AddItem(first, kProducts, kLevelLow);
        // Each risk has one reference that must survive and one that must go. The third
        // alternates: even risks name the category and are cleared, odd ones name the first person
        // and keep it.
        risk.initialize = firstPersons[static_cast<size_t>(i)];               // a person
        risk.monitor = firstPersons[static_cast<size_t>(i)] + 100000;         // none
        risk.approve = i % 2 == 0 ? category.objectId : firstPersons.front(); // a category
        risks.push_back(&risk);
    }
    addCategory(second, kProducts);
    TItem& elsewhere = AddItem(second, kProducts, kLevelLow);
    elsewhere.initialize = firstPersons.front(); // a person of the first element only

    uint8_t flags = 0;
    RecomputeAllElements(flags);
    for (size_t i = 0; i < risks.size(); ++i) {
        EXPECT_EQ(risks[i]->initialize, firstPersons[i]) << i;
        EXPECT_EQ(risks[i]->monitor, 0u) << i;
        EXPECT_EQ(risks[i]->approve, i % 2 == 0 ? 0u : firstPersons.front()) << i;
    }
    // An identity found under another kind is cleared like an unknown one, but it also leaves this
    // flag on the element.
    EXPECT_NE(first.flags & kElementFlagKindMismatch, 0);
    EXPECT_EQ(elsewhere.initialize, 0u);
    EXPECT_EQ(elsewhere.flags, kItemFlagChangedByProgram | kItemFlagCorrected);
    EXPECT_EQ(second.modified, 1);
}

TEST_F(RecomputeLevelsTest, EarlierProgramMarkKeepsTheWarningWithoutNewRepair) {
    TElement& element = AddElement();
    addCategory(element, kProducts);
    // The mark comes from an earlier run. The warning is raised again because the item still
    // carries it, yet nothing is repaired now, so modified stays 0.
    AddItem(element, kProducts, kLevelLow).flags = kItemFlagChangedByProgram;
    uint8_t flags = 0;
    RecomputeAllElements(flags);
    EXPECT_EQ(flags, kWarnChangedByProgram);
    EXPECT_EQ(element.modified, 0);
}

TEST_F(RecomputeLevelsTest, DifferingRiskRangesOfNeighboursAreReported) {
    AddElement();
    TElement& second = AddElement();
    uint8_t flags = 0;
    RecomputeAllElements(flags);
    EXPECT_EQ(flags & kWarnRiskRangesDiffer, 0);
    // One differing entry in one group is enough, since the two elements were equal until here.
    second.riskTypes[2].maxLvlLow[3] = 0;
    RecomputeAllElements(flags);
    EXPECT_EQ(flags & kWarnRiskRangesDiffer, kWarnRiskRangesDiffer);
}

TEST_F(RecomputeLevelsTest, PlainRollUpCountsPassingItemsPerLevel) {
    TElement& element = AddElement();
    addCategory(element, kProducts);
    AddItem(element, kProducts, kLevelHigh);
    AddItem(element, kProducts, kLevelMedium, /*passes=*/false);
    addCategory(element, kProducts, /*parent=*/1);
    AddItem(element, kProducts, kLevelLow);
    AddItem(element, kProducts, kLevelLow);
    AddItem(element, kProducts, '?'); // counted as passing, at no level

    TElement& other = AddElement();
    addCategory(other, 2);
    AddItem(other, 2, kLevelTbd);

    // The sub-category has two L items and one at no level, so passingCount is 3 while its levels
    // add up to 2. The top category adds its own H and reaches 4; its M item fails the filter and
    // appears nowhere.
    RollUpLevels();
    const TRiskType& group = element.riskTypes[kProducts];
    const TCategory& top = *group.categories[0];
    const TCategory& sub = *group.categories[1];
    EXPECT_EQ(sub.counts[0], Counts(0, 0, 0, 0, 0, 2));
    EXPECT_EQ(sub.counts[1], Counts(0, 0, 0, 0, 0, 2));
    EXPECT_EQ(sub.passingCount, 3);
    // counts[0] covers the whole subtree, counts[1] only the category's own items.
    EXPECT_EQ(top.counts[0], Counts(0, 0, 0, 1, 0, 2));
    EXPECT_EQ(top.counts[1], Counts(0, 0, 0, 1, 0, 0));
    EXPECT_EQ(top.passingCount, 4);
    EXPECT_EQ(group.levelCounts, Counts(0, 0, 0, 1, 0, 2));
    EXPECT_EQ(group.passingCount, 4);
    EXPECT_EQ(element.levelCounts, Counts(0, 0, 0, 1, 0, 2));
    // The TBD item of the other element joins only in the global counts.
    EXPECT_EQ(gGlobalLevelCounts, Counts(1, 0, 0, 1, 0, 2));
}

TEST_F(RecomputeLevelsTest, NormaliseToPercentSharesRemainderFromTheLargest) {
    struct Case {
        LevelCounts in;
        LevelCounts out;
    };
    // Nonzero input adds up to 100: six equal counts become four times 17 and twice 16. A level
    // that is present never drops to 0: 1 of 1000 is shown as 1 and the larger one gives way to
    // 99. All zeros stay zeros.
    const Case cases[] = {
        {Counts(0, 0, 0, 1, 1, 1), Counts(0, 0, 0, 33, 33, 34)},
        {Counts(0, 0, 0, 1, 999, 0), Counts(0, 0, 0, 1, 99, 0)},
        {Counts(2, 1, 0, 0, 0, 0), Counts(67, 33, 0, 0, 0, 0)},
        {Counts(1, 1, 1, 1, 1, 1), Counts(17, 17, 17, 17, 16, 16)},
        {Counts(0, 0, 0, 0, 0, 0), Counts(0, 0, 0, 0, 0, 0)},
    };
    useAdvancedWeighting = true;
    for (const auto& c : cases) {
        LevelCounts counts = c.in;
        NormaliseToPercent(counts);
        EXPECT_EQ(counts, c.out);
    }
    // With the setting off the counts must come back unchanged.
    useAdvancedWeighting = false;
    LevelCounts plain = Counts(0, 0, 0, 1, 1, 1);
    NormaliseToPercent(plain);
    EXPECT_EQ(plain, Counts(0, 0, 0, 1, 1, 1));
}

TEST_F(RecomputeLevelsTest, AdvancedWeightingWeighsAndNormalisesEveryLevel) {
    useAdvancedWeighting = true;
    TElement& element = AddElement();
    element.riskTypes[kProducts].weight = 2;
    addCategory(element, kProducts).weight = 10;
    AddItem(element, kProducts, kLevelHigh).weight = 3;
    AddItem(element, kProducts, kLevelLow).weight = 1;

    RollUpLevels();
    const TRiskType& group = element.riskTypes[kProducts];
    // Weights 3 and 1 give 3 / 4 = 75 and 1 / 4 = 25. counts[1] still holds plain item numbers.
    // With a single category and group, their weights of 10 and 2 cancel out, so the shares are
    // the same all the way up.
    EXPECT_EQ(group.categories[0]->counts[0], Counts(0, 0, 0, 75, 0, 25));
    EXPECT_EQ(group.categories[0]->counts[1], Counts(0, 0, 0, 1, 0, 1));
    EXPECT_EQ(group.levelCounts, Counts(0, 0, 0, 75, 0, 25));
    EXPECT_EQ(element.levelCounts, Counts(0, 0, 0, 75, 0, 25));
    EXPECT_EQ(gGlobalLevelCounts, Counts(0, 0, 0, 75, 0, 25));
}

TEST_F(RecomputeLevelsTest, CollapsedCategoryShowsItsSubtreeExpandedOnlyItsOwn) {
    TElement& element = AddElement();
    TCategory& top = addCategory(element, kProducts);
    AddItem(element, kProducts, kLevelHigh);
    TCategory& sub = addCategory(element, kProducts, 1);
    AddItem(element, kProducts, kLevelLow);
    sub.expanded = 1;
    RollUpLevels();

    top.expanded = 0;
    // Chooses between the two results of RollUpLevels, so that must have run before; switching
    // expanded needs only this call. Collapsed, the top shows its H and the child's L; expanded,
    // its own H only.
    updateCategoryDisplayCounts();
    EXPECT_EQ(top.counts[2], Counts(0, 0, 0, 1, 0, 1));
    EXPECT_EQ(sub.counts[2], Counts(0, 0, 0, 0, 0, 1));
    top.expanded = 1;
    updateCategoryDisplayCounts();
    EXPECT_EQ(top.counts[2], Counts(0, 0, 0, 1, 0, 0));
}

TEST_F(RecomputeLevelsTest, DamagedCategoryTreeIsCountedOnceAndEnds) {
    TElement& element = AddElement();
    TCategory& first = addCategory(element, kProducts);
    AddItem(element, kProducts, kLevelHigh);
    TCategory& second = addCategory(element, kProducts);
    AddItem(element, kProducts, kLevelLow);
    // Category 1 names itself and 2 as children, 2 names 1; the sibling chain loops too.
    first.children = {1, 2, 300};
    second.children = {1};
    // addCategory has linked 1 to 2, so this closes the ring 1, 2, 1. A walk along nextIndex that
    // does not remember where it has been would never end.
    second.nextIndex = 1;
    second.parentIndex = 2;

    RollUpLevels();
    updateCategoryDisplayCounts();
    // Each item is counted once, although its category can be reached in several ways.
    EXPECT_EQ(element.riskTypes[kProducts].levelCounts, Counts(0, 0, 0, 1, 0, 1));
}
