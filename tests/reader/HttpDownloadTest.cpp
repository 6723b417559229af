// The reader's update transport against a scripted server: a transfer that stops part way
// (cut, cancelled, answered with another range than asked) never replaces the complete copy on
// disk, and what arrived is resumed from beside it.
#include "reader/HttpDownload.h"

#include "platform/UiServices.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace korva {
namespace {

// One file served with ranges; `cutAt` ends the next GET's body there as a dropped
// connection does, `rangeSkew` labels a range's part as starting that many bytes early (and
// sends those bytes), `onBytes` sees the bytes as they arrive.
struct ScriptedSource : FileSource {
    std::string file;
    int64_t cutAt = -1;
    int64_t rangeSkew = 0;
    std::function<void(int64_t)> onBytes;
    std::vector<std::string> log;

    Reply head(const std::string&, int64_t from) override {
        log.push_back("HEAD " + std::to_string(from));
        return answer(from, nullptr);
    }
    // The body is filled whole first and cut back to what the steps reported, so after a stop it
    // holds just the bytes that arrived.
    Reply get(const std::string&, int64_t from, std::string& body,
              const std::function<bool(int64_t)>& progress, int64_t) override {
        log.push_back("GET " + std::to_string(from));
        body.clear();
        Reply reply = answer(from, &body);
        // Turns the offset in the file into a length of this body: a cut at 20000 leaves 20000
        // bytes of a GET from 0. The cut has to lie at or after from, or the length would be
        // negative.
        const int64_t end = cutAt >= 0 ? std::min<int64_t>(cutAt - from, int64_t(body.size()))
                                       : int64_t(body.size());
        for (int64_t sent = 0; sent < end;) {
            sent = std::min<int64_t>(sent + 4096, end);
            // Comes before progress is asked, so that a cancel made in onBytes can end the
            // transfer in the same step.
            if (onBytes) onBytes(from + sent);
            if (!progress(sent)) {
                body.resize(size_t(sent));
                return {false, 0, -1, -1, -1, "The transfer was cancelled", false};
            }
        }
        if (end < int64_t(body.size())) {
            body.resize(size_t(end));
            // A cut serves one GET; the GET that resumes then runs to the end.
            cutAt = -1;
            return {false, 0, -1, -1, -1, "The remote host closed the connection", false};
        }
        return reply;
    }
    // HEAD and GET share this, so both give the same status and sizes for an offset; HEAD passes
    // null for the body.
    Reply answer(int64_t from, std::string* body) {
        Reply r;
        r.ok = true;
        const int64_t size = int64_t(file.size());
        if (from == 0) {
            r.status = 200;
            r.length = size;
            if (body) *body = file;
            return r;
        }
        if (from >= size) {
            r.status = 416;
            r.total = size;
            return r;
        }
        // With from at 10000 and a skew of 500 the part starts at 9500 and, being 38718 bytes
        // long, ends 500 short of the file's end. Its length is the one asked for, so only
        // rangeStart gives the shift away.
        const int64_t first = std::max<int64_t>(from - rangeSkew, 0);
        r.status = 206;
        r.rangeStart = first;
        r.total = size;
        r.length = size - from; // the length asked for, whatever part it is
        if (body) *body = file.substr(size_t(first), size_t(size - from));
        return r;
    }
};

class HttpDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testenv::makeScratchFolder() + "/";
        local = folder + "Books.zip";
        // The UI is global: the previous one is kept and put back in TearDown, or later code would
        // call into a destroyed fixture.
        previousUi = platform::setUi(&ui);
        // Running numbers make the content differ from place to place, so a part joined at the
        // wrong offset shows in the comparison. The final size is no multiple of the 4096 step, so
        // a whole transfer ends with a short one.
        for (int i = 0; source.file.size() < 48718; ++i)
            source.file += std::to_string(i * 31) + ";";
        source.file.resize(48718);
        old = "the complete older copy";
        std::ofstream(local, std::ios::binary) << old;
    }
    void TearDown() override { platform::setUi(previousUi); }

    // Makes a new HttpDownload for each call, so a later run can learn of an earlier one only from
    // the files on disk. The callback takes the place of the unpacking, and the tests expect its 4
    // or 6 back as the state of a run whose transfer was completed.
    uint8_t run(int32_t answer, bool listed = true, bool noPrompt = false) {
        HttpDownload download(source, view);
        current = &download;
        download.askResume = [answer](const platform::NativePath&) { return answer; };
        const int64_t size = listed ? int64_t(source.file.size()) : -1;
        const uint8_t state =
            download.run({{"https://h/v/Books.zip", platform::NativePath(local), {}, size}},
                         noPrompt, [this](std::vector<UnpackItem>& list, DownloadView&, int32_t&) {
                             for (UnpackItem& u : list) u.installed = installs;
                             return uint8_t(installs ? 4 : 6);
                         });
        downloaded = download.filesDownloaded();
        // The download goes out of scope on return, and onBytes must not reach it afterwards.
        current = nullptr;
        return state;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& call : ui.calls()) texts.push_back(call.text);
        return texts;
    }

    std::string folder, local, old;
    ScriptedSource source;
    DownloadView view;
    platform::ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
    HttpDownload* current = nullptr;
    int32_t downloaded = 0;
    bool installs = true; // the unpacking finds the archive whole
};

TEST_F(HttpDownloadTest, ACutTransferKeepsTheOldFileAndIsResumedFromBesideIt) {
    source.cutAt = 20000;
    EXPECT_EQ(run(kOverwrite), kRunFailed);
    ASSERT_EQ(messages().size(), 1u);
    // Searching backwards from position 0 tests for a prefix; the rest of the message is left
    // open.
    EXPECT_EQ(messages()[0].rfind("Unable to download file https://h/v/Books.zip", 0), 0u);
    EXPECT_EQ(testenv::readBytes(local), old);
    EXPECT_EQ(testenv::readBytes(local + ".part"), source.file.substr(0, 20000));
    EXPECT_EQ(downloaded, 0);

    ui.clear();
    source.log.clear();
    EXPECT_EQ(run(kResume), 4);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(testenv::readBytes(local), source.file);
    EXPECT_EQ(testenv::readBytes(local + ".part"), "<missing>");
    // The first HEAD asks about the whole file, the second about the rest from the size of the
    // partial file on, and just the missing 28718 bytes are fetched.
    EXPECT_EQ(source.log, (std::vector<std::string>{"HEAD 0", "HEAD 20000", "GET 20000"}));
    EXPECT_EQ(downloaded, 1);
}

TEST_F(HttpDownloadTest, CancelIsNoErrorAndKeepsTheOldFile) {
    source.onBytes = [this](int64_t at) {
        if (at >= 26624 && current) current->cancel();
    };
    EXPECT_EQ(run(kOverwrite), kRunRunning);
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(testenv::readBytes(local), old);
    const std::string part = testenv::readBytes(local + ".part");
    // The steps report 24576 and then 28672, the first at or past 26624, so the cancel is made
    // there. The checks ask only for a lower limit and a true prefix.
    EXPECT_GE(part.size(), 26624u);
    EXPECT_EQ(part, source.file.substr(0, part.size()));
    EXPECT_EQ(downloaded, 0);
}

TEST_F(HttpDownloadTest, ACutDescriptionFileLeavesTheLocalOneWhole) {
    // Description files come silently, without the resume question and without a listed size.
    local = folder + "veltrum_files.inf";
    std::ofstream(local, std::ios::binary) << old;
    source.cutAt = 100;
    EXPECT_EQ(run(kOverwrite, false, true), kRunFailed);
    EXPECT_EQ(testenv::readBytes(local), old);
}

TEST_F(HttpDownloadTest, ARangeStartingElsewhereRestartsTheFileFromZero) {
    std::ofstream(local + ".part", std::ios::binary) << source.file.substr(0, 10000);
    source.rangeSkew = 500;
    EXPECT_EQ(run(kResume), 4);
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(testenv::readBytes(local), source.file);
    // The skewed part is not joined to the 10000 bytes already there. A GET from 0 is answered
    // with the whole file whatever the skew, so the second try succeeds.
    EXPECT_EQ(source.log.back(), "GET 0");
    EXPECT_EQ(downloaded, 1);

    // An archive the unpacking refuses is no package downloaded.
    installs = false;
    EXPECT_EQ(run(kOverwrite), 6);
    EXPECT_EQ(downloaded, 0);
}

TEST_F(HttpDownloadTest, APlantedLinkAtThePartialNameIsNotWrittenThrough) {
    const std::string victim = folder + "victim.txt";
    std::ofstream(victim) << "mine";
    ASSERT_EQ(::symlink(victim.c_str(), (local + ".part").c_str()), 0);
    // The cut leaves the download unfinished, when its bytes would still stand under the partial
    // name; written through the link, they would have replaced the text of victim.txt.
    source.cutAt = 20000;
    EXPECT_EQ(run(kOverwrite), kRunFailed);
    EXPECT_EQ(testenv::readBytes(victim), "mine");
    EXPECT_EQ(testenv::readBytes(local), old);
}

} // namespace
} // namespace korva
