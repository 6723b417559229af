// The controls of the Edit Product Risks window and where they stand: the header with the
// navigators, the identifier and the description; the ratings with the status panel and its
// matrix; the people; the user-defined fields; the next action with its squares; references,
// notes and classification; the button panel.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "assessment/PersonFields.h"
#include "assessment/qt/EditProdRisksForm.h"
#include "assessment/qt/ItemEditorParts.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/SpellEdit.h"
#include "controls/qt/Tdrawp.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

// The program's own strings are Windows-1252 bytes, so names taken from variables and the combo
// items pass through here to become Unicode. A plain QString conversion would read the bytes as
// UTF-8 and garble characters above 127. Captions written as QStringLiteral don't need it.
QString Text(std::string_view bytes) {
    return platform::fromCp1252(bytes);
}

// The parent owns the label, so no caller deletes it. Several labels are created with an empty
// text: they only reserve their place in the layout until a value is shown in them.
QLabel* Caption(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QFrame* Panel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    // Makes Qt fill the panel with its palette background before it paints, so a palette colour
    // given to the panel becomes visible instead of the parent showing through.
    panel->setAutoFillBackground(true);
    return panel;
}

QToolButton* navButton(Qt::ArrowType arrow, QWidget* parent, const char* name, const char* hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setToolTip(QString::fromLatin1(hint));
    // Without focus the arrow can be clicked while a field is being edited and the focus stays in
    // that field, so the click alone causes no focus-out there.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* Button(const QString& text, QWidget* parent, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter in a
    // single-line field would then press one of them. Turning it off here covers every button made
    // by this helper.
    button->setAutoDefault(false);
    return button;
}

QToolButton* InfoButton(QWidget* parent, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("?"));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// All four person buttons look alike, so the role travels with the button in its "tag" property.
// Code that holds only the button can read from it which person field it belongs to.
QToolButton* personButton(QWidget* parent, const char* name, int tag) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    button->setProperty("tag", tag);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QComboBox* personCombo(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    // An editable combo takes typed names as well as listed ones, so its text need not match any
    // entry and currentIndex alone doesn't tell what the field holds.
    combo->setEditable(true);
    combo->setMinimumWidth(170);
    return combo;
}

// The navigator of one level: previous key and button, the counter, next button and key.
void navigatorRow(QFrame* panel, QToolButton* previous, QLabel* previousKey, QLabel* counter,
                  QToolButton* next, QLabel* nextKey, const QString& caption) {
    // The panel passed in must already be the parent of the buttons and labels and must not have a
    // layout yet, because the row is installed as its only one. Both navigators use this, which
    // keeps their order of controls the same.
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    row->addWidget(previousKey);
    row->addWidget(previous);
    // This label has no member and no object name; the panel owns it. The template navigator
    // passes an empty caption, so there the label is present but shows nothing.
    row->addWidget(new QLabel(caption, panel));
    // The counter is the only stretched cell: it takes the spare width and stays centred in it,
    // while the buttons and key hints keep to the two ends even when the text changes length.
    row->addWidget(counter, 1, Qt::AlignCenter);
    row->addWidget(next);
    row->addWidget(nextKey);
}

} // namespace

// Builds the window from top to bottom in one column. The build methods fill the member pointers,
// which are null before, so anything that uses a control has to run after the method that creates
// it.
void TfrmEditProdRisks::buildLayout() {
    setObjectName(QStringLiteral("frmEditProdRisks"));
    setWindowTitle(QStringLiteral("Edit Product Risks"));
    // CustomizeWindowHint drops the default title bar set, so only the parts listed here appear:
    // title, system menu, minimize and close, but no maximize button. Changing the flags hides a
    // visible window, which is why this belongs before the first show.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnlClassifiedTop = new TDrawPanel(this);
    pnlClassifiedTop->setObjectName(QStringLiteral("pnlClassifiedTop"));
    pnlClassifiedTop->setFixedHeight(18);
    makeClassificationBanner(*pnlClassifiedTop);
    column->addWidget(pnlClassifiedTop);

    column->addWidget(buildHeader());

    // ---- Body: the fields left, the status panel right ----
    auto* body = Panel(this, "pnlBody");
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(8, 4, 8, 4);
    auto* left = new QVBoxLayout;
    // Stretch 1 on the left and none on the right: extra width goes to the fields, and the status
    // column keeps the width its contents ask for.
    bodyRow->addLayout(left, 1);
    buildRatings(body);
    left->addWidget(pnlRatings);
    buildManagers(body);
    left->addWidget(pnlManagers);
    pnlUserFields = new TUserFieldsPanel(body);
    left->addWidget(pnlUserFields);
    // Takes up spare height below the user-defined fields. Without it a status column taller than
    // the fields would pull the left panels apart.
    left->addStretch(1);
    // Only creates the controls of the lower box and places none of them. It has to run before
    // buildLowerBox, which puts those same members into its grid and would otherwise find null
    // pointers.
    buildActionPart(body);

    auto* right = new QVBoxLayout;
    bodyRow->addLayout(right);
    buildStatusColumn(body, *right);

    QWidget* lowerBox = buildLowerBox();
    column->addWidget(body);
    // The only stretched row of the window, so extra height goes to the lower box, while the
    // header, the body, the button panel and the two banners keep their own height.
    column->addWidget(lowerBox, 1);

    column->addWidget(buildButtonPanel());

    pnlClassifiedBottom = new TDrawPanel(this);
    pnlClassifiedBottom->setObjectName(QStringLiteral("pnlClassifiedBottom"));
    pnlClassifiedBottom->setFixedHeight(18);
    makeClassificationBanner(*pnlClassifiedBottom);
    column->addWidget(pnlClassifiedBottom);
    resize(940, 860);
}

// The category and template navigators, the identifier and the description.
QFrame* TfrmEditProdRisks::buildHeader() {
    pnlHeader = Panel(this, "pnlHeader");
    auto* header = new QGridLayout(pnlHeader);
    header->setContentsMargins(8, 6, 8, 4);
    header->setHorizontalSpacing(6);
    pnlNavCat = Panel(pnlHeader, "pnlNavCat");
    CatPrevBtn = navButton(Qt::LeftArrow, pnlNavCat, "CatPrevBtn", "Prev. Category");
    CatNextBtn = navButton(Qt::RightArrow, pnlNavCat, "CatNextBtn", "Next Category");
    lblAltPgUp = KeyLabel(QStringLiteral("Alt-PgUp"), pnlNavCat);
    lblAltPgDn = KeyLabel(QStringLiteral("Alt-PgDn"), pnlNavCat);
    catNameLbl = Caption(QString(), pnlNavCat, "catNameLbl");
    navigatorRow(pnlNavCat, CatPrevBtn, lblAltPgUp, catNameLbl, CatNextBtn, lblAltPgDn,
                 QStringLiteral("Category"));
    pnlNavRisk = Panel(pnlHeader, "pnlNavRisk");
    RiskPrevBtn = navButton(Qt::LeftArrow, pnlNavRisk, "RiskPrevBtn", "Prev. Template");
    RiskNextBtn = navButton(Qt::RightArrow, pnlNavRisk, "RiskNextBtn", "Next Template");
    lblPgUp = KeyLabel(QStringLiteral("PgUp"), pnlNavRisk);
    lblPgDn = KeyLabel(QStringLiteral("PgDn"), pnlNavRisk);
    numTemplateLbl = Caption(QString(), pnlNavRisk, "numTemplateLbl");
    navigatorRow(pnlNavRisk, RiskPrevBtn, lblPgUp, numTemplateLbl, RiskNextBtn, lblPgDn, QString());
    pnlTemplateNiF = Caption(QStringLiteral(" Not in Filter "), pnlHeader, "pnlTemplateNiF");
    pnlTemplateNiF->setStyleSheet(
        QStringLiteral("QLabel { color: yellow; background: #606060; border: 1px solid yellow; "
                       "font-weight: bold; }"));
    // The header grid has four columns. In row 0 the category navigator covers columns 0 and 1,
    // the template navigator column 2 and the filter mark column 3; the title and the description
    // below span all four.
    header->addWidget(pnlNavCat, 0, 0, 1, 2);
    header->addWidget(pnlNavRisk, 0, 2);
    header->addWidget(pnlTemplateNiF, 0, 3, Qt::AlignRight);

    templateLbl = Caption(QString(), pnlHeader, "templateLbl");
    QFont titleFont = templateLbl->font();
    titleFont.setBold(true);
    // Scaled from the inherited font rather than set to a fixed size, so the title follows the
    // application font: 10 pt becomes 11.5 pt. The identifier field uses the same font, so that it
    // lines up with the label before it.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    templateLbl->setFont(titleFont);
    edtRiskId = new QLineEdit(pnlHeader);
    edtRiskId->setObjectName(QStringLiteral("edtRiskId"));
    // QLineEdit cuts typed, pasted and assigned text at this many characters, so a longer
    // identifier can't stay in the field.
    edtRiskId->setMaxLength(static_cast<int>(kRiskIdLength));
    edtRiskId->setFont(titleFont);
    auto* title = new QHBoxLayout;
    title->addWidget(templateLbl);
    title->addWidget(edtRiskId, 1);
    header->addLayout(title, 1, 0, 1, 4);
    pnlDescription = Panel(pnlHeader, "pnlDescription");
    auto* description = new QVBoxLayout(pnlDescription);
    description->setContentsMargins(0, 0, 0, 0);
    // The member has the base type TCustomSpellCheckEdit, which the multi-line memos and the
    // single-line next action share. The choice between memo and edit is made only where the
    // object is created.
    mmoRiskDescription = new TSpellCheckMemo(pnlDescription);
    mmoRiskDescription->setObjectName(QStringLiteral("mmoRiskDescription"));
    mmoRiskDescription->setMaxLength(static_cast<int32_t>(kRiskDescriptionLength));
    mmoRiskDescription->setAutoSelect(false);
    // Room for three lines of text plus 12 pixels for frame and margins. With a line spacing of 16
    // pixels this gives 60. The height is worked out once, from the font in use at this moment.
    mmoRiskDescription->setFixedHeight(mmoRiskDescription->fontMetrics().lineSpacing() * 3 + 12);
    description->addWidget(mmoRiskDescription);
    header->addWidget(pnlDescription, 2, 0, 1, 4);
    // Column 1 lies under the category navigator, so that navigator gets the extra width and long
    // category names have the most room.
    header->setColumnStretch(1, 1);
    return pnlHeader;
}

// The risk level with its grid, the weight, classification, last update and admin message.
void TfrmEditProdRisks::buildStatusColumn(QWidget* body, QVBoxLayout& right) {
    Panel4 = Panel(body, "Panel4");
    Panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* status = new QGridLayout(Panel4);
    status->setContentsMargins(4, 4, 4, 4);
    lblRiskDisplay = Caption(QString(), Panel4, "lblRiskDisplay");
    lblLoO = Caption(QString(), Panel4, "lblLoO");
    RiskLbl = Caption(QString(), Panel4, "RiskLbl");
    // A QLabel paints no background of its own. With this on, a background colour set in the
    // label's palette shows behind the level text.
    RiskLbl->setAutoFillBackground(true);
    RiskLbl->setAlignment(Qt::AlignCenter);
    // Keeps the level field at least this wide, so a short or empty level text doesn't shrink it
    // and shift the rank beside it.
    RiskLbl->setMinimumWidth(90);
    QFont levelFont = RiskLbl->font();
    levelFont.setBold(true);
    RiskLbl->setFont(levelFont);
    lblRiskLevel = Caption(QString(), Panel4, "lblRiskLevel");
    lblRiskLevel->setToolTip(QStringLiteral("Risk rank (1 = most severe)"));
    status->addWidget(Caption(QStringLiteral("Risk Level:"), Panel4, "lblRiskCaption"), 0, 0);
    status->addWidget(RiskLbl, 0, 1);
    status->addWidget(Caption(QStringLiteral("Rank:"), Panel4, "lblRankCaption"), 0, 2);
    status->addWidget(lblRiskLevel, 0, 3);
    status->addWidget(lblLoO, 1, 0, 1, 2);
    status->addWidget(lblRiskDisplay, 1, 2, 1, 2, Qt::AlignRight);
    dpRiskGrid = new QWidget(Panel4);
    dpRiskGrid->setObjectName(QStringLiteral("dpRiskGrid"));
    dpRiskGrid->setFixedSize(250, 250);
    // dpRiskGrid is a plain QWidget and draws nothing itself. The filter passes its events to this
    // dialog's eventFilter first, which lets the dialog paint the matrix without a widget class of
    // its own. The fixed square size above keeps the drawing area constant.
    dpRiskGrid->installEventFilter(this);
    status->addWidget(dpRiskGrid, 2, 0, 1, 4, Qt::AlignCenter);
    right.addWidget(Panel4);

    gbxWeight = new TItemWeightBox(body);
    right.addWidget(gbxWeight, 0, Qt::AlignLeft);

    auto* classified = new QHBoxLayout;
    lblClassified = Caption(QStringLiteral("Classification:"), body, "lblClassified");
    cbxClassified = new QComboBox(body);
    cbxClassified->setObjectName(QStringLiteral("cbxClassified"));
    // The caption has no "&", so the buddy gives no Alt key here. It only ties the label to its
    // combo, for instance for screen readers.
    lblClassified->setBuddy(cbxClassified);
    classified->addWidget(lblClassified);
    classified->addWidget(cbxClassified, 1);
    right.addLayout(classified);
    auto* updated = new QHBoxLayout;
    updated->addWidget(Caption(QStringLiteral("Last Updated:"), body, "lblLastUpdateCaption"));
    LastUpdateLbl = Caption(QString(), body, "LastUpdateLbl");
    updated->addWidget(LastUpdateLbl, 1);
    right.addLayout(updated);
    btnAdminMsg = Button(QStringLiteral("Message(s) for Risk Admin"), body, "btnAdminMsg");
    right.addWidget(btnAdminMsg);
    // Spare height collects at the bottom, so the status panel and the controls below it stay
    // together at the top of the column.
    right.addStretch(1);
}

// Next action, references and notes, which take the whole width below the fields.
QWidget* TfrmEditProdRisks::buildLowerBox() {
    // The grid starts without a parent widget and is filled first. Row 0 holds the next action and
    // due date, row 1 the completion controls, row 2 the action squares, rows 3 and 4 the
    // references and row 5 the notes.
    auto* lower = new QGridLayout;
    lower->setHorizontalSpacing(6);
    lower->addWidget(lblNextAction, 0, 0);
    lower->addWidget(actionEdit, 0, 1, 1, 3);
    lower->addWidget(lblDueDate, 0, 4);
    lower->addWidget(dtpDueDate, 0, 5);
    auto* done = new QHBoxLayout;
    done->addWidget(TimeLeftLbl, 1);
    done->addWidget(lblActionCompleted);
    done->addWidget(btnActionCompleted);
    lower->addLayout(done, 1, 1, 1, 5);
    lower->addWidget(lblActionList, 2, 0);
    lower->addWidget(pbxActions, 2, 1, 1, 3);
    auto* list = new QHBoxLayout;
    list->addWidget(lblF7);
    list->addWidget(btnViewEditActions);
    lower->addLayout(list, 2, 4, 1, 2);
    lower->addWidget(lblRefFiles, 3, 0, Qt::AlignTop);
    // Spans two rows to stand beside the small grid with Attach and Launch, which covers the same
    // two rows in columns 4 and 5.
    lower->addWidget(RefNameEdit, 3, 1, 2, 3);
    auto* refButtons = new QGridLayout;
    refButtons->addWidget(lblF4, 0, 0);
    refButtons->addWidget(AttachBtn, 0, 1);
    refButtons->addWidget(lblF5, 1, 0);
    refButtons->addWidget(LaunchBtn, 1, 1);
    lower->addLayout(refButtons, 3, 4, 2, 2, Qt::AlignTop);
    lower->addWidget(lblNotes, 5, 0, Qt::AlignTop);
    lower->addWidget(riskNotesMemo, 5, 1, 1, 5);
    // No control sits in column 2 alone, but the wide fields all span it. Stretching it widens
    // those fields and leaves the captions in column 0 and the buttons in columns 4 and 5 at their
    // natural width.
    lower->setColumnStretch(2, 1);
    auto* lowerBox = new QWidget(this);
    lowerBox->setObjectName(QStringLiteral("pnlLower"));
    auto* lowerMargins = new QVBoxLayout(lowerBox);
    lowerMargins->setContentsMargins(8, 0, 8, 4);
    // Adding the grid to a layout that belongs to lowerBox also moves its controls there: they
    // were created as children of the body panel and become children of lowerBox at this point.
    // Code that looks them up through their parent must expect pnlLower, not pnlBody.
    lowerMargins->addLayout(lower);
    return lowerBox;
}

// Continue, Close and Help with their keys.
QFrame* TfrmEditProdRisks::buildButtonPanel() {
    pnlButtons = Panel(this, "pnlButtons");
    pnlButtons->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(8, 4, 8, 4);
    btnNextRiskItem = Button(QStringLiteral("Continue (Next Risk)"), pnlButtons, "btnNextRiskItem");
    lblF9 = KeyLabel(QStringLiteral("F9:"), pnlButtons);
    buttons->addWidget(lblF9);
    buttons->addWidget(btnNextRiskItem);
    // Pushes Continue to the left edge and Close and Help to the right edge.
    buttons->addStretch(1);
    lblF10 = KeyLabel(QStringLiteral("F10:"), pnlButtons);
    btnClose = Button(QStringLiteral("Close/E&xit"), pnlButtons, "btnClose");
    Helpbtn = Button(QStringLiteral("&Help"), pnlButtons, "Helpbtn");
    buttons->addWidget(lblF10);
    buttons->addWidget(btnClose);
    buttons->addWidget(Helpbtn);
    // A QFrame has no click signals, so the double click that toggles the key hints has to be
    // picked up in eventFilter.
    pnlButtons->installEventFilter(this);
    return pnlButtons;
}

// The grid keeps likelihood in column 0, the four impacts in columns 1 to 4 and the impact help
// button in column 5. Row 0 has the captions, row 1 the combos and row 2 the key hints.
void TfrmEditProdRisks::buildRatings(QWidget* parent) {
    pnlRatings = Panel(parent, "pnlRatings");
    pnlRatings->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* grid = new QGridLayout(pnlRatings);
    grid->setContentsMargins(6, 4, 6, 4);
    // The wording comes from the Likelihood variable and is read once, here. A later change of
    // that variable doesn't reach the label by itself.
    lblProbability = Caption(Text(Likelihood + ":"), pnlRatings, "lblProbability");
    cbxProbability = new QComboBox(pnlRatings);
    cbxProbability->setObjectName(QStringLiteral("cbxProbability"));
    // An entry's index in the combo is its position in kLikelihoodComboItems, so reordering that
    // array changes what each currentIndex means.
    for (const char* item : kLikelihoodComboItems) cbxProbability->addItem(Text(item));
    lblProbability->setBuddy(cbxProbability);
    lblProbF4 = KeyLabel(QStringLiteral("F4"), pnlRatings);
    btnLikInfo = InfoButton(pnlRatings, "btnLikInfo");
    auto* likelihood = new QHBoxLayout;
    likelihood->addWidget(cbxProbability, 1);
    likelihood->addWidget(btnLikInfo);
    grid->addWidget(lblProbability, 0, 0);
    grid->addLayout(likelihood, 1, 0);
    grid->addWidget(lblProbF4, 2, 0, Qt::AlignLeft);
    // The array index counts from 0, but ImpactAreaName, the "tag" property and the grid column
    // count from 1. For area 1 the combo is cbxSafeImpact, with name number 2, tag 2 and column 2.
    for (int area = 0; area < 4; ++area) {
        std::string name;
        ImpactAreaName(area + 1, name);
        // All four labels get the same object name, so a lookup by name can't tell them apart; use
        // lblImpact with its index.
        lblImpact[area] = Caption(Text(name + ":"), pnlRatings, "lblImpact");
        cbxImpact[area] = new QComboBox(pnlRatings);
        // The order must match that of cbxImpact (perf, safe, cost, schd) and the numbering of
        // ImpactAreaName, or a combo would carry the name of one area and the caption of another.
        static const char* const names[4] = {"cbxPerfImpact", "cbxSafeImpact", "cbxCostImpact",
                                             "cbxSchdImpact"};
        cbxImpact[area]->setObjectName(QString::fromLatin1(names[area]));
        cbxImpact[area]->setProperty("tag", area + 1);
        for (const char* item : kImpactComboItems) cbxImpact[area]->addItem(Text(item));
        lblImpact[area]->setBuddy(cbxImpact[area]);
        lblImpactF4[area] = KeyLabel(QStringLiteral("F4"), pnlRatings);
        grid->addWidget(lblImpact[area], 0, area + 1);
        grid->addWidget(cbxImpact[area], 1, area + 1);
        grid->addWidget(lblImpactF4[area], 2, area + 1, Qt::AlignLeft);
    }
    btnImpInfo = InfoButton(pnlRatings, "btnImpInfo");
    grid->addWidget(btnImpInfo, 1, 5);
}

void TfrmEditProdRisks::buildManagers(QWidget* parent) {
    pnlManagers = Panel(parent, "pnlManagers");
    pnlManagers->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* grid = new QGridLayout(pnlManagers);
    grid->setContentsMargins(6, 4, 6, 4);
    lblPerform = Caption(Text(Perform + ":"), pnlManagers, "lblPerform");
    PerformCBX = personCombo(pnlManagers, "PerformCBX");
    showPerBTN = personButton(pnlManagers, "showPerBTN", kRolePerform);
    lblInitiate = Caption(Text(Initiate + ":"), pnlManagers, "lblInitiate");
    initialCBX = personCombo(pnlManagers, "initialCBX");
    showIniBtn = personButton(pnlManagers, "showIniBtn", kRoleInitiate);
    lblMonitor = Caption(Text(Monitor + ":"), pnlManagers, "lblMonitor");
    MonitorCBX = personCombo(pnlManagers, "MonitorCBX");
    showMonBTN = personButton(pnlManagers, "showMonBTN", kRoleMonitor);
    lblApprove = Caption(Text(Approve + ":"), pnlManagers, "lblApprove");
    ApproveCBX = personCombo(pnlManagers, "ApproveCBX");
    showAppBTN = personButton(pnlManagers, "showAppBTN", kRoleApprove);
    // Ties each role's label, combo and button together, so the loop below can place them alike.
    // The order of the rows decides the position on the panel.
    const struct {
        QLabel* label;
        QComboBox* combo;
        QToolButton* button;
    } rows[] = {{lblPerform, PerformCBX, showPerBTN},
                {lblInitiate, initialCBX, showIniBtn},
                {lblMonitor, MonitorCBX, showMonBTN},
                {lblApprove, ApproveCBX, showAppBTN}};
    int i = 0;
    for (const auto& row : rows) {
        row.label->setBuddy(row.combo);
        // Two people per grid row, three columns each. Perform (i = 0) takes row 0, columns 0 to
        // 2; Initiate (1) row 0, columns 3 to 5; Monitor (2) row 1, columns 0 to 2; Approve (3)
        // row 1, columns 3 to 5.
        grid->addWidget(row.label, i / 2, (i % 2) * 3);
        grid->addWidget(row.combo, i / 2, (i % 2) * 3 + 1);
        grid->addWidget(row.button, i / 2, (i % 2) * 3 + 2);
        ++i;
    }
    lblPersF4F5 = KeyLabel(QStringLiteral("F4/F5"), pnlManagers);
    grid->addWidget(lblPersF4F5, 2, 5, Qt::AlignRight);
    // Columns 1 and 4 hold the combos. With equal stretch they share the spare width, and the
    // labels and buttons keep theirs.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
}

// Creates the controls for next action, references and notes, and links captions to their fields.
// The "&" in a caption gives an Alt key that moves to the buddy: Alt+N goes to actionEdit, Alt+D
// to the due date. A new control here also needs its place in buildLowerBox.
void TfrmEditProdRisks::buildActionPart(QWidget* parent) {
    lblNextAction = Caption(QStringLiteral("&Next Action:"), parent, "lblNextAction");
    actionEdit = new TSpellCheckEdit(parent);
    actionEdit->setObjectName(QStringLiteral("actionEdit"));
    actionEdit->setMaxLength(static_cast<int32_t>(kNextActionLength));
    actionEdit->setAutoSelect(false);
    lblNextAction->setBuddy(actionEdit);
    lblDueDate = Caption(QStringLiteral("&Due Date:"), parent, "lblDueDate");
    dtpDueDate = new TASDateTimePickerEx(parent);
    dtpDueDate->setObjectName(QStringLiteral("dtpDueDate"));
    dtpDueDate->setFormatString("MM/dd/yyyy");
    lblDueDate->setBuddy(dtpDueDate);
    TimeLeftLbl = Caption(QString(), parent, "TimeLeftLbl");
    btnActionCompleted = Button(QStringLiteral("Action Completed"), parent, "btnActionCompleted");
    lblActionCompleted = KeyLabel(QStringLiteral("F6:"), parent);
    lblActionList = Caption(QStringLiteral("Action &List:"), parent, "lblActionList");
    // QLabel has no clicked signal; through the filter the dialog sees mouse events on the
    // caption.
    lblActionList->installEventFilter(this);
    pbxActions = new QWidget(parent);
    pbxActions->setObjectName(QStringLiteral("pbxActions"));
    // Only the height is fixed. The width follows the grid columns the strip spans, so whatever
    // paints it has to go by the current width.
    pbxActions->setFixedHeight(30);
    pbxActions->installEventFilter(this);
    btnViewEditActions = Button(QStringLiteral("   &List"), parent, "btnViewEditActions");
    lblActionList->setBuddy(btnViewEditActions);
    lblF7 = KeyLabel(QStringLiteral("F7:"), parent);

    lblRefFiles = Caption(QStringLiteral("&Reference Files:"), parent, "lblRefFiles");
    RefNameEdit = new TSpellCheckMemo(parent);
    RefNameEdit->setObjectName(QStringLiteral("RefNameEdit"));
    RefNameEdit->setMaxLength(static_cast<int32_t>(kReferenceFilesLimit));
    RefNameEdit->setAutoSelect(false);
    // The same three-line height as the description. Being fixed, it leaves any extra height of
    // the lower box to the notes.
    RefNameEdit->setFixedHeight(RefNameEdit->fontMetrics().lineSpacing() * 3 + 12);
    lblRefFiles->setBuddy(RefNameEdit);
    AttachBtn = Button(QStringLiteral("   Attach &File"), parent, "AttachBtn");
    LaunchBtn = Button(QStringLiteral("Launch"), parent, "LaunchBtn");
    lblF4 = KeyLabel(QStringLiteral("F4:"), parent);
    lblF5 = KeyLabel(QStringLiteral("F5:"), parent);
    lblNotes = Caption(QStringLiteral("No&tes:"), parent, "lblNotes");
    // Unlike the description, the next action and the references, the notes get neither a length
    // limit nor a fixed height here, so this memo can grow with the window.
    riskNotesMemo = new TSpellCheckMemo(parent);
    riskNotesMemo->setObjectName(QStringLiteral("riskNotesMemo"));
    riskNotesMemo->setAutoSelect(false);
    lblNotes->setBuddy(riskNotesMemo);
}

} // namespace korva
