// The extract and merge commands of the main window and the merge of dropped extract files.
#include "sync/qt/SyncCommands.h"

#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

#include "controls/OptWarning.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementFile.h"
#include "model/ModelState.h"
#include "model/OverdueCheck.h"
#include "platform/UiServices.h"
#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "shell/DisplayData.h"
#include "shell/GridControl.h"
#include "shell/Workspace.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"
#include "sync/qt/AutoExtractDialog.h"
#include "sync/qt/MergeDialog.h"

using namespace korva;

namespace {

// Each call makes its own scratch folder and returns the path of the file in it. The stream is a
// temporary that closes at the end of its statement, so the file is complete before the path is
// returned. An empty image is recorded as a failure but does not stop the helper.
std::string writeElement(uint8_t fileType, int32_t persons, const std::string& name) {
    TElementShape shape = demoElementShape();
    shape.classified = false;
    shape.transactions = false;
    shape.fileType = fileType;
    shape.persons = persons;
    const std::string image = fixtureElementImage(shape);
    EXPECT_FALSE(image.empty());
    const std::string path = testenv::makeScratchFolder() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(image.data(), static_cast<std::streamsize>(image.size()));
    return path;
}

using DropService = bool(const std::vector<platform::NativePath>&);

class OfflineCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        templatePrompt = platform::idNoToAll;
        answerPrompt = platform::idNoToAll;
        previousUi_ = platform::setUi(&ui_);
        previousBox_ = setOptionalWarningUi(&box_);
        // Built after the scripted handlers are in place, so that messages raised during
        // construction reach them too.
        window_ = std::make_unique<Tmain>(std::vector<std::string>{});
        ws().setGrid(&grid_);
        ws().initDisplayState();
        registerSync(ws());
    }
    void TearDown() override {
        // Needs the workspace, so it comes before window_ is released.
        unregisterSync(ws());
        // The hooks are globals, and their lambdas capture locals of a test body that has ended by
        // now; clearing them keeps a later test from calling into those.
        gMergeDialogHook = {};
        gAutoExtractDialogHook = {};
        // Released by hand while grid_ still exists: grid_ is declared after window_ and would
        // otherwise be destroyed first, although the workspace was given its address.
        window_.reset();
        platform::setUi(previousUi_);
        setOptionalWarningUi(previousBox_);
    }

    MainWorkspace& ws() { return window_->workspace(); }
    void Open(const std::string& path) {
        ws().openFiles({platform::NativePath(path)});
        // Exactly one element may be open afterwards, so a test that opens a second file calls
        // closeAll() first.
        ASSERT_EQ(gElementCount, 1);
    }

    platform::ScriptedUi ui_;
    platform::UiServices* previousUi_ = nullptr;
    ScriptedOptionalWarningUi box_;
    OptionalWarningUi* previousBox_ = nullptr;
    std::unique_ptr<Tmain> window_;
    TPlainGridControl grid_{gDisplayData};
};

TEST_F(OfflineCommandsTest, CommandsHaveTheirCaptionsAndWaitForAMasterFile) {
    const CommandRegistry& commands = ws().commands();
    ASSERT_NE(commands.find(command::kCreateExtracts), nullptr);
    EXPECT_EQ(commands.find(command::kCreateExtracts)->caption, "&Create Extract-files");
    EXPECT_EQ(commands.find(command::kMergeExtracts)->caption, "&Merge Extract-files");
    EXPECT_FALSE(commands.isAvailable(command::kCreateExtracts));

    Open(writeElement(kFileTypeMaster, 5, "plant.K4m"));
    EXPECT_TRUE(commands.isAvailable(command::kCreateExtracts));
    EXPECT_TRUE(commands.isAvailable(command::kMergeExtracts));
    int shown = 0;
    gAutoExtractDialogHook = [&](TfrmAutoExtract&) {
        ++shown;
        return int(QDialog::Rejected);
    };
    // True although the dialog was rejected: the result does not tell whether extracts were made.
    EXPECT_TRUE(commands.trigger(command::kCreateExtracts));
    EXPECT_EQ(shown, 1);
}

TEST_F(OfflineCommandsTest, TheMainTimerIsStoppedWhileExtractsAreMadeAndComesBackAfter) {
    Open(writeElement(kFileTypeMaster, 5, "plant.K4m"));
    window_->mainTimer()->start(5000);
    // Starts as true so that the test also fails if the hook is never called.
    bool activeInside = true;
    gAutoExtractDialogHook = [&](TfrmAutoExtract&) {
        activeInside = window_->mainTimer()->isActive();
        return int(QDialog::Rejected);
    };
    ws().commands().trigger(command::kCreateExtracts);
    EXPECT_FALSE(activeInside);
    // The command has to bring back the earlier state, not simply start the timer: running before
    // gives running after, and below, stopped before gives stopped after.
    EXPECT_TRUE(window_->mainTimer()->isActive());

    // A tick in progress has the timer off: it stays for the tick to turn on again.
    window_->mainTimer()->stop();
    ws().commands().trigger(command::kCreateExtracts);
    EXPECT_FALSE(window_->mainTimer()->isActive());
}

TEST_F(OfflineCommandsTest, AMasterWithoutPersonnelGetsNoExtracts) {
    Open(writeElement(kFileTypeMaster, 0, "empty.K4m"));
    gAutoExtractDialogHook = [](TfrmAutoExtract&) {
        // Reaching the dialog at all is the failure; the rejection returned next still lets the
        // command finish.
        ADD_FAILURE() << "dialog shown";
        return int(QDialog::Rejected);
    };
    ws().commands().trigger(command::kCreateExtracts);
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_EQ(ui_.calls()[0].kind, platform::MessageKind::Error);
    EXPECT_NE(ui_.calls()[0].text.find("does not have any personnel"), std::string::npos);
}

TEST_F(OfflineCommandsTest, DroppedExtractsMergeOnlyIntoAMaster) {
    const auto drop = ws().services().find<DropService>(service::kDropExtractsForMerge);
    ASSERT_TRUE(drop);
    Open(writeElement(kFileTypeElement, 5, "plain.K4e"));
    // The open file is a plain element, so the drop returns false and leaves exactly one message.
    EXPECT_FALSE(drop({platform::NativePath("/x/a.k4x")}));
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_EQ(ui_.calls()[0].text,
              "Extract files can only be dropped on to KORVA Master files (*.k4m)!");

    ws().closeAll();
    Open(writeElement(kFileTypeMaster, 5, "plant.K4m"));
    std::vector<std::string> listed;
    gMergeDialogHook = [&](TfrmMerge& dialog) {
        // Copied inside the hook, where the dialog is certain to exist, and compared after the
        // drop has returned.
        listed = dialog.fileList()->files();
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(drop({platform::NativePath("/x/a.k4x"), platform::NativePath("/x/b.k4x")}));
    // Vectors compare item by item, so the dialog must list both files in the order they were
    // dropped.
    EXPECT_EQ(listed, (std::vector<std::string>{"/x/a.k4x", "/x/b.k4x"}));
}

} // namespace
