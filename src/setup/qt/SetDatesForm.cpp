/*
 * Walks the user through an element's milestones and keeps the dates in dates_, a working copy
 * that reaches the element only through writeMilestoneDates, on Ok or before the milestone editor
 * opens. loadFromElement fills the copy and selects the first milestone; after that setCurrentMS
 * moves the selection and setCurrentDate takes the picker's changes. validateMilestones follows a
 * change of dates and decides whether Ok and Modify can be used. entryDates_ holds the date a
 * milestone had when it was entered, so that offerDateShift can move the later dates by the same
 * difference. One picker serves the whole list and is laid over the selected row.
 */
#include "setup/qt/SetDatesForm.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QTextFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/HelpInfo.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/NewVlb.h"
#include "model/Element.h"
#include "model/References.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/qt/MilestoneForms.h"

namespace korva {

namespace {

constexpr const char* kHelpTopic = "Set Milestone Dates  (Required)";
// The list's row height and the arithmetic in placePicker both use this value, so the picker stays
// on its row only while the two agree.
constexpr int32_t kRowHeight = 53;
constexpr int32_t kTimelineWidth = 28;
constexpr const char* kKeyboardHelp =
    "PgUp: View Previous Milestone\rPgDn: View Next Milestone\r\rF2: Modify Template Info "
    "(*EXPERTS ONLY*)\rF10: Save Changes/Exit";
const QColor kIssueColour(0x80, 0, 0);   // $000080
const QColor kNoIssueColour(0, 0x80, 0); // $008000

} // namespace

// The element is held by reference and must outlive the window. loadFromElement comes last because
// it fills the list, the picker, the memo and the buttons made here.
TSetdates::TSetdates(TElement& element, QWidget* parent)
    : QDialog(parent ? parent : applicationMainForm()), showWarning(ShowModifyMilestonesWarning),
      editMilestones(EditMilestoneInfo), element_(element) {
    setObjectName(QStringLiteral("SetDates"));
    setWindowTitle(QStringLiteral("Set Milestone Dates"));
    setSizeGripEnabled(true);
    setMinimumSize(892, 712);
    auto* column = new QVBoxLayout(this);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAlignment(Qt::AlignCenter);
    QFont headingFont = font();
    headingFont.setBold(true);
    headingFont.setPointSize(headingFont.pointSize() + 3);
    lblCaption->setFont(headingFont);
    column->addWidget(lblCaption);
    memoDescription = new QPlainTextEdit(this);
    memoDescription->setObjectName(QStringLiteral("memoDescription"));
    memoDescription->setReadOnly(true);
    memoDescription->setFixedHeight(106);
    memoDescription->setFocusPolicy(Qt::NoFocus);
    column->addWidget(memoDescription);

    msVLB = new TNewVlb(this);
    msVLB->setObjectName(QStringLiteral("msVLB"));
    msVLB->setOwnerDraw(true);
    msVLB->setRowHeight(kRowHeight);
    msVLB->setIntegralHeight(false);
    // Names are read from the element itself; only the dates have a working copy.
    msVLB->OnGetItem = [this](int32_t index, std::string& text) {
        text = element_.milestones[static_cast<size_t>(index)].name + " ";
    };
    msVLB->OnDrawItem = [this](QPainter& painter, int32_t index, QRect rect, const QString&) {
        drawRow(painter, index, rect);
    };
    // The picker is a widget of its own and does not scroll with the rows, so it is placed again
    // whenever the top row changes.
    msVLB->OnTopIndexChanged = [this](int32_t) { placePicker(); };
    msVLB->viewport()->installEventFilter(this);
    column->addWidget(msVLB, 1);
    // As a child of the viewport, the picker uses the same coordinates as the rows and is clipped
    // at the edge of the list.
    Ms0Date = new TASDateTimePickerEx(msVLB->viewport());
    Ms0Date->setObjectName(QStringLiteral("Ms0Date"));
    Ms0Date->setFormatString("MM/dd/yyyy");
    Ms0Date->setDayRange(kMilestoneMinDay, kMilestoneMaxDay);
    Ms0Date->setFixedWidth(130);
    Ms0Date->installEventFilter(this);

    memoIssues = new QPlainTextEdit(this);
    memoIssues->setObjectName(QStringLiteral("memoIssues"));
    memoIssues->setReadOnly(true);
    memoIssues->setFixedHeight(92);
    memoIssues->setFocusPolicy(Qt::NoFocus);
    column->addWidget(memoIssues);

    auto* bottom = new QHBoxLayout;
    btnPrev = new QPushButton(QStringLiteral("Prev MS"), this);
    btnPrev->setObjectName(QStringLiteral("btnPrev"));
    btnPrev->setToolTip(QStringLiteral("Display/Edit previous milestone"));
    btnNext = new QPushButton(QStringLiteral("Next MS"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setToolTip(QStringLiteral("Display/Edit next milestone"));
    ModifyBtn = new QPushButton(QStringLiteral("&Modify"), this);
    ModifyBtn->setObjectName(QStringLiteral("ModifyBtn"));
    OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    lblPgUp = KeyLabel(QStringLiteral("PgUp"), this);
    lblPgDn = KeyLabel(QStringLiteral("PgDn"), this);
    bottom->addWidget(lblPgUp);
    bottom->addWidget(btnPrev);
    bottom->addWidget(btnNext);
    bottom->addWidget(lblPgDn);
    bottom->addStretch(1);
    lblF2 = KeyLabel(QStringLiteral("F2:"), this);
    bottom->addWidget(lblF2);
    bottom->addWidget(ModifyBtn);
    lblF10 = KeyLabel(QStringLiteral("F10:"), this);
    bottom->addWidget(lblF10);
    // Push buttons in a QDialog are auto-default, so without this Enter in the date field could
    // click one of them.
    for (QPushButton* b : {btnPrev, btnNext, ModifyBtn, OkBtn, CancelBtn, HelpBtn})
        b->setAutoDefault(false);
    for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) bottom->addWidget(b);
    column->addLayout(bottom);

    connect(btnPrev, &QPushButton::clicked, this, [this] {
        if (current_ > 0) setCurrentMS(current_ - 1);
    });
    connect(btnNext, &QPushButton::clicked, this, [this] {
        if (current_ < last_) setCurrentMS(current_ + 1);
    });
    // A click on the current row is left out on purpose: setCurrentMS would overwrite its entry
    // date with the changed date, and the offer to shift the later dates would be lost.
    connect(msVLB, &TCustomNewVlb::OnClick, this, [this] {
        if (msVLB->ItemIndex() >= 0 && msVLB->ItemIndex() != current_)
            setCurrentMS(msVLB->ItemIndex());
    });
    // loading_ is set while the code itself fills the picker, so that only the user's changes are
    // written to dates_.
    connect(Ms0Date, &TASDateTimePickerEx::OnChange, this, [this] {
        if (!loading_) setCurrentDate(Ms0Date->Udate());
    });
    connect(OkBtn, &QPushButton::clicked, this, &TSetdates::OkBtnClick);
    connect(ModifyBtn, &QPushButton::clicked, this, &TSetdates::modifyBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelp(kHelpTopic); });
    installDialogKeys(this, OkBtn, CancelBtn, [] { ShowHelp(kHelpTopic); });
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this,
            &TSetdates::modifyBtnClick);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+F1")), this), &QShortcut::activated,
            this, [this] { ShowKeyboardHelp(kKeyboardHelp, this); });
    new TFormSaver(this);

    loadFromElement();
}

void TSetdates::loadFromElement() {
    // Clamping the count keeps last_ within dates_: 5 milestones give last_ 4, and 0 give -1,
    // which means an empty list with nothing selected.
    last_ = std::clamp(element_.milestoneCount, 0, kMilestoneMax) - 1;
    msVLB->SetNumItems(last_ + 1);
    // Slots without a milestone stay 0, the value for "no date".
    dates_.fill(0);
    for (size_t i = 0; i < dates_.size() && i < element_.milestones.size(); ++i)
        dates_[i] = element_.milestones[i].date;
    // After the milestone editor, current_ still holds the old index here, so without loading_
    // today's date could be written to that milestone.
    loading_ = true;
    Ms0Date->setUdate(TodayJulian());
    loading_ = false;
    validateMilestones();
    // With current_ at -1, setCurrentMS makes no shift offer, which would compare the freshly
    // loaded dates with old entry dates.
    current_ = -1;
    if (last_ >= 0) setCurrentMS(0);
}

// Draws one row from the working dates, not the element's. The selected row leaves its date out
// because the picker stands in that place.
void TSetdates::drawRow(QPainter& painter, int32_t index, const QRect& rect) {
    const TMilestone& m = element_.milestones[static_cast<size_t>(index)];
    const bool selected = index == current_;
    painter.fillRect(rect, selected ? QColor(0xE0, 0xE8, 0xF8) : palette().base().color());
    drawMilestoneTimeline(painter, rect, index, last_ + 1);
    QFont name = font();
    name.setItalic(true);
    name.setBold(selected);
    QFont plain = font();
    plain.setBold(selected);
    const int x = rect.left() + kTimelineWidth + 14;
    const int baseline = rect.top() + 20;
    painter.setFont(name);
    painter.setPen(issues_.has(index) ? kIssueColour : palette().text().color());
    painter.drawText(x, baseline, platform::fromCp1252(m.name));
    painter.setPen(palette().text().color());
    painter.setFont(plain);
    const int32_t date = dates_[static_cast<size_t>(index)];
    if (!selected)
        painter.drawText(x + 140, baseline + 22,
                         date > 0 ? QString::fromLatin1(JulianToText(date)) : QString());
    painter.drawText(x + 260, baseline,
                     QFontMetrics(plain).elidedText(platform::fromCp1252(m.caption), Qt::ElideRight,
                                                    std::max(0, rect.width() - 271)));
}

// Puts the picker over the date column of the selected row, or hides it. With milestone 7 selected
// and row 5 on top, row is 2, y is 2 * 53 + 24 = 130, and the picker goes to (180, 124), two
// pixels left of where drawRow writes the dates.
void TSetdates::placePicker() {
    if (current_ < 0) {
        Ms0Date->hide();
        return;
    }
    const int32_t row = current_ - msVLB->TopIndex();
    const int y = row * kRowHeight + 24;
    // A row scrolled off the top hides the picker. At the bottom it may overhang the viewport by
    // up to one row height, where it is simply clipped.
    if (row < 0 || y + Ms0Date->height() > msVLB->viewport()->height() + kRowHeight) {
        Ms0Date->hide();
        return;
    }
    Ms0Date->move(kTimelineWidth + 14 + 140 - 2, y - 6);
    Ms0Date->show();
    Ms0Date->raise();
}

void TSetdates::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placePicker();
}

// The viewport gets its real height only when the window is shown, so the placing done during
// construction is repeated. setCurrentMS sets the focus only in a visible window, so the first
// focus is given here.
void TSetdates::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    placePicker();
    if (current_ >= 0) Ms0Date->setFocus();
}

// Checks the whole set of dates, since a change to one can settle or raise an issue at another,
// and shows the result in the memo, the buttons and the row colours.
void TSetdates::validateMilestones() {
    const MilestoneIssues before = issues_;
    issues_ = validateMilestoneDates(dates_.data(), last_, element_);
    memoIssues->setPlainText(
        platform::fromCp1252(issues_.memo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QPalette colours = memoIssues->palette();
    colours.setColor(QPalette::Text, issues_.any() ? kIssueColour : kNoIssueColour);
    memoIssues->setPalette(colours);
    memoIssues->setVerticalScrollBarPolicy(memoIssues->blockCount() > 5 ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAlwaysOff);
    const bool ok = !issues_.any();
    for (QWidget* w : std::initializer_list<QWidget*>{OkBtn, ModifyBtn, lblF2, lblF10})
        w->setEnabled(ok);
    // The colour of a name depends on its issues, so the list is repainted only when these differ
    // from the previous check.
    if (before.issues != issues_.issues) msVLB->viewport()->update();
}

// Called on leaving a milestone and on Ok. If a milestone was entered with day 1000 and now has
// day 1010, a Yes passes the difference of 10 to shiftLaterDates.
void TSetdates::offerDateShift() {
    if (current_ < 0) return;
    const size_t i = static_cast<size_t>(current_);
    if (dateShiftApplies(dates_.data(), last_ + 1, current_, entryDates_[i]) &&
        platform::ui().messageBox(platform::MessageKind::Confirmation, kDateShiftQuestion, "",
                                  platform::buttons::YesNo) == platform::idYes) {
        shiftLaterDates(dates_.data(), last_ + 1, current_, dates_[i] - entryDates_[i]);
        // The shift is done, so the entry date moves up to the new date; otherwise the same shift
        // would be offered again on the next Ok.
        entryDates_[i] = dates_[i];
        msVLB->viewport()->update();
    }
    // Runs after No as well, because OkBtnClick reads issues_ straight afterwards.
    validateMilestones();
}

void TSetdates::setCurrentMS(int32_t index) {
    if (index < 0 || index > last_) return;
    // Must come before current_ changes, since the offer concerns the milestone being left.
    if (current_ >= 0 && current_ != index) offerDateShift();
    current_ = index;
    const TMilestone& m = element_.milestones[static_cast<size_t>(index)];
    lblCaption->setText(platform::fromCp1252(m.caption));
    // A short description sits in the middle of its box.
    QString text =
        platform::fromCp1252(m.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    const int lines = text.isEmpty() ? 0 : static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    memoDescription->setPlainText(text);
    memoDescription->setVerticalScrollBarPolicy(lines > 7 ? Qt::ScrollBarAlwaysOn
                                                          : Qt::ScrollBarAlwaysOff);
    QTextFrameFormat frame = memoDescription->document()->rootFrame()->frameFormat();
    // Centres the text by its line count: 2 lines give (106 - 8 - 24) / 2 - 4 = 33 pixels above
    // them. From 7 lines on the margin is 4.
    frame.setTopMargin(lines < 7 ? std::max(4, (106 - 8 - lines * 12) / 2 - 4) : 4);
    memoDescription->document()->rootFrame()->setFrameFormat(frame);
    // Scrolls only when the milestone lies outside the five rows from the top one. Going to index
    // 9 with row 0 on top makes row 5 the top, so the milestone becomes the fifth row shown.
    if (index < msVLB->TopIndex() || index > msVLB->TopIndex() + 4)
        msVLB->SetTopIndex(std::max(0, index - 4));
    msVLB->SetItemIndex(index);
    btnPrev->setEnabled(index > 0);
    lblPgUp->setEnabled(index > 0);
    btnNext->setEnabled(index < last_);
    lblPgDn->setEnabled(index < last_);
    const size_t i = static_cast<size_t>(index);
    // Taken before the fill-in below, so that offerDateShift compares with the date the milestone
    // really had.
    entryDates_[i] = dates_[i];
    // An undated milestone starts from its predecessor's date. That date is stored at once, not
    // just displayed, so the dates are checked again.
    if (index > 0 && dates_[i] <= 0) {
        dates_[i] = dates_[i - 1];
        validateMilestones();
    }
    loading_ = true;
    Ms0Date->setUdate(dates_[i]);
    loading_ = false;
    placePicker();
    if (isVisible()) Ms0Date->setFocus();
    msVLB->viewport()->update();
}

// A negative day is stored as 0, like a missing date.
void TSetdates::setCurrentDate(int32_t day) {
    if (current_ < 0) return;
    dates_[static_cast<size_t>(current_)] = std::max(day, 0);
    msVLB->InvalidateItem(current_);
    validateMilestones();
}

// The current milestone has not been left yet, so its shift offer is still due. The shift can
// change later dates, which is why the issues are looked at again before anything is written.
void TSetdates::OkBtnClick() {
    if (!OkBtn->isEnabled()) return;
    offerDateShift();
    if (issues_.any()) return;
    writeMilestoneDates(element_, dates_);
    accept();
}

// F2 comes here without passing through the button, so its state is checked first. The working
// dates are written before the editor opens, so it starts from what the user entered; everything
// is then reloaded whatever the editor returns.
void TSetdates::modifyBtnClick() {
    if (!ModifyBtn->isEnabled() || !showWarning || showWarning() != QDialog::Accepted) return;
    writeMilestoneDates(element_, dates_);
    msVLB->setEnabled(false);
    if (editMilestones) editMilestones(element_);
    loadFromElement();
    msVLB->setEnabled(true);
    msVLB->viewport()->update();
}

bool TSetdates::eventFilter(QObject* watched, QEvent* event) {
    // A click in the list hands the focus to the picker, so typing goes on in the date. The event
    // still reaches the list.
    if (watched == msVLB->viewport() && event->type() == QEvent::MouseButtonRelease) {
        Ms0Date->setFocus();
    } else if (watched == Ms0Date && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // click() does nothing on a disabled button, so paging stops at the first and last
        // milestone.
        if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
            // The date being typed is this milestone's: take it before moving on, as leaving
            // the field for the buttons does; a refused one keeps the milestone shown.
            if (!Ms0Date->takeTypedDate()) return true;
            (key->key() == Qt::Key_PageUp ? btnPrev : btnNext)->click();
            return true;
        }
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            Ms0Date->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// No parent is given, so the window takes the application's main form.
bool SetMilestoneDates(TElement& element) {
    auto form = std::make_unique<TSetdates>(element);
    return form->exec() == QDialog::Accepted;
}

} // namespace korva
