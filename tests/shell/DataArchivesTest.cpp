#include "shell/DataArchives.h"

#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace korva {
namespace {

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool link = false;
};

// Writes a zip archive with libzip; an entry name ending in "/" is a folder.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& e : entries) {
        if (!e.name.empty() && e.name.back() == '/') {
            ASSERT_GE(zip_dir_add(zip, e.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        zip_source_t* source = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << e.name;
        if (e.link) {
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (0120777u) << 16);
        }
    }
    ASSERT_EQ(zip_close(zip), 0);
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class DataArchivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::setUi(&ui_);
        root_ = testenv::makeScratchFolder() + "/";
        program_ = root_ + "program/";
        ::mkdir(program_.c_str(), 0755);
    }
    void TearDown() override { platform::setUi(previous_); }

    UnpackOutcome Unpack(UnpackOptions options = {}) {
        if (options.targetFolder.empty()) options.targetFolder = program_;
        UnpackProgress progress;
        progress.status1 = [this](const std::string& t) { status1_.push_back(t); };
        progress.status2 = [this](const std::string& t) { status2_.push_back(t); };
        progress.advance2 = [this] { ++advanced_; };
        progress.cancelled = [this] { return cancelAfter_ >= 0 && advanced_ >= cancelAfter_; };
        return UnpackDataArchives(DataArchives(program_), options, progress);
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& c : ui_.calls()) out.push_back(c.text);
        return out;
    }

    platform::ScriptedUi ui_;
    platform::UiServices* previous_ = nullptr;
    std::string root_, program_;
    std::vector<std::string> status1_, status2_;
    int advanced_ = 0;
    int cancelAfter_ = -1;
};

TEST_F(DataArchivesTest, UnpacksWithFoldersAndDeletesTheArchive) {
    WriteZip(program_ + "data.ZVK", {{"texts/", ""}, {"texts/tips.txt", "tip"}, {"top.txt", "t"}});
    std::ofstream(program_ + "note.txt") << "not an archive";
    EXPECT_EQ(DataArchives(program_).size(), 1u);
    EXPECT_EQ(CountArchiveItems(DataArchives(program_)), 4);

    EXPECT_EQ(Unpack(), UnpackOutcome::Done);
    EXPECT_EQ(Read(program_ + "texts/tips.txt"), "tip");
    EXPECT_EQ(Read(program_ + "top.txt"), "t");
    EXPECT_FALSE(Exists(program_ + "data.ZVK"));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(status2_, std::vector<std::string>{"Decompressing data.ZVK"});
    EXPECT_EQ(status1_.back(), "Extracting top.txt");
    EXPECT_EQ(advanced_, 4);
    EXPECT_TRUE(DataArchives(program_).empty());
}

TEST_F(DataArchivesTest, HostileEntriesRefuseTheWholeArchive) {
    const std::vector<std::vector<ZipEntry>> hostile = {
        {{"good.txt", "g"}, {"../escaped.txt", "x"}},
        {{"good.txt", "g"}, {root_ + "absolute.txt", "x"}},
        {{"good.txt", "g"}, {"sub/../../escaped.txt", "x"}},
        {{"good.txt", "g"}, {"link", root_, true}},
        {{"good.txt", "g"}, {"..\\escaped.txt", "x"}},
    };
    for (const auto& entries : hostile) {
        ui_.clear();
        WriteZip(program_ + "bad.zvk", entries);
        EXPECT_EQ(Unpack(), UnpackOutcome::Done);
        EXPECT_FALSE(Exists(root_ + "escaped.txt"));
        EXPECT_FALSE(Exists(root_ + "absolute.txt"));
        EXPECT_FALSE(Exists(program_ + "good.txt")) << entries[1].name;
        EXPECT_FALSE(Exists(program_ + "link"));
        EXPECT_FALSE(Exists(program_ + "bad.zvk")); // reported and deleted
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], "Attempts to decompress the data file [bad.zvk] has failed.\r"
                                 "You will need to download this file this file again.");
    }
}

TEST_F(DataArchivesTest, ALinkAlreadyInTheTargetIsNotFollowed) {
    ::mkdir((root_ + "outside").c_str(), 0755);
    ::symlink((root_ + "outside").c_str(), (program_ + "texts").c_str());
    WriteZip(program_ + "data.zvk", {{"texts/tips.txt", "tip"}});
    Unpack();
    EXPECT_FALSE(Exists(root_ + "outside/tips.txt"));
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(DataArchivesTest, DamagedFirstArchiveIsReportedAndTheSecondUnpacked) {
    std::ofstream(program_ + "a.zvk") << "PK not really a zip";
    WriteZip(program_ + "b.zvk", {{"b.txt", "bee"}});
    EXPECT_EQ(CountArchiveItems(DataArchives(program_)), 3);
    EXPECT_EQ(Unpack(), UnpackOutcome::Done);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_FALSE(Exists(program_ + "a.zvk"));
    EXPECT_FALSE(Exists(program_ + "b.zvk"));
    EXPECT_EQ(Read(program_ + "b.txt"), "bee");
}

TEST_F(DataArchivesTest, TooLittleSpaceStopsAndKeepsTheArchives) {
    WriteZip(program_ + "a.zvk", {{"a.txt", std::string(100, 'a')}});
    WriteZip(program_ + "b.zvk", {{"b.txt", "b"}});
    UnpackOptions options;
    options.freeSpace = [](const std::string&) { return uint64_t(100); };
    EXPECT_EQ(Unpack(options), UnpackOutcome::NoSpace);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Insufficient disk space, data file decompression aborted!"});
    EXPECT_TRUE(Exists(program_ + "a.zvk"));
    EXPECT_TRUE(Exists(program_ + "b.zvk"));
    EXPECT_FALSE(Exists(program_ + "b.txt"));
}

TEST_F(DataArchivesTest, CancelKeepsTheCurrentArchiveAndStops) {
    WriteZip(program_ + "a.zvk", {{"a1.txt", "1"}, {"a2.txt", "2"}});
    WriteZip(program_ + "b.zvk", {{"b.txt", "b"}});
    cancelAfter_ = 1;
    EXPECT_EQ(Unpack(), UnpackOutcome::Cancelled);
    EXPECT_TRUE(Exists(program_ + "a.zvk"));
    EXPECT_TRUE(Exists(program_ + "b.zvk"));
    EXPECT_FALSE(Exists(program_ + "b.txt"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].substr(0, 43), "You have canceled decompressing data files.");
}

TEST_F(DataArchivesTest, ReadOnlyProgramFolderUnpacksForTheUser) {
    EXPECT_EQ(DataArchiveTarget(program_), program_);
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    ::chmod(program_.c_str(), 0555);
    EXPECT_NE(DataArchiveTarget(program_), program_);
    EXPECT_EQ(DataArchiveTarget(program_).substr(DataArchiveTarget(program_).size() - 7),
              "korva4/");
    ::chmod(program_.c_str(), 0755);
}

TEST(DataArchiveNames, SafeNames) {
    for (const char* name : {"a.txt", "dir/a.txt", "a..b", ".hidden"}) {
        EXPECT_TRUE(IsSafeArchiveEntryName(name)) << name;
    }
    for (const char* name : {"", "/a", "../a", "a/../b", "a//b", "./a", "C:a", "a\\b", "a/."}) {
        EXPECT_FALSE(IsSafeArchiveEntryName(name)) << name;
    }
}

} // namespace
} // namespace korva
