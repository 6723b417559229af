#include "shell/StartupFiles.h"

#include <gtest/gtest.h>
#include <set>

using namespace korva;

namespace {

std::function<bool(const std::string&)> Existing(std::set<std::string> files) {
    return [files = std::move(files)](const std::string& name) { return files.count(name) > 0; };
}

} // namespace

TEST(StartupFiles, LastStandsForTheNewestRecentFile) {
    std::array<std::string, 5> recent{};
    const auto isFile = Existing({"/data/new.K4e", "/data/old.K4e"});
    EXPECT_TRUE(commandLineFilesToOpen({"$LAST"}, recent, "/cwd", isFile).open.empty());
    recent[3] = "/data/old.K4e";
    recent[4] = "/data/new.K4e";
    EXPECT_EQ(commandLineFilesToOpen({"$last"}, recent, "/cwd", isFile).open,
              (std::vector<std::string>{"/data/new.K4e"}));
}

TEST(StartupFiles, NamesAreExpandedCheckedAndServerCachesDeferred) {
    const auto isFile = Existing({"/cwd/a.K4e", "/cwd/sys.ksf"});
    const auto files = commandLineFilesToOpen(
        {"a.K4e", "PROGID=ACME", "missing.K4e", "srv/c.k4c", "HTTP://host/e.K4e", "sys.ksf", "/x"},
        {}, "/cwd", isFile);
    EXPECT_EQ(files.open,
              (std::vector<std::string>{"/cwd/a.K4e", "HTTP://host/e.K4e", "/cwd/sys.ksf"}));
    EXPECT_EQ(files.cachedServer, (std::vector<std::string>{"/cwd/srv/c.k4c"}));
    // Options are no names; a name that is no file is reported.
    EXPECT_EQ(files.missing, (std::vector<std::string>{"/cwd/missing.K4e"}));
    EXPECT_TRUE(commandLineFilesToOpen({"PROGID=A", "/x", "$LAST", "/TESTAIDS", "DIR=/tmp"}, {},
                                       "/cwd", isFile)
                    .missing.empty());
}

TEST(StartupFiles, ReopenListSkipsEmptyNames) {
    EXPECT_EQ(reopenFileNames("/a.K4e|/b.K4e||/c.K4e|"),
              (std::vector<std::string>{"/a.K4e", "/b.K4e", "/c.K4e"}));
    EXPECT_TRUE(reopenFileNames("").empty());
    EXPECT_TRUE(reopenFileNames("|||").empty());
}
