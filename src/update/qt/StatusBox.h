#pragma once
// The small modal box in which the update check from the menu runs: it says " Checking for
// updates... ", runs the look-up once it is on screen, and then closes by itself or stays with
// a result text, its OK button and the update schedule.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;

namespace korva {

// Button bits of ShowUpdateStatus.
namespace statusbutton {
inline constexpr uint32_t kYes = 1;
inline constexpr uint32_t kNo = 2;
inline constexpr uint32_t kOk = 4;
inline constexpr uint32_t kCancel = 8;
} // namespace statusbutton

class TfrmAuStatus;
// The look-up run once the box shows: 1 closes the box, 2 shows OK (enabled, focused), any
// other value leaves the box as it is.
using StatusCallback = std::function<int32_t(TfrmAuStatus& box)>;

class TfrmAuStatus : public QDialog {
public:
    TfrmAuStatus(const std::string& caption, const std::string& text, int32_t kind,
                 StatusCallback callback, uint32_t enabledButtons, uint32_t visibleButtons,
                 QWidget* parent = nullptr);

    void setText(const std::string& text);
    // Shows the information picture in place of the others.
    void showInformationPicture();
    // Binds the schedule panel to these values and has it shown after the callback.
    void enableSchedulePanel(int32_t* days, bool* checkUpdates);

    QLabel* Label1;
    QLabel* imgWarning;
    QLabel* imgInformation;
    QLabel* imgConfirmation;
    QPushButton* btnOk;
    QPushButton* btnNo;
    QPushButton* btnCancel;
    QWidget* pnlEditUpdateInfo;
    QCheckBox* cbCheckUpdates;
    QSpinBox* OvcNumberDays;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void runCallback();
    void fitSize();

    StatusCallback callback_;
    int32_t* days_ = nullptr;
    bool* checkUpdates_ = nullptr;
    bool started_ = false;
};

// Shows the box modally and returns its answer (platform::idOk, idYes, idNo or idCancel).
// Kind 2 information ("Information"), 3 confirmation ("Confirm"), else warning ("Warning");
// a non-empty caption replaces those.
int32_t ShowUpdateStatus(const std::string& caption, const std::string& text, int32_t kind,
                         StatusCallback callback, uint32_t enabledButtons, uint32_t visibleButtons);

} // namespace korva
