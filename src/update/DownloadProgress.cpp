/*
 * Keeps the samples in a ring whose `head_` slot is both the oldest and the next to be
 * overwritten, and works out pace and remaining time from its two ends.
 */
#include "update/DownloadProgress.h"

namespace korva {

void ProgressHistory::reset(int64_t startTick) {
    start_ = startTick;
    head_ = 0;
    samples_.fill({startTick, 0});
}

void ProgressHistory::add(int64_t tick, int64_t done) {
    samples_[head_] = {tick, done};
    head_ = (head_ + 1) % kSamples;
}

ProgressHistory::Window ProgressHistory::window(int64_t minimumMillis) const {
    const Sample& oldest = samples_[head_];
    const Sample& last = samples_[newest()];
    Window w{last.done - oldest.done, last.tick - (oldest.tick ? oldest.tick : start_)};
    if (w.millis < minimumMillis) w = {last.done, last.tick - start_};
    return w;
}

int64_t remainingMillis(int64_t total, int64_t done, const ProgressHistory::Window& window,
                        int64_t now, int64_t newestTick) {
    if (window.done == 0) return 0;
    // With 10 of 40 chunks done, 5 of them in a 10000 ms window, and 1000 ms since the newest
    // sample: 30 * 10000 / 5 - 1000 = 59000 ms.
    const int64_t left = (total - done) * window.millis / window.done - (now - newestTick);
    return left < 0 ? 0 : left;
}

} // namespace korva
