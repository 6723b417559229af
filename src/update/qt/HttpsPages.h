#pragma once
// The update pages and files over HTTPS. The server's certificate is always verified, against
// the system's trust store or the CA file the settings name; a certificate failure is never
// ignored. Plain-http addresses are refused, and redirects are followed only to https.
//
// The transfers themselves live in the network module (platform/NetworkApi.h), loaded
// at a source's first request. When the module cannot be loaded, the request fails with the
// message for it.
#include "update/ChunkDownload.h"
#include "update/FileSource.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class HttpsPages;
class HttpsFiles;
} // namespace platform

namespace korva {

struct UpdateNetworkSettings {
    QString caFile; // PEM file of the certificates to trust; empty: the system's
    // A request whose answer (its status line and headers) has not come this long after it was
    // sent fails, and so does a transfer that brings no byte for this long.
    int32_t timeoutMs = 30000;
};

// Why a request failed that the server left unanswered: "the server did not answer in N
// seconds".
std::string noAnswerText(int32_t timeoutMs);

// The settings under the schedule's key: "caFile" (text) and "timeoutSeconds" (number).
UpdateNetworkSettings readUpdateNetworkSettings(const platform::NativePath& programPath);

// The text of a refused plain-http address.
std::string plainHttpRefusal(const std::string& address);

class HttpsPageSource : public PageSource {
public:
    explicit HttpsPageSource(UpdateNetworkSettings settings);
    ~HttpsPageSource() override;

    Page load(const std::string& address) override;

    // Asked while a page loads; true aborts it.
    std::function<bool()> cancelled;

    // The most bytes one page may have.
    static constexpr int64_t kMaxPageBytes = 64 << 20;

private:
    UpdateNetworkSettings settings_;
    std::unique_ptr<platform::HttpsPages> pages_; // made by the module at the first load
};

// Whole files by HEAD and ranged GET over the same verified HTTPS, with the client headers the
// reader's transport sends.
class HttpsFileSource : public FileSource {
public:
    explicit HttpsFileSource(UpdateNetworkSettings settings);
    ~HttpsFileSource() override;

    Reply head(const std::string& address, int64_t from) override;
    Reply get(const std::string& address, int64_t from, std::string& body,
              const std::function<bool(int64_t received)>& progress, int64_t limit) override;

    // Asked while a request runs (HEAD included); true drops it.
    std::function<bool()> cancelled;

private:
    // The module's source, made at the first request; null with `failure` set when the module
    // cannot be loaded.
    platform::HttpsFiles* files(std::string& failure);

    UpdateNetworkSettings settings_;
    std::unique_ptr<platform::HttpsFiles> files_;
};

} // namespace korva
