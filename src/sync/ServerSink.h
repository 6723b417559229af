#pragma once
// Where the change log sends the changes of elements kept on the element server. The
// element-server client implements ServerChangeSink and installs itself with SetServerSink;
// until a client is installed, OfflineServerSink keeps every change in the element's pending
// transactions, which travel with the next exchange.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Element.h"
#include "model/Transaction.h"
#include "model/Value.h"

namespace korva {

// Reply codes of the element server used here.
inline constexpr uint16_t kReplyOk = 250;
inline constexpr uint16_t kReplyFailed = 500;

class ServerChangeSink {
public:
    virtual ~ServerChangeSink() = default;

    // True while a connection to the element server is up.
    virtual bool Connected() const = 0;

    // Queues an update of one field of one object as a pending transaction of the element:
    // 250 when queued, 0 when the element has no object with that identity.
    virtual uint16_t QueueUpdate(const TValue& newValue, const TValue& oldValue,
                                 std::string_view code, uint32_t objectId, TElement& element) = 0;

    // Sends an add or a delete at once; the reply code (250 success, 500 failure). After an
    // add answered with 250, tx.objectId holds the identity the server gave the new record.
    virtual uint16_t SendUpdateTransaction(TElement& element, TTransaction& tx) = 0;

    // Shows the last error text (unless errors are suppressed) and clears it.
    virtual void ShowLastError() = 0;

    // A transaction callers fill and pass to SendUpdateTransaction.
    virtual TTransaction& scratchTransaction() = 0;
};

// Appends an update of the field `code` of object `objectId` to the element's pending
// transactions (old value and new value as given, author `userName`); the list grows by 32
// entries when full. 250 when queued, 0 when the element has no object with that identity.
uint16_t queuePendingUpdate(const TValue& newValue, const TValue& oldValue, std::string_view code,
                            uint32_t objectId, std::string_view userName, TElement& element);

// The sink used while no element-server client is installed. It is never connected: updates
// are queued as pending transactions (QueuePendingUpdate) and a delete, which cannot be sent
// now, is queued as it is, so that both travel with the next exchange; an add cannot be
// numbered by the server and fails with 500.
class OfflineServerSink : public ServerChangeSink {
public:
    bool Connected() const override { return false; }
    uint16_t QueueUpdate(const TValue& newValue, const TValue& oldValue, std::string_view code,
                         uint32_t objectId, TElement& element) override;
    uint16_t SendUpdateTransaction(TElement& element, TTransaction& tx) override;
    void ShowLastError() override;
    TTransaction& scratchTransaction() override { return scratch_; }

    std::string userName; // author of the queued transactions
    std::string lastError;

private:
    TTransaction scratch_;
};

// The sink in use (an OfflineServerSink until SetServerSink installs another).
ServerChangeSink& serverSink();
// Installs a sink (not owned); nullptr restores the offline one. Returns the previous sink.
ServerChangeSink* setServerSink(ServerChangeSink* sink);

// For a server element while the sink is connected: asks the server for `count` consecutive
// identities for new action items of the owner (an add transaction "A000" with the owner's
// identity and the count as its old value); on reply 250 the action takes the first identity.
// Any other reply shows the sink's last error. Otherwise nothing happens and the action keeps
// its identity.
void RequestServerActionId(TElement& element, uint32_t ownerId, TActionItem& action, int32_t count);

} // namespace korva
