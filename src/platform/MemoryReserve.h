#pragma once
// Address space kept back for the moment memory runs out. Drawing a box that says so, painting
// the main window behind it and finishing the command that failed all need memory of their
// own (window buffers, fonts, glyphs, the display rows); a process that has used its last byte
// has none. The reserve is a mapping that is never touched, so it costs no physical memory,
// only room in the address space, and giving it back makes that room usable at once.
#include <cstddef>

namespace platform {

class MemoryReserve {
public:
    MemoryReserve() = default;
    ~MemoryReserve();
    MemoryReserve(const MemoryReserve&) = delete;
    MemoryReserve& operator=(const MemoryReserve&) = delete;

    // Takes `bytes` of address space (giving back what was held before); false when they
    // could not be had, and then nothing is held.
    bool hold(size_t bytes);
    // Gives the reserve back; what it held is free for the allocations that follow.
    void release();
    // Takes the reserve of `bytes` again only when, besides it, `headroom` bytes are still
    // free: the program must not be left at its last byte for the sake of the reserve.
    bool restore(size_t bytes, size_t headroom);

    bool held() const { return block_ != nullptr; }
    size_t size() const { return size_; }

private:
    void* block_ = nullptr;
    size_t size_ = 0;
};

// Whether `bytes` of address space can be had now (taken and given back at once).
bool addressSpaceAvailable(size_t bytes);

// Under a limit on the process's address space (ulimit -v, prlimit --as) every thread that
// allocates would take a heap of its own, 64 MB of address space each, whether it uses it or
// not: the threads that draw a window or scan the elements could use up the room kept for the
// moment memory runs out. Under such a limit the threads share one heap; without one, nothing
// changes. True when a limit is in force.
bool shareHeapUnderAddressSpaceLimit();

} // namespace platform
