/*
 * Runs runKorva4 on the existing QApplication and checks its return value and the order of what
 * happens inside it. Callbacks in the start options write to a log local to each test, so events
 * from the window and the editors form one sequence. One test paints the main window and then
 * closes it to end the loop; the other supplies low memory figures and expects one modal box and
 * an empty log.
 */
#include "shell/qt/Korva4Program.h"

#include <QApplication>
#include <QTimer>

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controls/qt/KBaseForms.h"
#include "controls/qt/MainForm.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "shell/MemoryCheck.h"
#include "shell/SingleInstance.h"
#include "shell/qt/MainWindow.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

// Creation and release are logged from the constructor and destructor, so the log shows real
// lifetimes. The log is held by reference and must outlive every editor.
class RecordingEditor : public LongLivedEditor {
public:
    RecordingEditor(EditorKind kind, std::vector<std::string>& log) : kind_(kind), log_(log) {
        log_.push_back("create " + std::to_string(static_cast<int>(kind)));
    }
    ~RecordingEditor() override {
        log_.push_back("release " + std::to_string(static_cast<int>(kind_)));
    }
    EditorKind kind() const override { return kind_; }
    void hideEditor() override {
        log_.push_back("hide " + std::to_string(static_cast<int>(kind_)));
    }
    bool editorVisible() const override { return false; }
    bool editItem(TElement&, int32_t, int32_t, int32_t) override { return false; }

private:
    EditorKind kind_;
    std::vector<std::string>& log_;
};

QApplication& App() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

class Korva4ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        setSingleInstanceFolderForTests(testenv::makeScratchFolder() + "/instances");
    }
    void TearDown() override {
        setSingleInstanceFolderForTests("");
        setMemInfoPathForTests("");
    }
};

} // namespace

TEST_F(Korva4ProgramTest, StartsTheFormsInOrderRunsTheLoopAndReleasesThemInReverse) {
    std::vector<std::string> log;
    Korva4StartOptions options;
    options.editorFactory = [&log](EditorKind kind) {
        return std::make_unique<RecordingEditor>(kind, log);
    };
    options.mainWindowReady = [&log](Tmain& window) {
        log.push_back("main window");
        Showtips = false; // no tips window at the first activation
        EXPECT_EQ(childWindowAt(0), &window);
        EXPECT_EQ(window.windowTitle(), "KORVA v4");
        // The hidden editors are made once the window has painted; it closes after that.
        window.afterFirstPaint([&log, &window] {
            log.push_back(window.firstPaintDone() ? "painted" : "not painted");
            // The zero timer closes the window from the event loop, after this callback has
            // returned.
            QTimer::singleShot(0, &window, [&window] { window.close(); });
        });
    };
    EXPECT_EQ(runKorva4(App(), options), 0);
    // Editors are released in the reverse of their creation order. Editor 1 gets no hide call, and
    // "painted" comes after the hides.
    EXPECT_EQ(log, (std::vector<std::string>{"main window", "create 0", "create 1", "create 2",
                                             "hide 0", "hide 2", "painted", "release 2",
                                             "release 1", "release 0"}));
    EXPECT_EQ(applicationMainForm(), nullptr);
}

TEST_F(Korva4ProgramTest, TooLittleMemoryEndsBeforeAnythingIsCreated) {
    const std::string file = testenv::makeScratchFolder() + "/meminfo";
    // The temporary stream closes at the end of this statement, so the figures are on disk before
    // the program reads them.
    std::ofstream(file) << "MemAvailable: 1024 kB\nSwapFree: 0 kB\n";
    setMemInfoPathForTests(file);
    int boxes = 0;
    QTimer closer;
    // The modal box holds up runKorva4, but timers still fire in its loop; without this one the
    // test would wait forever.
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++boxes;
            modal->close();
        }
    });
    closer.start(20);
    std::vector<std::string> log;
    Korva4StartOptions options;
    options.mainWindowReady = [&log](Tmain&) { log.push_back("main window"); };
    EXPECT_EQ(runKorva4(App(), options), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(log.empty());
}
