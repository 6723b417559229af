#pragma once
// The reader's updates: its check (the package page "Auto-Update"), its transport (HEAD and
// ranged GET in the download window, with the resume prompt), and the schedule dialog of
// Options > Set Auto-Update options.
#include "platform/NativePath.h"
#include "update/DownloadRun.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace reader {

// TfrmOverwrite: the resume prompt for a file already on disk.
class OverwritePrompt : public QDialog {
public:
    explicit OverwritePrompt(const platform::NativePath& fileName, QWidget* parent = nullptr);
    // 1 overwrite, 2 resume, 3 cancel; the close box counts as resume.
    int32_t answer() const { return answer_; }

    QLabel* lblLine1;
    QLabel* lblFileName;
    QPushButton* btnOverwrite;
    QPushButton* btnResume;
    QPushButton* btnCancel;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int32_t answer_ = 2;
};

// TfrmSetAutoupdate: whether and how often the reader looks for updates by itself.
class AutoUpdateOptions : public QDialog {
public:
    explicit AutoUpdateOptions(QWidget* parent = nullptr);
    // Help opens the reader's help at its topic.
    std::function<void()> onHelp;

    QCheckBox* cbCheckUpdates;
    QSpinBox* OvcNumberDays;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
};

// The help topic of the schedule dialog.
inline constexpr const char* kAutoUpdateHelpTopic = "2.1  Main Menu";

// What the reader's update needs from its window.
struct ReaderUpdateSetup {
    platform::NativePath programPath;      // the running reader's file
    platform::NativePath programFolder;    // with a trailing '/'
    std::vector<std::string> folderMacros; // name=value lines of the command line
    // Runs a modal window (exec when not set); tests drive the windows instead.
    std::function<int(QDialog&)> runModal;
    // The resume prompt (ShowOverwritePrompt when not set).
    std::function<int32_t(const platform::NativePath& localPath)> askResume;
    QWidget* parent = nullptr;
};

// ShowOverwritePrompt: 1 overwrite, 2 resume, 3 cancel.
int32_t ShowOverwritePrompt(const platform::NativePath& fileName, QWidget* parent = nullptr);

// ShowAutoUpdateOptions: reads the schedule, shows the dialog, and on OK stores and writes it.
void ShowAutoUpdateOptions(const ReaderUpdateSetup& setup, std::function<void()> help);

// getInternetFiles of the reader: with `silent` at once and without a window (messages are
// still shown), else in the download window until OK. The run state.
uint8_t readerGetInternetFiles(const std::vector<korva::DownloadItem>& files, bool silent,
                               bool noResumePrompt, const ReaderUpdateSetup& setup,
                               int32_t expectedFiles);

// The reader's CheckForUpdates: the state code (0 to 11). Without a description file (9), when
// it cannot be rewritten (11) and offline (10) it returns before any window and leaves the
// date of the last check alone.
uint8_t readerCheckForUpdates(const ReaderUpdateSetup& setup);

} // namespace reader
