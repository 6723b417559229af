#include "model/RecordArena.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/Sanitizers.h"

#if defined(KORVA_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define KORVA_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define KORVA_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define KORVA_POISON(address, size) ((void)(address), (void)(size))
#define KORVA_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace korva {

namespace {

using record_storage::detail::ArenaRun;
using record_storage::detail::ArenaRuns;
using record_storage::detail::ChunkHeader;
using record_storage::detail::inRegion;
using record_storage::detail::kAlign;
using record_storage::detail::kChunkSize;
using record_storage::detail::kColdAlign;
using record_storage::detail::kLargestSlot;
using record_storage::detail::kRegionChunks;
using record_storage::detail::kRegionSize;
constexpr size_t kCommitStep = size_t{1} << 21; // address space made usable 2 MB at a time
// Chunks given back keep their pages for the next arena up to this many (64 MB, more than the
// largest element takes); beyond it their pages go back to the system.
constexpr size_t kWarmChunks = 1024;

constexpr size_t roundUp(size_t value, size_t to) {
    return (value + to - 1) / to * to;
}

// The reserved range and its free chunks. All of it is constant-initialised, so that records
// made by the constructors of other files' statics find it ready.
using record_storage::detail::gRegionBase;
constinit std::mutex gRegionLock;
constinit bool gReserveTried = false;
constinit size_t gChunksCut = 0;         // chunks ever taken from the range, in address order
constinit size_t gCommitted = 0;         // bytes of the range usable so far
constinit uint32_t gWarm[kWarmChunks]{}; // free chunks whose pages are still present
constinit size_t gWarmCount = 0;
constinit uint32_t gCold[kRegionChunks]{}; // free chunks whose pages were given back
constinit size_t gColdCount = 0;
constinit std::atomic<size_t> gChunksHeld{0};

// Under gRegionLock.
bool Reserve() {
    if (gRegionBase.load(std::memory_order_relaxed) != 0) return true;
    if (gReserveTried) return false;
    gReserveTried = true;
    void* range = ::mmap(nullptr, kRegionSize + kCommitStep, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) return false;
    // Chunks sit at multiples of their size, so that a block finds its chunk's header; the
    // steps made usable start on large-page boundaries.
    const uintptr_t start = reinterpret_cast<uintptr_t>(range);
    const uintptr_t base = roundUp(start, kCommitStep);
#if defined(KORVA_ASAN)
    // Records hold the only pointers to their texts; the leak checker must see them.
    __lsan_register_root_region(reinterpret_cast<void*>(base), kRegionSize);
#endif
    gRegionBase.store(base, std::memory_order_release);
    return true;
}

char* chunkAt(size_t index) {
    return reinterpret_cast<char*>(gRegionBase.load(std::memory_order_relaxed) +
                                   index * kChunkSize);
}

size_t IndexOf(const void* chunk) {
    return (reinterpret_cast<uintptr_t>(chunk) - gRegionBase.load(std::memory_order_relaxed)) /
           kChunkSize;
}

// A free chunk, or nullptr when the range is unavailable or used up.
char* takeChunk() {
    std::lock_guard<std::mutex> guard(gRegionLock);
    if (gWarmCount > 0) return chunkAt(gWarm[--gWarmCount]);
    if (gColdCount > 0) return chunkAt(gCold[--gColdCount]);
    if (!Reserve() || gChunksCut == kRegionChunks) return nullptr;
    const size_t end = (gChunksCut + 1) * kChunkSize;
    if (end > gCommitted) {
        const size_t committed = roundUp(end, kCommitStep);
        char* from = chunkAt(0) + gCommitted;
        const size_t length = committed - gCommitted;
        if (::mprotect(from, length, PROT_READ | PROT_WRITE) != 0) return nullptr;
        // Large pages where the system offers them, from the second step on: a large element's
        // records fault in a few pages rather than thousands, while the first step, which a
        // small element never leaves, faults in only the pages it touches (a large page is
        // cleared whole on its first touch, a cost the start-up would wait for).
        if (gCommitted > 0) ::madvise(from, length, MADV_HUGEPAGE);
        gCommitted = committed;
    }
    return chunkAt(gChunksCut++);
}

void dropPages(char* first, char* end) {
    ::madvise(first, static_cast<size_t>(end - first), MADV_DONTNEED);
}

// Gives back the chunks of a list linked through their headers (newest first). Chunks cut one
// after another lie one below the other in the list, so runs of them go back in one call.
void giveChunks(ChunkHeader* chunk) {
    std::lock_guard<std::mutex> guard(gRegionLock);
    char* runStart = nullptr;
    char* runEnd = nullptr;
    while (chunk) {
        ChunkHeader* previous = chunk->previous; // read before the pages may go
        char* bytes = reinterpret_cast<char*>(chunk);
        KORVA_UNPOISON(bytes, kChunkSize);
        const uint32_t index = static_cast<uint32_t>(IndexOf(bytes));
        if (gWarmCount < kWarmChunks) {
            gWarm[gWarmCount++] = index;
        } else {
            gCold[gColdCount++] = index;
            if (runStart && bytes + kChunkSize == runStart) {
                runStart = bytes;
            } else {
                if (runStart) dropPages(runStart, runEnd);
                runStart = bytes;
                runEnd = bytes + kChunkSize;
            }
        }
        chunk = previous;
    }
    if (runStart) dropPages(runStart, runEnd);
}

} // namespace

// Slots follow each chunk's header in 16-byte steps. The runs and the count of blocks handed
// out (the base) are read and advanced inline by record_storage::Allocate and allocateCold;
// here a run gets its next chunk.
class RecordArena : public ArenaRuns {
public:
    static RecordArena* Create() { return new RecordArena(); }

    // A slot of `size` bytes (at most kLargestSlot) from the record chunks or the cold ones,
    // or nullptr when no chunk is to be had.
    void* Allocate(size_t size, bool cold) noexcept {
        ArenaRun& run = cold ? this->cold : hot;
        const size_t slot = record_storage::detail::slotFor(size, cold ? kColdAlign : kAlign);
        if (static_cast<size_t>(run.end - run.next) < slot && !newChunk(run)) return nullptr;
        return record_storage::detail::fromRun(*this, run, slot);
    }

    // The scope has closed: from now on the arena lives as long as its blocks.
    void Close() noexcept {
        const int64_t handOver = kOpenBias - allocated;
        if (live_.fetch_sub(handOver, std::memory_order_acq_rel) == handOver) Destroy();
    }

    void keep(std::shared_ptr<const void> block) { kept_.push_back(std::move(block)); }

    // `count` of its blocks are gone.
    void Drop(int64_t count = 1) noexcept {
        if (live_.fetch_sub(count, std::memory_order_acq_rel) == count) Destroy();
    }

private:
    RecordArena() = default;

    void Destroy() noexcept {
        gChunksHeld.fetch_sub(chunks_, std::memory_order_relaxed);
        giveChunks(last_);
        delete this;
    }

    // Both runs' chunks hang in the one list the arena gives back.
    bool newChunk(ArenaRun& run) noexcept {
        char* chunk = takeChunk();
        if (!chunk) return false;
        last_ = ::new (chunk) ChunkHeader{this, last_};
        run.next = chunk + sizeof(ChunkHeader);
        run.end = chunk + kChunkSize;
        ++chunks_;
        gChunksHeld.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // While the scope is open the count carries a bias no number of blocks can reach, so that
    // blocks deleted during the read cannot bring it to zero; allocations are counted apart
    // and settled when the scope closes.
    static constexpr int64_t kOpenBias = int64_t{1} << 62;
    std::atomic<int64_t> live_{kOpenBias};
    ChunkHeader* last_ = nullptr;
    size_t chunks_ = 0;
    std::vector<std::shared_ptr<const void>> kept_; // given back with the chunks
};

namespace record_storage::detail {

constinit thread_local ArenaRuns* tCurrentArena = nullptr;
constinit std::atomic<uintptr_t> gRegionBase{0};

} // namespace record_storage::detail

namespace {

using record_storage::detail::tCurrentArena;

// The arena of the innermost open scope on this thread, or nullptr.
RecordArena* currentArena() noexcept {
    return static_cast<RecordArena*>(tCurrentArena);
}

// The open release batches on this thread, and the blocks given back under them not yet
// settled with their arena (all of one arena).
constinit thread_local int32_t tBatchDepth = 0;
constinit thread_local RecordArena* tPendingArena = nullptr;
constinit thread_local int64_t tPendingDrops = 0;

void settlePending() noexcept {
    RecordArena* arena = tPendingArena;
    const int64_t count = tPendingDrops;
    tPendingArena = nullptr;
    tPendingDrops = 0;
    if (arena) arena->Drop(count);
}

// An arena slot, or nullptr when no scope is open, the block is too large or no chunk is free.
void* arenaSlot(size_t size, bool cold) noexcept {
    RecordArena* arena = currentArena();
    return arena && size <= kLargestSlot ? arena->Allocate(size, cold) : nullptr;
}

void releaseArenaBlock(void* block) noexcept {
    const uintptr_t chunk = reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kChunkSize} - 1);
    RecordArena* arena = static_cast<RecordArena*>(reinterpret_cast<ChunkHeader*>(chunk)->arena);
    if (tBatchDepth == 0) {
        arena->Drop();
        return;
    }
    // The arena cannot go while drops are pending on it: its count stays above them.
    if (arena != tPendingArena) {
        settlePending();
        tPendingArena = arena;
    }
    ++tPendingDrops;
}

} // namespace

RecordArenaScope::RecordArenaScope() : arena_(RecordArena::Create()), outer_(currentArena()) {
    tCurrentArena = arena_;
}

RecordArenaScope::~RecordArenaScope() {
    tCurrentArena = outer_;
    arena_->Close();
}

RecordReleaseBatch::RecordReleaseBatch() noexcept {
    ++tBatchDepth;
}

RecordReleaseBatch::~RecordReleaseBatch() {
    if (--tBatchDepth == 0) settlePending();
}

namespace record_storage {

void* detail::allocateSlow(size_t size, bool cold) {
    if (void* block = arenaSlot(size, cold)) return block;
    return ::operator new(size);
}

void Release(void* record, size_t size) noexcept {
    if (!record) return;
    if (!inRegion(record)) {
        ::operator delete(record);
        return;
    }
    KORVA_POISON(record, size);
    releaseArenaBlock(record);
}

bool keepWithArena(std::shared_ptr<const void> block) {
    RecordArena* arena = currentArena();
    if (!arena) return false;
    arena->keep(std::move(block));
    return true;
}

size_t arenaChunksHeld() noexcept {
    return gChunksHeld.load(std::memory_order_relaxed);
}

bool inArena(const void* block) noexcept {
    return inRegion(block);
}

} // namespace record_storage

} // namespace korva
