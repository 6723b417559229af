#include "update/qt/HttpsPages.h"

#include "platform/Registry.h"
#include "update/UpdateSchedule.h"
#include "update/UpdateTexts.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace korva {

UpdateNetworkSettings ReadUpdateNetworkSettings(std::string_view programPath) {
    UpdateNetworkSettings s;
    auto& reg = platform::registry();
    const std::string key = UpdateScheduleKey(programPath);
    if (auto ca = reg.readString(platform::Hive::CurrentUser, key, "caFile"))
        s.caFile = QString::fromUtf8(ca->c_str());
    if (auto t = reg.readDword(platform::Hive::CurrentUser, key, "timeoutSeconds"); t && *t > 0)
        s.timeoutMs = static_cast<int32_t>(std::min<uint32_t>(*t, 3600) * 1000);
    return s;
}

std::string PlainHttpRefusal(const std::string& address) {
    return "Updates are fetched only over https; the address " + address + " is not used";
}

QNetworkRequest UpdateRequest(const QString& address, const UpdateNetworkSettings& settings) {
    QNetworkRequest request{QUrl(address)};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!settings.caFile.isEmpty())
        tls.setCaCertificates(QSslCertificate::fromPath(settings.caFile));
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(settings.timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, "KORVA update");
    return request;
}

HttpsPageSource::HttpsPageSource(UpdateNetworkSettings settings)
    : settings_(std::move(settings)), manager_(new QNetworkAccessManager) {}

HttpsPageSource::~HttpsPageSource() {
    delete manager_;
}

PageSource::Page HttpsPageSource::load(const std::string& address) {
    if (!IsHttpsAddress(address)) return {Page::Status::Failed, {}, PlainHttpRefusal(address)};
    QNetworkReply* reply =
        manager_->get(UpdateRequest(QString::fromUtf8(address.c_str()), settings_));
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
        if (received > kMaxPageBytes) {
            refusal = "The page is larger than any update page";
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, reply, [&] {
        if (cancelled && cancelled()) reply->abort();
    });
    poll.start(50);
    if (!reply->isFinished()) loop.exec();
    poll.stop();

    Page page;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!refusal.empty()) {
        page = {Page::Status::Failed, {}, refusal};
    } else if (error == QNetworkReply::NoError || (status >= 400 && status < 600)) {
        // An HTTP error page is a page: the run finds no chunk marks in it.
        const QByteArray body = reply->readAll();
        page = {Page::Status::Ok, std::string(body.constData(), size_t(body.size())), {}};
    } else if (error == QNetworkReply::ConnectionRefusedError ||
               error == QNetworkReply::HostNotFoundError) {
        page = {Page::Status::NoServer, {}, reply->errorString().toStdString()};
    } else if (error == QNetworkReply::SslHandshakeFailedError) {
        page = {Page::Status::Failed, {},
                "The update server's certificate was refused: " +
                    reply->errorString().toStdString()};
    } else {
        page = {Page::Status::Failed, {}, reply->errorString().toStdString()};
    }
    reply->deleteLater();
    return page;
}

} // namespace korva
