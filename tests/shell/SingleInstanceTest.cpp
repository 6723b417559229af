#include "shell/SingleInstance.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TestEnv.h"

using namespace korva;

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
    auto first = std::make_unique<SingleInstanceLock>(path);
    SingleInstanceLock second(path);
    EXPECT_TRUE(first->FirstInstanceCheck());
    EXPECT_FALSE(second.FirstInstanceCheck());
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
    EXPECT_EQ(singleInstanceFolder(), "");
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
    EXPECT_EQ(decideInstanceRole(unusable), InstanceRole::Alone);
    EXPECT_EQ(decideInstanceRole(noFolder), InstanceRole::Alone);
}
