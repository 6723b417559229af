/*
 * Fetches the listed files one after another as numbered chunk pages, hands every page to the
 * decoder and queues the ZIP files for unpacking. `run` first adds up the chunks of all files, so
 * that the overall bar has its maximum, then calls `fetchFile` for each file, which loads, checks
 * and decodes its pages in order. `state_` is shared by all of it: cancel() may change it whenever
 * a page load or the view's event handling lets events in, so it is tested again after these. A
 * step that fails shows its own message before it sets the state.
 */
#include "update/ChunkDownload.h"

#include "platform/FileSystem.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

#include "update/UpdateStrings.h"

#include <cctype>
#include <cstdio>

namespace korva {

using namespace updatetext;

namespace {

// The largest description file, or other file listed without a size, a run decodes.
constexpr uint64_t kMaxUnlistedBytes = 16u << 20;
// Each chunk page carries 48 kilobytes of the file.
constexpr int64_t kChunkBytes = 49152;
// The rate's window must span this long, else the whole run counts.
constexpr int64_t kRateWindowMillis = 10000;

bool contains(const std::string& text, const char* what) {
    return text.find(what) != std::string::npos;
}

// Gives -1 for anything but a regular file. No listed size equals that, so a missing file fails
// the size check in `fetchFile`.
int64_t fileSize(const platform::NativePath& path) {
    const platform::FileInfo info = platform::fileSystem().info(path);
    return info.kind == platform::FileKind::Regular ? static_cast<int64_t>(info.size) : -1;
}

} // namespace

PageSource::Page ChunkDownload::loadPage(const std::string& address) {
    return pages_.load(blanksEscaped(address));
}

// Loads a folder's directory page only the first time a file of that folder is asked for. A result
// of -1 means cancelled or failed; the error has then been shown already, and the caller has to
// set the failed state.
int32_t ChunkDownload::chunkCount(const std::string& address) {
    if (!directory_.hasFolder(address)) {
        const PageSource::Page page = loadPage(DirectoryCache::directoryAddress(address));
        // Tested before the page's status, so a cancelled load ends without an error box.
        if (state_ != kRunRunning) return -1;
        if (page.status != PageSource::Page::Status::Ok) {
            platform::ui().messageBox(platform::MessageKind::Error,
                                      "Unable to download file " +
                                          DirectoryCache::directoryAddress(address) + "\r(" +
                                          page.error + ")",
                                      "", platform::buttons::OK);
            return -1;
        }
        directory_.add(address, page.text);
    }
    return directory_.lookUp(address).value_or(0);
}

void ChunkDownload::progress(int32_t k, int32_t n) {
    (void)n;
    const int64_t now = view_.now();
    if (k >= 0) history_.add(now, allPosition_);
    const ProgressHistory::Window w = history_.window(kRateWindowMillis);
    if (k >= 0 && w.millis > 0) {
        // Multiplies before dividing to keep the integer precision: 4 chunks in 12000 ms give 1000
        // * 4 * 49152 / 12000 = 16384 bytes per second.
        const int64_t rate = 1000 * w.done * kChunkBytes / w.millis;
        view_.setRate("Transfer Rate:  " + chunkRateText(rate) + " / sec");
    }
    const std::string elapsed = formatElapsed(now - history_.startTick());
    view_.setElapsed("Elapsed Time:  " + elapsed);
    // The remaining time is refreshed only when the elapsed text changes, not at every chunk.
    // Without finished work in the window there is no pace to reckon with, and the old text stays.
    if (elapsed != lastElapsed_) {
        lastElapsed_ = elapsed;
        if (w.done != 0) {
            view_.setRemaining("Remaining:  " +
                               formatElapsed(remainingMillis(totalChunks_, allPosition_, w, now,
                                                             history_.newestTick())));
        }
    }
    view_.processEvents();
}

bool ChunkDownload::fetchFile(const DownloadItem& file, int32_t index, int32_t count,
                              bool visible) {
    // "a/b.zip" splits into the folder "a/", slash included, and the name "b.zip"; without a slash
    // the folder is empty.
    const size_t slash = file.address.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file.address.substr(0, slash + 1);
    const std::string name =
        slash == std::string::npos ? file.address : file.address.substr(slash + 1);
    view_.showFile(slash == std::string::npos ? "Downloading " + file.address : name, folder,
                   "Downloading file " + std::to_string(index) + " of " + std::to_string(count));

    // A silent run keeps this 1: its single page is first and last chunk at once, so the decoder
    // both starts and writes the file with it.
    int32_t n = 1;
    if (visible) {
        n = chunkCount(file.address);
        if (n < 0) {
            // A cancelled run also comes here with -1 and must stay cancelled, so only a running
            // one becomes failed.
            if (state_ == kRunRunning) state_ = kRunFailed;
            return false;
        }
        progress(0, n);
    }
    view_.setFileBar(n, 0);
    // The listed size is also the decoder's limit, so a longer file is refused while decoding; a
    // listed size of 0 counts as listed.
    const uint64_t cap =
        file.expectedSize >= 0 ? static_cast<uint64_t>(file.expectedSize) : kMaxUnlistedBytes;

    int32_t k = 1;
    // `k` advances only after its page was decoded. With n = 3 the loop ends at k = 4 when all
    // chunks went through; a smaller `k` afterwards means the file is incomplete.
    while (k <= n && state_ == kRunRunning) {
        const std::string pageAddress = chunkPageAddress(folder, name, k);
        PageSource::Page page = loadPage(pageAddress);
        // Cancelled while the page loaded: the run just ends, with no error of the page's.
        if (state_ != kRunRunning) break;
        auto failed = [&](const std::string& why) {
            platform::ui().messageBox(platform::MessageKind::Error,
                                      "Unable to download file " + file.address + "\r(" + why + ")",
                                      "", platform::buttons::OK);
            state_ = kRunFailed;
        };
        if (page.status == PageSource::Page::Status::NoServer ||
            contains(platform::toAsciiLower(page.text), "cannot find server")) {
            platform::ui().messageBox(platform::MessageKind::Error,
                                      "Unable to connect to server!\r\r" + file.address, "",
                                      platform::buttons::OK);
            state_ = kRunFailed;
            break;
        }
        if (page.status == PageSource::Page::Status::Failed) {
            failed(page.error);
            break;
        }
        // A start mark without an end mark means the page arrived cut short. It is loaded once
        // more after a pause; if it is still short, the question below decides.
        if (contains(page.text, "[sof]") && !contains(page.text, "[eof]")) {
            view_.wait(200);
            view_.processEvents();
            page = loadPage(pageAddress);
            if (state_ != kRunRunning) break;
            if (page.status != PageSource::Page::Status::Ok) {
                failed(page.error);
                break;
            }
        }
        if (state_ != kRunRunning) break;
        if (contains(page.text, "[sof]") && contains(page.text, "[eof]")) {
            const ChunkDecoder::Result result =
                decoder_.decodePage(preparePageText(page.text), k, n, file.localPath, cap);
            if (result != ChunkDecoder::Result::Ok) {
                failed(decoder_.errorText());
                break;
            }
        } else {
            if (keepBrokenPages)
                platform::fileSystem().writeFile(platform::NativePath("ie.src"), page.text);
            const int answer = platform::ui().messageBox(
                platform::MessageKind::Error,
                "File did not download correctly: " +
                    pageAddress.substr(0, pageAddress.size() - 11),
                "", platform::buttons::OK | platform::buttons::Abort | platform::buttons::Retry);
            // Retry leaves `k` and the totals as they are, so the same chunk is loaded again. OK
            // gives up this file only and the run goes on with the next, while Abort cancels the
            // whole run.
            if (answer == platform::idRetry) continue;
            // At k = 1 nothing of this file has been decoded yet, so there is no part of it to
            // keep.
            if (k > 1) decoder_.closePartial();
            if (answer == platform::idAbort) state_ = kRunCancelled;
            // For an INF file, OK ends the run just as Abort does.
            if (platform::upperExtension(file.localPath.bytes()) == ".INF") state_ = kRunCancelled;
            return false;
        }
        ++allPosition_;
        view_.setFileBar(n, k);
        view_.setAllBar(totalChunks_, allPosition_);
        progress(k, n);
        ++k;
    }
    if (state_ != kRunRunning || k <= n) return false;

    ++downloaded_;
    // Reads the size back from disk, which also catches a file that came out too short. The wrong
    // file is deleted and its count taken back, and returning here keeps it out of the unpack
    // list.
    if (file.expectedSize >= 0) {
        const int64_t size = fileSize(file.localPath);
        if (size != file.expectedSize) {
            platform::fileSystem().remove(file.localPath);
            platform::ui().messageBox(platform::MessageKind::Error,
                                      wrongSizeMessage(file.localPath, file.expectedSize, size), "",
                                      platform::buttons::OK);
            --downloaded_;
            state_ = kRunFailed;
            return false;
        }
    }
    if (platform::upperExtension(file.localPath.bytes()) == ".ZIP")
        unpack_.push_back({file.localPath, file.installFolder});
    return true;
}

uint8_t ChunkDownload::run(const std::vector<DownloadItem>& files, bool visible,
                           const UnpackFunction& unpack) {
    state_ = kRunRunning;
    downloaded_ = inPlace_ = 0;
    allPosition_ = totalChunks_ = 0;
    unpack_.clear();
    lastElapsed_.clear();
    view_.setAllBar(0, 0);
    // This pass also fills the directory cache, so the counts `fetchFile` asks for later need no
    // second load. A silent run skips it and its total stays 0.
    if (visible) {
        for (const DownloadItem& f : files) {
            const int32_t n = chunkCount(f.address);
            if (n < 0) {
                if (state_ == kRunRunning) state_ = kRunFailed;
                break;
            }
            totalChunks_ += n;
        }
    }
    // The clock starts after the counting, which keeps the directory loads out of the elapsed time
    // and the rate.
    history_.reset(view_.now());
    view_.setCaption("Downloading files...");
    const int32_t count = static_cast<int32_t>(files.size());
    for (int32_t i = 0; i < count && state_ == kRunRunning; ++i)
        fetchFile(files[static_cast<size_t>(i)], i + 1, count, visible);
    // Not tied to `state_`: archives completed before a failure or Cancel are unpacked too, and
    // the unpacking's code then replaces the run's. The count is corrected afterwards because the
    // unpacking is what marks the archives installed.
    if (!unpack_.empty() && unpack) {
        state_ = unpack(unpack_, view_, inPlace_);
        downloaded_ = packagesDownloaded(downloaded_, unpack_);
    }
    view_.showResults(inPlace_, downloaded_);
    return state_;
}

} // namespace korva
