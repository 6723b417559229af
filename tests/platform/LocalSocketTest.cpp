#include "platform/LocalSocket.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/un.h>

using namespace platform;

namespace {

struct LocalSocket : ::testing::Test {
    std::string folder = testenv::makeScratchFolder();
    NativePath path{folder + "/s"};

    // A connected pair: the connecting side and the accepted one.
    void connectPair(SocketDescriptor& listener, SocketDescriptor& client,
                     SocketDescriptor& server) {
        listener = listenLocalStream(path);
        ASSERT_TRUE(listener.valid());
        client = connectLocalStream(path, 1000);
        ASSERT_TRUE(client.valid());
        bool failed = true;
        server = acceptLocalStream(listener.get(), failed);
        ASSERT_FALSE(failed);
        ASSERT_TRUE(server.valid());
    }
};

} // namespace

// Only the owner may connect, whatever the umask lets through: the access is the socket's own.
TEST_F(LocalSocket, SocketFileIsForItsOwnerOnly) {
    const mode_t previous = ::umask(0);
    const SocketDescriptor listener = listenLocalStream(path);
    ::umask(previous);
    ASSERT_TRUE(listener.valid());
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & (S_IRWXG | S_IRWXO), 0u) << std::oct << info.st_mode;
}

TEST_F(LocalSocket, PathsThatCannotNameASocketAreRefused) {
    const std::string longest(sizeof(sockaddr_un::sun_path) - 1 - folder.size() - 1, 'n');
    EXPECT_TRUE(fitsLocalSocketAddress(NativePath(folder + "/" + longest)));
    const NativePath cases[] = {
        NativePath(folder + "/" + longest + "n"), // no room for the closing NUL
        NativePath(folder + "/" + std::string(300, 'n')),
        NativePath(std::string()),
        NativePath(folder + std::string("/a\0b", 4)),
    };
    for (const NativePath& bad : cases) {
        EXPECT_FALSE(fitsLocalSocketAddress(bad)) << bad.size();
        EXPECT_FALSE(listenLocalStream(bad).valid()) << bad.size();
        EXPECT_FALSE(connectLocalStream(bad, 100).valid()) << bad.size();
    }
    struct stat info {};
    EXPECT_NE(::lstat((folder + "/a").c_str(), &info), 0) << "no socket made at a cut name";
}

// Nobody listening: no file, or the file of a listener that has gone.
TEST_F(LocalSocket, ConnectingWhereNobodyListensFails) {
    EXPECT_FALSE(connectLocalStream(path, 100).valid());
    listenLocalStream(path); // closed at once, its file left behind
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_FALSE(connectLocalStream(path, 100).valid());
    EXPECT_FALSE(listenLocalStream(path).valid()) << "the caller removes a stale file";
}

TEST_F(LocalSocket, WaitsAreBoundedAndAPeerThatWentFailsTheCall) {
    SocketDescriptor listener, client, server;
    connectPair(listener, client, server);

    char byte = 0;
    EXPECT_EQ(receiveSome(client.get(), &byte, 1, 50), -1) << "a silent peer times out";
    EXPECT_EQ(receiveAvailable(server.get(), &byte, 1).status, ReceiveStatus::NothingYet);
    // A peer that does not read: sending stops when the time is up.
    EXPECT_FALSE(sendAll(client.get(), std::string(16 << 20, 'x'), 100));

    // The answer sent just before closing is still there for the other side, then the end.
    SocketDescriptor listener2, client2, server2;
    path = NativePath(folder + "/t");
    connectPair(listener2, client2, server2);
    EXPECT_TRUE(sendWithoutWaiting(server2.get(), "A"));
    server2.reset();
    EXPECT_EQ(receiveSome(client2.get(), &byte, 1, 1000), 1);
    EXPECT_EQ(byte, 'A');
    EXPECT_EQ(receiveSome(client2.get(), &byte, 1, 1000), 0);
    // Sending to it fails instead of raising SIGPIPE, which would end this process.
    EXPECT_FALSE(sendAll(client2.get(), std::string(1 << 20, 'x'), 1000));
    EXPECT_FALSE(sendWithoutWaiting(client2.get(), "x"));
}
