/*
 * Drives the main window without a user: what construction sets up, what the first show and first
 * activation run, how handed-over files are opened, and how errors reaching the window are
 * handled. Tests build the window from a list of command-line arguments and register lambdas as
 * services in its workspace; the lambdas write to a log, so the order of the start-up steps can be
 * compared as a list. Open elements, settings and the virtual date are globals that outlive a
 * window, so several tests free or restore them before going on. Message boxes go through a
 * replaceable UI object, which must be put back before the local one dies.
 */
#include "shell/qt/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "controls/ThrowSite.h"
#include "controls/qt/ApplicationExceptions.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/Tdrawp.h"
#include "fixtures/ElementFixtures.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "shell/DisplayData.h"
#include "shell/EmergencyHalt.h"
#include "shell/Workspace.h"
#include "shell/qt/EmergencyHaltWindow.h"
#include "support/TestEnv.h"

using namespace korva;

namespace {

// Runs each test with a fresh scratch folder as the working directory, because relative names on
// the window's command line are resolved against it.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the change below, since afterwards the old directory could not be found
        // again for TearDown.
        cwd_ = std::filesystem::current_path();
        work_ = testenv::makeScratchFolder();
        std::filesystem::current_path(work_);
    }
    void TearDown() override {
        std::filesystem::current_path(cwd_);
        // The /TESTAIDS argument raises this global; left set, it would carry over into the
        // windows of later tests.
        gTestMode = false;
    }
    std::string File(const std::string& name) {
        const std::string path = work_ + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }
    // An element file of our own making that opens without a question.
    std::string ElementFile(const std::string& name) {
        TElementShape shape = demoElementShape();
        shape.name = name;
        shape.classified = false;
        shape.transactions = false;
        const std::string path = work_ + "/" + name;
        // Binary mode keeps the image's bytes from newline translation. The temporary stream
        // closes at the end of the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << fixtureElementImage(shape);
        return path;
    }
    // The files of the open elements, in their order.
    static std::vector<std::string> OpenFiles() {
        // Reads the global element list, not one window's, so it also reports elements that an
        // earlier window opened and nobody freed.
        std::vector<std::string> names;
        for (int32_t i = 0; i < gElementCount; ++i) names.push_back(gElements[i]->fileName.bytes());
        return names;
    }
    std::filesystem::path cwd_;
    std::string work_;
};

} // namespace

TEST_F(MainWindowTest, CreationGivesTheDesignedWindowWithElementCommandsDisabled) {
    Tmain window({});
    EXPECT_EQ(applicationMainForm(), &window);
    EXPECT_EQ(window.objectName(), "main");
    EXPECT_EQ(window.minimumSize(), QSize(640, 440));
    EXPECT_EQ(window.versionLabel()->text(), "v4.2.9 ");
    // The tag holds 99 from construction until the first show has done its work; the command-line
    // test below sees it become 0.
    EXPECT_EQ(window.tag(), 99);
    EXPECT_FALSE(window.mainTimer()->isActive());
    EXPECT_EQ(window.mainTimer()->interval(), 50);
    EXPECT_TRUE(window.button(PanelButton::OpenSystem)->isEnabled());
    EXPECT_TRUE(window.button(PanelButton::Exit)->isEnabled());
    EXPECT_FALSE(window.button(PanelButton::SaveElement)->isEnabled());
    EXPECT_FALSE(window.button(PanelButton::Filter)->isEnabled());
    EXPECT_FALSE(window.button(PanelButton::PrintOverview)->isEnabled());
    EXPECT_FALSE(window.gridArea()->isEnabled());
    EXPECT_EQ(window.button(PanelButton::OpenSystem)->toolTip(),
              "Open existing system/element file");
    EXPECT_EQ(window.button(PanelButton::Exit)->text(), "E&xit");
    // The window has not been shown, so isVisible would be false for every child. isVisibleTo asks
    // whether the child would appear once the window does.
    EXPECT_FALSE(window.testButton()->isVisibleTo(&window));
    EXPECT_FALSE(window.topBanner()->isVisibleTo(&window));
    EXPECT_TRUE(static_cast<bool>(SecurityKeyPromptHook));
}

TEST_F(MainWindowTest, TestModeShowsTheTestButtonAndTheDebugLog) {
    // The problems of the command line are logged before the test mode is known: the log shows
    // them.
    Tmain window({"/TESTAIDS", "DIR=/no/such/folder"});
    EXPECT_TRUE(gTestMode);
    EXPECT_TRUE(window.testButton()->isVisibleTo(&window));
    ASSERT_TRUE(window.debugLog()->isVisibleTo(&window));
    EXPECT_TRUE(window.debugLog()->toPlainText().startsWith(
        QStringLiteral("The folder \"/no/such/folder\" of DIR= cannot be entered.")));
    ASSERT_TRUE(window.virtualDatePicker()->isVisibleTo(&window));
    EXPECT_EQ(window.virtualDatePicker()->Udate(), gVirtualDate);

    // The date picker writes straight to this global, so the value is kept here and put back at
    // the end of the test.
    const int32_t saved = gVirtualDate;
    window.virtualDatePicker()->setUdate(2460000);
    // A date set in the picker reaches the global at once, and TodayJulian then answers with it
    // instead of the real day.
    EXPECT_EQ(gVirtualDate, 2460000);
    EXPECT_EQ(TodayJulian(), 2460000);
    // Compares only the end of the log, because the DIR= problem reported earlier still stands at
    // its start.
    EXPECT_TRUE(window.debugLog()->toPlainText().endsWith(
        QString::fromStdString("New Date is: " + JulianToText(2460000))));
    gVirtualDate = saved;
}

TEST_F(MainWindowTest, FirstShowOpensCommandLineFilesThenOffersAutosaveThenReopens) {
    const std::string one = ElementFile("one.K4e");
    const std::string two = ElementFile("two.K4e");
    std::vector<std::string> log;
    // Each argument takes its own route: a relative and an absolute name are opened, the missing
    // file is not, PROGID= is a setting and no file, and the .k4c name is set aside as a cached
    // server file.
    Tmain window({"one.K4e", "missing.K4e", "PROGID=KORVA", two, "server/cached.k4c"});
    // Settings as the registry would give them; both are read at the first show.
    autoReopenFiles = true;
    // Paths are separated by bars, with one more bar at the end. The second window below turns the
    // same text into exactly two names, without an empty third.
    lastOpenFiles = "/old/a.K4e|/old/b.K4e|";
    ServiceRegistry& services = window.workspace().services();
    // Must not run for this window: the expected log has no "open" line, which shows that the last
    // session's files were passed over.
    services.provide(service::kOpenFiles, [&log](const std::vector<platform::NativePath>& names) {
        std::string line = "open";
        for (const auto& name : names) line += " " + name.bytes();
        log.push_back(line);
    });
    // The command line's files are open by the time the auto-saved files are offered.
    services.provide<void()>(service::kRestoreAutoSavedFiles, [&log, &one, &two] {
        log.push_back("autosave");
        // Checked inside the callback because only here can it be seen that the files were opened
        // before this step and not merely by the end of the show.
        EXPECT_EQ(OpenFiles(), (std::vector<std::string>{one, two}));
    });
    services.provide<void()>(service::kShowFirstElement,
                             [&log] { log.push_back("first element"); });
    services.provide<void()>(service::kRecreateLoginWindow,
                             [&log] { log.push_back("login window"); });
    RegisterChildWindow(&window);
    window.show();

    // The files opened, the first element is shown rather than the last session's files.
    EXPECT_EQ(log, (std::vector<std::string>{"autosave", "first element", "login window"}));
    EXPECT_EQ(OpenFiles(), (std::vector<std::string>{one, two}));
    // The elements are global. Left open, they would keep the second window below from going on to
    // its start element.
    window.workspace().freeAllElements();
    // The cached file was never created, yet it is listed with its full path: the name is resolved
    // against the working directory and kept without being opened.
    EXPECT_EQ(window.cachedServerFiles(), (std::vector<platform::NativePath>{
                                              platform::NativePath(work_ + "/server/cached.k4c")}));
    EXPECT_EQ(window.tag(), 0);
    EXPECT_FALSE(window.firstShowPending());
    EXPECT_TRUE(window.button(PanelButton::OpenSystem)->isEnabled());

    // A second show does nothing of this again.
    log.clear();
    // Hiding first makes the next call a real show with its own show event; showing a visible
    // window again would test nothing.
    window.hide();
    window.show();
    EXPECT_TRUE(log.empty());

    // Without files on the command line the last session's files are opened again.
    Tmain second({"PROGID=KORVA"});
    // Building a window reads the settings, so both values are assigned again after the second one
    // exists.
    autoReopenFiles = true;
    lastOpenFiles = "/old/a.K4e|/old/b.K4e|";
    ServiceRegistry& again = second.workspace().services();
    again.provide(service::kOpenFiles, [&log](const std::vector<platform::NativePath>& names) {
        std::string line = "open";
        for (const auto& name : names) line += " " + name.bytes();
        log.push_back(line);
    });
    again.provide<void()>(service::kRestoreAutoSavedFiles, [&log] { log.push_back("autosave"); });
    again.provide<void()>(service::kShowFirstElement, [&log] { log.push_back("first element"); });
    again.provide<void()>(service::kRecreateLoginWindow, [&log] { log.push_back("login window"); });
    again.provide<void()>(service::kOpenStartElement, [&log] { log.push_back("start element"); });
    RegisterChildWindow(&second);
    second.show();
    // (Opening here only notes the names, so no element is open and the start element follows.)
    EXPECT_EQ(log, (std::vector<std::string>{"autosave", "open /old/a.K4e /old/b.K4e",
                                             "start element", "login window"}));
}

// A file named on the command line that does not exist is reported, and the start element is
// opened only when nothing at all was asked for.
TEST_F(MainWindowTest, MissingCommandLineFileIsReportedInsteadOfTheStartElement) {
    platform::ScriptedUi scripted;
    // The scripted object records message boxes instead of showing them. It is a local, so the
    // previous one is put back before the checks.
    platform::UiServices* previous = platform::setUi(&scripted);
    int starts = 0;
    for (const auto& arguments :
         {std::vector<std::string>{"missing.K4e"}, std::vector<std::string>{"PROGID=KORVA"}}) {
        Tmain window(arguments);
        window.workspace().services().provide<void()>(service::kOpenStartElement,
                                                      [&starts] { ++starts; });
        RegisterChildWindow(&window);
        window.show();
        // The counter runs on over both rounds: it is still 0 after the missing file and becomes 1
        // after the round that names no file.
        EXPECT_EQ(starts, arguments[0] == "missing.K4e" ? 0 : 1);
    }
    platform::setUi(previous);
    // One call over both rounds means the round without a file showed no message at all.
    ASSERT_EQ(scripted.calls().size(), 1u);
    EXPECT_EQ(scripted.calls()[0].kind, platform::MessageKind::Error);
    // The argument was the bare name "missing.K4e"; the message gives the full path it was looked
    // for under.
    EXPECT_EQ(scripted.calls()[0].text, "File Not Found!\r\r" + work_ + "/missing.K4e");
}

TEST_F(MainWindowTest, FirstActivationRunsOnceAndNeverAfterRefusedStart) {
    std::vector<std::string> log;
    {
        Tmain window({});
        ServiceRegistry& services = window.workspace().services();
        services.provide<void()>(service::kSetUpGridFont, [&log] { log.push_back("grid font"); });
        services.provide<void()>(service::kCheckForUpdates, [&log] { log.push_back("updates"); });
        services.provide<void()>(service::kApplyDisplayPreferences,
                                 [&log] { log.push_back("preferences"); });
        services.provide<void()>(service::kShowTips, [&log] { log.push_back("tips"); });
        window.show();
        // Activated before its first paint, the window runs the steps once it has painted.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&window, &activate);
        // A second activation before the first paint must not queue the steps twice; the log
        // compared below would then hold each entry two times.
        QApplication::sendEvent(&window, &activate);
        EXPECT_TRUE(log.empty());
        QElapsedTimer clock;
        clock.start();
        // The steps wait for a paint, which needs the event loop. The limit of ten seconds turns a
        // window that never paints into a failed check instead of a hang.
        while (window.firstActivationPending() && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_TRUE(window.firstPaintDone());
        EXPECT_FALSE(window.firstActivationPending());
        // Sent once more after the steps have run, with events processed afterwards so that
        // anything it posted would still reach the log.
        QApplication::sendEvent(&window, &activate);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"grid font", "updates", "preferences", "tips"}));

    log.clear();
    Tmain refused({});
    refused.workspace().services().provide<void()>(service::kShowTips,
                                                   [&log] { log.push_back("tips"); });
    refused.workspace().services().provide<void()>(service::kCheckForUpdates,
                                                   [&log] { log.push_back("updates"); });
    // A timer tag of 99 stands for the refused start and is set before the show, so that it is in
    // place when the activation arrives.
    refused.setTimerTag(99);
    refused.show();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&refused, &activate);
    EXPECT_TRUE(log.empty());
}

TEST_F(MainWindowTest, HandOverOpensExistingFilesAndRestoresTheWindows) {
    const std::string one = ElementFile("one.K4e");
    const std::string two = ElementFile("two.K4e");
    std::vector<std::string> log;
    Tmain window({});
    ServiceRegistry& services = window.workspace().services();
    services.provide<void()>(service::kResetOverduePrompts, [&log] { log.push_back("reset"); });
    RegisterChildWindow(&window);
    window.show();
    // Minimized on purpose, so that the check on the window state below proves the hand-over
    // brought the window back.
    window.showMinimized();
    // Semicolons separate the entries. The first file opens, the missing path and "/X" are
    // skipped, the second file opens, the empty entry is ignored, and the repeated first file is
    // not opened again: two elements from six entries.
    window.receiveHandOver(one + ";/no/such/file.K4e;/X;" + two + ";;" + one + ";");
    // The overdue prompts are reset once for the whole hand-over, not once for each file in it.
    EXPECT_EQ(log, (std::vector<std::string>{"reset"}));
    EXPECT_EQ(OpenFiles(), (std::vector<std::string>{one, two}));
    // The window state is a set of flags, so only the minimized bit is tested and the others may
    // be anything.
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);

    log.clear();
    // A leading semicolon gives an empty first entry, and the file is already open; the list stays
    // as it was, while the reset still runs.
    window.receiveHandOver(";" + one + ";");
    EXPECT_EQ(log, (std::vector<std::string>{"reset"}));
    EXPECT_EQ(OpenFiles(), (std::vector<std::string>{one, two}));
    window.workspace().freeAllElements();
}

TEST_F(MainWindowTest, ButtonPanelLockWorksOnTheToolButtons) {
    Tmain window({});
    // Every tool button's command is carried out (by test handlers here, always enabled), so only
    // the lock and the current element decide.
    for (const std::string_view id :
         {command::kSaveElement, command::kFilter, command::kHighlightFilter,
          command::kPrintSummary, command::kPrintMatrix, command::kPrintRiskDetail,
          command::kPrintOverview, command::kPrintDetailed, command::kShowQuestions,
          command::kViewNotes}) {
        // Removed first so that the test handler takes the place of a command the window may
        // already hold under this id.
        window.workspace().commands().remove(id);
        window.workspace().commands().add({.id = std::string(id), .handler = [] {}});
    }
    for (PanelButton b : {PanelButton::SaveElement, PanelButton::Filter, PanelButton::PrintOverview,
                          PanelButton::ShowQuestions}) {
        // Switched on by hand although no element is open. Save Element is found disabled after
        // the unlock, so unlocking works the state out afresh and does not bring back what was
        // there before the lock.
        window.button(b)->setEnabled(true);
    }
    window.disableButtonPanel();
    EXPECT_FALSE(window.buttonPanelEnabled());
    EXPECT_FALSE(window.button(PanelButton::OpenSystem)->isEnabled());
    EXPECT_FALSE(window.button(PanelButton::Exit)->isEnabled());
    EXPECT_FALSE(window.button(PanelButton::PrintMatrix)->isEnabled());
    EXPECT_FALSE(window.button(PanelButton::ViewNotes)->isEnabled());

    auto element = std::make_unique<TElement>();
    element->openMode = kOpenModeReadOnly;
    // Together with the unlock, this value of 0 is what makes the notes marker appear at the end
    // of the test.
    element->notesViewed = 0;
    appendOpenElement(element);
    window.workspace().setCurrentElementIndex(0);
    window.enableButtonPanel();
    EXPECT_TRUE(window.button(PanelButton::OpenSystem)->isEnabled());
    EXPECT_TRUE(window.button(PanelButton::PrintMatrix)->isEnabled());
    EXPECT_TRUE(window.button(PanelButton::HighlightFilter)->isEnabled());
    EXPECT_TRUE(window.button(PanelButton::ViewNotes)->isEnabled());
    EXPECT_FALSE(window.button(PanelButton::SaveElement)->isEnabled()); // read-only element
    EXPECT_TRUE(window.notesMarker()->isVisibleTo(&window));
}

TEST_F(MainWindowTest, WarningPanelAndBannersFollowTheirState) {
    Tmain window({});
    // Two bits are set, so the text is made of more than one warning: the risk range message comes
    // first and a dash leads on to the next.
    window.workspace().setWarningPanelFlags(0x05);
    EXPECT_TRUE(window.warningPanel()->isVisibleTo(&window));
    EXPECT_TRUE(window.warningLabel()->text().startsWith(
        "  The risk ranges are not equal for all the open Elements  -"));
    // This bit alone has no warning to show, so the panel disappears even though the flags are not
    // zero.
    window.workspace().setWarningPanelFlags(0x80);
    EXPECT_FALSE(window.warningPanel()->isVisibleTo(&window));

    // Two open elements whose risk ranges differ.
    for (int i = 0; i < 2; ++i) {
        auto element = std::make_unique<TElement>();
        // Gives the elements the values 0 and 1 in the same place, the smallest difference that
        // makes their ranges unequal.
        element->riskTypes[1].maxLvlMed[0] = static_cast<int16_t>(i);
        appendOpenElement(element);
    }
    window.workspace().recomputeAllElements();
    EXPECT_TRUE(window.warningPanel()->isVisibleTo(&window));
    // With this warning alone the text ends after the message; the dash seen above appears only
    // when another one follows.
    EXPECT_EQ(window.warningLabel()->text(),
              "  The risk ranges are not equal for all the open Elements  ");
    resetModelState();

    // With classified processing on when the window reads its settings, the banners stay and
    // rise to the highest classification shown.
    classifiedProcessing = true;
    Tmain classified({});
    TElement element;
    // Markers and definitions are parallel lists with one entry per line: "(S)" belongs to
    // "Secret" and "(U)" to "Unclassified".
    element.secClassInfo.markerTexts = "(S)\r\n(U)\r\n";
    element.secClassInfo.definitionTexts = "Secret\r\nUnclassified\r\n";
    // The value 1 picks the first line, "Secret", and not the second; the banners show it in
    // capitals.
    classified.updateClassifiedStatus(element, 1);
    EXPECT_TRUE(classified.topBanner()->isVisibleTo(&classified));
    EXPECT_EQ(classified.topBanner()->caption(), "SECRET");
    EXPECT_EQ(classified.bottomBanner()->caption(), "SECRET");
}

TEST_F(MainWindowTest, AdditionalFilterItemsAndSpellDictionaryPath) {
    Tmain window({});
    // Two additional filters by default, made while the settings were read.
    const QList<QAction*> items = window.additionalFiltersMenu()->actions();
    // Stops the test before the list is indexed if the menu is too short. Beyond the two filters
    // it must hold at least one more item.
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Edit 2nd Filter");
    // Names and data count the additional filters from 0 while the captions start at "2nd", as the
    // main filter is the first: index 0 reads "Edit 2nd Filter" and index 1 "Edit 3rd Filter".
    EXPECT_EQ(items[0]->objectName(), "mnuEditAddlFilter0");
    EXPECT_EQ(items[1]->text(), "Edit 3rd Filter");
    EXPECT_EQ(items[1]->data().toInt(), 1);

    window.AppDataFolder = "/home/u/.local/share/";
    window.ApplySpellDictionaryPath();
    // The file name is appended directly to the folder, so AppDataFolder has to end in a
    // separator.
    EXPECT_EQ(window.SpellDictionaryPath, "/home/u/.local/share/korva4_sp.adu");
}

// The bottom left pixel gives the transparent colour. Here that is (0, 1), which keeps the magenta
// fill, so only the two pixels set by hand are copied.
TEST(OverlayIconBitmap, CopiesOnlyPixelsUnlikeTheBottomLeftOne) {
    QImage icon(3, 2, QImage::Format_RGB32);
    icon.fill(qRgb(255, 0, 255));
    icon.setPixel(1, 0, qRgb(1, 2, 3));
    icon.setPixel(2, 1, qRgb(4, 5, 6));
    QImage cell(4, 4, QImage::Format_RGB32);
    cell.fill(qRgb(9, 9, 9));
    OverlayIconBitmap(icon, cell, 1, 2);
    // Drawn at offset (1, 2), the icon's pixel (1, 0) lands on (2, 2) and its pixel (2, 1) on (3,
    // 3).
    EXPECT_EQ(cell.pixel(2, 2), qRgb(1, 2, 3));
    EXPECT_EQ(cell.pixel(3, 3), qRgb(4, 5, 6));
    EXPECT_EQ(cell.pixel(1, 2), qRgb(9, 9, 9)); // transparent pixel left out
    OverlayIconBitmap(icon, cell, 3, 3);        // partly outside: no crash, inside part copied
    // At offset (3, 3) only the icon's pixel (0, 0) falls inside the 4 by 4 cell. It has the
    // transparent colour, so the colour from the first drawing remains.
    EXPECT_EQ(cell.pixel(3, 3), qRgb(4, 5, 6));
}

// Memory that ran out reaching the event loop saves the modified elements to the autosave
// folder first and says so; the program goes on, it never just ends.
TEST_F(MainWindowTest, RunningOutOfMemorySavesToTheAutosaveFolderAndGoesOn) {
    Tmain window({});
    int saved = 0;
    window.workspace().services().provide<void()>(service::kEmergencyAutosave,
                                                  [&saved] { ++saved; });
    // Replaces the real exit, which would end the whole test program; a halt on this path becomes
    // a failed check instead.
    setEmergencyExitForTests([](int32_t) { ADD_FAILURE() << "the program ended"; });
    platform::ScriptedUi ui;
    platform::UiServices* const previous = platform::setUi(&ui);
    TCaughtException error{"std::bad_alloc", 0};
    error.outOfMemory = true;
    window.AppException(error);
    // Put back before the checks, because a failing ASSERT returns at once and would leave the
    // global pointing at a dead local.
    platform::setUi(previous);
    setEmergencyExitForTests({});
    EXPECT_EQ(saved, 1);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kOutOfMemorySavedMessage);
}

// The reserve kept back for running out of memory is given up before the box and taken again
// after it; a box that cannot be drawn leaves its message in the status line.
TEST_F(MainWindowTest, RunningOutOfMemoryGivesUpTheReserveAndSaysSoWhereItCan) {
    Tmain window({});
    MainWorkspace& workspace = window.workspace();
    // The size is in bytes: 8 shifted left by 20 is 8,388,608, or 8 MiB.
    workspace.keepMemoryReserve(size_t{8} << 20);
    ASSERT_TRUE(workspace.memoryReserve().held());
    struct Box : platform::UiServices {
        MainWorkspace* workspace = nullptr;
        // Starts as true so that a box that is never shown also fails the check below; only a call
        // made with the reserve released turns it false.
        bool reserveHeldAtBox = true;
        bool fail = false;
        int messageBox(platform::MessageKind, std::string_view, std::string_view,
                       platform::MessageButtons, int) override {
            reserveHeldAtBox = workspace->memoryReserve().held();
            // Plays the box that cannot be drawn: the exception leaves messageBox, and
            // AppException has to deal with it without letting it out.
            if (fail) throw std::bad_alloc();
            return platform::idOk;
        }
        bool passwordBox(std::string_view, std::string_view, std::string&) override {
            return false;
        }
    } box;
    box.workspace = &workspace;
    platform::UiServices* const previous = platform::setUi(&box);
    TCaughtException error{"std::bad_alloc", 0};
    error.outOfMemory = true;

    window.AppException(error);
    EXPECT_FALSE(box.reserveHeldAtBox);
    // Held again once the call has returned, so a second shortage finds a reserve to give up as
    // well.
    EXPECT_TRUE(workspace.memoryReserve().held());
    EXPECT_TRUE(workspace.statusNote().empty());

    box.fail = true;
    window.AppException(error);
    platform::setUi(previous);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(workspace.statusNote().rfind("Not enough memory to finish what the program was "
                                           "doing.",
                                           0),
              0u)
        << workspace.statusNote();
    // Message boxes break lines with carriage returns; the status note must not contain one.
    EXPECT_EQ(workspace.statusNote().find('\r'), std::string::npos);
    workspace.keepMemoryReserve(0);
}

TEST_F(MainWindowTest, LostProgramFileHaltsAfterAutosaveOtherErrorsShowTheDialog) {
    Tmain window({});
    bool saved = false;
    window.workspace().services().provide<void()>(service::kEmergencyAutosave,
                                                  [&saved] { saved = true; });
    struct Halted {
        int32_t code;
    };
    // Callers rely on the exit not returning. Throwing keeps that promise while handing control,
    // and the exit code, back to the test.
    setEmergencyExitForTests([](int32_t code) { throw Halted{code}; });
    try {
        // The exception text is what sets this error apart: the later ones are built the same way
        // with other words, and they do not halt.
        window.AppException({"External exception C0000006 at 0x1234", 0});
        ADD_FAILURE() << "the halt returned";
    } catch (const Halted& halted) {
        EXPECT_EQ(halted.code, kEmergencyHaltExitCode);
    }
    setEmergencyExitForTests({});
    // The halt left AppException by throwing, so the autosave must have run before the exit was
    // called.
    EXPECT_TRUE(saved);

    // Other errors show the exception dialog (closed here as soon as it is up); the error of a
    // program that is ending is dropped.
    int dialogs = 0;
    QTimer closer;
    // The dialog is modal and holds AppException until it closes. The timer still fires in the
    // dialog's own event loop, where it counts the dialog and closes it.
    QObject::connect(&closer, &QTimer::timeout, [&dialogs] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++dialogs;
            modal->close();
        }
    });
    closer.start(20);
    setProgramEnding(true);
    window.AppException({"Access violation", 0});
    // Cleared before the next error, which would otherwise be dropped too and show no dialog.
    setProgramEnding(false);
    EXPECT_EQ(dialogs, 0);
    window.AppException({"Access violation", 0});
    EXPECT_EQ(dialogs, 1);
}

// The main window's placement: 20 pixels in from each edge of the work area when nothing is
// stored, and kept under the preferences' key whatever identifier the program runs under.
TEST_F(MainWindowTest, FirstPlacementIsInsetByTwentyAndStoredUnderThePreferencesKey) {
    // The expected position holds only while no placement is stored for this window; a stored one
    // would be used instead of the inset.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    {
        Tmain window({"PROGID=TEAMB"});
        EXPECT_EQ(window.formSaver()->Key(), "\\Software\\NORVEX\\KORVA\\Version 4");
        EXPECT_EQ(window.x(), work.left() + 20);
        EXPECT_EQ(window.y(), work.top() + 20);
        // Twenty pixels on both sides take 40 off the width: a work area 1000 wide gives 960,
        // while one 660 wide would give 620 and is raised to the minimum of 640.
        EXPECT_EQ(window.width(), std::max(work.width() - 40, window.minimumWidth()));
        EXPECT_EQ(window.height(), std::max(work.height() - 40, window.minimumHeight()));
    }
    platform::Registry& reg = platform::registry();
    // Read after the window's scope has ended, when its placement has been stored. The registry
    // holds unsigned values, hence the cast of the expected position.
    EXPECT_EQ(reg.readDword(platform::Hive::CurrentUser,
                            "Software\\NORVEX\\KORVA\\Version 4\\Forms\\main", "Left"),
              uint32_t(work.left() + 20));
    // An empty result converts to false: nothing was written under the identifier given by
    // PROGID=.
    EXPECT_FALSE(reg.readDword(platform::Hive::CurrentUser,
                               "Software\\NORVEX\\TEAMB\\Version 4\\Forms\\main", "Left"));
}
