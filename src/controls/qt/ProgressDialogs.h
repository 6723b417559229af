#pragma once
// The progress windows of long work. The work runs in the user-interface thread, started from
// inside its modal window once the window is shown; it updates the window between its steps,
// lets pending events run (processMessages) so that the window repaints and its Cancel button
// can be pressed, and returns as soon as Canceled is set. Cancel only sets the flag: the
// window closes when the work has returned.
//
//   TPrintingDialog    printing report pages: file name, printer, page number
//   TGeneratingDialog  generating report pages into a file: file name, page number
//   TProcessingDialog  general processing: one or two bars with a status line each
//
// While work runs the program's main timer is held (SetMainTimerHold). An exception that leaves
// the work is caught, the window closes, Execute returns false, and the exception goes to the
// application's exception handler after the window has closed.
#include <QDialog>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QPagedPaintDevice;
class QTimer;

namespace korva {

// Called with true when progress work starts and false when it ends (the main window stops
// and restarts its timer). Nested work calls it once per window.
void setMainTimerHold(std::function<void(bool held)> hold);

// Holds the main timer for its lifetime, for work that must not overlap a tick (the progress
// windows, and commands whose dialogs change the element while they let events run). Holds
// nest: the timer comes back when the outermost one ends, and only if it was running.
class MainTimerHold {
public:
    MainTimerHold();
    ~MainTimerHold();
    MainTimerHold(const MainTimerHold&) = delete;
    MainTimerHold& operator=(const MainTimerHold&) = delete;
};

// Lets pending events run (repaint, Cancel).
void processPendingMessages();

// The window-modal progress window of work that runs in the caller's own code and reports its
// steps (opening files one after another, reading an XML file). It has no timer of its own: it
// shows itself at the first step made `showAfterMs` after it was made, so it never comes up
// while the work waits on a box (see platform::boxOwner), and each step moves the bar and lets
// pending events run, so that it repaints and Cancel can be pressed.
class StepProgressWindow : public QDialog {
    Q_OBJECT
public:
    StepProgressWindow(QWidget* parent, const QString& caption, const QString& objectName,
                       int maximum, int showAfterMs);
    ~StepProgressWindow() override;

    // Moves the bar to `value` (and the line to `text` when given), shows the window when it is
    // due and lets pending events run. False once Cancel was pressed.
    bool step(int value, const QString& text = QString());
    bool wasCancelled() const { return cancelled_; }
    // Cancel offered (the default) or greyed: the work can no longer stop.
    void setCancellable(bool cancellable);

    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    int showAfterMs_;
    qint64 madeAt_;
    bool cancelled_ = false;
};

// The progress of one pass of work that reports in percent, in a StepProgressWindow (caption
// "Processing") made at its first report, shown at once, updated at each report and gone at
// 100 % or when cancelled; a report of 100 with no window open does nothing, so a caller may
// end the window so after work that stopped early. The hook returns false once Cancel was
// pressed. From `cancelBelow` percent on the work goes to its end: Cancel is greyed there.
std::function<bool(int32_t percent)> percentProgressWindow(QWidget* parent, const QString& text,
                                                           const QString& objectName,
                                                           int32_t cancelBelow = 101);

// ---------------------------------------------------------------------------------------------

// The window of the printing and generating dialogs.
class TPageProgressForm : public QDialog {
    Q_OBJECT
public:
    TPageProgressForm(const QString& action, bool withPrinter, QWidget* parent = nullptr);

    QLabel* lblFileName = nullptr;
    QLabel* lblPrinterName = nullptr; // printing only
    QLabel* lblPrinterPort = nullptr; // printing only
    QLabel* lblPageNum = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* Timer1 = nullptr;

    std::function<void()> work;
    std::function<void()> cancelled;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startWork();
    bool working_ = false;
};

// Shared state and behaviour of TPrintingDialog and TGeneratingDialog.
class TPageProgressDialog {
public:
    virtual ~TPageProgressDialog();

    bool Canceled() const { return canceled_; }
    const QString& FileName() const { return fileName_; }
    void setFileName(const QString& name);
    int PageNumber() const { return pageNumber_; }
    void setPageNumber(int number);
    bool AllowCancel() const { return allowCancel_; }
    void setAllowCancel(bool allow);
    // Pressing Cancel calls this (besides setting Canceled).
    void setOnCancel(std::function<void()> handler) { onCancel_ = std::move(handler); }

    // The open window; nullptr while closed.
    TPageProgressForm* Form() const { return form_; }

    // Runs the work inside the window; true when it was neither cancelled nor failed.
    bool Execute();

    // The last exception of the work (rethrown to the application handler after the window
    // closed); empty when the work returned normally.
    std::exception_ptr workException() const { return workException_; }

protected:
    TPageProgressDialog(QString action, QString missingMessage, bool withPrinter);
    std::function<void()> work_;

private:
    QString action_;
    QString missingMessage_;
    bool withPrinter_;
    bool canceled_ = false;
    QString fileName_;
    int pageNumber_ = 0;
    bool allowCancel_ = false;
    std::function<void()> onCancel_;
    TPageProgressForm* form_ = nullptr;
    std::exception_ptr workException_;
};

class TPrintingDialog : public TPageProgressDialog {
public:
    TPrintingDialog();
    void setOnStartPrinting(std::function<void()> work) { work_ = std::move(work); }
    // The device NewPage advances (none: only the page number changes).
    void setPrinter(QPagedPaintDevice* printer) { printer_ = printer; }
    // PageNumber + 1, the printer starts a new page, pending events run.
    void NewPage();

private:
    QPagedPaintDevice* printer_ = nullptr;
};

class TGeneratingDialog : public TPageProgressDialog {
public:
    TGeneratingDialog();
    void setOnStartGenerating(std::function<void()> work) { work_ = std::move(work); }
    TPageProgressForm* GeneratingForm() const { return Form(); }
    // PageNumber + 1, pending events run.
    void NextPage();
    // Writes the text into the page-number line of the open window.
    void ShowStatusText(const QString& text);
};

// ---------------------------------------------------------------------------------------------

class TProcessingForm : public QDialog {
    Q_OBJECT
public:
    explicit TProcessingForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QLabel* Label2 = nullptr;
    QProgressBar* Gauge2 = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTimer* Timer1 = nullptr;

    // Hides the second line and bar.
    void useOneBar();

    std::function<void()> work;
    bool automaticEnd = true;
    bool canceled = false;   // Cancel pressed during the work
    bool workFailed = false; // the work raised an exception
    std::exception_ptr failure;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startWork();
    void buttonClicked();
    void timerTick();
    bool started_ = false;
    bool working_ = false;
    bool finished_ = false;
};

class TProcessingDialog {
public:
    TProcessingDialog();
    ~TProcessingDialog();

    bool AutomaticEnd() const { return automaticEnd_; }
    void setAutomaticEnd(bool value) { automaticEnd_ = value; }
    bool Canceled() const;
    const QString& FormCaption() const { return formCaption_; }
    void setFormCaption(const QString& caption);
    int Progress() const { return progress_; }
    void setProgress(int position);
    const QString& StatusMessage() const { return statusMessage_; }
    void setStatusMessage(const QString& text);
    int Progress2() const { return progress2_; }
    void setProgress2(int position);
    const QString& StatusMessage2() const { return statusMessage2_; }
    void setStatusMessage2(const QString& text);
    bool Silent() const { return silent_; }
    void setSilent(bool silent) { silent_ = silent; }
    void setOnStartProcessing(std::function<void()> work) { work_ = std::move(work); }

    // The open window; nullptr while closed.
    TProcessingForm* Form() const { return form_; }

    // Runs the work inside the window; true when it closed with OK. A silent run has no
    // window, runs the work at once and gives false.
    bool Execute(int max1, int max2, bool showCancel);

private:
    bool automaticEnd_ = true;
    bool canceled_ = false;
    QString formCaption_ = QStringLiteral("Processing");
    int progress_ = 0;
    QString statusMessage_ = QStringLiteral("Please wait...");
    int progress2_ = 0;
    QString statusMessage2_ = QStringLiteral("Please wait...");
    bool silent_ = false;
    std::function<void()> work_;
    TProcessingForm* form_ = nullptr;
};

} // namespace korva
