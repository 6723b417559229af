#pragma once
// "Set Milestone Dates" (TSetdates): the user gives each milestone of the element its date,
// the dates strictly increasing. Issues are listed below the list and keep Ok disabled. Modify
// leads, after a warning, to the milestone editor; what it wrote stays even when this window
// is cancelled afterwards.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

#include "setup/MilestoneRules.h"

class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;

namespace korva {

class TASDateTimePickerEx;
class TNewVlb;
struct TElement;

class TSetdates : public QDialog {
    Q_OBJECT
public:
    TSetdates(TElement& element, QWidget* parent = nullptr);

    void setCurrentMS(int32_t index);
    // The picker's date became `day` (the picker's change, or a test's).
    void setCurrentDate(int32_t day);
    void OkBtnClick();
    void modifyBtnClick();

    const std::array<int32_t, kMilestoneMax>& dates() const { return dates_; }
    const MilestoneIssues& issues() const { return issues_; }
    int32_t currentIndex() const { return current_; }

    // The warning and the editor Modify runs (replaced by tests).
    std::function<int()> showWarning;
    std::function<bool(TElement&)> editMilestones;

    QLabel* lblCaption = nullptr;
    QPlainTextEdit* memoDescription = nullptr;
    TNewVlb* msVLB = nullptr;
    TASDateTimePickerEx* Ms0Date = nullptr;
    QPlainTextEdit* memoIssues = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* ModifyBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QLabel* lblF2 = nullptr;
    QLabel* lblF10 = nullptr;
    QLabel* lblPgUp = nullptr;
    QLabel* lblPgDn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void loadFromElement();
    void validateMilestones();
    void offerDateShift();
    void placePicker();
    void drawRow(QPainter& painter, int32_t index, const QRect& rect);

    TElement& element_;
    int32_t last_ = -1;
    int32_t current_ = -1;
    std::array<int32_t, kMilestoneMax> dates_{};
    std::array<int32_t, kMilestoneMax> entryDates_{};
    MilestoneIssues issues_;
    bool loading_ = false;
};

// Runs the window for the element; true when it closed with Ok.
bool SetMilestoneDates(TElement& element);

} // namespace korva
