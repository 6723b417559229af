// Closing elements and the program, the settings written at the end, the recent-file list and
// dropped files, through the scripted questions.
#include "shell/Closing.h"

#include "PathList.h"
#include "controls/RegVars.h"
#include "fixtures/SampleElementBuilder.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "model/UteqFiles.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "platform/WarningFlags.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "shell/ProgramSettings.h"
#include "shell/RecentFiles.h"
#include "shell/Saving.h"
#include "shell/Workspace.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

using korva::shell_tests::Paths;

std::vector<std::string> Bytes(const std::vector<platform::NativePath>& paths) {
    std::vector<std::string> names;
    for (const platform::NativePath& path : paths) names.push_back(path.bytes());
    return names;
}

class ClosingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted UI records each message in calls() and answers from the queue that a test
        // fills beforehand, so answers must be queued in the order in which the questions will
        // come.
        platform::setUi(&ui);
        fs.createDirectory(platform::NativePath("/d"));
        SavingHooks hooks;
        // The file name question yields an empty path, which stands for no name chosen.
        hooks.chooseFileName = [](const SaveNameRequest&) { return platform::NativePath(); };
        hooks.focusGrid = [] {};
        registerSavingCommands(workspace, std::move(hooks));
        registerClosing(workspace);
        // Exit is replaced by a counter, so a test can see that the command ran without ending
        // anything.
        workspace.commands().add(
            {.id = std::string(command::kExit), .handler = [this] { ++exits; }});
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp. The UI pointer is cleared at the end because ui
        // belongs to the fixture and is destroyed soon afterwards.
        unregisterClosing(workspace);
        unregisterSavingCommands(workspace);
        // The open elements are global state, and a test may end with some still listed; the reset
        // keeps them from reaching the next test.
        resetModelState();
        platform::setUi(nullptr);
    }
    // Opens a sample element under the given name and makes it current, in a known state:
    // writable, an ordinary element file, unmodified. No file is written here. The reference is to
    // the element in the global list, so it is good only while that element stays open.
    TElement& Open(const char* fileName) {
        std::unique_ptr<TElement> element = sample::Make();
        RebuildObjectRefs(*element);
        element->fileName = platform::NativePath(fileName);
        element->openMode = kOpenModeWritable;
        element->fileType = kFileTypeElement;
        element->modified = 0;
        element->tempFileName = platform::NativePath();
        element->notesViewed = 1;
        TElement* listed = appendOpenElement(element);
        workspace.setCurrentElementIndex(gElementCount - 1);
        return *listed;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& call : ui.calls()) texts.push_back(call.text);
        return texts;
    }

    platform::MemoryFileSystem fs;
    // Declared after fs because it refers to it: members are built in this order and destroyed in
    // reverse, so the in-memory file system is uninstalled before it goes away.
    platform::ScopedFileSystem scoped{fs};
    platform::ScriptedUi ui;
    MainWorkspace workspace;
    int exits = 0;
};

} // namespace

TEST_F(ClosingTest, TheCloseQueryRemembersTheFilesAndCancelKeepsEverythingOpen) {
    Open("/d/a.K4e").modified = 1;
    // An element without a file name counts as open but adds nothing to lastOpenFiles, which is
    // why two names and not three are expected below.
    Open("");
    Open("/d/c.K4e");
    const auto closeQuery = workspace.services().find<bool()>(service::kCloseQuery);
    ASSERT_TRUE(closeQuery);

    ui.queueAnswer(platform::idCancel); // save "a"?
    EXPECT_FALSE(closeQuery());
    // The list is already filled although the query was cancelled. Each name is followed by a bar,
    // the last one too.
    EXPECT_EQ(lastOpenFiles, "/d/a.K4e|/d/c.K4e|");
    EXPECT_EQ(gElementCount, 3);
    ui.clear();
    ui.queueAnswer(platform::idNo);     // do not save "a"
    // Answering No for the single element does not finish the query: three elements are open
    // without a system file, so the offer to save them as one system follows, and Cancel there
    // still keeps them all.
    ui.queueAnswer(platform::idCancel); // "save all of these elements as a single system?"
    EXPECT_FALSE(closeQuery());
    EXPECT_EQ(ui.calls().back().text,
              "Do you want to save all of these elements as a single system?");
    EXPECT_EQ(gElementCount, 3);

    workspace.setSystemFile(platform::NativePath("/d/s.ksf"), false,
                            true); // read-only: nothing written
    ui.clear();
    // One answer is enough now. The workspace has a system file, so the offer to create one does
    // not come up, and No for the changed element lets the query succeed.
    ui.queueAnswer(platform::idNo); // do not save "a"
    EXPECT_TRUE(closeQuery());
    // With a system open its file alone is remembered, in place of the names of its elements.
    EXPECT_EQ(lastOpenFiles, "/d/s.ksf|");
    EXPECT_EQ(gElementCount, 0);
    EXPECT_EQ(ui.calls().size(), 1u);

    // Nothing open, or after an emergency halt: no question at all.
    EXPECT_TRUE(closeQuery());
    Open("/d/a.K4e").modified = 1;
    // The element is modified, so without the halt flag a question would be due. The query agrees
    // at once and leaves the element in the list.
    gEmergencyHalt = true;
    ui.clear();
    EXPECT_TRUE(closeQuery());
    gEmergencyHalt = false;
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_EQ(gElementCount, 1);
}

TEST_F(ClosingTest, OneElementIsAskedAboutAloneNeverAboutASystem) {
    Open("/d/a.K4e").modified = 1;
    ui.queueAnswer(platform::idNo);
    EXPECT_TRUE(workspace.closeAllElements());
    // The whole list of messages is compared, so a second question about a system would fail here.
    EXPECT_EQ(Texts(), std::vector<std::string>{"Element [Sample plan] has been modified!\r\rDo "
                                                "you want to save your changes?"});
}

TEST_F(ClosingTest, CloseElementClosesTheCurrentOneAndWithNoneExits) {
    Open("/d/a.K4e");
    // Open makes the newest element current, so the first close command meets this modified one
    // and has to ask.
    Open("/d/b.K4e").modified = 1;
    workspace.setSystemFile(platform::NativePath("/d/s.ksf"), false, false);

    ui.queueAnswer(platform::idCancel);
    EXPECT_TRUE(workspace.commands().trigger(command::kCloseElement));
    EXPECT_EQ(gElementCount, 2);

    ui.queueAnswer(platform::idNo); // lose the changes
    EXPECT_TRUE(workspace.commands().trigger(command::kCloseElement));
    EXPECT_EQ(gElementCount, 1);
    // Taking an element out changes the system itself, even though the element's own changes were
    // dropped.
    EXPECT_TRUE(workspace.systemModified());

    // The last element of a system: No keeps the system open without elements.
    workspace.setCurrentElementIndex(0);
    gElements[0]->modified = 0; // the recomputation may have repaired the fixture's levels
    ui.clear();
    ui.queueAnswer(platform::idNo);
    EXPECT_TRUE(workspace.commands().trigger(command::kCloseElement));
    EXPECT_EQ(gElementCount, 0);
    // The first 50 characters are compared, exactly the length of the expected text; what follows
    // in the message is left open.
    EXPECT_EQ(Texts().back().substr(0, 50), "You have closed all of the Elements in this system");
    EXPECT_EQ(workspace.systemFileName(), "/d/s.ksf");
    // An index of -1 means that no element is current.
    EXPECT_EQ(workspace.currentElementIndex(), -1);

    // With none left the menu item is disabled; the grid's pop-up offers Exit in its place.
    EXPECT_FALSE(workspace.commands().trigger(command::kCloseElement));
    EXPECT_TRUE(workspace.commands().trigger(command::kExit));
    EXPECT_EQ(exits, 1);
}

TEST_F(ClosingTest, ServerElementsAreSavedLocallyAndTheClientLogsOutOnce) {
    int logouts = 0;
    // The connection is reported as still up even after the logout, so the single logout cannot be
    // explained by this answer changing.
    workspace.services().provide<bool()>(service::kServerConnected, [] { return true; });
    workspace.services().provide<void()>(service::kServerLogout, [&] { ++logouts; });
    Open("/d/s1.K4e").openMode = kOpenModeServer;
    Open("/d/s2.K4e").openMode = kOpenModeServer;
    workspace.freeAllElements();
    EXPECT_EQ(logouts, 1);
    // Open writes no file, so finding both files shows that freeing the elements saved them.
    EXPECT_TRUE(fs.exists(platform::NativePath("/d/s1.K4e")));
    EXPECT_TRUE(fs.exists(platform::NativePath("/d/s2.K4e")));
}

TEST(ClosingSettings, SettingsAtCloseCarryTheReportOptionsAndNineteenWarningFlags) {
    gWarningFlags = {};
    gWarningFlags[0] = true;
    gWarningFlags[18] = true;
    // Deliberately longer than the 19 flags and without a star: the text must be built from
    // gWarningFlags, not from this string. Flags 0 and 18 give a star, 17 dashes and a star.
    suppressedWarnings = std::string(25, '-');
    EXPECT_EQ(suppressedWarningsText(), "*-----------------*");

    TRegVariables regVar("KORVA");
    TRegVariables regVar2("KORVA");
    // setKey is given the key with a leading backslash, while the registry is read further down
    // without one.
    regVar.setKey("\\Software\\Test\\Closing");
    regVar2.setKey("\\Software\\Test\\Closing2");
    // The variable is bound by reference. At this point it still holds 25 dashes;
    // saveSettingsAtClose replaces the text, and the new one is what arrives in the registry.
    regVar.AddString(suppressedWarnings, "suppressedWarnings", "");
    regVar.AddString(defOverviewOpts, "defOverviewOpts", "");
    EXPECT_TRUE(saveSettingsAtClose(regVar, regVar2));
    EXPECT_EQ(suppressedWarnings.size(), 19u);
    EXPECT_FALSE(defOverviewOpts.empty());
    EXPECT_EQ(platform::registry().readString(platform::Hive::CurrentUser,
                                              "Software\\Test\\Closing", "suppressedWarnings"),
              "*-----------------*");
}

// A full disk at the end: the old settings file stays, and the user is told once, with the
// reason, for both stores together.
TEST(ClosingSettings, SettingsThatCannotBeWrittenAreReportedOnce) {
    TRegVariables regVar("KORVA");
    TRegVariables regVar2("KORVA");
    regVar.setKey("\\Software\\Test\\Full");
    regVar2.setKey("\\Software\\Test\\Full2");
    std::string recent = "before";
    regVar.AddString(recent, "mru1", "");
    regVar2.AddString(recent, "mru1", "");
    // A first save on the working file system, so that there is an old file whose content can be
    // compared after the failure.
    ASSERT_TRUE(regVar.Save());
    const std::string file = platform::registry().filePath(platform::Hive::CurrentUser);
    std::string before;
    ASSERT_TRUE(platform::fileSystem().readFile(platform::NativePath(file), 1 << 20, before));

    platform::ScriptedUi ui;
    // The former UI is kept and put back before the messages are checked, since the scripted one
    // ends with this test.
    platform::UiServices* previous = platform::setUi(&ui);
    platform::FaultyFileSystem full(platform::fileSystem());
    {
        // The failing file system wraps the normal one and is installed for this block alone; the
        // final read of the settings file goes through the normal one again.
        platform::ScopedFileSystem installed(full);
        full.reset({.diskFullAfter = 0});
        // Both stores are bound to this string, so both have a new value to write. Had a write got
        // through, the file would differ from its earlier content.
        recent = "after";
        EXPECT_FALSE(saveSettingsAtClose(regVar, regVar2));
    }
    platform::setUi(previous);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].kind, platform::MessageKind::Warning);
    EXPECT_NE(ui.calls()[0].text.find("settings"), std::string::npos);
    // One sentence, and the cause the two stores share once.
    EXPECT_EQ(ui.calls()[0].text, "This session's settings (recent files, window places, "
                                  "options) were not saved: No space left on device.");
    std::string now;
    ASSERT_TRUE(platform::fileSystem().readFile(platform::NativePath(file), 1 << 20, now));
    EXPECT_EQ(now, before);
}

// The cause is the part behind the last separating colon. The first message has two such colons
// and yields the text after the second; a message without one, or an empty one, yields an empty
// cause.
TEST(ClosingSettings, TheCauseOfAFailedSaveIsWhatTheSystemSaidLast) {
    EXPECT_EQ(saveFailureCause("The settings under \"\\K\" could not be saved: Cannot write "
                               "\"/c/.u.reg.tmp-1\": No space left on device"),
              "No space left on device");
    EXPECT_EQ(saveFailureCause("The settings under \"\\K\" could not be saved."), "");
    EXPECT_EQ(saveFailureCause("The settings under \"\\K\" could not be saved: locked"), "locked");
    EXPECT_EQ(saveFailureCause(""), "");
}

TEST(RecentFilesList, TheNewestMovesUpAndTheOldestDrops) {
    std::array<std::string, 5> list = {"a", "b", "c", "d", "e"};
    // The list runs from oldest to newest. A name already in it moves to the end and nothing is
    // lost, while the new name "f" pushes out "a" at the front.
    addRecentFileTo(list, "d");
    EXPECT_EQ(list, (std::array<std::string, 5>{"a", "b", "c", "e", "d"}));
    addRecentFileTo(list, "f");
    EXPECT_EQ(list, (std::array<std::string, 5>{"b", "c", "e", "d", "f"}));
    // The caption shows the decoded name, %20 becoming a space, and doubles its ampersand, because
    // a single one would mark an access key as it does before the number.
    EXPECT_EQ(recentFileCaption(1, "/d/R&D%20plan.K4e"), "&1 /d/R&&D plan.K4e");
}

TEST(RecentFilesList, AddingWritesTheListAtOnceUnlessSettingsAreNotSaved) {
    MainWorkspace workspace;
    bool save = false;
    // The callback reads save by reference and is consulted again for later additions, so changing
    // the variable below is enough to switch writing on.
    registerRecentFiles(workspace, "KORVATEST", [&] { return save; });
    const auto add = workspace.services().find(service::kAddRecentFile);
    ASSERT_TRUE(add);
    MRU = {};
    add(platform::NativePath("/d/one.K4e"));
    // The newest name sits in the last slot, index 4, whose registry value is counted from 1 and
    // so is called MRU5.
    EXPECT_EQ(MRU[4], "/d/one.K4e");
    const std::string key = userSettingsKey("KORVATEST");
    EXPECT_FALSE(platform::registry().readString(platform::Hive::CurrentUser, key, "MRU5"));
    save = true;
    add(platform::NativePath("/d/two.K4e"));
    EXPECT_EQ(platform::registry().readString(platform::Hive::CurrentUser, key, "MRU5"),
              "/d/two.K4e");
    // This name was added while saving was off. It is stored now because a write covers the list
    // and not just the newest name.
    EXPECT_EQ(platform::registry().readString(platform::Hive::CurrentUser, key, "MRU4"),
              "/d/one.K4e");
    unregisterRecentFiles(workspace);
    MRU = {};
}

TEST(RecentFilesList, HeldWritesWaitForTheReleaseAndStoreTheListAsItStandsThen) {
    MainWorkspace workspace;
    const std::shared_ptr<RecentFiles> recent =
        registerRecentFiles(workspace, "KORVAHELD", [] { return true; });
    const std::string key = userSettingsKey("KORVAHELD");
    // Additions also go to this list of recent documents in the user's data folder, so a hold has
    // to keep back two places and not only the registry.
    const std::string documents = platform::userDataFolder() + "recently-used.xbel";
    const auto stored = [&](const char* name) {
        return platform::registry().readString(platform::Hive::CurrentUser, key, name);
    };
    MRU = {};
    recent->holdWrites();
    recent->add(platform::NativePath("/d/held1.K4e"));
    recent->add(platform::NativePath("/d/held2.K4e"));
    // The list and its commands change at once; nothing is on the disk yet.
    EXPECT_EQ(MRU[3], "/d/held1.K4e");
    EXPECT_EQ(MRU[4], "/d/held2.K4e");
    // Command numbers run against the slots: command 1 is the newest name, MRU[4].
    EXPECT_EQ(workspace.commands().find(command::recentFileCommandId(1))->caption,
              "&1 /d/held2.K4e");
    EXPECT_FALSE(stored("MRU5"));
    EXPECT_EQ(LoadTextFile(documents).find("held1.K4e"), std::string::npos);

    recent->releaseWrites();
    EXPECT_EQ(stored("MRU5"), "/d/held2.K4e");
    EXPECT_EQ(stored("MRU4"), "/d/held1.K4e");
    const std::string list = LoadTextFile(documents);
    EXPECT_NE(list.find("file:///d/held1.K4e"), std::string::npos);
    EXPECT_NE(list.find("file:///d/held2.K4e"), std::string::npos);

    // Released, a change is written at once again.
    recent->add(platform::NativePath("/d/held3.K4e"));
    EXPECT_EQ(stored("MRU5"), "/d/held3.K4e");
    unregisterRecentFiles(workspace);
    // MRU is global, so it is emptied for the tests that follow.
    MRU = {};
}

TEST_F(ClosingTest, DroppedFilesOpenOrMergeByExtension) {
    std::vector<std::vector<std::string>> opened;
    // Stands in for the program's opener and records the names of each call as one entry.
    workspace.services().provide(
        service::kOpenFiles,
        [&](const std::vector<platform::NativePath>& names) { opened.push_back(Bytes(names)); });

    // No element current: an extract opens; master files and others are ignored.
    DropFiles(workspace, Paths({"/d/x.K4X", "/d/m.K4M", "/d/s.ksf", "/d/e.k4e", "/d/n.txt"}), -1);
    ASSERT_EQ(opened.size(), 1u);
    // Three of the five names remain, in the order dropped. Upper and lower case extensions are
    // both recognised.
    EXPECT_EQ(opened[0], (std::vector<std::string>{"/d/x.K4X", "/d/s.ksf", "/d/e.k4e"}));
    DropFiles(workspace, Paths({"/d/m.K4M"}), -1);
    // When no name remains, the opener is not called at all, not even with an empty list.
    EXPECT_EQ(opened.size(), 1u);

    // Onto an element file: the master-only message.
    Open("/d/plan.K4e");
    DropFiles(workspace, Paths({"/d/x.K4X"}), -1);
    EXPECT_EQ(Texts().back(),
              "Extract files can only be dropped on to KORVA Master files (*.k4m)!");

    // Onto a master file: without the merge nothing happens; with it, it is called.
    gElements[0]->fileType = kFileTypeMaster;
    ui.clear();
    DropFiles(workspace, Paths({"/d/x.K4X"}), -1);
    EXPECT_TRUE(Texts().empty());
    std::vector<std::string> merged;
    workspace.services().provide(service::kDropExtractsForMerge,
                                 [&](const std::vector<platform::NativePath>& names) {
                                     merged = Bytes(names);
                                     return true;
                                 });
    DropFiles(workspace, Paths({"/d/x.K4X", "/d/y.k4x"}), -1);
    // Both extracts arrive in a single call, and the opener's count stays at 1, so a drop on a
    // master file does not open them as well.
    EXPECT_EQ(merged, (std::vector<std::string>{"/d/x.K4X", "/d/y.k4x"}));
    EXPECT_EQ(opened.size(), 1u);
}
