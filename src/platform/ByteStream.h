#pragma once
// Little-endian reading and writing of binary layouts, field by field.
//
// ByteReader never reads outside its buffer. Every read first checks what remains; a read that
// would overrun, or a count that is negative or larger than what remains, puts the reader into
// a sticky error state: the read returns zero (or an empty text), the position stays where it
// was, and every later read also returns zero until the reader is discarded. Callers therefore
// read a whole record and test ok() once, instead of testing every field. fail() lets a caller
// put the reader into the same state for a value that is readable but wrong.
//
// The reader does not own its bytes: the buffer must outlive it and its sub-readers.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::string_view data) : data_(data) {}
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const char*>(data), data ? size : 0) {}

    // False once any read has failed; the first failure's text is kept in error().
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    size_t position() const { return pos_; }
    size_t size() const { return data_.size(); }
    size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }

    // Moves to an absolute position (at most size()); a position past the end is an error and
    // leaves the position unchanged.
    bool seek(size_t position);

    uint8_t u8() {
        if (!need(1)) return 0;
        return static_cast<uint8_t>(data_[pos_++]);
    }
    uint16_t u16() {
        if (!need(2)) return 0;
        const auto* p = bytesAt();
        pos_ += 2;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        const auto* p = bytesAt();
        pos_ += 4;
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    uint64_t u64() {
        if (!need(8)) return 0;
        const auto* p = bytesAt();
        pos_ += 8;
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }
    double f64() { return std::bit_cast<double>(u64()); }

    // The next n bytes as a copy; empty (and an error) when fewer remain.
    std::string bytes(size_t n) { return std::string(view(n)); }

    // The next n bytes without copying; valid as long as the underlying buffer.
    std::string_view view(size_t n) {
        if (!need(n)) return {};
        std::string_view v = data_.substr(pos_, n);
        pos_ += n;
        return v;
    }

    bool skip(size_t n) {
        if (!need(n)) return false;
        pos_ += n;
        return true;
    }

    // An int32 byte count followed by that many bytes. A count of 0 gives an empty text; a
    // negative count, or one larger than what remains, is an error (the count is consumed,
    // the position stays just after it).
    std::string lengthPrefixedString();

    // A reader over the next n bytes (a record of known length); this reader moves past them.
    // The sub-reader keeps its own error state. When fewer than n bytes remain, this reader
    // fails and the sub-reader is empty and failed too.
    ByteReader sub(size_t n);

    // Puts the reader into the error state with this text (the first failure's text is kept).
    void fail(std::string message);

private:
    const unsigned char* bytesAt() const {
        return reinterpret_cast<const unsigned char*>(data_.data()) + pos_;
    }
    bool need(size_t n) {
        if (error_.empty() && n <= data_.size() - pos_) return true;
        overrun(n);
        return false;
    }
    void overrun(size_t n);

    std::string_view data_;
    size_t pos_ = 0;
    std::string error_;
};

// Appends little-endian fields to a byte string: its own, or one the caller passes in.
class ByteWriter {
public:
    ByteWriter() = default;
    // Appends to `target`, which must outlive the writer.
    explicit ByteWriter(std::string& target) : target_(&target) {}
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    void u8(uint8_t v) { out().push_back(static_cast<char>(v)); }
    void u16(uint16_t v) {
        char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
        out().append(b, 2);
    }
    void u32(uint32_t v) {
        char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
        out().append(b, 4);
    }
    void u64(uint64_t v) {
        char b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (8 * i));
        out().append(b, 8);
    }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void f64(double v) { u64(std::bit_cast<uint64_t>(v)); }
    void bytes(std::string_view v) { out().append(v); }
    // n copies of one byte (zero padding of fixed-width fields).
    void fill(size_t n, uint8_t byte = 0) { out().append(n, static_cast<char>(byte)); }

    // An int32 byte count followed by the bytes. Texts of 2 GiB or more cannot be counted
    // in the field: they are cut to the largest length it holds.
    void lengthPrefixedString(std::string_view v);

    // Overwrites four bytes at `at` (a length written before its record was complete).
    // False, and nothing changed, when they do not lie inside what was written.
    bool patchU32(size_t at, uint32_t v);

    size_t position() const { return out().size(); }
    const std::string& data() const { return out(); }
    // Hands over the bytes written so far and leaves the buffer empty.
    std::string take() {
        std::string result = std::move(out());
        out().clear();
        return result;
    }

private:
    std::string& out() { return target_ ? *target_ : own_; }
    const std::string& out() const { return target_ ? *target_ : own_; }

    std::string own_;
    std::string* target_ = nullptr;
};

} // namespace platform
