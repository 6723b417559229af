/*
 * Makes Unix stream sockets and moves bytes over them without a call that blocks without limit. On
 * the connecting side a time limit becomes one deadline on the steady clock; a call that would
 * block waits in poll for the time left and is then tried again. The calls that take no time limit
 * return at once and tell an empty queue or buffer from a lost connection where the caller needs
 * it. A socket that is only half set up is closed by its SocketDescriptor on every early return.
 */
#include "platform/LocalSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

bool makeAddress(const NativePath& path, sockaddr_un& address) {
    if (!fitsLocalSocketAddress(path)) return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

SocketDescriptor newStreamSocket() {
    return SocketDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// Milliseconds left until `deadline`, never below 0.
int remainingMs(Clock::time_point deadline) {
    // The cast drops fractions: with 0.4 ms left the answer is 0, and poll then looks once without
    // waiting.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the socket is ready for `events`; false on time-out or an error.
bool waitFor(int socket, short events, Clock::time_point deadline) {
    // A signal ends poll early with EINTR; the next round waits only for what is left of the
    // deadline, not for the whole time again.
    for (;;) {
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, remainingMs(deadline));
        // An error or hang-up also counts as ready, though not asked for; the caller's next call
        // on the socket brings out the error.
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

} // namespace

void SocketDescriptor::reset(int descriptor) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = descriptor;
}

bool fitsLocalSocketAddress(const NativePath& path) {
    // The strict comparison leaves room for the closing NUL that makeAddress copies too: in
    // Linux's 108-byte sun_path a path of 107 bytes fits, one of 108 does not. A NUL inside would
    // end the name early.
    return !path.empty() && path.bytes().find('\0') == std::string::npos &&
           path.size() < sizeof(sockaddr_un::sun_path);
}

SocketDescriptor listenLocalStream(const NativePath& path) {
    sockaddr_un address;
    if (!makeAddress(path, address)) return {};
    SocketDescriptor socket = newStreamSocket();
    if (!socket.valid()) return {};
    // The socket file takes the socket's own access, less the umask, when it is bound.
    if (::fchmod(socket.get(), S_IRUSR | S_IWUSR) != 0) return {};
    // A file already at the path makes bind fail and is left alone, even when it is a stale
    // socket.
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    // By now the socket file is this call's own. Left behind after a failed listen, it would make
    // the next bind at the path fail.
    if (::listen(socket.get(), SOMAXCONN) != 0) {
        ::unlink(path.c_str());
        return {};
    }
    return socket;
}

SocketDescriptor acceptLocalStream(int listener, bool& failed) {
    failed = false;
    for (;;) {
        // On Linux an accepted socket does not take over the listener's flags, so both are asked
        // for again.
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection >= 0) return SocketDescriptor(connection);
        switch (errno) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue; // that one connection went; others may wait
        // The queue is empty: the result is invalid but `failed` stays false, so the caller keeps
        // listening.
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Where the two values are equal, a second case label would not compile.
        case EWOULDBLOCK:
#endif
            return {};
        default:
            failed = true;
            return {};
        }
    }
}

SocketDescriptor connectLocalStream(const NativePath& path, int timeoutMs) {
    sockaddr_un address;
    if (!makeAddress(path, address)) return {};
    SocketDescriptor socket = newStreamSocket();
    if (!socket.valid()) return {};
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
            0)
            return socket;
        switch (errno) {
        // A call repeated after EINTR can find the connection already made, which is success.
        case EISCONN:
            return socket;
        case EINTR:
            continue;
        case EINPROGRESS:
        case EALREADY: {
            if (!waitFor(socket.get(), POLLOUT, deadline)) return {};
            // Being writable only tells that the attempt has ended; SO_ERROR tells how.
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
                error != 0)
                return {};
            return socket;
        }
        case EAGAIN:
            // The listener's queue is full: it may take connections again in a moment.
            if (remainingMs(deadline) == 0) return {};
            // A full queue leaves no attempt under way that poll could wait for, so connect is
            // tried anew every 10 ms. With a time limit of 0 there is a single try.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        default:
            return {};
        }
    }
}

bool sendAll(int socket, std::string_view bytes, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // One send may take only part: after 3 of 10 bytes the view starts at the fourth and the loop
    // goes on with 7. All waits share the one deadline. When the answer is false, some bytes may
    // already have gone out.
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(socket, POLLOUT, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

ptrdiff_t receiveSome(int socket, char* buffer, size_t size, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Reading comes before waiting, so bytes already there are returned even with a time limit
        // of 0.
        const ssize_t received = ::recv(socket, buffer, size, 0);
        if (received >= 0) return received;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        if (!waitFor(socket, POLLIN, deadline)) return -1;
    }
}

Received receiveAvailable(int socket, char* buffer, size_t size) {
    for (;;) {
        const ssize_t received = ::recv(socket, buffer, size, MSG_DONTWAIT);
        if (received > 0) return {ReceiveStatus::Data, static_cast<size_t>(received)};
        if (received == 0) return {ReceiveStatus::Closed, 0};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReceiveStatus::NothingYet, 0};
        return {ReceiveStatus::Closed, 0};
    }
}

bool sendWithoutWaiting(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent =
            ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        // A full buffer and a lost connection give the same answer, and a first part may have been
        // sent.
        return false;
    }
    return true;
}

} // namespace platform
