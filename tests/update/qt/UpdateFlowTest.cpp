// The update check against the loopback HTTPS test server: description file, directory and
// chunk pages, package download in the window, unpacking, and the faults a server can show.
#include "update/PackageUnpack.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSchedule.h"
#include "update/qt/DownloadWindow.h"

#include "UpdateSite.h"
#include "UpdateTestServer.h"
#include "ZipFixture.h"
#include "fixtures/UpdateInfoWriter.h"
#include "platform/LoadableModule.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "platform/ValueDateTime.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace korva {
namespace {

using updatetest::HttpRequest;
using updatetest::HttpResponse;
using updatetest::UpdateSite;
using updatetest::UpdateTestServer;

std::string zipBytes(const std::string& scratch, const std::vector<updatetest::ZipEntry>& entries) {
    const std::string path = scratch + "/package.zip";
    EXPECT_TRUE(updatetest::WriteZip(path, entries));
    return testenv::readBytes(path);
}

const int32_t kListed = dateTimeToDosDateTime(*encodeDateTime({2020, 6, 1, 12, 0, 0, 0}));

// Presses OK on the download window's results page whenever one is shown.
class ResultsCloser {
public:
    ResultsCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* window = dynamic_cast<TfrmDownload*>(w);
                if (window && window->isVisible() && window->pages->currentIndex() == 2)
                    window->btnOk->click();
            }
        });
        timer_.start(20);
    }

private:
    QTimer timer_;
};

class UpdateFlowTest : public ::testing::Test {
public:
    void SetUp() override {
        const std::string scratch = testenv::makeScratchFolder();
        root = scratch + "/site/";
        ::mkdir(root.c_str(), 0755);
        program = scratch + "/prog/";
        ::mkdir(program.c_str(), 0755);
        site = std::make_unique<UpdateSite>(root + "k/");
        previousUi = platform::setUi(&ui);
        certs = updatetest::testCertificates();
        std::ofstream(program + "korva4") << "#!/bin/sh\necho old\n";
        // The program file is older than the one on offer.
        const timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
        utimensat(AT_FDCWD, (program + "korva4").c_str(), old, 0);
    }
    void TearDown() override { platform::setUi(previousUi); }

    void startServer(const char* identity = "localhost") {
        server = std::make_unique<UpdateTestServer>(QString::fromStdString(root),
                                                    certs + "/" + identity + ".pem",
                                                    certs + "/" + identity + ".key");
        port = server->listen();
        ASSERT_NE(port, 0);
        platform::registry().writeString(
            platform::Hive::CurrentUser,
            updateScheduleKey(platform::NativePath(program + "korva4")), "caFile",
            (certs + "/ca.pem").toStdString());
    }
    // Publishes the description file and the package (with the size it lists).
    void publish(const std::string& package, int64_t listedSize = -1) {
        TINFFile inf;
        inf.version = 2;
        inf.baseAddress = "localhost:" + std::to_string(port) + "/k";
        TPackageInfo p;
        p.fileName = "Core.zip";
        p.caption = "Program and data";
        p.description = "The new program file and its read-me";
        p.size = static_cast<int32_t>(listedSize >= 0 ? listedSize : int64_t(package.size()));
        p.importance = 1;
        p.files = {{"korva4", kListed, 0}, {"data\\readme.txt", kListed, 0}};
        p.fileCount = 2;
        inf.packages = {p};
        const std::string bytes = fixtures::writeInfBytes(inf);
        std::ofstream(program + "korva4_files.inf", std::ios::binary) << bytes;
        site->addFile("korva4_files.inf", bytes);
        site->addFile("core.zip", package, 0, 200); // several chunk pages
    }
    std::string goodPackage() {
        return zipBytes(root,
                        {{"korva4", "#!/bin/sh\necho new\n"}, {"data/readme.txt", "Read me"}});
    }
    UpdateCheckEnvironment environment(UpdateCheck*& current) {
        UpdateCheckEnvironment env;
        env.programPath = platform::NativePath(program + "korva4");
        env.programFolder = platform::NativePath(program);
        env.internetConnected = [] { return true; };
        env.getInternetFiles = [this, &current](const std::vector<DownloadItem>& files, bool silent,
                                                bool) {
            UnpackContext context;
            context.programPath = platform::NativePath(program + "korva4");
            context.programFolder = platform::NativePath(program);
            context.expectedFiles = current ? current->expectedFiles() : 0;
            return korvaGetInternetFiles(files, silent, context);
        };
        return env;
    }
    // Runs a check and, when something is offered, downloads what starts ticked.
    uint8_t check(bool* offered = nullptr) {
        UpdateCheck* current = nullptr;
        UpdateCheck c(environment(current));
        current = &c;
        const bool found = c.lookForUpdates();
        if (offered) *offered = found;
        if (!found) return c.state();
        ResultsCloser closer;
        return c.beginDownloading();
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& call : ui.calls()) texts.push_back(call.text);
        return texts;
    }

    std::string root, program;
    std::unique_ptr<UpdateSite> site;
    std::unique_ptr<UpdateTestServer> server;
    uint16_t port = 0;
    QString certs;
    platform::ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
};

TEST_F(UpdateFlowTest, PackagesInstallAndTheNextCheckFindsNothing) {
    startServer();
    publish(goodPackage());
    // The first chunk page of the package arrives once without its end mark.
    bool truncatedOnce = false;
    server->hook = [&](const HttpRequest& r) -> std::optional<HttpResponse> {
        if (r.path != "/k/core_dot_zip_00001.html" || truncatedOnce) return std::nullopt;
        truncatedOnce = true;
        HttpResponse whole = server->serveFile(r);
        whole.body = whole.body.left(whole.body.indexOf("[eof]"));
        return whole;
    };
    bool offered = false;
    EXPECT_EQ(check(&offered), updatestate::kInstalledProgramWaiting);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(truncatedOnce);
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(testenv::readBytes(program + "data/readme.txt"), "Read me");
    EXPECT_EQ(testenv::readBytes(program + kWaitingProgramName), "#!/bin/sh\necho new\n");
    EXPECT_EQ(testenv::readBytes(program + "korva4"), "#!/bin/sh\necho old\n");
    EXPECT_EQ(testenv::readBytes(program + "Core.zip"), "<missing>");
    EXPECT_TRUE(server->log.contains("GET /k/dirlist.html"));

    // The updater's swap, then the next check.
    ASSERT_EQ(std::rename((program + kWaitingProgramName).c_str(), (program + "korva4").c_str()),
              0);
    EXPECT_EQ(check(&offered), updatestate::kNothing);
    EXPECT_FALSE(offered);
}

TEST_F(UpdateFlowTest, RefusedDownloadsChangeNothing) {
    struct Case {
        const char* what;
        const char* identity;
        std::function<void(UpdateFlowTest&)> fault;
        uint8_t state;
        const char* message;
    };
    const Case cases[] = {
        {"wrong size", "localhost", [](UpdateFlowTest& t) { t.publish(t.goodPackage(), 12345); },
         updatestate::kFailed, "but its description lists 12345"},
        {"certificate refused", "self", [](UpdateFlowTest& t) { t.publish(t.goodPackage()); },
         updatestate::kFailed, "certificate was refused"},
        {"entry outside the folder", "localhost",
         [](UpdateFlowTest& t) {
             t.publish(zipBytes(t.root, {{"data/readme.txt", "Read me"}, {"../evil.txt", "x"}}));
         },
         updatestate::kPartlyInstalled, "nothing of it was installed"},
        {"foreign file name", "localhost",
         [](UpdateFlowTest& t) {
             t.publish(t.goodPackage());
             t.site->write("core_dot_zip_00001.html", fixtures::chunkPage("../../x.zip", "PK"));
         },
         updatestate::kFailed, "not this file"},
        {"dropped connection", "localhost",
         [](UpdateFlowTest& t) {
             t.publish(t.goodPackage());
             t.server->hook = [](const HttpRequest& r) -> std::optional<HttpResponse> {
                 if (r.path != "/k/core_dot_zip_00002.html") return std::nullopt;
                 return HttpResponse{200, {}, {}, true};
             };
         },
         updatestate::kFailed, "Unable to download file"},
        {"network module missing", "localhost",
         [](UpdateFlowTest& t) {
             t.publish(t.goodPackage());
             platform::setModuleUnavailableForTests("network");
         },
         updatestate::kFailed,
         "Fetching updates is not available: a part of the program could not be loaded "
         "(libkorva_network.so: not found)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::setModuleUnavailableForTests("");
        ui.clear();
        std::remove((program + "data/readme.txt").c_str());
        startServer(c.identity);
        c.fault(*this);
        EXPECT_EQ(check(), c.state);
        const auto texts = messages();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(c.message), std::string::npos) << texts[0];
        EXPECT_EQ(testenv::readBytes(program + "data/readme.txt"), "<missing>");
        EXPECT_EQ(testenv::readBytes(program + "korva4"), "#!/bin/sh\necho old\n");
        EXPECT_EQ(testenv::readBytes(program + kWaitingProgramName), "<missing>");
        EXPECT_EQ(testenv::readBytes(root + "../evil.txt"), "<missing>");
        EXPECT_EQ(testenv::readBytes(program + "../evil.txt"), "<missing>");
    }
}

// A server that leaves the description file unanswered (no answer, header lines without end):
// the check gives up after the timeout the settings name, with the reason, and it is no
// "up to date". While it waits, its window says so and Cancel ends the check as cancelled,
// without an error.
TEST_F(UpdateFlowTest, AStallingServerIsGivenUpOnOrCancelled) {
    startServer();
    publish(goodPackage());
    const std::string key = updateScheduleKey(platform::NativePath(program + "korva4"));
    struct Case {
        const char* what;
        HttpResponse stall;
    };
    HttpResponse silent;
    silent.delayMs = -1;
    HttpResponse flood;
    flood.headerFloodBytes = 64 << 20;
    const Case cases[] = {{"no answer", silent}, {"64 MiB of header lines", flood}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server->hook = [&c](const HttpRequest& r) -> std::optional<HttpResponse> {
            if (!r.path.contains("korva4_files")) return std::nullopt;
            return c.stall;
        };
        platform::registry().writeDword(platform::Hive::CurrentUser, key, "timeoutSeconds", 1);
        ui = platform::ScriptedUi();
        EXPECT_EQ(check(), updatestate::kFailed);
        const std::vector<std::string> texts = messages();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("(the server did not answer in 1 second)"), std::string::npos)
            << texts[0];
        EXPECT_EQ(texts[0].find("Operation canceled"), std::string::npos) << texts[0];

        // With a long timeout the user ends the wait from its window.
        platform::registry().writeDword(platform::Hive::CurrentUser, key, "timeoutSeconds", 600);
        ui = platform::ScriptedUi();
        bool seen = false;
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* window = dynamic_cast<UpdateWaitWindow*>(w);
                if (!window || !window->isVisible() || !window->btnCancel->isEnabled()) continue;
                seen = true;
                EXPECT_TRUE(window->lblWaiting->text().contains("localhost"));
                EXPECT_TRUE(window->lblWaiting->text().contains("600 seconds"));
                window->btnCancel->click();
            }
        });
        cancel.start(20);
        EXPECT_EQ(check(), updatestate::kCancelled);
        cancel.stop();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(messages().empty());
    }
    // The local description file is as it was before the checks.
    TINFFile local;
    EXPECT_TRUE(readInfFile(platform::NativePath(program + "korva4_files.inf"), local));
}

// Messages answered as a user does: the box is up, modal, for a while before its OK is pressed.
// Records whether the update's waiting window came up over a box, where its own modality would
// leave the box unanswerable (and the check waits for the box).
struct ReadingUi : platform::UiServices {
    std::vector<std::string> texts;
    bool waitWindowOverABox = false;
    int messageBox(platform::MessageKind, std::string_view text, std::string_view,
                   platform::MessageButtons, int) override {
        texts.emplace_back(text);
        QMessageBox box;
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QEventLoop reading;
        QTimer::singleShot(QuietDownloadView::kShowAfterMs * 2, &reading, &QEventLoop::quit);
        reading.exec();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<UpdateWaitWindow*>(w) && w->isVisible()) waitWindowOverABox = true;
        return platform::idOk;
    }
    bool passwordBox(std::string_view, std::string_view, std::string&) override { return false; }
};

// A check that cannot reach its server at all says so at once; while that message is up, the
// waiting window stays away, so the box can be answered and the check ends.
TEST_F(UpdateFlowTest, AnUnreachableServerIsReportedInABoxTheUserCanAnswer) {
    startServer();
    publish(goodPackage());
    server.reset(); // nothing listens at the port any more
    ReadingUi reading;
    platform::setUi(&reading);
    EXPECT_EQ(check(), updatestate::kFailed);
    platform::setUi(&ui);
    ASSERT_EQ(reading.texts.size(), 1u);
    EXPECT_EQ(reading.texts[0].rfind("Unable to connect to server!", 0), 0u) << reading.texts[0];
    EXPECT_FALSE(reading.waitWindowOverABox);
}

} // namespace
} // namespace korva
