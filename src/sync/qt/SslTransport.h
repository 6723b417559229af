#pragma once
// The program's connection to the element server: TLS 1.2 or later, the server's certificate
// verified against the system's trust store (and the CA file of the connection options, when
// one is named) together with the host name. Verification errors are never ignored: a server
// that cannot be verified is not talked to.
//
// The socket itself lives in the network module (platform/NetworkApi.h), loaded at the
// first open. When the module cannot be loaded, open answers TlsUnavailable and lastError()
// gives the message for it.
//
// Reads and writes block (the client runs in the user-interface thread and waits for each
// reply, as the protocol asks), each waiting at most the read time-out.
#include <memory>
#include <string>

#include "sync/Transport.h"

namespace platform {
class TlsStream;
} // namespace platform

namespace korva {

class SslTransport : public Transport {
public:
    explicit SslTransport(std::string caFile = {});
    ~SslTransport() override;

    TransportStatus open(const std::string& host, uint16_t port, bool ipv6) override;
    bool isOpen() const override;
    bool write(const char* data, size_t size) override;
    bool read(char* data, size_t size) override;
    void close() override;
    std::string lastError() const override;
    void setReadTimeout(int32_t milliseconds) override;

private:
    std::string caFile_;
    std::unique_ptr<platform::TlsStream> socket_; // made by the module at the first open
    std::string error_;                           // why the module could not be loaded
    int32_t timeoutMs_ = 12000;
};

} // namespace korva
