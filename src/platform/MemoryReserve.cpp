/*
 * Keeps at most one untouched mapping as a stock of address space: hold and restore give back the
 * old block before mapping a new one. block_ and size_ change together, since munmap needs the
 * length that was mapped.
 */
#include "platform/MemoryReserve.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace platform {

namespace {

void* mapUntouched(size_t bytes) {
    // No swap is reserved for pages that are never written; the address space is what counts.
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

} // namespace

MemoryReserve::~MemoryReserve() {
    release();
}

bool MemoryReserve::hold(size_t bytes) {
    release();
    if (bytes == 0) return false;
    block_ = mapUntouched(bytes);
    size_ = block_ ? bytes : 0;
    return block_ != nullptr;
}

void MemoryReserve::release() {
    if (block_ != nullptr) ::munmap(block_, size_);
    block_ = nullptr;
    size_ = 0;
}

bool MemoryReserve::restore(size_t bytes, size_t headroom) {
    // A reserve that is already large enough is kept as it is, without testing the headroom.
    if (held() && size_ >= bytes) return true;
    release();
    // The headroom stays mapped while the reserve is taken, so success shows that both fit at the
    // same time; afterwards only the headroom is given back.
    void* spare = headroom > 0 ? mapUntouched(headroom) : nullptr;
    if (headroom > 0 && spare == nullptr) return false;
    const bool ok = hold(bytes);
    if (spare != nullptr) ::munmap(spare, headroom);
    if (!ok) release();
    return ok;
}

bool addressSpaceAvailable(size_t bytes) {
    void* block = mapUntouched(bytes);
    if (block == nullptr) return false;
    ::munmap(block, bytes);
    return true;
}

bool shareHeapUnderAddressSpaceLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
#if defined(M_ARENA_MAX)
    ::mallopt(M_ARENA_MAX, 1);
#endif
    return true;
}

} // namespace platform
