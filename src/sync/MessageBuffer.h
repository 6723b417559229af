#pragma once
// TDatabuffer: the message buffer of the element-server client. A request is built from typed
// items after Reset, sent as one frame (a signed 32-bit little-endian payload length, then the
// payload), and the reply frame is received into the same buffer and read back item by item
// in the order the server wrote them. Integers are little-endian; a string is an integer length
// and that many bytes.
//
// Reading past the end of a received payload never fails: missing bytes read as 0, so a missing
// reply code reads as 0 (a code nobody answers with). A string that claims more bytes than the
// payload still holds is marked (overrun()), so the protocol can refuse the reply instead of
// taking a cut text for a whole one.
//
// The transaction codec turns a transaction into the scrambled block that travels inside a
// message and back, and Base64Encode encodes the login fields.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Transaction.h"
#include "sync/ServerOptions.h"
#include "sync/Transport.h"

namespace korva {

// The byte array grows in steps of this size and is never shrunk.
inline constexpr int32_t kBufferBlock = 8192;
// Frames are written and read in pieces of at most this size.
inline constexpr size_t kFrameChunk = 1024;
// A frame announcing a longer payload (or a negative length) is refused without being read.
inline constexpr int32_t kMaxFramePayload = 64 * 1024 * 1024;
// The key of the transaction codec, the same in client and server.
inline constexpr uint32_t kTransactionCodecKey = 0x4B345458u;

// Why the last Receive ended.
enum class ReceiveResult { Ok, Failed, BadLength };

class TDatabuffer {
public:
    explicit TDatabuffer(Transport* transport = nullptr);

    void setTransport(Transport* transport) { transport_ = transport; }
    Transport* transport() const { return transport_; }

    // Both positions back to 4 (the length of the next frame goes in bytes 0 to 3).
    void Reset();
    int32_t UnreadCount() const { return writePos_ - readPos_; }
    // Makes room for n more bytes at the write position and advances the write position.
    void Grow(int32_t n);
    size_t Capacity() const { return bytes_.size(); }
    int32_t readPosition() const { return readPos_; }
    int32_t writePosition() const { return writePos_; }

    void PutBytes(const void* data, int32_t n);
    void PutBytes(std::string_view data) {
        PutBytes(data.data(), static_cast<int32_t>(data.size()));
    }
    void putByte(uint8_t value);
    void PutWord(uint16_t value);
    void PutCode(uint16_t code) { PutWord(code); }
    void PutInteger(int32_t value);
    void PutString(std::string_view text);

    // Copies the next min(n, unread) bytes; when fewer than n are unread the whole destination
    // is zero-filled first. The buffer resets itself once everything has been read.
    void GetBytes(void* dest, int32_t n);
    uint8_t GetByte();
    uint16_t GetWord();
    int32_t GetInteger();
    // An integer length N, then N bytes; N below 1 gives the empty text. A length beyond the
    // unread bytes takes what is there and sets overrun().
    void GetString(std::string& text);
    std::string GetString();

    // True once a string claimed more bytes than were unread (cleared by Reset and Receive).
    bool overrun() const { return overrun_; }

    // Overwrites the whole array with zeros and resets (after a login left in it).
    void wipe();

    // All unread bytes, taken out of the buffer (which is then reset).
    std::string takeUnread();

    // Sends the unread bytes as one frame, in pieces of at most kFrameChunk bytes; then Reset
    // and true. On failure false and the buffer as it was.
    bool Send();
    // Receives one frame: zero-length frames are skipped (each one beeps), then the payload is
    // read into offset 0 onwards. False, and an empty buffer, when the frame did not arrive
    // whole or announced a negative length or one above kMaxFramePayload (lastReceive() then
    // says which), or when only zero-length frames came for longer than the reply time-out.
    bool Receive();
    // How long Receive waits in all for a frame that is not empty, in milliseconds: the
    // transport's time-out counts from each piece that arrives, so a peer sending nothing but
    // empty frames would otherwise keep the wait going for ever.
    void setReplyTimeout(int32_t milliseconds) { replyTimeoutMs_ = milliseconds; }
    ReceiveResult lastReceive() const { return lastReceive_; }
    // Zero-length frames skipped by the last Receive.
    int32_t skippedEmptyFrames() const { return skippedEmpty_; }

    // The warning beep for a skipped empty frame (nothing by default).
    static void setBeep(std::function<void()> beep);

private:
    std::vector<char> bytes_;
    int32_t readPos_ = 4;
    int32_t writePos_ = 4;
    Transport* transport_ = nullptr;
    bool overrun_ = false;
    ReceiveResult lastReceive_ = ReceiveResult::Ok;
    int32_t skippedEmpty_ = 0;
    int32_t replyTimeoutMs_ = kDefaultReadTimeoutMs;
};

// Appends one encoded transaction: the block's length, then its byte form scrambled under
// kTransactionCodecKey from position 0.
void EncodeTransaction(TDatabuffer& buffer, const TTransaction& tx);
// Reads one encoded transaction into `tx`. False (tx cleared) when the length is negative or
// beyond the unread bytes, or the block is not a transaction's byte form.
bool DecodeTransaction(TDatabuffer& buffer, TTransaction& tx);

// Standard Base64 with "=" fill characters.
std::string Base64Encode(std::string_view text);
char Base64Digit(int32_t value);

} // namespace korva
