/*
 * Exercises platform::writeFileAtomically on real files in a scratch folder: content and
 * permissions after a replacement, a write through a symbolic link, and calls that must fail. Each
 * test makes its own folder and then checks the disk through system calls or the two helpers
 * below, so a leftover temporary file shows up as an extra name.
 */
#include "platform/Fs.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened also reads as "", so an empty result alone does not prove that the
// file exists.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(dir);
    }
    // readdir returns names in no set order; sorting makes the list comparable with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Fs, WriteFileAtomicallyCreatesAndReplacesKeepingPermissions) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string path = folder + "/settings.reg";
    std::string error;
    // The explicit length 7 keeps the NUL in the middle; without it the string would end after
    // "one".
    ASSERT_TRUE(platform::writeFileAtomically(path, std::string("one\0two", 7), &error)) << error;
    EXPECT_EQ(readText(path), std::string("one\0two", 7));

    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(platform::writeFileAtomically(path, "", &error)) << error;
    EXPECT_EQ(readText(path), "");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(folder), std::vector<std::string>{"settings.reg"}); // no temporary left
}

TEST(Fs, WriteThroughASymbolicLinkReplacesItsTarget) {
    const std::string folder = testenv::makeScratchFolder();
    ASSERT_EQ(::mkdir((folder + "/real").c_str(), 0700), 0);
    std::ofstream(folder + "/real/file") << "old";
    // The link text is relative, so it resolves from the folder holding the link, not from the
    // working directory.
    ASSERT_EQ(::symlink("real/file", (folder + "/link").c_str()), 0);
    ASSERT_TRUE(platform::writeFileAtomically(folder + "/link", "new", nullptr));
    struct stat st {};
    // lstat describes the link itself, where stat would follow it and hide a link replaced by a
    // plain file.
    ASSERT_EQ(::lstat((folder + "/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readText(folder + "/real/file"), "new");
}

TEST(Fs, FailureLeavesTheTargetAndNoTemporaryFile) {
    const std::string folder = testenv::makeScratchFolder();
    std::string error;
    EXPECT_FALSE(platform::writeFileAtomically(folder + "/missing/file", "x", &error));
    EXPECT_NE(error.find("missing/file"), std::string::npos) << error;

    // The target is a folder: the rename fails and the folder stays.
    ASSERT_EQ(::mkdir((folder + "/target").c_str(), 0700), 0);
    EXPECT_FALSE(platform::writeFileAtomically(folder + "/target", "x", &error));
    EXPECT_EQ(entries(folder), std::vector<std::string>{"target"});
    EXPECT_FALSE(platform::writeFileAtomically("", "x", nullptr));
}
