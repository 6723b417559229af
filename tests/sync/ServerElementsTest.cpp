// Server elements: cached copies opened and brought up to date into the workspace, and the
// Connect to KORVA Server command, against the in-memory test server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <unistd.h>

#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ScrambleStream.h"
#include "peer/TestPeer.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "registry/WorkspaceApi.h"
#include "support/TestEnv.h"
#include "sync/FieldCodes.h"
#include "sync/ServerClient.h"
#include "sync/ServerElements.h"

namespace {

using namespace korva;

struct Ui : ClientUi {
    bool cancelLogin = false;
    int optionsShown = 0;
    std::string pick = "Plan.k4e";
    int32_t pickIndex = -1; // the row picked, when set; else the first row named `pick`
    ServerConnectionOptions* fill = nullptr;
    bool showLoginDialog(TClientFunctions& client) override {
        if (cancelLogin) return false;
        return client.Login("user1", "secret", "LAB");
    }
    void showConnectionOptions(TClientFunctions& client) override {
        ++optionsShown;
        client.options.server = "localhost";
        client.options.port = 2066;
    }
    bool resolveConflict(TElement&, uint32_t, std::string&, const std::string&, TValue&,
                         TValue&) override {
        return false;
    }
    int32_t chooseFromList(const std::string&, const std::vector<std::string>& items) override {
        if (pickIndex >= 0) return pickIndex;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] == pick) return static_cast<int32_t>(i);
        }
        return -1;
    }
};

// The list of open elements behind the workspace interface, counting what entered it.
class ListWorkspace final : public Workspace {
public:
    bool hasElements() const override { return gElementCount > 0; }
    OpenElements openElements() const override {
        return OpenElements(gElements.data(), gElementCount);
    }
    int32_t currentElementIndex() const override { return -1; }
    TElement* currentElement() const override { return nullptr; }
    const TElementCommandStates& commandStates() const override { return states_; }
    bool displayShowsClassified() const override { return false; }
    void refresh(bool) override {}
    void openFiles(const std::vector<platform::NativePath>&) override {}
    void openElementList(const std::vector<platform::NativePath>&, bool, int32_t, bool) override {}
    void setCurrentElementIndex(int32_t) override {}
    TElement* addElement(std::unique_ptr<TElement>& element) override {
        ++added;
        return appendOpenElement(element);
    }
    bool removeElement(int32_t index, std::unique_ptr<TElement>& removed) override {
        removed = removeOpenElement(index);
        return removed != nullptr;
    }

    int32_t added = 0;

private:
    TElementCommandStates states_;
};

class ServerElements : public ::testing::Test {
protected:
    ServerElements()
        : client([this] { return std::make_unique<peer::PeerTransport>(server); }, ui) {
        TElementShape shape = demoElementShape();
        shape.transactions = false;
        shape.classified = false;
        auto element = makeFixtureElement(shape);
        element->baselineCount = 1;
        // Two persons log in as user1.
        element->personnel.Get(0)->userid = "USER1";
        element->personnel.Get(3)->userid = "user1";
        TMemoryElementStream stream;
        WriteElementStream(*element, stream, kWriteCopy);
        server.passwords = {{"user1", "secret"}};
        server.addFile(7, "Plan.k4e", stream.takeBytes(), 1);
        client.options.server = "localhost";
        client.options.port = 2066;
        client.options.offlineDirectory = platform::tempFolder() + "cache";
        platform::setUi(&boxes);
    }
    ~ServerElements() override {
        platform::setUi(nullptr);
        while (gElementCount > 0) {
            auto element = removeOpenElement(gElementCount - 1);
            CloseElement(element);
        }
    }
    ListWorkspace workspace;
    peer::PeerServer server;
    Ui ui;
    TClientFunctions client;
    platform::ScriptedUi boxes;
};

TEST_F(ServerElements, NameWithoutFolderIsFoundInTheCacheAndUpdated) {
    std::string path = "[LAB] Plan.k4c";
    EXPECT_EQ(OpenCachedServerElement(workspace, client, path, 7), kCachedOpenOk);
    EXPECT_EQ(path, "[LAB] Plan.k4c");
    ASSERT_EQ(gElementCount, 1);
    EXPECT_EQ(workspace.added, 1);
    TElement& element = *gElements[0];
    EXPECT_EQ(element.fileName.bytes(), platform::tempFolder() + "cache/[LAB] Plan.k4c");
    EXPECT_TRUE(platform::isRegularFile(element.fileName.bytes()));
    EXPECT_EQ(element.openMode, kOpenModeServer);
    ASSERT_TRUE(element.svrInfo);
    EXPECT_EQ(element.svrInfo->serverType, kServerTypeKept);
    EXPECT_EQ(element.svrInfo->svrConnection, "localhost");
    EXPECT_EQ(element.svrInfo->svrNumber, 2066);
    EXPECT_EQ(element.svrInfo->serverUser, "user1");
    EXPECT_EQ(element.svrInfo->svrText1, "LAB");
    EXPECT_EQ(element.svrInfo->svrText2, ""); // never the password
    ASSERT_EQ(element.currentUserIds.size(), 2u);
    EXPECT_EQ(element.currentUserIds[0], element.personnel.Get(0)->objectId);
    EXPECT_EQ(element.currentUserIds[1], element.personnel.Get(3)->objectId);
    EXPECT_EQ(element.sourceId, static_cast<int32_t>(element.currentUserIds[0]));
}

TEST_F(ServerElements, OtherNamesAreNotCached) {
    std::string path = "plan.k4e";
    EXPECT_EQ(OpenCachedServerElement(workspace, client, path, 7), kCachedOpenNotCached);
    path.clear();
    EXPECT_EQ(OpenCachedServerElement(workspace, client, path, 7), kCachedOpenNotCached);
}

TEST_F(ServerElements, CancelledLoginOpensNothingAndShowsNothing) {
    ui.cancelLogin = true;
    std::string path = "[LAB] Plan.k4c";
    EXPECT_EQ(OpenCachedServerElement(workspace, client, path, 7), kCachedOpenNoServer);
    EXPECT_EQ(gElementCount, 0);
    EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(ServerElements, UnreachableServerOpensNothing) {
    // The login dialog shows why; leaving it ends the opening as a cancelled login.
    server.faults.refuseConnect = true;
    std::string path = "[LAB] Plan.k4c";
    EXPECT_EQ(OpenCachedServerElement(workspace, client, path, 7), kCachedOpenNoServer);
    EXPECT_EQ(gElementCount, 0);
}

TEST_F(ServerElements, NobodyMatchingGivesPersonNinetyNine) {
    ui.cancelLogin = false;
    ASSERT_TRUE(client.Login("user1", "secret", "LAB"));
    client.loginUserName = "somebody";
    std::string path = "[LAB] Plan.k4c";
    ASSERT_EQ(OpenCachedServerElement(workspace, client, path, 7), kCachedOpenOk);
    EXPECT_EQ(gElements[0]->sourceId, 99);
    EXPECT_TRUE(gElements[0]->currentUserIds.empty());
}

TEST_F(ServerElements, ConnectAsksForOptionsFirstAndDownloadsAFreshCopy) {
    client.options.server.clear();
    // An older cached copy of the chosen file is deleted before the download.
    platform::fileSystem().createDirectory(platform::NativePath(platform::tempFolder() + "cache"));
    const std::string stale = platform::tempFolder() + "cache/[LAB] Plan.k4c";
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(stale), "stale", {}));
    boxes.queueAnswer(platform::idOk);
    std::string opened;
    bool first = false;
    ConnectToServer(
        client, workspace.openElements(),
        [&](const std::string& path, int32_t id) {
            opened = path;
            EXPECT_FALSE(platform::fileSystem().exists(platform::NativePath(path)));
            std::string name = path;
            EXPECT_EQ(OpenCachedServerElement(workspace, client, name, static_cast<uint32_t>(id)),
                      kCachedOpenOk);
        },
        [&] { first = true; });
    ASSERT_FALSE(boxes.calls().empty());
    EXPECT_EQ(boxes.calls()[0].text, kConfigureServerFirst);
    EXPECT_EQ(ui.optionsShown, 1);
    EXPECT_EQ(opened, stale);
    EXPECT_EQ(gElementCount, 1);
    EXPECT_TRUE(first);
}

// Offline copies are named per server file: a name that no other file of the list shares
// keeps the plain form; names that would meet (letter case aside, the extension dropped) carry
// the server id, and so does a file whose own name is such a name.
TEST(OfflineCopyNames, TwoServerFilesNeverShareACopy) {
    struct Case {
        std::vector<ServerFileEntry> files;
        std::vector<std::string> copies;
    } cases[] = {
        {{{7, "Plan.k4e"}, {9, "Alpha.K4e"}}, {"[LAB] Plan.k4c", "[LAB] Alpha.k4c"}},
        {{{8, "Alpha.K4e"}, {9, "Alpha.K4e"}}, {"[LAB] Alpha (8).k4c", "[LAB] Alpha (9).k4c"}},
        {{{8, "Alpha.K4e"}, {9, "ALPHA.k4x"}, {5, "Beta"}},
         {"[LAB] Alpha (8).k4c", "[LAB] ALPHA (9).k4c", "[LAB] Beta.k4c"}},
        {{{8, "Alpha.K4e"}, {9, "Alpha.K4e"}, {4, "Alpha (9).K4e"}, {3, "Alpha (9) (4).k4e"}},
         {"[LAB] Alpha (8).k4c", "[LAB] Alpha (9).k4c", "[LAB] Alpha (9) (4).k4c",
          "[LAB] Alpha (9) (4) (3).k4c"}},
        {{{8, "dir/"}, {9, "x/Alpha.K4e"}}, {"", "[LAB] Alpha.k4c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(offlineCopyNames("LAB", c.files), c.copies) << c.copies.back();
    }
}

// Two server files of one name: each has its own offline copy, the second download deletes
// nothing of the first, which stays open and is saved into its own file; the first chosen
// again is said to be open, and its copy stays.
TEST_F(ServerElements, TwoServerFilesOfOneNameKeepTheirOwnCopies) {
    const std::string served = peer::servedElementFile();
    server.addFile(8, "Alpha.K4e", served, 1);
    server.addFile(9, "Alpha.K4e", served, 1);
    std::vector<std::string> opened;
    const auto open = [&](const std::string& path, int32_t id) {
        opened.push_back(path);
        if (gElementCount > 0 && gElements[0]->fileName.bytes() == path) return;
        std::string name = path;
        EXPECT_EQ(OpenCachedServerElement(workspace, client, name, static_cast<uint32_t>(id)),
                  kCachedOpenOk);
    };
    for (const int32_t row : {0, 1, 0}) {
        ui.pickIndex = row; // the list is sorted: both "Alpha.K4e" first, then "Plan.k4e"
        ConnectToServer(client, workspace.openElements(), open, {});
    }
    const std::string folder = platform::tempFolder() + "cache/";
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], folder + "[LAB] Alpha (8).k4c");
    EXPECT_EQ(opened[1], folder + "[LAB] Alpha (9).k4c");
    EXPECT_EQ(opened[2], opened[0]);
    ASSERT_EQ(gElementCount, 2);
    EXPECT_EQ(gElements[0]->serverFileId, 8);
    EXPECT_EQ(gElements[1]->serverFileId, 9);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(platform::isRegularFile(opened[size_t(i)])) << opened[size_t(i)];
    gElements[0]->riskTypes[0].items.Get(0)->name = "Saved in its own copy";
    gElements[0]->modified = 1;
    ASSERT_EQ(SaveElement(*gElements[0], false), 0);
    std::unique_ptr<TElement> reread;
    ASSERT_EQ(LoadElement(reread, platform::NativePath(opened[0])), kLoadOk);
    EXPECT_EQ(reread->riskTypes[0].items.Get(0)->name, "Saved in its own copy");
    CloseElement(reread);
}

// A server file open under the copy name it had while it was alone ("[LAB] Alpha.k4c") is said
// to be open when it is chosen again under its new name; a file of the same id on another server
// is another file.
TEST_F(ServerElements, AServerFileOpenUnderAnEarlierCopyNameIsSaidToBeOpen) {
    const std::string served = peer::servedElementFile();
    server.addFile(8, "Alpha.K4e", served, 1);
    server.addFile(9, "Alpha.K4e", served, 1);
    std::string path = "[LAB] Alpha.k4c";
    ASSERT_EQ(OpenCachedServerElement(workspace, client, path, 8), kCachedOpenOk);
    ASSERT_EQ(OpenCachedServerElement(workspace, client, path = "[LAB] Other.k4c", 9),
              kCachedOpenOk);
    gElements[1]->svrInfo->svrConnection = "elsewhere.example";
    std::vector<std::string> opened;
    for (const int32_t row : {0, 1}) {
        ui.pickIndex = row;
        ConnectToServer(client, workspace.openElements(),
                        [&](const std::string& chosen, int32_t) { opened.push_back(chosen); }, {});
    }
    const std::string folder = platform::tempFolder() + "cache/";
    EXPECT_EQ(opened, (std::vector<std::string>{folder + "[LAB] Alpha.k4c",
                                                folder + "[LAB] Alpha (9).k4c"}));
    EXPECT_TRUE(platform::isRegularFile(folder + "[LAB] Alpha.k4c"));
}

TEST_F(ServerElements, ConnectKeepsTheCachedCopyOfChangesMadeOfflineAndSendsThem) {
    std::string path = "[LAB] Plan.k4c";
    ASSERT_EQ(OpenCachedServerElement(workspace, client, path, 7), kCachedOpenOk);
    client.Logout();
    // Off-line, a template is renamed; the change is queued and kept in the cached copy.
    {
        auto element = removeOpenElement(0);
        TItem& item = *element->riskTypes[0].items.Get(0);
        TValue oldValue;
        GetFieldByCode("TNAM", oldValue, &item, *element);
        TValue newValue;
        newValue.SetString("Renamed off-line");
        SetFieldByCode("TNAM", newValue, &item, *element);
        ASSERT_EQ(client.QueueUpdate(newValue, oldValue, "TNAM", item.objectId, *element), rcOk);
        ASSERT_EQ(SaveElement(*element, false), 0);
        CloseElement(element);
    }
    ConnectToServer(
        client, workspace.openElements(),
        [&](const std::string& chosen, int32_t id) {
            std::string name = chosen;
            EXPECT_EQ(OpenCachedServerElement(workspace, client, name, static_cast<uint32_t>(id)),
                      kCachedOpenOk);
        },
        {});
    ASSERT_EQ(gElementCount, 1);
    TElement& element = *gElements[0];
    ASSERT_EQ(element.pendingCount, 1);
    EXPECT_EQ(element.riskTypes[0].items.Get(0)->name, "Renamed off-line");
    EXPECT_EQ(client.SendPendingTransactions(element), rcOk);
    EXPECT_EQ(element.pendingCount, 0);
    ASSERT_EQ(server.files[0].log.size(), 1u);
    EXPECT_EQ(server.files[0].log[0].fieldCode, "TNAM");
    EXPECT_EQ(server.files[0].log[0].newValue.AsText(), "Renamed off-line");
}

TEST_F(ServerElements, ConnectCancelledAtTheOptionsNoteDoesNothing) {
    client.options.server.clear();
    boxes.queueAnswer(platform::idCancel);
    bool opened = false;
    ConnectToServer(client, workspace.openElements(),
                    [&](const std::string&, int32_t) { opened = true; }, {});
    EXPECT_FALSE(opened);
    EXPECT_EQ(ui.optionsShown, 0);
}

TEST_F(ServerElements, CacheForAnotherServerFileIsFetchedAnew) {
    std::string path = "[LAB] Plan.k4c";
    ASSERT_EQ(OpenCachedServerElement(workspace, client, path, 7), kCachedOpenOk);
    auto element = removeOpenElement(0);
    CloseElement(element);
    // The same cached name now stands for file 9, which the server does not have.
    path = "[LAB] Plan.k4c";
    EXPECT_EQ(OpenCachedServerElement(workspace, client, path, 9), kCachedOpenNoServer);
    EXPECT_EQ(gElementCount, 0);
    // The server's refusal is shown.
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, "No such file");
}

// A first server element on a fresh profile: the default offline folder lies several levels
// below anything that exists. The whole path is made, private to the user, and the copy stored.
TEST_F(ServerElements, AMissingOfflineFolderIsMadeWholeBeforeTheCopyIsStored) {
    const std::string data = testenv::makeScratchFolder() + "/share";
    client.options.offlineDirectory = data + "\\korva4\\KORVA";
    std::string path = "[LAB] Plan.k4c";
    ASSERT_EQ(OpenCachedServerElement(workspace, client, path, 7), kCachedOpenOk);
    ASSERT_EQ(gElementCount, 1);
    EXPECT_TRUE(boxes.calls().empty());
    EXPECT_EQ(gElements[0]->fileName.bytes(), data + "/korva4/KORVA/[LAB] Plan.k4c");
    EXPECT_TRUE(platform::isRegularFile(gElements[0]->fileName.bytes()));
    for (const std::string& level : {data, data + "/korva4", data + "/korva4/KORVA"})
        EXPECT_EQ(platform::fileSystem().info(platform::NativePath(level)).mode & 0777, 0700u)
            << level;
}

// A folder that cannot be made or written is said before anything is fetched, in one message
// that names the folder and why; the system's reason ends with its full stop.
TEST_F(ServerElements, AnOfflineFolderThatCannotBeHadStopsBeforeTheDownload) {
    const std::string scratch = testenv::makeScratchFolder();
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(scratch + "/korva4"), "x"));
    struct Case {
        std::string folder;
        std::string says;
    };
    std::vector<Case> cases = {
        {scratch + "/korva4/KORVA", "\"" + scratch + "/korva4\" is not a folder.\r\r"}};
    if (::geteuid() != 0) {
        platform::fileSystem().createDirectory(platform::NativePath(scratch + "/locked"), 0500);
        cases.push_back({scratch + "/locked/KORVA", "Permission denied.\r\r"});
        cases.push_back({scratch + "/locked", "\r" + scratch + "/locked\rcannot be written"});
    }
    for (const Case& c : cases) {
        boxes.clear();
        server.received.clear();
        client.options.offlineDirectory = c.folder;
        std::string path = "[LAB] Plan.k4c";
        EXPECT_EQ(OpenCachedServerElement(workspace, client, path, 7), kCachedOpenFailed);
        EXPECT_EQ(gElementCount, 0);
        EXPECT_TRUE(server.received.empty()) << c.folder;
        ASSERT_EQ(boxes.calls().size(), 1u) << c.folder;
        EXPECT_EQ(boxes.calls()[0].kind, platform::MessageKind::Error);
        EXPECT_NE(boxes.calls()[0].text.find(c.says), std::string::npos) << boxes.calls()[0].text;
        EXPECT_NE(boxes.calls()[0].text.find("Connection Options"), std::string::npos);
    }
}

// Offline copies may hold changes not yet sent: by default they live in the user's data folder,
// which outlives a restart, never in the temporary folder; the options still choose another.
TEST(ServerOptions, TheOfflineFolderDefaultsToTheUsersDataFolder) {
    ServerConnectionOptions options;
    options.Load("");
    EXPECT_EQ(options.offlineDirectory, defaultOfflineFolder());
    EXPECT_EQ(options.offlineDirectory.rfind(platform::userDataFolder(), 0), 0u)
        << options.offlineDirectory;
    EXPECT_NE(options.offlineDirectory.rfind(platform::tempFolder(), 0), 0u)
        << options.offlineDirectory;
    options.offlineDirectory = "/srv/korva/offline";
    ASSERT_TRUE(options.Save());
    ServerConnectionOptions again;
    again.Load("");
    EXPECT_EQ(again.offlineDirectory, "/srv/korva/offline");
}

} // namespace
