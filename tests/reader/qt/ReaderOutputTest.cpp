// The reading page's speed reading, bookmarks, image viewer, printing and export, driven
// through the reader's commands on small handbooks written by our own handbook writer.
#include "HandbookWriter.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/TestFileSystems.h"
#include "platform/UiServices.h"
#include "reader/Qirn.h"
#include "reader/ReaderFiles.h"
#include "reader/qt/BookmarkManager.h"
#include "reader/qt/GraphViewer.h"
#include "reader/qt/HtmlView.h"
#include "reader/qt/OutputDialogs.h"
#include "reader/qt/ReaderWindow.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

using namespace reader;

namespace {

// Wraps a module body in the smallest full HTML page. The tests look for fragments of the body
// with find(), so the fixed title "t" must not be confused with text they search for.
std::string page(const std::string& body) {
    return "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>" + body + "</BODY></HTML>";
}

// Builds a real PNG in memory, so that the reader decodes a picture of known size. Callers rely on
// the exact width and height, for instance 40 by 20 for "lift plan.png".
std::string png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // A QImage made from a size alone has undefined pixels until it is filled.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A zip archive of (name, bytes) entries, written with libzip.
void writeZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    // ZIP_TRUNCATE drops what an existing archive at this path holds, so the result has just the
    // given entries. ASSERT returns from this helper only, which is why it is void; the calling
    // test goes on and fails at its own checks.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The last argument, 0, leaves the bytes owned by the caller, and libzip reads them only
        // when the archive is closed. The entries must therefore stay alive and unchanged until
        // zip_close. The loop binds by reference for the same reason: a copy made for each round
        // would be gone by then.
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    // The archive is written to disk here, so a failed write shows up at this call and not at the
    // adds above.
    ASSERT_EQ(zip_close(zip), 0);
}

// With KORVA_SHOT_DIR set, a window is also saved as a picture there, to be looked at.
void saveShot(QWidget& widget, const char* name) {
    // An unset variable and one set to nothing both give an empty array, and both mean that no
    // picture is saved.
    const QByteArray folder = qgetenv("KORVA_SHOT_DIR");
    if (folder.isEmpty()) return;
    widget.grab().save(QString::fromLocal8Bit(folder) + "/" + QString::fromLatin1(name) + ".png");
}

// Gives each test its own scratch folder holding the handbook a.hb4 and its picture list, a
// cleared registry, a scripted message box service and a reader window whose dialogs are answered
// by hooks. No book is open after SetUp: a test calls openA() or startUp() itself, which leaves it
// free to add more books or archives first.
class ReaderOutputTest : public ::testing::Test {
protected:
    // The program folder and the registry are set before the window is made, so that the window
    // cannot pick up the state of an earlier test.
    void SetUp() override {
        dir = testenv::makeScratchFolder() + "/";
        platform::setProgramFolderForTests(dir);
        platform::resetRegistryForTests();
        fixtures::BookSpec a;
        a.title = "Safety Manual";
        a.documentId = "SM-1";
        // Tests address these modules by position, counted from 0: Introduction 0, Fire 1, Fire
        // Doors 2, Secret 3, Lifts 4. Secret alone has its third number set, and the tests expect
        // it to be kept out of print and export. Fire has an empty body yet still counts as a
        // module. Adding or moving a module changes the indexes, the page numbers and the list
        // counts checked below.
        a.modules = {
            {"Introduction", 1, 0, 0,
             page("<P>The manual is short. It has few words. Read <A HREF=\"VQLink://Lifts/\">"
                  "lifts</A> first.</P>")},
            {"Fire", 2, 0, 0, ""},
            {"Fire Doors", 1, 1, 0, page("<P>Fire doors close by themselves.</P>")},
            {"Secret", 1, 1, 1, page("<P>Not for print.</P>")},
            {"Lifts", 1, 0, 0,
             page("<P>Lifts stop at 3 floors. <IMG SRC=\"lift plan.png\" VIEWABLE=1></P>")},
        };
        write("a.hb4", a);
        // The picture list shares the book's base name, and its entry is spelled exactly like the
        // IMG SRC in Lifts, blank included.
        ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "a.GRF"),
                                     fixtures::writeGraphList({{"lift plan.png", png(40, 20)}})));
        platform::setUi(&ui);
        window = makeWindow();
    }
    void TearDown() override {
        // The window goes first, while the message service it may still call is installed. After
        // that the service pointer is cleared, because ui is a member of this fixture and dies
        // with it.
        window.reset();
        platform::setUi(nullptr);
        platform::setProgramFolderForTests("");
    }
    // Makes a window that never waits for a person. The hooks capture the fixture and read typed,
    // modal and exportPath when they are called, so a test may change these after the window
    // exists. The restart test calls this again for its second window.
    std::unique_ptr<ReaderWindow> makeWindow() {
        auto w = std::make_unique<ReaderWindow>();
        w->hooks.exitNow = [] {};
        w->hooks.confirm = [](const std::string&, const std::string&, bool&, const std::string&) {
            return false;
        };
        w->hooks.inputBox = [this](const std::string& caption, const std::string&,
                                   std::string& value) {
            // The caption is noted even when the box counts as cancelled. An empty typed means
            // cancel and leaves value as the reader proposed it.
            captions.push_back(caption);
            if (!typed.empty()) value = typed;
            return !typed.empty();
        };
        // With no handler set, a dialog gives 0, which is QDialog::Rejected, so an unexpected
        // dialog counts as cancelled.
        w->hooks.runModal = [this](QDialog& d) { return modal ? modal(d) : 0; };
        w->hooks.chooseExportFile = [this](std::string& path) {
            // Overwrites the name the reader proposed; a test that wants to see the proposal puts
            // its own hook here. An empty exportPath means cancel.
            path = exportPath;
            return !path.empty();
        };
        return w;
    }
    void write(const std::string& name, const fixtures::BookSpec& spec) {
        std::string bytes;
        ASSERT_TRUE(fixtures::writeHandbook(spec, bytes));
        ASSERT_TRUE(files::writeFile(platform::NativePath(dir + name), bytes));
    }
    void openA() {
        // The "open=" argument names the book to load, and formShow() follows startUp() as in the
        // other tests that show the window. The book is checked for only after both.
        ASSERT_TRUE(window->startUp({"open=" + dir + "a.hb4", "nosplash"}));
        window->formShow();
        ASSERT_TRUE(window->bookLoaded());
    }
    std::string shown() const { return window->textView()->page(); }
    // Searches the calls recorded so far for a part of a message. An earlier message can match as
    // well, so tests that care which step spoke compare the number of calls instead.
    bool messaged(const std::string& part) const {
        for (const auto& c : ui.calls())
            if (c.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Answers the scope dialog with `scope` and the print options with `cover`.
    void answerOutput(int scope, const QString& cover = {}) {
        // Both values are captured by copy, since the handler runs long after this call has
        // returned. The scope is handed back as the dialog's own result: the tests use 1 for the
        // current module, 3 for the whole book and 4 for a custom listing. A dialog of another
        // type gets 0, that is, cancelled.
        modal = [scope, cover](QDialog& d) {
            if (qobject_cast<OutputScopeDialog*>(&d)) return scope;
            if (auto* o = qobject_cast<PrintOptionsDialog*>(&d)) {
                o->titleEdit()->setText(cover);
                return int(QDialog::Accepted);
            }
            return 0;
        };
    }

    std::string dir;
    // Declared before the window, so that it would also be destroyed after it.
    platform::ScriptedUi ui;
    std::unique_ptr<ReaderWindow> window;
    // Empty until a test sets it; the runModal hook checks for that before calling.
    std::function<int(QDialog&)> modal;
    std::vector<std::string> captions;
    std::string typed, exportPath;
};

// Walks through the three reading modes on the Introduction, which has three sentences. Mode 1
// drops "It has few words.", mode 2 drops "The manual is short." too, and mode 0 brings the text
// back and clears the message.
TEST_F(ReaderOutputTest, SpeedReadingShowsTheReducedModuleAndItsPercentage) {
    openA();
    EXPECT_TRUE(window->item(reader::ReaderItem::SpeedRead)->isEnabled());
    window->setReadingMode(1);
    EXPECT_EQ(window->readingMode(), 1);
    EXPECT_TRUE(window->item(reader::ReaderItem::SpeedRead)->isChecked());
    EXPECT_NE(shown().find("The manual is short."), std::string::npos);
    EXPECT_EQ(shown().find("few words"), std::string::npos);
    const QString message = window->readingModeMessage();
    // The exact figure belongs to the Introduction's wording in SetUp; rewording that module means
    // adjusting the 32 here.
    EXPECT_EQ(message.toStdString(), "Speed-read enabled (Reduced by 32%)");
    // The link sentence stays: its tag holds the capitals "VQ", a new acronym.
    window->setReadingMode(2);
    EXPECT_EQ(shown().find("The manual is short."), std::string::npos);
    EXPECT_TRUE(window->readingModeMessage().startsWith("Super Speed-read enabled (Reduced by"));
    window->setReadingMode(0);
    EXPECT_NE(shown().find("It has few words."), std::string::npos);
    EXPECT_TRUE(window->readingModeMessage().isEmpty());
    // A new book starts in normal reading.
    window->setReadingMode(2);
    // The same window and the same book are used again, so the return to mode 0 must come from
    // closing and opening, not from a fresh window.
    window->closeBookCommand();
    ASSERT_TRUE(window->openBook(platform::NativePath(dir + "a.hb4")));
    EXPECT_EQ(window->readingMode(), 0);
}

// Covers a bookmark's whole life: added, refused as a duplicate, written to disk, read by a second
// window and followed back into a book that is not open at that time.
TEST_F(ReaderOutputTest, BookmarkSurvivesARestartAndJumpsToItsModule) {
    openA();
    window->clickContentNode(2);
    window->addBookmarkCommand(); // cancelled: the default description
    ASSERT_EQ(captions, std::vector<std::string>{"Add Book mark: [SM-1]"});
    typed = "another name";
    window->addBookmarkCommand(); // the same module again: refused
    // One entry, still with its default description, shows that the second request neither added a
    // bookmark nor renamed the first to "another name".
    ASSERT_EQ(window->bookmarks().size(), 1u);
    EXPECT_EQ(window->bookmarks().items()[0].description, "SM-1:Fire Doors");
    EXPECT_TRUE(window->item(reader::ReaderItem::EditBookmark)->isEnabled());
    window->close();
    std::string bytes;
    ASSERT_EQ(files::readFile(window->bookmarkFile(), 1 << 20, bytes), files::ReadResult::Ok);
    // One bookmark makes a file of exactly 420 bytes, which pins the stored layout: a change in it
    // would also concern bookmark files already on disk.
    EXPECT_EQ(bytes.size(), 420u);

    // A library of two books: the reader starts on its library page.
    fixtures::BookSpec other;
    other.modules = {{"Only", 1, 0, 0, page("<P>Other book.</P>")}};
    write("other.hb4", other);
    // The new window is built before the assignment destroys the old one, so both exist for a
    // moment. The first was closed above, which is why its bookmarks are already on disk.
    window = makeWindow();
    ASSERT_TRUE(window->startUp({"nosplash"}));
    window->formShow();
    ASSERT_FALSE(window->bookLoaded());
    QMenu* jump = window->jumpMenu();
    ASSERT_EQ(jump->actions().size(), 1);
    EXPECT_EQ(jump->actions()[0]->text(), "SM-1:Fire Doors");
    jump->actions()[0]->trigger();
    ASSERT_TRUE(window->bookLoaded());
    // The second number is the module index, 2 for Fire Doors. The outer parentheses keep the
    // macro from splitting the braces at their comma.
    EXPECT_EQ(window->position(), (BookPosition{0, 2}));
    EXPECT_NE(shown().find("Fire doors close"), std::string::npos);
}

TEST_F(ReaderOutputTest, BookmarkManagerDeletesAndJumps) {
    BookmarkList list;
    list.add(1, "one", "/a", "A");
    list.add(2, "two", "/a", "A");
    list.add(3, "three", "/a", "A");
    // The manager works on the caller's list itself: the deletions below are read back from list,
    // which therefore has to outlive the manager.
    BookmarkManager manager(list);
    manager.show();
    QApplication::processEvents();
    saveShot(manager, "bookmark-manager");
    EXPECT_EQ(manager.listBox()->currentRow(), 0);
    // Rows follow the descriptions in alphabetical order, not the order of adding: one, three,
    // two. Row 2 is thus "two", and once it is deleted row 1 is "three", the bookmark of module 3
    // that the jump below must choose.
    manager.listBox()->setCurrentRow(2); // "two"
    manager.deleteSelected();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.items()[1].description, "three");
    // With no row selected, jump() must give a message and choose nothing.
    manager.listBox()->setCurrentRow(-1);
    manager.jump();
    EXPECT_TRUE(messaged("Please select a bookmark item"));
    manager.listBox()->setCurrentRow(1);
    manager.jump();
    ASSERT_TRUE(manager.chosen().has_value());
    EXPECT_EQ(manager.chosen()->module, 3);
    manager.deleteAll();
    EXPECT_EQ(list.size(), 0u);
    // With the list emptied, the button for deleting everything has nothing left to act on and is
    // switched off.
    EXPECT_FALSE(manager.findChild<QPushButton*>(QStringLiteral("Bitbtndelall"))->isEnabled());
}

// Takes one viewer through three entries: a small picture, a large one and a file that is never
// written. The hooks replace the file and printer dialogs and the copying, so only the viewer's
// own decisions are tested.
TEST_F(ReaderOutputTest, ImageViewerZoomsFitsSavesAndReportsMissingFiles) {
    const std::string a = dir + "a.png", b = dir + "b.png";
    ASSERT_TRUE(files::writeFile(platform::NativePath(a), png(40, 20)));
    ASSERT_TRUE(files::writeFile(platform::NativePath(b), png(2000, 1500)));
    GraphViewer viewer({{a, "First"}, {b, "Second"}, {dir + "gone.png", "Gone"}}, 0);
    std::vector<std::string> saved;
    viewer.saveImage = [&](const std::string& name, const std::string& target) {
        saved.push_back(name + " -> " + target);
        return true;
    };
    // The name returned has no extension on purpose: the viewer adds ".png", as the target
    // "copy.png" shows further down.
    viewer.saveDialog = [&](const QString&, const QString& filter) {
        EXPECT_EQ(filter, "*.png");
        return QString::fromStdString(dir + "copy");
    };
    viewer.show();
    QApplication::processEvents();
    EXPECT_EQ(viewer.shownIndex(), 0);
    EXPECT_FALSE(viewer.btnPrev->isEnabled());
    EXPECT_TRUE(viewer.btnNext->isEnabled());
    // A small image is fitted at the largest step that keeps it inside.
    EXPECT_EQ(viewer.zoomStep(), 20);
    // The button names run against the methods. ZoomOutBtn is off at step 20, the largest, and
    // comes on again once zoomOut() has lowered the step; ZoomInBtn goes off at the smallest step,
    // -20.
    EXPECT_FALSE(viewer.ZoomOutBtn->isEnabled());
    saveShot(viewer, "image-viewer");
    viewer.zoomOut();
    EXPECT_TRUE(viewer.ZoomOutBtn->isEnabled());
    viewer.zoomOneToOne();
    // At one to one the panel has the picture's own pixel size.
    EXPECT_EQ(viewer.panelSize(), QSize(40, 20));
    viewer.next();
    EXPECT_EQ(viewer.shownIndex(), 1);
    // A picture of 2000 by 1500 does not fit at its own size, so the fitted step is negative.
    EXPECT_LT(viewer.zoomStep(), 0);
    // From 20 down to -20 is 40 steps, so 40 calls reach the bottom from any starting step. The
    // calls beyond it must leave the step at -20.
    for (int i = 0; i < 40; ++i) viewer.zoomOut();
    EXPECT_EQ(viewer.zoomStep(), -20);
    EXPECT_FALSE(viewer.ZoomInBtn->isEnabled());
    viewer.next(); // the third file is missing: the viewer stays
    EXPECT_TRUE(messaged("Graphic file <" + dir + "gone.png> not found!"));
    EXPECT_EQ(viewer.shownIndex(), 1);
    viewer.selectImage(0);
    viewer.save();
    // The entry is passed on by its bare file name, "a.png", while the target is a full path.
    EXPECT_EQ(saved, std::vector<std::string>{"a.png -> " + dir + "copy.png"});
    // Printing to a PDF file.
    viewer.printDialog = [&](QPrinter& printer) {
        // The orientation is already set when the dialog hook runs; the picture shown is 40 by 20,
        // wider than it is high. Switching to PDF output here lets the test print with no printer
        // present.
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(dir + "image.pdf"));
        return true;
    };
    viewer.print();
    EXPECT_TRUE(files::fileExists(platform::NativePath(dir + "image.pdf")));
}

TEST_F(ReaderOutputTest, ViewImageOpensTheViewerOnTheModuleImages) {
    openA();
    EXPECT_FALSE(window->item(reader::ReaderItem::ViewImageButton)->isEnabled());
    window->clickContentNode(4);
    ASSERT_TRUE(window->item(reader::ReaderItem::ViewImageButton)->isEnabled());
    // Three outcomes are kept apart: -1 when no viewer was opened, 0 when it shows a picture of
    // another size, 1 when it shows the 40 by 20 one.
    int shownImages = -1;
    modal = [&](QDialog& d) {
        if (auto* v = qobject_cast<GraphViewer*>(&d)) {
            // The hook is called in place of exec(), so it has to show the dialog and process
            // events itself before asking what is displayed.
            v->show();
            QApplication::processEvents();
            shownImages = v->imageSize() == QSize(40, 20) ? 1 : 0;
        }
        return 0;
    };
    window->item(reader::ReaderItem::ViewImageButton)->trigger();
    EXPECT_EQ(shownImages, 1);
}

TEST_F(ReaderOutputTest, PrintingTheBookGivesCoverContentsAndNumberedPages) {
    // QProcess::execute gives a negative number when the program cannot be started or crashes; an
    // exit code, whatever it is, means the tool is there.
    if (QProcess::execute(QStringLiteral("pdftotext"), {QStringLiteral("-v")}) < 0)
        GTEST_SKIP() << "pdftotext is not installed";
    openA();
    const QString pdf = QString::fromStdString(dir + "book.pdf");
    window->printer().setOutputFormat(QPrinter::PdfFormat);
    window->printer().setOutputFileName(pdf);
    // The quotes in the cover title check that it reaches the page as typed and not as HTML
    // entities.
    answerOutput(3, QStringLiteral("Fire \"Safety\" Course"));
    window->item(reader::ReaderItem::Print)->trigger();
    QProcess text;
    // The closing "-" sends the text to standard output, and -layout keeps the words of a line
    // together so that they can be searched for as phrases.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Fire \"Safety\" Course"));
    EXPECT_TRUE(out.contains("(From: Safety Manual)"));
    // Page numbers read module.page, with modules counted after the locked one is left out:
    // Introduction 1.1, Fire 2.1, Fire Doors 3.1, and Lifts, fifth in the book, 4.1.
    for (const char* header : {"1.1", "2.1", "3.1", "4.1"})
        EXPECT_TRUE(out.contains(QString::fromLatin1(header))) << header;
    EXPECT_TRUE(out.contains("Fire doors close by themselves."));
    // The print-locked module is left out: four modules, no "5.1".
    EXPECT_FALSE(out.contains("5.1"));
    EXPECT_FALSE(out.contains("Not for print."));
}

// A print to the PDF printer with no file named (as with no printer installed) proposes one in
// the documents folder, takes a typed one, and works again after a print that failed.
TEST_F(ReaderOutputTest, PrintingToPdfProposesAFileAndWorksAgainAfterAFailure) {
    // The documents folder of this test, not made yet.
    const std::string documents = dir + "home/My Documents";
    // The documents folder is named through the XDG user-dirs file. Its path has a blank and two
    // folder levels that do not exist yet, so both the reading of the quoted value and the making
    // of the folders are tested.
    ASSERT_TRUE(files::writeFile(
        platform::NativePath(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() +
                             "/user-dirs.dirs"),
        "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n"));
    openA();
    window->printer().setOutputFormat(QPrinter::PdfFormat);
    window->printer().setOutputFileName(QString());
    // This typed hides the fixture's member of that name. A null string means the proposed name is
    // accepted as it is; another value is entered in its place.
    QString proposed, typed;
    bool proposedFolderExists = false;
    // A message must not hide under the printing window, which stays on top.
    struct WatchingUi : platform::ScriptedUi {
        bool printingWindowShown = false;
        int messageBox(platform::MessageKind kind, std::string_view text, std::string_view caption,
                       platform::MessageButtons buttons, int defaultButton) override {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("frmPrinting") && w->isVisible())
                    printingWindowShown = true;
            return ScriptedUi::messageBox(kind, text, caption, buttons, defaultButton);
        }
    } ui;
    platform::setUi(&ui);
    modal = [&](QDialog& d) {
        if (qobject_cast<OutputScopeDialog*>(&d)) return int(output::CurrentModule);
        if (auto* o = qobject_cast<PrintOptionsDialog*>(&d)) {
            proposed = o->pdfFileEdit()->text();
            // The printer set-up refuses a file in a folder that is not there.
            proposedFolderExists = QFileInfo(proposed).dir().exists();
            if (!typed.isNull()) o->pdfFileEdit()->setText(typed);
            return int(QDialog::Accepted);
        }
        return 0;
    };
    window->clickContentNode(2); // Fire Doors
    {
        // The documents folder is made through the file-system seam.
        platform::FaultyFileSystem seam(platform::fileSystem());
        platform::ScopedFileSystem scoped(seam);
        window->printOrExport(output::Print);
        EXPECT_GE(seam.folders, 1);
    }
    EXPECT_EQ(proposed.toStdString(), documents + "/Fire Doors.pdf");
    EXPECT_TRUE(proposedFolderExists);
    EXPECT_TRUE(files::fileExists(platform::NativePath(documents + "/Fire Doors.pdf")))
        << "documents folder made";
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui.calls().empty()) << ui.calls().front().text;
    // The status line says where the file went, with its full name.
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
              "PDF file written: " + documents + "/Fire Doors.pdf");

    // A typed file in a folder that cannot be made fails with a message in front...
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "blocker"), "a file, not a folder"));
    typed = QString::fromStdString(dir + "blocker/out.pdf");
    window->printOrExport(output::Print);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls().back().text.find("The printer could not be started."), std::string::npos);
    EXPECT_FALSE(ui.printingWindowShown);
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(),
              "PDF file written: " + documents + "/Fire Doors.pdf"); // not the failed one
    // ...and the next print, to a typed name without a folder or an extension, works.
    typed = QStringLiteral("second try");
    window->printOrExport(output::Print);
    EXPECT_EQ(ui.calls().size(), 1u) << ui.calls().back().text;
    // The dialog proposes the name typed last, even though that print failed. The bare "second
    // try" is nevertheless placed in the documents folder, not beside the failed name, and gets
    // ".pdf" added.
    EXPECT_EQ(proposed.toStdString(), dir + "blocker/out.pdf");
    EXPECT_TRUE(files::fileExists(platform::NativePath(documents + "/second try.pdf")));

    // An existing file is replaced only when the user says so.
    ui.queueAnswer(platform::idNo);
    window->printOrExport(output::Print);
    // One call more, the question itself. The handler would accept the same name again, so a count
    // of two also shows that No ends the print instead of asking once more.
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_NE(ui.calls().back().text.find("already exists"), std::string::npos);
    // The local service ends with this test, so the fixture's own is put back before the window is
    // taken down.
    platform::setUi(&this->ui);
}

// The printer does not say when the disk refuses its writes: under a file-size limit (in a child
// process, the real system's short writes) the cut file does not replace the earlier PDF file,
// and the user is told why.
TEST_F(ReaderOutputTest, APdfFileCutShortKeepsTheEarlierOneAndSaysWhy) {
    openA();
    const std::string target = dir + "kept.pdf";
    ASSERT_TRUE(files::writeFile(platform::NativePath(target), "the earlier print"));
    window->printer().setOutputFormat(QPrinter::PdfFormat);
    modal = [&](QDialog& d) {
        if (qobject_cast<OutputScopeDialog*>(&d)) return int(output::CurrentModule);
        if (auto* o = qobject_cast<PrintOptionsDialog*>(&d)) {
            o->pdfFileEdit()->setText(QString::fromStdString(target));
            return int(QDialog::Accepted);
        }
        return 0;
    };
    window->clickContentNode(2);
    // The pattern has a star at both ends and hidden files are included, so a partly written
    // temporary file left beside the target would show up as an extra name.
    const auto folderHoldsOnly = [&](const QStringList& names) {
        const QStringList all = QDir(QString::fromStdString(dir))
                                    .entryList({QStringLiteral("*kept.pdf*")},
                                               QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(all, names);
    };
    // A disk that fills up part way, through the file-system seam's fault double.
    {
        platform::FaultyFileSystem faulty(platform::fileSystem());
        platform::ScopedFileSystem scoped(faulty);
        // The limit is far below what a PDF file needs, so the write starts well and fails part
        // way.
        faulty.reset({.diskFullAfter = 300});
        ui.clear();
        ui.queueAnswer(platform::idYes); // replace the earlier file
        window->printOrExport(output::Print);
        // The first call is the question about replacing the file, the second the failure, which
        // must carry the system's own reason.
        ASSERT_EQ(ui.calls().size(), 2u);
        EXPECT_NE(ui.calls()[1].text.find("could not be written"), std::string::npos);
        EXPECT_NE(ui.calls()[1].text.find("No space left on device"), std::string::npos)
            << ui.calls()[1].text;
    }
    std::string bytes;
    ASSERT_EQ(files::readFile(platform::NativePath(target), 1 << 20, bytes), files::ReadResult::Ok);
    EXPECT_EQ(bytes, "the earlier print");
    folderHoldsOnly({QStringLiteral("kept.pdf")});

    // Under a file-size limit, in a child process: the real system's short writes.
    const auto print = [&] {
        // Runs in the child process, whose recorded calls the parent cannot see. The verdict is
        // therefore returned as a number: 0 when the last message tells of the failed write, 1
        // otherwise.
        ui.clear();
        ui.queueAnswer(platform::idYes); // replace the earlier file
        window->printOrExport(output::Print);
        const bool said = !ui.calls().empty() &&
                          ui.calls().back().text.find("could not be written") != std::string::npos;
        return said ? 0 : 1;
    };
    EXPECT_EQ(testenv::runUnderFileSizeLimit(512, print), 0);
    // The file is shared by both processes, so the parent can judge here what the child's print
    // left behind.
    ASSERT_EQ(files::readFile(platform::NativePath(target), 1 << 20, bytes), files::ReadResult::Ok);
    EXPECT_EQ(bytes, "the earlier print");
}

// A link planted at the PDF file's name is not followed, even after a Yes to replacing: the
// message says where it leads, the file it leads to stays, and another name prints.
TEST_F(ReaderOutputTest, APdfPrintDoesNotWriteThroughALinkAtItsName) {
    openA();
    const std::string victim = dir + "victim.txt";
    ASSERT_TRUE(files::writeFile(platform::NativePath(victim), "another user's file"));
    const std::string linked = dir + "Fire Doors.pdf";
    ASSERT_EQ(::symlink(victim.c_str(), linked.c_str()), 0);
    // The options dialog shows again after the refusal: the second time, cancelled; then
    // another name is typed.
    std::vector<QString> typed = {QString::fromStdString(linked), QString()};
    size_t options = 0;
    window->printer().setOutputFormat(QPrinter::PdfFormat);
    modal = [&](QDialog& d) {
        if (qobject_cast<OutputScopeDialog*>(&d)) return int(output::CurrentModule);
        if (auto* o = qobject_cast<PrintOptionsDialog*>(&d)) {
            // The index stops at the last entry, so a further showing repeats it instead of
            // reading past the end: with two names, showings 0, 1 and 2 use entries 0, 1 and 1.
            // The counter goes on rising and tells how often the dialog appeared.
            const QString name = typed[std::min(options++, typed.size() - 1)];
            if (name.isEmpty()) return int(QDialog::Rejected);
            o->pdfFileEdit()->setText(name);
            return int(QDialog::Accepted);
        }
        return 0;
    };
    window->clickContentNode(2);
    ui.clear();
    ui.queueAnswer(platform::idYes);
    window->printOrExport(output::Print);
    EXPECT_EQ(options, 2u);
    // Although a Yes is waiting for a question about replacing, the only message is the refusal: a
    // link at the name is turned down without asking.
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("is a link to \"" + victim + "\""), std::string::npos)
        << ui.calls()[0].text;
    std::string bytes;
    ASSERT_EQ(files::readFile(platform::NativePath(victim), 1 << 20, bytes), files::ReadResult::Ok);
    EXPECT_EQ(bytes, "another user's file");
    // The link itself must also survive, not only the file it points to.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(linked)).isSymLink());

    // Second round: the link is refused again, then the other name is accepted in the dialog that
    // comes back, with no further message.
    typed = {QString::fromStdString(linked), QString::fromStdString(dir + "mine.pdf")};
    options = 0;
    ui.clear();
    window->printOrExport(output::Print);
    EXPECT_EQ(options, 2u);
    EXPECT_EQ(ui.calls().size(), 1u);
    ASSERT_EQ(files::readFile(platform::NativePath(dir + "mine.pdf"), 1 << 20, bytes),
              files::ReadResult::Ok);
    // A PDF file begins with these five characters, so this tells a real print from an empty or
    // foreign file.
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
}

TEST_F(ReaderOutputTest, CurrentModuleScopeRefusesLockedAndMissingSelections) {
    openA();
    // Index 3 is Secret, the locked module. Choosing the current module must not get round its
    // lock.
    window->clickContentNode(3);
    answerOutput(1);
    window->printOrExport(1);
    EXPECT_TRUE(messaged("Can not print this module."));
}

TEST_F(ReaderOutputTest, ExportWritesOneFileWithPicturesAndReportsFailures) {
    const std::string documents = dir + "home/Documents";
    ASSERT_TRUE(files::writeFile(
        platform::NativePath(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() +
                             "/user-dirs.dirs"),
        "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n"));
    openA();
    // The file proposed is named after what is exported, in the documents folder, as a print's
    // is: the book's name for the whole book, the module's for one module.
    std::vector<std::string> proposals;
    // Notes the proposal before replacing it, since path carries the name in both directions.
    window->hooks.chooseExportFile = [&](std::string& path) {
        proposals.push_back(path);
        path = exportPath;
        return true;
    };
    // Neither "out" nor "out/sub" exists yet, so the export has to make the folders.
    exportPath = dir + "out/sub/book.html";
    answerOutput(3);
    window->item(reader::ReaderItem::Export)->trigger();
    std::string html;
    ASSERT_EQ(files::readFile(platform::NativePath(exportPath), 1 << 20, html),
              files::ReadResult::Ok);
    EXPECT_NE(html.find("<li><a href=\"#VQAnchor_Fire Doors\">Fire Doors</a></li>"),
              std::string::npos);
    EXPECT_NE(html.find("<a name=\"VQAnchor_Lifts\"></a>"), std::string::npos);
    EXPECT_NE(html.find("<A HREF=\"#VQAnchor_Lifts\">lifts</A>"), std::string::npos);
    EXPECT_NE(html.find("SRC=\"lift plan.png\""), std::string::npos);
    EXPECT_EQ(html.find("Not for print."), std::string::npos);
    // The picture is written beside the HTML file, which is what makes its relative SRC resolve.
    EXPECT_TRUE(files::fileExists(platform::NativePath(dir + "out/sub/lift plan.png")));
    EXPECT_TRUE(messaged("Done exporting Safety Manual"));

    // The current module alone: no contents list, its link becomes underlined text.
    window->clickContentNode(0);
    exportPath = dir + "out/one.html";
    answerOutput(1);
    window->printOrExport(2);
    ASSERT_EQ(files::readFile(platform::NativePath(exportPath), 1 << 20, html),
              files::ReadResult::Ok);
    EXPECT_EQ(html.find("<ol>"), std::string::npos);
    // The link's target, Lifts, is not part of this export, so a link would lead nowhere.
    EXPECT_NE(html.find("<u>lifts</u>"), std::string::npos);
    EXPECT_EQ(proposals, (std::vector<std::string>{documents + "/Safety Manual.html",
                                                   documents + "/Introduction.html"}));

    // A file that cannot be written is reported, not announced as done.
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "blocker"), "a file, not a folder"));
    size_t before = ui.calls().size();
    exportPath = dir + "blocker/book.html";
    window->printOrExport(2);
    // Exactly one new message, the failure. A "Done" after it would make two, which messaged()
    // could not tell from the earlier exports.
    ASSERT_EQ(ui.calls().size(), before + 1);
    EXPECT_NE(ui.calls().back().text.find("could not be written"), std::string::npos);

    // A link or a folder at the chosen name is said, and the user is asked for another name;
    // the file a link leads to stays as it was.
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "victim.txt"), "another's file"));
    ASSERT_EQ(::symlink((dir + "victim.txt").c_str(), (dir + "out/link.html").c_str()), 0);
    // Tried in this order: a link, a folder, then a free name. When the names run out the hook
    // answers as cancelled, so a reader that keeps asking still comes to an end.
    std::vector<std::string> chosen = {dir + "out/link.html", dir + "out/sub",
                                       dir + "out/other.html"};
    window->hooks.chooseExportFile = [&](std::string& path) {
        if (chosen.empty()) return false;
        path = chosen.front();
        chosen.erase(chosen.begin());
        return true;
    };
    before = ui.calls().size();
    window->printOrExport(2);
    EXPECT_TRUE(chosen.empty());
    // Three messages: the refusal of the link, the refusal of the folder, and the announcement of
    // the finished export.
    ASSERT_EQ(ui.calls().size(), before + 3);
    EXPECT_NE(ui.calls()[before].text.find("is a link to"), std::string::npos);
    EXPECT_NE(ui.calls()[before + 1].text.find("is not a file"), std::string::npos);
    EXPECT_TRUE(messaged("Done exporting"));
    std::string victim;
    ASSERT_EQ(files::readFile(platform::NativePath(dir + "victim.txt"), 1 << 20, victim),
              files::ReadResult::Ok);
    EXPECT_EQ(victim, "another's file");
    EXPECT_TRUE(files::fileExists(platform::NativePath(dir + "out/other.html")));
}

TEST_F(ReaderOutputTest, CustomListingPrintsTheTickedModulesAndClearsMarks) {
    openA();
    // Opening the book visits the Introduction and this click visits Fire Doors, which gives the
    // two rows the custom listing starts with.
    window->clickContentNode(2);
    exportPath = dir + "custom.html";
    modal = [](QDialog& d) {
        if (qobject_cast<OutputScopeDialog*>(&d)) return 4;
        if (auto* c = qobject_cast<CustomPrintDialog*>(&d)) {
            // Visited: Introduction and Fire Doors.
            EXPECT_EQ(c->checkList()->count(), 2);
            c->displayAllBox()->click(); // every printable module
            // Five modules less the locked one.
            EXPECT_EQ(c->checkList()->count(), 4);
            c->show();
            saveShot(*c, "custom-listing");
            // Clears the ticks first, so that the single one set next decides the output. With
            // Secret left out, Lifts is at row 3 here although its index in the book is 4.
            c->checkAll(false);
            c->checkList()->item(3)->setCheckState(Qt::Checked); // Lifts
            // The real button is clicked so that the dialog takes over the ticks; the value
            // returned afterwards is what the reader sees as the dialog's result.
            c->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            return int(QDialog::Accepted);
        }
        return 0;
    };
    window->printOrExport(2);
    std::string html;
    ASSERT_EQ(files::readFile(platform::NativePath(dir + "custom.html"), 1 << 20, html),
              files::ReadResult::Ok);
    EXPECT_NE(html.find("Lifts stop"), std::string::npos);
    EXPECT_EQ(html.find("Fire doors close"), std::string::npos);
    // The marks are cleared down to the current module.
    EXPECT_EQ(countModules(window->currentBook()->visited), 1);
}

TEST_F(ReaderOutputTest, BookFolderArchivesAreUnpackedAtStartWithoutTheirFolders) {
    std::string book;
    {
        fixtures::BookSpec spec;
        spec.title = "Delivered";
        spec.modules = {{"News", 1, 0, 0, page("<P>Delivered later.</P>")}};
        ASSERT_TRUE(fixtures::writeHandbook(spec, book));
    }
    const std::string second = dir + "lib2/";
    ASSERT_TRUE(files::makeFolders(platform::NativePath(second + "inner")));
    ASSERT_TRUE(files::writeFile(platform::NativePath(dir + "old.txt"), "old"));
    // The two archives differ in the case of their extension, and both have to be found. The first
    // has a stored folder path and a file that already exists, the second an entry that climbs out
    // of its folder.
    writeZip(dir + "books.ZHB", {{"stored/folder/delivered.hb4", book}, {"old.txt", "new"}});
    writeZip(second + "bad.zhb", {{"fine.txt", "x"}, {"../escaped.txt", "y"}});
    // Unpacking belongs to startUp(): the files are checked before formShow(). The program folder
    // is searched as well as the one named by "bookdir=".
    ASSERT_TRUE(window->startUp({"nosplash", "bookdir=" + second}));
    // Stored folders are not restored; files are replaced; archives are deleted.
    EXPECT_TRUE(files::fileExists(platform::NativePath(dir + "delivered.hb4")));
    EXPECT_FALSE(files::fileExists(platform::NativePath(dir + "stored/folder/delivered.hb4")));
    std::string old;
    ASSERT_EQ(files::readFile(platform::NativePath(dir + "old.txt"), 100, old),
              files::ReadResult::Ok);
    EXPECT_EQ(old, "new");
    EXPECT_FALSE(files::fileExists(platform::NativePath(dir + "books.ZHB")));
    // An archive with an entry outside its folder is refused whole, reported and deleted.
    EXPECT_TRUE(messaged("Attempts to decompress the data file [bad.zhb] has failed."));
    // From lib2/, "../escaped.txt" would land in the scratch folder itself, so that is where it is
    // looked for.
    EXPECT_FALSE(files::fileExists(platform::NativePath(dir + "escaped.txt")));
    // This entry is harmless and comes first in the archive, so its absence shows that the names
    // are checked before anything is unpacked.
    EXPECT_FALSE(files::fileExists(platform::NativePath(second + "fine.txt")));
    EXPECT_FALSE(files::fileExists(platform::NativePath(second + "bad.zhb")));
    window->formShow();
    EXPECT_EQ(window->library().shownCount, 2); // a.hb4 and the delivered book
}

TEST_F(ReaderOutputTest, CaptureAssociationsRegistersHandbooksForThisCopy) {
    ASSERT_TRUE(
        files::writeFile(platform::NativePath(dir + "veltrum"), "the reader's program file"));
    openA();
    // Notes the system commands instead of running them, so the desktop settings of the machine
    // stay untouched.
    std::vector<std::vector<std::string>> tools;
    window->hooks.runTool = [&](const std::vector<std::string>& command) {
        tools.push_back(command);
        return true;
    };
    ASSERT_TRUE(window->item(reader::ReaderItem::CaptureAssociations)->isEnabled());
    // Cancel first: no desktop entry may be written before the user agrees.
    ui.queueAnswer(platform::idCancel);
    window->item(reader::ReaderItem::CaptureAssociations)->trigger();
    const std::string entry = platform::userDataFolder() + "applications/veltrum.desktop";
    EXPECT_FALSE(files::fileExists(platform::NativePath(entry)));
    ui.queueAnswer(platform::idOk);
    window->item(reader::ReaderItem::CaptureAssociations)->trigger();
    std::string text;
    ASSERT_EQ(files::readFile(platform::NativePath(entry), 1 << 20, text), files::ReadResult::Ok);
    // The program's path is quoted, as a folder name may hold blanks, while %f, which the desktop
    // replaces by the file opened, is outside the quotes.
    EXPECT_NE(text.find("Exec=\"" + dir + "veltrum\" %f"), std::string::npos);
    // The list is not emptied between the two tries, so three is the total for the cancelled and
    // the accepted one together.
    EXPECT_EQ(tools.size(), 3u);
    EXPECT_TRUE(messaged("File Association Captured!"));
    EXPECT_FALSE(messaged("Microsoft"));
}

TEST_F(ReaderOutputTest, CancelledLibrarySearchShowsTheMatchesFoundSoFar) {
    // With a.hb4 this makes three books, and "doors" occurs in all of them. A search that ran to
    // its end would show 3, so the 1 found below can only come from the cancelling.
    for (const char* name : {"b.hb4", "c.hb4"}) {
        fixtures::BookSpec spec;
        spec.title = name;
        spec.modules = {{"Doors", 1, 0, 0, page("<P>Fire doors everywhere.</P>")}};
        write(name, spec);
    }
    std::vector<QString> statuses;
    // Called by the search as it goes along, while its form is the active modal window. The status
    // text is collected first; at step 1 the form's own Cancel button is clicked, after the book
    // of step 0 has been searched.
    window->hooks.librarySearchStep = [&](int j) {
        if (QWidget* form = QApplication::activeModalWidget()) {
            for (auto* label : form->findChildren<QLabel*>())
                if (label->text().startsWith("Searching book")) statuses.push_back(label->text());
            if (j == 1)
                if (auto* cancel = form->findChild<QPushButton*>(QStringLiteral("CancelBtn")))
                    cancel->click();
        }
    };
    ASSERT_TRUE(window->startUp({"nosplash"}));
    window->formShow();
    ASSERT_EQ(window->library().shownCount, 3);
    TQIRNOptions options = window->currentSearchOptions();
    options.searchText = "doors";
    window->librarySearch(options);
    EXPECT_EQ(window->libraryTabCount(), 2);
    EXPECT_EQ(window->library().shownCount, 1);
    ASSERT_FALSE(statuses.empty());
    // Books are counted from 0 in this text, while the total is the plain number of books.
    EXPECT_EQ(statuses[0], "Searching book 0 (out of 3 books)");
}

} // namespace

// Escape closes the viewer as its Close button does, wherever the focus is, and the viewer
// keeps the size it was closed with.
TEST_F(ReaderOutputTest, EscapeClosesTheImageViewerFromAnyOfItsControls) {
    const std::string a = dir + "a.png";
    ASSERT_TRUE(files::writeFile(platform::NativePath(a), png(40, 20)));
    const std::string placement = std::string(kReaderKey) + "\\forms\\helpGraphForm";
    // Grows by 10 each round, giving 500, 510 and 520, so a width left in the registry by the
    // round before cannot pass for the new one.
    int width = 500;
    for (const char* focus : {"GraphList", "ScrollBox1", "zoom11Btn"}) {
        {
            GraphViewer viewer({{a, "First"}, {a, "Again"}}, 0);
            // exec() blocks, so the key press is queued beforehand and runs once the dialog's
            // event loop does. Focus and width are captured by value, the viewer by reference,
            // which holds because it is also the timer's context object.
            QTimer::singleShot(0, &viewer, [&viewer, focus, width] {
                viewer.resize(width, 400);
                QWidget* w = viewer.findChild<QWidget*>(QString::fromLatin1(focus));
                w->setFocus();
                QTest::keyClick(w, Qt::Key_Escape);
            });
            // If Escape does nothing, this ends the dialog after three seconds with a result the
            // check below rejects, so the test fails instead of hanging. The timer is bound to the
            // viewer and goes with it, so it cannot fire in a later round.
            QTimer::singleShot(3000, &viewer, [&viewer] { viewer.done(99); }); // no Escape
            EXPECT_EQ(viewer.exec(), QDialog::Rejected) << focus;
        }
        // Read after the block has ended, when the viewer has been closed and destroyed and its
        // size must have been stored.
        EXPECT_EQ(platform::registry().readDword(platform::Hive::CurrentUser, placement, "Width"),
                  static_cast<uint32_t>(width))
            << focus;
        width += 10;
    }
}
