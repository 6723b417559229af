#include "shell/StartupSettings.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "shell/CommandLine.h"
#include "shell/SingleInstance.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

class StartupSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testenv::makeScratchFolder();
        platform::setProgramFolderForTests(folder_);
        cwd_ = std::filesystem::current_path();
    }
    void TearDown() override {
        std::filesystem::current_path(cwd_);
        platform::setProgramFolderForTests("");
        gTestMode = false;
        SetApplicationTitle("KORVA 4");
    }
    std::string folder_;
    std::filesystem::path cwd_;
};

} // namespace

TEST(VersionLabel, MarksFollowTheSettingsAndTheProgramName) {
    EXPECT_EQ(VersionLabelText(false, "/opt/korva/korva4"), "v4.2.9 ");
    EXPECT_EQ(VersionLabelText(true, "/opt/korva/korvax.bin"), "v4.2.9  (DV3) (x) ");
}

TEST_F(StartupSettingsTest, ProgramIdentifierNamesRegistryKeyAndIniFile) {
    std::ofstream(folder_ + "/ACME.ini") << "[Labels]\nProgramCaption=ACME Risk\n"
                                            "[Settings]\naddlFilterCount=1\n";
    auto& registry = platform::registry();
    const std::string key = "\\Software\\NORVEX\\ACME\\Version 4";
    registry.writeString(platform::Hive::CurrentUser, key, "suppressedWarnings", "*-*");
    registry.writeString(platform::Hive::CurrentUser, key, "MRU5", "/data/newest.K4e");
    registry.writeString(platform::Hive::CurrentUser, key, "defAddlFilterStr0", "KFSv3`");

    TRegVariables regVar, regVar2;
    const auto settings =
        ReadStartupSettings({"PROGID=ACME", "RDRPTPRINTUDFS=101", "/TESTAIDS", "/NOSAVING"}, regVar,
                            regVar2, "/opt/korva4");
    EXPECT_EQ(settings.programId, "ACME");
    EXPECT_EQ(ProgramCaption, "ACME Risk");
    EXPECT_EQ(ApplicationTitle(), "ACME Risk");
    EXPECT_TRUE(gWarningFlags[0]);
    EXPECT_FALSE(gWarningFlags[1]);
    EXPECT_TRUE(gWarningFlags[2]);
    EXPECT_EQ(suppressedWarnings.size(), 19u);
    EXPECT_EQ(settings.recentFiles[4], "/data/newest.K4e");
    ASSERT_EQ(defAddlFilterStr.size(), 1u);
    EXPECT_EQ(defAddlFilterStr[0], "KFSv3`");
    EXPECT_EQ(PrintUDFs, "101111");
    EXPECT_EQ(PrintUDSs, "11111111");
    EXPECT_TRUE(gTestMode);
    EXPECT_FALSE(gAdminMode);
    EXPECT_FALSE(settings.saveSettings);
    EXPECT_EQ(regVar.Key(), key);
    EXPECT_EQ(regVar2.Key(), key);
}

TEST_F(StartupSettingsTest, DirOptionChangesFolderAndFilterFallsBackToDefault) {
    const std::string work = testenv::makeScratchFolder();
    std::ofstream(folder_ + "/NIGHT.KFF") << "x";
    TRegVariables regVar, regVar2;
    auto settings =
        ReadStartupSettings({"DIR=" + work, "FILTER=night"}, regVar, regVar2, "/opt/korva4");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(work));
    EXPECT_EQ(settings.openDialogFolder, work);
    EXPECT_EQ(settings.filterFile, folder_ + "/NIGHT.KFF");
    EXPECT_TRUE(settings.saveSettings);

    TRegVariables again, again2;
    settings = ReadStartupSettings({"FILTER=missing"}, again, again2, "/opt/korva4");
    EXPECT_EQ(settings.filterFile, folder_ + "/default.kff");
}
