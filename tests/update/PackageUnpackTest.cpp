/*
 * Unpacks small zip archives into a scratch program folder and checks the result code, the files
 * written and the messages. The fixture supplies a program file that must survive, and its
 * unpack() sets the expected count before calling unpackPackages. In the cases here the code is 4
 * when the expected files are in place, plus 1 when a new program waits and plus 2 when files are
 * short, so both together give 7.
 */
#include "update/PackageUnpack.h"

#include "ZipFixture.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korva {
namespace {

using platform::NativePath;
using updatetest::WriteZip;

class PackageUnpackTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = testenv::makeScratchFolder() + "/";
        previousUi = platform::setUi(&ui);
        context.programPath = NativePath(program + "korva4");
        context.programFolder = NativePath(program);
        // An entry named korva4 would land on this file; the old text shows that the new program
        // was set aside and did not overwrite it.
        std::ofstream(program + "korva4") << "old program";
    }
    void TearDown() override { platform::setUi(previousUi); }

    uint8_t unpack(std::vector<UnpackItem> items, int32_t expected) {
        context.expectedFiles = expected;
        // Reset so that a count left by an earlier call cannot pass for this one's.
        inPlace = 0;
        return unpackPackages(items, context, view, inPlace);
    }

    std::string program;
    UnpackContext context;
    DownloadView view;
    platform::ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
    int32_t inPlace = 0;
};

TEST_F(PackageUnpackTest, ResultCodesByFilesInPlaceAndTheWaitingProgram) {
    struct Case {
        const char* what;
        std::vector<updatetest::ZipEntry> entries;
        int32_t expected;
        uint8_t result;
    };
    const Case cases[] = {
        {"all in place", {{"a.txt", "A"}, {"data/b.txt", "B"}}, 2, 4},
        {"fewer than listed", {{"a.txt", "A"}}, 2, 6},
        {"the program waits", {{"korva4", "new program"}, {"a.txt", "A"}}, 2, 5},
        {"the program waits, fewer in place", {{"korva4", "new program"}}, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each case, because unpacking deletes the archive. The waiting program
        // counts towards the expected files: korva4 and a.txt satisfy 2, while korva4 alone falls
        // short.
        ASSERT_TRUE(WriteZip(program + "Core.zip", c.entries));
        EXPECT_EQ(unpack({{NativePath(program + "Core.zip"), NativePath("")}}, c.expected),
                  c.result);
        EXPECT_EQ(testenv::readBytes(program + "Core.zip"), "<missing>"); // deleted after unpacking
        EXPECT_EQ(testenv::readBytes(program + "korva4"), "old program");
    }
    EXPECT_EQ(testenv::readBytes(program + "data/b.txt"), "B");
    EXPECT_EQ(testenv::readBytes(program + kWaitingProgramName), "new program");
    EXPECT_TRUE(ui.calls().empty());

    // An install folder one level deep is made.
    ASSERT_TRUE(WriteZip(program + "Books.zip", {{"x.hb4", "X"}}));
    EXPECT_EQ(unpack({{NativePath(program + "Books.zip"), NativePath(program + "books")}}, 1), 4);
    EXPECT_EQ(testenv::readBytes(program + "books/x.hb4"), "X");
}

TEST_F(PackageUnpackTest, UnsafeArchivesAreRefusedWhole) {
    const std::vector<std::vector<updatetest::ZipEntry>> archives = {
        {{"a.txt", "A"}, {"../escaped.txt", "E"}},
        {{"a.txt", "A"}, {"/tmp/absolute.txt", "E"}},
        {{"a.txt", "A"}, {"C:\\x.txt", "E"}},
        {{"a.txt", "A"}, {"link", "/etc/passwd", true}},
    };
    // The harmless a.txt stands first in each archive, so checking entries one by one while
    // writing would leave it behind. Its absence shows that the whole archive is judged before
    // anything is written.
    for (const auto& entries : archives) {
        ui.clear();
        ASSERT_TRUE(WriteZip(program + "Bad.zip", entries));
        EXPECT_EQ(unpack({{NativePath(program + "Bad.zip"), NativePath("")}}, 2), 6);
        EXPECT_EQ(inPlace, 0);
        EXPECT_EQ(testenv::readBytes(program + "a.txt"), "<missing>"); // nothing of it written
        EXPECT_EQ(testenv::readBytes(program + "Bad.zip"), "<missing>");
        ASSERT_EQ(ui.calls().size(), 1u);
        EXPECT_NE(ui.calls()[0].text.find("nothing of it was installed"), std::string::npos);
    }
    EXPECT_EQ(testenv::readBytes(program + "../escaped.txt"), "<missing>");
    // A damaged archive is refused the same way.
    std::ofstream(program + "Broken.zip") << "PK not really";
    // The text starts with PK but holds no zip structure; none of the one expected file arrives,
    // hence 6.
    EXPECT_EQ(unpack({{NativePath(program + "Broken.zip"), NativePath("")}}, 1), 6);
}

} // namespace
} // namespace korva
