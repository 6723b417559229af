// The main window's file plumbing: the Save dialog, the recent-file items, the key that types
// Escape with Ctrl, and closing the window with a modified element.
#include "shell/qt/FileCommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "fixtures/SampleElementBuilder.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "platform/UiServices.h"
#include "registry/ServiceKeys.h"
#include "shell/AutoSave.h"
#include "shell/Closing.h"
#include "shell/Workspace.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"

using namespace korva;

// The dialog blocks the test while it is open, so its answers are arranged beforehand and what it
// shows is copied into strings that outlive it.
TEST(FileCommandsDialog, TheSaveDialogShowsTheRequestAndReturnsTheChosenName) {
    const std::string folder = testenv::makeScratchFolder();
    SaveNameRequest request;
    request.title = "Save Element [Plan] As...";
    request.filter = "Korva 4.0 Element File (*.K4e)|*.K4e";
    request.defaultExtension = "k4e";
    request.fileName = platform::NativePath(folder + "/plan.k4e");
    QString title;
    QString filter;
    QString suffix;
    // The zero timer fires once an event loop runs, which first happens inside chooseSaveFileName,
    // when the dialog is already the active modal widget. Set up after that call, it would come
    // too late.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        filter = dialog->selectedNameFilter();
        suffix = dialog->defaultSuffix();
        if (const char* shots = std::getenv("KORVA_SCREENSHOT_DIR"))
            dialog->grab().save(QString::fromLocal8Bit(shots) + "/save-dialog.png");
        // This is the object name Qt gives the name field in its own widget dialog. A native
        // platform dialog has no such child, so the assertion below also shows that Qt's dialog is
        // in use.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("named"));
        // QFileDialog narrows accept() to protected, while QDialog has it public. The cast gets
        // past that, and the virtual call still runs QFileDialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    const platform::NativePath chosen = chooseSaveFileName(nullptr, request);
    EXPECT_EQ(title, "Save Element [Plan] As...");
    // The request joins description and pattern with "|"; the dialog must show the description
    // part alone.
    EXPECT_EQ(filter, "Korva 4.0 Element File (*.K4e)");
    EXPECT_EQ(suffix, "k4e");
    // "named" was typed without folder or extension: the folder comes from the request's file
    // name, the ".k4e" from the default suffix.
    EXPECT_EQ(chosen, folder + "/named.k4e");
}

TEST(FileCommandsKeys, EscapeTypedWithCtrlIsNotEscape) {
    // This event and ctrlEscape have the same key and modifiers. They differ in the native codes
    // and the text, so key and modifiers alone can't decide the case.
    const QKeyEvent bracket(QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier, 34, 0x5b, 0,
                            QStringLiteral("\x1b"));
    const QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 9, 0xff1b, 0);
    const QKeyEvent ctrlEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier, 9, 0xff1b, 0);
    EXPECT_TRUE(isEscapeTypedWithCtrl(bracket));
    EXPECT_FALSE(isEscapeTypedWithCtrl(escape));
    EXPECT_FALSE(isEscapeTypedWithCtrl(ctrlEscape));
}

class FileCommandsWindow : public ::testing::Test {
protected:
    void SetUp() override { platform::setUi(&ui); }
    // The model is reset while the scripted UI is still installed; the pointer to it is cleared
    // before the fixture, which owns it, goes away.
    void TearDown() override {
        resetModelState();
        platform::setUi(nullptr);
    }
    platform::ScriptedUi ui;
};

TEST_F(FileCommandsWindow, TheWindowCarriesTheCommandsAndTheRecentFileItems) {
    Tmain window({}); // reads MRU1 .. MRU5 from the settings
    // Set after the window is built, because the constructor fills MRU from the settings and would
    // overwrite these values.
    MRU = {"", "", "/d/old.K4e", "/d/R&D.K4e", "/d/new%20plan.K4e"};
    ASSERT_NE(window.fileCommands(), nullptr);
    const CommandRegistry& commands = window.workspace().commands();
    for (const auto id : {command::kSaveElementAs, command::kCopyElementAs, command::kSaveAsSystem,
                          command::kCloseElement})
        EXPECT_NE(commands.find(id), nullptr) << id;
    EXPECT_TRUE(window.workspace().services().has(service::kTimerTick));

    window.fileCommands()->updateRecentFileItems();
    auto* first = window.findChild<QAction*>(QStringLiteral("MRU1MNU"));
    auto* second = window.findChild<QAction*>(QStringLiteral("MRU2MNU"));
    auto* third = window.findChild<QAction*>(QStringLiteral("MRU3MNU"));
    auto* fourth = window.findChild<QAction*>(QStringLiteral("MRU4MNU"));
    ASSERT_TRUE(first && second && third && fourth);
    // Items run from the last slot back to the first and skip blanks: slot 4 becomes item 1, slot
    // 3 item 2, slot 2 item 3. The action's data keeps the slot number, here 4, and "%20" is shown
    // as a space.
    EXPECT_EQ(first->text(), "&1 /d/new plan.K4e");
    EXPECT_EQ(first->data().toInt(), 4);
    EXPECT_EQ(third->text(), "&3 /d/old.K4e");
    // Qt takes a single "&" in a menu text as a mnemonic mark, so one in a path has to be doubled.
    EXPECT_EQ(second->text(), "&2 /d/R&&D.K4e");
    EXPECT_FALSE(fourth->isVisible());
    MRU = {};
}

TEST_F(FileCommandsWindow, ClosingWithAModifiedElementAsksAndCancelKeepsTheWindow) {
    Tmain window({});
    window.SaveSettings = false;
    std::unique_ptr<TElement> element = sample::Make();
    RebuildObjectRefs(*element);
    element->modified = 1;
    element->tempFileName = platform::NativePath();
    appendOpenElement(element);

    ui.queueAnswer(platform::idCancel);
    // A close event starts out accepted, so finding it refused proves the window turned it down.
    // It is sent directly because the flag can then be read as soon as sendEvent returns.
    QCloseEvent refused;
    QApplication::sendEvent(&window, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(gElementCount, 1);

    // The element is still open and modified, so the same question comes again; No closes it and
    // lets the window go. A fresh event is needed, as the first one carries the refusal.
    ui.queueAnswer(platform::idNo);
    QCloseEvent accepted;
    QApplication::sendEvent(&window, &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    EXPECT_EQ(gElementCount, 0);
}
