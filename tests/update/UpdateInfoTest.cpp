/*
 * Checks how description files are read and blanked, how a listed file is judged to need an
 * update, and how listed paths are resolved. sampleInf builds a description, writeInfBytes turns
 * it into bytes, and WriteBytes puts them in a scratch folder for the function under test. Results
 * are compared as fields or byte for byte, and a scripted ui shows which failures raise a message.
 * Several expected offsets depend on the exact text lengths in sampleInf.
 */
#include "update/UpdateInfo.h"

#include "fixtures/UpdateInfoWriter.h"
#include "platform/UiServices.h"
#include "platform/ValueDateTime.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace korva {
namespace {

using fixtures::InfTail;
using fixtures::writeInfBytes;
using platform::NativePath;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next call reads it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives the file this last-write time, taken as local time.
void setLocalModified(const std::string& path, double localDateTime) {
    const auto p = decodeDateTime(localDateTime);
    // A failed ASSERT here leaves this helper only; the calling test goes on.
    ASSERT_TRUE(p);
    std::tm tm{};
    // tm counts years from 1900 and months from 0: January 2024 becomes 124 and 0.
    tm.tm_year = p->year - 1900;
    tm.tm_mon = p->month - 1;
    tm.tm_mday = p->day;
    tm.tm_hour = p->hour;
    tm.tm_min = p->minute;
    tm.tm_sec = p->second;
    // -1 lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Gives two packages that differ in file name and in their number of files, two against one. The
// address of 25 characters and the second text of 5 are counted on by the forged-count and
// blanking tests.
TINFFile sampleInf(int addlFiles = 0) {
    TINFFile inf;
    inf.version = 2;
    inf.baseAddress = "updates.example.org/korva";
    inf.secondText = "hello";
    inf.installFolder = "";
    TPackageInfo p;
    p.fileName = "Core.zip";
    p.caption = "Core";
    p.description = "The program";
    p.size = 1536000;
    p.importance = 1;
    p.files = {{"korva4", 0x58A35000, 7}, {"data\\milestones.txt", 0x58A35000, 0}};
    inf.packages = {p, p};
    inf.packages[1].fileName = "Docs.zip";
    inf.packages[1].files.resize(1);
    for (int i = 0; i < addlFiles; ++i)
        inf.addlFiles.push_back(
            {"extra" + std::to_string(i) + ".inf", "Extra " + std::to_string(i)});
    inf.firstTolerance = 30;
    inf.secondTolerance = 15;
    return inf;
}

class UpdateInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testenv::makeScratchFolder() + "/";
        previousUi = platform::setUi(&scripted);
    }
    void TearDown() override { platform::setUi(previousUi); }

    std::string folder;
    platform::ScriptedUi scripted;
    platform::UiServices* previousUi = nullptr;
};

TEST_F(UpdateInfoTest, ReadsEveryFieldAndTheOptionalTolerances) {
    struct Case {
        InfTail tail;
        int addl;
        int32_t first, second;
    };
    const Case cases[] = {
        {InfTail::WithTolerances, 0, 30, 15}, {InfTail::FirstToleranceOnly, 0, 30, -60},
        {InfTail::NoTolerances, 0, 240, -60}, {InfTail::NoTolerances, 7, 240, -60},
        {InfTail::WithTolerances, 7, 30, 15},
    };
    // Tolerances missing from the end of the file fall back to 240 and -60, each by itself: with
    // the first one alone present, the result is 30 and -60.
    for (const Case& c : cases) {
        const std::string path = folder + "k_files.inf";
        WriteBytes(path, writeInfBytes(sampleInf(c.addl), c.tail));
        TINFFile inf;
        ASSERT_TRUE(readInfFile(NativePath(path), inf)) << c.addl;
        EXPECT_EQ(inf.baseAddress, "updates.example.org/korva");
        EXPECT_EQ(inf.secondText, "hello");
        ASSERT_EQ(inf.packages.size(), 2u);
        EXPECT_EQ(inf.packages[0].files[1].name, "data\\milestones.txt");
        EXPECT_EQ(inf.packages[0].files[0].reserved, 7);
        EXPECT_EQ(inf.packages[1].fileName, "Docs.zip");
        EXPECT_EQ(inf.packages[0].size, 1536000);
        EXPECT_EQ(inf.addlCount, c.addl);
        ASSERT_EQ(inf.addlFiles.size(), size_t(c.addl));
        // Index 6 exists only in the cases with seven additional files.
        if (c.addl) {
            EXPECT_EQ(inf.addlFiles[6].caption, "Extra 6");
        }
        EXPECT_EQ(inf.firstTolerance, c.first);
        EXPECT_EQ(inf.secondTolerance, c.second);
        // Minutes become days, 1440 to a day, so -60 is one hour back.
        EXPECT_DOUBLE_EQ(inf.secondToleranceDays, c.second / 1440.0);
    }
    EXPECT_TRUE(scripted.calls().empty());
}

TEST_F(UpdateInfoTest, TruncatedForgedOrOutdatedFilesAreRefused) {
    const std::string path = folder + "k_files.inf";
    // Written without tolerances, so the last byte still belongs to the required part. With the
    // optional tail present, a cut behind the additional list could be a valid file.
    const std::string whole = writeInfBytes(sampleInf(2), InfTail::NoTolerances);
    // Every cut before the end of the additional list fails, without reading past the bytes.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        WriteBytes(path, whole.substr(0, cut));
        TINFFile inf;
        EXPECT_FALSE(readInfFile(NativePath(path), inf)) << cut;
    }
    // A package count far beyond what the file could hold.
    std::string forged = writeInfBytes(sampleInf());
    // Skips the version byte, then three texts with a length of four bytes each: 25 characters, 5
    // and none. That is 1 + 29 + 9 + 4 = 43, where the package count starts.
    const size_t countAt = 1 + (4 + 25) + (4 + 5) + 4;
    // The count is stored lowest byte first, so this sets its highest byte and turns 2 into
    // 0x7F000002.
    forged[countAt + 3] = 0x7F;
    WriteBytes(path, forged);
    TINFFile inf;
    EXPECT_FALSE(readInfFile(NativePath(path), inf));
    EXPECT_EQ(inf.baseAddress, "updates.example.org/korva"); // read before the failure
    EXPECT_FALSE(readInfFile(NativePath(folder + "missing.inf"), inf));
    // Cut, forged and missing files fail silently; of the failures tested here, the outdated
    // version alone raises a message.
    EXPECT_TRUE(scripted.calls().empty());

    TINFFile old = sampleInf();
    old.version = 1;
    WriteBytes(path, writeInfBytes(old));
    EXPECT_FALSE(readInfFile(NativePath(path), inf));
    ASSERT_EQ(scripted.calls().size(), 1u);
    EXPECT_EQ(scripted.calls()[0].text, "This INF file is outdated [" + path + "]\n\r");
}

TEST_F(UpdateInfoTest, BlankingKeepsTheSizeAndMakesTheFileWritable) {
    const std::string path = folder + "k_files.inf";
    const std::string before = writeInfBytes(sampleInf());
    WriteBytes(path, before);
    // Read-only, so blanking has to change the file's mode before it can write.
    chmod(path.c_str(), 0444);
    ASSERT_TRUE(blankInfSecondText(NativePath(path)));
    const std::string after = ReadBytes(path);
    ASSERT_EQ(after.size(), before.size());
    std::string expected = before;
    // Just the five letters change; the stored length stays, so the fields behind them are still
    // found.
    expected.replace(before.find("hello"), 5, "*****");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(readInfBaseAddress(NativePath(path)), "updates.example.org/korva");

    TINFFile empty = sampleInf();
    empty.secondText.clear();
    WriteBytes(path, writeInfBytes(empty));
    EXPECT_TRUE(blankInfSecondText(NativePath(path)));
    EXPECT_EQ(ReadBytes(path), writeInfBytes(empty));

    EXPECT_FALSE(blankInfSecondText(NativePath(folder + "missing.inf")));
    EXPECT_EQ(readInfBaseAddress(NativePath(folder + "missing.inf")), "");
    // The length says five bytes but two follow. The explicit 7 is needed because a string made
    // from the bare literal would end at its first zero byte.
    WriteBytes(path, std::string("\x02\x05\0\0\0ab", 7));
    EXPECT_FALSE(blankInfSecondText(NativePath(path)));
}

TEST_F(UpdateInfoTest, FileTestUsesTheToleranceAndTheSeventeenSecondRule) {
    // 15 January 2024, 10:20:30 local time (winter, so no daylight shift in between).
    const double listed = *encodeDateTime({2024, 1, 15, 10, 20, 30, 0});
    const int32_t dos = dateTimeToDosDateTime(listed);
    // DOS times hold seconds in steps of two. The even 30 survives the round trip; an odd second
    // would not come back equal.
    ASSERT_EQ(*dosDateTimeToDateTime(dos), listed);
    const double second = 1.0 / 86400, tolerance = -60.0 / 1440;
    const TFileInfo file{"sub\\x.dat", dos, 0};
    mkdir((folder + "sub").c_str(), 0700);
    const std::string local = folder + "sub/x.dat";
    EXPECT_TRUE(fileNeedsUpdate(NativePath(folder), file, tolerance, 0)); // no local copy

    struct Case {
        double localOffsetSeconds; // against the listed time after the tolerance
        double seasonBiasDays;
        bool needs;
    };
    const Case cases[] = {
        {-10, 0, false},           {-20, 0, true}, {+20, 0, false}, {0, 0, false},
        {-20, 60.0 / 1440, false}, // the season bias moves the local time forward
    };
    // The tolerance moves the listed 10:20:30 back to 09:20:30. A local file of 09:20:20 is within
    // the 17 seconds and passes, one of 09:20:10 needs the update, and a newer one does not. With
    // the season bias of an hour, 09:20:10 counts as 10:20:10 and passes.
    for (const Case& c : cases) {
        WriteBytes(local, "x");
        setLocalModified(local, listed + tolerance + c.localOffsetSeconds * second);
        EXPECT_EQ(fileNeedsUpdate(NativePath(folder), file, tolerance, c.seasonBiasDays), c.needs)
            << c.localOffsetSeconds;
    }
}

TEST_F(UpdateInfoTest, ListedPathsStayInsideTheirFolder) {
    const std::vector<std::string> none;
    const NativePath program("/opt/k/");
    EXPECT_EQ(*resolveInstallFolder("", none, program), program);
    EXPECT_EQ(*resolveInstallFolder("books\\new", none, program), "/opt/k/books/new/");
    // A placeholder without a definition falls back to the program folder. A defined one is
    // matched regardless of case and may lead to an absolute folder, which the same path written
    // directly may not.
    EXPECT_EQ(*resolveInstallFolder("``BOOKDIR``", none, program), program);
    EXPECT_EQ(*resolveInstallFolder("``bookdir``", {"BOOKDIR=/home/u/books"}, program),
              "/home/u/books/");
    EXPECT_FALSE(resolveInstallFolder("..\\etc", none, program));
    EXPECT_FALSE(resolveInstallFolder("/etc", none, program));

    EXPECT_EQ(*resolveListedPath(program, "a\\b.txt"), "/opt/k/a/b.txt");
    // The last name would resolve to the folder itself and is refused as well.
    for (const char* bad : {"", "D:\\data\\x.dat", "/etc/passwd", "..\\x", "a/../../x", "a\\.."})
        EXPECT_FALSE(resolveListedPath(program, bad)) << bad;

    // A refused name is never offered for an update, even with no file there.
    EXPECT_FALSE(fileNeedsUpdate(NativePath(folder), {"..\\x.dat", 0, 0}, 0, 0));
    TINFFile inf = sampleInf();
    // Neither package has its files in the scratch folder, so both count as outdated.
    EXPECT_EQ(testPackages(inf, none, NativePath(folder), 0), 2);
    EXPECT_EQ(inf.packages[0].upToDate, 0);
    inf.installFolder = "../outside";
    // A refused install folder marks the packages as up to date so that nothing is offered. A
    // result of 0 therefore does not prove that the files are current.
    EXPECT_EQ(testPackages(inf, none, NativePath(folder), 0), 0);
    EXPECT_EQ(inf.packages[1].upToDate, 1);
}

} // namespace
} // namespace korva
