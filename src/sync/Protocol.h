#pragma once
// The element-server protocol as the workstation speaks it: the commands it builds into a
// message buffer and the replies it reads back.
//
// Everything read here comes from the network and is checked before it is used: a string
// longer than the bytes that are left, a count that more entries than the bytes left could
// hold, a value longer than its type, a transaction block that does not read, or a reply code
// the protocol does not have, raise ProtocolError. The readers fill their results completely
// or throw, so a refused reply leaves nothing half-applied.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/Transaction.h"
#include "model/Value.h"
#include "sync/MessageBuffer.h"
#include "sync/Transport.h"

namespace korva {

// Commands.
inline constexpr uint16_t cmdHello = 2;
inline constexpr uint16_t cmdLogin = 3;
inline constexpr uint16_t cmdGetUpdates = 5;
inline constexpr uint16_t cmdSendTransactions = 6;
inline constexpr uint16_t cmdFileList = 8;
inline constexpr uint16_t cmdLockFile = 9;
inline constexpr uint16_t cmdUnlockFile = 10;
inline constexpr uint16_t cmdLogout = 99;

// Replies.
inline constexpr uint16_t rcOk = 250;
inline constexpr uint16_t rcFileFollows = 300;
inline constexpr uint16_t rcTransactionsFollow = 301;
inline constexpr uint16_t rcError = 500;
inline constexpr uint16_t rcUnknownDomain = 502;
inline constexpr uint16_t rcBadLogin = 503;
inline constexpr uint16_t rcConflict = 510;

// The default port of the element server.
inline constexpr uint16_t kDefaultServerPort = 2066;
// The version word sent with cmdHello.
inline constexpr uint16_t kHelloVersion = 1;

// A reply the client cannot take: the connection is to be closed and `what` shown.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text the user sees for a refused reply.
std::string malformedReplyMessage(const ProtocolError& error);

// True for the reply codes of the protocol.
bool isKnownReplyCode(uint16_t code);

// Command builders: each appends one command to the buffer.
void putHello(TDatabuffer& buffer, std::string_view versionText);
// The three texts are Base64-encoded as a whole.
void putLogin(TDatabuffer& buffer, std::string_view userName, std::string_view password,
              std::string_view domain);
void putGetUpdates(TDatabuffer& buffer, int32_t serverFileId, int32_t baselineCount,
                   int32_t lastServerTxNumber);
// The code and the count; the encoded transactions follow (EncodeTransaction).
void putSendTransactionsHead(TDatabuffer& buffer, int32_t count);
void putFileList(TDatabuffer& buffer);
void putLockFile(TDatabuffer& buffer, int32_t serverFileId);
void putUnlockFile(TDatabuffer& buffer, int32_t serverFileId);
void putLogout(TDatabuffer& buffer);

// Reply readers.
// A reply code that the protocol has; anything else throws.
uint16_t readReplyCode(TDatabuffer& buffer);
// A string that is all there.
std::string readCheckedString(TDatabuffer& buffer);
// A count of entries of at least `minEntrySize` bytes each that the unread bytes can hold.
int32_t readCheckedCount(TDatabuffer& buffer, int32_t minEntrySize);

struct ServerFileEntry {
    int32_t id = 0;
    std::string name;
};
// The reply to cmdFileList (it has no code): count, then id and name per file.
std::vector<ServerFileEntry> readFileList(TDatabuffer& buffer);

// The record after reply 510.
struct ConflictRecord {
    int32_t elementId = 0;
    uint32_t objectId = 0;
    std::string fieldCode; // four characters
    TValue serverValue;
    std::string userId;
};
ConflictRecord readConflictRecord(TDatabuffer& buffer);

// The transactions after reply 301: count, then the encoded transactions. All of them are
// decoded before any is returned.
std::vector<TTransaction> readTransactions(TDatabuffer& buffer);

// The element file stream after reply 300, read straight from the connection: a big-endian
// length, then that many bytes. A length above `maxSize` throws ProtocolError; false when the
// bytes did not arrive.
bool receiveElementStream(Transport& transport, std::string& bytes, int64_t maxSize);

} // namespace korva
