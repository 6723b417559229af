#pragma once
// Work cut into pieces and shared out over several threads, the calling one among them. Every
// piece of work must write only into storage no other piece touches; what the pieces made is
// the caller's once these return.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korva {

// The processors this program may run on (at least one).
int32_t usableProcessors();

// Starts up to `count` threads running `run`, as many as can be had (none when none can).
// Their allocations are served from the same memory as the calling thread's, so that a helper
// can have whatever the calling thread could.
std::vector<std::thread> startHelperThreads(int32_t count, const std::function<void()>& run);

// Runs work(k) for every k below `count` on `threads` threads (the calling one among them),
// each taking the next k as it finishes one. An exception of the work is passed on once all
// have finished.
template <class Work> void runOnThreads(int32_t threads, size_t count, const Work& work) {
    if (threads <= 1 || count <= 1) {
        for (size_t k = 0; k < count; ++k) work(k);
        return;
    }
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        try {
            for (size_t k = next.fetch_add(1); k < count; k = next.fetch_add(1)) work(k);
        } catch (...) {
            next.store(count); // the others stop after their current element
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    // Those started and this one do the work.
    std::vector<std::thread> helpers = startHelperThreads(threads - 1, run);
    run();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

// Runs work(k) for every k below `count` on `threads` threads as runOnThreads does, while the
// calling thread goes on with `consume(ready)`, where ready(k) returns once work(k) has
// finished; while it waits, the calling thread works on the pieces nobody has taken yet (they
// are taken in the order of k). The calling thread may so use the results of the first k, in
// order, while the others are still being made. An exception of the work is passed on from ready,
// or once consume returns; the helpers have finished by the time this returns either way.
template <class Work, class Consume>
void runAlongsideOnThreads(int32_t threads, size_t count, const Work& work,
                           const Consume& consume) {
    if (threads <= 1 || count <= 1) {
        consume([&](size_t k) {
            if (k < count) work(k);
        });
        return;
    }
    std::atomic<size_t> next{0};
    std::vector<std::atomic<uint8_t>> done(count);
    std::exception_ptr failure;
    std::mutex failureLock;
    std::atomic<bool> failed{false};
    // Takes the next k and works on it; false when none is left.
    auto takeOne = [&]() -> bool {
        const size_t k = next.fetch_add(1);
        if (k >= count) return false;
        try {
            work(k);
        } catch (...) {
            next.store(count); // the others stop after their current piece
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
            failed.store(true);
        }
        done[k].store(1, std::memory_order_release);
        return true;
    };
    auto run = [&] {
        while (takeOne()) {}
    };
    // Those started and this one do the work.
    std::vector<std::thread> helpers = startHelperThreads(threads - 1, run);
    struct Join {
        std::vector<std::thread>& helpers;
        std::atomic<size_t>& next;
        size_t count;
        ~Join() {
            next.store(count);
            for (std::thread& helper : helpers) helper.join();
        }
    } join{helpers, next, count};
    auto ready = [&](size_t k) {
        if (k >= count) return;
        // Meanwhile this thread works on the next pieces nobody has taken, k first if nobody
        // has it yet; when none is left, another thread finishes k within a fraction of a
        // millisecond.
        while (done[k].load(std::memory_order_acquire) == 0 && !failed.load()) {
            if (!takeOne()) std::this_thread::yield();
        }
        if (failed.load()) {
            const std::lock_guard<std::mutex> lock(failureLock);
            std::rethrow_exception(failure);
        }
    };
    consume(ready);
    next.store(count);
    for (std::thread& helper : helpers) helper.join();
    helpers.clear();
    if (failure) std::rethrow_exception(failure);
}

} // namespace korva
