/*
 * Unpacks real zip archives, written here with libzip, into scratch folders on the disk and checks
 * the files, messages and outcome. A typical test writes archives into program_, sets a limit or
 * callback if it needs one, and calls Unpack, which looks up the pending archives and passes them
 * to UnpackDataArchives with callbacks that record into the fixture. ScriptedUi collects the
 * messages meant for the user. ProbeFileSystem can be installed around the real file system to
 * count listings or refuse deletions, while the helpers read the disk directly and so bypass it.
 */
#include "platform/DataArchives.h"

#include "platform/FileSystem.h"
#include "platform/LoadableModule.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace korva {
namespace {

// One entry for WriteZip. For a link, bytes holds the link's target; for a name ending in a slash,
// bytes is ignored.
struct ZipEntry {
    std::string name;
    std::string bytes;
    bool link = false;
    bool stored = false; // kept uncompressed, so a test can find and damage its bytes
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
        // With the last argument 0 libzip neither copies nor frees the buffer. It reads the bytes
        // in zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << e.name;
        if (e.stored)
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        // The upper 16 bits of the attributes hold the Unix mode. Octal 120777 is the file type
        // for a symbolic link plus full permissions, which makes an unpacker see a link instead of
        // a plain file.
        if (e.link) {
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (0120777u) << 16);
        }
    }
    // libzip writes the archive only on closing, so a failure to read a source or write the file
    // shows up here.
    ASSERT_EQ(zip_close(zip), 0);
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Use Exists
// where the difference matters.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the first occurrence of `from` in the file by `to` (same length).
void Damage(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes = Read(path);
    const size_t at = bytes.find(from);
    // The text is found only if the entry was stored uncompressed; in a deflated entry these bytes
    // would normally not appear as they are.
    ASSERT_NE(at, std::string::npos);
    // Equal length keeps all offsets and sizes in the archive valid, so only the entry's checksum
    // no longer fits its data.
    bytes.replace(at, to.size(), to);
    // The stream is a temporary and closes at the end of this statement, so the damaged bytes are
    // on disk when the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in a folder, hidden ones included.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting lets callers compare the result with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The disk, seen through the seam: counts folder listings and refuses to delete files under
// `undeletable` (a program folder this user may read but not change).
class ProbeFileSystem final : public platform::FileSystem {
public:
    // Keeps only a reference, so the wrapped file system must outlive the probe. Pass the one in
    // use before the probe is installed, or calls would run in a circle.
    explicit ProbeFileSystem(platform::FileSystem& base) : base_(base) {}
    int listings = 0;
    // A path prefix, compared as plain bytes. While it is empty, nothing is refused.
    std::string undeletable;

    platform::FileInfo info(const platform::NativePath& p, bool follow) override {
        return base_.info(p, follow);
    }
    platform::NativePath resolveLinks(const platform::NativePath& p) override {
        return base_.resolveLinks(p);
    }
    platform::NativePath readLink(const platform::NativePath& p) override {
        return base_.readLink(p);
    }
    platform::FsResult open(const platform::NativePath& p, platform::OpenMode m,
                            std::unique_ptr<platform::File>& out) override {
        return base_.open(p, m, out);
    }
    platform::FsResult createFile(const platform::NativePath& p,
                                  std::unique_ptr<platform::File>& out) override {
        return base_.createFile(p, out);
    }
    platform::FsResult openOrCreate(const platform::NativePath& p,
                                    std::unique_ptr<platform::File>& out) override {
        return base_.openOrCreate(p, out);
    }
    bool lockedByAnother(const platform::NativePath& p) override {
        return base_.lockedByAnother(p);
    }
    platform::FsResult checkWritable(const platform::NativePath& p) override {
        return base_.checkWritable(p);
    }
    bool isWritableFolder(const platform::NativePath& p) override {
        return base_.isWritableFolder(p);
    }
    bool isExecutable(const platform::NativePath& p) override { return base_.isExecutable(p); }
    platform::FsResult rename(const platform::NativePath& a,
                              const platform::NativePath& b) override {
        return base_.rename(a, b);
    }
    platform::FsResult removeFolder(const platform::NativePath& p) override {
        return base_.removeFolder(p);
    }
    platform::FsResult remove(const platform::NativePath& p) override {
        // The test for empty is needed because each path starts with the empty string, which would
        // refuse all deletions. Only remove is affected; rename and removeFolder still reach the
        // disk.
        if (!undeletable.empty() && p.bytes().rfind(undeletable, 0) == 0)
            return platform::FsResult::failure(platform::FsError::AccessDenied, "read-only");
        return base_.remove(p);
    }
    platform::FsResult createDirectory(const platform::NativePath& p, uint32_t mode) override {
        return base_.createDirectory(p, mode);
    }
    platform::FsResult setMode(const platform::NativePath& p, uint32_t mode) override {
        return base_.setMode(p, mode);
    }
    std::vector<platform::DirEntry> listDirectory(const platform::NativePath& p) override {
        ++listings;
        return base_.listDirectory(p);
    }
    void syncDirectory(const platform::NativePath& p) override { base_.syncDirectory(p); }
    uint32_t newFileMode() override { return base_.newFileMode(); }
    platform::NativePath currentFolder() override { return base_.currentFolder(); }
    platform::FsResult setCurrentFolder(const platform::NativePath& p) override {
        return base_.setCurrentFolder(p);
    }

private:
    platform::FileSystem& base_;
};

// lstat looks at the name itself and does not follow links, so a link counts as existing even when
// its target is missing.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class DataArchivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::setUi(&ui_);
        // Folder names keep their trailing slash because the tests form paths by plain
        // concatenation. The program folder lies one level below root_, so a file that escapes
        // from it would land where a test can look for it.
        root_ = testenv::makeScratchFolder() + "/";
        program_ = root_ + "program/";
        ::mkdir(program_.c_str(), 0755);
    }
    // ui_ is a member and dies with the fixture, so the earlier interface must be put back before
    // that.
    void TearDown() override { platform::setUi(previous_); }

    // Runs one whole batch. An empty target means the program folder itself. The pending archives
    // are looked up anew on each call, so a second call sees what the first one left or recorded.
    UnpackOutcome Unpack(UnpackOptions options = {}) {
        if (options.targetFolder.empty()) options.targetFolder = program_;
        UnpackProgress progress;
        progress.progress1 = [this](int32_t percent) {
            if (onPercent_) onPercent_(percent);
        };
        progress.status1 = [this](const std::string& t) { status1_.push_back(t); };
        progress.status2 = [this](const std::string& t) { status2_.push_back(t); };
        progress.advance2 = [this] { ++advanced_; };
        // A negative cancelAfter_ means never cancel. Otherwise the answer turns true once
        // advance2 has been called that many times.
        progress.cancelled = [this] { return cancelAfter_ >= 0 && advanced_ >= cancelAfter_; };
        return UnpackDataArchives(pendingDataArchives(program_, options.targetFolder), options,
                                  progress);
    }
    // Gives the text of each interface call since the last ui_.clear(), so tests with several
    // rounds clear first to count one round's messages.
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
    // Optional hook for looking at the disk in the middle of an unpacking; it runs inside the
    // progress callback.
    std::function<void(int32_t)> onPercent_;
};

TEST_F(DataArchivesTest, UnpacksWithFoldersAndDeletesTheArchive) {
    // The extension is in capitals here and in small letters elsewhere; both must be recognised,
    // while note.txt must not be.
    WriteZip(program_ + "data.ZVK", {{"texts/", ""}, {"texts/tips.txt", "tip"}, {"top.txt", "t"}});
    std::ofstream(program_ + "note.txt") << "not an archive";
    EXPECT_EQ(dataArchives(program_).size(), 1u);
    // The archive counts as one item besides its entries: 1 + 3 = 4. The same number of advance2
    // calls is expected below, so the progress bar ends exactly at its maximum.
    EXPECT_EQ(countArchiveItems(dataArchives(program_)), 4);

    EXPECT_EQ(Unpack(), UnpackOutcome::Done);
    EXPECT_EQ(Read(program_ + "texts/tips.txt"), "tip");
    EXPECT_EQ(Read(program_ + "top.txt"), "t");
    EXPECT_FALSE(Exists(program_ + "data.ZVK"));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(status2_, std::vector<std::string>{"Decompressing data.ZVK"});
    EXPECT_EQ(status1_.back(), "Extracting top.txt");
    EXPECT_EQ(advanced_, 4);
    EXPECT_TRUE(dataArchives(program_).empty());
}

// What an unpacking cut off in an earlier run left is removed; a user's own file that only
// starts like one stays, however old.
TEST_F(DataArchivesTest, OnlyStagedFilesOfAnEarlierRunAreRemoved) {
    platform::NativePath stale;
    // Lets the platform make the name, so this file has the form of a real staged file, unlike the
    // user's file that merely shares the prefix.
    ASSERT_TRUE(platform::fileSystem().createTemporaryFile(platform::NativePath(program_),
                                                           ".unpacking-", "", stale));
    const std::string mine = program_ + ".unpacking-notes1";
    std::ofstream(mine) << "the user's notes";
    // Access and modification time, both 1,000,000 seconds after the epoch, which is in January
    // 1970. Both files get the same age, so age cannot be what tells them apart.
    const struct timespec earlier[2] = {{1000000, 0}, {1000000, 0}};
    for (const std::string& path : {stale.bytes(), mine})
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), earlier, 0), 0);
    WriteZip(program_ + "data.zvk", {{"top.txt", "t"}});
    EXPECT_EQ(Unpack(), UnpackOutcome::Done);
    EXPECT_FALSE(Exists(stale.bytes()));
    EXPECT_EQ(Read(mine), "the user's notes");
}

TEST_F(DataArchivesTest, HostileEntriesRefuseTheWholeArchive) {
    // The harmless entry comes first in each archive, so its absence afterwards shows that the
    // archive was refused as a whole and not just from the bad entry on. In the third one,
    // sub/../../ goes down one level and up two, which ends in root_.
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
        // Done describes the batch, not each archive: a refused one is reported and the run still
        // counts as finished.
        EXPECT_EQ(Unpack(), UnpackOutcome::Done);
        EXPECT_FALSE(Exists(root_ + "escaped.txt"));
        EXPECT_FALSE(Exists(root_ + "absolute.txt"));
        EXPECT_FALSE(Exists(program_ + "good.txt")) << entries[1].name;
        EXPECT_FALSE(Exists(program_ + "link"));
        EXPECT_FALSE(Exists(program_ + "bad.zvk")); // reported and deleted
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], "Attempts to decompress the data file [bad.zvk] has failed.\r"
                                 "You will need to download this file again.");
    }
}

// Without the archive module an archive is no damaged one: it is not deleted, and the user is
// told which part is missing, once, for the whole batch and for an update's single archive.
TEST_F(DataArchivesTest, WithoutTheArchiveModuleArchivesStayAndTheMissingPartIsNamed) {
    WriteZip(program_ + "a.zvk", {{"a.txt", "a"}});
    WriteZip(program_ + "b.zvk", {{"b.txt", "b"}});
    platform::setModuleUnavailableForTests("zip");
    // Cancelled, unlike the Done for a refused archive, goes with archives that stay on disk for a
    // later run.
    EXPECT_EQ(Unpack(), UnpackOutcome::Cancelled);
    EXPECT_TRUE(Exists(program_ + "a.zvk"));
    EXPECT_TRUE(Exists(program_ + "b.zvk"));
    EXPECT_FALSE(Exists(program_ + "a.txt"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("Reading and writing archives is not available: a part of the "
                                  "program could not be loaded (libkorva_zip.so",
                                  0),
              0u)
        << Messages()[0];

    // Clearing makes the count below belong to the single-archive call alone, which has to report
    // the missing part by itself.
    ui_.clear();
    UnpackOptions options;
    options.targetFolder = program_;
    // The empty braces pass a progress object without any callbacks set, so this call also has to
    // work without them.
    EXPECT_EQ(unpackOneArchive(program_ + "a.zvk", options, {}), ArchiveResult::Refused);
    EXPECT_TRUE(Exists(program_ + "a.zvk"));
    EXPECT_EQ(Messages().size(), 1u);

    // Loaded again, the same archives unpack.
    platform::setModuleUnavailableForTests({});
    ui_.clear();
    EXPECT_EQ(Unpack(), UnpackOutcome::Done);
    EXPECT_EQ(Read(program_ + "b.txt"), "b");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DataArchivesTest, ALinkAlreadyInTheTargetIsNotFollowed) {
    ::mkdir((root_ + "outside").c_str(), 0755);
    ::symlink((root_ + "outside").c_str(), (program_ + "texts").c_str());
    // program_/texts is a link to root_/outside. Writing texts/tips.txt through it would put the
    // file outside the target, which the check below looks for.
    WriteZip(program_ + "data.zvk", {{"texts/tips.txt", "tip"}});
    Unpack();
    EXPECT_FALSE(Exists(root_ + "outside/tips.txt"));
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(DataArchivesTest, DamagedFirstArchiveIsReportedAndTheSecondUnpacked) {
    // Begins with the letters of a zip signature but has no archive structure behind them, so
    // opening it as an archive fails.
    std::ofstream(program_ + "a.zvk") << "PK not really a zip";
    WriteZip(program_ + "b.zvk", {{"b.txt", "bee"}});
    // An unreadable archive still counts as one item, and b.zvk as itself plus one entry: 1 + 2 =
    // 3.
    EXPECT_EQ(countArchiveItems(dataArchives(program_)), 3);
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
    // Reports 100 bytes free. The file in a.zvk alone takes 100 bytes unpacked and both archives
    // together 101, and this must already count as too little.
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
    // The cancel question answers yes after the first step, so a.zvk cannot be finished and b.zvk
    // is not begun.
    cancelAfter_ = 1;
    EXPECT_EQ(Unpack(), UnpackOutcome::Cancelled);
    EXPECT_TRUE(Exists(program_ + "a.zvk"));
    EXPECT_TRUE(Exists(program_ + "b.zvk"));
    EXPECT_FALSE(Exists(program_ + "b.txt"));
    ASSERT_EQ(Messages().size(), 1u);
    // The first sentence is exactly 43 characters long; whatever follows it is not compared.
    EXPECT_EQ(Messages()[0].substr(0, 43), "You have canceled decompressing data files.");
}

TEST_F(DataArchivesTest, ReadOnlyProgramFolderUnpacksForTheUser) {
    EXPECT_EQ(dataArchiveTarget(program_), program_);
    // Permission bits do not stop root from writing, so the folder would still count as writable
    // and the checks below could not hold.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    ::chmod(program_.c_str(), 0555);
    EXPECT_NE(dataArchiveTarget(program_), program_);
    // Only the last seven characters are compared, the length of "korva4/", because the folders
    // before it depend on the user's environment.
    EXPECT_EQ(dataArchiveTarget(program_).substr(dataArchiveTarget(program_).size() - 7),
              "korva4/");
    ::chmod(program_.c_str(), 0755);
}

TEST_F(DataArchivesTest, AnEntryIsWrittenWhileItIsReadNotHeldWhole) {
    // 4 << 20 is 4,194,304 bytes, large enough for progress to be reported between 0 and 100
    // percent.
    const std::string big(4u << 20, 'z');
    WriteZip(program_ + "big.zvk", {{"big.dat", big}});
    int32_t checked = 0;
    onPercent_ = [&](int32_t percent) {
        if (percent == 0 || percent >= 100) return;
        uint64_t onDisk = 0; // the staged part already in the target folder
        for (const auto& name : Names(program_)) {
            if (name.rfind(".unpacking-", 0) == 0)
                onDisk += std::filesystem::file_size(program_ + name);
        }
        // The staged bytes must keep up with the reported progress. At 50 percent at least
        // 2,097,152 bytes have to be on disk, since 2,097,152 * 100 / 4,194,304 = 50. An unpacker
        // that held the entry in memory would show too few.
        EXPECT_GE(onDisk * 100 / big.size(), static_cast<uint64_t>(percent));
        ++checked;
    };
    EXPECT_EQ(Unpack(), UnpackOutcome::Done);
    // Without this the test would also pass if no percentage in between had ever been reported.
    EXPECT_GT(checked, 0);
    EXPECT_EQ(Read(program_ + "big.dat"), big);
    // Names includes hidden files, so this also shows that no staged file is left and that the
    // archive is gone.
    EXPECT_EQ(Names(program_), std::vector<std::string>{"big.dat"});
}

TEST_F(DataArchivesTest, FolderListingsDoNotGrowWithTheEntries) {
    int listings[2] = {};
    // A listing for each entry would make the second count exceed the first by about 390, so equal
    // counts rule that out.
    const int counts[2] = {10, 400};
    for (int round = 0; round < 2; ++round) {
        std::vector<ZipEntry> entries;
        // Each round fills a folder of its own, round0 or round1, so the second does not find the
        // first one's files in its place.
        for (int i = 0; i < counts[round]; ++i)
            entries.push_back({"round" + std::to_string(round) + "/f" + std::to_string(i), "x"});
        WriteZip(program_ + "many.zvk", entries);
        ProbeFileSystem probe(platform::fileSystem());
        {
            // The inner block takes the probe out of use again before the probe itself is
            // destroyed at the end of the round.
            platform::ScopedFileSystem installed(probe);
            EXPECT_EQ(Unpack(), UnpackOutcome::Done);
        }
        listings[round] = probe.listings;
        EXPECT_EQ(Read(program_ + "round" + std::to_string(round) + "/f" +
                       std::to_string(counts[round] - 1)),
                  "x");
    }
    EXPECT_EQ(listings[0], listings[1]);
}

TEST_F(DataArchivesTest, AMissingUserDataFolderIsCreatedAndFreeSpaceRead) {
    WriteZip(program_ + "data.zvk", {{"texts/tips.txt", "tip"}});
    UnpackOptions options;
    // SetUp creates only the program folder, so two levels have to be made. options.freeSpace is
    // left unset, so the space check has no test value to use for a folder that does not exist
    // yet.
    options.targetFolder = root_ + "share/korva4/"; // neither folder there yet
    EXPECT_EQ(Unpack(options), UnpackOutcome::Done);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Read(root_ + "share/korva4/texts/tips.txt"), "tip");
}

TEST_F(DataArchivesTest, AnArchiveThatCannotBeDeletedIsUnpackedOnce) {
    WriteZip(program_ + "data.zvk", {{"tips.txt", "tip"}});
    UnpackOptions options;
    options.targetFolder = root_ + "share/korva4/";
    ProbeFileSystem probe(platform::fileSystem());
    // Only deletions below the program folder are refused. The target lies beside it under root_,
    // so staged files there can still be removed.
    probe.undeletable = program_;
    platform::ScopedFileSystem installed(probe);

    EXPECT_EQ(Unpack(options), UnpackOutcome::Done);
    EXPECT_TRUE(Exists(program_ + "data.zvk"));
    // The archive is still there, so pending must mean not yet unpacked into this target, not
    // merely present in the folder.
    EXPECT_TRUE(pendingDataArchives(program_, options.targetFolder).empty());
    // The edit makes a second unpacking visible: it would bring back the old text.
    std::ofstream(options.targetFolder + "tips.txt") << "edited since";
    EXPECT_EQ(Unpack(options), UnpackOutcome::Done); // nothing to do
    EXPECT_EQ(Read(options.targetFolder + "tips.txt"), "edited since");

    // A new delivery under the same name is a different archive.
    WriteZip(program_ + "data.zvk", {{"tips.txt", "new tips"}});
    // The file name is unchanged, so the record of what was unpacked has to tell the archives
    // apart by something other than the name.
    ASSERT_EQ(pendingDataArchives(program_, options.targetFolder).size(), 1u);
    EXPECT_EQ(Unpack(options), UnpackOutcome::Done);
    EXPECT_EQ(Read(options.targetFolder + "tips.txt"), "new tips");
    EXPECT_TRUE(pendingDataArchives(program_, options.targetFolder).empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DataArchivesTest, AnArchiveRefusedPartWayLeavesTheTargetAsItWas) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        // Runs after the archive is written, because the first case has to damage the finished
        // file.
        std::function<void()> prepare;
    };
    // In each case a.txt is sound and comes first, so an unpacker that put files in place one by
    // one would already have replaced it when the later entry fails. The first case changes the
    // eighth of sixteen stored letters, which breaks the checksum; the other two fail over names
    // that cannot both be a file and a folder.
    const std::vector<Case> cases = {
        {"damaged data in a later entry",
         {{"a.txt", "new a"}, {"sub/b.txt", "BBBBBBBBBBBBBBBB", false, true}},
         [this] { Damage(program_ + "bad.zvk", "BBBBBBBBBBBBBBBB", "BBBBBBBXBBBBBBBB"); }},
        {"a later entry's place is a folder",
         {{"a.txt", "new a"}, {"sub/b.txt", "b"}, {"taken", "t"}},
         [this] { ::mkdir((program_ + "taken").c_str(), 0755); }},
        {"a file and a folder of one name",
         {{"a.txt", "new a"}, {"sub", "file"}, {"sub/b.txt", "b"}},
         [] {}},
    };
    for (const Case& c : cases) {
        ui_.clear();
        std::filesystem::remove_all(program_);
        ::mkdir(program_.c_str(), 0755);
        std::ofstream(program_ + "a.txt") << "old a";
        WriteZip(program_ + "bad.zvk", c.entries);
        c.prepare();
        // Taken after prepare, so the folder named taken is part of the expected state. The
        // archive is struck out because a refused one is deleted.
        std::vector<std::string> before = Names(program_);
        std::erase(before, "bad.zvk");
        EXPECT_EQ(Unpack(), UnpackOutcome::Done) << c.what;
        EXPECT_EQ(Messages().size(), 1u) << c.what;
        EXPECT_EQ(Read(program_ + "a.txt"), "old a") << c.what;
        // Comparing all names also catches leftovers such as the sub folder or a staged file.
        EXPECT_EQ(Names(program_), before) << c.what;
    }

    // Cancelled part way: nothing of the archive is written, and it stays for the next start.
    ui_.clear();
    std::filesystem::remove_all(program_);
    ::mkdir(program_.c_str(), 0755);
    WriteZip(program_ + "a.zvk", {{"a1.txt", "1"}, {"sub/a2.txt", "2"}, {"a3.txt", "3"}});
    cancelAfter_ = 2;
    EXPECT_EQ(Unpack(), UnpackOutcome::Cancelled);
    EXPECT_EQ(Names(program_), std::vector<std::string>{"a.zvk"});
}

TEST(DataArchiveNames, SafeNames) {
    // Dots are harmless inside a name: a..b is an ordinary file, and only a whole path part of one
    // or two dots is refused below.
    for (const char* name : {"a.txt", "dir/a.txt", "a..b", ".hidden"}) {
        EXPECT_TRUE(isSafeArchiveEntryName(name)) << name;
    }
    // Beyond steps upward and absolute paths, empty parts, colons and backslashes are refused too,
    // since C:a and a\b have a special meaning on Windows even though they are plain names on
    // Unix.
    for (const char* name : {"", "/a", "../a", "a/../b", "a//b", "./a", "C:a", "a\\b", "a/."}) {
        EXPECT_FALSE(isSafeArchiveEntryName(name)) << name;
    }
}

} // namespace
} // namespace korva
