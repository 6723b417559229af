#pragma once
// The network module, libkorva_network.so: every use of Qt's network library by the program, so
// that the program loads that library (and the TLS, proxy and Kerberos libraries it brings) only
// when it first talks to a server. It makes a TLS stream (the element-server client's transport,
// sync/qt/SslTransport.h) and HTTPS sources of pages and of whole files (the update code,
// update/qt/HttpsPages.h); those classes load the module on their first use and forward to what
// it makes. The interfaces here are the module's own, below both users. Module and program are
// built together, so the table hands over C++ objects.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// One TLS client connection: TLS 1.2 or later, the server's certificate verified against the
// system's trust store (and a CA file, when one is named) together with the host name; a
// verification error is never ignored. Reads and writes block, each waiting at most the read
// time-out.
class TlsStream {
public:
    enum class Status {
        Ok,
        TlsUnavailable, // the TLS library could not be loaded
        NotVerified,    // the server's certificate (or its name) could not be verified
        Failed,         // no connection: wrong address or port, refused, unreachable
        TimedOut,       // nothing arrived (or nothing could be written) within the time-out
        Closed,         // the connection is closed or was closed by the server
    };
    virtual ~TlsStream() = default;
    // Anything but Ok leaves the stream closed; lastError() says why.
    virtual Status open(const std::string& host, uint16_t port, bool ipv6) = 0;
    virtual bool isOpen() const = 0;
    // Writes all `size` bytes; false when they could not be written.
    virtual bool write(const char* data, size_t size) = 0;
    // Reads exactly `size` bytes; false when they did not all arrive.
    virtual bool read(char* data, size_t size) = 0;
    virtual void close() = 0;
    virtual std::string lastError() const = 0;
    virtual void setReadTimeout(int32_t milliseconds) = 0;
};

// What an HTTPS source of the module is made with. The server's certificate is always verified
// against the system's trust store or `caFile`; redirects are followed only to https.
struct HttpsOptions {
    std::string caFile; // PEM file of the certificates to trust (UTF-8); empty: the system's
    // A request whose answer has not come this long after it was sent fails, and so does a
    // transfer that brings no byte for this long.
    int32_t timeoutMs = 30000;
    // The reason given for a request the server leaves unanswered.
    std::string noAnswer;
    // Asked while a request runs; true drops it.
    std::function<bool()> cancelled;
    // The most bytes one page may have.
    int64_t maxPageBytes = 64 << 20;
};

// One loaded page.
struct HttpsPage {
    enum class Status { Ok, NoServer, Failed } status = Status::Failed;
    std::string text;  // the page's text (also the server's own page for an HTTP error)
    std::string error; // why it failed
};

// The answer to a HEAD or a ranged GET.
struct HttpsReply {
    bool ok = false;         // the server answered (with any status)
    int32_t status = 0;      // its HTTP status
    int64_t length = -1;     // its Content-Length; -1 when it sent none
    int64_t total = -1;      // the whole file's size from its Content-Range; -1 when none
    int64_t rangeStart = -1; // the first byte its Content-Range says it holds; -1 when none
    std::string error;       // why the request failed, or the server's status text
    bool tooLarge = false;   // the body passed the limit (and was dropped)
};

class HttpsPages {
public:
    virtual ~HttpsPages() = default;
    virtual HttpsPage load(const std::string& address) = 0;
};

class HttpsFiles {
public:
    virtual ~HttpsFiles() = default;
    // HEAD of the address; with `from` above 0 for the bytes from `from` on.
    virtual HttpsReply head(const std::string& address, int64_t from) = 0;
    // GET from byte `from` on into `body`; `progress` gets the bytes received so far and drops
    // the connection when it answers false; a body longer than `limit` bytes is refused.
    virtual HttpsReply get(const std::string& address, int64_t from, std::string& body,
                           const std::function<bool(int64_t received)>& progress,
                           int64_t limit) = 0;
};

// The module's table (see platform/LoadableModule.h).
struct NetworkApi {
    static constexpr uint32_t kVersion = 2;
    // A TLS stream trusting the system's store and, when named, the certificates of `caFile`.
    std::unique_ptr<TlsStream> (*tlsStream)(const std::string& caFile);
    // An HTTPS source of pages (only https addresses are handed to it).
    std::unique_ptr<HttpsPages> (*pages)(const HttpsOptions& options);
    // An HTTPS source of whole files (only https addresses are handed to it).
    std::unique_ptr<HttpsFiles> (*files)(const HttpsOptions& options);
};

} // namespace platform
