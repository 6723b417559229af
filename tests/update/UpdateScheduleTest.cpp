/*
 * Checks the paths and registry key derived from the program's path, and the rule that decides
 * whether an update check is due. The due test reads its settings from the registry into a shared
 * schedule, which SetUp resets so that no values carry over from an earlier test.
 */
#include "update/UpdateSchedule.h"

#include "model/ModelState.h"
#include "model/UteqDates.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korva {
namespace {

using platform::Hive;
using platform::NativePath;

class UpdateScheduleTest : public ::testing::Test {
protected:
    void SetUp() override { resetUpdateSchedule(); }
};

TEST_F(UpdateScheduleTest, DescriptionFileSitsBesideTheProgram) {
    EXPECT_EQ(updateInfoFilePath(NativePath("/opt/k/korva4")), "/opt/k/korva4_files.inf");
    EXPECT_EQ(updateInfoFilePath(NativePath("/opt/k/Korva4.exe")), "/opt/k/Korva4_files.inf");
    EXPECT_EQ(updateProgramName(NativePath("/opt/k/korva4")), "korva4");
    EXPECT_EQ(updateScheduleKey(NativePath("/opt/k/Korva4.exe")),
              "\\Software\\NORVEX\\AutoUpdate\\Korva4");

    const std::string folder = testenv::makeScratchFolder();
    EXPECT_FALSE(UpdateInfoFileExists(NativePath(folder + "/korva4")));
    // The content is no real description file, because the answer depends on the file being there
    // and not on what it holds.
    std::ofstream(folder + "/korva4_files.inf") << "[x]";
    EXPECT_TRUE(UpdateInfoFileExists(NativePath(folder + "/korva4")));
}

TEST_F(UpdateScheduleTest, CheckIsDueAfterTheDaysInBetween) {
    const NativePath program("/opt/k/korva4");
    const std::string key = updateScheduleKey(program);
    auto& reg = platform::registry();
    // Nothing stored: last check at day 0, so a check is due.
    EXPECT_TRUE(IsUpdateCheckDue(program));

    const int32_t today = TodayJulian();
    struct Case {
        uint32_t check;
        int32_t last;
        int32_t days;
        bool due;
    };
    // The first two rows sit on either side of the limit: today - 30 + 30 is today, so the check
    // is due, while today - 29 + 30 is tomorrow. In the third, a check value of 0 wins over 100
    // days gone by.
    const Case cases[] = {
        {1, today - 30, 30, true},
        {1, today - 29, 30, false},
        {0, today - 100, 30, false},
        {1, today, 0, true},
    };
    for (const auto& c : cases) {
        reg.writeDword(Hive::CurrentUser, key, "checkUpdates", c.check);
        reg.writeDword(Hive::CurrentUser, key, "lastUpdate", static_cast<uint32_t>(c.last));
        reg.writeDword(Hive::CurrentUser, key, "daysInBetween", static_cast<uint32_t>(c.days));
        EXPECT_EQ(IsUpdateCheckDue(program), c.due) << c.last << " " << c.days;
    }
    // The last row stored 0 days, so the shared schedule must hold that and not the 30 of the rows
    // before.
    EXPECT_EQ(gUpdateSchedule.daysInBetween, 0);
}

} // namespace
} // namespace korva
