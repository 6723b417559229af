// The protocol's commands, byte for byte, and its replies: read when sound, refused when not.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "peer/TestPeer.h"
#include "sync/Protocol.h"

namespace {

using namespace korva;
using peer::le16;
using peer::Le32;

// A text on the wire: its length in four bytes, low byte first, then its bytes without a closing
// zero. Str("a") is thus five bytes long.
std::string Str(std::string_view text) {
    return Le32(static_cast<int32_t>(text.size())) + std::string(text);
}

TEST(Protocol, CommandBytes) {
    struct Case {
        const char* name;
        std::function<void(TDatabuffer&)> build;
        std::string bytes;
    };
    // Each expected text starts with the two-byte command code, followed by four-byte numbers or
    // texts. The three login fields travel as Base64, so the domain "LAB" is sent as "TEFC" with
    // length 4, the length of the encoded form.
    const Case cases[] = {
        {"hello", [](TDatabuffer& b) { putHello(b, "v4.2.9"); }, le16(2) + le16(1) + Str("v4.2.9")},
        {"login", [](TDatabuffer& b) { putLogin(b, "anna", "pw", "LAB"); },
         le16(3) + Str("YW5uYQ==") + Str("cHc=") + Str("TEFC")},
        {"get updates", [](TDatabuffer& b) { putGetUpdates(b, 12, 3, 99); },
         le16(5) + Le32(12) + Le32(3) + Le32(99)},
        {"send transactions", [](TDatabuffer& b) { putSendTransactionsHead(b, 2); },
         le16(6) + Le32(2)},
        {"file list", [](TDatabuffer& b) { putFileList(b); }, le16(8)},
        {"lock", [](TDatabuffer& b) { putLockFile(b, 12); }, le16(9) + Le32(12)},
        {"unlock", [](TDatabuffer& b) { putUnlockFile(b, 12); }, le16(10) + Le32(12)},
        {"logout", [](TDatabuffer& b) { putLogout(b); }, le16(99)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDatabuffer buffer;
        c.build(buffer);
        // Nothing is sent here, so the unread bytes are the bare payload without the frame length
        // that Send puts in front.
        EXPECT_EQ(buffer.takeUnread(), c.bytes);
    }
}

TEST(Protocol, PointerFieldTravelsWithoutData) {
    TTransaction tx;
    tx.Clear();
    tx.command = 'U';
    tx.fieldCode = "TBPC";
    // The pointer is a value in this process's memory and means nothing to the other side. The
    // transaction keeps its type, but any bytes written for the pointer itself would raise the
    // size above 43.
    tx.newValue.SetPointer(1234);
    tx.newValue.SetValueType(vtPointer);
    const std::string bytes = tx.ToBytes();
    // Type 14 has data size 0 on the wire.
    EXPECT_EQ(bytes.size(), 43u);
}

// Stands for a received frame whose length has already been taken off: the bytes are unread, and
// the readers start at the first of them.
TDatabuffer Payload(const std::string& bytes) {
    TDatabuffer buffer;
    buffer.PutBytes(bytes);
    return buffer;
}

TEST(Protocol, ReadsFileList) {
    // The list is a count, then an id and a name for each file. An empty name is valid and must
    // not end the list early.
    TDatabuffer buffer = Payload(Le32(2) + Le32(7) + Str("Plan.k4e") + Le32(9) + Str(""));
    const auto files = readFileList(buffer);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].id, 7);
    EXPECT_EQ(files[0].name, "Plan.k4e");
    EXPECT_EQ(files[1].id, 9);
    EXPECT_EQ(files[1].name, "");
}

TEST(Protocol, ReadsConflictRecords) {
    // A record is the element id, the object id, four characters of field code without a length,
    // one byte of value type, the value's length and bytes, and the user id as a text. Two records
    // stand back to back.
    TDatabuffer buffer =
        Payload(Le32(12) + Le32(0x70004) + "TNAM" + std::string(1, char(vtString)) +
                Str("Server name").substr(0) + Str("bert") + Le32(5) + Le32(0x70005) + "TIMP" +
                std::string(1, char(vtByte)) + Le32(1) + "\x03" + Str("carl"));
    // The first record: its value is a text (length, then the bytes).
    ConflictRecord first = readConflictRecord(buffer);
    EXPECT_EQ(first.elementId, 12);
    EXPECT_EQ(first.objectId, 0x70004u);
    EXPECT_EQ(first.fieldCode, "TNAM");
    EXPECT_EQ(first.serverValue.valueType, vtString);
    EXPECT_EQ(first.serverValue.text, "Server name");
    EXPECT_EQ(first.userId, "bert");
    // The second record reads correctly only if the first took exactly its own bytes, the user id
    // included.
    ConflictRecord second = readConflictRecord(buffer);
    EXPECT_EQ(second.serverValue.valueType, vtByte);
    EXPECT_EQ(second.serverValue.GetByte(), 3);
    EXPECT_EQ(second.userId, "carl");
}

TEST(Protocol, ReadsTransactionsWhole) {
    TTransaction tx;
    tx.Clear();
    tx.sequence = 5;
    tx.command = 'U';
    tx.objectId = 0x70004;
    tx.fieldCode = "TNAM";
    tx.newValue.SetString("x");
    TDatabuffer buffer =
        Payload(Le32(2) + peer::encodedTransaction(tx) + peer::encodedTransaction(tx));
    const auto list = readTransactions(buffer);
    ASSERT_EQ(list.size(), 2u);
    // The same transaction is sent twice; finding it whole in second place shows that the reader
    // moved on by exactly one block.
    EXPECT_EQ(list[1].sequence, 5u);
    EXPECT_EQ(list[1].newValue.text, "x");
}

TEST(Protocol, KnownReplyCodesAreRead) {
    for (uint16_t code : {rcOk, rcFileFollows, rcTransactionsFollow, rcError, rcUnknownDomain,
                          rcBadLogin, rcConflict}) {
        TDatabuffer buffer = Payload(le16(code));
        EXPECT_EQ(readReplyCode(buffer), code);
    }
}

TEST(Protocol, MalformedRepliesAreRefused) {
    TTransaction tx;
    tx.Clear();
    std::string broken = peer::encodedTransaction(tx);
    // The byte sits at offset 19 of the block, behind the four bytes of block length. Those stay
    // intact, so the block is still taken whole and it is its content that fails.
    broken[4 + 19] ^= 0x40; // the user name length no longer fits
    struct Case {
        const char* name;
        std::string payload;
        // The results of the readers are thrown away, as just the exception matters.
        std::function<void(TDatabuffer&)> read;
    };
    // Each payload breaks one rule. Counts are held against what is really there: 1000000 files
    // are announced where nine bytes follow. Values must fit their type too: a vtByte with nine
    // bytes is refused although all nine are present.
    const Case cases[] = {
        {"unknown reply code", le16(251), [](TDatabuffer& b) { readReplyCode(b); }},
        {"missing reply code", "", [](TDatabuffer& b) { readReplyCode(b); }},
        {"string longer than the payload", Le32(100) + "abc",
         [](TDatabuffer& b) { readCheckedString(b); }},
        {"negative file count", Le32(-1), [](TDatabuffer& b) { readFileList(b); }},
        {"file count beyond the payload", Le32(1000000) + Le32(1) + Str("a"),
         [](TDatabuffer& b) { readFileList(b); }},
        {"file name beyond the payload", Le32(1) + Le32(1) + Le32(50) + "ab",
         [](TDatabuffer& b) { readFileList(b); }},
        {"transaction count beyond the payload", Le32(0x7FFFFFFF) + std::string(60, 'x'),
         [](TDatabuffer& b) { readTransactions(b); }},
        {"unreadable transaction", Le32(1) + broken, [](TDatabuffer& b) { readTransactions(b); }},
        {"conflict value longer than its type",
         Le32(1) + Le32(2) + "TIMP" + std::string(1, char(vtByte)) + Le32(9) + std::string(9, 'x') +
             Str("a"),
         [](TDatabuffer& b) { readConflictRecord(b); }},
        {"conflict value of no type",
         Le32(1) + Le32(2) + "TIMP" + std::string(1, char(0)) + Le32(2) + "xx" + Str("a"),
         [](TDatabuffer& b) { readConflictRecord(b); }},
        {"conflict value of an unknown type",
         Le32(1) + Le32(2) + "TIMP" + std::string(1, char(40)) + Le32(2) + "xx" + Str("a"),
         [](TDatabuffer& b) { readConflictRecord(b); }},
        {"conflict text beyond the payload",
         Le32(1) + Le32(2) + "TNAM" + std::string(1, char(vtString)) + Le32(500) + "abc",
         [](TDatabuffer& b) { readConflictRecord(b); }},
        {"conflict record cut short", Le32(1) + Le32(2),
         [](TDatabuffer& b) { readConflictRecord(b); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDatabuffer buffer = Payload(c.payload);
        EXPECT_THROW(c.read(buffer), ProtocolError);
    }
}

TEST(Protocol, ElementStreamLengthIsBigEndianAndBounded) {
    peer::PeerServer server;
    struct Wire : Transport {
        std::string incoming;
        TransportStatus open(const std::string&, uint16_t, bool) override {
            return TransportStatus::Ok;
        }
        bool isOpen() const override { return true; }
        bool write(const char*, size_t) override { return true; }
        bool read(char* data, size_t size) override {
            // As on a connection that ended, a read that cannot be filled fails and takes nothing.
            if (incoming.size() < size) return false;
            std::copy_n(incoming.data(), size, data);
            incoming.erase(0, size);
            return true;
        }
        void close() override {}
        std::string lastError() const override { return {}; }
        void setReadTimeout(int32_t) override {}
    } wire;
    // The explicit size 4 is needed because the literal starts with zero bytes. Unlike the other
    // numbers of the protocol this length has its high byte first: read the other way it would be
    // 50331648, far above the limit of 100.
    wire.incoming = std::string("\0\0\0\x03", 4) + "abcrest";
    std::string bytes;
    ASSERT_TRUE(receiveElementStream(wire, bytes, 100));
    EXPECT_EQ(bytes, "abc");
    // Bytes behind the announced length belong to whatever comes next and must stay on the wire.
    EXPECT_EQ(wire.incoming, "rest");

    // 0x7F000000 lies above the limit of 1000, which makes the reply malformed and throws.
    wire.incoming = std::string("\x7F\0\0\0", 4);
    EXPECT_THROW(receiveElementStream(wire, bytes, 1000), ProtocolError);
    // Nine bytes are announced within the limit but five arrive. That is a broken connection, not
    // a malformed reply, so the result is false and no exception.
    wire.incoming = std::string("\0\0\0\x09", 4) + "short";
    EXPECT_FALSE(receiveElementStream(wire, bytes, 100));
}

} // namespace
