/*
 * Checks the grid's keyboard movement, typed expand and collapse, quick add, popup items,
 * reselection, hints and colour key layout. The fixture adds one element to the model, then fills
 * the global gDisplayData from it, and the tests name cells by row and column in that table. Model
 * flags are read back through the element pointer, so a command's effect shows without building
 * the rows again. Cases that need no display rows, such as the insert-key rules and the expand-all
 * commands, are plain tests that skip the fixture.
 */
#include "shell/GridInput.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/TreeElement.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "shell/DisplayData.h"

using namespace korva;

namespace {

// Lists the cell kinds of one column from top to bottom, with empty cells as 0 and the end row as
// 99, so a whole column compares as one string. The column must exist, because the cell pointer is
// dereferenced directly.
std::string columnKinds(int32_t column) {
    std::string text;
    for (int32_t row = 0; row < gDisplayData.rowCount; ++row) {
        if (!text.empty()) text += ' ';
        text += std::to_string(displayCellAt(gDisplayData, row, column)->kind);
    }
    return text;
}

// Settings go into the display data before the rows are built from it.
void Build() {
    applyDisplaySettings(gDisplayData);
    BuildDisplayRows(-1, false, gDisplayData);
}

// Process risks: category 1 with two templates. Product risks: category 1 with one risk and a
// child category 2 with one risk. Problems: none.
class GridInputTest : public ::testing::Test {
protected:
    // The element has to be in the model before Build runs, or its rows would be absent from the
    // table.
    void SetUp() override {
        element_ =
            &addTreeElement("Pump", {TreeGroup{{0, 2}}, TreeGroup{{0, 1}, {1, 1}}, TreeGroup{}});
        Build();
    }
    // Describes a grid with the given cell selected. The row count is copied at the time of the
    // call, so the display rows must already be built. Keyboard cell and top row keep their
    // defaults, and tests that need them set them afterwards.
    TGridKeyState State(int32_t row, int32_t col, int32_t visible = 20) const {
        TGridKeyState state;
        state.rowCount = gDisplayData.rowCount;
        state.colCount = 3;
        state.row = row;
        state.col = col;
        state.visibleRows = visible;
        return state;
    }
    // Borrowed from the tree fixture and not deleted here. Tests use it to read or change the
    // model behind the rows.
    TElement* element_ = nullptr;
};

} // namespace

// Pins the row numbers the other fixture tests rely on. In column 1, row 1 is the header, row 2
// category 1, row 3 its risk, row 4 category 2 and row 5 its risk. Row 6 is the end row, so the
// row count is 7.
TEST_F(GridInputTest, TheFixtureRows) {
    EXPECT_EQ(columnKinds(0), "1 2 3 41 41 0 99");
    EXPECT_EQ(columnKinds(1), "12 2 3 42 3 42 99");
    EXPECT_EQ(columnKinds(2), "1 2 0 0 0 0 99");
}

// End depends on the column: it reaches row 5 in column 1, but only row 4 in column 0, where row 5
// is empty.
TEST_F(GridInputTest, ArrowsJumpEmptyCellsAndStopAtTheEdges) {
    struct Case {
        int32_t row, col;
        GridKey key;
        bool select;
        int32_t toRow, toCol;
    } cases[] = {
        {3, 0, GridKey::Down, true, 4, 0},   // template to template
        {4, 0, GridKey::Down, false, 0, 0},  // last selectable row: the empty cell, then the end
        {5, 1, GridKey::Down, false, 0, 0},  // the end row is never selected
        {2, 2, GridKey::Up, true, 1, 2},     // from an empty cell up to the header
        {3, 0, GridKey::Right, true, 3, 1},  // template to risk
        {3, 2, GridKey::Right, false, 0, 0}, // last column stays
        {4, 1, GridKey::Left, true, 4, 0},   {2, 1, GridKey::Home, true, 0, 1},
        {1, 1, GridKey::End, true, 5, 1},    {1, 0, GridKey::End, true, 4, 0},
    };
    for (const Case& c : cases) {
        const TGridKeyMove move = gridKeyDown(gDisplayData, State(c.row, c.col), c.key);
        EXPECT_EQ(move.select, c.select) << c.row << "," << c.col;
        // The target is compared only when a move is both expected and made, so the zeros in the
        // refused cases are placeholders.
        if (c.select && move.select) {
            EXPECT_EQ(move.row, c.toRow) << c.row << "," << c.col;
            EXPECT_EQ(move.col, c.toCol) << c.row << "," << c.col;
            EXPECT_EQ(move.keyboardRow, c.toRow);
        }
    }
}

// The selected cell is 0,0 but the keyboard cell is 3,1, so Down must land on 4,1. The second
// start, 40,7, is held to 5,2; that cell is empty, as are those above it up to the header in row
// 1.
TEST_F(GridInputTest, KeyboardCellWinsAndOutOfRangeStartsAreHeld) {
    TGridKeyState state = State(0, 0);
    state.keyboardRow = 3;
    state.keyboardCol = 1;
    TGridKeyMove move = gridKeyDown(gDisplayData, state, GridKey::Down);
    EXPECT_EQ(move.row, 4);
    EXPECT_EQ(move.col, 1);
    state.keyboardRow = 40; // past the end: row count - 2
    state.keyboardCol = 7;  // the last column
    move = gridKeyDown(gDisplayData, state, GridKey::Up);
    EXPECT_TRUE(move.select);
    EXPECT_EQ(move.row, 1);
    EXPECT_EQ(move.col, 2);
}

// With four visible rows a page moves three, so one row stays in view: 1 goes to 4, and 5 goes
// back to 2 while the top row goes from 3 to 0. From row 4 the same step would give 7, which is
// held at 5.
TEST_F(GridInputTest, PageKeysMoveByAPageAndStopBeforeTheEndRow) {
    TGridKeyMove move = gridKeyDown(gDisplayData, State(1, 1, 4), GridKey::PageDown);
    EXPECT_EQ(move.row, 4);
    EXPECT_EQ(move.topRow, 3);
    move = gridKeyDown(gDisplayData, State(4, 1, 4), GridKey::PageDown);
    EXPECT_EQ(move.keyboardRow, 5); // row count - 2, never the end row
    EXPECT_EQ(move.row, 5);
    // The keyboard row still advances when the target cell can't be selected, so the keyboard
    // position and the selection may differ.
    move = gridKeyDown(gDisplayData, State(4, 0, 4), GridKey::PageDown);
    EXPECT_FALSE(move.select); // row 5 of column 0 is empty
    EXPECT_EQ(move.keyboardRow, 5);
    TGridKeyState state = State(5, 1, 4);
    state.topRow = 3;
    move = gridKeyDown(gDisplayData, state, GridKey::PageUp);
    EXPECT_EQ(move.row, 2);
    EXPECT_EQ(move.topRow, 0);
}

TEST_F(GridInputTest, PlusAndMinusExpandAndCollapse) {
    TCategory& category = *element_->riskTypes[1].categories[0];
    // "+" on an item does nothing; "-" collapses its category and selects the category's row.
    EXPECT_FALSE(gridTypedToggle(gDisplayData, 3, 1, '+').changed);
    TGridToggle toggle = gridTypedToggle(gDisplayData, 5, 1, '-');
    EXPECT_TRUE(toggle.changed);
    EXPECT_EQ(toggle.selectRow, 4);
    EXPECT_EQ(element_->riskTypes[1].categories[1]->expanded, 0);
    EXPECT_EQ(category.expanded, 1);
    // On the category's own row the selection can stay where it is, hence -1 instead of a row.
    toggle = gridTypedToggle(gDisplayData, 2, 1, '-');
    EXPECT_TRUE(toggle.changed);
    EXPECT_EQ(toggle.selectRow, -1);
    EXPECT_EQ(category.expanded, 0);
    // Repeating a collapse reports no change, and '=' then works as '+'.
    EXPECT_FALSE(gridTypedToggle(gDisplayData, 2, 1, '-').changed);
    EXPECT_TRUE(gridTypedToggle(gDisplayData, 2, 1, '=').changed);
    EXPECT_EQ(category.expanded, 1);
    EXPECT_TRUE(gridTypedToggle(gDisplayData, 1, 2, '-').changed);
    EXPECT_EQ(element_->riskTypes[2].expanded, 0);
    EXPECT_TRUE(gridTypedToggle(gDisplayData, 0, 0, '-').changed);
    EXPECT_EQ(element_->expanded, 0);
    // The element is collapsed at this point, so the refusal comes from the cell and not from
    // there being nothing to expand.
    EXPECT_FALSE(gridTypedToggle(gDisplayData, 0, 1, '+').changed); // the details cell
}

// The search includes the starting cell: a header at 1,2 is its own target. From the risk in row 5
// it stops at category 2 in row 4 and doesn't go on to category 1. Row 0 has neither kind, so the
// result is empty.
TEST_F(GridInputTest, QuickAddTargetIsTheNearestCategoryOrHeaderAbove) {
    auto target = findQuickAddTarget(gDisplayData, 5, 1);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->row, 4);
    EXPECT_EQ(target->kind, kCellCategory);
    EXPECT_EQ(target->group, 1);
    EXPECT_EQ(target->value, 2);
    target = findQuickAddTarget(gDisplayData, 3, 1);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->value, 1);
    target = findQuickAddTarget(gDisplayData, 1, 2);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->kind, kCellGroupHeader);
    EXPECT_FALSE(findQuickAddTarget(gDisplayData, 0, 1));
}

// Insert asks for a risk on categories and items, and Shift+Insert for a category. The column
// matters as well as the kind, since a group header accepts a new category in column 1 but not in
// column 0.
TEST(QuickAddKeys, InsertAndShiftInsertByCellKind) {
    struct Case {
        uint8_t kind;
        int32_t col;
        bool shift;
        QuickAddKey result;
    } cases[] = {
        {kCellCategory, 1, false, QuickAddKey::NewRisk},
        {kCellProdRisk, 1, false, QuickAddKey::NewRisk},
        {kCellProblem, 2, false, QuickAddKey::NewRisk},
        {kCellGroupHeader, 1, false, QuickAddKey::None},
        {kCellTemplate, 0, false, QuickAddKey::None},
        {kCellGroupHeader, 0, true, QuickAddKey::None}, // the process-risk header
        {kCellGroupHeader, 1, true, QuickAddKey::NewCategory},
        {kCellCategory, 0, true, QuickAddKey::NewCategory},
        {kCellProdRisk, 1, true, QuickAddKey::NewCategory},
        {kCellElement, 0, true, QuickAddKey::None},
    };
    for (const Case& c : cases) {
        // The kind is a uint8_t, which a stream would print as a character, so it is cast to int
        // for the failure message.
        EXPECT_EQ(quickAddForInsert(c.kind, c.col, c.shift), c.result)
            << int(c.kind) << " " << c.col << " " << c.shift;
    }
}

TEST_F(GridInputTest, PopupItemsFollowTheCellAndTheElement) {
    TPopupItems items = preparePopupItems(gDisplayData, 2, 1, element_, true, "Pump");
    EXPECT_EQ(items.closeElementCaption, "Close (Pump)");
    EXPECT_TRUE(items.closeAll);
    EXPECT_TRUE(items.newCategory);
    EXPECT_TRUE(items.newRisk);
    EXPECT_FALSE(items.newProblem);
    EXPECT_FALSE(items.displayWorksheet);
    EXPECT_TRUE(items.expandBranch);
    // A risk has a worksheet but no branch to expand, the reverse of the category above.
    items = preparePopupItems(gDisplayData, 3, 1, element_, false, "Pump");
    EXPECT_TRUE(items.displayWorksheet);
    EXPECT_FALSE(items.expandBranch);
    EXPECT_FALSE(items.newCategory);
    EXPECT_TRUE(items.newRisk);
    items = preparePopupItems(gDisplayData, 1, 2, element_, false, "Pump");
    EXPECT_TRUE(items.newCategory);
    EXPECT_FALSE(items.newProblem); // a header takes categories only
    // Column 0 holds the process risks, where even a category cell offers nothing to add.
    items = preparePopupItems(gDisplayData, 2, 0, element_, false, "Pump");
    EXPECT_FALSE(items.newCategory || items.newRisk || items.newProblem);
    // The file type is read from the element passed in, so the add items vanish from a cell that
    // offered them before, with no new build.
    element_->fileType = kFileTypeMaster;
    items = preparePopupItems(gDisplayData, 2, 1, element_, false, "Pump");
    EXPECT_FALSE(items.newCategory || items.newRisk);
    // Without an element the close item turns into the exit item.
    items = preparePopupItems(gDisplayData, 2, 1, nullptr, false, "");
    EXPECT_EQ(items.closeElementCaption, "Exit Program");
    EXPECT_FALSE(items.expandAll);
}

// A branch includes its descendants: collapsing category 1 also collapses its child, category 2,
// whereas typing '-' changes one level. Collapsing a header leaves the other groups alone. An item
// has no branch, so the call returns false.
TEST_F(GridInputTest, BranchesExpandAndCollapseWhole) {
    EXPECT_TRUE(ExpandBranch(gDisplayData, 2, 1, false));
    EXPECT_EQ(element_->riskTypes[1].categories[0]->expanded, 0);
    EXPECT_EQ(element_->riskTypes[1].categories[1]->expanded, 0);
    EXPECT_TRUE(ExpandBranch(gDisplayData, 2, 1, true));
    EXPECT_EQ(element_->riskTypes[1].categories[1]->expanded, 1);
    EXPECT_TRUE(ExpandBranch(gDisplayData, 1, 1, false));
    EXPECT_EQ(element_->riskTypes[1].expanded, 0);
    EXPECT_EQ(element_->riskTypes[1].categories[1]->expanded, 0);
    EXPECT_EQ(element_->riskTypes[0].categories[0]->expanded, 1);
    EXPECT_FALSE(ExpandBranch(gDisplayData, 3, 1, false));
    // The details cell stands for the whole element here, although typed keys ignore it.
    EXPECT_TRUE(ExpandBranch(gDisplayData, 0, 1, false));
    EXPECT_EQ(element_->expanded, 0);
    EXPECT_EQ(element_->riskTypes[0].categories[0]->expanded, 0);
}

// These commands take no display data and work on the model directly, so no rows are built. Three
// elements are added to show that the commands go beyond a single one.
TEST(GridExpansion, AllCommandsReachEveryElement) {
    TElement* elements[3];
    for (auto& element : elements) {
        element = &addTreeElement("E", {TreeGroup{{0, 1}}, TreeGroup{{0, 0}, {1, 0}}, TreeGroup{}});
    }
    collapseAllElements();
    for (TElement* element : elements) {
        EXPECT_EQ(element->expanded, 0);
        EXPECT_EQ(element->riskTypes[1].expanded, 0);
        EXPECT_EQ(element->riskTypes[1].categories[1]->expanded, 0);
    }
    expandAllElements();
    for (TElement* element : elements) {
        EXPECT_EQ(element->expanded, 1);
        EXPECT_EQ(element->riskTypes[2].expanded, 1);
        EXPECT_EQ(element->riskTypes[1].categories[1]->expanded, 1);
    }
    // Each narrower command leaves the levels above it open: collapsing categories keeps the
    // groups expanded, and collapsing groups keeps the element expanded.
    collapseAllCategories();
    EXPECT_EQ(elements[2]->riskTypes[1].expanded, 1);
    EXPECT_EQ(elements[2]->riskTypes[1].categories[0]->expanded, 0);
    collapseAllRiskGroups();
    EXPECT_EQ(elements[2]->expanded, 1);
    EXPECT_EQ(elements[2]->riskTypes[0].expanded, 0);
}

TEST_F(GridInputTest, ReselectionPrefersTheCurrentColumnAndSearchesDownThenUp) {
    // Risk 2 (in category 2) from the risk column, and from column 0 where no such item is.
    auto cell = findItemCell(gDisplayData, 3, 1, 1, 2);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->row, 5);
    EXPECT_EQ(cell->col, 1);
    // The search starts at row 4 in column 0, but risk 1 belongs to group 1, so it is found in
    // column 1, one row higher.
    cell = findItemCell(gDisplayData, 4, 0, 1, 1);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->row, 3);
    EXPECT_EQ(cell->col, 1);
    EXPECT_FALSE(findItemCell(gDisplayData, 3, 1, 1, 3));
    const uint32_t id = element_->riskTypes[1].categories[1]->objectId;
    cell = findCategoryCell(gDisplayData, 5, 1, 1, id);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->row, 4);
    // The id exists, but in group 1, so asking for it in group 2 finds nothing.
    EXPECT_FALSE(findCategoryCell(gDisplayData, 5, 1, 2, id));
}

TEST_F(GridInputTest, HintsOnlyForCutTexts) {
    // Sets the shortened flag by hand, since nothing is drawn in this test. The assignment
    // replaces the cell's other draw flags.
    auto mark = [](int32_t row, int32_t col) {
        gDisplayData.rows[static_cast<size_t>(row)].cells[static_cast<size_t>(col)].drawFlags =
            kCellTextShortened;
    };
    EXPECT_EQ(gridHintText(gDisplayData, 1, 1), "");
    mark(1, 1);
    EXPECT_EQ(gridHintText(gDisplayData, 1, 1), "(B) Product Risks");
    mark(2, 1);
    EXPECT_EQ(gridHintText(gDisplayData, 2, 1), "B-1.0 Category 1");
    element_->fileName = platform::NativePath("/data/Pump%20station.K4e");
    element_->modified = 1;
    element_->openMode = kOpenModeReadOnly;
    mark(0, 0);
    EXPECT_EQ(gridHintText(gDisplayData, 0, 0), "Pump (*) [ Read Only ]");
    // With two display columns the element's hint gains a second line with the file name, its %20
    // shown as a space.
    gDisplayData.numDisplayColumns = 2;
    EXPECT_EQ(gridHintText(gDisplayData, 0, 0), "Pump (*) [ Read Only ]\r\nPump station.K4e");
    mark(0, 1);
    EXPECT_EQ(gridHintText(gDisplayData, 0, 1), "/data/Pump station.K4e");
}

// Five steps bring 3 back to itself, and the step from 5 to 1 fixes where the cycle wraps.
TEST(GridLayoutRules, ImpactCycleAndColourKey) {
    uint8_t factor = 3;
    for (int k = 0; k < 5; ++k) factor = nextImpactFactor(factor);
    EXPECT_EQ(factor, 3);
    EXPECT_EQ(nextImpactFactor(5), 1);
    EXPECT_EQ(colourKeyHeight(19), 25);
    EXPECT_EQ(colourKeyHeight(20), 26);
    const int32_t widths[6] = {40, 40, 40, 20, 20, 50};
    // The 25 passed as height is what colourKeyHeight gives for 19. The first box starts 8 after
    // the 30 passed in, at 38.
    const TKeyLayout key = layoutColourKey(25, 19, 30, widths);
    EXPECT_EQ(key.boxes[0].top, 3);
    EXPECT_EQ(key.boxes[0].bottom, 21);
    EXPECT_EQ(key.labelTop, 5);
    EXPECT_EQ(key.boxes[0].left, 38);
    EXPECT_EQ(key.boxes[0].symbolWidth, 15);
    // The text has 8 on either side: it starts at 38 + 15 + 8 = 61, is 40 wide, and the box ends
    // at 109. The next box starts 8 further on, at 117.
    EXPECT_EQ(key.boxes[0].right, 38 + 15 + 40 + 16);
    EXPECT_EQ(key.boxes[0].textX, 38 + 15 + 8);
    EXPECT_EQ(key.boxes[1].left, key.boxes[0].right + 8);
    EXPECT_EQ(key.boxes[5].symbolWidth, 0);
    EXPECT_EQ(key.width, key.boxes[5].right + 8);
}
