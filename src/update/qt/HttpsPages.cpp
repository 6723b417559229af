/*
 * Turns update requests into calls on the network module: registry settings become transfer
 * options, and the module's replies are copied into the types the update code uses. A page or file
 * source starts without a transport; its first request with an https address loads the module and
 * makes one, which later requests reuse. The settings are therefore fixed at that point, while the
 * cancel question is asked through a reference and may change afterwards. A refused address or a
 * module that does not load is reported in the reply's error text.
 */
#include "update/qt/HttpsPages.h"

#include "platform/LoadableModule.h"
#include "platform/NetworkApi.h"
#include "platform/Registry.h"
#include "update/UpdateSchedule.h"
#include "update/UpdateTexts.h"

#include <algorithm>

namespace korva {

// A value missing from the registry leaves its field at the default, so a program without entries
// gets an empty caFile and 30000 ms.
UpdateNetworkSettings readUpdateNetworkSettings(const platform::NativePath& programPath) {
    UpdateNetworkSettings s;
    auto& reg = platform::registry();
    const std::string key = updateScheduleKey(programPath);
    if (auto ca = reg.readString(platform::Hive::CurrentUser, key, "caFile"))
        s.caFile = QString::fromUtf8(ca->c_str());
    // Zero counts as not set, so it cannot turn the wait into none. The cap is applied before the
    // multiplication, which keeps the product at 3,600,000 and inside int32_t; a stored 45 gives
    // 45000.
    if (auto t = reg.readDword(platform::Hive::CurrentUser, key, "timeoutSeconds"); t && *t > 0)
        s.timeoutMs = static_cast<int32_t>(std::min<uint32_t>(*t, 3600) * 1000);
    return s;
}

std::string noAnswerText(int32_t timeoutMs) {
    // Rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2. Anything up to 1000 ms,
    // zero included, is told as 1 second.
    const int32_t seconds = std::max<int32_t>(1, (timeoutMs + 999) / 1000);
    return "the server did not answer in " + std::to_string(seconds) +
           (seconds == 1 ? " second" : " seconds");
}

std::string plainHttpRefusal(const std::string& address) {
    return "Updates are fetched only over https; the address " + address + " is not used";
}

namespace {

// The network module's table; null with `failure` set to the message when it cannot be loaded.
const platform::NetworkApi* networkModule(std::string& failure) {
    std::string error;
    const platform::NetworkApi* api = platform::loadModule<platform::NetworkApi>("network", error);
    if (!api) failure = platform::moduleFailureText("Fetching updates", error);
    return api;
}

// The returned options refer to the caller's cancelled, which must outlive the transport made from
// them. Both sources pass their own member, declared before the transport pointer and so destroyed
// after it.
platform::HttpsOptions optionsOf(const UpdateNetworkSettings& settings,
                                 const std::function<bool()>& cancelled) {
    platform::HttpsOptions options;
    options.caFile = settings.caFile.toStdString();
    options.timeoutMs = settings.timeoutMs;
    options.noAnswer = noAnswerText(settings.timeoutMs);
    // The source's own `cancelled` may be set or replaced after the first request.
    options.cancelled = [&cancelled] { return cancelled && cancelled(); };
    options.maxPageBytes = HttpsPageSource::kMaxPageBytes;
    return options;
}

// The two reply types are separate, so a field added to them reaches the update code only when it
// is copied here too.
FileSource::Reply replyOf(platform::HttpsReply reply) {
    FileSource::Reply result;
    result.ok = reply.ok;
    result.status = reply.status;
    result.length = reply.length;
    result.total = reply.total;
    result.rangeStart = reply.rangeStart;
    result.error = std::move(reply.error);
    result.tooLarge = reply.tooLarge;
    return result;
}

PageSource::Page::Status statusOf(platform::HttpsPage::Status status) {
    switch (status) {
    case platform::HttpsPage::Status::Ok:
        return PageSource::Page::Status::Ok;
    case platform::HttpsPage::Status::NoServer:
        return PageSource::Page::Status::NoServer;
    case platform::HttpsPage::Status::Failed:
        break;
    }
    // Failed and a status outside the list both end here, so an unknown status counts as a
    // failure.
    return PageSource::Page::Status::Failed;
}

} // namespace

HttpsPageSource::HttpsPageSource(UpdateNetworkSettings settings) : settings_(std::move(settings)) {}

// Defined here because the header only declares HttpsPages, and unique_ptr needs the complete type
// to delete it.
HttpsPageSource::~HttpsPageSource() = default;

// The address is checked at each call and before the module is touched. After a failed load pages_
// stays null, so the next call tries to load the module again.
PageSource::Page HttpsPageSource::load(const std::string& address) {
    if (!isHttpsAddress(address)) return {Page::Status::Failed, {}, plainHttpRefusal(address)};
    if (!pages_) {
        std::string failure;
        const platform::NetworkApi* api = networkModule(failure);
        if (!api) return {Page::Status::Failed, {}, failure};
        pages_ = api->pages(optionsOf(settings_, cancelled));
    }
    platform::HttpsPage page = pages_->load(address);
    return {statusOf(page.status), std::move(page.text), std::move(page.error)};
}

HttpsFileSource::HttpsFileSource(UpdateNetworkSettings settings) : settings_(std::move(settings)) {}

HttpsFileSource::~HttpsFileSource() = default;

// The pointer stays owned by files_. On success failure is left as it was.
platform::HttpsFiles* HttpsFileSource::files(std::string& failure) {
    if (!files_) {
        const platform::NetworkApi* api = networkModule(failure);
        if (!api) return nullptr;
        files_ = api->files(optionsOf(settings_, cancelled));
    }
    return files_.get();
}

FileSource::Reply HttpsFileSource::head(const std::string& address, int64_t from) {
    Reply result;
    if (!isHttpsAddress(address)) {
        result.error = plainHttpRefusal(address);
        return result;
    }
    // files() writes its message straight into result.error, so without a transport the reply
    // returned below already tells why.
    platform::HttpsFiles* source = files(result.error);
    return source ? replyOf(source->head(address, from)) : result;
}

FileSource::Reply HttpsFileSource::get(const std::string& address, int64_t from, std::string& body,
                                       const std::function<bool(int64_t)>& progress,
                                       int64_t limit) {
    // Emptied before the checks, so a refused request leaves no bytes of an earlier one in the
    // caller's string.
    body.clear();
    Reply result;
    if (!isHttpsAddress(address)) {
        result.error = plainHttpRefusal(address);
        return result;
    }
    platform::HttpsFiles* source = files(result.error);
    return source ? replyOf(source->get(address, from, body, progress, limit)) : result;
}

} // namespace korva
