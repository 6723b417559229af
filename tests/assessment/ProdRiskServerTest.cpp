// The product-risk editor on a server element shared by two workstations, against the
// in-memory test server: while one workstation holds an item in its editor, the other's change
// to that item waits there; the holder's own edits reach the other workstation when it saves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "assessment/ProdRiskSession.h"
#include "filtering/FilterApply.h"
#include "fixtures/ElementFixtures.h"
#include "fixtures/FilterFixtures.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ScrambleStream.h"
#include "peer/TestPeer.h"
#include "platform/Paths.h"
#include "sync/FieldCodes.h"
#include "sync/ServerClient.h"
#include "sync/ServerSink.h"

namespace korva {
namespace {

constexpr int32_t kFileId = 7;

struct UserUi : ClientUi {
    explicit UserUi(std::string name) : user(std::move(name)) {}
    std::string user;
    bool showLoginDialog(TClientFunctions& client) override {
        return client.Login(user, "secret", "LAB");
    }
    void showConnectionOptions(TClientFunctions&) override {}
    bool resolveConflict(TElement&, uint32_t, std::string&, const std::string&, TValue&,
                         TValue&) override {
        return true;
    }
    int32_t chooseFromList(const std::string&, const std::vector<std::string>&) override {
        return -1;
    }
};

// One workstation with its client and its copy of the server's element.
struct Workstation {
    Workstation(peer::PeerServer& server, const std::string& user, const std::string& cache)
        : ui(user),
          client([&server] { return std::make_unique<peer::PeerTransport>(server); }, ui) {
        client.options.server = "localhost";
        client.options.port = 2066;
        element = CreateElement();
        element->serverFileId = kFileId;
        element->openMode = kOpenModeServer;
        element->fileName = platform::NativePath(platform::tempFolder() + cache);
        std::string message;
        client.GetUpdates(element.get(), message);
        EXPECT_EQ(message, "");
    }
    TProdRisk& firstRisk() { return *asProdRisk(element->riskTypes[1].items.Get(0)); }

    UserUi ui;
    TClientFunctions client;
    std::unique_ptr<TElement> element;
};

class SilentView : public ProdRiskView {
public:
    void getUpdates(TElement& element) override {
        std::string message;
        gClientFunctions->GetUpdates(&element, message);
    }
};

class ProdRiskServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetFilteringState();
        server.passwords = {{"user1", "secret"}, {"user2", "secret"}};
        TElementShape shape = demoElementShape();
        shape.transactions = false;
        shape.classified = false;
        auto source = makeFixtureElement(shape);
        source->baselineCount = 1;
        TMemoryElementStream stream;
        ASSERT_EQ(WriteElementStream(*source, stream, kWriteCopy), 0);
        server.addFile(kFileId, "Plan.k4e", stream.takeBytes(), 1);
        // Every rights check passes, so that A may edit the item it holds.
        gAdminMode = true;
    }
    void TearDown() override {
        gAdminMode = false;
        gClientFunctions = nullptr;
        setServerSink(nullptr);
        resetFilteringState();
    }

    peer::PeerServer server;
};

TEST_F(ProdRiskServerTest, ItemHeldInOneEditorWaitsForItAndItsEditsReachTheOther) {
    Workstation a(server, "user1", "plan-a.k4c");
    Workstation b(server, "user2", "plan-b.k4c");
    TElement& elementA = *appendOpenElement(a.element);
    gClientFunctions = &a.client;
    setServerSink(&a.client);

    SilentView view;
    ProdRiskSession session(view, OpenElements(gElements.data(), gElementCount));
    TProdRisk& heldByA = *asProdRisk(elementA.riskTypes[1].items.Get(0));
    ASSERT_TRUE(
        session.start(elementA, ItemEditorKind::ProductRisks, heldByA.catIndex, heldByA.idnum));
    EXPECT_EQ(elementA.editLocks[1], static_cast<int32_t>(heldByA.objectId));
    const std::string notesBefore = heldByA.notes;

    // B changes the notes of the item that A holds: A does not take the change yet.
    TProdRisk& atB = b.firstRisk();
    ASSERT_EQ(atB.objectId, heldByA.objectId);
    TValue oldNotes;
    GetFieldByCode("RNTE", oldNotes, &atB, *b.element);
    TValue newNotes;
    newNotes.SetString("Noted at B");
    SetFieldByCode("RNTE", newNotes, &atB, *b.element);
    ASSERT_EQ(b.client.QueueUpdate(newNotes, oldNotes, "RNTE", atB.objectId, *b.element), rcOk);
    ASSERT_EQ(b.client.SendPendingTransactions(*b.element), rcOk);
    std::string message;
    a.client.GetUpdates(&elementA, message);
    EXPECT_EQ(heldByA.notes, notesBefore);
    EXPECT_EQ(elementA.deferredCount, 1);

    // A edits the description and moves on: its edit travels, and B's change arrives at A.
    session.descriptionChanged("Described at A");
    ASSERT_EQ(heldByA.desc, "Described at A");
    ASSERT_TRUE(session.cycle().RiskNextBtnClick());
    EXPECT_EQ(elementA.pendingCount, 0);
    const TProdRisk& savedAtA = *asProdRisk(elementA.riskTypes[1].items.Get(0));
    EXPECT_EQ(savedAtA.desc, "Described at A");
    EXPECT_EQ(savedAtA.notes, "Noted at B");
    EXPECT_EQ(elementA.deferredCount, 0);
    b.client.GetUpdates(b.element.get(), message);
    EXPECT_EQ(b.firstRisk().desc, "Described at A");
    EXPECT_EQ(b.firstRisk().notes, "Noted at B");
}

} // namespace
} // namespace korva
