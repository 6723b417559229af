/*
 * Passes changes of server-kept elements to the installed sink or, when none is set, to a
 * process-wide offline one that stores them in the element's own pending list. Updates and offline
 * deletes end in the same append helper. A request for an action identity also goes through the
 * sink in use, so it does nothing while that is the offline one.
 */
#include "sync/ServerSink.h"

#include <algorithm>

#include "model/ObjectIds.h"
#include "platform/UiServices.h"
#include "sync/ApplyEngine.h"

namespace korva {

namespace {

constexpr size_t kPendingGrowth = 32;

OfflineServerSink& offlineSink() {
    static OfflineServerSink sink;
    return sink;
}

ServerChangeSink* gServerSink = nullptr;

// Puts a transaction at position pendingCount of the element's pending list.
void appendPending(TElement& element, const TTransaction& tx) {
    // The count, not the vector's size, picks the slot, so spare entries are reused and a negative
    // count is taken as 0. With 32 entries and a count of 32, the vector grows to 64 and the
    // transaction lands at index 32.
    const auto used = static_cast<size_t>(std::max(element.pendingCount, 0));
    if (used >= element.pending.size()) element.pending.resize(used + kPendingGrowth);
    element.pending[used].Assign(tx);
    element.pendingCount = static_cast<int32_t>(used + 1);
}

} // namespace

uint16_t queuePendingUpdate(const TValue& newValue, const TValue& oldValue, std::string_view code,
                            uint32_t objectId, std::string_view userName, TElement& element) {
    // Checked before anything is built, so a refused update leaves the pending list as it was.
    if (!FindObjectById(element, objectId)) return 0;
    TTransaction tx = NewUpdateTransaction(code, objectId, userName, element);
    tx.newValue.Assign(newValue);
    tx.oldValue.Assign(oldValue);
    appendPending(element, tx);
    return kReplyOk;
}

uint16_t OfflineServerSink::QueueUpdate(const TValue& newValue, const TValue& oldValue,
                                        std::string_view code, uint32_t objectId,
                                        TElement& element) {
    return queuePendingUpdate(newValue, oldValue, code, objectId, userName, element);
}

uint16_t OfflineServerSink::SendUpdateTransaction(TElement& element, TTransaction& tx) {
    if (tx.command == 'D') {
        // Kept for the next exchange instead of being lost.
        TTransaction queued;
        queued.Assign(tx);
        // Set after the copy, so the queued delete carries this sink's author whatever the
        // caller's transaction held.
        queued.userName = userName;
        appendPending(element, queued);
        return kReplyOk;
    }
    lastError = "Not connected to the element server.";
    return kReplyFailed;
}

void OfflineServerSink::ShowLastError() {
    if (!lastError.empty()) {
        platform::ui().messageBox(platform::MessageKind::Error, lastError, "",
                                  platform::buttons::OK);
    }
    lastError.clear();
}

ServerChangeSink& serverSink() {
    return gServerSink ? *gServerSink : offlineSink();
}

ServerChangeSink* setServerSink(ServerChangeSink* sink) {
    // May be null, which stands for the offline sink; passing it back later restores that state.
    ServerChangeSink* previous = gServerSink;
    gServerSink = sink;
    return previous;
}

void RequestServerActionId(TElement& element, uint32_t ownerId, TActionItem& action,
                           int32_t count) {
    ServerChangeSink& sink = serverSink();
    if (!sink.Connected() || !IsServerElement(element)) return;
    TTransaction& tx = sink.scratchTransaction();
    // The scratch transaction is shared between calls and may still hold an earlier request.
    tx.Clear();
    tx.command = 'A';
    tx.fieldCode = "A000";
    tx.objectId = ownerId;
    tx.oldValue.SetInteger(count);
    if (sink.SendUpdateTransaction(element, tx) == kReplyOk) {
        if (tx.objectId == 0) return; // no identity given: keep the action's own
        // An identity another record holds would make two records answer to it.
        const TModelRecord* holder = FindObjectById(element, tx.objectId);
        if (holder && holder != &action) return;
        // Must run while action.objectId still holds the old identity, which is passed as the one
        // to replace.
        ChangeObjectId(element, action.objectId, tx.objectId);
        // An action not entered in the object index still takes the server's identity.
        action.objectId = tx.objectId;
    } else {
        sink.ShowLastError();
    }
}

} // namespace korva
