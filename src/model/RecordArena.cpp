#include "model/RecordArena.h"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define KORVA_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define KORVA_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
// The sanitizer keeps its own operator new, so that it still checks every other block.
#define KORVA_ARENA_RECORDS_ONLY 1
#else
#define KORVA_POISON(address, size) ((void)(address), (void)(size))
#define KORVA_UNPOISON(address, size) ((void)(address), (void)(size))
#define KORVA_ARENA_RECORDS_ONLY 0
#endif

namespace korva {

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kChunkSize = size_t{1} << 16;
constexpr size_t kRegionChunks = size_t{1} << 19; // 32 GB of address space, no memory
constexpr size_t kRegionSize = kChunkSize * kRegionChunks;
constexpr size_t kCommitStep = size_t{1} << 21; // address space made usable 2 MB at a time
// Larger blocks (an element, a block's slot array) always come from the heap.
constexpr size_t kLargestSlot = 4096;
// Chunks given back keep their pages for the next arena up to this many (64 MB, more than the
// largest element takes); beyond it their pages go back to the system.
constexpr size_t kWarmChunks = 1024;

constexpr size_t RoundUp(size_t value, size_t to) {
    return (value + to - 1) / to * to;
}

// The first 16 bytes of every chunk.
struct ChunkHeader {
    RecordArena* arena;
    ChunkHeader* previous; // the arena's chunk before this one
};
static_assert(sizeof(ChunkHeader) == kAlign);

// The reserved range and its free chunks. All of it is constant-initialised, so that it works
// for the first operator new of the process, before any constructor has run.
constinit std::atomic<uintptr_t> gBase{0};
constinit std::mutex gRegionLock;
constinit bool gReserveTried = false;
constinit size_t gChunksCut = 0;         // chunks ever taken from the range, in address order
constinit size_t gCommitted = 0;         // bytes of the range usable so far
constinit uint32_t gWarm[kWarmChunks]{}; // free chunks whose pages are still present
constinit size_t gWarmCount = 0;
constinit uint32_t gCold[kRegionChunks]{}; // free chunks whose pages were given back
constinit size_t gColdCount = 0;
constinit std::atomic<size_t> gChunksHeld{0};

bool InRegion(const void* block) noexcept {
    const uintptr_t base = gBase.load(std::memory_order_acquire);
    return base != 0 && reinterpret_cast<uintptr_t>(block) - base < kRegionSize;
}

// Under gRegionLock.
bool Reserve() {
    if (gBase.load(std::memory_order_relaxed) != 0) return true;
    if (gReserveTried) return false;
    gReserveTried = true;
    void* range = ::mmap(nullptr, kRegionSize + kCommitStep, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) return false;
    // Chunks sit at multiples of their size, so that a block finds its chunk's header; the
    // steps made usable start on large-page boundaries.
    const uintptr_t start = reinterpret_cast<uintptr_t>(range);
    const uintptr_t base = RoundUp(start, kCommitStep);
#if defined(__SANITIZE_ADDRESS__)
    // Records hold the only pointers to their texts; the leak checker must see them.
    __lsan_register_root_region(reinterpret_cast<void*>(base), kRegionSize);
#endif
    gBase.store(base, std::memory_order_release);
    return true;
}

char* ChunkAt(size_t index) {
    return reinterpret_cast<char*>(gBase.load(std::memory_order_relaxed) + index * kChunkSize);
}

size_t IndexOf(const void* chunk) {
    return (reinterpret_cast<uintptr_t>(chunk) - gBase.load(std::memory_order_relaxed)) /
           kChunkSize;
}

// A free chunk, or nullptr when the range is unavailable or used up.
char* TakeChunk() {
    std::lock_guard<std::mutex> guard(gRegionLock);
    if (gWarmCount > 0) return ChunkAt(gWarm[--gWarmCount]);
    if (gColdCount > 0) return ChunkAt(gCold[--gColdCount]);
    if (!Reserve() || gChunksCut == kRegionChunks) return nullptr;
    const size_t end = (gChunksCut + 1) * kChunkSize;
    if (end > gCommitted) {
        const size_t committed = RoundUp(end, kCommitStep);
        char* from = ChunkAt(0) + gCommitted;
        const size_t length = committed - gCommitted;
        if (::mprotect(from, length, PROT_READ | PROT_WRITE) != 0) return nullptr;
        // Large pages where the system offers them: an element's records fault in a few pages
        // rather than thousands.
        ::madvise(from, length, MADV_HUGEPAGE);
        gCommitted = committed;
    }
    return ChunkAt(gChunksCut++);
}

void DropPages(char* first, char* end) {
    ::madvise(first, static_cast<size_t>(end - first), MADV_DONTNEED);
}

// Gives back the chunks of a list linked through their headers (newest first). Chunks cut one
// after another lie one below the other in the list, so runs of them go back in one call.
void GiveChunks(ChunkHeader* chunk) {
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
                if (runStart) DropPages(runStart, runEnd);
                runStart = bytes;
                runEnd = bytes + kChunkSize;
            }
        }
        chunk = previous;
    }
    if (runStart) DropPages(runStart, runEnd);
}

} // namespace

// Where a block goes: records by themselves, so that walks over many records stay dense, and
// their texts and vectors beside them.
enum class ArenaStream { Records = 0, Blocks = 1 };

// Slots follow each chunk's header in 16-byte steps; each stream fills chunks of its own.
class RecordArena {
public:
    static RecordArena* Create() {
        // Not with `new`: an enclosing scope's arena would hold this one's bookkeeping.
        void* place = std::malloc(sizeof(RecordArena));
        if (!place) throw std::bad_alloc();
        return ::new (place) RecordArena();
    }

    // A slot of `size` bytes (at most kLargestSlot), or nullptr when no chunk is to be had.
    void* Allocate(size_t size, ArenaStream stream) noexcept {
        Cursor& cursor = cursors_[static_cast<size_t>(stream)];
        const size_t slot = RoundUp(size == 0 ? 1 : size, kAlign);
        if (static_cast<size_t>(cursor.end - cursor.next) < slot && !NewChunk(cursor))
            return nullptr;
        void* block = cursor.next;
        cursor.next += slot;
        ++allocated_;
        return block;
    }

    // The scope has closed: from now on the arena lives as long as its blocks.
    void Close() noexcept {
        const int64_t handOver = kOpenBias - allocated_;
        if (live_.fetch_sub(handOver, std::memory_order_acq_rel) == handOver) Destroy();
    }

    // One of its blocks is gone.
    void Drop() noexcept {
        if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy();
    }

private:
    RecordArena() = default;

    void Destroy() noexcept {
        gChunksHeld.fetch_sub(chunks_, std::memory_order_relaxed);
        GiveChunks(last_);
        this->~RecordArena();
        std::free(this);
    }

    struct Cursor {
        char* next = nullptr;
        char* end = nullptr;
    };

    bool NewChunk(Cursor& cursor) noexcept {
        char* chunk = TakeChunk();
        if (!chunk) return false;
        last_ = ::new (chunk) ChunkHeader{this, last_};
        cursor.next = chunk + sizeof(ChunkHeader);
        cursor.end = chunk + kChunkSize;
        ++chunks_;
        gChunksHeld.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // While the scope is open the count carries a bias no number of blocks can reach, so that
    // blocks deleted during the read cannot bring it to zero; allocations are counted apart
    // and settled when the scope closes.
    static constexpr int64_t kOpenBias = int64_t{1} << 62;
    std::atomic<int64_t> live_{kOpenBias};
    int64_t allocated_ = 0;
    ChunkHeader* last_ = nullptr;
    size_t chunks_ = 0;
    std::array<Cursor, 2> cursors_{};
};

namespace {

constinit thread_local RecordArena* tCurrentArena = nullptr;

// An arena slot, or nullptr when no scope is open, the block is too large or no chunk is free.
void* ArenaSlot(size_t size, ArenaStream stream) noexcept {
    RecordArena* arena = tCurrentArena;
    return arena && size <= kLargestSlot ? arena->Allocate(size, stream) : nullptr;
}

void ReleaseArenaBlock(void* block) noexcept {
    const uintptr_t chunk = reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kChunkSize} - 1);
    reinterpret_cast<ChunkHeader*>(chunk)->arena->Drop();
}

} // namespace

RecordArenaScope::RecordArenaScope() : arena_(RecordArena::Create()), outer_(tCurrentArena) {
    tCurrentArena = arena_;
}

RecordArenaScope::~RecordArenaScope() {
    tCurrentArena = outer_;
    arena_->Close();
}

namespace record_storage {

void* Allocate(size_t size) {
    if (void* record = ArenaSlot(size, ArenaStream::Records)) return record;
    return ::operator new(size);
}

void Release(void* record, size_t size) noexcept {
    if (!record) return;
    if (!InRegion(record)) {
        ::operator delete(record);
        return;
    }
    KORVA_POISON(record, size);
    ReleaseArenaBlock(record);
}

size_t ArenaChunksHeld() noexcept {
    return gChunksHeld.load(std::memory_order_relaxed);
}

bool ArenaTakesAllSmallBlocks() noexcept {
    return !KORVA_ARENA_RECORDS_ONLY;
}

bool InArena(const void* block) noexcept {
    return InRegion(block);
}

} // namespace record_storage

} // namespace korva

#if !KORVA_ARENA_RECORDS_ONLY

// The program's operator new and delete: small blocks from the thread's open arena, the rest
// from the heap. The aligned forms are left to the library: they never meet an arena block.

namespace {

void* HeapBlock(std::size_t size) {
    for (;;) {
        if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* NewBlock(std::size_t size) {
    if (void* block = korva::ArenaSlot(size, korva::ArenaStream::Blocks)) return block;
    return HeapBlock(size);
}

void* NewBlockNoThrow(std::size_t size) noexcept {
    try {
        return NewBlock(size);
    } catch (...) {
        return nullptr;
    }
}

void DeleteBlock(void* block) noexcept {
    if (!block) return;
    if (korva::InRegion(block)) {
        korva::ReleaseArenaBlock(block);
    } else {
        std::free(block);
    }
}

} // namespace

void* operator new(std::size_t size) {
    return NewBlock(size);
}
void* operator new[](std::size_t size) {
    return NewBlock(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return NewBlockNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return NewBlockNoThrow(size);
}
void operator delete(void* block) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, std::size_t) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    DeleteBlock(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    DeleteBlock(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    DeleteBlock(block);
}

#endif
