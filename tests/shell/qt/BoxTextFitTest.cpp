// Texts the shell's boxes and status line show are shown whole in the font in use: the Capture
// File Associations question keeps its lines as they were broken, and the status line's
// autosave failure keeps its reason in view, the path shortened in its middle.
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

#include <cstdlib>
#include <memory>

#include "fixtures/SampleElementBuilder.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "platform/qt/QtUiServices.h"
#include "shell/AutoSave.h"
#include "shell/FileAssociations.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/StatusNoteLabel.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(BoxTextFit, TheCaptureQuestionKeepsEachOfItsLinesWhole) {
    platform::QtUiServices qtUi;
    platform::UiServices* const previous = platform::setUi(&qtUi);
    QStringList lines;
    int labelWidth = 0;
    int widest = 0;
    int labelHeight = 0;
    int lineSpacing = 0;
    testui::whenModalShown([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        lines = label->text().split(QLatin1Char('\n'));
        const QFontMetrics metrics = label->fontMetrics();
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        labelWidth = label->contentsRect().width();
        labelHeight = label->contentsRect().height();
        lineSpacing = metrics.lineSpacing();
        box->button(QMessageBox::Cancel)->click();
    });
    AssociationHooks hooks;
    hooks.programPath = "/opt/korva/korva4";
    hooks.runTool = [](const std::string&, const std::vector<std::string>&) { return true; };
    captureFileAssociations(hooks);
    platform::setUi(previous);

    ASSERT_GT(lines.size(), 10);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("This option will tell")));
    EXPECT_LE(widest, labelWidth);
    // No line is wrapped into a second one: the label is as high as its lines.
    EXPECT_LT(labelHeight, (lines.size() + 1) * lineSpacing);
}

TEST(BoxTextFit, AStatusNoteShortensItsPathAndKeepsTheReason) {
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const QString note = QStringLiteral(
        "Autosave of Harbour Bridge Renewal failed: Cannot write \"/home/someone/.local/share/"
        "korva/autosave/KORVA_AutoSave_001.KSV4\": No space left on device.");
    const int full = metrics.horizontalAdvance(note);
    const QString tail = QStringLiteral("\": No space left on device.");
    struct Case {
        int width;
        bool whole;    // the note as it stands
        bool keepsEnd; // the reason still at its end
    };
    const Case cases[] = {
        {full, true, true},
        {full * 3 / 4, false, true},
        {full / 2, false, true},                             // the path goes
        {metrics.horizontalAdvance(tail) / 2, false, false}, // not even the reason fits
    };
    for (const Case& c : cases) {
        const QString shown = fitStatusNote(note, metrics, c.width);
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width) << c.width;
        EXPECT_EQ(shown == note, c.whole) << shown.toStdString();
        EXPECT_EQ(shown.endsWith(tail), c.keepsEnd) << shown.toStdString();
        if (!c.whole && c.keepsEnd) {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Autosave of "))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        }
    }
}

// The autosave that cannot write, in the main window's status line: whatever the window's
// width, the reason stays in view and the whole note is the tool tip.
TEST(BoxTextFit, TheAutosaveFailureInTheStatusLineKeepsItsReasonInView) {
    // A state folder deep enough that the path of the autosave copy is wider than the line.
    const std::string state = testenv::makeScratchFolder() +
                              "/a-folder-with-a-rather-long-name/and-another-one-below-it/state";
    ASSERT_EQ(::setenv("XDG_STATE_HOME", state.c_str(), 1), 0);
    ASSERT_NE(AutoSave::folder().find(state), std::string::npos);
    Tmain window({});
    MainWorkspace& workspace = window.workspace();
    platform::ScriptedUi ui;
    platform::UiServices* const previous = platform::setUi(&ui);
    MainTimerHooks hooks;
    hooks.setEnabled = [](bool) {};
    hooks.setInterval = [](int32_t) {};
    hooks.cachedServerFiles = [] { return std::vector<platform::NativePath>{}; };
    hooks.exitProgram = [] {};
    hooks.programFileLost = [] { return false; };
    const std::shared_ptr<AutoSave> autoSave = registerAutoSave(workspace, std::move(hooks));
    {
        std::unique_ptr<TElement> element = sample::Make();
        RebuildObjectRefs(*element);
        element->modified = 1;
        element->notesViewed = 1;
        element->tempFileName = platform::NativePath(); // no copy of it yet
        appendOpenElement(element);
    }
    platform::FaultyFileSystem full(platform::fileSystem());
    {
        platform::ScopedFileSystem installed(full);
        full.reset({.diskFullAfter = 0});
        autoSave->performAutoSave();
    }
    const QString note = QString::fromStdString(workspace.statusNote());
    ASSERT_TRUE(note.contains(QString::fromStdString(state))) << note.toStdString();
    const QString reason = note.mid(note.lastIndexOf(QLatin1Char('"')));

    window.show();
    for (const int width : {1200, 800, 640}) {
        window.resize(width, 500);
        QApplication::processEvents();
        const QLabel* label = window.statusNoteLabel();
        ASSERT_TRUE(label->isVisible());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width())
            << width;
        EXPECT_TRUE(label->text().endsWith(reason)) << width << ": " << label->text().toStdString();
        EXPECT_EQ(label->toolTip(), note);
    }
    unregisterAutoSave(workspace);
    resetModelState();
    platform::setUi(previous);
}
