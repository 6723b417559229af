/*
 * Exercises file handling against real scratch folders and, for the text block routines, against a
 * file in memory. It covers backup names and renames, the trash, private temp folders and files,
 * counted and plain text blocks, folder and registry lookups, the recent documents list and the
 * timing log. Several tests replace process-wide hooks: the user interface, the recycle handler,
 * the clock or the time stamp counter. These hooks may point at locals or at the fixture, so they
 * are put back before those objects go away.
 */
#include "model/UteqFiles.h"
#include "model/UteqDates.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korva {
namespace {

namespace fs = std::filesystem;

// Returns void because ASSERT_NE needs that. A failed open ends only this helper, not the calling
// test. Binary mode and the explicit size keep line ends and zero bytes exactly as given.
void writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file held in memory with a cursor at its start, for the text block routines.
struct ScratchFile {
    // Creates the file on the private disk first, since the cursor is built on the open file.
    ScratchFile() {
        EXPECT_TRUE(disk.createFile(platform::NativePath("/scratch.bin"), file));
        cursor = std::make_unique<platform::FileCursor>(platform::FileCursor{*file});
    }
    platform::FileCursor* c() { return cursor.get(); }
    // Moves only the cursor; the contents stay, so a test can read back what it has just written.
    void rewind() { cursor->position = 0; }
    std::string bytes() const { return disk.fileBytes(platform::NativePath("/scratch.bin")); }

    // Declared first and therefore destroyed last, after the cursor and the file that were made
    // from it.
    platform::MemoryFileSystem disk;
    std::unique_ptr<platform::File> file;
    std::unique_ptr<platform::FileCursor> cursor;
};

TEST(UteqFilesNames, AddBackslash) {
    // An empty path stays empty, because a slash added to it would turn it into the root folder.
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/data"), "/data/");
    EXPECT_EQ(AddBackslash("/data/"), "/data/");
    EXPECT_EQ(AddBackslash("/"), "/");
}

TEST(UteqFilesNames, BackupNameChangesOnlyTheFileName) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // The tilde goes behind the last dot of the file name, so a.b.K4c becomes a.b.~K4c. A name
    // without a dot gets it at the end.
    const Case cases[] = {
        {"plan.K4e", "plan.~K4e"},
        {"/home/ann/plan.K4e", "/home/ann/plan.~K4e"},
        {"/home/ann/v1.2/plan.K4e", "/home/ann/v1.2/plan.~K4e"},
        {"/home/ann/v1.2/plan", "/home/ann/v1.2/plan~"}, // the folder's dot is not touched
        {"/data/a.b.K4c", "/data/a.b.~K4c"},
        {"/data/plan.", "/data/plan.~"},
    };
    for (const Case& c : cases) EXPECT_EQ(backupFileName(c.path), c.expected) << c.path;
}

// Gives each test its own folder, a scripted user interface that records messages, and a list for
// the paths a recycle handler receives. Handlers are installed by the tests that need one; the
// others run without any.
class UteqFilesBackup : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testenv::makeScratchFolder();
        // Tests append file names directly to the folder, so it must end in a slash.
        if (folder.back() != '/') folder += '/';
        previousUi = platform::setUi(&scriptedUi);
    }
    void TearDown() override {
        // Handlers in these tests capture the fixture, and the scripted interface is one of its
        // members. Both have to be detached here, before the fixture is destroyed.
        setRecycleFileHandler({});
        platform::setUi(previousUi);
    }
    std::string folder;
    platform::ScriptedUi scriptedUi;
    platform::UiServices* previousUi = nullptr;
    std::vector<std::string> recycled;
};

TEST_F(UteqFilesBackup, FirstBackupRenamesTheFile) {
    const std::string path = folder + "plan.K4e";
    writeFile(path, "current");
    // With no old backup in the way, neither a recycle handler nor a message is needed. The file
    // is moved and not copied, which leaves its old name free for the next save.
    EXPECT_TRUE(MakeBackupFile(path));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(LoadTextFile(folder + "plan.~K4e"), "current");
    EXPECT_TRUE(scriptedUi.calls().empty());
}

TEST_F(UteqFilesBackup, OldBackupGoesToTheTrashFirst) {
    // The handler notes the path and really removes the file; its result reports whether that
    // worked.
    setRecycleFileHandler([this](const std::string& p) {
        recycled.push_back(p);
        return ::unlink(p.c_str()) == 0;
    });
    const std::string path = folder + "plan.K4e";
    writeFile(path, "current");
    writeFile(folder + "plan.~K4e", "old backup");
    EXPECT_TRUE(MakeBackupFile(path));
    // Only the old backup may reach the trash; the current file is renamed into its place.
    EXPECT_EQ(recycled, std::vector<std::string>{folder + "plan.~K4e"});
    EXPECT_EQ(LoadTextFile(folder + "plan.~K4e"), "current");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(UteqFilesBackup, RefusedTrashKeepsBothFiles) {
    const std::string path = folder + "plan.K4e";
    writeFile(path, "current");
    writeFile(folder + "plan.~K4e", "old backup");
    // The first round has no handler and the second has one that refuses. Both must end the same
    // way: one error message, and both files with their old contents.
    for (bool withHandler : {false, true}) {
        // Cleared in each round, so that the count of one below is for this call alone.
        scriptedUi.clear();
        if (withHandler) setRecycleFileHandler([](const std::string&) { return false; });
        EXPECT_FALSE(MakeBackupFile(path));
        // An ASSERT and not an EXPECT, because the next line reads the first element.
        ASSERT_EQ(scriptedUi.calls().size(), 1u);
        const platform::ScriptedUi::Call& call = scriptedUi.calls()[0];
        EXPECT_EQ(call.kind, platform::MessageKind::Error);
        EXPECT_EQ(call.buttons, platform::buttons::OK);
        EXPECT_EQ(call.text,
                  "Unable to delete old backup file!\rA new backup will not be created.");
        EXPECT_EQ(LoadTextFile(path), "current");
        EXPECT_EQ(LoadTextFile(folder + "plan.~K4e"), "old backup");
    }
}

TEST_F(UteqFilesBackup, DotInFolderNameLeavesTheFolderAlone) {
    fs::create_directory(folder + "v1.2");
    const std::string path = folder + "v1.2/plan";
    writeFile(path, "current");
    EXPECT_TRUE(MakeBackupFile(path));
    EXPECT_EQ(LoadTextFile(folder + "v1.2/plan~"), "current");
    EXPECT_FALSE(fs::exists(folder + "v1.~2"));
}

TEST_F(UteqFilesBackup, MissingFileRaisesAndKeepsTheOldBackup) {
    // This handler would succeed, so the old backup survives only if the missing source is noticed
    // before anything is recycled.
    setRecycleFileHandler([this](const std::string& p) {
        recycled.push_back(p);
        return ::unlink(p.c_str()) == 0;
    });
    writeFile(folder + "gone.~K4e", "old backup");
    EXPECT_THROW(MakeBackupFile(folder + "gone.K4e"), EInOutError);
    EXPECT_TRUE(recycled.empty());
    EXPECT_EQ(LoadTextFile(folder + "gone.~K4e"), "old backup");
}

TEST(UteqFilesRecycle, FalseForMissingFilesAndWithoutHandler) {
    const std::string folder = testenv::makeScratchFolder() + "/";
    writeFile(folder + "a.txt", "x");
    EXPECT_FALSE(RecycleFile(folder + "a.txt")); // no handler installed
    bool called = false;
    // The assignment also supplies the return value, so the handler reports success without
    // touching the file. It refers to a local variable and is removed at the end of the test.
    setRecycleFileHandler([&](const std::string&) { return called = true; });
    // A missing file is turned down before the handler is asked.
    EXPECT_FALSE(RecycleFile(folder + "missing.txt"));
    EXPECT_FALSE(called);
    EXPECT_TRUE(RecycleFile(folder + "a.txt"));
    EXPECT_TRUE(called);
    setRecycleFileHandler({});
}

TEST(UteqFilesTemp, PrivateFolderOfThisUser) {
    const std::string folder = UserTempFolder();
    ASSERT_EQ(folder.back(), '/');
    // The user id in the name keeps users who share one temp folder apart.
    EXPECT_EQ(folder, platform::tempFolder() + "korva4-" + std::to_string(::getuid()) + "/");
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Opened up by someone: closed again.
    ::chmod(folder.c_str(), 0777);
    // Permissions are checked on each call and not just at creation: the same folder comes back,
    // closed to 0700 again.
    EXPECT_EQ(UserTempFolder(), folder);
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(UteqFilesTemp, ALinkPlantedUnderTheUsualNameIsNotFollowed) {
    const std::string usual = platform::tempFolder() + "korva4-" + std::to_string(::getuid());
    // The real folder has to go first, otherwise the link could not take its name.
    fs::remove_all(usual);
    const std::string elsewhere = testenv::makeScratchFolder();
    fs::create_directory_symlink(elsewhere, usual);

    const std::string folder = UserTempFolder();
    EXPECT_NE(folder, usual + "/");
    EXPECT_EQ(folder.rfind(platform::tempFolder(), 0), 0u);
    struct stat st {};
    // The trailing slash is cut off because lstat would follow a link written with one and
    // describe its target.
    ASSERT_EQ(::lstat(folder.substr(0, folder.size() - 1).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // New temp files go to the replacement folder too, and nothing has been written through the
    // link.
    const std::string name = NewTempFileName("x");
    EXPECT_EQ(name.rfind(folder, 0), 0u);
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // Removes the link itself, not its target. With the name free, the usual folder is used again,
    // so the replacement is not remembered for good.
    fs::remove(usual);
    EXPECT_EQ(UserTempFolder(), usual + "/");
}

TEST(UteqFilesTemp, NewTempFileNamesAreCreatedExclusively) {
    platform::setTimeSource([] { return platform::LocalDateTime{2024, 3, 5, 10, 0, 0, 0}; });
    // Names carry the tick count plus one as eight hexadecimal digits. The clock is frozen, so the
    // value read here is the one NewTempFileName sees.
    const uint32_t start = static_cast<uint32_t>(TicksSinceMidnight()) + 1;
    const std::string first = NewTempFileName("rpt");
    // Both calls start from the same tick, so the second has to move on to the next number.
    const std::string second = NewTempFileName("rpt");
    platform::resetClockAndRandom();

    char expected[16];
    std::snprintf(expected, sizeof expected, "%08X", start);
    EXPECT_EQ(first, UserTempFolder() + "rpt" + expected + ".tmp");
    std::snprintf(expected, sizeof expected, "%08X", start + 1);
    EXPECT_EQ(second, UserTempFolder() + "rpt" + expected + ".tmp");
    // The call creates an empty file and does not just return a name, which keeps the name taken.
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(fs::file_size(first), 0u);

    // Slashes in the prefix become underscores, so it cannot lead out of the temp folder; the dots
    // are harmless and stay.
    const std::string odd = NewTempFileName("../a/");
    EXPECT_EQ(odd.rfind(UserTempFolder() + ".._a_", 0), 0u);
    EXPECT_TRUE(std::regex_match(odd, std::regex(".*/\\.\\._a_[0-9A-F]{8}\\.tmp")));
}

TEST(UteqFilesText, CountedTextsRoundTrip) {
    ScratchFile f;
    // The zero byte and the high byte show that length comes from the count, not from a
    // terminator, and that no byte is converted.
    std::string big(20000, 'x');
    big[5] = '\0';
    big[19999] = '\xE9';
    WriteCountedText(f.c(), "");
    WriteCountedText(f.c(), big);
    WriteTextBlock(f.c(), "tail");
    // Counts are four bytes, lowest first: zero for the empty text, then 20000, which is 0x4E20
    // and so stored as 20 4E 00 00.
    EXPECT_EQ(f.bytes().substr(0, 8), std::string("\0\0\0\0\x20\x4E\0\0", 8));

    f.rewind();
    std::string text = "old";
    ReadCountedText(f.c(), text);
    EXPECT_EQ(text, "");
    ReadCountedText(f.c(), text);
    EXPECT_EQ(text, big);
    // A plain block stores no count, so the reader has to know its length of 4.
    ReadTextBlock(f.c(), text, 4);
    EXPECT_EQ(text, "tail");
}

TEST(UteqFilesText, DamagedLengthsAreHandled) {
    ScratchFile f;
    // A negative length gives an empty text and reads nothing more.
    WriteTextBlock(f.c(), std::string("\xFF\xFF\xFF\xFF"
                                      "abc",
                                      7));
    f.rewind();
    std::string text = "old";
    ReadCountedText(f.c(), text);
    EXPECT_EQ(text, "");
    // Only the four count bytes were consumed; the cursor stands at the three letters behind them.
    EXPECT_EQ(f.cursor->position, 4u);

    // A length far beyond the end raises and leaves the text alone.
    f.file->truncate(0);
    f.rewind();
    // The count claims 2147483647 bytes where three follow. The literal is split because a, b and
    // c are hexadecimal digits and would otherwise join the last escape.
    WriteTextBlock(f.c(), std::string("\xFF\xFF\xFF\x7F"
                                      "abc",
                                      7));
    f.rewind();
    text = "old";
    EXPECT_THROW(ReadCountedText(f.c(), text), EInOutError);
    EXPECT_EQ(text, "old");
    // So does a file that ends inside the length.
    f.cursor->position = 5;
    // From position 5 of 7 only two bytes are left, too few for a four-byte count.
    EXPECT_THROW(ReadCountedText(f.c(), text), EInOutError);
}

TEST(UteqFilesText, BlockReadsStopQuietlyOrCount) {
    ScratchFile f;
    std::string content(10000, 'a');
    content += "end";
    WriteTextBlock(f.c(), content);
    EXPECT_EQ(f.bytes(), content);

    f.rewind();
    std::string text;
    ReadTextBlock(f.c(), text, 20000); // past the end: keeps what was there
    EXPECT_EQ(text, content);
    ReadTextBlock(f.c(), text, -1);
    EXPECT_EQ(text, "");

    f.rewind();
    int32_t bytesRead = -1;
    ReadTextBlockCounted(f.c(), text, 9000, bytesRead);
    EXPECT_EQ(bytesRead, 9000);
    ReadTextBlockCounted(f.c(), text, 9000, bytesRead);
    // Of 10003 bytes the first call took 9000, leaving 1003. The counted form reports this
    // shortfall, which the plain one keeps quiet about, and the text is replaced, not appended to.
    EXPECT_EQ(bytesRead, 1003);
    EXPECT_EQ(text, std::string(1000, 'a') + "end");

    // A null cursor reads as an empty text, but writing to one raises, since the data would be
    // lost.
    ReadTextBlock(nullptr, text, 10);
    EXPECT_EQ(text, "");
    EXPECT_THROW(WriteTextBlock(nullptr, "x"), EInOutError);
}

TEST(UteqFilesText, WriteErrorsRaise) {
    const std::string path = testenv::makeScratchFolder() + "/ro.bin";
    writeFile(path, "x");
    std::unique_ptr<platform::File> file;
    // Opened for reading only, so that the writes themselves fail and not the opening.
    ASSERT_TRUE(platform::fileSystem().open(platform::NativePath(path),
                                            platform::OpenMode::ReadOnly, file));
    platform::FileCursor cursor{*file};
    platform::FileCursor* f = &cursor;
    EXPECT_THROW(WriteTextBlock(f, "abc"), EInOutError);
    EXPECT_THROW(WriteCountedText(f, "abc"), EInOutError);
}

TEST(UteqFilesText, SaveAndLoadTextFiles) {
    const std::string folder = testenv::makeScratchFolder() + "/";
    // The explicit length of 16 carries the zero byte along; without it the string would end
    // there.
    const std::string bytes("line 1\r\nline\0 2\xFF", 16);
    EXPECT_TRUE(SaveTextFile(bytes, folder + "a.txt"));
    EXPECT_EQ(LoadTextFile(folder + "a.txt"), bytes);
    // Saving over a longer file must leave nothing of the old contents behind.
    EXPECT_TRUE(SaveTextFile("", folder + "a.txt"));
    EXPECT_EQ(LoadTextFile(folder + "a.txt"), "");

    // A missing file and a folder load as empty text, so a caller cannot tell them from an empty
    // file. Saving to an impossible path does raise.
    EXPECT_EQ(LoadTextFile(folder + "missing.txt"), "");
    EXPECT_EQ(LoadTextFile(folder), "");
    EXPECT_THROW(SaveTextFile("x", folder + "no/such/folder/a.txt"), EInOutError);
}

TEST(UteqFilesFolders, SpecialFoldersFollowTheDesktopSettings) {
    const std::string configFolder = platform::userConfigFolder();
    fs::create_directories(configFolder);
    const std::string home = SpecialFolderPath(0x28);
    ASSERT_FALSE(home.empty());
    // With the root as home, appending "/Papers" to it directly would give two slashes.
    const std::string homeBase = home == "/" ? "" : home;
    writeFile(configFolder + "user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                               "XDG_DESKTOP_DIR=\"/srv/desk\"\n"
                                               "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(SpecialFolderPath(0), "/srv/desk");
    EXPECT_EQ(SpecialFolderPath(0x10), "/srv/desk");
    EXPECT_EQ(SpecialFolderPath(5), homeBase + "/Papers");
    // The settings file has no line for pictures, so this one falls back to a folder below home.
    EXPECT_EQ(SpecialFolderPath(0x27), homeBase + "/Pictures");
    // Folder paths come back without a trailing slash, while the platform's folders end in one.
    EXPECT_EQ(SpecialFolderPath(0x1A) + "/", configFolder);
    EXPECT_EQ(SpecialFolderPath(0x1C) + "/", platform::userDataFolder());
    EXPECT_EQ(SpecialFolderPath(17), ""); // "My Computer" is no folder
    EXPECT_EQ(SpecialFolderPath(-1), "");
    fs::remove(configFolder + "user-dirs.dirs");
}

TEST(UteqFilesRegistry, ReadsStringValuesOnly) {
    platform::Registry& registry = platform::registry();
    ASSERT_TRUE(registry.writeString(platform::Hive::CurrentUser, "Software\\UteqTest", "Temp",
                                     "C:\\Temp"));
    ASSERT_TRUE(registry.writeDword(platform::Hive::CurrentUser, "Software\\UteqTest", "N", 5));
    // The key was written without a leading backslash; the lookup accepts it with one.
    EXPECT_EQ(ReadRegistryText(platform::Hive::CurrentUser, "\\Software\\UteqTest", "Temp"),
              "C:\\Temp");
    // A number is not turned into text: it gives an empty result, just like a missing value or
    // key.
    EXPECT_EQ(ReadRegistryText(platform::Hive::CurrentUser, "Software\\UteqTest", "N"), "");
    EXPECT_EQ(ReadRegistryText(platform::Hive::CurrentUser, "Software\\UteqTest", "x"), "");
    EXPECT_EQ(ReadRegistryText(platform::Hive::CurrentUser, "Software\\None", "Temp"), "");
}

TEST(UteqFilesRecent, AddsOrRefreshesOneBookmark) {
    const std::string list = platform::userDataFolder() + "recently-used.xbel";
    fs::create_directories(platform::userDataFolder());
    fs::remove(list);
    const std::string doc = testenv::makeScratchFolder() + "/my plan\xC3\xA9.K4e";
    writeFile(doc, "x");

    platform::setTimeSource([] { return platform::LocalDateTime{2024, 3, 5, 10, 0, 0, 0}; });
    AddToRecentDocuments(doc);
    const std::string first = LoadTextFile(list);
    ASSERT_NE(first.find("<xbel"), std::string::npos);
    // The space and both bytes of the accented letter are percent-encoded. The folder part is
    // taken as it is, so the scratch path must need no encoding.
    const std::string href =
        "href=\"file://" + doc.substr(0, doc.rfind('/')) + "/my%20plan%C3%A9.K4e\"";
    EXPECT_NE(first.find(href), std::string::npos) << first;

    platform::setTimeSource([] { return platform::LocalDateTime{2024, 3, 6, 10, 0, 0, 0}; });
    AddToRecentDocuments(doc);
    platform::resetClockAndRandom();
    const std::string second = LoadTextFile(list);
    EXPECT_EQ(second.find(href), second.rfind(href)); // still one bookmark
    // The date stops before its last digit and so fits 5 and 6 March alike. That the entry was
    // refreshed follows from the next check, which finds the list changed.
    EXPECT_NE(second.find("visited=\"2024-03-0"), std::string::npos);
    EXPECT_NE(second, first);
    EXPECT_EQ(second.find("</xbel>"), second.rfind("</xbel>"));

    // A list in a form we do not know is left alone.
    writeFile(list, "<xbel version=\"1.0\"></xbel>");
    AddToRecentDocuments(doc);
    EXPECT_EQ(LoadTextFile(list), "<xbel version=\"1.0\"></xbel>");
    fs::remove(list);
}

TEST(UteqFilesTiming, LogKeepsSixtyFourMarks) {
    uint64_t counter = 1000;
    // The fake counter reads the local variable, so each step below is an exact time. The real
    // counter is put back at the end.
    setTimeStampCounterForTests([&counter] { return counter; });
    CalibrateTimer(false);
    ResetTimingLog();
    EXPECT_EQ(FormatTimingLog(), "");

    counter += 1500000; // 1.5 ms
    AddTimingMark("login");
    counter += 123456789;
    AddTimingMark("updates");
    // Each line shows the time since the mark before it, the first since the reset. At a million
    // counts per millisecond, 123456789 counts are 123.456789 ms, shown as 123.46.
    EXPECT_EQ(FormatTimingLog(), "1:    1.50 ms  login\r\n2:  123.46 ms  updates\r\n");

    ResetTimingLog();
    // Six marks more than the log holds, 1 ms apart. The last line absorbs the surplus: marks 64
    // to 70 add up to 7 ms under the newest label.
    for (int i = 1; i <= 70; ++i) {
        counter += 1000000;
        AddTimingMark("mark " + std::to_string(i));
    }
    const std::string log = FormatTimingLog();
    size_t lines = 0;
    for (size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 64u);
    // The 64th line measures from mark 63 to the last mark.
    EXPECT_NE(log.find("64:    7.00 ms  mark 70\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("63:    1.00 ms  mark 63\r\n"), std::string::npos);

    setTimeStampCounterForTests({});
    EXPECT_GT(ReadTimeStampCounter(), 0u);
}

} // namespace
} // namespace korva
