#pragma once
// Reading and writing an element file through the body keystream. The element reader and
// writer never touch the stream directly: they go through these operations, which keep the
// element's position counter (`streamPos`), leave bytes below `headerLength` clear, and serve
// the reader's many small field reads from one program-wide 64 KB block cache.
//
// The stream an element works on is attached with SetElementStream for the length of one
// read or write; it lives in the element's `stream` slot and must only be set through
// SetElementStream.
#include "model/ScrambleStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korva {

struct TElement;

// Size of one block of the read cache.
inline constexpr int32_t kReadCacheBlockSize = 65536;

// Attaches the stream the element is read from or written to; nullptr detaches it.
void setElementStream(TElement& element, std::shared_ptr<TElementStream> stream);
// The attached stream, or nullptr.
TElementStream* getElementStream(const TElement& element);

// Position counter := position. Reads and writes always work at the position counter.
void ScrambledSeek(TElement& element, int32_t position);

// Reads `count` bytes at the position counter straight from the stream; when the counter is
// at or above the header length, unscrambles them with the element's scramble key (the first
// byte decides for the whole read). The counter advances by `count` even when the stream
// delivers fewer bytes; the rest of the buffer is left as it was. Returns the bytes
// delivered. Stream failures are not raised.
size_t ScrambledRead(TElement& element, void* buffer, size_t count);

// Writes `count` bytes at the position counter; when the counter is at or above the header
// length the caller's buffer is scrambled in place first (it holds scrambled bytes after the
// call). The counter advances by `count`. Throws TStreamError when the write fails or no
// stream is attached.
void ScrambledWrite(TElement& element, void* buffer, size_t count);

// Empties the read cache.
void ResetReadCache();

// Position counter := position; empties the cache when it was filled for another element,
// file, file tag or stream.
void ScrambledSeekCached(TElement& element, int32_t position);

// Delivers `count` bytes starting at the position counter, unscrambled, from the block cache
// (loading blocks as needed); any count, so fields of 64 KB and more read back. With the
// cache disabled this is ScrambledRead. The counter advances by `count`; returns the bytes
// delivered (fewer at the end of the stream, the rest of the buffer left as it was). The
// cache is also emptied when the scramble key changed since it was filled, so a re-read
// under another security key never sees bytes of the previous attempt.
size_t ScrambledReadCached(TElement& element, void* buffer, size_t count);

// The cache is off at program start; the element reader switches it on after the header.
void setReadCacheEnabled(bool enabled);
bool readCacheEnabled();
// The block now held by the cache, -1 when none.
int32_t cachedBlockNumber();

// Bytes of the attached stream from the position counter to its end (0 when none).
int64_t scrambledRemaining(const TElement& element);

// Back to the state at program start: cache empty and disabled, no owner. For tests.
void resetScrambledAccessState();

} // namespace korva
