#pragma once
// The update server of the tests: HTTPS on the loopback address (QSslServer), serving the files
// of a folder by GET and HEAD, with byte ranges ("Range: bytes=N-"). A hook lets a test answer
// a request its own way (a broken page, a dropped connection, a redirect).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace updatetest {

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool drop = false; // close the connection without an answer
    // Misbehaving servers: answer only after this many milliseconds (-1: never); after the
    // status line send this many bytes of header lines and never end the headers; send the
    // headers and this many bytes of the body, then nothing more (-1: the whole body).
    int delayMs = 0;
    qint64 headerFloodBytes = 0;
    qint64 stallAfterBytes = -1;
};

class UpdateTestServer : public QObject {
public:
    // certificate and key: PEM files of the server's identity.
    UpdateTestServer(QString root, QString certificate, QString key);
    // Listens on 127.0.0.1; the port, 0 when it could not.
    uint16_t listen(uint16_t port = 0);

    // Answers a request instead of the folder when it gives a response.
    std::function<std::optional<HttpResponse>(const HttpRequest&)> hook;
    // "GET /k/dirlist.html", one line per request.
    QStringList log;

    // The answer the folder gives.
    HttpResponse serveFile(const HttpRequest& request) const;

private:
    void answer(QSslSocket* socket, const HttpRequest& request);
    void send(QSslSocket* socket, const HttpRequest& request, const HttpResponse& response);

    QString root_;
    QSslServer server_;
};

// Folder of the certificates made for this run by the tests' certificate script.
QString testCertificates();

} // namespace updatetest
