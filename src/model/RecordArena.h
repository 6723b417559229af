#pragma once
// Storage of an element's records and of the texts and small vectors they own.
//
// While a RecordArenaScope is open on a thread (reading an element, copying one), the records
// allocated on that thread (everything derived from TModelRecord) come from the scope's arena
// instead of the general heap. In builds without the address sanitizer the same holds for every
// other small block the thread allocates with `new` meanwhile: the records' texts, history
// entries, action lists and kept bytes. Reading an element's tens of thousands of records,
// texts and vectors then costs one allocation per 64 KB chunk, and the chunks are given back
// together once the last block in them is gone (when the element is released). A block deleted
// earlier leaves its slot unused until then.
//
// Chunks are cut from one range of address space reserved at the first use, so `delete` tells
// an arena block from a heap block by its address alone, with no word of its own: a block may
// be moved to another element, kept longer than the element it was read with, or deleted on its
// own, and stays valid until it is deleted. Blocks larger than a slot, blocks allocated with
// no scope open, and every block when the range could not be reserved come from the heap.
// Blocks start at 16-byte boundaries like any heap block.
#include <cstddef>

namespace korva {

class RecordArena;

// While it lives, records and small blocks allocated on this thread come from a new arena.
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

// Chunks now held by arenas (for tests).
size_t ArenaChunksHeld() noexcept;
// True when small blocks other than records are taken from the arena too (no sanitizer).
bool ArenaTakesAllSmallBlocks() noexcept;
// True when the block lies in an arena chunk (for tests).
bool InArena(const void* block) noexcept;

} // namespace record_storage

} // namespace korva
