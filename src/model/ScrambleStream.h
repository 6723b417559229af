#pragma once
// Random-access byte streams under the element file reader and writer: the element's open
// file, or a buffer in memory (a file received from the element server, a copy being built).
#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace korva {

// A write that could not be completed: disk full, read-only file, closed descriptor, or a
// position beyond what an element file can address.
class TStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TElementStream {
public:
    virtual ~TElementStream() = default;
    // Number of bytes in the stream (0 when it cannot be told).
    virtual int64_t Size() const = 0;
    // Reads up to `count` bytes starting at `position`; returns how many arrived: fewer at the
    // end of the stream, none past it or when the stream fails. Never throws.
    virtual size_t ReadAt(int64_t position, void* buffer, size_t count) noexcept = 0;
    // Writes `count` bytes at `position`; a stream that ends before `position` grows, the gap
    // zero-filled. Throws TStreamError.
    virtual void WriteAt(int64_t position, const void* buffer, size_t count) = 0;
};

// Element file positions are 32-bit: nothing is written at or beyond 2 GiB.
inline constexpr int64_t kMaxElementStreamSize = 0x7FFFFFFF;

class TMemoryElementStream final : public TElementStream {
public:
    TMemoryElementStream() = default;
    explicit TMemoryElementStream(std::string bytes) : bytes_(std::move(bytes)) {}

    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    size_t ReadAt(int64_t position, void* buffer, size_t count) noexcept override;
    void WriteAt(int64_t position, const void* buffer, size_t count) override;

    const std::string& Bytes() const { return bytes_; }
    // Hands over the bytes and leaves the stream empty.
    std::string takeBytes() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// A stream over an open file. The file stays owned by whoever opened it (the element's
// TDataFile); this stream never closes it.
class TFileElementStream final : public TElementStream {
public:
    explicit TFileElementStream(platform::File& file) : file_(file) {}

    platform::File& File() const { return file_; }
    int64_t Size() const override;
    size_t ReadAt(int64_t position, void* buffer, size_t count) noexcept override;
    void WriteAt(int64_t position, const void* buffer, size_t count) override;

private:
    platform::File& file_;
};

} // namespace korva
