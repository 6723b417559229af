/*
 * Loads pages and files over https from a loopback server and checks which answers are accepted
 * and which error text the others give. The fixture writes one page and picks the server's
 * certificate by name; a test starts the server first, because the addresses are built from the
 * port it got. A server hook can replace an answer, and one that returns nullopt leaves the
 * request to the normal file serving.
 */
#include "update/qt/HttpsPages.h"

#include "UpdateTestServer.h"
#include "platform/LoadableModule.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <memory>

namespace korva {
namespace {

using updatetest::HttpResponse;
using updatetest::testCertificates;
using updatetest::UpdateTestServer;
using Status = PageSource::Page::Status;

// Shared steps for the tests below: start() sets the port that address() reads, and load() fetches
// one page with settings of its own.
class HttpsPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = QString::fromStdString(testenv::makeScratchFolder());
        QFile page(root + "/dirlist.html");
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("data.zip:2|");
        page.close();
        certs = testCertificates();
    }
    // The caller must hold on to the returned server, which stops when it is destroyed. Calling
    // this again replaces the stored port, so addresses built earlier no longer fit.
    std::unique_ptr<UpdateTestServer> start(const QString& identity) {
        auto server = std::make_unique<UpdateTestServer>(root, certs + "/" + identity + ".pem",
                                                         certs + "/" + identity + ".key");
        port = server->listen();
        return server;
    }
    std::string address(const char* path, const char* host = "localhost") const {
        return "https://" + std::string(host) + ":" + std::to_string(port) + path;
    }
    // Each call makes a new source, so no connection or setting carries over from the load before.
    // Without the CA file, the test server's certificate has nothing to vouch for it.
    PageSource::Page load(const std::string& url, bool withCa = true, int32_t timeoutMs = 5000) {
        UpdateNetworkSettings settings;
        if (withCa) settings.caFile = certs + "/ca.pem";
        settings.timeoutMs = timeoutMs;
        HttpsPageSource source(settings);
        return source.load(url);
    }

    QString root, certs;
    uint16_t port = 0;
};

TEST_F(HttpsPagesTest, VerifiedServerGivesItsPages) {
    auto server = start("localhost");
    ASSERT_NE(port, 0);
    auto page = load(address("/dirlist.html"));
    EXPECT_EQ(page.status, Status::Ok) << page.error;
    EXPECT_EQ(page.text, "data.zip:2|");
    // A missing page is the server's own error page.
    page = load(address("/missing.html"));
    // Ok means that a server answered, not that the page exists, so a caller has to judge a
    // missing page by its text.
    EXPECT_EQ(page.status, Status::Ok);
    EXPECT_EQ(page.text, "<html>404 Not Found</html>");
    // Followed to another https page.
    server->hook = [this](const updatetest::HttpRequest& r) -> std::optional<HttpResponse> {
        if (r.path != "/moved.html") return std::nullopt;
        return HttpResponse{
            302, {}, {{"Location", QByteArray::fromStdString(address("/dirlist.html"))}}};
    };
    EXPECT_EQ(load(address("/moved.html")).text, "data.zip:2|");
}

TEST_F(HttpsPagesTest, RefusedServersAndAddresses) {
    struct Case {
        const char* what;
        const char* identity;
        bool withCa;
        const char* host;
    };
    // Each row spoils one thing. The second uses the good certificate and leaves out the CA file,
    // which shows that the success in the test above rests on that setting.
    const Case cases[] = {
        {"self-signed", "self", true, "localhost"},
        {"not our CA, system store only", "localhost", false, "localhost"},
        {"another host name", "wronghost", true, "localhost"},
        {"expired", "expired", true, "localhost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The server lives for one row, so each identity gets a fresh listener and port.
        auto server = start(c.identity);
        const auto page = load(address("/dirlist.html", c.host), c.withCa);
        EXPECT_EQ(page.status, Status::Failed);
        EXPECT_NE(page.error.find("certificate was refused"), std::string::npos) << page.error;
        EXPECT_TRUE(page.text.empty());
    }

    auto server = start("localhost");
    auto page = load("http://localhost:" + std::to_string(port) + "/dirlist.html");
    EXPECT_EQ(page.status, Status::Failed);
    EXPECT_NE(page.error.find("only over https"), std::string::npos);
    EXPECT_TRUE(server->log.isEmpty()); // nothing was sent

    // A redirect to plain http is not followed.
    server->hook = [](const updatetest::HttpRequest&) -> std::optional<HttpResponse> {
        // The first request goes over https to a verified server, so the failure comes from the
        // redirect's target alone.
        return HttpResponse{302, {}, {{"Location", "http://localhost/dirlist.html"}}};
    };
    page = load(address("/dirlist.html"));
    EXPECT_EQ(page.status, Status::Failed);
    EXPECT_NE(page.error.find("not an https address"), std::string::npos) << page.error;

    // A dropped connection fails the page.
    server->hook = [](const updatetest::HttpRequest&) -> std::optional<HttpResponse> {
        return HttpResponse{200, {}, {}, true};
    };
    page = load(address("/dirlist.html"));
    EXPECT_NE(page.status, Status::Ok);
    // The port keeps its number after the server is gone, so the next load meets a port where
    // nobody listens. That gives NoServer, a status apart from Failed.
    server.reset();
    EXPECT_EQ(load(address("/dirlist.html")).status, Status::NoServer);
}

// Without the network module both sources fail every request with the message for it, and
// nothing reaches the server. A plain-http address is still refused as such.
TEST_F(HttpsPagesTest, WithoutTheNetworkModuleRequestsFailWithItsMessage) {
    // The server is up before the module is made unavailable, so the empty log at the end shows
    // that no request was sent, not that nobody was there to log it.
    auto server = start("localhost");
    platform::setModuleUnavailableForTests("network");
    const std::string missing =
        platform::moduleFailureText("Fetching updates", "libkorva_network.so: not found");

    const auto page = load(address("/dirlist.html"));
    EXPECT_EQ(page.status, Status::Failed);
    EXPECT_EQ(page.error, missing);
    EXPECT_TRUE(page.text.empty());

    UpdateNetworkSettings settings;
    settings.caFile = certs + "/ca.pem";
    HttpsFileSource files(settings);
    bool progressed = false;
    // Starts with old content to show that a failed get empties the body instead of leaving stale
    // bytes for the caller.
    std::string body = "old";
    const auto got = files.get(
        address("/dirlist.html"), 0, body, [&](int64_t) { return progressed = true; }, -1);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error, missing);
    EXPECT_TRUE(body.empty());
    EXPECT_FALSE(progressed);
    const auto head = files.head(address("/dirlist.html"), 10);
    EXPECT_FALSE(head.ok);
    EXPECT_EQ(head.error, missing);
    // The address is checked before the module, otherwise this would give the module's message
    // too.
    EXPECT_EQ(files.head("http://localhost/dirlist.html", 0).error,
              plainHttpRefusal("http://localhost/dirlist.html"));
    EXPECT_TRUE(server->log.isEmpty());
}

// Servers that leave a request unanswered: no answer at all, one far later than the timeout,
// header lines without end, a body that stops half way. Each request gives up with the reason
// and the timeout in it (never the transfer's own "Operation canceled"); a file keeps the part
// of its body that came.
TEST_F(HttpsPagesTest, UnansweredRequestsGiveUpWithTheReason) {
    QFile file(root + "/data.bin");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    struct Case {
        const char* what;
        HttpResponse response;
    };
    // Builds a complete answer with a ten-byte body and applies one change to it, so each row
    // differs from a normal reply in a single field.
    auto with = [](auto change) {
        HttpResponse r;
        r.body = "0123456789";
        change(r);
        return r;
    };
    const Case cases[] = {
        {"no answer", with([](HttpResponse& r) { r.delayMs = -1; })},
        {"an answer 90 s late", with([](HttpResponse& r) { r.delayMs = 90000; })},
        {"64 MiB of header lines", with([](HttpResponse& r) { r.headerFloodBytes = 64 << 20; })},
        {"a body that stops", with([](HttpResponse& r) { r.stallAfterBytes = 4; })},
    };
    auto server = start("localhost");
    ASSERT_NE(port, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Capturing the row by reference is enough, as the table outlives the loop and the hook is
        // replaced for each row.
        server->hook = [&c](const updatetest::HttpRequest&) -> std::optional<HttpResponse> {
            return c.response;
        };
        // One second keeps the test short, and is far below the 90 s of the late answer.
        const auto page = load(address("/data.bin"), true, 1000);
        EXPECT_EQ(page.status, Status::Failed);
        EXPECT_EQ(page.error, "the server did not answer in 1 second");

        UpdateNetworkSettings settings;
        settings.caFile = certs + "/ca.pem";
        settings.timeoutMs = 1000;
        HttpsFileSource source(settings);
        std::string body;
        const auto reply = source.get(address("/data.bin"), 0, body, {}, -1);
        EXPECT_FALSE(reply.ok);
        // The page check above spells the text out and this one calls the function, so together
        // they tie noAnswerText(1000) to the exact wording, with "second" in the singular.
        EXPECT_EQ(reply.error, noAnswerText(1000));
        // Only the last row sends part of its body: 4 of the 10 bytes, which must still be there
        // after the failure.
        if (c.response.stallAfterBytes > 0) {
            EXPECT_EQ(body, "0123");
        }
    }
    EXPECT_EQ(noAnswerText(30000), "the server did not answer in 30 seconds");
}

} // namespace
} // namespace korva
