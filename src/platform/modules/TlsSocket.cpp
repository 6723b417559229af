/*
 * Gives blocking open, read and write calls over a QSslSocket. open leaves a socket behind only
 * when the handshake succeeded; on other paths it resets it and leaves the reason in error_. read
 * and write return true only when the full size was transferred, and a failure in the middle does
 * not say how far they got, so the caller should then close the stream and open it anew.
 */
#include "platform/modules/TlsSocket.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>

namespace platform {

namespace {

class TlsSocket : public TlsStream {
public:
    explicit TlsSocket(std::string caFile) : caFile_(std::move(caFile)) {}
    ~TlsSocket() override { close(); }

    TlsStream::Status open(const std::string& host, uint16_t port, bool ipv6) override;
    bool isOpen() const override;
    bool write(const char* data, size_t size) override;
    bool read(char* data, size_t size) override;
    void close() override;
    std::string lastError() const override { return error_; }
    void setReadTimeout(int32_t milliseconds) override { timeoutMs_ = milliseconds; }

private:
    std::string caFile_;
    std::unique_ptr<QSslSocket> socket_;
    std::string error_;
    // Limits each single wait, not a whole call: a read that keeps receiving a few bytes can last
    // longer than this.
    int32_t timeoutMs_ = 12000;
};

TlsStream::Status TlsSocket::open(const std::string& host, uint16_t port, bool ipv6) {
    // Lets one object be opened repeatedly; an earlier connection ends first.
    close();
    error_.clear();
    if (!QSslSocket::supportsSsl()) {
        error_ = "no TLS library";
        return TlsStream::Status::TlsUnavailable;
    }
    socket_ = std::make_unique<QSslSocket>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!caFile_.empty()) {
        const auto extra = QSslCertificate::fromPath(QString::fromStdString(caFile_), QSsl::Pem);
        // A named file without certificates stops the open here, rather than going on with the
        // system's certificates alone and failing later with a less clear reason.
        if (extra.isEmpty()) {
            error_ = "the CA file \"" + caFile_ + "\" holds no certificate";
            socket_.reset();
            return TlsStream::Status::NotVerified;
        }
        // Added to the default authorities, so servers that the system already trusts still pass.
        auto certificates = config.caCertificates();
        certificates.append(extra);
        config.setCaCertificates(certificates);
    }
    socket_->setSslConfiguration(config);
    socket_->connectToHostEncrypted(QString::fromStdString(host), port, QIODevice::ReadWrite,
                                    ipv6 ? QAbstractSocket::IPv6Protocol
                                         : QAbstractSocket::IPv4Protocol);
    if (socket_->waitForEncrypted(timeoutMs_)) return TlsStream::Status::Ok;

    const auto errors = socket_->sslHandshakeErrors();
    TlsStream::Status status = TlsStream::Status::Failed;
    // Certificate errors are looked at first because they give the exact reasons, several of which
    // can apply at once. They are joined, as in "reason one; reason two".
    if (!errors.isEmpty()) {
        QStringList reasons;
        for (const QSslError& e : errors) reasons << e.errorString();
        error_ = reasons.join("; ").toStdString();
        status = TlsStream::Status::NotVerified;
    } else if (socket_->error() == QAbstractSocket::SocketTimeoutError) {
        error_ = "timed out";
        status = TlsStream::Status::TimedOut;
    } else if (socket_->error() == QAbstractSocket::SslHandshakeFailedError) {
        error_ = socket_->errorString().toStdString();
        status = TlsStream::Status::NotVerified;
    } else {
        error_ = socket_->errorString().toStdString();
    }
    socket_->abort();
    socket_.reset();
    return status;
}

bool TlsSocket::isOpen() const {
    return socket_ && socket_->isEncrypted() && socket_->state() == QAbstractSocket::ConnectedState;
}

bool TlsSocket::write(const char* data, size_t size) {
    if (!isOpen()) return false;
    size_t done = 0;
    while (done < size) {
        const qint64 n = socket_->write(data + done, static_cast<qint64>(size - done));
        if (n < 0) {
            error_ = socket_->errorString().toStdString();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // write() above only fills the socket's buffers. Both have to drain: bytesToWrite counts data
    // not yet encrypted, encryptedBytesToWrite data encrypted but not yet sent.
    while (socket_->encryptedBytesToWrite() > 0 || socket_->bytesToWrite() > 0) {
        if (!socket_->waitForBytesWritten(timeoutMs_)) {
            error_ = socket_->errorString().toStdString();
            return false;
        }
    }
    return true;
}

bool TlsSocket::read(char* data, size_t size) {
    // Does not ask for isOpen(): bytes that arrived before the server closed the connection can
    // still be read. The state matters only once the buffer is empty.
    if (!socket_) return false;
    size_t done = 0;
    while (done < size) {
        if (socket_->bytesAvailable() == 0) {
            if (socket_->state() != QAbstractSocket::ConnectedState ||
                !socket_->waitForReadyRead(timeoutMs_)) {
                error_ = socket_->errorString().toStdString();
                return false;
            }
            // Goes round again to look at bytesAvailable, as new data may have come during the
            // wait.
            continue;
        }
        // Exactly what is asked for: the bytes after a reply belong to the next read.
        const qint64 n = socket_->read(data + done, static_cast<qint64>(size - done));
        if (n < 0) {
            error_ = socket_->errorString().toStdString();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void TlsSocket::close() {
    if (!socket_) return;
    socket_->disconnectFromHost();
    // Gives the closing exchange at most 200 ms, so a silent server cannot hold up close() or the
    // destructor for long.
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->waitForDisconnected(200);
    socket_.reset();
}

} // namespace

std::unique_ptr<TlsStream> makeTlsStream(const std::string& caFile) {
    return std::make_unique<TlsSocket>(caFile);
}

} // namespace platform
