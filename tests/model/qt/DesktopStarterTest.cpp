/*
 * Checks that the starter refuses addresses it must not hand to the desktop and reports a distinct
 * code for each way a program fails to start.
 */
#include "model/qt/DesktopStarter.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace korva;

TEST(DesktopStarter, HandsNothingButWebAndMailAddressesToTheDesktop) {
    TQtDesktopStarter starter;
    for (const char* refused :
         {"file:///etc/passwd", "javascript:x", "/usr/bin/xterm", "smb://server/share", "http://"})
        EXPECT_FALSE(starter.openAddress(refused)) << refused;
}

TEST(DesktopStarter, AProgramThatCannotStartGivesTheMatchingErrorCode) {
    const std::string folder = testenv::makeScratchFolder() + "/";
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // the start is tried.
    std::ofstream(folder + "notaprogram") << "text";
    TQtDesktopStarter starter;
    int32_t code = 0;
    EXPECT_FALSE(starter.StartProgram(folder + "missing", {"open=help"}, code));
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(starter.StartProgram(folder + "nofolder/veltrum", {}, code));
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(starter.StartProgram(folder + "notaprogram", {}, code));
    EXPECT_EQ(code, 11);
}
