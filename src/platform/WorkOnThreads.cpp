#include "platform/WorkOnThreads.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <system_error>

namespace korva {

int32_t usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

std::vector<std::thread> startHelperThreads(int32_t count, const std::function<void()>& run) {
    // Every thread allocates from the process's one heap. A thread's first allocation would
    // otherwise set up a heap of its own, reserving 64 MiB of address space; near a memory
    // limit that reservation fails and with it every allocation of the thread, although the
    // heap the other threads use still has room (the work would fail where the same work on
    // the calling thread succeeds). Small allocations are still served from a cache of each
    // thread's own without taking the heap's lock.
    static const bool prepared = [] {
        ::mallopt(M_ARENA_MAX, 1);
        return true;
    }();
    (void)prepared;
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(std::max(count, 0)));
    try {
        for (int32_t t = 0; t < count; ++t) helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // No more threads to be had.
    }
    return helpers;
}

} // namespace korva
