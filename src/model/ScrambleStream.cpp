/*
 * Backs the element stream interface with two stores, a byte string in memory and an open file.
 * Both writers pass the same range check before touching their store, so a refused write changes
 * nothing. Readers report trouble only through a short count.
 */
#include "model/ScrambleStream.h"

#include <cstring>

namespace korva {

namespace {

// The end of the write may equal the limit: at position 0x7FFFFFF0 a count of 15 passes and 16
// throws.
void checkWriteRange(int64_t position, size_t count) {
    if (position < 0 ||
        static_cast<uint64_t>(position) + count > static_cast<uint64_t>(kMaxElementStreamSize))
        throw TStreamError("Write beyond the largest element file size");
}

} // namespace

size_t TMemoryElementStream::ReadAt(int64_t position, void* buffer, size_t count) noexcept {
    if (position < 0 || static_cast<uint64_t>(position) >= bytes_.size() || count == 0) return 0;
    // The check above keeps this subtraction from wrapping below zero.
    const size_t available = bytes_.size() - static_cast<size_t>(position);
    const size_t n = count < available ? count : available;
    std::memcpy(buffer, bytes_.data() + position, n);
    return n;
}

void TMemoryElementStream::WriteAt(int64_t position, const void* buffer, size_t count) {
    checkWriteRange(position, count);
    const size_t end = static_cast<size_t>(position) + count;
    // Growing comes before the copy because resize may move the bytes.
    if (bytes_.size() < end) bytes_.resize(end, '\0');
    if (count > 0) std::memcpy(bytes_.data() + position, buffer, count);
}

int64_t TFileElementStream::Size() const {
    return static_cast<int64_t>(file_.size());
}

size_t TFileElementStream::ReadAt(int64_t position, void* buffer, size_t count) noexcept {
    if (position < 0) return 0;
    const int64_t n = file_.readAt(static_cast<uint64_t>(position), buffer, count);
    // A failed read looks the same as the end of the file.
    return n < 0 ? 0 : static_cast<size_t>(n);
}

void TFileElementStream::WriteAt(int64_t position, const void* buffer, size_t count) {
    checkWriteRange(position, count);
    if (const platform::FsResult r = file_.writeAt(static_cast<uint64_t>(position), buffer, count);
        !r)
        throw TStreamError(r.message);
}

} // namespace korva
