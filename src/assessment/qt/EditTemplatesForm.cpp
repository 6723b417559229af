// The Edit Process Risks window as the session's host: loading a template fills the fields,
// every edit goes to the session, and showFields() writes back what the record holds now.
#include "assessment/qt/EditTemplatesForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "assessment/PersonFields.h"
#include "assessment/qt/AnswerQuestionsForm.h"
#include "assessment/qt/ItemEditorParts.h"
#include "assessment/qt/PersonCombos.h"
#include "assessment/qt/RatingHelp.h"
#include "assessment/qt/RiskMatrixPainter.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/HelpInfo.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/NumEdit.h"
#include "controls/qt/SpellEdit.h"
#include "controls/qt/Tdrawp.h"
#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/References.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UserFlags.h"
#include "model/UteqBits.h"
#include "model/UteqDates.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/UserRights.h"
#include "setup/qt/AdminMsgForm.h"
#include "setup/qt/KBItemDialogs.h"
#include "sync/ServerClient.h"

namespace korva {

namespace edit_templates_form {

// Runs a modal window that edits one template of an element at a time. EditTemplate() prepares the
// lists that depend on the element, starts the session and blocks in exec(); LoadCurrentItem()
// then fills the widgets for one template. Changes go from the widgets through edited() or
// applyRatingsFromFields() to the session, and showFields() writes the record back. The flag
// filling_ is shared by these paths: it marks widget changes made by code, so that they do not
// count as edits. Closing goes through closeWithResult(), which asks the session's cycle before
// done() undoes what opening set up. This pointer gives other code the living window, or null.
TfrmEditTemplates* gTemplatesForm = nullptr;

// Labels whose "tag" property is 100 or more are the key hints that toggleKeyHints() shows and
// hides. A label without the property reads as 0 and is left alone.
constexpr int kHintTag = 100;
// Differs from both QDialog::Accepted (1) and QDialog::Rejected (0), so closeWithResult() neither
// demands an enabled Close button nor reports a close by the X button.
constexpr int kEscapeResult = 27;
constexpr int32_t kItemLockSlot = 2;
// The list rows carry no text, only this number: the question's index in the element's numbering,
// from which the delegate looks the question up at each paint.
constexpr int kQuestionRole = Qt::UserRole + 1;

// Record texts are Windows-1252 bytes, while widgets need Unicode. Every record text put into a
// widget has to pass through a conversion like this one; storedText() goes the other way for the
// notes.
QString Q(const std::string& text) {
    return platform::fromCp1252(text);
}

// The memo's plain text parts its lines with a bare line feed, while the record gets a carriage
// return before each one: "a\nb" (3 bytes) becomes "a\r\nb" (4 bytes). Input that already has
// carriage returns would get them twice, so pass only text straight from the widget.
std::string storedText(const QString& text) {
    std::string bytes = platform::toCp1252(text);
    std::string out;
    out.reserve(bytes.size() + 16);
    for (char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The window sees every key of the application first while it shows.
class TemplatesKeyPreview final : public QObject {
public:
    // Keeps a plain reference, so the form must outlive this object. EditTemplate() makes it on
    // its stack for the length of exec().
    explicit TemplatesKeyPreview(TfrmEditTemplates& form) : form_(form) {}
    // A true result ends the event here: the widget it was meant for does not get it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        return form_.previewKey(watched, event);
    }

private:
    TfrmEditTemplates& form_;
};

// The rows of the question list: the question's text cut to the space left of the answer
// and weight columns, the answer with its picture, the weight, grey lines between them.
class QuestionRowDelegate final : public QStyledItemDelegate {
public:
    QuestionRowDelegate(TfrmEditTemplates& form, QObject* parent)
        : QStyledItemDelegate(parent), form_(form) {}

    // Each paint asks the session for the question afresh, so a changed answer or weight needs
    // only a repaint of the list, not a rebuild. A row whose question is no longer found is left
    // unpainted.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        TemplateEditorSession& session = form_.session();
        const TTemplate* item = session.item();
        const int32_t questionIndex = index.data(kQuestionRole).toInt();
        const TQuestion* question = session.question(questionIndex);
        if (!item || !question) return;
        const QuestionRowText row = QuestionRow(*item, *question, questionIndex);
        const QFontMetrics metrics(option.font);
        const int answerWidth = metrics.horizontalAdvance(QString::fromLatin1(kAnswerColumnSample));
        const int weightWidth = metrics.horizontalAdvance(QString::fromLatin1(kWeightColumnSample));
        const QRect rect = option.rect;
        const bool selected = (option.state & QStyle::State_Selected) != 0;

        TElement* element = session.element();
        const ItemEditorRights rights = session.rights();
        // The ratings right decides here, the same one that colours the whole list in
        // applyRights().
        const bool readOnlyList = session.restricted() && !rights.ratings.enabled;
        const bool mine = element && currentUserIsOfQuestion(*element, *question);
        const QColor highlight = option.palette.color(QPalette::Highlight);
        // The highlight colour is packed with red in the lowest byte: red 0x12, green 0x34 and
        // blue 0x56 give 0x563412. A negative result means no colour of its own, and the palette's
        // highlight or base colour is used below.
        const int32_t stored = questionRowBackground(readOnlyList, mine, selected,
                                                     highlight.red() | (highlight.green() << 8) |
                                                         (highlight.blue() << 16));
        QColor background = stored >= 0
                                ? platform::colorFromStored(static_cast<uint32_t>(stored))
                                : (selected ? highlight : option.palette.color(QPalette::Base));
        painter->save();
        painter->fillRect(rect, background);
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                                 : option.palette.color(QPalette::Text));
        // The columns are laid out from the right. In a row 400 pixels wide starting at 0, right()
        // is 399; with a weight column of 40 and an answer column of 60, weightLeft is 359 and
        // answerLeft 299. The text then starts at 2 and is 295 wide, ending two pixels short of
        // the dividing line.
        const int weightLeft = rect.right() - weightWidth;
        const int answerLeft = weightLeft - answerWidth;
        const QRect textRect(rect.left() + 2, rect.top(), answerLeft - rect.left() - 4,
                             rect.height());
        // In a very narrow list the text width can come out negative, so it is held at 0 before
        // eliding.
        const QString text =
            metrics.elidedText(Q(row.text), Qt::ElideRight, std::max(textRect.width(), 0));
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
        const QRect answerRect(answerLeft, rect.top(), answerWidth, rect.height());
        QString answer = Q(row.answer);
        if (row.picture != AnswerMark::None) {
            // The picture is 4 pixels lower than the row but at least 8 high: a row of 20 gives a
            // picture of 16.
            const QPixmap picture =
                korva::answerPicture(row.picture == AnswerMark::Yes)
                    .scaledToHeight(std::max(rect.height() - 4, 8), Qt::SmoothTransformation);
            const int textWidth = metrics.horizontalAdvance(answer);
            // Answer text, a gap of 2 and the picture are centred as one block. With a column of
            // 60, text of 20 and a picture of 16, the block starts (60 - 20 - 16 - 2) / 2 = 11
            // pixels in, which leaves 11 on the right too.
            const int left = answerLeft + (answerWidth - textWidth - picture.width() - 2) / 2;
            painter->drawText(QRect(left, rect.top(), textWidth, rect.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, answer);
            painter->drawPixmap(left + textWidth + 2,
                                rect.top() + (rect.height() - picture.height()) / 2, picture);
        } else {
            painter->drawText(answerRect, Qt::AlignCenter, answer);
        }
        painter->drawText(QRect(weightLeft, rect.top(), weightWidth, rect.height()),
                          Qt::AlignCenter, Q(row.weight));
        // The dividing lines come last so that neither the background nor the texts cover them.
        painter->setPen(QColor(0x80, 0x80, 0x80));
        painter->drawLine(answerLeft, rect.top(), answerLeft, rect.bottom());
        painter->drawLine(weightLeft, rect.top(), weightLeft, rect.bottom());
        painter->restore();
    }

    // The rows have no text of their own to measure, so the font's height plus 4 sets the least
    // height. fillQuestionList() builds the height of the whole list on this value.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), QFontMetrics(option.font).height() + 4));
        return size;
    }

private:
    static bool currentUserIsOfQuestion(const TElement& element, const TQuestion& question);
    TfrmEditTemplates& form_;
};

} // namespace edit_templates_form

namespace etf = edit_templates_form;

// Null until the constructor has finished and again once the window is destroyed, so callers must
// test the result.
TfrmEditTemplates* editTemplatesForm() {
    return etf::gTemplatesForm;
}

// The base class is built first, so host.mainWindow is read before the host is moved into host_.
// After that only host_ may be used, as the body does.
TfrmEditTemplates::TfrmEditTemplates(TemplateEditorHost host, QWidget* parent)
    : QDialog(parent ? parent : host.mainWindow), host_(std::move(host)) {
    // The session gets this form as its host and calls back through that interface. It is made
    // before connectControls(), whose handlers all reach the record through session_.
    session_ = std::make_unique<TemplateEditorSession>(static_cast<ItemEditorHost&>(*this),
                                                       host_.elements);
    // Everything below works on the widgets, so the layout has to come first.
    buildLayout();
    persons_ = new TPersonCombos(this);
    persons_->addRole(initialCBX, kRoleInitiate, showiniBTN, Initiate);
    persons_->addRole(MonitorCBX, kRoleMonitor, ShowMonBtn, Monitor);
    persons_->addRole(ApproveCBX, kRoleApprove, ShowAppBtn, Approve);
    // Impact areas are numbered from 1, the label array from 0.
    for (int i = 0; i < 4; ++i) {
        std::string name;
        ImpactAreaName(i + 1, name);
        lblImpact[static_cast<size_t>(i)]->setText(etf::Q(name) + QLatin1Char(':'));
    }
    lblInitiate->setText(etf::Q(Initiate));
    lblMonitor->setText(etf::Q(Monitor));
    lblApprove->setText(etf::Q(Approve));
    vlbQuesList->setItemDelegate(new etf::QuestionRowDelegate(*this, vlbQuesList));
    connectControls();
    if (!classifiedProcessing) {
        pnlClassifiedTop->hide();
        pnlClassifiedBottom->hide();
    }
    pnlTemplateNiF->hide();
    // The picker's own lower limit is kept before any template narrows it. LoadCurrentItem() goes
    // back to it for a template that has no minimum date.
    pickerMinimum_ = dtpBeginActivity->MinDay();
    saver_ = new TFormSaver(this);
    saver_->Loaded();
    // Set last, so that nobody finds a window that is only half built.
    etf::gTemplatesForm = this;
}

TfrmEditTemplates::~TfrmEditTemplates() {
    // From here on eventFilter() and previewKey() return at once, so events sent during the
    // teardown do not reach fields that are going away.
    destroying_ = true;
    // The person fields watch the combos' events: they go before the combos do.
    delete persons_;
    persons_ = nullptr;
    // done() normally puts the hook back. This covers a window destroyed while still showing;
    // otherwise UpdateIndexHook would keep a lambda that points to a deleted form.
    if (hookInstalled_) {
        UpdateIndexHook = previousHook_;
        hookInstalled_ = false;
    }
    // Cleared only if it still points to this window, so that another window registered since
    // keeps its entry.
    if (etf::gTemplatesForm == this) etf::gTemplatesForm = nullptr;
}

// The order performance, safety, cost, schedule fields is a contract: applyRatingsFromFields()
// passes indexes in it, and the impacts array in showFields() and lblImpact follow the same order.
std::array<QComboBox*, 4> TfrmEditTemplates::impactCombos() const {
    return {cbxPerfImpact, cbxSafeImpact, cbxCostImpact, cbxSchdImpact};
}

// ---------------------------------------------------------------------------------------------
// Wiring

void TfrmEditTemplates::connectControls() {
    // The buttons only ask the session's cycle to move; the widgets change when the next template
    // is loaded.
    connect(CatPrevBtn, &QToolButton::clicked, this,
            [this] { session_->cycle().CatPrevBtnClick(); });
    connect(CatNextBtn, &QToolButton::clicked, this,
            [this] { session_->cycle().CatNextBtnClick(); });
    connect(RiskPrevBtn, &QToolButton::clicked, this,
            [this] { session_->cycle().RiskPrevBtnClick(); });
    connect(RiskNextBtn, &QToolButton::clicked, this,
            [this] { session_->cycle().RiskNextBtnClick(); });
    connect(btnNextRiskItem, &QPushButton::clicked, this,
            [this] { session_->cycle().btnNextRiskItemClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { closeWithResult(QDialog::Accepted); });
    connect(Helpbtn, &QPushButton::clicked, this, [] { ShowHelp(kTemplateEditorHelpTopic); });
    connect(infoBtn, &QPushButton::clicked, this, [this] { showTemplateInfo(); });
    connect(btnImpInfo, &QPushButton::clicked, this, [this] { showImpactHelp(); });
    for (QComboBox* combo : impactCombos()) {
        // This signal also fires when code sets the index. Without the filling_ test, showFields()
        // would set a combo, which would apply the ratings, which would call showFields() again.
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (filling_) return;
            applyRatingsFromFields();
        });
        combo->installEventFilter(this);
    }
    connect(gbxWeight, &TItemWeightBox::weightEdited, this, [this] {
        if (filling_) return;
        applyRatingsFromFields();
    });
    connect(gbxWeight, &TItemWeightBox::weightLeft, this, [this] {
        const TTemplate* item = session_->item();
        const TCategory* category = session_->category();
        if (item && category)
            gbxWeight->showTotalText(templateWeightLeftText(item->weight, category->totalWeight));
    });
    // OnChange can also come from setUdate() in showFields(), which brackets the call with
    // setLoading(). The edit counts only when the session reports that it took the date, but the
    // matrix is repainted either way.
    connect(dtpBeginActivity, &TASDateTimePickerEx::OnChange, this, [this] {
        if (filling_ || dtpBeginActivity->isLoading()) return;
        if (session_->setBeginActivityDate(dtpBeginActivity->Udate())) {
            edited();
            showFields();
        }
        dpRiskGrid->update();
    });
    connect(persons_, &TPersonCombos::itemChanged, this, [this] {
        if (!filling_) edited();
    });
    connect(userFields, &TUserFieldsPanel::fieldToggled, this, [this](int index, bool checked) {
        TTemplate* item = session_->item();
        if (!item) return;
        const uint16_t bit = udfBit(index);
        // One bit per field: with a mask of 0x0004, a value of 0x0003 becomes 0x0007 when ticked
        // and 0x0003 again when unticked. The casts are needed because the operators widen to int.
        item->udf = checked ? static_cast<uint16_t>(item->udf | bit)
                            : static_cast<uint16_t>(item->udf & ~bit);
        edited();
    });
    connect(userFields, &TUserFieldsPanel::selectionChosen, this, [this](int index, int entry) {
        TTemplate* item = session_->item();
        TElement* element = session_->element();
        if (!item || !element) return;
        // The panel reports the position in its list, but the record holds a code, so the entry is
        // translated by way of the element first.
        AssignIfChangedInt(item->udv[static_cast<size_t>(index)],
                           userSelectionCode(*element, index, entry));
        edited();
        showFields();
    });
    // The activated signal comes only from a choice by the user, not from setCurrentIndex(), so
    // showFields() cannot set it off.
    connect(cbxClassified, &QComboBox::activated, this, [this](int entry) {
        TTemplate* item = session_->item();
        TElement* element = session_->element();
        if (filling_ || !item || !element) return;
        item->classified = classificationCode(*element, entry);
        edited();
        showFields();
    });
    cbxClassified->installEventFilter(this);
    connect(notesMemo, &TCustomSpellCheckEdit::OnChange, this, [this] {
        TTemplate* item = session_->item();
        if (filling_ || !item) return;
        // The comparison is made on the stored form of the text, so it has to be converted before
        // it can be held against item->notes. Only a real difference counts as an edit.
        std::string text = etf::storedText(notesMemo->toPlainText());
        if (AssignIfChangedStr(item->notes, text)) edited();
    });
    notesMemo->installEventFilter(this);
    connect(btnAdminMsg, &QPushButton::clicked, this, [this] {
        TTemplate* item = session_->item();
        if (!item) return;
        // The dialog writes straight into the template's message; a false result leaves the
        // template unmarked.
        if (editAdminMessage(item->admin, session_->isAdmin())) edited();
    });
    // The list is rebuilt when the answer window closes: the row is opened once the list's
    // own handling of the double click is over.
    connect(vlbQuesList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The row number is captured instead of the item pointer, because fillQuestionList()
        // clears the list and deletes its items. With the form as context, the delayed call is
        // dropped if the form is destroyed first.
        const int row = vlbQuesList->row(item);
        QTimer::singleShot(0, this, [this, row] { openQuestionRow(row); });
    });
    vlbQuesList->installEventFilter(this);
    pnlButtons->installEventFilter(this);
    dpRiskGrid->installEventFilter(this);
}

// Every change except the ratings and the weight ends here. Calls made while code fills the fields
// or the cycle loads a template are ignored, so showing a template does not mark it as changed.
// The banners are worked out again because the notes may have changed.
void TfrmEditTemplates::edited() {
    if (filling_ || session_->cycle().loading()) return;
    session_->edited();
    LastUpdateLbl->setText(etf::Q(JulianToText(TodayJulian())));
    scanClassification();
}

// Reads the four impact combos and the weight together and hands them to the session in one call.
// It does not test filling_ itself, so signal handlers must do that first. LoadCurrentItem() calls
// it too, which is why the widgets must already show the right template.
void TfrmEditTemplates::applyRatingsFromFields() {
    std::array<int32_t, 4> indexes{};
    const auto combos = impactCombos();
    for (size_t i = 0; i < 4; ++i) indexes[i] = combos[i]->currentIndex();
    const int32_t weight = static_cast<int32_t>(gbxWeight->edtWeight->LongValue());
    const bool changed = session_->applyRatings(indexes, weight);
    // The session has the change already from applyRatings(), so only the visible follow-up of
    // edited() is repeated here. While a template loads, the date shown stays that of the record.
    if (changed && !session_->cycle().loading()) {
        LastUpdateLbl->setText(etf::Q(JulianToText(TodayJulian())));
        scanClassification();
    }
    // Runs even when nothing changed, so that a field holding something the session did not take
    // goes back to the record's value.
    showFields();
    dpRiskGrid->update();
}

// ---------------------------------------------------------------------------------------------
// Opening

void TfrmEditTemplates::prepareForElement(TElement& element) {
    // Clearing and refilling widgets can fire their change signals, and filling_ keeps these from
    // counting as edits. It is set to false at the end rather than restored, so do not call this
    // from inside another filling pass.
    filling_ = true;
    cbxClassified->clear();
    for (const std::string& entry : classificationEntries(element))
        cbxClassified->addItem(etf::Q(entry));
    LoadElementMarkings(element, false);
    SetUdfNames(element.udfNames);
    // The weight box gets its own caption only when the second term differs from the first; with
    // equal terms it gets an empty one.
    gbxWeight->setCaption(process_risk2 == process_risk ? std::string() : process_risk2);
    userFields->setElement(element);
    filling_ = false;
}

// Returns whether the session holds changes. With no window showing it blocks until the user
// closes it; with the window open it loads the template in place and returns straight away. An
// element without templates, or a session that does not start, gives false.
bool TfrmEditTemplates::EditTemplate(TElement& element, int32_t categoryIndex, int32_t templateNo) {
    if (element.riskTypes[0].itemCount == 0) return false;
    if (isVisible()) {
        // Already open: the current template is kept, then the asked one loads in place.
        raise();
        activateWindow();
        // The person fields are checked before the save. If either step fails, the current
        // template stays in the window and the asked one is not loaded.
        if (!ValidateItemFields()) return false;
        if (!session_->cycle().SaveCurrentItem()) return false;
        prepareForElement(element);
        // No second exec() here: the call that opened the window is still running its event loop.
        session_->start(element, categoryIndex, templateNo);
        return session_->cycle().changed();
    }
    RegisterChildWindow(this);
    prepareForElement(element);
    // Started before the window shows, so a failure needs no more than taking back the
    // registration, and showEvent() finds an element to read.
    if (!session_->start(element, categoryIndex, templateNo)) {
        UnregisterChildWindow(this);
        return false;
    }
    // done() releases this lock, so every way out of the window must pass through it.
    if (host_.lockMainWindow) host_.lockMainWindow(true);
    // closeWithResult() leaves this set, and without the reset a second opening of the same form
    // could not be closed.
    closing_ = false;
    etf::TemplatesKeyPreview preview(*this);
    // A filter on the application sees events before the widgets do. It is in place only while
    // exec() runs, and the filter object lives on this stack frame.
    qApp->installEventFilter(&preview);
    exec();
    qApp->removeEventFilter(&preview);
    UnregisterChildWindow(this);
    return session_->cycle().changed();
}

// Called through UpdateIndexHook. A questionIndex of 0 leaves the list as it is; any other is
// looked up in questions_: with 12, 13, 14 listed, 13 selects row 1. One that is not listed clears
// the selection. The earlier hook is then called with the same values, so its owner misses
// nothing.
void TfrmEditTemplates::updateTemplateIndex(int32_t group, int32_t itemIndex,
                                            int32_t questionIndex) {
    if (questionIndex != 0) {
        int found = -1;
        for (size_t r = 0; r < questions_.size(); ++r)
            if (questions_[r] == questionIndex) found = static_cast<int>(r);
        vlbQuesList->setCurrentRow(found);
        if (found < 0) vlbQuesList->clearSelection();
    }
    if (previousHook_) previousHook_(group, itemIndex, questionIndex);
}

void TfrmEditTemplates::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once in one opening. Without this test the second show would
    // store the form's own hook as the previous one, and each call would then recurse without end.
    if (!hookInstalled_) {
        previousHook_ = UpdateIndexHook;
        UpdateIndexHook = [this](int32_t group, int32_t itemIndex, int32_t questionIndex) {
            updateTemplateIndex(group, itemIndex, questionIndex);
        };
        hookInstalled_ = true;
    }
    if (firstShow_) {
        firstShow_ = false;
        lblLoO->setText(etf::Q(LofOccurrence));
    }
    std::string area;
    // Names the impact area that paintMatrix() picks with the same activeImpactFactor.
    ImpactAreaName(activeImpactFactor, area);
    lblRiskDisplay->setText(QStringLiteral("( ") + etf::Q(area) + QStringLiteral(" )"));
    gbxWeight->setVisible(useAdvancedWeighting);
    fitTitle();
    const TElement* element = session_->element();
    const bool classified = element && (element->flags & kElementFlagClassified) != 0;
    cbxClassified->setVisible(classified);
    lblClassified->setVisible(classified);
    // A disabled combo cannot take the focus, so the question list gets it when the ratings may
    // not be edited.
    if (cbxPerfImpact->isEnabled())
        cbxPerfImpact->setFocus();
    else
        vlbQuesList->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Loading and showing

void TfrmEditTemplates::LoadCurrentItem() {
    TElement* element = session_->element();
    if (!element) return;
    // An element from the server is brought up to date first. An error is shown to the user, but
    // loading goes on with the data at hand.
    if (IsServerElement(*element) && gClientFunctions) {
        std::string message;
        gClientFunctions->GetUpdates(element, message);
        if (!gClientFunctions->lastError.empty()) gClientFunctions->ShowLastError();
    }
    // Item and category are fetched only after the update, which worked on the same element, so no
    // pointer from before it is used.
    TTemplate* item = session_->item();
    TCategory* category = session_->category();
    if (!item || !category) return;
    SetEditLock(etf::kItemLockSlot, *element, item->objectId);
    // A question index of 0 reports the new template without touching the row selected in this
    // window's list.
    if (UpdateIndexHook) UpdateIndexHook(0, session_->cycle().currentItemIndex(), 0);
    // The copy is taken before any field is filled or rating applied, so it holds the record as it
    // was loaded.
    session_->cycle().takeItemCopy();
    session_->itemLoaded();
    setWindowTitle(
        etf::Q(itemEditorCaption(process_risk, element->name, CategoryCaption(0, *category))));

    // Filling the memo and the person fields fires their change signals; without the flag, opening
    // a template would count as editing it.
    filling_ = true;
    notesMemo->setTextValue(platform::messageFromCp1252(item->notes));
    persons_->setItem(element, item);
    userFields->showItem(*element, *item);
    // A minimum of 0 or less means the template sets no limit, and the picker's own one comes
    // back. Otherwise the limit of the template before would stay.
    const int32_t minimum = session_->beginActivityMinimum();
    dtpBeginActivity->setDayRange(minimum > 0 ? minimum : pickerMinimum_,
                                  dtpBeginActivity->MaxDay());
    filling_ = false;
    // filling_ is cleared before this because fillQuestionList() sets and clears it itself. The
    // row is kept only on a reload after answering.
    fillQuestionList(afterAnswer_);
    // Must come before applyRatingsFromFields(), which reads the combos and the weight. The other
    // way round, the ratings of the template shown before would be written into this one.
    showFields();
    applyRatingsFromFields();
    applyRights();
    showFields();
    scanClassification();
    // With the whole text selected, typing replaces the new template's entry instead of adding to
    // it.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == this) {
        if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->isEditable())
            combo->lineEdit()->selectAll();
    }
    // The last step, so that Close and F10 are open again only when the template is fully shown.
    SetCloseEnabled(true);
}

// Row r of the widget stands for questions_[r]. openQuestionRow() and updateTemplateIndex() rely
// on this, so the list and the vector may only change together, here.
void TfrmEditTemplates::fillQuestionList(bool keepPosition) {
    const int keptRow = vlbQuesList->currentRow();
    questions_ = session_->questionList();
    filling_ = true;
    vlbQuesList->clear();
    for (const int32_t index : questions_) {
        auto* row = new QListWidgetItem(vlbQuesList);
        row->setData(etf::kQuestionRole, index);
    }
    // The kept row was read before clear(), which resets it. It is used only if the new list is
    // long enough; otherwise no row is current.
    if (keepPosition && keptRow >= 0 && keptRow < vlbQuesList->count())
        vlbQuesList->setCurrentRow(keptRow);
    else
        vlbQuesList->setCurrentRow(-1);
    filling_ = false;
    const bool empty = questions_.empty();
    vlbQuesList->setVisible(!empty);
    lblNoQuestions->setVisible(empty);
    if (!empty) {
        // The list grows with its rows up to 9 and scrolls beyond that: 12 questions at 18 pixels
        // give 9 * 18 + 10 = 172. The least row height of 16 covers a size hint that is too small
        // or missing.
        const int rows = std::min<int>(static_cast<int>(questions_.size()), 9);
        const int rowHeight = std::max(vlbQuesList->sizeHintForRow(0), 16);
        vlbQuesList->setFixedHeight(rows * rowHeight + 10);
    }
}

void TfrmEditTemplates::ShowItemFields() {
    showFields();
}

// Writes the record into the widgets and repaints the matrix and the list. The former value of
// filling_ is put back at the end, so a call from inside another filling pass does not end that
// pass early. Without an item, category or element nothing is touched.
void TfrmEditTemplates::showFields() {
    TTemplate* item = session_->item();
    TCategory* category = session_->category();
    TElement* element = session_->element();
    if (!item || !category || !element) return;
    const bool wasFilling = filling_;
    filling_ = true;

    // Each button is switched together with the label of its key, so a hint never looks available
    // when its button is not.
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
    catNameLbl->setText(etf::Q(nav.categoryCounter));
    numTemplateLbl->setText(etf::Q(nav.itemCounter));
    lblCategory->setText(etf::Q(ampersandsDoubled(CategoryCaption(0, *category))));

    fitTitle();

    RankLbl->setText(etf::Q(templateRankText(*item)));
    std::string levelName;
    LevelName(item->level, levelName);
    RiskLbl->setText(etf::Q(levelName));
    QPalette levelPalette = RiskLbl->palette();
    levelPalette.setColor(QPalette::Window, platform::colorFromStored(static_cast<uint32_t>(
                                                LevelColor(item->level, true, 0xFFFFFF))));
    levelPalette.setColor(QPalette::WindowText, platform::colorFromStored(static_cast<uint32_t>(
                                                    LevelTextColor(item->level, true, 0))));
    RiskLbl->setPalette(levelPalette);

    // One call gives both the label's text and, through pickerDay, the day for the picker, so it
    // has to come before setUdate().
    int32_t pickerDay = 0;
    lblBeginActivityDate->setText(etf::Q(session_->beginActivityText(pickerDay)));
    // The OnChange handler tests isLoading(), so the date set here does not return to the session
    // as an edit.
    dtpBeginActivity->setLoading(true);
    dtpBeginActivity->setUdate(pickerDay);
    dtpBeginActivity->setLoading(false);

    const bool hasInfo = !platform::trimmed(item->tempInfo).empty();
    infoBtn->setEnabled(hasInfo);
    lblInfo->setEnabled(hasInfo);

    gbxWeight->showWeight(item->weight, category->totalWeight);
    // The record's own date moves here; edited() changes only the label. As long as the cycle
    // reports changes, each pass stamps today, so the label below shows the record's value.
    if (session_->cycle().changed()) item->lastUpdate = TodayJulian();
    LastUpdateLbl->setText(etf::Q(JulianToText(item->lastUpdate)));

    // Listed in the order of impactCombos(), because the loop pairs them by index.
    const uint8_t impacts[4] = {item->perfImpact, item->safeImpact, item->costImpact,
                                item->schdImpact};
    const auto combos = impactCombos();
    for (size_t i = 0; i < 4; ++i) {
        const int index = impactComboIndex(impacts[i]);
        if (combos[i]->currentIndex() != index) combos[i]->setCurrentIndex(index);
    }
    userFields->showItem(*element, *item);
    const int classIndex = FindSecMarkIndex(*element, item->classified);
    if (classIndex < cbxClassified->count()) cbxClassified->setCurrentIndex(classIndex);
    dpRiskGrid->update();
    vlbQuesList->viewport()->update();
    filling_ = wasFilling;
}

// Run again whenever the text or the width may differ: from showFields(), when the window shows
// and at each resize.
void TfrmEditTemplates::fitTitle() {
    const TTemplate* item = session_->item();
    if (!item) return;
    // Shortened with "..." when it does not fit, the whole title then in the hint. The title
    // has the title panel's width less the navigators, the counter and the info button.
    const std::string title = ampersandsDoubled(FormatItemTitle(*item, false));
    std::string shown = title;
    const QFontMetrics metrics(templateLbl->font());
    // A panel of 1000 pixels leaves 700 for the title; one of 400 would leave 100 and gets the
    // least width of 150.
    const int32_t room = std::max(pnlTitle->width() - 300, 150);
    // Shortens "shown" in place and tells whether it did. The width is measured on the converted
    // text, as that is what the label draws.
    const bool cut = EllipsizeText(
        [&metrics](std::string_view text) {
            return static_cast<int32_t>(metrics.horizontalAdvance(etf::Q(std::string(text))));
        },
        shown, room);
    templateLbl->setText(etf::Q(shown));
    templateLbl->setToolTip(cut ? etf::Q(title) : QString());
}

void TfrmEditTemplates::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitTitle();
}

void TfrmEditTemplates::ApplyEditRights() {
    applyRights();
}

// Rights can differ from template to template, so this runs at each load. It sets only
// availability, colours and visibility and does not change the record.
void TfrmEditTemplates::applyRights() {
    const TTemplate* item = session_->item();
    if (!item) return;
    const ItemEditorRights r = session_->rights();
    pnlTemplateNiF->setVisible(r.notInFilterShown);
    setEditorPanelColor(Panel3, r.panelColor);
    for (size_t i = 0; i < 4; ++i) {
        QComboBox* combo = impactCombos()[i];
        combo->setEnabled(r.ratings.enabled);
        setEditorFieldColor(combo, r.ratings.color);
        lblImpactF4[i]->setEnabled(r.ratings.enabled);
    }
    notesMemo->setReadOnly(!r.notes.enabled);
    setEditorFieldColor(notesMemo, r.notes.color, EnabledTextColor(r.notes.enabled));
    // The list stays enabled even when the ratings are locked, because the questions are opened
    // from it; only its colour shows the lock.
    vlbQuesList->setEnabled(true);
    setEditorFieldColor(vlbQuesList, r.ratings.color);
    gbxWeight->setRights(r.weight.enabled, r.weight.color);
    QComboBox* managers[3] = {initialCBX, MonitorCBX, ApproveCBX};
    for (size_t i = 0; i < 3; ++i) {
        managers[i]->setEnabled(r.managers.enabled);
        setEditorFieldColor(managers[i], r.managers.color);
        lblPersonF4F5[i]->setEnabled(r.managers.enabled);
    }
    userFields->setRights(r.userFields.enabled, r.managers.color);
    cbxClassified->setEnabled(r.classification.enabled);
    lblClassified->setEnabled(r.classification.enabled);
    setEditorFieldColor(cbxClassified, r.classification.color);
    // Wider than its name: an unrestricted session counts as well. For the others, a person button
    // works only when the template has a person stored for that role, that is, a value other than
    // 0.
    const bool admin = session_->isAdmin() || !session_->restricted();
    showiniBTN->setEnabled(admin || item->initialize != 0);
    ShowMonBtn->setEnabled(admin || item->monitor != 0);
    ShowAppBtn->setEnabled(admin || item->approve != 0);
    pnlBeginActivityDate->setVisible(r.beginActivityVisible);
    setEditorFieldColor(dtpBeginActivity, kEditFieldColor);
    btnAdminMsg->setVisible(r.adminMessageVisible);
}

// Ranks the text of the notes and shows the matching banners at top and bottom. The rank stays in
// bannerRank_ for ReportClassificationLevel(), and without an item it is 0.
void TfrmEditTemplates::scanClassification() {
    const TElement* element = session_->element();
    if (!element) return;
    const TTemplate* item = session_->item();
    bannerRank_ = item ? session_->classificationRank(item->notes) : 0;
    // The installation's setting may have been read after the window was made.
    pnlClassifiedTop->setVisible(classifiedProcessing);
    pnlClassifiedBottom->setVisible(classifiedProcessing);
    ShowClassificationBanners(*this, *pnlClassifiedTop, *pnlClassifiedBottom,
                              TemplateEditorSession::bannerText(bannerRank_));
}

void TfrmEditTemplates::paintMatrix(QPainter& painter) {
    const TElement* element = session_->element();
    const TTemplate* item = session_->item();
    // The event filter takes over the widget's whole painting, so the old picture must be cleared
    // here, also when there is no template to draw.
    painter.fillRect(dpRiskGrid->rect(), Panel4->palette().color(QPalette::Window));
    if (!element || !item) return;
    // The four impacts are packed into one value and the active area's one is taken out, the same
    // area that showEvent() names beside the matrix.
    const int32_t impact = SelectImpact(
        packImpacts(item->perfImpact, item->safeImpact, item->costImpact, item->schdImpact),
        activeImpactFactor);
    DrawRiskMatrix(painter, *element, 0, 20, 219, 41, session_->compliancePercent(), impact,
                   item->level);
}

// ---------------------------------------------------------------------------------------------
// The host's other duties

bool TfrmEditTemplates::ValidateItemFields() {
    // validateAll() answers true when a field stands in the way, so the result is turned round:
    // true here means that saving may go on.
    return !persons_->validateAll();
}

void TfrmEditTemplates::ApplyRatings() {
    applyRatingsFromFields();
}

void TfrmEditTemplates::FocusFirstRatingField() {
    if (cbxPerfImpact->isEnabled()) cbxPerfImpact->setFocus();
}

// isVisible() is also false while the window itself is not showing, not only when the combo is
// hidden.
bool TfrmEditTemplates::ClassificationComboVisible() const {
    return cbxClassified->isVisible();
}

// Reports the rank of the last scanClassification() and does not scan again. The host's callback
// is optional.
void TfrmEditTemplates::ReportClassificationLevel() {
    if (host_.updateClassifiedStatus && session_->element())
        host_.updateClassifiedStatus(*session_->element(), bannerRank_);
}

bool TfrmEditTemplates::ShowFilterDialog() {
    // A host without a filter dialog gives the same answer as a dialog that returned false.
    return host_.showFilterDialog ? host_.showFilterDialog() : false;
}

void TfrmEditTemplates::RefreshDisplay(bool recompute) {
    if (host_.refreshDisplay) host_.refreshDisplay(recompute);
}

void TfrmEditTemplates::ShowInformation(std::string_view text) {
    platform::ui().messageBox(platform::MessageKind::Information, std::string(text), "",
                              platform::buttons::OK);
}

void TfrmEditTemplates::ShowSaveError(std::string_view text) {
    platform::ui().messageBox(platform::MessageKind::Error, std::string(text), "",
                              platform::buttons::OK);
}

// More than looks: closeWithResult() refuses an accepted close while the button is disabled, so
// this also stops the close by key.
void TfrmEditTemplates::SetCloseEnabled(bool enabled) {
    btnClose->setEnabled(enabled);
    lblF10->setEnabled(enabled);
}

void TfrmEditTemplates::ProcessPendingEvents() {
    // Waiting clicks and keys run inside this call, so handlers of this form can be entered in the
    // middle of the caller's work. That is why openQuestionRow() asks whether a save is running.
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------------------------
// Questions, help and information

void TfrmEditTemplates::openQuestionRow(int row) {
    // A row out of range, such as -1 when none is current, leaves the list's own row in place.
    if (row >= 0 && row < vlbQuesList->count()) vlbQuesList->setCurrentRow(row);
    TElement* element = session_->element();
    if (!element || session_->cycle().saving()) return;
    // The template is checked and saved before the answer window opens, because that window works
    // on the same element. If either step fails, it does not open.
    if (!ValidateItemFields()) return;
    if (!session_->cycle().SaveCurrentItem()) return;
    // Row and item are read only after the save, and the row is checked against questions_, so
    // nothing from before the save is relied on.
    const int selected = vlbQuesList->currentRow();
    const TTemplate* item = session_->item();
    if (selected < 0 || !item || static_cast<size_t>(selected) >= questions_.size()) return;
    // From the element's numbering to the place within the template, counted from 1: with
    // firstQuestion 21, index 23 is question 3.
    const int32_t questionNo = questions_[static_cast<size_t>(selected)] - item->firstQuestion + 1;
    if (host_.answerQuestions)
        host_.answerQuestions(*element, session_->cycle().currentCategoryIndex(), item->idnum,
                              questionNo, true);
    // Lets the reload keep the current row in LoadCurrentItem(); it is cleared right after, so
    // moving to another template starts without a row.
    afterAnswer_ = true;
    session_->cycle().reloadCurrentItem();
    afterAnswer_ = false;
    if (UpdateIndexHook) UpdateIndexHook(0, session_->cycle().currentItemIndex(), 0);
    showFields();
}

void TfrmEditTemplates::showTemplateInfo() {
    const TTemplate* item = session_->item();
    // F3 gets here without the button, so the button's state is tested again.
    if (!item || !infoBtn->isEnabled()) return;
    kb::ShowTemplateInfo(this, item->tempInfo);
}

void TfrmEditTemplates::showImpactHelp() {
    // The viewer closed without printing or saving is a page shown, not a failure.
    if (showHtmlHelpFile(impactHelp) != HtmlHelpResult::Shown)
        platform::ui().messageBox(platform::MessageKind::Error, kHtmlHelpFailedMessage, "",
                                  platform::buttons::OK);
}

// If even one hint is showing, all are hidden; only when none is showing do all appear, so a mixed
// state ends up hidden. isHidden() looks at the label's own state, whatever the windows around it
// do.
void TfrmEditTemplates::toggleKeyHints() {
    const QList<QLabel*> labels = findChildren<QLabel*>();
    bool anyShown = false;
    for (QLabel* label : labels)
        if (label->property("tag").toInt() >= etf::kHintTag && !label->isHidden()) anyShown = true;
    for (QLabel* label : labels)
        if (label->property("tag").toInt() >= etf::kHintTag) label->setVisible(!anyShown);
}

// ---------------------------------------------------------------------------------------------
// Closing

bool TfrmEditTemplates::closeAllowed(bool byXButton) {
    return session_->cycle().FormCloseQuery(byXButton);
}

// The one way out for the buttons, the keys and the X button. Only QDialog::Rejected is reported
// to the cycle as a close by the X button. closing_ is set only once the cycle has agreed, so a
// refused close can be tried again while a second request during closing is dropped.
void TfrmEditTemplates::closeWithResult(int result) {
    if (closing_ || !isVisible()) return;
    if (result == QDialog::Accepted && !btnClose->isEnabled()) return;
    if (!closeAllowed(result == QDialog::Rejected)) return;
    closing_ = true;
    done(result);
}

void TfrmEditTemplates::closeEvent(QCloseEvent* event) {
    // The event is always refused, because done() hides the window itself if the close is allowed.
    // Accepting it would close the window without asking.
    event->ignore();
    closeWithResult(QDialog::Rejected);
}

// QDialog calls this for Escape by itself; sent through closeWithResult(), that path asks the
// cycle as well.
void TfrmEditTemplates::reject() {
    closeWithResult(QDialog::Rejected);
}

void TfrmEditTemplates::done(int result) {
    // The placement is taken while the window still shows, before QDialog::done() hides it.
    if (saver_) saver_->CapturePlacement();
    // The earlier hook goes back before the display is refreshed, so that updates from then on no
    // longer reach this window. The next showEvent() installs it again.
    if (hookInstalled_) {
        UpdateIndexHook = previousHook_;
        previousHook_ = nullptr;
        hookInstalled_ = false;
    }
    QDialog::done(result);
    RefreshDisplay(true);
    // The counterpart of the lock in EditTemplate(), released only after the refresh.
    if (host_.lockMainWindow) host_.lockMainWindow(false);
}

void TfrmEditTemplates::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Minimizing all windows can change this window's state again; minimizing_ stops that from
    // starting the whole thing over.
    if (event->type() != QEvent::WindowStateChange || minimizing_) return;
    if (windowState() & Qt::WindowMinimized) {
        minimizing_ = true;
        MinimizeAllWindows();
        minimizing_ = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

bool TfrmEditTemplates::handleKey(QKeyEvent* event, QWidget* receiver) {
    // Returns true when the key is used up. It first handles the keys special to this window, then
    // lets itemEditorKeyAction() turn key, modifiers and list state into an action.
    const Qt::KeyboardModifiers mods = event->modifiers();
    KeyModifiers m;
    m.shift = (mods & Qt::ShiftModifier) != 0;
    m.ctrl = (mods & Qt::ControlModifier) != 0;
    m.alt = (mods & Qt::AltModifier) != 0;
    auto* combo = qobject_cast<QComboBox*>(receiver);
    // While a combo's list is open, keys such as Escape belong to it, so its state goes into the
    // choice of action.
    const bool dropped = combo && combo->view()->isVisible();
    EditorKey key = EditorKey::Other;
    switch (event->key()) {
    case Qt::Key_PageUp:
        key = EditorKey::PageUp;
        break;
    case Qt::Key_PageDown:
        key = EditorKey::PageDown;
        break;
    case Qt::Key_F1:
        key = EditorKey::F1;
        break;
    case Qt::Key_F9:
        key = EditorKey::F9;
        break;
    case Qt::Key_F10:
        key = EditorKey::F10;
        break;
    case Qt::Key_Escape:
        key = EditorKey::Escape;
        break;
    case Qt::Key_A:
        key = EditorKey::A;
        break;
    case Qt::Key_F:
        key = EditorKey::F;
        break;
    case Qt::Key_G:
        key = EditorKey::G;
        break;
    default:
        break;
    }
    // Keys of this window that the shared table does not know.
    if (key == EditorKey::Other && !m.ctrl && !m.alt) {
        if (event->key() == Qt::Key_F3) {
            showTemplateInfo();
            return true;
        }
        if (event->key() == Qt::Key_F4 && combo && combo->isEnabled()) {
            combo->showPopup();
            return true;
        }
        const auto impacts = impactCombos();
        if ((event->key() == Qt::Key_U) && combo &&
            std::find(impacts.begin(), impacts.end(), combo) != impacts.end()) {
            // Goes through the normal index signal, so the rating is applied just as if the user
            // had picked the first entry.
            combo->setCurrentIndex(0);
            return true;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (receiver == vlbQuesList) {
                openQuestionRow(vlbQuesList->currentRow());
                return true;
            }
            // Enter moves on from a rating, a manager or the weight, as from every field of
            // the program's windows (the selections and the classification keep it to themselves).
            QWidget* field = qobject_cast<QLineEdit*>(receiver) && receiver->parentWidget() &&
                                     qobject_cast<QComboBox*>(receiver->parentWidget())
                                 ? receiver->parentWidget()
                                 : receiver;
            const QWidget* movesOn[] = {cbxPerfImpact, cbxSafeImpact,       cbxCostImpact,
                                        cbxSchdImpact, initialCBX,          MonitorCBX,
                                        ApproveCBX,    gbxWeight->edtWeight};
            auto* fieldCombo = qobject_cast<QComboBox*>(field);
            if (std::find(std::begin(movesOn), std::end(movesOn), field) != std::end(movesOn) &&
                !(fieldCombo && fieldCombo->view()->isVisible())) {
                // The next control of the tab order that takes the focus (a combo's own parts
                // are the combo's).
                QWidget* next = field->nextInFocusChain();
                // The focus chain is a ring, so the search ends at the latest when it is back at
                // the starting field; the focus then stays where it is.
                while (next && next != field &&
                       (next->window() != this || !next->isVisible() || !next->isEnabled() ||
                        !(next->focusPolicy() & Qt::TabFocus) ||
                        qobject_cast<QComboBox*>(next->parentWidget())))
                    next = next->nextInFocusChain();
                if (next && next != field) next->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        // A plain key that nothing above used goes to the focused widget as ordinary typing.
        return false;
    }
    if (key == EditorKey::Escape && dropped) return false; // closes only the list
    const EditorKeyAction action = itemEditorKeyAction(key, m, dropped, false);
    switch (action) {
    case EditorKeyAction::PassOn:
        return false;
    case EditorKeyAction::Swallow:
        return true;
    case EditorKeyAction::Close:
        closeWithResult(QDialog::Accepted);
        return true;
    case EditorKeyAction::Escape: {
        // The tag is kept on the combo itself between key presses, starting at 0 when the property
        // is not set. The cycle may change it and it is written back; without a combo the cycle
        // gets null.
        int32_t tag = combo ? combo->property("escTag").toInt() : 0;
        const bool close = session_->cycle().escapePressed(combo ? &tag : nullptr);
        if (combo) combo->setProperty("escTag", tag);
        if (close) closeWithResult(etf::kEscapeResult);
        return true;
    }
    // Only an editable combo is handled here. For others the key is passed on, so that a text
    // field can select its own text.
    case EditorKeyAction::SelectAll:
        if (combo && combo->isEditable()) {
            combo->lineEdit()->selectAll();
            return true;
        }
        return false;
    case EditorKeyAction::KeyboardHelp:
        ShowKeyboardHelp(kTemplateEditorKeyboardHelp, this);
        return true;
    case EditorKeyAction::Help:
        ShowHelp(kTemplateEditorHelpTopic);
        return true;
    default:
        // What remains, such as moving between templates, is carried out by the cycle, and the key
        // counts as used.
        session_->cycle().runKeyAction(action);
        return true;
    }
}

bool TfrmEditTemplates::previewKey(QObject* watched, QEvent* event) {
    // The filter hears of every object in the application, so the tests here narrow it to key
    // events of this window while it is showing.
    if (destroying_ || !isVisible()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    // An open popup, such as a combo's list, handles its own keys.
    if (QApplication::activePopupWidget()) return false;
    const QWidget* focus = QApplication::focusWidget();
    const bool focusHere = focus && focus->window() == this;
    // Qt offers an ignored key to one parent after another, and the filter sees each step. Only
    // the focused widget and the window itself are served, or any widget of the window when the
    // focus is elsewhere.
    if (!(widget == focus || widget == this || !focusHere)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // Accepting the override for F1 to F12 makes Qt deliver the key as a normal key press
        // instead of starting a shortcut; that press then reaches handleKey().
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12) {
            event->accept();
            return true;
        }
        return false;
    }
    return handleKey(key, widget);
}

void TfrmEditTemplates::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event, this)) QDialog::keyPressEvent(event);
}

bool TfrmEditTemplates::eventFilter(QObject* watched, QEvent* event) {
    if (destroying_) return false;
    const QEvent::Type type = event->type();
    if (watched == dpRiskGrid && type == QEvent::Paint) {
        // Qt lets a painter work on a widget only during that widget's paint event, so the drawing
        // happens right here. Returning true keeps the widget from painting itself over it.
        QPainter painter(dpRiskGrid);
        paintMatrix(painter);
        return true;
    }
    if (watched == pnlButtons && type == QEvent::MouseButtonDblClick) {
        toggleKeyHints();
        return true;
    }
    if (watched == vlbQuesList) {
        // Leaving the list keeps its row and shows no selection; coming back selects it again.
        if (type == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Opening a popup or switching to another window is not leaving the list, so the
            // selection stays in those cases.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                rememberedRow_ = vlbQuesList->currentRow();
                vlbQuesList->clearSelection();
            }
        } else if (type == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A mouse click chooses its own row, so the remembered one is used only for other ways
            // in. It is forgotten either way, and a row beyond a list that has become shorter is
            // ignored.
            if (reason != Qt::MouseFocusReason && rememberedRow_ >= 0 &&
                rememberedRow_ < vlbQuesList->count())
                vlbQuesList->setCurrentRow(rememberedRow_);
            rememberedRow_ = -1;
        }
    }
    if (watched == cbxClassified && type == QEvent::FocusOut && !filling_)
        ReportClassificationLevel();
    if (watched == notesMemo && type == QEvent::FocusOut) notesMemo->viewport()->update();
    // Enter in a closed classification combo goes nowhere.
    if (watched == cbxClassified && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !cbxClassified->view()->isVisible())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Decides the "mine" state in paint(): the person who performs the question is compared with the
// current user.
bool etf::QuestionRowDelegate::currentUserIsOfQuestion(const TElement& element,
                                                       const TQuestion& question) {
    return CurrentUserIs(element, question.perform);
}

} // namespace korva
