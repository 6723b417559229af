// Saving elements and system files through the scripted questions and name dialogs, with write
// failures injected by the file system.
#include "shell/Saving.h"

#include <cerrno>
#include <cstring>
#include <deque>

#include "fixtures/SampleElementBuilder.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "platform/FileSystem.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "shell/SystemFile.h"
#include "shell/Workspace.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

// Runs the saving commands against a file system in memory. Message boxes are answered from the
// queue in ui, name dialogs from names. Members are destroyed in reverse order, so fs has to be
// declared before scoped, which refers to it.
class SavingTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        fs.createDirectory(platform::NativePath("/d"));
        SavingHooks hooks;
        // Stands in for the name dialog: it records the request and hands out the next queued
        // name. An empty queue returns an empty path, which counts as cancelling, so a test
        // cancels by queuing nothing.
        hooks.chooseFileName = [this](const SaveNameRequest& request) {
            requests.push_back(request);
            if (names.empty()) return platform::NativePath();
            // The path is built before pop_front destroys the string it is read from.
            platform::NativePath name(names.front());
            names.pop_front();
            return name;
        };
        hooks.focusGrid = [] {};
        saving = registerSavingCommands(workspace, std::move(hooks));
        workspace.services().provide(
            service::kAddRecentFile,
            [this](const platform::NativePath& path) { recent.push_back(path.bytes()); });
    }
    void TearDown() override {
        // The commands go first, while the model and workspace they work on still exist. The
        // global ui pointer is cleared last because ui dies with the fixture.
        unregisterSavingCommands(workspace);
        resetModelState();
        platform::setUi(nullptr);
    }

    TElement& Open(const char* fileName, uint8_t openMode = kOpenModeWritable) {
        std::unique_ptr<TElement> element = sample::Make();
        RebuildObjectRefs(*element);
        element->fileName = platform::NativePath(fileName);
        element->openMode = openMode;
        element->fileType = kFileTypeElement;
        // Cleared so that each test starts from an unmodified element and sets the flag itself
        // where it matters.
        element->modified = 0;
        element->tempFileName = platform::NativePath();
        element->notesViewed = 1;
        TElement* listed = appendOpenElement(element);
        // Runs after the append, so gElementCount already includes the new element and its 0-based
        // index is one less. The first element opened is index 0, the number passed to
        // saveElementAs.
        workspace.setCurrentElementIndex(gElementCount - 1);
        return *listed;
    }
    // Texts of the message boxes in the order shown. Name dialogs go through the hook and do not
    // appear here.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& call : ui.calls()) texts.push_back(call.text);
        return texts;
    }
    // Reads the memory file system directly, so it shows what is really stored even while a faulty
    // one is in front of it.
    std::string Bytes(const char* path) { return fs.fileBytes(platform::NativePath(path)); }

    platform::MemoryFileSystem fs;
    platform::ScopedFileSystem scoped{fs};
    platform::ScriptedUi ui;
    MainWorkspace workspace;
    std::shared_ptr<Saving> saving;
    std::deque<std::string> names;
    std::vector<SaveNameRequest> requests;
    std::vector<std::string> recent;
};

} // namespace

TEST(SavingRules, SuggestedNamesCleanTheElementNameByForm) {
    std::unique_ptr<TElement> element = sample::Make();
    element->fileName = platform::NativePath();
    element->name = "<A/B:C?D|E*\"F\">";
    // With true, every character in the set is replaced, double quotes by single ones, and the
    // extension is added. With false, ? and | are kept and no extension is added.
    EXPECT_EQ(suggestedSaveName(*element, true, "k4e"), "-A-B-C-D-E-'F'-.k4e");
    EXPECT_EQ(suggestedSaveName(*element, false, "k4e"), "-A-B-C?D|E-'F'-");

    element->fileName = platform::NativePath("/d/My%20Plan.K4E");
    // An existing file name wins over the element name, and %20 becomes a space. With true the
    // extension is swapped for the given one; with false the given one is ignored.
    EXPECT_EQ(suggestedSaveName(*element, true, "k4m"), "/d/My Plan.k4m");
    EXPECT_EQ(suggestedSaveName(*element, false, "k4m"), "/d/My Plan.K4E");
    // The dot in the folder name is no extension, so the new one is appended rather than replacing
    // everything after that dot.
    element->fileName = platform::NativePath("/d.x/plan");
    EXPECT_EQ(suggestedSaveName(*element, true, "k4e"), "/d.x/plan.k4e");
}

TEST(SavingRules, TitlesAreCutAndTheMasterIdCountsDaysAndTime) {
    EXPECT_EQ(saveAsTitle("Plan"), "Save Element [Plan] As...");
    EXPECT_EQ(copyAsTitle("Plan"), "Save Copy of Element [Plan] As...");
    const std::string longName(100, 'x');
    // The name is cut to 64 characters: 14 before it and 7 after it make 85. The copy title has 22
    // before it, which makes 93. The closing bracket and the rest must survive the cut.
    EXPECT_EQ(saveAsTitle(longName).size(), 85u);
    EXPECT_EQ(saveAsTitle(longName).substr(78), "] As...");
    EXPECT_EQ(copyAsTitle(longName).size(), 93u);

    EXPECT_EQ(masterFileId({2005, 1, 1, 0, 0, 0, 0}), 0u);
    // Days since 1 January 2005 sit above bit 20, the time of day below it, scaled to 0 ..
    // 1048575. Noon is half of that, rounded down to 524287.
    EXPECT_EQ(masterFileId({2005, 1, 2, 12, 0, 0, 0}), (1u << 20) + 524287u);
    EXPECT_EQ(masterFileId({2006, 1, 1, 0, 0, 0, 0}), 365u << 20);
}

TEST_F(SavingTest, SaveAsLoopsOnTheExtensionAndTheOverwriteQuestion) {
    TElement& element = Open("/d/plan.K4e");
    fs.putFile(platform::NativePath("/d/taken.k4e"), "old");
    // One name for each turn of the loop: a wrong extension, an existing file, then a good one.
    // The extension test ignores letter case, so .K4E is accepted as it is.
    names = {"/d/new.txt", "/d/taken.k4e", "/d/fresh.K4E"};
    ui.queueAnswer(platform::idOk); // the wrong-extension message
    ui.queueAnswer(platform::idNo); // do not overwrite "taken"
    ASSERT_EQ(saving->saveElementAs(0, false), 0);

    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].title, "Save Element [Sample plan] As...");
    EXPECT_EQ(requests[0].fileName, "/d/plan.K4e");
    EXPECT_EQ(requests[0].filter, "Korva 4.0 Element File (*.K4e)|*.K4e");
    // After the wrong extension the dialog opens again with the rejected name corrected, not with
    // the original one.
    EXPECT_EQ(requests[1].fileName, "/d/new.k4e");
    EXPECT_EQ(Texts()[0], "KORVA Element files must be saved with a \".K4E\" file extension!");
    EXPECT_EQ(Texts()[1],
              "The specified file already exists!\r\rDo you want to overwrite this file?");
    EXPECT_EQ(Bytes("/d/taken.k4e"), "old");
    EXPECT_EQ(element.fileName.bytes(), "/d/fresh.K4E");
    EXPECT_FALSE(Bytes("/d/fresh.K4E").empty());
    EXPECT_EQ(recent, std::vector<std::string>{"/d/fresh.K4E"});
    EXPECT_EQ(element.openMode, kOpenModeWritable);
}

// An imported element offers its XML file's name with the element extension: a file beside it
// whose extension differs only in letter case is offered by its own spelling, and choosing it
// asks before replacing it.
TEST_F(SavingTest, SaveAsOffersAnExistingFileByItsOwnSpellingAndAsksBeforeReplacingIt) {
    fs.putFile(platform::NativePath("/d/plan.k4e"), "the earlier plan");
    // Starts with the same name but goes on after the extension, so it must not be taken for the
    // existing file.
    fs.putFile(platform::NativePath("/d/plan.k4e.bak"), "x");
    // The angle brackets mark a name that is no element file yet. They are left out of the
    // suggestion, and the element keeps them when the save is cancelled.
    TElement& element = Open("</d/plan.K4e>", 0);
    names = {"/d/plan.k4e"};
    ui.queueAnswer(platform::idNo); // do not replace it
    EXPECT_EQ(saving->saveElementAs(0, false), -1);
    // Declining the overwrite opens the dialog a second time; no name is left then, which cancels
    // the save with -1.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].fileName, "/d/plan.k4e");
    EXPECT_EQ(Texts(), std::vector<std::string>{"The specified file already exists!\r\rDo you "
                                                "want to overwrite this file?"});
    EXPECT_EQ(Bytes("/d/plan.k4e"), "the earlier plan");
    EXPECT_EQ(element.fileName, "</d/plan.K4e>");
    EXPECT_FALSE(fs.exists(platform::NativePath("/d/plan.K4e")));

    EXPECT_EQ(existingSpellingOf("/d/other.K4e"), "/d/other.K4e");
    EXPECT_EQ(existingSpellingOf("/d/PLAN.k4e"), "/d/PLAN.k4e"); // only the extension's case
}

TEST_F(SavingTest, SaveAsOfAMasterFileConvertsKeepsOrCancels) {
    TElement& element = Open("/d/master.K4m");
    element.fileType = kFileTypeMaster;

    // The question about the file type comes before the name dialog, so cancelling it leaves no
    // request behind.
    ui.queueAnswer(platform::idCancel);
    EXPECT_EQ(saving->saveElementAs(0, false), -1);
    EXPECT_TRUE(requests.empty());

    ui.queueAnswer(platform::idYes);
    names = {"/d/element.k4e"};
    ASSERT_EQ(saving->saveElementAs(0, false), 0);
    EXPECT_EQ(requests.back().defaultExtension, "k4e");
    EXPECT_EQ(element.fileType, kFileTypeElement);

    // Set back to master, because the previous save turned the element into an ordinary one.
    element.fileType = kFileTypeMaster;
    ui.queueAnswer(platform::idNo);
    names = {"/d/still.k4m"};
    ASSERT_EQ(saving->saveElementAs(0, false), 0);
    // The suggestion comes from the name of the last save, with its extension changed to the
    // master one.
    EXPECT_EQ(requests.back().fileName, "/d/element.k4m");
    EXPECT_EQ(element.fileType, kFileTypeMaster);
}

TEST_F(SavingTest, SaveAsMasterStoresAMasterFileId) {
    TElement& element = Open("/d/plan.K4e");
    // Starts without an id, so the nonzero value below must have been assigned by the save. The
    // second argument true asks for a master file.
    element.serverFileId = 0;
    names = {"/d/plan.k4m"};
    ASSERT_EQ(saving->saveElementAs(0, true), 0);
    EXPECT_EQ(element.fileType, kFileTypeMaster);
    EXPECT_NE(element.serverFileId, 0);
    EXPECT_EQ(requests[0].filter, "Korva 4.0 Master File (*.K4m)|*.K4m");
}

// Every step of the write failing in turn: the element keeps its name, type and mode, the
// file it came from is untouched, and nothing new is left behind.
TEST_F(SavingTest, AFailedSaveAsNeverLosesTheElementOrItsFile) {
    TElement& element = Open("/d/plan.K4e", kOpenModeReadOnly);
    // Writes the real file before any fault is in place. Mode and modified flag are set again
    // afterwards, so the loop can tell whether a failed save changes them.
    ASSERT_EQ(SaveElement(element, false), 0);
    element.openMode = kOpenModeReadOnly;
    element.modified = 1;
    const std::string original = Bytes("/d/plan.K4e");

    // Wraps fs and becomes the current file system until the end of the test. Checks made through
    // fs itself bypass the faults.
    platform::FaultyFileSystem faulty(fs);
    platform::ScopedFileSystem useFaulty(faulty);
    // The last message says why, as the system said it; a disk that fills while the element
    // is written (after the write test) says so as the write test does.
    struct Case {
        const char* target;
        platform::FsFaults faults;
        const char* message;
    };
    const std::string io = "Unable to save file! (" + std::string(std::strerror(EIO)) + ")";
    // A new name is first tried with a small test write. A failed create there reads as Access
    // Denied, whereas later failures carry the system's own text. This is why failWrite is 2 for
    // other.k4e: the first write belongs to the test.
    const Case cases[] = {
        {"/d/plan.K4e", {.failWrite = 1}, io.c_str()},  // onto its own name
        {"/d/plan.K4e", {.failRename = 1}, io.c_str()}, // onto its own name, the final rename
        {"/d/other.k4e", {.failCreate = 1}, "Unable to save file! (Access Denied)"}, // the test
        {"/d/other.k4e", {.failWrite = 2}, io.c_str()}, // the element's bytes
        {"/d/other.k4e", {.failSync = 1}, io.c_str()},
        {"/d/other.k4e", {.diskFullAfter = 1000}, "Unable to save file! (Insufficient Space)"},
        {"/d/other.k4e", {.diskFullAfter = 0}, "Unable to save file! (Insufficient Space)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Gives each case its own faults, so none is left over from the previous one.
        faulty.reset(c.faults);
        ui.clear();
        names = {c.target};
        // Only the existing file brings up the overwrite question; other.k4e does not exist and is
        // written without one.
        if (std::string(c.target) == "/d/plan.K4e") ui.queueAnswer(platform::idYes); // overwrite
        EXPECT_NE(saving->saveElementAs(0, false), 0);
        EXPECT_EQ(element.fileName.bytes(), "/d/plan.K4e");
        EXPECT_EQ(element.openMode, kOpenModeReadOnly);
        EXPECT_EQ(element.modified, 1);
        EXPECT_EQ(Bytes("/d/plan.K4e"), original);
        EXPECT_FALSE(fs.exists(platform::NativePath("/d/other.k4e")));
        EXPECT_EQ(Texts().back(), c.message);
    }
    // Only plan.K4e is left in the folder, so temporary files of the failed attempts are gone too.
    EXPECT_EQ(fs.listDirectory(platform::NativePath("/d")).size(), 1u);

    // Without faults, Save As onto its own name replaces the file.
    faulty.reset();
    names = {"/d/plan.K4e"};
    ui.queueAnswer(platform::idYes);
    EXPECT_EQ(saving->saveElementAs(0, false), 0);
    EXPECT_NE(Bytes("/d/plan.K4e"), original);
}

TEST_F(SavingTest, SaveElementWithoutAFileNameAsksForOne) {
    TElement& element = Open("");
    element.modified = 1;
    workspace.setCurrentElement(0, kCallerGrid);
    // No name is queued, so the dialog is cancelled: the element stays modified and no error is
    // shown. The second call does get a name and clears the flag.
    saving->saveElementCommand();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(ui.calls().empty()); // cancelled: no message
    EXPECT_EQ(element.modified, 1);

    names = {"/d/named.k4e"};
    saving->saveElementCommand();
    EXPECT_EQ(element.fileName.bytes(), "/d/named.k4e");
    EXPECT_EQ(element.modified, 0);
}

TEST_F(SavingTest, AConvertedPreviousVersionElementEntersTheRecentListOnSave) {
    TElement& element = Open("/d/old.K4e");
    // This program id marks the element as coming from the previous version. Its name is passed to
    // the recent-file service although no name dialog was involved.
    element.programID = "KORVA 3";
    element.modified = 1;
    saving->saveElementCommand();
    EXPECT_EQ(recent, std::vector<std::string>{"/d/old.K4e"});
    EXPECT_TRUE(fs.exists(platform::NativePath("/d/old.K4e")));
}

TEST_F(SavingTest, MakeCopyRefusesTheOwnNameAndLeavesTheElementAlone) {
    TElement& element = Open("/d/plan.K4e");
    element.modified = 1;
    ui.queueAnswer(platform::idOk); // the note
    ui.queueAnswer(platform::idOk); // the own-name message: ask again
    // The first name differs from the element's own only in letter case and is refused all the
    // same, since the copy must not replace the element's file.
    names = {"/d/PLAN.k4e", "/d/snap.k4e"};
    EXPECT_TRUE(workspace.commands().trigger(command::kCopyElementAs));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].title, "Save Copy of Element [Sample plan] As...");
    EXPECT_EQ(requests[0].fileName, "/d/plan.K4e");
    EXPECT_EQ(Texts()[1].substr(0, 40), "This function is specifically intended t");
    EXPECT_FALSE(Bytes("/d/snap.k4e").empty());
    // Unlike Save As, a copy does not rename the element or clear its modified flag.
    EXPECT_EQ(element.fileName.bytes(), "/d/plan.K4e");
    EXPECT_EQ(element.modified, 1);
}

TEST_F(SavingTest, ClosingAModifiedReadOnlyElementAsksForANameAndMayCloseAnyway) {
    TElement& element = Open("/d/plan.K4e", kOpenModeReadOnly);
    element.modified = 1;
    // The service is the one other parts call before closing an element; true means it may be
    // closed.
    const auto safe = workspace.services().find<bool(int32_t)>(service::kSafeToCloseElement);
    ASSERT_TRUE(safe);

    // A read-only element cannot be saved in place, so Yes leads to the name dialog. With no name
    // queued that is cancelled, the save counts as failed, and the second question decides: Cancel
    // keeps the element open.
    ui.queueAnswer(platform::idYes);    // save the changes
    ui.queueAnswer(platform::idCancel); // "Close Element anyway?"
    EXPECT_FALSE(safe(0));
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(Texts()[0],
              "Element [Sample plan] has been modified!\r\rDo you want to save your changes?");
    EXPECT_EQ(Texts()[1],
              "Unable to save element file!\r\rClose Element anyway? (Changes will be lost!)");

    ui.clear();
    // No gives up the changes, so closing is allowed at once. An unmodified element needs no
    // question at all.
    ui.queueAnswer(platform::idNo);
    EXPECT_TRUE(safe(0));
    element.modified = 0;
    ui.clear();
    EXPECT_TRUE(safe(0));
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(SavingTest, TwoElementsWithoutASystemAreOfferedAsOne) {
    Open("/d/a.K4e");
    Open("/d/A.k4e"); // the same name in another case: one entry
    Open("/d/b.K4e");
    ui.queueAnswer(platform::idYes);
    names = {"/d/sys.txt", "/d/sys.ksf"}; // another extension: asked again without a message
    EXPECT_TRUE(saving->saveSystem());
    EXPECT_EQ(Texts()[0], "Do you want to save all of these elements as a single system?");
    // Only the question about the system is shown; sys.txt leads straight to a second dialog.
    EXPECT_EQ(ui.calls().size(), 1u);
    TSystemFileContents contents;
    std::string reason;
    ASSERT_TRUE(readSystemFileImage(Bytes("/d/sys.ksf"), contents, reason)) << reason;
    EXPECT_EQ(contents.entryCount, 2);
    EXPECT_EQ(contents.entries, (std::vector<std::string>{"/d/a.K4e", "/d/b.K4e"}));
    // The image begins with its own file name as a length byte, 7, and the characters. The escape
    // ends there only because s is no hex digit; a name starting with a to f would be drawn into
    // it.
    EXPECT_EQ(Bytes("/d/sys.ksf").substr(0, 8), std::string("\x07sys.ksf"));
    EXPECT_EQ(recent.back(), "/d/sys.ksf");
}

// What is at a chosen name that is no file (a folder; a link, on a disk) is said, and another
// name is asked for.
TEST_F(SavingTest, ASystemIsNotSavedOverAFolderOfItsName) {
    Open("/d/a.K4e");
    Open("/d/b.K4e");
    ASSERT_TRUE(fs.createDirectory(platform::NativePath("/d/dir.ksf")));
    ui.queueAnswer(platform::idYes);
    names = {"/d/dir.ksf", "/d/sys.ksf"};
    EXPECT_TRUE(saving->saveSystem());
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(Texts()[1], "\"/d/dir.ksf\" is not a file.");
    EXPECT_TRUE(fs.isRegularFile(platform::NativePath("/d/sys.ksf")));
    // The folder is still there, and the system went to the second name.
    EXPECT_TRUE(fs.isDirectory(platform::NativePath("/d/dir.ksf")));
}

TEST_F(SavingTest, ASystemIsRewrittenOrAskedAboutAndNeverCut) {
    Open("/d/a.K4e");
    Open("/d/b.K4e");
    workspace.setSystemFile(platform::NativePath("/d/s.ksf"), false, false);
    EXPECT_TRUE(saving->saveSystem()); // unchanged: written without a question
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_TRUE(fs.exists(platform::NativePath("/d/s.ksf")));

    // From here on the system counts as modified, so each save asks first. Cancel returns false
    // and the flag stays set, which is why the saves below queue an answer too.
    workspace.setSystemModified(true);
    ui.queueAnswer(platform::idCancel);
    EXPECT_FALSE(saving->saveSystem());
    EXPECT_EQ(Texts().back(), " Save changes to system file ? ");

    // A name longer than an entry holds is refused, not cut.
    const std::string before = Bytes("/d/s.ksf");
    // The path has 3 + 130 + 4 = 137 characters. Cutting it would store the name of another file,
    // so the whole save is refused and the old system file stays as it was.
    gElements[1]->fileName = platform::NativePath("/d/" + std::string(130, 'n') + ".K4e");
    ui.clear();
    ui.queueAnswer(platform::idYes);
    EXPECT_FALSE(saving->saveSystem());
    EXPECT_NE(Texts().back().find("longer than a system file can hold"), std::string::npos);
    EXPECT_EQ(Bytes("/d/s.ksf"), before);

    // A system file that cannot be written: the message, no system afterwards.
    gElements[1]->fileName = platform::NativePath("/d/b.K4e");
    platform::FaultyFileSystem faulty(fs);
    platform::ScopedFileSystem useFaulty(faulty);
    // The rename is the last step of the write, so when it fails the earlier file still has its
    // old bytes. The workspace nevertheless forgets its system name.
    faulty.reset({.failRename = 1});
    ui.clear();
    ui.queueAnswer(platform::idYes);
    EXPECT_FALSE(saving->saveSystem());
    EXPECT_EQ(Texts().back(), "File Access Denied. Cannot save system file to this location !");
    EXPECT_TRUE(workspace.systemFileName().empty());
    EXPECT_EQ(Bytes("/d/s.ksf"), before);
}

TEST_F(SavingTest, SaveAsSystemFixesTheExtensionAndNamesTheSystem) {
    Open("/d/a.K4e");
    Open("/d/b.K4e");
    // Enabled by hand, as the elements were added directly to the list and the command is
    // triggered through the registry.
    workspace.enableSystemCommands(true);
    ui.queueAnswer(platform::idOk);
    names = {"/d/team.doc", "/d/team.ksf"};
    EXPECT_TRUE(workspace.commands().trigger(command::kSaveAsSystem));
    EXPECT_EQ(Texts()[0], "KORVA System files must be saved with a \".ksf\" file extension!");
    // The second dialog offers the rejected name with the right extension.
    EXPECT_EQ(requests[1].fileName, "/d/team.ksf");
    EXPECT_EQ(workspace.systemFileName(), "/d/team.ksf");
    EXPECT_FALSE(workspace.systemModified());
    EXPECT_TRUE(fs.exists(platform::NativePath("/d/team.ksf")));
    // Saving the system leaves both elements open.
    EXPECT_EQ(gElementCount, 2);
}
