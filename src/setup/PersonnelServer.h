#pragma once
// What the personnel dialogs ask of the element-server client: whether it is connected, the
// server's updates, sending the pending transactions, the exclusive lock of the server file
// that deleting a person needs, and the errors of these calls. While the program's server
// client exists, the link goes to it; without one the offline link answers as a client without
// a connection would (no updates, nothing sent, no lock). Tests install their own link with
// SetPersonnelServer.
#include <cstdint>
#include <string>

#include "model/Element.h"

namespace korva {

class TClientFunctions;

// The reply to a lock request: nothing received (a communications error), or the reply word
// and, for a word other than 250, the reply text that followed it.
struct FileLockReply {
    bool received = false;
    uint16_t word = 0;
    std::string text;
};

class PersonnelServerLink {
public:
    virtual ~PersonnelServerLink() = default;
    // True while the client has a connection.
    virtual bool connected() const = 0;
    // Fetches and applies the server's updates for a server element, then shows the client's
    // last error (unless errors are suppressed).
    virtual void getUpdates(TElement& element) = 0;
    // Sends the element's pending transactions: 250 at once when nothing is pending (always for
    // a local element), else the server's reply. With `suppressErrors` the client shows no
    // error box; the text stays for lastReportedError.
    virtual uint16_t sendPendingTransactions(TElement& element, bool suppressErrors) = 0;
    // Takes the last error text the client reported (and forgets it).
    virtual std::string takeLastReportedError() = 0;
    // cmdLockFile (9) with the server file id, and its reply.
    virtual FileLockReply lockFile(int32_t serverFileId) = 0;
    // cmdUnlockFile (10) with the server file id; no reply is read.
    virtual void unlockFile(int32_t serverFileId) = 0;
};

// The link of a program without a server connection: never connected, no updates, pending
// transactions stay pending (250 only when there are none or the element is local), no lock.
class OfflinePersonnelServer : public PersonnelServerLink {
public:
    bool connected() const override;
    void getUpdates(TElement&) override {}
    uint16_t sendPendingTransactions(TElement& element, bool suppressErrors) override;
    std::string takeLastReportedError() override { return {}; }
    FileLockReply lockFile(int32_t) override { return {}; }
    void unlockFile(int32_t) override {}
};

// The link to a server client (not owned).
class ClientPersonnelServer : public PersonnelServerLink {
public:
    explicit ClientPersonnelServer(TClientFunctions& client) : client_(&client) {}
    void attach(TClientFunctions& client) { client_ = &client; }
    bool connected() const override;
    void getUpdates(TElement& element) override;
    uint16_t sendPendingTransactions(TElement& element, bool suppressErrors) override;
    std::string takeLastReportedError() override;
    FileLockReply lockFile(int32_t serverFileId) override;
    void unlockFile(int32_t serverFileId) override;

private:
    TClientFunctions* client_;
};

// The link in use: an installed one, else the program's server client, else the offline one.
PersonnelServerLink& personnelServer();
// Installs a link (not owned); nullptr restores the offline one. Returns the previous link.
PersonnelServerLink* setPersonnelServer(PersonnelServerLink* link);

} // namespace korva
