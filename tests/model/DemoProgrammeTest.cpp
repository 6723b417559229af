/*
 * Builds the demo element for a fixed day and checks that it is consistent, varied and believable.
 * The first test verifies its links and contents, then encodes it to a file image and reads that
 * into a second element to compare. The second test walks through the actions of the risks and
 * compares their expected ratings with the current ones.
 */
#include "model/DemoProgramme.h"

#include <gtest/gtest.h>

#include <map>

#include "model/ElementFile.h"
#include "model/UteqDates.h"
#include "platform/Clock.h"

using namespace korva;

TEST(DemoProgrammeTest, IsASoundElementWithEveryKindOfLevelAndReadsBack) {
    // The clock and the date passed in name the same day, so the stamp 20240515 is predictable
    // whichever of them supplies it.
    platform::setTimeSource([] { return platform::LocalDateTime{2024, 5, 15, 9, 0, 0, 0}; });
    const int32_t today = EncodeJulian(2024, 5, 15);
    auto demo = makeDemoProgrammeElement(today);
    EXPECT_EQ(checkElementLinks(*demo), "");
    EXPECT_EQ(demo->name, kDemoProgrammeName);
    EXPECT_EQ(demo->demo, "<D> 20240515");
    EXPECT_EQ(demo->personnelCount, 6);
    EXPECT_EQ(demo->milestoneCount, 6);
    std::map<char, int32_t> levels;
    // Collects the levels group by group, separated by blanks, so a failed check below shows how
    // they were spread.
    std::string all;
    for (const TRiskType& group : demo->riskTypes) {
        EXPECT_GT(group.itemCount, 0);
        for (int32_t i = 0; i < group.itemCount; ++i) {
            ++levels[group.items[i]->level];
            all += group.items[i]->level;
        }
        all += ' ';
    }
    // Indexing the map creates a missing level with count 0, so an absent level fails the
    // comparison instead of throwing.
    EXPECT_GT(levels['H'], 0) << all;
    EXPECT_GT(levels['M'], 0) << all;
    EXPECT_GT(levels['L'], 0) << all;
    EXPECT_GT(levels['T'], 0) << all;

    std::string image;
    ASSERT_EQ(encodeElementFile(*demo, image).result, 0);
    TElement back;
    const TElementFileReport report = readElementImage(back, image);
    ASSERT_EQ(report.result, 0) << report.error;
    EXPECT_EQ(back.name, demo->name);
    EXPECT_EQ(back.riskTypes[0].questionCount, demo->riskTypes[0].questionCount);
    EXPECT_EQ(back.riskTypes[1].items[0]->name, demo->riskTypes[1].items[0]->name);
}

TEST(DemoProgrammeTest, EveryActionExpectsTheRiskBetterOrEqualAfterwards) {
    // 1 is the best rating of every scale and 5 the worst: the demo must not teach that an
    // action makes a risk worse.
    auto demo = makeDemoProgrammeElement(EncodeJulian(2024, 5, 15));
    int32_t checked = 0;
    bool someBetter = false;
    // Group 0 is left out because it holds templates, and the unchecked cast below is valid only
    // for items that really are TProdRisk.
    for (int g = 1; g < 3; ++g) {
        const TRiskType& group = demo->riskTypes[g];
        for (int32_t i = 0; i < group.itemCount; ++i) {
            const auto& item = static_cast<const TProdRisk&>(*group.items[i]);
            for (uint16_t a = 0; a < item.actions.count; ++a) {
                const TActionItem& action = *item.actions.items[a];
                SCOPED_TRACE(std::string(item.name.view()) + " / " +
                             std::string(action.text.view()));
                // Going from 3 to 2, or staying at 3, passes; going from 3 to 4 fails.
                EXPECT_LE(action.probability, item.probability);
                EXPECT_LE(action.perfImpact, item.perfImpact);
                EXPECT_LE(action.safeImpact, item.safeImpact);
                EXPECT_LE(action.costImpact, item.costImpact);
                EXPECT_LE(action.schdImpact, item.schdImpact);
                someBetter = someBetter || action.probability < item.probability;
                ++checked;
            }
        }
    }
    // Without this, a demo with no actions would pass, as the loops would compare nothing.
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(someBetter);
}
