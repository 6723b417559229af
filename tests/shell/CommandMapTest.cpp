#include "shell/CommandMap.h"

#include <gtest/gtest.h>

#include "model/Settings.h"
#include "registry/CommandRegistry.h"

using namespace korva;

TEST(CommandMapTest, ReportTagsDisableEverythingWithoutAPrinterAndTheDetailedReportWithoutLayout) {
    CommandMapState map;
    EXPECT_EQ(reportParentTag(map), 0);
    EXPECT_EQ(reportItemTag(map, rkSummary, kReportToPrinter), 41);
    EXPECT_EQ(reportItemTag(map, rkOverview, kReportToFile), 50);
    EXPECT_EQ(reportItemTag(map, rkDetailed, kReportToPrinter), 0);
    map.detailedReportAvailable = true;
    EXPECT_EQ(reportItemTag(map, rkDetailed, kReportToPrinter), 11);
    map.printerInstalled = false;
    EXPECT_EQ(reportParentTag(map), -1);
}

TEST(CommandMapTest, APrintButtonOpensTheDialogWithTheDestinationLastChosen) {
    CommandMapState map;
    EXPECT_EQ(reportButtonCommandId(map, rkRiskMatrix), command::kPrintMatrix);
    rememberButtonDestination(map, rkRiskMatrix, kReportToFile);
    EXPECT_EQ(map.buttonTags[rkRiskMatrix], 20);
    EXPECT_EQ(reportButtonCommandId(map, rkRiskMatrix), command::kExportMatrix);
    EXPECT_EQ(reportButtonCommandId(map, rkSummary), command::kPrintSummary);
    rememberButtonDestination(map, rkRiskMatrix, 7); // not a destination: kept
    EXPECT_EQ(map.buttonTags[rkRiskMatrix], 20);
    int32_t kind = 0, destination = 9;
    ASSERT_TRUE(reportCommandOf(command::kExportOverview, kind, destination));
    EXPECT_EQ(kind, rkOverview);
    EXPECT_EQ(destination, kReportToFile);
    EXPECT_FALSE(reportCommandOf(command::kOpen, kind, destination));
}
