/*
 * Fetches pages and files over https with Qt Network behind plain blocking calls. Both sources
 * build their request with httpsRequest, start it and run a local event loop until the reply
 * finishes, while a 50 ms timer looks for a cancel and for silence. Whatever stops a transfer
 * early first notes its reason in a local variable or in the AnswerClock, then aborts the reply.
 * After the loop those notes are read before Qt's own error, since an abort looks the same to Qt
 * whatever caused it. The loop also delivers the thread's other events, so other code can run
 * before a call returns.
 */
#include "platform/modules/HttpsTransfers.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

namespace {

// The clock of one request: the answer must begin (status line and headers complete) within
// the timeout after the request was sent, and once it has, bytes must keep coming at least as
// often. A server that never answers, answers late or sends header lines without end is given
// up on with a clear reason, never with the reply's own "Operation canceled".
class AnswerClock {
public:
    // The handlers hold `this`, so the clock must live until the reply has sent its last signal.
    // Time counts from construction, which is why the callers make the clock right after starting
    // the request.
    AnswerClock(QNetworkReply* reply, int32_t timeoutMs) : reply_(reply), timeoutMs_(timeoutMs) {
        clock_.start();
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] { news(); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [this](qint64, qint64) { news(); });
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [this](qint64, qint64) { lastNews_ = clock_.elapsed(); });
    }
    // Called now and then: gives up on the request when its time is out.
    void check() {
        if (timedOut_ || reply_->isFinished()) return;
        // Both values are readings of clock_, so the difference is the length of the silence. With
        // a timeout of 5000 and the last news at 2000, a check at 7000 still waits and the first
        // one after it gives up.
        if (clock_.elapsed() - lastNews_ > timeoutMs_) {
            // Set before abort(), because that finishes the reply and afterwards only this flag
            // tells a timeout from another cancel.
            timedOut_ = true;
            reply_->abort();
        }
    }
    bool timedOut() const { return timedOut_; }

private:
    void news() {
        // Header lines alone are no answer: only a parsed status line counts, and after it
        // every byte of the body.
        if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            lastNews_ = clock_.elapsed();
    }

    QNetworkReply* reply_;
    int32_t timeoutMs_;
    QElapsedTimer clock_;
    qint64 lastNews_ = 0;
    bool timedOut_ = false;
};

class QtHttpsPages : public HttpsPages {
public:
    explicit QtHttpsPages(const HttpsOptions& options) : options_(options) {}
    HttpsPage load(const std::string& address) override;

private:
    // A copy, with the `cancelled` callable in it: whatever that callable refers to must stay
    // valid as long as this object is used.
    HttpsOptions options_;
    // Kept between calls so that Qt can reuse open connections. It is also the parent of the
    // replies it creates, and like other QObjects it belongs to the thread that made it.
    QNetworkAccessManager manager_;
};

class QtHttpsFiles : public HttpsFiles {
public:
    explicit QtHttpsFiles(const HttpsOptions& options) : options_(options) {}
    HttpsReply head(const std::string& address, int64_t from) override {
        // Without a body no read handler is connected and nothing is collected, so the limit of -1
        // (none) is never consulted.
        return send(true, address, from, nullptr, nullptr, -1);
    }
    HttpsReply get(const std::string& address, int64_t from, std::string& body,
                   const std::function<bool(int64_t)>& progress, int64_t limit) override {
        // Emptied even when `from` is above 0: the body, the progress count and the limit cover
        // this transfer's bytes, not those the caller already has.
        body.clear();
        return send(false, address, from, &body, &progress, limit);
    }

private:
    HttpsReply send(bool head, const std::string& address, int64_t from, std::string* body,
                    const std::function<bool(int64_t)>* progress, int64_t limit);

    HttpsOptions options_;
    QNetworkAccessManager manager_;
};

} // namespace

// The request for `address` with the options' TLS settings (TLS 1.2 or later, peer verified,
// https-only redirects).
static QNetworkRequest httpsRequest(const QString& address, const HttpsOptions& options) {
    QNetworkRequest request{QUrl(address)};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The file's certificates replace the default set here, so a server signed by a system
    // authority no longer passes unless the file lists that authority too. TlsSocket differs: it
    // adds them to the defaults.
    if (!options.caFile.empty())
        tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(options.caFile)));
    request.setSslConfiguration(tls);
    // Under this policy Qt holds each redirect until redirectAllowed is emitted, so whoever sends
    // the request must handle `redirected`, as load and send both do.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    // The transfer's timeout is kept by the sources themselves (AnswerClock), which can say why.
    request.setHeader(QNetworkRequest::UserAgentHeader, "KORVA update");
    return request;
}

// Loads a whole page into memory. The body stays inside the reply until the end and is copied out
// only for an Ok page, so a failed load returns no partial text.
HttpsPage QtHttpsPages::load(const std::string& address) {
    QNetworkReply* reply = manager_.get(httpsRequest(QString::fromUtf8(address.c_str()), options_));
    QEventLoop loop;
    std::string refusal;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& url) {
        if (url.scheme() == QLatin1String("https")) {
            emit reply->redirectAllowed();
        } else {
            refusal = "The server redirected to " + url.toString().toStdString() +
                      ", which is not an https address";
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        if (received > options_.maxPageBytes) {
            refusal = "The page is larger than any update page";
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    AnswerClock clock(reply, options_.timeoutMs);
    bool dropped = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, reply, [&] {
        if (reply->isFinished()) return;
        if (options_.cancelled && options_.cancelled()) {
            dropped = true;
            reply->abort();
            return;
        }
        clock.check();
    });
    poll.start(50);
    // If the reply has already finished, its quit() came before the loop started and no second one
    // follows, so exec() would never return.
    if (!reply->isFinished()) loop.exec();
    poll.stop();

    HttpsPage page;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The order matters: a refusal, a cancel and a timeout each end in abort(), and the later
    // branches would report them with Qt's general text for a cancelled operation.
    if (!refusal.empty()) {
        page = {HttpsPage::Status::Failed, {}, refusal};
    } else if (dropped) {
        page = {HttpsPage::Status::Failed, {}, "The transfer was cancelled"};
    } else if (clock.timedOut()) {
        page = {HttpsPage::Status::Failed, {}, options_.noAnswer};
    } else if (error == QNetworkReply::NoError || (status >= 400 && status < 600)) {
        // An HTTP error page is a page: the run finds no chunk marks in it.
        const QByteArray body = reply->readAll();
        // The body is taken by its size, so zero bytes inside it survive. A transfer that breaks
        // off after a 200 status does not come here: its error is set and 200 is outside 400 to
        // 599, so it fails below.
        page = {HttpsPage::Status::Ok, std::string(body.constData(), size_t(body.size())), {}};
    } else if (error == QNetworkReply::ConnectionRefusedError ||
               error == QNetworkReply::HostNotFoundError) {
        page = {HttpsPage::Status::NoServer, {}, reply->errorString().toStdString()};
    } else if (error == QNetworkReply::SslHandshakeFailedError) {
        page = {HttpsPage::Status::Failed,
                {},
                "The update server's certificate was refused: " +
                    reply->errorString().toStdString()};
    } else {
        page = {HttpsPage::Status::Failed, {}, reply->errorString().toStdString()};
    }
    reply->deleteLater();
    return page;
}

// Shared by head and get. Body bytes are appended whatever the status is, and they stay there
// after a failure, so the caller has to look at `ok` and `status` before using them.
HttpsReply QtHttpsFiles::send(bool head, const std::string& address, int64_t from,
                              std::string* body, const std::function<bool(int64_t)>* progress,
                              int64_t limit) {
    HttpsReply result;
    QNetworkRequest request = httpsRequest(QString::fromUtf8(address.c_str()), options_);
    // Replaces the user agent that httpsRequest set; page requests keep that one.
    request.setHeader(QNetworkRequest::UserAgentHeader, "Mozilla/3.0 (compatible; Indy Library)");
    request.setRawHeader("Accept", "text/html, */*");
    // Asks for the rest of a file: `from` = 500 sends "bytes=500-". At 0 the header is left out
    // and the request is for the whole file. A server may ignore the range, which is why
    // rangeStart and status are reported back.
    if (from > 0) request.setRawHeader("Range", "bytes=" + QByteArray::number(from) + "-");
    QNetworkReply* reply = head ? manager_.head(request) : manager_.get(request);
    QEventLoop loop;
    std::string refusal;
    bool dropped = false;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& url) {
        if (url.scheme() == QLatin1String("https")) {
            emit reply->redirectAllowed();
        } else {
            refusal = "The server redirected to " + url.toString().toStdString() +
                      ", which is not an https address";
            reply->abort();
        }
    });
    if (body) {
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
            // Once the transfer is given up, nothing more may be added to the body or reported as
            // progress.
            if (!refusal.empty() || dropped) return;
            const QByteArray piece = reply->readAll();
            // Checked before appending, so the body never exceeds the limit. With 900 bytes held
            // and a limit of 1000, a piece of 100 is taken and one of 101 is refused.
            if (limit >= 0 && int64_t(body->size()) + piece.size() > limit) {
                refusal = "The file is larger than its description lists";
                tooLarge = true;
                reply->abort();
                return;
            }
            body->append(piece.constData(), size_t(piece.size()));
            if (progress && *progress && !(*progress)(int64_t(body->size()))) {
                dropped = true;
                reply->abort();
            }
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Now and then without news, so the window's clock runs and Cancel is seen.
    AnswerClock clock(reply, options_.timeoutMs);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, reply, [&] {
        // Progress is called here with an unchanged count, so a caller can cancel while no bytes
        // arrive. Cancel is tested before the clock and so wins when both are due.
        if (dropped || !refusal.empty() || reply->isFinished()) return;
        if ((options_.cancelled && options_.cancelled()) ||
            (progress && *progress && !(*progress)(int64_t(body ? body->size() : 0)))) {
            dropped = true;
            reply->abort();
            return;
        }
        clock.check();
    });
    poll.start(50);
    if (!reply->isFinished()) loop.exec();
    poll.stop();

    const QNetworkReply::NetworkError error = reply->error();
    // Status and headers are filled in for failed transfers too. Without a status line the
    // attribute is invalid and toInt() gives 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray length = reply->rawHeader("Content-Length");
    bool numeric = false;
    const qint64 n = length.trimmed().toLongLong(&numeric);
    if (numeric && n >= 0) result.length = n;
    // "bytes a-b/total" or "bytes */total"
    const QByteArray range = reply->rawHeader("Content-Range");
    if (const qsizetype slash = range.lastIndexOf('/'); slash >= 0) {
        const qint64 total = range.mid(slash + 1).trimmed().toLongLong(&numeric);
        if (numeric && total >= 0) result.total = total;
        const QByteArray first = range.left(slash).trimmed();
        if (first.startsWith("bytes ")) {
            const qint64 from = first.mid(6).split('-').value(0).trimmed().toLongLong(&numeric);
            if (numeric && from >= 0) result.rangeStart = from;
        }
    }
    if (!refusal.empty()) {
        result.error = refusal;
        result.tooLarge = tooLarge;
    } else if (dropped) {
        result.error = "The transfer was cancelled";
    } else if (clock.timedOut()) {
        result.error = options_.noAnswer;
    } else if (error == QNetworkReply::SslHandshakeFailedError) {
        result.error =
            "The update server's certificate was refused: " + reply->errorString().toStdString();
    } else if (result.status > 0 && (error == QNetworkReply::NoError || result.status >= 300)) {
        // The server answered; an error status is the caller's to judge.
        result.ok = true;
        // On success this holds the server's reason phrase, such as "OK" or "Not Found", so a
        // filled `error` does not mean failure; `ok` decides.
        result.error =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    } else {
        result.error = reply->errorString().toStdString();
    }
    if (body && result.ok && !refusal.empty()) result.ok = false;
    if (body && result.ok) {
        // What arrived after the last readyRead.
        const QByteArray rest = reply->readAll();
        // The same limit as in the readyRead handler, for bytes that handler has not seen.
        // Progress is not called for them.
        if (limit >= 0 && int64_t(body->size()) + rest.size() > limit) {
            result.ok = false;
            result.error = "The file is larger than its description lists";
            result.tooLarge = true;
        } else {
            body->append(rest.constData(), size_t(rest.size()));
        }
    }
    // Deleted only when control is back in an event loop, after the last use of the reply above.
    reply->deleteLater();
    return result;
}

std::unique_ptr<HttpsPages> makeHttpsPages(const HttpsOptions& options) {
    return std::make_unique<QtHttpsPages>(options);
}

std::unique_ptr<HttpsFiles> makeHttpsFiles(const HttpsOptions& options) {
    return std::make_unique<QtHttpsFiles>(options);
}

} // namespace platform
