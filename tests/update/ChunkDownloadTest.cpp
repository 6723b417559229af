/*
 * Runs ChunkDownload against a server held in memory and checks the returned state, the bytes left
 * in a scratch folder, the pages asked for and the messages shown. FakePages answers the page
 * requests, RecordingView takes the waits and the final counts, and ScriptedUi takes the message
 * boxes and gives the queued answers. A test serves its pages and queues its answers before the
 * run. Pages, loads and messages outlive a run, so a test with several runs clears what its next
 * checks depend on.
 */
#include "update/ChunkDownload.h"

#include "fixtures/UpdatePages.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

namespace korva {
namespace {

using platform::ScriptedUi;
using Status = PageSource::Page::Status;

// Pages by address; an address with several pages gives them in turn (the last one stays).
class FakePages : public PageSource {
public:
    // The address is logged before the lookup, so failed and repeated requests count too. An
    // unknown address still answers Status::Ok with a foreign body: the download sees a broken
    // page, not an unreachable server.
    Page load(const std::string& address) override {
        loads.push_back(address);
        // find() leaves the map as it is; operator[] would add an empty queue, and front() on that
        // is undefined.
        auto it = pages.find(address);
        if (it == pages.end()) return {Status::Ok, "<html>404 Not Found</html>", {}};
        Page page = it->second.front();
        // With a broken page queued before a good one, the first load removes the broken one, and
        // later loads keep getting the good one.
        if (it->second.size() > 1) it->second.pop_front();
        return page;
    }
    // Appends to the queue and replaces nothing: a page served earlier at the same address is
    // still given first.
    void serve(const std::string& address, std::string text) {
        pages[address].push_back({Status::Ok, std::move(text), {}});
    }
    std::map<std::string, std::deque<Page>> pages;
    std::vector<std::string> loads;
};

class RecordingView : public DownloadView {
public:
    // Returns at once, so a pause before a retry costs the test no time but can be checked
    // afterwards.
    void wait(int32_t ms) override { waits.push_back(ms); }
    // Time moves 100 forward per call and the new value is returned, so the first call gives 100
    // and no two calls give the same time.
    int64_t now() override { return tick += 100; }
    void showResults(int32_t updated, int32_t downloaded) override {
        results = {updated, downloaded};
    }
    std::vector<int32_t> waits;
    // The -1 pair tells a run that reported no results from one that reported zeros.
    std::pair<int32_t, int32_t> results{-1, -1};
    int64_t tick = 0;
};

const std::string kFolder = "https://u.test/k/";

class ChunkDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        local = testenv::makeScratchFolder() + "/";
        // The ui is a member and dies with the fixture, so TearDown must put the earlier one back
        // or the global pointer would dangle.
        previousUi = platform::setUi(&ui);
        // Three chunks of 10 bytes each.
        for (int i = 0; i < 30; ++i) data += char('a' + i % 26);
        // The letters wrap after z, so the chunks are a-j, k-t and u-z followed by a-d. They all
        // differ, and a swapped or repeated chunk shows up in the file's bytes.
        chunks = fixtures::chunkPages("data.bin", data, 0x58A35000, 10);
    }
    void TearDown() override { platform::setUi(previousUi); }

    // The count changes the directory entry alone; three pages are served whatever it says. Page
    // names count from 1 and the vector from 0.
    void serveData(int count = 3) {
        pages.serve(kFolder + "dirlist.html", "data.bin:" + std::to_string(count) + "|");
        for (int k = 1; k <= 3; ++k)
            pages.serve(kFolder + fixtures::chunkPageName("data.bin", k), chunks[k - 1]);
    }
    // Makes a new ChunkDownload per call and passes no unpack function. The number of downloaded
    // files is copied out because the object ends with the call.
    uint8_t run(std::vector<DownloadItem> files, bool visible = true) {
        ChunkDownload download(pages, view);
        const uint8_t state = download.run(files, visible, {});
        downloaded = download.filesDownloaded();
        return state;
    }
    DownloadItem item(const std::string& name, int64_t size = -1) {
        return {kFolder + name, platform::NativePath(local + name), {}, size};
    }

    std::string local;
    std::string data;
    std::vector<std::string> chunks;
    FakePages pages;
    RecordingView view;
    ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
    int32_t downloaded = 0;
};

TEST_F(ChunkDownloadTest, PageWithoutEndMarkIsFetchedOnceMore) {
    serveData();
    const std::string second = kFolder + fixtures::chunkPageName("data.bin", 2);
    // The cut copy goes in front of the whole page, so the first load gets text without its end
    // mark and the second gets the complete chunk.
    pages.pages[second].push_front({Status::Ok, chunks[1].substr(0, chunks[1].find("[eof]")), {}});
    EXPECT_EQ(run({item("data.bin", 30)}), kRunRunning);
    EXPECT_EQ(testenv::readBytes(local + "data.bin"), data);
    EXPECT_EQ(view.waits, std::vector<int32_t>{200});
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_EQ(downloaded, 1);
    EXPECT_EQ(view.results, std::make_pair(0, 1));
}

TEST_F(ChunkDownloadTest, BrokenPageAnswers) {
    struct Case {
        const char* what;
        int answer;
        uint8_t state;
        std::string file;
        // Retry needs two loads, the broken page and then the good one; the other answers leave
        // the chunk after one.
        size_t loadsOfSecond;
    };
    const Case cases[] = {
        {"retry fetches the same chunk", platform::idRetry, kRunRunning, data, 2},
        {"abort keeps the first chunk beside the old copy", platform::idAbort, kRunCancelled,
         data.substr(0, 10), 1},
        {"ok goes on with the next file", platform::idOk, kRunRunning, data.substr(0, 10), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pages.pages.clear();
        pages.loads.clear();
        ui.clear();
        // Abort leaves the same ten bytes that the ok case expects, so a leftover part could make
        // that case pass without a download.
        std::remove((local + "data.bin.part").c_str());
        std::ofstream(local + "data.bin", std::ios::binary) << "complete older copy";
        serveData();
        const std::string second = kFolder + fixtures::chunkPageName("data.bin", 2);
        pages.pages[second].push_front({Status::Ok, "<html>broken</html>", {}});
        ui.queueAnswer(c.answer);
        EXPECT_EQ(run({item("data.bin")}), c.state);
        ASSERT_EQ(ui.calls().size(), 1u);
        EXPECT_EQ(ui.calls()[0].text,
                  "File did not download correctly: " + kFolder + "data_dot_bin");
        // Only a whole file replaces the copy at its place; the part waits beside it.
        const bool whole = c.file == data;
        EXPECT_EQ(testenv::readBytes(local + "data.bin"), whole ? data : "complete older copy");
        EXPECT_EQ(testenv::readBytes(local + "data.bin.part"), whole ? "<missing>" : c.file);
        EXPECT_EQ(std::count(pages.loads.begin(), pages.loads.end(), second),
                  std::ptrdiff_t(c.loadsOfSecond));
        // The ok answer keeps the run going, yet the skipped file is not counted as downloaded.
        EXPECT_EQ(downloaded, c.answer == platform::idRetry ? 1 : 0);
    }
}

TEST_F(ChunkDownloadTest, RefusedFiles) {
    // A page naming another file than the one listed.
    pages.serve(kFolder + "dirlist.html", "data.bin:1|notes.txt:1|");
    pages.serve(kFolder + fixtures::chunkPageName("data.bin", 1),
                fixtures::chunkPage("../../etc/passwd", "x"));
    EXPECT_EQ(run({item("data.bin")}), kRunFailed);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("Unable to download file " + kFolder + "data.bin"),
              std::string::npos);
    EXPECT_EQ(testenv::readBytes(local + "data.bin"), "<missing>");

    // A file whose size differs from its description is refused and deleted: a shorter one
    // when it is complete, a longer one as soon as it passes the listed size.
    const std::pair<int64_t, const char*> sizes[] = {
        {31, "has 30 bytes, but its description lists 31"},
        {29, "The file is larger than listed"},
    };
    // With 31 listed, the mismatch shows once all 30 bytes are in. With 29 listed, two chunks make
    // 20 and the third brings 30, which passes the limit.
    for (const auto& [listed, text] : sizes) {
        ui.clear();
        pages.pages.clear();
        serveData();
        EXPECT_EQ(run({item("data.bin", listed)}), kRunFailed);
        ASSERT_EQ(ui.calls().size(), 1u);
        EXPECT_NE(ui.calls()[0].text.find(text), std::string::npos) << ui.calls()[0].text;
        EXPECT_EQ(testenv::readBytes(local + "data.bin"), "<missing>");
    }

    // A broken time stamp ends the file.
    ui.clear();
    pages.pages.clear();
    pages.serve(kFolder + "dirlist.html", "data.bin:1|");
    std::string page = fixtures::chunkPage("data.bin", "x");
    // The label with its colon and space is 17 characters long, so the replacement covers the
    // eight digits behind it. G is no hex digit.
    page.replace(page.find("FILE-TIME-STAMP: ") + 17, 8, "12345G78");
    pages.serve(kFolder + fixtures::chunkPageName("data.bin", 1), page);
    EXPECT_EQ(run({item("data.bin")}), kRunFailed);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("Invalid Hex Characters in String"), std::string::npos);
}

TEST_F(ChunkDownloadTest, UnlistedFileAndFailedDescriptionFile) {
    // A file the directory does not list has no chunks and counts as downloaded.
    pages.serve(kFolder + "dirlist.html", "other.zip:12|");
    EXPECT_EQ(run({item("data.bin")}), kRunRunning);
    EXPECT_EQ(downloaded, 1);
    EXPECT_EQ(pages.loads.size(), 1u);

    // A broken description file ends the whole run, whatever the answer.
    pages.pages.clear();
    // With no pages left the description file gets the foreign body. The same answer let the run
    // go on in BrokenPageAnswers, but here it ends as cancelled and data.bin is not requested.
    ui.queueAnswer(platform::idOk);
    EXPECT_EQ(run({item("k_files.inf"), item("data.bin")}, false), kRunCancelled);
    EXPECT_EQ(pages.loads.back(), kFolder + "k_files_dot_inf_00001.html");

    // The server cannot be reached.
    ui.clear();
    pages.pages[kFolder + "k_files_dot_inf_00001.html"].push_back(
        {Status::NoServer, "", "Connection refused"});
    EXPECT_EQ(run({item("k_files.inf")}, false), kRunFailed);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "Unable to connect to server!\r\r" + kFolder + "k_files.inf");
}

TEST_F(ChunkDownloadTest, CancelStillUnpacksTheFinishedArchives) {
    pages.serve(kFolder + "dirlist.html", "a.zip:1|b.zip:1|");
    pages.serve(kFolder + "a_dot_zip_00001.html", fixtures::chunkPage("a.zip", "PK"));
    pages.serve(kFolder + "b_dot_zip_00001.html", fixtures::chunkPage("b.zip", "PK"));
    // Cancel once the first archive is in, as the second one starts.
    struct CancelView : RecordingView {
        ChunkDownload* download = nullptr;
        void showFile(const std::string&, const std::string&, const std::string& count) override {
            if (count == "Downloading file 2 of 2") download->cancel();
        }
    } cancelling;
    ChunkDownload run2(pages, cancelling);
    // The view must exist before the download that refers to it, so the pointer is filled in
    // afterwards, but before run() calls showFile.
    cancelling.download = &run2;
    std::vector<UnpackItem> unpacked;
    const uint8_t state =
        run2.run({item("a.zip"), item("b.zip")}, true,
                 [&](std::vector<UnpackItem>& list, DownloadView&, int32_t& inPlace) -> uint8_t {
                     for (UnpackItem& u : list) u.installed = true;
                     // Copied so that the list can be checked after the run has returned.
                     unpacked = list;
                     inPlace = 3;
                     return 4;
                 });
    // The unpack function's result becomes the state of the run, in place of the cancelled code,
    // and its inPlace value becomes the first of the two reported counts.
    EXPECT_EQ(state, 4);
    ASSERT_EQ(unpacked.size(), 1u);
    EXPECT_EQ(unpacked[0].archive, local + "a.zip");
    EXPECT_EQ(cancelling.results, std::make_pair(3, 1));
}

} // namespace
} // namespace korva
