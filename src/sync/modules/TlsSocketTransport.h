#pragma once
// The network module's TLS transport (update/modules/NetworkModule.h): a QSslSocket in TLS
// client mode, TLS 1.2 or later, the server's certificate verified against the system's trust
// store (and the CA file of the connection options, when one is named) together with the host
// name. Verification errors are never ignored: a server that cannot be verified is not talked
// to.
//
// Reads and writes block (the client runs in the user-interface thread and waits for each
// reply, as the protocol asks), each waiting at most the read time-out.
#include <memory>
#include <string>

#include "sync/Transport.h"

namespace korva {

std::unique_ptr<Transport> makeTlsSocketTransport(const std::string& caFile);

} // namespace korva
