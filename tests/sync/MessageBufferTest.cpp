// The message buffer: items, frames, the transaction codec and Base64.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "peer/TestPeer.h"
#include "sync/MessageBuffer.h"

namespace {

using namespace korva;

// A transport over two strings: what was written, and what is left to read.
class LoopTransport : public Transport {
public:
    TransportStatus open(const std::string&, uint16_t, bool) override {
        return TransportStatus::Ok;
    }
    bool isOpen() const override { return true; }
    bool write(const char* data, size_t size) override {
        // A simulated failure returns before anything is recorded, so sent and writes show just
        // the writes that succeeded.
        if (failWrites) return false;
        sent.append(data, size);
        writes.push_back(size);
        return true;
    }
    bool read(char* data, size_t size) override {
        // Reads are all or nothing: asking for more bytes than are left fails and takes none of
        // them.
        if (incoming.size() < size) return false;
        std::memcpy(data, incoming.data(), size);
        incoming.erase(0, size);
        return true;
    }
    void close() override {}
    std::string lastError() const override { return {}; }
    void setReadTimeout(int32_t) override {}

    std::string sent;
    std::string incoming;
    std::vector<size_t> writes;
    bool failWrites = false;
};

// Appends byte by byte, so zero bytes and values above 127 such as 0xFA are kept; a plain text
// literal would end at its first zero.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST(MessageBuffer, RequestFrameHasLengthThenItems) {
    LoopTransport wire;
    TDatabuffer buffer(&wire);
    buffer.PutCode(5);
    buffer.PutInteger(7);
    ASSERT_TRUE(buffer.Send());
    // The length 6 counts the two-byte code and the four-byte integer, but not its own four bytes.
    // Numbers travel low byte first.
    EXPECT_EQ(wire.sent, Bytes({6, 0, 0, 0, 5, 0, 7, 0, 0, 0}));
    // Positions count from the start of the buffer, whose first four bytes are set aside for the
    // frame length. Both at 4 therefore means an empty payload.
    EXPECT_EQ(buffer.readPosition(), 4);
    EXPECT_EQ(buffer.writePosition(), 4);
}

TEST(MessageBuffer, EmptyStringIsItsLengthOnly) {
    LoopTransport wire;
    TDatabuffer buffer(&wire);
    buffer.PutString("");
    EXPECT_EQ(buffer.UnreadCount(), 4);
    buffer.PutString("ab");
    ASSERT_TRUE(buffer.Send());
    EXPECT_EQ(wire.sent, Bytes({10, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}));
}

TEST(MessageBuffer, LongFrameIsWrittenInPiecesOf1024) {
    LoopTransport wire;
    TDatabuffer buffer(&wire);
    buffer.PutBytes(std::string(3000, 'x'));
    ASSERT_TRUE(buffer.Send());
    // The 3000 bytes go out together with their four length bytes: 1024 + 1024 + 956 = 3004.
    EXPECT_EQ(wire.writes, (std::vector<size_t>{1024, 1024, 956}));
}

TEST(MessageBuffer, FailedSendKeepsTheRequest) {
    LoopTransport wire;
    wire.failWrites = true;
    TDatabuffer buffer(&wire);
    buffer.PutCode(8);
    EXPECT_FALSE(buffer.Send());
    EXPECT_EQ(buffer.UnreadCount(), 2);
    wire.failWrites = false;
    ASSERT_TRUE(buffer.Send());
    EXPECT_EQ(wire.sent, Bytes({2, 0, 0, 0, 8, 0}));
}

TEST(MessageBuffer, SendCarriesOnlyUnreadBytes) {
    // A request built on a buffer that still holds part of a reply sends no stale bytes.
    LoopTransport wire;
    wire.incoming = Bytes({4, 0, 0, 0, 1, 2, 3, 4});
    TDatabuffer buffer(&wire);
    ASSERT_TRUE(buffer.Receive());
    // The word consumes bytes 1 and 2, and takeUnread removes 3 and 4, so the frame sent
    // afterwards holds nothing but the two-byte code.
    buffer.GetWord();
    buffer.takeUnread();
    buffer.PutCode(9);
    ASSERT_TRUE(buffer.Send());
    EXPECT_EQ(wire.sent, Bytes({2, 0, 0, 0, 9, 0}));
}

TEST(MessageBuffer, EmptyFramesAreSkippedWithABeep) {
    LoopTransport wire;
    // Two frames of length 0 come first; the third has two bytes, 0xFA and 0, which read as 250.
    wire.incoming = Bytes({0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xFA, 0});
    int beeps = 0;
    TDatabuffer::setBeep([&] { ++beeps; });
    TDatabuffer buffer(&wire);
    ASSERT_TRUE(buffer.Receive());
    // The beep callback is shared by all buffers and refers to the local counter, so it must be
    // cleared before the test returns.
    TDatabuffer::setBeep({});
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(buffer.skippedEmptyFrames(), 2);
    EXPECT_EQ(buffer.GetWord(), 250);
}

TEST(MessageBuffer, ReadingPastTheEndGivesZerosAndResets) {
    LoopTransport wire;
    wire.incoming = Bytes({1, 0, 0, 0, 0x7F});
    TDatabuffer buffer(&wire);
    ASSERT_TRUE(buffer.Receive());
    // The payload has one byte: it becomes the low half of the word and the missing high half is
    // zero. Running out also puts both positions back to 4.
    EXPECT_EQ(buffer.GetWord(), 0x7F);
    EXPECT_EQ(buffer.readPosition(), 4);
    EXPECT_EQ(buffer.writePosition(), 4);
    EXPECT_EQ(buffer.GetInteger(), 0);
    EXPECT_EQ(buffer.GetString(), "");
}

TEST(MessageBuffer, StringLongerThanThePayloadIsMarked) {
    LoopTransport wire;
    // The string claims 0x7FFFFFFF bytes but three follow. The reader hands out those three and
    // sets overrun, which is how a caller tells a cut string from a whole one.
    wire.incoming = Bytes({7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'});
    TDatabuffer buffer(&wire);
    ASSERT_TRUE(buffer.Receive());
    EXPECT_EQ(buffer.GetString(), "abc");
    EXPECT_TRUE(buffer.overrun());
}

TEST(MessageBuffer, FrameLengthsOutOfRangeAreRefusedUnread) {
    for (int32_t length : {-1, kMaxFramePayload + 1}) {
        LoopTransport wire;
        wire.incoming = peer::Le32(length) + "abc";
        TDatabuffer buffer(&wire);
        EXPECT_FALSE(buffer.Receive());
        EXPECT_EQ(buffer.lastReceive(), ReceiveResult::BadLength);
        EXPECT_EQ(buffer.UnreadCount(), 0);
        // The refusal comes right after the four length bytes: the rest stays on the wire and the
        // buffer has not grown to the announced size.
        EXPECT_EQ(wire.incoming, "abc");
        EXPECT_EQ(buffer.Capacity(), size_t(kBufferBlock));
    }
}

TEST(MessageBuffer, ShortFrameFailsWithAnEmptyBuffer) {
    LoopTransport wire;
    wire.incoming = Bytes({10, 0, 0, 0, 1, 2});
    TDatabuffer buffer(&wire);
    EXPECT_FALSE(buffer.Receive());
    EXPECT_EQ(buffer.lastReceive(), ReceiveResult::Failed);
    EXPECT_EQ(buffer.UnreadCount(), 0);
}

TEST(MessageBuffer, GrowsInBlocksOf8192) {
    TDatabuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 8192u);
    // With the four length bytes, 8186 makes 8190 and still fits one block; ten more make 8200 and
    // need a second one.
    buffer.Grow(8186); // the buffer holds 8190 bytes
    EXPECT_EQ(buffer.Capacity(), 8192u);
    buffer.Grow(10);
    EXPECT_EQ(buffer.Capacity(), 16384u);
    buffer.Reset();
    EXPECT_EQ(buffer.Capacity(), 16384u);
}

TEST(MessageBuffer, TransactionCodecRoundTripsScrambled) {
    TTransaction tx;
    tx.Clear();
    tx.sequence = 42;
    tx.userName = "ANNA";
    tx.command = 'U';
    tx.secondId = 7;
    tx.objectId = 0x70004;
    tx.fieldCode = "TNAM";
    tx.oldValue.SetString("Old name");
    tx.newValue.SetString("New name");
    TDatabuffer buffer;
    EncodeTransaction(buffer, tx);
    const std::string plain = tx.ToBytes();
    std::string wire = buffer.takeUnread();
    // The block length travels in clear; the scrambling covers just the bytes behind it.
    EXPECT_EQ(wire.substr(0, 4), peer::Le32(static_cast<int32_t>(plain.size())));
    EXPECT_NE(wire.substr(4), plain);
    EXPECT_EQ(wire, peer::encodedTransaction(tx));

    // takeUnread has emptied the buffer, so the same one can be refilled and play the receiving
    // side.
    buffer.PutBytes(wire);
    TTransaction back;
    ASSERT_TRUE(DecodeTransaction(buffer, back));
    EXPECT_EQ(back.ToBytes(), plain);
}

TEST(MessageBuffer, TransactionBlockLongerThanThePayloadIsRefused) {
    TDatabuffer buffer;
    buffer.PutInteger(1000);
    buffer.PutBytes(std::string(20, 'x'));
    TTransaction tx;
    EXPECT_FALSE(DecodeTransaction(buffer, tx));
}

TEST(MessageBuffer, Base64) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    // 100 bytes are 33 full groups of three and one byte over: 34 groups of four digits, 136 in
    // all, with no line breaks.
    EXPECT_EQ(Base64Encode(std::string(100, 'a')).size(), 136u);
    // Bytes above 127 must be taken as unsigned. The bits 111111 111111 111000 give digits 63, 63
    // and 56, hence two slashes and a 4.
    EXPECT_EQ(Base64Encode("\xFF\xFE"), "//4=");
    EXPECT_EQ(Base64Digit(0), 'A');
    EXPECT_EQ(Base64Digit(26), 'a');
    EXPECT_EQ(Base64Digit(52), '0');
    EXPECT_EQ(Base64Digit(62), '+');
    EXPECT_EQ(Base64Digit(63), '/');
}

} // namespace
