#include "shell/WarningPanel.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(WarningPanel, TextsJoinWithDashWhenAHigherBitFollows) {
    const std::string ranges = "  The risk ranges are not equal for all the open Elements  ";
    const std::string math =
        "  \"!!\" templates had internal math errors (automatically corrected)  ";
    const std::string changed = "  \"!\" indicates templates modified by software  ";
    EXPECT_EQ(WarningPanelText(kWarnRiskRangesDiffer | kWarnMathErrors), ranges + "-" + math);
    EXPECT_EQ(WarningPanelText(kWarnChangedByProgram), changed);
    EXPECT_EQ(WarningPanelText(kWarnChangedByProgram | kWarnBeginDateCorrected), changed);
    EXPECT_EQ(WarningPanelText(0), "");
}

TEST(WarningPanel, VisibleOnlyForBitsZeroToSix) {
    EXPECT_FALSE(WarningPanelVisible(0));
    EXPECT_FALSE(WarningPanelVisible(kWarnBeginDateCorrected));
    EXPECT_TRUE(WarningPanelVisible(kWarnInvalidPersonnel));
}
