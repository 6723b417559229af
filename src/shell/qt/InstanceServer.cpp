#include "shell/qt/InstanceServer.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>
#include <iterator>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/qt/QtText.h"
#include "shell/HandOver.h"
#include "shell/SingleInstance.h"

namespace korva {

namespace {

QString nativeName(const std::string& path) {
    return platform::displayPath(platform::NativePath(path));
}

bool modalWindowOpen() {
    return QApplication::activeModalWidget() != nullptr;
}

} // namespace

struct TSingleInstanceServer::Connection {
    HandOverDecoder decoder;
};

TSingleInstanceServer::TSingleInstanceServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), blocked_(modalWindowOpen) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstanceServer::acceptConnections);
    deliveryTimer_.setSingleShot(true);
    connect(&deliveryTimer_, &QTimer::timeout, this, &TSingleInstanceServer::deliverNext);
    watchTimer_.setInterval(kWatchIntervalMs);
    connect(&watchTimer_, &QTimer::timeout, this, &TSingleInstanceServer::watch);
}

TSingleInstanceServer::~TSingleInstanceServer() {
    // The sockets are children of the server and go with it; their bookkeeping first.
    for (auto& [socket, connection] : connections_) socket->disconnect(this);
    connections_.clear();
}

bool TSingleInstanceServer::listen(const std::string& socketPath) {
    if (socketPath.empty()) return false;
    socketPath_ = socketPath;
    watchTimer_.start();
    const QString name = nativeName(socketPath);
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

bool TSingleInstanceServer::isListening() const {
    return server_->isListening();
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

void TSingleInstanceServer::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (connections_.size() >= kMaxConnections ||
            !peerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
            refuse(socket);
            continue;
        }
        connections_.emplace(socket, std::make_unique<Connection>());
        // The socket's read buffer holds no more than one whole message.
        socket->setReadBufferSize(static_cast<qint64>(kHandOverHeaderSize + kMaxHandOverDataSize));
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, [this, socket] {
            if (connections_.count(socket) != 0) refuse(socket);
        });
        idle->start(idleTimeoutMs_);
        // A socket that goes away, however, takes its buffered bytes with it.
        connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable() > 0) readFrom(socket);
    }
}

void TSingleInstanceServer::readFrom(QLocalSocket* socket) {
    auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    HandOverDecoder& decoder = found->second->decoder;
    const size_t others = bufferedBytes() - decoder.bufferedSize();
    const QByteArray bytes = socket->readAll();
    const HandOverDecoder::State state =
        decoder.Feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (state == HandOverDecoder::State::NeedMore &&
        others + decoder.bufferedSize() > kMaxBufferedBytes) {
        refuse(socket);
        return;
    }
    switch (state) {
    case HandOverDecoder::State::NeedMore:
        return;
    case HandOverDecoder::State::Invalid:
        refuse(socket);
        return;
    case HandOverDecoder::State::Complete: {
        const std::string text = decoder.text();
        forget(socket);
        enqueue(socket, text);
        return;
    }
    }
}

void TSingleInstanceServer::refuse(QLocalSocket* socket) {
    ++refused_;
    forget(socket);
    socket->abort();
    socket->deleteLater();
}

void TSingleInstanceServer::forget(QLocalSocket* socket) {
    connections_.erase(socket);
}

void TSingleInstanceServer::enqueue(QLocalSocket* socket, const std::string& text) {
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
    // The sender learns at once whether its command line was taken, and ends.
    const char answer = queued ? kHandOverQueued : kHandOverDropped;
    socket->write(&answer, 1);
    socket->flush();
    socket->disconnectFromServer();
    // A sender that never takes its answer is not waited for long.
    QTimer::singleShot(idleTimeoutMs_, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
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
    // The server closes itself when accepting fails (no file descriptor left, for one), and
    // somebody may remove the socket file: either way later starts could no longer reach it.
    const bool fileThere =
        platform::fileSystem().info(platform::NativePath(socketPath_), false).exists();
    if (server_->isListening() && fileThere) return;
    server_->close();
    const QString name = nativeName(socketPath_);
    QLocalServer::removeServer(name);
    if (server_->listen(name)) {
        std::fprintf(stderr, "KORVA: listening again for later starts.\n");
    }
}

HandOverOutcome HandOverToFirstInstance(const std::string& socketPath, const std::string& text,
                                        int timeoutMs) {
    if (socketPath.empty()) return HandOverOutcome::NoServer;
    QLocalSocket socket;
    socket.connectToServer(nativeName(socketPath));
    if (!socket.waitForConnected(timeoutMs)) return HandOverOutcome::NoServer;
    if (!peerIsSameUser(static_cast<int>(socket.socketDescriptor()))) {
        socket.abort();
        return HandOverOutcome::NoServer;
    }
    const std::string message = encodeHandOverMessage(text);
    socket.write(message.data(), static_cast<qint64>(message.size()));
    if (!socket.waitForBytesWritten(timeoutMs)) return HandOverOutcome::NoAnswer;
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(timeoutMs)) return HandOverOutcome::NoAnswer;
    }
    char answer = 0;
    socket.read(&answer, 1);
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
