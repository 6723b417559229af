#pragma once
// The network module, libkorva_network.so: every use of Qt's network library by the program, so
// that the program loads that library (and the TLS, proxy and Kerberos libraries it brings) only
// when it first talks to a server. It makes the TLS transport of the element-server client
// (sync/qt/SslTransport.h) and the HTTPS page and file sources of the update code
// (update/qt/HttpsPages.h); those classes load the module on their first use and forward to
// what it makes. Module and program are built together, so the table hands over C++ objects.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "update/qt/HttpsPages.h"

namespace korva {

class Transport;

// What an HTTPS source of the module is made with.
struct HttpsOptions {
    UpdateNetworkSettings settings;
    // The reason given for a request the server leaves unanswered (noAnswerText).
    std::string noAnswer;
    // Asked while a request runs; true drops it.
    std::function<bool()> cancelled;
};

// The module's table (see platform/LoadableModule.h).
struct NetworkApi {
    static constexpr uint32_t kVersion = 1;
    // A TLS transport trusting the system's store and, when named, the certificates of `caFile`.
    std::unique_ptr<Transport> (*tlsTransport)(const std::string& caFile);
    // An HTTPS source of update pages (only https addresses are handed to it).
    std::unique_ptr<PageSource> (*pageSource)(const HttpsOptions& options);
    // An HTTPS source of whole files (only https addresses are handed to it).
    std::unique_ptr<FileSource> (*fileSource)(const HttpsOptions& options);
};

} // namespace korva
