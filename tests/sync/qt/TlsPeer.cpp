/*
 * Puts a PeerServer behind a real TLS listener on a loopback port, served by a thread of its own.
 * startListening() starts that thread and waits until run() has published the port, after which
 * run() stays in its event loop. Each connection gets its own PeerSession: received bytes are fed
 * to it and its replies are written back, subject to the faults set in the shared server. Those
 * faults are read under server_.mutex because tests change them from another thread.
 */
#include "TlsPeer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <utility>

namespace peer {

TlsPeer::TlsPeer(PeerServer& server, QString certificate, QString key, bool ipv6)
    : server_(server), certificate_(std::move(certificate)), key_(std::move(key)), ipv6_(ipv6) {}

// quit() ends the event loop, and wait() keeps the members alive until run() has stopped using
// them.
TlsPeer::~TlsPeer() {
    quit();
    wait();
}

uint16_t TlsPeer::startListening() {
    // A negative port_ means run() has not decided yet. Each path through run() must store a port,
    // or 0 on failure, or this loop would never end.
    start();
    while (port_.load() < 0) QThread::msleep(5);
    return static_cast<uint16_t>(port_.load());
}

void TlsPeer::run() {
    QSslServer listener;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    QFile certFile(certificate_);
    QFile keyFile(key_);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        port_ = 0;
        return;
    }
    config.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
    config.setPrivateKey(QSslKey(&keyFile, QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(
        QSslSocket::VerifyNone); // the server does not ask for a client certificate
    listener.setSslConfiguration(config);
    QObject::connect(&listener, &QSslServer::pendingConnectionAvailable, &listener, [&] {
        while (QTcpSocket* raw = listener.nextPendingConnection()) {
            auto* socket = static_cast<QSslSocket*>(raw);
            // The handlers below hold copies of this shared pointer, so the session lives on after
            // this loop until the socket and its connections are deleted.
            auto session = std::make_shared<PeerSession>(server_);
            // The server hands over a connection once its handshake is done.
            if (socket->isEncrypted()) {
                socket->write(QByteArray::fromStdString(session->start()));
            } else {
                QObject::connect(socket, &QSslSocket::encrypted, socket, [socket, session] {
                    socket->write(QByteArray::fromStdString(session->start()));
                });
            }
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, session] {
                const QByteArray bytes = socket->readAll();
                const std::string reply =
                    session->feed(std::string_view(bytes.data(), size_t(bytes.size())));
                int delay = 0;
                int emptyEvery = 0;
                {
                    std::lock_guard lock(server_.mutex);
                    delay = server_.faults.delayMs;
                    // Reading the value also clears it, so this fault hits one request only, while
                    // delayMs stays in force until a test changes it.
                    emptyEvery = std::exchange(server_.faults.emptyFramesEveryMs, 0);
                }
                if (emptyEvery > 0) {
                    auto* pace = new QTimer(socket);
                    QObject::connect(pace, &QTimer::timeout, socket,
                                     [socket] { socket->write(QByteArray(4, '\0')); });
                    pace->start(emptyEvery);
                    return;
                }
                // Sleeping blocks the whole thread, so other connections of this peer wait too.
                if (delay > 0) QThread::msleep(static_cast<unsigned long>(delay));
                if (!reply.empty()) socket->write(QByteArray::fromStdString(reply));
                if (session->closed()) {
                    socket->flush();
                    socket->disconnectFromHost();
                }
            });
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Port 0 lets the system pick a free port, so peers can run side by side.
    const bool listening = listener.listen(ipv6_ ? QHostAddress(QHostAddress::LocalHostIPv6)
                                                 : QHostAddress(QHostAddress::LocalHost),
                                           0);
    port_ = listening ? listener.serverPort() : 0;
    if (!listening) return;
    exec();
}

QString testCertificates() {
    // A static local is initialised once, so the script runs only on the first call in a process.
    static const QString folder = [] {
        const QString dir = QDir::tempPath() + "/korva-test-certs";
        QProcess::execute("bash", {QStringLiteral(KORVA_TEST_CERT_SCRIPT), dir});
        return dir;
    }();
    return folder;
}

} // namespace peer
