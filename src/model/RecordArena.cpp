#include "model/RecordArena.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KORVA_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define KORVA_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define KORVA_POISON(address, size) ((void)(address), (void)(size))
#define KORVA_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace korva {

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kTagSize = sizeof(void*); // the word before every record
static_assert(kTagSize == 8, "slots are laid out for an eight-byte tag");
constexpr size_t kMinChunk = 4096;
constexpr size_t kMaxChunk = size_t{1} << 16;
// Larger records (an element) always take a heap block of their own.
constexpr size_t kLargestSlot = 4096;

std::atomic<size_t> gChunksHeld{0};

constexpr size_t RoundUp(size_t value, size_t to) {
    return (value + to - 1) / to * to;
}

} // namespace

// Chunks are linked through their first word; slots follow at an address eight bytes short of
// a 16-byte boundary, so that each record after its tag starts on one. A slot's length keeps
// the next slot in the same position.
class RecordArena {
public:
    explicit RecordArena(size_t expectedBytes)
        : nextChunk_(std::clamp(RoundUp(expectedBytes, kMinChunk), kMinChunk, kMaxChunk)) {}

    ~RecordArena() {
        while (chunks_) {
            Chunk* next = chunks_->next;
            KORVA_UNPOISON(chunks_, chunks_->size);
            ::operator delete(chunks_);
            gChunksHeld.fetch_sub(1, std::memory_order_relaxed);
            chunks_ = next;
        }
    }

    // A record slot of `size` bytes; the tag before it is written by the caller.
    char* Allocate(size_t size) {
        const size_t slot = RoundUp(size + kTagSize, kAlign);
        if (static_cast<size_t>(end_ - next_) < slot) NewChunk(slot);
        char* tag = next_;
        next_ += slot;
        ++allocated_;
        return tag;
    }

    // The scope has closed: from now on the arena lives as long as its records.
    void Close() noexcept {
        const int64_t handOver = kOpenBias - allocated_;
        if (live_.fetch_sub(handOver, std::memory_order_acq_rel) == handOver) delete this;
    }

    // One of its records is gone.
    void Drop() noexcept {
        if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

private:
    struct Chunk {
        Chunk* next;
        size_t size;
    };
    static_assert(sizeof(Chunk) == kAlign);

    void NewChunk(size_t slot) {
        const size_t size =
            std::max(nextChunk_, RoundUp(sizeof(Chunk) + kTagSize + slot, kMinChunk));
        auto* chunk = static_cast<Chunk*>(::operator new(size));
        chunk->next = chunks_;
        chunk->size = size;
        chunks_ = chunk;
        gChunksHeld.fetch_add(1, std::memory_order_relaxed);
        next_ = reinterpret_cast<char*>(chunk) + sizeof(Chunk) + kAlign - kTagSize;
        end_ = reinterpret_cast<char*>(chunk) + size;
        nextChunk_ = std::min(nextChunk_ * 2, kMaxChunk);
    }

    // While the scope is open the count carries a bias no number of records can reach, so that
    // records deleted during the read cannot bring it to zero; allocations are counted apart
    // and settled when the scope closes.
    static constexpr int64_t kOpenBias = int64_t{1} << 62;
    std::atomic<int64_t> live_{kOpenBias};
    int64_t allocated_ = 0;
    Chunk* chunks_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    size_t nextChunk_;
};

namespace {

thread_local RecordArena* tCurrentArena = nullptr;

RecordArena*& TagOf(void* record) {
    return *reinterpret_cast<RecordArena**>(static_cast<char*>(record) - kTagSize);
}

} // namespace

RecordArenaScope::RecordArenaScope(size_t expectedBytes)
    : arena_(new RecordArena(expectedBytes)), outer_(tCurrentArena) {
    tCurrentArena = arena_;
}

RecordArenaScope::~RecordArenaScope() {
    tCurrentArena = outer_;
    arena_->Close();
}

namespace record_storage {

void* Allocate(size_t size) {
    RecordArena* arena = tCurrentArena;
    char* tag;
    if (arena && size <= kLargestSlot) {
        tag = arena->Allocate(size);
    } else {
        // A heap block: the tag sits in the second word so that the record is aligned.
        arena = nullptr;
        tag = static_cast<char*>(::operator new(size + kAlign)) + kAlign - kTagSize;
    }
    void* record = tag + kTagSize;
    TagOf(record) = arena;
    return record;
}

void Release(void* record, size_t size) noexcept {
    if (!record) return;
    RecordArena* arena = TagOf(record);
    if (!arena) {
        ::operator delete(static_cast<char*>(record) - kAlign);
        return;
    }
    KORVA_POISON(static_cast<char*>(record) - kTagSize, size + kTagSize);
    arena->Drop();
}

size_t ArenaChunksHeld() noexcept {
    return gChunksHeld.load(std::memory_order_relaxed);
}

} // namespace record_storage

} // namespace korva
