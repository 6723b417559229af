/*
 * Packs values into one growing byte array and moves it over a transport as length-prefixed
 * frames. Put calls append at the write position and Get calls consume from the read position;
 * once everything is read, both go back to the start. Send frames the unread bytes, and Receive
 * replaces the content with the payload of the next non-empty frame. Transactions travel inside
 * such a buffer as a length and a scrambled block, while the Base64 functions stand apart and use
 * no buffer.
 */
#include "sync/MessageBuffer.h"

#include <algorithm>
#include <cstring>

#include "model/Scramble.h"
#include "platform/Clock.h"

namespace korva {

namespace {

// One hook shared by all buffers; being a local static, it is built on first use, whatever the
// order of static initialisation.
std::function<void()>& beepHook() {
    static std::function<void()> beep;
    return beep;
}

int32_t readLe32(const char* p) {
    // Reading through unsigned bytes keeps a byte such as 0xFF from being sign-extended over the
    // higher ones.
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return static_cast<int32_t>(uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 |
                                uint32_t(u[3]) << 24);
}

void writeLe32(char* p, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

void TDatabuffer::setBeep(std::function<void()> beep) {
    beepHook() = std::move(beep);
}

TDatabuffer::TDatabuffer(Transport* transport) : bytes_(kBufferBlock), transport_(transport) {
    Reset();
}

void TDatabuffer::Reset() {
    readPos_ = 4;
    writePos_ = 4;
    overrun_ = false;
}

// Makes room for n more bytes and moves the write position past them, so the caller must fill that
// space itself.
void TDatabuffer::Grow(int32_t n) {
    if (n < 0) return;
    const int64_t needed = int64_t(writePos_) + n;
    if (int64_t(bytes_.size()) < needed) {
        // Rounds up to whole blocks and leaves spare room even when the need is an exact multiple,
        // so small puts seldom reallocate.
        bytes_.resize(static_cast<size_t>((needed / kBufferBlock + 1) * kBufferBlock));
    }
    writePos_ = static_cast<int32_t>(needed);
}

void TDatabuffer::PutBytes(const void* data, int32_t n) {
    if (n <= 0) return;
    // Taken before Grow moves the write position. The source must not lie in this buffer's own
    // array, which Grow may reallocate.
    const int32_t at = writePos_;
    Grow(n);
    std::memcpy(bytes_.data() + at, data, static_cast<size_t>(n));
}

void TDatabuffer::putByte(uint8_t value) {
    PutBytes(&value, 1);
}

void TDatabuffer::PutWord(uint16_t value) {
    const char b[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    PutBytes(b, 2);
}

void TDatabuffer::PutInteger(int32_t value) {
    char b[4];
    writeLe32(b, value);
    PutBytes(b, 4);
}

void TDatabuffer::PutString(std::string_view text) {
    PutInteger(static_cast<int32_t>(text.size()));
    PutBytes(text);
}

void TDatabuffer::GetBytes(void* dest, int32_t n) {
    if (n <= 0) return;
    const int32_t available = std::max(0, UnreadCount());
    const int32_t count = std::min(n, available);
    // A short read yields zeros for what is missing: with only the bytes 01 02 left, GetInteger
    // returns 513.
    if (count < n) std::memset(dest, 0, static_cast<size_t>(n));
    if (count > 0) std::memcpy(dest, bytes_.data() + readPos_, static_cast<size_t>(count));
    readPos_ += count;
    if (readPos_ >= writePos_) {
        // Reset clears the overrun mark, so it is carried across; otherwise draining the buffer
        // would hide an overrun from the caller.
        const bool overrun = overrun_;
        Reset();
        overrun_ = overrun;
    }
}

uint8_t TDatabuffer::GetByte() {
    uint8_t value = 0;
    GetBytes(&value, 1);
    return value;
}

uint16_t TDatabuffer::GetWord() {
    uint8_t b[2];
    GetBytes(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

int32_t TDatabuffer::GetInteger() {
    char b[4];
    GetBytes(b, 4);
    return readLe32(b);
}

void TDatabuffer::GetString(std::string& text) {
    const int32_t n = GetInteger();
    text.clear();
    if (n < 1) return;
    // Counted after the length itself was consumed, so only bytes that can belong to the text are
    // included.
    const int32_t available = std::max(0, UnreadCount());
    if (n > available) overrun_ = true;
    // Never more than what arrived: a hostile length must not decide the allocation.
    text.resize(static_cast<size_t>(std::min(n, available)));
    GetBytes(text.data(), static_cast<int32_t>(text.size()));
}

std::string TDatabuffer::GetString() {
    std::string text;
    GetString(text);
    return text;
}

// Zeroes the whole array, not just the unread part, since bytes already read or sent stay in it
// after a Reset.
void TDatabuffer::wipe() {
    std::fill(bytes_.begin(), bytes_.end(), '\0');
    Reset();
}

std::string TDatabuffer::takeUnread() {
    std::string unread;
    if (UnreadCount() > 0)
        unread.assign(bytes_.data() + readPos_, static_cast<size_t>(UnreadCount()));
    Reset();
    return unread;
}

// Returns false without touching the positions when the transport is closed or a write fails, so
// the unread bytes are still there. An empty buffer sends a bare zero length, which Receive skips.
bool TDatabuffer::Send() {
    if (transport_ == nullptr || !transport_->isOpen()) return false;
    // The frame is exactly the unread bytes behind their length, whatever was read before.
    const int32_t length = std::max(0, UnreadCount());
    std::string frame(static_cast<size_t>(length) + 4, '\0');
    writeLe32(frame.data(), length);
    if (length > 0)
        std::memcpy(frame.data() + 4, bytes_.data() + readPos_, static_cast<size_t>(length));
    for (size_t at = 0; at < frame.size(); at += kFrameChunk) {
        const size_t piece = std::min(kFrameChunk, frame.size() - at);
        if (!transport_->write(frame.data() + at, piece)) return false;
    }
    Reset();
    return true;
}

// Discards the old content first, even if nothing arrives. After success the payload lies from
// position 0 and is ready for the Get calls.
bool TDatabuffer::Receive() {
    readPos_ = 0;
    writePos_ = 0;
    overrun_ = false;
    skippedEmpty_ = 0;
    // Set in advance so that every early return reports a failure; only a bad length and success
    // overwrite it.
    lastReceive_ = ReceiveResult::Failed;
    if (transport_ == nullptr || !transport_->isOpen()) return false;
    char header[4];
    int32_t length = 0;
    const int64_t started = platform::monotonicMilliseconds();
    for (;;) {
        if (!transport_->read(header, 4)) return false;
        length = readLe32(header);
        if (length != 0) break;
        ++skippedEmpty_;
        if (beepHook()) beepHook()();
        // Empty frames are skipped, but a run of them must not hold the caller forever, so the
        // time since the start is checked after each one.
        if (platform::monotonicMilliseconds() - started >= replyTimeoutMs_) return false;
    }
    if (length < 0 || length > kMaxFramePayload) {
        lastReceive_ = ReceiveResult::BadLength;
        return false;
    }
    // The array grows with what arrives, not with what the frame announces.
    int32_t received = 0;
    while (received < length) {
        const auto piece = static_cast<int32_t>(std::min<int64_t>(kFrameChunk, length - received));
        // Both positions began at 0, so the write position keeps step with the received count. The
        // data pointer is fetched anew for each read because growing may move the array.
        Grow(piece);
        if (!transport_->read(bytes_.data() + received, static_cast<size_t>(piece))) {
            // Drops the pieces already stored, so part of a frame is never read as a message.
            readPos_ = 0;
            writePos_ = 0;
            return false;
        }
        received += piece;
    }
    lastReceive_ = ReceiveResult::Ok;
    return true;
}

void EncodeTransaction(TDatabuffer& buffer, const TTransaction& tx) {
    std::string block = tx.ToBytes();
    // Scrambles in place, leaving the size unchanged; the length written next stays in the clear
    // because the decoder needs it first.
    ScrambleBytes(kTransactionCodecKey, 0, block.data(), block.size());
    buffer.PutInteger(static_cast<int32_t>(block.size()));
    buffer.PutBytes(block);
}

bool DecodeTransaction(TDatabuffer& buffer, TTransaction& tx) {
    const int32_t length = buffer.GetInteger();
    // Checked before the block is allocated, so a false length cannot ask for more memory than the
    // bytes at hand.
    if (length < 0 || length > buffer.UnreadCount()) {
        tx.Clear();
        return false;
    }
    std::string block(static_cast<size_t>(length), '\0');
    buffer.GetBytes(block.data(), length);
    // The same call with the same key and start as in EncodeTransaction, so the scramble has to be
    // its own inverse.
    ScrambleBytes(kTransactionCodecKey, 0, block.data(), block.size());
    return tx.FromBytes(block);
}

char Base64Digit(int32_t value) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The mask drops higher bits, so callers may pass a shifted group without trimming it.
    return kDigits[value & 63];
}

// Turns three bytes into four digits, so "Man" gives "TWFu". A remainder is filled with zero bits
// and padded to four characters: "M" gives "TQ==" and "Ma" gives "TWE=".
std::string Base64Encode(std::string_view text) {
    std::string out;
    out.reserve((text.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= text.size(); i += 3) {
        const uint32_t group = uint32_t(uint8_t(text[i])) << 16 |
                               uint32_t(uint8_t(text[i + 1])) << 8 | uint8_t(text[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += Base64Digit(int32_t(group >> shift));
    }
    const size_t rest = text.size() - i;
    if (rest == 1) {
        const uint32_t group = uint32_t(uint8_t(text[i])) << 16;
        out += Base64Digit(int32_t(group >> 18));
        out += Base64Digit(int32_t(group >> 12));
        out += "==";
    } else if (rest == 2) {
        const uint32_t group = uint32_t(uint8_t(text[i])) << 16 | uint32_t(uint8_t(text[i + 1]))
                                                                      << 8;
        out += Base64Digit(int32_t(group >> 18));
        out += Base64Digit(int32_t(group >> 12));
        out += Base64Digit(int32_t(group >> 6));
        out += '=';
    }
    return out;
}

} // namespace korva
