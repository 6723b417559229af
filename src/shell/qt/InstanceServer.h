#pragma once
// The local socket over which the first Korva4 instance receives the command line of later
// starts of the same family, and the sending side used by those starts.
//
// The socket lies in the user's private instance folder and only the user may connect to it;
// besides, each side checks that the process at the other end runs as the same user before it
// reads or sends anything.
//
// The receiver answers a complete message with one byte as soon as it has queued it, so the
// sender ends at once; the hand-overs are then handed to the receiver one at a time from the
// event loop, never while one is being handled nor while a modal window is open (a hand-over
// that asks a question would otherwise open box inside box). The server holds a bounded number
// of connections, buffers a bounded number of bytes, drops a connection that has not completed
// its message within a few seconds, and listens again when its socket is lost or its file is
// replaced by anything else. When later starts cannot reach it, it says so on standard error.
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"

namespace platform {
class LocalStreamListener;
class SocketDescriptor;
} // namespace platform

namespace korva {

class HandOverDecoder;

// The answer byte of a queued hand-over, and of one dropped because too many were waiting.
inline constexpr char kHandOverQueued = 1;
inline constexpr char kHandOverDropped = 0;

class TSingleInstanceServer : public QObject {
    Q_OBJECT
public:
    // Connections held at once; further ones are closed as they come.
    static constexpr size_t kMaxConnections = 8;
    // Bytes of incomplete messages held across all connections.
    static constexpr size_t kMaxBufferedBytes = 4u << 20;
    // Hand-overs waiting for delivery; further ones are dropped.
    static constexpr size_t kMaxQueuedHandOvers = 64;
    // How long a connection may take to complete its message.
    static constexpr int kIdleTimeoutMs = 5000;
    // How often the server checks that it still listens on its socket.
    static constexpr int kWatchIntervalMs = 1000;

    explicit TSingleInstanceServer(QObject* parent = nullptr);
    ~TSingleInstanceServer() override;

    // Listens on `socketPath`, first removing a socket file left there (the caller holds the
    // family's lock, so no live instance owns it). False when listening fails; the server then
    // keeps trying.
    bool listen(const std::string& socketPath);
    bool isListening() const;

    // Where received hand-over texts go. Texts that arrive while there is no receiver (the main
    // window is still being created) are kept and passed on, in order, once one is set.
    void setReceiver(std::function<void(const std::string& text)> receiver);
    // Where received hand-over texts go, gathered: each delivery passes every text waiting by
    // then, in order, so a burst of starts (kept waiting by a box the first one showed) is
    // handled as one. Replaces a receiver of single texts, and the other way round.
    void setBatchReceiver(std::function<void(const std::vector<std::string>& texts)> receiver);
    // When delivery has to wait; by default while a modal window is open.
    void setDeliveryBlocked(std::function<bool()> blocked);
    void setIdleTimeoutMs(int milliseconds) { idleTimeoutMs_ = milliseconds; }

    // Hand-overs refused: another user, a malformed or too large message, too many connections
    // or bytes, or a message not completed in time.
    int32_t refusedCount() const { return refused_; }
    // Hand-overs dropped because the queue was full.
    int32_t droppedCount() const { return dropped_; }
    size_t connectionCount() const { return connections_.size(); }
    size_t bufferedBytes() const;
    size_t queuedCount() const { return queue_.size(); }

private:
    struct Connection;

    // Connections are known by their socket descriptors.
    void acceptConnection(platform::SocketDescriptor socket);
    void readFrom(int socket);
    void refuse(int socket);
    void forget(int socket);
    void enqueue(int socket, const std::string& text);
    void deliverNext();
    void watch();
    bool listenAgain();
    // True when the file at the socket path is the socket this server bound.
    bool socketFileIsOurs() const;

    platform::LocalStreamListener* listener_;
    std::string socketPath_;
    platform::FileInfo socketFile_; // the socket file as bound
    bool unreachableReported_ = false;
    bool hasReceiver() const { return receiver_ || batchReceiver_; }
    std::function<void(const std::string&)> receiver_;
    std::function<void(const std::vector<std::string>&)> batchReceiver_;
    std::function<bool()> blocked_;
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    std::deque<std::string> queue_;
    QTimer deliveryTimer_;
    QTimer watchTimer_;
    bool delivering_ = false;
    bool droppingReported_ = false;
    int idleTimeoutMs_ = kIdleTimeoutMs;
    int32_t refused_ = 0;
    int32_t dropped_ = 0;
};

// What became of a hand-over: taken into the first instance's queue; dropped there (too many
// waiting); not answered by a first instance that was reached; or no first instance listening.
enum class HandOverOutcome { Queued, Dropped, NoAnswer, NoServer };

// Sends the hand-over text to the first instance listening on `socketPath` and waits for its
// answer (at most `timeoutMs` for each step).
HandOverOutcome HandOverToFirstInstance(const std::string& socketPath, const std::string& text,
                                        int timeoutMs = 10000);

// The second-instance path of the start-up: the arguments (native, without the program name)
// with relative names made absolute against the current folder, handed to the first instance
// of the family whose socket is `socketPath`.
HandOverOutcome runSecondInstance(const std::vector<std::string>& arguments,
                                  const std::string& socketPath);

// What a second start does after its hand-over: the exit code when it ends (0 once the first
// instance took the command line), nothing when it goes on with a window of its own, because
// no first instance listens or the one that does could not take the command line (busy, or
// kept from answering by connections that hold it). Says on standard error what went wrong.
std::optional<int> secondStartExitCode(HandOverOutcome outcome);

// What the window of a start that goes on on its own tells the user about the failed
// hand-over; empty when there is nothing to tell (handed over, or no first instance at all).
std::string handOverFailureNotice(HandOverOutcome outcome);

} // namespace korva
