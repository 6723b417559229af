#pragma once
// The download window of both programs: the page of the running download with its two bars,
// rate and times, the unpacking page and the results page. It runs a transport's download
// from its timer once it is shown and stays on the results page until OK.
#include "update/ChunkDownload.h"
#include "update/PackageUnpack.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace korva {

class TfrmDownload : public QDialog, public DownloadView {
public:
    explicit TfrmDownload(QWidget* parent = nullptr);

    // Shows the window modally; `run` runs once it is shown and gives the run state, which
    // this returns after OK. `cancel` is what Cancel, Escape and the close box do meanwhile.
    uint8_t runModal(std::function<uint8_t()> run, std::function<void()> cancel);

    // DownloadView
    void setCaption(const std::string& text) override;
    void showFile(const std::string& name, const std::string& from,
                  const std::string& count) override;
    void setFileBar(int64_t maximum, int64_t position) override;
    void setAllBar(int64_t maximum, int64_t position) override;
    void setRate(const std::string& text) override;
    void setElapsed(const std::string& text) override;
    void setRemaining(const std::string& text) override;
    void setCopied(const std::string& text) override;
    void showUnpacking(int32_t steps) override;
    void showProcessing(const std::string& text) override;
    void stepUnpacking() override;
    void showResults(int32_t filesUpdated, int32_t filesDownloaded) override;
    void processEvents() override;
    void wait(int32_t milliseconds) override;

    QStackedWidget* pages;
    QLabel* lblFilename;
    QLabel* lblFrom; // "From:", shown with a folder address
    QLabel* lblFromUrl;
    QLabel* lblFileCount;
    QLabel* lblTransferRate;
    QLabel* lblElapsed;
    QLabel* lblRemaining;
    QLabel* lbProgress; // "(… of … copied)", shown once a transport reports it
    QProgressBar* pbDownloadFile;
    QProgressBar* pbAllFiles;
    QPushButton* cancelbtn;
    QLabel* lblProcessing;
    QProgressBar* ProgressBar1;
    QLabel* lblFilesUpdated;
    QLabel* lblFilesDownloaded;
    QPushButton* btnOk;
    QTimer* Timer1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<uint8_t()> run_;
    std::function<void()> cancel_;
    uint8_t state_ = kRunRunning;
    bool finished_ = false;
};

// The small window of a silent download that takes more than a moment (a description file
// from a slow or silent server): what it waits for, how long it waits at most, and Cancel.
class UpdateWaitWindow : public QDialog {
public:
    UpdateWaitWindow(const QString& text, QWidget* parent = nullptr);

    QLabel* lblWaiting;
    QPushButton* btnCancel;
    // What Cancel, Escape and the close box do.
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// The view of a silent download: no download window, but the program stays responsive and a
// wait still waits. When the run is still going after kShowAfterMs, its waiting window shows
// `waitingText` with Cancel, which calls `cancel` and makes cancelled() true.
class QuietDownloadView : public DownloadView {
public:
    QuietDownloadView() = default;
    QuietDownloadView(const std::string& waitingText, std::function<void()> cancel);
    ~QuietDownloadView() override;

    void processEvents() override;
    void wait(int32_t milliseconds) override;

    bool cancelled() const { return cancelled_; }
    UpdateWaitWindow* waitWindow() const { return window_; }

    static constexpr int32_t kShowAfterMs = 500;
    // While a message box is up, how often the window looks again whether it may come.
    static constexpr int32_t kRetryAfterMs = 100;

private:
    void showWindow();

    std::string text_;
    std::function<void()> cancel_;
    QTimer* timer_ = nullptr;
    // Parented to the window active when it came up, which may close first.
    QPointer<UpdateWaitWindow> window_;
    bool cancelled_ = false;
};

// The waiting window's text of a silent fetch of `address`: "Checking for updates at the
// server <host>..." and the longest wait.
std::string waitingText(const std::string& address, int32_t timeoutMs);

// Korva4's transport entry: with `silent` the download runs at once without the window (the
// waiting window appears when it takes more than a moment; its Cancel gives the run state 3).
uint8_t korvaGetInternetFiles(const std::vector<DownloadItem>& files, bool silent,
                              const UnpackContext& unpack);

} // namespace korva
