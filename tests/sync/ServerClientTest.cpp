// The element-server client against the test server, in memory: login, file list, downloads,
// updates both ways, locks, deferral, conflicts, dropped connections and refused replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/ScrambleStream.h"
#include "peer/TestPeer.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "sync/ApplyEngine.h"
#include "sync/FieldCodes.h"
#include "sync/ServerClient.h"

namespace {

using namespace korva;
using peer::Frame;
using peer::le16;
using peer::Le32;

constexpr int32_t kFileId = 7;

// Plays the user: the public fields set in advance decide how the dialogs are answered, and the
// counters and last values record what the client asked. A test sets its answers before the call
// that opens the dialog, since the client calls back while that call is still running.
struct TestUi : ClientUi {
    std::string user = "user1";
    std::string password = "secret";
    std::string domain = "LAB";
    bool cancelLogin = false;
    int loginDialogs = 0;
    int conflicts = 0;
    std::string lastWho;
    std::string lastCode;
    // The conflict answer: true keeps the own value, which `edit` may change first.
    bool keepOwn = true;
    std::function<void(TValue&)> edit;
    std::string pick;
    std::vector<std::string> shownItems;
    std::vector<std::string> log;

    bool showLoginDialog(TClientFunctions& client) override {
        ++loginDialogs;
        // Cancel returns without calling Login, so the client is left unconnected and with no
        // login error of its own.
        if (cancelLogin) return false;
        // The login is made from inside the dialog, through the client that opened it; the result
        // tells that client whether to go on with its request.
        return client.Login(user, password, domain);
    }
    void showConnectionOptions(TClientFunctions&) override {}
    bool resolveConflict(TElement&, uint32_t, std::string& code, const std::string& who,
                         TValue& own, TValue&) override {
        // The own value comes by reference, so what the edit function writes into it is what the
        // client keeps and sends. When the server's value is taken, the edit function is not
        // called.
        ++conflicts;
        lastWho = who;
        lastCode = code;
        if (keepOwn && edit) edit(own);
        return keepOwn;
    }
    int32_t chooseFromList(const std::string&, const std::vector<std::string>& items) override {
        shownItems = items;
        // Answers with the position of the first item that equals the wanted name, or -1 when
        // there is none.
        const auto it = std::find(items.begin(), items.end(), pick);
        return it == items.end() ? -1 : static_cast<int32_t>(it - items.begin());
    }
    void debugLog(const std::string& line) override { log.push_back(line); }
    bool logged(const std::string& start) const {
        // Compares just the start of the lines, so the details behind the mark do not matter.
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    }
};

// One workstation: its client, its dialogs and its copy of the element.
struct Station {
    // The dialogs are declared before the client because the client refers to them: members are
    // destroyed in reverse order, so the client goes first. The transport factory keeps the
    // address of the station, which therefore must stay where it was built.
    TestUi ui;
    // Not owned: it points to the transport made last, which belongs to the client, and is null
    // until the factory first runs.
    peer::PeerTransport* wire = nullptr;
    std::unique_ptr<TClientFunctions> client;
    std::unique_ptr<TElement> element;

    Station(peer::PeerServer& server, const std::string& user) {
        ui.user = user;
        client = std::make_unique<TClientFunctions>(
            [this, &server] {
                // A new transport is made whenever the client asks for one. The server is held by
                // reference and has to outlive the station.
                auto transport = std::make_unique<peer::PeerTransport>(server);
                wire = transport.get();
                return transport;
            },
            ui);
        client->options.server = "localhost";
        client->options.port = 2066;
    }

    // Opens the server's file as the main window does: an empty element brought up to date.
    void open(const std::string& cacheName) {
        // The client is not logged in yet, so this one call goes through the login dialog, the
        // download and the writing of the offline copy. The file id, the server mode and the file
        // name must be in place before it.
        element = CreateElement();
        element->serverFileId = kFileId;
        element->openMode = kOpenModeServer;
        element->fileName = platform::NativePath(platform::tempFolder() + cacheName);
        std::string message;
        client->GetUpdates(element.get(), message);
        EXPECT_EQ(message, "");
    }

    TItem& firstTemplate() { return *element->riskTypes[0].items.Get(0); }

    // An editor's change of a template's name: stored, then queued.
    void rename(const std::string& name) {
        // The old value has to be read before the field is set; afterwards it would already be the
        // new name, and the transaction would carry the same text twice. Setting the field changes
        // just this station, and the server hears of it when the pending transactions are sent.
        TItem& item = firstTemplate();
        TValue oldValue;
        GetFieldByCode("TNAM", oldValue, &item, *element);
        TValue newValue;
        newValue.SetString(name);
        SetFieldByCode("TNAM", newValue, &item, *element);
        EXPECT_EQ(client->QueueUpdate(newValue, oldValue, "TNAM", item.objectId, *element), rcOk);
    }

    // Returns the client's message; an empty one means that the update went through.
    std::string update() {
        std::string message;
        client->GetUpdates(element.get(), message);
        return message;
    }
};

class ServerClient : public ::testing::Test {
protected:
    // Two users share one password, and two files with the same content are served. Tests reach
    // the files by their place: files[0] is kFileId and files[1] is the archive with id 3.
    ServerClient() {
        server.passwords = {{"user1", "secret"}, {"user2", "secret"}};
        server.addFile(kFileId, "Plan.k4e", peer::servedElementFile(), 1);
        server.addFile(3, "Archive.k4e", peer::servedElementFile(), 1);
    }
    peer::PeerServer server;
};

TEST_F(ServerClient, FileListTravelsWithTheLogin) {
    Station a(server, "user1");
    a.ui.pick = "Plan.k4e";
    ASSERT_TRUE(a.client->RequestFileList());
    EXPECT_EQ(a.ui.loginDialogs, 1);
    ASSERT_EQ(server.received.size(), 1u);
    // One frame: greeting answer, login, and the file list request behind them.
    const std::string& frame = server.received[0];
    // The frame starts with code 2 and the value 1, the client's answer to the greeting.
    EXPECT_EQ(frame.substr(0, 4), le16(2) + le16(1));
    // The login code is followed by the user name, whose Base64 form is eight characters long.
    EXPECT_NE(frame.find(le16(3) + Le32(8) + "dXNlcjE="), std::string::npos);
    // The frame ends with the two bytes of the file list request, so no second exchange was needed
    // for it.
    EXPECT_EQ(frame.substr(frame.size() - 2), le16(8));
    // The password never travels in clear.
    EXPECT_EQ(frame.find("secret"), std::string::npos);

    int32_t id = 0;
    std::string name;
    ASSERT_TRUE(a.client->ChooseServerFile(id, name));
    // The list is shown in the order of the names, although the plan was added to the server
    // first. The answer is a place in this order and must be turned back into the right file id.
    EXPECT_EQ(a.ui.shownItems, (std::vector<std::string>{"Archive.k4e", "Plan.k4e"}));
    EXPECT_EQ(id, kFileId);
    EXPECT_EQ(name, "Plan.k4e");
}

TEST_F(ServerClient, RetriedLoginStillCarriesTheRequest) {
    // Tries twice within a single dialog. The refused login must not use up the file list request
    // waiting behind it, because the second login has to carry it again.
    struct RetryUi : TestUi {
        bool showLoginDialog(TClientFunctions& client) override {
            ++loginDialogs;
            // The first attempt fails; the user corrects the password in the open dialog.
            if (client.Login(user, "wrong", domain)) return true;
            return client.Login(user, password, domain);
        }
    };
    RetryUi ui;
    ui.pick = "Plan.k4e";
    peer::PeerServer& s = server;
    TClientFunctions client([&s] { return std::make_unique<peer::PeerTransport>(s); }, ui);
    client.options.server = "localhost";
    ASSERT_TRUE(client.RequestFileList());
    int32_t id = 0;
    std::string name;
    // A file can be chosen here only if the list came back with the second login.
    ASSERT_TRUE(client.ChooseServerFile(id, name));
    EXPECT_EQ(id, kFileId);
}

TEST_F(ServerClient, SameNamedFilesKeepTheirIdentity) {
    // Both files now bear the same name, with the ids 7 and 3. A lookup by name could not tell
    // them apart, so the id has to come from the chosen place in the list.
    server.files[1].name = "Plan.k4e";
    Station a(server, "user1");
    a.ui.pick = "Plan.k4e";
    ASSERT_TRUE(a.client->RequestFileList());
    int32_t id = 0;
    std::string name;
    ASSERT_TRUE(a.client->ChooseServerFile(id, name));
    EXPECT_EQ(id, kFileId); // the first of the two in list order
}

TEST_F(ServerClient, LoginOutcomes) {
    struct Case {
        const char* name;
        std::string user, password, domain;
        bool ok;
        std::string error;
    };
    const Case cases[] = {
        {"accepted", "user1", "secret", "LAB", true, ""},
        {"wrong password", "user1", "nope", "LAB", false, "Invalid Userid/Password combination"},
        {"unknown domain", "user1", "secret", "ELSEWHERE", false,
         "Specified Domain does not exist!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station a(server, c.user);
        EXPECT_EQ(a.client->Login(c.user, c.password, c.domain), c.ok);
        // A refused login also leaves the client unconnected, so the next attempt starts with a
        // fresh greeting.
        EXPECT_EQ(a.client->Connected(), c.ok);
        EXPECT_EQ(a.client->lastError, c.error);
        if (c.ok) {
            // The user name is checked for the accepted login alone.
            EXPECT_EQ(a.client->loginUserName, c.user);
        }
    }
}

// Only "unknown domain" (502) and "bad user or password" (503) refuse a login; any other
// answer of the server lets the user in. A reply without a code is no answer.
TEST_F(ServerClient, OnlyTheTwoRefusalsFailALogin) {
    struct Case {
        const char* name;
        // The reply's payload, still without its frame length. The last one has a single byte, too
        // short for the two-byte code.
        std::string reply;
        bool ok;
    } cases[] = {
        {"250", le16(rcOk), true},
        {"500 with a text", le16(rcError) + Le32(4) + "busy", true},
        {"4711", le16(4711), true},
        {"502", le16(rcUnknownDomain), false},
        {"503", le16(rcBadLogin), false},
        {"no code", "\x01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station a(server, "user1");
        // A scripted reply takes the place of the server's own answer to the next request. The
        // greeting is set apart from these, so this one answers the login.
        server.scripted.push_back(Frame(c.reply));
        EXPECT_EQ(a.client->Login("user1", "secret", "LAB"), c.ok);
        EXPECT_EQ(a.client->Connected(), c.ok);
        EXPECT_EQ(a.client->lastError.empty(), c.ok) << a.client->lastError;
    }
}

TEST_F(ServerClient, GreetingMustBe250) {
    // The greeting is a well-formed frame with a code other than 250, so it is the code that makes
    // the client give up and not a reading error.
    server.greeting = Frame(le16(500));
    Station a(server, "user1");
    EXPECT_FALSE(a.client->Login("user1", "secret", "LAB"));
    EXPECT_EQ(a.client->lastError, kNoGreetingMessage);
    // The greeting is still the wrong one, but the connection now fails before it could be read,
    // and the message must change accordingly.
    server.faults.refuseConnect = true;
    EXPECT_FALSE(a.client->Login("user1", "secret", "LAB"));
    EXPECT_EQ(a.client->lastError, kConnectFailedMessage);
}

TEST_F(ServerClient, CancelledLoginEndsTheUpdate) {
    Station a(server, "user1");
    a.ui.cancelLogin = true;
    a.element = CreateElement();
    a.element->serverFileId = kFileId;
    a.element->openMode = kOpenModeServer;
    // Cancelling comes back as a message of its own, so the caller can tell it from a failed
    // exchange.
    EXPECT_EQ(a.update(), kLoginCancelled);
}

// The connection breaks during an exchange: that is reported. The next exchange asks for a
// login again, and its Cancel, like the Cancel of any login, is reported by nobody.
TEST_F(ServerClient, ALoginCancelledAfterTheConnectionWasLostIsNoError) {
    platform::ScriptedUi messages;
    // Puts the previous user interface back on any way out, including an assertion that ends the
    // test early. It is declared after the message recorder and is therefore destroyed before it,
    // so the global pointer does not outlive what it points to.
    struct RestoreUi {
        platform::UiServices* previous;
        ~RestoreUi() { platform::setUi(previous); }
    } const restoreUi{platform::setUi(&messages)};
    Station a(server, "user1");
    a.open("[LAB] Plan.k4c");
    // The request is lost on the way, which the client notices as a failed exchange.
    server.faults.dropOnNextRequest = true;
    EXPECT_NE(a.update(), "");
    a.client->ShowLastError();
    ASSERT_EQ(messages.calls().size(), 1u);
    EXPECT_EQ(messages.calls()[0].kind, platform::MessageKind::Error);

    a.ui.cancelLogin = true;
    const int loginsBefore = a.ui.loginDialogs;
    // The lost connection makes the client open the login dialog once more, and this time it is
    // cancelled.
    EXPECT_EQ(a.update(), kLoginCancelled);
    EXPECT_EQ(a.ui.loginDialogs, loginsBefore + 1);
    a.client->ShowLastError(); // as every caller does after an exchange
    // Still the one message of the lost connection: cancelling must also have cleared that older
    // error, or it would be shown a second time.
    EXPECT_EQ(messages.calls().size(), 1u);
    EXPECT_TRUE(a.client->lastError.empty());
}

TEST_F(ServerClient, DownloadWritesTheOfflineCopyAndKeepsQueuedChanges) {
    Station a(server, "user1");
    a.open("[LAB] Plan.k4c");
    // The element was created empty, so templates can only have come with the download.
    ASSERT_GT(a.element->riskTypes[0].itemCount, 0);
    EXPECT_EQ(a.element->openMode, kOpenModeServer);
    ASSERT_TRUE(a.element->svrInfo);
    // The download fills the element from a served file, yet the server mode, the file id and the
    // server information must hold afterwards, as the next update depends on them.
    EXPECT_EQ(a.element->svrInfo->serverType, kServerTypeKept);
    EXPECT_EQ(a.element->serverFileId, kFileId);
    EXPECT_TRUE(platform::isRegularFile(a.element->fileName.bytes()));
    // The items' way back to their element must lead to the very object the station holds.
    EXPECT_EQ(a.firstTemplate().owner, a.element.get());

    // A new baseline arrives while a change waits to be sent: the change stays queued and shown.
    a.rename("Mine");
    // The raised baseline makes the server send the whole file again. That file does not know the
    // name "Mine", so the name can be there afterwards only because the pending change was applied
    // on top of the download.
    server.files[0].baseline = 2;
    EXPECT_EQ(a.update(), "");
    EXPECT_EQ(a.element->pendingCount, 1);
    EXPECT_EQ(a.firstTemplate().name, "Mine");
}

TEST_F(ServerClient, FailedOfflineCopyReportsFailure) {
    Station a(server, "user1");
    a.element = CreateElement();
    a.element->serverFileId = kFileId;
    a.element->openMode = kOpenModeServer;
    // The folder does not exist, so the download succeeds but its copy cannot be written. The
    // update must report this and not end with an empty message.
    a.element->fileName = platform::NativePath(platform::tempFolder() + "no/such/folder/x.k4c");
    EXPECT_NE(a.update().find("Unable to store the offline copy"), std::string::npos);
}

TEST_F(ServerClient, ChangesFlowBothWays) {
    Station a(server, "user1");
    Station b(server, "user2");
    a.open("[LAB] A.k4c");
    b.open("[LAB] B.k4c");

    a.rename("Renamed by A");
    // Sending clears the pending list once the server has accepted the change.
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcOk);
    EXPECT_EQ(a.element->pendingCount, 0);
    EXPECT_EQ(b.update(), "");
    EXPECT_EQ(b.firstTemplate().name, "Renamed by A");
    // The change from the first station is the server's transaction number 1, and the update moves
    // the count to it, so the next request starts behind it.
    EXPECT_EQ(b.element->lastServerTx, 1);

    // This station already has the first change, so its old value matches the server's and the
    // second rename goes through without a conflict.
    b.rename("Renamed by B");
    EXPECT_EQ(b.client->SendPendingTransactions(*b.element), rcOk);
    EXPECT_EQ(a.update(), "");
    EXPECT_EQ(a.firstTemplate().name, "Renamed by B");
}

TEST_F(ServerClient, TransactionNumberZeroIsAppliedWithoutMovingTheCount) {
    Station a(server, "user1");
    a.open("[LAB] A.k4c");
    // The count is put at zero by hand so that the last check has a known start.
    a.element->lastServerTx = 0;
    TTransaction tx;
    tx.Clear();
    tx.command = 'U';
    tx.objectId = a.firstTemplate().objectId;
    tx.fieldCode = "TNAM";
    tx.newValue.SetString("From server");
    tx.sequence = 0;
    // The scripted update announces one transaction and carries it. Its number 0 does not lie
    // above the count, yet it must be applied and not taken for one already seen.
    server.scripted.push_back(
        Frame(le16(rcTransactionsFollow) + Le32(1) + peer::encodedTransaction(tx)));
    EXPECT_EQ(a.update(), "");
    EXPECT_EQ(a.firstTemplate().name, "From server");
    EXPECT_EQ(a.element->lastServerTx, 0);
}

TEST_F(ServerClient, ChangeToARecordInAnEditorIsDeferredUntilReleased) {
    Station a(server, "user1");
    Station b(server, "user2");
    a.open("[LAB] A.k4c");
    b.open("[LAB] B.k4c");
    const std::string before = b.firstTemplate().name;
    // Marks the template as open in editor 3 of the second station. An incoming change to it must
    // not alter the field under the user's hands.
    SetEditLock(3, *b.element, b.firstTemplate().objectId);

    a.rename("While B edits");
    a.client->SendPendingTransactions(*a.element);
    EXPECT_EQ(b.update(), "");
    EXPECT_EQ(b.firstTemplate().name, before);
    // The change has been received and is kept in the element's own list, as the server will not
    // be asked for it again.
    EXPECT_EQ(b.element->deferredCount, 1);
    EXPECT_TRUE(b.ui.logged("Deferred[1]: TNAM"));

    ClearEditLock(3, *b.element);
    // Deferred changes are tried again during an update, so releasing the record is not enough by
    // itself.
    EXPECT_EQ(b.update(), "");
    EXPECT_EQ(b.firstTemplate().name, "While B edits");
    EXPECT_EQ(b.element->deferredCount, 0);
    EXPECT_TRUE(b.ui.logged("Processed[1] TNAM"));
    // The number of the editor is checked: 1 and 3 are valid, 9 is outside the range and throws.
    EXPECT_THROW(SetEditLock(9, *b.element, 1), std::out_of_range);
}

TEST_F(ServerClient, DeferredServerChangeNeverOverwritesANewerLocalOne) {
    Station a(server, "user1");
    Station b(server, "user2");
    a.open("[LAB] A.k4c");
    b.open("[LAB] B.k4c");
    SetEditLock(1, *b.element, b.firstTemplate().objectId);
    a.rename("From A");
    a.client->SendPendingTransactions(*a.element);
    b.update();
    ASSERT_EQ(b.element->deferredCount, 1);

    // B edits the same field in the editor, then leaves it.
    b.rename("From B");
    ClearEditLock(1, *b.element);
    b.update();
    // Applying the deferred change now would put back "From A" over a name the user typed later.
    // It is dropped instead: the count goes to zero and the log says skipped, not processed.
    EXPECT_EQ(b.firstTemplate().name, "From B");
    EXPECT_EQ(b.element->deferredCount, 0);
    EXPECT_TRUE(b.ui.logged("Skipped[1] TNAM"));
}

TEST_F(ServerClient, LockRefusesTheSecondEditor) {
    Station a(server, "user1");
    Station b(server, "user2");
    a.open("[LAB] A.k4c");
    b.open("[LAB] B.k4c");
    EXPECT_TRUE(a.client->LockFile(*a.element));
    EXPECT_FALSE(b.client->LockFile(*b.element));
    // The holder's name is taken from between the brackets of the server's text.
    EXPECT_EQ(b.client->lastError, "File is locked by [user1]");
    EXPECT_EQ(b.client->lockHolder, "user1");
    uint16_t word = 0;
    std::string text;
    // The result says that the server answered, not that the lock was given: it is true here
    // although the lock is refused. The decision lies in the code, 250 or another, and the reason
    // in the text.
    EXPECT_TRUE(b.client->lockFileReply(b.element->serverFileId, word, text));
    EXPECT_NE(word, 250);
    EXPECT_EQ(text, "File is locked by [user1]");
    // After the release the same request that was refused above succeeds, without a new login.
    a.client->UnlockFile(a.element->serverFileId);
    EXPECT_TRUE(b.client->LockFile(*b.element));
}

TEST_F(ServerClient, ConflictKeptOwnValueIsSentAgainAndWins) {
    Station a(server, "user1");
    Station b(server, "user2");
    a.open("[LAB] A.k4c");
    b.open("[LAB] B.k4c");
    b.rename("B first");
    b.client->SendPendingTransactions(*b.element);

    // This rename starts from the name before the other station's change, so the server finds that
    // its current value is no longer the old one and answers with a conflict.
    a.rename("A second");
    a.ui.keepOwn = true;
    // The user changes the kept value in the dialog; it is this text and not "A second" that has
    // to arrive in the field and at the server.
    a.ui.edit = [](TValue& own) { own.SetString("A, after the conflict"); };
    // One call covers the whole way: the send, the conflict, the dialog and the second send that
    // the server accepts.
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcOk);
    EXPECT_EQ(a.ui.conflicts, 1);
    // The user id is shown as the person's name where the element has the person.
    EXPECT_EQ(a.ui.lastWho, a.element->personnel.Get(1)->name);
    EXPECT_EQ(a.element->pendingCount, 0);
    EXPECT_EQ(a.firstTemplate().name, "A, after the conflict");
    EXPECT_GT(a.element->logCount, 0);

    b.update();
    EXPECT_EQ(b.firstTemplate().name, "A, after the conflict");
}

// Each exchange is timed: the updates' reply and their total, and a send's marks from sending
// to the server's answer, in the debug log.
TEST_F(ServerClient, TheExchangesTimingMarksReachTheDebugLog) {
    Station a(server, "user1");
    a.open("[LAB] A.k4c");
    a.rename("Timed");
    ASSERT_EQ(a.client->SendPendingTransactions(*a.element), rcOk);
    // A timing line has the milliseconds first and then the mark, so the search is for the unit,
    // two blanks and the mark. The first two marks come from updates, the others from the send.
    for (const char* mark :
         {"Got updates", "Total", "Sent updates", "Svr responds", "Updates ok"}) {
        const bool found = std::any_of(a.ui.log.begin(), a.ui.log.end(), [&](const std::string& l) {
            return l.find(std::string(" ms  ") + mark) != std::string::npos;
        });
        EXPECT_TRUE(found) << mark;
    }
}

// A conflict on a rating of an item without completed actions sends the initial rating along:
// with 17 such conflicts 34 changes wait for the next pass, more than the list of 32 held. The
// list grows, says so, and every change reaches the server.
TEST_F(ServerClient, MoreChangesToSendAgainThanTheListHeldGrowItWithAWarning) {
    platform::ScriptedUi boxes;
    platform::setUi(&boxes);
    Station a(server, "user1");
    Station b(server, "user2");
    a.open("[LAB] A.k4c");
    b.open("[LAB] B.k4c");
    // Rates the first product risk as an editor does: field first, then queue. The actions are set
    // to not completed beforehand, the condition under which a conflict on a rating brings the
    // initial rating along.
    const auto rate = [](Station& s, int16_t likelihood) {
        auto& risk = static_cast<TProdRisk&>(*s.element->riskTypes[1].items.Get(0));
        for (auto& action : risk.actions.items)
            if (action) action->completed = 0;
        TValue oldValue, newValue;
        GetFieldByCode("RLIK", oldValue, &risk, *s.element);
        newValue.SetSmallInt(likelihood);
        SetFieldByCode("RLIK", newValue, &risk, *s.element);
        EXPECT_EQ(s.client->QueueUpdate(newValue, oldValue, "RLIK", risk.objectId, *s.element),
                  rcOk);
    };
    const int16_t before =
        static_cast<TProdRisk&>(*b.element->riskTypes[1].items.Get(0)).probability;
    // Picks a value other than the current one, so the server's value really changes and the other
    // station's old value is out of date.
    rate(b, before == 1 ? 2 : 1);
    ASSERT_EQ(b.client->SendPendingTransactions(*b.element), rcOk);
    // The values alternate between 5 and 4 so that neighbouring changes differ, and the last is
    // set to 4: without the exception i = 16 would give 5. The final checks rely on this 4.
    for (int16_t i = 0; i < 17; ++i) rate(a, static_cast<int16_t>(i == 16 ? 4 : 5 - i % 2));
    // This is the number of places in the list, not of changes waiting: 17 are in use and 15 are
    // free.
    ASSERT_EQ(a.element->pending.size(), 32u);
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcOk);
    // Taken out of use before the recorder leaves scope; its recorded messages can still be read
    // below.
    platform::setUi(nullptr);
    EXPECT_EQ(a.ui.conflicts, 17);
    const auto warned = std::find_if(boxes.calls().begin(), boxes.calls().end(), [](auto& call) {
        return call.text.rfind("Transaction buffer [", 0) == 0;
    });
    ASSERT_NE(warned, boxes.calls().end());
    // 17 conflicts queue two changes each, the rating and the initial rating, which gives the 34
    // against 32 places.
    EXPECT_EQ(warned->text,
              "Transaction buffer [34] longer than transaction list [32]\r\r(Automatically "
              "corrected)");
    EXPECT_EQ(warned->kind, platform::MessageKind::Warning);
    EXPECT_EQ(a.element->pendingCount, 0);
    // Seen from the other station, both ratings are 4. The changes beyond the former size of the
    // list have arrived as well, and in their order, as the last one has won.
    b.update();
    const auto& served = static_cast<const TProdRisk&>(*b.element->riskTypes[1].items.Get(0));
    EXPECT_EQ(served.probability, 4);
    EXPECT_EQ(served.origProbability, 4);
}

TEST_F(ServerClient, ConflictTakingTheServerValueAppliesIt) {
    Station a(server, "user1");
    Station b(server, "user2");
    a.open("[LAB] A.k4c");
    b.open("[LAB] B.k4c");
    b.rename("B first");
    b.client->SendPendingTransactions(*b.element);
    a.rename("A second");
    // The user gives up the own value, so there is nothing to send again: the field takes the
    // server's name and the queue is empty after a single pass.
    a.ui.keepOwn = false;
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcOk);
    EXPECT_EQ(a.firstTemplate().name, "B first");
    EXPECT_EQ(a.element->pendingCount, 0);
}

TEST_F(ServerClient, ResendingAfterConflictsIsBounded) {
    Station a(server, "user1");
    a.open("[LAB] A.k4c");
    a.rename("Mine");
    // Every send meets a conflict.
    const uint32_t id = a.firstTemplate().objectId;
    // A conflict reply as the server writes it: the code, then the record with file id, object id,
    // field code, value type, value and user id.
    const std::string conflict = le16(rcConflict) + Le32(kFileId) + Le32(static_cast<int32_t>(id)) +
                                 "TNAM" + std::string(1, char(vtString)) + Le32(5) + "other" +
                                 Le32(5) + "user2";
    // One pass uses two replies, an update without transactions and then the conflict, because a
    // send fetches the updates first. Twice the permitted number of passes is supplied, so it is
    // the client's limit that ends the loop and not a lack of replies.
    for (int i = 0; i < 2 * kMaxResendPasses; ++i) {
        server.scripted.push_back(Frame(le16(rcTransactionsFollow) + Le32(0)));
        server.scripted.push_back(Frame(conflict));
    }
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcError);
    EXPECT_EQ(a.ui.conflicts, kMaxResendPasses);
    // Giving up must not lose the change: it stays pending for a later send.
    EXPECT_EQ(a.element->pendingCount, 1);
}

// A change sent again after its answer was lost: the server reports a conflict whose current
// value is the queued new value itself. The change is done; no conflict is shown.
TEST_F(ServerClient, ConflictWhoseServerValueIsTheQueuedValueIsDropped) {
    Station a(server, "user1");
    a.open("[LAB] A.k4c");
    a.rename("Mine");
    const uint32_t id = a.firstTemplate().objectId;
    // The server's current value equals the queued one, and the user named in the record is the
    // sender.
    const std::string conflict = le16(rcConflict) + Le32(kFileId) + Le32(static_cast<int32_t>(id)) +
                                 "TNAM" + std::string(1, char(vtString)) + Le32(4) + "Mine" +
                                 Le32(5) + "user1";
    server.scripted.push_back(Frame(le16(rcTransactionsFollow) + Le32(0)));
    server.scripted.push_back(Frame(conflict));
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcOk);
    EXPECT_EQ(a.ui.conflicts, 0);
    // The change leaves the queue without being sent again.
    EXPECT_EQ(a.element->pendingCount, 0);
    EXPECT_EQ(a.firstTemplate().name, "Mine");
    EXPECT_EQ(a.client->lastShownError, "");
}

TEST_F(ServerClient, ConflictOnARecordThatIsGoneIsReported) {
    Station a(server, "user1");
    a.open("[LAB] A.k4c");
    a.rename("Mine");
    // No record of the element has this object id, so there is no field to compare or to show in a
    // conflict dialog. The user id is an empty text, which the record allows.
    const std::string conflict = le16(rcConflict) + Le32(kFileId) + Le32(0x7FFFFFF0) + "TNAM" +
                                 std::string(1, char(vtString)) + Le32(1) + "x" + Le32(0);
    server.scripted.push_back(Frame(le16(rcTransactionsFollow) + Le32(0)));
    server.scripted.push_back(Frame(conflict));
    // The send still counts as done, and the user gets a message instead of the dialog.
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcOk);
    EXPECT_EQ(a.ui.conflicts, 0);
    EXPECT_NE(a.client->lastShownError.find("no longer exists"), std::string::npos);
}

TEST_F(ServerClient, QueuedChangesSurviveADroppedConnection) {
    Station a(server, "user1");
    Station b(server, "user2");
    a.open("[LAB] A.k4c");
    b.open("[LAB] B.k4c");

    // The connection drops while the changes travel: they stay pending.
    a.rename("Sent after reconnecting");
    server.faults.dropOnNextRequest = true;
    // The client cannot know whether the server got the changes, so it keeps them and reports an
    // error.
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcError);
    EXPECT_FALSE(a.client->Connected());
    EXPECT_EQ(a.element->pendingCount, 1);

    // Off-line the changes queue up quietly.
    a.rename("Sent after reconnecting, twice");
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcError);
    // The second change joins the first and does not replace it. Both go out after the login, and
    // the later name has to win at the server.
    EXPECT_EQ(a.element->pendingCount, 2);

    ASSERT_TRUE(a.client->Login("user1", "secret", "LAB"));
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcOk);
    EXPECT_EQ(a.element->pendingCount, 0);
    b.update();
    EXPECT_EQ(b.firstTemplate().name, "Sent after reconnecting, twice");
}

TEST_F(ServerClient, UnansweredSendKeepsTheTransactionsPending) {
    Station a(server, "user1");
    a.open("[LAB] A.k4c");
    a.rename("Mine");
    server.scripted.push_back(Frame(le16(rcTransactionsFollow) + Le32(0)));
    server.faults.truncateNextReply = -1;
    // Written without Frame, because the length has to be wrong: it announces 20 bytes and two
    // follow. Those two are the code for success, which must not count as an answer while the
    // frame is incomplete.
    server.scripted.push_back(Le32(20) + le16(rcOk)); // a reply that ends early
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcError);
    EXPECT_EQ(a.element->pendingCount, 1);
}

TEST_F(ServerClient, MalformedUpdatesCloseTheConnectionAndChangeNothing) {
    Station a(server, "user1");
    a.open("[LAB] A.k4c");
    const std::string name = a.firstTemplate().name;
    TTransaction tx;
    tx.Clear();
    tx.command = 'U';
    tx.objectId = a.firstTemplate().objectId;
    tx.fieldCode = "TNAM";
    tx.newValue.SetString("Half");
    // A number well above the count, so that applying this transaction would show twice: in the
    // name "Half" and in a count of 50.
    tx.sequence = 50;
    struct Case {
        const char* name;
        std::string reply;
    };
    // The first reply announces three transactions and carries one that is perfectly readable. It
    // must not be applied either, which means that the whole list is read before the first change
    // is made.
    const Case cases[] = {
        {"count beyond the payload",
         Frame(le16(rcTransactionsFollow) + Le32(3) + peer::encodedTransaction(tx))},
        {"unknown code", Frame(le16(299))},
        {"error text beyond the payload", Frame(le16(rcError) + Le32(99) + "x")},
        {"frame above 64 MiB", Le32(kMaxFramePayload + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous reply closed the connection, so each case needs a new login before its
        // update.
        ASSERT_TRUE(a.client->Login("user1", "secret", "LAB"));
        server.scripted.push_back(c.reply);
        const std::string message = a.update();
        EXPECT_NE(message.find("cannot be read"), std::string::npos);
        EXPECT_FALSE(a.client->Connected());
        EXPECT_EQ(a.firstTemplate().name, name);
        EXPECT_EQ(a.element->lastServerTx, 0);
    }
}

TEST_F(ServerClient, OnlyCancelledTransactionsSendNothing) {
    Station a(server, "user1");
    a.open("[LAB] A.k4c");
    a.rename("Mine");
    // The command 'x' marks a queued transaction as cancelled. With the sent count at 1 the queue
    // looks as if a send had already covered it, and both counts must come back to zero.
    a.element->pending[0].command = 'x';
    a.element->sentCount = 1;
    // Remembers how many frames the server had so far, to count those this one send adds.
    const size_t frames = server.received.size();
    EXPECT_EQ(a.client->SendPendingTransactions(*a.element), rcOk);
    EXPECT_EQ(a.element->pendingCount, 0);
    EXPECT_EQ(a.element->sentCount, 0);
    // Only the get-updates request travelled.
    EXPECT_EQ(server.received.size(), frames + 1);
}

TEST_F(ServerClient, LoneAddGetsTheServersIdentity) {
    Station a(server, "user1");
    a.open("[LAB] A.k4c");
    // The transaction belongs to the client and is borrowed by reference, so the identity given by
    // the server can be read from it after the call.
    TTransaction& tx = a.client->scratchTransaction();
    tx.Clear();
    tx.command = 'A';
    tx.fieldCode = "A000";
    tx.objectId = a.firstTemplate().objectId;
    tx.oldValue.SetInteger(2);
    EXPECT_EQ(a.client->SendUpdateTransaction(*a.element, tx), rcOk);
    // The object id first named the template; it now holds a number from the server, two below the
    // next one the server will give out.
    EXPECT_EQ(tx.objectId, server.nextObjectId - 2);
}

TEST_F(ServerClient, DeleteThatCannotBeSentStaysPending) {
    Station a(server, "user1");
    a.open("[LAB] A.k4c");
    TTransaction tx;
    tx.Clear();
    tx.command = 'D';
    tx.fieldCode = "AXXX";
    tx.objectId = 1234;
    server.faults.dropOnNextRequest = true;
    // This transaction is sent directly, without having been queued. When the send fails it must
    // be put in the queue, or the deletion would be lost with the local variable.
    EXPECT_EQ(a.client->SendUpdateTransaction(*a.element, tx), rcError);
    EXPECT_FALSE(a.client->Connected());
    ASSERT_EQ(a.element->pendingCount, 1);
    EXPECT_EQ(a.element->pending[0].command, 'D');
}

TEST(ServerFileNames, CachedNamesStayInTheCacheFolder) {
    EXPECT_EQ(cachedServerFileName("LAB", "Plan.k4e"), "[LAB] Plan.k4c");
    EXPECT_EQ(cachedServerFileName("LAB", "Plan"), "[LAB] Plan.k4c");
    // Just the last part of a server's file name is used, whichever slash separates the parts, so
    // the name cannot lead out of the cache folder. The domain keeps its length, with slashes
    // turned into underscores.
    EXPECT_EQ(cachedServerFileName("LAB", "../../etc/passwd.k4e"), "[LAB] passwd.k4c");
    EXPECT_EQ(cachedServerFileName("LAB", "..\\..\\x.k4e"), "[LAB] x.k4c");
    EXPECT_EQ(cachedServerFileName("A/../B", "x.k4e"), "[A_.._B] x.k4c");
    // Nothing is left behind the last slash, so there is no file name, and the empty result tells
    // the caller so.
    EXPECT_EQ(cachedServerFileName("LAB", "dir/"), "");
    // The size 7 keeps the zero byte inside the string; without it the text would end after the
    // first letter. The byte is dropped from the name.
    EXPECT_EQ(cachedServerFileName("LAB", std::string("a\0b.k4e", 7)), "[LAB] ab.k4c");
}

TEST(ServerOptionsRules, OkNeedsAllFiveFieldsAndDigitsOnlyPort) {
    EXPECT_TRUE(optionsFieldsComplete("host", "2066", "anna", "LAB", "/tmp/k"));
    EXPECT_FALSE(optionsFieldsComplete("host", "", "anna", "LAB", "/tmp/k"));
    // A field holding nothing but blanks counts as empty.
    EXPECT_FALSE(optionsFieldsComplete("host", "2066", "  ", "LAB", "/tmp/k"));
    EXPECT_TRUE(isPortText("2066"));
    EXPECT_FALSE(isPortText("20a6"));
    // Upper and lower case do not matter, but the word itself does: "yes" is not true.
    EXPECT_TRUE(IsTrueText("TrUe"));
    EXPECT_FALSE(IsTrueText("yes"));
    // Backslashes become slashes, so a folder typed either way is stored in one form.
    EXPECT_EQ(normalizeOfflineFolder("C:\\KORVA\\cache"), "C:/KORVA/cache");
}

} // namespace
