// The hand-over between two starts of the program: the test process plays the first instance
// and starts itself again as the second one (a test that only runs when told so by the
// environment).
#include "shell/qt/InstanceServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "controls/qt/KBaseForms.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "shell/SingleInstance.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

const char* const kFolderVariable = "KORVA_TEST_HANDOVER_FOLDER";
const char* const kArgumentsVariable = "KORVA_TEST_HANDOVER_ARGUMENTS";

std::string SocketPath() {
    return SingleInstanceFolder() + SingleInstanceSocketName("KORVA 4", CurrentUserId());
}
std::string LockPath() {
    return SingleInstanceFolder() + SingleInstanceLockName("KORVA 4", CurrentUserId());
}

// Runs the event loop until `done` or a generous limit (a hang fails instead of blocking).
template <typename Done> void RunUntil(Done done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

// Starts this test program as a second instance with `arguments` in `folder`.
struct SecondStart {
    int exitCode = -1;
    bool finished = false;
};
SecondStart StartSecondInstance(const std::string& instanceFolder, const std::string& workFolder,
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
    RunUntil([&] { return result.finished; });
    if (!result.finished) process.kill();
    return result;
}

class InstanceHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        instanceFolder_ = testenv::makeScratchFolder() + "/instances";
        SetSingleInstanceFolderForTests(instanceFolder_);
        work_ = testenv::makeScratchFolder();
    }
    void TearDown() override { SetSingleInstanceFolderForTests(""); }
    std::string instanceFolder_;
    std::string work_;
};

} // namespace

// The second start: only when the first (the test below) starts this program for it.
TEST(SecondInstance, HandsOverItsArguments) {
    const char* folder = std::getenv(kFolderVariable);
    const char* arguments = std::getenv(kArgumentsVariable);
    if (folder == nullptr || arguments == nullptr) GTEST_SKIP() << "started by the hand-over test";
    SetSingleInstanceFolderForTests(folder);
    std::vector<std::string> list;
    std::istringstream lines(arguments);
    for (std::string line; std::getline(lines, line);) list.push_back(line);

    SingleInstanceLock lock(LockPath());
    ASSERT_FALSE(lock.FirstInstanceCheck()) << "the first instance holds the family's lock";
    EXPECT_EQ(RunSecondInstance(list, SocketPath()), 0);
}

TEST_F(InstanceHandOverTest, SecondStartPassesItsFilesAndEnds) {
    std::ofstream(work_ + "/one.K4e") << "x";
    std::ofstream(work_ + "/two.K4e") << "x";

    SingleInstanceLock lock(LockPath());
    ASSERT_TRUE(lock.FirstInstanceCheck());
    TSingleInstanceServer server;
    ASSERT_TRUE(server.listen(SocketPath()));
    Tmain window({});
    std::vector<std::string> opened;
    int handOvers = 0;
    ServiceRegistry& services = window.workspace().services();
    services.provide<void(const std::vector<std::string>&)>(
        service::kOpenFiles, [&opened](const std::vector<std::string>& names) {
            opened.insert(opened.end(), names.begin(), names.end());
        });
    services.provide<void()>(service::kResetOverduePrompts, [&handOvers] { ++handOvers; });
    RegisterChildWindow(&window);
    window.show();
    server.setReceiver([&window](const std::string& text) { window.receiveHandOver(text); });

    const SecondStart second = StartSecondInstance(
        instanceFolder_, work_, {"one.K4e", "PROGID=KORVA", "missing.K4e", work_ + "/two.K4e"});
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(opened, (std::vector<std::string>{work_ + "/one.K4e", work_ + "/two.K4e"}));

    // A start without arguments only brings the first instance forward.
    opened.clear();
    const SecondStart empty = StartSecondInstance(instanceFolder_, work_, {});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(handOvers, 2);
    EXPECT_TRUE(opened.empty());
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
    RunUntil([&] { return server.refusedCount() == 1; });
    EXPECT_EQ(server.refusedCount(), 1);

    // A message that arrives before there is a receiver is kept until one is set.
    QLocalSocket early;
    early.connectToServer(QString::fromStdString(SocketPath()));
    ASSERT_TRUE(early.waitForConnected(5000));
    early.write(QByteArray("\xAF\xAF\0\0\x03\0\0\0a;\0", 11));
    early.flush();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(early.bytesAvailable(), 0);
    std::vector<std::string> texts;
    server.setReceiver([&texts](const std::string& text) { texts.push_back(text); });
    EXPECT_EQ(texts, (std::vector<std::string>{"a;"}));
    RunUntil([&] {
        return early.bytesAvailable() > 0 || early.state() != QLocalSocket::ConnectedState;
    });
    EXPECT_EQ(early.read(1), QByteArray("\x01", 1));
}
