/*
 * Accepts TLS connections on the loopback address and answers each HTTP request from a hook or
 * from a folder on disk. The constructor wires the sockets' signals, so data flows from readyRead
 * through header parsing into answer(), which picks the response, and on to send(), which writes
 * it. The response's own fields steer both steps, so a hook can have a connection dropped,
 * delayed, flooded or stalled without touching the socket. Everything runs from signals and
 * timers, so an event loop has to be running after listen().
 */
#include "UpdateTestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace updatetest {

UpdateTestServer::UpdateTestServer(QString root, QString certificate, QString key)
    : root_(std::move(root)) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    QFile certFile(certificate), keyFile(key);
    if (certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly)) {
        config.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
        // The key is read as an elliptic curve key, so the PEM file has to hold one of that kind.
        config.setPrivateKey(QSslKey(&keyFile, QSsl::Ec, QSsl::Pem));
    }
    // Clients are not asked for a certificate of their own.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(config);
    QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* raw = server_.nextPendingConnection()) {
            auto* socket = static_cast<QSslSocket*>(raw);
            // A request may arrive in several pieces, so each connection gathers its bytes here
            // until the blank line that ends the headers; the disconnected handler frees it.
            auto* buffer = new QByteArray;
            QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                HttpRequest request;
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.path = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                }
                // The request is cut out before answer() runs: a dropped response aborts the
                // socket, which emits disconnected at once and deletes the buffer, so it must not
                // be touched afterwards.
                buffer->remove(0, end + 4);
                answer(socket, request);
            });
            QObject::connect(socket, &QSslSocket::disconnected, socket, [socket, buffer] {
                delete buffer;
                socket->deleteLater();
            });
        }
    });
}

// With port 0 the system picks a free port, and the return value tells the caller which.
uint16_t UpdateTestServer::listen(uint16_t port) {
    return server_.listen(QHostAddress(QHostAddress::LocalHost), port) ? server_.serverPort() : 0;
}

HttpResponse UpdateTestServer::serveFile(const HttpRequest& request) const {
    const QString path = QString::fromUtf8(request.path).section('?', 0, 0);
    if (path.contains("..")) return {400, "<html>400 Bad Request</html>", {}, false};
    QFile file(root_ + QUrl::fromPercentEncoding(path.toUtf8()));
    if (!file.open(QIODevice::ReadOnly)) return {404, "<html>404 Not Found</html>", {}, false};
    QByteArray body = file.readAll();
    HttpResponse response;
    const QByteArray range = request.headers.value("range");
    if (range.startsWith("bytes=")) {
        const qint64 from = range.mid(6).split('-').value(0).toLongLong();
        const qint64 total = body.size();
        // A start at or past the end gets 416 with the real size; for an empty file that includes
        // "bytes=0-".
        if (from >= total)
            return {416, {}, {{"Content-Range", "bytes */" + QByteArray::number(total)}}, false};
        response.status = 206;
        // For a 100-byte file, "bytes=40-" gives "bytes 40-99/100" and the last 60 bytes.
        response.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + "-" +
                                                      QByteArray::number(total - 1) + "/" +
                                                      QByteArray::number(total)});
        body = body.mid(from);
    }
    response.body = body;
    return response;
}

void UpdateTestServer::answer(QSslSocket* socket, const HttpRequest& request) {
    // Logged before the hook is asked, so dropped and unanswered requests are listed too.
    log.append(QString::fromUtf8(request.method + " " + request.path));
    std::optional<HttpResponse> custom = hook ? hook(request) : std::nullopt;
    const HttpResponse response = custom ? *custom : serveFile(request);
    if (response.drop) {
        socket->abort();
        return;
    }
    if (response.delayMs < 0) return; // never answers; the client gives up
    if (response.delayMs > 0) {
        // The socket is the timer's context, so nothing is sent if it is destroyed first; request
        // and response are copied because the references end with this call.
        QTimer::singleShot(response.delayMs, socket,
                           [this, socket, request, response] { send(socket, request, response); });
        return;
    }
    send(socket, request, response);
}

void UpdateTestServer::send(QSslSocket* socket, const HttpRequest& request,
                            const HttpResponse& response) {
    QByteArray status = "HTTP/1.1 " + QByteArray::number(response.status) + " " +
                        (response.status < 300   ? "OK"
                         : response.status < 400 ? "Moved"
                                                 : "Error") +
                        "\r\n";
    if (response.headerFloodBytes > 0) {
        // Header lines without end, a piece at a time while the client reads them.
        socket->write(status);
        auto* left = new qint64(response.headerFloodBytes);
        auto* timer = new QTimer(socket);
        QObject::connect(socket, &QObject::destroyed, [left] { delete left; });
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, left] {
            if (*left <= 0) {
                timer->stop();
                return;
            }
            // Waits while over 1 MiB is unsent, so a slow reader does not make the queue grow
            // without bound.
            if (socket->bytesToWrite() > (1 << 20)) return;
            const QByteArray line = "X-Padding: " + QByteArray(1000, 'a') + "\r\n";
            QByteArray piece;
            // Whole lines of 1013 bytes are added, so a full piece is 259 lines, or 262367 bytes,
            // and the total may overshoot by part of a line.
            while (piece.size() < (256 << 10) && *left > 0) {
                piece += line;
                *left -= line.size();
            }
            socket->write(piece);
        });
        timer->start(5);
        return;
    }
    QByteArray head = status;
    // The full body size is announced even for HEAD and for a stalled body, so the client can tell
    // that bytes are still owed.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);
    if (request.method != "HEAD") {
        if (response.stallAfterBytes >= 0) {
            // Part of the body, then silence with the connection left open.
            socket->write(response.body.left(response.stallAfterBytes));
            socket->flush();
            return;
        }
        socket->write(response.body);
    }
    socket->flush();
    // Closes only after the queued bytes are written.
    socket->disconnectFromHost();
}

QString testCertificates() {
    // The static initialiser runs the script once per process, on the first call; later calls
    // return the same folder.
    static const QString folder = [] {
        const QString dir = QDir::tempPath() + "/korva-update-certs";
        QProcess::execute("bash", {QStringLiteral(KORVA_TEST_CERT_SCRIPT), dir});
        return dir;
    }();
    return folder;
}

} // namespace updatetest
