// The client over real TLS to the loopback test server: verified connections work end to end,
// every certificate that cannot be verified is refused before anything is sent.
#include <gtest/gtest.h>

#include <QFile>
#include <QSslSocket>
#include <cstdint>
#include <memory>
#include <mutex>

#include "TlsPeer.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/ScrambleStream.h"
#include "platform/Paths.h"
#include "sync/FieldCodes.h"
#include "sync/ServerClient.h"
#include "sync/qt/SslTransport.h"

namespace {

using namespace korva;

constexpr int32_t kFileId = 7;

std::string elementFileBytes() {
    TElementShape shape = demoElementShape();
    shape.transactions = false;
    shape.classified = false;
    auto element = makeFixtureElement(shape);
    element->baselineCount = 1;
    TMemoryElementStream stream;
    WriteElementStream(*element, stream, kWriteCopy);
    return stream.takeBytes();
}

struct LoginUi : ClientUi {
    std::string user;
    bool showLoginDialog(TClientFunctions& client) override {
        return client.Login(user, "secret", "LAB");
    }
    void showConnectionOptions(TClientFunctions&) override {}
    bool resolveConflict(TElement&, uint32_t, std::string&, const std::string&, TValue&,
                         TValue&) override {
        return true;
    }
    int32_t chooseFromList(const std::string&, const std::vector<std::string>&) override {
        return 0;
    }
};

struct TlsStation {
    LoginUi ui;
    TClientFunctions client;
    std::unique_ptr<TElement> element;
    TlsStation(const std::string& user, uint16_t port, const QString& caFile,
               std::string host = "localhost")
        : client([caFile] { return std::make_unique<SslTransport>(caFile.toStdString()); }, ui) {
        ui.user = user;
        client.options.server = std::move(host);
        client.options.port = port;
        client.options.readTimeoutMs = 5000;
    }
    void open(const std::string& name) {
        element = CreateElement();
        element->serverFileId = kFileId;
        element->openMode = kOpenModeServer;
        element->fileName = platform::NativePath(platform::tempFolder() + name);
        std::string message;
        client.GetUpdates(element.get(), message);
        ASSERT_EQ(message, "");
    }
    TItem& firstTemplate() { return *element->riskTypes[0].items.Get(0); }
    void rename(const std::string& name) {
        TItem& item = firstTemplate();
        TValue oldValue;
        GetFieldByCode("TNAM", oldValue, &item, *element);
        TValue newValue;
        newValue.SetString(name);
        SetFieldByCode("TNAM", newValue, &item, *element);
        client.QueueUpdate(newValue, oldValue, "TNAM", item.objectId, *element);
    }
};

class ServerTls : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
        certs = peer::testCertificates();
        ASSERT_TRUE(QFile::exists(certs + "/localhost.pem"));
        server.passwords = {{"user1", "secret"}, {"user2", "secret"}};
        server.addFile(kFileId, "Plan.k4e", elementFileBytes(), 1);
    }
    uint16_t listen(const QString& identity, bool ipv6 = false) {
        peers.push_back(std::make_unique<peer::TlsPeer>(server, certs + "/" + identity + ".pem",
                                                        certs + "/" + identity + ".key", ipv6));
        return peers.back()->startListening();
    }
    QString certs;
    peer::PeerServer server;
    std::vector<std::unique_ptr<peer::TlsPeer>> peers;
};

TEST_F(ServerTls, TwoStationsEditOneElementOverVerifiedTls) {
    const uint16_t port = listen("localhost");
    ASSERT_NE(port, 0);
    TlsStation a("user1", port, certs + "/ca.pem");
    TlsStation b("user2", port, certs + "/ca.pem", "127.0.0.1");
    a.open("[LAB] A.k4c");
    b.open("[LAB] B.k4c");
    ASSERT_TRUE(a.client.Connected());
    ASSERT_TRUE(b.client.Connected());

    a.rename("Over TLS");
    EXPECT_EQ(a.client.SendPendingTransactions(*a.element), rcOk);
    std::string message;
    b.client.GetUpdates(b.element.get(), message);
    EXPECT_EQ(message, "");
    EXPECT_EQ(b.firstTemplate().name, "Over TLS");

    // A dropped connection: the change waits and arrives after the next login.
    b.rename("After the drop");
    {
        std::lock_guard lock(server.mutex); // the server's thread reads its faults under it
        server.faults.dropOnNextRequest = true;
    }
    EXPECT_EQ(b.client.SendPendingTransactions(*b.element), rcError);
    EXPECT_EQ(b.element->pendingCount, 1);
    ASSERT_TRUE(b.client.Login("user2", "secret", "LAB"));
    EXPECT_EQ(b.client.SendPendingTransactions(*b.element), rcOk);
    a.client.GetUpdates(a.element.get(), message);
    EXPECT_EQ(a.firstTemplate().name, "After the drop");
    EXPECT_TRUE(a.client.Logout());
}

TEST_F(ServerTls, OverIpv6) {
    const uint16_t port = listen("localhost", true);
    if (port == 0) GTEST_SKIP() << "no IPv6 loopback";
    TlsStation a("user1", port, certs + "/ca.pem", "::1");
    a.client.options.ipv6 = true;
    EXPECT_TRUE(a.client.Login("user1", "secret", "LAB")) << a.client.lastError;
}

TEST_F(ServerTls, UnverifiableServersAreRefusedBeforeTheLogin) {
    struct Case {
        const char* name;
        const char* identity;
        bool withCa;
    };
    const Case cases[] = {
        {"self-signed", "self", true},
        {"another host's name", "wronghost", true},
        {"expired", "expired", true},
        {"issuer not trusted", "localhost", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t port = listen(c.identity);
        ASSERT_NE(port, 0);
        const auto receivedCount = [this] {
            std::lock_guard lock(server.mutex);
            return server.received.size();
        };
        const size_t before = receivedCount();
        TlsStation a("user1", port, c.withCa ? certs + "/ca.pem" : QString());
        EXPECT_FALSE(a.client.Login("user1", "secret", "LAB"));
        EXPECT_EQ(a.client.lastError.rfind(kNotVerifiedMessage, 0), 0u) << a.client.lastError;
        EXPECT_GT(a.client.lastError.size(), std::string(kNotVerifiedMessage).size());
        // Nothing, and so no password, reached the server.
        EXPECT_EQ(receivedCount(), before);
    }
}

TEST_F(ServerTls, NoServerAtThePort) {
    const uint16_t port = listen("localhost");
    peers.clear(); // the server is gone again
    TlsStation a("user1", port, certs + "/ca.pem");
    EXPECT_FALSE(a.client.Login("user1", "secret", "LAB"));
    EXPECT_EQ(a.client.lastError, kConnectFailedMessage);
}

TEST_F(ServerTls, SlowServerWithinTheTimeout) {
    const uint16_t port = listen("localhost");
    const auto delayAnswers = [this](int32_t ms) {
        std::lock_guard lock(server.mutex); // the server's thread reads its faults under it
        server.faults.delayMs = ms;
    };
    delayAnswers(200);
    TlsStation a("user1", port, certs + "/ca.pem");
    EXPECT_TRUE(a.client.Login("user1", "secret", "LAB"));
    delayAnswers(1500);
    a.client.options.readTimeoutMs = 300;
    TlsStation b("user2", port, certs + "/ca.pem");
    b.client.options.readTimeoutMs = 1000;
    EXPECT_FALSE(b.client.Login("user2", "secret", "LAB"));
    EXPECT_FALSE(b.client.Connected());
}

TEST_F(ServerTls, EndlessEmptyFramesEndAtTheReplyTimeOut) {
    const uint16_t port = listen("localhost");
    TlsStation a("user1", port, certs + "/ca.pem");
    a.client.options.readTimeoutMs = 1000;
    a.open("[LAB] A.k4c");
    ASSERT_TRUE(a.client.Connected());
    {
        std::lock_guard lock(server.mutex);
        server.faults.emptyFramesEveryMs = 50; // each well within the read time-out
    }
    a.rename("Never answered");
    // Each empty frame restarted the wait before; now the reply as a whole times out.
    EXPECT_NE(a.client.SendPendingTransactions(*a.element), rcOk);
    EXPECT_FALSE(a.client.Connected());
    EXPECT_EQ(a.element->pendingCount, 1); // kept for the next connection
}

} // namespace
