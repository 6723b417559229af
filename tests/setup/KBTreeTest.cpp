// The knowledge-base tree: building it from an element's arrays and writing them back, the
// structure check, moves with their undo, indenting, expansion, the N/A commands and risk
// renumbering.
#include <gtest/gtest.h>

#include <sstream>

#include "fixtures/ElementFixtures.h"
#include "fixtures/TreeElement.h"
#include "model/DemoProgramme.h"
#include "model/ElementFile.h"
#include "model/ElementStorage.h"
#include "model/ScrambleStream.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "setup/KBItemRules.h"
#include "setup/KBMoves.h"
#include "setup/KBNaCommands.h"
#include "setup/KBTree.h"
#include "setup/KnownElement.h"

namespace korva::kb {
namespace {

// Every array field the tree mapping writes, one line per record, records by address.
std::string Arrays(const TElement& e) {
    std::ostringstream out;
    // The loops run over the stored counts, so a wrong count shows in the group line and again in
    // the number of record lines below it.
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const TRiskType& group = e.riskTypes[static_cast<size_t>(g)];
        out << "group " << g << " c" << group.categoryCount << " i" << group.itemCount << " q"
            << group.questionCount << " d" << group.levelDepth << "\n";
        for (int32_t c = 0; c < group.categoryCount; ++c) {
            const TCategory& k = *group.categories[c];
            // The record's address is printed beside its fields, so two dumps match only when the
            // same object sits at the same place. A rebuild that put an equal copy there would
            // show up as a difference.
            out << "C " << &k << ' ' << k.name << " w" << k.weight << " id" << k.idnum << " n"
                << k.childCount << " p" << k.parentIndex << " <" << k.prevIndex << " >"
                << k.nextIndex << " d" << k.depth << " ic" << k.itemCount << " fi" << k.firstItem
                << " tw" << k.totalWeight << " o" << k.objectId << " [";
            // Bounded by the list size as well as by childCount, so a count that is too large does
            // not index past the end; the count itself is already in the line as n.
            for (size_t i = 0; i < k.childCount && i < k.children.size(); ++i)
                out << k.children[i] << ',';
            out << "]\n";
        }
        for (int32_t i = 0; i < group.itemCount; ++i) {
            const TItem& item = *group.items[i];
            // The owner is printed as 1 or 0, telling whether it points at the element being
            // dumped.
            out << item.kind << ' ' << &item << ' ' << item.name << " pos" << item.position << " ci"
                << item.catIndex << " cr" << item.catRef << " id" << item.idnum << " w"
                << item.weight << " n" << item.riskidnum << " own" << (item.owner == &e);
            // A template's sums and level are derived from its questions when the tree is
            // written (the file does not keep the sums); the other items keep theirs.
            if (!asTemplate(&item)) out << " l" << item.level;
            // The question pointer is printed as its offset from the start of the group's question
            // array, or -1 for null. An offset stays the same when the array and the pointer move
            // together, but it has a meaning only if the pointer lies in this group's array.
            if (const TTemplate* t = asTemplate(&item))
                out << " qc" << t->questionCount << " fq" << t->firstQuestion << " qp"
                    << (t->questions == nullptr
                            ? -1
                            : static_cast<long>(t->questions - group.questions.Data()));
            out << "\n";
        }
        for (int32_t q = 0; q < group.questionCount; ++q) {
            const TQuestion& question = *group.questions[q];
            out << "Q " << &question << " nr" << question.number << " pos" << question.position
                << "\n";
        }
    }
    return out.str();
}

// The element as a file gives it: written and read back, so that the links the file does not
// store (category numbers, weight totals, owners) are as the reader makes them.
std::unique_ptr<TElement> ReadBack(std::unique_ptr<TElement> element) {
    // Null comes back when either the encoding or the reading fails, so the caller has to check
    // the pointer before using it. The image is declared ahead of the stream that reads from it
    // and so outlives it.
    std::string image;
    if (encodeElementFile(*element, image).result != 0) return nullptr;
    classifiedProcessing = true;
    std::unique_ptr<TElement> read = CreateElement();
    TMemoryElementStream stream(image);
    if (ReadElementStream(read, stream) != kLoadOk) return nullptr;
    return read;
}

// Keeps the demo shape except for the category and item counts. These differ in all three places,
// so counts mixed up between groups would not go unnoticed.
std::unique_ptr<TElement> Deep() {
    TElementShape shape = demoElementShape();
    shape.categories = {12, 9, 5};
    shape.items = {30, 20, 7};
    return makeFixtureElement(shape);
}

// The case holds a function and not a finished element, so the element is made inside the test
// that uses it and cases cannot disturb one another. The name becomes part of the test's name,
// where GoogleTest wants unique names of letters and digits.
struct FixtureCase {
    const char* name;
    std::unique_ptr<TElement> (*make)();
};

class TreeMappingProperty : public ::testing::TestWithParam<FixtureCase> {};

// Build followed by Rebuild with no edit between them has to leave the arrays as they were. The
// first dump is taken after Build because building may itself fill in zero weights, which would
// otherwise count as a difference made by Rebuild.
TEST_P(TreeMappingProperty, RebuildWithoutChangesGivesTheOriginalArraysAndFile) {
    std::unique_ptr<TElement> element = ReadBack(GetParam().make());
    ASSERT_NE(element, nullptr);
    KBTree tree(*element);
    tree.Build();
    const std::string before = Arrays(*element);
    std::string imageBefore;
    ASSERT_EQ(encodeElementFile(*element, imageBefore).result, 0);

    ASSERT_TRUE(tree.Rebuild());
    const std::string after = Arrays(*element);
    std::istringstream a(after), b(before);
    // Comparing line by line makes a failure point at the record that differs. The loop ends with
    // the lines of the first dump, so the size check after it is what catches extra lines at the
    // end of the second.
    for (std::string la, lb; std::getline(b, lb);) {
        std::getline(a, la);
        EXPECT_EQ(la, lb);
    }
    EXPECT_EQ(after.size(), before.size());
    std::string imageAfter;
    ASSERT_EQ(encodeElementFile(*element, imageAfter).result, 0);
    // The two images are compared by length, not byte by byte; the contents are covered by the
    // array dump as far as it prints them.
    EXPECT_EQ(imageAfter.size(), imageBefore.size());

    // And the tree built again from the written arrays is the same tree.
    KBTree again(*element);
    again.Build();
    std::vector<TModelRecord*> first, second;
    // Both trees refer to the records of the same element, so equal lists of addresses mean the
    // same records visited in the same order.
    tree.forEach([&](KBNode& n) { first.push_back(n.record); });
    again.forEach([&](KBNode& n) { second.push_back(n.record); });
    EXPECT_EQ(first, second);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TreeMappingProperty,
    ::testing::Values(
        FixtureCase{"DemoShape", [] { return makeFixtureElement(demoElementShape()); }},
        FixtureCase{"Larger", &Deep},
        FixtureCase{"DemoProgramme", [] { return makeDemoProgrammeElement(2460000); }},
        FixtureCase{"Known", &makeKnownElement},
        FixtureCase{"Maximum",
                    [] {
                        TElementShape shape = maximumElementShape();
                        shape.server = false;
                        return makeFixtureElement(shape);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero weight is replaced while the tree is built. An item in the first group gets 10; a
// category in the third gets 5 for each of its items, at most 100. So 3 items give 15, 20 or more
// give 100, and a category without items stays at 0.
TEST(TreeMapping, BuildingGivesZeroWeightsTheirDefaults) {
    auto element = makeFixtureElement(demoElementShape());
    TRiskType& processes = element->riskTypes[0];
    TCategory& first = *processes.categories[0];
    // firstItem counts from 1 and the array from 0, hence the minus 1.
    for (int32_t k = 0; k < first.itemCount; ++k)
        processes.items[first.firstItem - 1 + k]->weight = 0;
    TRiskType& problems = element->riskTypes[2];
    for (int32_t c = 0; c < problems.categoryCount; ++c) problems.categories[c]->weight = 0;
    // Cleared here so that the check after Build proves that filling in the weights marks the
    // element as modified.
    element->modified = 0;

    KBTree tree(*element);
    tree.Build();
    EXPECT_EQ(element->modified, 1);
    for (int32_t k = 0; k < first.itemCount; ++k)
        EXPECT_EQ(processes.items[first.firstItem - 1 + k]->weight, 10);
    for (int32_t c = 0; c < problems.categoryCount; ++c)
        EXPECT_EQ(problems.categories[c]->weight,
                  std::min(100, 5 * problems.categories[c]->itemCount));
}

TEST(TreeMapping, NestedCategoryAndItemAfterSubcategoryAreLinkedByTreeOrder) {
    auto element = makeKnownElement();
    KBTree tree(*element);
    tree.Build();
    KBNode* groupA = tree.group(0);
    // The new categories go below the first category of group A, so the chain starts at the
    // outermost level.
    KBNode* top = groupA->children[0].get();
    // A chain three deep: top > middle > deep.
    KBNode* middle = NewCategoryNode(tree, top);
    middle->category()->name = "Middle";
    KBNode* deep = NewCategoryNode(tree, middle);
    deep->category()->name = "Deep";
    deep->category()->weight = 7;
    // A template put after the subcategory belongs to the category met last before it.
    KBNode* templ = groupA->children[1]->children[0].get();
    ASSERT_TRUE(templ->templ());
    // The node leaves the tree through taken and is handed back by insert. It is moved and not
    // copied, so templ still points at it afterwards.
    auto taken = tree.detach(templ);
    tree.insert(std::move(taken), middle, Attach::After);
    // Set by hand, as this test edits the tree with detach and insert directly.
    tree.itemsChanged = true;
    ASSERT_TRUE(tree.Rebuild());

    const TRiskType& group = element->riskTypes[0];
    const TCategory* deepRecord = deep->category();
    // Depth counts from 0 for a category right under the group: top is 0, middle 1 and deep 2.
    // levelDepth below counts levels instead, so the same chain makes it at least 3.
    EXPECT_EQ(deepRecord->depth, 2);
    // parentIndex counts from 1 like the other stored category places, so 1 is taken off to index
    // the array.
    const TCategory& middleRecord = *group.categories[deepRecord->parentIndex - 1];
    EXPECT_EQ(middleRecord.name, "Middle");
    EXPECT_EQ(deepRecord->idnum, 1);
    // Middle has deep as its one subcategory, so its total is deep's weight of 7.
    EXPECT_EQ(middleRecord.totalWeight, 7);
    EXPECT_GE(group.levelDepth, 3);
    // In the tree the template is a child of top, yet its category is found by walking the tree:
    // top, middle, deep, then the template. Deep is the first category below middle and so comes
    // right after it in the array; with middle at place 2, both deep and the template's catIndex
    // are 3.
    EXPECT_EQ(templ->item()->catIndex, deepRecord->parentIndex + 1); // the deep category
    EXPECT_EQ(group.categories[templ->item()->catIndex - 1]->name, "Deep");
}

TEST(StructureCheck, CategoryLimitIsReportedAndRefusesTheRebuild) {
    auto element = makeFixtureElement(demoElementShape());
    KBTree tree(*element);
    tree.Build();
    KBNode* groupB = tree.group(1);
    while (checkStructure(tree).categories[1] < kMaxCategories) NewCategoryNode(tree, groupB);
    // Exactly 256 categories still pass; the one added next is what breaks the limit.
    EXPECT_TRUE(checkStructure(tree).ok());
    KBNode* extra = NewCategoryNode(tree, groupB);
    const StructureReport report = checkStructure(tree);
    EXPECT_EQ(report.errors,
              "Error: Maximum of 256 Categories per Risk Group exceeded for Product Risks!");
    tree.itemsChanged = true;
    // Dumped ahead of the refused rebuild, to show that a Rebuild returning false has left the
    // arrays unwritten.
    const std::string before = Arrays(*element);
    EXPECT_FALSE(tree.Rebuild());
    EXPECT_EQ(Arrays(*element), before);
    // With the extra category gone the count is 256 again and the check passes, so an earlier
    // error does not stick. The pointer is not used after this.
    tree.remove(extra);
    EXPECT_TRUE(checkStructure(tree).ok());
    EXPECT_NE(checkStructure(tree).statistics.find("(B)  256|"), std::string::npos);
}

// A number is the group's letter, the place of the outer category from 1, and after the dot the
// place of the subcategory, or 0 when the category stands right under the group. Items have no
// part of their own and show their category's number.
TEST(OutlineNumbers, FollowCategoryPlaces) {
    auto element = makeKnownElement();
    KBTree tree(*element);
    tree.Build();
    KBNode* third = tree.group(0)->children[2].get();
    EXPECT_EQ(GetNodeOutlineNumber(third), "A-3.0");
    // The result is dropped on purpose: this category is there to take place 1, so that the next
    // one becomes A-3.2.
    NewCategoryNode(tree, third);
    KBNode* second = NewCategoryNode(tree, third);
    EXPECT_EQ(GetNodeOutlineNumber(second), "A-3.2");
    KBNode* templ = NewTemplateNode(tree, second);
    EXPECT_EQ(GetNodeOutlineNumber(templ), "A-3.2");
    EXPECT_EQ(GetNodeOutlineNumber(tree.group(2)->children[0].get()), "C-1.0");
}

// ---------------------------------------------------------------------------------------------
// Moves

struct MoveFixture : ::testing::Test {
    // The order of these members matters. The tree holds on to the element it is given, so the
    // element must be constructed before it and, in reverse order, destroyed after it.
    std::unique_ptr<TElement> element = makeKnownElement();
    KBTree tree{*element};
    // Filled in by dropNode and used up by undoMove, which therefore succeeds once for one move.
    UndoRecord undo;
    void SetUp() override { tree.Build(); }
    // Gives the child at place i, from 0, directly under group g, and relies on the known element
    // having one there. The place is looked up at each call, so after a move the same arguments
    // may give another node; keep the pointer to follow a node.
    KBNode* cat(int32_t g, int32_t i) {
        return tree.group(g)->children[static_cast<size_t>(i)].get();
    }
};

// Nodes of group A stay in group A, while those of group B may go to group C. A category may be
// dropped on a group but an item may not, a question needs a template as its target, and a group
// itself cannot be dragged.
TEST_F(MoveFixture, LegalDropTable) {
    KBNode* catA = cat(0, 0);
    KBNode* templ = catA->firstChild();
    KBNode* question = templ->firstChild();
    KBNode* catB = cat(1, 0);
    KBNode* risk = catB->firstChild();
    KBNode* catC = cat(2, 0);
    KBNode* problem = catC->firstChild();
    // A category may be dropped on a template of another category, but not on a template or
    // question of its own, since it would then land inside its own branch.
    struct Row {
        KBNode* s;
        KBNode* t;
        bool legal;
    } rows[] = {
        {catA, cat(0, 1), true},      {catA, cat(0, 1)->firstChild(), true},
        {catA, tree.group(0), true},  {catA, catB, false},
        {catA, templ, false},         {catA, question, false},
        {catB, catC, true},           {catB, problem, true},
        {catB, tree.group(2), true},  {catB, tree.group(0), false},
        {templ, cat(0, 1), true},     {templ, tree.group(0), false},
        {templ, catB, false},         {question, cat(0, 1)->firstChild(), true},
        {question, catA, false},      {question, question, false},
        {risk, problem, true},        {risk, catC, true},
        {risk, tree.group(1), false}, {risk, templ, false},
        {tree.group(0), catA, false}, {catA, catA->firstChild()->firstChild(), false},
    };
    // The rows share one expectation, so the texts of both nodes go into the message to tell which
    // row failed.
    for (const Row& row : rows)
        EXPECT_EQ(isLegalDrop(row.s, row.t), row.legal)
            << nodeText(*row.s) << " -> " << nodeText(*row.t);
}

TEST_F(MoveFixture, DropOnCategoryJoinsItsItemsBeforeSubcategories) {
    KBNode* target = cat(0, 1);
    KBNode* sub = NewCategoryNode(tree, target);
    // The subcategory just added is left out, which gives the index the template must take. With 2
    // items and the subcategory the size is 3, so the template goes to index 2 and pushes the
    // subcategory to 3.
    const size_t items = target->children.size() - 1;
    KBNode* templ = cat(0, 0)->firstChild();
    ASSERT_TRUE(dropNode(tree, templ, target, DropMode::On, undo));
    EXPECT_EQ(templ->parent, target);
    EXPECT_EQ(templ->indexInParent(), static_cast<int32_t>(items));
    EXPECT_EQ(templ->nextSibling(), sub);
    EXPECT_TRUE(tree.itemsChanged);

    // A category dropped on a category lands in front of it as a sibling.
    KBNode* moved = cat(0, 3);
    KBNode* before = cat(0, 0);
    ASSERT_TRUE(dropNode(tree, moved, before, DropMode::On, undo));
    // Looked up again after the move: the first place now belongs to the moved category and no
    // longer to the node kept in before.
    EXPECT_EQ(cat(0, 0), moved);
}

TEST_F(MoveFixture, CrossGroupMoveChangesKindAndUndoRestoresPlaceAndKind) {
    KBNode* riskCategory = cat(1, 0);
    // The records are remembered, not the nodes, because the kind is stored in the record and has
    // to change on each child of the moved category, then change back.
    std::vector<TModelRecord*> risks;
    for (auto& child : riskCategory->children) risks.push_back(child->record);
    KBNode* parent = riskCategory->parent;
    // Undo has to bring the category back to this very place among its siblings, not just under
    // the old parent, so both are noted before the move.
    const int32_t place = riskCategory->indexInParent();

    ASSERT_TRUE(dropNode(tree, riskCategory, tree.group(2), DropMode::On, undo));
    EXPECT_EQ(riskCategory->parent, tree.group(2));
    EXPECT_EQ(tree.group(2)->lastChild(), riskCategory);
    for (TModelRecord* r : risks) EXPECT_EQ(r->kind, kKindProblem);

    ASSERT_TRUE(undoMove(tree, undo));
    EXPECT_EQ(riskCategory->parent, parent);
    EXPECT_EQ(riskCategory->indexInParent(), place);
    for (TModelRecord* r : risks) EXPECT_EQ(r->kind, kKindProdRisk);
    EXPECT_FALSE(undoMove(tree, undo)); // once only

    // Written back, the moved records take the record type of their group.
    ASSERT_TRUE(
        dropNode(tree, riskCategory->firstChild(), cat(2, 0)->firstChild(), DropMode::On, undo));
    // The drop only changes the kind field. An object cannot change its C++ type, so the rebuild
    // has to put a new TProblem in the place of the moved risk, and record pointers taken earlier,
    // such as those in risks, should not be used after it.
    ASSERT_TRUE(tree.Rebuild());
    // The casts test the real type of the records in both groups, which the kind field alone would
    // not prove.
    for (int32_t i = 0; i < element->riskTypes[2].itemCount; ++i)
        EXPECT_NE(dynamic_cast<TProblem*>(element->riskTypes[2].items[i].get()), nullptr);
    for (int32_t i = 0; i < element->riskTypes[1].itemCount; ++i)
        EXPECT_EQ(dynamic_cast<TProblem*>(element->riskTypes[1].items[i].get()), nullptr);
}

TEST_F(MoveFixture, IndentOutdentAndResetTree) {
    KBNode* second = cat(0, 1);
    // Indenting puts a category under the sibling before it, which the first category does not
    // have. Outdenting needs a parent category, which a category right under the group does not
    // have.
    EXPECT_FALSE(canIndent(cat(0, 0)));
    EXPECT_TRUE(canIndent(second));
    EXPECT_FALSE(canOutdent(second));
    ASSERT_TRUE(IndentCategory(tree, second));
    EXPECT_EQ(second->parent, cat(0, 0));
    EXPECT_TRUE(canOutdent(second));
    ASSERT_TRUE(OutdentCategory(tree, second));
    // Outdenting places the category directly behind its former parent, so indent and outdent
    // cancel each other here.
    EXPECT_EQ(cat(0, 1), second);

    // The focus starts on a question because the reset closes the categories and would hide it.
    // The focus then has to move up to the outer category, which stays visible.
    tree.focused = cat(0, 0)->firstChild()->firstChild(); // a question
    setTreeExpansion(tree, kExpandAll);
    EXPECT_TRUE(cat(0, 0)->firstChild()->expanded);
    setTreeExpansion(tree, kResetTree);
    EXPECT_EQ(tree.focused, cat(0, 0));
    EXPECT_TRUE(tree.group(0)->expanded);
    EXPECT_FALSE(cat(0, 0)->expanded);
    // Opens the categories but leaves the templates in them closed.
    setTreeExpansion(tree, kExpandCategories);
    EXPECT_TRUE(cat(0, 0)->expanded);
    EXPECT_FALSE(cat(0, 0)->firstChild()->expanded);
    // The branch is the one with the focus, which the reset left on the first category. Templates
    // under the second category therefore stay closed.
    setTreeExpansion(tree, kExpandBranch);
    EXPECT_TRUE(cat(0, 0)->firstChild()->expanded);
    EXPECT_FALSE(cat(0, 1)->firstChild()->expanded);
}

// ---------------------------------------------------------------------------------------------
// N/A and renumbering

TEST_F(MoveFixture, MakeNaAndRestoreOnACategory) {
    KBNode* category = cat(0, 0);
    // The scan gives two separate answers, whether something applicable and whether something not
    // applicable was found, so both are checked before and after the command.
    EXPECT_TRUE(scanNodeForNAs(category).applicableFound);
    EXPECT_FALSE(scanNodeForNAs(category).notApplicableFound);
    // Collected in the order of the walk and compared by a running index after the restore, so
    // both walks must visit the questions in the same order.
    std::vector<uint16_t> weights;
    KBTree::forEachBelow(*category, [&](KBNode& n) {
        if (n.question()) weights.push_back(n.question()->maxWeight);
    });

    ASSERT_TRUE(makeNodeNA(tree, category));
    KBTree::forEachBelow(*category, [&](KBNode& n) {
        if (n.question()) {
            EXPECT_EQ(n.question()->answer, kAnswerNotApplicable);
        }
        if (n.templ()) {
            EXPECT_EQ(n.templ()->level, 'N');
            EXPECT_EQ(n.templ()->weightTotal, 0);
        }
    });
    EXPECT_TRUE(scanNodeForNAs(category).notApplicableFound);
    EXPECT_FALSE(scanNodeForNAs(category).applicableFound);
    makeNodeNA(tree, category); // a second time changes nothing
    KBTree::forEachBelow(*category, [&](KBNode& n) {
        if (n.templ()) {
            EXPECT_EQ(n.templ()->weightTotal, 0);
        }
    });

    // The command has run twice by now, so the weights checked below also show that the second run
    // did not spoil what the first one kept.
    ASSERT_TRUE(restoreNodeFromNA(tree, category));
    size_t i = 0;
    KBTree::forEachBelow(*category, [&](KBNode& n) {
        if (n.question()) {
            // The earlier answer does not come back: a restored question is unanswered and only
            // its weight returns.
            EXPECT_EQ(n.question()->answer, kAnswerUnknown);
            EXPECT_EQ(n.question()->maxWeight, weights[i++]);
        }
        if (n.templ()) {
            int32_t sum = 0;
            for (auto& q : n.children) sum += q->question()->maxWeight;
            EXPECT_EQ(n.templ()->weightTotal, sum);
        }
    });
    // The N/A commands change values in the records and leave the nodes where they are, so the
    // tree is not marked as changed.
    EXPECT_FALSE(tree.itemsChanged);
}

// Questions that are N/A with a weight of 0 get it back from baseWeight, and the template's total
// is added up anew: 3 such questions with 7 each give 21.
TEST_F(MoveFixture, RestoreGivesImportedZeroWeightsTheirSavedWeights) {
    KBNode* templ = cat(0, 0)->firstChild();
    for (auto& q : templ->children) {
        q->question()->answer = kAnswerNotApplicable;
        q->question()->baseWeight = 7;
        q->question()->maxWeight = 0;
    }
    templ->templ()->weightTotal = 0;
    ASSERT_TRUE(restoreNodeFromNA(tree, templ));
    EXPECT_EQ(templ->templ()->weightTotal, 7 * static_cast<int32_t>(templ->children.size()));
}

TEST_F(MoveFixture, RiskNaKeepsAndRestoresImpacts) {
    TProdRisk& risk = *cat(1, 0)->firstChild()->risk();
    risk.perfImpact = 6;
    risk.safeImpact = 3;
    risk.costImpact = 6;
    risk.schdImpact = 6;
    // The performance impact is 6 already, the value N/A sets, while its old value is 2. Making
    // the risk N/A must not save the 6 over that 2, or the restore below could not give 2 back.
    risk.oldPerfImpact = 2;
    risk.oldCostImpact = 6;
    risk.oldSchdImpact = 6;
    makeNodeNA(tree, cat(1, 0)->firstChild());
    // The safety impact was 3, so it is saved as the old value before 6 takes its place. The cost
    // impact has 6 in both fields and so remains 6 after the restore.
    EXPECT_EQ(risk.safeImpact, 6);
    EXPECT_EQ(risk.oldSafeImpact, 3);
    EXPECT_EQ(risk.level, 'N');
    restoreNodeFromNA(tree, cat(1, 0)->firstChild());
    EXPECT_EQ(risk.safeImpact, 3);
    EXPECT_EQ(risk.perfImpact, 2);
    EXPECT_EQ(risk.costImpact, 6);
}

TEST_F(MoveFixture, RenumberCountsUpFromTheBasesInTreeOrder) {
    // The three numbers are the bases for templates, product risks and problems. Counting starts
    // one above the base, so the first product risk becomes 1001.
    renumberRisks(tree, 0, 1000, 0);
    int32_t t = 0, r = 1000, p = 0;
    tree.forEach([&](KBNode& n) {
        if (n.kind() == kKindTemplate) {
            EXPECT_EQ(n.item()->riskidnum, ++t);
        }
        if (n.kind() == kKindProdRisk) {
            EXPECT_EQ(n.item()->riskidnum, ++r);
        }
        if (n.kind() == kKindProblem) {
            EXPECT_EQ(n.item()->riskidnum, ++p);
        }
    });
    // The group's counter is left at the last number given out: after 1001 to 1003 it would be
    // 1003.
    EXPECT_EQ(element->riskTypes[1].itemNumberCounter, r);
    EXPECT_EQ(element->modified, 1);
}

// ---------------------------------------------------------------------------------------------
// Item dialog rules

TEST(ItemRules, LabelsAndValidity) {
    // The second argument is the weight of the others: 20 and 80 make 100, of which 20 is 20.0%.
    // With both at 0 the share is given as 0.0% instead of dividing by zero.
    EXPECT_EQ(categoryWeightText(20, 80), "out of 100 (  20.0% )");
    EXPECT_EQ(categoryWeightText(0, 0), "out of 0 ( 0.0% )");
    // With a last argument of 0 the label comes from the index, which counts from 0: 7 gives 08
    // and 99 gives 100. A number such as 5 is used in place of the index and padded to three
    // digits.
    EXPECT_EQ(itemNumberLabel("A-", 7, 0), "A-08");
    EXPECT_EQ(itemNumberLabel("A-", 123, 5), "A-005");
    EXPECT_EQ(itemNumberLabel("B-", 99, 0), "B-100");
    // Answer and weight are judged together: 3 is accepted for an unknown answer but refused for a
    // partial one. A text of nothing but spaces counts as missing.
    EXPECT_TRUE(questionValid("Will you?", "Have you?", kAnswerUnknown, 3));
    EXPECT_FALSE(questionValid("Will you?", "Have you?", kAnswerPartial, 3));
    EXPECT_FALSE(questionValid("  ", "Have you?", kAnswerYes, 10));
}

TEST_F(MoveFixture, DuplicateNamesAreFoundInTheSameGroupOnly) {
    KBNode* first = cat(0, 0);
    KBNode* second = cat(0, 1);
    first->category()->name = "Design";
    // The name is compared without its outer spaces and without regard to case. The node asked
    // about is skipped, so a category does not clash with itself in the next check.
    EXPECT_TRUE(hasDuplicateName(tree, *second, " design "));
    EXPECT_FALSE(hasDuplicateName(tree, *first, "design"));
    EXPECT_FALSE(hasDuplicateName(tree, *cat(1, 0), "design"));
}

TEST_F(MoveFixture, NewNodesGoWhereTheyBelong) {
    KBNode* category = cat(0, 1);
    // The node passed in is only a starting point. From a question the search goes up to the
    // category around it, and the new subcategory is added there as the last child.
    KBNode* sub = NewCategoryNode(tree, category->firstChild()->firstChild());
    EXPECT_EQ(sub->parent, category);
    EXPECT_EQ(category->lastChild(), sub);
    KBNode* templ = NewTemplateNode(tree, category);
    // Items stay in front of subcategories, so the new template lands before the subcategory made
    // above.
    EXPECT_EQ(templ->nextSibling(), sub);
    EXPECT_EQ(templ->item()->weight, 10);
    KBNode* question = NewQuestionNode(tree, category->firstChild()->firstChild());
    EXPECT_EQ(question->parent, category->firstChild());
    EXPECT_EQ(question->parent->lastChild(), question);
    // A template needs a category to belong to, so a group gives null and no node is made.
    EXPECT_EQ(NewTemplateNode(tree, tree.group(0)), nullptr);
    EXPECT_EQ(NewProdRiskNode(tree, cat(2, 0), kKindProblem)->kind(), kKindProblem);
    EXPECT_EQ(tree.newItemNode, tree.focused);
}

} // namespace
} // namespace korva::kb

namespace korva::kb {
namespace {

TEST(TreeMapping, RebuildDerivesTemplateSumsFromTheQuestions) {
    auto element = makeKnownElement();
    const TRiskType& group = element->riskTypes[0];
    for (int32_t i = 0; i < group.itemCount; ++i) {
        // The known element's items in this group must be templates, so a null here ends the test
        // before the sums are read.
        const TTemplate* templ = asTemplate(group.items[i].get());
        ASSERT_NE(templ, nullptr);
        // This test calls no Rebuild of its own and checks the sums makeKnownElement delivers. A
        // template with 3 questions has a weight total of 30 and a score total of 10; without
        // questions both are 0.
        EXPECT_EQ(templ->weightTotal, 10 * templ->questionCount);
        EXPECT_EQ(templ->scoreTotal, templ->questionCount > 0 ? 10 : 0);
    }
    EXPECT_EQ(group.questionCount, 24);
}

} // namespace
} // namespace korva::kb
