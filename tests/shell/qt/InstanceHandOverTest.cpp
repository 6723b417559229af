// The hand-over between two starts of the program: the test process plays the first instance
// and starts itself again as the second one (a test that only runs when told so by the
// environment).
#include "shell/qt/InstanceServer.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "controls/qt/KBaseForms.h"
#include "fixtures/ElementFixtures.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/LocalSocket.h"
#include "platform/UiServices.h"
#include "platform/qt/LocalStreamListener.h"
#include "shell/HandOver.h"
#include "shell/SingleInstance.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

const char* const kFolderVariable = "KORVA_TEST_HANDOVER_FOLDER";
const char* const kArgumentsVariable = "KORVA_TEST_HANDOVER_ARGUMENTS";

std::string SocketPath() {
    return singleInstanceFolder() + singleInstanceSocketName("KORVA 4", currentUserId());
}
std::string LockPath() {
    return singleInstanceFolder() + singleInstanceLockName("KORVA 4", currentUserId());
}

// Runs the event loop until `done` or a generous limit (a hang fails instead of blocking).
template <typename Done> void runUntil(Done done, int limitMs = 60000) {
    if (done()) return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop for a while.
void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sends one hand-over from this process and gives the answer byte, or -1 without one.
int sendHandOver(const std::string& text) {
    QLocalSocket client;
    client.connectToServer(QString::fromStdString(SocketPath()));
    if (!client.waitForConnected(5000)) return -1;
    const std::string message = encodeHandOverMessage(text);
    client.write(message.data(), static_cast<qint64>(message.size()));
    client.flush();
    runUntil(
        [&] {
            return client.bytesAvailable() > 0 || client.state() == QLocalSocket::UnconnectedState;
        },
        10000);
    if (client.bytesAvailable() == 0) return -1;
    return client.read(1).at(0);
}

// Starts this test program as a second instance with `arguments` in `folder`.
struct SecondStart {
    int exitCode = -1;
    bool finished = false;
};
SecondStart startSecondInstance(const std::string& instanceFolder, const std::string& workFolder,
                                const std::vector<std::string>& arguments) {
    std::string joined;
    for (const auto& argument : arguments) joined += argument + "\n";
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kFolderVariable, QString::fromStdString(instanceFolder));
    environment.insert(kArgumentsVariable, QString::fromStdString(joined));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(workFolder));
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({QStringLiteral("--gtest_filter=SecondInstance.HandsOverItsArguments")});
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    SecondStart result;
    QObject::connect(&process, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
        result.finished = true;
        result.exitCode = status == QProcess::NormalExit ? code : -1;
    });
    process.start();
    runUntil([&] { return result.finished; });
    if (!result.finished) process.kill();
    return result;
}

class InstanceHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        instanceFolder_ = testenv::makeScratchFolder() + "/instances";
        setSingleInstanceFolderForTests(instanceFolder_);
        work_ = testenv::makeScratchFolder();
    }
    void TearDown() override { setSingleInstanceFolderForTests(""); }
    std::string instanceFolder_;
    std::string work_;
};

} // namespace

// The second start, played by this program when the test below starts it again: it exists
// only in that process, so a test run lists no half of a test that cannot run on its own.
void handOverAsSecondInstance(const char* folder, const char* arguments) {
    setSingleInstanceFolderForTests(folder);
    std::vector<std::string> list;
    std::istringstream lines(arguments);
    for (std::string line; std::getline(lines, line);) list.push_back(line);

    SingleInstanceLock lock(LockPath());
    ASSERT_FALSE(lock.FirstInstanceCheck()) << "the first instance holds the family's lock";
    EXPECT_EQ(runSecondInstance(list, SocketPath()), HandOverOutcome::Queued);
}

class SecondInstanceRun : public ::testing::Test {
public:
    SecondInstanceRun(const char* folder, const char* arguments)
        : folder_(folder), arguments_(arguments) {}
    void TestBody() override { handOverAsSecondInstance(folder_, arguments_); }

private:
    const char* folder_;
    const char* arguments_;
};

const bool kSecondInstanceRegistered = [] {
    const char* folder = std::getenv(kFolderVariable);
    const char* arguments = std::getenv(kArgumentsVariable);
    if (folder == nullptr || arguments == nullptr) return false;
    ::testing::RegisterTest("SecondInstance", "HandsOverItsArguments", nullptr, nullptr, __FILE__,
                            __LINE__, [folder, arguments]() -> ::testing::Test* {
                                return new SecondInstanceRun(folder, arguments);
                            });
    return true;
}();

TEST_F(InstanceHandOverTest, SecondStartPassesItsFilesAndEnds) {
    for (const char* name : {"one.K4e", "two.K4e"}) {
        TElementShape shape = demoElementShape();
        shape.name = name;
        shape.classified = false;
        shape.transactions = false;
        std::ofstream(work_ + "/" + name, std::ios::binary) << fixtureElementImage(shape);
    }
    auto opened = [] {
        std::vector<std::string> names;
        for (int32_t i = 0; i < gElementCount; ++i) names.push_back(gElements[i]->fileName.bytes());
        return names;
    };

    platform::ScriptedUi ui;
    struct RestoreUi {
        platform::UiServices* previous;
        ~RestoreUi() { platform::setUi(previous); }
    } const restoreUi{platform::setUi(&ui)};
    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    TSingleInstanceServer server;
    ASSERT_TRUE(server.listen(SocketPath()));
    Tmain window({});
    int handOvers = 0;
    ServiceRegistry& services = window.workspace().services();
    services.provide<void()>(service::kResetOverduePrompts, [&handOvers] { ++handOvers; });
    RegisterChildWindow(&window);
    window.show();
    server.setReceiver([&window](const std::string& text) { window.receiveHandOver(text); });

    const SecondStart second = startSecondInstance(
        instanceFolder_, work_, {"one.K4e", "PROGID=KORVA", "missing.K4e", work_ + "/two.K4e"});
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);
    runUntil([&] { return handOvers == 1; });
    EXPECT_EQ(handOvers, 1);
    const std::vector<std::string> both{work_ + "/one.K4e", work_ + "/two.K4e"};
    EXPECT_EQ(opened(), both);
    // The missing file is reported here, where the user is; the option is no file to report.
    const auto errors = [&ui] {
        std::vector<std::string> texts;
        for (const auto& call : ui.calls())
            if (call.kind == platform::MessageKind::Error) texts.push_back(call.text);
        return texts;
    };
    const std::vector<std::string> notFound{"File Not Found!\r\r" + work_ + "/missing.K4e"};
    EXPECT_EQ(errors(), notFound);

    // A start without arguments only brings the first instance forward.
    const SecondStart empty = startSecondInstance(instanceFolder_, work_, {});
    EXPECT_EQ(empty.exitCode, 0);
    runUntil([&] { return handOvers == 2; });
    EXPECT_EQ(handOvers, 2);
    EXPECT_EQ(opened(), both);
    EXPECT_EQ(errors(), notFound);
    window.workspace().freeAllElements();
}

TEST_F(InstanceHandOverTest, HandOversWaitForTheReceiverAndBadMessagesAreRefused) {
    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    TSingleInstanceServer server;
    ASSERT_TRUE(server.listen(SocketPath()));

    // An announced length beyond the limit is refused without reading on.
    QLocalSocket bad;
    bad.connectToServer(QString::fromStdString(SocketPath()));
    ASSERT_TRUE(bad.waitForConnected(5000));
    bad.write(QByteArray("\xAF\xAF\0\0\xFF\xFF\xFF\x7F", 8));
    bad.flush();
    runUntil([&] { return server.refusedCount() == 1; });
    EXPECT_EQ(server.refusedCount(), 1);

    // A message that arrives before there is a receiver is answered at once and kept until
    // one is set.
    QLocalSocket early;
    early.connectToServer(QString::fromStdString(SocketPath()));
    ASSERT_TRUE(early.waitForConnected(5000));
    early.write(QByteArray("\xAF\xAF\0\0\x03\0\0\0a;\0", 11));
    early.flush();
    runUntil([&] { return early.bytesAvailable() > 0; });
    EXPECT_EQ(early.read(1), QByteArray("\x01", 1));
    EXPECT_EQ(server.queuedCount(), 1u);
    std::vector<std::string> texts;
    server.setReceiver([&texts](const std::string& text) { texts.push_back(text); });
    runUntil([&] { return !texts.empty(); });
    EXPECT_EQ(texts, (std::vector<std::string>{"a;"}));
}

// A hand-over is never handed to the receiver while another is being handled or while a modal
// window is open: the senders get their answer at once, and the texts follow one at a time
// afterwards. Beyond the queue's limit they are dropped, and their senders told so.
TEST_F(InstanceHandOverTest, HandOversWaitForModalWindowsAndTheQueueIsBounded) {
    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    TSingleInstanceServer server;
    ASSERT_TRUE(server.listen(SocketPath()));
    const size_t limit = TSingleInstanceServer::kMaxQueuedHandOvers;

    std::vector<std::string> texts;
    std::vector<int> answers;
    int depth = 0;
    int deepest = 0;
    server.setReceiver([&](const std::string& text) {
        deepest = std::max(deepest, ++depth);
        texts.push_back(text);
        if (text == "box;") {
            // A question in the first instance, with further starts while it is open.
            QDialog box;
            box.setModal(true);
            QTimer::singleShot(0, &box, [&] {
                for (size_t i = 0; i < limit + 3; ++i) {
                    answers.push_back(sendHandOver(std::to_string(i) + ";"));
                }
                box.accept();
            });
            box.exec();
            EXPECT_EQ(texts.size(), 1u) << "nothing delivered inside the box";
        }
        --depth;
    });
    EXPECT_EQ(sendHandOver("box;"), kHandOverQueued);
    runUntil([&] { return texts.size() == limit + 1 && server.queuedCount() == 0; });

    EXPECT_EQ(deepest, 1);
    ASSERT_EQ(answers.size(), limit + 3);
    std::vector<std::string> expected{"box;"};
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i], i < limit ? kHandOverQueued : kHandOverDropped) << i;
        if (i < limit) expected.push_back(std::to_string(i) + ";");
    }
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(server.droppedCount(), 3);

    // A modal window opened by anything else holds the delivery back too.
    QDialog other;
    other.setModal(true);
    other.show();
    EXPECT_EQ(sendHandOver("later;"), kHandOverQueued);
    runFor(300);
    EXPECT_EQ(texts.back(), "63;");
    other.hide();
    runUntil([&] { return texts.back() == "later;"; });
    EXPECT_EQ(texts.back(), "later;");
}

TEST_F(InstanceHandOverTest, HandOversThatWaitedAreDeliveredTogether) {
    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    TSingleInstanceServer server;
    ASSERT_TRUE(server.listen(SocketPath()));
    std::vector<std::vector<std::string>> batches;
    server.setBatchReceiver([&](const std::vector<std::string>& texts) {
        batches.push_back(texts);
        if (texts.front() == "box;") {
            QDialog box;
            box.setModal(true);
            QTimer::singleShot(0, &box, [&] {
                for (int i = 0; i < 5; ++i) sendHandOver("same;");
                box.accept();
            });
            box.exec();
        }
    });
    EXPECT_EQ(sendHandOver("box;"), kHandOverQueued);
    runUntil([&] { return batches.size() == 2; });
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0], std::vector<std::string>{"box;"});
    EXPECT_EQ(batches[1], std::vector<std::string>(5, "same;")); // one delivery, not five
}

// Idle connections beyond a small number are closed as they come, and the rest once they have
// not completed a message in time; hand-overs still go through afterwards.
TEST_F(InstanceHandOverTest, ConnectionsAreLimitedAndIdleOnesClosed) {
    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    TSingleInstanceServer server;
    server.setIdleTimeoutMs(500);
    ASSERT_TRUE(server.listen(SocketPath()));
    std::vector<std::string> texts;
    server.setReceiver([&texts](const std::string& text) { texts.push_back(text); });

    const int clients = 60;
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    size_t most = 0;
    for (int i = 0; i < clients; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(QString::fromStdString(SocketPath()));
        ASSERT_TRUE(idle.back()->waitForConnected(5000)) << i;
        QCoreApplication::processEvents();
        most = std::max(most, server.connectionCount());
    }
    runUntil([&] {
        most = std::max(most, server.connectionCount());
        return server.refusedCount() == clients;
    });
    EXPECT_LE(most, TSingleInstanceServer::kMaxConnections);
    EXPECT_EQ(server.refusedCount(), clients);
    EXPECT_EQ(server.connectionCount(), 0u);

    EXPECT_EQ(sendHandOver("a;"), kHandOverQueued);
    runUntil([&] { return !texts.empty(); });
    EXPECT_EQ(texts, (std::vector<std::string>{"a;"}));
}

// Incomplete messages hold a bounded number of bytes, released when their connections close.
TEST_F(InstanceHandOverTest, IncompleteMessagesHoldBoundedMemory) {
    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    TSingleInstanceServer server;
    ASSERT_TRUE(server.listen(SocketPath()));

    // Each announces the longest message and sends most of it.
    std::string partial("\xAF\xAF\0\0", 4);
    partial += std::string("\0\0\x10\0", 4); // 1 MiB
    partial += std::string(900 * 1024, 'x');
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (size_t i = 0; i < TSingleInstanceServer::kMaxConnections; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        clients.back()->connectToServer(QString::fromStdString(SocketPath()));
        ASSERT_TRUE(clients.back()->waitForConnected(5000));
        clients.back()->write(partial.data(), static_cast<qint64>(partial.size()));
    }
    size_t most = 0;
    runUntil([&] {
        most = std::max(most, server.bufferedBytes());
        for (const auto& client : clients) {
            if (client->state() == QLocalSocket::ConnectedState && client->bytesToWrite() > 0)
                return false;
        }
        return true;
    });
    runFor(200);
    most = std::max(most, server.bufferedBytes());
    EXPECT_LE(most, TSingleInstanceServer::kMaxBufferedBytes);
    EXPECT_GT(server.refusedCount(), 0);

    for (auto& client : clients) client->abort();
    runUntil([&] { return server.connectionCount() == 0; });
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_EQ(server.bufferedBytes(), 0u);
}

// When the server stops listening (as it does when accepting fails for want of file
// descriptors) or its socket file goes, it listens again; without any first instance a second
// start goes on as an instance of its own.
TEST_F(InstanceHandOverTest, LostSocketIsListenedOnAgain) {
    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    {
        TSingleInstanceServer server;
        ASSERT_TRUE(server.listen(SocketPath()));
        server.setReceiver([](const std::string&) {});

        server.findChild<platform::LocalStreamListener*>()->close();
        EXPECT_FALSE(server.isListening());
        runUntil([&] { return server.isListening(); }, 10000);
        EXPECT_EQ(sendHandOver("a;"), kHandOverQueued);

        ASSERT_EQ(::unlink(SocketPath().c_str()), 0);
        runUntil([&] { return ::access(SocketPath().c_str(), F_OK) == 0; }, 10000);
        EXPECT_EQ(sendHandOver("b;"), kHandOverQueued);
    }
    EXPECT_EQ(HandOverToFirstInstance(SocketPath(), "c;", 2000), HandOverOutcome::NoServer);
}

// Senders that go at once, or halfway through their message, leave nothing held behind them
// (well before the idle time-out would drop them).
TEST_F(InstanceHandOverTest, SendersThatCloseEarlyHoldNothing) {
    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    TSingleInstanceServer server;
    ASSERT_TRUE(server.listen(SocketPath()));
    std::vector<std::string> texts;
    server.setReceiver([&texts](const std::string& text) { texts.push_back(text); });

    const std::string message = encodeHandOverMessage("half;");
    for (size_t i = 0; i < 3 * TSingleInstanceServer::kMaxConnections; ++i) {
        const platform::SocketDescriptor client =
            platform::connectLocalStream(platform::NativePath(SocketPath()), 1000);
        ASSERT_TRUE(client.valid()) << i;
        if (i % 2 == 1) platform::sendAll(client.get(), message.substr(0, 10), 1000);
        if (i % 4 == 1) runFor(20); // taken by the server before it goes
    }
    EXPECT_EQ(sendHandOver("a;"), kHandOverQueued);
    runUntil([&] { return server.connectionCount() == 0 && !texts.empty(); }, 2000);
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_EQ(server.bufferedBytes(), 0u);
    EXPECT_EQ(texts, (std::vector<std::string>{"a;"}));
}

// What a first instance that has gone left at the socket's place is removed before listening:
// its socket file, or a link planted there, never the file the link leads to.
TEST_F(InstanceHandOverTest, ListeningReplacesAStaleSocketOrALinkWithoutFollowingIt) {
    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    const std::string target = work_ + "/target";
    std::ofstream(target) << "keep";
    {
        // The socket file of a listener that went without removing it.
        ASSERT_TRUE(platform::listenLocalStream(platform::NativePath(SocketPath())).valid());
    }
    for (const bool link : {false, true}) {
        if (link) {
            ASSERT_EQ(::unlink(SocketPath().c_str()), 0);
            ASSERT_EQ(::symlink(target.c_str(), SocketPath().c_str()), 0);
        }
        TSingleInstanceServer server;
        ASSERT_TRUE(server.listen(SocketPath())) << link;
        EXPECT_EQ(sendHandOver("a;"), kHandOverQueued) << link;
        struct stat info {};
        ASSERT_EQ(::lstat(SocketPath().c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode)) << link;
    }
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
}

// Whatever is put in the place of the listening socket's file (a file, a link, another socket)
// keeps later starts from reaching the first instance: the watch replaces it with its own
// socket again, never writing through a link.
TEST_F(InstanceHandOverTest, APlantedFileOverTheSocketIsReplacedByTheWatch) {
    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    TSingleInstanceServer server;
    ASSERT_TRUE(server.listen(SocketPath()));
    server.setReceiver([](const std::string&) {});
    const std::string target = work_ + "/target";
    std::ofstream(target) << "keep";

    for (const std::string planted : {"file", "link", "socket"}) {
        ASSERT_EQ(::unlink(SocketPath().c_str()), 0) << planted;
        if (planted == "file") std::ofstream(SocketPath()) << "planted";
        if (planted == "link") {
            ASSERT_EQ(::symlink(target.c_str(), SocketPath().c_str()), 0);
        }
        if (planted == "socket") {
            // A socket of another listener, closed at once: its file stays, and nobody listens.
            ASSERT_TRUE(platform::listenLocalStream(platform::NativePath(SocketPath())).valid());
        }
        struct stat plantedInfo {};
        ASSERT_EQ(::lstat(SocketPath().c_str(), &plantedInfo), 0);
        EXPECT_EQ(HandOverToFirstInstance(SocketPath(), "a;", 500), HandOverOutcome::NoServer)
            << planted;
        runUntil(
            [&] {
                struct stat now {};
                return ::lstat(SocketPath().c_str(), &now) == 0 && S_ISSOCK(now.st_mode) &&
                       now.st_ino != plantedInfo.st_ino;
            },
            10000);
        EXPECT_EQ(sendHandOver(planted + ";"), kHandOverQueued) << planted;
    }
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
}

// A socket path longer than a socket address holds: nothing listens, nothing breaks, and a
// second start finds no first instance.
TEST_F(InstanceHandOverTest, ASocketPathTooLongForTheAddressFailsCleanly) {
    const std::string path = instanceFolder_ + "/" + std::string(200, 's');
    TSingleInstanceServer server;
    EXPECT_FALSE(server.listen(path));
    runFor(TSingleInstanceServer::kWatchIntervalMs + 200); // the watch tries again
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(HandOverToFirstInstance(path, "a;", 500), HandOverOutcome::NoServer);
}

// Accepting with no descriptor left stops the listening instead of waking the server again and
// again; once descriptors are there again, the watch listens anew.
TEST_F(InstanceHandOverTest, RunningOutOfDescriptorsStopsListeningUntilTheWatchListensAgain) {
    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    TSingleInstanceServer server;
    ASSERT_TRUE(server.listen(SocketPath()));
    server.setReceiver([](const std::string&) {});
    // The undefined-behaviour checks of a sanitised build need a descriptor the first time they
    // meet a type: the code that runs without any, stopping and listening again, runs once before.
    server.findChild<platform::LocalStreamListener*>()->close();
    runUntil([&] { return server.isListening(); }, 5000);
    ASSERT_TRUE(server.isListening());
    const platform::SocketDescriptor waiting =
        platform::connectLocalStream(platform::NativePath(SocketPath()), 1000);
    ASSERT_TRUE(waiting.valid());

    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const int lowestFree = ::dup(waiting.get());
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit none = limit;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    bool stopped = false;
    runUntil([&] { return stopped = !server.isListening(); }, 5000);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_TRUE(stopped);

    runUntil([&] { return server.isListening(); }, 5000);
    EXPECT_EQ(sendHandOver("a;"), kHandOverQueued);
}

TEST(SecondStart, AHandOverNotTakenOpensItsOwnWindowAndSaysWhy) {
    // Only a hand-over the first instance took ends the start. One it dropped or never
    // answered (its connections held by another process of the user) opens the files here.
    const struct {
        HandOverOutcome outcome;
        std::optional<int> exitCode;
        bool notice;
    } cases[] = {
        {HandOverOutcome::Queued, 0, false},
        {HandOverOutcome::NoServer, std::nullopt, false},
        {HandOverOutcome::Dropped, std::nullopt, true},
        {HandOverOutcome::NoAnswer, std::nullopt, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(secondStartExitCode(c.outcome), c.exitCode) << int(c.outcome);
        EXPECT_EQ(!handOverFailureNotice(c.outcome).empty(), c.notice) << int(c.outcome);
    }
    EXPECT_NE(handOverFailureNotice(HandOverOutcome::NoAnswer).find("open in this window"),
              std::string::npos);
}
