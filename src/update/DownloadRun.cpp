/*
 * Supplies the view's default clock, the wrong-size message and the package count taken after
 * unpacking.
 */
#include "update/DownloadRun.h"

#include "platform/PathText.h"

#include <chrono>

namespace korva {

int64_t DownloadView::now() {
    using namespace std::chrono;
    // A steady clock does not jump when the system time is set, so two ticks can be subtracted.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string wrongSizeMessage(const platform::NativePath& localPath, int64_t listed,
                             int64_t actual) {
    return "The downloaded file " + platform::pathText(localPath) + " has " +
           std::to_string(actual) + " bytes, but its description lists " + std::to_string(listed) +
           ".\r\rIt was not installed and has been deleted.";
}

// Needs the `installed` marks set first: 5 fetched, with 2 of 3 archives installed, gives 4.
int32_t packagesDownloaded(int32_t fetched, const std::vector<UnpackItem>& archives) {
    for (const UnpackItem& archive : archives)
        if (!archive.installed) --fetched;
    return fetched;
}

} // namespace korva
