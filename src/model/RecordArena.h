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
#include <cstddef>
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

// Called by TModelRecord's operator new and delete.
void* Allocate(size_t size);
void Release(void* record, size_t size) noexcept;
// A block a record owns (see RecordVector): from the arena's cold chunks while a scope is
// open, else from the heap. Given back through Release like a record. Aligned to 8 bytes only.
void* allocateCold(size_t size);

// Keeps `block` alive until the arena of the innermost open scope on this thread is gone, that
// is until the last record allocated in it is deleted. False (nothing kept) when no scope is
// open. The element file reader keeps the body its records' texts point into this way.
bool keepWithArena(std::shared_ptr<const void> block);
// True when `address` lies inside a record allocated from the arena of the innermost open
// scope on this thread: what that arena keeps outlives it.
bool inCurrentArena(const void* address) noexcept;

// Chunks now held by arenas (for tests).
size_t arenaChunksHeld() noexcept;
// True when the record lies in an arena chunk (for tests).
bool inArena(const void* block) noexcept;

} // namespace record_storage

} // namespace korva
