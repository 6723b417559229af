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
//
// Both classes sit on the hot path of the element file (half a million fields in the largest
// element): the field accessors are inline, a read costs one bounds test and one load, and the
// messages of a failure are built out of line.
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

namespace detail {

// A value in little-endian byte order, or back (the same swap both ways).
template <class T> inline T littleEndian(T value) {
    if constexpr (std::endian::native == std::endian::big) {
        T swapped = 0;
        for (size_t i = 0; i < sizeof value; ++i)
            swapped = static_cast<T>((swapped << 8) | ((value >> (8 * i)) & 0xFF));
        return swapped;
    }
    return value;
}

// A little-endian integer from or to unaligned bytes.
template <class T> inline T loadLittleEndian(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return littleEndian(value);
}

template <class T> inline void storeLittleEndian(char* p, T value) {
    value = littleEndian(value);
    std::memcpy(p, &value, sizeof value);
}

} // namespace detail

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::string_view data) : data_(data) {}
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const char*>(data), data ? size : 0) {}

    // False once any read has failed; the first failure's text is kept in error().
    bool ok() const { return !failed_; }
    const std::string& error() const { return error_; }

    size_t position() const { return pos_; }
    size_t size() const { return data_.size(); }
    size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }

    // Moves to an absolute position (at most size()); a position past the end is an error and
    // leaves the position unchanged.
    bool seek(size_t position);

    uint8_t u8() {
        if (!need(1)) [[unlikely]]
            return 0;
        return static_cast<uint8_t>(data_[pos_++]);
    }
    uint16_t u16() { return load<uint16_t>(); }
    uint32_t u32() { return load<uint32_t>(); }
    uint64_t u64() { return load<uint64_t>(); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() { return std::bit_cast<float>(u32()); }
    double f64() { return std::bit_cast<double>(u64()); }

    // The next n bytes as a copy; empty (and an error) when fewer remain.
    std::string bytes(size_t n) { return std::string(view(n)); }

    // The next n bytes without copying; valid as long as the underlying buffer.
    std::string_view view(size_t n) {
        if (!need(n)) [[unlikely]]
            return {};
        std::string_view v(data_.data() + pos_, n);
        pos_ += n;
        return v;
    }

    bool skip(size_t n) {
        if (!need(n)) [[unlikely]]
            return false;
        pos_ += n;
        return true;
    }

    // For a caller that has already made sure the reader is sound and that the bytes remain
    // (a reader of records that checks each record's length once): the next field, or the next
    // n bytes, with no test of their own.
    template <class T> T loadKnown() {
        assert(!failed_ && sizeof(T) <= data_.size() - pos_);
        const T value = detail::loadLittleEndian<T>(data_.data() + pos_);
        pos_ += sizeof(T);
        return value;
    }
    std::string_view viewKnown(size_t n) {
        assert(!failed_ && n <= data_.size() - pos_);
        std::string_view v(data_.data() + pos_, n);
        pos_ += n;
        return v;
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
    template <class T> T load() {
        if (!need(sizeof(T))) [[unlikely]]
            return 0;
        const T value = detail::loadLittleEndian<T>(data_.data() + pos_);
        pos_ += sizeof(T);
        return value;
    }
    bool need(size_t n) {
        if (!failed_ && n <= data_.size() - pos_) [[likely]]
            return true;
        overrun(n);
        return false;
    }
    [[gnu::cold, gnu::noinline]] void overrun(size_t n);

    std::string_view data_;
    size_t pos_ = 0;
    bool failed_ = false;
    std::string error_;
};

// Appends little-endian fields to a byte string: its own, or one the caller passes in.
//
// The writer stores fields straight into room it makes in large steps, so the string may hold
// unwritten room behind the fields while the writer works. position() and data() always give
// exactly what was written; the string itself holds exactly that after finish(), data(), take()
// or the end of the writer.
class ByteWriter {
public:
    ByteWriter() { reset(); }
    // Appends to `target`, which must outlive the writer.
    explicit ByteWriter(std::string& target) : target_(&target) { reset(); }
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;
    ~ByteWriter() { finish(); }

    void u8(uint8_t v) { *room(1) = static_cast<char>(v); }
    void u16(uint16_t v) { store(v); }
    void u32(uint32_t v) { store(v); }
    void u64(uint64_t v) { store(v); }
    void i16(int16_t v) { store(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { store(static_cast<uint32_t>(v)); }
    void f32(float v) { store(std::bit_cast<uint32_t>(v)); }
    void f64(double v) { store(std::bit_cast<uint64_t>(v)); }
    void bytes(std::string_view v) {
        if (!v.empty()) std::memcpy(room(v.size()), v.data(), v.size());
    }
    // n copies of one byte (zero padding of fixed-width fields).
    void fill(size_t n, uint8_t byte = 0) {
        if (n) std::memset(room(n), byte, n);
    }

    // An int32 byte count followed by the bytes. Texts of 2 GiB or more cannot be counted
    // in the field: they are cut to the largest length it holds.
    void lengthPrefixedString(std::string_view v) {
        if (v.size() > kMaxCounted) [[unlikely]]
            v = v.substr(0, kMaxCounted);
        char* at = room(4 + v.size());
        detail::storeLittleEndian(at, static_cast<uint32_t>(v.size()));
        if (!v.empty()) std::memcpy(at + 4, v.data(), v.size());
    }

    // Fixed-width fields stored one after the other into room made once for all `n` of their
    // bytes, through a pointer of the block's own: the compiler keeps it in a register, where a
    // store through the writer's own pointer makes it read that pointer again for the next field.
    class Fields {
    public:
        void u8(uint8_t v) { *take(1) = static_cast<char>(v); }
        void u16(uint16_t v) { put(v); }
        void u32(uint32_t v) { put(v); }
        void i16(int16_t v) { put(static_cast<uint16_t>(v)); }
        void i32(int32_t v) { put(static_cast<uint32_t>(v)); }
        void f32(float v) { put(std::bit_cast<uint32_t>(v)); }

    private:
        friend class ByteWriter;
        Fields(char* at, size_t n) : at_(at), end_(at + n) {}
        template <class T> void put(T v) { detail::storeLittleEndian(take(sizeof v), v); }
        char* take(size_t n) {
            assert(static_cast<size_t>(end_ - at_) >= n);
            char* at = at_;
            at_ += n;
            return at;
        }
        char* at_;
        char* end_;
    };
    // Calls fill(fields) to store exactly `n` bytes of fields.
    template <class Fill> void fixed(size_t n, const Fill& fill) {
        Fields fields(room(n), n);
        fill(fields);
        assert(fields.at_ == fields.end_);
    }

    // Overwrites four bytes at `at` (a length written before its record was complete).
    // False, and nothing changed, when they do not lie inside what was written.
    bool patchU32(size_t at, uint32_t v) {
        const size_t length = position();
        if (at > length || length - at < 4) [[unlikely]]
            return false;
        detail::storeLittleEndian(begin_ + at, v);
        return true;
    }

    size_t position() const { return static_cast<size_t>(at_ - begin_); }
    // The first of the position() bytes written so far; they stay where they are until the
    // writer moves them to a larger buffer (see setBeforeMove).
    char* written() const { return begin_; }
    // `hook(context)` is called each time just before the written bytes move to a larger
    // buffer (for a thread that works on them meanwhile); null for none.
    void setBeforeMove(void (*hook)(void*), void* context) {
        beforeMove_ = hook;
        moveContext_ = context;
    }
    // Cuts the string to what was written (it keeps its capacity).
    void finish() {
        std::string& buffer = out();
        // A string moved away or changed by its owner holds nothing of this writer's any more.
        if (buffer.data() != begin_) return;
        const size_t length = position();
        if (buffer.size() != length) {
            buffer.resize(length);
            reset();
        }
    }
    const std::string& data() {
        finish();
        return out();
    }
    // Hands over the bytes written so far and leaves the buffer empty.
    std::string take() {
        finish();
        std::string result = std::move(out());
        out().clear();
        reset();
        return result;
    }

private:
    static constexpr size_t kMaxCounted = 0x7FFFFFFF;

    std::string& out() { return target_ ? *target_ : own_; }

    // Fields go straight into the string's room; the pointers are the writer's own, so that a
    // store through them does not make the next field read the string's size and data again.
    template <class T> void store(T v) { detail::storeLittleEndian(room(sizeof v), v); }
    char* room(size_t n) {
        if (static_cast<size_t>(limit_ - at_) < n) [[unlikely]]
            grow(n);
        char* at = at_;
        at_ += n;
        return at;
    }
    [[gnu::noinline]] void grow(size_t n);
    // Points at the end of the string's bytes, with no room behind them.
    void reset() {
        std::string& buffer = out();
        begin_ = buffer.data();
        at_ = begin_ + buffer.size();
        limit_ = at_;
    }

    std::string own_;
    std::string* target_ = nullptr;
    char* begin_ = nullptr; // the string's first byte
    char* at_ = nullptr;    // where the next field goes: everything before it was written
    char* limit_ = nullptr; // the end of the string's room
    void (*beforeMove_)(void*) = nullptr;
    void* moveContext_ = nullptr;
};

} // namespace platform
