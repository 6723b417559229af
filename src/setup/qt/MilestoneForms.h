#pragma once
// The milestone editor "Modify/Customize Milestones" (TMSInfoFrm), reached from Set Milestone
// Dates after its warning window (TfrmModiMSWarning). The editor works on a copy of the
// milestones and writes them into the element only on Ok; it also saves and opens the copy as
// a milestone file (".kms").
#include <QDialog>

#include <array>
#include <cstdint>

#include "setup/MilestoneRules.h"

class QLabel;
class QPainter;
class QPushButton;
class QSpinBox;

namespace korva {

class TASDateTimePickerEx;
class TNewVlb;
class TSpellCheckEdit;
class TSpellCheckMemo;
struct TElement;

// Draws the time line at the left of a milestone row: a circle at the top of the first row,
// an arrow head at the bottom of the last, a bar through the rows and a tick at each one.
void drawMilestoneTimeline(QPainter& painter, const QRect& row, int32_t index, int32_t count);

class TfrmModiMSWarning : public QDialog {
    Q_OBJECT
public:
    explicit TfrmModiMSWarning(QWidget* parent = nullptr);
};

// The warning window's modal result; it is made on first use and kept for the run.
int ShowModifyMilestonesWarning();

class TMSInfoFrm : public QDialog {
    Q_OBJECT
public:
    TMSInfoFrm(TElement& element, QWidget* parent = nullptr);

    // Makes milestone i current (offering the date shift for the one left).
    void setCurrentMS(int32_t index);
    void setMilestoneCount(int32_t count);
    void sortMilestones();
    // Moves milestone `from` to row `to`, as dropping a dragged row does.
    void dropRow(int32_t from, int32_t to);
    // Ok: the checks, then the write; the window closes when they pass.
    void OKBtnClick();
    // Open and Save with a given file (the buttons ask for one first).
    void openFile(const std::string& path);
    void saveFile(const std::string& path);

    const MilestoneWorkSet& workSet() const { return set_; }
    int32_t currentIndex() const { return current_; }

    TSpellCheckEdit* edtName = nullptr;
    TSpellCheckEdit* edtCaption = nullptr;
    TSpellCheckMemo* memoDescription = nullptr;
    TASDateTimePickerEx* edtDate = nullptr;
    QLabel* lblCurrentMSnum = nullptr;
    QSpinBox* numMS = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    TNewVlb* msVLB = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnSort = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void offerDateShift();
    void drawRow(QPainter& painter, int32_t index, const QRect& rect);
    void fieldsChanged();
    void openClick();
    void saveClick();
    void countChanged(int value);
    // Prev and Next, with their key labels, for the current milestone and the count.
    void updatePrevNext();

    QLabel* lblPgUp_ = nullptr;
    QLabel* lblPgDn_ = nullptr;
    TElement& element_;
    MilestoneWorkSet set_;
    int32_t current_ = -1;
    std::array<int32_t, kMilestoneMax> entryDates_{};
    bool sorting_ = false;
    bool loading_ = false;
    int32_t pressedRow_ = -1;
    QPoint pressPos_;
    bool dragging_ = false;
};

// Edits the element's milestones; true when the window closed with Ok (the element then holds
// the new milestones).
bool EditMilestoneInfo(TElement& element);

} // namespace korva
