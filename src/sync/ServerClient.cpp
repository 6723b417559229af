/*
 * Runs the client side of the element server: connecting, logging in, fetching updates, locking
 * files and sending local changes. Most exchanges build a request in databuffer_ and read the
 * reply from the same buffer; without a connection, the file list and update requests are stashed
 * and travel inside the login frame. Received changes are applied at once or deferred while their
 * target is being edited. Sending fetches updates first, then settles conflicts with the user and
 * resends what the user keeps. A reply that cannot be read closes the connection, and lastError
 * carries the text to show.
 */
#include "sync/ServerClient.h"

#include <algorithm>
#include <cstdio>

#include "model/ElementStorage.h"
#include "model/ItemCaptions.h"
#include "model/ScrambleStream.h"
#include "model/ScrambledAccess.h"
#include "model/UteqFiles.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "sync/ApplyEngine.h"
#include "sync/ChangeLog.h"

namespace korva {

TClientFunctions* gClientFunctions = nullptr;

namespace {

// The pending and deferred lists keep spare entries behind their counts, so the count and not the
// list's size tells where the used part ends.
constexpr size_t kListGrowth = 32;
// Marks a deferred entry that has been applied or dropped and waits to be squeezed out.
constexpr char kFreedEntry = '\0';

// The pattern has to hold one %d followed by one %s. The line is cut at 159 characters, and the
// view is copied because it need not end in a zero byte.
std::string Format(const char* pattern, int32_t number, std::string_view text) {
    char line[160];
    std::snprintf(line, sizeof line, pattern, static_cast<int>(number), std::string(text).c_str());
    return line;
}

// The timing log as one line of the debug log, its line breaks removed.
std::string timingLine() {
    std::string text = FormatTimingLog();
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
        text.end());
    return text;
}

// The timing log's last mark, as its own line.
std::string lastTimingMark() {
    const std::vector<std::string> lines =
        platform::splitLines(FormatTimingLog(), {.skipEmpty = true});
    return lines.empty() ? std::string() : lines.back();
}

void Warn(const std::string& text) {
    platform::ui().messageBox(platform::MessageKind::Warning, text, "", platform::buttons::OK);
}

void errorBox(const std::string& text) {
    platform::ui().messageBox(platform::MessageKind::Error, text, "", platform::buttons::OK);
}

// Writes at `count`, reusing a spare entry where there is one: 5 used of 32 fills index 5 without
// growing, 32 used of 32 grows the list to 64. A negative count is taken as 0.
void AppendTo(ATransaction& list, int32_t& count, const TTransaction& tx) {
    const auto used = static_cast<size_t>(std::max(count, 0));
    if (used >= list.size()) list.resize(used + kListGrowth);
    list[used].Assign(tx);
    count = static_cast<int32_t>(used + 1);
}

// Points every record that names its element at `element` (after the records moved in).
void adoptRecords(TElement& element) {
    // These pointers have to name the array inside this element; pointers moved in from another
    // element would still lead to that element's risk types.
    element.riskTypeRefs = {&element.riskTypes[0], &element.riskTypes[1], &element.riskTypes[2]};
    for (TRiskType& group : element.riskTypes) {
        for (int32_t i = 0; i < kMaxCategories; ++i) {
            if (TCategory* category = group.categories.Get(i)) category->owner = &element;
        }
        for (int32_t i = 0; i < kMaxItems; ++i) {
            if (TItem* item = group.items.Get(i)) item->owner = &element;
        }
    }
}

// A record without an action list counts as having no completed action.
bool hasCompletedAction(TModelRecord* record) {
    TActionItemList* list = ownerActionList(record);
    if (list == nullptr) return false;
    return std::any_of(list->items.begin(), list->items.end(),
                       [](const auto& action) { return action && action->completed != 0; });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Edit locks and deferral

void SetEditLock(int32_t slot, TElement& element, uint32_t objectId) {
    // Slots count from 1, the array from 0. An object id of 0 marks a free slot, which is how
    // ClearEditLock releases one.
    if (slot < 1 || slot > kEditLockSlots) throw std::out_of_range("edit-lock slot");
    element.editLocks[static_cast<size_t>(slot - 1)] = static_cast<int32_t>(objectId);
}

void ClearEditLock(int32_t slot, TElement& element) {
    SetEditLock(slot, element, 0);
}

// A transaction is held back when its own object is locked or, for field codes starting with 'A',
// when the object's parent is. With $50 locked, an 'A' change to a child $51 of it is locked too.
// Free slots are skipped, so an owner left at 0 matches nothing.
bool IsTargetLocked(TElement& element, const TTransaction& tx) {
    uint32_t owner = 0;
    if (!tx.fieldCode.empty() && tx.fieldCode[0] == 'A') owner = FindParentId(element, tx.objectId);
    for (int32_t held : element.editLocks) {
        const auto id = static_cast<uint32_t>(held);
        if (id == 0) continue;
        if (id == tx.objectId || id == owner) return true;
    }
    return false;
}

void DeferTransaction(TElement& element, const TTransaction& tx, ClientUi* ui) {
    if (ui)
        ui->debugLog(Format("Deferred[%d]: %s", static_cast<int32_t>(tx.sequence), tx.fieldCode));
    AppendTo(element.deferred, element.deferredCount, tx);
}

// Applies one deferred entry and marks it freed instead of erasing it, so the indexes of a
// caller's loop stay valid; CompactDeferredList removes the marks afterwards. An index outside the
// used part or an entry already freed is ignored.
void ProcessDeferredTransaction(TElement& element, int32_t index, ClientUi* ui) {
    if (index < 0 || index >= element.deferredCount) return;
    TTransaction& tx = element.deferred.at(static_cast<size_t>(index));
    if (tx.command == kFreedEntry) return;
    if (ui)
        ui->debugLog(Format("Processed[%d] %s", static_cast<int32_t>(tx.sequence), tx.fieldCode));
    std::string result;
    ApplyTransaction(tx, element, result);
    tx.Clear();
    // Set after Clear, so the mark holds whatever Clear leaves in the command.
    tx.command = kFreedEntry;
}

// Squeezes out the freed entries and keeps the rest in their order, which matters because later
// changes to a field have to be applied last. The list keeps its length as spare room: 3 used of
// 32 with the middle one freed becomes 2 used of 32.
void CompactDeferredList(TElement& element, ClientUi* ui) {
    const int32_t before = element.deferredCount;
    ATransaction kept;
    for (int32_t i = 0; i < before; ++i) {
        TTransaction& tx = element.deferred[static_cast<size_t>(i)];
        if (tx.command != kFreedEntry) kept.emplace_back().Assign(tx);
    }
    element.deferredCount = static_cast<int32_t>(kept.size());
    kept.resize(std::max(element.deferred.size(), kept.size()));
    element.deferred = std::move(kept);
    if (before > 0 && ui) {
        char line[64];
        std::snprintf(line, sizeof line, "len(DeferredTxList): %d -> %d", static_cast<int>(before),
                      static_cast<int>(element.deferredCount));
        ui->debugLog(line);
    }
}

// Drops deferred server changes to one field of one object. sendPendingPass calls it for each
// update it sends, so that an older server value cannot be applied over the user's own later on.
void SkipDeferredTransactions(TElement& element, uint32_t objectId, std::string_view code,
                              ClientUi* ui) {
    bool any = false;
    for (int32_t i = 0; i < element.deferredCount; ++i) {
        TTransaction& tx = element.deferred[static_cast<size_t>(i)];
        if (tx.command == kFreedEntry || tx.objectId != objectId || tx.fieldCode != code) continue;
        if (ui)
            ui->debugLog(Format("Skipped[%d] %s", static_cast<int32_t>(tx.sequence), tx.fieldCode));
        tx.Clear();
        tx.command = kFreedEntry;
        any = true;
    }
    if (any || element.deferredCount > 0) CompactDeferredList(element, ui);
}

// Looks at updates only; a queued add or delete of the same object does not count. The loop stops
// at the shorter of the count and the list.
bool hasPendingUpdate(const TElement& element, uint32_t objectId, std::string_view code) {
    for (int32_t i = 0; i < element.pendingCount && i < int32_t(element.pending.size()); ++i) {
        const TTransaction& tx = element.pending[static_cast<size_t>(i)];
        if (tx.command == 'U' && tx.objectId == objectId && tx.fieldCode == code) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Connection and login

TClientFunctions::TClientFunctions(TransportFactory factory, ClientUi& ui)
    : factory_(std::move(factory)), ui_(ui) {
    loginUserName = options.userName;
    loginDomain = options.defaultDomain;
    scratch_.Clear();
}

TClientFunctions::~TClientFunctions() {
    onConnectedChanged = nullptr; // whoever listens may be gone before the client
    dropConnection();
}

// Can be called in any state and more than once. It discards whatever the buffer holds, so a
// request that must survive has to be taken out first, as ShowLoginDialog does. lastError stays as
// it is, and transport_ stays set though closed, so connected_ is the flag to test.
void TClientFunctions::dropConnection() {
    if (transport_) transport_->close();
    connected_ = false;
    databuffer_.Reset();
    reportConnection();
}

// Tells the listener about changes only. The reported state is stored before the call, so a
// listener that gets back here does not hear the same change twice.
void TClientFunctions::reportConnection() {
    if (reportedConnected_ == connected_) return;
    reportedConnected_ = connected_;
    if (onConnectedChanged) onConnectedChanged(connected_);
}

// After a refused reply it is unknown where the next one starts, so the connection is given up
// instead of read further.
void TClientFunctions::protocolFailure(const ProtocolError& error) {
    lastError = malformedReplyMessage(error);
    debug("Refused reply: " + std::string(error.what()));
    dropConnection();
}

// The reply overwrites the request in the same buffer; a caller that may need the request again
// has to keep its own copy.
bool TClientFunctions::sendAndReceive(TDatabuffer& buffer) {
    return buffer.Send() && receiveReply(buffer);
}

// Separates two kinds of failure: false means that no whole frame arrived, which callers report as
// a communication error, while a bad length throws and ends in protocolFailure.
bool TClientFunctions::receiveReply(TDatabuffer& buffer) {
    if (buffer.Receive()) return true;
    if (buffer.lastReceive() == ReceiveResult::BadLength) {
        throw ProtocolError("a frame length above 64 MiB or below zero");
    }
    return false;
}

// Opens a new connection and waits for the server's greeting. On success the hello command is left
// unsent in databuffer_.
bool TClientFunctions::Connect(const std::string& host, int32_t port, bool ipv6) {
    lastError.clear();
    lastShownError.clear();
    suppressErrors = false;
    dropConnection();
    transport_ = factory_ ? factory_() : nullptr;
    // The buffer holds a plain pointer, so it is set again at once, even to null, and cannot keep
    // the transport just replaced.
    databuffer_.setTransport(transport_.get());
    if (!transport_ || port <= 0 || port > 65535) {
        lastError = kConnectFailedMessage;
        return false;
    }
    // The transport's limit applies to each piece that arrives and the buffer's to the whole wait
    // for a frame with content, so both are set.
    transport_->setReadTimeout(options.readTimeoutMs);
    databuffer_.setReplyTimeout(options.readTimeoutMs);
    switch (transport_->open(host, static_cast<uint16_t>(port), ipv6)) {
    case TransportStatus::Ok:
        break;
    case TransportStatus::TlsUnavailable:
        lastError = kTlsUnavailableMessage;
        return false;
    case TransportStatus::NotVerified:
        lastError = kNotVerifiedMessage + transport_->lastError();
        return false;
    case TransportStatus::TimedOut:
        lastError = kConnectTimedOutMessage;
        return false;
    default:
        lastError = kConnectFailedMessage;
        return false;
    }
    connected_ = true;
    // The server speaks first, with a frame starting with code 250. The listener has heard nothing
    // yet, so a missing greeting closes the connection without reporting a change.
    if (!databuffer_.Receive() || databuffer_.UnreadCount() < 2 || databuffer_.GetWord() != rcOk) {
        dropConnection();
        lastError = kNoGreetingMessage;
        return false;
    }
    databuffer_.Reset();
    // Only built here: the next Send carries it together with the login, so the buffer must not be
    // reset between Connect and Login.
    putHello(databuffer_, versionText);
    reportConnection();
    return true;
}

// Sends hello (after a fresh Connect), the login and the stashed request as one frame. The answer
// starts with the login's code, and the reply to the stashed request follows in the same frame.
// That part is left unread in databuffer_ for whoever asked for the login: ChooseServerFile finds
// the file list there, GetUpdates its reply code.
bool TClientFunctions::Login(const std::string& userName, const std::string& password,
                             const std::string& domain) {
    loginSucceeded_ = false;
    if (!connected_ && !Connect(options.server, options.port, options.ipv6)) return false;
    putLogin(databuffer_, userName, password, domain);
    // The request stays stashed until a login carried it: the user may try again.
    databuffer_.PutBytes(pendingRequest);
    ResetTimingLog();
    bool sent = databuffer_.Send();
    // The login's bytes do not stay in memory after they left.
    databuffer_.wipe();
    uint16_t code = 0;
    try {
        if (!sent || !databuffer_.Receive()) {
            if (databuffer_.lastReceive() == ReceiveResult::BadLength) {
                throw ProtocolError("a frame length above 64 MiB or below zero");
            }
            lastError = "Unable to login - comm error";
            Logout();
            return false;
        }
        if (databuffer_.UnreadCount() < 2) throw ProtocolError("the reply ends before its code");
        code = databuffer_.GetWord();
    } catch (const ProtocolError& error) {
        protocolFailure(error);
        return false;
    }
    // Only the two refusals fail a login; the server's other answers let the user in.
    if (code == rcUnknownDomain || code == rcBadLogin) {
        lastError = code == rcUnknownDomain ? "Specified Domain does not exist!"
                                            : "Invalid Userid/Password combination";
        Logout();
        return false;
    }
    loginSucceeded_ = true;
    pendingRequest.clear();
    loginUserName = userName;
    loginDomain = domain;
    return true;
}

bool TClientFunctions::ShowLoginDialog() {
    if (options.optionsChanged) {
        loginUserName = options.userName;
        loginDomain = options.defaultDomain;
        options.optionsChanged = false;
    }
    // The caller has already built its request in databuffer_. It is taken out here because
    // Connect resets the buffer; Login appends it again after the login fields.
    pendingRequest = databuffer_.takeUnread();
    loginSucceeded_ = false;
    const bool ok = ui_.showLoginDialog(*this);
    // Also emptied after a cancel, so an abandoned request does not travel with a later login.
    pendingRequest.clear();
    // The window's own answer is not enough: loginSucceeded_ is set only when a server has
    // accepted the login. True therefore also means that databuffer_ holds what followed the
    // login's code.
    return ok && loginSucceeded_;
}

void TClientFunctions::ShowConnectionOptions() {
    ui_.showConnectionOptions(*this);
}

// The logout command is sent without waiting for an answer, and a failed send changes nothing,
// since the connection is dropped in either case.
bool TClientFunctions::Logout() {
    if (transport_ && transport_->isOpen()) {
        databuffer_.Reset();
        putLogout(databuffer_);
        databuffer_.Send();
    }
    dropConnection();
    return true;
}

void TClientFunctions::ShowLastError() {
    // A login the user cancelled is no failure to report: the login window's Cancel says
    // nothing, whichever exchange asked for the login.
    if (!suppressErrors && !lastError.empty() && lastError != kLoginCancelled) errorBox(lastError);
    // Recorded even when no box was shown; clearing lastError keeps the same text from being shown
    // again by the next call.
    lastShownError = lastError;
    lastError.clear();
}

// ---------------------------------------------------------------------------------------------
// Files and updates

bool TClientFunctions::RequestFileList() {
    // Built before the connection is tested, because ShowLoginDialog takes the request from this
    // buffer. Both ways to success leave the list unread in databuffer_ for ChooseServerFile,
    // which has to run before the buffer is used again.
    databuffer_.Reset();
    putFileList(databuffer_);
    if (!connected_) return ShowLoginDialog();
    ResetTimingLog();
    try {
        if (sendAndReceive(databuffer_)) return true;
    } catch (const ProtocolError& error) {
        protocolFailure(error);
        return false;
    }
    dropConnection();
    lastError = "Unable to get file list - comm error";
    return false;
}

// Reads the list that RequestFileList left in databuffer_ and lets the user pick. fileName is
// emptied at the start, while fileId changes only when a file was chosen.
bool TClientFunctions::ChooseServerFile(int32_t& fileId, std::string& fileName) {
    fileName.clear();
    serverFiles_.clear();
    std::vector<ServerFileEntry> files;
    try {
        files = readFileList(databuffer_);
    } catch (const ProtocolError& error) {
        protocolFailure(error);
        return false;
    }
    std::stable_sort(
        files.begin(), files.end(),
        [](const ServerFileEntry& a, const ServerFileEntry& b) { return a.name < b.name; });
    // `names` is built from the sorted list, so the row number chosen is also the index into
    // `files`.
    serverFiles_ = files;
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const auto& file : files) names.push_back(file.name);
    // Two files of one name stay apart: the row the user picked is the file opened.
    const int32_t chosen = ui_.chooseFromList("Available files:", names);
    if (chosen < 0 || chosen >= int32_t(files.size())) return false;
    fileName = files[static_cast<size_t>(chosen)].name;
    fileId = files[static_cast<size_t>(chosen)].id;
    return true;
}

// Goes through the deferred changes in the order they came: superseded ones are dropped, those
// whose target is free are applied, and those still locked wait. Compaction follows the loop,
// because it would shift the entries under `i`.
void TClientFunctions::retryDeferred(TElement& element) {
    for (int32_t i = 0; i < element.deferredCount; ++i) {
        TTransaction& tx = element.deferred[static_cast<size_t>(i)];
        if (tx.command == kFreedEntry) continue;
        // A change made here since the server's arrived is newer: the server's is dropped.
        if (tx.command == 'U' && hasPendingUpdate(element, tx.objectId, tx.fieldCode)) {
            debug(Format("Skipped[%d] %s", static_cast<int32_t>(tx.sequence), tx.fieldCode));
            tx.Clear();
            tx.command = kFreedEntry;
            continue;
        }
        if (!IsTargetLocked(element, tx)) ProcessDeferredTransaction(element, i, &ui_);
    }
    CompactDeferredList(element, &ui_);
}

void TClientFunctions::GetUpdates(TElement* element, std::string& message) {
    message.clear();
    if (element == nullptr || !IsServerElement(*element)) return;
    ResetTimingLog();
    databuffer_.Reset();
    // The request has to be complete before the connection is tested: off-line, ShowLoginDialog
    // stashes it, and its reply arrives behind the login's code.
    putGetUpdates(databuffer_, element->serverFileId, element->baselineCount,
                  element->lastServerTx);
    try {
        if (connected_) {
            if (!sendAndReceive(databuffer_)) {
                dropConnection();
                lastError = "Unable to get updates - comm error";
                message = lastError;
                return;
            }
        } else if (!ShowLoginDialog()) {
            lastError = kLoginCancelled;
            message = lastError;
            return;
        }
        AddTimingMark("Got updates");
        debug(timingLine());
        // Read before anything is applied, so an unreadable code leaves the deferred changes
        // waiting.
        const uint16_t code = readReplyCode(databuffer_);
        // Deferred changes are older than those in this reply. Applying them first lets the newer
        // server value win when both touch the same field.
        retryDeferred(*element);
        switch (code) {
        case rcFileFollows:
            if (!ReceiveElementFile(*element) && lastError.empty()) {
                lastError = "Unable to receive \"" + platform::pathText(element->fileName) +
                            "\" from server.";
            }
            break;
        case rcTransactionsFollow: {
            // A negative result means the reply was refused and protocolFailure has already set
            // lastError and closed the connection.
            if (ReceiveTransactions(*element) < 0) break;
            for (TTransaction& tx : received_) {
                // Advances for a deferred transaction too, and the next request names this number,
                // so the deferred list has to keep the change until it can be applied. A sequence
                // of 0 leaves the mark alone.
                if (tx.sequence != 0) element->lastServerTx = static_cast<int32_t>(tx.sequence);
                if (IsTargetLocked(*element, tx)) {
                    DeferTransaction(*element, tx, &ui_);
                } else {
                    std::string result;
                    ApplyTransaction(tx, *element, result);
                }
            }
            received_.clear();
            lastError.clear();
            break;
        }
        case rcError:
            lastError = readCheckedString(databuffer_);
            break;
        default:
            break;
        }
    } catch (const ProtocolError& error) {
        protocolFailure(error);
    }
    AddTimingMark("Total");
    debug(lastTimingMark());
    message = lastError;
}

int32_t TClientFunctions::ReceiveTransactions(TElement& /*element*/) {
    // Fills received_ for the caller and returns the last sequence number, 0 for an empty list or
    // -1 for a refused one. The exception ends here, so GetUpdates sees only the number.
    received_.clear();
    try {
        received_ = readTransactions(databuffer_);
    } catch (const ProtocolError& error) {
        protocolFailure(error);
        return -1;
    }
    debug("Rcvd TXs: " + std::to_string(received_.size()));
    for (size_t i = 0; i < received_.size(); ++i) {
        debug(std::to_string(i + 1) + ": " + received_[i].AsText());
    }
    return received_.empty() ? 0 : static_cast<int32_t>(received_.back().sequence);
}

// Replaces the element's data with the server's file. The file is first read into a separate
// element, so a broken stream or an unreadable file leaves `element` untouched. After that the
// local state is put aside, the data is moved over, the local state is restored, and the queued
// updates are applied on top. An oversized length throws through to GetUpdates.
bool TClientFunctions::ReceiveElementFile(TElement& element) {
    if (!transport_) return false;
    std::string bytes;
    if (!receiveElementStream(*transport_, bytes, kMaxElementFileSize)) {
        dropConnection();
        return false;
    }
    std::unique_ptr<TElement> fresh = CreateElement();
    TMemoryElementStream stream(std::move(bytes));
    if (ReadElementStream(fresh, stream) != kLoadOk || !fresh) return false;
    // `stream` lives only in this function, so no element may go on pointing at it.
    setElementStream(*fresh, nullptr);

    // What the user has not sent yet, and what only lives in memory, stays with the element.
    ATransaction pending = std::move(element.pending);
    const int32_t pendingCount = element.pendingCount;
    const int32_t sentCount = element.sentCount;
    ATransaction deferred = std::move(element.deferred);
    const int32_t deferredCount = element.deferredCount;
    ALogInfo logInfo = std::move(element.logInfo);
    const int32_t logCount = element.logCount;
    const auto editLocks = element.editLocks;
    const platform::NativePath fileName = element.fileName;
    const int32_t serverFileId = element.serverFileId;

    element.dataFile.Close();
    setElementStream(element, nullptr);
    // Only the TElementData part is moved; what TElement adds to it stays. The moved records still
    // name `fresh` as their owner, and that element is gone when the function returns, so
    // adoptRecords has to follow at once.
    static_cast<TElementData&>(element) = std::move(static_cast<TElementData&>(*fresh));
    adoptRecords(element);

    element.pending = std::move(pending);
    element.pendingCount = pendingCount;
    element.sentCount = sentCount;
    element.deferred = std::move(deferred);
    element.deferredCount = deferredCount;
    element.logInfo = std::move(logInfo);
    element.logCount = logCount;
    element.editLocks = editLocks;
    element.fileName = fileName;
    element.serverFileId = serverFileId;
    element.openMode = kOpenModeServer;
    element.svrInfo = std::make_unique<TSvrInfo>();
    InitSvrInfo(*element.svrInfo);
    element.svrInfo->serverType = kServerTypeKept;

    // The user's own changes, not yet on the server, are shown over the server's copy.
    for (int32_t i = 0; i < element.pendingCount && i < int32_t(element.pending.size()); ++i) {
        const TTransaction& queued = element.pending[static_cast<size_t>(i)];
        if (queued.command != 'U') continue;
        TTransaction copy;
        // A copy is applied, so the queued entry stays as it is for sending.
        copy.Assign(queued);
        std::string result;
        ApplyTransaction(copy, element, result);
    }

    if (element.fileName.empty()) return true;
    // By now the element in memory already holds the server's data, so false here means only that
    // the copy on disk was not written.
    if (SaveElement(element, false) != 0) {
        lastError = "Unable to store the offline copy \"" + platform::pathText(element.fileName) +
                    "\": " + lastElementFileError();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Locks

bool TClientFunctions::lockFileReply(int32_t serverFileId, uint16_t& word, std::string& text) {
    // A return of true means that an answer was read, not that the lock was granted; `word` tells
    // that. Any word but 250 is taken as a refusal followed by its reason, without a check against
    // the known reply codes.
    word = 0;
    text.clear();
    if (!connected_) {
        lastError = "Not connected to the element server.";
        return false;
    }
    databuffer_.Reset();
    putLockFile(databuffer_, serverFileId);
    try {
        if (!sendAndReceive(databuffer_)) {
            dropConnection();
            lastError = kConnectionLostMessage;
            return false;
        }
        if (databuffer_.UnreadCount() < 2) throw ProtocolError("the reply ends before its code");
        word = databuffer_.GetWord();
        if (word != rcOk) text = readCheckedString(databuffer_);
    } catch (const ProtocolError& error) {
        protocolFailure(error);
        return false;
    }
    return true;
}

bool TClientFunctions::LockFile(TElement& element) {
    lockHolder.clear();
    uint16_t word = 0;
    std::string text;
    if (!lockFileReply(element.serverFileId, word, text)) return false;
    if (word == rcOk) return true;
    lastError = text;
    // The holder's name is the part in brackets: "in use by [user7]" has '[' at 10 and ']' at 16,
    // so 5 characters from 11 give "user7". The search for ']' starts at the '[', so an earlier
    // ']' is not paired with it. Without both, lockHolder stays empty.
    const size_t open = lastError.find('[');
    const size_t close = lastError.find(']', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos) {
        lockHolder = lastError.substr(open + 1, close - open - 1);
    }
    return false;
}

// No reply is read for this command; a failed send is the only failure noticed here, and it drops
// the connection.
void TClientFunctions::UnlockFile(int32_t serverFileId) {
    if (!connected_) return;
    databuffer_.Reset();
    putUnlockFile(databuffer_, serverFileId);
    if (!databuffer_.Send()) dropConnection();
}

void TClientFunctions::UnlockFile(TElement& element) {
    UnlockFile(element.serverFileId);
}

// ---------------------------------------------------------------------------------------------
// Outgoing changes

uint16_t TClientFunctions::QueueUpdate(const TValue& newValue, const TValue& oldValue,
                                       std::string_view code, uint32_t objectId,
                                       TElement& element) {
    return queuePendingUpdate(newValue, oldValue, code, objectId, loginUserName, element);
}

uint16_t TClientFunctions::SendUpdateTransaction(TElement& element, TTransaction& tx) {
    return sendUpdate(element, tx, 1);
}

// Sends one change and settles a conflict by calling itself with the next `pass`. `tx` also
// carries results back: an add receives the identity given by the server, and a conflict
// overwrites its object, field and old value with the server's.
uint16_t TClientFunctions::sendUpdate(TElement& element, TTransaction& tx, int32_t pass) {
    if (tx.command != 'A' && tx.command != 'D') {
        char object[16];
        std::snprintf(object, sizeof object, "%08X", static_cast<unsigned>(tx.objectId));
        Warn(
            std::string("SendUpdateTransaction() should only be used with tcAdd and tcDelete\r\r") +
            "Command: " + tx.command + "   Field: " + tx.fieldCode + "   Object: $" + object +
            "   From: " + tx.oldValue.AsText() + "   To: " + tx.newValue.AsText());
    }
    // A delete that cannot go now waits with the pending changes; an add needs the server's
    // identity and fails.
    const auto keepPending = [&] {
        if (tx.command != 'D') return;
        TTransaction queued;
        queued.Assign(tx);
        if (queued.userName.empty()) queued.userName = loginUserName;
        AppendTo(element.pending, element.pendingCount, queued);
    };
    if (!connected_) {
        keepPending();
        // A queued delete counts as done for the caller; SendPendingTransactions sends it later.
        if (tx.command == 'D') return rcOk;
        lastError = "Not connected to the element server.";
        return rcError;
    }
    // A buffer of its own keeps this exchange apart from databuffer_, which GetUpdates uses during
    // a resend.
    TDatabuffer buffer(transport_.get());
    putSendTransactionsHead(buffer, 1);
    TTransaction out;
    out.Assign(tx);
    // The file id goes into the copy only, so the caller's secondId changes only in a conflict.
    out.secondId = static_cast<uint32_t>(element.serverFileId);
    EncodeTransaction(buffer, out);
    ConflictRecord record;
    try {
        if (!sendAndReceive(buffer)) {
            errorBox(kUnknownCommFailure);
            keepPending();
            Logout();
            return rcError;
        }
        const uint16_t code = readReplyCode(buffer);
        if (code == rcOk) {
            if (tx.command == 'A') {
                if (buffer.UnreadCount() < 4)
                    throw ProtocolError("the new record's identity is missing");
                tx.objectId = static_cast<uint32_t>(buffer.GetInteger());
            }
            return rcOk;
        }
        if (code == rcError) {
            lastError = readCheckedString(buffer);
            return rcError;
        }
        // Known codes that make no sense as an answer to a change, such as 300, are treated like
        // an unreadable reply: the connection closes and a delete is kept.
        if (code != rcConflict)
            throw ProtocolError("reply " + std::to_string(code) + " to a change");
        record = readConflictRecord(buffer);
        tx.secondId = static_cast<uint32_t>(record.elementId);
        tx.objectId = record.objectId;
        tx.fieldCode = record.fieldCode;
        // The server's value becomes the old value, so a resend starts from what the server holds
        // now.
        tx.oldValue.Assign(record.serverValue);
    } catch (const ProtocolError& error) {
        protocolFailure(error);
        keepPending();
        return rcError;
    }
    // An add is exempt, because its record need not exist here yet.
    if (tx.command != 'A' && FindObjectById(element, tx.objectId) == nullptr) {
        lastError = "An editing conflict concerns a record that no longer exists; the change "
                    "was not sent.";
        return rcError;
    }
    // The server already holds this very value (an earlier send of the change arrived, its
    // answer did not): the change is done, there is nothing to resolve.
    if (tx.oldValue.Equals(tx.newValue)) return rcOk;
    std::string code = tx.fieldCode;
    TValue own;
    own.Assign(tx.newValue);
    TValue theirs;
    theirs.Assign(tx.oldValue);
    const bool keepOwn =
        ui_.resolveConflict(element, tx.objectId, code, record.userId, own, theirs);
    tx.fieldCode = code;
    std::string result;
    if (keepOwn) {
        tx.newValue.Assign(own);
        // `pass` counts from 1, so the change goes out at most kMaxResendPasses times.
        if (pass >= kMaxResendPasses) {
            lastError =
                "The change met an editing conflict each time it was sent; it was not sent.";
            return rcError;
        }
        std::string message;
        // The server's newer changes come in first and the user's value is applied after them; the
        // other way round an update could overwrite it.
        GetUpdates(&element, message);
        TTransaction applied;
        applied.Assign(tx);
        ApplyTransaction(applied, element, result);
        return sendUpdate(element, tx, pass + 1);
    }
    // The user took the server's value: it is applied here and nothing is sent, since the server
    // already has it.
    tx.newValue.Assign(theirs);
    TTransaction applied;
    applied.Assign(tx);
    ApplyTransaction(applied, element, result);
    return rcOk;
}

// Repeats fetch, send and requeue until the queue is empty. Each pass sends the queue as one
// frame, and only conflicts in which the user kept a value come back for the next pass. Any
// failure on the way returns before the queue is cleared, so the changes stay pending.
uint16_t TClientFunctions::SendPendingTransactions(TElement& element) {
    if (element.pendingCount <= 0) return rcOk;
    // Off-line the changes stay queued; they travel once the connection is back.
    if (!connected_) return rcError;
    for (int32_t pass = 1; element.pendingCount > 0; ++pass) {
        if (pass > kMaxResendPasses) {
            lastError = "Some changes met an editing conflict each time they were sent; they stay "
                        "queued for the next exchange.";
            return rcError;
        }
        std::string message;
        GetUpdates(&element, message);
        // GetUpdates reports a lost connection or a cancelled login only through its text and the
        // connection state, so the state is tested before sending.
        if (!connected_) return rcError;
        std::vector<TTransaction> again;
        // When sentCount has reached pendingCount nothing is sent, and the pass only empties the
        // queue.
        if (element.pendingCount > element.sentCount) {
            if (sendPendingPass(element, again) != rcOk) return rcError;
        }
        // The list keeps its length; the changes to send again take its first entries.
        for (TTransaction& tx : element.pending) tx.Clear();
        element.pendingCount = 0;
        element.sentCount = 0;
        if (again.size() > element.pending.size()) {
            // A conflict on a rating sends the initial rating too: more can come back than
            // went out.
            char text[128];
            std::snprintf(text, sizeof text,
                          "Transaction buffer [%d] longer than transaction list [%d]\r\r"
                          "(Automatically corrected)",
                          static_cast<int>(again.size()), static_cast<int>(element.pending.size()));
            Warn(text);
            // Grows in steps of 32: with 33 changes to requeue and a list of 32, one step gives
            // 64.
            while (element.pending.size() < again.size())
                element.pending.resize(element.pending.size() + kListGrowth);
        }
        for (size_t i = 0; i < again.size(); ++i) element.pending[i].Assign(again[i]);
        element.pendingCount = static_cast<int32_t>(again.size());
    }
    return rcOk;
}

namespace {

// The answer to one sent transaction; `text` is filled only for code 500 and `conflict` only for
// 510.
struct SendReply {
    uint16_t code = 0;
    std::string text;
    ConflictRecord conflict;
};

} // namespace

// Sends the queue in one frame and reads one reply per transaction, in the order sent. `order`
// links the two: for a queue of 'U', 'x', 'D' it is {0, 2}, so the second reply belongs to
// pending[2]. Changes to send again are collected in `again`, and the caller rebuilds the queue
// from it.
uint16_t TClientFunctions::sendPendingPass(TElement& element, std::vector<TTransaction>& again) {
    std::vector<int32_t> order;
    for (int32_t i = 0; i < element.pendingCount && i < int32_t(element.pending.size()); ++i) {
        if (element.pending[static_cast<size_t>(i)].command != 'x') order.push_back(i);
    }
    // A queue of nothing but 'x' entries succeeds without a frame, and the caller then clears it.
    if (order.empty()) return rcOk;
    ResetTimingLog();
    TDatabuffer buffer(transport_.get());
    putSendTransactionsHead(buffer, static_cast<int32_t>(order.size()));
    for (const int32_t i : order) {
        TTransaction& tx = element.pending[static_cast<size_t>(i)];
        tx.secondId = static_cast<uint32_t>(element.serverFileId);
        if (tx.command == 'U') SkipDeferredTransactions(element, tx.objectId, tx.fieldCode, &ui_);
        EncodeTransaction(buffer, tx);
    }
    std::vector<SendReply> replies;
    try {
        const bool sent = buffer.Send();
        if (sent) AddTimingMark("Sent updates");
        if (!sent || !receiveReply(buffer)) {
            dropConnection();
            Warn(kConnectionLostMessage);
            return rcError;
        }
        AddTimingMark("Svr responds");
        AddTimingMark("Updates ok");
        for (const std::string& line : platform::splitLines(FormatTimingLog(), {.skipEmpty = true}))
            debug(line);
        // Every reply is read before any is acted on, so a reply that cannot be read changes
        // nothing and keeps every change pending.
        for (size_t k = 0; k < order.size(); ++k) {
            SendReply reply;
            reply.code = readReplyCode(buffer);
            if (reply.code == rcError) reply.text = readCheckedString(buffer);
            if (reply.code == rcConflict) reply.conflict = readConflictRecord(buffer);
            replies.push_back(std::move(reply));
        }
    } catch (const ProtocolError& error) {
        protocolFailure(error);
        ShowLastError();
        return rcError;
    }
    for (size_t k = 0; k < order.size(); ++k) {
        const TTransaction& tx = element.pending[static_cast<size_t>(order[k])];
        // A refused change is shown and not put into `again`, so it leaves the queue with this
        // pass. ShowLastError empties lastError, which gives each refusal its own message.
        if (replies[k].code == rcError) {
            lastError = replies[k].text;
            ShowLastError();
        } else if (replies[k].code == rcConflict) {
            resolvePendingConflict(element, tx, replies[k].conflict, again);
        }
    }
    return rcOk;
}

// Settles one conflict from a sent batch. The work is done on a copy, and results go to `again`
// instead of element.pending, because the caller is still walking that list and `pending` refers
// into it.
void TClientFunctions::resolvePendingConflict(TElement& element, const TTransaction& pending,
                                              const ConflictRecord& record,
                                              std::vector<TTransaction>& again) {
    TTransaction copy;
    copy.Assign(pending);
    copy.secondId = static_cast<uint32_t>(record.elementId);
    copy.objectId = record.objectId;
    copy.fieldCode = record.fieldCode;
    copy.oldValue.Assign(record.serverValue);
    TModelRecord* target = FindObjectById(element, copy.objectId);
    if (target == nullptr) {
        lastError = "The record changed on the server (field " + copy.fieldCode +
                    ") no longer exists here; the change was dropped.";
        ShowLastError();
        return;
    }
    // A change the server accepted whose answer was lost (it came after the time-out) comes
    // back as a conflict with the server holding the very value queued: it is done.
    if (copy.oldValue.Equals(copy.newValue)) return;
    // The other user is shown by name when the personnel list has the id, compared without regard
    // to ASCII case; otherwise the id is shown in capitals.
    std::string who = platform::toAsciiUpper(record.userId);
    for (int32_t i = 0; i < element.personnelCount; ++i) {
        const TPersonnel* person = element.personnel.Get(i);
        if (person && platform::toAsciiUpper(person->userid) == who) {
            who = person->name;
            break;
        }
    }
    std::string code = copy.fieldCode;
    TValue own;
    own.Assign(copy.newValue);
    TValue theirs;
    theirs.Assign(copy.oldValue);
    const bool keepOwn = ui_.resolveConflict(element, copy.objectId, code, who, own, theirs);
    copy.fieldCode = code;
    std::string result;
    if (!keepOwn) {
        // Taking the server's value ends the conflict: it is applied here and nothing is queued.
        copy.newValue.Assign(theirs);
        ApplyTransaction(copy, element, result);
        return;
    }
    copy.newValue.Assign(own);
    TTransaction applied;
    applied.Assign(copy);
    ApplyTransaction(applied, element, result);
    // Logged only when the value that came out of the dialog differs from the one that was queued.
    if (!copy.newValue.Equals(pending.newValue)) LogAppliedTransaction(element, copy);
    again.emplace_back().Assign(copy);

    // The initial rating follows the rating while no action of the item is completed.
    std::string original = code;
    // Padded to four characters, the length of a field code, before the first letter is exchanged:
    // "RX" becomes "RX  " and then "OX  ". IsOriginalRatingCode decides whether the result is an
    // initial rating at all.
    original.resize(4, ' ');
    if (original[0] == 'R') original[0] = 'O';
    const char kind = ObjectKind(*target);
    if (IsOriginalRatingCode(original) && (kind == kKindProdRisk || kind == kKindProblem) &&
        !hasCompletedAction(target)) {
        TTransaction second;
        // The second change has the same object and values as the first and differs only in its
        // field code. One conflict can thus put two entries into `again`.
        second.Assign(copy);
        second.fieldCode = original;
        TTransaction applySecond;
        applySecond.Assign(second);
        ApplyTransaction(applySecond, element, result);
        again.emplace_back().Assign(second);
    }
}

} // namespace korva
