#include "reader/HttpDownload.h"

#include "platform/FileSystem.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "update/UpdateStrings.h"
#include "update/UpdateTexts.h"

#include <algorithm>

namespace korva {

using namespace updatetext;

namespace {

// A refresh with news comes at most this often; the times alone at this pace.
constexpr int64_t kNewsMillis = 400;
constexpr int64_t kTimesMillis = 250;
// The rate's window must span this long, else the whole run counts.
constexpr int64_t kRateWindowMillis = 1000;

// Line breaks of an error text as " - ", so the message keeps its own lines.
std::string oneLine(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += " - ";
        } else {
            out += text[i];
        }
    }
    return out;
}

void showError(const std::string& text) {
    platform::ui().messageBox(platform::MessageKind::Error, text, "", platform::buttons::OK);
}

// The status line of an answer that is not the file.
std::string statusText(const FileSource::Reply& reply) {
    const std::string why = reply.error.empty() ? "" : " " + reply.error;
    return "HTTP/1.1 " + std::to_string(reply.status) + why;
}

platform::FileSystem& Fs() {
    return platform::fileSystem();
}

} // namespace

bool HttpDownload::totalSize() {
    total_ = 0;
    bool failed = false;
    std::string error;
    for (const DownloadItem& file : files_) {
        const FileSource::Reply reply = source_.head(blanksEscaped(file.address), 0);
        if (!reply.ok) {
            // The sum is void, but the other addresses are still asked, as the run shows.
            failed = true;
            error = reply.error;
            continue;
        }
        if (reply.status == 200 && reply.length > 0) total_ += reply.length;
    }
    if (!failed) return true;
    if (cancelled_) return false; // the user's own Cancel: no error, the run just ends
    showError("Unable to download files: " + oneLine(error));
    return false;
}

void HttpDownload::refresh(bool news) {
    const int64_t now = view_.now();
    lastTimes_ = now;
    const ProgressHistory::Window w = history_.window(kRateWindowMillis);
    if (news && w.millis > 0)
        view_.setRate("Transfer Rate:  " + formatReaderByteSize(1000 * w.done / w.millis) +
                      " / sec");
    view_.setElapsed("Elapsed Time:  " + formatElapsed(now - history_.startTick()));
    if (w.done != 0) {
        view_.setRemaining("Remaining:  " +
                           formatElapsed(remainingMillis(total_, finished_ + received_, w, now,
                                                         history_.newestTick())));
    }
    view_.setCopied("(" + formatReaderByteSize(fileStart_ + received_) + " of " +
                    formatReaderByteSize(transferSize_) + " copied)");
}

void HttpDownload::progress(int64_t received, bool news) {
    const int64_t now = view_.now();
    if (news) {
        received_ = received;
        view_.setFileBar(transferSize_, received);
        view_.setAllBar(total_, finished_ + received);
        history_.add(now, finished_ + received);
        nextDue_ = now + kNewsMillis;
        refresh(true);
    } else if (now - lastTimes_ >= kTimesMillis) {
        refresh(false);
    }
    view_.processEvents();
}

bool HttpDownload::fail(const std::string& address, const std::string& error,
                        const platform::NativePath& localPath, const std::string& buffer) {
    keepPartial(localPath, buffer);
    if (cancelled_) return false; // the user's own Cancel: no error, the run just ends
    showError("Unable to download file " + address + "\r(" + oneLine(error) + ")");
    state_ = kRunFailed;
    return false;
}

void HttpDownload::keepPartial(const platform::NativePath& localPath, const std::string& buffer) {
    // What arrived goes beside the file, so that a later run can resume it while the copy
    // at the local path stays whole. The partial file is a name of ours: a link planted there
    // is refused, not written through.
    if (buffer.empty()) return;
    platform::WriteOptions options;
    options.followLinks = false;
    Fs().writeFile(partialPath(localPath), buffer, options);
}

bool HttpDownload::refuseSize(const DownloadItem& file, int64_t actual) {
    // The transfer goes; the copy at the local path (if any) is not touched.
    Fs().remove(partialPath(file.localPath));
    showError(wrongSizeMessage(file.localPath, file.expectedSize, actual));
    state_ = kRunFailed;
    return false;
}

bool HttpDownload::fetchFile(const DownloadItem& file, int32_t index, int32_t count,
                             bool noResumePrompt) {
    const size_t slash = file.address.rfind('/');
    view_.showFile(slash == std::string::npos
                       ? "Downloading " + file.address
                       : file.address.substr(slash + 1) + " from " + file.address.substr(0, slash),
                   "",
                   "Downloading file " + std::to_string(index) + " of " + std::to_string(count));
    nextDue_ = view_.now() + kNewsMillis;
    const std::string address = blanksEscaped(file.address);
    const platform::NativePath local(file.localPath);
    const platform::NativePath partial = partialPath(file.localPath);
    const bool partialKept = Fs().info(partial, false).kind == platform::FileKind::Regular;

    std::string buffer;
    int64_t start = 0;
    if (!noResumePrompt && (partialKept || Fs().exists(local))) {
        // The time spent in the question is not counted as elapsed.
        const int64_t asked = view_.now();
        const int32_t answer = askResume ? askResume(file.localPath) : kOverwrite;
        history_.shiftStart(view_.now() - asked);
        if (answer == kResume) {
            // A part an earlier run left is resumed; without one, the file itself (which
            // counts as downloaded when it is whole already).
            const uint64_t cap =
                file.expectedSize >= 0 ? uint64_t(file.expectedSize) : uint64_t(kMaxUnlistedBytes);
            if (!Fs().readFile(partialKept ? partial : local, cap, buffer)) buffer.clear();
            start = static_cast<int64_t>(buffer.size());
        } else if (answer == kCancelFile) {
            cancelled_ = true;
        }
    }
    if (cancelled_) return false;

    FileSource::Reply head = source_.head(address, start);
    if (!head.ok) return fail(file.address, head.error, file.localPath, buffer);
    if (start > 0 && head.status == 206 && head.rangeStart >= 0 && head.rangeStart != start) {
        // The server offers another part than the one asked for: the file comes whole again.
        buffer.clear();
        start = 0;
        head = source_.head(address, 0);
        if (!head.ok) return fail(file.address, head.error, file.localPath, buffer);
    }
    int64_t expected = head.length;
    bool complete = false;
    if (start > 0 && head.status == 200) {
        // The server does not serve ranges: the file comes whole again.
        buffer.clear();
        start = 0;
    } else if (start > 0 && head.status == 416 && head.total == start) {
        complete = true; // the part on disk is the whole file
        expected = 0;
    } else if (head.status != 200 && head.status != 206) {
        return fail(file.address, statusText(head), file.localPath, buffer);
    }
    fileStart_ = start;
    // A file whose size is not the one its description lists is not fetched, and what there
    // is of it goes.
    if (!complete && file.expectedSize >= 0 && expected >= 0 &&
        start + expected != file.expectedSize)
        return refuseSize(file, start + expected);

    if (!complete) {
        std::string body;
        FileSource::Reply got;
        for (;;) {
            transferSize_ = std::max<int64_t>(expected, 0);
            received_ = 0;
            view_.setFileBar(transferSize_, 0);
            view_.setAllBar(total_, finished_);
            // Nothing longer than the description lists is taken (one byte more shows it is).
            const int64_t limit = file.expectedSize >= 0
                                      ? std::max<int64_t>(file.expectedSize - start + 1, 0)
                                      : kMaxUnlistedBytes;
            got = source_.get(
                address, start, body,
                [this](int64_t received) {
                    if (cancelled_) return false;
                    const bool news = received != received_ && view_.now() >= nextDue_;
                    progress(received, news);
                    return !cancelled_;
                },
                limit);
            if (got.tooLarge)
                return refuseSize(file,
                                  got.length >= 0 ? start + got.length : file.expectedSize + 1);
            if (!got.ok || got.status != 206 || got.rangeStart == start) break;
            // A part that starts elsewhere than asked would be stitched in at the wrong place.
            if (start == 0)
                return fail(file.address, "The server sent another part of the file than asked",
                            file.localPath, {});
            buffer.clear();
            start = fileStart_ = 0;
            expected = file.expectedSize >= 0 ? file.expectedSize : got.total;
        }
        if (!got.ok) {
            buffer += body;
            return fail(file.address, got.error, file.localPath, buffer);
        }
        if (got.status == 200 && start > 0) {
            // The range was not honoured after all: the body is the whole file.
            buffer.clear();
            start = fileStart_ = 0;
            expected = got.length >= 0 ? got.length : static_cast<int64_t>(body.size());
        } else if (got.status != 200 && got.status != 206) {
            return fail(file.address, statusText(got), file.localPath, buffer);
        }
        if (expected < 0) expected = got.length >= 0 ? got.length : int64_t(body.size());
        buffer += body;
        progress(static_cast<int64_t>(body.size()), true);
        finished_ += transferSize_;
        if (static_cast<int64_t>(buffer.size()) != start + expected)
            return fail(file.address, "The connection closed before the whole file arrived",
                        file.localPath, buffer);
    }

    if (file.expectedSize >= 0 && static_cast<int64_t>(buffer.size()) != file.expectedSize)
        return refuseSize(file, static_cast<int64_t>(buffer.size()));
    // Only a whole file replaces the one at the local path.
    if (!complete || partialKept) {
        const platform::FsResult written = Fs().writeFile(local, buffer);
        if (!written) return fail(file.address, written.message, file.localPath, buffer);
    }
    Fs().remove(partial);
    ++downloaded_;
    if (platform::upperExtension(file.localPath.bytes()) == ".ZIP")
        unpack_.push_back({file.localPath, file.installFolder});
    return true;
}

uint8_t HttpDownload::run(const std::vector<DownloadItem>& files, bool noResumePrompt,
                          const UnpackFunction& unpack) {
    files_ = files;
    state_ = kRunRunning;
    cancelled_ = false;
    downloaded_ = inPlace_ = 0;
    finished_ = received_ = transferSize_ = fileStart_ = 0;
    unpack_.clear();
    view_.setAllBar(0, 0);
    if (!totalSize()) return kRunFailed;

    history_.reset(view_.now());
    lastTimes_ = history_.startTick();
    refresh(false);
    view_.setCaption("Downloading files...");
    const int32_t count = static_cast<int32_t>(files.size());
    for (int32_t i = 0; i < count && !cancelled_ && state_ == kRunRunning; ++i)
        fetchFile(files[static_cast<size_t>(i)], i + 1, count, noResumePrompt);
    if (state_ == kRunFailed) {
        // The archives complete before the failure are still installed.
        int32_t inPlace = 0;
        if (!unpack_.empty() && unpack) {
            unpack(unpack_, view_, inPlace);
            downloaded_ = packagesDownloaded(downloaded_, unpack_);
        }
        inPlace_ = inPlace;
        view_.showResults(inPlace_, downloaded_);
        return kRunFailed;
    }
    if (!unpack_.empty() && unpack) {
        state_ = unpack(unpack_, view_, inPlace_);
        downloaded_ = packagesDownloaded(downloaded_, unpack_);
    }
    view_.showResults(inPlace_, downloaded_);
    return state_;
}

} // namespace korva
