/*
 * Lets the user edit the ordered list of classification levels, with one dialog for the whole list
 * and a second one for a single level. The list dialog works on a LevelListSession filled from the
 * given TSecClassInfo, and the result is written back only after OK. Buttons, menu and keys all
 * change the session first; refreshList() then brings the list, the warnings and the button states
 * in line with it. The rules themselves are asked of the session and of checkLevelEdit, while the
 * forms only show the answers. Texts are held as Windows-1252 strings in the model and converted
 * at the widgets.
 */
#include "setup/qt/ClassLevelsForm.h"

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

constexpr const char* kHelpTopic = "Editing Security Classification Levels";
constexpr const char* kCodesHelpTopic = "About User-Defined Selection Codes";
// The carriage returns in these texts mark line ends; the ones shown in labels go through crLines
// first.
constexpr const char* kKeyboardHelp =
    "Ctrl + Up/Down: Move selected item up/down\r    (Note: you must first click on the Options "
    "list to do this.)\r\rF2: Edit currently selected item\r";
constexpr const char* kCodeDirections =
    "Enter the new classification level, the text for marking paragraphs, and a unique (max 4 "
    "char) code to identify the option (see on-line help for more info on option codes), then "
    "click the \"+\" button to add the option.\rYou may leave the code blank, and it will be "
    "generated for you.";
constexpr const char* kPlainDirections =
    "Enter the new classification level and the text for marking paragraphs, then click \"Add\".";
constexpr const char* kOrderNote =
    "Classification levels MUST be listed\rIN ORDER, with the highest level of\rclassification at "
    "the top of the list,\rand the lowest at the bottom!";
constexpr int32_t kRowHeight = 20;
// Pixel widths shared by the drawn rows and the header above them. When codes are shown, 60 pixels
// are taken from the name column: the mark then starts at 200 instead of 260, and the code at 310.
constexpr int32_t kNameColumn = 260;
constexpr int32_t kMarkColumn = 110;

const FieldLimit kNameLimit{kLevelNameMaxChars, kLevelNameMaxPixels, false, {}};
const FieldLimit kCodeLimit{kLevelCodeMaxChars, kLevelCodeMaxPixels, true, {}};
// The marking's limit also names the parentheses, which the forms supply themselves: as labels on
// both sides of the field and around the mark in each drawn row.
FieldLimit markLimit() {
    return {kLevelMarkMaxChars, kLevelMarkMaxPixels, false, QStringLiteral("()")};
}

} // namespace

// The order of the steps matters: arrangeControls() lays out widgets that must already exist and
// creates lblCodeHeader, which setCodesDisplay() needs. refreshList() comes last because it sets
// the state of nearly every control.
TfrmEditSecDef::TfrmEditSecDef(const TSecClassInfo& info, QWidget* parent)
    : QDialog(parent ? parent : MainForm()), session_(classificationLevelLines(info)) {
    setObjectName("frmEditSecDef");
    setWindowTitle("Edit Classification Levels");

    edtOption = new QLineEdit(this);
    edtOption->setObjectName("edtOption");
    edtMarker = new QLineEdit(this);
    edtMarker->setObjectName("edtMarker");
    edtMarker->setFixedWidth(110);
    edtCode = new QLineEdit(this);
    edtCode->setObjectName("edtCode");
    edtCode->setFixedWidth(70);
    btnAdd = new QPushButton("Add", this);
    btnPlus = new QPushButton("+", this);
    btnPlus->setToolTip("Add Option");
    btnPlus->setFixedWidth(30);
    lblDirections = new QLabel(this);
    lblDirections->setWordWrap(true);
    lblBadStart = WarningLabel("Classifications must start with 'C', 'S', or 'T'!", this);
    lblNameUnique = WarningLabel("Classifications must be unique!", this);
    lblMarkUnique = WarningLabel("Paragraph marks must be unique!", this);
    lblCodeUnique = WarningLabel("Codes must be unique!", this);
    lblNameBlank = WarningLabel("Classifications cannot be blank!", this);
    lblMarkBlank = WarningLabel("Paragraph marks cannot be blank!", this);
    chkShowCodes = new QCheckBox("Show Codes", this);
    auto* btnCodesInfo = new QPushButton("?", this);
    btnCodesInfo->setFixedWidth(24);
    btnCodesInfo->setToolTip("About User-Defined Selection Codes");
    btnReset = new QPushButton("&Reset Default Levels", this);
    btnReset->setFlat(true);

    buildLevelList();

    btnMoveUp = new QPushButton("Move &Up", this);
    btnMoveDn = new QPushButton("Move &Down", this);
    btnEdit = new QPushButton("&Edit", this);
    btnDelete = new QPushButton("Delete", this);
    lblF2 = KeyLabel("F2:", this);
    lblDel = KeyLabel("Del:", this);
    mnuOptions = new QMenu(this);
    QAction* mnuEdit =
        mnuOptions->addAction("&Edit Selected Item", this, [this] { editSelected(); });
    QAction* mnuDelete = mnuOptions->addAction("&Delete Selected Item", this,
                                               [this] { run(&LevelListSession::deleteSelected); });
    // The menu copies the state of the buttons when it opens, so the rules for what may be edited
    // or deleted are applied in one place, updateButtons().
    connect(mnuOptions, &QMenu::aboutToShow, this, [this, mnuEdit, mnuDelete] {
        mnuEdit->setEnabled(btnEdit->isEnabled());
        mnuDelete->setEnabled(btnDelete->isEnabled());
    });
    OKBtn = new QPushButton("&Ok", this);
    OKBtn->setObjectName("OKBtn");
    auto* CancelBtn = new QPushButton("&Cancel", this);
    auto* helpBtn = new QPushButton("&Help", this);
    lblF10 = KeyLabel("F10:", this);

    arrangeControls(btnCodesInfo, CancelBtn, helpBtn);

    connectControls(btnCodesInfo, CancelBtn, helpBtn);
    new TFormSaver(this);
    installEventFilter(this); // F2, F9 and Ctrl+F1 wherever the focus is

    chkShowCodes->setChecked(displayUdsCodes);
    // Called directly because setChecked() emits toggled only when the state changes: with codes
    // switched off, the new box is already unchecked and the handler would not run.
    setCodesDisplay(displayUdsCodes);
    refreshList();
}

// The list of levels, each drawn with its marking and, when shown, its code.
void TfrmEditSecDef::buildLevelList() {
    vlbOptions = new TNewVlb(this);
    vlbOptions->setObjectName("vlbOptions");
    vlbOptions->setOwnerDraw(true);
    vlbOptions->setRowHeight(kRowHeight);
    vlbOptions->setIntegralHeight(false);
    vlbOptions->setMinimumSize(440, 200);
    vlbOptions->installEventFilter(this);
    // The list holds no texts of its own but asks for each row by index, so session_.lines is the
    // only copy. An index outside the lines gives a single blank.
    vlbOptions->OnGetItem = [this](int32_t i, std::string& text) {
        text = i >= 0 && i < static_cast<int32_t>(session_.lines.size())
                   ? session_.lines[static_cast<size_t>(i)]
                   : std::string(" ");
    };
    vlbOptions->OnDrawItem = [this](QPainter& painter, int32_t i, QRect rect, const QString&) {
        // Rows are drawn from the session's present lines, so an index that no longer fits is
        // skipped instead of read.
        if (i < 0 || i >= static_cast<int32_t>(session_.lines.size())) return;
        std::string name, mark, code;
        SplitClassificationLevel(session_.lines[static_cast<size_t>(i)], name, mark, code);
        const bool selected = i == vlbOptions->ItemIndex();
        painter.fillRect(rect, selected ? palette().highlight() : palette().base());
        painter.setPen(selected ? palette().highlightedText().color() : palette().text().color());
        // Works on a copy of the painter's font and sets the italic either way, so that the style
        // of the last row cannot carry over to another. With four levels, only index 3 is italic.
        QFont font = painter.font();
        // The lowest classification closes the list and is drawn apart.
        font.setItalic(i + 1 == static_cast<int32_t>(session_.lines.size()));
        painter.setFont(font);
        // The name is cut with an ellipsis to its column less 8 pixels, which is 252 wide without
        // codes and 192 with them, so a long name cannot run into the mark.
        const int32_t nameWidth = kNameColumn - (displayUdsCodes ? 60 : 0);
        const QRect nameRect(rect.left() + 4, rect.top(), nameWidth - 8, rect.height());
        painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(platform::fromCp1252(name),
                                                          Qt::ElideRight, nameRect.width()));
        painter.drawText(QRect(rect.left() + nameWidth, rect.top(), kMarkColumn, rect.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, "(" + platform::fromCp1252(mark) + ")");
        if (displayUdsCodes) {
            painter.drawText(
                QRect(rect.left() + nameWidth + kMarkColumn, rect.top(), 80, rect.height()),
                Qt::AlignVCenter | Qt::AlignLeft, platform::fromCp1252(code));
        }
    };
    // The actions are bound before the move, edit and delete buttons exist. They only hold `this`
    // and reach the buttons when called, so the list must not report a selection until the
    // constructor has made them.
    connectOptionList(vlbOptions, this, listActions());
}

// New level on top, the warnings, the list with its order note and buttons, and the keys below.
void TfrmEditSecDef::arrangeControls(QPushButton* btnCodesInfo, QPushButton* CancelBtn,
                                     QPushButton* helpBtn) {
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("New Classification Level:", this), 0, 0);
    fields->addWidget(new QLabel("Para. Marking:", this), 0, 1);
    fields->addWidget(edtOption, 1, 0);
    auto* markRow = new QHBoxLayout;
    markRow->addWidget(new QLabel("(", this));
    markRow->addWidget(edtMarker);
    markRow->addWidget(new QLabel(")", this));
    fields->addLayout(markRow, 1, 1);
    // The code field and both add buttons have cells of their own, but setCodesDisplay() shows
    // either the code field with "+" or "Add" alone.
    fields->addWidget(edtCode, 1, 2);
    fields->addWidget(btnPlus, 1, 3);
    fields->addWidget(btnAdd, 1, 4);
    fields->setColumnStretch(0, 1);

    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Button);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 2, 4, 2);
    auto* nameHeader = new QLabel("Classification Level", header);
    // The label is not a member; setCodesDisplay() finds it by this name to change its width, so
    // the two names must agree.
    nameHeader->setObjectName("nameHeader");
    auto* markHeader = new QLabel("Para. Marking", header);
    markHeader->setFixedWidth(kMarkColumn);
    lblCodeHeader = new QLabel(header);
    headerRow->addWidget(nameHeader);
    headerRow->addWidget(markHeader);
    headerRow->addWidget(lblCodeHeader, 1);
    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(0);
    listColumn->addWidget(header);
    listColumn->addWidget(vlbOptions, 1);

    auto* note = new QVBoxLayout;
    note->addWidget(new QLabel("Highest Classification", this));
    auto* noteText = new QLabel(crLines(kOrderNote), this);
    noteText->setStyleSheet("color: #800000");
    note->addWidget(noteText);
    note->addStretch(1);
    // The casts are needed because a bare nullptr would give the pair another type, and a braced
    // list in a loop needs all its elements to have the same one. A null key means that no key
    // label stands beside the button.
    for (auto [button, key] : {std::pair{btnMoveUp, static_cast<QLabel*>(nullptr)},
                               std::pair{btnMoveDn, static_cast<QLabel*>(nullptr)},
                               std::pair{btnEdit, lblF2}, std::pair{btnDelete, lblDel}}) {
        auto* row = new QHBoxLayout;
        if (key) row->addWidget(key);
        row->addStretch(1);
        row->addWidget(button);
        note->addLayout(row);
    }
    note->addStretch(1);
    note->addWidget(new QLabel("Lowest Classification", this));

    auto* middle = new QHBoxLayout;
    middle->addLayout(listColumn, 1);
    middle->addLayout(note);

    auto* warnings = new QVBoxLayout;
    for (QLabel* w :
         {lblBadStart, lblNameUnique, lblMarkUnique, lblCodeUnique, lblNameBlank, lblMarkBlank})
        warnings->addWidget(w);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkShowCodes);
    bottom->addWidget(btnCodesInfo);
    bottom->addWidget(btnReset);
    bottom->addStretch(1);
    bottom->addWidget(lblF10);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    bottom->addWidget(helpBtn);

    auto* main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addWidget(lblDirections);
    main->addLayout(warnings);
    main->addLayout(middle, 1);
    main->addLayout(bottom);
    resize(720, 480);
    // Has to come after all the buttons are made. A QDialog presses an auto-default button on
    // Enter, whereas here Enter in a field is meant to move on to the next one.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}

// Typing limits and the handlers of the fields and buttons.
void TfrmEditSecDef::connectControls(QPushButton* btnCodesInfo, QPushButton* CancelBtn,
                                     QPushButton* helpBtn) {
    limitTyping(edtOption, kNameLimit);
    limitTyping(edtMarker, markLimit());
    limitTyping(edtCode, kCodeLimit);
    for (QLineEdit* e : {edtOption, edtMarker, edtCode}) {
        e->installEventFilter(this);
        // Typing in any field copies all three into the session and checks them at once. While
        // syncing_ is set, the handler does nothing; otherwise, clearing the fields one by one
        // would feed half-cleared input to the session.
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (syncing_) return;
            session_.newName = platform::toCp1252(edtOption->text());
            session_.newMark = platform::toCp1252(edtMarker->text());
            session_.newCode = platform::toCp1252(edtCode->text());
            validateOptions();
        });
    }
    connect(btnAdd, &QPushButton::clicked, this, [this] { addLevel(); });
    connect(btnPlus, &QPushButton::clicked, this, [this] { addLevel(); });
    connect(btnMoveUp, &QPushButton::clicked, this, [this] { run(&LevelListSession::moveUp); });
    connect(btnMoveDn, &QPushButton::clicked, this, [this] { run(&LevelListSession::moveDown); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { editSelected(); });
    connect(btnDelete, &QPushButton::clicked, this,
            [this] { run(&LevelListSession::deleteSelected); });
    connect(btnReset, &QPushButton::clicked, this, [this] {
        session_.resetDefaults();
        syncing_ = true;
        edtOption->clear();
        edtCode->clear();
        syncing_ = false;
        edtOption->setFocus();
        refreshList();
    });
    connect(chkShowCodes, &QCheckBox::toggled, this, [this](bool on) { setCodesDisplay(on); });
    connect(btnCodesInfo, &QPushButton::clicked, this, [] { ShowHelp(kCodesHelpTopic); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { okClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpBtn, &QPushButton::clicked, this, [] { ShowHelp(kHelpTopic); });
    installDialogKeys(this, OKBtn, CancelBtn, [] { ShowHelp(kHelpTopic); });
}

// The choice goes straight into the global displayUdsCodes, not into the session, so it does not
// wait for OK. Row drawing, the Enter key in the marking field and the single-level dialog all
// read the same global.
void TfrmEditSecDef::setCodesDisplay(bool show) {
    displayUdsCodes = show;
    edtCode->setVisible(show);
    btnPlus->setVisible(show);
    btnAdd->setVisible(!show);
    lblDirections->setText(crLines(show ? kCodeDirections : kPlainDirections));
    lblCodeHeader->setText(show ? QStringLiteral("Code") : QString());
    // Four pixels less than the column because the header row has a left margin of 4: 4 + 256
    // gives 260 without codes, and 4 + 196 gives 200 with them, matching the start of the mark in
    // the rows.
    if (auto* nameHeader = findChild<QLabel*>("nameHeader"))
        nameHeader->setFixedWidth(kNameColumn - (show ? 60 : 0) - 4);
    // A code typed earlier must not go on counting once its field is hidden. Clearing it fires
    // textChanged, which empties session_.newCode and runs the checks again.
    if (!show) edtCode->clear();
    vlbOptions->viewport()->update();
}

// Shows the verdict of the session's check, which covers the new level being typed as well as the
// question whether OK is allowed. Adding and OK are enabled separately, so one can be open while
// the other is barred. okClick() relies on the button state set here.
void TfrmEditSecDef::validateOptions() {
    const LevelListCheck c = session_.check();
    lblBadStart->setVisible(c.badStart);
    lblNameUnique->setVisible(c.nameNotUnique);
    lblMarkUnique->setVisible(c.markNotUnique);
    lblCodeUnique->setVisible(c.codeNotUnique);
    lblNameBlank->setVisible(c.nameBlank);
    lblMarkBlank->setVisible(c.markBlank);
    btnAdd->setEnabled(c.addEnabled);
    btnPlus->setEnabled(c.addEnabled);
    OKBtn->setEnabled(c.okEnabled);
    lblF10->setEnabled(c.okEnabled);
}

// To be called after any change to session_.lines. The number of rows is set before the selection,
// as the selected row may have only just been added. A negative selection is not passed on, so the
// list then keeps its own index.
void TfrmEditSecDef::refreshList() {
    vlbOptions->SetNumItems(static_cast<int32_t>(session_.lines.size()));
    if (session_.selected >= 0) vlbOptions->SetItemIndex(session_.selected);
    vlbOptions->viewport()->update();
    validateOptions();
    updateButtons();
}

// Follows the session's selection, not the list's, so session_.selected must be current before the
// call. The key labels are dimmed together with their buttons.
void TfrmEditSecDef::updateButtons() {
    const int32_t at = session_.selected;
    btnEdit->setEnabled(session_.canEdit(at));
    btnDelete->setEnabled(session_.canDelete(at));
    btnMoveUp->setEnabled(session_.canMoveUp(at));
    btnMoveDn->setEnabled(session_.canMoveDown(at));
    lblF2->setEnabled(btnEdit->isEnabled());
    lblDel->setEnabled(btnDelete->isEnabled());
}

// The common path for session steps that need no input: move, delete and sort. A step that returns
// false has changed nothing, so the display is left alone.
void TfrmEditSecDef::run(bool (LevelListSession::*step)()) {
    if ((session_.*step)()) refreshList();
}

// Enter in a field also leads here, whatever the state of the add buttons, so it is session_.add()
// that decides. If it refuses, the fields keep their text for correction. After success, they are
// cleared under syncing_, so the session's own new-level values stay as add() left them, and the
// focus returns to the name for the next level.
void TfrmEditSecDef::addLevel() {
    if (!session_.add()) return;
    syncing_ = true;
    edtOption->clear();
    edtMarker->clear();
    edtCode->clear();
    syncing_ = false;
    refreshList();
    edtOption->setFocus();
}

// Tests canEdit() itself, since the list's actions come here without passing through the button.
// The line is replaced in place, so the selection still fits; Cancel returns false and nothing is
// redrawn.
void TfrmEditSecDef::editSelected() {
    if (!session_.canEdit(session_.selected)) return;
    if (EditClassificationLevel(session_.lines, session_.selected, displayUdsCodes, this))
        refreshList();
}

// Checks once more so that the decision rests on the session as it is now and not on an older
// button state. session_.ok() has the last word: if it returns false, the dialog stays open.
void TfrmEditSecDef::okClick() {
    validateOptions();
    if (!OKBtn->isEnabled()) return;
    if (session_.ok()) accept();
}

// Hands the session's steps to the shared option-list code as callbacks. They read the session
// when called, so a set built anew for each event behaves like the one bound in buildLevelList().
OptionListActions TfrmEditSecDef::listActions() {
    OptionListActions actions;
    // Choosing a row changes no line, so only the buttons are updated; a full refresh would set
    // the list's selection again.
    actions.select = [this](int32_t row) {
        session_.selected = row;
        updateButtons();
    };
    actions.updateButtons = [this] { updateButtons(); };
    actions.deleteSelected = [this] { run(&LevelListSession::deleteSelected); };
    actions.moveUp = [this] { run(&LevelListSession::moveUp); };
    actions.moveDown = [this] { run(&LevelListSession::moveDown); };
    actions.editSelected = [this] { editSelected(); };
    actions.sort = [this] { run(&LevelListSession::sort); };
    actions.keyboardHelp = kKeyboardHelp;
    return actions;
}

// Receives the events of the form itself, the list and the three entry fields. Enter walks through
// the fields: name, mark, then code if codes are shown, and the last one adds the level. Returning
// true consumes the key, so neither the field nor the dialog acts on it as well. Everything else
// is offered to the option-list handler first and then to QDialog.
bool TfrmEditSecDef::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && watched == edtOption) {
            edtMarker->setFocus();
            return true;
        }
        if (enter && watched == edtMarker) {
            if (displayUdsCodes) {
                edtCode->setFocus();
            } else {
                addLevel();
            }
            return true;
        }
        if (enter && watched == edtCode) {
            addLevel();
            return true;
        }
    }
    if (handleOptionListEvent(watched, event, vlbOptions, mnuOptions, this, listActions())) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

TfrmEditSecLevel::TfrmEditSecLevel(std::vector<std::string> others, const std::string& line,
                                   bool showCode, QWidget* parent)
    : QDialog(parent ? parent : MainForm()), others_(std::move(others)) {
    // The other levels come without the one being edited, so that an unchanged level does not
    // count as a duplicate of itself.
    setObjectName("frmEditSecLevel");
    setWindowTitle("Edit Classification Level");
    std::string name, mark, code;
    SplitClassificationLevel(line, name, mark, code);
    edtOption = new QLineEdit(platform::fromCp1252(name), this);
    edtMarker = new QLineEdit(platform::fromCp1252(mark), this);
    edtMarker->setFixedWidth(110);
    edtCode = new QLineEdit(platform::fromCp1252(code), this);
    edtCode->setFixedWidth(70);
    // Only hidden, not emptied: the field still holds the level's code, and line() reads it from
    // there, so editing with codes switched off keeps the code.
    edtCode->setVisible(showCode);
    auto* codeLabel = new QLabel("Code:", this);
    codeLabel->setVisible(showCode);
    lblWarnings = new QLabel(this);
    lblWarnings->setStyleSheet("color: red");
    OKBtn = new QPushButton("&Ok", this);
    auto* CancelBtn = new QPushButton("&Cancel", this);
    auto* f10 = KeyLabel("F10:", this);
    for (QPushButton* b : {OKBtn, CancelBtn}) b->setAutoDefault(false);
    limitTyping(edtOption, kNameLimit);
    limitTyping(edtMarker, markLimit());
    limitTyping(edtCode, kCodeLimit);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Level (text):", this), 0, 0);
    grid->addWidget(edtOption, 0, 1, 1, 3);
    grid->addWidget(new QLabel("Para. Mark:", this), 1, 0);
    auto* markRow = new QHBoxLayout;
    markRow->addWidget(new QLabel("(", this));
    markRow->addWidget(edtMarker);
    markRow->addWidget(new QLabel(")", this));
    markRow->addStretch(1);
    grid->addLayout(markRow, 1, 1);
    grid->addWidget(codeLabel, 2, 0);
    grid->addWidget(edtCode, 2, 1, Qt::AlignLeft);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(f10);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addWidget(lblWarnings);
    main->addLayout(bottom);
    resize(440, 200);

    // Connected only after the fields have received their texts and the warning label and OK
    // button exist, since validateOptions() uses all of them.
    for (QLineEdit* e : {edtOption, edtMarker, edtCode})
        connect(e, &QLineEdit::textChanged, this, [this] { validateOptions(); });
    // validateOptions() looks the label up by this name, so it must be set before the first check
    // at the end of the constructor.
    f10->setObjectName("lblF10");
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        validateOptions();
        if (OKBtn->isEnabled()) accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    installDialogKeys(this, OKBtn, CancelBtn, [] { ShowHelp(kHelpTopic); });
    new TFormSaver(this);
    // The first check runs without waiting for typing, so a level that already breaks a rule opens
    // with its warnings shown.
    validateOptions();
}

// Puts the fields back together as one list line. makeLevelLine takes code, mark and name, the
// reverse of the order in which SplitClassificationLevel returns them. Blanks around the code and
// the mark are dropped here, so " S " becomes "S", while the name is passed on as typed.
std::string TfrmEditSecLevel::line() const {
    return makeLevelLine(platform::trimmed(platform::toCp1252(edtCode->text())),
                         platform::trimmed(platform::toCp1252(edtMarker->text())),
                         platform::toCp1252(edtOption->text()));
}

// One label carries all the warnings, one per line; when no rule is broken, the joined text is
// empty and the label shows nothing. Unlike the list dialog, this one also reports a blank code.
void TfrmEditSecLevel::validateOptions() {
    const LevelEditCheck c =
        checkLevelEdit(others_, platform::toCp1252(edtOption->text()),
                       platform::toCp1252(edtMarker->text()), platform::toCp1252(edtCode->text()));
    QStringList texts;
    if (c.badStart) texts << "Classifications must start with 'C', 'S', or 'T'!";
    if (c.nameNotUnique) texts << "Classifications must be unique!";
    if (c.markNotUnique) texts << "Para. marks must be unique!";
    if (c.codeNotUnique) texts << "Codes must be unique!";
    if (c.nameBlank) texts << "Classifications cannot be blank!";
    if (c.markBlank) texts << "Para. marks cannot be blank!";
    if (c.codeBlank) texts << "Codes cannot be blank!";
    lblWarnings->setText(texts.join('\n'));
    OKBtn->setEnabled(c.okEnabled);
    if (auto* f10 = findChild<QLabel*>("lblF10")) f10->setEnabled(c.okEnabled);
}

// ---------------------------------------------------------------------------------------------

bool EditClassificationLevels(TSecClassInfo& info, QWidget* parent) {
    TfrmEditSecDef form(info, parent);
    // Registering and unregistering must enclose exec() as a pair, because the form is a local
    // object and its address is invalid after the return.
    RegisterChildWindow(&form);
    const bool ok = form.exec() == QDialog::Accepted;
    UnregisterChildWindow(&form);
    // The only place where `info` is written; after Cancel it is exactly as it was passed in.
    if (ok) StoreClassificationLevels(form.session().lines, info);
    return ok;
}

// Edits one line in place and returns true only if it was accepted. An index outside the list
// returns false without opening the dialog, so a selection of -1 does no harm.
bool EditClassificationLevel(std::vector<std::string>& lines, int32_t index, bool showCode,
                             QWidget* parent) {
    if (index < 0 || index >= static_cast<int32_t>(lines.size())) return false;
    std::vector<std::string> others = lines;
    // Removes the edited level from the copy, not from the caller's list: for levels A, B, C and
    // index 1, the dialog compares with A and C, and the result goes back to position 1.
    others.erase(others.begin() + index);
    TfrmEditSecLevel form(std::move(others), lines[static_cast<size_t>(index)], showCode, parent);
    RegisterChildWindow(&form);
    const bool ok = form.exec() == QDialog::Accepted;
    UnregisterChildWindow(&form);
    if (ok) lines[static_cast<size_t>(index)] = form.line();
    return ok;
}

} // namespace korva
