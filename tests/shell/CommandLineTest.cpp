/*
 * Checks how command line arguments become program options. The program identifier is picked first
 * on its own, then as part of parseCommandLine, which gathers the options into one structure; the
 * names of the ini file and the registry keys are derived from the identifier. The words for the
 * hidden switches are shared state that an ini file can replace, so the test that does so restores
 * the defaults at its end.
 */
#include "shell/CommandLine.h"

#include "platform/IniFile.h"
#include "shell/ProgramSettings.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, LastValidProgramIdentifierWins) {
    struct Case {
        Args args;
        std::string id;
        size_t rejected;
    };
    // PROGID and PROFILE are equivalent, and the last valid one counts. An invalid one is put in
    // the rejected list and leaves an earlier valid choice alone, as with "A" followed by
    // "../etc". Lengths of 1 to 32 are accepted; an empty value, a space or a byte outside ASCII
    // is refused.
    const Case cases[] = {
        {{}, "KORVA", 0},
        {{"plan.k4e"}, "KORVA", 0},
        {{"PROGID=ACME"}, "ACME", 0},
        {{"progid=Acme_2"}, "Acme_2", 0}, // prefix in any case, identifier as typed
        {{"PROGID=A", "PROFILE=B-1"}, "B-1", 0},
        {{"Profile=B", "PROGID=A"}, "A", 0},
        {{"PROGID=A", "PROGID=../etc"}, "A", 1},
        {{"PROGID=a b"}, "KORVA", 1},
        {{"PROGID="}, "KORVA", 1},
        {{"PROGID=" + std::string(32, 'x')}, std::string(32, 'x'), 0},
        {{"PROGID=" + std::string(33, 'x')}, "KORVA", 1},
        {{"PROGID=Ab\xC4"}, "KORVA", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rejected;
        EXPECT_EQ(programIdFromArguments(c.args, &rejected), c.id)
            << testing::PrintToString(c.args);
        EXPECT_EQ(rejected.size(), c.rejected) << testing::PrintToString(c.args);
    }
}

TEST(CommandLine, IdentifierNamesTheIniFileAndTheRegistryKeys) {
    EXPECT_EQ(IniFileName("KORVA"), "korva4.ini");
    EXPECT_EQ(IniFileName("ACME"), "ACME.ini");
    EXPECT_EQ(IniFileName("korva"), "korva.ini"); // only the exact default becomes korva4
    EXPECT_EQ(userSettingsKey("KORVA"), "\\Software\\NORVEX\\KORVA\\Version 4");
    EXPECT_EQ(userSettingsKey("ACME"), "\\Software\\NORVEX\\ACME\\Version 4");
    EXPECT_EQ(machineSettingsKey("ACME"), "\\Software\\NORVEX\\ACME");
}

TEST(CommandLine, SplitCommandOptionUpperCasesTheKeyOnly) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"filter=Night", "FILTER", "Night"},
        {"DIR=/data/a=b", "DIR", "/data/a=b"},
        {"RdRptPrintUdfs=", "RDRPTPRINTUDFS", ""},
        {"plan.k4e", "PLAN.K4E", ""},
        {"=x", "", "x"},
    };
    for (const auto& [argument, key, value] : cases) {
        // The split is at the first equals sign, so a value may contain more of them:
        // "DIR=/data/a=b" keeps "/data/a=b". Without any, the whole argument becomes the key.
        const CommandOption option = SplitCommandOption(argument);
        EXPECT_EQ(option.key, key) << argument;
        EXPECT_EQ(option.value, value) << argument;
    }
}

TEST(CommandLine, ParseCollectsEveryRecognisedOption) {
    const CommandLineOptions o = parseCommandLine(
        {"plan.k4e", "/x", "$Last", "reportTitleRoot=My Root", "FILTER=night", "dir=/data/risks",
         "RDRPTPRINTUDFS=101", "rdrptprintudss=11", "PROFILE=ACME", "FILTER=day", "/NOSAVING"});
    EXPECT_EQ(o.programId, "ACME");
    EXPECT_TRUE(o.separateInstance);
    EXPECT_TRUE(o.openLastFile);
    EXPECT_EQ(o.reportTitleRoot, "My Root");
    // FILTER is given twice, and the later value replaces the earlier one.
    EXPECT_EQ(o.filter, "day");
    EXPECT_EQ(o.directory, "/data/risks");
    EXPECT_EQ(o.printUDFs, "101");
    EXPECT_EQ(o.printUDSs, "11");
    EXPECT_FALSE(o.testMode);
    EXPECT_FALSE(o.adminMode);
    EXPECT_TRUE(o.noSaveMode);

    // Near misses: "/xy" is not "/x", and "LAST" lacks the dollar sign. A filter that was not
    // given stays unset, which differs from an empty one.
    const CommandLineOptions plain = parseCommandLine({"/xy", "LAST", "plan.k4e"});
    EXPECT_FALSE(plain.separateInstance);
    EXPECT_FALSE(plain.openLastFile);
    EXPECT_FALSE(plain.filter.has_value());
    EXPECT_EQ(plain.programId, "KORVA");
}

TEST(CommandLine, HiddenSwitchNeedsTheSlashAndComparesEightCharacters) {
    // The eight characters after the slash are compared without regard to case. "/TestAidsAndMore"
    // therefore matches, while "/TESTAID" has only seven and does not.
    const std::pair<const char*, bool> cases[] = {
        {"/TESTAIDS", true},  {"/testaids", true}, {"/TestAidsAndMore", true}, {"TESTAIDS", false},
        {"-TESTAIDS", false}, {"/TESTAID", false}, {"/ TESTAIDS", false},      {"", false},
    };
    for (const auto& [argument, matches] : cases) {
        EXPECT_EQ(IsHiddenSwitch(argument, HiddenSwitch::TestMode), matches) << argument;
    }
    EXPECT_TRUE(IsHiddenSwitch("/adminall", HiddenSwitch::AdminMode));
    EXPECT_FALSE(IsHiddenSwitch("/adminall", HiddenSwitch::TestMode));
}

TEST(CommandLine, SwitchWordsComeFromTheInstallationIniFile) {
    platform::IniFile ini;
    ini.loadFromText("[Settings]\ntestModeSwitch=Virtual9x\nadminModeSwitch=\n");
    readHiddenSwitchWords(ini);
    // The word from the ini file is cut to eight characters and put in upper case, so the "x" of
    // "Virtual9x" is dropped.
    EXPECT_EQ(hiddenSwitchWords()[0], "VIRTUAL9");
    EXPECT_FALSE(IsHiddenSwitch("/TESTAIDS", HiddenSwitch::TestMode));
    EXPECT_TRUE(IsHiddenSwitch("/virtual9", HiddenSwitch::TestMode));
    EXPECT_FALSE(IsHiddenSwitch("/", HiddenSwitch::AdminMode)) << "an empty word turns it off";
    EXPECT_FALSE(IsHiddenSwitch("/ADMINALL", HiddenSwitch::AdminMode));
    EXPECT_TRUE(IsHiddenSwitch("/NOSAVING", HiddenSwitch::NoSaveMode)) << "missing key: default";
    // The words outlive this test, so the defaults must be put back or later checks would see
    // "VIRTUAL9".
    resetHiddenSwitchWords();
    EXPECT_TRUE(IsHiddenSwitch("/ADMINALL", HiddenSwitch::AdminMode));
}

} // namespace
} // namespace korva
