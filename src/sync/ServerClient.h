#pragma once
// TClientFunctions: the workstation's side of the element-server protocol. It keeps the
// connection, logs in, lists the server's files, downloads an element into its offline copy,
// locks and unlocks files, queues every change of a server element as a pending transaction,
// sends the pending transactions, applies what the server sends back through the apply engine,
// defers what touches a record shown in an editor, and takes the user through editing
// conflicts.
//
// It is plain C++: the connection is a Transport made by a factory, and the dialogs it needs
// (login, connection options, conflict, pick list) come through ClientUi. The program installs
// the Qt versions (sync/qt/ServerClientQt.h); the tests install in-memory ones.
//
// Everything the server sends is checked before anything of it is used (sync/Protocol.h): a
// reply that cannot be read closes the connection with a message and changes nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"
#include "model/Transaction.h"
#include "sync/MessageBuffer.h"
#include "sync/Protocol.h"
#include "sync/ServerOptions.h"
#include "sync/ServerSink.h"
#include "sync/Transport.h"

namespace korva {

class TClientFunctions;

// The dialogs and the debug log the client needs.
class ClientUi {
public:
    virtual ~ClientUi() = default;
    // The login dialog: it calls client.Login with what the user typed, and stays open with
    // the client's lastError after a failure. True when it closed after a successful login.
    virtual bool showLoginDialog(TClientFunctions& client) = 0;
    virtual void showConnectionOptions(TClientFunctions& client) = 0;
    // The editing-conflict dialog: true when the user accepts his value (`own`, possibly
    // edited); false when he keeps the server's. `code` may change ("P..." to "R...", "UNAX"
    // to "UNAM").
    virtual bool resolveConflict(TElement& element, uint32_t objectId, std::string& code,
                                 const std::string& who, TValue& own, TValue& theirs) = 0;
    // The pick list over `items` (shown sorted): the index in `items` of the chosen line, so
    // that two lines of the same text stay apart; -1 when cancelled or nothing was chosen.
    virtual int32_t chooseFromList(const std::string& caption,
                                   const std::vector<std::string>& items) = 0;
    virtual void debugLog(const std::string& /*line*/) {}
};

// Texts of the client.
inline constexpr const char* kLoginCancelled = "* Login cancelled *";
inline constexpr const char* kTlsUnavailableMessage =
    "Unable to connect to server - SSL not unavailable...\rPlease contact NORVEX to obtain the "
    "necessary files.";
inline constexpr const char* kNotVerifiedMessage =
    "Unable to connect to server - the server's certificate could not be verified: ";
inline constexpr const char* kConnectFailedMessage =
    "Unable to connect to server; possible causes:\rserver address/port is incorrect, or no "
    "internet connection";
inline constexpr const char* kConnectTimedOutMessage =
    "Unable to connect to server - the server did not confirm the connection in time; it may "
    "not be responding.";
inline constexpr const char* kNoGreetingMessage = "Unable to connect to server";
inline constexpr const char* kConnectionLostMessage =
    "Connection to KORVA server lost!  (You may continue to work off-line.)";
inline constexpr const char* kUnknownCommFailure = "There was an unknown communications failure!";

// How often one change is sent again after conflicts before it is left pending.
inline constexpr int32_t kMaxResendPasses = 5;

class TClientFunctions : public ServerChangeSink {
public:
    using TransportFactory = std::function<std::unique_ptr<Transport>()>;

    TClientFunctions(TransportFactory factory, ClientUi& ui);
    ~TClientFunctions() override;

    ServerConnectionOptions options;
    // What the login dialog holds: user name and domain (never the password).
    std::string loginUserName;
    std::string loginDomain;
    // The version text sent with the greeting.
    std::string versionText = "4";

    std::string lastError;
    std::string lastShownError;
    bool suppressErrors = false;

    // Connection and login.
    bool Connect(const std::string& host, int32_t port, bool ipv6);
    bool Login(const std::string& userName, const std::string& password, const std::string& domain);
    bool ShowLoginDialog();
    void ShowConnectionOptions();
    bool Logout();
    void ShowLastError() override;
    bool Connected() const override { return connected_; }
    // Told each time the connection comes up (greeted by the server) or goes (logged out,
    // refused or broken), with the new state; the main window draws server elements by it.
    std::function<void(bool connected)> onConnectedChanged;
    bool loginSucceeded() const { return loginSucceeded_; }

    // Files and updates.
    bool RequestFileList();
    bool ChooseServerFile(int32_t& fileId, std::string& fileName);
    // The server's files as the last ChooseServerFile read them, sorted by name.
    const std::vector<ServerFileEntry>& serverFiles() const { return serverFiles_; }
    void GetUpdates(TElement* element, std::string& message);
    // The last received transaction's number, 0 when none, -1 when the reply could not be read.
    int32_t ReceiveTransactions(TElement& element);
    bool ReceiveElementFile(TElement& element);
    const std::vector<TTransaction>& receivedTransactions() const { return received_; }

    // Locks: true on 250; a refusal leaves its text in lastError and the holder in lockHolder.
    bool LockFile(TElement& element);
    void UnlockFile(TElement& element);
    // The lock request of one server file: false when no reply came (lastError says why);
    // else the reply word and, for a word other than 250, the text that followed it.
    bool lockFileReply(int32_t serverFileId, uint16_t& word, std::string& text);
    void UnlockFile(int32_t serverFileId);
    std::string lockHolder;

    // Outgoing changes.
    uint16_t QueueUpdate(const TValue& newValue, const TValue& oldValue, std::string_view code,
                         uint32_t objectId, TElement& element) override;
    uint16_t SendPendingTransactions(TElement& element);
    uint16_t SendUpdateTransaction(TElement& element, TTransaction& tx) override;
    TTransaction& scratchTransaction() override { return scratch_; }

    // The shared request buffer (its transport is the open connection).
    TDatabuffer& databuffer() { return databuffer_; }
    // The request bytes the login dialog carries behind the login.
    std::string pendingRequest;

    // Closes the connection without a word to the server (a broken or refused exchange).
    void dropConnection();

private:
    void reportConnection();
    bool sendAndReceive(TDatabuffer& buffer);
    // Receives a reply frame: false when none came; a frame length that cannot be throws.
    bool receiveReply(TDatabuffer& buffer);
    void protocolFailure(const ProtocolError& error);
    void debug(const std::string& line) { ui_.debugLog(line); }
    void retryDeferred(TElement& element);
    uint16_t sendUpdate(TElement& element, TTransaction& tx, int32_t pass);
    // One pass of SendPendingTransactions: 250, or 500 with the pending list unchanged.
    uint16_t sendPendingPass(TElement& element, std::vector<TTransaction>& again);
    void resolvePendingConflict(TElement& element, const TTransaction& pending,
                                const ConflictRecord& record, std::vector<TTransaction>& again);

    TransportFactory factory_;
    ClientUi& ui_;
    std::unique_ptr<Transport> transport_;
    TDatabuffer databuffer_;
    bool connected_ = false;
    bool reportedConnected_ = false; // the state onConnectedChanged was last told
    bool loginSucceeded_ = false;
    std::vector<TTransaction> received_;
    std::vector<ServerFileEntry> serverFiles_;
    TTransaction scratch_;
};

// The client of the program, while one exists.
extern TClientFunctions* gClientFunctions;

// Edit-lock slots (1 to 8; other numbers throw std::out_of_range).
void SetEditLock(int32_t slot, TElement& element, uint32_t objectId);
void ClearEditLock(int32_t slot, TElement& element);
bool IsTargetLocked(TElement& element, const TTransaction& tx);
// Appends a copy of the transaction to the element's deferred list.
void DeferTransaction(TElement& element, const TTransaction& tx, ClientUi* ui = nullptr);
void ProcessDeferredTransaction(TElement& element, int32_t index, ClientUi* ui = nullptr);
void CompactDeferredList(TElement& element, ClientUi* ui = nullptr);
void SkipDeferredTransactions(TElement& element, uint32_t objectId, std::string_view code,
                              ClientUi* ui = nullptr);

// True when a pending, not cancelled update of the element changes that field of that object.
bool hasPendingUpdate(const TElement& element, uint32_t objectId, std::string_view code);

} // namespace korva
