/*
 * Tests how the loss of the running program's own file is detected, and how the matching error is
 * recognised by its text.
 */
#include "shell/EmergencyHalt.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace korva;

TEST(EmergencyHalt, AVanishedOrRenamedProgramFileIsLost) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string program = folder + "/korva4";
    // The temporary stream closes at the end of this statement, so the file exists before the
    // first check.
    std::ofstream(program) << "program";
    EXPECT_FALSE(ProgramFileLost(program));
    ASSERT_EQ(std::rename(program.c_str(), (folder + "/korva4.old").c_str()), 0);
    EXPECT_TRUE(ProgramFileLost(program));
    EXPECT_TRUE(ProgramFileLost(folder + "/gone/korva4")); // its folder unmounted
    EXPECT_FALSE(ProgramFileLost(std::string()));          // unknown path: never reported

    EXPECT_FALSE(programFilePath().empty());
    EXPECT_FALSE(ProgramFileLost()); // this test program is still there
}

TEST(EmergencyHalt, TheErrorCarriesTheMessageTheHandlerLooksFor) {
    const LostProgramFileError error;
    EXPECT_STREQ(error.what(), "External exception C0000006");
    EXPECT_TRUE(isLostProgramFileError(error.what()));
    // The code is found inside longer text as well, while the neighbouring C0000005 must not
    // match.
    EXPECT_TRUE(isLostProgramFileError("Timer: External exception C0000006."));
    EXPECT_FALSE(isLostProgramFileError("External exception C0000005"));
    EXPECT_NE(kEmergencyHaltExitCode, 0);
}
