/*
 * Picks the link through which the personnel code reaches the element server and passes its calls
 * on. personnelServer() decides anew on every call: an installed link first, then one around the
 * program's client, then the offline object. The client link adds the error display and flag
 * handling around the client's calls, while resetPeopleState() drops an installed link at a layer
 * reset.
 */
#include "setup/PersonnelServer.h"

#include "platform/LayerReset.h"
#include "setup/PeopleState.h"
#include "sync/ServerClient.h"
#include "sync/ServerSink.h"

namespace korva {

namespace {
OfflinePersonnelServer gOffline;
PersonnelServerLink* gLink = nullptr;
} // namespace

bool OfflinePersonnelServer::connected() const {
    return serverSink().Connected();
}

uint16_t OfflinePersonnelServer::sendPendingTransactions(TElement& element, bool) {
    if (!IsServerElement(element) || element.pendingCount <= 0) return kReplyOk;
    return kReplyFailed;
}

bool ClientPersonnelServer::connected() const {
    return client_->Connected();
}

void ClientPersonnelServer::getUpdates(TElement& element) {
    std::string message;
    client_->GetUpdates(&element, message);
    client_->ShowLastError();
}

uint16_t ClientPersonnelServer::sendPendingTransactions(TElement& element, bool suppressErrors) {
    if (!IsServerElement(element) || element.pendingCount <= 0) return kReplyOk;
    // The flag belongs to the client, so its old value is put back, and not before the error has
    // been shown under the caller's choice.
    const bool wasSuppressed = client_->suppressErrors;
    client_->suppressErrors = suppressErrors;
    const uint16_t reply = client_->SendPendingTransactions(element);
    if (!client_->lastError.empty()) client_->ShowLastError();
    client_->suppressErrors = wasSuppressed;
    return reply;
}

std::string ClientPersonnelServer::takeLastReportedError() {
    std::string error = std::move(client_->lastShownError);
    // A moved-from string has no specified content; the clear makes a second call return an empty
    // text.
    client_->lastShownError.clear();
    return error;
}

FileLockReply ClientPersonnelServer::lockFile(int32_t serverFileId) {
    FileLockReply reply;
    reply.received = client_->lockFileReply(serverFileId, reply.word, reply.text);
    return reply;
}

void ClientPersonnelServer::unlockFile(int32_t serverFileId) {
    client_->UnlockFile(serverFileId);
}

PersonnelServerLink& personnelServer() {
    if (gLink != nullptr) return *gLink;
    // The program's client is made at start and freed at exit: the link follows it.
    if (gClientFunctions == nullptr) return gOffline;
    static ClientPersonnelServer clientLink(*gClientFunctions);
    // The static is built once, from the first client seen, so a client created later has to be
    // attached here.
    clientLink.attach(*gClientFunctions);
    return clientLink;
}

PersonnelServerLink* setPersonnelServer(PersonnelServerLink* link) {
    PersonnelServerLink* previous = gLink;
    gLink = link;
    return previous;
}

void resetPeopleState() {
    gLink = nullptr;
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(setup_core, platform::Layer::Setup, platform::LayerPart::Core,
                           korva::resetPeopleState);
