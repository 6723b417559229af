#pragma once
// Storage of an element's records.
//
// While a RecordArenaScope is open on a thread (reading an element, copying one), the records
// allocated on that thread (everything derived from TModelRecord, through its class operator
// new) come from the scope's arena instead of the general heap. Reading an element's tens of
// thousands of records then costs one allocation per 64 KB chunk, the records lie densely for
// the walks over them, and the chunks are given back together once the last record in them is
// gone (when the element is released). A record deleted earlier leaves its slot unused until
// then. The vectors a record owns (its kept bytes, status history, action list, category
// children) take their storage the same way (model/RecordVector.h), from a second run of
// chunks of the same arena: the records read together stay dense for the walks over them, and
// the cold blocks are touched only when shown, edited or saved. Everything else (texts, Qt)
// uses the standard allocator, so the sanitizers see every block but the arena's, and arena
// slots given back are poisoned for them. An arena
// can keep blocks alive for its records (the texts of the file they were read from): they are
// given back with its chunks.
//
// Chunks are cut from one range of address space reserved at the first use, so `delete` tells
// an arena record from a heap record by its address alone, with no word of its own: a record
// may be moved to another element, kept longer than the element it was read with, or deleted
// on its own, and stays valid until it is deleted. Records larger than a slot, records
// allocated with no scope open, and every record when the range could not be reserved come
// from the heap. Records start at 16-byte boundaries like any heap block.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

namespace korva {

class RecordArena;

// While it lives, records allocated on this thread come from a new arena.
// Scopes nest; the innermost one is used.
class RecordArenaScope {
public:
    RecordArenaScope();
    ~RecordArenaScope();
    RecordArenaScope(const RecordArenaScope&) = delete;
    RecordArenaScope& operator=(const RecordArenaScope&) = delete;

private:
    RecordArena* arena_;
    RecordArena* outer_;
};

// While it lives, arena blocks given back on this thread are counted here and settled with
// their arena in one step per run of blocks of the same arena, instead of one atomic step each;
// the arena goes, at the latest, when the outermost batch on the thread ends. Batches nest.
// Releasing a block of records (a whole group, an element) opens one.
class RecordReleaseBatch {
public:
    RecordReleaseBatch() noexcept;
    ~RecordReleaseBatch();
    RecordReleaseBatch(const RecordReleaseBatch&) = delete;
    RecordReleaseBatch& operator=(const RecordReleaseBatch&) = delete;
};

namespace record_storage {

// What the inline paths below read: the arena's free part of its current chunk of each kind,
// and the range its chunks are cut from. The rest of the arena lives in RecordArena.cpp.
namespace detail {

inline constexpr size_t kAlign = 16;
// The blocks records own (model/RecordVector.h) hold nothing aligned beyond a pointer: they
// follow one another in 8-byte steps.
inline constexpr size_t kColdAlign = 8;
inline constexpr size_t kChunkSize = size_t{1} << 16;
inline constexpr size_t kRegionChunks = size_t{1} << 19; // 32 GB of address space, no memory
inline constexpr size_t kRegionSize = kChunkSize * kRegionChunks;
// Larger records (an element) always come from the heap.
inline constexpr size_t kLargestSlot = 4096;

// The part of a chunk still free for blocks of one kind.
struct ArenaRun {
    char* next = nullptr;
    char* end = nullptr;
};

// The start of every arena: its two runs and the blocks it has handed out so far.
struct ArenaRuns {
    ArenaRun hot;  // records
    ArenaRun cold; // the blocks records own
    int64_t allocated = 0;
};

// The first 16 bytes of every chunk.
struct ChunkHeader {
    ArenaRuns* arena;
    ChunkHeader* previous; // the arena's chunk before this one
};
static_assert(sizeof(ChunkHeader) == kAlign);

// The arena of the innermost open scope on this thread, or nullptr.
extern constinit thread_local ArenaRuns* tCurrentArena;
// The start of the reserved range, 0 until it is reserved.
extern constinit std::atomic<uintptr_t> gRegionBase;

// A slot of `slot` bytes (a multiple of the run's alignment) from `run` when its chunk has room.
[[gnu::always_inline]] inline void* fromRun(ArenaRuns& arena, ArenaRun& run, size_t slot) noexcept {
    if (static_cast<size_t>(run.end - run.next) < slot) [[unlikely]]
        return nullptr;
    void* block = run.next;
    run.next += slot;
    ++arena.allocated;
    return block;
}
constexpr size_t slotFor(size_t size, size_t align) {
    return ((size == 0 ? 1 : size) + align - 1) / align * align;
}

// Every other case: a new chunk, the heap.
[[gnu::noinline]] void* allocateSlow(size_t size, bool cold);

// A block of `size` bytes from the hot (records) or the cold (owned blocks) run of the open
// scope's arena: inline when the run's chunk has room, else allocateSlow.
template <bool Cold> [[gnu::always_inline]] inline void* allocateIn(size_t size) {
    ArenaRuns* arena = tCurrentArena;
    if (arena && size <= kLargestSlot) [[likely]] {
        if (void* block = fromRun(*arena, Cold ? arena->cold : arena->hot,
                                  slotFor(size, Cold ? kColdAlign : kAlign))) [[likely]]
            return block;
    }
    return allocateSlow(size, Cold);
}

inline bool inRegion(const void* block) noexcept {
    const uintptr_t base = gRegionBase.load(std::memory_order_acquire);
    return base != 0 && reinterpret_cast<uintptr_t>(block) - base < kRegionSize;
}
inline const ChunkHeader* chunkOf(const void* block) noexcept {
    return reinterpret_cast<const ChunkHeader*>(reinterpret_cast<uintptr_t>(block) &
                                                ~(uintptr_t{kChunkSize} - 1));
}

} // namespace detail

// Called by TModelRecord's operator new and delete. A record that fits a slot of the current
// chunk of an open scope's arena costs a few instructions inline.
[[gnu::always_inline]] inline void* Allocate(size_t size) {
    return detail::allocateIn<false>(size);
}
void Release(void* record, size_t size) noexcept;
// A block a record owns (see RecordVector): from the arena's cold chunks while a scope is
// open, else from the heap. Given back through Release like a record. Aligned to 8 bytes only.
[[gnu::always_inline]] inline void* allocateCold(size_t size) {
    return detail::allocateIn<true>(size);
}

// Keeps `block` alive until the arena of the innermost open scope on this thread is gone, that
// is until the last record allocated in it is deleted. False (nothing kept) when no scope is
// open. The element file reader keeps the body its records' texts point into this way.
bool keepWithArena(std::shared_ptr<const void> block);
// True when `address` lies inside a record allocated from the arena of the innermost open
// scope on this thread: what that arena keeps outlives it.
inline bool inCurrentArena(const void* address) noexcept {
    detail::ArenaRuns* arena = detail::tCurrentArena;
    return arena && detail::inRegion(address) && detail::chunkOf(address)->arena == arena;
}

// Chunks now held by arenas (for tests).
size_t arenaChunksHeld() noexcept;
// True when the record lies in an arena chunk (for tests).
bool inArena(const void* block) noexcept;

} // namespace record_storage

} // namespace korva
