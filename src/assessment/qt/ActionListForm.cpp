/*
 * Shows a question's, product risk's or problem's actions in a modal dialog and passes the user's
 * commands to an ActionListSession, which holds the rows, the selection and the button states.
 * Buttons, keys and double clicks call a session command and hand its result to afterCommand,
 * which scrolls if needed and ends in refresh; refresh copies the session's state back into the
 * widgets. Rows are painted straight from the session, at positions taken from the header's
 * section widths, so a header resize has to repaint the list. start must succeed before the dialog
 * is executed, and done stores the column widths on the way out.
 */
#include "assessment/qt/ActionListForm.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "assessment/qt/EditActionForm.h"
#include "controls/OptWarning.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/HelpInfo.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/NewVlb.h"
#include "controls/qt/Tdrawp.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/Registry.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

// Room for the two text lines that drawRow paints, in pixels.
constexpr int kRowHeight = 45;
// Index into gWarningFlags of the flag that goes with the warning shown in closeEvent.
constexpr int32_t kXButtonNoteSlot = 14;
// Result code for leaving with Escape, distinct from QDialog's Rejected (0) and Accepted (1).
// ShowActionList ignores the result and reports only whether the list changed.
constexpr int kEscapeResult = 27;

std::string columnKey() {
    return programSettingsKey() + "\\Forms\\ActionForm2\\";
}

// Starting widths in pixels, one per header section, so the count must match the six labels set in
// buildLayout. The last one gives way to the stretched last section.
constexpr std::array<int, 6> kDefaultWidths = {23, 431, 92, 90, 82, 92};

std::string sectionName(int section) {
    return "Section" + std::to_string(section);
}

} // namespace

// The session and its edit callback keep references to element, owner and list, so the caller's
// objects must outlive the form. The order matters: readColumnWidths needs the header that
// buildLayout creates, and the saver gets its key and centring before Loaded.
TActionForm::TActionForm(TElement& element, TModelRecord& owner, TActionItemList& list,
                         bool editable, QWidget* parent)
    : QDialog(parent ? parent : applicationMainForm()), element_(element) {
    setObjectName(QStringLiteral("ActionForm"));
    setWindowTitle(QStringLiteral("List of Actions"));
    setSizeGripEnabled(true);
    // The callback lets the session open the item editor without knowing about widgets; the form
    // passes itself as the editor's parent. pos is a reference, so the editor can hand a changed
    // position back.
    session_ = std::make_unique<ActionListSession>(
        element, owner, list, editable, [this, &element, &owner, &list, editable](int32_t& pos) {
            return EditActionItem(element, actionOwnerKindOf(owner), list, editable, owner, pos,
                                  this);
        });
    buildLayout();
    readColumnWidths();
    saver_ = new TFormSaver(this);
    saver_->setKey(programSettingsKey());
    saver_->setScreenCentred(true);
    saver_->Loaded();
    demoTimer_ = new QTimer(this);
    demoTimer_->setSingleShot(true);
    connect(demoTimer_, &QTimer::timeout, this, [this] { demoTick(); });
}

TActionForm::~TActionForm() = default;

void TActionForm::buildLayout() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pnlTopBanner = new TDrawPanel(this);
    pnlTopBanner->setObjectName(QStringLiteral("pnlTopBanner"));
    pnlTopBanner->setFixedHeight(18);
    makeClassificationBanner(*pnlTopBanner);
    column->addWidget(pnlTopBanner);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(8, 8, 8, 4);
    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(0);
    // The model has no rows because it only supplies the header labels; the row contents come from
    // the session.
    headerModel_ = new QStandardItemModel(0, 6, this);
    headerModel_->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Action"), QStringLiteral("Begin Date"),
         QStringLiteral("Due Date"), QStringLiteral("Started"), QStringLiteral("Completed")});
    hdrActions = new QHeaderView(Qt::Horizontal, this);
    hdrActions->setObjectName(QStringLiteral("hdrActions"));
    hdrActions->setModel(headerModel_);
    hdrActions->setSectionResizeMode(QHeaderView::Interactive);
    hdrActions->setStretchLastSection(true);
    hdrActions->setFixedHeight(hdrActions->fontMetrics().height() + 8);
    // Done before sectionResized is connected: vlbActions is still null here, and the connected
    // lambda dereferences it.
    for (int i = 0; i < 6; ++i)
        hdrActions->resizeSection(i, kDefaultWidths[static_cast<size_t>(i)]);
    connect(hdrActions, &QHeaderView::sectionResized, this,
            [this] { vlbActions->viewport()->update(); });
    listColumn->addWidget(hdrActions);

    vlbActions = new TNewVlb(this);
    vlbActions->setObjectName(QStringLiteral("vlbActions"));
    vlbActions->setOwnerDraw(true);
    vlbActions->setRowHeight(kRowHeight);
    vlbActions->setIntegralHeight(false);
    vlbActions->installEventFilter(this);
    // The text is a placeholder, since drawRow ignores it and reads the action from the session.
    vlbActions->OnGetItem = [](int32_t, std::string& text) { text = " "; };
    vlbActions->OnDrawItem = [this](QPainter& painter, int32_t index, QRect rect, const QString&) {
        drawRow(painter, index, rect);
    };
    // Only the gain of a selection is passed on. The report that a row lost it would otherwise
    // make the session select the row being left.
    vlbActions->OnSelect = [this](int32_t index, bool selected) {
        if (selected) {
            session_->select(index);
            refresh();
        }
    };
    connect(vlbActions, &TCustomNewVlb::OnClick, this, [this] {
        session_->select(vlbActions->ItemIndex());
        refresh();
    });
    connect(vlbActions, &TCustomNewVlb::OnDblClick, this,
            [this] { afterCommand(session_->editAction()); });
    listColumn->addWidget(vlbActions, 1);
    middle->addLayout(listColumn, 1);

    auto* buttons = new QVBoxLayout;
    const auto button = [&](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would
        // then take Enter, which this window uses to edit the selected action.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnNew = button(QStringLiteral("&New"), "btnNew");
    btnEdit = button(QStringLiteral("&Edit"), "btnEdit");
    btnDelete = button(QStringLiteral("&Delete"), "btnDelete");
    buttons->addSpacing(12);
    btnComplete = button(QStringLiteral("Complete"), "btnComplete");
    btnIncomplete = button(QStringLiteral("Incomplete"), "btnIncomplete");
    btnIncomplete->setToolTip(QStringLiteral("Make selected action the next action"));
    buttons->addStretch(1);
    middle->addLayout(buttons);
    column->addLayout(middle, 1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->installEventFilter(this);
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(8, 4, 8, 8);
    bottom->addStretch(1);
    lblF10 = KeyLabel(QStringLiteral("F10:"), pnlBottom);
    btnClose = new QPushButton(QStringLiteral("Close/E&xit"), pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    btnHelp = new QPushButton(QStringLiteral("&Help"), pnlBottom);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);
    bottom->addWidget(lblF10);
    bottom->addWidget(btnClose);
    bottom->addWidget(btnHelp);
    column->addWidget(pnlBottom);

    pnlBottomBanner = new TDrawPanel(this);
    pnlBottomBanner->setObjectName(QStringLiteral("pnlBottomBanner"));
    pnlBottomBanner->setFixedHeight(18);
    makeClassificationBanner(*pnlBottomBanner);
    column->addWidget(pnlBottomBanner);

    connect(btnNew, &QPushButton::clicked, this, [this] { afterCommand(session_->newAction()); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { afterCommand(session_->editAction()); });
    connect(btnDelete, &QPushButton::clicked, this,
            [this] { afterCommand(session_->deleteAction(vlbActions->visibleRows())); });
    connect(btnComplete, &QPushButton::clicked, this,
            [this] { afterCommand(session_->complete()); });
    connect(btnIncomplete, &QPushButton::clicked, this,
            [this] { afterCommand(session_->incomplete()); });
    // The flag is set before accept so that closeEvent doesn't ask about the close button when the
    // user has left the intended way.
    connect(btnClose, &QPushButton::clicked, this, [this] {
        closingByButton_ = true;
        accept();
    });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelp(session_->helpTopic()); });
    resize(940, 420);
}

// Widgets are filled only once the session has opened; on false the caller must not execute the
// dialog.
bool TActionForm::start() {
    if (!session_->open()) return false;
    refresh();
    return true;
}

// Brings the widgets in line with the session and can be called at any time after buildLayout. The
// row count is set before the index, so the index refers to the new number of rows. OnSelect calls
// back into refresh, which is why the index is set only when it differs.
void TActionForm::refresh() {
    const ActionListButtons b = session_->buttons();
    if (vlbActions->NumItems() != session_->rowCount())
        vlbActions->SetNumItems(session_->rowCount());
    if (vlbActions->ItemIndex() != session_->selected())
        vlbActions->SetItemIndex(session_->selected());
    btnNew->setEnabled(b.newEnabled);
    btnEdit->setEnabled(b.editEnabled);
    btnEdit->setText(QString::fromLatin1(b.editCaption));
    btnDelete->setEnabled(b.deleteEnabled);
    btnComplete->setEnabled(b.completeEnabled);
    btnIncomplete->setEnabled(b.incompleteEnabled);
    // Ranks index gClassificationLevels. Zero, a negative rank or one past the end shows the
    // unclassified level: with five levels, ranks 1 to 4 are looked up and 5 is not.
    const int32_t rank = session_->highestRank();
    const std::string level = rank > 0 && static_cast<size_t>(rank) < gClassificationLevels.size()
                                  ? gClassificationLevels[static_cast<size_t>(rank)]
                                  : std::string(kUnclassifiedLevel);
    ShowClassificationBanners(*this, *pnlTopBanner, *pnlBottomBanner, level);
    vlbActions->viewport()->update();
}

// Common tail of the commands. The list scrolls only when the command reports success and the
// session names a top row (a negative one means none), but refresh runs either way. The parameter
// hides the method done(int) inside this body.
void TActionForm::afterCommand(bool done) {
    if (done && vlbActions->TopIndex() != session_->topRow() && session_->topRow() >= 0)
        vlbActions->SetTopIndex(session_->topRow());
    refresh();
}

// Paints one row from the session's data. The background is filled before the null check, so a row
// without an action is still cleared, and that early return comes before painter.save, which keeps
// save and restore paired.
void TActionForm::drawRow(QPainter& painter, int32_t index, QRect rect) {
    const TActionItem* item = session_->action(index);
    const bool selected = index == session_->selected();
    const QPalette& palette = vlbActions->palette();
    painter.fillRect(rect,
                     selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    if (item == nullptr) return;
    const QColor textColor =
        selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    painter.save();
    // From here on the coordinates are relative to the row's top left corner.
    painter.translate(rect.topLeft());
    // A triangle in the first column marks the next action. It uses the text colour, so it stays
    // visible on a selected row.
    if (index == session_->nextActionRow()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(textColor);
        const QPoint triangle[3] = {{3, 2}, {12, 11}, {3, 20}};
        painter.drawPolygon(triangle, 3);
    }
    painter.setPen(textColor);
    const QFontMetrics metrics(painter.font());
    const int x0 = hdrActions->sectionSize(0) + 2;
    const int width = hdrActions->sectionSize(1) - 8;
    // The split measures text with the painter's own font and the same code page conversion as the
    // drawing below, so a line judged to fit also fits when painted. With the default widths the
    // text starts at 25 and may be 423 pixels wide.
    const auto [first, second] =
        splitActionRowText(item->text, width, [&metrics](std::string_view text) {
            return metrics.horizontalAdvance(platform::fromCp1252(text));
        });
    painter.drawText(x0, 2 + metrics.ascent(), platform::fromCp1252(first));
    // The height of "Mg", which has both a tall letter and a descender, serves as the line
    // spacing.
    painter.drawText(x0, 2 + metrics.boundingRect(QStringLiteral("Mg")).height() + metrics.ascent(),
                     platform::fromCp1252(second));
    const int32_t dates[4] = {item->beginDate, item->dueDate, item->started, item->completed};
    // Each date starts 2 pixels into its section, at the sum of the widths before it: with the
    // default widths the due date (section 3) is at 2 + 23 + 431 + 92 = 548. A day of 0 or less
    // leaves the cell blank.
    for (int section = 2; section <= 5; ++section) {
        int x = 2;
        for (int before = 0; before < section; ++before) x += hdrActions->sectionSize(before);
        const int32_t day = dates[section - 2];
        if (day > 0)
            painter.drawText(x, 2 + metrics.ascent(), platform::fromCp1252(JulianToText(day)));
    }
    if (showObjectIds_)
        painter.drawText(132, 2 + metrics.ascent(),
                         platform::fromCp1252(actionObjectIdText(item->objectId)));
    painter.restore();
}

// Gives the three date columns a fixed width and the action column what remains, keeping section 0
// as it is. For a header of 820, a first column of 23, dates of 90, a last column of 94 and a
// scroll bar of 16, the action column gets 820 - 23 - 270 - 94 - 16 = 417. The stretched last
// section takes up the scroll bar's share.
void TActionForm::fitColumns() {
    const QFontMetrics metrics(hdrActions->font());
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("99/99/9999   "));
    for (int section : {4, 3, 2}) hdrActions->resizeSection(section, dateWidth);
    const int lastWidth = metrics.horizontalAdvance(QStringLiteral("99/99/9999    "));
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int action =
        hdrActions->width() - hdrActions->sectionSize(0) - 3 * dateWidth - lastWidth - scrollBar;
    // In a very narrow window the result can be tiny or negative, so the action column then keeps
    // its previous width.
    if (action > 40) hdrActions->resizeSection(1, action);
}

// Restores sections 0 to 2, the same ones writeColumnWidths stores. A missing value leaves the
// default width, and 100000 would become 4000; the limit is applied while the value is unsigned,
// so a huge one can't turn negative in the cast.
void TActionForm::readColumnWidths() {
    platform::Registry& registry = platform::registry();
    for (int section = 0; section <= 2; ++section) {
        if (const auto width =
                registry.readDword(platform::Hive::CurrentUser, columnKey(), sectionName(section)))
            // The settings file is text anyone can edit: keep a stored width sensible.
            hdrActions->resizeSection(section, static_cast<int>(std::min<uint32_t>(*width, 4000)));
    }
}

void TActionForm::writeColumnWidths() {
    platform::Registry& registry = platform::registry();
    platform::RegistryBatch batch(registry);
    for (int section = 0; section <= 2; ++section)
        registry.writeDword(platform::Hive::CurrentUser, columnKey(), sectionName(section),
                            static_cast<uint32_t>(hdrActions->sectionSize(section)));
}

// Refitting on each resize replaces widths the user dragged for the date columns, and for the
// action column when there is room.
void TActionForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitColumns();
}

// Runs one demo step and rearms the single-shot timer. Steps 0 to 5 run 750 ms apart, and a step
// that returns false ends the sequence early.
void TActionForm::demoTick() {
    if (!session_->demoFillStep(demoStep_)) return;
    ++demoStep_;
    refresh();
    if (demoStep_ < 6) demoTimer_->start(750);
}

void TActionForm::keyPressEvent(QKeyEvent* event) {
    // Other modifier bits are masked off, notably the keypad bit, so Enter on the numeric keypad
    // still counts as unmodified.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int key = event->key();
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Insert:
            afterCommand(session_->newAction());
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            afterCommand(session_->editAction());
            return;
        case Qt::Key_Delete:
            afterCommand(session_->deleteAction(vlbActions->visibleRows()));
            return;
        case Qt::Key_F6:
            afterCommand(session_->complete());
            return;
        case Qt::Key_F10:
            // Clicking the button reuses its handler, including the flag that closeEvent checks.
            btnClose->click();
            return;
        case Qt::Key_F1:
            ShowHelp(session_->helpTopic());
            return;
        case Qt::Key_Escape:
            if (!ConfirmEscapeClose(*btnClose)) return;
            closingByButton_ = true;
            done(kEscapeResult);
            return;
        default:
            break;
        }
    }
    if (mods == Qt::ShiftModifier && key == Qt::Key_F6) {
        afterCommand(session_->incomplete());
        return;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_F1) {
        ShowKeyboardHelp(kActionListKeyHelp, this);
        return;
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_A) {
        // The active check keeps a repeated shortcut from restarting a run that is waiting for its
        // next step.
        if (session_->demoFillAvailable() && !demoTimer_->isActive()) {
            demoStep_ = 0;
            demoTimer_->start(50);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TActionForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlBottom && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
        // Ctrl, Alt and Shift must be held together with the right button; this toggles the object
        // ids that drawRow adds to the rows.
        if (mouse->button() == Qt::RightButton && (mouse->modifiers() & all) == all) {
            showObjectIds_ = !showObjectIds_;
            vlbActions->viewport()->update();
            return true;
        }
    }
    if (watched == vlbActions && event->type() == QEvent::KeyPress) {
        // The list's own keys would move the selection; the window's commands come first.
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Insert:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Delete:
        case Qt::Key_F6:
            // The key goes to the window's handler with its modifiers, so Shift+F6 works from the
            // list too. Returning true keeps the list from also acting on it; keys not named here,
            // such as the arrows, still reach the list.
            keyPressEvent(key);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Asks for confirmation unless a button or Escape has already set closingByButton_. Any answer but
// OK ignores the event and leaves the window open; otherwise QDialog's handler rejects the dialog,
// which leads to done.
void TActionForm::closeEvent(QCloseEvent* event) {
    if (!closingByButton_) {
        const int32_t answer =
            ShowOptionalWarning(XButtonNoteText(*btnClose), platform::MessageKind::Warning,
                                platform::buttons::OKCancel, gWarningFlags[kXButtonNoteSlot]);
        if (answer != platform::idOk) {
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

// accept, reject and the Escape path meet here, so the widths are stored however the dialog ends,
// and while the header still exists.
void TActionForm::done(int result) {
    writeColumnWidths();
    QDialog::done(result);
}

bool ShowActionList(TElement& element, TModelRecord& owner, TActionItemList& list, bool editable,
                    QWidget* parent) {
    TActionForm form(element, owner, list, editable, parent);
    // The session is asked even when the window is not shown, so a change made during the opening
    // steps is still reported.
    if (!form.start()) return form.session().changed();
    form.exec();
    return form.session().changed();
}

} // namespace korva
