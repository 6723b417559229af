#include "setup/PersonnelServer.h"

#include "setup/PeopleState.h"
#include "sync/ServerSink.h"

namespace korva {

namespace {
OfflinePersonnelServer gOffline;
PersonnelServerLink* gLink = nullptr;
} // namespace

bool OfflinePersonnelServer::connected() const {
    return ServerSink().Connected();
}

uint16_t OfflinePersonnelServer::sendPendingTransactions(TElement& element, bool) {
    if (!IsServerElement(element) || element.pendingCount <= 0) return kReplyOk;
    return kReplyFailed;
}

PersonnelServerLink& PersonnelServer() {
    return gLink != nullptr ? *gLink : gOffline;
}

PersonnelServerLink* SetPersonnelServer(PersonnelServerLink* link) {
    PersonnelServerLink* previous = gLink;
    gLink = link;
    return previous;
}

void ResetPeopleState() {
    gLink = nullptr;
}

} // namespace korva
