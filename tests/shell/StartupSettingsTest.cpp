/*
 * Checks the reading of the start-up settings from the command line, the ini file, the registry
 * and files in the program folder, and which source wins when several give a value. Results arrive
 * both in the returned StartupSettings and in process-wide globals, so the fixtures redirect the
 * program folder and restore part of that state afterwards. The first fixture serves plain reads.
 * The second adds a scripted user interface, which supplies queued answers and records each
 * question, to follow the start-up order with its checks for archives, screen and printer.
 */
#include "shell/StartupSettings.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "platform/WarningFlags.h"
#include "reporting/ReportOptions.h"
#include "shell/CommandLine.h"
#include "shell/SingleInstance.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

// Gives each test its own program folder, where ini, filter and text files are looked for, and
// puts back the process state that a read may change.
class StartupSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testenv::makeScratchFolder();
        platform::setProgramFolderForTests(folder_);
        // DIR= changes the current folder of the whole process, so the old one is kept for
        // TearDown.
        cwd_ = std::filesystem::current_path();
    }
    void TearDown() override {
        std::filesystem::current_path(cwd_);
        platform::setProgramFolderForTests("");
        gTestMode = false;
        setApplicationTitle("KORVA 4");
    }
    std::string folder_;
    std::filesystem::path cwd_;
};

} // namespace

TEST(VersionLabel, MarksFollowTheSettingsAndTheProgramName) {
    // Neither mark appears with the flag off and the plain program name; with the flag on and
    // korvax.bin both do.
    EXPECT_EQ(versionLabelText(false, "/opt/korva/korva4"), "v4.2.9 ");
    EXPECT_EQ(versionLabelText(true, "/opt/korva/korvax.bin"), "v4.2.9  (DV3) (x) ");
}

TEST_F(StartupSettingsTest, ProgramIdentifierNamesRegistryKeyAndIniFile) {
    // PROGID=ACME selects ACME.ini here and the ACME branch of the registry below, so a read that
    // ignored the identifier would find none of these values.
    std::ofstream(folder_ + "/ACME.ini") << "[Labels]\nProgramCaption=ACME Risk\n"
                                            "[Settings]\naddlFilterCount=1\n";
    auto& registry = platform::registry();
    const std::string key = "\\Software\\NORVEX\\ACME\\Version 4";
    registry.writeString(platform::Hive::CurrentUser, key, "suppressedWarnings", "*-*");
    registry.writeString(platform::Hive::CurrentUser, key, "MRU5", "/data/newest.K4e");
    registry.writeString(platform::Hive::CurrentUser, key, "defAddlFilterStr0", "KFSv3`");

    TRegVariables regVar, regVar2;
    const auto settings =
        readStartupSettings({"PROGID=ACME", "RDRPTPRINTUDFS=101", "/TESTAIDS", "/NOSAVING"}, regVar,
                            regVar2, "/opt/korva4");
    EXPECT_EQ(settings.programId, "ACME");
    EXPECT_EQ(ProgramCaption, "ACME Risk");
    // The caption from the ini file also becomes the application title, which TearDown has to set
    // back.
    EXPECT_EQ(ApplicationTitle(), "ACME Risk");
    // Each character of the stored "*-*" sets one flag, a star meaning silenced: flags 0 and 2 are
    // on, flag 1 is off.
    EXPECT_TRUE(gWarningFlags[0]);
    EXPECT_FALSE(gWarningFlags[1]);
    EXPECT_TRUE(gWarningFlags[2]);
    // The three stored characters are filled up to the full length of 19, so that later code can
    // index any warning.
    EXPECT_EQ(suppressedWarnings.size(), 19u);
    // Registry names count from 1 and the array from 0, so MRU5 lands in slot 4, the one $LAST
    // looks at first.
    EXPECT_EQ(settings.recentFiles[4], "/data/newest.K4e");
    // The number of additional filter strings comes from addlFilterCount in the ini file, not from
    // what the registry holds.
    ASSERT_EQ(defAddlFilterStr.size(), 1u);
    EXPECT_EQ(defAddlFilterStr[0], "KFSv3`");
    // The option gives only "101"; the remaining places are filled with 1, giving "101111".
    // PrintUDSs, for which no option was given, is all ones.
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
        readStartupSettings({"DIR=" + work, "FILTER=night"}, regVar, regVar2, "/opt/korva4");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(work));
    EXPECT_EQ(settings.openDialogFolder, work);
    // The filter is found in the program folder although DIR= has already moved the current folder
    // elsewhere, and "night" matches NIGHT.KFF.
    EXPECT_EQ(settings.filterFile, folder_ + "/NIGHT.KFF");
    EXPECT_TRUE(settings.saveSettings);

    TRegVariables again, again2;
    settings = readStartupSettings({"FILTER=missing"}, again, again2, "/opt/korva4");
    // The fallback path is returned without a check that it exists: this test never writes
    // default.kff.
    EXPECT_EQ(settings.filterFile, folder_ + "/default.kff");
}

TEST_F(StartupSettingsTest, FilterWithAFolderFoldsOnlyTheFileNamesCase) {
    const std::string parent = testenv::makeScratchFolder();
    const std::string filters = parent + "/My Filters";
    std::filesystem::create_directory(filters);
    std::ofstream(filters + "/Night.kff") << "x";
    std::ofstream(folder_ + "/DAY.KFF") << "x";
    const std::string fallback = folder_ + "/default.kff";
    struct Case {
        std::string value;
        std::string file;
    };
    // The extension may be left out, a backslash separates folders like a slash, and the answer
    // carries the spelling found on disk: "night" gives "Night.kff". A value without a folder is
    // looked for in the program folder.
    const Case cases[] = {
        {filters + "/Night.kff", filters + "/Night.kff"},
        {filters + "/night", filters + "/Night.kff"},
        {filters + "/NIGHT.KFF", filters + "/Night.kff"},
        {filters + "\\night", filters + "/Night.kff"},
        {parent + "/MY FILTERS/night", fallback}, // a folder's case counts
        {"day", folder_ + "/DAY.KFF"},
        {"Day.kff", folder_ + "/DAY.KFF"},
        {filters + "/missing", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TRegVariables regVar, regVar2;
        const auto settings =
            readStartupSettings({"FILTER=" + c.value}, regVar, regVar2, "/opt/korva4");
        EXPECT_EQ(settings.filterFile, c.file);
    }
}

// ---- The whole start-up order ----

namespace {

// Adds the scripted user interface and short helpers for reads that may ask questions.
class StartupOrderTest : public StartupSettingsTest {
protected:
    void SetUp() override {
        StartupSettingsTest::SetUp();
        // The base fixture is set up first and torn down last. The earlier interface must be put
        // back in TearDown, because ui_ dies with the fixture and the global pointer would
        // otherwise dangle.
        previousUi_ = platform::setUi(&ui_);
    }
    void TearDown() override {
        platform::setUi(previousUi_);
        StartupSettingsTest::TearDown();
    }
    // Runs one complete read with fresh registry variables. Tests fill in only the check they are
    // about and leave the others at their defaults.
    StartupSettings Read(const std::vector<std::string>& arguments,
                         const StartupChecks& checks = {}) {
        TRegVariables regVar, regVar2;
        return readStartupSettings(arguments, regVar, regVar2, "/opt/korva4", checks);
    }
    void writeProgramFile(const std::string& name, const std::string& text) {
        // Binary mode keeps the \r\n line ends of the test texts exactly as written.
        std::ofstream(folder_ + "/" + name, std::ios::binary) << text;
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& call : ui_.calls()) texts.push_back(call.text);
        return texts;
    }
    // Writes under the key that is read when no PROGID is given; a test with another identifier
    // would not see these values.
    static void Store(const std::string& name, const std::string& value) {
        platform::registry().writeString(platform::Hive::CurrentUser,
                                         "\\Software\\NORVEX\\KORVA\\Version 4", name, value);
    }

    platform::ScriptedUi ui_;
    platform::UiServices* previousUi_ = nullptr;
};

} // namespace

TEST_F(StartupOrderTest, ReportOptionsComeFromDefaultsTheIniFileAndStoredStrings) {
    writeProgramFile("korva4.ini", "[RiskMatrixReport]\nTitle=From INI\nFontSize=16\n"
                                   "[DetailedReport]\nTitle=Detailed INI\nImpactType=cost\n");
    TReportOpts stored = defaultReportOpts(rkRiskMatrix);
    stored.title = "Stored";
    Store("defQuadOpts", SerializeReportOpts(stored));
    // Dirties a global option that neither the ini file nor the registry sets, to show that each
    // read starts again from the defaults.
    reportOptions(rkOverview).title = "left over";

    Read({});
    EXPECT_EQ(reportOptions(rkRiskMatrix).title, "Stored");     // the stored string wins
    // The layers merge field by field: the stored string replaces the title, while the size set by
    // FontSize=16 in the ini file stays, as index 9.
    EXPECT_EQ(reportOptions(rkRiskMatrix).fontSizeIndex, 9);    // not in the stored string
    EXPECT_EQ(reportOptions(rkDetailed).title, "Detailed INI"); // no stored string
    // The ini file names the impact type in words; "cost" is held as 3.
    EXPECT_EQ(reportOptions(rkDetailed).impactType, 3);
    EXPECT_EQ(reportOptions(rkOverview).title, ""); // compiled-in
    EXPECT_EQ(reportOptions(rkOverview).fontName, "Arial");
}

TEST_F(StartupOrderTest, InitialFolderFromTheIniFileWinsOverTheRegistry) {
    Store("initialPath", "/from/registry");
    Read({});
    EXPECT_EQ(initialPath, "/from/registry");
    // Backslashes in the ini value become slashes, so \from\ini is expected as /from/ini, and the
    // open dialog starts there too.
    writeProgramFile("korva4.ini", "[Settings]\nInitialDir=\\from\\ini\n");
    const auto settings = Read({});
    EXPECT_EQ(initialPath, "/from/ini");
    EXPECT_EQ(settings.openDialogFolder, "/from/ini");
}

TEST_F(StartupOrderTest, ArchivesAreUnpackedBeforeTheIniFileIsRead) {
    StartupChecks checks;
    // The ini file exists only once this callback has run, so the name below can be read only if
    // unpacking comes first.
    checks.unpackDataArchives = [&] {
        writeProgramFile("korva4.ini", "[Labels]\nProgramName=Unpacked\n");
    };
    Read({}, checks);
    EXPECT_EQ(ProgramName, "Unpacked");
}

TEST_F(StartupOrderTest, SmallScreenAsksAndARefusalStopsReading) {
    writeProgramFile("korva4.ini", "[Labels]\nProgramName=Read\n");
    StartupChecks checks;
    checks.screenSize = [](int32_t& w, int32_t& h) { w = 640, h = 480; };
    ui_.queueAnswer(platform::idNo);
    auto settings = Read({}, checks);
    EXPECT_TRUE(settings.refused);
    // The ini file says "Read", so the built-in name shows that the refusal ended the read before
    // that file was used.
    EXPECT_EQ(ProgramName, "KORVA v4");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].substr(0, 51), "The minimum screen size necessary for using KORVA 4");

    ui_.queueAnswer(platform::idYes);
    settings = Read({}, checks);
    EXPECT_FALSE(settings.refused);
    EXPECT_EQ(ProgramName, "Read");

    // At 800 by 600 no question is asked. The recorded questions are cleared first, as Messages
    // would otherwise still return the earlier ones.
    checks.screenSize = [](int32_t& w, int32_t& h) { w = 800, h = 600; };
    ui_.clear();
    Read({}, checks);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(StartupOrderTest, NoPrinterWarnsUnlessSilenced) {
    StartupChecks checks;
    checks.hasPrinter = [] { return false; };
    // Ignore, and always ignore.
    ui_.queueAnswer(platform::idIgnore);
    ui_.queueAnswer(platform::idYes);
    auto settings = Read({}, checks);
    EXPECT_FALSE(settings.printingAvailable);
    EXPECT_FALSE(settings.abort);
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_TRUE(gWarningFlags[5]);
    EXPECT_EQ(suppressedWarnings[5], '*');

    // Silenced in the stored settings: no question.
    ui_.clear();
    // The star is the sixth character and so belongs to warning 5. Silencing removes the question
    // only; printing is still reported as unavailable.
    Store("suppressedWarnings", "-----*");
    settings = Read({}, checks);
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(settings.printingAvailable);

    // Clearing the stored string makes the question come back, so that the Abort answer has
    // something to answer.
    Store("suppressedWarnings", "");
    ui_.queueAnswer(platform::idAbort);
    EXPECT_TRUE(Read({}, checks).abort);
}

TEST_F(StartupOrderTest, RiskLevelsReplaceTheMatrixOnlyWhenComplete) {
    struct Case {
        const char* matrix3;
        const char* word; // nullptr: accepted
    };
    // Commas and blanks both separate numbers. Four numbers are too few for a row, and 300 does
    // not fit the uint8_t cells, which end at 255.
    const Case cases[] = {
        {"1,2,3,4,5", nullptr},
        {"1 2 3 4", "incorrect."},
        {"1 2 3 4 300", "incorrect."},
        {"X", "incomplete."},
    };
    for (const auto& c : cases) {
        ui_.clear();
        // The matrix is a global: without this reset, the accepted first case would still be in
        // place when the later ones compare with the default.
        gRiskLevelMatrix = kDefaultRiskLevelMatrix;
        writeProgramFile("korva4.ini", std::string("[RiskLevels]\nmatrix1=5 5 5 5 5\n"
                                                   "matrix2=4 4 4 4 4\nmatrix3=") +
                                           c.matrix3 + "\nmatrix4=2 2 2 2 2\nmatrix5=1 1 1 1 1\n");
        Read({});
        if (!c.word) {
            EXPECT_TRUE(Messages().empty());
            EXPECT_EQ(gRiskLevelMatrix[2], (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
            EXPECT_EQ(gRiskLevelMatrix[0][0], 5);
        } else {
            // One bad row rejects the whole matrix, including the four rows that were good.
            EXPECT_EQ(gRiskLevelMatrix, kDefaultRiskLevelMatrix) << c.matrix3;
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_NE(Messages()[0].find(std::string("KORVA4.ini is ") + c.word),
                      std::string::npos);
        }
    }
}

TEST_F(StartupOrderTest, ProgramFolderTextsAndLayouts) {
    // The blank first line is dropped and the names are sorted; the milestone text, by contrast,
    // is kept unchanged with its line ends.
    writeProgramFile("FIELDS.TXT", "\r\nbeta\r\nAlpha\r\ngamma\r\n");
    writeProgramFile("milestones.txt", "0:\r\nStart\r\n");
    writeProgramFile("helpgrfs.lst", "x");
    writeProgramFile("summary.rml", "\r\n#HTML: Risk summary\r\nbody\r\n");
    // A layout with a heading but no body is left out of the list. Once summary.rml is gone, this
    // file alone does not make the detailed report available.
    writeProgramFile("empty.rml", "#QMKRTF: Nothing follows");
    auto settings = Read({});
    EXPECT_EQ(gFieldNames, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(gMilestoneText, "0:\r\nStart\r\n");
    EXPECT_TRUE(settings.helpGraphicsAvailable);
    EXPECT_TRUE(settings.detailedReportAvailable);
    // An entry joins the title from the heading, the kind of layout and the file name.
    EXPECT_EQ(DetailedLayoutList(), std::vector<std::string>{"Risk summary#HTML:summary.rml"});
    EXPECT_TRUE(Messages().empty()); // no warning about layouts either way

    std::filesystem::remove(folder_ + "/summary.rml");
    std::filesystem::remove(folder_ + "/helpgrfs.lst");
    settings = Read({});
    EXPECT_FALSE(settings.detailedReportAvailable);
    EXPECT_FALSE(settings.helpGraphicsAvailable);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(StartupOrderTest, OutsideProgramsAndFilters) {
    EXPECT_EQ(outsideProgramPath("/no/such/file", "/nor/this"), "");
    const std::string reader = folder_ + "/veltrum";
    writeProgramFile("veltrum", "#!");
    // The first path that exists wins and the second is the fallback. Being there is enough: this
    // file is not marked executable.
    EXPECT_EQ(outsideProgramPath("", reader), reader);
    EXPECT_EQ(outsideProgramPath(reader, "/x"), reader);

    // Additional filters start from their default state; the stored one wins.
    writeProgramFile("korva4.ini", "[Settings]\naddlFilterCount=2\n");
    Store("defAddlFilterStr1", "KFSv3`[1]`HIDE`");
    Read({});
    ASSERT_EQ(gAdditionalFilterStates.size(), 2u);
    // A count of 2 makes states 0 and 1. Only number 1 has a stored string, so number 0 keeps its
    // default, compared here by its first 14 characters.
    EXPECT_EQ(gAdditionalFilterStates[0].substr(0, 14), "KFSv3`[0]`POR`");
    EXPECT_EQ(gAdditionalFilterStates[1], "KFSv3`[1]`HIDE`");

    // Stored start filters replace the display's start filters.
    Store("defaultFilterStr", "KFSv3`[1]`HIDE`");
    Read({});
    // The named filter file does not exist, so the state can come only from the stored string,
    // which the Read before has to load.
    applyStartFilters(folder_ + "/none.kff");
    EXPECT_EQ(gFilterState, "KFSv3`[1]`HIDE`");
}
