// Files handed over by a later start open one after another under the "Opening Files" window;
// the question an opening asks (the element's important notes) is answered at the keyboard
// before that window shows and while it is up, and the files all open.
#include "shell/qt/OpenProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "fixtures/ElementFixtures.h"
#include "model/ModelState.h"
#include "model/OverdueCheck.h"
#include "platform/UiServices.h"
#include "platform/qt/QtUiServices.h"
#include "registry/ServiceKeys.h"
#include "shell/Workspace.h"
#include "shell/qt/GridPanels.h"
#include "shell/qt/MainGrid.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

// A user who reads each box for a while and then presses a key, which goes to the window the
// display gives the keyboard. A box the key did not close is closed after a few seconds, so
// that a box that cannot be answered fails the test instead of hanging it.
class KeyboardUser {
public:
    KeyboardUser(Qt::Key key, int waitMs) : key_(key), waitMs_(waitMs) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(20);
    }
    std::vector<std::string> answered;
    int unanswered = 0;

private:
    void look() {
        QMessageBox* box = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QMessageBox*>(window); shown && shown->isVisible())
                box = shown;
        }
        // The box pressed has gone: the key answered it.
        if (pressed_ && (seen_.isNull() || !seen_->isVisible())) {
            answered.push_back(text_);
            pressed_ = false;
            seen_ = nullptr;
        }
        if (box == nullptr) return;
        if (box != seen_.data()) {
            seen_ = box;
            clock_.start();
            pressed_ = false;
        }
        if (!pressed_ && clock_.elapsed() >= waitMs_) {
            pressed_ = true;
            text_ = box->text().toStdString();
            if (QWindow* focus = QGuiApplication::focusWindow()) QTest::keyClick(focus, key_);
        } else if (pressed_ && clock_.elapsed() >= waitMs_ + 3000) {
            ++unanswered;
            pressed_ = false;
            box->done(QMessageBox::No);
        }
    }
    Qt::Key key_;
    int waitMs_;
    QTimer timer_;
    // Boxes come and go at the same address: a guarded pointer tells a new one from the last.
    QPointer<QMessageBox> seen_;
    QElapsedTimer clock_;
    bool pressed_ = false;
    std::string text_;
};

} // namespace

TEST(OpenProgressBoxes, AQuestionWhileHandedOverFilesOpenIsAnsweredAtTheKeyboard) {
    const std::string folder = testenv::makeScratchFolder();
    std::vector<platform::NativePath> names;
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        TElementShape shape = demoElementShape();
        shape.name = name;
        shape.classified = false;
        shape.transactions = false;
        const std::string path = folder + "/" + name + ".K4e";
        std::ofstream(path, std::ios::binary) << fixtureElementImage(shape, false);
        names.emplace_back(path);
    }
    // The overdue questions are answered No to All already: only the notes are asked about.
    templatePrompt = platform::idNoToAll;
    answerPrompt = platform::idNoToAll;
    platform::QtUiServices qtUi;
    platform::UiServices* const previous = platform::setUi(&qtUi);
    {
        Tmain window({});
        installGridPanels(window, *installMainGrid(window));
        window.resize(1000, 700);
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        MainWorkspace& workspace = window.workspace();
        // The notes question is asked while the notes can be shown; N answers No.
        workspace.services().provide(service::kShowElementNotes, [](TElement&) {});
        KeyboardUser user(Qt::Key_N, 800);
        openEachWithProgress(&window, workspace, names);
        // The user sees the last box go.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100) QApplication::processEvents();
        EXPECT_EQ(user.unanswered, 0);
        int notes = 0;
        for (const std::string& text : user.answered)
            if (text.find("important notes - view them now?") != std::string::npos) ++notes;
        EXPECT_EQ(notes, 3);
        EXPECT_EQ(gElementCount, 3);
        workspace.services().withdraw(service::kShowElementNotes);
        workspace.freeAllElements();
    }
    platform::setUi(previous);
    resetModelState();
}
