/*
 * Checks how a second start of the program is recognised: titles and the names built from them,
 * the lock file that tells first from later starts, and the folder that holds it. The tests run on
 * scratch folders, so locks are taken on real files. The lock's answers feed decideInstanceRole,
 * and the folder functions hand back an empty string when no folder will do, which a lock then
 * reports as an unusable path.
 */
#include "shell/SingleInstance.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TestEnv.h"

using namespace korva;

// An option counts only as a whole argument: "/x" switches the title to "KORVA v4", while "/xx"
// leaves "KORVA 4". The mutex, socket and lock names all embed the title, so the two families
// never block each other.
TEST(SingleInstance, TitleAndNameFollowTheSeparateFamilySwitch) {
    EXPECT_EQ(applicationTitleFor({}), "KORVA 4");
    EXPECT_EQ(applicationTitleFor({"file.K4e", "/xx"}), "KORVA 4");
    EXPECT_EQ(applicationTitleFor({"file.K4e", "/x"}), "KORVA v4");
    EXPECT_EQ(SingleInstanceMutexName("KORVA 4"), "PREVINST:KORVA 4");
    EXPECT_EQ(singleInstanceSocketName("KORVA v4", 1000), "PREVINST:KORVA v4.1000");
    EXPECT_EQ(singleInstanceLockName("KORVA v4", 1000), "PREVINST:KORVA v4.1000.lock");
}

TEST(SingleInstance, SecondLockOfTheFamilyIsRefusedAndAnswersStayCached) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string path = folder + "/family.lock";
    // Held by pointer so that the lock can be released in mid-test, while the second object lives
    // on.
    auto first = std::make_unique<SingleInstanceLock>(path);
    SingleInstanceLock second(path);
    EXPECT_TRUE(first->FirstInstanceCheck());
    EXPECT_FALSE(second.FirstInstanceCheck());
    // A refused lock still has its file open; the handle shows that creation worked and only the
    // locking failed.
    EXPECT_TRUE(second.hasHandle());
    // The first instance ends: the second keeps its cached answer, a new start gets the lock.
    first.reset();
    EXPECT_FALSE(second.FirstInstanceCheck());
    SingleInstanceLock third(path);
    EXPECT_TRUE(third.FirstInstanceCheck());
}

TEST(SingleInstance, FailedCreationIsRetriedOnTheNextCall) {
    const std::string folder = testenv::makeScratchFolder() + "/later";
    SingleInstanceLock lock(folder + "/family.lock");
    // With the parent folder missing, no file can be made. Unlike a refusal, this failure is not
    // cached, so the same object succeeds once the folder exists.
    EXPECT_FALSE(lock.FirstInstanceCheck());
    EXPECT_FALSE(lock.hasHandle());
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(lock.FirstInstanceCheck());
}

TEST(SingleInstance, FolderMustBePrivateToTheUser) {
    const std::string base = testenv::makeScratchFolder();
    setSingleInstanceFolderForTests(base + "/instances");
    const std::string folder = singleInstanceFolder();
    EXPECT_EQ(folder, base + "/instances/");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::chmod((base + "/instances").c_str(), 0755);
    // An existing folder that others may read gives no folder at all.
    EXPECT_EQ(singleInstanceFolder(), "");
    // The override is shared by the whole process and must be cleared for later tests.
    setSingleInstanceFolderForTests("");
}

TEST(SingleInstance, RoleFollowsTheLock) {
    const std::string folder = testenv::makeScratchFolder();
    SingleInstanceLock first(folder + "/family.lock");
    SingleInstanceLock second(folder + "/family.lock");
    SingleInstanceLock unusable(folder + "/missing/family.lock");
    SingleInstanceLock noFolder("");
    EXPECT_EQ(decideInstanceRole(first), InstanceRole::First);
    EXPECT_EQ(decideInstanceRole(second), InstanceRole::Second);
    // Alone means that no lock file could be made, so nothing is known of other instances; Second
    // needs a file that someone else has locked.
    EXPECT_EQ(decideInstanceRole(unusable), InstanceRole::Alone);
    EXPECT_EQ(decideInstanceRole(noFolder), InstanceRole::Alone);
}

// The socket goes into the first folder that is private to the user and short enough for a
// socket address to hold the socket's path: with a long temporary folder (and no runtime
// folder), a short one is taken instead of a socket nobody could bind, and without any, none.
TEST(SingleInstance, FolderIsTheFirstPrivateOneTheSocketFitsIn) {
    namespace fs = std::filesystem;
    const std::string base = testenv::makeScratchFolder();
    const std::string runtime = base + "/run";
    const std::string open = base + "/open";
    const std::string temp = base + "/tmp";
    const std::string shortTemp = base + "/s";
    // A Linux socket address holds 108 bytes of path. These 100 characters plus a name such as
    // "PREVINST:KORVA v4.1000" (22) already exceed that, whatever the scratch folder adds.
    const std::string tooLong = base + "/" + std::string(100, 'x');
    for (const std::string& folder : {runtime, open, temp, shortTemp, tooLong})
        fs::create_directories(folder);
    ::chmod(runtime.c_str(), 0700);
    ::chmod(tooLong.c_str(), 0700);
    ::chmod(open.c_str(), 0755);
    // Temporary folders are shared between users, so a subfolder named by user id is used there;
    // the runtime folder is taken as it is.
    const std::string own = "/korva-" + std::to_string(currentUserId()) + "/";
    const struct {
        std::string runtime, temp, shortTemp, expected;
    } cases[] = {
        {runtime, temp, shortTemp, runtime + "/"},
        {open, temp, shortTemp, temp + own},
        {tooLong, temp, shortTemp, temp + own},
        {"", tooLong, shortTemp, shortTemp + own},
        {"relative", tooLong, shortTemp, shortTemp + own},
        {tooLong, tooLong, tooLong, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(singleInstanceFolderAmong(c.runtime, c.temp, c.shortTemp), c.expected)
            << c.runtime << " | " << c.temp;
    }
    EXPECT_FALSE(fs::exists(tooLong + own)) << "no folder is made where the socket cannot go";
    struct stat info {};
    ASSERT_EQ(::stat((shortTemp + own).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}
