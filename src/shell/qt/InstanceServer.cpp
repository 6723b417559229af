#include "shell/qt/InstanceServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

#include <filesystem>
#include <system_error>

#include "platform/qt/QtText.h"
#include "shell/HandOver.h"
#include "shell/SingleInstance.h"

namespace korva {

namespace {

const char* const kDecoderProperty = "korvaHandOverDecoder";

QString NativeName(const std::string& path) {
    return platform::displayPath(platform::NativePath(path));
}

} // namespace

TSingleInstanceServer::TSingleInstanceServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstanceServer::acceptConnections);
}

TSingleInstanceServer::~TSingleInstanceServer() = default;

bool TSingleInstanceServer::listen(const std::string& socketPath) {
    if (socketPath.empty()) return false;
    const QString name = NativeName(socketPath);
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void TSingleInstanceServer::setReceiver(std::function<void(const std::string&)> receiver) {
    receiver_ = std::move(receiver);
    flushPending();
}

void TSingleInstanceServer::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
            ++refused_;
            socket->abort();
            continue;
        }
        auto* decoder = new HandOverDecoder;
        socket->setProperty(kDecoderProperty, QVariant::fromValue<void*>(decoder));
        connect(socket, &QObject::destroyed, this, [decoder] { delete decoder; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable() > 0) readFrom(socket);
    }
}

void TSingleInstanceServer::readFrom(QLocalSocket* socket) {
    auto* decoder =
        static_cast<HandOverDecoder*>(socket->property(kDecoderProperty).value<void*>());
    if (decoder == nullptr || decoder->state() != HandOverDecoder::State::NeedMore) return;
    const QByteArray bytes = socket->readAll();
    switch (decoder->Feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
    case HandOverDecoder::State::NeedMore:
        return;
    case HandOverDecoder::State::Invalid:
        ++refused_;
        socket->abort();
        return;
    case HandOverDecoder::State::Complete:
        deliver(socket, decoder->text());
        return;
    }
}

void TSingleInstanceServer::deliver(QLocalSocket* socket, const std::string& text) {
    pending_.push_back({socket, text});
    flushPending();
}

void TSingleInstanceServer::flushPending() {
    if (!receiver_) return;
    while (!pending_.empty()) {
        Pending next = std::move(pending_.front());
        pending_.erase(pending_.begin());
        receiver_(next.text);
        if (next.socket) {
            next.socket->write("\x01", 1);
            next.socket->flush();
            next.socket->disconnectFromServer();
        }
    }
}

bool HandOverToFirstInstance(const std::string& socketPath, const std::string& text,
                             int timeoutMs) {
    if (socketPath.empty()) return false;
    QLocalSocket socket;
    socket.connectToServer(NativeName(socketPath));
    if (!socket.waitForConnected(timeoutMs)) return false;
    if (!PeerIsSameUser(static_cast<int>(socket.socketDescriptor()))) {
        socket.abort();
        return false;
    }
    const std::string message = EncodeHandOverMessage(text);
    socket.write(message.data(), static_cast<qint64>(message.size()));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The answer comes once the first instance has handled the names.
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    }
    return true;
}

int RunSecondInstance(const std::vector<std::string>& arguments, const std::string& socketPath) {
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    const std::vector<std::string> names =
        error ? arguments : AbsoluteHandOverArguments(arguments, folder);
    HandOverToFirstInstance(socketPath, BuildHandOverText(names));
    return 0;
}

} // namespace korva
