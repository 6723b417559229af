/*
 * Edits an element's milestones in a modal window, after a warning window that callers can show
 * first. The editor works on set_, a copy loaded from the element. Typing writes straight into the
 * current entry, and the list paints its rows from the same entries, so moving, sorting, dragging
 * and saving need no separate commit. setCurrentMS is the centre: buttons, keys, list clicks,
 * drops, sorting and file loading all pass through it to fill the fields. Code that reorders or
 * replaces set_ first sets current_ to -1, so that no question is asked about a stale row. The
 * element gets the result only when OK passes its checks.
 */
#include "setup/qt/MilestoneForms.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "controls/qt/AdvFileDialogs.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/HelpInfo.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/NewVlb.h"
#include "controls/qt/SpellEdit.h"
#include "model/Element.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/FileSystem.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/MilestoneFile.h"

namespace korva {

namespace {

constexpr const char* kHelpTopic = "Modify Milestone Dates";
constexpr int32_t kRowHeight = 61;
// Width of the strip at the left of a row. The timeline is centred in it and drawRow starts its
// text beyond it, so a change here moves both.
constexpr int32_t kTimelineWidth = 28;
constexpr const char* kKeyboardHelp =
    "PgUp: Edit Previous Milestone\rPgDn: Edit Next Milestone\r\rCtrl-O: Open Milestone Info "
    "File\rCtrl-S: Save Milestone Info File\r\rF10: Save Changes/Exit";

// The width is raised to at least 0 because drawRow subtracts fixed columns from the row width,
// which goes negative in a very narrow list.
QString elided(const QFont& font, const QString& text, int width) {
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(width, 0));
}

} // namespace

// Paints one row's piece of a line that runs unbroken through the list. For a row 61 high with its
// top at 0, the middle is 30 and row.bottom() is 60. The first row's line starts at 30, and a row
// that is not the last runs to 61, the top of the next one. The last row stops at 52, hidden under
// the arrowhead that spans 48 to 59. With a single milestone, the row gets both the dot and the
// arrow.
void drawMilestoneTimeline(QPainter& painter, const QRect& row, int32_t index, int32_t count) {
    // Pen, brush and antialiasing are put back by the restore at the end, so the caller's painter
    // does not keep them for the text that follows.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 0, 128);
    painter.setPen(QPen(ink, 3));
    const int x = row.left() + kTimelineWidth / 2;
    const int mid = row.top() + row.height() / 2;
    const int top = index == 0 ? mid : row.top();
    const int bottom = index == count - 1 ? row.bottom() - 8 : row.bottom() + 1;
    painter.drawLine(x, top, x, bottom);
    painter.drawLine(x, mid, x + 9, mid);
    // The brush is set after the lines and fills both the dot of the first row and the arrowhead
    // of the last.
    painter.setBrush(ink);
    if (index == 0) painter.drawEllipse(QPoint(x, mid), 6, 6);
    if (index == count - 1) {
        QPainterPath arrow;
        arrow.moveTo(x - 7, row.bottom() - 12);
        arrow.lineTo(x + 7, row.bottom() - 12);
        arrow.lineTo(x, row.bottom() - 1);
        arrow.closeSubpath();
        painter.drawPath(arrow);
    }
    painter.restore();
}

// ---------------------------------------------------------------------------------------------
// The warning window

TfrmModiMSWarning::TfrmModiMSWarning(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmModiMSWarning"));
    setWindowTitle(QStringLiteral("WARNING!"));
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    top->addWidget(picture);
    auto* texts = new QVBoxLayout;
    auto* heading = new QLabel(QStringLiteral("* * * WARNING * * *"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; color: #c00000"));
    heading->setAlignment(Qt::AlignCenter);
    texts->addWidget(heading);
    auto* text = new QLabel(
        QStringLiteral("You are about to invoke an advanced baselining feature of KORVA.\n\nYou "
                       "should have a thorough understanding of KORVA milestones and how they "
                       "are used within the program before using this feature.\n(See on-line "
                       "help.)"),
        this);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    texts->addWidget(text);
    top->addLayout(texts, 1);
    column->addLayout(top);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(KeyLabel(QStringLiteral("F10:"), this));
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // Cancel is the default button, so a plain Enter backs out and going on takes a deliberate
    // choice of Ok.
    cancel->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));
    for (QPushButton* b : {ok, cancel, help}) buttons->addWidget(b);
    column->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelp(kHelpTopic); });
    installDialogKeys(this, ok, cancel, [] { ShowHelp(kHelpTopic); });
}

int ShowModifyMilestonesWarning() {
    // Kept for the rest of the run, as the window remembers where it was.
    static QPointer<TfrmModiMSWarning> window;
    // The main form is the parent and deletes the window along with itself. The QPointer then
    // turns null and the next call builds a new window instead of using a dead one. The result is
    // the exec code: Accepted for Ok, Rejected for Cancel.
    if (!window) window = new TfrmModiMSWarning(applicationMainForm());
    return window->exec();
}

// ---------------------------------------------------------------------------------------------
// The milestone editor

TMSInfoFrm::TMSInfoFrm(TElement& element, QWidget* parent)
    : QDialog(parent ? parent : applicationMainForm()), element_(element),
      set_(loadMilestoneWorkSet(element)) {
    setObjectName(QStringLiteral("MSInfoFrm"));
    setWindowTitle(QStringLiteral("Modify/Customize Milestones"));
    setSizeGripEnabled(true);
    setMinimumSize(825, 745);
    auto* column = new QVBoxLayout(this);

    auto* top = new QGridLayout;
    edtName = new TSpellCheckEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // The length limits of the three text fields are the same constants by which fieldsChanged
    // cuts the converted text. Change them together.
    edtName->setMaxLength(static_cast<int32_t>(kMilestoneNameLength));
    edtCaption = new TSpellCheckEdit(this);
    edtCaption->setObjectName(QStringLiteral("edtCaption"));
    edtCaption->setMaxLength(static_cast<int32_t>(kMilestoneCaptionLength));
    memoDescription = new TSpellCheckMemo(this);
    memoDescription->setObjectName(QStringLiteral("memoDescription"));
    memoDescription->setMaxLength(static_cast<int32_t>(kMilestoneTextLength));
    memoDescription->setFixedHeight(96);
    edtDate = new TASDateTimePickerEx(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setFormatString("MM/dd/yyyy");
    edtDate->setDayRange(kMilestoneMinDay, kMilestoneMaxDay);
    lblCurrentMSnum = new QLabel(this);
    lblCurrentMSnum->setObjectName(QStringLiteral("lblCurrentMSnum"));
    numMS = new QSpinBox(this);
    numMS->setObjectName(QStringLiteral("numMS"));
    // Values outside 2 .. 32 may be typed; they only disable Ok, Save and Sort.
    numMS->setRange(0, 99);
    numMS->setSingleStep(1);
    btnPrev = new QPushButton(QStringLiteral("Prev"), this);
    btnPrev->setObjectName(QStringLiteral("btnPrev"));
    btnPrev->setToolTip(QStringLiteral("Display/Edit previous milestone"));
    btnNext = new QPushButton(QStringLiteral("Next"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setToolTip(QStringLiteral("Display/Edit next milestone"));
    for (QPushButton* b : {btnPrev, btnNext}) {
        b->setFlat(true);
        // Keeps QDialog from choosing Prev or Next as the button that Enter presses while the user
        // types in a field.
        b->setAutoDefault(false);
    }
    // The buddy makes the letter marked with & in the label move the focus to its field.
    const auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setBuddy(buddy);
        return l;
    };
    top->addWidget(label("&Name:", edtName), 0, 0);
    top->addWidget(edtName, 0, 1);
    top->addWidget(label("Da&te:", edtDate), 0, 2);
    top->addWidget(edtDate, 0, 3);
    top->addWidget(lblCurrentMSnum, 0, 4);
    top->addWidget(label("&Caption:", edtCaption), 1, 0);
    top->addWidget(edtCaption, 1, 1, 1, 4);
    top->addWidget(label("&Description:", memoDescription), 2, 0, Qt::AlignTop);
    top->addWidget(memoDescription, 2, 1, 1, 4);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(label("How &many milestones?", numMS));
    countRow->addWidget(numMS);
    countRow->addStretch(1);
    lblPgUp_ = KeyLabel(QStringLiteral("PgUp"), this);
    lblPgDn_ = KeyLabel(QStringLiteral("PgDn"), this);
    countRow->addWidget(lblPgUp_);
    countRow->addWidget(btnPrev);
    countRow->addWidget(btnNext);
    countRow->addWidget(lblPgDn_);
    top->addLayout(countRow, 3, 0, 1, 5);
    top->setColumnStretch(1, 1);
    column->addLayout(top);

    msVLB = new TNewVlb(this);
    msVLB->setObjectName(QStringLiteral("msVLB"));
    // The list holds no copy of the milestones. Both callbacks read set_ at the moment they are
    // called, so after a change to the entries a repaint is enough, and only a new count has to be
    // passed to the list.
    msVLB->setOwnerDraw(true);
    msVLB->setRowHeight(kRowHeight);
    msVLB->setIntegralHeight(false);
    msVLB->OnGetItem = [this](int32_t index, std::string& text) {
        text = set_.entries[static_cast<size_t>(index)].name + " ";
    };
    msVLB->OnDrawItem = [this](QPainter& painter, int32_t index, QRect rect, const QString&) {
        drawRow(painter, index, rect);
    };
    // Mouse events of the list arrive at its viewport, not at the list itself. This filter serves
    // dragging; the one installed on msVLB further down serves the keys.
    msVLB->viewport()->installEventFilter(this);
    column->addWidget(msVLB, 1);

    auto* bottom = new QHBoxLayout;
    btnOpen = new QPushButton(QStringLiteral("Open"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSort = new QPushButton(QStringLiteral("Sort Milestones"), this);
    btnSort->setObjectName(QStringLiteral("btnSort"));
    OKBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    for (QPushButton* b : {btnOpen, btnSave, btnSort}) bottom->addWidget(b);
    bottom->addStretch(1);
    bottom->addWidget(KeyLabel(QStringLiteral("F10:"), this));
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    column->addLayout(bottom);

    connect(btnPrev, &QPushButton::clicked, this, [this] {
        if (current_ > 0) setCurrentMS(current_ - 1);
    });
    connect(btnNext, &QPushButton::clicked, this, [this] {
        if (current_ < set_.count - 1) setCurrentMS(current_ + 1);
    });
    connect(msVLB, &TCustomNewVlb::OnClick, this, [this] {
        // A click on the row that is already current is ignored. This also stops setCurrentMS from
        // being entered again should its SetItemIndex raise OnClick, because current_ has its new
        // value by then.
        if (msVLB->ItemIndex() >= 0 && msVLB->ItemIndex() != current_)
            setCurrentMS(msVLB->ItemIndex());
    });
    connect(edtName, &TCustomSpellCheckEdit::OnChange, this, &TMSInfoFrm::fieldsChanged);
    connect(edtCaption, &TCustomSpellCheckEdit::OnChange, this, &TMSInfoFrm::fieldsChanged);
    connect(memoDescription, &TCustomSpellCheckEdit::OnChange, this, &TMSInfoFrm::fieldsChanged);
    connect(edtDate, &TASDateTimePickerEx::OnChange, this, &TMSInfoFrm::fieldsChanged);
    connect(numMS, &QSpinBox::valueChanged, this, &TMSInfoFrm::countChanged);
    connect(btnOpen, &QPushButton::clicked, this, &TMSInfoFrm::openClick);
    connect(btnSave, &QPushButton::clicked, this, &TMSInfoFrm::saveClick);
    connect(btnSort, &QPushButton::clicked, this, &TMSInfoFrm::sortMilestones);
    connect(OKBtn, &QPushButton::clicked, this, &TMSInfoFrm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelp(kHelpTopic); });
    installDialogKeys(this, OKBtn, CancelBtn, [] { ShowHelp(kHelpTopic); });
    // These widgets would use PgUp, PgDn or Ctrl+A themselves when they have the focus, so
    // eventFilter has to see the keys before they do.
    for (QWidget* w : std::initializer_list<QWidget*>{edtName, edtCaption, memoDescription, edtDate,
                                                      numMS, msVLB})
        w->installEventFilter(this);
    // Shortcuts, so that the edits, which take most keys, do not swallow them.
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+O")), this), &QShortcut::activated,
            this, &TMSInfoFrm::openClick);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this), &QShortcut::activated,
            this, &TMSInfoFrm::saveClick);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+F1")), this), &QShortcut::activated,
            this, [this] { ShowKeyboardHelp(kKeyboardHelp, this); });
    new TFormSaver(this);

    // The order matters. setMilestoneCount sizes the list and sets the spin box with its signal
    // blocked, so countChanged must be called by hand to set the state of Ok, Save and Sort. Only
    // then is there a row to select. An empty set selects nothing.
    setMilestoneCount(set_.count);
    countChanged(set_.count);
    if (set_.count > 0) setCurrentMS(0);
}

// Paints a row from set_ in three columns after the timeline: name, date and caption. The
// highlight follows current_, not the list's own selection.
void TMSInfoFrm::drawRow(QPainter& painter, int32_t index, const QRect& rect) {
    const MilestoneEntry& m = set_.entries[static_cast<size_t>(index)];
    const bool selected = index == current_;
    painter.fillRect(rect, selected ? QColor(0xE0, 0xE8, 0xF8) : palette().base().color());
    drawMilestoneTimeline(painter, rect, index, set_.count);
    QFont bold = font();
    bold.setBold(true);
    QFont italic = font();
    italic.setItalic(true);
    // Set before the caption is measured, because elided has to use the very font the text is
    // drawn in; bold text is wider and must be cut earlier.
    italic.setBold(selected);
    painter.setPen(palette().text().color());
    // Text starts at 28 + 14 = 42 from the left edge. The name may use 102 of the 110 pixels
    // before the date, and the caption starts at 42 + 210 = 252. Its width of rect.width() - 255
    // therefore leaves 3 pixels free at the right: in a row 800 wide it gets 545 and ends at 797.
    const int x = rect.left() + kTimelineWidth + 14;
    const int baseline = rect.top() + rect.height() / 2 + 5;
    painter.setFont(bold);
    painter.drawText(x, baseline, elided(bold, platform::fromCp1252(m.name), 102));
    painter.setFont(font());
    painter.drawText(x + 110, baseline,
                     m.date > 0 ? QString::fromLatin1(JulianToText(m.date)) : QString());
    painter.setFont(italic);
    painter.drawText(x + 210, baseline,
                     elided(italic, platform::fromCp1252(m.caption), rect.width() - 255));
}

// Changes how many entries are in use and brings list, spin box and current row into line. The
// entries past the count are not cleared here, so lowering and raising it again shows what they
// held. That matters while typing: 25 passes through 2 on its way.
void TMSInfoFrm::setMilestoneCount(int32_t count) {
    count = std::clamp(count, 0, kMilestoneMax);
    set_.count = count;
    msVLB->SetNumItems(count);
    if (numMS->value() != count) {
        // Without the blocker, setValue would emit valueChanged and come back here through
        // countChanged while the update is still under way.
        const QSignalBlocker block(numMS);
        numMS->setValue(count);
    }
    // Scrolls to the end of the list: 20 milestones with 8 visible rows give a top row of 12,
    // while 5 milestones give 0.
    msVLB->SetTopIndex(std::max(0, count - msVLB->visibleRows()));
    if (current_ > count - 1 && count > 0) {
        // The last milestone left becomes current; the one that was current is gone.
        current_ = -1;
        setCurrentMS(count - 1);
    }
    // A raised count gives the current milestone a next one; a lowered one may take it away.
    updatePrevNext();
    msVLB->viewport()->update();
}

// Has to run after each change of current_ or of the count, since both decide whether there is a
// neighbour. With no current milestone both directions are off.
void TMSInfoFrm::updatePrevNext() {
    const bool previous = current_ > 0;
    const bool next = current_ >= 0 && current_ < set_.count - 1;
    btnPrev->setEnabled(previous);
    lblPgUp_->setEnabled(previous);
    btnNext->setEnabled(next);
    lblPgDn_->setEnabled(next);
}

// A number out of range only disables the buttons; set_ keeps its last valid count and the list
// stays as it is. Typing 12 shows this: the 1 disables Ok, Save and Sort, then 12 enables them and
// resizes the list.
void TMSInfoFrm::countChanged(int value) {
    const bool valid = value >= kMilestoneMin && value <= kMilestoneMax;
    for (QPushButton* b : {OKBtn, btnSave, btnSort}) b->setEnabled(valid);
    if (valid && value != set_.count) setMilestoneCount(value);
}

// Called by setCurrentMS when a milestone is left. It compares the date now with the one noted in
// entryDates_ on arrival and, when dateShiftApplies agrees, offers to pass the change on to the
// later milestones. Any answer but Yes leaves the other dates alone.
void TMSInfoFrm::offerDateShift() {
    if (sorting_ || current_ < 0 || current_ >= set_.count) return;
    // A working copy: shiftLaterDates alters this array, and nothing reaches set_ until
    // setWorkSetDates writes it back.
    std::array<int32_t, kMilestoneMax> dates = workSetDates(set_);
    if (!dateShiftApplies(dates.data(), set_.count, current_,
                          entryDates_[static_cast<size_t>(current_)]))
        return;
    if (platform::ui().messageBox(platform::MessageKind::Confirmation, kDateShiftQuestion, "",
                                  platform::buttons::YesNo) != platform::idYes)
        return;
    // The signed number of days the date was moved. A milestone entered at day 1000 and now at
    // 1010 gives 10; one moved back to 995 gives -5.
    const int32_t delta =
        dates[static_cast<size_t>(current_)] - entryDates_[static_cast<size_t>(current_)];
    shiftLaterDates(dates.data(), set_.count, current_, delta);
    setWorkSetDates(set_, dates);
    // The new date becomes the base for the next comparison. Otherwise the same days would be
    // counted into the difference a second time.
    entryDates_[static_cast<size_t>(current_)] = dates[static_cast<size_t>(current_)];
    msVLB->viewport()->update();
}

// Makes a milestone current and loads it into the fields. An index outside the set is ignored,
// which also covers a set with no milestones.
void TMSInfoFrm::setCurrentMS(int32_t index) {
    if (index < 0 || index >= set_.count) return;
    // Must come before current_ changes, as the question concerns the milestone being left, and
    // before the new date is read below, so that the field shows a date that was just shifted.
    // With current_ at -1 the question is skipped.
    if (current_ >= 0 && current_ != index) offerDateShift();
    current_ = index;
    MilestoneEntry& m = set_.entries[static_cast<size_t>(index)];
    // fieldsChanged copies all the fields at once. If it ran after the name was set but before the
    // caption, it would write the previous milestone's caption into this entry.
    loading_ = true;
    edtName->setTextValue(platform::fromCp1252(m.name));
    edtCaption->setTextValue(platform::fromCp1252(m.caption));
    memoDescription->setTextValue(platform::fromCp1252(m.text));
    lblCurrentMSnum->setText(QStringLiteral("(%1)").arg(index));
    // Treats five rows, TopIndex to TopIndex + 4, as being in view. With the top at 3, going to
    // row 10 scrolls to 6 and shows it as the fifth row; with the top at 5, going to row 2 scrolls
    // to 0.
    if (index < msVLB->TopIndex() || index > msVLB->TopIndex() + 4)
        msVLB->SetTopIndex(std::max(0, index - 4));
    msVLB->SetItemIndex(index);
    updatePrevNext();
    // Noted before the next line may fill in a date, so entryDates_ holds what the entry really
    // had on arrival, even if that was no date.
    entryDates_[static_cast<size_t>(index)] = m.date;
    // A milestone without a date takes that of the one before it. This is written to the entry,
    // not just shown, so merely visiting the milestone gives it a date. The first one has no
    // predecessor and stays as it is.
    if (index > 0 && m.date <= 0) m.date = set_.entries[static_cast<size_t>(index - 1)].date;
    edtDate->setLoading(true);
    edtDate->setUdate(m.date);
    edtDate->setLoading(false);
    loading_ = false;
    msVLB->viewport()->update();
}

// Copies every field into the current entry, whichever of them changed. The texts are cut after
// the conversion to code page 1252, so that an entry never holds more bytes than its limit. A new
// date takes effect here at once, but the offer to shift later ones waits until the milestone is
// left.
void TMSInfoFrm::fieldsChanged() {
    if (loading_ || current_ < 0) return;
    MilestoneEntry& m = set_.entries[static_cast<size_t>(current_)];
    m.name = platform::toCp1252(edtName->GetRawText()).substr(0, kMilestoneNameLength);
    m.caption = platform::toCp1252(edtCaption->GetRawText()).substr(0, kMilestoneCaptionLength);
    m.text = platform::toCp1252(memoDescription->GetRawText()).substr(0, kMilestoneTextLength);
    m.date = edtDate->Udate();
    msVLB->InvalidateItem(current_);
}

void TMSInfoFrm::sortMilestones() {
    if (!btnSort->isEnabled()) return;
    // A copy, not a reference or an index: sorting moves the entries, and the milestone is found
    // again by its contents. Among identical entries the last one is selected, and if none
    // matches, row 0.
    const MilestoneEntry selected =
        current_ >= 0 ? set_.entries[static_cast<size_t>(current_)] : MilestoneEntry{};
    sorting_ = true;
    SortMilestones(set_);
    int32_t found = 0;
    for (int32_t i = 0; i < set_.count; ++i)
        if (set_.entries[static_cast<size_t>(i)] == selected) found = i;
    // The fields still show the old selection, but its edits are already in set_, so nothing is
    // lost by forgetting the row. While sorting_ is set, offerDateShift returns at once.
    current_ = -1;
    setCurrentMS(found);
    sorting_ = false;
    msVLB->viewport()->update();
}

// Moves a milestone to another row and makes it current there. A target outside the list is pulled
// to the nearest end, but a bad source row cancels the move. Resetting current_ before the reload
// avoids a date question that would compare rows from before and after the move.
void TMSInfoFrm::dropRow(int32_t from, int32_t to) {
    if (from < 0 || from >= set_.count) return;
    to = std::clamp(to, 0, set_.count - 1);
    if (from == to) return;
    moveMilestone(set_, from, to);
    current_ = -1;
    setCurrentMS(to);
}

void TMSInfoFrm::OKBtnClick() {
    if (!OKBtn->isEnabled()) return;
    bool sorted = false;
    const bool pass = confirmMilestoneOk(set_, sorted);
    // Handled before the test of pass, because the set may have been sorted even when the answer
    // keeps the window open. The fields must then show the new row 0 and not the entry that used
    // to be current.
    if (sorted) {
        current_ = -1;
        sorting_ = true;
        setCurrentMS(0);
        sorting_ = false;
    }
    if (!pass) return;
    // The one place where the work set is handed to the element. Leaving through Cancel skips it
    // and the edits are dropped with the window.
    applyMilestoneWorkSet(element_, set_);
    accept();
}

// Writes the work set as it stands, including edits not yet confirmed with OK. The target is
// checked first, then an existing file needs a Yes, and only then is anything written. The success
// message appears only after a completed write.
void TMSInfoFrm::saveFile(const std::string& path) {
    using namespace platform;
    const NativePath target(path);
    if (!saveTargetAllowed(target)) return;
    if (fileSystem().exists(target) &&
        ui().messageBox(MessageKind::Warning, kMilestoneOverwriteQuestion, "", buttons::YesNo) !=
            idYes)
        return;
    if (!fileSystem().writeFile(target, formatMilestoneFile(set_), userFileWrite())) {
        ui().messageBox(MessageKind::Warning, kMilestoneCreateFailed, "", buttons::OK);
        return;
    }
    ui().messageBox(MessageKind::Information, kMilestoneSavedMessage, "", buttons::OK);
}

// Loads a file into the work set; the element is not touched until OK. On a failed read or parse,
// the user is told and the fields are not reloaded.
void TMSInfoFrm::openFile(const std::string& path) {
    using namespace platform;
    std::string text;
    int32_t highest = -1;
    if (!fileSystem().readFile(NativePath(path), kMaxMilestoneFileBytes, text) ||
        !parseMilestoneFile(text, set_, highest)) {
        ui().messageBox(MessageKind::Warning, kMilestoneReadFailed, "", buttons::OK);
        return;
    }
    // Stay on the same row if the loaded set still has it, otherwise go to the index the parser
    // reported. With row 6 current and 4 milestones loaded, highest is used. A negative result
    // becomes row 0 below.
    const int32_t keep = current_ < set_.count ? current_ : highest;
    current_ = -1;
    // Looks like a change to the same value, but the parser has set set_.count directly, and the
    // list and spin box still show the old number. As the spin box signal is blocked, countChanged
    // follows to update the buttons. Clearing current_ first prevents a comparison of loaded dates
    // with old entry dates.
    setMilestoneCount(set_.count);
    countChanged(set_.count);
    setCurrentMS(std::max(0, keep));
    ui().messageBox(MessageKind::Information, kMilestoneLoadedMessage, "", buttons::OK);
}

void TMSInfoFrm::openClick() {
    if (!btnOpen->isEnabled()) return;
    TAdvOpenDialog dialog;
    dialog.setTitle(kOpenMilestoneFileTitle);
    dialog.setFilter(kMilestoneFileFilter);
    dialog.DefaultExt = kMilestoneFileExtension;
    dialog.InitialDir = platform::NativePath(initialPath);
    dialog.Options = ofHideReadOnly | ofFileMustExist | ofPathMustExist;
    if (dialog.Execute()) openFile(dialog.FileName.bytes());
}

void TMSInfoFrm::saveClick() {
    // Ctrl+S calls this directly, bypassing the button, so the button's state has to be tested
    // here to refuse a count that is out of range.
    if (!btnSave->isEnabled()) return;
    TAdvSaveDialog dialog;
    dialog.setFilter(kMilestoneFileFilter);
    dialog.DefaultExt = kMilestoneFileExtension;
    dialog.InitialDir = platform::NativePath(initialPath);
    // The overwrite question is this window's own.
    if (dialog.Execute()) saveFile(dialog.FileName.bytes());
}

// Serves two jobs: dragging rows on the list's viewport, and keys pressed in the fields or the
// list. Returning true keeps the event from the widget it was meant for.
bool TMSInfoFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == msVLB->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // Only remembers where a drag might start. The press still goes on to the list, so
                // an ordinary click works as usual. A negative row means that no drag can begin.
                pressedRow_ = msVLB->ItemAtPos(mouse->position().toPoint(), true);
                pressPos_ = mouse->position().toPoint();
                dragging_ = false;
            }
        } else if (event->type() == QEvent::MouseMove && pressedRow_ >= 0) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A small tolerance, so that a shaky click is not taken for a drag: a move of 2 across
            // and 1 down is 3 and does not count, 2 and 2 is 4 and does. Once begun, the drag
            // lasts until the release, even if the mouse returns to its start.
            if ((mouse->position().toPoint() - pressPos_).manhattanLength() > 3) {
                dragging_ = true;
                msVLB->viewport()->setCursor(Qt::DragMoveCursor);
            }
            if (dragging_) return true;
        } else if (event->type() == QEvent::MouseButtonRelease && pressedRow_ >= 0) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int32_t from = pressedRow_;
            // Cleared on every release that ends a press, with or without a drag, so that later
            // mouse moves cannot start one.
            pressedRow_ = -1;
            if (dragging_) {
                dragging_ = false;
                msVLB->viewport()->unsetCursor();
                int32_t to = msVLB->ItemAtPos(mouse->position().toPoint(), true);
                if (to < 0) to = set_.count - 1; // below the last row
                dropRow(from, to);
                return true;
            }
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+A selects the whole text of the focused field.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            if (auto* edit = qobject_cast<TCustomSpellCheckEdit*>(watched)) {
                edit->selectAll();
                return true;
            }
            if (auto* spin = qobject_cast<QAbstractSpinBox*>(watched)) {
                spin->selectAll();
                return true;
            }
        }
        if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
            // Sent to the window's own handler and then consumed, so the memo or list does not
            // scroll and the spin box does not step as well.
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Goes through the buttons, so the keys obey the same limits as the mouse. At either end of the
// list the key is swallowed without effect.
void TMSInfoFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_PageUp) {
        if (btnPrev->isEnabled()) btnPrev->click();
        return;
    }
    if (event->key() == Qt::Key_PageDown) {
        if (btnNext->isEnabled()) btnNext->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Runs the editor modally. True means the work set was applied to the element; on false it was
// not.
bool EditMilestoneInfo(TElement& element) {
    auto form = std::make_unique<TMSInfoFrm>(element);
    return form->exec() == QDialog::Accepted;
}

} // namespace korva
