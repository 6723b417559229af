/*
 * Checks the binary system file, which lists element files, and the rules for opening such files.
 * A list is encoded to an image, the image is decoded or damaged on purpose, and loading is tried
 * on real files, where the result tells damaged content from a file that cannot be opened. Decoded
 * entries are then resolved to existing paths. The last tests cover the sorting of names by
 * extension, the refusal of mixed selections and the messages shown after opening.
 */
#include "shell/SystemFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "PathList.h"
#include "shell/OpenDispatch.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

using korva::shell_tests::Paths;

// Builds a sound image for tests to use or damage. A failed encoding is recorded as a test failure
// but still returns, with whatever the image then holds.
std::string Image(const std::vector<std::string>& paths) {
    std::string image;
    EXPECT_TRUE(encodeSystemFile("plans.ksf", paths, image));
    return image;
}

// Binary mode and an explicit length keep zero bytes and line ends intact; the stream closes on
// return, so the file is complete for the next step.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(SystemFileTest, EncodesTheHeaderFieldsAndReadsTheEntriesBack) {
    const std::string image = Image({"C:\\Plans\\Alpha.K4e", "", "/data/beta.k4e"});
    // The header takes 88 bytes and each entry a fixed 128: a length byte and room for 127
    // characters. Three entries give 88 + 384 = 472 bytes.
    ASSERT_EQ(image.size(), 88u + 3 * 128u);
    // Texts are stored with their length in front: 9 for "plans.ksf", and 7 for "Korva 3" in the
    // next field at byte 33.
    EXPECT_EQ(image.substr(0, 10), std::string("\x09plans.ksf"));
    EXPECT_EQ(image.substr(33, 8), std::string("\x07Korva 3"));
    EXPECT_EQ(image[64], 3);
    EXPECT_EQ(image[65], 1);
    EXPECT_EQ(image.substr(66, 13), std::string("\x0c< >         "));
    // Byte 83 holds the number of entries. The four bytes after it hold the offset of the first
    // entry, lowest byte first: 0x58 is 88, right behind the header.
    EXPECT_EQ(static_cast<uint8_t>(image[83]), 3);
    // The length is given explicitly because a plain C string would end at the first zero byte.
    EXPECT_EQ(image.substr(84, 4), std::string("\x58\0\0\0", 4));
    // The empty second entry still takes its full 128 bytes, and its text area starts with zero.
    EXPECT_EQ(image[88 + 128 + 1], '\0');

    TSystemFileContents contents;
    std::string reason;
    ASSERT_TRUE(readSystemFileImage(image, contents, reason)) << reason;
    EXPECT_EQ(contents.entryCount, 3);
    EXPECT_EQ(contents.entries,
              (std::vector<std::string>{"C:\\Plans\\Alpha.K4e", "", "/data/beta.k4e"}));

    std::string unchanged = "x";
    // One character too many in each case: the name field has 32 places between its length byte
    // and byte 33, an entry has 127. A refused call leaves the output string untouched.
    EXPECT_FALSE(encodeSystemFile(std::string(33, 'n'), {}, unchanged));
    EXPECT_FALSE(encodeSystemFile("s.ksf", {std::string(128, 'p')}, unchanged));
    EXPECT_EQ(unchanged, "x");
}

TEST(SystemFileTest, DamagedFilesGiveAReasonAndNoEntries) {
    // Two entries make 344 bytes. Each case below changes a copy in one place, so that a single
    // check has to catch it.
    const std::string sound = Image({"a.k4e", "b.k4e"});
    struct Case {
        const char* what;
        std::string image;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than the header", sound.substr(0, 87)});
    cases.push_back({"entries cut off", sound.substr(0, sound.size() - 1)});
    std::string count = sound;
    // Three entries would need 472 bytes, more than the 344 present.
    count[83] = 3;
    cases.push_back({"more entries than the file holds", count});
    std::string inside = sound;
    // Offset 40 lies within the 88 header bytes, so header fields would be read as paths.
    inside[84] = 40;
    cases.push_back({"entries inside the header", inside});
    std::string far = sound;
    // Byte 87 is the highest byte of the offset, which becomes 0x7f000058, far beyond the image.
    far[87] = '\x7f';
    cases.push_back({"offset far past the end", far});
    std::string length = sound;
    length[88] = static_cast<char>(128);
    cases.push_back({"entry longer than 127", length});
    std::string control = sound;
    // Byte 88 is the length of "a.k4e" and byte 89 its "a", so this puts a zero in place of the
    // dot.
    control[88 + 2] = '\0';
    cases.push_back({"control character in a path", control});
    for (const Case& c : cases) {
        TSystemFileContents contents;
        // Old entries are put in to show that a failed read empties the result instead of leaving
        // the previous list.
        contents.entries = {"stale"};
        std::string reason;
        EXPECT_FALSE(readSystemFileImage(c.image, contents, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
        EXPECT_TRUE(contents.entries.empty()) << c.what;
        EXPECT_EQ(contents.entryCount, 0) << c.what;
    }

    // No entries is a sound system file, whatever the offset says.
    std::string empty = Image({});
    // With no entries the offset is never needed, so 0 is accepted here although an offset inside
    // the header is an error when entries follow.
    empty[84] = 0;
    TSystemFileContents contents;
    std::string reason;
    EXPECT_TRUE(readSystemFileImage(empty, contents, reason));
    EXPECT_EQ(contents.entryCount, 0);
}

TEST(SystemFileTest, OpeningNeverWritesIntoTheFile) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string shortFile = folder + "/short.ksf";
    WriteBytes(shortFile, "KORVA");
    TSystemFileContents contents;
    // Starts as true so that the check below proves that the call sets it, even when the content
    // is damaged.
    bool readOnly = true;
    std::string reason;
    EXPECT_EQ(loadSystemFile(platform::NativePath(shortFile), contents, readOnly, reason),
              TSystemOpenResult::Damaged);
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(ReadBytes(shortFile), "KORVA");

    const std::string good = folder + "/good.ksf";
    WriteBytes(good, Image({"x.k4e"}));
    EXPECT_EQ(loadSystemFile(platform::NativePath(good), contents, readOnly, reason),
              TSystemOpenResult::Opened);
    EXPECT_EQ(contents.entries, std::vector<std::string>{"x.k4e"});
    EXPECT_EQ(
        loadSystemFile(platform::NativePath(folder + "/none.ksf"), contents, readOnly, reason),
        TSystemOpenResult::CannotOpen);
    // A folder can exist under the given name, but it counts as a file that cannot be opened, not
    // as a damaged one.
    EXPECT_EQ(loadSystemFile(platform::NativePath(folder), contents, readOnly, reason),
              TSystemOpenResult::CannotOpen);

    // Root may write regardless of the permission bits, so the read-only result can be tested only
    // as another user.
    if (::geteuid() != 0) {
        std::filesystem::permissions(good, std::filesystem::perms::owner_read);
        EXPECT_EQ(loadSystemFile(platform::NativePath(good), contents, readOnly, reason),
                  TSystemOpenResult::Opened);
        EXPECT_TRUE(readOnly);
    }
}

// A name of a pipe that may only be read is refused at once instead of waiting for a writer.
TEST(SystemFileTest, APipeIsRefusedWithoutWaiting) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string pipe = folder + "/pipe.ksf";
    // Mode 0444 denies an ordinary user write access, which leaves only opening for reading, and
    // on a pipe that normally blocks until a writer comes. If this rule broke, the test would hang
    // rather than fail.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0444), 0);
    TSystemFileContents contents;
    bool readOnly = false;
    std::string reason;
    EXPECT_EQ(loadSystemFile(platform::NativePath(pipe), contents, readOnly, reason),
              TSystemOpenResult::CannotOpen);
    EXPECT_TRUE(contents.entries.empty());
}

TEST(SystemFileTest, MissingEntriesAreLookedForBesideTheSystemFile) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string elsewhere = testenv::makeScratchFolder();
    WriteBytes(folder + "/moved.k4e", "e");
    WriteBytes(folder + "/lower.k4e", "e");
    WriteBytes(elsewhere + "/there.k4e", "e");
    const std::vector<std::string> entries = {
        "",                          // empty: left out
        "C:\\Old\\Place\\moved.k4e", // moved next to the system file
        elsewhere + "/there.k4e",    // where it says
        "D:\\Plans\\LOWER.K4E",      // another spelling of a file beside it
        "Z:\\gone.k4e",              // nowhere: dropped
    };
    // An entry is tried where it says first, then by its bare file name beside the system file.
    // Backslashes count as separators even here, and LOWER.K4E comes back in the disk's spelling,
    // lower.k4e. The order of the entries is kept.
    const auto paths = resolveSystemEntries(entries, platform::NativePath(folder + "/plans.ksf"));
    EXPECT_EQ(paths,
              Paths({folder + "/moved.k4e", elsewhere + "/there.k4e", folder + "/lower.k4e"}));
    EXPECT_EQ(systemDisplayName(platform::NativePath("/data/Plans of 2024.ksf")), "Plans of 2024");
}

TEST(OpenDispatchTest, SortsNamesIntoSystemFilesElementsAndTheRest) {
    EXPECT_EQ(openKindOf("/a/plans.KSF"), TOpenKind::System);
    // Neither upper case nor a trailing blank hides the extension.
    EXPECT_EQ(openKindOf("/a/plans.ksf "), TOpenKind::System);
    for (const char* name : {"a.K4e", "a.k4x", "a.K4M", "a.k4c", "a.kef", "a.KSV4"}) {
        EXPECT_EQ(openKindOf(name), TOpenKind::Element) << name;
    }
    EXPECT_EQ(openKindOf("a.K4s"), TOpenKind::Refused);
    EXPECT_EQ(openKindOf("a.txt"), TOpenKind::Skipped);
    // Only the last part of the path counts, so an extension on a folder does not make the file an
    // element.
    EXPECT_EQ(openKindOf("/dir.k4e/file"), TOpenKind::Skipped);

    EXPECT_EQ(openFilesRefusal(Paths({"a.k4e", "b.k4e"}), false, true), "");
    EXPECT_EQ(openFilesRefusal(Paths({"s.ksf"}), false, true), "");
    EXPECT_EQ(openFilesRefusal(Paths({"s.ksf", "a.k4e"}), false, true), kSystemWithOthersMessage);
    EXPECT_EQ(openFilesRefusal(Paths({"s.ksf", "t.ksf"}), false, true), kMultipleSystemsMessage);
    // When both rules are broken, both messages are given, parted by an empty line, with the one
    // about several system files first.
    EXPECT_EQ(openFilesRefusal(Paths({"s.ksf", "t.ksf", "a.k4e"}), false, true),
              std::string(kMultipleSystemsMessage) + "\r\r" + kSystemWithOthersMessage);
    EXPECT_EQ(openFilesRefusal(Paths({"a.k4e"}), true, true), kOnlyFromMainDisplayMessage);
    // The refusal about the main display does not follow from the first flag alone: with the
    // second one off, the same file is accepted.
    EXPECT_EQ(openFilesRefusal(Paths({"a.k4e"}), true, false), "");

    EXPECT_EQ(sortedFileNames(Paths({"b.k4e", "A.k4e", "c.K4E", "a.k4e"})),
              Paths({"A.k4e", "a.k4e", "b.k4e", "c.K4E"}));
}

TEST(OpenDispatchTest, ResultMessagesShowTheNameWithBlanks) {
    EXPECT_EQ(openResultMessage(1, "/x/My%20Plan.k4e"),
              "File \"/x/My Plan.k4e\" could not be opened !");
    EXPECT_EQ(openResultMessage(2, "p.k4e"), "File \"p.k4e\" is an incorrect element file !");
    EXPECT_EQ(openResultMessage(3, "p.k4e"), "File \"p.k4e\" could not be downloaded !");
    EXPECT_EQ(openResultMessage(4, "p.k4e"), "File \"p.k4e\" could not be found !");
    EXPECT_EQ(openResultMessage(5, "p.k4e"),
              "File \"p.k4e\" could not be opened !\rThe file is currently locked by the KORVA "
              "Synchroniser\rand cannot be opened.  Please try again later. Contact\ryour KORVA "
              "administrator if you believe that you have\rgotten this message in error (for "
              "instance, if you are\ropening the file in the middle of the day).");
    // These results have no message; the empty string lets a caller tell them from the failures
    // above.
    for (int32_t silent : {0, -1, 6, 7, 8}) EXPECT_EQ(openResultMessage(silent, "p.k4e"), "");
    EXPECT_EQ(alreadyOpenMessage("/x/p.k4e"), "File <</x/p.k4e>> is already open.");
    // The two UTF-8 bytes C3 A9 become the single byte E9, and each %20 becomes one blank, so two
    // in a row stay two.
    EXPECT_EQ(shownFileName("caf\xC3\xA9%20%20x"), "caf\xE9  x");
    EXPECT_EQ(expansionAfterOpen(2), 1);
    EXPECT_EQ(expansionAfterOpen(1), 0);
    EXPECT_EQ(expansionAfterOpen(0), -1);
}
