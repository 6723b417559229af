#pragma once
// What both update transports share: the files a run fetches, what its window shows, the
// archives it leaves to unpack, and the run-state codes.
#include "platform/NativePath.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korva {

// Run states of a download (the unpacking adds 4 to 7).
inline constexpr uint8_t kRunRunning = 1;
inline constexpr uint8_t kRunFailed = 2;
inline constexpr uint8_t kRunCancelled = 3;

struct DownloadItem {
    std::string address;            // https address of the file on the server
    platform::NativePath localPath; // where it goes
    platform::NativePath
        installFolder;         // where an archive is unpacked; empty for the program folder
    int64_t expectedSize = -1; // the size its description lists; -1 when none is listed
};

struct UnpackItem {
    platform::NativePath archive; // local path
    platform::NativePath folder;  // install folder, empty for the program folder
    bool installed = false;       // set by the unpacking once the archive is whole in place
};

// What a download window shows. The silent download uses this do-nothing view.
class DownloadView {
public:
    virtual ~DownloadView() = default;
    virtual void setCaption(const std::string&) {}
    // The file now fetched: its name, the folder it comes from, "Downloading file i of n".
    virtual void showFile(const std::string& /*name*/, const std::string& /*from*/,
                          const std::string& /*count*/) {}
    virtual void setFileBar(int64_t /*maximum*/, int64_t /*position*/) {}
    virtual void setAllBar(int64_t /*maximum*/, int64_t /*position*/) {}
    virtual void setRate(const std::string&) {}
    virtual void setElapsed(const std::string&) {}
    virtual void setRemaining(const std::string&) {}
    virtual void setCopied(const std::string&) {}
    // The unpacking page: its bar's maximum, then one text per archive and steps.
    virtual void showUnpacking(int32_t /*steps*/) {}
    virtual void showProcessing(const std::string& /*text*/) {}
    virtual void stepUnpacking() {}
    virtual void showResults(int32_t /*filesUpdated*/, int32_t /*filesDownloaded*/) {}
    // Lets pending events run (the window stays responsive, Cancel is seen).
    virtual void processEvents() {}
    // Waits, letting events run.
    virtual void wait(int32_t /*milliseconds*/) {}
    // A millisecond tick.
    virtual int64_t now();
};

// Unpacks the downloaded archives; returns 4 to 7 and the number of files in place, and marks
// each archive installed or not.
using UnpackFunction =
    std::function<uint8_t(std::vector<UnpackItem>&, DownloadView&, int32_t& filesInPlace)>;

// The packages of a run that count as downloaded: the files fetched less the archives that
// could not be installed.
int32_t packagesDownloaded(int32_t fetched, const std::vector<UnpackItem>& archives);

// Where the part of a download that stopped before its end is kept, beside the file it
// becomes: the file at the local path is replaced only by a whole download.
inline platform::NativePath partialPath(const platform::NativePath& localPath) {
    return platform::NativePath(localPath.bytes() + ".part");
}

// The message shown when a downloaded package does not have the size its description lists.
std::string wrongSizeMessage(const platform::NativePath& localPath, int64_t listed, int64_t actual);

} // namespace korva
