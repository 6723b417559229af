/*
 * Pins the exact texts and numbers behind the download display and the chunk pages: sizes, times,
 * rates, addresses, page counts, base64 groups and the remaining time. The functions and small
 * classes are called directly with fixed input, without a server or a clock, so each expected
 * value can be worked out by hand.
 */
#include "update/UpdateTexts.h"
#include "update/ChunkDecoder.h"
#include "update/DownloadProgress.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(UpdateTexts, ByteSizesInBothForms) {
    struct Case {
        int64_t bytes;
        const char* kb;
        const char* plain;
        const char* reader;
    };
    // A unit starts just above its limit, not at it: 1024 stays plain digits and 1025 becomes 1.0
    // KB, and 1048576 is still 1024.0 KB. 1536000 is 1500 KB exactly but 1.46 MB, shown as 1.5.
    // The LL keeps 3 * 1073741824 from overflowing a 32-bit int.
    const Case cases[] = {
        {1536000, "1,500 KB", "1.5 MB", "1.5 MB"},
        {1024, "1 KB", "1024", "1024"},
        {1025, "1 KB", "1.0 KB", "1.0 Kb"},
        {1048576, "1,024 KB", "1024.0 KB", "1024.0 Kb"},
        {1048577, "1,024 KB", "1.0 MB", "1.0 MB"},
        {0, "0 KB", "0", "0"},
        {162, "1 KB", "162", "162"}, // a small package is not shown as empty
        {1, "1 KB", "1", "1"},
        {-5, "0 KB", "", ""},
        {3 * 1073741824LL, "3,145,728 KB", "3.0 GIG", "3.0 GIG"},
        {1536, "2 KB", "1.5 KB", "1.5 Kb"}, // half a kilobyte rounds up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatByteSize(c.bytes, true), c.kb) << c.bytes;
        EXPECT_EQ(FormatByteSize(c.bytes, false), c.plain) << c.bytes;
        EXPECT_EQ(formatReaderByteSize(c.bytes), c.reader) << c.bytes;
    }
}

TEST(UpdateTexts, ElapsedAndRateTexts) {
    EXPECT_EQ(formatElapsed(7000), "0:07");
    // Milliseconds are cut, not rounded: 330999 ms counts as 330 s, which is 5:30. Hours appear
    // only once there are some.
    EXPECT_EQ(formatElapsed(330999), "5:30");
    EXPECT_EQ(formatElapsed(3930000), "1:05:30");
    EXPECT_EQ(formatElapsed(36330000), "10:05:30");
    EXPECT_EQ(formatElapsed(-5), "0:00");

    EXPECT_EQ(chunkRateText(900), "900");
    EXPECT_EQ(chunkRateText(12697), "12 KB"); // 12.4 KB, decimal dropped
    // 60000 bytes are 58.6 KB and 62000 are 60.5 KB, both nearest to 60; 64000 are exactly 62.5
    // KB, and the half goes up to 65.
    EXPECT_EQ(chunkRateText(60000), "60 KB"); // steps of 5 KB
    EXPECT_EQ(chunkRateText(62000), "60 KB");
    EXPECT_EQ(chunkRateText(64000), "65 KB");
    EXPECT_EQ(chunkRateText(2097152), "2.0 MB");
}

TEST(UpdateTexts, AddressesAndChunkPages) {
    EXPECT_EQ(normaliseBaseAddress("  //updates.example.org/korva 4 "),
              "https://updates.example.org/korva%204/");
    EXPECT_EQ(normaliseBaseAddress("HTTPS://u.org/"), "HTTPS://u.org/");
    // A plain-http address is kept, for the transport to refuse by name.
    EXPECT_EQ(normaliseBaseAddress("http://u.org"), "http://u.org/");
    EXPECT_TRUE(isHttpsAddress("HTTPS://x"));
    EXPECT_FALSE(isHttpsAddress("http://x"));
    EXPECT_EQ(chunkPageAddress("https://u.org/k/", "data.zip", 3),
              "https://u.org/k/data_dot_zip_00003.html");
}

TEST(UpdateTexts, DirectoryPageGivesChunkCounts) {
    DirectoryCache cache;
    const std::string data = "https://u.org/k/data.zip";
    EXPECT_FALSE(cache.lookUp(data));
    EXPECT_EQ(DirectoryCache::directoryAddress(data), "https://u.org/k/dirlist.html");
    // Names match in either case and blanks around a count are ignored. Once a folder's page is
    // added, a file with an unreadable count or no entry gives 0, unlike a folder that was never
    // added.
    cache.add(data, "<html><body>\r\ndata.zip:12|<br>notes.txt: 1 |\nodd.bin:x||broken<b");
    EXPECT_EQ(cache.lookUp(data), 12);
    EXPECT_EQ(cache.lookUp("https://u.org/k/NOTES.TXT"), 1);
    EXPECT_EQ(cache.lookUp("https://u.org/k/odd.bin"), 0);
    EXPECT_EQ(cache.lookUp("https://u.org/k/missing.zip"), 0);
    EXPECT_FALSE(cache.lookUp("https://u.org/other/data.zip")); // another folder: not fetched
}

TEST(ChunkDecoder, Base64GroupsAndLines) {
    EXPECT_EQ(decodeBase64Group("QQ=="), "A");
    EXPECT_EQ(decodeBase64Group("QUI="), "AB");
    EXPECT_EQ(decodeBase64Group("QUJD"), "ABC");
    EXPECT_EQ(decodeBase64Group("////"), "\xFF\xFF\xFF");

    // The literal is split because \x1Ed would be read as one longer hex escape. Every kind of
    // line end becomes \r\n, and the \x1E is dropped.
    EXPECT_EQ(preparePageText("a\nb\r\nc\r\x1E"
                              "d"),
              "a\r\nb\r\nc\r\nd");
    const std::string page = "one\r\n\r\n" + std::string(300, 'x');
    PageLineReader reader(page);
    EXPECT_EQ(reader.next(), "one");
    EXPECT_EQ(reader.next(), "");
    EXPECT_EQ(reader.next(), std::string(249, 'x')); // a line without an end is cut
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.next(), std::string(51, 'x'));
    EXPECT_TRUE(reader.atEnd());
}

TEST(DownloadProgress, WindowFallsBackToTheWholeRun) {
    ProgressHistory h;
    h.reset(1000);
    h.add(3000, 4);
    // Less than the minimum window: the whole run from the start.
    auto w = h.window(10000);
    EXPECT_EQ(w.done, 4);
    EXPECT_EQ(w.millis, 2000);
    // The newest sample is 84 done at tick 83000. A window of 74 reaches back to 10 done at tick
    // 9000, so the earliest samples no longer count.
    for (int i = 1; i <= 80; ++i) h.add(3000 + i * 1000, 4 + i);
    w = h.window(10000);
    EXPECT_EQ(w.done, 74); // newest 84 less oldest 10
    EXPECT_EQ(w.millis, 74000);
    // 16 left at 1 per second, 400 ms since the newest sample.
    EXPECT_EQ(remainingMillis(100, 84, w, 83400, h.newestTick()), 15600);
    EXPECT_EQ(remainingMillis(100, 100, w, 99000, h.newestTick()), 0);
}

} // namespace
} // namespace korva
