/*
 * Checks the dialog that shows an exception with its address and source line, and the guard that
 * brings escaped exceptions to it or to an installed handler. The fixture writes a small link map
 * into a scratch folder, and InitExceptionDialog has to run before exceptionDialog() is used.
 * deliverGuarded returns the result of the callable, or false after a throw has been handed on.
 * The dialog, the handler and the program folder are global, so TearDown resets all three.
 */
#include "controls/qt/ExceptionDialog.h"
#include "controls/qt/ApplicationExceptions.h"

#include "platform/Paths.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <stdexcept>

using namespace korva;

namespace {

const char* const kMap = R"(
  Address         Publics by Value

 0001:00000100       Tmain::FormShow()
 0001:00000200       Tmain::Refresh()
 0002:00000000       gData

Line numbers for main(/src/shell/qt/Main.cpp) segment .text

   120 0001:00000100    121 0001:00000110    300 0001:00000200

Bound resource files
)";

class ExceptionDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testenv::makeScratchFolder();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test reads it.
        std::ofstream(folder + "/korva4.map") << kMap;
        platform::setProgramFolderForTests(folder);
    }
    void TearDown() override {
        releaseExceptionDialog();
        installApplicationExceptionHandler({});
        platform::setProgramFolderForTests("");
    }
    std::string folder;
};

} // namespace

TEST_F(ExceptionDialogTest, ShowsMessageAddressAndSourceLineFromTheMap) {
    InitExceptionDialog("KORVA4.MAP"); // found whatever the letter case
    TfrmDisplayException* dialog = exceptionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->linkMap().publicCount(), 2u);

    dialog->setErrorAtOffset("Access violation", 0x114);
    EXPECT_EQ(dialog->lblError->text(),
              "ERROR: Access violation\n\nError address: $00000114\n\n"
              "Occurred at line 121 in \"Main.cpp\"\n(Tmain::FormShow())");
    EXPECT_GE(dialog->width(), 300);
    EXPECT_GE(dialog->width(), dialog->lblError->sizeHint().width() + 84);

    // Outside the program's code nothing is looked up.
    dialog->setErrorAtOffset("Elsewhere", 0x114, false);
    // ErrorText() separates lines with single carriage returns, whereas the label shows line feeds
    // and the clipboard gets both.
    EXPECT_EQ(dialog->ErrorText(), "ERROR: Elsewhere\r\rError address: $00000114\r\r"
                                   "Occurred at line ? in (unknown)\r((unknown))");
}

TEST_F(ExceptionDialogTest, WithoutAMapOnlyTheAddressIsKnown) {
    InitExceptionDialog("absent.map");
    // The fixture's map does know 0x200, so the unknown names come from the map file that was not
    // found.
    exceptionDialog()->setErrorAtOffset("Oops", 0x200);
    EXPECT_EQ(exceptionDialog()->ErrorText(), "ERROR: Oops\r\rError address: $00000200\r\r"
                                              "Occurred at line ? in (unknown)\r((unknown))");
}

TEST_F(ExceptionDialogTest, CopyGivesCarriageReturnLineFeedLineEnds) {
    InitExceptionDialog("korva4.map");
    TfrmDisplayException* dialog = exceptionDialog();
    dialog->setErrorAtOffset("Oops", 0x200);
    dialog->btnCopyToClpbrd->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "ERROR: Oops\r\n\r\nError address: $00000200\r\n\r\n"
              "Occurred at line 300 in \"Main.cpp\"\r\n(Tmain::Refresh())");
    EXPECT_EQ(dialog->btnCopyToClpbrd->toolTip(), "Copy error message to clipboard");
}

TEST_F(ExceptionDialogTest, F10ClosesLikeOk) {
    InitExceptionDialog("korva4.map");
    TfrmDisplayException* dialog = exceptionDialog();
    EXPECT_TRUE(dialog->actions().contains(dialog->actOk));
    EXPECT_EQ(dialog->actOk->shortcut(), QKeySequence(Qt::Key_F10));
    dialog->show();
    dialog->actOk->trigger();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ExceptionDialogTest, AnEscapedExceptionReachesTheDialog) {
    InitExceptionDialog("korva4.map");
    std::string shown;
    // The dialog runs modally; close it from inside its own event loop.
    QTimer::singleShot(0, [&shown] {
        shown = exceptionDialog()->ErrorText();
        exceptionDialog()->accept();
    });
    const bool delivered =
        deliverGuarded([]() -> bool { throw std::runtime_error("List index out of bounds (5)"); });
    EXPECT_FALSE(delivered);
    // rfind from position 0 can match only at the start, which makes this a prefix check. The
    // address digits after it are left open because they differ between builds.
    EXPECT_EQ(shown.rfind("ERROR: List index out of bounds (5)\r\rError address: $", 0), 0u)
        << shown;
}

TEST_F(ExceptionDialogTest, AnInstalledHandlerGetsMessageAndAddressAndCannotCascade) {
    std::vector<TCaughtException> seen;
    installApplicationExceptionHandler([&seen](const TCaughtException& error) {
        seen.push_back(error);
        // A second failure while this one is handled goes to standard error only.
        deliverGuarded([]() -> bool { throw std::logic_error("second"); });
    });
    // Without a throw the callable's own result comes back and the handler is not called.
    EXPECT_TRUE(deliverGuarded([] { return true; }));
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw std::runtime_error("first"); }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, "first");
    EXPECT_NE(seen[0].address, 0u);
}

// Memory that runs out reaches the handler marked as such, also when it runs out while another
// error is handled (the handler's out-of-memory path must run whatever else failed).
TEST_F(ExceptionDialogTest, RunningOutOfMemoryReachesTheHandlerEvenWhileAnotherErrorIsHandled) {
    std::vector<TCaughtException> seen;
    installApplicationExceptionHandler([&seen](const TCaughtException& error) {
        seen.push_back(error);
        // Throws only for an ordinary error. The nested run of the handler has outOfMemory set, so
        // the nesting stops after one level.
        if (!error.outOfMemory) deliverGuarded([]() -> bool { throw std::bad_alloc(); });
    });
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw std::bad_alloc(); }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].outOfMemory);
    seen.clear();
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw std::runtime_error("first"); }));
    // The second entry is the bad_alloc thrown while the first error was being handled; the
    // logic_error in the test above is held back at the same point.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].outOfMemory);
    EXPECT_TRUE(seen[1].outOfMemory);
}
