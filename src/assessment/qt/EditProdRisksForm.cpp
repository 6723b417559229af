// The Edit Product Risks window as a view of its session: the controls hand every event to
// ProdRiskSession and showAll() writes back the record and what the session computed.
#include "assessment/qt/EditProdRisksForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QToolButton>

#include <algorithm>

#include "assessment/PersonFields.h"
#include "assessment/qt/ActionListForm.h"
#include "assessment/qt/ItemEditorParts.h"
#include "assessment/qt/PersonCombos.h"
#include "assessment/qt/RatingHelp.h"
#include "assessment/qt/RiskMatrixPainter.h"
#include "controls/OptWarning.h"
#include "controls/qt/AdvFileDialogs.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/HelpInfo.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/NumEdit.h"
#include "controls/qt/SpellEdit.h"
#include "controls/qt/Tdrawp.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"
#include "platform/qt/QtText.h"
#include "setup/qt/AdminMsgForm.h"

namespace korva {

namespace {

// Set as the constructor's last step and cleared by the destructor, so editProdRisksForm() gives
// null before a window is complete and after it is gone. Callers have to test the pointer.
TfrmEditProdRisks* gForm = nullptr;

// Lowest "tag" property value that marks a label as a key hint; toggleKeyHints() shows and hides
// the labels at or above it.
constexpr int kHintTag = 100;

// While the window shows, every key of the application passes here first, so that the window
// sees its keys before the control with the focus.
class ProdRiskKeyPreview final : public QObject {
public:
    // Keeps only a reference, so the form must outlive it. EditProdRisk() holds it on the stack
    // for the length of exec().
    explicit ProdRiskKeyPreview(TfrmEditProdRisks& form) : form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        return form_.previewKey(watched, event);
    }

private:
    TfrmEditProdRisks& form_;
};

// Record texts are Windows-1252 bytes and the controls hold Unicode, so text going to a control
// passes through here or MemoText(), and comes back through toCp1252().
QString Q(std::string_view text) {
    return platform::fromCp1252(text);
}

// Memo texts are kept with CR LF line ends; the memo shows plain line breaks.
QString MemoText(std::string_view text) {
    return platform::messageFromCp1252(text);
}

// Puts a CR before each line feed: "a\nb", three bytes, becomes "a\r\nb", four. The input must
// have bare line feeds, as toPlainText() gives them, since a CR already there would be doubled.
// The 16 spare bytes only save a reallocation for texts with few lines.
std::string storedText(const QString& text) {
    const std::string bytes = platform::toCp1252(text);
    std::string out;
    out.reserve(bytes.size() + 16);
    for (char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A caret position in the memo (plain line breaks) as a position in the stored text (CR LF).
int32_t storedCaret(const QPlainTextEdit& memo) {
    // Only the breaks in front of the caret shift it, one place each. In "ab\ncd" with the caret
    // after the c, position 4 has one break before it and gives 5, which is also just after the c
    // in "ab\r\ncd".
    const int caret = memo.textCursor().position();
    const int breaks = static_cast<int>(memo.toPlainText().left(caret).count(QLatin1Char('\n')));
    return caret + breaks;
}

// Writes only when the text differs. Each keystroke ends in showAll(), which comes back here with
// the text just typed; setting it again would throw away the memo's undo history. multiLine
// selects the conversion for texts stored with CR LF.
void setMemo(TCustomSpellCheckEdit* memo, std::string_view text, bool multiLine) {
    const QString wanted = multiLine ? MemoText(text) : Q(text);
    if (memo->toPlainText() != wanted) {
        // Keep the caret where the user is when the program rewrites the same field.
        const int caret = memo->textCursor().position();
        memo->setPlainText(wanted);
        QTextCursor cursor = memo->textCursor();
        // The new text may be shorter than the old one, and a position past its end is not valid:
        // a caret at 10 in a text of 4 characters goes to 4.
        cursor.setPosition(std::min(caret, static_cast<int>(wanted.size())));
        memo->setTextCursor(cursor);
    }
}

QColor Stored(int32_t color) {
    return platform::colorFromStored(static_cast<uint32_t>(color));
}

// Colours both the Base and the Button role, so that one call serves edits as well as combos,
// whichever role the style paints them with. The text colour is set on every call too, so a field
// that was grey turns black again once it may be edited.
void setBase(QWidget* widget, int32_t color, bool greyText = false) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, Stored(color));
    palette.setColor(QPalette::Button, Stored(color));
    palette.setColor(QPalette::Text, greyText ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black));
    widget->setPalette(palette);
}

void setWindowColour(QWidget* widget, int32_t color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Stored(color));
    widget->setAutoFillBackground(true);
    widget->setPalette(palette);
}

// Disables the control outright, so it can't take the focus. Use setReadOnlyField() where the user
// must still be able to scroll, select and copy the text.
void SetField(QWidget* widget, const FieldRight& right) {
    widget->setEnabled(right.enabled);
    setBase(widget, right.color);
}

// A memo or edit that stays readable while it may not be changed.
void setReadOnlyField(TCustomSpellCheckEdit* edit, const FieldRight& right) {
    edit->setReadOnly(!right.enabled);
    setBase(edit, right.color, !right.enabled);
}

void setCombo(QComboBox* combo, int index) {
    if (combo->currentIndex() != index) combo->setCurrentIndex(index);
}

} // namespace

TfrmEditProdRisks* editProdRisksForm() {
    return gForm;
}

TfrmEditProdRisks::TfrmEditProdRisks(ProdRiskFormHost host, QWidget* parent)
    : QDialog(parent ? parent : host.mainWindow), host_(std::move(host)) {
    // The order of these steps matters. connectControls() dereferences the session, so that comes
    // first; the person combos' helper needs the combos that buildLayout() makes, and its
    // itemChanged signal is connected only once it exists. Reading host.mainWindow in the
    // initializer list is sound because the QDialog base is built before host is moved into host_.
    session_ = std::make_unique<ProdRiskSession>(static_cast<ProdRiskView&>(*this), host_.elements);
    buildLayout();
    persons_ = new TPersonCombos(this);
    persons_->addRole(PerformCBX, kRolePerform, showPerBTN, Perform);
    persons_->addRole(initialCBX, kRoleInitiate, showIniBtn, Initiate);
    persons_->addRole(MonitorCBX, kRoleMonitor, showMonBTN, Monitor);
    persons_->addRole(ApproveCBX, kRoleApprove, showAppBTN, Approve);
    connectControls();
    // A screen of 256 colours or fewer frames the managers panel.
    if (const QScreen* s = screen(); s != nullptr && s->depth() <= 8)
        pnlManagers->setFrameStyle(QFrame::Panel | QFrame::Raised);
    saver_ = new TFormSaver(this);
    saver_->setKey(programSettingsKey());
    saver_->Loaded();
    gForm = this;
}

TfrmEditProdRisks::~TfrmEditProdRisks() {
    if (gForm == this) gForm = nullptr;
    // The person combos' helper goes first, so that it never sees a combo being destroyed;
    // then the controls go while the session they report to still exists.
    filling_ = true;
    // Left to QObject's own destructor, the child widgets would be deleted after the members,
    // session_ among them. filling_ is set first so that handlers which test it do nothing if a
    // dying control still signals.
    delete persons_;
    persons_ = nullptr;
    // A copy of the list, since deleting a child takes it out of children() and would upset a loop
    // over the live list.
    const QObjectList kids = children();
    for (QObject* kid : kids)
        if (kid->isWidgetType()) delete kid;
}

// ---------------------------------------------------------------------------------------------
// Control events into the session

void TfrmEditProdRisks::after() {
    // The common end of a control event: show the new state, then move the focus if the session
    // asked for it. showAll() has to come first because it enables and disables the fields, and a
    // disabled widget does not take the focus.
    if (filling_) return;
    showAll();
    switch (session_->takeFocusRequest()) {
    case ProdRiskFocus::ActionEdit:
        actionEdit->setFocus();
        break;
    case ProdRiskFocus::DueDate:
        dtpDueDate->setFocus();
        break;
    case ProdRiskFocus::None:
        break;
    }
}

void TfrmEditProdRisks::connectControls() {
    ProdRiskSession& s = *session_;
    // Wraps a session call that takes no arguments as a slot: ignored while the program itself
    // fills the controls, otherwise run and followed by after(). Slots that pass a value on write
    // out the same steps by hand.
    const auto act = [this](auto&& call) {
        return [this, call] {
            if (filling_) return;
            call();
            after();
        };
    };
    // The lambdas capture s and cycle by reference. These names refer to objects that belong to
    // the session, not to locals of this method, so the captures stay valid after it returns, as
    // long as session_ is not replaced.
    ItemEditorCycle& cycle = s.cycle();
    connect(RiskPrevBtn, &QToolButton::clicked, this, act([&cycle] { cycle.RiskPrevBtnClick(); }));
    connect(RiskNextBtn, &QToolButton::clicked, this, act([&cycle] { cycle.RiskNextBtnClick(); }));
    connect(CatPrevBtn, &QToolButton::clicked, this, act([&cycle] { cycle.CatPrevBtnClick(); }));
    connect(CatNextBtn, &QToolButton::clicked, this, act([&cycle] { cycle.CatNextBtnClick(); }));
    connect(btnNextRiskItem, &QPushButton::clicked, this,
            act([&cycle] { cycle.btnNextRiskItemClick(); }));

    // The first argument of ratingChanged() says which rating changed: 0 is the probability and 1
    // to 4 are the impact combos, so cbxImpact[0] reports as 1 and cbxImpact[3] as 4.
    connect(cbxProbability, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_) return;
        session_->ratingChanged(0, index);
        after();
    });
    for (int area = 0; area < 4; ++area) {
        connect(cbxImpact[area], &QComboBox::currentIndexChanged, this, [this, area](int index) {
            if (filling_) return;
            session_->ratingChanged(area + 1, index);
            after();
        });
    }
    connect(btnLikInfo, &QToolButton::clicked, this, [this] { showRatingHelp(likelihoodHelp); });
    connect(btnImpInfo, &QToolButton::clicked, this, [this] { showRatingHelp(impactHelp); });
    connect(gbxWeight, &TItemWeightBox::weightEdited, this, [this] {
        // The number is compared with the record, so an edit that leaves the value as it was, such
        // as a leading zero typed in front of 5, is not reported as a change.
        const auto weight = static_cast<int32_t>(gbxWeight->edtWeight->LongValue());
        if (filling_ || !session_->item() || weight == session_->item()->weight) return;
        session_->weightChanged(weight);
        after();
    });
    // showStatus() leaves the weight box alone while its edit has the focus, so the total and
    // percentage are brought up to date here, when the user leaves it.
    connect(gbxWeight, &TItemWeightBox::weightLeft, this, [this] {
        const TProdRisk* item = session_->item();
        const TCategory* category = session_->category();
        if (item == nullptr || category == nullptr) return;
        gbxWeight->showTotalText(" out of  " + std::to_string(category->totalWeight) + "\n" +
                                 weightPercentText(item->weight, category->totalWeight));
    });
    // textEdited fires for the user's typing only and not for setText(), so showTexts() can write
    // the name without coming back here.
    connect(edtRiskId, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (filling_) return;
        session_->nameChanged(platform::toCp1252(text));
        after();
    });
    connect(mmoRiskDescription, &TCustomSpellCheckEdit::OnChange, this, [this] {
        if (filling_) return;
        session_->descriptionChanged(storedText(mmoRiskDescription->toPlainText()));
        after();
    });
    connect(riskNotesMemo, &TCustomSpellCheckEdit::OnChange, this, [this] {
        if (filling_) return;
        session_->notesChanged(storedText(riskNotesMemo->toPlainText()));
        after();
    });
    connect(RefNameEdit, &TCustomSpellCheckEdit::OnChange, this, [this] {
        if (filling_) return;
        session_->refFilesChanged(storedText(RefNameEdit->toPlainText()));
        after();
    });
    // The session works on the stored text with its CR LF line ends, so the caret is converted
    // first. Passing the memo's own position would be one too small for each line above the one
    // clicked.
    connect(RefNameEdit, &TCustomSpellCheckEdit::OnDblClick, this, [this] {
        session_->refFilesDoubleClicked(storedCaret(*RefNameEdit));
        after();
    });
    connect(AttachBtn, &QPushButton::clicked, this, act([&s] { s.attachFile(); }));
    connect(LaunchBtn, &QPushButton::clicked, this, act([&s] { s.launchFile(); }));

    // This field is filled as a single line (see showNextAction()), so its text goes to the
    // session without the CR LF conversion the memos need.
    connect(actionEdit, &TCustomSpellCheckEdit::OnChange, this, [this] {
        if (filling_) return;
        session_->actionTextChanged(platform::toCp1252(actionEdit->toPlainText()));
        after();
    });
    // Goes through the button instead of calling the session, so the button's enabled state
    // decides here as well and the two ways in cannot drift apart.
    connect(actionEdit, &TCustomSpellCheckEdit::OnDblClick, this, [this] {
        if (btnViewEditActions->isEnabled()) btnViewEditActions->click();
    });
    connect(dtpDueDate, &TASDateTimePickerEx::OnChange, this, [this] {
        if (filling_) return;
        session_->dueDateChanged(dtpDueDate->Udate());
        after();
    });
    connect(btnActionCompleted, &QPushButton::clicked, this, act([&s] { s.actionCompleted(); }));
    connect(btnViewEditActions, &QPushButton::clicked, this, act([&s] { s.openActionList(); }));

    connect(cbxClassified, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_) return;
        session_->classificationChanged(index);
        after();
    });
    connect(pnlUserFields, &TUserFieldsPanel::fieldToggled, this, [this](int index, bool checked) {
        if (filling_) return;
        session_->userFieldToggled(index, checked);
        after();
    });
    connect(pnlUserFields, &TUserFieldsPanel::selectionChosen, this,
            [this](int index, int comboIndex) {
                if (filling_) return;
                session_->selectionChanged(index, comboIndex);
                after();
            });
    connect(btnAdminMsg, &QPushButton::clicked, this, act([&s] { s.adminMessage(); }));
    connect(persons_, &TPersonCombos::itemChanged, this, [this] {
        if (filling_) return;
        session_->assignmentChanged();
        after();
    });

    connect(btnClose, &QPushButton::clicked, this, [this] { closeWithResult(QDialog::Accepted); });
    connect(Helpbtn, &QPushButton::clicked, this,
            [this] { ShowHelp(prodRiskHelpTopic(session_->kind())); });

    actionEdit->installEventFilter(this);
    cbxClassified->installEventFilter(this);
    // activated comes only from a choice by the user, even when the same entry is picked again,
    // and follows the index change. The session has therefore already been given the new
    // classification when the level is reported to the host.
    connect(cbxClassified, &QComboBox::activated, this, [this] { reportClassificationLevel(); });
}

// ---------------------------------------------------------------------------------------------
// Opening

bool TfrmEditProdRisks::EditProdRisk(TElement& element, int32_t kind, int32_t category,
                                     int32_t itemNo) {
    // The result has two meanings. For a window opened here it tells whether anything was changed
    // by the time it closed; for one already open it tells whether the asked item could be
    // started. It is also false for a kind other than 1 or 2, or a kind with no items in this
    // element.
    if (kind != 1 && kind != 2) return false;
    const auto editorKind = static_cast<ItemEditorKind>(kind);
    if (element.riskTypes[static_cast<size_t>(kind)].itemCount == 0) return false;
    if (isVisible()) {
        // Already open: the item shown passes its checks and is saved, then the asked one
        // loads in place.
        raise();
        activateWindow();
        // The validation runs first and a failure there skips the save. If either refuses, the
        // item on show stays and the asked one is not loaded. There is no second exec() on this
        // path, as the one that opened the window is still running.
        if (!session_->ValidateItemFields() || !session_->cycle().SaveCurrentItem()) return false;
        const bool started = session_->start(element, editorKind, category, itemNo);
        prepareForElement();
        after();
        return started;
    }
    // start() must succeed before prepareForElement(), which reads the element and kind back from
    // the session. On failure nothing has been registered or locked yet, so there is nothing to
    // undo.
    if (!session_->start(element, editorKind, category, itemNo)) return false;
    prepareForElement();
    RegisterChildWindow(this);
    showAll();
    if (host_.lockMainWindow) host_.lockMainWindow(true);
    // The filter sits on the application only while exec() runs and is taken off right after. The
    // main window stays locked until the display has been refreshed, and changed() is read last,
    // when the closing checks have finished.
    ProdRiskKeyPreview preview(*this);
    qApp->installEventFilter(&preview);
    closingByButton_ = false;
    exec();
    qApp->removeEventFilter(&preview);
    UnregisterChildWindow(this);
    if (host_.refreshDisplay) host_.refreshDisplay(true);
    if (host_.lockMainWindow) host_.lockMainWindow(false);
    return session_->cycle().changed();
}

void TfrmEditProdRisks::prepareForElement() {
    TElement* element = session_->element();
    if (element == nullptr) return;
    const ItemEditorKind kind = session_->kind();
    // Clearing the combo and adding its first entry move its current index, which would otherwise
    // reach the session as a classification chosen by the user. The index left behind here is not
    // the item's; the showAll() that follows in EditProdRisk() sets the right one.
    filling_ = true;
    {
        QSignalBlocker block(cbxClassified);
        cbxClassified->clear();
        for (const std::string& entry : classificationEntries(*element))
            cbxClassified->addItem(Q(entry));
    }
    SetUdfNames(element->udfNames);
    pnlUserFields->setElement(*element);
    gbxWeight->setCaption(prodRiskKindLabel2(kind));
    const QString continueText = Q(prodRiskContinueCaption(kind));
    // The caption depends on the kind, so the minimum width is taken from the text itself plus 28
    // pixels of room: a caption 90 pixels wide gives at least 118.
    btnNextRiskItem->setText(continueText);
    btnNextRiskItem->setMinimumWidth(
        btnNextRiskItem->fontMetrics().horizontalAdvance(continueText) + 28);
    lblLoO->setText(Q(LofOccurrence + ":"));
    std::string area;
    ImpactAreaName(activeImpactFactor, area);
    lblRiskDisplay->setText(Q("( " + area + " )"));
    gbxWeight->setVisible(useAdvancedWeighting);
    // The classification controls are shown only for an element with this flag.
    // classificationComboVisible() later answers the session from the state set here.
    const bool classified = (element->flags & kElementFlagClassified) != 0;
    lblClassified->setVisible(classified);
    cbxClassified->setVisible(classified);
    filling_ = false;
}

// ---------------------------------------------------------------------------------------------
// ProdRiskView

bool TfrmEditProdRisks::validatePersonFields() {
    // The answer is turned round on the way: true from validateAll() reaches the session as false.
    return !persons_->validateAll();
}

bool TfrmEditProdRisks::chooseReferenceFile(const std::string& folder, std::string& fileName) {
    TAdvOpenDialog dialog;
    dialog.setTitle("Attach Reference File");
    dialog.setFilter("(All Files)|*.*");
    dialog.InitialDir = platform::NativePath(folder);
    dialog.Options = ofHideReadOnly | ofFileMustExist | ofPathMustExist;
    // Cancelling leaves fileName as the caller passed it. An accepted dialog with an empty name
    // also counts as nothing chosen, but by then fileName has been emptied.
    if (!dialog.Execute()) return false;
    fileName = dialog.FileName.bytes();
    return !fileName.empty();
}

std::string TfrmEditProdRisks::selectFileFromList(std::string_view fileList) {
    std::string chosen;
    SelectFileFromList(fileList, chosen);
    return chosen;
}

bool TfrmEditProdRisks::editAdminMessage(TAdminMessage& message, bool reviewMode) {
    // The namespace is needed: the bare name would find this method first, with the same
    // arguments, and call itself without end.
    return korva::editAdminMessage(message, reviewMode);
}

bool TfrmEditProdRisks::showActionList(TElement& element, TProdRisk& item, bool editable) {
    return ShowActionList(element, item, item.actions, editable, this);
}

bool TfrmEditProdRisks::showFilterDialog() {
    // A host that supplies no callback counts as a refused dialog, so the session gets false.
    return host_.showFilterDialog && host_.showFilterDialog();
}

void TfrmEditProdRisks::refreshDisplay(bool recompute) {
    if (host_.refreshDisplay) host_.refreshDisplay(recompute);
}

void TfrmEditProdRisks::itemLoaded() {
    // The person combos' helper is given the new item before anything is redrawn, so that it no
    // longer works on the previous one. The redraw is skipped during a fill, but the handover is
    // not.
    persons_->setItem(session_->element(), session_->item());
    if (!filling_) showAll();
}

void TfrmEditProdRisks::showFields() {
    if (!filling_) showAll();
}

void TfrmEditProdRisks::focusFirstRatingField() {
    // For product risks the first rating field is the probability, for the other kind the first
    // impact combo. Without the right to rate the combo is disabled and the focus stays where it
    // is.
    QWidget* first = session_->kind() == ItemEditorKind::ProductRisks
                         ? static_cast<QWidget*>(cbxProbability)
                         : static_cast<QWidget*>(cbxImpact[0]);
    if (first->isEnabled()) first->setFocus();
}

bool TfrmEditProdRisks::classificationComboVisible() const {
    // isVisible() would be false for every control while the window itself is not on screen.
    // isHidden() tells only whether the combo was hidden on purpose, which is what is asked here.
    return !cbxClassified->isHidden();
}

void TfrmEditProdRisks::reportClassificationLevel() {
    const TProdRisk* item = session_->item();
    const TElement* element = session_->element();
    if (host_.classificationChanged && item && element)
        host_.classificationChanged(*element, FindSecMarkIndex(*element, item->classified));
}

void TfrmEditProdRisks::setCloseEnabled(bool enabled) {
    btnClose->setEnabled(enabled);
    lblF10->setEnabled(enabled);
}

void TfrmEditProdRisks::processPendingEvents() {
    QCoreApplication::processEvents();
}

void TfrmEditProdRisks::showRatingHelp(const std::string& fileName) {
    if (showHtmlHelpFile(fileName) != HtmlHelpResult::Shown)
        message(platform::MessageKind::Error, kHtmlHelpFailedMessage, platform::buttons::OK);
}

// ---------------------------------------------------------------------------------------------
// The session's state onto the controls

void TfrmEditProdRisks::showAll() {
    // filling_ keeps this from running inside itself: writing to the controls fires their change
    // signals, and the handlers return while it is set. It can simply be set to false at the end
    // because this point is passed only when it was false. With no item loaded the controls keep
    // what they show.
    if (filling_ || session_->item() == nullptr) return;
    filling_ = true;
    // The date field has its own loading state, set around the whole fill and ended before
    // filling_ is, so that its date is written entirely within both.
    dtpDueDate->setLoading(true);
    setWindowTitle(Q(session_->caption()));
    showNavigation();
    showRights();
    showRatings();
    showStatus();
    showTexts();
    showNextAction();
    showBanners();
    dtpDueDate->setLoading(false);
    filling_ = false;
    // Done only when the item pointer differs from the last one shown. showAll() also runs after
    // each keystroke, and selecting the text then would make the next character replace everything
    // typed before it.
    if (session_->item() != shownItem_) {
        shownItem_ = session_->item();
        // A new item: a memo with the focus starts at its first character, an edit has its
        // whole text selected.
        QWidget* focus = QApplication::focusWidget();
        if (auto* memo = qobject_cast<TCustomSpellCheckEdit*>(focus);
            memo && memo->window() == this) {
            if (memo->multiLine()) {
                QTextCursor cursor = memo->textCursor();
                cursor.movePosition(QTextCursor::Start);
                memo->setTextCursor(cursor);
            } else {
                memo->selectAll();
            }
        } else if (auto* line = qobject_cast<QLineEdit*>(focus); line && line->window() == this) {
            line->selectAll();
        }
    }
    dpRiskGrid->update();
    pbxActions->update();
}

void TfrmEditProdRisks::showNavigation() {
    // Each hint label follows its button, so a greyed key name always goes with a button that
    // cannot be pressed at the moment.
    const NavPanelState nav = session_->cycle().navPanel();
    CatPrevBtn->setEnabled(nav.previousCategory);
    lblAltPgUp->setEnabled(nav.previousCategory);
    CatNextBtn->setEnabled(nav.nextCategory);
    lblAltPgDn->setEnabled(nav.nextCategory);
    RiskPrevBtn->setEnabled(nav.previousItem);
    lblPgUp->setEnabled(nav.previousItem);
    RiskNextBtn->setEnabled(nav.nextItem);
    lblPgDn->setEnabled(nav.nextItem);
    btnNextRiskItem->setEnabled(nav.continueEnabled);
    lblF9->setEnabled(nav.continueEnabled);
    numTemplateLbl->setText(Q(nav.itemCounter));
    catNameLbl->setText(Q(nav.categoryCounter));
}

void TfrmEditProdRisks::showRights() {
    const ItemEditorRights& r = session_->rights();
    const bool mayRate = !session_->restricted() || session_->mayRate();
    pnlTemplateNiF->setVisible(r.notInFilterShown);
    for (QWidget* panel : {static_cast<QWidget*>(pnlHeader), static_cast<QWidget*>(pnlRatings),
                           static_cast<QWidget*>(pnlManagers), static_cast<QWidget*>(Panel4)})
        setWindowColour(panel, r.panelColor);
    SetField(cbxProbability, r.ratings);
    lblProbF4->setEnabled(r.ratings.enabled);
    for (int area = 0; area < 4; ++area) {
        SetField(cbxImpact[area], r.ratings);
        lblImpactF4[area]->setEnabled(r.ratings.enabled);
    }
    // These buttons depend on whether a help viewer is installed and not on the user's rights, so
    // the explanations stay open to someone who may not rate.
    btnLikInfo->setEnabled(htmlHelpViewerInstalled());
    btnImpInfo->setEnabled(htmlHelpViewerInstalled());
    setReadOnlyField(riskNotesMemo, r.notes);
    setReadOnlyField(RefNameEdit, r.reference);
    edtRiskId->setReadOnly(!r.identifierEditable);
    mmoRiskDescription->setReadOnly(!r.identifierEditable);
    // When the name and description may not be changed they take the panel's colour and look like
    // plain labels; otherwise they get the usual edit colour.
    setBase(edtRiskId, r.identifierEditable ? kEditFieldColor : r.panelColor);
    setBase(mmoRiskDescription, r.identifierEditable ? kEditFieldColor : r.panelColor);
    gbxWeight->setRights(r.weight.enabled, r.weight.color);
    SetField(PerformCBX, r.performer);
    for (QComboBox* combo : {initialCBX, MonitorCBX, ApproveCBX}) SetField(combo, r.managers);
    lblPersF4F5->setEnabled(r.managers.enabled);
    const TProdRisk* item = session_->item();
    const QToolButton* buttons[4] = {showPerBTN, showIniBtn, showMonBTN, showAppBTN};
    const uint32_t assigned[4] = {item->perform, item->initialize, item->monitor, item->approve};
    // A person button works for anyone who may rate. Others can use it only where someone is
    // assigned, id 0 meaning nobody: with perform 7 and monitor 0, showPerBTN is enabled and
    // showMonBTN is not. The order of ids must match that of the buttons.
    for (int i = 0; i < 4; ++i)
        const_cast<QToolButton*>(buttons[i])
            ->setEnabled(!session_->restricted() || mayRate || assigned[i] != 0);
    pnlUserFields->setRights(r.userFields.enabled, r.userFields.color);
    SetField(cbxClassified, r.classification);
    lblClassified->setEnabled(r.classification.enabled);
    btnAdminMsg->setVisible(r.adminMessageVisible);
    AttachBtn->setEnabled(r.reference.enabled);
    lblF4->setEnabled(r.reference.enabled);
    LaunchBtn->setEnabled(session_->launchEnabled());
    lblF5->setEnabled(session_->launchEnabled());
    actionEdit->setReadOnly(session_->actionEditReadOnly());
    setBase(actionEdit, r.reference.color, session_->actionEditReadOnly());
    dtpDueDate->setEnabled(session_->dueDateEnabled());
    btnActionCompleted->setEnabled(session_->actionCompletedEnabled());
    lblActionCompleted->setVisible(session_->actionCompletedEnabled());
    btnViewEditActions->setEnabled(session_->actionListEnabled());
    lblF7->setEnabled(session_->actionListEnabled());
}

void TfrmEditProdRisks::showRatings() {
    const TProdRisk& item = *session_->item();
    setCombo(cbxProbability, likelihoodComboIndex(item.probability));
    // The order here must stay that of cbxImpact, because connectControls() reports the same areas
    // back by position. Swapping two entries would show one impact in another's combo and store
    // the user's choice in the wrong field.
    const uint8_t impacts[4] = {item.perfImpact, item.safeImpact, item.costImpact, item.schdImpact};
    for (int area = 0; area < 4; ++area) setCombo(cbxImpact[area], impactComboIndex(impacts[area]));
}

void TfrmEditProdRisks::showStatus() {
    const TProdRisk& item = *session_->item();
    std::string levelName;
    LevelName(item.level, levelName);
    RiskLbl->setText(Q(levelName));
    QPalette palette = RiskLbl->palette();
    palette.setColor(QPalette::Window,
                     Stored(static_cast<int32_t>(LevelColor(item.level, true, kEditPanelColor))));
    palette.setColor(QPalette::WindowText,
                     Stored(static_cast<int32_t>(LevelTextColor(item.level, true, 0))));
    RiskLbl->setPalette(palette);
    lblRiskLevel->setText(Q(session_->rankText()));
    const TCategory* category = session_->category();
    // While the user types in the weight edit the box is left alone, since rewriting it would
    // disturb a half-typed number. The weightLeft handler brings the total up to date afterwards.
    // An item without a category shows a total of 0.
    if (!gbxWeight->edtWeight->hasFocus())
        gbxWeight->showWeight(item.weight, category ? category->totalWeight : 0);
    // Once something has been changed the date shown is today's, ahead of what the record holds. A
    // day of 0 or less means no date and leaves the label empty.
    const int32_t shownDate = session_->cycle().changed() ? TodayJulian() : item.lastUpdate;
    LastUpdateLbl->setText(Q(shownDate > 0 ? JulianToText(shownDate) : std::string()));
}

void TfrmEditProdRisks::showTexts() {
    const TProdRisk& item = *session_->item();
    const TElement& element = *session_->element();
    templateLbl->setText(
        Q(prodRiskTitlePrefix(item, (element.flags & kElementFlagClassified) != 0)));
    // Compared as stored bytes, the form in which the session was given the name. Writing only on
    // a difference matters because setText() sends the caret to the end, which would spoil typing
    // in the middle of a name.
    if (platform::toCp1252(edtRiskId->text()) != item.name) edtRiskId->setText(Q(item.name));
    setMemo(mmoRiskDescription, item.desc, true);
    setMemo(riskNotesMemo, item.notes, true);
    setMemo(RefNameEdit, item.refFiles, true);
    setCombo(cbxClassified, FindSecMarkIndex(element, item.classified));
    pnlUserFields->showItem(element, item);
    // The performer may have been taken over from the item before; the combo being typed
    // into is left alone.
    QComboBox* combos[4] = {PerformCBX, initialCBX, MonitorCBX, ApproveCBX};
    const uint32_t ids[4] = {item.perform, item.initialize, item.monitor, item.approve};
    for (int i = 0; i < 4; ++i) {
        if (combos[i]->hasFocus()) continue;
        // The trimmed name is compared with the combo's text and written only when it differs. The
        // blocker keeps setEditText() from being taken for typing by anything that listens to the
        // combo, whether or not it knows about filling_.
        const QString name = Q(platform::trimmed(PersonName(*session_->element(), ids[i])));
        if (combos[i]->currentText() != name) {
            QSignalBlocker block(combos[i]);
            combos[i]->setEditText(name);
        }
    }
}

void TfrmEditProdRisks::showNextAction() {
    // With no next action the edit is emptied and the date field gets day 0, so nothing of the
    // item shown before stays behind.
    const TActionItem* next = session_->nextAction();
    setMemo(actionEdit, next ? std::string_view(next->text) : std::string_view(), false);
    // A due date outside the field's dates (from a file made elsewhere) is shown as it is.
    dtpDueDate->showStoredDay(next ? next->dueDate : 0, kDateFieldMinDay, kDateFieldMaxDay);
    TimeLeftLbl->setText(Q(session_->timeLeftText()));
}

void TfrmEditProdRisks::showBanners() {
    ShowClassificationBanners(*this, *pnlClassifiedTop, *pnlClassifiedBottom,
                              session_->bannerText());
}

void TfrmEditProdRisks::paintMatrix(QPainter& painter) {
    // The background is painted before the item is checked, so a window with no item shows an
    // empty panel and not leftovers of an earlier picture.
    painter.fillRect(dpRiskGrid->rect(), Stored(session_->rights().panelColor));
    const TProdRisk* item = session_->item();
    const TElement* element = session_->element();
    if (item == nullptr || element == nullptr) return;
    DrawRiskMatrix(painter, *element, static_cast<int>(session_->kind()), 20, 219, 41,
                   item->probability, RiskImpact(*item, kImpactActive), item->level);
}

void TfrmEditProdRisks::paintActions(QPainter& painter) {
    const int32_t panel = session_->rights().panelColor;
    const QRect area = pbxActions->rect();
    painter.fillRect(area, Stored(panel));
    const TProdRisk* item = session_->item();
    if (item == nullptr) return;
    // The stored count and the length of the list are separate values; taking the smaller keeps
    // the index below inside the list.
    const int32_t count =
        std::min<int32_t>(item->actions.count, static_cast<int32_t>(item->actions.items.size()));
    const ActionStripLayout layout = actionStripSquares(count, area.width(), area.height());
    const int32_t step = layout.size + layout.gap;
    // The last square of a row needs no gap after it, so one gap is added to the width before
    // dividing. With squares of 10, a gap of 2 and a width of 190 this gives 192 / 12 = 16, where
    // 190 / 12 would give only 15. The inner max prevents a division by zero and the outer one
    // keeps at least one column.
    const int32_t perRow = std::max(1, (area.width() + layout.gap) / std::max(1, step));
    // Halves each of the three colour bytes at once. The mask drops the bit that the shift carries
    // from one byte into the next: 0xD8E9EC shifted is 0x6C74F6, and masked 0x6C7476.
    const QColor shade = Stored(((panel >> 1) & 0x7F7F7F));
    for (int32_t i = 0; i < count; ++i) {
        const TActionItem* action = item->actions.items[static_cast<size_t>(i)].get();
        // An empty entry draws nothing but keeps its place, as the position comes from i and not
        // from a count of squares drawn.
        if (action == nullptr) continue;
        // Fills row by row from the left, starting 2 pixels down. With 16 in a row and a step of
        // 12, index 17 falls in column 1 of row 1, at x 12 and y 14.
        const QRect box((i % perRow) * step, 2 + (i / perRow) * step, layout.size, layout.size);
        // Completed actions are solid black. Open ones are outlined as long as there is a gap;
        // with none, neighbouring outlines would run together, so they are filled with the darker
        // shade instead.
        if (action->completed > 0) {
            painter.setPen(Qt::black);
            painter.setBrush(Qt::black);
        } else if (layout.gap == 0) {
            painter.setPen(shade);
            painter.setBrush(shade);
        } else {
            painter.setPen(Qt::black);
            painter.setBrush(Stored(panel));
        }
        // drawRect() with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, so both are reduced by one to keep the square at layout.size.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
}

void TfrmEditProdRisks::toggleKeyHints() {
    const QList<QLabel*> labels = findChildren<QLabel*>();
    // One hint still showing is enough for all to be hidden; only when none is left are they all
    // shown. A mixed state is therefore evened out by the first double-click. isHidden() makes the
    // answer independent of whether the window is on screen.
    bool anyShown = false;
    for (QLabel* label : labels)
        if (label->property("tag").toInt() >= kHintTag && !label->isHidden()) anyShown = true;
    for (QLabel* label : labels)
        if (label->property("tag").toInt() >= kHintTag) label->setVisible(!anyShown);
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void TfrmEditProdRisks::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (firstShow_) {
        firstShow_ = false;
        lblLoO->setText(Q(LofOccurrence + ":"));
    }
    if (cbxProbability->isEnabled()) cbxProbability->setFocus();
    showAll();
}

void TfrmEditProdRisks::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // minimizing_ stops a second round if minimising the windows together changes this window's
    // state again.
    if (event->type() != QEvent::WindowStateChange || minimizing_) return;
    if (windowState() & Qt::WindowMinimized) {
        // Minimising this window minimises the program's windows together.
        minimizing_ = true;
        MinimizeAllWindows();
        minimizing_ = false;
    }
}

void TfrmEditProdRisks::closeWithResult(int result) {
    // The common way out for the Close button, the keys and the title bar. FormCloseQuery() is
    // told whether the window is being rejected and may refuse; then the window stays open and
    // after() shows the state and puts the focus where the session wants it. The placement is
    // captured before done() hides the window. A request for a window already hidden is ignored.
    if (!isVisible()) return;
    if (!session_->cycle().FormCloseQuery(result == QDialog::Rejected)) {
        after();
        return;
    }
    if (saver_) saver_->CapturePlacement();
    done(result);
}

void TfrmEditProdRisks::closeEvent(QCloseEvent* event) {
    // The event is refused so that Qt does not close the window by itself; closeWithResult() ends
    // the dialog through done() if the session agrees.
    event->ignore();
    closeWithResult(QDialog::Rejected);
}

void TfrmEditProdRisks::reject() {
    // QDialog's own version would end the dialog at once, without the session's closing checks.
    closeWithResult(QDialog::Rejected);
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

bool TfrmEditProdRisks::runKey(int key, Qt::KeyboardModifiers mods, bool release, QWidget* focus) {
    // Returns true when the key is used up and must not reach the control. Keys peculiar to this
    // window are handled first, on the press only; what remains is translated to an EditorKey and
    // decided by itemEditorKeyAction(), which also sees releases.
    EditorKey editorKey = EditorKey::Other;
    switch (key) {
    case Qt::Key_PageUp:
        editorKey = EditorKey::PageUp;
        break;
    case Qt::Key_PageDown:
        editorKey = EditorKey::PageDown;
        break;
    case Qt::Key_F1:
        editorKey = EditorKey::F1;
        break;
    case Qt::Key_F9:
        editorKey = EditorKey::F9;
        break;
    case Qt::Key_F10:
        editorKey = EditorKey::F10;
        break;
    case Qt::Key_Escape:
        editorKey = EditorKey::Escape;
        break;
    case Qt::Key_A:
        editorKey = EditorKey::A;
        break;
    case Qt::Key_F:
        editorKey = EditorKey::F;
        break;
    case Qt::Key_G:
        editorKey = EditorKey::G;
        break;
    default:
        break;
    }
    auto* combo = qobject_cast<QComboBox*>(focus);
    // In an editable combo the focus can be on the line edit inside it, so the parent is tried as
    // well. Without this the combo rules below would miss the person combos while a name is being
    // typed.
    if (!combo && focus) combo = qobject_cast<QComboBox*>(focus->parentWidget());
    const bool dropped = combo && combo->view()->isVisible();
    KeyModifiers m;
    m.shift = (mods & Qt::ShiftModifier) != 0;
    m.ctrl = (mods & Qt::ControlModifier) != 0;
    m.alt = (mods & Qt::AltModifier) != 0;
    const bool plain = mods == Qt::NoModifier;

    if (!release) {
        // F6 and F7 are used up even when their button is disabled, so they never fall through to
        // the control with the focus.
        if (key == Qt::Key_F6 && plain) {
            if (btnActionCompleted->isEnabled()) btnActionCompleted->click();
            return true;
        }
        if (key == Qt::Key_F7 && plain) {
            if (btnViewEditActions->isEnabled()) btnViewEditActions->click();
            return true;
        }
        // F4 and F5 mean attach and launch only in the reference memo. Elsewhere they pass on,
        // which leaves F4 free to open a combo's list.
        if (focus == RefNameEdit && plain && (key == Qt::Key_F4 || key == Qt::Key_F5)) {
            QPushButton* button = key == Qt::Key_F4 ? AttachBtn : LaunchBtn;
            if (button->isEnabled()) button->click();
            return true;
        }
        // "U" picks the unknown entry of a rating combo.
        if (key == Qt::Key_U && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && combo &&
            (combo == cbxProbability ||
             std::find(std::begin(cbxImpact), std::end(cbxImpact), combo) != std::end(cbxImpact)) &&
            combo->isEnabled()) {
            combo->setCurrentIndex(0);
            return true;
        }
        // Enter in one of these closed combos would otherwise reach the dialog and could press its
        // default button. With the list open it is let through, as it then picks the entry.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain && combo && !dropped &&
            (combo == cbxClassified || combo->parentWidget() == pnlUserFields))
            return true; // swallowed
        // With a list open, Escape closes just the list; the window needs a second press.
        if (key == Qt::Key_Escape && dropped) {
            combo->hidePopup();
            return true;
        }
    }
    const EditorKeyAction action = itemEditorKeyAction(editorKey, m, dropped, release);
    switch (action) {
    case EditorKeyAction::PassOn:
        return false;
    case EditorKeyAction::Swallow:
        return true;
    case EditorKeyAction::Close:
        closeWithResult(QDialog::Accepted);
        return true;
    case EditorKeyAction::Escape:
        // The session may use up Escape without closing, so the window closes only when
        // escapePressed() says so, and still has to pass the checks in closeWithResult().
        if (session_->cycle().escapePressed(nullptr)) closeWithResult(kEscapeModalResult);
        return true;
    case EditorKeyAction::SelectAll:
        if (auto* line = qobject_cast<QLineEdit*>(focus)) {
            line->selectAll();
        } else if (combo && combo->lineEdit()) {
            combo->lineEdit()->selectAll();
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(focus)) {
            memo->selectAll();
        }
        return true;
    case EditorKeyAction::KeyboardHelp:
        ShowKeyboardHelp(prodRiskKeyboardHelp(session_->kind()), this);
        return true;
    case EditorKeyAction::Help:
        ShowHelp(prodRiskHelpTopic(session_->kind()));
        return true;
    default:
        // The remaining actions are carried out by the cycle. During a fill the key is swallowed,
        // so that the item cannot change while the controls are half written.
        if (filling_) return true;
        // A move leaves the next-action edit first, as leaving it would.
        session_->cycle().runKeyAction(action);
        after();
        return true;
    }
}

bool TfrmEditProdRisks::previewKey(QObject* watched, QEvent* event) {
    if (!isVisible()) return false;
    const QEvent::Type type = event->type();
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    QWidget* focus = QApplication::focusWidget();
    // If the focus is nowhere or in another window, the widget that receives the key stands in for
    // it.
    if (!focus || focus->window() != this) focus = widget;
    // Each key is seen once, as it reaches the control with the focus.
    if (widget != focus && widget != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Other modifier bits are dropped, the keypad's above all. runKey() compares with NoModifier,
    // and Enter on the number pad would otherwise not count as a plain key.
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Qt asks with this event before it looks for shortcuts. Accepting it makes the key arrive as
    // an ordinary press, which then comes through here again and goes to runKey(); nothing is
    // carried out at this stage.
    if (type == QEvent::ShortcutOverride) {
        // Claim the function keys so that no button's mnemonic takes them.
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12) {
            event->accept();
            return true;
        }
        return false;
    }
    // An open popup handles its own keys. Escape is the exception, because runKey() closes an open
    // combo list itself.
    if (QApplication::activePopupWidget() && key->key() != Qt::Key_Escape) return false;
    return runKey(key->key(), mods, type == QEvent::KeyRelease, focus);
}

bool TfrmEditProdRisks::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The matrix and the action strip are painted from here during the widgets' own paint events,
    // the only time a painter may be opened on them. Returning true keeps the widget from painting
    // over the result.
    if (watched == dpRiskGrid && type == QEvent::Paint) {
        QPainter painter(dpRiskGrid);
        paintMatrix(painter);
        return true;
    }
    if (watched == pbxActions) {
        if (type == QEvent::Paint) {
            QPainter painter(pbxActions);
            paintActions(painter);
            return true;
        }
        if (type == QEvent::MouseButtonDblClick) {
            if (btnViewEditActions->isEnabled()) btnViewEditActions->click();
            return true;
        }
    }
    if (watched == lblActionList && type == QEvent::MouseButtonRelease) {
        if (btnViewEditActions->isEnabled()) btnViewEditActions->click();
        return true;
    }
    if (watched == pnlButtons && type == QEvent::MouseButtonDblClick) {
        toggleKeyHints();
        return true;
    }
    // Three cases are left out: a focus change caused by filling the controls, one that happens
    // while the check is already running, and one that comes from the window being hidden.
    if (watched == actionEdit && type == QEvent::FocusOut && !filling_ && !checkingAction_ &&
        isVisible()) {
        // Leaving the next action for another field checks it; a refusal brings the focus
        // back. A message box or another window taking the focus is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The check may itself move the focus, for instance by raising a message, and that
            // would bring another FocusOut here. The flag is cleared before after(), which carries
            // out the session's focus request.
            checkingAction_ = true;
            session_->actionEditExit();
            checkingAction_ = false;
            after();
        }
    }
    // The FocusOut event is passed on even after the check, so the edit still handles losing the
    // focus, such as stopping its caret.
    return QDialog::eventFilter(watched, event);
}

} // namespace korva
