/*
 * Turns element-server commands into bytes in a TDatabuffer and replies back into values. The put
 * functions only append, so the caller resets and sends, and several commands can share one frame.
 * The read functions consume the buffer in the order the server wrote it and check the unread
 * bytes before relying on a size, because the buffer itself reads missing bytes as 0; a failed
 * check throws ProtocolError. receiveElementStream goes past the buffer to the transport, so it
 * has to run directly after the reply that announces the file.
 */
#include "sync/Protocol.h"

#include <algorithm>

#include "sync/MessageBuffer.h"

namespace korva {

namespace {

// The smallest encoded transaction: its length and the byte form without texts or values.
constexpr int32_t kMinEncodedTransaction = 4 + 43;
// The smallest file list entry: its id and an empty name.
constexpr int32_t kMinFileEntry = 8;

} // namespace

// The text says the connection is closed, so whoever shows it has to close it as well;
// TClientFunctions::protocolFailure does both.
std::string malformedReplyMessage(const ProtocolError& error) {
    return std::string("The element server sent a reply that cannot be read (") + error.what() +
           "). The connection has been closed.";
}

// A new reply code needs a case here too, or readReplyCode refuses it.
bool isKnownReplyCode(uint16_t code) {
    switch (code) {
    case rcOk:
    case rcFileFollows:
    case rcTransactionsFollow:
    case rcError:
    case rcUnknownDomain:
    case rcBadLogin:
    case rcConflict:
        return true;
    default:
        return false;
    }
}

void putHello(TDatabuffer& buffer, std::string_view versionText) {
    buffer.PutCode(cmdHello);
    buffer.PutWord(kHelloVersion);
    buffer.PutString(versionText);
}

// Each text is encoded on its own and keeps its own length: "abc" travels as the length 4 and then
// "YWJj".
void putLogin(TDatabuffer& buffer, std::string_view userName, std::string_view password,
              std::string_view domain) {
    buffer.PutCode(cmdLogin);
    buffer.PutString(Base64Encode(userName));
    buffer.PutString(Base64Encode(password));
    buffer.PutString(Base64Encode(domain));
}

void putGetUpdates(TDatabuffer& buffer, int32_t serverFileId, int32_t baselineCount,
                   int32_t lastServerTxNumber) {
    buffer.PutCode(cmdGetUpdates);
    buffer.PutInteger(serverFileId);
    buffer.PutInteger(baselineCount);
    buffer.PutInteger(lastServerTxNumber);
}

// `count` has to equal the number of EncodeTransaction calls that follow, since nothing else marks
// the end of the list.
void putSendTransactionsHead(TDatabuffer& buffer, int32_t count) {
    buffer.PutCode(cmdSendTransactions);
    buffer.PutInteger(count);
}

void putFileList(TDatabuffer& buffer) {
    buffer.PutCode(cmdFileList);
}

void putLockFile(TDatabuffer& buffer, int32_t serverFileId) {
    buffer.PutCode(cmdLockFile);
    buffer.PutInteger(serverFileId);
}

void putUnlockFile(TDatabuffer& buffer, int32_t serverFileId) {
    buffer.PutCode(cmdUnlockFile);
    buffer.PutInteger(serverFileId);
}

void putLogout(TDatabuffer& buffer) {
    buffer.PutCode(cmdLogout);
}

uint16_t readReplyCode(TDatabuffer& buffer) {
    if (buffer.UnreadCount() < 2) throw ProtocolError("the reply ends before its code");
    const uint16_t code = buffer.GetWord();
    if (!isKnownReplyCode(code)) {
        throw ProtocolError("unknown reply code " + std::to_string(code));
    }
    return code;
}

std::string readCheckedString(TDatabuffer& buffer) {
    if (buffer.UnreadCount() < 4) throw ProtocolError("the reply ends before a text");
    std::string text = buffer.GetString();
    // Only a length beyond the unread bytes ends here; a negative length has already given the
    // empty text.
    if (buffer.overrun()) throw ProtocolError("a text is longer than the reply");
    return text;
}

int32_t readCheckedCount(TDatabuffer& buffer, int32_t minEntrySize) {
    if (buffer.UnreadCount() < 4) throw ProtocolError("the reply ends before a count");
    const int32_t count = buffer.GetInteger();
    if (count < 0) throw ProtocolError("a negative count");
    // Multiplied in 64 bits, because a large count times the entry size would overflow 32. With
    // 100 bytes unread and entries of at least 47, a count of 2 (94) passes and 3 (141) is
    // refused. A minimum size below 1 counts as 1, so the count stays bounded.
    if (int64_t(count) * std::max(minEntrySize, 1) > buffer.UnreadCount()) {
        throw ProtocolError("a count larger than the reply can hold");
    }
    return count;
}

std::vector<ServerFileEntry> readFileList(TDatabuffer& buffer) {
    const int32_t count = readCheckedCount(buffer, kMinFileEntry);
    std::vector<ServerFileEntry> files;
    files.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ServerFileEntry entry;
        // The count was checked against empty names only, so long names can use up the bytes of
        // later entries; each id needs its own check.
        if (buffer.UnreadCount() < 4) throw ProtocolError("the file list ends early");
        entry.id = buffer.GetInteger();
        entry.name = readCheckedString(buffer);
        files.push_back(std::move(entry));
    }
    return files;
}

ConflictRecord readConflictRecord(TDatabuffer& buffer) {
    ConflictRecord record;
    // Element, object, field code, type and length: 17 bytes before the value.
    if (buffer.UnreadCount() < 17) throw ProtocolError("the conflict record ends early");
    record.elementId = buffer.GetInteger();
    record.objectId = static_cast<uint32_t>(buffer.GetInteger());
    record.fieldCode.assign(4, ' ');
    buffer.GetBytes(record.fieldCode.data(), 4);
    const uint8_t type = buffer.GetByte();
    const int32_t length = buffer.GetInteger();
    if (length < 0 || length > buffer.UnreadCount()) {
        throw ProtocolError("a conflict value longer than the reply");
    }
    // Without a known type there is no layout to store bytes in, so only an empty value passes and
    // serverValue keeps its default state.
    if (type == vtNone || type > vtLastKnown) {
        if (length != 0) throw ProtocolError("a conflict value of an unknown type");
    } else {
        // The type comes first, because dataCapacity() below depends on it.
        record.serverValue.SetValueType(type);
        if (type == vtString) {
            std::string text(static_cast<size_t>(length), '\0');
            buffer.GetBytes(text.data(), length);
            record.serverValue.SetString(text);
        } else {
            const size_t capacity = record.serverValue.dataCapacity();
            if (static_cast<size_t>(length) > capacity) {
                throw ProtocolError("a conflict value longer than its type");
            }
            // The staging string has the full capacity and starts as zeros, so a short value is
            // padded: 4 bytes sent for a capacity of 8 leave bytes 4 to 7 zero.
            std::string data(capacity, '\0');
            buffer.GetBytes(data.data(), length);
            if (capacity > 0) {
                std::copy(data.begin(), data.end(), record.serverValue.DataPointer());
            }
        }
        record.serverValue.UpdateSize();
    }
    record.userId = readCheckedString(buffer);
    return record;
}

std::vector<TTransaction> readTransactions(TDatabuffer& buffer) {
    const int32_t count = readCheckedCount(buffer, kMinEncodedTransaction);
    std::vector<TTransaction> list(static_cast<size_t>(count));
    for (auto& tx : list) {
        // The first block that fails throws, and the transactions decoded so far go with the local
        // list.
        if (!DecodeTransaction(buffer, tx)) {
            throw ProtocolError("a transaction that cannot be read" +
                                (tx.lastError().empty() ? std::string() : ": " + tx.lastError()));
        }
    }
    return list;
}

bool receiveElementStream(Transport& transport, std::string& bytes, int64_t maxSize) {
    bytes.clear();
    unsigned char header[4];
    if (!transport.read(reinterpret_cast<char*>(header), 4)) return false;
    // Big-endian, unlike the integers in a frame: 00 01 00 05 gives 65541, which the loop takes as
    // pieces of 65536 and 5 bytes. A length of 0 skips the loop and returns true with empty bytes.
    const uint32_t length = uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 |
                            uint32_t(header[2]) << 8 | header[3];
    if (int64_t(length) > maxSize) throw ProtocolError("an element file larger than any element");
    // Taken in pieces, so memory follows what arrives rather than what was announced.
    constexpr size_t kPiece = 64 * 1024;
    while (bytes.size() < length) {
        const size_t piece = std::min<size_t>(kPiece, length - bytes.size());
        const size_t at = bytes.size();
        bytes.resize(at + piece);
        if (!transport.read(bytes.data() + at, piece)) {
            bytes.clear();
            return false;
        }
    }
    return true;
}

} // namespace korva
