// The controls of the Edit Process Risks window and where they stand: the title panel with
// the category and template navigators, the ratings and fields panel, the status panel with
// the level and the matrix, the question list and the button panel.
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "assessment/qt/EditTemplatesForm.h"
#include "assessment/qt/ItemEditorParts.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/SpellEdit.h"
#include "controls/qt/Tdrawp.h"

namespace korva {

namespace edit_templates_layout {

// Hands back a label owned by parent and marked with tag 100, a value that no other widget built
// here carries (the combos and role labels use 0 to 4 and 8). Labels made by Text() get no tag, so
// a new key hint has to be created here to carry the mark.
QLabel* Hint(const char* text, QWidget* parent, const char* name) {
    QLabel* label = KeyLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setProperty("tag", 100);
    return label;
}

// An "&" in the text acts as a shortcut only once the caller gives the label a buddy; until then
// it is just a character in the caption.
QLabel* Text(const char* text, QWidget* parent, const char* name) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QToolButton* Arrow(Qt::ArrowType arrow, QWidget* parent, const char* name, const char* hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setToolTip(QString::fromLatin1(hint));
    // Without a focus policy the arrow is skipped by Tab, and a click leaves the focus in the
    // field being edited. That field therefore gets no focus-out event before the click is
    // handled.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* Button(const char* text, QWidget* parent, const char* name) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in a field
    // could then press one of them. Unlike the arrows, these buttons still take the focus.
    button->setAutoDefault(false);
    return button;
}

// Takes no focus, like the arrows, so the manager combo beside it keeps the caret when the button
// is clicked. The button carries no tag; its role is known only from the member that points to it.
QToolButton* personButton(QWidget* parent, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Person information"));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QFrame* Panel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    // The panel fills its area from its own palette, so a background colour set on the panel shows
    // instead of the window's.
    panel->setAutoFillBackground(true);
    return panel;
}

} // namespace edit_templates_layout

// Creates the controls and stores them in the public members, which stay null until their builder
// has run, so anything that uses them must come afterwards. Qt parents own all the widgets, so
// nothing here is deleted by hand. The builders depend on order: the title panel must exist before
// the status panel, which borrows its font.
void TfrmEditTemplates::buildLayout() {
    setObjectName(QStringLiteral("frmEditTemplates"));
    setWindowTitle(QStringLiteral("Edit Process Risks"));
    // This replaces the whole set of flags rather than adding to it, so a button not listed, such
    // as maximize, is not requested. Changing flags on a visible window hides it, so this belongs
    // before the first show.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnlClassifiedTop = new TDrawPanel(this);
    pnlClassifiedTop->setObjectName(QStringLiteral("pnlClassifiedTop"));
    pnlClassifiedTop->setFixedHeight(18);
    makeClassificationBanner(*pnlClassifiedTop);
    outer->addWidget(pnlClassifiedTop);
    outer->addWidget(buildTitlePanel());

    // Fields on the left, status on the right.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    // The stretch of 1 gives the extra width to the fields, while the status panel keeps the width
    // its content asks for.
    middle->addWidget(buildFieldsPanel(), 1);
    middle->addWidget(buildStatusPanel());
    // The middle row is the one entry with a stretch, so the added height goes there and the
    // banners, title and buttons keep theirs.
    outer->addLayout(middle, 1);
    outer->addWidget(buildButtonPanel());

    pnlClassifiedBottom = new TDrawPanel(this);
    pnlClassifiedBottom->setObjectName(QStringLiteral("pnlClassifiedBottom"));
    pnlClassifiedBottom->setFixedHeight(18);
    makeClassificationBanner(*pnlClassifiedBottom);
    outer->addWidget(pnlClassifiedBottom);

    // Chains the ratings in the order that impactCombos() promises: performance, safety, cost,
    // schedule. It has to follow buildFieldsPanel(), which creates the four combos.
    setTabOrder(cbxPerfImpact, cbxSafeImpact);
    setTabOrder(cbxSafeImpact, cbxCostImpact);
    setTabOrder(cbxCostImpact, cbxSchdImpact);
    resize(900, 700);
}

// The category and risk navigators, the template's title and the why-button.
QFrame* TfrmEditTemplates::buildTitlePanel() {
    using namespace edit_templates_layout;
    pnlTitle = Panel(this, "pnlTitle");
    pnlTitle->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* title = new QGridLayout(pnlTitle);
    title->setContentsMargins(6, 4, 6, 4);
    title->setHorizontalSpacing(4);
    CatPrevBtn = Arrow(Qt::LeftArrow, pnlTitle, "CatPrevBtn", "Previous category (Alt+PgUp)");
    lblAltPgUp = Hint("Alt-PgUp", pnlTitle, "lblAltPgUp");
    lblCategory = Text("", pnlTitle, "lblCategory");
    catNameLbl = Text("", pnlTitle, "catNameLbl");
    CatNextBtn = Arrow(Qt::RightArrow, pnlTitle, "CatNextBtn", "Next category (Alt+PgDn)");
    lblAltPgDn = Hint("Alt-PgDn", pnlTitle, "lblAltPgDn");
    RiskPrevBtn = Arrow(Qt::LeftArrow, pnlTitle, "RiskPrevBtn", "Previous risk (PgUp)");
    lblPgUp = Hint("PgUp", pnlTitle, "lblPgUp");
    templateLbl = Text("", pnlTitle, "templateLbl");
    // Works on a copy of the label's font, so the bold setting takes effect only through
    // setFont(). The status panel later reads this font back for the risk level.
    QFont bold = templateLbl->font();
    bold.setBold(true);
    templateLbl->setFont(bold);
    templateLbl->setMinimumWidth(200);
    numTemplateLbl = Text("", pnlTitle, "numTemplateLbl");
    RiskNextBtn = Arrow(Qt::RightArrow, pnlTitle, "RiskNextBtn", "Next risk (PgDn)");
    lblPgDn = Hint("PgDn", pnlTitle, "lblPgDn");
    pnlTemplateNiF = Text("Not in Filter", pnlTitle, "pnlTemplateNiF");
    pnlTemplateNiF->setStyleSheet(
        QStringLiteral("QLabel { color: yellow; border: 1px solid yellow; padding: 1px 4px; }"));
    infoBtn = Button("     Why is this important? ", pnlTitle, "infoBtn");
    lblInfo = Hint("F3:", pnlTitle, "lblInfo");
    // Row 0 is the category navigator and row 1 the risk navigator. Key hints share column 0 and
    // the previous arrows column 1, so the two rows line up.
    title->addWidget(lblAltPgUp, 0, 0);
    title->addWidget(CatPrevBtn, 0, 1);
    title->addWidget(lblCategory, 0, 2);
    title->addWidget(catNameLbl, 0, 3);
    title->addWidget(CatNextBtn, 0, 4);
    title->addWidget(lblAltPgDn, 0, 5);
    title->addWidget(pnlTemplateNiF, 0, 7);
    title->addWidget(lblInfo, 0, 8, Qt::AlignRight);
    title->addWidget(infoBtn, 0, 9);
    title->addWidget(lblPgUp, 1, 0);
    title->addWidget(RiskPrevBtn, 1, 1);
    // Spans six columns, 2 to 7, and so includes the stretching column 6. The title therefore
    // widens with the window, while the count stays in column 8.
    title->addWidget(templateLbl, 1, 2, 1, 6);
    title->addWidget(numTemplateLbl, 1, 8, Qt::AlignRight);
    // The arrow and its hint share one cell, column 9 under the why-button, because the grid has
    // no column left for the hint.
    auto* nextRisk = new QHBoxLayout;
    nextRisk->addWidget(RiskNextBtn);
    nextRisk->addWidget(lblPgDn);
    title->addLayout(nextRisk, 1, 9, Qt::AlignLeft);
    // Column 6 has no widget of its own in row 0; it takes the spare width and pushes the filter
    // mark, F3 hint and why-button to the right edge.
    title->setColumnStretch(6, 1);
    return pnlTitle;
}

// The template's fields: ratings, managers, user fields, notes and the questions.
QFrame* TfrmEditTemplates::buildFieldsPanel() {
    using namespace edit_templates_layout;
    // Panel3 must be set before the two add functions run, since they use it as the parent of
    // everything they create.
    Panel3 = Panel(this, "Panel3");
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* fields = new QVBoxLayout(Panel3);
    fields->setContentsMargins(8, 6, 8, 6);
    fields->setSpacing(6);
    addRatingsRow(*fields);
    addManagersGrid(*fields);

    userFields = new TUserFieldsPanel(Panel3);
    fields->addWidget(userFields);

    lblNotes = Text("&Notes:", Panel3, "lblNotes");
    notesMemo = new TSpellCheckMemo(Panel3);
    notesMemo->setObjectName(QStringLiteral("notesMemo"));
    notesMemo->setMinimumHeight(60);
    lblNotes->setBuddy(notesMemo);
    fields->addWidget(lblNotes);
    // This is the only stretch in the column, so the notes take the spare height ahead of the
    // question list, and 60 pixels is the least they shrink to.
    fields->addWidget(notesMemo, 1);

    lblQuestions = Text("&Questions:", Panel3, "lblQuestions");
    vlbQuesList = new QListWidget(Panel3);
    vlbQuesList->setObjectName(QStringLiteral("vlbQuesList"));
    // The list may measure one row and use that height for all of them, which keeps long lists
    // quick. Rows must therefore all have the same height; an entry wrapped over two lines would
    // break this.
    vlbQuesList->setUniformItemSizes(true);
    // Question text wider than the list cannot be scrolled into view sideways.
    vlbQuesList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lblQuestions->setBuddy(vlbQuesList);
    // Sits in the layout directly below the list. A hidden widget takes no room in a box layout,
    // so whichever of the two is hidden leaves its space to the rest.
    lblNoQuestions = Text("(none)", Panel3, "lblNoQuestions");
    fields->addWidget(lblQuestions);
    fields->addWidget(vlbQuesList);
    fields->addWidget(lblNoQuestions);
    return Panel3;
}

// Impacts, weight and dates.
void TfrmEditTemplates::addRatingsRow(QVBoxLayout& fields) {
    using namespace edit_templates_layout;
    auto* ratingsRow = new QHBoxLayout;
    auto* impacts = new QGridLayout;
    impacts->setHorizontalSpacing(6);
    impacts->setVerticalSpacing(3);
    const char* comboNames[4] = {"cbxPerfImpact", "cbxSafeImpact", "cbxCostImpact",
                                 "cbxSchdImpact"};
    // Holds the addresses of the members, so the loop can assign them. The order must match
    // comboNames, because one index picks both: i = 2 creates "cbxCostImpact", stores it in
    // cbxCostImpact, gives it tag 2 and puts it in grid row 2.
    QComboBox** combos[4] = {&cbxPerfImpact, &cbxSafeImpact, &cbxCostImpact, &cbxSchdImpact};
    for (int i = 0; i < 4; ++i) {
        // All four labels share one object name, so a lookup by name cannot tell them apart; use
        // the lblImpact array. The same holds for the F4 hints.
        lblImpact[static_cast<size_t>(i)] = Text("", Panel3, "lblImpact");
        auto* combo = new QComboBox(Panel3);
        combo->setObjectName(QString::fromLatin1(comboNames[i]));
        combo->setProperty("tag", i);
        // Each combo gets the same entries in the same order, so an index means the same rating in
        // all four.
        for (const char* entry : kImpactComboItems) combo->addItem(QString::fromLatin1(entry));
        combo->setMinimumWidth(70);
        lblImpact[static_cast<size_t>(i)]->setBuddy(combo);
        *combos[i] = combo;
        lblImpactF4[static_cast<size_t>(i)] = Hint("F4", Panel3, "lblImpactF4");
        impacts->addWidget(lblImpact[static_cast<size_t>(i)], i, 0, Qt::AlignRight);
        impacts->addWidget(combo, i, 1);
        impacts->addWidget(lblImpactF4[static_cast<size_t>(i)], i, 2);
    }
    btnImpInfo = Button("?", Panel3, "btnImpInfo");
    btnImpInfo->setToolTip(QStringLiteral("About impact ratings"));
    btnImpInfo->setMaximumWidth(28);
    impacts->addWidget(btnImpInfo, 0, 3);
    ratingsRow->addLayout(impacts);
    gbxWeight = new TItemWeightBox(Panel3);
    // Top alignment keeps the weight box at its own height instead of stretching it to match the
    // four rating rows.
    ratingsRow->addWidget(gbxWeight, 0, Qt::AlignTop);
    auto* dates = new QGridLayout;
    dates->setVerticalSpacing(3);
    lblBeginActivity = Text("Begin Activity:", Panel3, "lblBeginActivity");
    lblBeginActivityDate = Text("--/--/----", Panel3, "lblBeginActivityDate");
    // The picker sits alone in a frame with its own layout, so showing or hiding the frame does
    // the same to the picker. The frame spans both columns below the date text.
    pnlBeginActivityDate = new QFrame(Panel3);
    pnlBeginActivityDate->setObjectName(QStringLiteral("pnlBeginActivityDate"));
    auto* pickerRow = new QHBoxLayout(pnlBeginActivityDate);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    dtpBeginActivity = new TASDateTimePickerEx(pnlBeginActivityDate);
    dtpBeginActivity->setObjectName(QStringLiteral("dtpBeginActivity"));
    pickerRow->addWidget(dtpBeginActivity);
    lblLastUpdate = Text("Last Update:", Panel3, "lblLastUpdate");
    LastUpdateLbl = Text("", Panel3, "LastUpdateLbl");
    dates->addWidget(lblBeginActivity, 0, 0);
    dates->addWidget(lblBeginActivityDate, 0, 1);
    dates->addWidget(pnlBeginActivityDate, 1, 0, 1, 2);
    dates->addWidget(lblLastUpdate, 2, 0);
    dates->addWidget(LastUpdateLbl, 2, 1);
    ratingsRow->addLayout(dates);
    ratingsRow->addStretch(1);
    fields.addLayout(ratingsRow);
}

// The managers with their person buttons, the classification and the admin message.
void TfrmEditTemplates::addManagersGrid(QVBoxLayout& fields) {
    using namespace edit_templates_layout;
    auto* managers = new QGridLayout;
    managers->setHorizontalSpacing(4);
    managers->setVerticalSpacing(3);
    // These arrays run in parallel with the names and tags below, and one index must mean the same
    // role in each. For i = 1 the loop fills lblMonitor, MonitorCBX and ShowMonBtn, uses tag 3 and
    // places them in row 1.
    QLabel** roleLabels[3] = {&lblInitiate, &lblMonitor, &lblApprove};
    QComboBox** roleCombos[3] = {&initialCBX, &MonitorCBX, &ApproveCBX};
    QToolButton** roleButtons[3] = {&showiniBTN, &ShowMonBtn, &ShowAppBtn};
    const char* roleComboNames[3] = {"initialCBX", "MonitorCBX", "ApproveCBX"};
    const char* roleButtonNames[3] = {"showiniBTN", "ShowMonBtn", "ShowAppBtn"};
    // The tags are not row numbers: rows 0, 1 and 2 carry 1, 3 and 4. Tags 1 and 3 also occur on
    // rating combos, so a tag identifies a combo only together with its group.
    const int roleTags[3] = {1, 3, 4};
    for (int i = 0; i < 3; ++i) {
        *roleLabels[i] = Text("", Panel3, "lblRole");
        (*roleLabels[i])->setProperty("tag", roleTags[i]);
        auto* combo = new QComboBox(Panel3);
        combo->setObjectName(QString::fromLatin1(roleComboNames[i]));
        combo->setEditable(true);
        // A typed name is not added to the list on Enter. The edit text can therefore differ from
        // every entry, and the current index alone does not tell what the field shows.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMinimumWidth(200);
        combo->setProperty("tag", roleTags[i]);
        (*roleLabels[i])->setBuddy(combo);
        *roleCombos[i] = combo;
        *roleButtons[i] = personButton(Panel3, roleButtonNames[i]);
        lblPersonF4F5[static_cast<size_t>(i)] = Hint("F4/F5", Panel3, "lblPersonF4F5");
        managers->addWidget(*roleLabels[i], i, 0, Qt::AlignRight);
        managers->addWidget(combo, i, 1);
        managers->addWidget(*roleButtons[i], i, 2);
        managers->addWidget(lblPersonF4F5[static_cast<size_t>(i)], i, 3);
    }
    lblClassified = Text("Classification:", Panel3, "lblClassified");
    cbxClassified = new QComboBox(Panel3);
    cbxClassified->setObjectName(QStringLiteral("cbxClassified"));
    cbxClassified->setProperty("tag", 8);
    cbxClassified->setMinimumWidth(160);
    lblClassified->setBuddy(cbxClassified);
    managers->addWidget(lblClassified, 0, 5, Qt::AlignRight);
    managers->addWidget(cbxClassified, 0, 6);
    btnAdminMsg = Button("Message(s) for Risk Admin", Panel3, "btnAdminMsg");
    // Spans columns 5 and 6 in the last manager row, below the classification label and combo; row
    // 1 stays empty there.
    managers->addWidget(btnAdminMsg, 2, 5, 1, 2);
    // Empty column 4 takes the spare width, keeping the managers at the left and the
    // classification at the right.
    managers->setColumnStretch(4, 1);
    fields.addLayout(managers);
}

// The risk level, compliance, likelihood and the risk grid.
QFrame* TfrmEditTemplates::buildStatusPanel() {
    using namespace edit_templates_layout;
    Panel4 = Panel(this, "Panel4");
    Panel4->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* status = new QVBoxLayout(Panel4);
    status->setContentsMargins(6, 6, 6, 6);
    lblRiskDisplay = Text("", Panel4, "lblRiskDisplay");
    lblRiskDisplay->setAlignment(Qt::AlignHCenter);
    RiskLbl = Text("", Panel4, "RiskLbl");
    RiskLbl->setAlignment(Qt::AlignCenter);
    // A label normally lets its parent show through; with this it paints its own palette
    // background, so the level can have a colour behind it.
    RiskLbl->setAutoFillBackground(true);
    RiskLbl->setMinimumHeight(26);
    // Needs templateLbl, so buildTitlePanel() must have run first.
    RiskLbl->setFont(templateLbl->font()); // bold, as the title
    auto* rankRow = new QHBoxLayout;
    // The caption is kept in no member; later code can reach it only by its object name,
    // "lblRank".
    rankRow->addWidget(Text("Compliance:", Panel4, "lblRank"));
    RankLbl = Text("", Panel4, "RankLbl");
    rankRow->addWidget(RankLbl);
    rankRow->addStretch(1);
    lblLoO = Text("", Panel4, "lblLoO");
    dpRiskGrid = new QWidget(Panel4);
    dpRiskGrid->setObjectName(QStringLiteral("dpRiskGrid"));
    // A plain QWidget draws nothing of its own, so the matrix has to be painted from outside it.
    // The fixed size keeps the grid square, 250 by 250, and also sets the least width of the
    // status panel's content.
    dpRiskGrid->setFixedSize(250, 250);
    status->addWidget(lblRiskDisplay);
    status->addWidget(RiskLbl);
    status->addLayout(rankRow);
    status->addWidget(lblLoO);
    status->addWidget(dpRiskGrid);
    status->addStretch(1);
    return Panel4;
}

// Help, Continue and Close with their keys.
QFrame* TfrmEditTemplates::buildButtonPanel() {
    using namespace edit_templates_layout;
    pnlButtons = Panel(this, "pnlButtons");
    pnlButtons->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(8, 4, 8, 4);
    Helpbtn = Button("&Help", pnlButtons, "Helpbtn");
    // The F9 and F10 hints are only text, and no shortcut is set on the buttons here. Changing a
    // key means changing both its hint and the code that handles the key.
    lblF9 = Hint("F9:", pnlButtons, "lblF9");
    btnNextRiskItem = Button("Continue (Next Risk)", pnlButtons, "btnNextRiskItem");
    lblF10 = Hint("F10:", pnlButtons, "lblF10");
    btnClose = Button(kItemEditorCloseCaption, pnlButtons, "btnClose");
    buttons->addWidget(Helpbtn);
    // Pushes Continue and Close to the right edge and leaves Help at the left.
    buttons->addStretch(1);
    buttons->addWidget(lblF9);
    buttons->addWidget(btnNextRiskItem);
    buttons->addSpacing(12);
    buttons->addWidget(lblF10);
    buttons->addWidget(btnClose);
    return pnlButtons;
}

} // namespace korva
