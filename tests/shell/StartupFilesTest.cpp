/*
 * Checks how the command line and the stored reopen list become names of files to open. Arguments
 * are sorted into files to open, server caches kept apart for later, and missing names, with
 * relative names completed from the given current folder. A predicate answers whether a file
 * exists, so only the last test touches the disk.
 */
#include "shell/StartupFiles.h"
#include "PathList.h"

#include <gtest/gtest.h>
#include <set>

#include "support/TestEnv.h"

using namespace korva;

namespace {

// The set is moved into the returned function, which therefore stays valid after this call ends.
std::function<bool(const platform::NativePath&)> Existing(std::set<std::string> files) {
    return [files = std::move(files)](const platform::NativePath& name) {
        return files.count(name.bytes()) > 0;
    };
}

using korva::shell_tests::Paths;

const platform::NativePath kCwd("/cwd");

} // namespace

TEST(StartupFiles, LastStandsForTheNewestRecentFile) {
    std::array<std::string, 5> recent{};
    const auto isFile = Existing({"/data/new.K4e", "/data/old.K4e"});
    EXPECT_TRUE(commandLineFilesToOpen({"$LAST"}, recent, kCwd, isFile).open.empty());
    // The newest recent file is in the last slot, so index 4 wins over index 3. With all slots
    // empty, $LAST yields nothing.
    recent[3] = "/data/old.K4e";
    recent[4] = "/data/new.K4e";
    EXPECT_EQ(commandLineFilesToOpen({"$last"}, recent, kCwd, isFile).open,
              Paths({"/data/new.K4e"}));
}

TEST(StartupFiles, NamesAreExpandedCheckedAndServerCachesDeferred) {
    const auto isFile = Existing({"/cwd/a.K4e", "/cwd/sys.ksf"});
    // The web address and srv/c.k4c are both unknown to isFile, yet neither is reported missing:
    // the address passes unchanged, the cache goes to its own list.
    const auto files = commandLineFilesToOpen(
        {"a.K4e", "PROGID=ACME", "missing.K4e", "srv/c.k4c", "HTTP://host/e.K4e", "sys.ksf", "/x"},
        {}, kCwd, isFile);
    EXPECT_EQ(files.open, Paths({"/cwd/a.K4e", "HTTP://host/e.K4e", "/cwd/sys.ksf"}));
    EXPECT_EQ(files.cachedServer, Paths({"/cwd/srv/c.k4c"}));
    // Options are no names; a name that is no file is reported.
    EXPECT_EQ(files.missing, Paths({"/cwd/missing.K4e"}));
    EXPECT_TRUE(commandLineFilesToOpen({"PROGID=A", "/x", "$LAST", "/TESTAIDS", "DIR=/tmp"}, {},
                                       kCwd, isFile)
                    .missing.empty());
}

TEST(StartupFiles, ReopenListSkipsEmptyNames) {
    // Empty pieces between, before or after the bars are dropped.
    EXPECT_EQ(reopenFileNames("/a.K4e|/b.K4e||/c.K4e|"), Paths({"/a.K4e", "/b.K4e", "/c.K4e"}));
    EXPECT_TRUE(reopenFileNames("").empty());
    EXPECT_TRUE(reopenFileNames("|||").empty());
}

// A name on the command line that is there but no file says what it is; a missing one is not
// found.
TEST(StartupFiles, ANameThatIsNoFileSaysWhatItIs) {
    const std::string folder = testenv::makeScratchFolder();
    EXPECT_EQ(missingFileMessage(platform::NativePath(folder)),
              "\"" + folder + "\" is a folder, not an element file");
    EXPECT_EQ(missingFileMessage(platform::NativePath(folder + "/none.K4e")),
              "File Not Found!\r\r" + folder + "/none.K4e");
}
