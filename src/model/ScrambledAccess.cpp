/*
 * Reads and writes an element's file at a position kept in the element, applying the keystream
 * beyond the clear header. Plain calls go straight to the stream, while cached reads copy from one
 * unscrambled block shared by all elements. That block is tied to an owner record, and a mismatch
 * with the element at hand discards it. Cached reading starts with ScrambledSeekCached, which
 * makes the fullest owner check; with the cache off, both cached calls do the work of the plain
 * ones.
 */
#include "model/ScrambledAccess.h"

#include "model/Element.h"
#include "model/Scramble.h"

#include <array>
#include <cstring>
#include <string>

namespace korva {

namespace {

// Whom the cached block belongs to: the bytes are valid only for this element, file, stream
// and key.
struct CacheOwner {
    // The pointers kept here are only compared, never followed.
    const TElement* element = nullptr;
    const TElementStream* stream = nullptr;
    platform::NativePath fileName;
    const platform::File* file = nullptr;
    int32_t fileTag = 0;
    uint32_t key = 0;
    int32_t headerLength = 0;
};

struct ReadCache {
    std::array<uint8_t, kReadCacheBlockSize> buffer{};
    // -1 means no block is held; it can't match a block worked out from a position of 0 or more,
    // so the next cached read loads afresh.
    int32_t block = -1;
    size_t valid = 0; // bytes of the block that the stream delivered
    bool enabled = false;
    CacheOwner owner;
};

ReadCache& cache() {
    static ReadCache instance;
    return instance;
}

// Stops at INT32_MAX instead of overflowing: 2147483640 plus 100 gives 2147483647.
int32_t advance(int32_t position, size_t count) {
    const int64_t next = static_cast<int64_t>(position) + static_cast<int64_t>(count);
    return next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
}

// Leaves out the file name, which only ScrambledSeekCached compares, so a changed name alone goes
// unnoticed until the next cached seek.
bool sameOwnerQuick(const CacheOwner& owner, const TElement& element) {
    return owner.element == &element && owner.stream == getElementStream(element) &&
           owner.file == element.dataFile.file.get() && owner.fileTag == element.fileTag &&
           owner.key == element.scrambleKey && owner.headerLength == element.headerLength;
}

void takeOwnership(ReadCache& c, const TElement& element) {
    c.block = -1;
    c.valid = 0;
    c.owner.element = &element;
    c.owner.stream = getElementStream(element);
    c.owner.fileName = element.fileName;
    c.owner.file = element.dataFile.file.get();
    c.owner.fileTag = element.fileTag;
    c.owner.key = element.scrambleKey;
    c.owner.headerLength = element.headerLength;
}

// Reads and unscrambles block `block` into the cache; false when the stream has no byte of it.
bool loadBlock(ReadCache& c, TElement& element, int32_t block) {
    // Cleared before the read, since a failed load may already have overwritten the buffer and
    // must not leave the old block number standing.
    c.block = -1;
    c.valid = 0;
    TElementStream* stream = getElementStream(element);
    if (!stream) return false;
    const int64_t start = static_cast<int64_t>(block) * kReadCacheBlockSize;
    const size_t n = stream->ReadAt(start, c.buffer.data(), c.buffer.size());
    if (n == 0) return false;
    // Bytes of the clear header stay as they are, so that even a cached read of them is right.
    const int64_t clearEnd = element.headerLength > start ? element.headerLength - start : 0;
    // With a header of 100 bytes, block 0 and 500 bytes read, 100 are skipped and the keystream
    // starts at position 100; with only 60 read, all 60 are skipped.
    const size_t skip = clearEnd >= static_cast<int64_t>(n) ? n : static_cast<size_t>(clearEnd);
    ScrambleBytes(element.scrambleKey, static_cast<uint32_t>(start + static_cast<int64_t>(skip)),
                  c.buffer.data() + skip, n - skip);
    c.block = block;
    c.valid = n;
    return true;
}

} // namespace

void setElementStream(TElement& element, std::shared_ptr<TElementStream> stream) {
    element.stream = std::move(stream);
}

TElementStream* getElementStream(const TElement& element) {
    // The cast is unchecked and relies on the pointer having been stored as a TElementStream, as
    // setElementStream does.
    return static_cast<TElementStream*>(element.stream.get());
}

void ScrambledSeek(TElement& element, int32_t position) {
    element.streamPos = position;
}

size_t ScrambledRead(TElement& element, void* buffer, size_t count) {
    const int32_t position = element.streamPos;
    size_t n = 0;
    TElementStream* stream = getElementStream(element);
    if (stream && position >= 0 && count > 0) {
        n = stream->ReadAt(position, buffer, count);
        if (position >= element.headerLength)
            ScrambleBytes(element.scrambleKey, static_cast<uint32_t>(position), buffer, n);
    }
    // Moves on by the bytes asked for, not those received, so a short read can leave the position
    // past the end; callers must check the returned count.
    element.streamPos = advance(position, count);
    return n;
}

// Scrambles the caller's buffer in place, so beyond the header its contents are no longer readable
// after the call. If the stream throws, the position stays where it was.
void ScrambledWrite(TElement& element, void* buffer, size_t count) {
    TElementStream* stream = getElementStream(element);
    if (!stream) throw TStreamError("No stream to write the element to");
    const int32_t position = element.streamPos;
    if (position < 0) throw TStreamError("Write before the start of the element file");
    if (position >= element.headerLength)
        ScrambleBytes(element.scrambleKey, static_cast<uint32_t>(position), buffer, count);
    // A cached copy of these bytes would now be stale.
    ReadCache& c = cache();
    // Dropped before the write, so a write that throws midway can't leave an outdated block in
    // use.
    if (c.owner.element == &element) c.block = -1;
    stream->WriteAt(position, buffer, count);
    element.streamPos = advance(position, count);
}

// Keeps the owner and the enabled flag; only the block is read again.
void ResetReadCache() {
    cache().block = -1;
    cache().valid = 0;
}

void ScrambledSeekCached(TElement& element, int32_t position) {
    ReadCache& c = cache();
    if (!sameOwnerQuick(c.owner, element) || c.owner.fileName != element.fileName)
        takeOwnership(c, element);
    element.streamPos = position;
    if (!c.enabled) ScrambledSeek(element, position);
}

size_t ScrambledReadCached(TElement& element, void* buffer, size_t count) {
    ReadCache& c = cache();
    if (!c.enabled) return ScrambledRead(element, buffer, count);
    if (!sameOwnerQuick(c.owner, element)) takeOwnership(c, element);

    const int32_t first = element.streamPos;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    if (first >= 0) {
        while (done < count) {
            const int64_t position = static_cast<int64_t>(first) + static_cast<int64_t>(done);
            // Keeps the block number within what the cast below can hold.
            if (position > INT32_MAX) break;
            const auto block = static_cast<int32_t>(position / kReadCacheBlockSize);
            if (block != c.block && !loadBlock(c, element, block)) break;
            const size_t offset = static_cast<size_t>(position % kReadCacheBlockSize);
            if (offset >= c.valid) break; // past the end of the stream
            const size_t available = c.valid - offset;
            // Takes what is left of this block at most. With full blocks of B bytes, B being over
            // 20, a read of 20 at position B - 8 copies 8 bytes from block 0, then 12 from block
            // 1.
            const size_t n = count - done < available ? count - done : available;
            std::memcpy(out + done, c.buffer.data() + offset, n);
            done += n;
            if (c.valid < c.buffer.size()) break; // a short block is the last one
        }
    }
    element.streamPos = advance(first, count);
    return done;
}

// Switching off keeps the block and its owner. ScrambledWrite drops the owner's block in either
// state, so its writes made meanwhile are not hidden when the cache is switched on again.
void setReadCacheEnabled(bool enabled) {
    cache().enabled = enabled;
}

bool readCacheEnabled() {
    return cache().enabled;
}

int32_t cachedBlockNumber() {
    return cache().block;
}

int64_t scrambledRemaining(const TElement& element) {
    const TElementStream* stream = getElementStream(element);
    if (!stream || element.streamPos < 0) return 0;
    const int64_t remaining = stream->Size() - element.streamPos;
    // The position may lie past the end after a short read, hence the floor of 0.
    return remaining > 0 ? remaining : 0;
}

// Goes further than ResetReadCache: it also switches the cache off and forgets the owner.
void resetScrambledAccessState() {
    ReadCache& c = cache();
    c.block = -1;
    c.valid = 0;
    c.enabled = false;
    c.owner = CacheOwner{};
}

} // namespace korva
