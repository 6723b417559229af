#pragma once
// The byte connection under the element-server client: one TLS connection to the server, opened
// only once the server's certificate has been verified. The client reads exactly the bytes a
// frame announces and never more, because the element file that follows a reply travels on the
// same connection. The program's transport is a TLS socket (sync/qt/SslTransport.h); the tests
// use an in-memory one.
#include <cstddef>
#include <cstdint>
#include <string>

namespace korva {

enum class TransportStatus {
    Ok,
    TlsUnavailable, // the TLS library could not be loaded
    NotVerified,    // the server's certificate (or its name) could not be verified
    Failed,         // no connection: wrong address or port, refused, unreachable
    TimedOut,       // nothing arrived (or nothing could be written) within the time-out
    Closed,         // the connection is closed or was closed by the server
};

class Transport {
public:
    virtual ~Transport() = default;

    // Opens the connection to host:port (IPv6 or IPv4) and completes the TLS handshake with a
    // verified server. Anything but Ok leaves the transport closed; lastError() says why.
    virtual TransportStatus open(const std::string& host, uint16_t port, bool ipv6) = 0;
    virtual bool isOpen() const = 0;
    // Writes all `size` bytes; false when they could not be written (the connection then counts
    // as broken).
    virtual bool write(const char* data, size_t size) = 0;
    // Reads exactly `size` bytes, waiting at most the read time-out for each piece; false when
    // they did not all arrive.
    virtual bool read(char* data, size_t size) = 0;
    virtual void close() = 0;
    // Why the last open, read or write failed (the verification error for NotVerified).
    virtual std::string lastError() const = 0;
    // The read time-out in milliseconds.
    virtual void setReadTimeout(int32_t milliseconds) = 0;
};

} // namespace korva
