/*
 * Exercises file recycling and backups on real files in scratch folders, plus the modifier key
 * state. The backup routine reaches the trash through a shared handler, which has to be installed
 * before the backup and cleared afterwards.
 */
#include "model/qt/UteqQt.h"
#include "model/UteqFiles.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace korva {
namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves only this helper, so the calling test would still run on.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(UteqQt, RecycleFileMovesToTheTrash) {
    const std::string folder = testenv::makeScratchFolder() + "/";
    writeFile(folder + "old.txt", "x");
    EXPECT_TRUE(recycleFileToTrash(folder + "old.txt"));
    EXPECT_FALSE(fs::exists(folder + "old.txt"));
    EXPECT_FALSE(recycleFileToTrash(folder + "old.txt"));
    EXPECT_FALSE(recycleFileToTrash(""));
}

TEST(UteqQt, BackupReplacesTheOldOneThroughTheTrash) {
    installRecycleBin();
    const std::string folder = testenv::makeScratchFolder() + "/";
    writeFile(folder + "plan.K4e", "current");
    writeFile(folder + "plan.~K4e", "old backup");
    EXPECT_TRUE(MakeBackupFile(folder + "plan.K4e"));
    // The file itself becomes the backup, so its old name is free until something is saved there
    // again.
    EXPECT_FALSE(fs::exists(folder + "plan.K4e"));
    EXPECT_EQ(LoadTextFile(folder + "plan.~K4e"), "current");
    setRecycleFileHandler({});
}

TEST(UteqQt, NoModifierKeysHeld) {
    EXPECT_TRUE(CurrentShiftState().empty());
}

} // namespace
} // namespace korva
