// The update windows: the status box's sizing, callback and keys, the package page's check
// boxes, and the download window's pages. With KORVA_UPDATE_SHOTS set to a folder, each window
// is also saved there as a picture.
#include "update/qt/AutoUpdate.h"
#include "update/qt/DownloadWindow.h"
#include "update/qt/StatusBox.h"

#include "fixtures/UpdateInfoWriter.h"
#include "platform/UiServices.h"
#include "platform/ValueDateTime.h"
#include "support/TestEnv.h"
#include "update/UpdateSchedule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <fstream>

namespace korva {
namespace {

void Shot(QWidget& w, const char* name) {
    const QByteArray folder = qgetenv("KORVA_UPDATE_SHOTS");
    if (folder.isEmpty()) return;
    QApplication::processEvents();
    w.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

// The check of the program in the folder `program` (its name ending in "/") against a server
// whose description file holds `served`.
UpdateCheckEnvironment environmentServing(const std::string& program, std::string served) {
    UpdateCheckEnvironment env;
    env.programPath = platform::NativePath(program + "korva4");
    env.programFolder = platform::NativePath(program);
    env.getInternetFiles = [served = std::move(served)](const std::vector<DownloadItem>& files,
                                                        bool, bool) -> uint8_t {
        std::ofstream(files[0].localPath.bytes(), std::ios::binary) << served;
        return kRunRunning;
    };
    return env;
}

TEST(UpdateStatusBox, SizeFollowsTheTextAndTheCallbackDecides) {
    TfrmAuStatus shortBox("Automatic Update System", " Checking for updates... ", 3, {}, 0,
                          statusbutton::kOk);
    EXPECT_EQ(shortBox.width(), 300);
    EXPECT_EQ(shortBox.windowTitle(), "Automatic Update System");
    EXPECT_TRUE(shortBox.imgConfirmation->isVisibleTo(&shortBox));
    EXPECT_TRUE(shortBox.btnOk->isVisibleTo(&shortBox));
    EXPECT_FALSE(shortBox.btnOk->isEnabled());
    Shot(shortBox, "status-checking");

    const std::string longText(120, 'W');
    TfrmAuStatus longBox("", longText, 1, {}, 0, 0);
    EXPECT_EQ(longBox.width(), longBox.Label1->sizeHint().width() + 75);
    EXPECT_EQ(longBox.windowTitle(), "Warning");

    // A callback returning 1 closes the box at once: the answer is Cancel.
    int calls = 0;
    EXPECT_EQ(ShowUpdateStatus(
                  "", "x", 2,
                  [&](TfrmAuStatus&) {
                      ++calls;
                      return 1;
                  },
                  0, statusbutton::kOk),
              platform::idCancel);
    EXPECT_EQ(calls, 1);

    // Result 2: OK and the schedule panel; Escape does nothing, OK answers.
    int32_t days = 30;
    bool on = true;
    TfrmAuStatus box(
        "Automatic Update System", " Checking for updates... ", 3,
        [&](TfrmAuStatus& b) {
            b.setText(" Your system is up to date! ");
            b.showInformationPicture();
            b.enableSchedulePanel(&days, &on);
            return 2;
        },
        0, statusbutton::kOk);
    QTimer::singleShot(300, &box, [&] {
        EXPECT_TRUE(box.btnOk->isEnabled());
        EXPECT_TRUE(box.pnlEditUpdateInfo->isVisible());
        EXPECT_EQ(box.OvcNumberDays->value(), 30);
        EXPECT_TRUE(box.imgInformation->isVisible());
        Shot(box, "status-up-to-date");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &escape);
        EXPECT_TRUE(box.isVisible());
        box.OvcNumberDays->setValue(45);
        box.cbCheckUpdates->setChecked(false);
        box.btnOk->click();
    });
    EXPECT_EQ(box.exec(), platform::idOk);
    EXPECT_EQ(days, 45);
    EXPECT_FALSE(on);
}

// The waiting window of a slow check: Cancel, Escape and the close box all cancel the check
// (the status box, by contrast, ignores Escape).
TEST(UpdateWaitWindow, EscapeAndTheCloseBoxCancelAsCancelDoes) {
    UpdateWaitWindow window("Waiting for localhost");
    int cancels = 0;
    window.onCancel = [&] { ++cancels; };
    window.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(window.isVisible()); // it goes when the check ends
    window.close();
    EXPECT_EQ(cancels, 2);
    window.btnCancel->click();
    EXPECT_EQ(cancels, 3);
}

TEST(UpdatePackagePage, BoxesAreClickablePictures) {
    const std::string program = testenv::makeScratchFolder() + "/";
    TINFFile inf;
    inf.version = 2;
    inf.baseAddress = "localhost/k";
    const int32_t future = dateTimeToDosDateTime(*encodeDateTime({2099, 1, 1, 0, 0, 0, 0}));
    for (int i = 0; i < 2; ++i) {
        TPackageInfo p;
        p.fileName = i ? "Data.zip" : "Core.zip";
        p.caption = i ? "Demonstration data" : "Program";
        p.description = i ? "The demonstration element" : "The program file";
        p.size = i ? 1536000 : 3200000;
        p.importance = static_cast<uint8_t>(i ? 4 : 1);
        p.files = {{p.fileName + ".dat", future, 0}};
        inf.packages.push_back(p);
    }
    inf.addlFiles = {{"books.inf", "Handbooks"}};
    std::ofstream(program + "korva4_files.inf", std::ios::binary) << fixtures::writeInfBytes(inf);
    TINFFile books = inf;
    books.addlFiles.clear();
    books.packages.resize(1);
    books.packages[0].fileName = "Books.zip";
    books.packages[0].caption = "Risk handbook";
    books.packages[0].importance = 5;

    UpdateCheckEnvironment env;
    env.programPath = platform::NativePath(program + "korva4");
    env.programFolder = platform::NativePath(program);
    // The server holds the same description files.
    env.getInternetFiles = [&](const std::vector<DownloadItem>& files, bool, bool) -> uint8_t {
        const bool main = files[0].localPath.bytes().find("books.inf") == std::string::npos;
        std::ofstream(files[0].localPath.bytes(), std::ios::binary)
            << fixtures::writeInfBytes(main ? inf : books);
        return kRunRunning;
    };
    UpdateCheck check(env);
    TfrmAutoUpdate form(check);
    EXPECT_EQ(form.lookForUpdates(nullptr), 1);
    EXPECT_EQ(form.windowTitle(), "Automatic Update System");
    const QString html = form.HTMLViewer->toHtml();
    EXPECT_TRUE(html.contains("check:x00001"));
    EXPECT_TRUE(html.contains("3,125 KB"));
    form.show();
    Shot(form, "package-page");
    // Ticking the group ticks its package.
    form.boxClicked("xx0001");
    EXPECT_TRUE(check.box("x00013")->checked);
    form.boxClicked("x00013");
    EXPECT_FALSE(check.box("xx0001")->checked);
}

TEST(UpdateDownloadWindow, ThreePages) {
    TfrmDownload window;
    window.show();
    window.showFile("core.zip", "https://updates.example.org/korva/", "Downloading file 1 of 2");
    window.setFileBar(10, 4);
    window.setAllBar(30, 4);
    window.setRate("Transfer Rate:  120 KB / sec");
    window.setElapsed("Elapsed Time:  0:07");
    window.setRemaining("Remaining:  5:30");
    window.setCaption("Downloading files...");
    EXPECT_EQ(window.pages->currentIndex(), 0);
    Shot(window, "download-downloading");
    window.setCaption("Uncompressing files...");
    window.showUnpacking(4);
    window.showProcessing("Processing file: core.zip");
    window.stepUnpacking();
    EXPECT_EQ(window.pages->currentIndex(), 1);
    Shot(window, "download-unpacking");
    window.showResults(12, 2);
    EXPECT_EQ(window.windowTitle(), "Results");
    EXPECT_EQ(window.lblFilesUpdated->text(), "Number of files updated: 12");
    EXPECT_EQ(window.lblFilesDownloaded->text(), "Number of packages downloaded: 2");
    Shot(window, "download-results");
}

// A description file from the server that cannot be read ends the check in the status box with
// the failure, never with "Your system is up to date!".
TEST(UpdateStatusBox, AnUnreadableServerDescriptionEndsWithTheFailure) {
    const std::string program = testenv::makeScratchFolder() + "/";
    TINFFile inf;
    inf.version = 2;
    inf.baseAddress = "localhost/k";
    std::ofstream(program + "korva4_files.inf", std::ios::binary) << fixtures::writeInfBytes(inf);
    TINFFile older = inf;
    older.version = 1;
    const UpdateCheckEnvironment env = environmentServing(program, fixtures::writeInfBytes(older));
    platform::ScriptedUi ui;
    platform::UiServices* const previous = platform::setUi(&ui);
    UpdateCheck check(env);
    TfrmAutoUpdate form(check);
    TfrmAuStatus box("Automatic Update System", " Checking for updates... ", 3, {}, 0, 0);
    EXPECT_EQ(form.lookForUpdates(&box), 2);
    platform::setUi(previous);
    const std::string shown = box.Label1->text().toStdString();
    EXPECT_EQ(shown.find("up to date"), std::string::npos) << shown;
    EXPECT_NE(shown.find("could not be read"), std::string::npos) << shown;
}

} // namespace
// A package the program refuses (its file would lie outside the program folder) is named with
// the reason in the status box, and in a message where the check runs without the box (the
// start-up check, the reader); never "Your system is up to date!", never nothing.
TEST(UpdateStatusBox, ARefusedPackageIsNamedWithOrWithoutTheBox) {
    const std::string program = testenv::makeScratchFolder() + "/";
    TINFFile inf;
    inf.version = 2;
    inf.baseAddress = "localhost/k";
    TPackageInfo evil;
    evil.fileName = "../evil.zip";
    evil.files = {{"evil.dat", 0, 0}};
    evil.fileCount = 1;
    inf.packages = {evil};
    const std::string bytes = fixtures::writeInfBytes(inf);
    std::ofstream(program + "korva4_files.inf", std::ios::binary) << bytes;
    const UpdateCheckEnvironment env = environmentServing(program, bytes);
    platform::ScriptedUi ui;
    platform::UiServices* const previous = platform::setUi(&ui);
    UpdateCheck check(env);
    TfrmAutoUpdate form(check);
    TfrmAuStatus box("Automatic Update System", " Checking for updates... ", 3, {}, 0, 0);
    EXPECT_EQ(form.lookForUpdates(&box), 2);
    const std::string shown = box.Label1->text().toStdString();
    EXPECT_EQ(shown.find("up to date"), std::string::npos) << shown;
    EXPECT_NE(shown.find(strayPackageLine("../evil.zip")), std::string::npos) << shown;
    EXPECT_TRUE(ui.calls().empty());

    EXPECT_EQ(form.lookForUpdates(nullptr), 1);
    platform::setUi(previous);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, strayPackageLine("../evil.zip"));
    EXPECT_EQ(check.state(), updatestate::kFailed);
}

} // namespace korva
