/*
 * Edits one element in a modal window through a working session. The constructor fills the
 * controls from session_.fields; a change to a name, key, flag or the maximum runs validate, which
 * reads the controls back, has session_.check judge them and sets the warnings and Ok. The
 * selections take another path: their editor, Active boxes and drag and drop write straight into
 * session_.uds. okClick refuses offsets outside their range, reads and checks once more, and
 * closes the window only when session_.ok succeeds. One event filter serves both the dragging and
 * the key word that shows the maximum.
 */
#include "setup/qt/ElementPropsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/NumEdit.h"
#include "model/KBase.h"
#include "model/References.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/qt/NotesForm.h"
#include "setup/qt/OptionListWindow.h"
#include "setup/qt/UdsEditor.h"

namespace korva {

namespace {

constexpr const char* kHelpTopic = "Element Properties  (Required)";
// Marks a drag that carries a selection; the payload is the selection's index as decimal text,
// which eventFilter reads back with toInt.
constexpr const char* kDragFormat = "application/x-korva-selection";

// Replaces the widget's whole style sheet, so it suits only widgets without a style of their own;
// the empty sheet takes the red off again.
void SetRed(QWidget* w, bool red) {
    w->setStyleSheet(red ? QStringLiteral("color: red") : QString());
}

// Index to capital letter: 0 gives A, 2 gives C.
QString Letter(int32_t i) {
    return QString(QChar('A' + i));
}

// A risk-id offset. The minus sign may always be typed, so that a number below the field's
// lower bound is refused with a message instead of losing its sign; the field then shows its
// last value again and keeps the focus.
class OffsetSpinBox final : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

    // True, after the message, when the typed text is a number outside the range (or was one
    // when the field was left).
    bool refuseOutOfRange() {
        // Once the field is left, the base class has already put a valid number in place of the
        // typed one, so the text alone no longer tells; pending_ remembers it.
        if (!pending_ && !outOfRange(text())) return false;
        pending_ = false;
        // The message box runs its own event loop, so a second call can arrive while it is open;
        // that call still answers "refused" but opens no second box.
        if (asking_) return true;
        asking_ = true;
        platform::ui().messageBox(platform::MessageKind::Warning,
                                  riskIdOffsetRangeText(minimum(), maximum()), "",
                                  platform::buttons::OK);
        // value() is the last number accepted while typing, not the refused text. With a lower
        // bound of -5, typing -12 passes through -1, which is accepted, so the field returns to
        // -1.
        lineEdit()->setText(textFromValue(value()));
        setFocus();
        selectAll();
        asking_ = false;
        return true;
    }

protected:
    QValidator::State validate(QString& input, int& pos) const override {
        (void)pos;
        const QString typed = input.trimmed();
        // An empty field or a lone minus is a stage on the way to a number, so it may stand while
        // typing.
        if (typed.isEmpty() || typed == QLatin1String("-")) return QValidator::Intermediate;
        bool number = false;
        const qlonglong v = typed.toLongLong(&number);
        // Six characters hold a sign and five digits, the width of the upper bound 99999; 100000
        // also fits and is left to the range test. toLongLong would take a plus sign, so it is
        // turned away here.
        if (!number || typed.startsWith('+') || typed.size() > 6) return QValidator::Invalid;
        // Intermediate lets a number outside the range stand in the field until refuseOutOfRange
        // reports it; Invalid would block the keystroke without a word.
        return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }
    void keyPressEvent(QKeyEvent* event) override {
        // On a refused number the key stops here: the base handler would replace the text with a
        // valid number and let Enter travel on to the dialog.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && refuseOutOfRange())
            return;
        QSpinBox::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        if (event->reason() == Qt::ActiveWindowFocusReason ||
            event->reason() == Qt::PopupFocusReason) {
            // Another window or a menu: the typed text stays for the user's return.
            QWidget::focusOutEvent(event);
            return;
        }
        // Tested before the base class runs, because its focusOutEvent interprets the text and
        // replaces a number outside the range.
        if (outOfRange(text())) {
            pending_ = true;
            // Asked once the focus has moved; Ok asks at once (see okClick).
            QTimer::singleShot(0, this, [this] {
                // No message if the window has closed meanwhile, or if an earlier
                // refuseOutOfRange, such as the one from okClick, has asked already and cleared
                // pending_.
                if (pending_ && window()->isVisible()) refuseOutOfRange();
                pending_ = false;
            });
        }
        QSpinBox::focusOutEvent(event);
    }

private:
    // Text that is not a number, such as an empty field or a lone minus, does not count as out of
    // range; the base class corrects it without a message.
    bool outOfRange(const QString& text) const {
        bool number = false;
        const qlonglong v = text.trimmed().toLongLong(&number);
        return number && (v < minimum() || v > maximum());
    }

    bool pending_ = false;
    bool asking_ = false;
};

} // namespace

TElementpropertiesForm::TElementpropertiesForm(TElement& element, const OpenElements& elements,
                                               QWidget* parent)
    : QDialog(parent ? parent : MainForm()), elements_(elements), session_(element) {
    setObjectName("ElementpropertiesForm");
    setWindowTitle("Element Properties");

    // 1. Name.
    ElemNameEdit = new QLineEdit(this);
    ElemNameEdit->setObjectName("ElemNameEdit");
    ElemNameEdit->setMaxLength(static_cast<int>(kElementNameCapacity));
    lblNameBlank = WarningLabel("Element Name cannot be blank!", this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("Element Name:", this));
    nameRow->addWidget(ElemNameEdit, 1);

    // 2. Notes and the hidden maximum.
    btnViewNotes = new QPushButton("View/Edit Element Notes", this);
    btnViewNotes->setToolTip("Read/Edit Element Notes");
    lblMaxActions = new QLabel("Max Actions per Risk/Question:", this);
    edtMaxActions = new TUintEdit(this);
    edtMaxActions->setObjectName("edtMaxActions");
    edtMaxActions->setMaxLength(4);
    edtMaxActions->setFixedWidth(60);
    lblMaxActions->setVisible(false);
    edtMaxActions->setVisible(false);
    auto* notesRow = new QHBoxLayout;
    notesRow->addWidget(btnViewNotes);
    notesRow->addStretch(1);
    notesRow->addWidget(lblMaxActions);
    notesRow->addWidget(edtMaxActions);

    QGroupBox* keyBox = buildKeyBox();
    QGroupBox* udfBox = buildUdfBox();
    QGroupBox* udsBox = buildUdsBox();
    QGroupBox* adjBox = buildOffsetsBox();

    btnOk = new QPushButton("&Ok", this);
    btnOk->setObjectName("btnOk");
    btnCancel = new QPushButton("&Cancel", this);
    auto* btnHelp = new QPushButton("&Help", this);
    lblF10 = KeyLabel("F10:", this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(lblF10);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnHelp);

    auto* columns = new QHBoxLayout;
    auto* leftColumn = new QVBoxLayout;
    leftColumn->addWidget(keyBox);
    leftColumn->addWidget(udfBox);
    columns->addLayout(leftColumn);
    columns->addWidget(udsBox);
    auto* main = new QVBoxLayout(this);
    main->addLayout(nameRow);
    main->addWidget(lblNameBlank);
    main->addLayout(notesRow);
    main->addLayout(columns);
    main->addWidget(adjBox);
    main->addLayout(bottom);
    // Push buttons in a dialog are auto-default, so Enter in a field could press one of them, for
    // instance the notes button. The loop has to follow the creation of the buttons.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    // ---- Opening ----
    loading_ = true;
    ElemNameEdit->setText(platform::fromCp1252(session_.fields.name));
    edtSecKey1->setText(platform::fromCp1252(session_.fields.key1));
    edtSecKey2->setText(platform::fromCp1252(session_.fields.key2));
    for (int32_t i = 0; i < kUdfCount; ++i) {
        const auto si = static_cast<size_t>(i);
        edtUdf[si]->setText(platform::fromCp1252(session_.fields.udfNames[si]));
        chkUdfActive[si]->setChecked(session_.fields.udfActive[si]);
    }
    // A negative maximum is shown as 0; cast directly, -1 would become 4294967295.
    edtMaxActions->setLongValue(static_cast<uint32_t>(std::max(session_.fields.maxActions, 0)));
    loading_ = false;
    // This also corrects the working copies: refreshUdsButton switches off a selection that has no
    // options.
    for (int32_t i = 0; i < kUserVarDefCount; ++i) refreshUdsButton(i);

    connectControls(btnHelp);

    if (session_.readOnly()) {
        setWindowTitle("Element Properties  (read-only)");
        // findChildren searches all levels, so this reaches the line edits inside the spin boxes
        // too. The notes, Cancel and Help buttons stay usable.
        for (QLineEdit* e : findChildren<QLineEdit*>()) e->setReadOnly(true);
        for (QWidget* w : std::initializer_list<QWidget*>{btnResetUdf, btnApplyUdf, btnApplyUds})
            w->setEnabled(false);
        for (QCheckBox* c : findChildren<QCheckBox*>()) c->setEnabled(false);
        for (QPushButton* b : btnEditUds) b->setEnabled(false);
        for (QSpinBox* s : numAdjIds) s->setEnabled(false);
    }
    // The handlers were connected after the fields were filled, so nothing has judged the opening
    // state yet. In a read-only window this call is also what disables Ok.
    validate();
}

// The security key, typed twice.
QGroupBox* TElementpropertiesForm::buildKeyBox() {
    auto* keyBox = new QGroupBox("Security Key:", this);
    edtSecKey1 = new QLineEdit(keyBox);
    edtSecKey2 = new QLineEdit(keyBox);
    for (QLineEdit* e : {edtSecKey1, edtSecKey2}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(static_cast<int>(kSecurityKeyCapacity));
    }
    edtSecKey1->setObjectName("edtSecKey1");
    edtSecKey2->setObjectName("edtSecKey2");
    lblReenter = new QLabel("Re-enter:", keyBox);
    lblKeysMatch = WarningLabel("Security keys must match!", keyBox);
    auto* keyGrid = new QGridLayout(keyBox);
    keyGrid->addWidget(new QLabel("Enter key:", keyBox), 0, 0);
    keyGrid->addWidget(edtSecKey1, 0, 1);
    keyGrid->addWidget(lblReenter, 1, 0);
    keyGrid->addWidget(edtSecKey2, 1, 1);
    keyGrid->addWidget(new QLabel("Note:  Security keys are case-sensitive!", keyBox), 0, 2);
    keyGrid->addWidget(lblKeysMatch, 1, 2);
    return keyBox;
}

// The names of the user-defined flags and whether each is active.
QGroupBox* TElementpropertiesForm::buildUdfBox() {
    auto* udfBox = new QGroupBox("User Defined Flags:", this);
    auto* udfGrid = new QGridLayout(udfBox);
    udfGrid->addWidget(new QLabel("Enter name of each flag:", udfBox), 0, 0, 1, 3);
    for (int32_t i = 0; i < kUdfCount; ++i) {
        const auto si = static_cast<size_t>(i);
        lblUdf[si] = new QLabel("User Flag " + Letter(i) + ":", udfBox);
        edtUdf[si] = new QLineEdit(udfBox);
        edtUdf[si]->setObjectName("edtUdf" + Letter(i));
        edtUdf[si]->setMaxLength(15);
        chkUdfActive[si] = new QCheckBox("Active", udfBox);
        chkUdfActive[si]->setObjectName("chkUdfActive" + Letter(i));
        udfGrid->addWidget(lblUdf[si], i + 1, 0);
        udfGrid->addWidget(edtUdf[si], i + 1, 1);
        udfGrid->addWidget(chkUdfActive[si], i + 1, 2);
    }
    lblUdfUnique = WarningLabel("Note:  Names of active UDFs must be unique!", udfBox);
    lblUdfBlank = WarningLabel("Note:  Names of active UDFs cannot be blank!", udfBox);
    btnResetUdf = new QPushButton("Reset blank UDF names", udfBox);
    btnResetUdf->setFlat(true);
    QSizePolicy resetPolicy = btnResetUdf->sizePolicy();
    resetPolicy.setRetainSizeWhenHidden(true); // shown while a name is blank: keeps its row
    btnResetUdf->setSizePolicy(resetPolicy);
    btnApplyUdf = new QPushButton("Apply these UDF names to ALL open Elements", udfBox);
    // The flags fill rows 1 to kUdfCount, and the notes start at the fixed row 7, so more than six
    // flags would run into them.
    udfGrid->addWidget(lblUdfUnique, 7, 0, 1, 3);
    udfGrid->addWidget(lblUdfBlank, 8, 0, 1, 3);
    udfGrid->addWidget(btnResetUdf, 9, 0, 1, 3, Qt::AlignLeft);
    udfGrid->addWidget(btnApplyUdf, 10, 0, 1, 3);
    return udfBox;
}

// The user-defined selections, each with its editor button.
QGroupBox* TElementpropertiesForm::buildUdsBox() {
    auto* udsBox = new QGroupBox("User Defined Selections:", this);
    auto* udsGrid = new QGridLayout(udsBox);
    for (int32_t i = 0; i < kUserVarDefCount; ++i) {
        const auto si = static_cast<size_t>(i);
        lblUds[si] = new QLabel("Selection " + Letter(i) + ":", udsBox);
        // eventFilter knows a selection's label or button by this property and takes the index
        // from it. Both accept a drop, but only the label starts a drag.
        lblUds[si]->setProperty("udsIndex", i);
        lblUds[si]->setAcceptDrops(true);
        lblUds[si]->setCursor(Qt::OpenHandCursor);
        lblUds[si]->installEventFilter(this);
        btnEditUds[si] = new QPushButton(udsBox);
        btnEditUds[si]->setObjectName("btnEditUds" + Letter(i));
        btnEditUds[si]->setProperty("udsIndex", i);
        btnEditUds[si]->setAcceptDrops(true);
        btnEditUds[si]->installEventFilter(this);
        btnEditUds[si]->setMinimumWidth(170);
        chkUdsActive[si] = new QCheckBox("Active", udsBox);
        chkUdsActive[si]->setObjectName("chkUdsActive" + Letter(i));
        udsGrid->addWidget(lblUds[si], i, 0);
        udsGrid->addWidget(btnEditUds[si], i, 1);
        udsGrid->addWidget(chkUdsActive[si], i, 2);
    }
    // Row 8 is fixed as well: the selections fill the rows from 0, so there is room for eight
    // above it.
    udsGrid->addWidget(new QLabel("(Click buttons to edit individual selection settings.)", udsBox),
                       8, 0, 1, 3);
    btnApplyUds = new QPushButton("Apply these UDS settings to ALL open Elements", udsBox);
    udsGrid->addWidget(btnApplyUds, 9, 0, 1, 3);
    return udsBox;
}

// The offsets added to the risk numbers of each group.
QGroupBox* TElementpropertiesForm::buildOffsetsBox() {
    auto* adjBox = new QGroupBox(this);
    auto* adjGrid = new QHBoxLayout(adjBox);
    const char* adjLabels[kGroupCount] = {
        "Adjust Risk Ids - Process Risks:", "Product Risks:", "Problems:"};
    const char* adjNames[kGroupCount] = {"numAdjProcIds", "numAdjProdIds", "numAdjProbIds"};
    for (int32_t g = 0; g < kGroupCount; ++g) {
        const auto sg = static_cast<size_t>(g);
        // okClick casts the entries of numAdjIds back to OffsetSpinBox without a check, so they
        // must be created as that type.
        numAdjIds[sg] = new OffsetSpinBox(adjBox);
        numAdjIds[sg]->setObjectName(adjNames[g]);
        // The lower bound differs by group and comes from the session. An upper bound of more than
        // five digits would also need a longer text limit in OffsetSpinBox::validate.
        numAdjIds[sg]->setRange(session_.offsetLowerBounds[sg], 99999);
        numAdjIds[sg]->setValue(0);
        adjGrid->addWidget(new QLabel(adjLabels[g], adjBox));
        adjGrid->addWidget(numAdjIds[sg]);
    }
    adjGrid->addStretch(1);
    return adjBox;
}

// Runs once the controls are built and filled, since it connects to them by pointer and puts the
// filter on the children that exist at that moment. The offset fields get no handler; readFields
// picks up their values.
void TElementpropertiesForm::connectControls(QPushButton* btnHelp) {
    auto changed = [this] { validate(); };
    connect(ElemNameEdit, &QLineEdit::textChanged, this, changed);
    connect(edtSecKey1, &QLineEdit::textChanged, this, changed);
    connect(edtSecKey2, &QLineEdit::textChanged, this, changed);
    connect(edtMaxActions, &QLineEdit::textChanged, this, changed);
    for (int32_t i = 0; i < kUdfCount; ++i) {
        connect(edtUdf[static_cast<size_t>(i)], &QLineEdit::textChanged, this, changed);
        connect(chkUdfActive[static_cast<size_t>(i)], &QCheckBox::toggled, this, changed);
    }
    editSelection = [this](int32_t index, std::array<TUserVarDef, kUserVarDefCount>& defs) {
        return EditUdsDefinition(index, defs, this);
    };
    editNotes = [this](TElement& scratch) { ShowElementNotes(scratch, true, this); };
    for (int32_t i = 0; i < kUserVarDefCount; ++i) {
        // The member is looked up at each click, so an editSelection replaced after construction
        // takes effect. Its result is not needed: the button is redrawn from the working copy
        // either way.
        connect(btnEditUds[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] {
            if (editSelection) editSelection(i, session_.uds);
            refreshUdsButton(i);
        });
        // Unlike toggled, clicked is not sent by setChecked, so refreshUdsButton can set the box
        // without writing back into the working copy.
        connect(chkUdsActive[static_cast<size_t>(i)], &QCheckBox::clicked, this,
                [this, i](bool on) { session_.uds[static_cast<size_t>(i)].active = on; });
    }
    connect(btnViewNotes, &QPushButton::clicked, this, [this] {
        // A read-only window changes nothing; its notes open on the element itself, where
        // the notes window's own rights and change log apply.
        if (session_.readOnly()) {
            ShowElementNotes(session_.element(), false, this);
        } else if (editNotes) {
            editNotes(session_.scratch);
        }
    });
    connect(btnResetUdf, &QPushButton::clicked, this, [this] {
        readFields();
        session_.resetBlankUdfNames();
        for (int32_t i = 0; i < kUdfCount; ++i)
            edtUdf[static_cast<size_t>(i)]->setText(
                platform::fromCp1252(session_.fields.udfNames[static_cast<size_t>(i)]));
    });
    // Both Apply buttons act on the open elements at the click, without waiting for Ok.
    connect(btnApplyUdf, &QPushButton::clicked, this, [this] {
        readFields();
        applyUdfNamesToAll(elements_, session_.fields);
    });
    connect(btnApplyUds, &QPushButton::clicked, this,
            [this] { applyUdsToAll(elements_, session_.uds); });
    connect(btnOk, &QPushButton::clicked, this, [this] { okClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp(kHelpTopic); });
    installDialogKeys(this, btnOk, btnCancel, [] { ShowHelp(kHelpTopic); });
    // The hidden field's key word may be typed wherever the focus is.
    installEventFilter(this);
    // The selection labels and buttons have this filter already; installing it again only moves it
    // to the front, so an event is not handled twice.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

// Copies controls to session, turning Qt's text into the Cp1252 the session holds. session_.uds is
// left out because its handlers write to it directly.
void TElementpropertiesForm::readFields() {
    ElementPropsFields& f = session_.fields;
    f.name = platform::toCp1252(ElemNameEdit->text());
    f.key1 = platform::toCp1252(edtSecKey1->text());
    f.key2 = platform::toCp1252(edtSecKey2->text());
    for (int32_t i = 0; i < kUdfCount; ++i) {
        const auto si = static_cast<size_t>(i);
        f.udfNames[si] = platform::toCp1252(edtUdf[si]->text());
        f.udfActive[si] = chkUdfActive[si]->isChecked();
    }
    // Read even while the field is hidden; it then still holds the number loaded at opening.
    f.maxActions = static_cast<int32_t>(edtMaxActions->LongValue());
    // value() never shows a refused text, only the last accepted number, which is why okClick
    // calls refuseOutOfRange before it reads.
    for (int32_t g = 0; g < kGroupCount; ++g)
        session_.offsets[static_cast<size_t>(g)] = numAdjIds[static_cast<size_t>(g)]->value();
}

void TElementpropertiesForm::validate() {
    // Reading half-filled controls would copy their empty texts over the values the session has
    // loaded.
    if (loading_) return;
    readFields();
    const ElementPropsCheck c = session_.check();
    lblUdfBlank->setVisible(c.activeBlank);
    btnResetUdf->setVisible(c.anyBlank);
    lblUdfUnique->setVisible(c.uniqueNote());
    btnApplyUdf->setEnabled(c.applyUdfEnabled() && !session_.readOnly());
    for (int32_t i = 0; i < kUdfCount; ++i) {
        SetRed(edtUdf[static_cast<size_t>(i)], c.udfRed[static_cast<size_t>(i)]);
        SetRed(lblUdf[static_cast<size_t>(i)], c.udfRed[static_cast<size_t>(i)]);
    }
    lblKeysMatch->setVisible(c.keysDiffer);
    SetRed(lblReenter, c.keysDiffer);
    lblNameBlank->setVisible(c.nameBlank);
    // okClick takes the enabled state of btnOk as the verdict, so the read-only test has to be
    // part of it.
    const bool ok = c.okEnabled && !session_.readOnly();
    btnOk->setEnabled(ok);
    lblF10->setEnabled(ok);
}

// Redraws one selection's row from its working copy; needed after anything that changes
// session_.uds[i] other than the Active box itself.
void TElementpropertiesForm::refreshUdsButton(int32_t i) {
    const auto si = static_cast<size_t>(i);
    TUserVarDef& def = session_.uds[si];
    // A selection without options cannot be active. The working copy is changed here, not just the
    // box, so the session sees the same state.
    if (def.optionCount <= 0) def.active = false;
    QString caption = platform::fromCp1252(def.name == kBlankUdfMark ? std::string() : def.name);
    // A single & in a button's text marks a shortcut letter: R&D must be set as R&&D to show as
    // R&D.
    caption.replace(QStringLiteral("&"), QStringLiteral("&&"));
    btnEditUds[si]->setText(caption);
    chkUdsActive[si]->setChecked(def.active);
    chkUdsActive[si]->setEnabled(def.optionCount > 0 && !session_.readOnly());
}

// The two selections change places, so only their two rows are redrawn. False means that nothing
// was swapped.
bool TElementpropertiesForm::dropSelection(int32_t from, int32_t to) {
    if (session_.readOnly() || !session_.swapUds(from, to)) return false;
    refreshUdsButton(from);
    refreshUdsButton(to);
    return true;
}

bool TElementpropertiesForm::hiddenFieldShown() const {
    // isVisibleTo ignores whether the window itself is on screen, so the answer also holds before
    // the form is shown.
    return edtMaxActions->isVisibleTo(this);
}

void TElementpropertiesForm::okClick() {
    // Stops at the first offset refused, with the focus back in that field, so one message appears
    // at a time.
    for (QSpinBox* field : numAdjIds)
        if (static_cast<OffsetSpinBox*>(field)->refuseOutOfRange()) return;
    readFields();
    validate();
    // okClick is public and can run without a click on the button, so a disabled Ok must be
    // honoured here.
    if (!btnOk->isEnabled()) return;
    // If the session refuses, the window stays open with the typed values.
    if (session_.ok()) accept();
}

// Takes keys pressed with Ctrl, Alt and Shift together, records them, and shows the maximum's
// label and field once the key word is complete. True means that the key is used up.
bool TElementpropertiesForm::hiddenKey(QKeyEvent* key) {
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    if ((key->modifiers() & all) != all || key->key() < 32 || key->key() > 127) return false;
    auto code = static_cast<uint16_t>(key->key());
    RecordTypedKey(code);
    // Just the last seven keys are compared, so a mistyped start needs no reset; the size test
    // keeps size() - 7 from wrapping below zero. A key word of another length would never match.
    if (gTypedKeys.size() >= 7 &&
        gTypedKeys.compare(gTypedKeys.size() - 7, 7, kHiddenFieldKeyWord) == 0) {
        lblMaxActions->setVisible(true);
        edtMaxActions->setVisible(true);
    }
    // The key is used up whether or not it belongs to the word, so neither the focused field nor a
    // parent, whose filter would record it again, receives it.
    return true;
}

bool TElementpropertiesForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (hiddenKey(static_cast<QKeyEvent*>(event))) return true;
        break;
    case QEvent::MouseButtonPress:
        // Only noted, not consumed: a press becomes a drag once the mouse has moved far enough
        // from this point.
        if (watched->property("udsIndex").isValid() && qobject_cast<QLabel*>(watched))
            dragStart_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        break;
    case QEvent::MouseMove: {
        auto* label = qobject_cast<QLabel*>(watched);
        auto* move = static_cast<QMouseEvent*>(event);
        if (label && label->property("udsIndex").isValid() && (move->buttons() & Qt::LeftButton) &&
            (move->position().toPoint() - dragStart_).manhattanLength() >=
                QApplication::startDragDistance() &&
            !session_.readOnly()) {
            auto* drag = new QDrag(label);
            auto* data = new QMimeData;
            // The drag takes over the mime data and has the label as parent, so neither is deleted
            // here.
            data->setData(kDragFormat, QByteArray::number(label->property("udsIndex").toInt()));
            drag->setMimeData(data);
            // Blocks until the button is released; the Drop case below runs before it returns.
            drag->exec(Qt::MoveAction);
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter and move events both derive from QDropEvent, so one cast serves the two cases.
        auto* drag = static_cast<QDropEvent*>(event);
        const QVariant target = watched->property("udsIndex");
        // A selection dragged over its own label or button is not accepted, as there is nothing to
        // swap.
        if (target.isValid() && drag->mimeData()->hasFormat(kDragFormat) &&
            drag->mimeData()->data(kDragFormat).toInt() != target.toInt()) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QVariant target = watched->property("udsIndex");
        if (target.isValid() && drop->mimeData()->hasFormat(kDragFormat)) {
            // Label C dropped on button A carries "2" and finds index 0, giving dropSelection(2,
            // 0).
            dropSelection(drop->mimeData()->data(kDragFormat).toInt(), target.toInt());
            drop->acceptProposedAction();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowElementProperties(TElement& element, const OpenElements& elements, QWidget* parent) {
    TElementpropertiesForm form(element, elements, parent);
    // The form lives on the stack, so it must be unregistered before the function returns, or the
    // registered pointer would outlive it.
    RegisterChildWindow(&form);
    const bool ok = form.exec() == QDialog::Accepted;
    UnregisterChildWindow(&form);
    return ok;
}

} // namespace korva
