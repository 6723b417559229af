#pragma once
// The network module's HTTPS sources of the update code (update/modules/NetworkModule.h), over
// Qt Network. The server's certificate is always verified, against the system's trust store or
// the CA file the settings name; a certificate failure is never ignored. Redirects are followed
// only to https. Only the module and its tests include this header.
#include <QNetworkRequest>
#include <QString>
#include <memory>

#include "update/modules/NetworkModule.h"

namespace korva {

// The request for `address` with the update transport's settings (TLS 1.2 or later, peer
// verified, https-only redirects).
QNetworkRequest UpdateRequest(const QString& address, const UpdateNetworkSettings& settings);

std::unique_ptr<PageSource> makeHttpsPageSource(const HttpsOptions& options);
std::unique_ptr<FileSource> makeHttpsFileSource(const HttpsOptions& options);

} // namespace korva
