// The Answer Questions window as a view of its session: the controls hand every event to the
// session, and sync() writes back what the session computed. The session's questions to the
// user go through AnswerFormPrompts, the program's message boxes and dialogs.
#include "assessment/qt/AnswerQuestionsForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "assessment/AnswerSession.h"
#include "assessment/qt/AnswerFormPrompts.h"
#include "assessment/qt/LookupButtons.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/HelpInfo.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/LedBlock.h"
#include "controls/qt/NumEdit.h"
#include "controls/qt/SpellEdit.h"
#include "controls/qt/Tdrawp.h"
#include "model/ItemCaptions.h"
#include "model/References.h"
#include "model/Settings.h"
#include "platform/qt/QtText.h"
#include "setup/qt/KBItemDialogs.h"

namespace korva {

namespace {

// Set at the end of the constructor and cleared by the destructor, so it is null while no form
// exists. With two forms alive it names the one built last.
TfrmAnswerQues* gForm = nullptr;

// While the window shows, every key of the application passes here first, so that the window
// sees its keys before the control with the focus.
class AnswerKeyPreview final : public QObject {
public:
    // Holds a plain reference, so the filter must not outlive the form. AnswerQuestions keeps it
    // on the stack around exec() and takes it off the application afterwards.
    explicit AnswerKeyPreview(TfrmAnswerQues& form) : form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        return form_.previewKey(watched, event);
    }

private:
    TfrmAnswerQues& form_;
};

// Labels whose "tag" property is 100 or more are key hints, which toggleKeyHints shows and hides.
// The clickable role labels carry tags 1 to 4, so the two ranges cannot meet in eventFilter.
constexpr int kHintTag = 100;
// Differs from QDialog::Accepted (1) and QDialog::Rejected (0), so closeWithResult can tell the
// Escape key from the Close button and from the window's own close box.
constexpr int kEscapeResult = 27;

QString Q(const std::string& text) {
    return platform::fromCp1252(text);
}

// Memo texts are kept with CR LF line ends; the memo shows plain line breaks.
QString MemoText(const std::string& text) {
    return platform::messageFromCp1252(text);
}
// The way back from MemoText: "a\nb" from the memo (3 characters) becomes "a\r\nb" (4 bytes). The
// input must have bare line feeds, as toPlainText() gives them, because a CR goes in front of each
// one whatever stands before it.
std::string storedText(const QString& text) {
    std::string bytes = platform::toCp1252(text);
    std::string out;
    // Room for 16 line breaks before the string has to grow. It only saves copying and sets no
    // limit.
    out.reserve(bytes.size() + 16);
    for (char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

QColor Stored(int32_t color) {
    return platform::colorFromStored(static_cast<uint32_t>(color));
}

// showAll() comes here after nearly every user action, so the palette is handed back to the widget
// only when a colour really differs. A negative textColor leaves the text colour as it is.
void setBase(QWidget* widget, int32_t color, int32_t textColor = -1) {
    QPalette palette = widget->palette();
    const QColor wanted = Stored(color);
    // Compared before setColor overwrites the old colour in the copy; afterwards there would be
    // nothing left to compare with.
    bool changed = palette.color(QPalette::Base) != wanted;
    palette.setColor(QPalette::Base, wanted);
    if (textColor >= 0) {
        const QColor text = Stored(textColor);
        changed = changed || palette.color(QPalette::Text) != text;
        palette.setColor(QPalette::Text, text);
    }
    if (changed) widget->setPalette(palette);
}

void setWindowColour(QWidget* widget, int32_t color) {
    QPalette palette = widget->palette();
    const QColor wanted = Stored(color);
    if (palette.color(QPalette::Window) == wanted) return;
    palette.setColor(QPalette::Window, wanted);
    // Without this the widget would let its parent's background show through instead of painting
    // its own Window colour.
    widget->setAutoFillBackground(true);
    widget->setPalette(palette);
}

void setLabelColour(QLabel* label, int32_t color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Stored(color));
    label->setPalette(palette);
}

// Writes a text only when it differs, keeping the caret where the user is.
void setMemo(TCustomSpellCheckEdit* memo, const std::string& text) {
    // The comparison is made in the memo's own form, with plain line breaks. Compared against the
    // stored CR LF text, any text of several lines would look changed and be rewritten, which
    // would move the caret.
    const QString wanted = MemoText(text);
    if (memo->toPlainText() != wanted) memo->setTextValue(wanted);
}

// A caret position in the memo (plain line breaks) as a position in the stored text (CR LF).
int32_t storedCaret(const QPlainTextEdit& memo) {
    // Each line break before the caret counts one more in the stored text. For "ab\ncd" with the
    // caret after "c", the position is 4 with one break before it, so the result is 5, which is
    // the place after "c" in "ab\r\ncd".
    const int caret = memo.textCursor().position();
    const QString text = memo.toPlainText();
    const int breaks = static_cast<int>(text.left(caret).count(QLatin1Char('\n')));
    return caret + breaks;
}

} // namespace

// Null before the first form is built and after the current one is gone, so callers must test it.
// The pointer stays the form's own business: the caller does not own it.
TfrmAnswerQues* answerQuestionsForm() {
    return gForm;
}

const char* TfrmAnswerQues::keyboardHelpText() {
    return kAnswerKeyboardHelp;
}

// host.mainWindow is read for the base class before host is moved into host_, since bases are
// initialised before members. From the body on, only host_ may be used.
TfrmAnswerQues::TfrmAnswerQues(AnswerFormHost host, QWidget* parent)
    : QDialog(parent ? parent : host.mainWindow), host_(std::move(host)) {
    buildLayout();
    // The order is fixed: buildLayout() has to come first because the prompts are given
    // cbxPerformer and lblTemplateTitle, and the session is then built on the prompts.
    // connectControls() in turn takes a reference to the session.
    prompts_ = std::make_unique<AnswerFormPrompts>(*this, *cbxPerformer, *lblTemplateTitle, host_);
    session_ = std::make_unique<AnswerSession>(*prompts_, host_.elements);
    setRoleCaptions();
    connectControls();
    // A screen of 256 colours or fewer shows the panels in plain grey.
    if (const QScreen* s = screen(); s != nullptr && s->depth() <= 8) {
        setWindowColour(pnlTitle, 0xC0C0C0);
        setWindowColour(pnlButtons, 0xC0C0C0);
        pnlRoles->setFrameStyle(QFrame::Panel | QFrame::Raised);
    }
    pnlClassified->hide();
    pnlNotInFilter->hide();
    heightWithoutClassified_ = height();
    saver_ = new TFormSaver(this);
    saver_->Loaded();
    // Set last, so that answerQuestionsForm() hands out a form only once its controls, prompts and
    // session exist.
    gForm = this;
}

TfrmAnswerQues::~TfrmAnswerQues() {
    if (gForm == this) gForm = nullptr;
    // The controls go while the session they report to still exists.
    filling_ = true;
    // Deleting the controls can still raise focus and change events. destroying_ makes previewKey
    // and eventFilter return at once, and filling_ does the same for the slots that test it. Left
    // to QObject's destructor, the children would go only after the members, session_ among them,
    // had been destroyed.
    destroying_ = true;
    // A copy of the list, because deleting a child takes it out of children() and would upset a
    // loop running over the live list.
    const QObjectList kids = children();
    for (QObject* kid : kids)
        if (kid->isWidgetType()) delete kid;
}

void TfrmAnswerQues::setRoleCaptions() {
    // The name label is the caption's buddy only so that the caption underlines its Alt letter;
    // the window itself answers the Alt keys of the roles.
    lblInitiateCaption->setBuddy(lblInitiateName);
    lblMonitorCaption->setBuddy(lblMonitorName);
    lblApproveCaption->setBuddy(lblApproveName);
    lblInitiateCaption->setText(Q(Initiate + ":"));
    lblMonitorCaption->setText(Q(Monitor + ":"));
    lblApproveCaption->setText(Q(Approve + ":"));
    lblPerformCaption->setText(Q(Perform + ":"));
    // The roles' letters (from the settings) and the fields' captions keep theirs; the look-up
    // buttons take letters none of them answers ("&Next Action:" and "Appro&ver" keep N and V).
    std::string taken;
    // mnemonic("&Next Action:") gives Alt+N. Qt's key codes for A to Z and 0 to 9 equal their
    // ASCII codes, so the code can be stored as the character 'N'. Texts without a mnemonic and
    // keys outside those two ranges are passed over.
    const auto take = [&taken](const QString& text) {
        const QKeySequence letter = QKeySequence::mnemonic(text);
        if (letter.isEmpty()) return;
        const int key = letter[0].key();
        if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
            taken += static_cast<char>(key);
    };
    // A label's "&" letter works only when the label has a buddy, so the others do not use up a
    // letter. The setBuddy and setText calls for the roles therefore have to come before this
    // loop.
    for (const QLabel* label : findChildren<QLabel*>())
        if (label->buddy() != nullptr) take(label->text());
    // VQbtn and NDbtn are left out so that a letter they already carry does not count as taken
    // against them.
    for (const QAbstractButton* button : findChildren<QAbstractButton*>())
        if (button != VQbtn && button != NDbtn) take(button->text());
    lookupButtons->keepLettersApart(taken);
}

// ---------------------------------------------------------------------------------------------
// Control events into the session

void TfrmAnswerQues::connectControls() {
    // The slots keep this reference, so the session must outlive the controls. The destructor sees
    // to that by deleting the controls itself.
    AnswerSession& s = *session_;
    const auto after = [this] { showAll(); };
    // Wraps a session command as a slot: nothing happens while the controls are being filled,
    // otherwise the command runs and showAll() writes the result back. Commands that need a value
    // from their control are connected by hand below, with the same steps.
    const auto act = [this, after](auto&& call) {
        return [this, after, call] {
            if (filling_) return;
            call();
            after();
        };
    };

    connect(btnPrevQuestion, &QToolButton::clicked, this,
            act([&s] { s.move(NavMove::PreviousQuestion); }));
    connect(btnNextQuestion, &QToolButton::clicked, this,
            act([&s] { s.move(NavMove::NextQuestion); }));
    connect(btnPrevTemplate, &QToolButton::clicked, this,
            act([&s] { s.move(NavMove::PreviousTemplate); }));
    connect(btnNextTemplate, &QToolButton::clicked, this,
            act([&s] { s.move(NavMove::NextTemplate); }));
    connect(btnPrevCategory, &QToolButton::clicked, this,
            act([&s] { s.move(NavMove::PreviousCategory); }));
    connect(btnNextCategory, &QToolButton::clicked, this,
            act([&s] { s.move(NavMove::NextCategory); }));
    connect(btnContinue, &QPushButton::clicked, this, act([&s] { s.continueNext(); }));
    // Reads the template without changing the session, so no showAll() follows. Without a current
    // template nothing opens.
    connect(btnWhyImportant, &QPushButton::clicked, this, [this] {
        if (const TTemplate* t = session_->currentTemplate(); t && btnWhyImportant->isEnabled())
            kb::ShowTemplateInfo(this, t->tempInfo);
    });

    // showQuestion() sets this index itself, which raises the same signal. The filling_ test keeps
    // that write from coming back to the session as a choice of the user.
    connect(cbxResponse, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_) return;
        session_->responseChanged(index);
        showAll();
    });
    connect(edtWeight, &TUintEdit::OnChange, this, [this] {
        // The field tidies its text on leaving it; only a new value is a change.
        if (filling_ || edtWeight->Value() == session_->controls().weight) return;
        session_->weightChanged(edtWeight->Value());
        showAll();
    });
    // Catches typing as well as a text put in by a choice from the list.
    connect(cbxPerformer, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (filling_) return;
        session_->performerTextChanged(platform::toCp1252(text));
        showAll();
    });
    // Qt sends activated even when the user picks the entry that was already current, where the
    // text does not change and editTextChanged stays silent. The text comes from the chosen item
    // rather than from the field.
    connect(cbxPerformer, &QComboBox::activated, this, [this](int index) {
        if (filling_) return;
        session_->performerTextChanged(platform::toCp1252(cbxPerformer->itemText(index)));
        showAll();
    });
    connect(btnPerformer, &QToolButton::clicked, this, act([&s] { s.performerButton(); }));

    // The action text is converted without storedText(), so no CR is added as it is for the memos.
    // showNextAction() compares with the same conversion, and the two must stay alike.
    connect(actionEdit, &TSpellCheckEdit::OnChange, this, [this] {
        if (filling_) return;
        session_->actionTextChanged(platform::toCp1252(actionEdit->toPlainText()));
        showAll();
    });
    connect(actionEdit, &TSpellCheckEdit::OnDblClick, this, [this] {
        if (btnViewEditActions->isEnabled()) btnViewEditActions->click();
    });
    connect(dtpDueDate, &TASDateTimePickerEx::OnChange, this, [this] {
        if (filling_) return;
        session_->dueDateChanged(dtpDueDate->Udate());
        showAll();
    });
    connect(btnActionCompleted, &QPushButton::clicked, this, act([&s] { s.actionCompleted(); }));
    connect(btnViewEditActions, &QPushButton::clicked, this, act([&s] { s.openActionList(); }));

    connect(referenceMemo, &TSpellCheckMemo::OnChange, this, [this] {
        if (filling_) return;
        session_->referenceChanged(storedText(referenceMemo->toPlainText()));
        showAll();
    });
    connect(RefNameEdit, &TSpellCheckMemo::OnChange, this, [this] {
        if (filling_) return;
        session_->refFilesChanged(storedText(RefNameEdit->toPlainText()));
        showAll();
    });
    // The session works on the stored text with its CR LF line ends, so the memo's caret is
    // translated first. Otherwise the position would be one too small for each line above it.
    connect(RefNameEdit, &TSpellCheckMemo::OnDblClick, this, [this] {
        session_->refFilesDoubleClicked(storedCaret(*RefNameEdit));
        showAll();
    });
    connect(AttachBtn, &QPushButton::clicked, this, act([&s] { s.attachFile(); }));
    connect(LaunchBtn, &QPushButton::clicked, this, act([&s] { s.launchFile(); }));
    connect(QuesNotesMemo, &TSpellCheckMemo::OnChange, this, [this] {
        if (filling_) return;
        session_->notesChanged(storedText(QuesNotesMemo->toPlainText()));
        showAll();
    });
    connect(btnAdminMsg, &QPushButton::clicked, this, act([&s] { s.adminMessage(); }));
    connect(cbxClassified, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_) return;
        session_->classificationChanged(index);
        showAll();
    });

    // Accepted is what closeWithResult turns into CloseReason::Button.
    connect(btnClose, &QPushButton::clicked, this, [this] { closeWithResult(QDialog::Accepted); });
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp("Answer Questions"); });

    // As their event filter, the form sees these fields' focus changes. eventFilter runs the exit
    // checks of the weight, the performer and the action text from them, and stores the due date
    // when its field is left.
    for (QWidget* w : {static_cast<QWidget*>(edtWeight), static_cast<QWidget*>(cbxPerformer),
                       static_cast<QWidget*>(actionEdit), static_cast<QWidget*>(dtpDueDate),
                       static_cast<QWidget*>(cbxResponse), static_cast<QWidget*>(cbxClassified),
                       static_cast<QWidget*>(RefNameEdit)})
        w->installEventFilter(this);
    // The list is a widget of its own. Its Show and Hide events tell the session whether the
    // performer's list is down.
    cbxPerformer->view()->installEventFilter(this);
    if (cbxPerformer->lineEdit()) cbxPerformer->lineEdit()->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------------
// The session's state onto the controls

void TfrmAnswerQues::showAll() {
    // filling_ serves two ends: the slots ignore signals raised by the writes below, and a
    // showAll() called from inside another returns at once instead of starting over.
    if (filling_) return;
    filling_ = true;
    // Tells the date field that the values written up to setLoading(false) come from the program.
    dtpDueDate->setLoading(true);
    showHeader();
    showQuestion();
    showRights();
    showNextAction();
    showPartial();
    showBanners();
    dtpDueDate->setLoading(false);
    // Cleared before the focus moves. eventFilter ignores a FocusOut while filling_ is set, so a
    // focus change made earlier would skip the exit check of the field being left.
    filling_ = false;
    focusRequested();
    // Selecting is tied to a change of question. showAll() also runs after each typed character,
    // and selecting then would make the next character replace the whole text. shownQuestion_ is
    // kept for this comparison.
    if (session_->question() != shownQuestion_) {
        shownQuestion_ = session_->question();
        selectFocusedField();
    }
}

void TfrmAnswerQues::selectFocusedField() {
    // A question just loaded: a memo with the focus starts at its first character, an edit or
    // combo box has its whole text selected.
    QWidget* focus = QApplication::focusWidget();
    // The focus may lie in another window of the program, such as a dialog on top; its selection
    // is left alone.
    if (!focus || focus->window() != this || !focus->isEnabled()) return;
    // Has to be tested before the QPlainTextEdit branch, which a memo matches too and which would
    // select its whole text.
    if (auto* memo = qobject_cast<TCustomSpellCheckEdit*>(focus); memo && memo->multiLine()) {
        QTextCursor cursor = memo->textCursor();
        cursor.movePosition(QTextCursor::Start);
        // textCursor() returns a copy, so the move takes effect only when the cursor is handed
        // back.
        memo->setTextCursor(cursor);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(focus)) {
        edit->selectAll();
    } else if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        line->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit()) {
        combo->lineEdit()->selectAll();
    }
}

void TfrmAnswerQues::focusRequested() {
    // Comes after the show functions in showAll(), so the test at the end sees the enabled and
    // visible states the session has just set. A target that is disabled or hidden leaves the
    // focus where it is.
    QWidget* target = nullptr;
    switch (session_->takeFocusRequest()) {
    case AnswerFocus::None:
        return;
    case AnswerFocus::Response:
        target = cbxResponse;
        break;
    case AnswerFocus::Weight:
        target = edtWeight;
        break;
    case AnswerFocus::Performer:
        target = cbxPerformer;
        break;
    case AnswerFocus::ActionEdit:
        target = actionEdit;
        break;
    case AnswerFocus::DueDate:
        target = dtpDueDate;
        break;
    case AnswerFocus::Classification:
        target = cbxClassified;
        break;
    }
    if (target && target->isEnabled() && target->isVisible()) target->setFocus();
}

void TfrmAnswerQues::showHeader() {
    const AnswerDisplay& d = session_->display();
    setWindowTitle(Q(d.caption));
    const auto nav = [](QFrame* panel, QToolButton* previous, QLabel* previousKey,
                        QToolButton* next, QLabel* nextKey, QLabel* counter, const auto& state) {
        // A navigator is written in one go: its visibility, its two buttons with their key labels,
        // and then its counter. The same lambda serves the category, template and question panels,
        // whose states share their field names.
        UpdateNavigatorPanel(*panel, *previous, *previousKey, state.visible, state.nextEnabled,
                             *nextKey, *next, state.previousEnabled);
        counter->setText(Q(state.counter));
    };
    nav(pnlCategoryNav, btnPrevCategory, lblPrevCategoryKey, btnNextCategory, lblNextCategoryKey,
        lblCategoryCount, d.categoryPanel);
    nav(pnlTemplateNav, btnPrevTemplate, lblPrevTemplateKey, btnNextTemplate, lblNextTemplateKey,
        lblTemplateCount, d.templatePanel);
    nav(pnlQuestionNav, btnPrevQuestion, lblPgUp, btnNextQuestion, lblPgDn, lblQuestionCount,
        d.questionPanel);
    if (const TCategory* category = session_->category())
        lblCategory->setText(Q(CategoryCaption(0, *category)));
    // The title is a plain-text label: the doubled "&" of the title reads as one.
    fullTitle_ = d.titleHint.empty() ? d.title : d.titleHint;
    // Erases the first "&" of each pair and looks on behind the one that stays, so "R && D"
    // becomes "R & D" and "&&&&" becomes "&&". Searching again from the same place would pair the
    // remaining sign with the next one.
    for (size_t at = fullTitle_.find("&&"); at != std::string::npos;
         at = fullTitle_.find("&&", at + 1))
        fullTitle_.erase(at, 1);
    fitTitle();
    btnWhyImportant->setEnabled(d.whyEnabled);
    lblF3->setEnabled(d.whyEnabled);
    lblBeginActivity->setText(Q(d.beginActivityText));
    // Caption and name act as one link: both get the same cursor and hint, while the colour goes
    // to the caption alone. An empty hint clears the one left from the question before.
    const auto role = [](QLabel* caption, QLabel* name, const auto& state) {
        caption->setText(Q(state.caption));
        name->setText(Q(state.name));
        setLabelColour(caption, state.color);
        const QString hint = state.hint.empty() ? QString() : Q(state.hint);
        for (QLabel* label : {caption, name}) {
            label->setCursor(state.handCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);
            label->setToolTip(hint);
        }
    };
    role(lblInitiateCaption, lblInitiateName, d.initiator);
    role(lblMonitorCaption, lblMonitorName, d.monitor);
    role(lblApproveCaption, lblApproveName, d.approver);
    // An empty caption keeps the text already there, at first the one from setRoleCaptions().
    if (!d.performerCaption.empty()) lblPerformCaption->setText(Q(d.performerCaption));
    btnContinue->setEnabled(d.continueEnabled);
    lblF9->setEnabled(d.continueEnabled);
    btnClose->setEnabled(d.closeEnabled);
    lblF10->setEnabled(d.closeEnabled);
}

void TfrmAnswerQues::fitTitle() {
    // A title wider than its place is cut with "..." and shown whole as the label's hint.
    const QFontMetrics metrics(lblTemplateTitle->font());
    // Measures the text as the label will draw it: converted from the stored code page and in the
    // label's own font.
    const auto width = [&metrics](std::string_view text) {
        return static_cast<int32_t>(metrics.horizontalAdvance(Q(std::string(text))));
    };
    // Works on a copy, so fullTitle_ stays whole. After the window is widened, the next call
    // starts from the full title and can show more of it again.
    std::string shown = fullTitle_;
    // Counts at least 40 pixels, so a label that has no proper width yet does not ask for a title
    // cut to almost nothing.
    const int32_t room = std::max(lblTemplateTitle->width(), 40);
    const bool cut = EllipsizeText(width, shown, room);
    lblTemplateTitle->setText(Q(shown));
    lblTemplateTitle->setToolTip(cut ? Q(fullTitle_) : QString());
}

void TfrmAnswerQues::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The session gets the new width, and fitTitle() cuts the title again from fullTitle_. That
    // needs no full showAll() while the user drags the window's edge.
    session_->setTitleWidth(lblTemplateTitle->width());
    fitTitle();
}

void TfrmAnswerQues::showQuestion() {
    const AnswerDisplay& d = session_->display();
    const AnswerControls& c = session_->controls();
    lblNumber->setText(Q(d.numberLabel));
    // The question memo starts at the number's width + 20, rounded up to a multiple of 5.
    const int numberWidth = QFontMetrics(lblNumber->font()).horizontalAdvance(lblNumber->text());
    lblNumber->setFixedWidth(AnswerSession::questionMemoLeft(numberWidth));
    // setPlainText() puts the caret and the scroll position back to the start, so an unchanged
    // question is not written again.
    if (memoQuestion->toPlainText() != MemoText(d.questionText))
        memoQuestion->setPlainText(MemoText(d.questionText));
    lblLastUpdated->setText(Q(d.lastUpdated));
    lblTotal->setText(Q(d.totalLabel));

    cbxResponse->setNegativePolarity(session_->negativePolarity());
    if (cbxResponse->currentIndex() != c.responseIndex)
        cbxResponse->setCurrentIndex(c.responseIndex);
    // An empty field is written even when its value equals the weight, so that the figure appears.
    // The clamp comes before the cast because a cast alone would wrap: 70000 would become 4464,
    // whereas it is now held at 65535, and -1 at 0.
    if (edtWeight->Value() != c.weight || edtWeight->text().isEmpty())
        edtWeight->setValue(static_cast<uint16_t>(std::clamp(c.weight, 0, 65535)));

    // The performer: its list while the field is entered, its text always.
    if (!cbxPerformer->view()->isVisible()) {
        QStringList names;
        for (const std::string& name : c.performerItems) names << Q(name);
        QStringList now;
        for (int i = 0; i < cbxPerformer->count(); ++i) now << cbxPerformer->itemText(i);
        // Refilling also disturbs the text of an editable combo box: clear() empties it and the
        // first item added becomes current. The list is therefore rebuilt only when it differs,
        // and the text is compared and written after it, not before.
        if (names != now) {
            cbxPerformer->clear();
            cbxPerformer->addItems(names);
        }
    }
    if (cbxPerformer->currentText() != Q(c.performerText)) {
        if (QLineEdit* line = cbxPerformer->lineEdit()) {
            line->setText(Q(c.performerText));
        } else {
            cbxPerformer->setEditText(Q(c.performerText));
        }
    }

    setMemo(referenceMemo, c.reference);
    setMemo(RefNameEdit, c.refFiles);
    // The notes come straight from the question and not from the session's controls. Without a
    // question the memo is emptied, so no notes of the previous one remain.
    if (const TQuestion* q = session_->question()) {
        setMemo(QuesNotesMemo, q->notes);
    } else {
        setMemo(QuesNotesMemo, {});
    }

    // The classification list of the element, and the question's marking.
    QStringList items;
    for (const std::string& item : d.classificationItems) items << Q(item);
    QStringList shown;
    for (int i = 0; i < cbxClassified->count(); ++i) shown << cbxClassified->itemText(i);
    if (items != shown) {
        cbxClassified->clear();
        cbxClassified->addItems(items);
    }
    // Must follow the refill above, which changes the current index by itself. An index of -1
    // leaves the box without a choice.
    if (cbxClassified->currentIndex() != c.classificationIndex)
        cbxClassified->setCurrentIndex(c.classificationIndex);
}

void TfrmAnswerQues::showRights() {
    const AnswerDisplay& d = session_->display();
    pnlNotInFilter->setVisible(d.notInFilterVisible);
    setWindowColour(pnlAnswer, d.answerPanelColor);
    setBase(cbxResponse, d.fieldColor);
    cbxResponse->setEnabled(d.responseEnabled);
    lblPartial->setEnabled(d.partialLabelEnabled);
    ledPartial->LEDStyle().SetOnColor(Stored(d.lampColor));

    edtWeight->setEnabled(d.weightEnabled);
    // A disabled weight field takes the read-only colour, whatever weightColor says.
    setBase(edtWeight, d.weightEnabled ? d.weightColor : kReadOnlyFieldColor);

    for (TCustomSpellCheckEdit* field : {static_cast<TCustomSpellCheckEdit*>(referenceMemo),
                                         static_cast<TCustomSpellCheckEdit*>(RefNameEdit),
                                         static_cast<TCustomSpellCheckEdit*>(QuesNotesMemo)}) {
        // The three memos share one colour and one read-only flag. The action text gets the same
        // colours below, but its own flag.
        setBase(field, d.fieldColor, d.textColor);
        field->setReadOnly(d.textReadOnly);
    }
    setBase(actionEdit, d.fieldColor, d.textColor);
    actionEdit->setReadOnly(d.actionEditReadOnly);
    setBase(dtpDueDate, d.fieldColor);

    cbxPerformer->setEnabled(d.performerEnabled);
    setBase(cbxPerformer, d.performerColor);
    btnPerformer->setEnabled(d.personButtonEnabled);
    lblPerformerKeys->setEnabled(d.performerEnabled);
    // isVisibleTo(this) tells whether the panel would show if the window did. isVisible() would be
    // false for a panel in a hidden window, and the comparison would then find a difference that
    // is not there.
    if (d.classificationPanelVisible != pnlClassified->isVisibleTo(this)) {
        // The window grows by the classification panel's height while it shows.
        const int panelHeight = pnlClassified->sizeHint().height();
        // The size hint was taken just before, and the same amount is added and taken away: with a
        // panel of 30, a window 600 high goes to 630 and back to 600. While the window is hidden
        // only the panel's state changes.
        pnlClassified->setVisible(d.classificationPanelVisible);
        if (isVisible())
            resize(width(), height() + (d.classificationPanelVisible ? panelHeight : -panelHeight));
    }
    cbxClassified->setEnabled(d.classificationEnabled);
    lblClassified->setEnabled(d.classificationEnabled);
    setBase(cbxClassified, d.classificationColor);

    AttachBtn->setEnabled(d.attachEnabled);
    lblF4->setEnabled(d.attachEnabled);
    LaunchBtn->setEnabled(d.launchEnabled);
    lblF5->setEnabled(d.launchEnabled);
    btnAdminMsg->setVisible(d.adminMessageVisible);
    // The List button and F7 follow the session's rule and the prompts' list window.
    const bool list = d.actionListEnabled && prompts_->actionListAvailable();
    btnViewEditActions->setEnabled(list);
    lblF7->setEnabled(list);
}

void TfrmAnswerQues::showNextAction() {
    const AnswerDisplay& d = session_->display();
    const AnswerControls& c = session_->controls();
    // Compared as stored bytes, not as shown text. A typed character without a place in the code
    // page is converted the same way here and in the OnChange slot, so the two sides agree and the
    // field is not rewritten under the user's hands.
    if (platform::toCp1252(actionEdit->toPlainText()) != c.actionText)
        actionEdit->setTextValue(Q(c.actionText));
    // A due date outside the field's dates (from a file made elsewhere) is shown as it is.
    if (dtpDueDate->Udate() != c.dueDate)
        dtpDueDate->showStoredDay(c.dueDate, kDateFieldMinDay, kDateFieldMaxDay);
    dtpDueDate->setEnabled(d.dueDateEnabled);
    TimeLeftLbl->setText(Q(d.timeLeftText));
    btnActionCompleted->setEnabled(d.actionCompletedEnabled);
    lblF6->setEnabled(d.actionCompletedEnabled);
    lblF6->setVisible(d.actionCompletedEnabled);
    // The squares are drawn from the question's actions and no control signals a change in them,
    // so a repaint is asked for on each pass. It reaches paintActions() through the Paint branch
    // of eventFilter.
    pbxActions->update();
}

void TfrmAnswerQues::showPartial() {
    const AnswerDisplay& d = session_->display();
    const AnswerControls& c = session_->controls();
    ledPartial->SetMeter(c.meter);
    ledPartial->setVisible(d.lampsVisible);
    lblPartial->setVisible(d.lampsVisible);
    lblPartial->setText(Q(d.partialLabel));
}

void TfrmAnswerQues::showBanners() {
    const AnswerDisplay& d = session_->display();
    ShowClassificationBanners(*this, *pnlClassifiedTop, *pnlClassifiedBottom, d.bannerText);
}

// Called from eventFilter while pbxActions handles its paint event. The background is filled
// first, so without a question the panel comes out plain, with no squares left over.
void TfrmAnswerQues::paintActions(QPainter& painter) {
    const int32_t panel = session_->display().answerPanelColor;
    const QRect area = pbxActions->rect();
    painter.fillRect(area, Stored(panel));
    const TQuestion* question = session_->question();
    if (!question) return;
    const QColor shade = Stored(ShadeColor(panel));
    for (const ActionSquare& square :
         placeActionSquares(area.width(), area.height(), question->actions)) {
        // With a pen one pixel wide, drawRect covers one pixel more than the rectangle's width and
        // height. A square of size 8 is therefore drawn with 7, and its outline stays inside the 8
        // pixels.
        const QRect box(square.x, square.y, square.size, square.size);
        // Completed is tested before shaded, so an action that is both shows solid black. One that
        // is neither gets a black outline filled with the panel's colour.
        if (square.completed) {
            painter.setPen(Qt::black);
            painter.setBrush(Qt::black);
        } else if (square.shaded) {
            painter.setPen(shade);
            painter.setBrush(shade);
        } else {
            painter.setPen(Qt::black);
            painter.setBrush(Stored(panel));
        }
        // The rectangle runs from (x, y) to (x + size, y + size), its outline inside.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
}

void TfrmAnswerQues::toggleKeyHints() {
    const QList<QLabel*> labels = findChildren<QLabel*>();
    // Two passes, so that the hints move together: if even one is showing they are all hidden, and
    // only when none shows do they all appear. isHidden() asks for the label's own flag, whatever
    // its panel does.
    bool anyShown = false;
    for (QLabel* label : labels)
        if (label->property("tag").toInt() >= kHintTag && !label->isHidden()) anyShown = true;
    for (QLabel* label : labels)
        if (label->property("tag").toInt() >= kHintTag) label->setVisible(!anyShown);
}

std::optional<LookupRequest> TfrmAnswerQues::lookupRequest() const {
    const TTemplate* t = session_->currentTemplate();
    const TQuestion* q = session_->question();
    // A request needs both the template and the question, since the question's text is made from
    // the two. Without either the caller gets no request and must test for that.
    if (!t || !q) return std::nullopt;
    LookupRequest request;
    request.question = true;
    request.text = QuestionText(*t, *q);
    request.keywords = q->keywords;
    return request;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

bool TfrmAnswerQues::AnswerQuestions(TElement& element, int32_t categoryIndex, int32_t templateNo,
                                     int32_t questionNo, bool restrictToTemplate) {
    // Read before the session opens the new place, because it decides between two ways on. If the
    // window is already up, an earlier call is still inside exec(), so this one refreshes the
    // window, brings it forward and returns true at once. Otherwise the call returns only after
    // the window has closed. False means the session did not open, and the window is left as it
    // was.
    const bool alreadyShowing = isVisible();
    if (!session_->open(element, static_cast<uint16_t>(categoryIndex),
                        static_cast<uint16_t>(templateNo), static_cast<uint16_t>(questionNo),
                        restrictToTemplate))
        return false;
    RegisterChildWindow(this);
    showAll();
    if (alreadyShowing) {
        raise();
        activateWindow();
        return true;
    }
    // The form can be shown again after closing. A closing_ left true from the last time would
    // make closeWithResult() ignore every attempt to close.
    closing_ = false;
    AnswerKeyPreview preview(*this);
    // Installed on the application and not on the form, since a filter on the form would miss the
    // keys sent to its controls. It stays in place just as long as the modal loop runs.
    qApp->installEventFilter(&preview);
    session_->setShowing(true);
    exec();
    session_->setShowing(false);
    qApp->removeEventFilter(&preview);
    UnregisterChildWindow(this);
    // Called after exec() has returned and the session knows that it is no longer showing.
    session_->closed();
    return true;
}

void TfrmAnswerQues::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (firstShow_) {
        // The date field takes the focus once, so that its first real use finds it ready.
        firstShow_ = false;
        // A hidden or disabled widget cannot take the focus, so the field is made visible and
        // enabled for the moment and then put back to what it was.
        const bool wasVisible = dtpDueDate->isVisible();
        const bool wasEnabled = dtpDueDate->isEnabled();
        dtpDueDate->setVisible(true);
        dtpDueDate->setEnabled(true);
        dtpDueDate->setFocus();
        dtpDueDate->setEnabled(wasEnabled);
        dtpDueDate->setVisible(wasVisible);
    }
    session_->shown();
    // Comes before showAll(), so that a focus the session asks for there has the last word over
    // the Response box.
    if (cbxResponse->isEnabled()) cbxResponse->setFocus();
    showAll();
}

bool TfrmAnswerQues::closeAllowed(CloseReason reason) {
    // A close is refused outright while a save is running or the Close button is disabled. The
    // session is asked after that, and the controls are refreshed even when it says no, since the
    // query may have changed its state.
    if (session_->saving() || !btnClose->isEnabled()) return false;
    const bool allowed = session_->closeQuery(reason);
    showAll();
    return allowed;
}

void TfrmAnswerQues::closeWithResult(int result) {
    // Button, Escape and close box all meet here. closing_ stops a second close from starting
    // while done() is at work, and a window that is not showing has nothing to close.
    if (closing_ || !isVisible()) return;
    // 27 becomes Escape, 1 becomes Button, and other results, such as the 0 from closeEvent() and
    // reject(), become XButton.
    const CloseReason reason = result == kEscapeResult       ? CloseReason::Escape
                               : result == QDialog::Accepted ? CloseReason::Button
                                                             : CloseReason::XButton;
    if (!closeAllowed(reason)) return;
    // Set only after the close has been allowed. A refused close leaves it false, so the user can
    // try again.
    closing_ = true;
    done(result);
}

void TfrmAnswerQues::closeEvent(QCloseEvent* event) {
    // Ignored first, so that Qt does not close the window by itself. If the session agrees, done()
    // hides it; if not, it simply stays open.
    event->ignore();
    closeWithResult(QDialog::Rejected);
}

// Replaces QDialog's way of hiding the window at once, so that a rejection passes the same checks
// as the other ways of closing.
void TfrmAnswerQues::reject() {
    closeWithResult(QDialog::Rejected);
}

void TfrmAnswerQues::done(int result) {
    // The placement is taken while the window is still up, because QDialog::done() hides it.
    if (saver_) saver_->CapturePlacement();
    QDialog::done(result);
}

void TfrmAnswerQues::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Minimising the other windows can bring another state change to this one; minimizing_ keeps
    // that from starting the round again.
    if (event->type() != QEvent::WindowStateChange || minimizing_) return;
    if (windowState() & Qt::WindowMinimized) {
        // Minimising this window minimises the program's windows together.
        minimizing_ = true;
        MinimizeAllWindows();
        minimizing_ = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

void TfrmAnswerQues::showRole(int32_t tag) {
    session_->roleLabelClicked(tag);
    showAll();
}

// The Alt letter of a role that has one, as the session names it: 1, 3, 4 by role, 0 none.
int32_t TfrmAnswerQues::roleOfAltKey(const QKeyEvent& event) const {
    // The mask drops flags such as the keypad's, and then Alt must stand alone: Alt+Shift or
    // Ctrl+Alt with a role's letter is no role key.
    if ((event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) !=
        Qt::AltModifier)
        return 0;
    const int key = event.key();
    if (key < Qt::Key_A || key > Qt::Key_Z) return 0;
    // Gives the capital letter, so Key_M becomes 'M', and the session's shortcuts have to be
    // capitals to match. If two roles share a letter the first one tested wins: initiator, then
    // monitor, then approver.
    const char letter = static_cast<char>('A' + (key - Qt::Key_A));
    const AnswerDisplay& d = session_->display();
    if (d.initiator.shortcut == letter) return 1;
    if (d.monitor.shortcut == letter) return 3;
    if (d.approver.shortcut == letter) return 4;
    return 0;
}

bool TfrmAnswerQues::roleShortcut(QKeyEvent* event) {
    const int32_t tag = roleOfAltKey(*event);
    if (tag == 0) return false;
    showRole(tag);
    return true;
}

// The keys of the whole window, seen before the control with the focus gets them. True when
// the key was the window's.
bool TfrmAnswerQues::handleKey(QKeyEvent* event, QWidget* receiver) {
    // Reached from previewKey() before the control sees the key, and from keyPressEvent() for keys
    // that come to the window itself. Returning false hands the key on, so each case must return
    // true for the keys it uses, or the control would act on them as well.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    QWidget* focus = QApplication::focusWidget();
    // With the focus in another window or nowhere, the widget that received the key stands in for
    // it, so the tests by field below still work.
    if (!focus || focus->window() != this) focus = receiver;
    const bool inRefFiles = focus == RefNameEdit;
    // In an editable combo box the focus may be on the box or on the line edit inside it; both
    // count as the performer field.
    const bool inPerformer = focus == cbxPerformer || (focus && focus->parent() == cbxPerformer);

    if (roleShortcut(event)) return true;
    switch (key) {
    // F1 with another modifier opens nothing but is still taken, so it does not reach the
    // controls.
    case Qt::Key_F1:
        if (mods == Qt::ControlModifier) {
            ShowKeyboardHelp(keyboardHelpText(), this);
        } else if (mods == Qt::NoModifier) {
            ShowHelp("Answer Questions");
        }
        return true;
    case Qt::Key_F3:
        // The keys that stand for a button go through click(), so key and mouse share one slot.
        // The key is used up even when the button is disabled.
        if (mods == Qt::NoModifier && btnWhyImportant->isEnabled()) btnWhyImportant->click();
        return true;
    case Qt::Key_F4:
        if (inRefFiles && mods == Qt::NoModifier) {
            if (AttachBtn->isEnabled()) AttachBtn->click();
            return true;
        }
        return false; // the combo boxes open their lists
    // The meaning depends on the field: it launches the file from the reference files and opens
    // the performer's choice from the performer field. Elsewhere, or with a modifier, the control
    // gets the key.
    case Qt::Key_F5:
        if (mods != Qt::NoModifier) return false;
        if (inRefFiles) {
            if (LaunchBtn->isEnabled()) LaunchBtn->click();
            return true;
        }
        if (inPerformer) {
            if (btnPerformer->isEnabled()) btnPerformer->click();
            return true;
        }
        return false;
    case Qt::Key_F6:
        if (btnActionCompleted->isEnabled()) btnActionCompleted->click();
        return true;
    case Qt::Key_F7:
        if (btnViewEditActions->isEnabled()) btnViewEditActions->click();
        return true;
    // Goes straight to the session without asking whether btnContinue is enabled. The direct call
    // needs its own filling_ test, which the button's slot gets from act().
    case Qt::Key_F9:
        if (filling_) return true;
        session_->continueNext();
        showAll();
        return true;
    case Qt::Key_F10:
        if (btnClose->isEnabled()) btnClose->click();
        return true;
    case Qt::Key_Escape:
        if (mods != Qt::NoModifier) return false;
        // The prompt comes first. Passing 27 then lets the session's closeQuery() know that Escape
        // was the reason.
        if (ConfirmEscapeClose(*btnClose)) closeWithResult(kEscapeResult);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (filling_) return true;
        // Direction and modifiers go to the session as they are, and it decides where the key
        // leads.
        session_->pageKey(key == Qt::Key_PageDown, (mods & Qt::ShiftModifier) != 0,
                          (mods & Qt::ControlModifier) != 0, (mods & Qt::AltModifier) != 0);
        showAll();
        return true;
    }
    case Qt::Key_F:
        if (mods == Qt::ControlModifier) {
            session_->filterCommand();
            showAll();
            return true;
        }
        return false;
    case Qt::Key_D:
        if (mods == (Qt::ControlModifier | Qt::AltModifier)) {
            session_->disconnectCommand();
            showAll();
            return true;
        }
        return false;
    case Qt::Key_A:
        if (mods == Qt::ControlModifier) {
            // Inside an editable combo box the line edit may have the focus itself, so it is
            // tested first, and the box after it. Ctrl+A is used up even where there is nothing to
            // select.
            if (auto* line = qobject_cast<QLineEdit*>(focus)) {
                line->selectAll();
            } else if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit()) {
                combo->lineEdit()->selectAll();
            } else if (auto* memo = qobject_cast<QPlainTextEdit*>(focus)) {
                memo->selectAll();
            }
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods != Qt::NoModifier) return false;
        // Taken without effect, so Enter in these two boxes neither moves on nor presses a default
        // button.
        if (focus == cbxResponse || focus == cbxClassified) return true; // swallowed
        if (inPerformer) {
            session_->performerReturn();
            showAll();
            return true;
        }
        // In the memos Enter makes a new line. The action text is excepted, so Enter leaves it for
        // the next field.
        if (qobject_cast<QPlainTextEdit*>(focus) && focus != actionEdit) return false;
        if (focus == dtpDueDate) return false; // a blank date field fills in today
        // A push button with the focus gets Enter itself, so that it can be pressed from the
        // keyboard.
        if (qobject_cast<QPushButton*>(focus)) return false;
        focusNextChild(); // Enter moves to the next field
        return true;
    default:
        break;
    }
    // The partial-credit keys of the Response combo.
    // "+" needs Shift on many keyboards: only Ctrl and Alt make these no partial-credit keys.
    if (focus == cbxResponse && !(mods & (Qt::ControlModifier | Qt::AltModifier)) &&
        !event->text().isEmpty()) {
        const QChar c = event->text().at(0);
        // The typed character is tested and not the key code, so "+" is found wherever the
        // keyboard has it. "0" is not among the partial-credit keys and stays with the combo box.
        if (c == QLatin1Char('+') || c == QLatin1Char('=') || c == QLatin1Char('-') ||
            (c >= QLatin1Char('1') && c <= QLatin1Char('9'))) {
            // The session says whether it used the key. If not, the combo box still gets it, for
            // instance to search its list by the first character.
            const bool consumed = session_->responseKey(static_cast<char>(c.toLatin1()));
            showAll();
            return consumed;
        }
    }
    return false;
}

bool TfrmAnswerQues::previewKey(QObject* watched, QEvent* event) {
    if (destroying_ || !isVisible()) return false;
    const QEvent::Type type = event->type();
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sits on the whole application, so events of other windows, message boxes and
    // dialogs among them, pass through untouched.
    if (!widget || widget->window() != this) return false;
    // Keys: the window sees them before its controls (a drop-down list keeps its own).
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        const QWidget* focus = QApplication::focusWidget();
        const bool focusHere = focus && focus->window() == this;
        // A key the focused control ignores travels up through its parents, and the filter sees it
        // at each stop. This test takes it at the focused control and at the window but not at the
        // panels between, so the key is not worked on at every level. An open popup keeps its
        // keys.
        if (!QApplication::activePopupWidget() &&
            (widget == focus || widget == this || !focusHere)) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (type == QEvent::ShortcutOverride) {
                // Claim the keys of the window so that no button's mnemonic takes them.
                const bool ours = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12;
                if (ours || roleOfAltKey(*key) != 0) {
                    event->accept();
                    return true;
                }
                return false;
            }
            if (handleKey(key, widget)) return true;
        }
    } else if (type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Read on release, because by then the press has already changed the date in the field.
        if (watched == dtpDueDate && !filling_) {
            session_->dueDateKeyReleased(dtpDueDate->Udate());
            showAll();
        } else if (key->key() == Qt::Key_F7 && qobject_cast<TCustomSpellCheckEdit*>(watched)) {
            if (btnViewEditActions->isEnabled()) btnViewEditActions->click();
            return true;
        }
    }
    return false;
}

bool TfrmAnswerQues::eventFilter(QObject* watched, QEvent* event) {
    if (destroying_) return false;
    const QEvent::Type type = event->type();
    // Focus in and out of the fields with exit checks.
    if (type == QEvent::FocusIn) {
        // The weight's focus is reported even while the controls are being filled, unlike entering
        // the performer field, whose session call leads to a new showAll().
        if (watched == edtWeight) session_->setWeightFocus(true);
        if (watched == cbxPerformer && !filling_) {
            session_->performerEntered();
            showAll();
        }
    } else if (type == QEvent::FocusOut && !filling_ && isVisible()) {
        // Leaving a field means moving to another control of the window: a list dropping down
        // or another window (a message box, a dialog) coming up leaves the focus where it is.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Dropping the performer's list down gives PopupFocusReason, and a message box gives
        // ActiveWindowFocusReason. Checking the exit then could raise a prompt although the user
        // has not left the field.
        const bool stays = reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
        // A refused exit takes the focus back once the move to the other control is over.
        const auto back = [](QWidget* field) {
            // The field is also the timer's context, so the call is dropped if the field is
            // deleted before it runs. Setting the focus directly here would interfere with the
            // move that is still under way.
            QTimer::singleShot(0, field, [field] { field->setFocus(); });
        };
        if (watched == edtWeight && !stays) {
            session_->setWeightFocus(false);
            const bool passed = session_->weightExit();
            // The refresh comes before the focus returns, so the user goes back to the value the
            // session left in the field.
            showAll();
            if (!passed) back(edtWeight);
        } else if (watched == cbxPerformer && !stays) {
            const bool passed = session_->performerExit();
            showAll();
            if (!passed) back(cbxPerformer);
        } else if (watched == actionEdit && !stays) {
            const bool passed = session_->actionEditExit();
            showAll();
            if (!passed) back(actionEdit);
        } else if (watched == dtpDueDate && !stays) {
            // Leaving the date field only stores the date. There is no refusal here, so the focus
            // is not brought back.
            session_->dueDateChanged(dtpDueDate->Udate());
            showAll();
        }
    }

    // The performer's drop-down list.
    if (watched == cbxPerformer->view() && (type == QEvent::Show || type == QEvent::Hide)) {
        // The session is told first, so the refresh on closing already works with the list shut.
        // That refresh brings in entries showQuestion() held back while the list was open.
        session_->setPerformerDroppedDown(type == QEvent::Show);
        if (type == QEvent::Hide) showAll();
    }

    // Mouse: role labels, the lamps, the action squares, the button panel.
    if (type == QEvent::MouseButtonRelease) {
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            const int tag = label->property("tag").toInt();
            // lblActionList is kept apart, so its click opens the action list whatever its tag. A
            // label without the property gives 0 and falls through, as do the key hints.
            if (tag >= 1 && tag <= 4 && label != lblActionList) {
                showRole(tag);
                return true;
            }
            if (label == lblActionList) {
                if (btnViewEditActions->isEnabled()) btnViewEditActions->click();
                return true;
            }
        }
    }
    if (watched == ledPartial && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                                  type == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
            lblPartial->isEnabled()) {
            // Only a left press with the partial label enabled starts a drag. Moves and releases
            // without one fall through to the default handling.
            draggingLamps_ = true;
            const QPoint at = mouse->position().toPoint();
            session_->lampsPressed(ledPartial->LEDAtPos(at.x(), at.y()));
            showAll();
            return true;
        }
        if (type == QEvent::MouseMove && draggingLamps_) {
            const QPoint at = mouse->position().toPoint();
            int lamp = ledPartial->LEDAtPos(at.x(), at.y());
            // Between two lamps LEDAtPos gives a negative number, so the pixel to the left is
            // tried and then the one to the right. A pointer at x = 12 in a gap is looked up at 11
            // and then at 13. If all three miss, the session gets the negative number.
            if (lamp < 0) lamp = ledPartial->LEDAtPos(at.x() - 1, at.y());
            if (lamp < 0) lamp = ledPartial->LEDAtPos(at.x() + 1, at.y());
            session_->lampsDragged(lamp);
            showAll();
            return true;
        }
        if (type == QEvent::MouseButtonRelease && draggingLamps_) {
            // Cleared before the session and the refresh run, so a move arriving meanwhile no
            // longer counts as part of the drag.
            draggingLamps_ = false;
            session_->lampsReleased();
            showAll();
            return true;
        }
    }
    if (watched == pbxActions) {
        if (type == QEvent::Paint) {
            // The filter paints in place of the widget, which Qt allows because the widget's own
            // paint event is being delivered. Returning true keeps the widget from painting over
            // the squares.
            QPainter painter(pbxActions);
            paintActions(painter);
            return true;
        }
        if (type == QEvent::MouseButtonDblClick) {
            if (btnViewEditActions->isEnabled()) btnViewEditActions->click();
            return true;
        }
    }
    if (watched == pnlButtons && type == QEvent::MouseButtonDblClick) {
        toggleKeyHints();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog acts on keys by itself, Escape and Enter among them, so it gets only what handleKey()
// has declined.
void TfrmAnswerQues::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the window itself (no control had the focus).
    if (!handleKey(event, this)) QDialog::keyPressEvent(event);
}

} // namespace korva
