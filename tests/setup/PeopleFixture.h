/*
 * Builds small elements and scripted replacements for the user interface, the change sink and the
 * server link, so personnel rules can be tested without a dialog or a connection. The public
 * fields of the scripted classes serve both ways: a test sets the replies before it acts and reads
 * the counters and sent changes afterwards. The fixture installs the scripted interface for each
 * test, but the sink and the server only when the test calls useServer; without that call the code
 * under test sees no connection. Teardown takes the global hooks out again.
 */
#pragma once
// A small element for the personnel tests, with scripted answers, a scripted record editor and
// a scripted element server.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ElementFixtures.h"
#include "model/Element.h"
#include "model/ObjectIds.h"
#include "platform/UiServices.h"
#include "setup/PersonRecord.h"
#include "setup/PersonnelServer.h"
#include "sync/ChangeLog.h"
#include "sync/ServerSink.h"

namespace peoplefix {

using namespace korva;

// Five persons ("Person 1" .. "Person 5"), each assigned somewhere; two templates, two
// product risks and one problem.
inline std::unique_ptr<TElement> SmallElement(uint8_t fileType = kFileTypeElement,
                                              bool server = false) {
    TElementShape shape;
    shape.fileType = fileType;
    shape.server = server;
    shape.categories = {1, 1, 1};
    shape.items = {2, 2, 1};
    shape.questionsPerTemplate = 2;
    shape.persons = 5;
    shape.transactions = false;
    shape.classified = false;
    auto element = makeFixtureElement(shape);
    // Pending transactions and the log are emptied together with their separate counts, so a test
    // finds only the entries its own edits made.
    element->pendingCount = 0;
    element->pending.clear();
    element->logCount = 0;
    element->logInfo.clear();
    return element;
}

inline TPersonnel& personAt(TElement& element, int32_t index) {
    return *element.personnel.Get(index);
}

// The caller picks an id that is not yet in use. The record has to be registered as well as
// appended, or look-ups by id would miss it; the code goes on with the pointer that appending
// returns, not with its own.
inline TPersonnel& addPerson(TElement& element, const std::string& name, uint32_t id) {
    auto person = std::make_unique<TPersonnel>();
    person->objectId = id;
    person->name = name;
    TPersonnel* placed = appendPerson(element, person);
    RegisterObject(element, placed->objectId, placed, true);
    return *placed;
}

inline std::vector<std::string> loggedCodes(const TElement& element) {
    std::vector<std::string> codes;
    for (int32_t i = 0; i < element.logCount; ++i)
        codes.push_back(logEntryFieldCode(element.logInfo[static_cast<size_t>(i)]));
    return codes;
}

// Answers a connected server would give.
class ScriptedSink : public ServerChangeSink {
public:
    bool Connected() const override { return connected; }
    uint16_t QueueUpdate(const TValue& newValue, const TValue& oldValue, std::string_view code,
                         uint32_t objectId, TElement& element) override {
        return queuePendingUpdate(newValue, oldValue, code, objectId, "tester", element);
    }
    uint16_t SendUpdateTransaction(TElement&, TTransaction& tx) override {
        sent.push_back(tx.fieldCode + ":" + tx.newValue.AsString());
        // Only a successful addition gets an id. The same one is handed out until the test changes
        // it, which lets a test provoke a clash with an existing person.
        if (reply == kReplyOk && tx.command == 'A') tx.objectId = serverId;
        return reply;
    }
    void ShowLastError() override { ++errorsShown; }
    TTransaction& scratchTransaction() override { return scratch; }

    bool connected = true;
    uint16_t reply = kReplyOk;
    uint32_t serverId = 0x40001;
    std::vector<std::string> sent;
    int errorsShown = 0;
    TTransaction scratch;
};

class ScriptedServer : public PersonnelServerLink {
public:
    bool connected() const override { return isConnected; }
    void getUpdates(TElement&) override { ++updates; }
    uint16_t sendPendingTransactions(TElement&, bool suppress) override {
        suppressed = suppress;
        ++sends;
        return sendReply;
    }
    // Taking the error also empties it, so one scripted error is reported once.
    std::string takeLastReportedError() override { return std::exchange(lastError, {}); }
    FileLockReply lockFile(int32_t) override {
        ++locks;
        return lockReply;
    }
    void unlockFile(int32_t) override { ++unlocks; }

    bool isConnected = true;
    uint16_t sendReply = kReplyOk;
    FileLockReply lockReply{true, kReplyOk, {}};
    std::string lastError;
    bool suppressed = false;
    int updates = 0, sends = 0, locks = 0, unlocks = 0;
};

class PeopleTest : public ::testing::Test {
protected:
    void SetUp() override { previousUi_ = platform::setUi(&ui); }
    void TearDown() override {
        platform::setUi(previousUi_);
        // The editor set by a test may hold references to that test's local variables, and the
        // sink and server are members of this fixture. The global hooks must let go of them before
        // they are destroyed.
        setPersonRecordEditor({});
        setServerSink(nullptr);
        setPersonnelServer(nullptr);
    }
    void useServer() {
        setServerSink(&sink);
        setPersonnelServer(&server);
    }

    platform::ScriptedUi ui;
    ScriptedSink sink;
    ScriptedServer server;

private:
    platform::UiServices* previousUi_ = nullptr;
};

} // namespace peoplefix
