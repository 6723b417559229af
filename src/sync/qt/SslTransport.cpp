/*
 * Passes each transport call on to a TLS stream that the network module makes at the first open.
 * Before that, reads and writes fail, closing does nothing and the time-out is only remembered.
 */
#include "sync/qt/SslTransport.h"

#include "platform/LoadableModule.h"
#include "platform/NetworkApi.h"

namespace korva {

namespace {

// Translates value by value, so the two enumerations need not share their order.
TransportStatus statusOf(platform::TlsStream::Status status) {
    switch (status) {
    case platform::TlsStream::Status::Ok:
        return TransportStatus::Ok;
    case platform::TlsStream::Status::TlsUnavailable:
        return TransportStatus::TlsUnavailable;
    case platform::TlsStream::Status::NotVerified:
        return TransportStatus::NotVerified;
    case platform::TlsStream::Status::Failed:
        return TransportStatus::Failed;
    case platform::TlsStream::Status::TimedOut:
        return TransportStatus::TimedOut;
    case platform::TlsStream::Status::Closed:
        return TransportStatus::Closed;
    }
    // Reached only by a value outside the enumeration; it counts as a failure.
    return TransportStatus::Failed;
}

} // namespace

SslTransport::SslTransport(std::string caFile) : caFile_(std::move(caFile)) {}

SslTransport::~SslTransport() = default;

TransportStatus SslTransport::open(const std::string& host, uint16_t port, bool ipv6) {
    // A failed load leaves the socket empty, so the next open tries the module again; once made,
    // the stream is reused.
    if (!socket_) {
        std::string error;
        const platform::NetworkApi* api =
            platform::loadModule<platform::NetworkApi>("network", error);
        if (!api) {
            error_ = platform::moduleFailureText("Connecting to the element server", error);
            return TransportStatus::TlsUnavailable;
        }
        socket_ = api->tlsStream(caFile_);
        // Hands over a time-out that was set before the stream existed.
        socket_->setReadTimeout(timeoutMs_);
    }
    error_.clear();
    return statusOf(socket_->open(host, port, ipv6));
}

bool SslTransport::isOpen() const {
    return socket_ && socket_->isOpen();
}

bool SslTransport::write(const char* data, size_t size) {
    return socket_ && socket_->write(data, size);
}

bool SslTransport::read(char* data, size_t size) {
    return socket_ && socket_->read(data, size);
}

void SslTransport::close() {
    if (socket_) socket_->close();
}

// Without a stream only the loading can have failed, so its message is the one to give.
std::string SslTransport::lastError() const {
    return socket_ ? socket_->lastError() : error_;
}

// Kept for a stream made later and applied at once to an existing one.
void SslTransport::setReadTimeout(int32_t milliseconds) {
    timeoutMs_ = milliseconds;
    if (socket_) socket_->setReadTimeout(milliseconds);
}

} // namespace korva
