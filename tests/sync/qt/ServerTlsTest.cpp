// The client over real TLS to the loopback test server: verified connections work end to end,
// every certificate that cannot be verified is refused before anything is sent.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSslSocket>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "TlsPeer.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ScrambleStream.h"
#include "platform/FileSystem.h"
#include "platform/LoadableModule.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "registry/ServiceKeys.h"
#include "registry/WorkspaceApi.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"
#include "sync/FieldCodes.h"
#include "sync/ServerClient.h"
#include "sync/qt/ServerCommands.h"
#include "sync/qt/ServerDialogs.h"
#include "sync/qt/SslTransport.h"

namespace {

using namespace korva;

constexpr int32_t kFileId = 7;

// Answers in place of a user. Every callback returns at once, so no dialog can hold up a test:
// resolveConflict returns true with the values left untouched, and a choice from a list takes
// index 0.
struct LoginUi : ClientUi {
    std::string user;
    // open() never logs in itself: GetUpdates on an unconnected client gets its session through
    // this callback, so the station's user name has to be set before that.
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

// One client with its own element, so two stations on one server act as two users. ui is declared
// before client because members are built in declaration order and the client's constructor is
// handed ui.
struct TlsStation {
    LoginUi ui;
    TClientFunctions client;
    std::unique_ptr<TElement> element;
    // The factory captures caFile by value, since it may be called after this constructor has
    // returned. An empty caFile gives the transport an empty path, which the untrusted issuer case
    // relies on.
    TlsStation(const std::string& user, uint16_t port, const QString& caFile,
               std::string host = "localhost")
        : client([caFile] { return std::make_unique<SslTransport>(caFile.toStdString()); }, ui) {
        ui.user = user;
        client.options.server = std::move(host);
        client.options.port = port;
        client.options.readTimeoutMs = 5000;
    }
    // Fetches the served file into a new element, which must carry the file id and server mode
    // before GetUpdates. A failed ASSERT leaves only this helper, not the calling test, so callers
    // check Connected() afterwards.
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
        // The old value has to be read before SetFieldByCode overwrites it, because the queued
        // change carries both. The server learns of the rename only through a later
        // SendPendingTransactions.
        GetFieldByCode("TNAM", oldValue, &item, *element);
        TValue newValue;
        newValue.SetString(name);
        SetFieldByCode("TNAM", newValue, &item, *element);
        client.QueueUpdate(newValue, oldValue, "TNAM", item.objectId, *element);
    }
};

// server is declared before peers, so the peers are destroyed first and their threads have ended
// before the server they refer to goes away.
class ServerTls : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
        certs = peer::testCertificates();
        ASSERT_TRUE(QFile::exists(certs + "/localhost.pem"));
        // Set before a peer thread exists, so no lock is needed here, unlike the later changes to
        // server.faults.
        server.passwords = {{"user1", "secret"}, {"user2", "secret"}};
        server.addFile(kFileId, "Plan.k4e", peer::servedElementFile(), 1);
    }
    // Starts one more peer on its own port and returns that port, or 0 when it could not listen.
    // The peers share one server, so its files and received data carry over between them.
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
    // Each case isolates one reason for refusal. The first three supply the CA file, so the
    // refusal has to come from the certificate itself; the last presents the good localhost
    // certificate but withholds the CA.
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
        // The server is shared by the cases, so the count is compared with its value before the
        // login: one leaking case does not make the following ones fail as well.
        const size_t before = receivedCount();
        TlsStation a("user1", port, c.withCa ? certs + "/ca.pem" : QString());
        EXPECT_FALSE(a.client.Login("user1", "secret", "LAB"));
        // rfind with position 0 can only match at the start, so this is a prefix test: 0 on a
        // match, npos otherwise. The size check then demands a specific reason after the fixed
        // text.
        EXPECT_EQ(a.client.lastError.rfind(kNotVerifiedMessage, 0), 0u) << a.client.lastError;
        EXPECT_GT(a.client.lastError.size(), std::string(kNotVerifiedMessage).size());
        // Nothing, and so no password, reached the server.
        EXPECT_EQ(receivedCount(), before);
    }
}

TEST_F(ServerTls, NoServerAtThePort) {
    const uint16_t port = listen("localhost");
    // Destroying the peer waits for its thread to end, so the listener is closed before the client
    // tries the port.
    peers.clear(); // the server is gone again
    TlsStation a("user1", port, certs + "/ca.pem");
    EXPECT_FALSE(a.client.Login("user1", "secret", "LAB"));
    EXPECT_EQ(a.client.lastError, kConnectFailedMessage);
}

// Without the network module the connection fails before anything is sent: the transport says
// why, the client shows its message for a missing TLS library, and nothing breaks afterwards.
TEST_F(ServerTls, WithoutTheNetworkModuleNothingIsSent) {
    const uint16_t port = listen("localhost");
    platform::setModuleUnavailableForTests("network");
    SslTransport transport((certs + "/ca.pem").toStdString());
    transport.setReadTimeout(1000);
    EXPECT_EQ(transport.open("localhost", port, false), TransportStatus::TlsUnavailable);
    EXPECT_EQ(transport.lastError(), platform::moduleFailureText("Connecting to the element server",
                                                                 "libkorva_network.so: not found"));
    EXPECT_FALSE(transport.isOpen());
    char byte = 0;
    EXPECT_FALSE(transport.write("x", 1));
    EXPECT_FALSE(transport.read(&byte, 1));
    transport.close();

    TlsStation a("user1", port, certs + "/ca.pem");
    EXPECT_FALSE(a.client.Login("user1", "secret", "LAB"));
    EXPECT_EQ(a.client.lastError, kTlsUnavailableMessage);
    EXPECT_FALSE(a.client.Connected());
    std::lock_guard lock(server.mutex);
    EXPECT_TRUE(server.received.empty());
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
    // This client gives up after 1000 ms while the reply is held back for 1500 ms. The first login
    // passed because 200 ms lies well below the 5000 ms a station starts with.
    b.client.options.readTimeoutMs = 1000;
    EXPECT_FALSE(b.client.Login("user2", "secret", "LAB"));
    EXPECT_FALSE(b.client.Connected());
}

TEST_F(ServerTls, EndlessEmptyFramesEndAtTheReplyTimeOut) {
    const uint16_t port = listen("localhost");
    TlsStation a("user1", port, certs + "/ca.pem");
    // At one empty frame every 50 ms, about 20 arrive within this 1000 ms, so a limit on single
    // reads would never trip.
    a.client.options.readTimeoutMs = 1000;
    a.open("[LAB] A.k4c");
    ASSERT_TRUE(a.client.Connected());
    {
        // Set only after open(): the peer uses the fault up on the next bytes it receives, and
        // those must be the update and not the login.
        std::lock_guard lock(server.mutex);
        server.faults.emptyFramesEveryMs = 50; // each well within the read time-out
    }
    a.rename("Never answered");
    // Each empty frame restarted the wait before; now the reply as a whole times out.
    EXPECT_NE(a.client.SendPendingTransactions(*a.element), rcOk);
    EXPECT_FALSE(a.client.Connected());
    EXPECT_EQ(a.element->pendingCount, 1); // kept for the next connection
}

// The list of open elements behind the workspace interface; names of cached server elements are
// opened through the server client's service, as the main window opens them.
class CachedOpeningWorkspace final : public Workspace {
public:
    bool hasElements() const override { return gElementCount > 0; }
    OpenElements openElements() const override {
        return OpenElements(gElements.data(), gElementCount);
    }
    int32_t currentElementIndex() const override { return -1; }
    TElement* currentElement() const override { return nullptr; }
    const TElementCommandStates& commandStates() const override { return states_; }
    bool displayShowsClassified() const override { return false; }
    void refresh(bool) override {}
    void openFiles(const std::vector<platform::NativePath>&) override {}
    // Runs the service once per name and keeps the results in order, so the test can tell both how
    // many files were opened and how each went.
    void openElementList(const std::vector<platform::NativePath>& names, bool, int32_t id,
                         bool) override {
        for (const platform::NativePath& name : names)
            results.push_back(services().find(service::kOpenCachedServerElement)(name, id));
    }
    void setCurrentElementIndex(int32_t) override {}
    TElement* addElement(std::unique_ptr<TElement>& element) override {
        return appendOpenElement(element);
    }
    bool removeElement(int32_t index, std::unique_ptr<TElement>& removed) override {
        removed = removeOpenElement(index);
        return removed != nullptr;
    }
    std::vector<int32_t> results;

private:
    TElementCommandStates states_;
};

// A new user's first server element: no data folder of the program yet (nor the folder above
// it), the offline folder left at its default. Connect, log in, choose the file: the element
// opens and its offline copy is stored, with no error on the way.
TEST_F(ServerTls, AFirstServerElementOnAFreshProfileOpens) {
    const uint16_t port = listen("localhost");
    ASSERT_NE(port, 0);
    const std::string data = testenv::makeScratchFolder() + "/fresh/share";
    platform::ScriptedUi boxes;
    CachedOpeningWorkspace workspace;
    // Everything set here is put back however the test ends.
    struct Profile {
        Workspace& workspace;
        // getenv gives null for an unset variable, which becomes an empty string here. It is
        // restored as empty, which the XDG rules treat like unset. This initialiser runs before
        // the constructor body changes the variable.
        std::string previous = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        Profile(Workspace& w, const std::string& data, platform::ScriptedUi& boxes) : workspace(w) {
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            platform::setUi(&boxes);
            // Comes last: the default offline folder checked below depends on XDG_DATA_HOME, and
            // the scripted boxes must already be in place to record messages.
            registerServerCommands(workspace, "", "test");
        }
        // Runs while workspace and boxes still exist, as profile is declared after them and so
        // destroyed first. Elements are closed from the end, and the loop ends because each
        // removal lowers gElementCount.
        ~Profile() {
            unregisterServerCommands(workspace);
            while (gElementCount > 0) {
                auto element = removeOpenElement(gElementCount - 1);
                CloseElement(element);
            }
            platform::setUi(nullptr);
            ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
        }
    } profile(workspace, data, boxes);
    ASSERT_NE(gClientFunctions, nullptr);
    ServerConnectionOptions& options = gClientFunctions->options;
    EXPECT_EQ(options.offlineDirectory, data + "/korva4/KORVA");
    options.server = "localhost";
    options.port = port;
    options.userName = "user1";
    options.defaultDomain = "LAB";
    options.caFile = (certs + "/ca.pem").toStdString();
    options.readTimeoutMs = 5000;

    std::vector<std::string> shown;
    // Must be set before the command is triggered: the modal dialogs hold up trigger() until they
    // are answered, and this hook answers them.
    testui::whenModalShown([&shown](QWidget* modal) {
        auto* login = qobject_cast<TClientLoginForm*>(modal);
        ASSERT_NE(login, nullptr);
        shown.push_back("login");
        login->UserNameField->setText("user1");
        login->DomainField->setText("LAB");
        login->PasswordField->setText("secret");
        // Installed before the login button is clicked, because that click leads to the file
        // choice, which needs its own hook.
        testui::whenModalShown([&shown](QWidget* pick) {
            auto* list = pick->findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), 1);
            shown.push_back(list->item(0)->text().toStdString());
            for (QPushButton* button : pick->findChildren<QPushButton*>())
                if (button->text() == "&Ok") button->click();
        });
        login->loginBtn->click();
    });
    ASSERT_TRUE(workspace.commands().trigger(command::kConnectToServer));

    EXPECT_EQ(shown, (std::vector<std::string>{"login", "Plan.k4e"}));
    for (const auto& call : boxes.calls()) ADD_FAILURE() << "box shown: " << call.text;
    EXPECT_EQ(workspace.results, std::vector<int32_t>{0});
    ASSERT_EQ(gElementCount, 1);
    // The name joins the domain in brackets with the server's file name, whose .k4e becomes .k4c:
    // LAB and Plan.k4e give [LAB] Plan.k4c.
    const std::string copy = data + "/korva4/KORVA/[LAB] Plan.k4c";
    EXPECT_EQ(gElements[0]->fileName.bytes(), copy);
    EXPECT_TRUE(platform::isRegularFile(copy));
    // Masking with 0777 leaves the permission bits, so a folder created as 0755 would fail: only
    // the owner may have access, on each of these three levels.
    for (const std::string& level : {data, data + "/korva4", data + "/korva4/KORVA"})
        EXPECT_EQ(platform::fileSystem().info(platform::NativePath(level)).mode & 0777, 0700u)
            << level;
    // The copy reads back as the server's element.
    std::unique_ptr<TElement> stored;
    ASSERT_EQ(LoadElement(stored, platform::NativePath(copy)), kLoadOk);
    EXPECT_EQ(stored->name, gElements[0]->name);
    CloseElement(stored);
}

} // namespace
