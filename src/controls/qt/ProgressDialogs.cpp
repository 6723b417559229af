/*
 * Runs long work in the user-interface thread behind a modal window, or lets work in the caller's
 * code drive a window step by step. Execute of the page and processing dialogs builds a form on
 * the stack, hands it the work and enters exec; the form starts the work from its event loop, and
 * the work reaches the form through the dialog's setters while form_ is set. Cancel sets a flag
 * that the work has to poll. Exceptions are carried out of the event loop as exception_ptr and
 * reported once the window is closed.
 */
#include "controls/qt/ProgressDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "controls/qt/ApplicationExceptions.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtUiServices.h"

namespace korva {

namespace {

std::function<void(bool)> gMainTimerHold;
int gHoldDepth = 0;

// Hands an exception of the work to the application's handler.
void reportWorkException(const std::exception_ptr& failure) {
    if (!failure) return;
    try {
        // Rethrown so that the handler, which takes no argument, runs inside a catch block with
        // this exception as the current one.
        std::rethrow_exception(failure);
    } catch (...) {
        handleApplicationException();
    }
}

void missingWork(const QString& message) {
    platform::ui().messageBox(platform::MessageKind::Error, platform::toCp1252(message), "",
                              platform::buttons::Cancel);
}

QString PageText(int number) {
    return number < 1 ? QString() : QStringLiteral("Page %1").arg(number);
}

QLabel* centredLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedWidth(160);
    return label;
}

} // namespace

// Set the hook while no hold is alive: one set in between would get the closing false without the
// true before it.
void setMainTimerHold(std::function<void(bool held)> hold) {
    gMainTimerHold = std::move(hold);
}

MainTimerHold::MainTimerHold() {
    // The depth is counted even without a hook, so it stays balanced. With two nested holds it
    // goes 0, 1, 2, 1, 0, and the hook hears true at the first step and false at the last.
    if (gHoldDepth++ == 0 && gMainTimerHold) gMainTimerHold(true);
}

MainTimerHold::~MainTimerHold() {
    if (--gHoldDepth == 0 && gMainTimerHold) gMainTimerHold(false);
}

void processPendingMessages() {
    QCoreApplication::processEvents();
}

StepProgressWindow::StepProgressWindow(QWidget* parent, const QString& caption,
                                       const QString& objectName, int maximum, int showAfterMs)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      showAfterMs_(showAfterMs), madeAt_(QDateTime::currentMSecsSinceEpoch()) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(297);
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("Gauge1"));
    // A maximum of 0 or less gives the range 0 to 0, which QProgressBar shows as a busy indicator.
    bar->setRange(0, std::max(0, maximum));
    bar->setValue(0);
    bar->setMinimumWidth(297);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("CancelBtn"));
    // Push buttons in a dialog answer Enter by default; without this a stray Enter would stop the
    // work.
    cancelButton->setAutoDefault(false);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addWidget(cancelButton, 0, Qt::AlignHCenter);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    platform::addProgressWindow(this);
}

StepProgressWindow::~StepProgressWindow() {
    platform::removeProgressWindow(this);
}

bool StepProgressWindow::step(int value, const QString& text) {
    // A null string (the default) keeps the line as it is, an empty one clears it.
    if (!text.isNull()) label->setText(text);
    // QProgressBar ignores a value outside its range, so without the clamp a step to 12 of 10
    // would leave the bar short of its end.
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    // The delay counts from construction and is tested at steps alone: with 500 ms and steps at
    // 200, 450 and 900, the window appears at 900. An open box or an earlier Cancel keeps it away.
    if (!isVisible() && !cancelled_ && !platform::boxIsOpen() &&
        QDateTime::currentMSecsSinceEpoch() - madeAt_ >= showAfterMs_) {
        show();
        raise();
        activateWindow();
    }
    // Pending events (repaints, Cancel) run only while the window shows: before that the work
    // goes on undisturbed, and the program's windows are not drawn while, say, the files named
    // at the start still take the memory they need.
    if (isVisible()) QCoreApplication::processEvents();
    // Read after the events ran, so a Cancel pressed during this step already stops the work here.
    return !cancelled_;
}

// Escape and closing look at the button's enabled state, so greying it shuts them off too. A
// Cancel already pressed still counts.
void StepProgressWindow::setCancellable(bool cancellable) {
    cancelButton->setEnabled(cancellable);
}

void StepProgressWindow::reject() {
    // Escape presses Cancel while it is offered; the window goes when the work says so.
    if (cancelButton->isEnabled()) cancelled_ = true;
}

void StepProgressWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (cancelButton->isEnabled()) cancelled_ = true;
}

std::function<bool(int32_t percent)> percentProgressWindow(QWidget* parent, const QString& text,
                                                           const QString& objectName,
                                                           int32_t cancelBelow) {
    // std::function needs a copyable callable and unique_ptr is not; the shared_ptr lets copies of
    // the hook work on one window. The captured parent must outlive the use of the hook.
    auto window = std::make_shared<std::unique_ptr<StepProgressWindow>>();
    return [parent, text, objectName, cancelBelow, window](int32_t percent) {
        if (!*window) {
            if (percent >= 100) return true;
            *window = std::make_unique<StepProgressWindow>(parent, QStringLiteral("Processing"),
                                                           objectName, 100, 0);
            (*window)->label->setText(text);
        }
        StepProgressWindow& progress = **window;
        // Greyed before the step, whose event run could otherwise still take a Cancel. With the
        // default of 101, reports up to 100 leave the button enabled.
        if (percent >= cancelBelow) progress.setCancellable(false);
        const bool going = progress.step(percent);
        // After this the hook is as new: a later report below 100 opens another window, so the
        // caller must stop reporting once it got false.
        if (percent >= 100 || !going) window->reset();
        return going;
    };
}

// ---------------------------------------------------------------------------------------------
// Printing and generating

TPageProgressForm::TPageProgressForm(const QString& action, bool withPrinter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(withPrinter ? QStringLiteral("PrintingForm") : QStringLiteral("GeneratingForm"));
    setFixedSize(200, 156);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignHCenter);
    layout->addWidget(centredLabel(action, this), 0, Qt::AlignHCenter);
    lblFileName = centredLabel(QString(), this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    layout->addWidget(lblFileName, 0, Qt::AlignHCenter);
    if (withPrinter) {
        layout->addWidget(centredLabel(QStringLiteral("on the"), this), 0, Qt::AlignHCenter);
        lblPrinterName = centredLabel(QString(), this);
        lblPrinterName->setObjectName(QStringLiteral("lblPrinterName"));
        lblPrinterPort = centredLabel(QString(), this);
        lblPrinterPort->setObjectName(QStringLiteral("lblPrinterPort"));
        layout->addWidget(lblPrinterName, 0, Qt::AlignHCenter);
        layout->addWidget(lblPrinterPort, 0, Qt::AlignHCenter);
    }
    lblPageNum = centredLabel(QString(), this);
    lblPageNum->setObjectName(QStringLiteral("lblPageNum"));
    layout->addWidget(lblPageNum, 0, Qt::AlignHCenter);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (cancelled) cancelled();
    });
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    // The work blocks this thread, so the window first gets 150 ms in the event loop to appear and
    // paint.
    Timer1->setInterval(150);
    connect(Timer1, &QTimer::timeout, this, &TPageProgressForm::startWork);
}

void TPageProgressForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window shown again during the work, for example after being minimised, must not start the
    // work a second time.
    if (!working_) Timer1->start();
}

void TPageProgressForm::startWork() {
    Timer1->stop();
    working_ = true;
    if (work) work();
    working_ = false;
    // Closes with Accepted whatever the work did; Execute judges the outcome from canceled_ and
    // workException_. The work must not throw past here, and the wrapper Execute puts around it
    // sees to that.
    accept();
}

void TPageProgressForm::reject() {
    // Escape and the window's close only ask the work to stop.
    if (working_) {
        if (btnCancel->isVisible() && cancelled) cancelled();
        return;
    }
    QDialog::reject();
}

void TPageProgressForm::closeEvent(QCloseEvent* event) {
    if (working_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

TPageProgressDialog::TPageProgressDialog(QString action, QString missingMessage, bool withPrinter)
    : action_(std::move(action)), missingMessage_(std::move(missingMessage)),
      withPrinter_(withPrinter) {}

TPageProgressDialog::~TPageProgressDialog() = default;

void TPageProgressDialog::setFileName(const QString& name) {
    // Kept here as well as in the window, so that a name given before Execute shows when the
    // window opens.
    fileName_ = name;
    if (form_) form_->lblFileName->setText(name);
}

void TPageProgressDialog::setPageNumber(int number) {
    pageNumber_ = number;
    if (form_) form_->lblPageNum->setText(PageText(number));
}

void TPageProgressDialog::setAllowCancel(bool allow) {
    allowCancel_ = allow;
    if (form_) form_->btnCancel->setVisible(allow);
}

bool TPageProgressDialog::Execute() {
    workException_ = nullptr;
    if (!work_) {
        missingWork(missingMessage_);
        return false;
    }
    TPageProgressForm form(action_, withPrinter_, platform::boxOwner());
    form.setWindowTitle(QGuiApplication::applicationDisplayName());
    form.lblFileName->setText(fileName_);
    if (withPrinter_) {
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (printer.isNull()) {
            form.lblPrinterName->setText(QStringLiteral("< unknown >"));
            form.lblPrinterPort->setText(QString());
        } else {
            form.lblPrinterName->setText(printer.printerName());
            form.lblPrinterPort->setText(printer.location());
        }
    }
    form_ = &form;
    // Comes after form_ is set, so that the number reaches the label too. A number set before
    // Execute is overwritten.
    setPageNumber(1);
    form.cancelled = [this] {
        canceled_ = true;
        if (onCancel_) onCancel_();
    };
    form.work = [this] {
        // An exception must not travel through Qt's event loop, so it is kept here and reported
        // after exec.
        try {
            work_();
        } catch (...) {
            workException_ = std::current_exception();
        }
    };
    canceled_ = false;
    platform::addProgressWindow(&form);
    {
        // The block ends this run's hold before the exception is reported, so the handler does not
        // run under it.
        MainTimerHold hold;
        form.exec();
    }
    platform::removeProgressWindow(&form);
    // Cleared before the handler runs: from here on the setters just store their values instead of
    // writing into a closed window.
    form_ = nullptr;
    reportWorkException(workException_);
    return !canceled_ && !workException_;
}

TPrintingDialog::TPrintingDialog()
    : TPageProgressDialog(QStringLiteral("Printing"),
                          QStringLiteral("No OnStartPrinting event handler is defined."), true) {}

void TPrintingDialog::NewPage() {
    // Execute has set page 1, so the first page needs no call and the first NewPage shows "Page
    // 2". The events run last, so the work should look at Canceled after the call.
    setPageNumber(PageNumber() + 1);
    if (printer_) printer_->newPage();
    processPendingMessages();
}

TGeneratingDialog::TGeneratingDialog()
    : TPageProgressDialog(QStringLiteral("Generating"),
                          QStringLiteral("No OnStartGenerating event handler is defined."), false) {
}

void TGeneratingDialog::NextPage() {
    setPageNumber(PageNumber() + 1);
    processPendingMessages();
}

void TGeneratingDialog::ShowStatusText(const QString& text) {
    // Without an open window the text is dropped. It shares the line with the page number, so the
    // next setPageNumber replaces it.
    if (Form()) Form()->lblPageNum->setText(text);
}

// ---------------------------------------------------------------------------------------------
// Processing

TProcessingForm::TProcessingForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ProcessingForm"));
    QFont font(QStringLiteral("Segoe UI"));
    setFont(font);
    setFixedSize(318, 180);
    auto* layout = new QVBoxLayout(this);
    const auto bar = [this](const QString& name) {
        auto* gauge = new QProgressBar(this);
        gauge->setObjectName(name);
        gauge->setFixedSize(297, 20);
        gauge->setTextVisible(false);
        gauge->setStyleSheet(
            QStringLiteral("QProgressBar { background: white; border: 1px solid gray; }"
                           "QProgressBar::chunk { background: #ADD8E6; }"));
        return gauge;
    };
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Gauge1 = bar(QStringLiteral("Gauge1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Gauge2 = bar(QStringLiteral("Gauge2"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    layout->addWidget(Label1);
    layout->addWidget(Gauge1, 0, Qt::AlignHCenter);
    layout->addWidget(Label2);
    layout->addWidget(Gauge2, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->addWidget(CancelBtn, 0, Qt::AlignHCenter);
    connect(CancelBtn, &QPushButton::clicked, this, &TProcessingForm::buttonClicked);
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TProcessingForm::timerTick);
}

void TProcessingForm::useOneBar() {
    // The second line and bar are hidden, not deleted, so writes to Label2 and Gauge2 stay valid.
    Label2->hide();
    Gauge2->hide();
    setFixedSize(318, 133);
}

void TProcessingForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The work starts once, however often the window is shown or activated again.
    if (!started_) {
        started_ = true;
        // Queued so that showEvent returns and the event loop of exec runs before the work takes
        // the thread.
        QTimer::singleShot(0, this, &TProcessingForm::startWork);
    }
}

void TProcessingForm::startWork() {
    working_ = true;
    try {
        if (work) work();
    } catch (...) {
        failure = std::current_exception();
        workFailed = true;
    }
    working_ = false;
    finished_ = true;
    if (workFailed) {
        // The window must not stay open over a failed work: it closes at once.
        done(QDialog::Rejected);
        return;
    }
    // After a cancelled run the button keeps its caption. Otherwise it becomes OK, and Enter
    // presses it.
    if (!canceled) {
        CancelBtn->setText(QStringLiteral("OK"));
        CancelBtn->setDefault(true);
    }
    // The first tick, after 500 ms, closes the window if the run was cancelled or automaticEnd is
    // set; otherwise the ticks pass without effect and the window waits for the user.
    Timer1->start();
}

void TProcessingForm::buttonClicked() {
    if (!finished_) {
        canceled = true;
        return;
    }
    Timer1->stop();
    if (canceled) {
        done(QDialog::Rejected);
    } else {
        done(QDialog::Accepted);
    }
}

void TProcessingForm::timerTick() {
    if (canceled) {
        Timer1->stop();
        done(QDialog::Rejected);
    } else if (automaticEnd) {
        Timer1->stop();
        done(QDialog::Accepted);
    }
}

// Once the work is over, Escape closes with Rejected, so Execute then gives false although the
// work finished.
void TProcessingForm::reject() {
    // Escape presses the button when it is shown; closing the window during the work asks it
    // to stop.
    if (!finished_) {
        if (CancelBtn->isVisible()) canceled = true;
        return;
    }
    Timer1->stop();
    QDialog::reject();
}

void TProcessingForm::closeEvent(QCloseEvent* event) {
    if (!finished_) {
        event->ignore();
        if (CancelBtn->isVisible()) canceled = true;
        return;
    }
    QDialog::closeEvent(event);
}

TProcessingDialog::TProcessingDialog() = default;
TProcessingDialog::~TProcessingDialog() = default;

bool TProcessingDialog::Canceled() const {
    // While the window is open the form holds the live flag; canceled_ takes its place when the
    // window has closed.
    return form_ ? form_->canceled : canceled_;
}

void TProcessingDialog::setFormCaption(const QString& caption) {
    formCaption_ = caption;
    if (form_) form_->setWindowTitle(caption);
}

void TProcessingDialog::setProgress(int position) {
    progress_ = position;
    if (form_) form_->Gauge1->setValue(position);
}

void TProcessingDialog::setStatusMessage(const QString& text) {
    statusMessage_ = text;
    if (form_) form_->Label1->setText(text);
}

void TProcessingDialog::setProgress2(int position) {
    progress2_ = position;
    if (form_) form_->Gauge2->setValue(position);
}

void TProcessingDialog::setStatusMessage2(const QString& text) {
    statusMessage2_ = text;
    if (form_) form_->Label2->setText(text);
}

bool TProcessingDialog::Execute(int max1, int max2, bool showCancel) {
    if (!work_) {
        missingWork(QStringLiteral("No OnStartProcessing event handler is defined."));
        return false;
    }
    if (silent_) {
        canceled_ = false;
        std::exception_ptr failure;
        {
            MainTimerHold hold;
            try {
                work_();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        reportWorkException(failure);
        // A silent run has no window that could close with OK.
        return false;
    }
    TProcessingForm form(platform::boxOwner());
    form.CancelBtn->setVisible(showCancel);
    // A max2 of 0 means one bar; a negative one keeps both and shows the second as a busy
    // indicator.
    if (max2 == 0) form.useOneBar();
    form.Gauge1->setRange(0, std::max(0, max1));
    form.Gauge2->setRange(0, std::max(0, max2));
    form.Gauge1->setValue(0);
    form.Gauge2->setValue(0);
    progress_ = 0;
    progress2_ = 0;
    form.setWindowTitle(formCaption_);
    form.Label1->setText(statusMessage_);
    form.Label2->setText(statusMessage2_);
    form.automaticEnd = automaticEnd_;
    form.work = work_;
    form_ = &form;
    int result;
    platform::addProgressWindow(&form);
    {
        MainTimerHold hold;
        result = form.exec();
    }
    platform::removeProgressWindow(&form);
    form_ = nullptr;
    // A failed work closes the window with Rejected, so Canceled is also true after an exception.
    canceled_ = result != QDialog::Accepted;
    reportWorkException(form.failure);
    return result == QDialog::Accepted;
}

} // namespace korva
