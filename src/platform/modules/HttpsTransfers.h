#pragma once
// The network module's HTTPS sources (platform/NetworkApi.h), over Qt Network. The server's
// certificate is always verified, against the system's trust store or the CA file the options
// name; a certificate failure is never ignored. Redirects are followed only to https. Only the
// module includes this header.
#include <memory>

#include "platform/NetworkApi.h"

namespace platform {

std::unique_ptr<HttpsPages> makeHttpsPages(const HttpsOptions& options);
std::unique_ptr<HttpsFiles> makeHttpsFiles(const HttpsOptions& options);

} // namespace platform
