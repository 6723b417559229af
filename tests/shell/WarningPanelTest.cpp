/*
 * Checks how a set of warning bits becomes the panel's text, and for which bits the panel shows at
 * all.
 */
#include "shell/WarningPanel.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(WarningPanel, TextsJoinWithDashWhenAHigherBitFollows) {
    const std::string ranges = "  The risk ranges are not equal for all the open Elements  ";
    const std::string math =
        "  \"!!\" templates had internal math errors (automatically corrected)  ";
    const std::string changed = "  \"!\" indicates templates modified by software  ";
    EXPECT_EQ(warningPanelText(kWarnRiskRangesDiffer | kWarnMathErrors), ranges + "-" + math);
    EXPECT_EQ(warningPanelText(kWarnChangedByProgram), changed);
    // The begin date bit adds neither a text nor a dash, so the result equals that of the other
    // bit alone.
    EXPECT_EQ(warningPanelText(kWarnChangedByProgram | kWarnBeginDateCorrected), changed);
    EXPECT_EQ(warningPanelText(0), "");
}

TEST(WarningPanel, VisibleOnlyForBitsZeroToSix) {
    EXPECT_FALSE(warningPanelVisible(0));
    // A nonzero mask is not enough to show the panel.
    EXPECT_FALSE(warningPanelVisible(kWarnBeginDateCorrected));
    EXPECT_TRUE(warningPanelVisible(kWarnInvalidPersonnel));
}
