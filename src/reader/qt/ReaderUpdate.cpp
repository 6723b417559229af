/*
 * Carries an update from the schedule through the check to the downloaded and unpacked files. The
 * check runs in readerCheckForUpdates, which hands readerGetInternetFiles to the update check as
 * its download step; that function fetches over HTTPS and passes the archives on to be unpacked,
 * either quietly or behind a download window. The options dialog and the check share
 * gUpdateSchedule, and each writes it back to storage after changing it. ReaderUpdateSetup
 * supplies the paths and the parent window, along with optional callbacks that take the place of
 * the dialogs shown here.
 */
#include "reader/qt/ReaderUpdate.h"

#include "controls/qt/FormSaver.h"
#include "platform/JulianDay.h"
#include "platform/qt/QtText.h"
#include "reader/HttpDownload.h"
#include "update/PackageUnpack.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSchedule.h"
#include "update/qt/AutoUpdate.h"
#include "update/qt/DownloadWindow.h"
#include "update/qt/HttpsPages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace reader {

using namespace korva;

OverwritePrompt::OverwritePrompt(const platform::NativePath& fileName, QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmOverwrite");
    setWindowTitle("Confirm");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    lblLine1 = new QLabel("This file already exists in your local drive and could\n"
                          "be an incomplete download. Do you want to resume \n"
                          "downloading the rest of the file or overwrite it?",
                          this);
    lblLine1->setObjectName("lblLine1");
    lblFileName = new QLabel(platform::displayPath(fileName), this);
    lblFileName->setObjectName("lblFileName");
    lblFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnOverwrite = new QPushButton("&Overwrite", this);
    btnResume = new QPushButton("&Resume", this);
    btnCancel = new QPushButton("&Cancel", this);
    btnOverwrite->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnOverwrite, btnResume, btnCancel}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblLine1);
    layout->addWidget(lblFileName);
    layout->addLayout(buttons);
    // Ends the dialog with the same value it keeps in answer_, so both ways of reading the result
    // agree. The connections copy this lambda because they outlive the constructor's locals.
    auto answerWith = [this](int32_t answer) {
        answer_ = answer;
        done(answer);
    };
    connect(btnOverwrite, &QPushButton::clicked, this, [answerWith] { answerWith(kOverwrite); });
    connect(btnResume, &QPushButton::clicked, this, [answerWith] { answerWith(kResume); });
    connect(btnCancel, &QPushButton::clicked, this, [answerWith] { answerWith(kCancelFile); });
}

// The title bar's close button answers Resume, unlike the Cancel button and Escape, which answer
// kCancelFile.
void OverwritePrompt::closeEvent(QCloseEvent* event) {
    answer_ = kResume;
    event->accept();
    done(kResume);
}

// Escape is sent through the Cancel button so that answer_ gets set. QDialog's own handling would
// reject the dialog and leave answer_ as it was.
void OverwritePrompt::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

int32_t ShowOverwritePrompt(const platform::NativePath& fileName, QWidget* parent) {
    OverwritePrompt prompt(fileName, parent);
    prompt.exec();
    return prompt.answer();
}

AutoUpdateOptions::AutoUpdateOptions(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSetAutoupdate");
    setWindowTitle("Auto-update options");
    cbCheckUpdates = new QCheckBox("Automatically check for updates", this);
    OvcNumberDays = new QSpinBox(this);
    OvcNumberDays->setObjectName("OvcNumberDays");
    // Keep these limits equal to those of the clamp in ShowAutoUpdateOptions.
    OvcNumberDays->setRange(1, 369);
    OvcNumberDays->setSingleStep(1);
    OvcNumberDays->setFixedWidth(OvcNumberDays->fontMetrics().horizontalAdvance("0000") + 40);
    btnOk = new QPushButton("OK", this);
    btnCancel = new QPushButton("Cancel", this);
    btnHelp = new QPushButton("Help", this);
    btnOk->setDefault(true);
    auto* days = new QHBoxLayout;
    days->addWidget(new QLabel("Check for updated every ", this));
    days->addWidget(OvcNumberDays);
    days->addWidget(new QLabel("days.", this));
    days->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnOk, btnCancel, btnHelp}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cbCheckUpdates);
    layout->addLayout(days);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Help leaves the dialog open, and does nothing when no handler was given.
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (onHelp) onHelp();
    });
}

namespace {

// The caller's runModal, when set, replaces exec(); its result is compared with QDialog::Accepted
// just as exec()'s is.
int runModal(const ReaderUpdateSetup& setup, QDialog& dialog) {
    return setup.runModal ? setup.runModal(dialog) : dialog.exec();
}

} // namespace

void ShowAutoUpdateOptions(const ReaderUpdateSetup& setup, std::function<void()> help) {
    // Called for its effect on gUpdateSchedule, so the answer is dropped. It has to come before
    // the fields are filled, or they would show older values.
    IsUpdateCheckDue(setup.programPath); // reads the schedule
    AutoUpdateOptions dialog(setup.parent);
    dialog.onHelp = std::move(help);
    dialog.cbCheckUpdates->setChecked(gUpdateSchedule.checkUpdates);
    // A stored value outside the range is shown at the nearest limit: 0 appears as 1, 400 as 369.
    // OK then saves the shown value, while Cancel keeps the stored one.
    dialog.OvcNumberDays->setValue(std::clamp(gUpdateSchedule.daysInBetween, 1, 369));
    if (runModal(setup, dialog) != QDialog::Accepted) return;
    gUpdateSchedule.checkUpdates = dialog.cbCheckUpdates->isChecked();
    gUpdateSchedule.daysInBetween = dialog.OvcNumberDays->value();
    writeUpdateSchedule(setup.programPath);
}

// Downloads and unpacks the files and returns the state the run ended in. The silent and the
// windowed path share the source and the unpack step, and differ in the view that reports progress
// and takes a cancel.
uint8_t readerGetInternetFiles(const std::vector<DownloadItem>& files, bool silent,
                               bool noResumePrompt, const ReaderUpdateSetup& setup,
                               int32_t expectedFiles) {
    const UpdateNetworkSettings settings = readUpdateNetworkSettings(setup.programPath);
    HttpsFileSource source(settings);
    UnpackContext context;
    context.programPath = setup.programPath;
    context.programFolder = setup.programFolder;
    context.expectedFiles = expectedFiles;
    context.stepsPerArchive = 1;
    context.processingSuffix = "...";
    // The context is copied into the function here, so its fields must be filled in before this
    // point; later changes would not reach the unpacking.
    UnpackFunction unpack = [context](std::vector<UnpackItem>& list, DownloadView& view,
                                      int32_t& inPlace) {
        return unpackPackages(list, context, view, inPlace);
    };
    if (silent) {
        // The view needs a way to cancel the run, and the run needs the view to be built. This
        // pointer breaks the circle: it is null until the run exists, and a cancel before then
        // does nothing to the run.
        HttpDownload* current = nullptr;
        QuietDownloadView quiet(
            waitingText(files.empty() ? "" : files[0].address, settings.timeoutMs), [&current] {
                if (current) current->cancel();
            });
        HttpDownload run(source, quiet);
        current = &run;
        source.cancelled = [&run] { return run.cancelled(); };
        // The resume prompt is switched off here whatever noResumePrompt says, since this path
        // sets no askResume.
        const uint8_t state = run.run(files, true, unpack);
        // A cancel seen by the view outranks whatever state the run itself returned.
        return quiet.cancelled() ? kRunCancelled : state;
    }
    TfrmDownload window(setup.parent);
    HttpDownload run(source, window);
    source.cancelled = [&run] { return run.cancelled(); };
    // Without a callback from the setup, the prompt is shown with the download window as its
    // parent.
    run.askResume = [&setup, &window](const platform::NativePath& path) {
        return setup.askResume ? setup.askResume(path) : ShowOverwritePrompt(path, &window);
    };
    return window.runModal([&] { return run.run(files, noResumePrompt, unpack); },
                           [&run] { run.cancel(); });
}

uint8_t readerCheckForUpdates(const ReaderUpdateSetup& setup) {
    // The check's environment is built before the check itself, so this starts null and is set as
    // soon as the check is constructed.
    UpdateCheck* current = nullptr;
    UpdateCheck check(updateCheckEnvironment(
        setup.programPath, setup.programFolder, setup.folderMacros, false, current,
        [&setup](const std::vector<DownloadItem>& files, bool silent, bool noResumePrompt,
                 int32_t expectedFiles) -> uint8_t {
            // setup is held by reference, so it must stay alive as long as the check can start
            // downloads.
            return readerGetInternetFiles(files, silent, noResumePrompt, setup, expectedFiles);
        }));
    current = &check;
    TfrmAutoUpdate form(check, setup.parent);
    form.setObjectName("frmAutoUpdate");
    form.setWindowTitle("Auto-Update");
    // The reader's package page keeps its placement.
    auto* saver = new TFormSaver(&form, FormSaverVariant::Reader);
    saver->setKey("\\Software\\NORVEX\\test");
    saver->setScreenCentred(true);
    saver->Loaded();
    // finished is emitted on accept and reject alike, so the placement is captured either way.
    QObject::connect(&form, &QDialog::finished, saver, [saver] { saver->CapturePlacement(); });
    form.lookForUpdates(nullptr);
    switch (check.state()) {
    case updatestate::kNoDescriptionFile:
    case updatestate::kNotWritable:
    case updatestate::kOffline:
        // These end the check before it began: the date of the last check stays.
        return check.state();
    default:
        break;
    }
    // The form is offered only when something is outdated and there is a page to show. With 0
    // outdated packages it is skipped, and the state left by lookForUpdates is returned.
    const bool offered = check.outdatedPackages() > 0 && !check.packagePage().empty();
    if (offered && runModal(setup, form) != QDialog::Accepted)
        check.setState(updatestate::kCancelled);
    // Reached after a declined offer too, so cancelling still moves the date of the last check to
    // today.
    gUpdateSchedule.lastUpdate = TodayJulian();
    writeUpdateSchedule(setup.programPath);
    return check.state();
}

} // namespace reader
