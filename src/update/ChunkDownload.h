#pragma once
// Korva4's update transport: every file comes as a series of chunk pages, which the server's
// directory page of each folder counts; the run fetches them one by one, decodes them into
// the listed files, shows its progress, and leaves the archives to unpack.
#include "update/ChunkDecoder.h"
#include "update/DownloadProgress.h"
#include "update/DownloadRun.h"
#include "update/UpdateTexts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// Loads one page. The programs load over HTTPS with the server's certificate verified.
class PageSource {
public:
    struct Page {
        enum class Status { Ok, NoServer, Failed } status = Status::Failed;
        std::string text;  // the page's text (also the server's own page for an HTTP error)
        std::string error; // why it failed
    };
    virtual ~PageSource() = default;
    virtual Page load(const std::string& address) = 0;
};

class ChunkDownload {
public:
    ChunkDownload(PageSource& pages, DownloadView& view) : pages_(pages), view_(view) {}

    // Runs the download of `files`: with `visible` the chunk counts come from the directory
    // pages and the progress is shown; silent runs fetch one page per file. Returns the run
    // state (1 done, 2 failed, 3 cancelled, or the unpacking's 4 to 7).
    uint8_t run(const std::vector<DownloadItem>& files, bool visible, const UnpackFunction& unpack);

    // Cancel (button or Escape): the run stops after the page being fetched; archives already
    // complete are still unpacked.
    void cancel() { state_ = kRunCancelled; }
    bool running() const { return state_ == kRunRunning; }

    int32_t filesDownloaded() const { return downloaded_; }
    int32_t filesInPlace() const { return inPlace_; }
    const std::vector<UnpackItem>& unpackList() const { return unpack_; }
    // The directory pages seen; they last one check.
    DirectoryCache& directory() { return directory_; }

    // Whether broken pages are kept as "ie.src" in the current folder (test mode).
    bool keepBrokenPages = false;

private:
    int32_t chunkCount(const std::string& address);
    bool fetchFile(const DownloadItem& file, int32_t index, int32_t count, bool visible);
    void progress(int32_t k, int32_t n);
    PageSource::Page loadPage(const std::string& address);

    PageSource& pages_;
    DownloadView& view_;
    DirectoryCache directory_;
    ChunkDecoder decoder_;
    ProgressHistory history_;
    uint8_t state_ = kRunRunning;
    int64_t totalChunks_ = 0;
    int64_t allPosition_ = 0;
    int32_t downloaded_ = 0;
    int32_t inPlace_ = 0;
    std::vector<UnpackItem> unpack_;
    std::string lastElapsed_;
};

} // namespace korva
