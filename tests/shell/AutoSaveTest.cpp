// The main timer's tick, autosave copies and their restore at the next start, on the real file
// system in the test's private temporary folder. A run that was killed is simulated by autosave
// files left behind with no process holding them.
#include "shell/AutoSave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "fixtures/SampleElementBuilder.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "model/UteqFiles.h"
#include "platform/FileSystem.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "registry/ServiceKeys.h"
#include "shell/EmergencyHalt.h"
#include "shell/OpenDispatch.h"
#include "shell/Workspace.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace korva;

namespace {

platform::FileSystem& Fs() {
    return platform::fileSystem();
}

class AutoSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        folder = AutoSave::folder();
        for (const auto& entry : Fs().listDirectory(platform::NativePath(folder)))
            Fs().remove(platform::NativePath(folder + entry.name));
        MainTimerHooks hooks;
        hooks.setEnabled = [this](bool enabled) { timerEnabled = enabled; };
        hooks.setInterval = [this](int32_t ms) { interval = ms; };
        hooks.cachedServerFiles = [this] {
            std::vector<platform::NativePath> paths;
            for (const std::string& name : cached) paths.emplace_back(name);
            return paths;
        };
        hooks.exitProgram = [this] { ++exits; };
        hooks.programFileLost = [this] { return lost; };
        autoSave = registerAutoSave(workspace, std::move(hooks));
    }
    void TearDown() override {
        unregisterAutoSave(workspace);
        resetModelState();
        platform::setUi(nullptr);
    }

    TElement& Open(uint8_t modified, uint8_t openMode = kOpenModeWritable) {
        std::unique_ptr<TElement> element = sample::Make();
        RebuildObjectRefs(*element);
        element->modified = modified;
        element->tempFileName = platform::NativePath();
        element->openMode = openMode;
        element->notesViewed = 1;
        return *appendOpenElement(element);
    }
    // A whole element file left by an earlier run.
    std::string leaveAutoSaveFile(const std::string& name) {
        std::unique_ptr<TElement> element = sample::Make();
        RebuildObjectRefs(*element);
        element->notesViewed = 1;
        const std::string path = folder + name;
        EXPECT_TRUE(SaveElementCopy(*element, platform::NativePath(path)));
        return path;
    }
    bool Exists(const std::string& path) { return Fs().exists(platform::NativePath(path)); }

    platform::ScriptedUi ui;
    MainWorkspace workspace;
    std::shared_ptr<AutoSave> autoSave;
    std::string folder;
    bool timerEnabled = false;
    int32_t interval = 0;
    std::vector<std::string> cached;
    int exits = 0;
    bool lost = false;
};

} // namespace

TEST_F(AutoSaveTest, ModifiedElementsGetTheNextFreeNumberOwnerOnlyWithABackupOfTheLastCopy) {
    leaveAutoSaveFile("KORVA_AutoSave_001.KSV4");
    TElement& modified = Open(1);
    TElement& unchanged = Open(0);
    TElement& server = Open(1, kOpenModeServer);

    autoSave->performAutoSave();
    const std::string path = folder + "KORVA_AutoSave_002.KSV4";
    EXPECT_EQ(modified.tempFileName.bytes(), path);
    EXPECT_TRUE(unchanged.tempFileName.empty());
    EXPECT_TRUE(server.tempFileName.empty());
    const platform::FileInfo info = Fs().info(modified.tempFileName);
    EXPECT_GT(info.size, 0u);
    EXPECT_EQ(info.mode & 0777, 0600u);
    EXPECT_FALSE(Exists(folder + "KORVA_AutoSave_002.~KSV4")); // no empty backup
    EXPECT_EQ(modified.modified, 1);

    autoSave->performAutoSave();
    EXPECT_EQ(modified.tempFileName.bytes(), path);
    EXPECT_TRUE(Exists(folder + "KORVA_AutoSave_002.~KSV4"));
    EXPECT_EQ(Fs().info(modified.tempFileName).mode & 0777, 0600u);

    // This run holds its copies: a second copy of the program would not offer them.
    EXPECT_TRUE(Fs().lockedByAnother(modified.tempFileName));
    EXPECT_EQ(autoSavedFilesToRestore(folder),
              std::vector<platform::NativePath>{
                  platform::NativePath(folder + "KORVA_AutoSave_001.KSV4")});
}

// A full disk: no empty copy is left behind, the status line says why, and the next pass that
// can write clears it. An empty file a killed run reserved is never offered.
TEST_F(AutoSaveTest, ACopyThatCannotBeWrittenLeavesNoFileAndIsShownInTheStatusLine) {
    TElement& element = Open(1);
    platform::FaultyFileSystem full(Fs());
    {
        platform::ScopedFileSystem installed(full);
        full.reset({.diskFullAfter = 0});
        autoSave->performAutoSave();
    }
    EXPECT_TRUE(element.tempFileName.empty());
    EXPECT_TRUE(Fs().listDirectory(platform::NativePath(folder)).empty());
    EXPECT_NE(workspace.statusNote().find("No space left on device"), std::string::npos)
        << workspace.statusNote();
    EXPECT_TRUE(ui.calls().empty()); // the line, not a box at every pass

    autoSave->performAutoSave();
    EXPECT_FALSE(element.tempFileName.empty());
    EXPECT_TRUE(workspace.statusNote().empty());

    std::unique_ptr<platform::File> reserved;
    const std::string empty = folder + "KORVA_AutoSave_009.KSV4";
    ASSERT_TRUE(Fs().createFile(platform::NativePath(empty), reserved));
    reserved.reset();
    EXPECT_TRUE(autoSavedFilesToRestore(folder).empty());
    EXPECT_FALSE(Exists(empty));
}

TEST_F(AutoSaveTest, RestoreYesOpensTheCopiesAsUnsavedElementsAndDeletesThem) {
    const std::string first = leaveAutoSaveFile("KORVA_AutoSave_001.KSV4");
    const std::string second = leaveAutoSaveFile("KORVA_AutoSave_002.KSV4");
    const std::string broken = folder + "KORVA_AutoSave_003.KSV4";
    {
        std::unique_ptr<platform::File> file;
        ASSERT_TRUE(Fs().createFile(platform::NativePath(broken), file));
        file->writeAt(0, "not an element", 14);
    }
    ui.queueAnswer(platform::idYes);
    autoSave->restoreAutoSavedFiles();
    EXPECT_EQ(ui.calls().front().text, "Auto-saved data from a previous\rsession has been "
                                       "found!\r\rDo you want to restore this data?");
    ASSERT_EQ(gElementCount, 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(gElements[i]->openMode, kOpenModeReadOnly);
        EXPECT_EQ(gElements[i]->modified, 1);
        EXPECT_TRUE(gElements[i]->fileName.empty());
        EXPECT_FALSE(gElements[i]->dataFile.IsOpen());
    }
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
    EXPECT_TRUE(Exists(broken)); // kept for a later try
}

TEST_F(AutoSaveTest, RestoreNoDeletesCancelKeepsAndHeldOrForeignFilesAreNotOffered) {
    const std::string left = leaveAutoSaveFile("KORVA_AutoSave_001.KSV4");
    const std::string held = leaveAutoSaveFile("KORVA_AutoSave_002.KSV4");
    std::unique_ptr<platform::File> holder;
    ASSERT_TRUE(Fs().open(platform::NativePath(held), platform::OpenMode::WritableLocked, holder));
    ASSERT_EQ(::symlink(left.c_str(), (folder + "KORVA_AutoSave_003.KSV4").c_str()), 0);

    EXPECT_EQ(autoSavedFilesToRestore(folder),
              std::vector<platform::NativePath>{platform::NativePath(left)});
    ui.queueAnswer(platform::idCancel);
    autoSave->restoreAutoSavedFiles();
    EXPECT_TRUE(Exists(left));
    EXPECT_EQ(gElementCount, 0);

    ui.queueAnswer(platform::idNo);
    autoSave->restoreAutoSavedFiles();
    EXPECT_FALSE(Exists(left));
    EXPECT_TRUE(Exists(held));
    EXPECT_EQ(gElementCount, 0);

    ui.clear();
    holder.reset();
    Fs().remove(platform::NativePath(folder + "KORVA_AutoSave_003.KSV4"));
    Fs().remove(platform::NativePath(held));
    autoSave->restoreAutoSavedFiles(); // nothing found: no question
    EXPECT_TRUE(ui.calls().empty());
}

// An autosave copy goes with the backup its later passes left beside it: at a normal close,
// after No to the restore question and once a copy is restored. Nothing of the element is left
// in the folder.
TEST_F(AutoSaveTest, ACopyThatIsNoLongerWantedGoesWithItsBackup) {
    const auto leaveWithBackup = [&](const std::string& name) {
        const std::string path = leaveAutoSaveFile(name + ".KSV4");
        leaveAutoSaveFile(name + ".KSV4"); // the first copy becomes the backup
        EXPECT_TRUE(Exists(folder + name + ".~KSV4"));
        return path;
    };
    // Closed normally.
    TElement& element = Open(1);
    autoSave->performAutoSave();
    autoSave->performAutoSave();
    ASSERT_TRUE(Exists(folder + "KORVA_AutoSave_001.~KSV4"));
    std::unique_ptr<TElement> closing = std::move(gElements[0]);
    EXPECT_EQ(&*closing, &element);
    CloseElement(closing);
    resetModelState();
    autoSave->performAutoSave(); // lets go of the copy it held
    EXPECT_TRUE(Fs().listDirectory(platform::NativePath(folder)).empty());

    // No to the question.
    leaveWithBackup("KORVA_AutoSave_004");
    ui.queueAnswer(platform::idNo);
    autoSave->restoreAutoSavedFiles();
    EXPECT_TRUE(Fs().listDirectory(platform::NativePath(folder)).empty());

    // Restored.
    leaveWithBackup("KORVA_AutoSave_005");
    ui.queueAnswer(platform::idYes);
    autoSave->restoreAutoSavedFiles();
    EXPECT_EQ(gElementCount, 1);
    EXPECT_TRUE(Fs().listDirectory(platform::NativePath(folder)).empty());

    // A link at a backup's name is not followed or removed.
    const std::string kept = folder + "../kept-by-someone";
    std::ofstream(kept) << "x";
    leaveAutoSaveFile("KORVA_AutoSave_006.KSV4");
    ASSERT_EQ(::symlink(kept.c_str(), (folder + "KORVA_AutoSave_006.~KSV4").c_str()), 0);
    ui.queueAnswer(platform::idNo);
    autoSave->restoreAutoSavedFiles();
    EXPECT_TRUE(Exists(kept));
    EXPECT_EQ(Fs().info(platform::NativePath(folder + "KORVA_AutoSave_006.~KSV4"), false).kind,
              platform::FileKind::SymbolicLink);
}

TEST_F(AutoSaveTest, TheTickRunsFirstNormalAndStopSteps) {
    cached = {"/nowhere/missing.K4e"};
    int opened = 0;
    workspace.services().provide(service::kOpenFiles,
                                 [&](const std::vector<platform::NativePath>&) { ++opened; });
    const int32_t interval0 = autoSaveInterval;
    autoSaveInterval = 3600;
    TElement& element = Open(1);

    autoSave->tick();
    EXPECT_EQ(autoSave->tag(), kTimerTagNormal);
    EXPECT_EQ(interval, kTickIntervalMs);
    EXPECT_EQ(opened, 0); // no such file
    EXPECT_TRUE(timerEnabled);
    EXPECT_TRUE(element.tempFileName.empty()); // the interval has not passed

    autoSaveInterval = -1;
    autoSave->tick();
    EXPECT_FALSE(element.tempFileName.empty());

    lost = true;
    EXPECT_THROW(autoSave->tick(), LostProgramFileError);
    EXPECT_FALSE(timerEnabled);

    autoSave->setTag(kTimerTagStop);
    autoSave->tick();
    EXPECT_EQ(exits, 1);
    autoSaveInterval = interval0;
}

TEST_F(AutoSaveTest, CachedServerFilesOfTheCommandLineOpenWhateverWindowTheProgramPutUp) {
    // A name of a type the dispatcher refuses with its own message shows whether the choice
    // got past the main-display rule.
    const std::string name = folder + "cached.K4s";
    ASSERT_TRUE(Fs().writeFile(platform::NativePath(name), "x"));
    cached = {name};
    workspace.setFirstShowOver(true);
    workspace.setOtherWindowActive([] { return true; }); // the tips window, shown at start
    autoSave->tick();
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, refusedTypeMessage(name));

    // A file opened later by the user still has to come from the main display.
    ui.clear();
    workspace.services().find(service::kOpenFiles)({platform::NativePath(name)});
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kOnlyFromMainDisplayMessage);
    Fs().remove(platform::NativePath(name));
}

TEST(AutoSaveNames, OnlyTheAutosavePatternCounts) {
    EXPECT_TRUE(isAutoSaveFileName("KORVA_AutoSave_001.KSV4"));
    EXPECT_TRUE(isAutoSaveFileName("korva_autosave_1234.ksv4"));
    EXPECT_FALSE(isAutoSaveFileName("KORVA_AutoSave_001.~KSV4"));
    EXPECT_FALSE(isAutoSaveFileName("KORVA_AutoSave_001.K4e"));
}

TEST(AutoSaveFolder, OwnPrivateFolderInTheStateFolderWhateverHoldsTheTemporaryName) {
    const std::string state = std::getenv("XDG_STATE_HOME");
    const std::string expected = state + "/korva4/autosave/";
    // Another local user may have taken the usual private name under the temporary folder
    // first (here: a file of that name); the autosave folder does not depend on it.
    const std::string tmp = std::getenv("TMPDIR");
    const std::string shared = testenv::makeScratchFolder();
    ::setenv("TMPDIR", shared.c_str(), 1);
    const std::string squatted = shared + "/korva4-" + std::to_string(::getuid());
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(squatted), "taken"));
    EXPECT_EQ(AutoSave::folder(), expected);
    EXPECT_EQ(AutoSave::folder(), expected); // the same at every start
    ::setenv("TMPDIR", tmp.c_str(), 1);

    struct stat st {};
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    ::chmod(expected.c_str(), 0755); // loosened since: tightened again before use
    EXPECT_EQ(AutoSave::folder(), expected);
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
