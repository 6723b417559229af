// The reader's update against the loopback HTTPS test server: the HEAD pass, ranged GETs that
// resume a partial file, a server without ranges, a refused certificate; the resume prompt and
// the schedule dialog; and a whole check that installs a book. With KORVA_UPDATE_SHOTS set to
// a folder, the windows are also saved there as pictures.
#include "reader/qt/ReaderUpdate.h"
#include "reader/HttpDownload.h"
#include "reader/qt/ReaderWindow.h"

#include "HandbookWriter.h"
#include "platform/LoadableModule.h"
#include "platform/Paths.h"

#include "UpdateSite.h"
#include "UpdateTestServer.h"
#include "ZipFixture.h"
#include "fixtures/UpdateInfoWriter.h"
#include "model/UteqDates.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "platform/ValueDateTime.h"
#include "support/TestEnv.h"
#include "update/PackageUnpack.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSchedule.h"
#include "update/qt/AutoUpdate.h"
#include "update/qt/DownloadWindow.h"
#include "update/qt/HttpsPages.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>

#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace korva;
using updatetest::HttpRequest;
using updatetest::HttpResponse;
using updatetest::UpdateSite;
using updatetest::UpdateTestServer;

// Does nothing unless KORVA_UPDATE_SHOTS is set, so ordinary runs write no files. The result of
// save() is not checked, so a folder that does not exist costs the picture but does not fail the
// test.
void Shot(QWidget& w, const char* name) {
    const QByteArray folder = qgetenv("KORVA_UPDATE_SHOTS");
    if (folder.isEmpty()) return;
    // Pending layout and paint events run first; grabbed straight after show(), a window could
    // still lack its final geometry.
    QApplication::processEvents();
    w.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

// The window stays quiet; events still run, so the loopback server answers.
struct PumpingView : DownloadView {
    void processEvents() override { QApplication::processEvents(); }
};

// Each test gets its own scratch folder with a served side (`root`) and a reader side (`program`).
// A test usually calls startServer(), sets a hook, puts a partial file in `program`, calls run(),
// and then compares the bytes on disk, the recorded messages and the counters.
class ReaderUpdateTest : public ::testing::Test {
public:
    void SetUp() override {
        const std::string scratch = testenv::makeScratchFolder();
        // Both folder names end in a slash because the tests build paths by plain concatenation,
        // as in `program + "books.dat"`.
        root = scratch + "/site/";
        ::mkdir(root.c_str(), 0755);
        program = scratch + "/prog/";
        ::mkdir(program.c_str(), 0755);
        // The site lives in the v/ folder below the server's root, which is why address() puts /v/
        // in front of the file name.
        site = std::make_unique<UpdateSite>(root + "v/");
        // From here on messages go to the scripted `ui`, which records them. The old pointer must
        // be put back in TearDown, because `ui` is a member and dies with the fixture.
        previousUi = platform::setUi(&ui);
        certs = updatetest::testCertificates();
        // 300 kilobytes of varied bytes: several reads and progress events.
        for (int i = 0; package.size() < 300000; ++i) package += std::to_string(i * 7919) + ",";
        // The loop tests the size before it appends, so the package ends a few bytes past 300000.
        // Tests must use package.size(), not the round number.
        site->addFile("books.dat", package);
    }
    void TearDown() override { platform::setUi(previousUi); }

    // Can be called again within a test: the new server replaces the old one, and its hook goes
    // with it. A hook therefore has to be set after this call.
    void startServer(const char* identity = "localhost") {
        server = std::make_unique<UpdateTestServer>(QString::fromStdString(root),
                                                    certs + "/" + identity + ".pem",
                                                    certs + "/" + identity + ".key");
        port = server->listen();
        ASSERT_NE(port, 0);
        // The trusted authority is the same whichever identity the server presents; that is what
        // makes the "self" identity a refused certificate.
        settings.caFile = certs + "/ca.pem";
    }
    // Reads `port` when called, so it is only meaningful after startServer() and must be called
    // anew after each restart.
    std::string address(const std::string& name) const {
        return "https://localhost:" + std::to_string(port) + "/v/" + name;
    }
    // One run of the transport for `books.dat`, answering the resume prompt with `answer`.
    uint8_t run(int32_t answer, int64_t listed) {
        // Source and download are new for each run, so nothing but the files on disk carries over
        // from one run to the next. That makes two calls in a row a true test of resuming.
        HttpsFileSource source(settings);
        HttpDownload download(source, view);
        download.askResume = [&](const platform::NativePath& path) {
            asked.push_back(path.bytes());
            return answer;
        };
        // A list of one file. `listed` is the size the package claims, separate from what the
        // server reports, so a test can make the two disagree.
        const uint8_t state = download.run(
            {{address("books.dat"), platform::NativePath(program + "books.dat"), {}, listed}},
            false, {});
        // The counters are copied to the fixture because `download` ends with this call.
        downloaded = download.filesDownloaded();
        total = download.totalBytes();
        return state;
    }
    // Collects the text of each recorded call in order. It returns a copy, so a list taken earlier
    // does not follow later runs; call it again after the next one.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& call : ui.calls()) texts.push_back(call.text);
        return texts;
    }

    std::string root, program, package;
    std::unique_ptr<UpdateSite> site;
    std::unique_ptr<UpdateTestServer> server;
    uint16_t port = 0;
    QString certs;
    // Kept across runs within a test: a timeout set once also holds for the runs that follow.
    UpdateNetworkSettings settings;
    PumpingView view;
    platform::ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
    // Grows with each prompt and is not cleared by run(), so compare it after the first run or
    // clear it first.
    std::vector<std::string> asked;
    int32_t downloaded = 0;
    int64_t total = 0;
};

TEST_F(ReaderUpdateTest, AFileOnDiskIsResumedFromItsSize) {
    startServer();
    std::vector<QByteArray> ranges;
    // The hook sees each request first; returning nullopt leaves the answer to the server's normal
    // file handling. Here it only takes notes.
    server->hook = [&](const HttpRequest& r) -> std::optional<HttpResponse> {
        // A request without a range is noted as the method and a trailing blank, such as "HEAD ".
        ranges.push_back(r.method + " " + r.headers.value("range"));
        return std::nullopt;
    };
    std::ofstream(program + "books.dat", std::ios::binary) << package.substr(0, 100000);
    // kRunRunning is the state a run returns when nothing stopped it; a failed one returns
    // kRunFailed.
    EXPECT_EQ(run(kResume, int64_t(package.size())), kRunRunning);
    // The text after << is evaluated only when the check fails, that is when the list has an
    // entry, so front() is not called on an empty list.
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(asked, std::vector<std::string>{program + "books.dat"});
    EXPECT_EQ(testenv::readBytes(program + "books.dat"), package);
    EXPECT_EQ(downloaded, 1);
    EXPECT_EQ(total, int64_t(package.size())); // the HEAD pass asks for the whole file
    // The first HEAD has no range and gives the total. After the prompt is answered, the HEAD and
    // the GET both start at 100000, the size of the file on disk.
    const std::vector<QByteArray> expected{"HEAD ", "HEAD bytes=100000-", "GET bytes=100000-"};
    EXPECT_EQ(ranges, expected);

    // Resumed once more when it is whole already: nothing more to fetch, and it counts.
    ranges.clear();
    EXPECT_EQ(run(kResume, int64_t(package.size())), kRunRunning);
    EXPECT_EQ(testenv::readBytes(program + "books.dat"), package);
    EXPECT_EQ(downloaded, 1);

    // Overwrite fetches it whole.
    std::ofstream(program + "books.dat", std::ios::binary) << "stale";
    ranges.clear();
    EXPECT_EQ(run(kOverwrite, int64_t(package.size())), kRunRunning);
    EXPECT_EQ(testenv::readBytes(program + "books.dat"), package);
    // Without the overwrite answer the five bytes of "stale" would have been a partial file to
    // continue from; the last GET has no range, so they are ignored.
    EXPECT_EQ(ranges.back(), "GET ");
}

TEST_F(ReaderUpdateTest, AServerWithoutRangesSendsTheWholeFileAgain) {
    startServer();
    server->hook = [&](const HttpRequest& r) -> std::optional<HttpResponse> {
        // The request is const, so the range is dropped from a copy. serveFile then sees a plain
        // request and answers with the full file, as a server that knows no ranges would.
        HttpRequest whole = r;
        whole.headers.remove("range");
        return server->serveFile(whole);
    };
    std::ofstream(program + "books.dat", std::ios::binary) << package.substr(0, 100000);
    EXPECT_EQ(run(kResume, int64_t(package.size())), kRunRunning);
    // Had the answer been appended to the 100000 bytes on disk, the file would be package.size() +
    // 100000 bytes long and begin with the same part twice.
    EXPECT_EQ(testenv::readBytes(program + "books.dat"), package); // not the first part twice
    EXPECT_EQ(downloaded, 1);
}

// A range answered as starting 500 bytes early is not stitched in: the file comes whole.
TEST_F(ReaderUpdateTest, ARangeStartingElsewhereIsRefetchedWhole) {
    startServer();
    std::vector<QByteArray> ranges;
    server->hook = [&](const HttpRequest& r) -> std::optional<HttpResponse> {
        ranges.push_back(r.method + " " + r.headers.value("range"));
        // Only the resumed range gets the odd answer, for HEAD and GET alike. A request without a
        // range is served normally, which is what lets the refetch succeed.
        if (r.headers.value("range") != "bytes=100000-") return std::nullopt;
        const QByteArray size = QByteArray::number(qsizetype(package.size()));
        // The body is exactly as long as the part that was asked for, so 100000 bytes on disk plus
        // this body gives the right total size. Only the start in Content-Range, 99500 instead of
        // 100000, shows that the pieces do not fit.
        HttpResponse early{
            206,
            QByteArray::fromStdString(package.substr(99500, package.size() - 100000)),
            {{"Content-Range", "bytes 99500-" + size + "/" + size}},
            false};
        return early;
    };
    // This time the partial data is in the .part file an earlier run leaves, with no books.dat
    // beside it; resuming has to take its offset from there.
    std::ofstream(program + "books.dat.part", std::ios::binary) << package.substr(0, 100000);
    EXPECT_EQ(run(kResume, int64_t(package.size())), kRunRunning);
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(testenv::readBytes(program + "books.dat"), package);
    // Once the file is complete the .part file must be gone, or a later run would find it and try
    // to continue it.
    EXPECT_EQ(testenv::readBytes(program + "books.dat.part"), "<missing>");
    EXPECT_EQ(ranges.back(), "GET ");
    EXPECT_EQ(downloaded, 1);
}

TEST_F(ReaderUpdateTest, FailuresStopTheRunAndKeepTheFileOnDisk) {
    // One row per way to fail. `fault` is applied once the server is up, and `message` is only the
    // beginning of the expected text.
    struct Case {
        const char* what;
        const char* identity;
        std::function<void(ReaderUpdateTest&)> fault;
        const char* message;
        bool partBeside; // what arrived waits beside the file for the next run
    };
    const Case cases[] = {
        {"certificate refused", "self", [](ReaderUpdateTest&) {},
         "Unable to download files: The update server's certificate was refused", false},
        {"dropped connection", "localhost",
         [](ReaderUpdateTest& t) {
             t.server->hook = [](const HttpRequest& r) -> std::optional<HttpResponse> {
                 // HEAD requests are still answered, so the run gets as far as the transfer and
                 // the message names one file instead of the whole download.
                 if (r.method != "GET") return std::nullopt;
                 return HttpResponse{200, {}, {}, true};
             };
         },
         "Unable to download file https://localhost:", true},
        {"wrong size", "localhost",
         [](ReaderUpdateTest& t) { t.site->addFile("books.dat", t.package + "more"); },
         "The downloaded file", false},
        {"more than HEAD said", "localhost",
         [](ReaderUpdateTest& t) {
             t.server->hook = [&t](const HttpRequest& r) -> std::optional<HttpResponse> {
                 HttpResponse answer = t.server->serveFile(r);
                 // HEAD keeps reporting the true size and only the GET body grows. With 5000 bytes
                 // resumed, the result would be package.size() + 4 bytes, which must be rejected
                 // and not kept as a .part file.
                 if (r.method == "GET") answer.body += "more";
                 return answer;
             };
         },
         "The downloaded file", false},
        {"network module missing", "localhost",
         [](ReaderUpdateTest&) { platform::setModuleUnavailableForTests("network"); },
         "Unable to download files: Fetching updates is not available: a part of the program "
         "could not be loaded (libkorva_network.so: not found)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows share the fixture, so each one first undoes what an earlier row may have changed:
        // the unavailable module, the recorded messages and the served books.dat.
        platform::setModuleUnavailableForTests("");
        ui.clear();
        site->addFile("books.dat", package);
        std::ofstream(program + "books.dat", std::ios::binary) << package.substr(0, 5000);
        startServer(c.identity);
        // Must come after startServer(), since some faults set a hook on the server just created.
        c.fault(*this);
        EXPECT_EQ(run(kResume, int64_t(package.size())), kRunFailed);
        const auto texts = messages();
        ASSERT_EQ(texts.size(), 1u);
        // rfind with position 0 matches only at the very start, so this is a prefix test. The rest
        // of a message may hold the port, which differs from run to run.
        EXPECT_EQ(texts[0].rfind(c.message, 0), 0u) << texts[0];
        // Whatever went wrong, the user's file keeps its 5000 bytes: new data is gathered beside
        // it and takes its place only after success.
        EXPECT_EQ(testenv::readBytes(program + "books.dat"), package.substr(0, 5000));
        // In the dropped connection case the server sent no body, so the .part file holds just the
        // 5000 bytes carried over from the file on disk.
        EXPECT_EQ(testenv::readBytes(program + "books.dat.part"),
                  c.partBeside ? package.substr(0, 5000) : "<missing>");
        // Otherwise the next row could resume from this leftover instead of from books.dat.
        // Removing a file that is not there does no harm.
        std::remove((program + "books.dat.part").c_str());
        EXPECT_EQ(downloaded, 0);
    }
}

// A server that stops answering: the run gives up after the timeout with the reason, and what
// arrived waits beside the file for the next run, as after any failed transfer.
TEST_F(ReaderUpdateTest, AServerThatStopsAnsweringIsGivenUpOnAndThePartKept) {
    startServer();
    // Keeps the test short and also fixes the "1 second" in both messages below.
    settings.timeoutMs = 1000;
    std::ofstream(program + "books.dat", std::ios::binary) << package.substr(0, 5000);
    server->hook = [this](const HttpRequest& r) -> std::optional<HttpResponse> {
        HttpResponse answer = server->serveFile(r);
        // The count applies to the resumed answer, which starts at byte 5000. The .part file
        // therefore ends at 5000 + 10000 = 15000 bytes.
        if (r.method == "GET") answer.stallAfterBytes = 10000;
        return answer;
    };
    EXPECT_EQ(run(kResume, int64_t(package.size())), kRunFailed);
    auto texts = messages();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Unable to download file " + address("books.dat") +
                            "\r(the server did not answer in 1 second)");
    EXPECT_EQ(testenv::readBytes(program + "books.dat"), package.substr(0, 5000));
    EXPECT_EQ(testenv::readBytes(program + "books.dat.part"), package.substr(0, 15000));

    // Header lines without end on the HEAD pass: given up on in the same way.
    ui.clear();
    server->hook = [](const HttpRequest&) -> std::optional<HttpResponse> {
        HttpResponse flood;
        // 64 << 20 is 64 MiB of header data. Bytes keep arriving, yet the answer is never
        // complete, so the time limit must not be extended by mere traffic.
        flood.headerFloodBytes = 64 << 20;
        return flood;
    };
    EXPECT_EQ(run(kResume, int64_t(package.size())), kRunFailed);
    texts = messages();
    ASSERT_EQ(texts.size(), 1u);
    // The HEAD pass fails before a transfer begins, so the text has the general form without an
    // address.
    EXPECT_EQ(texts[0], "Unable to download files: the server did not answer in 1 second");
    // The part kept by the first run must survive a run that fails this early.
    EXPECT_EQ(testenv::readBytes(program + "books.dat.part"), package.substr(0, 15000));
}

TEST(ReaderUpdateWindows, ResumePromptAnswersAndItsCloseBoxResumes) {
    struct Case {
        const char* what;
        std::function<void(reader::OverwritePrompt&)> act;
        int32_t answer;
    };
    // Closing the window counts as resume and not as cancel, so dismissing the question still
    // continues the file.
    const Case cases[] = {
        {"overwrite", [](reader::OverwritePrompt& p) { p.btnOverwrite->click(); }, kOverwrite},
        {"resume", [](reader::OverwritePrompt& p) { p.btnResume->click(); }, kResume},
        {"cancel", [](reader::OverwritePrompt& p) { p.btnCancel->click(); }, kCancelFile},
        {"close box", [](reader::OverwritePrompt& p) { p.close(); }, kResume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row has a fresh prompt, so an earlier answer cannot show through. The prompt is
        // shown without a modal loop, and the action drives it directly.
        reader::OverwritePrompt prompt(platform::NativePath("/home/user/veltrum/Books.zip"));
        EXPECT_EQ(prompt.windowTitle(), "Confirm");
        EXPECT_TRUE(prompt.btnOverwrite->isDefault());
        EXPECT_EQ(prompt.lblFileName->text(), "/home/user/veltrum/Books.zip");
        prompt.show();
        // The picture does not depend on the row, so it is taken once.
        if (c.answer == kCancelFile) Shot(prompt, "reader-resume-prompt");
        c.act(prompt);
        EXPECT_EQ(prompt.answer(), c.answer);
    }
}

TEST(ReaderUpdateWindows, ScheduleDialogStoresOnOkOnly) {
    platform::resetRegistryForTests();
    const std::string program = testenv::makeScratchFolder() + "/veltrum";
    reader::ReaderUpdateSetup setup;
    setup.programPath = platform::NativePath(program);
    const std::string key = updateScheduleKey(setup.programPath);
    auto& reg = platform::registry();
    // A stored value lets the test see that the dialog loads the schedule and does not just show a
    // default.
    reg.writeDword(platform::Hive::CurrentUser, key, "daysInBetween", 12);
    bool helped = false;
    // Cancel must come first: the OK pass again expects to read 12, which holds only if Cancel
    // stored nothing.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Takes the place of the modal loop: the dialog is operated here, and the returned code
        // tells ShowAutoUpdateOptions whether to store.
        setup.runModal = [&](QDialog& d) {
            auto& dialog = static_cast<reader::AutoUpdateOptions&>(d);
            EXPECT_EQ(dialog.windowTitle(), "Auto-update options");
            EXPECT_EQ(dialog.OvcNumberDays->value(), 12);
            EXPECT_EQ(dialog.OvcNumberDays->maximum(), 369);
            // No checkUpdates value has been written at this point, so the ticked box is what a
            // missing value means.
            EXPECT_TRUE(dialog.cbCheckUpdates->isChecked());
            dialog.show();
            Shot(dialog, "reader-schedule-dialog");
            dialog.btnHelp->click();
            dialog.OvcNumberDays->setValue(45);
            dialog.cbCheckUpdates->setChecked(false);
            return ok ? QDialog::Accepted : QDialog::Rejected;
        };
        reader::ShowAutoUpdateOptions(setup, [&] { helped = true; });
        EXPECT_TRUE(helped);
        EXPECT_EQ(reg.readDword(platform::Hive::CurrentUser, key, "daysInBetween").value_or(0),
                  ok ? 45u : 12u);
        if (ok) {
            // The fallback of 9 is a value the box cannot produce, so a missing entry fails the
            // check instead of passing as 0.
            EXPECT_EQ(reg.readDword(platform::Hive::CurrentUser, key, "checkUpdates").value_or(9),
                      0u);
        }
        resetUpdateSchedule();
        if (ok) break;
        // Reached only after Cancel, which must not even create the value.
        EXPECT_FALSE(reg.readDword(platform::Hive::CurrentUser, key, "checkUpdates"));
    }
}

// A whole check: the description file, the package page ("Auto-Update"), Begin Downloading,
// the download window, and the book unpacked into the folder its macro names.
TEST_F(ReaderUpdateTest, CheckInstallsABookIntoTheMacroFolder) {
    startServer();
    const std::string zip = root + "books.zip.tmp";
    ASSERT_TRUE(updatetest::WriteZip(zip, {{"Fire Safety.hb4", "HB4 book"}}));
    // The archive is built in a file, read into memory and removed, so that its exact bytes and
    // size are known before the description is written.
    const std::string bundle = testenv::readBytes(zip);
    std::remove(zip.c_str());
    TINFFile inf;
    inf.version = 2;
    inf.baseAddress = "localhost:" + std::to_string(port) + "/v";
    // The name between the backquotes is looked up in `folderMacros`, where BOOKDIR is set to the
    // books folder below.
    inf.installFolder = "``BOOKDIR``";
    TPackageInfo p;
    p.fileName = "Books.zip";
    p.caption = "Fire safety handbook";
    p.description = "A new book for the library";
    // Must be the real size of the archive: a download that differs from its listed size is
    // rejected, as the wrong size case shows.
    p.size = static_cast<int32_t>(bundle.size());
    p.importance = 4;
    p.files = {
        {"Fire Safety.hb4", dateTimeToDosDateTime(*encodeDateTime({2020, 6, 1, 12, 0, 0, 0})), 0}};
    p.fileCount = 1;
    inf.packages = {p};
    const std::string description = fixtures::writeInfBytes(inf);
    // The same description is served and stored beside the program, so it does not change between
    // the checks in this test.
    site->addFile("veltrum_files.inf", description);
    site->addFile("books.zip", bundle);
    std::ofstream(program + "veltrum_files.inf", std::ios::binary) << description;
    // The folder is not created here, so the installation has to make it.
    const std::string books = program + "books/";
    // This check takes no UpdateNetworkSettings, so the fixture's `settings` have no effect. The
    // test authority reaches it through the registry, under the key derived from the program path.
    platform::registry().writeString(platform::Hive::CurrentUser,
                                     updateScheduleKey(platform::NativePath(program + "veltrum")),
                                     "caFile", (certs + "/ca.pem").toStdString());

    reader::ReaderUpdateSetup setup;
    setup.programPath = platform::NativePath(program + "veltrum");
    setup.programFolder = platform::NativePath(program);
    setup.folderMacros = {"BOOKDIR=" + books};
    // The checks inside runModal count only if it is called; this flag proves that the page
    // appeared.
    bool pageShown = false;
    setup.runModal = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Auto-Update");
        auto& form = static_cast<TfrmAutoUpdate&>(d);
        pageShown = true;
        form.show();
        Shot(form, "reader-package-page");
        // The download window's results page is closed with OK once it shows.
        QTimer closer;
        // Clicking Begin does not return until the download window is done, so that window can
        // only be closed from a timer running in its event loop.
        QObject::connect(&closer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // The top-level list also holds other windows, such as the package page itself;
                // the cast yields null for those.
                auto* window = dynamic_cast<TfrmDownload*>(w);
                if (window && window->isVisible() && window->pages->currentIndex() == 2) {
                    Shot(*window, "reader-download-results");
                    window->btnOk->click();
                }
            }
        });
        // Has to start before the click, which blocks.
        closer.start(20);
        form.btnBegin->click();
        return form.result();
    };
    EXPECT_EQ(reader::readerCheckForUpdates(setup), updatestate::kInstalled);
    EXPECT_TRUE(pageShown);
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(testenv::readBytes(books + "Fire Safety.hb4"), "HB4 book");
    // The archive is only a carrier: after unpacking, the book stays and the downloaded zip is
    // gone.
    EXPECT_EQ(testenv::readBytes(program + "Books.zip"), "<missing>");
    EXPECT_EQ(gUpdateSchedule.lastUpdate, int32_t(TodayJulian()));

    // The next check finds the book current.
    EXPECT_EQ(reader::readerCheckForUpdates(setup), updatestate::kNothing);

    // A server that does not answer: the check's waiting window names it, and its Cancel ends
    // the check as cancelled, without an error.
    server->hook = [](const HttpRequest&) -> std::optional<HttpResponse> {
        HttpResponse never;
        // A delay of -1 means no answer at all, so the check can end only by Cancel or by its own
        // time limit; the expected kCancelled tells the two apart.
        never.delayMs = -1;
        return never;
    };
    bool seen = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = dynamic_cast<UpdateWaitWindow*>(w);
            // click() on a disabled button does nothing, so the timer waits for a later tick until
            // Cancel can be used.
            if (!window || !window->isVisible() || !window->btnCancel->isEnabled()) continue;
            seen = true;
            EXPECT_TRUE(window->lblWaiting->text().contains("localhost"));
            window->btnCancel->click();
        }
    });
    cancel.start(20);
    EXPECT_EQ(reader::readerCheckForUpdates(setup), updatestate::kCancelled);
    cancel.stop();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(messages().empty()) << messages().front();
}

// The two commands in the reader's window: without a description file, or with updates
// turned off on the command line, Check for Updates is disabled and its hint says why; an
// empty library offers a check.
TEST(ReaderUpdateCommands, StatesAtStartAndTheEmptyLibrary) {
    const std::string dir = testenv::makeScratchFolder() + "/";
    platform::setProgramFolderForTests(dir);
    platform::resetRegistryForTests();
    platform::ScriptedUi ui;
    platform::UiServices* previous = platform::setUi(&ui);
    // The program path joins the scratch folder and the test executable's own file name. The
    // registry key and the description's name both derive from it.
    const platform::NativePath program(
        dir + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
    const std::string description = updateInfoFilePath(program).bytes().substr(dir.size());

    {
        // The answer is queued before startUp(), which asks the question and would otherwise find
        // no reply waiting.
        ui.queueAnswer(platform::idNo);
        reader::ReaderWindow window;
        bool exited = false;
        // Records the request to exit, so the test can go on after the reader declines to start.
        window.hooks.exitNow = [&] { exited = true; };
        EXPECT_FALSE(window.startUp({"nosplash"}));
        EXPECT_TRUE(exited);
        ASSERT_EQ(ui.calls().size(), 1u);
        EXPECT_EQ(ui.calls()[0].text,
                  "No books were found in the library!\r\nWould you like to check for updates?");
    }

    reader::fixtures::BookSpec book;
    book.title = "Safety Manual";
    book.modules = {{"Introduction", 1, 0, 0, "<HTML><BODY>Read me.</BODY></HTML>"}};
    std::string bytes;
    ASSERT_TRUE(reader::fixtures::writeHandbook(book, bytes));
    std::ofstream(dir + "a.hb4", std::ios::binary) << bytes;
    std::ofstream(dir + "b.hb4", std::ios::binary) << bytes;
    struct Case {
        const char* what;
        bool descriptionFile;
        std::vector<std::string> args;
        bool enabled;
        const char* hint;
    };
    const Case cases[] = {
        {"no description file", false, {"nosplash"}, false, "No update description file"},
        {"turned off", true, {"nosplash", "noautoupdate"}, false, "turned off on the command line"},
        {"available", true, {"nosplash"}, true, ""},
    };
    // The start-up check is not due.
    platform::registry().writeDword(platform::Hive::CurrentUser, updateScheduleKey(program),
                                    "checkUpdates", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed for each row, so the outcome depends on the row alone and not on the one before.
        std::remove((dir + description).c_str());
        // The temporary stream closes at the end of the statement, so the file is on disk before
        // the window starts. One byte is enough, since the command's state here depends on the
        // file being present.
        if (c.descriptionFile) std::ofstream(dir + description) << "\x02";
        reader::ReaderWindow window;
        ASSERT_TRUE(window.startUp(c.args));
        QAction* check = window.item(reader::ReaderItem::CheckForUpdates);
        EXPECT_EQ(check->isEnabled(), c.enabled);
        EXPECT_NE(check->toolTip().toStdString().find(c.hint), std::string::npos);
        // The options stay reachable in all three cases, even when checking itself is disabled.
        EXPECT_TRUE(window.item(reader::ReaderItem::AutoUpdateOptions)->isEnabled());
    }
    // `ui` is local to this test, so the earlier services must be back in place before it goes out
    // of scope.
    platform::setUi(previous);
    platform::setProgramFolderForTests("");
}

} // namespace
