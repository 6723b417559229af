/*
 * Drives the emergency halt with its real window but a replaced process exit, so that the exit
 * code can be checked without ending the test program. The halt runs the autosave, shows the
 * window modally and then calls the exit handler, which here throws back to the fixture. The
 * remaining tests check the window's texts, its F10 action and that the message fits.
 */
#include "shell/qt/EmergencyHaltWindow.h"

#include "shell/EmergencyHalt.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace korva;

namespace {

// Thrown in place of ending the process; carries the exit code out of the halt.
struct ProcessEnded {
    int32_t code;
};

class EmergencyHaltTest : public ::testing::Test {
protected:
    void SetUp() override {
        setEmergencyExitForTests([](int32_t code) { throw ProcessEnded{code}; });
    }
    void TearDown() override { setEmergencyExitForTests({}); }

    // Runs the halt; the window is closed from its own modal loop. Returns the exit code.
    int32_t halt(TfrmEmergencyHalt* window, const std::function<void()>& autosave) {
        if (window) {
            // Queued beforehand because performEmergencyHalt does not come back while the window
            // is open; the click ends its modal loop.
            QTimer::singleShot(0, window, [window, this] {
                windowShown = window->isVisible();
                window->Button1->click();
            });
        }
        try {
            performEmergencyHalt(window, autosave);
        } catch (const ProcessEnded& ended) {
            return ended.code;
        }
        // Reached only if the halt returned without calling the exit handler. The expected code is
        // not 0, so such a return fails the tests.
        return 0;
    }
    bool windowShown = false;
};

} // namespace

TEST_F(EmergencyHaltTest, WindowHasItsTextCaptionAndCloseKeys) {
    TfrmEmergencyHalt window;
    EXPECT_EQ(window.windowTitle(), "KORVA 4");
    // 540 by 336 at the least, larger where the font in use needs it.
    EXPECT_GE(window.width(), 540);
    EXPECT_GE(window.height(), 336);
    const QString text = window.Label1->text();
    EXPECT_TRUE(text.startsWith("\n\nError!  The file handle for the KORVA 4 executable has been "
                                "lost!\n\nEssentially, the drive"));
    EXPECT_TRUE(text.endsWith("as KORVA attempts to crash gracefully."));
    EXPECT_TRUE(window.Label1->font().bold());
    EXPECT_EQ(window.Button1->text(), "Close");
    EXPECT_EQ(window.Panel2->height(), 55);

    EXPECT_TRUE(window.actions().contains(window.Action1));
    EXPECT_EQ(window.Action1->shortcut(), QKeySequence(Qt::Key_F10));
    window.show();
    window.Action1->trigger();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(EmergencyHaltTest, EveryLineOfTheMessageIsShownWhole) {
    TfrmEmergencyHalt window;
    window.show();
    QLabel* label = window.Label1;
    const QRect room = label->contentsRect();
    const QFontMetrics metrics = label->fontMetrics();
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), room.width()) << line.toStdString();
    // Together with the width check this rules out clipping: no line needs wrapping, and all lines
    // stacked fit the label's height.
    EXPECT_LE(lines.size() * metrics.lineSpacing(), room.height());
    EXPECT_LE(label->geometry().bottom(), window.Panel2->y());
}

TEST_F(EmergencyHaltTest, SavesTheWorkFirstThenShowsTheWindowAndEndsWithAnErrorCode) {
    TfrmEmergencyHalt window;
    bool autosaved = false;
    // Starts as true, so the false expected below can only come from the autosave callback having
    // run while the window was hidden.
    bool windowUpDuringAutosave = true;
    const int32_t code = halt(&window, [&] {
        autosaved = true;
        windowUpDuringAutosave = window.isVisible();
    });
    EXPECT_TRUE(autosaved);
    EXPECT_FALSE(windowUpDuringAutosave);
    EXPECT_TRUE(windowShown);
    EXPECT_EQ(code, kEmergencyHaltExitCode);
    EXPECT_NE(code, 0);
}

TEST_F(EmergencyHaltTest, AFailingAutosaveDoesNotStopTheHalt) {
    TfrmEmergencyHalt window;
    // The exception must be caught inside the halt: the fixture catches only ProcessEnded, so a
    // runtime_error that got out would fail the test.
    const int32_t code = halt(&window, [] { throw std::runtime_error("disk full"); });
    EXPECT_TRUE(windowShown);
    EXPECT_EQ(code, kEmergencyHaltExitCode);
    EXPECT_EQ(halt(nullptr, {}), kEmergencyHaltExitCode); // no window, nothing to save
}
