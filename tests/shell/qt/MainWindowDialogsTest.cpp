// The small windows of the main window's dialog commands, offscreen: the Display Options dialog,
// the tips window, the keyboard help window, the help graphics viewer and the About box, and the
// command map as the main window shows it.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>

#include "controls/qt/HelpInfo.h"
#include "fixtures/SampleElementBuilder.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "model/UteqText.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtText.h"
#include "reporting/qt/RtfReportViewer.h"
#include "shell/DialogCommands.h"
#include "shell/GridCommands.h"
#include "shell/Workspace.h"
#include "shell/XmlCommands.h"
#include "shell/qt/AboutBox.h"
#include "shell/qt/DisplayOptionsDialog.h"
#include "shell/qt/HelpGraphicsForm.h"
#include "shell/qt/MainGrid.h"
#include "shell/qt/MainWindow.h"
#include "shell/qt/MainWindowCommands.h"
#include "shell/qt/SplashForm.h"
#include "shell/qt/TipsForm.h"
#include "support/MenuPaths.h"
#include "support/TestEnv.h"

using namespace korva;
using helppages::menuItem;

namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousUi_ = platform::setUi(&ui_);
        folder_ = testenv::makeScratchFolder();
        platform::setProgramFolderForTests(folder_);
    }
    void TearDown() override {
        platform::setProgramFolderForTests("");
        platform::setUi(previousUi_);
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string LastMessage() const { return ui_.calls().empty() ? "" : ui_.calls().back().text; }

    platform::ScriptedUi ui_;
    platform::UiServices* previousUi_ = nullptr;
    std::string folder_;
};

void Key(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

} // namespace

// ---- Display Options ----

TEST_F(DialogsTest, AFontNameThatIsNotInstalledDisablesOk) {
    TfrmDisplayOpts dialog;
    ASSERT_GT(dialog.fontBox()->count(), 0);
    dialog.fontBox()->setEditText(QStringLiteral("No Such Font Anywhere"));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dialog.f10Label()->isEnabled());
    dialog.confirm(); // F10 and Ok do nothing now
    EXPECT_EQ(dialog.result(), 0);
    dialog.fontBox()->setEditText(dialog.fontBox()->itemText(0));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.f10Label()->isEnabled());
}

// The font box selects the stored font's name, else the family the grid draws in its place;
// Ok without a change keeps the stored spelling, and choosing another family changes it.
TEST_F(DialogsTest, TheFontBoxShowsTheStoredNameElseTheFamilyTheGridDraws) {
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    ASSERT_FALSE(families.isEmpty());
    const auto listed = [&](const QString& name) {
        return families.contains(name, Qt::CaseInsensitive);
    };
    // What the grid draws for a name: the family the desktop finds for it.
    const auto drawn = [&](const char* name) {
        const QString family = platform::desktopFontFamily(QString::fromLatin1(name));
        const qsizetype at = families.indexOf(QRegularExpression(
            QStringLiteral("^") + QRegularExpression::escape(family) + QStringLiteral("$"),
            QRegularExpression::CaseInsensitiveOption));
        return at >= 0 ? families[at] : families.first();
    };
    const QString arial = drawn("Arial");
    const QString fallback = drawn("No Such Font Anywhere");
    const std::string fallbackName = platform::toCp1252(fallback);
    struct Case {
        std::string stored;
        QString shown;
        QString choose; // empty: the user does not touch the font box
        std::string expected;
    };
    std::vector<Case> cases = {
        {"Arial;Bold;8", arial, {}, "Arial;Bold;8"},
        // A stored font that is not installed stays until the user picks another name.
        {"No Such Font Anywhere;Italic;10", fallback, {}, "No Such Font Anywhere;Italic;10"},
        {"No Such Font Anywhere;Italic;10", fallback, fallback, fallbackName + ";Italic;10"},
    };
    if (listed(QStringLiteral("Arial")))
        cases.push_back({"arial;Italic;10", arial, {}, "arial;Italic;10"});
    if (listed(QStringLiteral("Liberation Serif"))) {
        cases.push_back({"Liberation Serif;Bold;8",
                         QStringLiteral("Liberation Serif"),
                         {},
                         "Liberation Serif;Bold;8"});
        cases.push_back(
            {"Arial;Bold;8", arial, QStringLiteral("Liberation Serif"), "Liberation Serif;Bold;8"});
    }
    for (const Case& c : cases) {
        mainDisplayFont = c.stored;
        TfrmDisplayOpts dialog;
        EXPECT_EQ(dialog.fontBox()->currentText(), c.shown) << c.stored;
        if (!c.choose.isEmpty()) {
            dialog.fontBox()->setEditText(QStringLiteral("x"));
            dialog.fontBox()->setEditText(c.choose);
        }
        dialog.confirm();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(mainDisplayFont, c.expected) << c.stored;
    }
}

// Through the main window's command: with a stored font that is not installed, Ok with nothing
// touched leaves the setting and the grid's font as they were, and so does Cancel; a size
// chosen keeps the stored name, a name chosen replaces it.
TEST_F(DialogsTest, DisplayOptionsKeepAStoredFontThatIsNotInstalledUntilAnotherIsPicked) {
    Tmain window({});
    installMainGrid(window);
    registerMainWindowCommands(window);
    window.workspace().services().withdraw(service::kShowTips);
    const std::string stored = "No Such Font Anywhere;Italic;10";
    mainDisplayFont = stored;
    window.workspace().services().find<void()>(service::kSetUpGridFont)();
    const QFont gridFont = window.gridArea()->font();
    ASSERT_TRUE(gridFont.italic());
    ASSERT_EQ(gridFont.pointSize(), 10);
    // Runs the command; `change` acts on the dialog once it is up, `accept` says how it closes.
    const auto run = [&](const std::function<void(TfrmDisplayOpts&)>& change, bool accept) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfrmDisplayOpts*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            if (change) change(*dialog);
            if (accept)
                dialog->okButton()->click();
            else
                dialog->reject();
        });
        window.workspace().commands().trigger(command::kDisplayOptions);
        EXPECT_TRUE(seen);
    };

    run({}, true);
    EXPECT_EQ(mainDisplayFont, stored);
    EXPECT_EQ(window.gridArea()->font(), gridFont);

    run([](TfrmDisplayOpts& dialog) { dialog.fontSizeBox()->setEditText(QStringLiteral("12")); },
        false);
    EXPECT_EQ(mainDisplayFont, stored);
    EXPECT_EQ(window.gridArea()->font(), gridFont);

    run([](TfrmDisplayOpts& dialog) { dialog.fontSizeBox()->setEditText(QStringLiteral("12")); },
        true);
    EXPECT_EQ(mainDisplayFont, "No Such Font Anywhere;Italic;12");
    EXPECT_EQ(window.gridArea()->font().pointSize(), 12);
    EXPECT_EQ(window.gridArea()->font().family(), gridFont.family());

    QString picked;
    run(
        [&picked](TfrmDisplayOpts& dialog) {
            QComboBox* box = dialog.fontBox();
            picked = box->itemText(box->count() - 1);
            box->setCurrentIndex(box->count() - 1);
        },
        true);
    EXPECT_EQ(mainDisplayFont, platform::toCp1252(picked) + ";Italic;12");
    EXPECT_EQ(window.gridArea()->font().family(), platform::desktopFontFamily(picked));
    resetModelState();
}

TEST_F(DialogsTest, ColumnCountOutsideOneToThreeIsRefusedAndPutBack) {
    numDisplayColumns = 2;
    TfrmDisplayOpts dialog;
    EXPECT_TRUE(dialog.columnBox(1)->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.columnBox(2)->isVisibleTo(&dialog));
    dialog.columnsEdit()->setValue(4);
    EXPECT_EQ(LastMessage(), kColumnCountMessage);
    EXPECT_EQ(dialog.columnsEdit()->value(), 2);
    dialog.columnsEdit()->setValue(0);
    EXPECT_EQ(dialog.columnsEdit()->value(), 2);
    dialog.columnsEdit()->setValue(3);
    EXPECT_TRUE(dialog.columnBox(2)->isVisibleTo(&dialog));
}

TEST_F(DialogsTest, CheckingAGroupInOneColumnClearsItInTheOthers) {
    ColumnContent = {128 | 32, 64, 32};
    TfrmDisplayOpts dialog;
    dialog.columnCheck(1, 2)->setChecked(true);
    EXPECT_FALSE(dialog.columnCheck(0, 2)->isChecked());
    EXPECT_TRUE(dialog.columnCheck(1, 2)->isChecked());
    EXPECT_FALSE(dialog.columnCheck(2, 2)->isChecked());
    EXPECT_TRUE(dialog.columnCheck(0, 0)->isChecked());
}

TEST_F(DialogsTest, ConfirmingStoresTheSchemeAndAnUnlistedSizeBecomesTen) {
    mainDisplayFont = "Arial;15";
    orgColors = true;
    TfrmDisplayOpts dialog;
    EXPECT_EQ(dialog.fontSizeBox()->currentText(), QString());
    dialog.gtbButton()->click();
    dialog.confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(orgColors);
    EXPECT_EQ(lowColor, 0x0000CC00);
    TFontDesc font;
    TextToFont(mainDisplayFont, font);
    EXPECT_EQ(font.size, 10);
}

TEST_F(DialogsTest, CancelKeepsSettingsButNotTheCustomColours) {
    orgColors = true;
    customColors.clear();
    {
        TfrmDisplayOpts dialog;
        dialog.colourDialog = [](int32_t&, std::vector<int32_t>& custom) {
            custom[0] = 0x00123456;
            return false; // the colour dialog was cancelled
        };
        dialog.gtbButton()->click();
        dialog.editKeyColour(ckLow);
        dialog.reject();
    }
    EXPECT_TRUE(orgColors);
    ASSERT_FALSE(parseCustomColours(customColors).empty());
    EXPECT_EQ(parseCustomColours(customColors)[0], 0x00123456);
}

// ---- Baselining ----

// While the hub is open the grid is hidden, and its place stays: the panels below it keep
// where they are.
TEST_F(DialogsTest, TheMainWindowKeepsItsLayoutWhileTheBaseliningHubIsOpen) {
    Tmain window({});
    registerMainWindowCommands(window);
    // The tips window of the first activation would wait for a click.
    window.workspace().services().withdraw(service::kShowTips);
    std::unique_ptr<TElement> element = sample::Make();
    RebuildObjectRefs(*element);
    element->openMode = kOpenModeWritable;
    element->fileType = kFileTypeElement;
    appendOpenElement(element);
    window.workspace().setCurrentElementIndex(0);
    window.workspace().updateCurrentElement();
    window.workspace().refresh(true);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    QWidget* summary = window.globalSummaryPanel();
    const QPoint before = summary->mapTo(&window, QPoint(0, 0));
    bool shown = false;
    bool gridHidden = false;
    QPoint during;
    window.workspace().services().provide<void(int32_t)>(service::kShowBaselining, [&](int32_t) {
        QApplication::processEvents(); // the layout settles while the hub runs
        shown = true;
        gridHidden = !window.gridArea()->isVisible();
        during = summary->mapTo(&window, QPoint(0, 0));
    });
    window.workspace().commands().trigger(command::kBaselining);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(gridHidden);
    EXPECT_EQ(during, before);
    EXPECT_TRUE(window.gridArea()->isVisible());
    resetModelState();
}

// Behind the hub the grid's place shows the grid as it was (not a blank area), whether the hub
// was opened from the menu and Ctrl+Alt+B or after New Element.
TEST_F(DialogsTest, TheGridStaysInViewBehindTheBaseliningHubOpenedEitherWay) {
    Tmain window({});
    installMainGrid(window); // the grid that draws the rows
    registerMainWindowCommands(window);
    window.workspace().services().withdraw(service::kShowTips);
    const auto addElement = [] {
        std::unique_ptr<TElement> element = sample::Make();
        RebuildObjectRefs(*element);
        element->openMode = kOpenModeWritable;
        element->fileType = kFileTypeElement;
        appendOpenElement(element);
    };
    addElement();
    window.workspace().setCurrentElementIndex(0);
    window.workspace().updateCurrentElement();
    window.workspace().refresh(true);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    QWidget* grid = window.gridArea();
    const QRect place(grid->mapTo(&window, QPoint(0, 0)), grid->size());
    const QImage before = window.grab(place).toImage();
    const auto colourCount = [](const QImage& image) {
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
        return colours.size();
    };
    ASSERT_GT(colourCount(before), 3u); // rows are drawn
    int32_t runs = 0;
    bool gridHidden = false;
    QImage during;
    window.workspace().services().provide<void(int32_t)>(service::kShowBaselining, [&](int32_t) {
        QApplication::processEvents();
        ++runs;
        gridHidden = !window.gridArea()->isVisible();
        during = window.grab(place).toImage();
    });
    QAction* action = window.commandAction(command::kBaselining);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+B")));
    action->trigger();
    ASSERT_EQ(runs, 1);
    EXPECT_TRUE(gridHidden); // the rows are not drawn while the hub may change the records
    EXPECT_TRUE(during == before);

    // New Element, and Yes to the question that follows: the same command runs.
    window.workspace().services().provide<bool()>(service::kCreateNewElement, [&] {
        addElement();
        return true;
    });
    ui_.queueAnswer(platform::idYes);
    gridHidden = false;
    during = QImage();
    window.workspace().commands().trigger(command::kNewElement);
    ASSERT_EQ(runs, 2);
    EXPECT_TRUE(gridHidden);
    EXPECT_GT(colourCount(during), 3u); // the grid's rows, not an empty area
    EXPECT_TRUE(window.gridArea()->isVisible());
    resetModelState();
}

// ---- Tips ----

TEST_F(DialogsTest, TipsShowInTurnFromTheNextTipSetting) {
    Write("TIPS.TXT", "One\r\n\r\nTwo\r\n\r\nThree");
    NextTip = 5;
    Ttipform tips;
    EXPECT_EQ(tips.tips().size(), 3u);
    EXPECT_TRUE(tips.nextTipButton()->isEnabled());
    EXPECT_TRUE(tips.viewer()->toPlainText().contains(QStringLiteral("One")));
    EXPECT_EQ(NextTip, 2);
    tips.nextTipButton()->click();
    EXPECT_TRUE(tips.viewer()->toPlainText().contains(QStringLiteral("Two")));
    EXPECT_EQ(NextTip, 3);
}

TEST_F(DialogsTest, TheStartUpBoxIsWrittenAtOnceEvenWhenTheWindowIsCancelled) {
    Showtips = true;
    Ttipform tips;
    EXPECT_FALSE(tips.nextTipButton()->isEnabled()); // no TIPS.TXT
    EXPECT_TRUE(tips.viewer()->toPlainText().isEmpty());
    tips.startupCheckBox()->setChecked(false);
    tips.reject();
    EXPECT_FALSE(Showtips);
}

TEST_F(DialogsTest, TipLinksOpenOnlyWebAndMailAddresses) {
    Write("TIPS.TXT", "<a href=\"file:///etc/passwd\">local</a>\n");
    Ttipform tips;
    tips.linkClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_NE(LastMessage().find("cannot be opened"), std::string::npos);
}

// ---- Keyboard help ----

TEST_F(DialogsTest, KeyboardHelpWindowShowsTheTextAndEnterCloses) {
    THelpInfo window;
    window.setExtraText(kMainWindowKeyHelp);
    const QString text = window.memo()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("COMMON KEY COMMANDS:\n\nF1 or Alt-H")));
    EXPECT_TRUE(text.contains(QStringLiteral("ADDITIONAL KEY COMMANDS (this window only):\n\n"
                                             "ctrl-B: Browse Question List\n")));
    window.show();
    Key(window.memo(), Qt::Key_Return);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
}

// Opened the first time from a fresh profile, the window stands centred over its owner (as
// far as the screen allows: the saver keeps a window on the desktop); opened again, it stands
// where it was closed.
TEST_F(DialogsTest, KeyboardHelpOpensCentredOverItsOwnerAndThenWhereItWasLeft) {
    platform::registry().deleteKey(platform::Hive::CurrentUser, "Software\\NORVEX");
    setKeyboardHelpPlacementKey("\\Software\\NORVEX\\KORVA\\Version 4");
    QWidget owner;
    owner.setGeometry(30, 20, 700, 560);
    owner.show();
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    const auto keptOnDesk = [](int start, int extent, int deskStart, int deskExtent) {
        if (start + extent > deskStart + deskExtent) start = deskStart + deskExtent - extent;
        return start < deskStart ? 0 : start;
    };
    QPoint left;
    {
        THelpInfo window(&owner);
        window.show();
        // Placed before it had a frame: off by the frame's margins at most.
        const QPoint centre = owner.frameGeometry().center();
        const QRect frame = window.frameGeometry();
        const int margin = (frame.width() - window.width()) / 2 + 1;
        EXPECT_NEAR(
            frame.x(),
            keptOnDesk(centre.x() - frame.width() / 2, frame.width(), desk.left(), desk.width()),
            margin);
        EXPECT_NEAR(
            frame.y(),
            keptOnDesk(centre.y() - frame.height() / 2, frame.height(), desk.top(), desk.height()),
            margin);
        EXPECT_GT(window.x(), 0);
        window.move(window.x() + 20, window.y());
        left = window.pos();
        Key(window.memo(), Qt::Key_Escape);
    }
    owner.move(10, 0);
    THelpInfo again(&owner);
    again.show();
    EXPECT_EQ(again.pos(), left);
    again.accept();
    setKeyboardHelpPlacementKey("");
}

// ---- Help graphics ----

TEST_F(DialogsTest, HelpGraphicsLoadFitAndReportWhatCannotBeShown) {
    Write("small.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                       "<rect width=\"40\" height=\"30\" fill=\"navy\"/></svg>");
    Write("notes.txt", "not a picture");
    Write("HELPGRFS.LST", "small.svg; Small\r\nnotes.txt;Notes\r\nmissing.png;Missing\r\n"
                          "chart.wmf;Chart\r\n");
    Write("chart.wmf", "metafile");
    THelpGraphForm form;
    form.resize(800, 600);
    form.show();
    ASSERT_EQ(form.graphics().size(), 4u);
    EXPECT_EQ(form.loadedIndex(), 0);
    EXPECT_EQ(form.naturalSize(), QSize(40, 30));
    EXPECT_EQ(form.zoomStep(), kMaxZoomStep);
    EXPECT_FALSE(form.zoomInButton()->isEnabled());
    EXPECT_FALSE(form.previousButton()->isEnabled());
    form.zoomOut();
    EXPECT_EQ(form.zoomStep(), kMaxZoomStep - 1);
    EXPECT_TRUE(form.zoomInButton()->isEnabled());
    form.next();
    EXPECT_EQ(LastMessage(), "Unsupported file format. Unable to load graphics!");
    form.next();
    EXPECT_EQ(LastMessage(), "Graphic file <missing.png> not found!");
    form.next();
    EXPECT_NE(LastMessage().find("metafile"), std::string::npos);
    EXPECT_FALSE(form.nextButton()->isEnabled());
    form.graphList()->setCurrentIndex(0);
    EXPECT_EQ(form.loadedIndex(), 0);
    form.accept();
}

// With nothing stored the viewer opens in its designed size, centred on the work area (kept
// on the screen where the screen is smaller than the viewer).
TEST_F(DialogsTest, HelpGraphicsOpensCentredOnTheScreen) {
    Write("HELPGRFS.LST", "");
    THelpGraphForm form;
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form.size(), QSize(1011, 745));
    const auto centred = [](int start, int extent, int size) {
        return std::max(0, start + (extent - size) / 2);
    };
    EXPECT_EQ(form.x(), centred(work.left(), work.width(), form.width()));
    EXPECT_EQ(form.y(), centred(work.top(), work.height(), form.height()));
}

TEST_F(DialogsTest, AHelpGraphicsListTooLargeToReadIsSaidNotShownEmpty) {
    Write("HELPGRFS.LST", std::string(kMaxHelpGraphicsListBytes + 1, 'x'));
    THelpGraphForm form;
    form.show();
    EXPECT_TRUE(form.graphics().empty());
    EXPECT_NE(LastMessage().find("Unable to read the list of help graphics."), std::string::npos);
    form.accept();
}

// ---- About ----

TEST_F(DialogsTest, AboutBoxNamesTheProgramAndALongNameWidensIt) {
    ProgramName = "KORVA";
    {
        TaboutBoxForm box;
        EXPECT_EQ(box.windowTitle(), "About KORVA");
        EXPECT_EQ(box.width(), TaboutBoxForm::kWidth);
        // The program's picture without the start-up's "Starting..." line.
        const QImage shown =
            box.picture()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect line(0, 300, 404, 24);
        EXPECT_EQ(shown.copy(line), programPicture(false).copy(line));
        EXPECT_NE(shown.copy(line), splashPicture().copy(line));
    }
    ProgramName = "KORVA Risk Workstation Enterprise Edition";
    TaboutBoxForm wide;
    EXPECT_GT(wide.width(), TaboutBoxForm::kWidth);
    wide.setVersionText(QStringLiteral(" v4.2.9 (DV3) "));
    EXPECT_EQ(wide.versionLabel()->text(), " v4.2.9 (DV3) ");
}

// The box opens in the middle of the screen, not over the window that opens it, with its
// second picture in its bottom right corner clear of the button, in a narrow box and a wide one.
TEST_F(DialogsTest, AboutBoxOpensMidScreenWithItsSecondPictureAtTheBottomRight) {
    QWidget owner;
    owner.setGeometry(0, 0, 320, 200);
    owner.show();
    for (const char* name : {"KORVA", "KORVA Risk Workstation Enterprise Edition"}) {
        ProgramName = name;
        TaboutBoxForm box(&owner);
        box.show();
        const QRect screen = box.screen()->availableGeometry();
        // Placed before it had a frame: off by the frame's margins at most; a box wider than
        // the screen keeps its left edge on it.
        const QRect frame = box.frameGeometry();
        const int margin = (frame.width() - box.width()) / 2 + 1;
        EXPECT_NEAR(frame.x(), std::max(screen.left(), screen.center().x() - frame.width() / 2),
                    margin)
            << name;
        EXPECT_NEAR(frame.y(), screen.center().y() - frame.height() / 2, margin) << name;

        const QLabel* picture = box.secondPicture();
        ASSERT_TRUE(picture->isVisible());
        const QImage image = picture->pixmap().toImage();
        ASSERT_FALSE(image.isNull());
        // A picture, not a blank: it holds the three colours of the levels at least.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
        EXPECT_GE(colours.size(), 3u) << name;
        const QRect at = picture->geometry();
        EXPECT_GT(at.left(), box.width() * 3 / 4) << name;
        EXPECT_GT(at.top(), box.height() * 3 / 4) << name;
        EXPECT_LE(at.right(), box.width()) << name;
        EXPECT_LE(at.bottom(), box.height()) << name;
        EXPECT_LE(box.width() - at.right(), 24) << name;
        EXPECT_LE(box.height() - at.bottom(), 24) << name;
        EXPECT_FALSE(at.intersects(box.okButton()->geometry())) << name;
        box.accept();
    }
}

// ---- The main window's commands ----

// A test that asks for an item the window lacks fails with the command's name and lets the
// program's other tests run.
TEST_F(DialogsTest, AMenuItemTheWindowLacksFailsTheTestWithItsName) {
    Tmain window({});
    EXPECT_EQ(&menuItem(window, command::kAbout), window.commandAction(command::kAbout));
    try {
        menuItem(window, "no.such.command");
        ADD_FAILURE() << "no item was missed";
    } catch (const std::runtime_error& missing) {
        EXPECT_NE(std::string(missing.what()).find("\"no.such.command\""), std::string::npos)
            << missing.what();
    }
}

TEST_F(DialogsTest, TheWindowsCommandsAndOnesWithoutTheirServiceSayNotAvailable) {
    Tmain window({});
    registerMainWindowCommands(window);
    // The server client is not registered here: its item is placed, and disabled.
    QAction* connect = window.commandAction(command::kConnectToServer);
    ASSERT_NE(connect, nullptr);
    EXPECT_FALSE(connect->isEnabled());
    // The notes window is not provided: its command is shown disabled and says why.
    const QAction& notes = menuItem(window, command::kViewNotes);
    EXPECT_EQ(notes.shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_FALSE(notes.isEnabled());
    EXPECT_TRUE(notes.toolTip().contains(QStringLiteral("not available")));
    EXPECT_TRUE(menuItem(window, command::kKeyboardHelp).isEnabled());
    EXPECT_EQ(menuItem(window, command::kOnlineHelp).shortcut(),
              QKeySequence(QStringLiteral("F1")));
    EXPECT_TRUE(menuItem(window, command::kAbout).isEnabled());
    EXPECT_FALSE(menuItem(window, command::kPrintSummary).isEnabled());
    EXPECT_FALSE(window.button(PanelButton::PrintSummary)->isEnabled());

    std::string shown;
    setKeyboardHelpHook([&shown](std::string_view extra) { shown = std::string(extra); });
    menuItem(window, command::kKeyboardHelp).trigger();
    // The notes window is not provided here: its key is left out until it is.
    EXPECT_EQ(shown, mainWindowKeyHelp(window.workspace().commands()));
    EXPECT_EQ(shown.find("ctrl-N"), std::string::npos);
    EXPECT_NE(shown.find("ctrl-O: Open"), std::string::npos);
    window.workspace().services().provide(service::kShowElementNotes, [](TElement&) {});
    menuItem(window, command::kKeyboardHelp).trigger();
    EXPECT_EQ(shown, kMainWindowKeyHelp);
    window.workspace().services().withdraw(service::kShowElementNotes);
    setKeyboardHelpHook({});
    unregisterMainWindowCommands(window);
}

// ---- What's New? ----

TEST_F(DialogsTest, WhatsNewShowsTheProgramHistoryOrSaysItIsMissing) {
    Tmain window({});
    registerMainWindowCommands(window);
    ASSERT_TRUE(window.workspace().commands().trigger(command::kWhatsNew));
    EXPECT_EQ(LastMessage(), "Program History is not available.");

    Write("HISTORY.RPT", "\\BVersion 4\\b\\*Our history");
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&shown, &poll] {
        if (auto* viewer = qobject_cast<TfrmRtfPreview*>(QApplication::activeModalWidget())) {
            poll.stop();
            shown = viewer->viewCopy().plainText();
            viewer->closeReport();
        }
    });
    poll.start(20);
    ASSERT_TRUE(window.workspace().commands().trigger(command::kWhatsNew));
    EXPECT_EQ(shown, QStringLiteral("Version 4\nOur history"));
}
