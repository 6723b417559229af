#pragma once
// The moving window behind the download window's rate and remaining time: the last 75 samples
// of (tick in milliseconds, work done), oldest first.
#include <array>
#include <cstdint>

namespace korva {

class ProgressHistory {
public:
    static constexpr int kSamples = 75;

    // Every sample becomes (start, 0).
    void reset(int64_t startTick);
    // Drops the oldest sample and takes this one as the newest.
    void add(int64_t tick, int64_t done);

    struct Window {
        int64_t done = 0;   // work done within the window
        int64_t millis = 0; // its length
    };
    // The window of the samples; when it spans less than `minimumMillis`, the whole run.
    Window window(int64_t minimumMillis) const;

    int64_t startTick() const { return start_; }
    int64_t newestTick() const { return samples_[newest()].tick; }
    int64_t newestDone() const { return samples_[newest()].done; }
    // Moves the start (time spent in a question does not count as elapsed).
    void shiftStart(int64_t millis) { start_ += millis; }

private:
    struct Sample {
        int64_t tick = 0;
        int64_t done = 0;
    };
    int newest() const { return (head_ + kSamples - 1) % kSamples; }
    std::array<Sample, kSamples> samples_{};
    int head_ = 0; // the oldest sample
    int64_t start_ = 0;
};

// The remaining time in milliseconds: the work left at the window's pace, less the time since
// the newest sample; never below 0.
int64_t remainingMillis(int64_t total, int64_t done, const ProgressHistory::Window& window,
                        int64_t now, int64_t newestTick);

} // namespace korva
