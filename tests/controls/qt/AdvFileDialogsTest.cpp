/*
 * Drives the open, save and folder dialogs the way a user would and checks what they return, what
 * they store in the registry and which messages they ask for. Execute() blocks in a modal loop, so
 * a test sets the dialog's properties, queues its steps with whenDialogShown, and then calls
 * Execute(); a timer runs the steps on the form from inside that loop. The fixture gives each such
 * test its own small folder tree and a scripted message service whose answers are queued in
 * advance. The start folder rules are also tested directly, without a form.
 */
#include "controls/qt/AdvFileDialogs.h"
#include "controls/qt/AdvDialogForm.h"
#include "controls/qt/SpeedButtonEx.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>

using namespace korva;
using platform::Hive;
using platform::NativePath;

namespace {

// Pumps events until `done` holds or `ms` runs out. The predicate is asked once more at the end,
// so a condition met in the last round still counts; it must therefore be harmless to call
// repeatedly. A predicate that stays false turns this into a plain delay that keeps the GUI alive.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Runs `act` on the dialog form once it shows and its folder is listed; exec() blocks the
// test meanwhile. The form is rejected afterwards unless `act` closed it.
void whenDialogShown(std::function<void(TAdvDialogForm&)> act) {
    // On the heap because this function returns before the timer first fires. Call it before
    // Execute(), which does not return until the dialog closes.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* form = qobject_cast<TAdvDialogForm*>(QApplication::activeModalWidget());
        // Until the form is up, the timer simply tries again 10 ms later.
        if (!form || !form->isVisible()) return;
        // Stopped before anything pumps events: waitFor below runs the event loop, and a timer
        // still ticking would enter this handler again and run `act` twice. deleteLater is used
        // because the handler is running from the timer's own signal.
        timer->stop();
        timer->deleteLater();
        waitFor([form] { return form->folderLoaded(); });
        act(*form);
        // A failed ASSERT inside `act` returns from `act` alone, so control still gets here and
        // exec() ends instead of blocking the test.
        if (form->isVisible()) form->reject();
    });
    timer->start();
}

void typeName(TAdvDialogForm& f, const QString& text) {
    // setText alone does not emit textEdited, which QLineEdit keeps for changes made by the user.
    // It is emitted by hand so that the form takes the text as typed.
    f.edtFileName->setText(text);
    emit f.edtFileName->textEdited(text);
}

// <scratch>/w with weights.xwgt, plan.txt, notes.wgt, readme (no dot), sub/, a.b/, .secret/
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous service is kept so that TearDown can put it back.
        previousUi = platform::setUi(&ui);
        root = NativePath(testenv::makeScratchFolder());
        w = root / "w";
        ::mkdir(w.c_str(), 0755);
        // mkdir creates one level at a time, so `w` has to exist before its subfolders and files.
        for (const char* d : {"sub", "a.b", ".secret"}) ::mkdir((w / d).c_str(), 0755);
        for (const char* f : {"weights.xwgt", "plan.txt", "notes.wgt", "readme"})
            std::ofstream((w / f).bytes()) << "x";
    }
    // `ui` is a member and dies with the fixture; without this the program would go on using a
    // destroyed object.
    void TearDown() override { platform::setUi(previousUi); }

    QString q(const NativePath& p) const { return QString::fromStdString(p.bytes()); }

    platform::ScriptedUi ui;
    platform::UiServices* previousUi = nullptr;
    NativePath root, w;
};

} // namespace

TEST_F(DialogsTest, OpenListsByMaskAndReturnsTheSelectedFiles) {
    QWidget owner;
    // The caption of the owner window becomes part of the registry key checked at the end.
    owner.setWindowTitle("Category/Risk/Question Weights");
    TAdvOpenDialog dlg(&owner);
    dlg.setObjectName("OpenDialog1");
    // The masks are separated by a comma here, and the form reports them in upper case, yet they
    // match the lower-case file names.
    dlg.setFilter("KORVA Weight Files (*.xwgt, *.wgt)|*.xwgt,*.wgt");
    dlg.InitialDir = w;
    std::vector<std::string> listed;
    whenDialogShown([&](TAdvDialogForm& f) {
        EXPECT_EQ(f.windowTitle(), "Open");
        EXPECT_FALSE(f.OKBtn->isEnabled());
        EXPECT_FALSE(f.cbReadOnly->isVisible());
        EXPECT_FALSE(f.HelpBtn->isVisible());
        EXPECT_EQ(f.currentMasks(), "*.XWGT,*.WGT");
        // Folders and the matching files; hidden folders stay out.
        f.selectNames({"weights.xwgt", "notes.wgt", "sub", "plan.txt", ".secret"});
        // Five names are asked for and three come back, because a name that is not in the list
        // cannot be selected. Selecting thus shows what is listed: plan.txt fails the masks and
        // .secret is hidden, while the folder sub passes without matching a mask.
        for (const ListItem& item : f.selectedItems()) listed.push_back(item.displayName);
        f.selectNames({"notes.wgt", "weights.xwgt"});
        // With several files each name is quoted and followed by a space, including the last. A
        // single name is shown bare, as the next test expects.
        EXPECT_EQ(f.edtFileName->text(), "\"notes.wgt\" \"weights.xwgt\" ");
        EXPECT_TRUE(f.OKBtn->isEnabled());
        f.OKBtn->click();
    });
    ASSERT_TRUE(dlg.Execute());
    // Sorted so that the check does not depend on the order in which the form reports its
    // selection.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"notes.wgt", "sub", "weights.xwgt"}));
    // FileName is the first entry of Files() when several files are chosen.
    EXPECT_EQ(dlg.FileName, w / "notes.wgt");
    EXPECT_EQ(dlg.Files(), (std::vector<NativePath>{w / "notes.wgt", w / "weights.xwgt"}));

    // State under the caption's key, the "/" of the caption kept inside one key name.
    const std::string key = "Software\\HALVERN\\Category/Risk/Question Weights\\OpenDialog1";
    platform::Registry& reg = platform::registry();
    EXPECT_TRUE(reg.readDword(Hive::CurrentUser, key, "Width"));
    EXPECT_EQ(reg.readDword(Hive::CurrentUser, key, "ViewStyle"), uint32_t{vsxIcon});
    // Both files are counted as recent, and notes.wgt, the first one returned, is expected at
    // Item1 and not at the front.
    EXPECT_EQ(reg.readDword(Hive::CurrentUser, key + "\\RecentFiles", "RecentFilesCount"), 2u);
    EXPECT_EQ(reg.readString(Hive::CurrentUser, key + "\\RecentFiles", "Item1"),
              (w / "notes.wgt").bytes());
}

TEST_F(DialogsTest, OpenTypedNameWinsOverAStaleSelectionAndGetsTheExtension) {
    TAdvOpenDialog dlg;
    dlg.InitialDir = w;
    dlg.DefaultExt = "xwgt";
    dlg.Options = ofFileMustExist;
    whenDialogShown([&](TAdvDialogForm& f) {
        f.selectNames({"plan.txt"});
        EXPECT_EQ(f.edtFileName->text(), "plan.txt");
        typeName(f, "weights");
        // Typing drops the selection. If plan.txt stayed selected, it would compete with the typed
        // name when the button is pressed.
        EXPECT_TRUE(f.selectedItems().empty());
        f.OKBtn->click();
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, w / "weights.xwgt");
    // No message may appear, which shows that the extension is added before the check for
    // existence: "weights" does not exist in the folder, "weights.xwgt" does.
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(DialogsTest, OpenTypedCommandsAndRefusedChecks) {
    TAdvOpenDialog dlg;
    dlg.InitialDir = w;
    dlg.Options = ofFileMustExist | ofPathMustExist;
    // A file that does not exist, used as a marker: a cancelled dialog must leave FileName exactly
    // as it was.
    const NativePath before = w / "unchanged.txt";
    dlg.FileName = before;
    const std::string recentKey = dlg.resolvedKey() + "\\RecentFiles";
    // Read beforehand and compared afterwards, so the result does not depend on what is already
    // stored under this key.
    const auto recentCount =
        platform::registry().readDword(Hive::CurrentUser, recentKey, "RecentFilesCount");
    whenDialogShown([&](TAdvDialogForm& f) {
        // The OK button first works out what was typed. A folder is opened, ".." goes up, a mask
        // replaces the filter, and only a file name is a candidate for the result. None of the
        // entries in this test may close the form.
        typeName(f, "sub");
        f.OKBtn->click();
        EXPECT_EQ(f.currentFolder(), w / "sub");
        // The text stays in the box but is selected, so the next key typed replaces it.
        EXPECT_EQ(f.edtFileName->selectedText(), "sub");
        typeName(f, "..");
        f.OKBtn->click();
        EXPECT_EQ(f.currentFolder(), w);
        EXPECT_TRUE(f.edtFileName->text().isEmpty());
        EXPECT_TRUE(f.btnBack->isEnabled());
        typeName(f, "*.txt");
        f.OKBtn->click();
        EXPECT_EQ(f.currentMasks(), "*.TXT");
        typeName(f, "missing.txt");
        f.OKBtn->click();
        // Fatal, because the next line indexes the list of calls. One call so far also means that
        // the folder and mask commands raised no message.
        ASSERT_EQ(ui.calls().size(), 1u);
        EXPECT_EQ(ui.calls()[0].text, (w / "missing.txt").bytes() +
                                          "\rFile does not exists. Please verify correct file "
                                          "name.");
        // Both the folder and the file are missing, but only the folder is reported: the count
        // goes from 1 to 2, not to 3.
        typeName(f, "/no/such/folder/x.txt");
        f.OKBtn->click();
        ASSERT_EQ(ui.calls().size(), 2u);
        EXPECT_EQ(ui.calls()[1].text,
                  "/no/such/folder\rPath does not exists. Please verify correct path.");
        EXPECT_TRUE(f.isVisible());
    });
    // The helper rejects the form that the steps left open, so Execute() returns false and neither
    // the result nor the recent list may change.
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, before);
    EXPECT_TRUE(dlg.Files().empty());
    EXPECT_EQ(platform::registry().readDword(Hive::CurrentUser, recentKey, "RecentFilesCount"),
              recentCount);
}

TEST_F(DialogsTest, SaveAsAsksAboutTheFinalNameAndNoKeepsTheDialogOpen) {
    TAdvSaveDialog dlg;
    // The folder part decides where the dialog opens and the rest fills the name box, which is why
    // Save is enabled at once.
    dlg.FileName = w / "weights";
    dlg.DefaultExt = "xwgt";
    dlg.Options = sfOverwritePrompt;
    // Answers are used in order: the first question gets No, the second Yes.
    ui.queueAnswer(platform::idNo);
    ui.queueAnswer(platform::idYes);
    whenDialogShown([&](TAdvDialogForm& f) {
        EXPECT_EQ(f.windowTitle(), "Save As");
        EXPECT_EQ(f.currentFolder(), w);
        EXPECT_TRUE(f.OKBtn->isEnabled());
        f.OKBtn->click();
        ASSERT_EQ(ui.calls().size(), 1u);
        // The question names weights.xwgt and not the typed "weights", so the extension is settled
        // before the dialog looks for an existing file. Asking about the bare name would find
        // nothing and overwrite without a question.
        EXPECT_EQ(ui.calls()[0].text, (w / "weights.xwgt").bytes() +
                                          "\rFile already exists. Do you want to replace it?");
        EXPECT_TRUE(f.isVisible());
        // Picking a folder empties the name box, which disables Save.
        f.selectNames({"sub"});
        EXPECT_TRUE(f.edtFileName->text().isEmpty());
        EXPECT_FALSE(f.OKBtn->isEnabled());
        typeName(f, "weights");
        f.OKBtn->click();
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, w / "weights.xwgt");
    // One question per press of Save: the earlier No is not remembered, and the Yes ends the
    // dialog.
    EXPECT_EQ(ui.calls().size(), 2u);
}

TEST_F(DialogsTest, SelectDirectoryOpensTypedSubfoldersListsHiddenOnesAndReturnsTheChoice) {
    TAdvGetDirDialog dlg;
    dlg.setTitle("Select Folder for Offline Files");
    // This folder does not exist. The dialog opens its parent `w` and can still be confirmed.
    dlg.Directory = w / "offline";
    whenDialogShown([&](TAdvDialogForm& f) {
        EXPECT_EQ(f.windowTitle(), "Select Folder for Offline Files");
        EXPECT_EQ(f.currentFolder(), w);
        EXPECT_TRUE(f.OKBtn->isEnabled());
        EXPECT_FALSE(f.cbFileType->isVisible());
        f.selectNames({".secret", "plan.txt"});
        ASSERT_EQ(f.selectedItems().size(), 1u); // folders only, hidden ones included
        // The folder dialog puts the full path in the name box, where the open dialog puts the
        // bare name.
        EXPECT_EQ(f.edtFileName->text(), q(w / ".secret"));
        typeName(f, "sub");
        // An existing subfolder is entered, not returned, so the form stays open and the next name
        // is taken relative to sub.
        f.OKBtn->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.currentFolder(), w / "sub");
        // There is no such folder under sub. Without odDirectoryMustExist the name is accepted as
        // the result.
        typeName(f, "new");
        f.OKBtn->click();
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.Directory, w / "sub" / "new");
    // No key and no owner were given, so the state is filed under the application's name and a
    // default dialog name.
    const std::string key = "Software\\NORVEX\\" +
                            QCoreApplication::applicationName().toStdString() +
                            "\\AdvGetDirDialog1\\RecentFiles";
    EXPECT_EQ(platform::registry().readString(Hive::CurrentUser, key, "Item0"),
              (w / "sub" / "new").bytes());

    // With the option, a missing folder is refused.
    dlg.Options = odDirectoryMustExist;
    // Directory still holds w/sub/new from the first run, so the dialog opens in w/sub and "gone"
    // is reported as w/sub/gone.
    whenDialogShown([&](TAdvDialogForm& f) {
        typeName(f, "gone");
        f.OKBtn->click();
        EXPECT_TRUE(f.isVisible());
    });
    EXPECT_FALSE(dlg.Execute());
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().text,
              (w / "sub" / "gone").bytes() +
                  "\rFile does not exists. Please verify correct file name.");
}

TEST_F(DialogsTest, PlacesBarHighlightsTheShownPlaceAndUnknownNumbersStopTheShow) {
    // A string value names a folder by its path, and the button's caption is the last part of that
    // path. A number, as written for Place1 below, stands for a special folder.
    platform::registry().writeString(Hive::CurrentUser, kPlacesKey, "Place0", w.bytes());
    TAdvGetDirDialog dlg;
    dlg.Directory = w / "x";
    whenDialogShown([&](TAdvDialogForm& f) {
        EXPECT_EQ(f.btnPlaces[0]->Caption(), "w");
        EXPECT_EQ(f.highlightedPlace(), 0);
        f.openFolder(w / "sub");
        // The highlight follows the exact folder shown: a subfolder of the place does not count,
        // and -1 means that no place is lit.
        EXPECT_EQ(f.highlightedPlace(), -1);
        f.btnPlaces[0]->Click();
        // A click opens the place.
        EXPECT_EQ(f.currentFolder(), w);
    });
    dlg.Execute();

    platform::registry().writeDword(Hive::CurrentUser, kPlacesKey, "Place1", 18);
    // No steps are queued here, because the exception has to come before the form appears. A form
    // that did open would block with nobody to close it.
    try {
        dlg.Execute();
        FAIL() << "shown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown CSIDL value for special folder!");
    }
    // The places are shared by the dialogs, so an unknown number left behind would make later
    // dialogs throw as well.
    platform::registry().deleteKey(Hive::CurrentUser, kPlacesKey);
}

TEST_F(DialogsTest, StoredViewStyleDecidesOnlyForTheFolderDialog) {
    TAdvOpenDialog open;
    open.setKey("Software/Test/Open/");
    open.InitialDir = w;
    open.ViewStyle = vsxSmallIcon;
    // The stored style differs from the property, so the value the form shows tells which of the
    // two won.
    platform::registry().writeDword(Hive::CurrentUser, "Software\\Test\\Open", "ViewStyle",
                                    vsxReport);
    // Starts at a value that is no view style, so the check fails if the steps never run.
    int32_t shown = -1;
    whenDialogShown([&](TAdvDialogForm& f) { shown = f.viewStyle(); });
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(shown, vsxSmallIcon);

    TAdvGetDirDialog dir;
    dir.setKey("Software\\Test\\Dir");
    dir.Directory = w / "x";
    platform::registry().writeDword(Hive::CurrentUser, "Software\\Test\\Dir", "ViewStyle",
                                    vsxReport);
    whenDialogShown([&](TAdvDialogForm& f) {
        // The style is read before it is changed: first the stored one must have been applied,
        // then the new one must be saved although the dialog is cancelled.
        shown = f.viewStyle();
        f.setViewStyle(vsxThumbs);
    });
    EXPECT_FALSE(dir.Execute());
    EXPECT_EQ(shown, vsxReport);
    // Cancel still keeps the placement and the view style.
    EXPECT_EQ(platform::registry().readDword(Hive::CurrentUser, "Software\\Test\\Dir", "ViewStyle"),
              uint32_t{vsxThumbs});
}

TEST(DialogStartFolder, LastFolderThenTheElementsFolderThenTheDocuments) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString elementDir = root.filePath("element");
    const QString lastDir = root.filePath("last");
    ASSERT_TRUE(QDir().mkpath(elementDir) && QDir().mkpath(lastDir));
    const std::string key = "\\Software\\HALVERN\\Weights\\AdvOpenDialog1";
    // Clears what earlier dialogs stored, since a remembered folder would win over the other
    // choices tested here.
    platform::registry().deleteKey(platform::Hive::CurrentUser, "Software\\HALVERN");

    setDialogElementFolderSource({});
    // The fallback depends on the machine, so its path is not spelled out. It is kept as a
    // reference for later, and only checked to be a real folder other than the working folder and
    // the program's folder.
    const QString first = platform::displayPath(dialogStartFolder(key));
    EXPECT_NE(first, QDir::currentPath());
    EXPECT_NE(first, QString::fromStdString(platform::programFolder()));
    EXPECT_TRUE(QFileInfo(first).isDir());

    // The source is a function and not a fixed path. This one refers to the local `elementDir`, so
    // it has to be removed before the test ends.
    setDialogElementFolderSource([&] { return platform::nativePath(elementDir); });
    EXPECT_EQ(platform::displayPath(dialogStartFolder(key)), elementDir);

    // An element in the program's folder (the demonstration) opens the documents instead.
    setDialogElementFolderSource([] { return NativePath(platform::programFolder()); });
    EXPECT_EQ(platform::displayPath(dialogStartFolder(key)), first);
    setDialogElementFolderSource([&] { return platform::nativePath(elementDir); });

    // A file path is passed and its folder is what gets remembered. The file itself does not
    // exist, and need not.
    rememberDialogFolder(key, platform::nativePath(lastDir + "/weights.wgt"), false);
    EXPECT_EQ(platform::displayPath(dialogStartFolder(key)), lastDir);
    // Kept per dialog: another key still opens beside the element.
    EXPECT_EQ(platform::displayPath(dialogStartFolder(key + "x")), elementDir);
    // A remembered folder that has gone is passed over.
    ASSERT_TRUE(QDir(lastDir).removeRecursively());
    EXPECT_EQ(platform::displayPath(dialogStartFolder(key)), elementDir);
    // The installed function refers to a local variable, so leaving it in place would give later
    // dialogs a dangling reference.
    setDialogElementFolderSource({});
}

TEST_F(DialogsTest, OpeningAKindOfFileStartsWhereTheLastOneWasSaved) {
    // Starts with no folder remembered for either extension; otherwise the first dialog might open
    // in one.
    platform::registry().deleteKey(Hive::CurrentUser, "Software\\NORVEX\\File Dialogs");
    setDialogElementFolderSource({});
    TAdvSaveDialog save;
    save.DefaultExt = "xwgt";
    whenDialogShown([&](TAdvDialogForm& f) {
        // No folder of the caller's: never the program's or the process's folder.
        EXPECT_NE(f.currentFolder(), NativePath(platform::programFolder()));
        // A full path may be typed while another folder is shown: its folder is used and the
        // default extension is added, giving w/sub/mine.xwgt.
        typeName(f, q(w / "sub" / "mine"));
        f.OKBtn->click();
    });
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, w / "sub" / "mine.xwgt");

    TAdvOpenDialog open;
    // The shared extension is what links the two dialogs. They are of different classes, and no
    // start folder is given to this one.
    open.DefaultExt = "xwgt";
    NativePath shown;
    whenDialogShown([&](TAdvDialogForm& f) { shown = f.currentFolder(); });
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(shown, w / "sub");
    // Another kind of file keeps its own.
    TAdvOpenDialog other;
    other.DefaultExt = "txt";
    // `shown` still holds w/sub from the dialog before, so the last check also fails if these
    // steps never run.
    whenDialogShown([&](TAdvDialogForm& f) { shown = f.currentFolder(); });
    EXPECT_FALSE(other.Execute());
    EXPECT_NE(shown, w / "sub");
}

TEST_F(DialogsTest, TypedFolderWithATrailingSlashGoesUpOnceOnDotDot) {
    TAdvOpenDialog dlg;
    dlg.InitialDir = w;
    whenDialogShown([&](TAdvDialogForm& f) {
        // Three spellings of one folder. The path has to be cleaned before it is stored, or ".."
        // would only undo the last slash or dot and not leave sub.
        for (const char* typed : {"sub/", "sub/../sub//", "./sub/./"}) {
            SCOPED_TRACE(typed);
            f.edtFileName->clear();
            // Real key events instead of typeName, so that the handling of Return and the
            // completion list take part.
            QTest::keyClicks(f.edtFileName, typed);
            QTest::keyClick(f.edtFileName, Qt::Key_Return);
            EXPECT_EQ(f.currentFolder(), w / "sub");
            EXPECT_EQ(f.veCombobox->currentText(), q(w / "sub"));
            f.edtFileName->clear();
            QTest::keyClicks(f.edtFileName, "..");
            QTest::keyClick(f.edtFileName, Qt::Key_Return);
            EXPECT_EQ(f.currentFolder(), w);
            // A failed EXPECT does not stop the loop, so this puts the next spelling back at `w`
            // whatever happened before.
            f.openFolder(w);
        }
        EXPECT_TRUE(f.isVisible());
    });
    EXPECT_FALSE(dlg.Execute());
}

// Ends the test program with a message when the dialog stops answering, so that a dialog that
// blocks fails the test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit, const char* what)
        : thread_([this, limit, what] {
              const auto until = std::chrono::steady_clock::now() + limit;
              // The flag is polled every 50 ms, so a finished step waits at most about that long
              // for the thread in the destructor.
              while (!done_ && std::chrono::steady_clock::now() < until)
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              if (!done_) {
                  std::fprintf(stderr, "Watchdog: %s did not answer\n", what);
                  // Ends the process without running destructors or exit handlers, which could
                  // wait for the very thread that is stuck.
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        // Set before the join. Otherwise the thread would run on to its limit and end the program
        // although the dialog had answered.
        done_ = true;
        thread_.join();
    }

private:
    // Declared before the thread because members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST_F(DialogsTest, IconsAndTypesComeFromNamesNeverFromReadingTheFiles) {
    // A pipe nobody writes (opening it to read would wait for ever) and a file without an
    // extension whose contents alone would say what it is.
    ASSERT_EQ(::mkfifo((w / "notes").c_str(), 0600), 0);
    std::ofstream((w / "report").bytes()) << "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n";
    TAdvOpenDialog dlg;
    dlg.InitialDir = w;
    dlg.setFilter("All Files (*)|*");
    QString listedType, completedType;
    whenDialogShown([&](TAdvDialogForm& f) {
        // Lives as long as these steps, so the limit covers them and not the opening of the
        // dialog.
        const Watchdog watchdog(std::chrono::seconds(60), "the file dialog");
        f.setViewStyle(vsxReport);
        // "no" brings up the pipe notes, and "re" the file report, in the completion list.
        for (const char* prefix : {"no", "re"}) {
            f.edtFileName->clear();
            QTest::keyClicks(f.edtFileName, prefix);
            // The predicate is never true: this is a 200 ms pause in which the list can appear and
            // fetch its icons.
            waitFor([] { return false; }, 200);
        }
        EXPECT_TRUE(f.isVisible());
        // The details list's type column and the completion list.
        auto* listed = qobject_cast<QFileSystemModel*>(
            qobject_cast<QSortFilterProxyModel*>(f.veDetails->model())->sourceModel());
        ASSERT_NE(listed, nullptr);
        const QModelIndex report = listed->index(q(w / "report"));
        // The model fills in types in the background. A timeout is not checked here, because an
        // empty type fails the comparison after the dialog closes.
        waitFor([&] { return !listed->type(report).isEmpty(); });
        listedType = listed->type(report);
        auto* completion = qobject_cast<QFileSystemModel*>(f.edtFileName->completer()->model());
        ASSERT_NE(completion, nullptr);
        const QModelIndex completed = completion->index(q(w / "report"));
        waitFor([&] { return !completion->type(completed).isEmpty(); });
        completedType = completion->type(completed);
    });
    EXPECT_FALSE(dlg.Execute());
    // The contents begin like a PDF, so a type other than the plain "File" would mean that the
    // file had been read.
    EXPECT_EQ(listedType, "File");
    EXPECT_EQ(completedType, "File");
}

namespace {

// Clicks the item of this name in the view the dialog shows, as the mouse does.
void clickItem(TAdvDialogForm& f, const QString& name) {
    auto* view = qobject_cast<QAbstractItemView*>(f.views->currentWidget());
    ASSERT_NE(view, nullptr);
    // Searches from the first row under the folder shown, not the root of the model, and stops at
    // the first exact match.
    const QModelIndexList found = view->model()->match(
        view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    // visualRect gives the position in the viewport, so an item scrolled out of sight would be
    // clicked at a point where it is not drawn.
    view->scrollTo(found.front());
    const QRect rect = view->visualRect(found.front());
    ASSERT_FALSE(rect.isEmpty()) << name.toStdString();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

// A click picks a file or a folder alike in every view: the selection that decides the result
// is the same whichever way the list is drawn.
TEST_F(DialogsTest, AClickedItemIsTheChoiceInEveryView) {
    for (TViewStyleEx style : {vsxIcon, vsxSmallIcon, vsxList, vsxReport, vsxThumbs}) {
        SCOPED_TRACE(style);
        TAdvOpenDialog open;
        open.setFilter("All files (*.*)|*.*");
        open.InitialDir = w;
        open.ViewStyle = style;
        whenDialogShown([&](TAdvDialogForm& f) {
            if (style == vsxReport) {
                // Size, Type and Date each as wide as their entries, not squeezed by the name.
                for (int column = 1; column < 4; ++column)
                    EXPECT_GE(
                        f.veDetails->columnWidth(column),
                        static_cast<QAbstractItemView*>(f.veDetails)->sizeHintForColumn(column))
                        << column;
            }
            // The click alone has to fill the name box and enable the button; the result is then
            // taken without any typing.
            clickItem(f, "plan.txt");
            EXPECT_EQ(f.edtFileName->text(), "plan.txt");
            EXPECT_TRUE(f.OKBtn->isEnabled());
            EXPECT_EQ(f.selectedItems().size(), 1u);
            f.OKBtn->click();
        });
        ASSERT_TRUE(open.Execute());
        EXPECT_EQ(open.FileName, w / "plan.txt");

        TAdvSaveDialog save;
        save.setFilter("All files (*.*)|*.*");
        save.InitialDir = w;
        save.ViewStyle = style;
        whenDialogShown([&](TAdvDialogForm& f) {
            clickItem(f, "notes.wgt");
            EXPECT_EQ(f.edtFileName->text(), "notes.wgt");
            EXPECT_TRUE(f.OKBtn->isEnabled());
            f.OKBtn->click();
        });
        ASSERT_TRUE(save.Execute());
        EXPECT_EQ(save.FileName, w / "notes.wgt");

        // The folder dialog keeps the view style it stored; set it in the form.
        TAdvGetDirDialog dir;
        // The missing folder makes the dialog open `w`, where sub can be clicked.
        dir.Directory = w / "offline";
        whenDialogShown([&](TAdvDialogForm& f) {
            f.setViewStyle(style);
            clickItem(f, "sub");
            EXPECT_EQ(f.edtFileName->text(), q(w / "sub"));
            f.OKBtn->click();
        });
        ASSERT_TRUE(dir.Execute());
        EXPECT_EQ(dir.Directory, w / "sub");
    }
}

// Return in the list of completions takes the name and goes on at once: one Return reaches a
// typed folder.
TEST_F(DialogsTest, OneReturnInTheCompletionListOpensTheTypedFolder) {
    TAdvOpenDialog dlg;
    dlg.InitialDir = w;
    whenDialogShown([&](TAdvDialogForm& f) {
        f.activateWindow();
        f.edtFileName->setFocus();
        // The completions of a folder are read in the background: have them read, as they
        // are by the time a user has typed a few letters.
        QCompleter* completer = f.cbFileName->completer();
        auto* names = qobject_cast<QFileSystemModel*>(completer->model());
        ASSERT_NE(names, nullptr);
        // Starts the background reading of the folder; the wait below lasts until at least one
        // entry has arrived.
        names->fetchMore(names->index(q(w)));
        waitFor([&] { return names->rowCount(names->index(q(w))) > 0; });
        QTest::keyClicks(f.edtFileName, "sub");
        QAbstractItemView* popup = completer->popup();
        ASSERT_TRUE(waitFor([popup] { return popup->isVisible(); }));
        // Sent to the popup and not to the name box, since an open completion list is what
        // receives the keys.
        QTest::keyClick(popup, Qt::Key_Return);
        // The folder may open only after further events, so this waits instead of checking at
        // once.
        EXPECT_TRUE(waitFor([&] { return f.currentFolder() == w / "sub"; }));
        // The same Return must not also confirm the dialog.
        EXPECT_TRUE(f.isVisible());
    });
    EXPECT_FALSE(dlg.Execute());
}
