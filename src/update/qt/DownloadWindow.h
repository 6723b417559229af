#pragma once
// Korva4's download window: the page of the running download with its two bars, rate and
// times, the unpacking page and the results page. It runs the chunk download from its timer
// once it is shown and stays on the results page until OK.
#include "update/ChunkDownload.h"
#include "update/PackageUnpack.h"

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace korva {

class TfrmDownload : public QDialog, public DownloadView {
public:
    TfrmDownload(PageSource& pages, QWidget* parent = nullptr);

    // Shows the window modally and runs the download of `files`; the run state.
    uint8_t downloadFiles(const std::vector<DownloadItem>& files, UnpackFunction unpack);

    // DownloadView
    void setCaption(const std::string& text) override;
    void showFile(const std::string& name, const std::string& from,
                  const std::string& count) override;
    void setFileBar(int64_t maximum, int64_t position) override;
    void setAllBar(int64_t maximum, int64_t position) override;
    void setRate(const std::string& text) override;
    void setElapsed(const std::string& text) override;
    void setRemaining(const std::string& text) override;
    void showUnpacking(int32_t steps) override;
    void showProcessing(const std::string& text) override;
    void stepUnpacking() override;
    void showResults(int32_t filesUpdated, int32_t filesDownloaded) override;
    void processEvents() override;
    void wait(int32_t milliseconds) override;

    ChunkDownload& run() { return run_; }

    QStackedWidget* pages;
    QLabel* lblFilename;
    QLabel* lblFromUrl;
    QLabel* lblFileCount;
    QLabel* lblTransferRate;
    QLabel* lblElapsed;
    QLabel* lblRemaining;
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
    ChunkDownload run_;
    std::vector<DownloadItem> files_;
    UnpackFunction unpack_;
    uint8_t state_ = kRunRunning;
    bool finished_ = false;
};

// Korva4's transport entry: with `silent` the download runs at once without the window.
uint8_t KorvaGetInternetFiles(const std::vector<DownloadItem>& files, bool silent,
                              const UnpackContext& unpack);

} // namespace korva
