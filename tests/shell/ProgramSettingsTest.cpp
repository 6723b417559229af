/*
 * Exercises how program settings are filled from the registry and from ini text. Per-user values
 * go through a TRegVariables store, which is given a key, has variables registered, and is then
 * loaded or saved in that order. Ini sections are parsed from strings and written straight into
 * global settings, which the tests then inspect. Because those globals outlive a single read, a
 * second read in the same test starts from what the first one left.
 */
#include "shell/ProgramSettings.h"

#include "model/Settings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "shell/CommandLine.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korva {
namespace {

using platform::Hive;

// Gives each test its own scratch folder as the program folder, so files looked up there are just
// those the test wrote.
class ProgramSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash matters: file names are appended to folder_ directly.
        folder_ = testenv::makeScratchFolder() + "/";
        platform::setProgramFolderForTests(folder_);
    }
    void TearDown() override { platform::setProgramFolderForTests(""); }

    void writeProgramFile(const std::string& name, const std::string& text) {
        // Binary mode keeps the \r\n line ends of the .reg text unchanged on every platform.
        std::ofstream(folder_ + name, std::ios::binary) << text;
    }

    static platform::IniFile Ini(std::string_view text) {
        platform::IniFile ini;
        ini.loadFromText(text);
        return ini;
    }

    std::string folder_;
};

TEST_F(ProgramSettingsTest, PerUserValuesAreStoredUnderTheirNamesAndTypes) {
    TRegVariables store("KORVA");
    // The key, not the name given to the constructor, decides where values are stored; the check
    // at the end proves that nothing went under KORVA.
    store.setKey(userSettingsKey("ACME"));
    registerUserSettings(store, {"ov", "de", "qu", "dr", "su"});
    store.Load();
    EXPECT_TRUE(store.Problems().empty());
    ASSERT_TRUE(store.Save());

    const std::string key = "\\Software\\NORVEX\\ACME\\Version 4";
    platform::Registry& reg = platform::registry();
    // The trailing space in "hiColor " is part of the stored name. Trimming it would make the
    // lookup miss the value.
    const std::pair<const char*, uint32_t> numbers[] = {
        {"orgColors", 1},          {"autoSaveInterval", 300}, {"expandSystems", 2},
        {"allowAutoDataEntry", 0}, {"activeImpactFactor", 1}, {"numDisplayColumns", 3},
        {"ColumnContent0", 128},   {"ColumnContent1", 64},    {"ColumnContent2", 32},
        {"lowColor", 0x0033C033},  {"medColor", 0x0000FFFF},  {"hiColor ", 0x000000FF},
        {"catColor", 0x00D0B8A0},  {"FCatColor", 0},          {"passiveSpellChecking", 1},
    };
    for (const auto& [name, value] : numbers) {
        EXPECT_EQ(reg.readDword(Hive::CurrentUser, key, name), value) << name;
    }
    const std::pair<const char*, const char*> texts[] = {
        {"mainDisplayFont", "Arial;Bold;8"},
        {"reportArrowStyle", "T"},
        {"suppressedWarnings", "-------------------"},
        {"defQuadOpts", "qu"},
        {"MRU5", ""},
    };
    for (const auto& [name, value] : texts) {
        EXPECT_EQ(reg.readString(Hive::CurrentUser, key, name), value) << name;
    }
    EXPECT_FALSE(reg.keyExists(Hive::CurrentUser, "\\Software\\NORVEX\\KORVA\\Version 4"));
}

TEST_F(ProgramSettingsTest, StoredPerUserValuesReplaceTheDefaults) {
    const std::string key = userSettingsKey("KORVA");
    platform::Registry& reg = platform::registry();
    ASSERT_TRUE(reg.writeDword(Hive::CurrentUser, key, "hiColor ", 0x00123456));
    ASSERT_TRUE(reg.writeDword(Hive::CurrentUser, key, "ColumnContent1", 0));
    ASSERT_TRUE(reg.writeString(Hive::CurrentUser, key, "MRU5", "/data/plan.k4e"));
    // 7 columns and impact factor 0 are both out of range. Loading keeps the defaults 3 and 1 and
    // records one problem for each, hence the two problems expected below.
    ASSERT_TRUE(reg.writeDword(Hive::CurrentUser, key, "numDisplayColumns", 7));
    ASSERT_TRUE(reg.writeDword(Hive::CurrentUser, key, "activeImpactFactor", 0));
    ASSERT_TRUE(reg.writeDword(Hive::CurrentUser, key, "Showtips", 0));

    // Must be set before registering, since the value held then serves as the default when the
    // store has no initialPath.
    initialPath = "/home/user";
    TRegVariables store("KORVA");
    store.setKey(key);
    registerUserSettings(store);
    store.Load();
    EXPECT_EQ(hiColor, 0x00123456);
    EXPECT_EQ(ColumnContent[1], 0);
    // Stored MRU names count from 1 and the array from 0, so MRU5 fills MRU[4].
    EXPECT_EQ(MRU[4], "/data/plan.k4e");
    EXPECT_FALSE(Showtips);
    EXPECT_EQ(initialPath, "/home/user") << "the folder at start is initialPath's default";
    // Values outside their stated range would index past the grid's columns or impact types.
    EXPECT_EQ(numDisplayColumns, 3);
    EXPECT_EQ(activeImpactFactor, 1);
    EXPECT_EQ(store.Problems().size(), 2u);
}

TEST_F(ProgramSettingsTest, AdditionalFilterStringsFollowTheIniCount) {
    // The count has to be read before the filter strings are registered, because it decides how
    // many variables there are: 3 gives defAddlFilterStr0 to defAddlFilterStr2.
    readSettingsSection(Ini("[Settings]\naddlFilterCount=3\n"));
    ASSERT_EQ(addlFilterCount, 3);
    const std::string key = userSettingsKey("KORVA");
    ASSERT_TRUE(platform::registry().writeString(Hive::CurrentUser, key, "defAddlFilterStr2", "x"));
    TRegVariables second("KORVA");
    second.setKey(key);
    registerAdditionalFilterSettings(second);
    second.Load();
    ASSERT_EQ(defAddlFilterStr.size(), 3u);
    EXPECT_EQ(second.Variables()[2].name, "defAddlFilterStr2");
    EXPECT_EQ(defAddlFilterStr[2], "x");
}

TEST_F(ProgramSettingsTest, MachineInitialPathDropsTheUserIdMarker) {
    writeProgramFile("HKEY_LOCAL_MACHINE.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                                               "[HKEY_LOCAL_MACHINE\\Software\\NORVEX\\ACME]\r\n"
                                               "\"initialPath\"=\"/srv/#USERIDrisks/#USERID\"\r\n");
    // Comes after the file is written, so that the registry is read afresh with the new content.
    platform::resetRegistryForTests();
    // Only the first marker is removed; the second stays in the path as ordinary text.
    EXPECT_EQ(readMachineInitialPath("ACME"), "/srv/risks/#USERID");
    EXPECT_EQ(readMachineInitialPath("KORVA"), std::nullopt);
}

TEST_F(ProgramSettingsTest, IniFileIsFoundInTheProgramFolderWhateverItsCase) {
    // With no file present the lower-case name is returned; once a file exists, its actual
    // spelling is used, which matters on case-sensitive file systems.
    EXPECT_EQ(iniFilePath("KORVA"), folder_ + "korva4.ini");
    writeProgramFile("KORVA4.INI", "");
    EXPECT_EQ(iniFilePath("KORVA"), folder_ + "KORVA4.INI");
}

TEST_F(ProgramSettingsTest, SettingsSectionReadsItsKeysAndRefusesBadNumbers) {
    std::vector<std::string> logged;
    readSettingsSection(Ini("[Settings]\n"
                            "InitialDir=C:\\Risks\n"
                            "addlFilterCount=-1\n"
                            "classifiedProcessing=1\n"
                            "sequentialProcessIds=0\n"
                            "sequentialRiskIds=no\n"
                            "firstQuestionNum=0\n"
                            "syncProblemIDs=2\n"
                            "pptUseMacros=1\n"
                            "printerCloseDelay=-5\n"),
                        [&](const std::string& line) { logged.push_back(line); });
    EXPECT_EQ(initialPath, "C:/Risks");
    // The negative count is not taken over and 2 remains; likewise the delay of -5 leaves 500.
    // Zero is a valid firstQuestionNum, and 2 counts as true for syncProblemIDs.
    EXPECT_EQ(addlFilterCount, 2);
    EXPECT_TRUE(classifiedProcessing);
    EXPECT_FALSE(sequentialProcessIds);
    EXPECT_TRUE(sequentialRiskIds) << "not a number: the value stays";
    EXPECT_EQ(firstQuestionNum, 0);
    EXPECT_TRUE(syncProblemIDs);
    EXPECT_EQ(pptUseMacros, 0) << "the macro files are missing";
    EXPECT_EQ(printerCloseDelay, 500);
    EXPECT_EQ(logged.size(), 2u);

    // All three files are present before the second read, which then accepts the value 1 refused
    // above. Their names mix upper and lower case.
    for (const char* file : {"korva4.ppa", "KORVA4.PPAM", "ModifySlides.txt"}) {
        writeProgramFile(file, "");
    }
    readSettingsSection(Ini("[Settings]\npptUseMacros=1\n"));
    EXPECT_EQ(pptUseMacros, 1);
}

TEST_F(ProgramSettingsTest, ReportSectionsAndRiskFiles) {
    // Both help keys end up in likelihoodHelp. When both are given, likelihoodHelp wins even
    // though probabilityHelp stands later in the text; the read further down shows probabilityHelp
    // taking effect alone.
    readInstallationSettings(Ini("[versionInfo]\nshowTestVersion=1\n"
                                 "[Reports]\n"
                                 "[RiskMatrixReport]\ndisplayIncludeCatIds=0\n"
                                 "[RiskDetailReport]\nPrintUDFs=101\nWaterfallFirst=1\n"
                                 "pageCaption=``riskid``\n"
                                 "[RiskFiles]\nlikelihoodHelp=l.html\nprobabilityHelp=p.html\n"));
    EXPECT_TRUE(showTestVersion);
    EXPECT_EQ(titleroot, "tmpl_report") << "a missing key keeps the value";
    EXPECT_FALSE(displayIncludeCatIds);
    // Kept as text, so each digit survives as its own character.
    EXPECT_EQ(PrintUDFs, "101");
    EXPECT_TRUE(WaterfallFirst);
    EXPECT_EQ(RiskDetailPageCaption, "``riskid``");
    EXPECT_EQ(RiskMatrixPageCaption, "``element``  [``riskgrp``]");
    EXPECT_EQ(likelihoodHelp, "l.html") << "likelihoodHelp is read last";
    EXPECT_EQ(impactHelp, "impact_help.html");

    readRiskFilesSection(Ini("[RiskFiles]\nprobabilityHelp=p.html\n"));
    EXPECT_EQ(likelihoodHelp, "p.html");
}

TEST_F(ProgramSettingsTest, MissingAbbreviationsFollowTheLabelsSectionsTexts) {
    // Once the section exists, an abbreviation without a key copies the full text: LowRiskAbrv
    // takes the new "Minor", while MedRiskAbrv takes the unchanged default "Medium Risk".
    readLabelsSection(Ini("[Labels]\nLowRiskText=Minor\nQuadReportName=&Quad\n"));
    EXPECT_EQ(LowRiskText, "Minor");
    EXPECT_EQ(LowRiskAbrv, "Minor");
    EXPECT_EQ(MedRiskAbrv, "Medium Risk");
    EXPECT_EQ(HighRiskAbrv, "High Risk");
    EXPECT_EQ(MaxRiskAbrv, "Max Risk");
    EXPECT_EQ(gReportNames[rkRiskMatrix], "&Quad");

    // Undoes the first read, which had already replaced MedRiskAbrv; without the reset the next
    // check would see "Medium Risk".
    resetSettingsToDefaults();
    readLabelsSection(Ini("[Settings]\n"));
    EXPECT_EQ(MedRiskAbrv, "Med Risk") << "without the section the abbreviations stay";
}

TEST_F(ProgramSettingsTest, SecondLabelsEqualToTheFirstAreCleared) {
    // product_risk2 is set to the same text as the default product_risk, so it is cleared.
    // "Template" differs from the "Tmpl" read for process_risk and is kept.
    readLabelsSection(Ini("[Labels]\nproduct_risk2=Product Risk\nprocess_risk=Tmpl\n"
                          "process_risk2=Template\n"));
    // Runs after the labels are read, as the comparison needs the final text of both labels in a
    // pair.
    clearRepeatedSecondLabels();
    EXPECT_EQ(product_risk2, "");
    EXPECT_EQ(problem2, "") << "the defaults of problem and problem2 are equal";
    EXPECT_EQ(process_risk2, "Template");
}

} // namespace
} // namespace korva
