/*
 * Checks a registry kept in text files laid out like Windows registry exports: one writable file
 * for the user hive and a read-only one, picked from a list, for the machine hive. Most tests
 * write through one Registry, then open a second on the same files to see what reached the disk.
 * Others prepare a file by hand and check what is read from it and what a later write keeps.
 * Instances share nothing but the files, so two of them, or two processes, must merge their
 * changes there. A RegistryBatch holds changes back until its commit or its end.
 */
#include "platform/Registry.h"

#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::Hive;
using platform::Registry;
using platform::RegistryBatch;
using platform::RegistryValueType;

namespace {

const char kKey[] = "\\Software\\NORVEX\\KORVA\\Version 4";

// Reads in binary mode so that line ends and bytes compare exactly. A file that cannot be opened
// gives an empty text.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates no folders, so the parent folder must exist; tests call mkdir first where needed. The
// temporary stream closes at the end of the statement, so the text is in the file before the
// caller goes on.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the paths are set here. The config/norvex folders are missing until a first write
        // creates them or a test does, so tests also cover a start with no user file.
        folder = testenv::makeScratchFolder() + "/";
        userFile = folder + "config/norvex/HKEY_CURRENT_USER.reg";
        machineFile = folder + "HKEY_LOCAL_MACHINE.reg";
    }
    // Gives a new instance with its own copy of the data but the same files. The order of the
    // machine files matters: the first one that exists is used.
    std::unique_ptr<Registry> open() {
        return std::make_unique<Registry>(
            userFile, std::vector<std::string>{machineFile, folder + "etc/HKEY_LOCAL_MACHINE.reg"});
    }

    std::string folder, userFile, machineFile;
};

} // namespace

TEST_F(RegistryTest, TypedValuesAreStoredInRegistryExportLayout) {
    auto reg = open();
    EXPECT_FALSE(reg->keyExists(Hive::CurrentUser, kKey));
    ASSERT_TRUE(reg->writeDword(Hive::CurrentUser, kKey, "autoSaveInterval", 300));
    ASSERT_TRUE(reg->writeString(Hive::CurrentUser, kKey, "hiColor ", "x"));
    // The length 3 is given because the bytes end in a zero, which a plain C string would drop.
    ASSERT_TRUE(
        reg->writeBinary(Hive::CurrentUser, kKey, "Placement", std::string("\x01\xFF\0", 3)));
    ASSERT_TRUE(reg->writeString(Hive::CurrentUser, kKey, "", "default"));
    ASSERT_TRUE(reg->writeBinary(Hive::CurrentUser, kKey, "Empty", ""));

    // The keys between the root and a key are implied by it and not written.
    EXPECT_EQ(readText(userFile), "Windows Registry Editor Version 5.00\n"
                                  "\n"
                                  "[HKEY_CURRENT_USER\\Software\\NORVEX\\KORVA\\Version 4]\n"
                                  "\"autoSaveInterval\"=dword:0000012c\n"
                                  "\"hiColor \"=\"x\"\n"
                                  "\"Placement\"=hex:01,ff,00\n"
                                  "@=\"default\"\n"
                                  "\"Empty\"=hex:\n"
                                  "\n");

    auto again = open(); // a fresh instance reads the file
    EXPECT_EQ(again->readDword(Hive::CurrentUser, kKey, "AUTOSAVEINTERVAL"), 300u);
    EXPECT_EQ(again->readString(Hive::CurrentUser, kKey, "hicolor "), "x");
    // The blank at the end of "hiColor " belongs to the name, so the name without it finds
    // nothing, while a difference in case does not matter.
    EXPECT_EQ(again->readString(Hive::CurrentUser, kKey, "hiColor"), std::nullopt);
    EXPECT_EQ(again->readBinary(Hive::CurrentUser, kKey, "Placement"),
              std::string("\x01\xFF\0", 3));
    EXPECT_EQ(again->readBinary(Hive::CurrentUser, kKey, "Empty"), "");
    EXPECT_EQ(again->readString(Hive::CurrentUser, kKey, ""), "default");
    EXPECT_EQ(again->valueNames(Hive::CurrentUser, kKey),
              (std::vector<std::string>{"autoSaveInterval", "hiColor ", "Placement", "", "Empty"}));
    // A read of the wrong type gives nothing; the type tells why.
    EXPECT_EQ(again->readString(Hive::CurrentUser, kKey, "autoSaveInterval"), std::nullopt);
    EXPECT_EQ(again->readDword(Hive::CurrentUser, kKey, "Placement"), std::nullopt);
    EXPECT_EQ(again->valueType(Hive::CurrentUser, kKey, "autoSaveInterval"),
              RegistryValueType::Dword);
    EXPECT_EQ(again->valueType(Hive::CurrentUser, kKey, "hiColor "), RegistryValueType::String);
    EXPECT_EQ(again->valueType(Hive::CurrentUser, kKey, "Placement"), RegistryValueType::Binary);
    EXPECT_EQ(again->valueType(Hive::CurrentUser, kKey, "nothing"), RegistryValueType::None);
    EXPECT_EQ(again->valueType(Hive::CurrentUser, "\\No\\Key", "x"), RegistryValueType::None);

    // Writing another type replaces the value, keeping its first spelling and place.
    ASSERT_TRUE(again->writeString(Hive::CurrentUser, kKey, "AUTOSAVEINTERVAL", "600"));
    EXPECT_EQ(again->valueType(Hive::CurrentUser, kKey, "autoSaveInterval"),
              RegistryValueType::String);
    EXPECT_EQ(again->valueNames(Hive::CurrentUser, kKey).front(), "autoSaveInterval");
}

TEST_F(RegistryTest, KeyPathsIgnoreCaseAndLeadingBackslashAndAllowSlashesInNames) {
    auto reg = open();
    const std::string forms = "Software\\NORVEX\\KORVA\\Version 4\\Forms";
    // Only the backslash separates keys, so "Open/Save" with its slash is one name. That is why
    // the key "Open" does not exist below.
    ASSERT_TRUE(reg->createKey(Hive::CurrentUser, forms + "\\Open/Save \xC9t\xE9"));
    // The accented letters match too: \xC9 and \xE9 are the two cases of one letter in the code
    // page, so ignoring case here goes beyond ASCII.
    ASSERT_TRUE(reg->writeDword(Hive::CurrentUser,
                                "\\SOFTWARE\\norvex\\korva\\VERSION 4\\forms\\open/save \xE9T\xC9",
                                "Top", 5));
    EXPECT_TRUE(reg->keyExists(Hive::CurrentUser, "\\software"));
    // A single backslash at the end is ignored; two at either end, tested below, make the path
    // invalid.
    EXPECT_TRUE(reg->keyExists(Hive::CurrentUser, forms + "\\"));
    EXPECT_FALSE(reg->keyExists(Hive::CurrentUser, forms + "\\Open"));
    EXPECT_EQ(reg->subKeyNames(Hive::CurrentUser, forms),
              (std::vector<std::string>{"Open/Save \xC9t\xE9"}));
    EXPECT_EQ(reg->subKeyNames(Hive::CurrentUser, ""), (std::vector<std::string>{"Software"}));
    EXPECT_EQ(reg->readDword(Hive::CurrentUser, forms + "\\OPEN/SAVE \xC9T\xC9", "top"), 5u);

    // Children come directly after their parent even when a sibling's name sorts between.
    ASSERT_TRUE(reg->createKey(Hive::CurrentUser, "A B"));
    ASSERT_TRUE(reg->createKey(Hive::CurrentUser, "A\\C"));
    ASSERT_TRUE(reg->createKey(Hive::CurrentUser, "A!"));
    EXPECT_EQ(reg->subKeyNames(Hive::CurrentUser, "a"), (std::vector<std::string>{"C"}));
    // Names sort by byte: the blank (0x20) comes before '!' (0x21). Both come before the backslash
    // (0x5C), so sorting whole paths as plain text would put "A B" and "A!" between "A" and its
    // child "A\C".
    EXPECT_EQ(reg->subKeyNames(Hive::CurrentUser, ""),
              (std::vector<std::string>{"A", "A B", "A!", "Software"}));

    std::string deepest = "D";
    // The text starts with one name and the loop adds 511, which makes 512 levels, the deepest
    // path accepted. One more is refused.
    for (int level = 2; level <= 512; ++level) deepest += "\\D";
    EXPECT_TRUE(reg->createKey(Hive::CurrentUser, deepest));
    const std::string tooDeep = deepest + "\\D";
    // Empty names, line breaks and too many levels are refused by creating, writing and looking up
    // alike. A line break in a name would split its header line in the file.
    for (const std::string& bad :
         {std::string("A\\\\B"), std::string("\\\\A"), std::string("A\\\\"), std::string("A\nB"),
          std::string("A\rB"), tooDeep}) {
        EXPECT_FALSE(reg->createKey(Hive::CurrentUser, bad)) << bad;
        EXPECT_FALSE(reg->writeDword(Hive::CurrentUser, bad, "v", 1)) << bad;
        EXPECT_FALSE(reg->keyExists(Hive::CurrentUser, bad)) << bad;
    }
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
    auto reg = open();
    ASSERT_TRUE(reg->writeDword(Hive::CurrentUser, "Software\\X\\Sub\\Deep", "a", 1));
    ASSERT_TRUE(reg->writeDword(Hive::CurrentUser, "Software\\X", "b", 2));
    // "Software\XY" begins with the text of "Software\X" but is not below it, so deleting X by
    // comparing plain prefixes would wrongly take it too.
    ASSERT_TRUE(reg->writeDword(Hive::CurrentUser, "Software\\XY", "c", 3));

    EXPECT_TRUE(reg->deleteValue(Hive::CurrentUser, "Software\\X", "B"));
    // The value went with the call before, so deleting it again reports false, as does a missing
    // key.
    EXPECT_FALSE(reg->deleteValue(Hive::CurrentUser, "Software\\X", "b"));
    EXPECT_FALSE(reg->deleteValue(Hive::CurrentUser, "Software\\None", "b"));

    EXPECT_TRUE(reg->deleteKey(Hive::CurrentUser, "software\\x"));
    EXPECT_FALSE(reg->keyExists(Hive::CurrentUser, "Software\\X\\Sub\\Deep"));
    EXPECT_FALSE(reg->keyExists(Hive::CurrentUser, "Software\\X"));
    EXPECT_EQ(reg->readDword(Hive::CurrentUser, "Software\\XY", "c"), 3u); // a sibling stays
    EXPECT_FALSE(reg->deleteKey(Hive::CurrentUser, "Software\\X"));
    // A lone backslash names the root of the hive, which cannot be deleted.
    EXPECT_FALSE(reg->deleteKey(Hive::CurrentUser, "\\"));

    auto again = open();
    EXPECT_FALSE(again->keyExists(Hive::CurrentUser, "Software\\X"));
    EXPECT_TRUE(again->keyExists(Hive::CurrentUser, "Software\\XY"));
}

TEST_F(RegistryTest, TextsKeepEveryByteAndAreUtf8OnDisk) {
    auto reg = open();
    static const char kTricky[] = "C:\\Data\\\"q\" caf\xE9 \x80 line1\rline2\nend\0x\x81";
    // The length comes from the array, less its closing zero, because the text has a zero byte
    // inside and would otherwise end there.
    const std::string tricky(kTricky, sizeof kTricky - 1);
    ASSERT_TRUE(reg->writeString(Hive::CurrentUser, "K\xE9y", "n\"a\\me", tricky));
    const std::string text = readText(userFile);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\K\xC3\xA9y]"), std::string::npos) << text;
    // On disk, quotes and backslashes get a backslash, and CR, LF and zero become \r, \n and \0,
    // so a value stays on one line. Bytes above 127 turn into UTF-8: \xE9 becomes C3 A9, \x80 the
    // euro sign E2 82 AC, and \x81 becomes C2 81.
    EXPECT_NE(text.find("\"n\\\"a\\\\me\"=\"C:\\\\Data\\\\\\\"q\\\" caf\xC3\xA9 \xE2\x82\xAC "
                        "line1\\rline2\\nend\\0x\xC2\x81\"\n"),
              std::string::npos)
        << text;
    auto again = open();
    EXPECT_EQ(again->readString(Hive::CurrentUser, "k\xC9Y", "N\"A\\ME"), tricky);
}

TEST_F(RegistryTest, DamagedLinesAreSkippedAndTheRestKept) {
    ::mkdir((folder + "config").c_str(), 0700);
    ::mkdir((folder + "config/norvex").c_str(), 0700);
    std::string tooDeep = "[HKEY_CURRENT_USER\\Software";
    // This gives 5,001 levels below the root, far over the limit of 512, so both the header and
    // the value under it must be dropped.
    for (int level = 0; level < 5000; ++level) tooDeep += "\\D";
    tooDeep += "]\r\n\"deep\"=dword:1\r\n";
    // A value belongs to the header above it. Values before the first header, or after a header
    // that is broken, too deep, of another hive or marked for deletion, are dropped; were they
    // added to the last good key, "lost", "foreign" or "gone" would turn up in Good. The second
    // Good header adds to the first one.
    writeText(userFile, "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                        "\r\n"
                        "\"orphan\"=dword:00000001\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Good]\r\n"
                        "\"a\"=dword:0000000A\r\n"
                        "\"tooLong\"=dword:123456789\r\n"
                        "\"notHex\"=dword:xyz\r\n"
                        "\"unclosed=\"text\r\n"
                        "\"trailing\"=\"x\" junk\r\n"
                        "\"badHex\"=hex:1,2g\r\n"
                        "\"deleted\"=-\r\n"
                        "garbage line\r\n"
                        "; a comment\r\n"
                        "  \"b\" = \"spaced\"  \r\n"
                        "\"long\"=hex:01,02,\\\r\n"
                        "  03,04\r\n"
                        "\"expand\"=hex(2):41,00,00,00\r\n"
                        "\"hugeType\"=hex(ffffffff):01\r\n"
                        "\"a\"=dword:0000000b\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Broken\r\n"
                        "\"lost\"=dword:1\r\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
                        "\"foreign\"=dword:1\r\n"
                        "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n"
                        "\"gone\"=dword:1\r\n"
                        "[HKEY_CURRENT_USERS\\Software]\r\n"
                        "[HKEY_CURRENT_USER\\Software\\\\Empty]\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Good]\r\n"
                        "\"c\"=\"merged\"\r\n" +
                            tooDeep);
    auto reg = open();
    const char* good = "Software\\Good";
    EXPECT_EQ(reg->readDword(Hive::CurrentUser, good, "a"), 0xBu); // the later line wins
    EXPECT_EQ(reg->readString(Hive::CurrentUser, good, "b"), "spaced");
    // A backslash at the end of a line carries the bytes on to the next, so two lines give one
    // value of four bytes.
    EXPECT_EQ(reg->readBinary(Hive::CurrentUser, good, "long"), std::string("\x01\x02\x03\x04"));
    // The type hex(2) is read as raw bytes: 41,00,00,00 comes back as four bytes, zeros included.
    EXPECT_EQ(reg->readBinary(Hive::CurrentUser, good, "expand"), std::string("A\0\0\0", 4));
    EXPECT_EQ(reg->readString(Hive::CurrentUser, good, "c"), "merged");
    // "a" stands first although its second line supplied the value: a repeated name replaces the
    // data and keeps the place.
    EXPECT_EQ(reg->valueNames(Hive::CurrentUser, good),
              (std::vector<std::string>{"a", "b", "long", "expand", "c"}));
    EXPECT_EQ(reg->subKeyNames(Hive::CurrentUser, "Software"), (std::vector<std::string>{"Good"}));

    // Rewriting keeps every value that could be read, hex(2) included.
    ASSERT_TRUE(reg->writeDword(Hive::CurrentUser, good, "d", 4));
    const std::string text = readText(userFile);
    EXPECT_NE(text.find("\"expand\"=hex(2):41,00,00,00\n"), std::string::npos) << text;
    auto again = open();
    EXPECT_EQ(again->valueNames(Hive::CurrentUser, good),
              (std::vector<std::string>{"a", "b", "long", "expand", "c", "d"}));
    EXPECT_EQ(again->readBinary(Hive::CurrentUser, good, "long"), std::string("\x01\x02\x03\x04"));
}

TEST_F(RegistryTest, TwoInstancesSeeAndKeepEachOthersWrites) {
    auto korva = open();
    auto veltrum = open();
    ASSERT_TRUE(korva->writeDword(Hive::CurrentUser, kKey, "fromKorva", 1));
    // This instance was opened before the write, so a read has to notice that the file has changed
    // and not rely on its own copy.
    EXPECT_EQ(veltrum->readDword(Hive::CurrentUser, kKey, "fromKorva"), 1u);
    ASSERT_TRUE(veltrum->writeDword(Hive::CurrentUser, kKey, "fromVeltrum", 2));
    // Korva's own copy is older than the file, but its next write must not drop Veltrum's.
    ASSERT_TRUE(korva->writeDword(Hive::CurrentUser, kKey, "fromKorva", 3));
    auto third = open();
    EXPECT_EQ(third->readDword(Hive::CurrentUser, kKey, "fromKorva"), 3u);
    EXPECT_EQ(third->readDword(Hive::CurrentUser, kKey, "fromVeltrum"), 2u);
    EXPECT_TRUE(veltrum->deleteValue(Hive::CurrentUser, kKey, "fromKorva"));
    // Deletions travel the same way: the older copy still had this value, and the read must not
    // bring it back.
    EXPECT_EQ(korva->readDword(Hive::CurrentUser, kKey, "fromKorva"), std::nullopt);
}

TEST_F(RegistryTest, ConcurrentProcessesNeverLoseValues) {
    constexpr int kWrites = 40;
    // Each process opens its own instance after the fork and stops at its first failed write. The
    // result reaches the parent as the child's exit code, 0 or 1.
    auto writeMany = [&](const char* prefix) {
        auto reg = open();
        for (int i = 0; i < kWrites; ++i)
            if (!reg->writeDword(Hive::CurrentUser, kKey, prefix + std::to_string(i), i))
                return false;
        return true;
    };
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once, so it does not run the rest of the test or flush output
    // buffers copied from the parent.
    if (child == 0) ::_exit(writeMany("child") ? 0 : 1);
    EXPECT_TRUE(writeMany("parent"));
    int status = 0;
    // Waiting here makes sure the child has finished writing before the file is checked.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    auto reg = open();
    // Both processes write 40 different names to one key, so 80 must remain. A process that saved
    // an old copy over the other's newer file would leave fewer.
    EXPECT_EQ(reg->valueNames(Hive::CurrentUser, kKey).size(), 2u * kWrites);
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(reg->readDword(Hive::CurrentUser, kKey, "child" + std::to_string(i)),
                  uint32_t(i));
        EXPECT_EQ(reg->readDword(Hive::CurrentUser, kKey, "parent" + std::to_string(i)),
                  uint32_t(i));
    }
}

TEST_F(RegistryTest, BatchWritesOnceAtItsEndOverOtherProcessesChanges) {
    auto korva = open();
    auto other = open();
    ASSERT_TRUE(korva->writeDword(Hive::CurrentUser, kKey, "before", 1));
    {
        // The braces set the batch's lifetime: the instance opened after them reads the file once
        // the batch is over.
        RegistryBatch batch(*korva);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(korva->writeDword(Hive::CurrentUser, kKey, "v" + std::to_string(i), i));
        EXPECT_TRUE(korva->deleteValue(Hive::CurrentUser, kKey, "before"));
        // Nothing reached the file yet, but this process reads its own pending values.
        EXPECT_EQ(other->readDword(Hive::CurrentUser, kKey, "v0"), std::nullopt);
        EXPECT_EQ(korva->readDword(Hive::CurrentUser, kKey, "v199"), 199u);
        {
            RegistryBatch inner(*korva); // nested: only the outermost writes
            ASSERT_TRUE(korva->writeString(Hive::CurrentUser, kKey, "nested", "n"));
        }
        // The inner batch has ended, yet its value stays pending because the outer one is still
        // open.
        EXPECT_EQ(other->readString(Hive::CurrentUser, kKey, "nested"), std::nullopt);
        // Another process writes meanwhile; the batch's reads see it.
        ASSERT_TRUE(other->writeDword(Hive::CurrentUser, kKey, "concurrent", 7));
        // Reads lay the pending changes over the current file. "concurrent" comes from the file
        // and "v5" from the pending values, while "before" is still in the file but hidden by its
        // pending deletion.
        EXPECT_EQ(korva->readDword(Hive::CurrentUser, kKey, "concurrent"), 7u);
        EXPECT_EQ(korva->readDword(Hive::CurrentUser, kKey, "v5"), 5u);
        EXPECT_EQ(korva->readDword(Hive::CurrentUser, kKey, "before"), std::nullopt);
        EXPECT_TRUE(batch.commit());
        // With nothing left to write, a second commit succeeds as well.
        EXPECT_TRUE(batch.commit());
    }
    auto check = open();
    EXPECT_EQ(check->readDword(Hive::CurrentUser, kKey, "concurrent"), 7u);
    EXPECT_EQ(check->readDword(Hive::CurrentUser, kKey, "v199"), 199u);
    EXPECT_EQ(check->readString(Hive::CurrentUser, kKey, "nested"), "n");
    EXPECT_EQ(check->readDword(Hive::CurrentUser, kKey, "before"), std::nullopt);
}

TEST_F(RegistryTest, UnchangedValuesDoNotRewriteTheFile) {
    auto reg = open();
    ASSERT_TRUE(reg->writeDword(Hive::CurrentUser, kKey, "a", 1));
    struct stat before {};
    ASSERT_EQ(::stat(userFile.c_str(), &before), 0);
    ASSERT_TRUE(reg->writeDword(Hive::CurrentUser, kKey, "a", 1));
    struct stat after {};
    ASSERT_EQ(::stat(userFile.c_str(), &after), 0);
    // Replacing the file with a newly written one would normally show up as another inode number,
    // so equal numbers mean the same file is still in place.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(RegistryTest, UnreadableFileIsNeverReplaced) {
    ::mkdir((folder + "config").c_str(), 0700);
    ::mkdir((folder + "config/norvex").c_str(), 0700);
    ::mkdir(userFile.c_str(), 0700); // something that cannot be read as a file
    auto reg = open();
    // A write has to be merged with what the file holds, so it fails if that cannot be read. The
    // check below shows that the folder at this path is still there and was not replaced.
    EXPECT_FALSE(reg->writeDword(Hive::CurrentUser, kKey, "a", 1));
    EXPECT_FALSE(reg->lastError().empty());
    EXPECT_EQ(reg->readDword(Hive::CurrentUser, kKey, "a"), std::nullopt);
    struct stat st {};
    ASSERT_EQ(::stat(userFile.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    {
        RegistryBatch batch(*reg);
        // Inside a batch a write is only noted, so it succeeds even here; the failure shows at
        // commit. Afterwards the value is gone from memory too, as the last check shows.
        EXPECT_TRUE(reg->writeDword(Hive::CurrentUser, kKey, "b", 2));
        EXPECT_FALSE(batch.commit());
    }
    EXPECT_EQ(reg->readDword(Hive::CurrentUser, kKey, "b"), std::nullopt);
}

// A file that cannot be read is reported to the user once, however often it is used.
TEST_F(RegistryTest, UnreadableFileIsReportedOnce) {
    ::mkdir((folder + "config").c_str(), 0700);
    ::mkdir((folder + "config/norvex").c_str(), 0700);
    ::mkdir(userFile.c_str(), 0700);
    platform::ScriptedUi scripted;
    platform::UiServices* previous = platform::setUi(&scripted);
    {
        auto reg = open();
        // Three rounds of a read and a write use the file six times and must give one warning in
        // all.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(reg->readDword(Hive::CurrentUser, kKey, "a"), std::nullopt);
            EXPECT_FALSE(reg->writeDword(Hive::CurrentUser, kKey, "a", 1));
        }
    }
    // The old service goes back before the ASSERT below, because a failing ASSERT leaves the test
    // at once and scripted, a local object, would still be installed after its end.
    platform::setUi(previous);
    ASSERT_EQ(scripted.calls().size(), 1u);
    EXPECT_EQ(scripted.calls()[0].kind, platform::MessageKind::Warning);
    EXPECT_NE(scripted.calls()[0].text.find("cannot be read"), std::string::npos);
}

// A damaged or hostile file of deep and long key paths: paths beyond the limits are skipped as
// other bad lines are, the keys between the root and a key cost nothing, and a write never
// makes the file much larger than what was read.
TEST_F(RegistryTest, DeepAndLongKeyPathsStayBounded) {
    ::mkdir((folder + "config").c_str(), 0700);
    ::mkdir((folder + "config/norvex").c_str(), 0700);
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    // Builds a header path of the given number of levels: "W" with a number, then levels - 1 names
    // of equal length. Without the root name, path(7, 100, 30) has 3 + 99 * 31 = 3,072 characters
    // and is accepted, while path(0, 100, 1000) has 99,102 and is skipped.
    auto path = [](int first, int levels, size_t nameLength) {
        std::string p = "HKEY_CURRENT_USER\\W" + std::to_string(first);
        for (int level = 1; level < levels; ++level) p += "\\" + std::string(nameLength, 'n');
        return p;
    };
    // Too long a path (100 levels of 1,000 characters), and too long a name.
    text += "[" + path(0, 100, 1000) + "]\n\"lost\"=dword:00000001\n\n";
    text += "[HKEY_CURRENT_USER\\" + std::string(2000, 'k') + "]\n\"lost\"=dword:00000001\n\n";
    // Many deep keys within the limits.
    for (int i = 1; i <= 100; ++i) {
        text += "[" + path(i, 100, 30) + "]\n\"kept\"=dword:00000002\n\n";
    }
    // Too long a value name and too long a text; the line after them is kept.
    text += "[HKEY_CURRENT_USER\\Plain]\n\"" + std::string(20000, 'v') + "\"=dword:00000001\n";
    // The text is one character longer than 1 MiB (1,048,576) and is left out whole, not cut
    // short.
    text += "\"big\"=\"" + std::string(1024 * 1024 + 1, 't') + "\"\n\"small\"=\"s\"\n";
    writeText(userFile, text);

    auto reg = open();
    // Registry calls take the path below the hive, so the root name is cut off. The backslash left
    // in front is allowed.
    const std::string deep = path(7, 100, 30).substr(std::string("HKEY_CURRENT_USER").size());
    EXPECT_EQ(reg->readDword(Hive::CurrentUser, deep, "kept"), 2u);
    EXPECT_EQ(reg->readDword(Hive::CurrentUser,
                             path(0, 100, 1000).substr(std::string("HKEY_CURRENT_USER").size()),
                             "lost"),
              std::nullopt);
    // The keys between hold no values but exist, and list what lies below them.
    EXPECT_TRUE(reg->keyExists(Hive::CurrentUser, "W7\\" + std::string(30, 'n')));
    // W7 has no header of its own in the file; it exists only because a deeper path runs through
    // it.
    EXPECT_EQ(reg->subKeyNames(Hive::CurrentUser, "W7"),
              (std::vector<std::string>{std::string(30, 'n')}));
    EXPECT_EQ(reg->subKeyNames(Hive::CurrentUser, "").size(), 101u); // W1..W100 and Plain
    EXPECT_EQ(reg->valueNames(Hive::CurrentUser, "Plain"), (std::vector<std::string>{"small"}));

    ASSERT_TRUE(reg->writeDword(Hive::CurrentUser, kKey, "after", 3));
    const std::string written = readText(userFile);
    // Writing a header for each key in between would add about 15 million characters, 99 parents
    // for each of 100 paths, to a file of about 1.5 million.
    EXPECT_LE(written.size(), text.size());
    // Skipped lines are not carried over: the new file holds only what was read successfully.
    EXPECT_EQ(written.find("lost"), std::string::npos);
    auto again = open();
    EXPECT_EQ(again->readDword(Hive::CurrentUser, deep, "kept"), 2u);
    EXPECT_EQ(again->readDword(Hive::CurrentUser, kKey, "after"), 3u);

    // Writes beyond the same limits are refused.
    EXPECT_FALSE(reg->writeDword(Hive::CurrentUser, std::string(2000, 'k'), "a", 1));
    EXPECT_FALSE(reg->writeString(Hive::CurrentUser, kKey, "a", std::string(1024 * 1024 + 1, 't')));
    EXPECT_FALSE(reg->writeDword(Hive::CurrentUser, kKey, std::string(20000, 'v'), 1));
}

TEST_F(RegistryTest, MachineHiveIsReadOnlyAndTakesTheFirstFileFound) {
    auto reg = open();
    EXPECT_FALSE(reg->keyExists(Hive::LocalMachine, "Software\\NORVEX\\KORVA"));
    // With neither machine file present, the hive reads as empty and has no path.
    EXPECT_EQ(reg->filePath(Hive::LocalMachine), "");
    ::mkdir((folder + "etc").c_str(), 0700);
    writeText(
        folder + "etc/HKEY_LOCAL_MACHINE.reg",
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\NORVEX\\KORVA]\n"
        "\"initialPath\"=\"/srv/etc\"\n");
    // The file appeared after the instance was opened, so the search for it is not done once and
    // for all at the start.
    EXPECT_EQ(reg->readString(Hive::LocalMachine, "\\Software\\NORVEX\\KORVA", "initialPath"),
              "/srv/etc");
    writeText(machineFile, "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\NORVEX\\KORVA]\n"
                           "\"initialPath\"=\"/srv/beside\"\n");
    // The file beside the program comes first in the list and takes over as soon as it exists. The
    // one in etc is still there but no longer used.
    EXPECT_EQ(reg->readString(Hive::LocalMachine, "\\Software\\NORVEX\\KORVA", "initialPath"),
              "/srv/beside");
    EXPECT_EQ(reg->filePath(Hive::LocalMachine), machineFile);

    // Writing, creating and deleting are all refused for this hive, and the values read afterwards
    // are unchanged.
    EXPECT_FALSE(reg->writeString(Hive::LocalMachine, "Software\\NORVEX\\KORVA", "x", "y"));
    EXPECT_FALSE(reg->createKey(Hive::LocalMachine, "Software\\New"));
    EXPECT_FALSE(reg->deleteKey(Hive::LocalMachine, "Software\\NORVEX"));
    EXPECT_FALSE(reg->lastError().empty());
    EXPECT_EQ(reg->valueNames(Hive::LocalMachine, "Software\\NORVEX\\KORVA"),
              (std::vector<std::string>{"initialPath"}));
    // The user hive is a different tree.
    EXPECT_FALSE(reg->keyExists(Hive::CurrentUser, "Software\\NORVEX\\KORVA"));
}

TEST(ProcessRegistry, FollowsTheConfigFolderAndProgramFolderAfterAReset) {
    // XDG_CONFIG_HOME must be set at this point, since a string cannot be built from a null
    // pointer.
    const std::string savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string config = testenv::makeScratchFolder();
    const std::string program = testenv::makeScratchFolder();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The file name differs in case from the usual one and is still found in the program folder.
    // The text also lacks the "Windows Registry Editor" line and is read all the same.
    writeText(program + "/hkey_local_machine.REG",
              "[HKEY_LOCAL_MACHINE\\Software\\NORVEX\\KORVA]\n\"initialPath\"=\"/p\"\n");
    platform::setProgramFolderForTests(program);
    // The reset follows both folder changes so that the next use of registry() picks them up.
    platform::resetRegistryForTests();

    EXPECT_EQ(platform::registry().filePath(Hive::CurrentUser),
              config + "/norvex/HKEY_CURRENT_USER.reg");
    EXPECT_EQ(platform::registry().readString(Hive::LocalMachine, "Software\\NORVEX\\KORVA",
                                              "initialPath"),
              "/p");
    {
        // No commit is called: the end of the block writes the change, which the check of the file
        // below relies on.
        RegistryBatch batch; // the process-wide registry
        EXPECT_TRUE(platform::registry().writeDword(Hive::CurrentUser, kKey, "x", 1));
    }
    EXPECT_NE(readText(config + "/norvex/HKEY_CURRENT_USER.reg").find("\"x\"=dword:00000001"),
              std::string::npos);

    ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    platform::setProgramFolderForTests("");
    // The reset comes last, after the variable and the program folder are back, so later tests do
    // not go on using these scratch folders.
    platform::resetRegistryForTests();
}
