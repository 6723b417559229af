/*
 * Provides the modal dialogs that edit one record of the knowledge base, plus the base number
 * dialog and the read-only "Why is this important" window. KBItemDialog holds the shared frame and
 * the flow: loadNode fills the fields, an edit goes through markChanged to validateData, and
 * stepping, adding or OK calls save, which calls the record kind's store. The derived classes
 * supply load, valid, store and addCode. editNodeDialog picks the class, runs it and returns a
 * result code that tells the structure editor whether to stop or create another record. The
 * duplicate-name flags are shared by all dialogs until the layer reset clears them.
 */
#include "setup/qt/KBItemDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "controls/OptWarning.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/NumEdit.h"
#include "controls/qt/SpellEdit.h"
#include "model/DeepCopy.h"
#include "model/ItemCaptions.h"
#include "model/MilestoneDates.h"
#include "model/ObjectIds.h"
#include "model/References.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/LayerReset.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/KBItemRules.h"
#include "sync/Compare.h"

namespace korva::kb {

namespace {

// Limit of the name fields in characters. The hint in NameBox spells the number out, and valid()
// shows that hint at exactly this length, so the three belong together.
constexpr int32_t kNameLength = 48;
// One flag per kind of record for the question about a name already in use; product risks and
// problems share the last. duplicateAllowed passes them on by reference, so a choice made in one
// dialog holds for the next one.
bool gDuplicateCategoryOk = false;
bool gDuplicateTemplateOk = false;
bool gDuplicateRiskOk = false;

QString Q(const std::string& text) {
    return platform::fromCp1252(text);
}
std::string S(const QString& text) {
    return platform::toCp1252(text);
}

void Warn(const std::string& text) {
    platform::ui().messageBox(platform::MessageKind::Warning, text, "", platform::buttons::OK);
}
void Fail(const std::string& text) {
    platform::ui().messageBox(platform::MessageKind::Error, text, "", platform::buttons::OK);
}

// Gives 0 when there is no first milestone as well as when it has no date, so callers need one
// test only. Count and list are both checked because they are stored separately.
int32_t firstMilestoneDate(const TElement& element) {
    return element.milestoneCount > 0 && !element.milestones.empty() ? element.milestones[0].date
                                                                     : 0;
}

// The count is held between 0 and the number of stored entries: a count of 5 with 3 entries checks
// 3, and a negative one checks none. An element without milestones gives false, so no activity
// date is tied to milestones that do not exist.
bool allMilestonesDated(const TElement& element) {
    const auto count = std::min<size_t>(static_cast<size_t>(std::max(element.milestoneCount, 0)),
                                        element.milestones.size());
    for (size_t m = 0; m < count; ++m)
        if (element.milestones[m].date == 0) return false;
    return count > 0;
}

// Starts at the parent, so a node is not taken as its own category, and climbs until one is found:
// from a question over its template to the category. Empty when there is none.
std::string categoryCaptionOf(const KBNode* node) {
    const KBNode* category = node ? node->parent : nullptr;
    while (category && !category->isCategory()) category = category->parent;
    if (!category) return {};
    return GetNodeOutlineNumber(category) + " " +
           platform::trimmed(category->category()->name, platform::kBlanksTabsAndLineEnds);
}

// An existing record (not one created in this run of the editor) logs its changes.
bool isStoredRecord(const KBNode& node) {
    return node.owned == nullptr;
}

} // namespace

// Turns the duplicate-name questions on again. It is registered with the layer reset on the last
// lines, which is why it stands outside the unnamed namespace.
void resetItemDialogState() {
    gDuplicateCategoryOk = gDuplicateTemplateOk = gDuplicateRiskOk = false;
}

// ---------------------------------------------------------------------------------------------
// The common frame

KBItemDialog::KBItemDialog(QWidget* parent, KBTree& tree, KBNode* node, const char* noun)
    : QDialog(parent), tree_(tree), node_(node), noun_(noun) {
    auto* main = new QVBoxLayout(this);
    main->setObjectName("mainLayout");
    blankNote_ = new QLabel(this);
    blankNote_->setStyleSheet("color: #C00000");
    auto* panel = new QHBoxLayout;
    // With auto-default on, whichever button has the focus would take Enter away from Ok, the
    // default button.
    const auto button = [&](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    btnEditPrev_ = button("btnEditPrev", "<", "Previous");
    btnEditNext_ = button("btnEditNext", ">", "Next");
    btnAddCat_ = button("btnAddCat", "+ Category", "Add New Category");
    // A product risk or problem and a template share the middle "add" button, so its caption and
    // hint depend on the record. A category passes through here as not being a risk and gets "+
    // Item".
    const bool risk = node && node->risk();
    btnAddTemp_ = button("btnAddTemp", risk ? "+ Risk" : "+ Item",
                         risk ? "Add New Risk" : "Add New Template");
    btnAddQues_ = button("btnAddQues", "+ Question", "Add New Question");
    okBtn_ = button("OKBtn", "&Ok", {});
    okBtn_->setDefault(true);
    auto* cancel = button("CancelBtn", "&Cancel", {});
    auto* help = button("helpBtn", "&Help", {});
    lblF10_ = KeyLabel("F10:", this);
    lblPgUp_ = KeyLabel("PgUp", this);
    lblPgDn_ = KeyLabel("PgDn", this);
    lblF5_ = KeyLabel("F5", this);
    panel->addWidget(lblPgUp_);
    panel->addWidget(btnEditPrev_);
    panel->addWidget(btnEditNext_);
    panel->addWidget(lblPgDn_);
    panel->addSpacing(12);
    panel->addWidget(lblF5_);
    panel->addWidget(btnAddCat_);
    lblF6_ = KeyLabel("F6", this);
    panel->addWidget(lblF6_);
    panel->addWidget(btnAddTemp_);
    lblF7_ = KeyLabel("F7", this);
    panel->addWidget(lblF7_);
    panel->addWidget(btnAddQues_);
    panel->addStretch(1);
    panel->addWidget(lblF10_);
    panel->addWidget(okBtn_);
    panel->addWidget(cancel);
    panel->addWidget(help);
    main->addStretch(0);
    main->addWidget(blankNote_);
    main->addLayout(panel);

    connect(btnEditPrev_, &QPushButton::clicked, this, [this] { stepTo(false); });
    connect(btnEditNext_, &QPushButton::clicked, this, [this] { stepTo(true); });
    // The add buttons go through addCode with their function key, so button and key cannot lead to
    // different kinds of record.
    connect(btnAddCat_, &QPushButton::clicked, this, [this] { addAndClose(addCode(Qt::Key_F5)); });
    connect(btnAddTemp_, &QPushButton::clicked, this, [this] { addAndClose(addCode(Qt::Key_F6)); });
    connect(btnAddQues_, &QPushButton::clicked, this, [this] { addAndClose(addCode(Qt::Key_F7)); });
    connect(okBtn_, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kResultCancel); });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp("Modify " + noun_); });
}

// Puts the record's fields above the note and the button row with all the spare height. The cast
// holds because the constructor made the main layout a QVBoxLayout.
void KBItemDialog::setBody(QWidget* body) {
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, body, 1);
}

// Called at the end of each derived constructor and again after a step to another record. The base
// constructor must not call it: load and valid are virtual and need fields that do not exist yet
// at that point.
void KBItemDialog::loadNode() {
    loading_ = true;
    tree_.focused = node_;
    // Cleared before load(), because load() sets it again for a record whose name or text is still
    // blank. Such a new record then goes through store even if no further edit is noticed.
    changed_ = false;
    load();
    loading_ = false;
    validateData();
}

// Filling the fields fires the same signals as typing. While loading_ is set they are ignored, so
// merely opening a record does not count as a change.
void KBItemDialog::markChanged() {
    if (loading_) return;
    changed_ = true;
    validateData();
}

// valid() also writes the red notes, so this refreshes the notes and the buttons in one go. An
// invalid record can be neither left nor saved; Cancel stays available.
void KBItemDialog::validateData() {
    const bool ok = valid();
    for (QPushButton* b :
         {btnEditPrev_, btnEditNext_, btnAddCat_, btnAddTemp_, btnAddQues_, okBtn_})
        b->setEnabled(ok);
    for (QLabel* label : {lblPgUp_, lblPgDn_, lblF5_, lblF6_, lblF7_, lblF10_})
        label->setEnabled(ok);
    // A code of 0 means this kind of record does not offer that addition, and the button
    // disappears. For the key labels isVisibleTo is asked, since isVisible would be false for
    // everything until the dialog is on screen.
    btnAddTemp_->setVisible(addCode(Qt::Key_F6) != 0);
    lblF6_->setVisible(btnAddTemp_->isVisibleTo(this));
    btnAddQues_->setVisible(addCode(Qt::Key_F7) != 0);
    lblF7_->setVisible(btnAddQues_->isVisibleTo(this));
}

// Stores only after a change, so an untouched record is neither rewritten nor logged. When store
// refuses, changed_ stays set and the caller must keep the dialog on this record.
bool KBItemDialog::save() {
    if (!changed_) return true;
    if (!store()) return false;
    changed_ = false;
    return true;
}

// Saves the current record before looking for its neighbour, so a message that there are no more
// records comes after a successful save and the dialog stays where it is. Otherwise the same
// dialog is refilled with the neighbour.
void KBItemDialog::stepTo(bool forward) {
    if (!valid() || !save()) return;
    KBNode* next = stepToSameKind(tree_, node_, forward);
    if (!next) {
        const char k = node_->kind();
        Warn(k == kKindCategory   ? "No more Categories!"
             : k == kKindTemplate ? "No more Templates!"
             : k == kKindQuestion ? "No more Questions!"
                                  : "No more Risks!");
        return;
    }
    node_ = next;
    loadNode();
}

// Closes with a code that addEditItem of the structure editor turns into the next record to
// create. Code 0 stands for an addition not offered here and does nothing.
void KBItemDialog::addAndClose(int32_t code) {
    if (code == 0 || !valid() || !save()) return;
    done(code);
}

void KBItemDialog::okClick() {
    if (!valid() || !save()) return;
    done(kResultOk);
}

// Qt passes a key on to the dialog when the focused field has not used it. Only keys without a
// modifier are taken, so Shift+F10, for one, goes on to the base class. The tests of the buttons
// keep the keys from doing what the mouse could not.
void KBItemDialog::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_PageUp:
            if (btnEditPrev_->isEnabled()) stepTo(false);
            return;
        case Qt::Key_PageDown:
            if (btnEditNext_->isEnabled()) stepTo(true);
            return;
        case Qt::Key_F5:
        case Qt::Key_F6:
        case Qt::Key_F7:
            if (okBtn_->isEnabled()) addAndClose(addCode(event->key()));
            return;
        case Qt::Key_F10:
            if (okBtn_->isEnabled()) okClick();
            return;
        case Qt::Key_F1:
            ShowHelp("Modify " + noun_);
            return;
        case Qt::Key_Escape:
            // Ends with this file's own Cancel code; the close box gives QDialog::Rejected
            // instead, which editNodeDialog translates.
            done(kResultCancel);
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

void KBItemDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt sends a show event again when the window is restored, for example after being minimized.
    // The focus is set the first time only, so the user's place is kept later on.
    if (shown_) return;
    shown_ = true;
    // Typing starts in the name at once; no key reaches a button first.
    if (QWidget* field = startField(tree_.newItemNode == node_))
        field->setFocus(Qt::OtherFocusReason);
}

// True when no other node has the name, or when the user answers Yes. Each store calls it before
// writing to the record, so a No leaves the record unchanged.
bool KBItemDialog::duplicateAllowed(const std::string& name, const char* question,
                                    bool& sessionFlag) {
    if (!hasDuplicateName(tree_, *node_, name)) return true;
    return ShowOptionalMessage(question, "Do not show me this message again (this session).",
                               platform::MessageKind::Confirmation, platform::buttons::YesNo,
                               sessionFlag) == platform::idYes;
}

namespace {

// Shared by the category dialog and NameBox. The object name is the same in all of them, as each
// dialog has one name field.
TSpellCheckEdit* NameEdit(QWidget* parent) {
    auto* edit = new TSpellCheckEdit(parent);
    edit->setObjectName("edtName");
    edit->setMaxLength(kNameLength);
    return edit;
}

// The "Name: " box of a template, product risk or problem: identifier, name and length hint.
QGroupBox* NameBox(QWidget* body, QLabel*& idNumber, TSpellCheckEdit*& name, QLabel*& maxLen) {
    // The three widgets are handed back through the reference parameters but belong to the box.
    // The hint is meant to be hidden most of the time; valid() of the dialog decides that.
    auto* box = new QGroupBox("Name: ", body);
    auto* row = new QHBoxLayout(box);
    idNumber = new QLabel(box);
    idNumber->setObjectName("lblIdNumber");
    name = NameEdit(box);
    maxLen = new QLabel("(maximum length is 48 characters)", box);
    row->addWidget(idNumber);
    row->addWidget(name, 1);
    row->addWidget(maxLen);
    return box;
}

// Three digits allow 0 to 999, the same range to which load() of the template and risk dialogs
// holds a stored weight.
TUintEdit* weightEdit(QWidget* parent, const char* name) {
    auto* edit = new TUintEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(3);
    edit->setMaximumWidth(60);
    return edit;
}

// ---------------------------------------------------------------------------------------------
// Category

class CategoryDialog final : public KBItemDialog {
public:
    CategoryDialog(QWidget* parent, KBTree& tree, KBNode* node)
        : KBItemDialog(parent, tree, node, "Category") {
        setObjectName("frmModiCategory");
        setWindowTitle("Modify Category");
        auto* body = new QWidget(this);
        auto* form = new QFormLayout(body);
        lblIdNumber_ = new QLabel(body);
        edtName_ = NameEdit(body);
        edtWeight_ = weightEdit(body, "edtCategoryWeight");
        lblTotal_ = new QLabel(body);
        lblTotal_->setObjectName("lblTotalParentWeight");
        form->addRow("Category:", lblIdNumber_);
        form->addRow("Name:", edtName_);
        auto* weightRow = new QHBoxLayout;
        weightRow->addWidget(edtWeight_);
        weightRow->addWidget(lblTotal_, 1);
        form->addRow("Weight:", weightRow);
        setBody(body);
        btnAddQues_->hide();
        connect(edtName_, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
        // The total is refreshed even while loading, as it stands before markChanged; load() still
        // sets it itself, because a weight equal to the one already shown fires no signal.
        connect(edtWeight_, &QLineEdit::textChanged, this, [this] {
            lblTotal_->setText(Q(categoryWeightText(edtWeight_->Value(), OtherWeights(*node_))));
            markChanged();
        });
        loadNode();
    }

protected:
    void load() override {
        const TCategory& c = *node_->category();
        lblIdNumber_->setText(Q(GetNodeOutlineNumber(node_)));
        edtName_->setTextValue(Q(c.name));
        edtWeight_->setValue(c.weight);
        lblTotal_->setText(Q(categoryWeightText(c.weight, OtherWeights(*node_))));
        changed_ = platform::trimmed(c.name, platform::kBlanksTabsAndLineEnds).empty();
    }
    bool valid() const override {
        const bool ok =
            !platform::trimmed(S(edtName_->textValue()), platform::kBlanksTabsAndLineEnds).empty();
        blankNote_->setText(ok ? QString() : "Note:  Category name cannot be blank!");
        return ok;
    }
    // The tests come first and the record is written only when all have passed, so a refusal
    // leaves it as it was. The name is trimmed before the duplicate check, which therefore
    // compares what would be stored.
    bool store() override {
        const std::string name =
            platform::trimmed(S(edtName_->textValue()), platform::kBlanksTabsAndLineEnds);
        if (name.empty()) {
            Fail("The Category name cannot be blank!");
            return false;
        }
        if (!duplicateAllowed(name,
                              "There is already a Category by this name!\r\r(Continue anyway?)",
                              gDuplicateCategoryOk))
            return false;
        TCategory& c = *node_->category();
        c.name = name;
        c.weight = edtWeight_->Value();
        c.owner = &tree_.element();
        // Marks the element itself as changed, as every store here does once its values are
        // written.
        tree_.element().modified = 1;
        tree_.newItemNode = nullptr; // a saved category survives a later Cancel
        return true;
    }
    int32_t addCode(int32_t key) const override {
        if (key == Qt::Key_F5) return kAddCategory;
        if (key == Qt::Key_F6) {
            // The outline number begins with the letter of the group, which decides what an added
            // item is: A gives a template, B a product risk, anything else a problem.
            const std::string outline = GetNodeOutlineNumber(node_);
            return outline.rfind("A", 0) == 0   ? kAddTemplate
                   : outline.rfind("B", 0) == 0 ? kAddProdRisk
                                                : kAddProblem;
        }
        // Reached for F7: a question cannot be added from a category, so validateData hides that
        // button.
        return 0;
    }
    QWidget* startField(bool) const override { return edtName_; }

private:
    QLabel* lblIdNumber_;
    TSpellCheckEdit* edtName_;
    TUintEdit* edtWeight_;
    QLabel* lblTotal_;
};

// ---------------------------------------------------------------------------------------------
// Template

class TemplateDialog final : public KBItemDialog {
public:
    TemplateDialog(QWidget* parent, KBTree& tree, KBNode* node)
        : KBItemDialog(parent, tree, node, "Template") {
        setObjectName("frmModiTemplate");
        setMinimumSize(780, 580);
        auto* body = new QWidget(this);
        auto* v = new QVBoxLayout(body);
        auto* nameBox = NameBox(body, lblIdNumber_, edtName_, lblMaxLen_);
        auto* dateBox = new QGroupBox(" Activity Date: ", body);
        auto* dateRow = new QHBoxLayout(dateBox);
        const TElement& e = tree.element();
        const std::string ms0 = e.milestoneCount > 0 ? e.milestones[0].name : std::string();
        dateRow->addWidget(new QLabel(Q("Date of " + ms0 + " :"), dateBox));
        ms0Lbl_ = new QLabel(Q(JulianToText(firstMilestoneDate(e))), dateBox);
        dateRow->addWidget(ms0Lbl_);
        dateRow->addSpacing(24);
        dateRow->addWidget(new QLabel("Begin Activity Date:", dateBox));
        dtpBegin_ = new TASDateTimePickerEx(dateBox);
        dtpBegin_->setObjectName("dtpBeginActivity");
        dateRow->addWidget(dtpBegin_);
        dateRow->addStretch(1);
        auto* infoBox = new QGroupBox("Why is this important? ", body);
        auto* infoLayout = new QVBoxLayout(infoBox);
        memo_ = new TSpellCheckMemo(infoBox);
        memo_->setObjectName("TemplateInfoMemo");
        memo_->setMaxLength(8192);
        infoLayout->addWidget(memo_);
        auto* weightBox = new QGroupBox("Template Weight: ", body);
        auto* weightRow = new QHBoxLayout(weightBox);
        edtWeight_ = weightEdit(weightBox, "edtTemplateWeight");
        lblTotal_ = new QLabel(weightBox);
        lblTotal_->setObjectName("lblTotalCatWeight");
        weightRow->addWidget(edtWeight_);
        weightRow->addWidget(new QLabel("Total Category Weight:", weightBox));
        weightRow->addWidget(lblTotal_);
        weightRow->addStretch(1);
        v->addWidget(nameBox);
        v->addWidget(dateBox);
        v->addWidget(infoBox, 1);
        v->addWidget(weightBox);
        setBody(body);
        connect(edtName_, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
        connect(memo_, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
        connect(dtpBegin_, &QDateEdit::dateChanged, this, [this] { markChanged(); });
        // The total is this field plus the weights of the others in the category: 20 typed beside
        // others of 50 shows 70.
        connect(edtWeight_, &QLineEdit::textChanged, this, [this] {
            lblTotal_->setText(QString::number(edtWeight_->Value() + OtherWeights(*node_)));
            markChanged();
        });
        loadNode();
    }

protected:
    void load() override {
        TTemplate& t = *node_->templ();
        // A snapshot of the record before editing. store compares the record with it to log the
        // changes.
        copy_ = std::make_unique<TTemplate>();
        CopyTemplate(t, *copy_, &tree_.element());
        setWindowTitle(Q("Modify Template  [ Category: " + categoryCaptionOf(node_) + " ]"));
        lblIdNumber_->setText(
            Q(itemNumberLabel("A-", tree_.element().riskTypes[0].itemNumberCounter, t.riskidnum)));
        edtName_->setTextValue(Q(t.name));
        // A stored date outside the field's dates is shown, and stored back, as it is.
        dtpBegin_->showStoredDay(t.begActivityDate, kDateFieldMinDay, kDateFieldMaxDay);
        memo_->setTextValue(Q(withoutTrailingBreaks(t.tempInfo)));
        // The field holds three digits, so a weight outside 0 to 999 is shown at the nearer end:
        // 1200 appears as 999.
        edtWeight_->setValue(static_cast<uint16_t>(std::clamp(t.weight, 0, 999)));
        lblTotal_->setText(QString::number(t.weight + OtherWeights(*node_)));
        changed_ = platform::trimmed(t.name, platform::kBlanksTabsAndLineEnds).empty();
    }
    bool valid() const override {
        const std::string name = S(edtName_->textValue());
        // The hint shows up when the text has reached the limit, the moment further typing has no
        // effect.
        lblMaxLen_->setVisible(name.size() == kNameLength);
        const bool ok = !platform::trimmed(name, platform::kBlanksTabsAndLineEnds).empty();
        blankNote_->setText(ok ? QString() : "Note:  Template name cannot be blank!");
        return ok;
    }
    bool store() override {
        TElement& e = tree_.element();
        const int32_t begin = dtpBegin_->Udate();
        // 0 means no begin date and passes. A date before the first milestone is refused before
        // anything is written.
        if (begin != 0 && begin < firstMilestoneDate(e)) {
            Warn(beginActivityTooEarlyText(e));
            return false;
        }
        std::string name =
            platform::trimmed(S(edtName_->textValue()), platform::kBlanksTabsAndLineEnds);
        // The cut comes before the duplicate check, so the name that is compared is the one that
        // gets stored.
        if (name.size() > 50) name.resize(50);
        if (name.empty()) {
            Fail("The Template name cannot be blank!");
            return false;
        }
        if (!duplicateAllowed(name,
                              "There is already a Template by this name!\r\r(Continue anyway?)",
                              gDuplicateTemplateOk))
            return false;
        TTemplate& t = *node_->templ();
        t.name = name;
        t.begActivityDate = begin;
        // The date can be placed relative to the milestones only when each of them is dated.
        // Without that, or without a begin date, milestone and percentage go back to 0 so that no
        // earlier position remains.
        if (begin != 0 && allMilestonesDated(e)) {
            ActivityDateToMilestone(e, t);
        } else {
            t.beginActivityMS = 0;
            t.beginActivityPct = 0;
        }
        t.weight = edtWeight_->Value();
        t.tempInfo = S(memo_->textValue());
        // Computed after the new values are in the record, since the record itself is what is
        // passed.
        t.level = ComputeTemplateLevel(e, t, false, kImpactActive);
        // 0 means no number was given yet. A number once assigned is kept through later saves.
        if (t.riskidnum == 0) AssignItemNumber(e, 0, t.riskidnum);
        updateParentTotalWeight(*node_, t.weight);
        // A record created in this run of the editor has no earlier state worth logging. For a
        // stored one the snapshot is renewed after the comparison, so a second save from the same
        // dialog logs only what changed since the first.
        if (isStoredRecord(*node_) && copy_) {
            bool logged = false;
            CompareTemplate(e, t.catIndex, t.idnum, t, *copy_, logged);
            CopyTemplate(t, *copy_, &e);
        }
        e.modified = 1;
        return true;
    }
    int32_t addCode(int32_t key) const override {
        return key == Qt::Key_F5 ? kAddCategory : key == Qt::Key_F6 ? kAddTemplate : kAddQuestion;
    }
    QWidget* startField(bool) const override { return edtName_; }

private:
    QLabel* lblIdNumber_;
    TSpellCheckEdit* edtName_;
    QLabel* lblMaxLen_;
    QLabel* ms0Lbl_;
    TASDateTimePickerEx* dtpBegin_;
    TSpellCheckMemo* memo_;
    TUintEdit* edtWeight_;
    QLabel* lblTotal_;
    std::unique_ptr<TTemplate> copy_;
};

// ---------------------------------------------------------------------------------------------
// Question

// A one-line memo: Enter starts no new line, and the text is kept compact.
class QuestionMemo final : public TSpellCheckMemo {
public:
    explicit QuestionMemo(QWidget* parent) : TSpellCheckMemo(parent) {
        setMaxLength(300);
        // Room for four lines of text and 12 pixels for the frame: with a line spacing of 16
        // pixels the field grows to 76 at most.
        setMaximumHeight(4 * fontMetrics().lineSpacing() + 12);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Moves on to the next field. The key ends here, so it does not reach the dialog and
            // press Ok.
            focusNextChild();
            return;
        }
        TSpellCheckMemo::keyPressEvent(event);
    }
};

// Edits a question: its future and current wording, weight, applicability, search words and
// polarity. The weight needs the most care, since 0 is not kept but turned into "not applicable",
// a choice made in askZeroWeight and watched for in eventFilter and store.
class QuestionDialog final : public KBItemDialog {
public:
    QuestionDialog(QWidget* parent, KBTree& tree, KBNode* node)
        : KBItemDialog(parent, tree, node, "Question") {
        setObjectName("frmModiQuestion");
        auto* body = new QWidget(this);
        auto* v = new QVBoxLayout(body);
        lblCurCategory_ = new QLabel(body);
        lblCurTemplate_ = new QLabel(body);
        v->addWidget(lblCurCategory_);
        v->addWidget(lblCurTemplate_);
        auto* futureBox = new QGroupBox("Future form of Question:  (Will you do..., Will you "
                                        "have..., Will there be..., etc.)  ",
                                        body);
        auto* fl = new QHBoxLayout(futureBox);
        futureEdit_ = new QuestionMemo(futureBox);
        futureEdit_->setObjectName("futureEdit");
        auto* toFuture = new QPushButton("Copy", futureBox);
        toFuture->setObjectName("btnCopyToFuture");
        fl->addWidget(futureEdit_, 1);
        fl->addWidget(toFuture);
        auto* activeBox = new QGroupBox(
            "Current form of Question:   (Have you done..., Do you have..., Are there..., etc.)  ",
            body);
        auto* al = new QHBoxLayout(activeBox);
        activeEdit_ = new QuestionMemo(activeBox);
        activeEdit_->setObjectName("activeEdit");
        auto* toActive = new QPushButton("Copy", activeBox);
        toActive->setObjectName("btnCopyToActive");
        al->addWidget(activeEdit_, 1);
        al->addWidget(toActive);
        auto* row = new QHBoxLayout;
        auto* weightLabel = new QLabel("&Weight:", body);
        row->addWidget(weightLabel);
        edtMaxWeight_ = weightEdit(body, "edtMaxWeight");
        weightLabel->setBuddy(edtMaxWeight_);
        row->addWidget(edtMaxWeight_);
        rbApplicable_ = new QRadioButton("&Applicable", body);
        rbNotApplicable_ = new QRadioButton("&Not Applicable", body);
        row->addWidget(rbApplicable_);
        row->addWidget(rbNotApplicable_);
        row->addStretch(1);
        auto* keyBox = new QGroupBox("QIRN Search Words: ", body);
        auto* kl = new QHBoxLayout(keyBox);
        edtKeywords_ = new QLineEdit(keyBox);
        edtKeywords_->setObjectName("edtQirnKeywords");
        edtKeywords_->setMaxLength(128);
        kl->addWidget(edtKeywords_);
        chkInvert_ =
            new QCheckBox("Negative Question &Polarity; i.e. \"No\" is the good answer", body);
        partialNote_ = new QLabel(body);
        partialNote_->setStyleSheet("color: #C00000");
        v->addWidget(futureBox);
        v->addWidget(activeBox);
        v->addLayout(row);
        v->addWidget(keyBox);
        v->addWidget(chkInvert_);
        v->addWidget(partialNote_);
        setBody(body);

        // Runs after each change of either wording. If CompactText altered the text it is put back
        // with the memo's signals blocked, or the replacement would call this again. setPlainText
        // moves the cursor to the start, so it is sent to the end. markChanged runs in both cases.
        const auto compact = [this](QuestionMemo* memo) {
            std::string text = S(memo->toPlainText());
            if (CompactText(text)) {
                const QSignalBlocker block(memo);
                memo->setPlainText(Q(text));
                memo->moveCursor(QTextCursor::End);
            }
            markChanged();
        };
        connect(futureEdit_, &QPlainTextEdit::textChanged, this,
                [this, compact] { compact(futureEdit_); });
        connect(activeEdit_, &QPlainTextEdit::textChanged, this,
                [this, compact] { compact(activeEdit_); });
        // Entering an empty future form while the current form has text starts it from there.
        futureEdit_->installEventFilter(this);
        // Overwrites the other wording. The text arrives through textChanged like typed text, so
        // it is compacted and counts as a change.
        connect(toFuture, &QPushButton::clicked, this, [this] {
            futureEdit_->setPlainText(activeEdit_->toPlainText());
            futureEdit_->setFocus();
        });
        connect(toActive, &QPushButton::clicked, this, [this] {
            activeEdit_->setPlainText(futureEdit_->toPlainText());
            activeEdit_->setFocus();
        });
        connect(edtMaxWeight_, &QLineEdit::textChanged, this, [this] { markChanged(); });
        edtMaxWeight_->installEventFilter(this);
        connect(edtKeywords_, &QLineEdit::textChanged, this, [this] { markChanged(); });
        connect(chkInvert_, &QCheckBox::toggled, this, [this] { markChanged(); });
        // Both buttons of the pair report, since switching one on switches the other off. The
        // weight's background follows.
        for (QRadioButton* rb : {rbApplicable_, rbNotApplicable_})
            connect(rb, &QRadioButton::toggled, this, [this] {
                paintWeight();
                markChanged();
            });
        loadNode();
    }

protected:
    void load() override {
        TQuestion& q = *node_->question();
        copy_.reset();
        // The snapshot that store compares with. It is a deep copy, so later writes to the
        // question do not reach it.
        DeepCopyQuestion(true, q, copy_);
        const KBNode* templ = node_->parent;
        setWindowTitle(Q("Modify Question: " + (templ ? nodeItemId(*templ) : std::string()) + "." +
                         std::to_string(node_->indexInParent() + 1)));
        lblCurCategory_->setText(Q(categoryCaptionOf(node_)));
        lblCurTemplate_->setText(templ && templ->item() ? Q(nodeText(*templ)) : QString());
        futureEdit_->setPlainText(Q(q.futureForm));
        activeEdit_->setPlainText(Q(q.currentForm));
        // A stored weight of 0 is shown as 10. The same value is then remembered as the weight to
        // return to if the user types 0.
        edtMaxWeight_->setValue(q.maxWeight == 0 ? 10 : q.maxWeight);
        weightOnEntry_ = edtMaxWeight_->Value();
        rbApplicable_->setChecked(q.answer != kAnswerNotApplicable);
        rbNotApplicable_->setChecked(q.answer == kAnswerNotApplicable);
        edtKeywords_->setText(Q(q.keywords));
        chkInvert_->setChecked((q.flags & kQuestionFlagInvertYesNo) != 0);
        paintWeight();
        // Here both wordings must be blank before the record counts as changed on opening, where
        // the other dialogs look at the name alone.
        changed_ = platform::trimmed(q.futureForm, platform::kBlanksTabsAndLineEnds).empty() &&
                   platform::trimmed(q.currentForm, platform::kBlanksTabsAndLineEnds).empty();
    }
    bool valid() const override {
        const TQuestion& q = *node_->question();
        const std::string future = S(futureEdit_->toPlainText());
        const std::string current = S(activeEdit_->toPlainText());
        const bool blank = platform::trimmed(future, platform::kBlanksTabsAndLineEnds).empty() ||
                           platform::trimmed(current, platform::kBlanksTabsAndLineEnds).empty();
        blankNote_->setText(blank ? "Note:  The Questions cannot be blank!" : QString());
        // With the answer "Partial" a weight of 3 brings up the note and 4 does not. The notes are
        // for the user; whether the question may be saved is decided by questionValid in the
        // return line.
        const bool partial = q.answer == kAnswerPartial && edtMaxWeight_->Value() < 4;
        partialNote_->setText(partial ? "This Question has an answer of \"Partial\";  the Weight "
                                        "must be at least 4!"
                                      : QString());
        return questionValid(future, current, q.answer, edtMaxWeight_->Value());
    }
    bool store() override {
        TElement& e = tree_.element();
        const std::string future = platform::trimmed(
            withoutTrailingBreaks(S(futureEdit_->toPlainText())), platform::kBlanksTabsAndLineEnds);
        const std::string current = platform::trimmed(
            withoutTrailingBreaks(S(activeEdit_->toPlainText())), platform::kBlanksTabsAndLineEnds);
        if (future.empty() || current.empty()) {
            Fail("The Question text cannot be blank!");
            return false;
        }
        // Must come before the record is written. On OK askZeroWeight has changed the weight field
        // and the radio buttons, and the lines below read those new values; on Cancel nothing is
        // stored.
        if (edtMaxWeight_->Value() == 0 && !askZeroWeight()) return false;
        TQuestion& q = *node_->question();
        q.futureForm = future;
        q.currentForm = current;
        q.keywords = S(edtKeywords_->text());
        q.maxWeight = edtMaxWeight_->Value();
        // Going back to applicable cannot bring the former answer back, so it becomes unknown. A
        // question that was applicable all along keeps its answer, as neither branch matches it.
        if (rbApplicable_->isChecked() && q.answer == kAnswerNotApplicable) {
            q.answer = kAnswerUnknown;
            q.compliant = 0;
        } else if (rbNotApplicable_->isChecked()) {
            q.answer = kAnswerNotApplicable;
            q.compliant = 0;
        }
        if (chkInvert_->isChecked())
            q.flags |= kQuestionFlagInvertYesNo;
        else
            q.flags &= static_cast<uint16_t>(~kQuestionFlagInvertYesNo);
        // The template's sums rest on its questions, so they are worked out again once answer and
        // weight are in.
        if (node_->parent) recomputeTemplateSums(e, *node_->parent);
        // Logging needs the parent item for its category index and number. The snapshot is renewed
        // afterwards, so the next save logs only later changes.
        if (isStoredRecord(*node_) && copy_ && node_->parent && node_->parent->item()) {
            bool logged = false;
            const TItem& t = *node_->parent->item();
            CompareQuestion(e, t.catIndex, t.idnum, q, *copy_, logged);
            copy_.reset();
            DeepCopyQuestion(true, q, copy_);
        }
        e.modified = 1;
        return true;
    }
    int32_t addCode(int32_t key) const override {
        return key == Qt::Key_F5 ? kAddCategory : key == Qt::Key_F6 ? kAddTemplate : kAddQuestion;
    }
    // A new question begins in the current wording. When the user then enters the still empty
    // future wording, eventFilter fills it from there.
    QWidget* startField(bool newRecord) const override {
        return newRecord ? activeEdit_ : futureEdit_;
    }

    // Watches the weight field and the future wording without consuming events: the base class
    // gets each one afterwards, so focus moves on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Remembers the last weight other than 0 on entering the field. When askZeroWeight sends
        // the focus back, the field still holds 0 and the remembered weight must survive.
        if (watched == edtMaxWeight_ && event->type() == QEvent::FocusIn && !askingWeight_ &&
            edtMaxWeight_->Value() != 0)
            weightOnEntry_ = edtMaxWeight_->Value();
        if (watched == edtMaxWeight_ && event->type() == QEvent::FocusOut) {
            // Leaving the field for another field or button; not a switch to another window
            // (the question's own box among them) or a menu.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                edtMaxWeight_->Value() == 0)
                // Asked once the focus has moved, not in the middle of the move.
                QTimer::singleShot(0, this, [this] {
                    // All is tested again because time has passed: the dialog may be closed, store
                    // may already be asking, or the weight may have been corrected. The timer is
                    // tied to the dialog and is dropped if the dialog is destroyed first.
                    if (isVisible() && !askingWeight_ && edtMaxWeight_->Value() == 0)
                        askZeroWeight();
                });
        }
        if (watched == futureEdit_ && event->type() == QEvent::FocusIn &&
            platform::trimmed(S(futureEdit_->toPlainText()), platform::kBlanksTabsAndLineEnds)
                .empty() &&
            !platform::trimmed(S(activeEdit_->toPlainText()), platform::kBlanksTabsAndLineEnds)
                 .empty())
            futureEdit_->setPlainText(activeEdit_->toPlainText());
        return KBItemDialog::eventFilter(watched, event);
    }

private:
    // A weight of 0: OK marks the question not applicable and puts back the weight the field
    // had when it was entered; Cancel goes back into the field. True on OK.
    bool askZeroWeight() {
        askingWeight_ = true;
        const bool ok =
            platform::ui().messageBox(
                platform::MessageKind::Warning,
                "The weight of a Question can not be set to zero!\rDoing so implies that the "
                "Question is not applicable;\rIf you continue, this Question will be marked "
                "N/A\rand the original weight will be restored.\r\rContinue?",
                "", platform::buttons::OKCancel) == platform::idOk;
        if (ok) {
            rbNotApplicable_->setChecked(true);
            edtMaxWeight_->setValue(weightOnEntry_ == 0 ? 10 : weightOnEntry_);
        } else {
            edtMaxWeight_->setFocus();
            edtMaxWeight_->selectAll();
        }
        askingWeight_ = false;
        return ok;
    }

    // Grey tells that the weight does not count at the moment; the field can still be edited.
    void paintWeight() {
        edtMaxWeight_->setStyleSheet(rbApplicable_->isChecked() ? "background: white;"
                                                                : "background: rgb(204,204,204);");
    }

    QLabel* lblCurCategory_;
    QLabel* lblCurTemplate_;
    QuestionMemo* futureEdit_;
    QuestionMemo* activeEdit_;
    TUintEdit* edtMaxWeight_;
    QRadioButton* rbApplicable_;
    QRadioButton* rbNotApplicable_;
    QLineEdit* edtKeywords_;
    QCheckBox* chkInvert_;
    QLabel* partialNote_;
    // The weight askZeroWeight puts back. It is set by load and by entering the field with a
    // weight other than 0.
    uint16_t weightOnEntry_ = 10;
    // True while the box about a zero weight is open and its answer is being carried out.
    bool askingWeight_ = false;
    // The question as last loaded or saved, for the change log.
    std::unique_ptr<TQuestion> copy_;
};

// ---------------------------------------------------------------------------------------------
// Product risk or problem

class ProdRiskDialog final : public KBItemDialog {
public:
    ProdRiskDialog(QWidget* parent, KBTree& tree, KBNode* node)
        : KBItemDialog(parent, tree, node,
                       node->kind() == kKindProblem ? "Problem Entry" : "Product Risk") {
        setObjectName("frmModiProdRisk");
        setMinimumSize(672, 580);
        auto* body = new QWidget(this);
        auto* v = new QVBoxLayout(body);
        auto* nameBox = NameBox(body, lblIdNumber_, edtName_, lblMaxLen_);
        auto* descBox = new QGroupBox("Description: ", body);
        auto* dl = new QVBoxLayout(descBox);
        mmoDescription_ = new TSpellCheckMemo(descBox);
        mmoDescription_->setObjectName("mmoDescription");
        mmoDescription_->setMaxLength(2048);
        dl->addWidget(mmoDescription_);
        auto* ratings = new QFormLayout;
        cbxProbability_ = new QComboBox(body);
        cbxProbability_->setObjectName("cbxProbability");
        // The position in the list is what gets converted: after "(Unknown)" the ratings run from
        // 5 down to 1, so position 2 stands for 4. Moving or inserting entries would change the
        // stored ratings.
        cbxProbability_->addItems(
            {"(Unknown)", "5 - Very High", "4 - High", "3 - Moderate", "2 - Low", "1 - Very Low"});
        ratings->addRow("Li&kelihood:", cbxProbability_);
        auto* impacts = new QHBoxLayout;
        // Performance, safety, cost, schedule: load and store list the record's impacts in this
        // same order, and the three places must agree.
        const char* names[4] = {"Performance", "Safety", "Cost", "Schedule"};
        const char* objects[4] = {"cbxPerfImpact", "cbxSafeImpact", "cbxCostImpact",
                                  "cbxSchdImpact"};
        for (int i = 0; i < 4; ++i) {
            impact_[i] = new QComboBox(body);
            impact_[i]->setObjectName(objects[i]);
            // The same falling order as the likelihood, with a seventh entry for "n/a";
            // InvertScaleNA covers that one.
            impact_[i]->addItems({"(unk)", "5", "4", "3", "2", "1", "n/a"});
            impacts->addWidget(new QLabel(names[i], body));
            impacts->addWidget(impact_[i]);
            connect(impact_[i], &QComboBox::currentIndexChanged, this, [this] { markChanged(); });
        }
        impacts->addStretch(1);
        auto* impactLabel = new QLabel("&Impact:", body);
        impactLabel->setBuddy(impact_[0]);
        ratings->addRow(impactLabel, impacts);
        auto* weightRow = new QHBoxLayout;
        edtWeight_ = weightEdit(body, "edtWeight");
        totalLbl_ = new QLabel(body);
        totalLbl_->setObjectName("totalLbl");
        weightRow->addWidget(edtWeight_);
        weightRow->addWidget(totalLbl_);
        weightRow->addStretch(1);
        auto* weightLabel = new QLabel("&Weight:", body);
        weightLabel->setBuddy(edtWeight_);
        ratings->addRow(weightLabel, weightRow);
        v->addWidget(nameBox);
        v->addWidget(descBox, 1);
        v->addLayout(ratings);
        setBody(body);
        btnAddQues_->hide();
        connect(edtName_, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
        connect(mmoDescription_, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
        connect(cbxProbability_, &QComboBox::currentIndexChanged, this, [this] { markChanged(); });
        connect(edtWeight_, &QLineEdit::textChanged, this, [this] {
            totalLbl_->setText("out of " +
                               QString::number(edtWeight_->Value() + OtherWeights(*node_)));
            markChanged();
        });
        loadNode();
    }

protected:
    bool problem() const { return node_->kind() == kKindProblem; }
    void load() override {
        TProdRisk& r = *node_->risk();
        // The snapshot for the change log, taken before the user can edit anything.
        copy_ = std::make_unique<TProdRisk>();
        CopyProdRisk(r, *copy_, &tree_.element());
        setWindowTitle(Q("Modify " + noun_ + "  [ Category: " + categoryCaptionOf(node_) + " ]"));
        // Index of the group within riskTypes: 1 for product risks, 2 for problems. store uses the
        // same numbers for the item counter and the log.
        const size_t g = problem() ? 2 : 1;
        lblIdNumber_->setText(Q(itemNumberLabel(
            problem() ? "C-" : "B-", tree_.element().riskTypes[g].itemNumberCounter, r.riskidnum)));
        edtName_->setTextValue(Q(r.name));
        mmoDescription_->setTextValue(Q(withoutTrailingBreaks(r.desc)));
        // Turns the stored rating into the list position; store uses the same function for the way
        // back. A probability of 4 selects position 2, "4 - High".
        cbxProbability_->setCurrentIndex(InvertScale(r.probability));
        const uint8_t values[4] = {r.perfImpact, r.safeImpact, r.costImpact, r.schdImpact};
        for (int i = 0; i < 4; ++i) impact_[i]->setCurrentIndex(InvertScaleNA(values[i]));
        edtWeight_->setValue(static_cast<uint16_t>(std::clamp(r.weight, 0, 999)));
        totalLbl_->setText("out of " + QString::number(r.weight + OtherWeights(*node_)));
        changed_ = platform::trimmed(r.name, platform::kBlanksTabsAndLineEnds).empty();
    }
    bool valid() const override {
        const std::string name = S(edtName_->textValue());
        lblMaxLen_->setVisible(name.size() == kNameLength);
        const bool ok = !platform::trimmed(name, platform::kBlanksTabsAndLineEnds).empty();
        blankNote_->setText(ok ? QString() : Q("Note:  Name of " + noun_ + " cannot be blank!"));
        return ok;
    }
    // Name and duplicate tests come first, so nothing in the record changes when one of them
    // fails.
    bool store() override {
        TElement& e = tree_.element();
        const std::string name =
            platform::trimmed(S(edtName_->textValue()), platform::kBlanksTabsAndLineEnds);
        if (name.empty()) {
            Fail("The Risk name cannot be blank!");
            return false;
        }
        if (!duplicateAllowed(name,
                              problem() ? "There is already a Problem by this name!\r\r(Continue "
                                          "anyway?)"
                                        : "There is already a Risk by this name!\r\r(Continue "
                                          "anyway?)",
                              gDuplicateRiskOk))
            return false;
        TProdRisk& r = *node_->risk();
        r.name = name;
        r.probability = static_cast<int16_t>(InvertScale(cbxProbability_->currentIndex()));
        // Pointers let one loop write the four separate fields, in the order of the combo boxes.
        uint8_t* targets[4] = {&r.perfImpact, &r.safeImpact, &r.costImpact, &r.schdImpact};
        for (int i = 0; i < 4; ++i)
            *targets[i] = static_cast<uint8_t>(InvertScaleNA(impact_[i]->currentIndex()));
        r.weight = edtWeight_->Value();
        r.desc = S(mmoDescription_->textValue());
        // Needs the new probability and impacts, so it follows their assignment.
        r.level = ComputeRiskLevel(e, r, kImpactActive);
        // An entry without a number gets one from its own group; an existing number is left alone.
        if (r.riskidnum == 0) AssignItemNumber(e, problem() ? 2 : 1, r.riskidnum);
        updateParentTotalWeight(*node_, r.weight);
        // As with templates, a record created in this run is not compared. For a stored one the
        // snapshot is brought up to date after logging.
        if (isStoredRecord(*node_) && copy_) {
            bool logged = false;
            CompareRisk(e, problem() ? 2 : 1, r.catIndex, r.idnum, r, *copy_, logged);
            CopyProdRisk(r, *copy_, &e);
        }
        e.modified = 1;
        return true;
    }
    int32_t addCode(int32_t key) const override {
        if (key == Qt::Key_F5) return kAddCategory;
        if (key == Qt::Key_F6) return problem() ? kAddProblem : kAddProdRisk;
        return 0;
    }
    QWidget* startField(bool) const override { return edtName_; }

private:
    QLabel* lblIdNumber_;
    TSpellCheckEdit* edtName_;
    QLabel* lblMaxLen_;
    TSpellCheckMemo* mmoDescription_;
    QComboBox* cbxProbability_;
    QComboBox* impact_[4];
    TUintEdit* edtWeight_;
    QLabel* totalLbl_;
    std::unique_ptr<TProdRisk> copy_;
};

} // namespace

// The dialog's constructor has already loaded the node, so what is returned is ready to run. Null
// for a null node and for a kind without a dialog, such as a group; callers must test for it.
std::unique_ptr<KBItemDialog> makeItemDialog(QWidget* parent, KBTree& tree, KBNode* node) {
    if (!node) return nullptr;
    switch (node->kind()) {
    case kKindCategory:
        return std::make_unique<CategoryDialog>(parent, tree, node);
    case kKindTemplate:
        return std::make_unique<TemplateDialog>(parent, tree, node);
    case kKindQuestion:
        return std::make_unique<QuestionDialog>(parent, tree, node);
    case kKindProdRisk:
    case kKindProblem:
        return std::make_unique<ProdRiskDialog>(parent, tree, node);
    default:
        return nullptr;
    }
}

// Runs the dialog and reports through node and tree.focused which record the user ended on, as
// stepping may have led away from the first one. Every early return counts as Cancel, so the
// structure editor removes a node it has just created.
int32_t editNodeDialog(QWidget* parent, KBTree& tree, KBNode*& node) {
    if (!node) return kResultCancel;
    // Templates and risks need the first milestone's date; categories and questions open without
    // it.
    if ((node->templ() || node->risk()) && firstMilestoneDate(tree.element()) == 0) {
        Warn(node->templ() ? "Milestone dates must be entered before you can edit Templates!"
                           : "Milestone dates must be entered before you can edit Risks!");
        return kResultCancel;
    }
    std::unique_ptr<KBItemDialog> dialog = makeItemDialog(parent, tree, node);
    if (!dialog) return kResultCancel;
    const int32_t result = dialog->exec();
    node = dialog->node();
    tree.focused = node;
    // The close box ends in QDialog::Rejected, which is given the same meaning as the Cancel
    // button. Other codes go back unchanged.
    return result == QDialog::Rejected ? kResultCancel : result;
}

// ---------------------------------------------------------------------------------------------
// Base numbers

bool SetRiskIdBaseNumbers(QWidget* parent, int32_t bases[3]) {
    QDialog dialog(parent);
    dialog.setObjectName("frmGetIdBase");
    dialog.setWindowTitle("Set Risk ID Base Numbers:");
    auto* v = new QVBoxLayout(&dialog);
    auto* text = new QLabel(
        "Set the base numbers for each risk type.  Risks are numbered from the base number plus "
        "1; with a base of 1000 the first product risk gets 1001.\n\nThere is no requirement for "
        "the base numbers to be different.  Click [Ok] to renumber the risks.",
        &dialog);
    text->setWordWrap(true);
    v->addWidget(text);
    auto* form = new QFormLayout;
    form->addRow(new QLabel("Base IDs:", &dialog));
    QSpinBox* fields[3];
    const char* labels[3] = {"Process Risks:", "Product Risks:", "Problems:"};
    const char* objects[3] = {"numProcBaseIds", "numProdBaseIds", "numProbBaseIds"};
    for (int i = 0; i < 3; ++i) {
        fields[i] = new QSpinBox(&dialog);
        fields[i]->setObjectName(objects[i]);
        fields[i]->setRange(0, 99999);
        fields[i]->setValue(0);
        form->addRow(labels[i], fields[i]);
    }
    v->addLayout(form);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("&Ok", &dialog);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", &dialog);
    auto* help = new QPushButton("&Help", &dialog);
    row->addStretch(1);
    row->addWidget(KeyLabel("F10:", &dialog));
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    v->addLayout(row);
    // The dialog sees the keys before its fields: F10 without Shift is Ok from every field.
    struct OkKey : QObject {
        QPushButton* ok;
        OkKey(QObject* owner, QPushButton* button) : QObject(owner), ok(button) {}
        bool eventFilter(QObject*, QEvent* event) override {
            // Returning false lets the event go on to its widget. Only F10 is held back, after it
            // has pressed Ok.
            if (event->type() != QEvent::KeyPress) return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_F10 || (key->modifiers() & Qt::ShiftModifier)) return false;
            ok->click();
            return true;
        }
    };
    auto* okKey = new OkKey(&dialog, ok);
    dialog.installEventFilter(okKey);
    // An event filter sees only the objects it is installed on, so each child gets it, the inner
    // parts of the spin boxes included. This must come after the last widget is made, or later
    // ones would not react to F10.
    for (QWidget* child : dialog.findChildren<QWidget*>()) child->installEventFilter(okKey);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [] { ShowHelp("Set Risk ID Base Numbers"); });
    if (dialog.exec() != QDialog::Accepted) return false;
    for (int i = 0; i < 3; ++i) bases[i] = fields[i]->value();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Why is it important

void ShowTemplateInfo(QWidget* parent, const std::string& text) {
    QDialog dialog(parent);
    dialog.setObjectName("TemplateInfo");
    std::string caption = "Why is this " + process_risk;
    if (!process_risk2.empty()) caption += " (" + process_risk2 + ")";
    dialog.setWindowTitle(Q(caption + " important?"));
    dialog.setMinimumSize(565, 425);
    auto* v = new QVBoxLayout(&dialog);
    auto* memo = new QPlainTextEdit(&dialog);
    memo->setObjectName("VtemplateInfoMemo");
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setPlainText(Q(text));
    // Enter or Escape in the text closes the window.
    struct CloseKeys : QObject {
        QDialog* dialog;
        explicit CloseKeys(QDialog* d) : QObject(d), dialog(d) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::KeyPress) return false;
            // Stops the three keys before the text field sees them and closes the window; other
            // keys still scroll the text.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
                return false;
            dialog->accept();
            return true;
        }
    };
    memo->installEventFilter(new CloseKeys(&dialog));
    v->addWidget(memo, 1);
    auto* ok = new QPushButton("&Ok", &dialog);
    ok->setObjectName("okBtn");
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addStretch(1);
    v->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.exec();
}

} // namespace korva::kb

// Hooks resetItemDialogState into the reset of the set-up layer's Qt part, so the "do not show
// again" choices do not outlast it.
KORVA_REGISTER_LAYER_RESET(setup, platform::Layer::Setup, platform::LayerPart::Qt,
                           korva::kb::resetItemDialogState);
