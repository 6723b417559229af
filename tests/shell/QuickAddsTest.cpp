/*
 * Builds small element trees in memory and checks the quick-add functions on them: first the
 * labels, weights and name checks, then the insertion of items, then that of categories. A
 * TreeGroup lists its categories in order, each as a pair of parent number (0 at top level) and
 * item count. Category and item numbers passed to the functions start at 1, while an item's
 * position field and the filter bits start at 0, so many expectations differ by one. The tests of
 * refused inserts clear element.modified first, because it must still be 0 afterwards.
 */
#include "shell/QuickAdds.h"

#include <gtest/gtest.h>

#include <memory>

#include "fixtures/TreeElement.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "model/UteqBits.h"

using namespace korva;

namespace {

// The position counts from 1 and items.Get from 0. The cast is unchecked, so the group must hold
// TProdRisk records or a type derived from it, as TProblem is.
TProdRisk* Risk(TElement& element, int32_t group, int32_t position) {
    return static_cast<TProdRisk*>(
        element.riskTypes[static_cast<size_t>(group)].items.Get(position - 1));
}

// Dereferences the slot unchecked, so number must lie in 1 .. categoryCount. An insert in the
// middle renumbers categories, so look them up again afterwards.
TCategory& Cat(TElement& element, int32_t group, int32_t number) {
    return *element.riskTypes[static_cast<size_t>(group)].categories[number - 1];
}

// The weight of 7 shows up in category totals: one that stood at 10 reads 17 after the insert.
TNewItemInput Input(const std::string& name) {
    TNewItemInput input;
    input.name = name;
    input.weight = 7;
    return input;
}

} // namespace

// The label takes the counter plus one, padded to at least two digits: 4 gives 05 and 99 gives
// 100. With syncProblemIDs on, group 2 numbers from group 1's counter, so counters 4 and 11 give
// C-05 instead of C-12.
TEST(QuickAddLabels, ItemLabelIsGroupLetterAndNextRunningNumber) {
    TElement& element = addTreeElement("E", {TreeGroup{}, TreeGroup{{0, 0}}, TreeGroup{{0, 0}}});
    struct Case {
        int32_t group;
        int32_t riskCounter;
        int32_t problemCounter;
        bool sync;
        const char* label;
    } cases[] = {
        {1, 4, 0, false, "B-05"},  {1, 99, 0, false, "B-100"}, {2, 4, 0, false, "C-01"},
        {2, 4, 11, false, "C-12"}, {2, 4, 11, true, "C-05"},
    };
    for (const Case& c : cases) {
        // Both counters and the global switch are set on every pass, so no case depends on the one
        // before it.
        element.riskTypes[1].itemNumberCounter = c.riskCounter;
        element.riskTypes[2].itemNumberCounter = c.problemCounter;
        syncProblemIDs = c.sync;
        EXPECT_EQ(newItemLabel(element, c.group), c.label) << c.riskCounter << " " << c.sync;
    }
}

// The second argument is the weight of the others, and the total is the sum of both: 10 and 30
// give 10 / 40 = 25.0%. A total of 0 must give 0.0%, not a division by zero. The number is padded
// to five characters.
TEST(QuickAddLabels, WeightShareShowsTotalAndOneDecimal) {
    EXPECT_EQ(weightShareText(0, 0), "out of 0  (  0.0% )");
    EXPECT_EQ(weightShareText(10, 30), "out of 40  ( 25.0% )");
    EXPECT_EQ(weightShareText(10, 0), "out of 10  (100.0% )");
    EXPECT_EQ(weightShareText(1, 2), "out of 3  ( 33.3% )");
}

TEST(QuickAddLabels, CategoryLabelsAtTopLevelAndUnderAParent) {
    // Product risks: B-1 (one child, no items), B-2 with two children and three items.
    TElement& element = addTreeElement(
        "E", {TreeGroup{}, TreeGroup{{0, 0}, {1, 0}, {0, 3}, {3, 1}, {3, 1}}, TreeGroup{}});
    EXPECT_EQ(newCategoryLabel(element, 1, -1), "B-3.0");
    EXPECT_EQ(newCategoryLabel(element, 2, -1), "C-1.0");
    // The last part counts items and child categories together: category 3 has three items and two
    // children, so the next is 6. Its first child is addressed as 2.1 and holds one item, so the
    // next there is 2.
    EXPECT_EQ(newCategoryLabel(element, 1, 3), "B-2.6");
    EXPECT_EQ(newCategoryLabel(element, 1, 4), "B-2.1.2"); // one item, no children
    EXPECT_EQ(newCategorySiblingWeight(element, 1, -1), 20);
    EXPECT_EQ(newCategorySiblingWeight(element, 1, 3), 30);
    EXPECT_EQ(newCategorySiblingWeight(element, 2, -1), 0);
}

// The tree names its records "Item n" and "Category n". Both checks look only inside the given
// group: "Item 1" exists in group 1 but is free in group 2.
TEST(QuickAddLabels, DuplicateNamesIgnoreLetterCase) {
    TElement& element = addTreeElement("E", {TreeGroup{}, TreeGroup{{0, 2}}, TreeGroup{}});
    EXPECT_TRUE(itemNameExists(element, 1, "iTeM 2"));
    EXPECT_FALSE(itemNameExists(element, 1, "Item 3"));
    EXPECT_FALSE(itemNameExists(element, 2, "Item 1"));
    EXPECT_TRUE(categoryNameExists(element, 1, "CATEGORY 1"));
    EXPECT_FALSE(categoryNameExists(element, 1, "Category 2"));
}

TEST(NewProdRisk, AddingToTheLastCategoryAppends) {
    TElement& element = addTreeElement("E", {TreeGroup{}, TreeGroup{{0, 2}, {0, 1}}, TreeGroup{}});
    TNewItemInput input = Input("Pump seal");
    // The list index is not the stored value: likelihood index 1 is stored as 5, in both
    // probability and origProbability, while impact index 6 is stored as 6.
    input.likelihoodIndex = 1; // "5 - Very High"
    input.impactIndex[0] = 6;  // n/a
    input.performer = 0;
    // Cleared here so that the 1 expected below can only come from the insert.
    element.modified = 0;
    const int32_t position = insertNewProdRisk(element, 1, 2, input);
    ASSERT_EQ(position, 4);
    TProdRisk* risk = Risk(element, 1, 4);
    ASSERT_NE(risk, nullptr);
    EXPECT_EQ(risk->kind, kKindProdRisk);
    EXPECT_EQ(risk->name, "Pump seal");
    EXPECT_EQ(risk->catIndex, 2);
    EXPECT_EQ(risk->catRef, 2);
    // idnum counts within the category (second item of category 2), position within the whole
    // group from 0 (fourth item, so 3).
    EXPECT_EQ(risk->idnum, 2);
    EXPECT_EQ(risk->position, 3);
    EXPECT_EQ(risk->probability, 5);
    EXPECT_EQ(risk->origProbability, 5);
    EXPECT_EQ(risk->perfImpact, 6);
    EXPECT_EQ(risk->riskidnum, 4); // the counter stood at 3
    EXPECT_EQ(element.riskTypes[1].itemCount, 4);
    EXPECT_EQ(Cat(element, 1, 2).itemCount, 2);
    EXPECT_EQ(Cat(element, 1, 2).totalWeight, 17);
    // Bit 3 belongs to the fourth item. A new item starts inside the extract scope.
    EXPECT_TRUE(TestBit(element.riskTypes[1].filterBits[fmExtractScope], 3));
    EXPECT_EQ(element.modified, 1);
    EXPECT_NE(risk->objectId, 0u);
    EXPECT_EQ(FindObject(element, kKindProdRisk, risk->objectId), risk);
}

// Categories hold items 1-2, 3-4 and 5. The new item ends category 1 at number 3, so the old items
// 3 .. 5 move to 4 .. 6 and each later firstItem grows by one.
TEST(NewProdRisk, AddingToAnEarlierCategoryShiftsLaterItemsAndTheirScopeBits) {
    TElement& element =
        addTreeElement("E", {TreeGroup{}, TreeGroup{{0, 2}, {0, 2}, {0, 1}}, TreeGroup{}});
    TRiskType& group = element.riskTypes[1];
    // Item 4 is outside the extract scope; its cleared bit must move with it.
    ClearBit(group.filterBits[fmExtractScope], 3);
    const int32_t position = insertNewProdRisk(element, 1, 1, Input("New"));
    ASSERT_EQ(position, 3);
    EXPECT_EQ(Risk(element, 1, 3)->name, "New");
    EXPECT_EQ(Risk(element, 1, 3)->idnum, 3);
    for (int32_t p = 4; p <= 6; ++p) {
        EXPECT_EQ(Risk(element, 1, p)->name, "Item " + std::to_string(p - 1));
        EXPECT_EQ(Risk(element, 1, p)->position, p - 1);
    }
    const auto& scope = group.filterBits[fmExtractScope];
    // The bits were 1 1 1 0 1. A set bit goes in at index 2 for the new item, giving 1 1 1 1 0 1,
    // so the cleared bit moves from 3 to 4.
    EXPECT_TRUE(TestBit(scope, 2));
    EXPECT_TRUE(TestBit(scope, 3));
    EXPECT_FALSE(TestBit(scope, 4));
    EXPECT_TRUE(TestBit(scope, 5));
    EXPECT_EQ(Cat(element, 1, 1).firstItem, 1);
    EXPECT_EQ(Cat(element, 1, 2).firstItem, 4);
    EXPECT_EQ(Cat(element, 1, 3).firstItem, 6);
}

TEST(NewProdRisk, CategoriesWithoutFirstItemGetOneFromTheRunningCount) {
    TElement& element =
        addTreeElement("E", {TreeGroup{}, TreeGroup{{0, 1}, {0, 0}, {0, 2}}, TreeGroup{}});
    // A firstItem of 0 means not set, even for a category that has items. The insert fills it from
    // the items counted before the category: one old and one new item precede category 3, so it
    // starts at 3.
    Cat(element, 1, 1).firstItem = 0;
    Cat(element, 1, 3).firstItem = 0;
    const int32_t position = insertNewProdRisk(element, 1, 2, Input("Into the empty one"));
    EXPECT_EQ(position, 2);
    EXPECT_EQ(Cat(element, 1, 1).firstItem, 1);
    EXPECT_EQ(Cat(element, 1, 2).firstItem, 2);
    EXPECT_EQ(Cat(element, 1, 3).firstItem, 3);
    EXPECT_EQ(Risk(element, 1, 3)->name, "Item 2");
}

// Group 2 needs a real TProblem object, not just the kind value, hence the dynamic_cast.
TEST(NewProdRisk, AProblemIsAProblemRecord) {
    TElement& element = addTreeElement("E", {TreeGroup{}, TreeGroup{}, TreeGroup{{0, 0}}});
    ASSERT_EQ(insertNewProdRisk(element, 2, 1, Input("Leak")), 1);
    EXPECT_EQ(Risk(element, 2, 1)->kind, kKindProblem);
    EXPECT_NE(dynamic_cast<TProblem*>(Risk(element, 2, 1)), nullptr);
}

TEST(NewProdRisk, AFullGroupOrAMissingCategoryChangesNothing) {
    TElement& element = addTreeElement("E", {TreeGroup{}, TreeGroup{{0, 1}}, TreeGroup{}});
    element.modified = 0;
    // Three refusals, each returning 0: a category past the last one, number 0, and a group that
    // has no category 1.
    EXPECT_EQ(insertNewProdRisk(element, 1, 2, Input("x")), 0);
    EXPECT_EQ(insertNewProdRisk(element, 1, 0, Input("x")), 0);
    EXPECT_EQ(insertNewProdRisk(element, 0, 1, Input("x")), 0);
    EXPECT_FALSE(groupItemsFull(element, 1));
    // Only the count is raised, no items are added, so the refusal has to come from the count
    // before any item is touched.
    element.riskTypes[1].itemCount = kMaxItems;
    EXPECT_TRUE(groupItemsFull(element, 1));
    EXPECT_EQ(insertNewProdRisk(element, 1, 1, Input("x")), 0);
    EXPECT_EQ(element.modified, 0);
    EXPECT_NE(groupItemsFullMessage(1).find("2048"), std::string::npos);
}

TEST(NewCategory, FirstTopLevelCategoryOfAnEmptyGroup) {
    TElement& element = addTreeElement("E", {TreeGroup{}, TreeGroup{}, TreeGroup{}});
    EXPECT_EQ(newCategoryLabel(element, 1, -1), "B-1.0");
    EXPECT_EQ(newCategorySiblingWeight(element, 1, -1), 0);
    TCategory* category = insertNewCategory(element, 1, -1, "Power", 12);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(element.riskTypes[1].categoryCount, 1);
    EXPECT_EQ(category->idnum, 1);
    EXPECT_EQ(category->depth, 0);
    // -1 means no earlier sibling. levelDepth counts levels, so one category at depth 0 gives 1.
    EXPECT_EQ(category->prevIndex, -1);
    EXPECT_EQ(category->weight, 12);
    EXPECT_EQ(category->expanded, 1);
    EXPECT_EQ(category->firstItem, 0);
    EXPECT_EQ(element.riskTypes[1].levelDepth, 1);
    EXPECT_EQ(FindObject(element, kKindCategory, category->objectId), category);
}

TEST(NewCategory, NextTopLevelCategoryLinksAfterTheLastOne) {
    TElement& element = addTreeElement("E", {TreeGroup{}, TreeGroup{{0, 0}, {1, 0}}, TreeGroup{}});
    TCategory* category = insertNewCategory(element, 1, -1, "Second", 10);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(&Cat(element, 1, 3), category);
    // idnum counts siblings, so the third record is top-level number 2. The sibling links skip the
    // child in slot 2 and join 1 and 3 directly.
    EXPECT_EQ(category->idnum, 2);
    EXPECT_EQ(category->prevIndex, 1);
    EXPECT_EQ(Cat(element, 1, 1).nextIndex, 3);
}

TEST(NewCategory, AChildGoesAfterItsParentsSubtreeAndRenumbersTheRest) {
    // 1 top (items 1), 2 child of 1 (items 1), 3 top (items 2), 4 top (items 1).
    TElement& element =
        addTreeElement("E", {TreeGroup{}, TreeGroup{{0, 1}, {1, 1}, {0, 2}, {0, 1}}, TreeGroup{}});
    // The subtree of category 1 ends at slot 2, so the child takes slot 3. Every stored index from
    // 3 up must then grow by one: parent, sibling and child links as well as the items' catIndex
    // and catRef.
    TCategory* category = insertNewCategory(element, 1, 1, "Child", 10);
    ASSERT_NE(category, nullptr);
    TRiskType& group = element.riskTypes[1];
    EXPECT_EQ(group.categoryCount, 5);
    EXPECT_EQ(&Cat(element, 1, 3), category);
    EXPECT_EQ(category->parentIndex, 1);
    EXPECT_EQ(category->depth, 1);
    EXPECT_EQ(category->idnum, 2);
    EXPECT_EQ(category->prevIndex, 2);
    EXPECT_EQ(Cat(element, 1, 2).nextIndex, 3);
    EXPECT_EQ(Cat(element, 1, 1).childCount, 2);
    EXPECT_EQ(Cat(element, 1, 1).children[1], 3);
    // The old categories 3 and 4 are now 4 and 5, linked as before.
    EXPECT_EQ(Cat(element, 1, 4).name, "Category 3");
    EXPECT_EQ(Cat(element, 1, 1).nextIndex, 4);
    EXPECT_EQ(Cat(element, 1, 4).prevIndex, 1);
    EXPECT_EQ(Cat(element, 1, 4).nextIndex, 5);
    EXPECT_EQ(Cat(element, 1, 5).prevIndex, 4);
    // Their items follow them; items of categories 1 and 2 keep their numbers.
    EXPECT_EQ(Risk(element, 1, 1)->catIndex, 1);
    EXPECT_EQ(Risk(element, 1, 2)->catIndex, 2);
    // The new category has no items, so item numbers stay put and only the category they name
    // changes, from 3 to 4 here and from 4 to 5 for item 5.
    EXPECT_EQ(Risk(element, 1, 3)->catIndex, 4);
    EXPECT_EQ(Risk(element, 1, 3)->catRef, 4);
    EXPECT_EQ(Risk(element, 1, 5)->catIndex, 5);
    EXPECT_EQ(group.levelDepth, 2);
}

TEST(NewCategory, AGrandchildDeepensTheGroupAndGrowsTheChildList) {
    TElement& element = addTreeElement(
        "E", {TreeGroup{}, TreeGroup{{0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}, TreeGroup{}});
    // Category 1 already has four children in slots 2 .. 5, so the fifth goes to slot 6 and is
    // linked after 5.
    EXPECT_NE(insertNewCategory(element, 1, 1, "Fifth child", 10), nullptr);
    EXPECT_EQ(Cat(element, 1, 1).childCount, 5);
    EXPECT_EQ(Cat(element, 1, 1).children[4], 6);
    EXPECT_EQ(Cat(element, 1, 5).nextIndex, 6);
    TCategory* deeper = insertNewCategory(element, 1, 6, "Grandchild", 10);
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(deeper->depth, 2);
    EXPECT_EQ(element.riskTypes[1].levelDepth, 3);
}

TEST(NewCategory, AFullBlockOrAMissingParentChangesNothing) {
    TElement& element = addTreeElement("E", {TreeGroup{}, TreeGroup{{0, 0}}, TreeGroup{}});
    element.modified = 0;
    EXPECT_EQ(insertNewCategory(element, 1, 2, "x", 10), nullptr);
    EXPECT_EQ(insertNewCategory(element, 0, -1, "x", 10), nullptr);
    // As with the items, only the count is raised; it goes back to the one real category below.
    element.riskTypes[1].categoryCount = kMaxCategories;
    EXPECT_TRUE(groupCategoriesFull(element, 1));
    EXPECT_EQ(insertNewCategory(element, 1, -1, "x", 10), nullptr);
    EXPECT_EQ(element.modified, 0);
    element.riskTypes[1].categoryCount = 1;
    EXPECT_FALSE(groupCategoriesFull(element, 1));
}
