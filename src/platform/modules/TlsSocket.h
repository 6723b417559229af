#pragma once
// The network module's TLS stream (platform/NetworkApi.h): a QSslSocket in TLS client mode,
// TLS 1.2 or later, the server's certificate verified against the system's trust store (and
// the CA file, when one is named) together with the host name. Verification errors are never
// ignored: a server that cannot be verified is not talked to. Only the module includes this.
#include <memory>
#include <string>

#include "platform/NetworkApi.h"

namespace platform {

std::unique_ptr<TlsStream> makeTlsStream(const std::string& caFile);

} // namespace platform
