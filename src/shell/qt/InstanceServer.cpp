#include "shell/qt/InstanceServer.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <iterator>

#include "platform/FileSystem.h"
#include "platform/LocalSocket.h"
#include "platform/qt/LocalStreamListener.h"
#include "shell/HandOver.h"
#include "shell/SingleInstance.h"

namespace korva {

namespace {

bool modalWindowOpen() {
    return QApplication::activeModalWidget() != nullptr;
}

// Removes what a first instance that has gone left at the socket's place. The entry itself goes,
// a link included (never what it leads to); a folder stays, and listening then fails.
void removeStaleSocket(const platform::NativePath& path) {
    platform::FileSystem& files = platform::fileSystem();
    const platform::FileKind kind = files.info(path, false).kind;
    if (kind != platform::FileKind::Missing && kind != platform::FileKind::Directory) {
        files.remove(path);
    }
}

// Bytes taken from a connection at a time; the bound on buffered bytes is checked after each.
constexpr size_t kReadChunk = 64 * 1024;

} // namespace

struct TSingleInstanceServer::Connection {
    platform::SocketDescriptor socket;
    // Children of the server; they go with the connection, or with the server at the latest.
    QSocketNotifier* notifier = nullptr;
    QTimer* idle = nullptr;
    HandOverDecoder decoder;

    ~Connection() {
        // Possibly called from the notifier's or the timer's own signal: they go once it has
        // returned, and say nothing more until then.
        notifier->setEnabled(false);
        notifier->deleteLater();
        idle->stop();
        idle->deleteLater();
    }
};

TSingleInstanceServer::TSingleInstanceServer(QObject* parent)
    : QObject(parent), listener_(new platform::LocalStreamListener(this)),
      blocked_(modalWindowOpen) {
    listener_->setAcceptor(
        [this](platform::SocketDescriptor socket) { acceptConnection(std::move(socket)); });
    deliveryTimer_.setSingleShot(true);
    connect(&deliveryTimer_, &QTimer::timeout, this, &TSingleInstanceServer::deliverNext);
    watchTimer_.setInterval(kWatchIntervalMs);
    connect(&watchTimer_, &QTimer::timeout, this, &TSingleInstanceServer::watch);
}

TSingleInstanceServer::~TSingleInstanceServer() {
    connections_.clear();
}

bool TSingleInstanceServer::listen(const std::string& socketPath) {
    if (socketPath.empty()) return false;
    socketPath_ = socketPath;
    watchTimer_.start();
    if (listenAgain()) return true;
    std::fprintf(stderr,
                 "KORVA: later starts cannot reach this window (nothing can listen at %s); "
                 "they open windows of their own until it can.\n",
                 socketPath_.c_str());
    unreachableReported_ = true;
    return false;
}

bool TSingleInstanceServer::listenAgain() {
    const platform::NativePath path(socketPath_);
    listener_->close();
    socketFile_ = {};
    removeStaleSocket(path);
    if (!listener_->listen(path)) return false;
    // The socket file as bound: whatever is found at the path later and is not this file (a
    // file, a link or another socket put in its place) keeps later starts from reaching us.
    socketFile_ = platform::fileSystem().info(path, false);
    return true;
}

bool TSingleInstanceServer::socketFileIsOurs() const {
    const platform::FileInfo now =
        platform::fileSystem().info(platform::NativePath(socketPath_), false);
    return now.kind == platform::FileKind::Other && socketFile_.kind == platform::FileKind::Other &&
           now.device == socketFile_.device && now.inode == socketFile_.inode;
}

bool TSingleInstanceServer::isListening() const {
    return listener_->isListening();
}

void TSingleInstanceServer::setReceiver(std::function<void(const std::string&)> receiver) {
    batchReceiver_ = {};
    receiver_ = std::move(receiver);
    if (hasReceiver() && !queue_.empty()) deliveryTimer_.start(0);
}

void TSingleInstanceServer::setBatchReceiver(
    std::function<void(const std::vector<std::string>&)> receiver) {
    receiver_ = {};
    batchReceiver_ = std::move(receiver);
    if (hasReceiver() && !queue_.empty()) deliveryTimer_.start(0);
}

void TSingleInstanceServer::setDeliveryBlocked(std::function<bool()> blocked) {
    blocked_ = std::move(blocked);
}

size_t TSingleInstanceServer::bufferedBytes() const {
    size_t total = 0;
    for (const auto& [socket, connection] : connections_) {
        total += connection->decoder.bufferedSize();
    }
    return total;
}

void TSingleInstanceServer::acceptConnection(platform::SocketDescriptor socket) {
    if (connections_.size() >= kMaxConnections || !peerIsSameUser(socket.get())) {
        ++refused_;
        return; // closed as it goes
    }
    const int descriptor = socket.get();
    auto connection = std::make_unique<Connection>();
    connection->socket = std::move(socket);
    connection->notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(connection->notifier, &QSocketNotifier::activated, this,
            [this, descriptor] { readFrom(descriptor); });
    connection->idle = new QTimer(this);
    connection->idle->setSingleShot(true);
    connect(connection->idle, &QTimer::timeout, this, [this, descriptor] {
        if (connections_.count(descriptor) != 0) refuse(descriptor);
    });
    connection->idle->start(idleTimeoutMs_);
    connections_.emplace(descriptor, std::move(connection));
    // Bytes sent before the connection was taken wake the notifier as well.
}

void TSingleInstanceServer::readFrom(int socket) {
    char chunk[kReadChunk];
    for (;;) {
        auto found = connections_.find(socket);
        if (found == connections_.end()) return;
        HandOverDecoder& decoder = found->second->decoder;
        const platform::Received received = platform::receiveAvailable(socket, chunk, sizeof chunk);
        if (received.status == platform::ReceiveStatus::NothingYet) return;
        if (received.status == platform::ReceiveStatus::Closed) {
            // The sender went before completing its message.
            forget(socket);
            return;
        }
        const size_t others = bufferedBytes() - decoder.bufferedSize();
        const HandOverDecoder::State state = decoder.Feed(std::string_view(chunk, received.count));
        switch (state) {
        case HandOverDecoder::State::NeedMore:
            if (others + decoder.bufferedSize() > kMaxBufferedBytes) {
                refuse(socket);
                return;
            }
            continue;
        case HandOverDecoder::State::Invalid:
            refuse(socket);
            return;
        case HandOverDecoder::State::Complete: {
            const std::string text = decoder.text();
            enqueue(socket, text);
            return;
        }
        }
    }
}

void TSingleInstanceServer::refuse(int socket) {
    ++refused_;
    forget(socket);
}

void TSingleInstanceServer::forget(int socket) {
    connections_.erase(socket);
}

void TSingleInstanceServer::enqueue(int socket, const std::string& text) {
    const bool queued = queue_.size() < kMaxQueuedHandOvers;
    if (queued) {
        queue_.push_back(text);
        if (hasReceiver()) deliveryTimer_.start(0);
    } else {
        ++dropped_;
        if (!droppingReported_) {
            std::fprintf(stderr, "KORVA: too many command lines of later starts are waiting; "
                                 "further ones are dropped.\n");
            droppingReported_ = true;
        }
    }
    // The sender learns at once whether its command line was taken, and ends. The byte fits in
    // an empty socket buffer, and stays readable for the sender after the connection is closed;
    // a sender that has gone already is no matter.
    const char answer = queued ? kHandOverQueued : kHandOverDropped;
    platform::sendWithoutWaiting(socket, std::string_view(&answer, 1));
    forget(socket);
}

void TSingleInstanceServer::deliverNext() {
    if (delivering_ || !hasReceiver() || queue_.empty()) return;
    if (blocked_ && blocked_()) {
        // Looked at again shortly: a modal window gives no signal when it closes.
        deliveryTimer_.start(100);
        return;
    }
    delivering_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{delivering_};
    if (batchReceiver_) {
        const std::vector<std::string> texts(std::make_move_iterator(queue_.begin()),
                                             std::make_move_iterator(queue_.end()));
        queue_.clear();
        const auto receiver = batchReceiver_; // the receiver may replace itself
        receiver(texts);
    } else {
        const std::string text = std::move(queue_.front());
        queue_.pop_front();
        const auto receiver = receiver_;
        receiver(text);
    }
    if (queue_.empty()) {
        droppingReported_ = false;
    } else {
        deliveryTimer_.start(0);
    }
}

void TSingleInstanceServer::watch() {
    if (socketPath_.empty()) return;
    // The server stops listening when accepting fails (no file descriptor left, for one), and
    // somebody may remove the socket file or put something else in its place: either way later
    // starts could no longer reach it. What is there then is replaced (a link itself, never
    // what it leads to); a folder there stays, and listening waits until it has gone.
    if (listener_->isListening() && socketFileIsOurs()) return;
    if (listenAgain()) {
        std::fprintf(stderr, "KORVA: listening again for later starts.\n");
        unreachableReported_ = false;
    } else if (!unreachableReported_) {
        std::fprintf(stderr,
                     "KORVA: later starts cannot reach this window (nothing can listen at %s); "
                     "they open windows of their own until it can.\n",
                     socketPath_.c_str());
        unreachableReported_ = true;
    }
}

HandOverOutcome HandOverToFirstInstance(const std::string& socketPath, const std::string& text,
                                        int timeoutMs) {
    if (socketPath.empty()) return HandOverOutcome::NoServer;
    const platform::SocketDescriptor socket =
        platform::connectLocalStream(platform::NativePath(socketPath), timeoutMs);
    if (!socket.valid() || !peerIsSameUser(socket.get())) return HandOverOutcome::NoServer;
    const std::string message = encodeHandOverMessage(text);
    if (!platform::sendAll(socket.get(), message, timeoutMs)) return HandOverOutcome::NoAnswer;
    char answer = 0;
    if (platform::receiveSome(socket.get(), &answer, 1, timeoutMs) != 1)
        return HandOverOutcome::NoAnswer;
    return answer == kHandOverQueued ? HandOverOutcome::Queued : HandOverOutcome::Dropped;
}

HandOverOutcome runSecondInstance(const std::vector<std::string>& arguments,
                                  const std::string& socketPath) {
    const platform::NativePath folder = platform::fileSystem().currentFolder();
    const std::vector<std::string> names =
        folder.empty() ? arguments : absoluteHandOverArguments(arguments, folder.bytes());
    return HandOverToFirstInstance(socketPath, buildHandOverText(names));
}

std::optional<int> secondStartExitCode(HandOverOutcome outcome) {
    switch (outcome) {
    case HandOverOutcome::Queued:
        return 0;
    case HandOverOutcome::Dropped:
        std::fprintf(stderr, "KORVA: the running instance is busy and did not take this "
                             "command line; starting on its own.\n");
        return std::nullopt;
    case HandOverOutcome::NoAnswer:
        std::fprintf(stderr, "KORVA: the running instance did not answer; starting on its own.\n");
        return std::nullopt;
    case HandOverOutcome::NoServer:
        break;
    }
    std::fprintf(stderr, "KORVA: the running instance cannot be reached; starting on its own.\n");
    return std::nullopt;
}

std::string handOverFailureNotice(HandOverOutcome outcome) {
    switch (outcome) {
    case HandOverOutcome::Dropped:
        return "KORVA is already running but is too busy to take the files of this start.\r"
               "They open in this window instead.";
    case HandOverOutcome::NoAnswer:
        return "KORVA is already running but did not answer when asked to open the files of this "
               "start.\rThey open in this window instead.";
    case HandOverOutcome::Queued:
    case HandOverOutcome::NoServer:
        break;
    }
    return {};
}

} // namespace korva
