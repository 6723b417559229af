#pragma once
// Storage of an element's records.
//
// While a RecordArenaScope is open on a thread (reading an element, copying one), the records
// allocated on that thread (everything derived from TModelRecord, through its class operator
// new) come from the scope's arena instead of the general heap. Reading an element's tens of
// thousands of records then costs one allocation per 64 KB chunk, the records lie densely for
// the walks over them, and the chunks are given back together once the last record in them is
// gone (when the element is released). A record deleted earlier leaves its slot unused until
// then. Everything else (texts, vectors, Qt) uses the standard allocator, so the sanitizers
// see every block but the records, and arena slots given back are poisoned for them. An arena
// can keep blocks alive for its records (the file body their texts point into): they are
// given back with its chunks.
//
// Chunks are cut from one range of address space reserved at the first use, so `delete` tells
// an arena record from a heap record by its address alone, with no word of its own: a record
// may be moved to another element, kept longer than the element it was read with, or deleted
// on its own, and stays valid until it is deleted. Records larger than a slot, records
// allocated with no scope open, and every record when the range could not be reserved come
// from the heap. Records start at 16-byte boundaries like any heap block.
#include <cstddef>
#include <memory>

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

namespace record_storage {

// Called by TModelRecord's operator new and delete.
void* Allocate(size_t size);
void Release(void* record, size_t size) noexcept;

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
