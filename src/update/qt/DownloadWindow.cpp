/*
 * Shows a download run to the user and starts it, in a dialog with three pages or, for a silent
 * run, in a small wait window that appears only when the run takes long. korvaGetInternetFiles
 * chooses between them and gives the chosen view to a ChunkDownload. The run shares the thread of
 * the windows, so they repaint and take clicks only while processEvents or wait handles events. A
 * cancel only passes a request to the run through a callback; the window stays until the run has
 * returned.
 */
#include "update/qt/DownloadWindow.h"

#include "platform/JulianDay.h"
#include "platform/Paths.h"
#include "platform/qt/QtText.h"
#include "update/qt/HttpsPages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace korva {

namespace {

QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(name);
    return l;
}

// Progress bars take ints; the counts of a download fit, but are clamped all the same.
int clampInt(int64_t v) {
    // A count of 3,000,000,000 becomes 2,147,483,647 and a negative one becomes 0.
    return static_cast<int>(std::clamp<int64_t>(v, 0, 0x7FFFFFFF));
}

} // namespace

TfrmDownload::TfrmDownload(QWidget* parent) : QDialog(parent) {
    setObjectName("frmDownload");
    setWindowTitle("Downloading...");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setMinimumWidth(460);
    // The order in which the pages are added fixes their numbers, which other methods use
    // directly: 0 downloading, 1 unpacking, 2 results.
    pages = new QStackedWidget(this);

    auto* downloading = new QWidget(pages);
    auto* grid = new QGridLayout(downloading);
    lblFilename = label({}, downloading, "lblFilename");
    lblFromUrl = label({}, downloading, "lblFromUrl");
    lblFileCount = label({}, downloading, "lblFileCount");
    lblTransferRate = label({}, downloading, "lblTransferRate");
    lblElapsed = label({}, downloading, "lblElapsed");
    lblRemaining = label({}, downloading, "lblRemaining");
    lbProgress = label({}, downloading, "lbProgress");
    // Stays hidden until setCopied has a text for it.
    lbProgress->hide();
    pbDownloadFile = new QProgressBar(downloading);
    pbAllFiles = new QProgressBar(downloading);
    for (QProgressBar* bar : {pbDownloadFile, pbAllFiles}) {
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        // A range of 0 to 0 would make the bar move as a busy one; one step at value 0 gives an
        // empty bar.
        bar->setRange(0, 1);
        bar->setValue(0);
    }
    cancelbtn = new QPushButton("&Cancel", downloading);
    grid->addWidget(label("Downloading:", downloading), 0, 0);
    grid->addWidget(lblFilename, 0, 1);
    lblFrom = label("From:", downloading);
    grid->addWidget(lblFrom, 1, 0);
    grid->addWidget(lblFromUrl, 1, 1);
    grid->addWidget(pbDownloadFile, 2, 0, 1, 2);
    grid->addWidget(lblFileCount, 3, 0, 1, 2);
    grid->addWidget(pbAllFiles, 4, 0, 1, 2);
    grid->addWidget(lblTransferRate, 5, 0, 1, 2);
    grid->addWidget(lblElapsed, 6, 0, 1, 2);
    grid->addWidget(lblRemaining, 7, 0, 1, 2);
    grid->addWidget(lbProgress, 8, 0, 1, 2);
    grid->addWidget(cancelbtn, 9, 0, 1, 2, Qt::AlignHCenter);
    grid->setColumnStretch(1, 1);
    pages->addWidget(downloading);

    auto* unzipping = new QWidget(pages);
    auto* unzipLayout = new QVBoxLayout(unzipping);
    lblProcessing = label({}, unzipping, "lblProcessing");
    ProgressBar1 = new QProgressBar(unzipping);
    ProgressBar1->setTextVisible(false);
    unzipLayout->addWidget(lblProcessing);
    unzipLayout->addWidget(label("Please wait a moment...", unzipping));
    unzipLayout->addWidget(ProgressBar1);
    unzipLayout->addStretch();
    pages->addWidget(unzipping);

    auto* results = new QWidget(pages);
    auto* resultLayout = new QVBoxLayout(results);
    lblFilesUpdated = label({}, results, "lblFilesUpdated");
    lblFilesDownloaded = label({}, results, "lblFilesDownloaded");
    btnOk = new QPushButton("OK", results);
    resultLayout->addWidget(lblFilesUpdated);
    resultLayout->addWidget(lblFilesDownloaded);
    resultLayout->addStretch();
    resultLayout->addWidget(btnOk, 0, Qt::AlignHCenter);
    pages->addWidget(results);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);

    connect(cancelbtn, &QPushButton::clicked, this, [this] {
        if (cancel_) cancel_();
        Timer1->stop();
    });
    connect(btnOk, &QPushButton::clicked, this, [this] { done(state_); });
    // The timer fires once, shortly after runModal starts it, so the run begins inside the
    // dialog's event loop with the window already open.
    Timer1 = new QTimer(this);
    Timer1->setInterval(150);
    Timer1->setSingleShot(true);
    // The whole run happens within this handler. finished_ is set only after the run has returned,
    // and from then on closeEvent lets the window close.
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (run_) state_ = run_();
        finished_ = true;
        // A run that ended before its results page (nothing could be sized) closes at once.
        if (pages->currentIndex() != 2) done(state_);
    });
}

// Blocks until the dialog ends and returns the state of the run, not the result of exec. Both
// functions may refer to the caller's locals, since the dialog does not end while the run is under
// way.
uint8_t TfrmDownload::runModal(std::function<uint8_t()> run, std::function<void()> cancel) {
    run_ = std::move(run);
    cancel_ = std::move(cancel);
    finished_ = false;
    pages->setCurrentIndex(0);
    // Has to come before exec, which does not return until the dialog is done.
    Timer1->start();
    exec();
    return state_;
}

void TfrmDownload::setCaption(const std::string& text) {
    setWindowTitle(platform::fromCp1252(text));
}

// Goes back to the downloading page, in case another one is showing. An empty source hides the
// address together with its caption.
void TfrmDownload::showFile(const std::string& name, const std::string& from,
                            const std::string& count) {
    pages->setCurrentIndex(0);
    lblFilename->setText(platform::fromCp1252(name));
    lblFromUrl->setText(platform::fromCp1252(from));
    lblFrom->setVisible(!from.empty());
    lblFromUrl->setVisible(!from.empty());
    lblFileCount->setText(platform::fromCp1252(count));
}

// The maximum is at least 1, because 0 would turn the bar into a busy one: a file of size 0 shows
// an empty bar. A position above the maximum is ignored by the progress bar.
void TfrmDownload::setFileBar(int64_t maximum, int64_t position) {
    pbDownloadFile->setRange(0, std::max(1, clampInt(maximum)));
    pbDownloadFile->setValue(clampInt(position));
}

void TfrmDownload::setAllBar(int64_t maximum, int64_t position) {
    pbAllFiles->setRange(0, std::max(1, clampInt(maximum)));
    pbAllFiles->setValue(clampInt(position));
}

void TfrmDownload::setRate(const std::string& text) {
    lblTransferRate->setText(platform::fromCp1252(text));
}

void TfrmDownload::setElapsed(const std::string& text) {
    lblElapsed->setText(platform::fromCp1252(text));
}

void TfrmDownload::setRemaining(const std::string& text) {
    lblRemaining->setText(platform::fromCp1252(text));
}

void TfrmDownload::setCopied(const std::string& text) {
    lbProgress->setText(platform::fromCp1252(text));
    lbProgress->show();
}

// Zero steps still give a range of one, for the same reason as in setFileBar.
void TfrmDownload::showUnpacking(int32_t steps) {
    pages->setCurrentIndex(1);
    ProgressBar1->setRange(0, std::max(1, steps));
    ProgressBar1->setValue(0);
}

void TfrmDownload::showProcessing(const std::string& text) {
    lblProcessing->setText(platform::fromCp1252(text));
}

// The bar ignores values above its maximum, so after showUnpacking(3) a fourth step changes
// nothing.
void TfrmDownload::stepUnpacking() {
    ProgressBar1->setValue(ProgressBar1->value() + 1);
}

void TfrmDownload::showResults(int32_t filesUpdated, int32_t filesDownloaded) {
    setWindowTitle("Results");
    lblFilesUpdated->setText("Number of files updated: " + QString::number(filesUpdated));
    lblFilesDownloaded->setText("Number of packages downloaded: " +
                                QString::number(filesDownloaded));
    // This page also keeps the window open: when the run returns with any other page showing, the
    // timer's handler closes the dialog at once.
    pages->setCurrentIndex(2);
    btnOk->setFocus();
}

// Clicks are handled inside this call, so the cancel callback can run before it returns and the
// caller must expect a changed run afterwards.
void TfrmDownload::processEvents() {
    QApplication::processEvents();
}

// Waits in an event loop of its own instead of sleeping, so the window repaints and Cancel works
// meanwhile. A cancel does not shorten the wait.
void TfrmDownload::wait(int32_t milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Escape must not reach QDialog, which would reject the dialog while the run is still working
// inside it. It acts as Cancel while downloading and as OK on the results, and does nothing during
// unpacking.
void TfrmDownload::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (pages->currentIndex() == 0)
            cancelbtn->click();
        else if (pages->currentIndex() == 2)
            btnOk->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDownload::closeEvent(QCloseEvent* event) {
    // The window closes from its results page; before that its close box cancels the run.
    if (!finished_) {
        if (cancel_) cancel_();
        // The cancel is only a request, so the dialog stays until the run returns and the timer's
        // handler takes over.
        event->ignore();
        return;
    }
    event->accept();
    done(state_);
}

// The window never closes itself: Cancel, Escape and the close box all end in onCancel, and
// whoever made the window removes it. Without an onCancel they have no effect.
UpdateWaitWindow::UpdateWaitWindow(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName("frmUpdateWait");
    setWindowTitle("Checking for Updates");
    // Whatever else is open (the status box is modal), Cancel must be reachable.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    lblWaiting = label(text, this, "lblWaiting");
    lblWaiting->setWordWrap(true);
    auto* busy = new QProgressBar(this);
    busy->setRange(0, 0); // no end known: the bar just moves
    busy->setTextVisible(false);
    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblWaiting);
    layout->addWidget(busy);
    layout->addLayout(buttons);
    setMinimumWidth(380);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (onCancel) onCancel();
    });
}

// Escape goes through the button, as QDialog would otherwise hide the window while the fetch goes
// on.
void UpdateWaitWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void UpdateWaitWindow::closeEvent(QCloseEvent* event) {
    // The window goes when its fetch ends; before that the close box cancels the fetch.
    event->ignore();
    // click does nothing on a disabled button, so closing the window again after a cancel sends no
    // second request.
    btnCancel->click();
}

// A run that ends before kShowAfterMs shows no window at all. The timer has no parent, so the
// destructor has to delete it.
QuietDownloadView::QuietDownloadView(const std::string& waitingText, std::function<void()> cancel)
    : text_(waitingText), cancel_(std::move(cancel)), timer_(new QTimer) {
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { showWindow(); });
    timer_->start(kShowAfterMs);
}

// The window's cancel handler refers to this view, so the window must not outlive it. If it was
// never shown, the delete does nothing.
QuietDownloadView::~QuietDownloadView() {
    delete window_.data();
    delete timer_;
}

void QuietDownloadView::showWindow() {
    if (window_ || cancelled_) return;
    // Never over a message the run waits on: the window is modal, so the box under it could
    // not be answered and the run would wait for ever. It comes once the box is gone.
    if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        // The timer is single-shot, so it has to be started again; this repeats until no message
        // box is the active modal window.
        timer_->start(kRetryAfterMs);
        return;
    }
    window_ = new UpdateWaitWindow(platform::fromCp1252(text_), QApplication::activeWindow());
    // cancelled_ is set before the callback is called, so a second request returns at once. The
    // window stays with its button disabled, showing that the run is still coming to its end.
    window_->onCancel = [this] {
        if (cancelled_) return;
        cancelled_ = true;
        window_->lblWaiting->setText("Cancelling...");
        window_->btnCancel->setEnabled(false);
        if (cancel_) cancel_();
    };
    window_->show();
    window_->raise();
}

// Names the host, with a port if there is one: what stands between the scheme and the next slash.
// The scheme goes first, since its own slashes would otherwise be taken for the end of the host.
std::string waitingText(const std::string& address, int32_t timeoutMs) {
    std::string host = address;
    if (const size_t scheme = host.find("://"); scheme != std::string::npos)
        host.erase(0, scheme + 3);
    if (const size_t slash = host.find('/'); slash != std::string::npos) host.erase(slash);
    // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2 seconds and 1000 ms gives 1. A
    // timeout of 0 is shown as 1 second.
    const int32_t seconds = std::max<int32_t>(1, (timeoutMs + 999) / 1000);
    return "Checking for updates at " + host +
           "...\n\nThe check gives up when the server does "
           "not answer within " +
           std::to_string(seconds) + (seconds == 1 ? " second." : " seconds.");
}

// The timer that shows the window also needs events to be handled, so the window can appear only
// during this call, wait or another event loop.
void QuietDownloadView::processEvents() {
    QApplication::processEvents();
}

void QuietDownloadView::wait(int32_t milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the download of the files and returns its final state. Both branches create the view before
// the run that refers to it, so the view is destroyed last.
uint8_t korvaGetInternetFiles(const std::vector<DownloadItem>& files, bool silent,
                              const UnpackContext& context) {
    const UpdateNetworkSettings settings = readUpdateNetworkSettings(context.programPath);
    HttpsPageSource pages(settings);
    // Holds its own copy of the context, so it does not depend on the caller's object.
    UnpackFunction unpack = [context](std::vector<UnpackItem>& list, DownloadView& view,
                                      int32_t& inPlace) {
        return unpackPackages(list, context, view, inPlace);
    };
    if (silent) {
        // The view needs a cancel callback before the run exists, so the callback goes through
        // this pointer, which is set once the run is made. Until then a cancel does nothing.
        ChunkDownload* current = nullptr;
        QuietDownloadView quiet(
            waitingText(files.empty() ? "" : files[0].address, settings.timeoutMs), [&current] {
                if (current) current->cancel();
            });
        ChunkDownload run(pages, quiet);
        current = &run;
        run.keepBrokenPages = gTestMode;
        // Lets a fetch in progress see that the run has stopped, so a cancel need not wait for the
        // server's answer.
        pages.cancelled = [&run] { return !run.running(); };
        const uint8_t state = run.run(files, false, unpack);
        // A cancel by the user decides the result, whatever state the run itself returned.
        return quiet.cancelled() ? kRunCancelled : state;
    }
    TfrmDownload window(QApplication::activeWindow());
    ChunkDownload run(pages, window);
    run.keepBrokenPages = gTestMode;
    pages.cancelled = [&run] { return !run.running(); };
    return window.runModal([&] { return run.run(files, true, unpack); }, [&run] { run.cancel(); });
}

} // namespace korva
