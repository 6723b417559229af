#pragma once
// The reader's update transport: the files of a run are sized with HEAD requests first, then
// each is fetched with a GET from a range start, so that a file left part way by an earlier
// run can be resumed. What arrives goes to the local path only once the file is whole; the
// part of a transfer that stopped waits beside it (`partialPath`) for the next run. The window
// shows the progress; the archives fetched are unpacked at the end of the run.
#include "update/DownloadProgress.h"
#include "update/DownloadRun.h"
#include "update/FileSource.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korva {

// The resume prompt's answers.
inline constexpr int32_t kOverwrite = 1;
inline constexpr int32_t kResume = 2;
inline constexpr int32_t kCancelFile = 3;

class HttpDownload {
public:
    HttpDownload(FileSource& source, DownloadView& view) : source_(source), view_(view) {}

    // Asked, with the local path, when a file to fetch is on disk already (unless the run
    // has no resume prompt): kOverwrite, kResume or kCancelFile.
    std::function<int32_t(const platform::NativePath& localPath)> askResume;

    // Runs the download of `files`; the run state (1 done, 2 failed, or the unpacking's 4 to 7).
    uint8_t run(const std::vector<DownloadItem>& files, bool noResumePrompt,
                const UnpackFunction& unpack);

    // Cancel: a transfer running is dropped at its next progress event; between files the
    // run ends. Archives complete by then are still unpacked.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

    int32_t filesDownloaded() const { return downloaded_; }
    int32_t filesInPlace() const { return inPlace_; }
    int64_t totalBytes() const { return total_; }

    // The largest file a run fetches without a size from its description.
    static constexpr int64_t kMaxUnlistedBytes = 16 << 20;

private:
    bool totalSize();
    bool fetchFile(const DownloadItem& file, int32_t index, int32_t count, bool noResumePrompt);
    bool fail(const std::string& address, const std::string& error,
              const platform::NativePath& localPath, const std::string& buffer);
    void keepPartial(const platform::NativePath& localPath, const std::string& buffer);
    bool refuseSize(const DownloadItem& file, int64_t actual);
    void progress(int64_t received, bool news);
    void refresh(bool news);

    FileSource& source_;
    DownloadView& view_;
    std::vector<DownloadItem> files_;
    ProgressHistory history_;
    bool cancelled_ = false;
    uint8_t state_ = kRunRunning;
    int64_t total_ = 0;        // bytes of all files, from the HEAD pass
    int64_t finished_ = 0;     // bytes of the files done
    int64_t fileStart_ = 0;    // the current file's range start
    int64_t transferSize_ = 0; // the current transfer's size
    int64_t received_ = 0;     // bytes of the current transfer so far
    int64_t nextDue_ = 0;      // the next progress refresh with news
    int64_t lastTimes_ = 0;    // the last refresh of the times
    int32_t downloaded_ = 0;
    int32_t inPlace_ = 0;
    std::vector<UnpackItem> unpack_;
};

} // namespace korva
