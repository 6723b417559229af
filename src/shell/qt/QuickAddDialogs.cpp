/*
 * Runs the two modal dialogs that add a risk or problem, or a category, to an element, and offers
 * them to the workspace as services. A request passes the group and capacity checks of
 * AddNewProdRisk or AddNewCategory; then a dialog collects the input and its okClick inserts
 * straight into the element. The result is read back from the dialog only after it was accepted.
 * Both dialogs share the key handling and the name state of the helpers at the top. The performer
 * is kept as a person id beside the box's text, and the methods that change one have to settle the
 * other.
 */
#include "shell/qt/QuickAddDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

#include "assessment/qt/PersonCombos.h"
#include "controls/OptWarning.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/NumEdit.h"
#include "controls/qt/SpellEdit.h"
#include "model/Element.h"
#include "model/ItemCaptions.h"
#include "model/References.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "setup/PersonRecord.h"
#include "setup/qt/PersonnelForm.h"
#include "shell/GridCommands.h"
#include "shell/QuickAdds.h"
#include "shell/Workspace.h"

namespace korva {

namespace {

// Limit of both name fields and the size at which showNameState shows the length hint. The hint's
// text in nameNote spells out 48 itself, so the two have to change together.
constexpr int kNameLength = 48;
// The shared colour of the item editors' rating fields.
constexpr uint32_t kRatingFieldColor = 0x0099CCCC;

// Group 2 means problems; any other value gets the risk wording, here and in HelpTopic.
// AddNewProdRisk and AddNewCategory let only 1 and 2 through to the dialogs.
const std::string& groupLabel(int32_t group) {
    return group == 2 ? problem : product_risk;
}

const char* HelpTopic(int32_t group) {
    return group == 2 ? "Creating New Problem Entries" : "Creating New Product Risks";
}

// Sets both palette roles because the rating lists are closed drop-downs, which styles tend to
// paint with Button, while the performer box is editable and shows Base.
void colourField(QWidget* field) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, platform::colorFromStored(kRatingFieldColor));
    palette.setColor(QPalette::Button, platform::colorFromStored(kRatingFieldColor));
    field->setPalette(palette);
    field->setAutoFillBackground(true);
}

// Ctrl+A selects the whole text of the focused field.
bool selectAllInFocus() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        edit->selectAll();
        return true;
    }
    // A combo box that is not editable has no line edit, so the rating lists fall through to false
    // and Ctrl+A stays unhandled for them.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit()) {
        combo->lineEdit()->selectAll();
        return true;
    }
    if (auto* spell = qobject_cast<TCustomSpellCheckEdit*>(focus)) {
        spell->selectAll();
        return true;
    }
    return false;
}

// The keys both quick-add dialogs share: F10 is OK, Ctrl+A selects the focused field's text,
// F1 opens the group's help topic. True when the key was taken.
bool handleQuickAddKey(QKeyEvent* event, int32_t group, const std::function<void()>& ok) {
    // F10 calls ok whether or not the OK button is enabled, so each okClick has to test the button
    // itself.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier) {
        ok();
        return true;
    }
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier &&
        selectAllInFocus())
        return true;
    if (event->key() == Qt::Key_F1) {
        ShowHelp(HelpTopic(group));
        return true;
    }
    return false;
}

QLabel* nameNote(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("(maximum length is 48 characters)"), parent);
    label->setObjectName(QStringLiteral("lblMaxLen"));
    label->setVisible(false);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Finds a person's id by name, ignoring case and outer blanks; 0 stands for nobody. When two
// people share a name the first in the list wins, which is why an id obtained in another way must
// not be looked up again through its name.
uint32_t personByName(const TElement& element, const std::string& name) {
    const std::string wanted = ToUpper(platform::trimmed(name));
    if (wanted.empty()) return 0;
    // The count is capped at the table's size, so a larger stored count cannot lead the loop past
    // the last slot.
    const int32_t count = std::min<int32_t>(element.personnelCount, kMaxPersonnel);
    for (int32_t i = 0; i < count; ++i) {
        const TPersonnel* person = element.personnel.Get(i);
        if (person != nullptr && ToUpper(platform::trimmed(person->name)) == wanted)
            return person->objectId;
    }
    return 0;
}

// A quick-add dialog may be confirmed once its name is not blank; the length hint shows when
// the name fills the field.
void showNameState(const QString& name, QWidget* ok, QWidget* okHint, QWidget* maxLength) {
    // The two tests are independent: 48 blanks fill the field and show the hint, yet OK stays
    // disabled because nothing is left after trimming.
    const bool named = !name.trimmed().isEmpty();
    ok->setEnabled(named);
    okHint->setEnabled(named);
    maxLength->setVisible(name.size() == kNameLength);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// New product risk or problem

TfrmNewProdRisk::TfrmNewProdRisk(TElement& element, int32_t group, int32_t category,
                                 QWidget* parent)
    : QDialog(parent), element_(element), group_(group), category_(category) {
    // Builds the form first, then connects the signals, then sets the starting values. The fields
    // are created in the order they are read on screen, and as no explicit tab order is set, that
    // order is also the one Tab follows.
    setObjectName(QStringLiteral("frmNewProdRisk"));
    // The group indexes riskTypes directly, while category numbers start at 1 and the list at 0:
    // category 3 is read at index 2. A missing record leaves the parentheses in the title empty.
    const TCategory* record =
        element.riskTypes[static_cast<size_t>(group)].categories.Get(category - 1);
    setWindowTitle(platform::fromCp1252("New " + groupLabel(group) + " (" +
                                        (record ? CategoryCaption(group, *record) : "") + ")"));
    auto* column = new QVBoxLayout(this);

    auto* nameRow = new QHBoxLayout;
    Label4 = new QLabel(platform::fromCp1252(newItemLabel(element, group)), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    nameRow->addWidget(Label4);
    nameRow->addSpacing(8);
    edtName = new TSpellCheckEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(kNameLength);
    edtName->setAutoSelect(false);
    nameRow->addWidget(edtName, 1);
    nameRow->addSpacing(34);
    column->addLayout(nameRow);
    lblMaxLen = nameNote(this);
    column->addWidget(lblMaxLen);

    auto* lblDescription = new QLabel(QStringLiteral("&Description:"), this);
    column->addWidget(lblDescription);
    mmoDescription = new TSpellCheckMemo(this);
    lblDescription->setBuddy(mmoDescription);
    mmoDescription->setObjectName(QStringLiteral("mmoDescription"));
    mmoDescription->setMaxLength(2048);
    mmoDescription->setAutoSelect(false);
    mmoDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoDescription->setMinimumHeight(90);
    column->addWidget(mmoDescription, 1);

    auto* grid = new QGridLayout;
    auto* lblWeight = new QLabel(QStringLiteral("&Weight:"), this);
    grid->addWidget(lblWeight, 0, 0);
    edtWeight = new TUintEdit(this);
    lblWeight->setBuddy(edtWeight);
    edtWeight->setObjectName(QStringLiteral("edtWeight"));
    // Three characters cap the weight at 999.
    edtWeight->setMaxLength(3);
    edtWeight->setFixedWidth(48);
    grid->addWidget(edtWeight, 0, 1);
    totalLbl = new QLabel(this);
    totalLbl->setObjectName(QStringLiteral("totalLbl"));
    grid->addWidget(totalLbl, 0, 2, 1, 3);

    auto* lblProbability = new QLabel(platform::fromCp1252(Likelihood + ":"), this);
    lblProbability->setObjectName(QStringLiteral("lblProbability"));
    grid->addWidget(lblProbability, 1, 0);
    cbxProbability = new QComboBox(this);
    cbxProbability->setObjectName(QStringLiteral("cbxProbability"));
    // The order of the entries matters, because okClick hands over the index and not the text:
    // index 0 is unknown, 1 is rating 5 and 5 is rating 1, so a known rating is 6 minus the index.
    cbxProbability->addItems({QStringLiteral("(Unknown)"), QStringLiteral("5 - Very High"),
                              QStringLiteral("4 - High"), QStringLiteral("3 - Moderate"),
                              QStringLiteral("2 - Low"), QStringLiteral("1 - Very Low")});
    grid->addWidget(cbxProbability, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("F4"), this), 1, 3);
    lblProbability->setBuddy(cbxProbability);
    static const char* const impactNames[] = {"cbxPerfImpact", "cbxSafeImpact", "cbxCostImpact",
                                              "cbxSchdImpact"};
    static const char* const captionNames[] = {"impPerfLabel", "impSafeLabel", "impCostLabel",
                                               "impSchdLabel"};
    auto* impactRow = new QHBoxLayout;
    // Impact areas are numbered from 1, the arrays from 0. The lists run like the likelihood list,
    // with "n/a" added as index 6; okClick passes these indexes on too, so entries must not be
    // reordered here alone.
    for (int k = 0; k < 4; ++k) {
        std::string area;
        ImpactAreaName(k + 1, area);
        auto* caption = new QLabel(platform::fromCp1252(area), this);
        caption->setObjectName(QString::fromLatin1(captionNames[k]));
        impacts[k] = new QComboBox(this);
        impacts[k]->setObjectName(QString::fromLatin1(impactNames[k]));
        impacts[k]->addItems({QStringLiteral("(unk)"), QStringLiteral("5"), QStringLiteral("4"),
                              QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                              QStringLiteral("n/a")});
        auto* box = new QVBoxLayout;
        box->addWidget(caption);
        box->addWidget(impacts[k]);
        impactRow->addLayout(box);
    }
    impactRow->addWidget(new QLabel(QStringLiteral("F4/F5"), this));
    grid->addLayout(impactRow, 2, 0, 1, 5);

    auto* lblPerform = new QLabel(platform::fromCp1252(Perform + ":"), this);
    lblPerform->setObjectName(QStringLiteral("lblPerform"));
    grid->addWidget(lblPerform, 3, 0);
    PerformCBX = new QComboBox(this);
    PerformCBX->setObjectName(QStringLiteral("PerformCBX"));
    PerformCBX->setEditable(true);
    PerformCBX->lineEdit()->setMaxLength(128);
    PerformCBX->setProperty("tag", 2);
    // Pressing Enter in the box must not add the typed text to the list; names get into it only
    // through fillPerformers, from the element's personnel.
    PerformCBX->setInsertPolicy(QComboBox::NoInsert);
    lblPerform->setBuddy(PerformCBX);
    grid->addWidget(PerformCBX, 3, 1, 1, 3);
    showPersonBtn = new QToolButton(this);
    showPersonBtn->setObjectName(QStringLiteral("showPersonBtn"));
    showPersonBtn->setText(QStringLiteral("..."));
    showPersonBtn->setToolTip(QStringLiteral("Personnel Info."));
    grid->addWidget(showPersonBtn, 3, 4);
    column->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    lblF10 = new QLabel(QStringLiteral("F10:"), this);
    lblF10->setObjectName(QStringLiteral("lblF10"));
    buttons->addWidget(lblF10);
    OKBtn = Button(this, "OKBtn", QStringLiteral("&Ok"));
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    auto* cancel = Button(this, "CancelBtn", QStringLiteral("&Cancel"));
    buttons->addWidget(cancel);
    auto* help = Button(this, "helpBtn", QStringLiteral("&Help"));
    buttons->addStretch(1);
    buttons->addWidget(help);
    column->addLayout(buttons);

    for (QComboBox* list : {cbxProbability, impacts[0], impacts[1], impacts[2], impacts[3]}) {
        colourField(list);
        // The filter gives the five rating lists their U key; see eventFilter.
        list->installEventFilter(this);
        list->setCurrentIndex(0);
    }
    colourField(PerformCBX);
    // The performer box follows the rules of every person box: validated once when it is
    // left, its names filled when it is entered or opened, F5 and Alt+/ for the pick list.
    PersonBoxWatch::Handlers performer;
    performer.fillNames = [this] { fillPerformers(); };
    // The sense is turned round: validatePerformer returns true when the name is accepted, while
    // this handler returns true when the name was refused and the box must keep the user. okClick
    // relies on the same sense.
    performer.validate = [this] { return !validatePerformer(); };
    performer.showPerson = [this] { pickPerformer(); };
    performerBox_ = new PersonBoxWatch(PerformCBX, std::move(performer), true);
    // A problem starts at "5 - Very High" instead of unknown. This has to come after the loop
    // above, which sets every rating list to index 0.
    if (group == 2) cbxProbability->setCurrentIndex(1);

    connect(edtName, &TCustomSpellCheckEdit::OnChange, this, &TfrmNewProdRisk::nameChanged);
    connect(edtWeight, &TUintEdit::OnChange, this, &TfrmNewProdRisk::weightChanged);
    connect(PerformCBX, &QComboBox::editTextChanged, this, &TfrmNewProdRisk::performerEdited);
    connect(showPersonBtn, &QToolButton::clicked, this, &TfrmNewProdRisk::pickPerformer);
    connect(OKBtn, &QPushButton::clicked, this, &TfrmNewProdRisk::okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [group] { ShowHelp(HelpTopic(group)); });

    fillPerformers();
    PerformCBX->setCurrentIndex(-1);
    PerformCBX->setEditText(QString());
    // Filling the list can leave a name selected, so the selection and text are cleared first and
    // the id is then set to nobody, whatever the signals did in between.
    performer_ = 0;
    edtName->setTextValue(QString());
    mmoDescription->setTextValue(QString());
    edtWeight->setValue(10);
    // Both handlers are called directly, so the share text, the OK button and the hint are right
    // at the start even if setting the values sent no change signal.
    weightChanged();
    nameChanged();
    resize(560, 420);
    centreOverMainForm(this);
    edtName->setFocus();
}

void TfrmNewProdRisk::nameChanged() {
    showNameState(edtName->toPlainText(), OKBtn, lblF10, lblMaxLen);
}

void TfrmNewProdRisk::weightChanged() {
    // The total is read from the category at each change; a missing category counts as a total of
    // 0.
    const TCategory* category =
        element_.riskTypes[static_cast<size_t>(group_)].categories.Get(category_ - 1);
    totalLbl->setText(QString::fromStdString(
        weightShareText(edtWeight->Value(), category ? category->totalWeight : 0)));
}

// Rebuilds the list from the element's personnel, skipping blank names and sorting without regard
// to case, and keeps the text the user has typed. performer_ is left alone.
void TfrmNewProdRisk::fillPerformers() {
    const QString text = PerformCBX->currentText();
    QStringList names;
    const int32_t count = std::min<int32_t>(element_.personnelCount, kMaxPersonnel);
    for (int32_t i = 0; i < count; ++i) {
        const TPersonnel* person = element_.personnel.Get(i);
        if (person != nullptr && !platform::trimmed(person->name).empty()) {
            names << platform::fromCp1252(person->name);
        }
    }
    names.sort(Qt::CaseInsensitive);
    // Without the blocker, clearing the box would signal an empty text, and performerEdited would
    // reset performer_ to 0 in the middle of the refill.
    const QSignalBlocker block(PerformCBX);
    PerformCBX->clear();
    PerformCBX->addItems(names);
    // A text that matches no entry gives index -1, which empties the edit field; that is why the
    // saved text is put back afterwards.
    PerformCBX->setCurrentIndex(PerformCBX->findText(text));
    PerformCBX->setEditText(text);
}

// Runs at each change of the text and never adds anyone. While a name is only half typed it
// matches nobody and the id is 0; okClick reads 0 beside a text that is not blank as an unsettled
// name.
void TfrmNewProdRisk::performerEdited() {
    const std::string text = platform::toCp1252(PerformCBX->currentText());
    performer_ = platform::trimmed(text).empty() ? 0 : personByName(element_, text);
}

// Settles the name when the box is left, and returns true when the box may be left. A blank name
// is allowed and means no performer. Unlike performerEdited, this may add a person to the element.
bool TfrmNewProdRisk::validatePerformer() {
    const std::string text = platform::toCp1252(PerformCBX->currentText());
    if (platform::trimmed(text).empty()) {
        performer_ = 0;
        return true;
    }
    // A new name becomes a person of the element once the personnel record editor confirms it.
    bool cancelled = false;
    const uint32_t id = PersonIdByNameOrAdd(element_, text, cancelled);
    // Both failures return the focus to the box and leave performer_ as it was, but only a person
    // who cannot be added brings up a message; after a cancel the user already knows.
    if (id == kCannotAddPerson || cancelled) {
        if (id == kCannotAddPerson)
            platform::ui().messageBox(platform::MessageKind::Warning, kUnableToAddNameMessage, "",
                                      platform::buttons::OK);
        PerformCBX->setFocus();
        return false;
    }
    // The id is stored before the list is rebuilt, so a person just added appears in it. The text
    // is then replaced by the name on record with signals blocked; otherwise performerEdited would
    // look the name up again and might pick a namesake.
    performer_ = id;
    fillPerformers();
    const QSignalBlocker block(PerformCBX);
    PerformCBX->setEditText(platform::fromCp1252(PersonName(element_, id)));
    return true;
}

void TfrmNewProdRisk::pickPerformer() {
    bool listChanged = false;
    // The picker gets the current id and returns the one to use, which replaces performer_
    // directly. The list is rebuilt only when the picker reports a change to the personnel, and
    // the name is shown with signals blocked so that the chosen id stands.
    performer_ = SelectAssignedPerson(element_, performer_, listChanged, Perform);
    if (listChanged) fillPerformers();
    const QSignalBlocker block(PerformCBX);
    PerformCBX->setEditText(platform::fromCp1252(PersonName(element_, performer_)));
}

bool TfrmNewProdRisk::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* list = qobject_cast<QComboBox*>(watched);
        // U sets a rating list back to its first entry. The entries begin with "(", so the list's
        // own search by typed letter would not find them. The performer box is left out because U
        // is an ordinary letter in a name. Returning true keeps the key from the list.
        if (list != nullptr && list != PerformCBX &&
            (key->text() == QLatin1String("U") || key->text() == QLatin1String("u"))) {
            list->setCurrentIndex(0); // "(Unknown)" / "(unk)"
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmNewProdRisk::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog opens ready for the name: active, with the caret in the name field.
    if (!event->spontaneous()) {
        // A spontaneous show comes from the window system, for example when a minimised window is
        // restored, and leaves the focus where the user had it.
        activateWindow();
        edtName->setFocus(Qt::OtherFocusReason);
    }
}

void TfrmNewProdRisk::keyPressEvent(QKeyEvent* event) {
    // Keys not taken go on to QDialog, which keeps Escape and Enter working.
    if (!handleQuickAddKey(event, group_, [this] { okClick(); })) QDialog::keyPressEvent(event);
}

// Checks the name, the performer and then duplicates, and only after that writes to the element.
// Each early return before the insertion leaves the dialog open with the input intact.
void TfrmNewProdRisk::okClick() {
    if (!OKBtn->isEnabled()) return;
    if (PerformCBX->hasFocus()) {
        // F10 from the performer box leaves it: its name is validated first.
        if (performerBox_->validate()) return;
    } else if (performer_ == 0 && !PerformCBX->currentText().trimmed().isEmpty()) {
        // The box was left with a name that was refused or whose record was cancelled: it
        // was offered then, and the item is not saved without it.
        PerformCBX->setFocus();
        return;
    }
    const std::string name = platform::toCp1252(edtName->textValue());
    // A duplicate name is only a warning, and the user may go on. Anything but Yes returns to the
    // dialog. Risks and problems share one session flag, and categories have their own.
    if (itemNameExists(element_, group_, name)) {
        const std::string text =
            group_ == 2 ? "There is already a Problem by this name!\r\r(Continue anyway?)"
                        : "There is already a Risk by this name!\r\r(Continue anyway?)";
        const int32_t answer = ShowOptionalMessage(
            text, kDontShowThisSessionText, platform::MessageKind::Warning,
            platform::buttons::YesNo, gRunWarningFlags[kRunWarningDuplicateItem]);
        if (answer != platform::idYes) return;
    }
    TNewItemInput input;
    input.name = name;
    input.description = platform::toCp1252(mmoDescription->textValue());
    input.weight = edtWeight->Value();
    // Ratings travel as list indexes, not as rating values: "4 - High" is handed over as 2.
    input.likelihoodIndex = cbxProbability->currentIndex();
    for (int k = 0; k < 4; ++k) input.impactIndex[k] = impacts[k]->currentIndex();
    input.performer = performer_;
    position_ = insertNewProdRisk(element_, group_, category_, input);
    // Positions count from 1, so 0 or less means nothing was inserted. The value is set to -1 and
    // the dialog closes as rejected, which AddNewProdRisk reports as false.
    if (position_ <= 0) {
        position_ = -1;
        reject();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------
// New category

TfrmNewRiskCategory::TfrmNewRiskCategory(TElement& element, int32_t group, int32_t parent,
                                         QWidget* parentWidget)
    : QDialog(parentWidget), element_(element), group_(group), parent_(parent) {
    // Follows the same steps as the risk dialog: widgets first, then the connections, then the
    // starting values. The title depends on the group, the label before the name on the group and
    // the parent category.
    setObjectName(QStringLiteral("frmNewRiskCategory"));
    setWindowTitle(platform::fromCp1252("New " + groupLabel(group) + " Category"));
    auto* column = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Name: "), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* nameRow = new QHBoxLayout(box);
    Label4 = new QLabel(platform::fromCp1252(newCategoryLabel(element, group, parent)), box);
    Label4->setObjectName(QStringLiteral("Label4"));
    nameRow->addWidget(Label4);
    nameRow->addSpacing(11);
    edtName = new TSpellCheckEdit(box);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(kNameLength);
    edtName->setAutoSelect(false);
    nameRow->addWidget(edtName, 1);
    nameRow->addSpacing(19);
    column->addWidget(box);
    lblMaxLen = nameNote(this);
    column->addWidget(lblMaxLen);

    auto* weightRow = new QHBoxLayout;
    auto* lblWeight = new QLabel(QStringLiteral("&Weight:"), this);
    weightRow->addWidget(lblWeight);
    edtCategoryWeight = new TUintEdit(this);
    lblWeight->setBuddy(edtCategoryWeight);
    edtCategoryWeight->setObjectName(QStringLiteral("edtCategoryWeight"));
    edtCategoryWeight->setMaxLength(3);
    edtCategoryWeight->setFixedWidth(48);
    weightRow->addWidget(edtCategoryWeight);
    totalLbl = new QLabel(this);
    totalLbl->setObjectName(QStringLiteral("totalLbl"));
    weightRow->addWidget(totalLbl, 1);
    column->addLayout(weightRow);

    auto* buttons = new QHBoxLayout;
    lblF10 = new QLabel(QStringLiteral("F10:"), this);
    lblF10->setObjectName(QStringLiteral("lblF10"));
    buttons->addWidget(lblF10);
    OKBtn = Button(this, "OKBtn", QStringLiteral("&Ok"));
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    auto* cancel = Button(this, "CancelBtn", QStringLiteral("&Cancel"));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* help = Button(this, "helpBtn", QStringLiteral("&Help"));
    buttons->addWidget(help);
    column->addLayout(buttons);

    // Worked out once, as the siblings do not change while this modal dialog is open. It has to be
    // set before the first call of weightChanged further down, which reads it.
    siblingWeight_ = newCategorySiblingWeight(element, group, parent);
    connect(edtName, &TCustomSpellCheckEdit::OnChange, this, &TfrmNewRiskCategory::nameChanged);
    connect(edtCategoryWeight, &TUintEdit::OnChange, this, &TfrmNewRiskCategory::weightChanged);
    connect(OKBtn, &QPushButton::clicked, this, &TfrmNewRiskCategory::okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [group] { ShowHelp(HelpTopic(group)); });
    edtName->setTextValue(QString());
    edtCategoryWeight->setValue(10);
    weightChanged();
    nameChanged();
    resize(460, 160);
    centreOverMainForm(this);
    edtName->setFocus();
}

void TfrmNewRiskCategory::nameChanged() {
    showNameState(edtName->toPlainText(), OKBtn, lblF10, lblMaxLen);
}

void TfrmNewRiskCategory::weightChanged() {
    totalLbl->setText(
        QString::fromStdString(weightShareText(edtCategoryWeight->Value(), siblingWeight_)));
}

void TfrmNewRiskCategory::keyPressEvent(QKeyEvent* event) {
    if (!handleQuickAddKey(event, group_, [this] { okClick(); })) QDialog::keyPressEvent(event);
}

void TfrmNewRiskCategory::okClick() {
    // F10 gets here even when the button is disabled, so a blank name is stopped at this point.
    if (!OKBtn->isEnabled()) return;
    const std::string name = platform::toCp1252(edtName->textValue());
    if (categoryNameExists(element_, group_, name)) {
        const int32_t answer = ShowOptionalMessage(
            "There is already a Category by this name!\r\r(Continue anyway?)",
            kDontShowThisSessionText, platform::MessageKind::Warning, platform::buttons::YesNo,
            gRunWarningFlags[kRunWarningDuplicateCategory]);
        if (answer != platform::idYes) return;
    }
    // The pointer is kept for AddNewCategory to hand to the caller. A null result means that no
    // category was made, and the dialog then closes as rejected.
    category_ = insertNewCategory(element_, group_, parent_, name, edtCategoryWeight->Value());
    if (category_ == nullptr) {
        reject();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------

bool AddNewProdRisk(TElement& element, int32_t group, int32_t category, int32_t& position,
                    QWidget* owner) {
    // Set before any check, so that every way out without a new item leaves the caller with -1.
    position = -1;
    if (group != 1 && group != 2) return false;
    // Capacity is tested before the dialog opens, so the user does not fill in a form that cannot
    // be saved.
    if (groupItemsFull(element, group)) {
        platform::ui().messageBox(platform::MessageKind::Warning, groupItemsFullMessage(group), "",
                                  platform::buttons::OK);
        return false;
    }
    const TRiskType& g = element.riskTypes[static_cast<size_t>(group)];
    // Valid category numbers run from 1 to the stored count, capped at the table's size: with 7
    // categories, 0 and 8 are refused. The range is tested before the lookup, so Get is called
    // only with an index inside the list.
    if (category < 1 || category > std::min<int32_t>(g.categoryCount, kMaxCategories) ||
        g.categories.Get(category - 1) == nullptr) {
        return false;
    }
    TfrmNewProdRisk dialog(element, group, category, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    position = dialog.position();
    return position > 0;
}

// Opens the category dialog and returns true only when a category was inserted. The caller's
// pointer is written only then; after a refusal or a cancel it keeps its old value, so the result
// has to be tested first.
bool AddNewCategory(TElement& element, int32_t group, int32_t parent, TCategory*& category,
                    QWidget* owner) {
    if (group != 1 && group != 2) return false;
    if (groupCategoriesFull(element, group)) {
        platform::ui().messageBox(platform::MessageKind::Warning, groupCategoriesFullMessage(group),
                                  "", platform::buttons::OK);
        return false;
    }
    TfrmNewRiskCategory dialog(element, group, parent, owner);
    if (dialog.exec() != QDialog::Accepted || dialog.category() == nullptr) return false;
    category = dialog.category();
    return true;
}

void provideQuickAddDialogs(MainWorkspace& workspace, QWidget* owner) {
    // The services can outlive the window. QPointer turns null when the window is destroyed, so a
    // later call opens its dialog without a parent instead of using a dangling pointer.
    const QPointer<QWidget> window(owner);
    workspace.services().provide(
        service::kAddNewProdRisk,
        [window](TElement& element, int32_t group, int32_t category, int32_t& position) {
            return AddNewProdRisk(element, group, category, position, window.data());
        });
    workspace.services().provide(
        service::kAddNewCategory,
        [window](TElement& element, int32_t group, int32_t parent, TCategory*& category) {
            return AddNewCategory(element, group, parent, category, window.data());
        });
}

} // namespace korva
