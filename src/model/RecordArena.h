#pragma once
// Storage of model records (everything derived from TModelRecord).
//
// A record is allocated through its class's operator new: one block of the general heap, or,
// while a RecordArenaScope is open on the thread, a slot of that scope's arena. An arena takes
// its slots from chunks of up to 64 KB in turn, so reading an element's tens of thousands of
// records costs one allocation per chunk, and the chunks are given back together once the last
// of its records is gone (when the element is released). A record deleted earlier leaves its
// slot unused until then.
//
// Every record is preceded by one word naming the arena that holds it (none for a heap block),
// so `delete` needs nothing but the pointer: a record may be moved to another element, kept
// longer than the element it was read with, or deleted on its own, and its slot stays valid
// until it is deleted. Records start at 16-byte boundaries like any heap block.
#include <cstddef>

namespace korva {

class RecordArena;

// While it lives, records allocated on this thread come from a new arena whose first chunk
// holds about `expectedBytes`. Scopes nest; the innermost one is used.
class RecordArenaScope {
public:
    explicit RecordArenaScope(size_t expectedBytes);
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

// Chunks of arenas now held (for tests).
size_t ArenaChunksHeld() noexcept;

} // namespace record_storage

} // namespace korva
