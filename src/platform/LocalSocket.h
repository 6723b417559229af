#pragma once
// Local stream sockets between processes of this user: the listening socket and what accepts on
// it, and the waiting, time-limited calls of the side that connects. Every socket is made
// close-on-exec and non-blocking, and nothing sent here raises SIGPIPE: a peer that has gone
// only makes the call fail.
#include <cstddef>
#include <string_view>

#include "platform/NativePath.h"

namespace platform {

// An open socket, closed with the object.
class SocketDescriptor {
public:
    SocketDescriptor() = default;
    explicit SocketDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~SocketDescriptor() { reset(); }
    SocketDescriptor(SocketDescriptor&& other) noexcept : descriptor_(other.release()) {}
    SocketDescriptor& operator=(SocketDescriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    SocketDescriptor(const SocketDescriptor&) = delete;
    SocketDescriptor& operator=(const SocketDescriptor&) = delete;

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }
    int release() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }
    void reset(int descriptor = -1);

private:
    int descriptor_ = -1;
};

// Whether `path` can name a local socket: not empty, no NUL, and short enough for the address.
bool fitsLocalSocketAddress(const NativePath& path);

// A socket listening at `path`, whose file only its owner may open: the access is set on the
// socket before it is bound, so there is no moment in which another user could connect.
// Invalid when the path cannot name a socket, something is already there, or binding or
// listening fails.
SocketDescriptor listenLocalStream(const NativePath& path);

// The next connection waiting on a listening socket; invalid when none is waiting. `failed`
// says that accepting failed for another reason (no descriptor left, say), which waiting does
// not mend: the caller stops listening on that socket.
SocketDescriptor acceptLocalStream(int listener, bool& failed);

// Connects to the socket listening at `path`, waiting at most `timeoutMs` while its queue of
// waiting connections is full. Invalid when nobody listens there (no file, a stale file, a
// path that cannot name a socket) or the time ran out.
SocketDescriptor connectLocalStream(const NativePath& path, int timeoutMs);

// Sends all of `bytes`, waiting at most `timeoutMs` in all while the peer's buffer is full.
// False when the peer has closed, on an error, or when the time ran out.
bool sendAll(int socket, std::string_view bytes, int timeoutMs);

// Receives up to `size` bytes, waiting at most `timeoutMs` for the first: their count, 0 when
// the peer has closed, -1 on an error or when the time ran out.
ptrdiff_t receiveSome(int socket, char* buffer, size_t size, int timeoutMs);

// What a call that does not wait found.
enum class ReceiveStatus { Data, NothingYet, Closed };
struct Received {
    ReceiveStatus status = ReceiveStatus::NothingYet;
    size_t count = 0;
};
// Receives up to `size` bytes of what is there, without waiting. An error counts as closed.
Received receiveAvailable(int socket, char* buffer, size_t size);

// Sends what the socket takes now, without waiting; true when it took all of `bytes`.
bool sendWithoutWaiting(int socket, std::string_view bytes);

} // namespace platform
