/*
 * Checks how the program finds its own folder, the user's config and data folders and the
 * temporary folder, and how it looks up files and converts paths. The tests steer these functions
 * through process-wide state, namely environment variables and the program folder override. That
 * state outlives a test, so a fixture or a guard object puts it back afterwards.
 */
#include "platform/Paths.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void touch(const std::string& path) {
    std::ofstream(path) << "x";
}

class ProgramFolderTest : public ::testing::Test {
protected:
    // An empty override brings back the real folder, so later tests do not inherit a scratch one.
    void TearDown() override { platform::setProgramFolderForTests(""); }
};

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        // The value is copied because a later setenv may invalidate the pointer from getenv. had_
        // tells a variable that was unset from one set to an empty text, and the destructor needs
        // that difference.
        if (const char* v = std::getenv(name)) saved_ = v, had_ = true;
    }
    ~EnvGuard() {
        if (had_)
            ::setenv(name_, saved_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

} // namespace

TEST_F(ProgramFolderTest, RealFolderIsTheExecutablesAndOverrideCanBeUndone) {
    const std::string real = platform::programFolder();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.back(), '/');
    EXPECT_EQ(real.front(), '/');

    platform::setProgramFolderForTests("/some/where");
    EXPECT_EQ(platform::programFolder(), "/some/where/");
    platform::setProgramFolderForTests("");
    EXPECT_EQ(platform::programFolder(), real);
}

TEST_F(ProgramFolderTest, FindProgramFileIgnoresCaseAndPrefersExactSpelling) {
    const std::string folder = testenv::makeScratchFolder() + "/";
    touch(folder + "korva4.ini");
    touch(folder + "Help.TXT");
    touch(folder + "help.txt");
    platform::setProgramFolderForTests(folder);

    EXPECT_EQ(platform::findProgramFile("KORVA4.INI"), folder + "korva4.ini");
    EXPECT_EQ(platform::findProgramFile("korva4.ini"), folder + "korva4.ini");
    EXPECT_EQ(platform::findProgramFile("help.txt"), folder + "help.txt");
    EXPECT_EQ(platform::findProgramFile("Help.TXT"), folder + "Help.TXT");
    // Neither file has this exact spelling, so byte order decides: 'H' (0x48) sorts before 'h'
    // (0x68).
    EXPECT_EQ(platform::findProgramFile("HELP.TXT"), folder + "Help.TXT"); // smallest spelling
    EXPECT_EQ(platform::findProgramFile("missing.ini"), "");
    EXPECT_EQ(platform::findProgramFile(""), "");
    EXPECT_EQ(platform::findProgramFile("../korva4.ini"), "");
}

TEST(Paths, UserFoldersFollowXdgVariablesWithHomeFallback) {
    // The guards come before the first setenv, since each saves the value it finds when
    // constructed.
    EnvGuard config("XDG_CONFIG_HOME"), data("XDG_DATA_HOME"), home("HOME");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    ::setenv("XDG_DATA_HOME", "/data/", 1);
    EXPECT_EQ(platform::userConfigFolder(), "/cfg/");
    EXPECT_EQ(platform::userDataFolder(), "/data/");

    ::setenv("HOME", "/home/u", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(platform::userConfigFolder(), "/home/u/.config/");
    // A relative XDG_DATA_HOME counts as unset, so the path is built from HOME.
    EXPECT_EQ(platform::userDataFolder(), "/home/u/.local/share/");
}

TEST(Paths, TempFolderUsesTmpdirOnlyWhenItIsAFolder) {
    EnvGuard tmp("TMPDIR");
    const std::string folder = testenv::makeScratchFolder();
    ::setenv("TMPDIR", folder.c_str(), 1);
    EXPECT_EQ(platform::tempFolder(), folder + "/");
    ::setenv("TMPDIR", (folder + "/does-not-exist").c_str(), 1);
    EXPECT_EQ(platform::tempFolder(), "/tmp/");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(platform::tempFolder(), "/tmp/");
}

TEST(Paths, ToNativePathTurnsBackslashesIntoSlashes) {
    EXPECT_EQ(platform::toNativePath("data\\Texts\\a.txt"), "data/Texts/a.txt");
    EXPECT_EQ(platform::toNativePath("/already/native"), "/already/native");
    EXPECT_EQ(platform::toNativePath(""), "");
}

// Every folder a test could write its user's files in points into the test's private root, the
// home folder (~/Documents and the like) included, so no test touches the real ones.
TEST(Paths, TheTestStartPointsEveryUserFolderIntoItsPrivateRoot) {
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr) << variable;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(std::string(value).rfind(testenv::root() + "/", 0), 0u)
            << variable << "=" << value;
    }
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), nullptr);
}
