#include "shell/DisplayData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/TreeElement.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "shell/GridControl.h"

using namespace korva;

namespace {

using CategoryDef = TreeCategory;
using GroupDef = TreeGroup;

int32_t MarkCode(char letter) {
    return static_cast<int32_t>(static_cast<uint8_t>(letter) | 0x20202000u);
}

TElement& AddElement(const std::string& name, const std::array<GroupDef, 3>& groups) {
    return addTreeElement(name, groups);
}

// The kinds of one column, row by row, as a compact text ("1 2 3 41 ... 99").
std::string columnKinds(int32_t column) {
    std::string text;
    for (int32_t row = 0; row < gDisplayData.rowCount; ++row) {
        if (!text.empty()) text += ' ';
        text += std::to_string(
            gDisplayData.rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)].kind);
    }
    return text;
}

class DisplayRowsTest : public ::testing::Test {
protected:
    void SetUp() override { applyDisplaySettings(gDisplayData); }
    void Build(int32_t columns, std::array<uint8_t, 3> content = {128, 64, 32}) {
        numDisplayColumns = columns;
        ColumnContent = content;
        applyDisplaySettings(gDisplayData);
        BuildDisplayRows(-1, false, gDisplayData);
    }
};

} // namespace

TEST_F(DisplayRowsTest, ThreeColumnsGiveEachGroupItsColumnUnderTheElementRow) {
    AddElement("A", {GroupDef{{0, 2}, {1, 1}}, GroupDef{{0, 1}}, GroupDef{}});
    Build(3);
    // Column 0: element, header, category 1, two items, its child category, its item, end.
    EXPECT_EQ(columnKinds(0), "1 2 3 41 41 3 41 99");
    EXPECT_EQ(columnKinds(1), "12 2 3 42 0 0 0 99");
    EXPECT_EQ(columnKinds(2), "1 2 0 0 0 0 0 99");
    EXPECT_EQ(gDisplayData.rowCount, 8);
    const TElement& e = *gElements[0];
    EXPECT_EQ(e.firstRow, 0);
    EXPECT_EQ(e.rowCount, 7);
    EXPECT_TRUE(gDisplayData.rows[0].startsElement);
    EXPECT_FALSE(gDisplayData.rows[1].startsElement);
    // Item cells carry the 1-based item index, categories theirs.
    EXPECT_EQ(gDisplayData.rows[3].cells[0].value, 1);
    EXPECT_EQ(gDisplayData.rows[4].cells[0].value, 2);
    EXPECT_EQ(gDisplayData.rows[5].cells[0].value, 2);
    EXPECT_EQ(gDisplayData.rows[6].cells[0].value, 3);
    EXPECT_EQ(gDisplayData.rows[7].cells[0].value, -1);
    EXPECT_EQ(gDisplayData.rows[7].elementIndex, 0);
    EXPECT_EQ(e.riskTypes[0].shownDepth, 1);
    // The last shown top-level category and the last shown child are marked as ends.
    EXPECT_NE(e.riskTypes[0].categories[0]->displayFlags & kCategoryLastShownChild, 0);
    EXPECT_NE(e.riskTypes[0].categories[1]->displayFlags & kCategoryLastShownChild, 0);
}

TEST_F(DisplayRowsTest, OneColumnGivesTheElementTwoRowsAndSpacersBetweenGroups) {
    AddElement("A", {GroupDef{{0, 1}}, GroupDef{{0, 1}}, GroupDef{{0, 1}}});
    gElements[0]->riskTypes[1].expanded = 0;
    Build(1, {128 | 64 | 32, 0, 0});
    // A collapsed group followed by the next one gets no spacer; an expanded one does.
    EXPECT_EQ(columnKinds(0), "1 12 2 3 41 30 2 2 3 43 99");
    EXPECT_EQ(columnKinds(1), "12 0 0 0 0 0 0 0 0 0 99");
    EXPECT_EQ(gElements[0]->rowCount, 10);
    EXPECT_FALSE(gDisplayData.rows[1].startsElement);
}

TEST_F(DisplayRowsTest, CollapsedElementShowsOnlyItsElementRow) {
    AddElement("A", {GroupDef{{0, 3}}, GroupDef{{0, 1}}, GroupDef{}});
    AddElement("B", {GroupDef{{0, 1}}, GroupDef{}, GroupDef{}});
    gElements[0]->expanded = 0;
    Build(3);
    EXPECT_EQ(columnKinds(0), "1 1 2 3 41 99");
    EXPECT_EQ(gElements[0]->rowCount, 1);
    EXPECT_EQ(gElements[1]->firstRow, 1);
    EXPECT_EQ(gDisplayData.rows[5].elementIndex, 1);
    EXPECT_EQ(totalElementRows(), 5);
    EXPECT_EQ(elementFirstRow(gDisplayData, 1), 1);
    EXPECT_EQ(displayRowHeights(gDisplayData, 18), (std::vector<int32_t>{22, 18, 18, 18, 18, 4}));

    Build(1, {224, 0, 0});
    EXPECT_EQ(columnKinds(0), "1 12 1 12 2 3 41 30 2 2 99");
    EXPECT_EQ(gElements[0]->rowCount, 2);
}

TEST_F(DisplayRowsTest, HiddenEmptyCategoriesFollowPassingItemsAndCollapsedAncestors) {
    displayEmptyCategories = false;
    // 1: no passing item, child 2 has one; 3: nothing passes; 4 collapsed with child 5
    // (passing): 5 stays hidden under its collapsed parent.
    AddElement(
        "A",
        {GroupDef{
             {0, 1, true, {false}}, {1, 1}, {0, 2, true, {false, false}}, {0, 0, false}, {4, 1}},
         GroupDef{}, GroupDef{}});
    Build(3);
    const TRiskType& group = gElements[0]->riskTypes[0];
    auto flags = [&](int32_t c) { return group.categories[c - 1]->displayFlags; };
    EXPECT_EQ(columnKinds(0), "1 2 3 3 41 3 99");
    // A shown category with something shown below it keeps its expand box (empty bit clear),
    // also a collapsed one whose passing content is hidden.
    EXPECT_EQ(flags(1), kCategoryHasRow);
    EXPECT_EQ(flags(2), kCategoryHasRow | kCategoryLastShownChild);
    EXPECT_EQ(flags(3), kCategoryNoShownItems);
    EXPECT_EQ(flags(4), kCategoryHasRow | kCategoryLastShownChild);
    EXPECT_EQ(flags(5), 0); // hidden under its collapsed parent, though its item passes

    // Shown with the setting on: every category, the empty bit only where no child exists.
    displayEmptyCategories = true;
    Build(3);
    EXPECT_EQ(columnKinds(0), "1 2 3 3 41 3 3 99");
    EXPECT_EQ(flags(1) & kCategoryNoShownItems, 0);
    EXPECT_NE(flags(3) & kCategoryNoShownItems, 0);
    EXPECT_EQ(flags(5) & kCategoryHasRow, 0);
}

TEST_F(DisplayRowsTest, ShowAllIgnoresCollapsedStatesAndBuildsOneElement) {
    AddElement("A", {GroupDef{{0, 1}}, GroupDef{}, GroupDef{}});
    AddElement("B", {GroupDef{{0, 1, false}, {1, 1}}, GroupDef{}, GroupDef{}});
    gElements[1]->expanded = 0;
    gElements[1]->riskTypes[0].expanded = 0;
    numDisplayColumns = 3;
    TDisplayData report;
    applyDisplaySettings(report);
    BuildDisplayRows(2, true, report);
    std::string kinds;
    for (int32_t row = 0; row < report.rowCount; ++row) {
        kinds += std::to_string(report.rows[static_cast<size_t>(row)].cells[0].kind) + " ";
    }
    EXPECT_EQ(kinds, "1 2 3 41 3 41 99 ");
    EXPECT_EQ(report.rows[0].elementIndex, 1);

    // Numbers outside the list build nothing, not even an end row.
    BuildDisplayRows(3, false, report);
    EXPECT_EQ(report.rowCount, 0);
    BuildDisplayRows(0, false, report);
    EXPECT_EQ(report.rowCount, 0);
}

TEST_F(DisplayRowsTest, NoElementGivesNoRows) {
    Build(3);
    EXPECT_EQ(gDisplayData.rowCount, 0);
    EXPECT_TRUE(gDisplayData.bannerText.empty());
    EXPECT_EQ(totalElementRows(), 0);
    EXPECT_TRUE(displayRowHeights(gDisplayData, 18).empty());
}

TEST_F(DisplayRowsTest, ColumnWithoutGroupsKeepsOnlyTheDetailsCell) {
    AddElement("A", {GroupDef{{0, 1}}, GroupDef{{0, 1}}, GroupDef{{0, 1}}});
    Build(3, {128, 0, 32});
    EXPECT_EQ(columnKinds(1), "12 0 0 0 99");
    EXPECT_EQ(columnKinds(2), "1 2 3 43 99");
    EXPECT_TRUE(isSelectableCell(gDisplayData, 0, 1));
    EXPECT_FALSE(isSelectableCell(gDisplayData, 1, 1));
    EXPECT_FALSE(isSelectableCell(gDisplayData, 4, 0));
    EXPECT_FALSE(isSelectableCell(gDisplayData, 5, 0));
}

namespace {

void classify(TElement& element, const std::string& marks, const std::string& levels,
              std::vector<int32_t> codes) {
    element.flags |= kElementFlagClassified;
    element.secClassInfo.markerTexts = marks;
    element.secClassInfo.definitionTexts = levels;
    element.secClassInfo.definitionCount = static_cast<int32_t>(codes.size());
    element.secClassInfo.definitionCodes = std::move(codes);
}

} // namespace

TEST_F(DisplayRowsTest, ClassificationBannerFollowsTheHighestMarkingShown) {
    classifiedProcessing = true;
    TElement& plain = AddElement("Plain", {GroupDef{{0, 1}}, GroupDef{}, GroupDef{}});
    TElement& secret = AddElement("Secret", {GroupDef{{0, 2}}, GroupDef{{0, 1}}, GroupDef{}});
    classify(secret, "(U)\r\n(S)\r\n(C)", "UNCLASSIFIED\r\nSecret\r\nConfidential",
             {MarkCode('U'), MarkCode('S'), MarkCode('C')});
    secret.riskTypes[0].items[0]->classified = MarkCode('C');
    secret.riskTypes[1].items[0]->classified = MarkCode('S');

    Build(3);
    EXPECT_EQ(plain.classBanner, "UNCLASSIFIED");
    EXPECT_EQ(secret.highestClass, 2);
    EXPECT_EQ(secret.classState, 2);
    EXPECT_EQ(secret.classBanner, "SECRET");
    EXPECT_EQ(gDisplayData.classState, kClassAbove);
    EXPECT_EQ(gDisplayData.highestMark, 2);
    EXPECT_EQ(gDisplayData.bannerText, "SECRET");

    // The product risks in no column do not count: the confidential template is highest.
    Build(3, {128, 0, 32});
    EXPECT_EQ(gDisplayData.bannerText, "CONFIDENTIAL");

    // An item that does not pass the main filter does not count either.
    ClearBit(secret.riskTypes[0].filterBits[fmPrimary], 0);
    Build(3, {128, 0, 32});
    EXPECT_EQ(secret.classState, 1);
    EXPECT_EQ(gDisplayData.classState, kClassUnclassified);
    EXPECT_EQ(gDisplayData.bannerText, "UNCLASSIFIED");

    // Another classified element with other definitions: no highest level.
    TElement& other = AddElement("Other", {GroupDef{}, GroupDef{}, GroupDef{}});
    classify(other, "(U)\r\n(TS)", "UNCLASSIFIED\r\nTop Secret", {MarkCode('U'), MarkCode('T')});
    Build(3);
    EXPECT_EQ(gDisplayData.classState, kClassUndetermined);
    EXPECT_EQ(gDisplayData.bannerText, kUndeterminedBanner);

    classifiedProcessing = false;
    Build(3);
    EXPECT_EQ(plain.classBanner, "");
}

TEST_F(DisplayRowsTest, CyclicCategoryLinksEndTheWalk) {
    TElement& e = AddElement("A", {GroupDef{{0, 1}, {1, 1}}, GroupDef{}, GroupDef{}});
    TRiskType& group = e.riskTypes[0];
    group.categories[1]->children.push_back(1); // 2 claims 1 as its child
    group.categories[0]->parentIndex = 2;       // and 1 claims 2 as its parent
    group.categories[0]->nextIndex = 1;         // 1 is its own next sibling
    Build(3);
    EXPECT_EQ(columnKinds(0), "1 2 3 41 3 41 99");
}

TEST(GridRowCountTest, RemembersTheCellAndKeepsItInsideTheRows) {
    TDisplayData display;
    TPlainGridControl grid(display);
    grid.SetRowCount(50);
    grid.setColCount(3);
    grid.Select(40, 2);
    SetGridRowCount(grid, 30, 2);
    EXPECT_EQ(grid.RowCount(), 30);
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.Row(), 28); // the row before the end row
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_TRUE(grid.Enabled());

    SetGridRowCount(grid, 1, 3);
    EXPECT_EQ(grid.Row(), 0);
    grid.SetRowHeights({18, 4});
    SetGridRowCount(grid, 0, 3);
    EXPECT_EQ(grid.ColCount(), 0);
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_TRUE(grid.rowHeights().empty());
}

TEST_F(DisplayRowsTest, UpArrowReachesTheNearestSelectableCellAbove) {
    AddElement("A", {GroupDef{{0, 1}}, GroupDef{{0, 1}}, GroupDef{}});
    Build(1, {192, 0, 0});
    ASSERT_EQ(columnKinds(0), "1 12 2 3 41 30 2 3 42 99");
    EXPECT_EQ(rowAboveForUpArrow(gDisplayData, 6, 0), 4); // over the spacer
    EXPECT_EQ(rowAboveForUpArrow(gDisplayData, 99, 0), 7);
    EXPECT_EQ(rowAboveForUpArrow(gDisplayData, 0, 0), -1);

    TPlainGridControl grid(gDisplayData);
    SetGridRowCount(grid, gDisplayData.rowCount, 1);
    grid.Select(5, 0);
    EXPECT_FALSE(grid.canSelectCell(5, 0));
    grid.pressUpArrow();
    EXPECT_EQ(grid.Row(), 4);
}
