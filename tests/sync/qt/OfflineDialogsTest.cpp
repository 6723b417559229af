// The Auto-Extract Data and Merge Extracted Data Files dialogs: the root field, the extraction
// with its progress lines, the file list's drops, the merge with its report, Save, Cancel and
// a missing template.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include "OfflineFixture.h"
#include "controls/qt/FileIconsByName.h"
#include "model/ElementFile.h"
#include "model/UteqText.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "sync/ExtractBase.h"
#include "sync/qt/AutoExtractDialog.h"
#include "sync/qt/MergeDialog.h"

namespace offline {

// These tests drive the extraction and merge dialogs without a user: they either build a dialog
// and call its methods directly, or call MergeExtractFiles with a hook that is handed the dialog
// in place of a person. Message boxes go to `ui_`, which records their texts and returns the
// answers queued beforehand. The merge tests edit an extract on disk, merge it into the open
// master and then look at the master itself, because a merge changes it before OK or Cancel is
// chosen. The program folder and the hooks are global, so each test's changes to them are undone
// at the end.
class OfflineDialogs : public OfflineTest {
protected:
    // The base fixture is set up first and torn down last, so the folder and hooks change only
    // while its files and scripted answers exist.
    void SetUp() override {
        OfflineTest::SetUp();
        platform::setProgramFolderForTests(KORVA_DATA_DIR);
    }
    void TearDown() override {
        platform::setProgramFolderForTests("");
        // The tests' hooks capture local variables by reference; one left installed would let a
        // later test call into a stack frame that is gone.
        gMergeDialogHook = {};
        gAutoExtractDialogHook = {};
        gChooseExtractFilesHook = {};
        OfflineTest::TearDown();
    }
};

// Refused input leaves the dialog on its first page, so the same dialog can be corrected and tried
// again.
TEST_F(OfflineDialogs, AutoExtractCutsTheRootWarnsAndWritesWithProgressLines) {
    TfrmAutoExtract dialog(OpenElements(gElements.data(), gElementCount), 0);
    EXPECT_EQ(dialog.rootField()->text().toStdString(), folder_ + "Plant");
    // Setting the text is enough to have it cut: "Out.K4x.bak" becomes "Out", and the example adds
    // the person and the extension to that root.
    dialog.rootField()->setText(QString::fromStdString(folder_ + "Out.K4x.bak"));
    EXPECT_EQ(dialog.rootField()->text().toStdString(), folder_ + "Out");
    EXPECT_EQ(dialog.example()->text().toStdString(), folder_ + "Out (Person 1).k4x");

    // A root of blanks counts as none. Each refused OK gives one message, and the indexes below
    // rely on that order.
    dialog.rootField()->setText(QStringLiteral("   "));
    dialog.okClicked();
    dialog.rootField()->setText(QString::fromStdString(folder_ + "missing/Out"));
    dialog.okClicked();
    ASSERT_EQ(ui_.calls().size(), 2u);
    EXPECT_EQ(ui_.calls()[0].text, "You must specify a root file name first!");
    EXPECT_EQ(ui_.calls()[1].text, "Destination folder is invalid!");
    EXPECT_FALSE(dialog.onResultsPage());

    dialog.rootField()->setText(QString::fromStdString(folder_ + "Out"));
    dialog.okClicked();
    EXPECT_TRUE(dialog.onResultsPage());
    // The progress text for Person 1 is 27 characters long and is padded to a width of 36 before "
    // Ok!" follows.
    const QString memo = dialog.memo()->toPlainText();
    EXPECT_TRUE(memo.contains(
        QString::fromStdString(PadToWidth("   Processing [Person 1]...", 36) + " Ok!")));
    EXPECT_TRUE(memo.contains(QStringLiteral("-no data-")));
    EXPECT_TRUE(platform::fileSystem().exists(N(ExtractPath(2, "Out"))));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

TEST_F(OfflineDialogs, AddingExtractsLooksBesideTheMaster) {
    ASSERT_EQ(masterSlot()->fileName.bytes(), folder_ + "Plant.K4m");
    TfrmMerge dialog(openList(), masterSlot());
    QString shown;
    bool namesOnly = false;
    // The timer is queued before the call because the file chooser blocks in an event loop of its
    // own. The lambda fires inside that loop, notes the folder and the icon provider, and ends the
    // loop by rejecting.
    QTimer::singleShot(0, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (files == nullptr) return;
        // absolutePath() has no slash at its end while `folder_` has one, so it is added for the
        // comparison.
        shown = files->directory().absolutePath() + "/";
        namesOnly = files->iconProvider() == korva::fileIconsByName();
        files->reject();
    });
    EXPECT_TRUE(dialog.chooseExtractFiles().empty());
    EXPECT_EQ(shown.toStdString(), folder_);
    EXPECT_TRUE(namesOnly);
}

TEST_F(OfflineDialogs, DroppedExtractsGoInReverseOrderFromTheLineDroppedOn) {
    TfrmMerge dialog(openList(), masterSlot());
    dialog.fileList()->setFiles({"/a/one.k4x", "/a/two.k4x", "/a/three.k4x"});
    EXPECT_EQ(dialog.fileList()->dropFiles(1, {"/b/x.K4X", "/b/y.k4x", "/b/plan.k4e", "/b/z.k4x"}),
              3);
    const std::vector<std::string> expected = {"/a/one.k4x", "/b/z.k4x",   "/b/y.k4x",
                                               "/b/x.K4X",   "/a/two.k4x", "/a/three.k4x"};
    EXPECT_EQ(dialog.fileList()->files(), expected);
    // Line -1 stands for a drop below the last line: the file is appended.
    dialog.fileList()->dropFiles(-1, {"/c/last.k4x"});
    EXPECT_EQ(dialog.fileList()->files().back(), "/c/last.k4x");
}

TEST_F(OfflineDialogs, WithoutFilesTheDialogIsNotShown) {
    // ADD_FAILURE is used since the ASSERT macros return without a value, which a lambda returning
    // int cannot do.
    gMergeDialogHook = [](TfrmMerge&) {
        ADD_FAILURE() << "shown without files";
        return int(QDialog::Rejected);
    };
    int asked = 0;
    gChooseExtractFilesHook = [&] {
        ++asked;
        return std::vector<std::string>{};
    };
    // A list holding just a line break counts as empty, so the user is asked for files once, and
    // an empty answer ends the merge.
    EXPECT_FALSE(MergeExtractFiles(openList(), masterSlot(), "\r\n"));
    EXPECT_EQ(asked, 1);
}

TEST_F(OfflineDialogs, MergeShowsTheReportAndCancelGivesTheMasterBack) {
    Extract();
    // The angle brackets check the report's escaping: unescaped, the viewer would read them as a
    // tag and its plain text would lack them.
    editExtract(ExtractPath(1), [](TElement& e) {
        static_cast<TProdRisk&>(*e.riskTypes[1].items[0]).name = "Renamed <offline>";
    });
    // Comparing encoded bodies also covers fields this test does not name; the modified mark is
    // compared separately.
    std::string before;
    ASSERT_EQ(encodeElementBody(master(), before).result, 0);
    const uint8_t modified = master().modified;

    gMergeDialogHook = [&](TfrmMerge& dialog) {
        dialog.mergeFiles();
        EXPECT_TRUE(dialog.onResultsPage());
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        const QString shown = dialog.viewer()->toPlainText();
        EXPECT_TRUE(shown.contains(QStringLiteral("Plant (Person 1).k4x")));
        EXPECT_TRUE(shown.contains(QStringLiteral("\"Renamed <offline>\"")));
        EXPECT_EQ(static_cast<TProdRisk&>(*master().riskTypes[1].items[0]).name,
                  "Renamed <offline>");
        // Save over an existing file answered No writes nothing; Yes writes the report.
        const std::string target = folder_ + "report.html";
        platform::fileSystem().writeFile(N(target), "old");
        dialog.chooseReportFile = [&] { return target; };
        // The answer is queued first because saveReport asks while it runs.
        ui_.queueAnswer(platform::idNo);
        dialog.saveReport();
        std::string saved;
        platform::fileSystem().readFile(N(target), 1 << 20, saved);
        EXPECT_EQ(saved, "old");
        ui_.queueAnswer(platform::idYes);
        dialog.saveReport();
        platform::fileSystem().readFile(N(target), 1 << 20, saved);
        EXPECT_EQ(saved, dialog.reportText());
        dialog.reject();
        return int(dialog.result());
    };
    EXPECT_FALSE(
        MergeExtractFiles(openList(), masterSlot(), ExtractPath(1) + "\r\n" + ExtractPath(2)));
    std::string after;
    ASSERT_EQ(encodeElementBody(master(), after).result, 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(master().modified, modified);
}

// An extract without a base copy: the report names the rows it could not verify, OK (the default
// button) keeps the master's later edit, and only "Apply unverified rows" takes them.
TEST_F(OfflineDialogs, UnverifiedRowsWaitForTheUsersChoice) {
    Extract();
    // The master may be replaced by Undo: its record is looked up each time.
    auto notes = [this]() -> TText& {
        return static_cast<TProdRisk&>(*master().riskTypes[1].items[1]).notes;
    };
    notes() = "Later master note";
    // A base copy can lie in either of two places; with one left behind the merge could still
    // verify the rows.
    for (const platform::NativePath& base :
         {extractBasePath(master().serverFileId, personId(1)),
          extractBasePathBeside(N(masterPath_), master().serverFileId, personId(1))})
        platform::fileSystem().remove(base);

    TfrmMerge dialog(openList(), masterSlot());
    dialog.fileList()->setFiles({ExtractPath(1)});
    dialog.mergeFiles();
    ASSERT_TRUE(dialog.onResultsPage());
    EXPECT_FALSE(dialog.applyUnverifiedButton()->isHidden());
    EXPECT_TRUE(dialog.okButton()->isDefault());
    EXPECT_FALSE(dialog.applyUnverifiedButton()->isDefault());
    EXPECT_TRUE(
        dialog.viewer()->toPlainText().contains(QStringLiteral("[unverified, not applied]")));
    EXPECT_EQ(notes(), "Later master note");
    // Without the environment variable this block is skipped; no check below depends on it.
    if (const QByteArray shots = qgetenv("KORVA_SYNC_SHOTS"); !shots.isEmpty()) {
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(QString::fromUtf8(shots) + "/merge-unverified.png");
    }

    // Applying replaces the later note with the extract's, hides the button and changes the mark
    // in the report.
    dialog.applyUnverifiedButton()->click();
    EXPECT_NE(notes(), "Later master note");
    EXPECT_TRUE(dialog.applyUnverifiedButton()->isHidden());
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.viewer()->toPlainText().contains(QStringLiteral("[unverified]")));
    // Cancel still gives the master back as it was before any merge.
    dialog.reject();
    EXPECT_EQ(notes(), "Later master note");
}

TEST_F(OfflineDialogs, AMissingTemplateStopsBeforeAnyFileIsMerged) {
    Extract();
    editExtract(ExtractPath(1), [](TElement& e) {
        static_cast<TProdRisk&>(*e.riskTypes[1].items[0]).name = "Renamed";
    });
    // An empty program folder has no report template. It must be set before mergeFiles runs;
    // TearDown sets it back.
    const std::string empty = testenv::makeScratchFolder();
    platform::setProgramFolderForTests(empty);
    TfrmMerge dialog(openList(), masterSlot());
    dialog.fileList()->setFiles({ExtractPath(1)});
    dialog.mergeFiles();
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_NE(ui_.calls()[0].text.find("File not found!"), std::string::npos);
    EXPECT_FALSE(dialog.onResultsPage());
    EXPECT_NE(static_cast<TProdRisk&>(*master().riskTypes[1].items[0]).name, "Renamed");
}

} // namespace offline
