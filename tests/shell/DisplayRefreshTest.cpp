#include "shell/DisplayRefresh.h"

#include <gtest/gtest.h>

#include "filtering/FilterApply.h"
#include "model/ElementFixtures.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqBits.h"
#include "shell/DisplayData.h"
#include "shell/Expansion.h"
#include "shell/RecomputeLevels.h"

using namespace korva;

namespace {

// An element read from a file has every item in its extract scope; one built in memory is
// given it here.
void PutEverythingInScope(TElement& element) {
    for (TRiskType& group : element.riskTypes) {
        for (int32_t i = 0; i < group.itemCount; ++i) {
            SetBit(group.filterBits[fmExtractScope], group.items[i]->position);
        }
        for (int32_t q = 0; q < group.questionCount; ++q) {
            SetBit(group.questionFilterBits[fmExtractScope], group.questions[q]->number);
        }
    }
}

class DisplayRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsToDefaults();
        ResetModelState();
        ResetFilterApplyState();
        InitDisplayModelState();
    }
    void TearDown() override {
        ResetModelState();
        ResetFilterApplyState();
        ResetDisplayData();
        ResetSettingsToDefaults();
    }
};

} // namespace

TEST_F(DisplayRefreshTest, StartFiltersShowEveryItemAndTheRowsFollowTheSettings) {
    EXPECT_EQ(gFilterState, kInitialFilterState);
    EXPECT_EQ(gHighlightFilterState, kInitialFilterState);
    TElementShape shape = DemoElementShape();
    shape.classified = false;
    auto element = MakeFixtureElement(shape);
    ExpandElement(*element, true);
    PutEverythingInScope(*element);
    TElement* e = AppendOpenElement(element);
    ASSERT_NE(e, nullptr);

    uint8_t warnings = 0;
    const int32_t total = RefreshDisplayModel(true, warnings);
    int32_t items = 0;
    for (int32_t row = 0; row < gDisplayData.rowCount; ++row) {
        for (const auto& cell : gDisplayData.rows[static_cast<size_t>(row)].cells) {
            if (cell.kind >= kCellTemplate && cell.kind <= kCellProblem) ++items;
        }
    }
    EXPECT_EQ(items,
              e->riskTypes[0].itemCount + e->riskTypes[1].itemCount + e->riskTypes[2].itemCount);
    EXPECT_EQ(total, e->rowCount);
    EXPECT_EQ(gDisplayData.rowCount, total + 1);
    // Every item passes both filters, so the roll-up counted all of them.
    int32_t counted = 0;
    for (int32_t value : e->levelCounts) counted += value;
    EXPECT_GT(counted, 0);

    // A refresh without recomputation takes changed settings; the levels stay.
    numDisplayColumns = 1;
    const int32_t oneColumn = RefreshDisplayModel(false, warnings);
    EXPECT_EQ(gDisplayData.numDisplayColumns, 1);
    EXPECT_GT(oneColumn, total);
}
