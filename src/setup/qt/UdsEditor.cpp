/*
 * Edits one user-defined selection, that is its name, its active flag and its list of options with
 * their codes, with a second small dialog for a single option. The main dialog keeps its data in
 * session_ and the widgets only show it: typing is copied into the session, validateOptions turns
 * the session's check into warnings and enabled buttons, and refreshList follows a change of the
 * entries. Buttons, context menu and list keys all end in the same few methods. The caller's
 * definitions are passed to the session for storing when OK is pressed. EditUdsDefinition and
 * EditUdsOption run the two dialogs modally.
 */
#include "setup/qt/UdsEditor.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/qt/FormSaver.h"
#include "controls/qt/HelpInfo.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/NewVlb.h"
#include "model/References.h"
#include "model/Settings.h"
#include "platform/PlainText.h"
#include "platform/qt/QtText.h"
#include "setup/qt/FieldLimits.h"
#include "setup/qt/OptionListWindow.h"

namespace korva {

namespace {

constexpr const char* kHelpTopic = "Editing User-Defined Selection Options";
constexpr const char* kCodesHelpTopic = "About User-Defined Selection Codes";
constexpr const char* kKeyboardHelp =
    "Ctrl + Up/Down: Move selected item up/down\r    (Note: you must first click on the Options "
    "list to do this.)\r\rF2: Edit currently selected item\r";
constexpr const char* kPlainDirections = "Enter the text of the new option, then click \"Add\".";
constexpr const char* kCodeDirections =
    "Enter the text of the new option and a unique (max 4 char) code to identify it, then click "
    "the \"+\" button.\rYou may leave the code blank, and it will be generated for you.";
constexpr int32_t kRowHeight = 23;
// Shared by the row drawing and the header above the list, so that the codes stand under their
// heading.
constexpr int32_t kCodeColumn = 300;

} // namespace

// The definitions are held by reference until OK and must outlive the dialog. The order of the
// steps matters: widgets first, then layout, then handlers, and the first values last.
TfrmEditUdsDef::TfrmEditUdsDef(int32_t index,
                               std::array<TUserVarDef, kUserVarDefCount>& definitions,
                               QWidget* parent)
    : QDialog(parent ? parent : MainForm()), definitions_(definitions),
      session_(index, definitions) {
    setObjectName("frmEditUdsDef");
    setWindowTitle("Edit User-Defined Selection Options");

    edtName = new QLineEdit(this);
    edtName->setObjectName("edtName");
    edtName->setFixedWidth(240);
    chkActive = new QCheckBox("&Active", this);
    btnResetName = new QPushButton("&Reset Default Name", this);
    btnResetName->setFlat(true);
    lblNameUnique = WarningLabel("Note:  Names of selections must be unique!", this);
    lblNameBlank = WarningLabel("Note:  Names of selections cannot be blank!", this);
    auto* nameLabel = new QLabel("&Name:", this);
    nameLabel->setBuddy(edtName);

    edtOption = new QLineEdit(this);
    edtOption->setObjectName("edtOption");
    edtCode = new QLineEdit(this);
    edtCode->setObjectName("edtCode");
    edtCode->setFixedWidth(70);
    btnAdd = new QPushButton("Add", this);
    btnPlus = new QPushButton("+", this);
    btnPlus->setToolTip("Add Option");
    btnPlus->setFixedWidth(30);
    lblDirections = new QLabel(this);
    lblDirections->setWordWrap(true);
    lblOptionUnique = WarningLabel("Options must be unique!", this);
    lblOptionBlank = WarningLabel("Options cannot be blank!", this);
    lblCodeUnique = WarningLabel("Codes must be unique!", this);
    lblNoOptions = WarningLabel("You must have at least one option!", this);
    chkShowCodes = new QCheckBox("Show Codes", this);
    btnCodesHelp = new QPushButton("?", this);
    btnCodesHelp->setFixedWidth(24);
    btnCodesHelp->setToolTip("About User-Defined Selection Codes");
    btnDeleteAll = new QPushButton("Delete All Options && Codes", this);
    btnDeleteAll->setFlat(true);

    // The buttons used by the list's lambdas do not exist yet. The lambdas read the members only
    // when they run, so nothing may trigger them before the buttons below are made.
    buildOptionList();

    btnMoveUp = new QPushButton("Move &Up", this);
    btnMoveDown = new QPushButton("Move &Down", this);
    btnEdit = new QPushButton("&Edit", this);
    btnDelete = new QPushButton("Delete", this);
    btnSort = new QPushButton("&Sort", this);
    btnOk = new QPushButton("&Ok", this);
    btnOk->setObjectName("btnOk");
    btnCancel = new QPushButton("&Cancel", this);
    auto* btnHelp = new QPushButton("&Help", this);
    lblF10 = KeyLabel("F10:", this);
    // Enter in the option and code fields means "add", so no button may become the default one and
    // take the key.
    for (QPushButton* b : {btnResetName, btnAdd, btnPlus, btnCodesHelp, btnDeleteAll, btnMoveUp,
                           btnMoveDown, btnEdit, btnDelete, btnSort, btnOk, btnCancel, btnHelp})
        b->setAutoDefault(false);

    // This also creates lblCodeHeader, which setCodesDisplay writes to, so it must come before
    // that call.
    arrangeControls(nameLabel, btnHelp);

    connectControls(btnHelp);
    new TFormSaver(this);
    installEventFilter(this); // F2, F9 and Ctrl+F1 wherever the focus is
    // The handlers are already connected, so syncing_ keeps the changed handler from copying and
    // checking half-filled fields. The two check boxes do not look at it; their handlers merely
    // store the value they were just given.
    syncing_ = true;
    edtName->setText(platform::fromCp1252(session_.name));
    chkActive->setChecked(session_.active);
    chkShowCodes->setChecked(displayUdsCodes);
    syncing_ = false;
    // Read back from the field, so that the session holds what the user sees even if the typing
    // limit or the code page conversion altered the name.
    session_.name = platform::toCp1252(edtName->text());
    // Called directly because a check box signals only a change: with displayUdsCodes false the
    // box stays unchecked, no signal comes, and the code field would stay visible.
    setCodesDisplay(displayUdsCodes);
    // Fills the list and makes the first check of the whole dialog.
    refreshList();
}

// The list of options with its drawing and its context menu.
void TfrmEditUdsDef::buildOptionList() {
    vlbOptions = new TNewVlb(this);
    vlbOptions->setObjectName("vlbOptions");
    vlbOptions->setOwnerDraw(true);
    vlbOptions->setRowHeight(kRowHeight);
    vlbOptions->setIntegralHeight(false);
    vlbOptions->setMinimumSize(360, 260);
    vlbOptions->installEventFilter(this);
    vlbOptions->setContextMenuPolicy(Qt::DefaultContextMenu);
    // The session's entries change before refreshList tells the list its new count, so a row may
    // be asked for that is already gone; it gets a single space.
    vlbOptions->OnGetItem = [this](int32_t i, std::string& text) {
        text = i >= 0 && i < static_cast<int32_t>(session_.entries.size())
                   ? session_.entries[static_cast<size_t>(i)]
                   : std::string(" ");
        // An empty entry also becomes a space, so the list never gets an empty text from here.
        if (text.empty()) text = " ";
    };
    vlbOptions->OnDrawItem = [this](QPainter& painter, int32_t i, QRect rect, const QString&) {
        if (i < 0 || i >= static_cast<int32_t>(session_.entries.size())) return;
        const std::string& entry = session_.entries[static_cast<size_t>(i)];
        // The highlight follows the list's own index; refreshList brings it in line with
        // session_.selected.
        const bool selected = i == vlbOptions->ItemIndex();
        painter.fillRect(rect, selected ? palette().highlight() : palette().base());
        painter.setPen(selected ? palette().highlightedText().color() : palette().text().color());
        QRect textRect = rect.adjusted(4, 0, 0, 0);
        // With codes shown, the text must end 8 pixels before the code column, at 292 from the
        // row's left edge; longer text is cut with an ellipsis. Without codes it may use the whole
        // row.
        if (displayUdsCodes) textRect.setRight(rect.left() + kCodeColumn - 8);
        painter.drawText(
            textRect, Qt::AlignVCenter | Qt::AlignLeft,
            painter.fontMetrics().elidedText(platform::fromCp1252(optionEntryText(entry)),
                                             Qt::ElideRight, textRect.width()));
        if (displayUdsCodes) {
            painter.drawText(rect.adjusted(kCodeColumn, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             platform::fromCp1252(optionEntryCode(entry)));
        }
    };
    connectOptionList(vlbOptions, this, listActions());

    mnuOptions = new QMenu(this);
    QAction* mnuEdit =
        mnuOptions->addAction("&Edit Selected Item", this, [this] { editSelected(); });
    QAction* mnuDelete =
        mnuOptions->addAction("&Delete Selected Item", this, [this] { deleteSelected(); });
    QAction* mnuSort = mnuOptions->addAction("&Sort Options", this, [this] { sortOptions(); });
    // The menu copies the state of the buttons each time it opens, so updateButtons stays the one
    // place that decides what is possible.
    connect(mnuOptions, &QMenu::aboutToShow, this, [this, mnuEdit, mnuDelete, mnuSort] {
        mnuEdit->setEnabled(btnEdit->isEnabled());
        mnuDelete->setEnabled(btnDelete->isEnabled());
        mnuSort->setEnabled(btnSort->isEnabled());
    });
}

// Name row on top; new option, list and list buttons in the middle; OK, Cancel, Help below.
void TfrmEditUdsDef::arrangeControls(QLabel* nameLabel, QPushButton* btnHelp) {
    auto* top = new QGridLayout;
    top->addWidget(nameLabel, 0, 0);
    top->addWidget(edtName, 0, 1);
    top->addWidget(chkActive, 0, 2);
    top->addWidget(btnResetName, 0, 3);
    top->addWidget(lblNameUnique, 1, 1, 1, 3);
    top->addWidget(lblNameBlank, 2, 1, 1, 3);
    top->setColumnStretch(4, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("New Option:", this));
    auto* newRow = new QHBoxLayout;
    newRow->addWidget(edtOption, 1);
    newRow->addWidget(edtCode);
    newRow->addWidget(btnPlus);
    left->addLayout(newRow);
    left->addWidget(btnAdd, 0, Qt::AlignLeft);
    left->addWidget(lblDirections);
    // Hidden labels take no room in a layout, so the warnings that apply move up directly below
    // the directions.
    for (QLabel* w : {lblOptionUnique, lblOptionBlank, lblCodeUnique, lblNoOptions})
        left->addWidget(w);
    left->addStretch(1);
    auto* codesRow = new QHBoxLayout;
    codesRow->addWidget(chkShowCodes);
    codesRow->addWidget(btnCodesHelp);
    codesRow->addStretch(1);
    left->addLayout(codesRow);
    left->addWidget(btnDeleteAll, 0, Qt::AlignLeft);
    // A layout has no fixed width of its own, so the column is wrapped in a widget that has one.
    auto* leftBox = new QWidget(this);
    leftBox->setLayout(left);
    leftBox->setFixedWidth(230);

    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Button);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 2, 4, 2);
    auto* textHeader = new QLabel("Option Text", header);
    // The left margin of 4 and this width of 296 add up to 300, where the rows begin to draw their
    // codes.
    textHeader->setFixedWidth(kCodeColumn - 4);
    lblCodeHeader = new QLabel(header);
    headerRow->addWidget(textHeader);
    headerRow->addWidget(lblCodeHeader, 1);
    auto* centre = new QVBoxLayout;
    centre->setSpacing(0);
    centre->addWidget(header);
    centre->addWidget(vlbOptions, 1);

    auto* right = new QVBoxLayout;
    for (QPushButton* b : {btnMoveUp, btnMoveDown, btnEdit, btnDelete, btnSort})
        right->addWidget(b);
    right->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(leftBox);
    middle->addLayout(centre, 1);
    middle->addLayout(right);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(lblF10);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnHelp);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(middle, 1);
    main->addLayout(bottom);
    setMinimumSize(652, 420);
    setMaximumWidth(873);
    resize(700, 440);
}

// Typing limits and the handlers of the fields and buttons.
void TfrmEditUdsDef::connectControls(QPushButton* btnHelp) {
    limitToFieldWidth(edtName, kUdsNameMaxChars);
    // The dialog for a single option sets the same limits, so an option typed here can be edited
    // there under equal terms. Change both together.
    limitTyping(edtOption, {kUdsOptionMaxChars, kUdsOptionMaxPixels, false, {}});
    limitTyping(edtCode, {kUdsCodeMaxChars, kUdsCodeMaxPixels, true, {}});
    // Lets eventFilter see Enter in these two fields.
    edtOption->installEventFilter(this);
    edtCode->installEventFilter(this);

    // Copies all three fields whichever one changed, since the check looks at the session as a
    // whole. Nothing happens while syncing_ is set, which is how the code itself can fill or clear
    // the fields.
    auto changed = [this] {
        if (syncing_) return;
        session_.name = platform::toCp1252(edtName->text());
        session_.newOption = platform::toCp1252(edtOption->text());
        session_.newCode = platform::toCp1252(edtCode->text());
        validateOptions();
    };
    connect(edtName, &QLineEdit::textChanged, this, changed);
    connect(edtOption, &QLineEdit::textChanged, this, changed);
    connect(edtCode, &QLineEdit::textChanged, this, changed);
    connect(chkActive, &QCheckBox::toggled, this, [this](bool on) { session_.active = on; });
    // Setting the text runs the changed handler, which makes the check, so no call of
    // validateOptions is needed here.
    connect(btnResetName, &QPushButton::clicked, this, [this] {
        session_.resetDefaultName();
        edtName->setText(platform::fromCp1252(session_.name));
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] { addOption(); });
    connect(btnPlus, &QPushButton::clicked, this, [this] { addOption(); });
    connect(chkShowCodes, &QCheckBox::toggled, this, [this](bool on) { setCodesDisplay(on); });
    connect(btnCodesHelp, &QPushButton::clicked, this, [] { ShowHelp(kCodesHelpTopic); });
    connect(btnDeleteAll, &QPushButton::clicked, this, [this] {
        session_.deleteAll();
        // Clearing under syncing_ avoids a check after each field; refreshList makes a single one
        // when both are empty.
        syncing_ = true;
        edtOption->clear();
        edtCode->clear();
        syncing_ = false;
        refreshList();
    });
    connect(btnMoveUp, &QPushButton::clicked, this, [this] { moveUp(); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { moveDown(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { editSelected(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(btnSort, &QPushButton::clicked, this, [this] { sortOptions(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { okClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp(kHelpTopic); });
    installDialogKeys(this, btnOk, btnCancel, [] { ShowHelp(kHelpTopic); });
}

// displayUdsCodes is a setting outside this dialog and is changed at once, so the choice stays
// after Cancel and also holds for the dialog of a single option. The Add and + buttons do the same
// thing; just one of them is visible at a time.
void TfrmEditUdsDef::setCodesDisplay(bool show) {
    displayUdsCodes = show;
    edtCode->setVisible(show);
    btnPlus->setVisible(show);
    btnAdd->setVisible(!show);
    lblDirections->setText(crLines(show ? kCodeDirections : kPlainDirections));
    lblCodeHeader->setText(show ? QStringLiteral("Code") : QString());
    // A code left in the hidden field would go unseen into the next option. Clearing it runs the
    // changed handler, which empties the session's copy as well.
    if (!show) edtCode->clear();
    // The rows are drawn with or without the code column, so they have to be painted again.
    vlbOptions->viewport()->update();
}

// One check of the session supplies the warnings and the state of Add and OK, so they cannot
// contradict each other. It reads the session and not the fields, which must therefore have been
// copied there first.
void TfrmEditUdsDef::validateOptions() {
    const UdsEditorCheck c = session_.check();
    lblOptionUnique->setVisible(c.optionNotUnique);
    lblCodeUnique->setVisible(c.codeNotUnique);
    lblNoOptions->setVisible(c.noOptions);
    lblOptionBlank->setVisible(c.optionBlank);
    lblNameBlank->setVisible(c.nameBlank);
    lblNameUnique->setVisible(c.nameNotUnique);
    btnAdd->setEnabled(c.addEnabled);
    btnPlus->setEnabled(c.addEnabled);
    btnOk->setEnabled(c.okEnabled);
    lblF10->setEnabled(c.okEnabled);
}

// To be called after each change of the entries: it passes on the new count, repairs the
// selection, repaints, and renews the warnings and buttons.
void TfrmEditUdsDef::refreshList() {
    const int32_t count = static_cast<int32_t>(session_.entries.size());
    vlbOptions->SetNumItems(count);
    // Keeps the selection in range after a deletion. With the last of three rows deleted, selected
    // 2 becomes 1; with no entries left it becomes -1, and the list's index is not set.
    if (session_.selected >= count) session_.selected = count - 1;
    if (session_.selected >= 0) vlbOptions->SetItemIndex(session_.selected);
    vlbOptions->viewport()->update();
    validateOptions();
    updateButtons();
}

// Follows the selection and the count alone. With 3 entries, row 0 can only move down and row 2
// only up, as 2 + 1 is not below 3. Sorting needs at least two entries.
void TfrmEditUdsDef::updateButtons() {
    const int32_t count = static_cast<int32_t>(session_.entries.size());
    const int32_t at = session_.selected;
    const bool has = at >= 0 && at < count;
    btnMoveUp->setEnabled(has && at > 0);
    btnMoveDown->setEnabled(has && at + 1 < count);
    btnEdit->setEnabled(has);
    btnDelete->setEnabled(has);
    btnSort->setEnabled(count >= 2);
    btnDeleteAll->setEnabled(count > 0);
}

// Enter in the fields comes here without passing through a button, so a refusal by session_.add()
// must be respected: the typed text then stays for correction. After success the focus returns to
// the option field for the next entry.
void TfrmEditUdsDef::addOption() {
    if (!session_.add()) return;
    syncing_ = true;
    edtOption->clear();
    edtCode->clear();
    syncing_ = false;
    refreshList();
    edtOption->setFocus();
}

// The menu and the list's keys call this too, so the button's state is tested here; it also stands
// for a valid selection. EditUdsOption writes the changed entry straight into the session's list.
void TfrmEditUdsDef::editSelected() {
    if (!btnEdit->isEnabled()) return;
    if (EditUdsOption(session_.entries, session_.selected, displayUdsCodes, this)) refreshList();
}

// The session reports whether anything was deleted, and only then is the list rebuilt. The move
// and sort methods below work in the same way.
void TfrmEditUdsDef::deleteSelected() {
    if (session_.deleteSelected()) refreshList();
}

// The list then takes its selection from session_.selected, so the session decides which row is
// highlighted after the move.
void TfrmEditUdsDef::moveUp() {
    if (session_.moveUp()) refreshList();
}

void TfrmEditUdsDef::moveDown() {
    if (session_.moveDown()) refreshList();
}

void TfrmEditUdsDef::sortOptions() {
    if (session_.sort()) refreshList();
}

// Checks again before trusting the button's state. The session can still refuse; the dialog then
// stays open and shows the session's present state with its warnings.
void TfrmEditUdsDef::okClick() {
    validateOptions();
    if (!btnOk->isEnabled()) return;
    if (session_.ok(definitions_)) {
        accept();
    } else {
        refreshList();
    }
}

// Bundles the dialog's own methods for the shared list handling. It is built anew for each event
// that reaches the filter, which is harmless because the lambdas hold nothing but the pointer to
// this dialog.
OptionListActions TfrmEditUdsDef::listActions() {
    OptionListActions actions;
    // A new selection leaves the entries as they are, so only the buttons are renewed and no check
    // is needed.
    actions.select = [this](int32_t row) {
        session_.selected = row;
        updateButtons();
    };
    actions.updateButtons = [this] { updateButtons(); };
    actions.deleteSelected = [this] { deleteSelected(); };
    actions.moveUp = [this] { moveUp(); };
    actions.moveDown = [this] { moveDown(); };
    actions.editSelected = [this] { editSelected(); };
    actions.sort = [this] { sortOptions(); };
    actions.keyboardHelp = kKeyboardHelp;
    return actions;
}

// Sees the events of the dialog, the list and the two entry fields. Enter in a field adds the
// option and is consumed, so the dialog does not act on it as well.
bool TfrmEditUdsDef::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if ((watched == edtOption || watched == edtCode) && enter) {
            addOption();
            return true;
        }
    }
    // Everything else is offered to the shared list handling first; what it does not take goes on
    // to QDialog.
    if (handleOptionListEvent(watched, event, vlbOptions, mnuOptions, this, listActions())) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

TfrmEditUdsOption::TfrmEditUdsOption(std::vector<std::string> others, const std::string& entry,
                                     bool showCode, QWidget* parent)
    : QDialog(parent ? parent : MainForm()), others_(std::move(others)), showCode_(showCode) {
    // others_ holds the options without the one being edited, so keeping its text or code does not
    // count as a duplicate of itself.
    setObjectName("frmEditUdsOption");
    setWindowTitle("Edit User-Defined Selection Option:");
    edtOption = new QLineEdit(platform::fromCp1252(optionEntryText(entry)), this);
    edtOption->setObjectName("edtOption");
    edtCode = new QLineEdit(platform::fromCp1252(optionEntryCode(entry)), this);
    edtCode->setObjectName("edtCode");
    edtCode->setFixedWidth(70);
    // The code field is hidden but still filled, because entry() reads it: an option edited with
    // codes switched off keeps its code.
    edtCode->setVisible(showCode);
    lblOptionUnique = WarningLabel("Options must be unique!", this);
    lblCodeUnique = WarningLabel("Codes must be unique!", this);
    lblOptionBlank = WarningLabel("Options cannot be blank!", this);
    lblCodeBlank = WarningLabel("Codes cannot be blank!", this);
    btnOk = new QPushButton("&Ok", this);
    auto* btnCancel = new QPushButton("&Cancel", this);
    auto* btnHelp = new QPushButton("&Help", this);
    auto* f10 = KeyLabel("F10:", this);
    for (QPushButton* b : {btnOk, btnCancel, btnHelp}) b->setAutoDefault(false);
    limitTyping(edtOption, {kUdsOptionMaxChars, kUdsOptionMaxPixels, false, {}});
    limitTyping(edtCode, {kUdsCodeMaxChars, kUdsCodeMaxPixels, true, {}});

    auto* fields = new QHBoxLayout;
    auto* optionLabel = new QLabel("Option Text:", this);
    optionLabel->setBuddy(edtOption);
    fields->addWidget(optionLabel);
    fields->addWidget(edtOption, 1);
    fields->addWidget(edtCode);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(f10);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnHelp);
    auto* main = new QVBoxLayout(this);
    main->addLayout(fields);
    for (QLabel* w : {lblOptionUnique, lblCodeUnique, lblOptionBlank, lblCodeBlank})
        main->addWidget(w);
    main->addStretch(1);
    main->addLayout(bottom);
    resize(420, 170);

    // Connected after the fields got their first texts, so the call at the end of the constructor
    // makes the first check.
    connect(edtOption, &QLineEdit::textChanged, this, [this] { validateOptions(); });
    connect(edtCode, &QLineEdit::textChanged, this, [this] { validateOptions(); });
    // Checks again before accepting, so the dialog closes with OK only when the check allows it.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        validateOptions();
        if (btnOk->isEnabled()) accept();
    });
    // The label is not a member, and validateOptions finds it by this name, so the name must be
    // set before the first check. If the two names differed, the label would just never be greyed.
    f10->setObjectName("lblF10");
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp(kHelpTopic); });
    installDialogKeys(this, btnOk, btnCancel, [] { ShowHelp(kHelpTopic); });
    new TFormSaver(this);
    validateOptions();
}

// Joins the two fields into one list entry, with surrounding blanks removed. makeOptionEntry takes
// the code first and the text second.
std::string TfrmEditUdsOption::entry() const {
    return makeOptionEntry(platform::trimmed(platform::toCp1252(edtCode->text())),
                           platform::trimmed(platform::toCp1252(edtOption->text())));
}

// The check is also told whether codes are shown, so it knows if the user can see the code field.
void TfrmEditUdsOption::validateOptions() {
    const UdsOptionCheck c = checkUdsOption(others_, platform::toCp1252(edtOption->text()),
                                            platform::toCp1252(edtCode->text()), showCode_);
    lblOptionUnique->setVisible(c.optionNotUnique);
    lblCodeUnique->setVisible(c.codeNotUnique);
    lblOptionBlank->setVisible(c.optionBlank);
    lblCodeBlank->setVisible(c.codeBlank);
    btnOk->setEnabled(c.okEnabled);
    if (auto* f10 = findChild<QLabel*>("lblF10")) f10->setEnabled(c.okEnabled);
}

// ---------------------------------------------------------------------------------------------

bool EditUdsDefinition(int32_t index, std::array<TUserVarDef, kUserVarDefCount>& definitions,
                       QWidget* parent) {
    TfrmEditUdsDef form(index, definitions, parent);
    // The form lives on the stack, so it must be unregistered before this function returns and
    // destroys it.
    RegisterChildWindow(&form);
    const bool ok = form.exec() == QDialog::Accepted;
    UnregisterChildWindow(&form);
    return ok;
}

// Returns false for a position outside the list and on Cancel, and the entries are then unchanged.
// On OK only the entry at that position is replaced, so the order stays the same.
bool EditUdsOption(std::vector<std::string>& entries, int32_t position, bool showCode,
                   QWidget* parent) {
    if (position < 0 || position >= static_cast<int32_t>(entries.size())) return false;
    // Works on a copy, since the real list must keep the entry: with A, B, C and position 1, the
    // dialog compares against A and C.
    std::vector<std::string> others = entries;
    others.erase(others.begin() + position);
    TfrmEditUdsOption form(std::move(others), entries[static_cast<size_t>(position)], showCode,
                           parent);
    RegisterChildWindow(&form);
    const bool ok = form.exec() == QDialog::Accepted;
    UnregisterChildWindow(&form);
    // The form has closed but still exists, so its fields can be read here. The position is still
    // right, because the dialog itself got only copies and cannot change the list.
    if (ok) entries[static_cast<size_t>(position)] = form.entry();
    return ok;
}

} // namespace korva
