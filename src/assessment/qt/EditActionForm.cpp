/*
 * Builds the action item dialog by hand and keeps its controls in step with an ActionEditSession,
 * which holds the values and decides what is shown or allowed. An edit, a date key or a rating
 * choice ends in controlChanged, which hands a snapshot of the controls to the session;
 * showSession then writes the session's answer back. The loading_ flag keeps that writing from
 * counting as another edit. Shortcut keys are caught by an application-wide event filter before
 * the focused field sees them. EditActionItem drives the whole run: start, exec, then cancel if
 * the dialog was not accepted, and finish.
 */
#include "assessment/qt/EditActionForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "assessment/qt/RatingHelp.h"
#include "controls/OptWarning.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/FormSaver.h"
#include "controls/qt/HelpInfo.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/SpellEdit.h"
#include "controls/qt/Tdrawp.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/References.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

// Strings from the model and the session are Windows-1252 bytes; they pass through here on the way
// to a control, and readControls converts the other way.
QString Text(std::string_view bytes) {
    return platform::fromCp1252(bytes);
}

// The rating combos take "U" for the unknown entry, whose text starts with "(".
bool isUnknownKey(const QKeyEvent& key) {
    // Shift is not excluded, so both "u" and "U" count, while Ctrl+U and Alt+U are left for other
    // uses.
    return key.key() == Qt::Key_U && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

// Without a parent the dialog attaches to the main form. The controls must exist before
// connectControls uses their pointers, and they are filled before they are connected, so building
// them reports no edits to a session that has no item open yet. The session's content appears only
// once start is called.
TEditActionForm::TEditActionForm(TElement& element, ActionOwnerKind kind, TActionItemList& list,
                                 bool editable, TModelRecord& owner, QWidget* parent)
    : QDialog(parent ? parent : applicationMainForm()),
      session_(std::make_unique<ActionEditSession>(element, kind, list, editable, owner)),
      element_(element) {
    setObjectName(QStringLiteral("EditActionForm"));
    setWindowTitle(QStringLiteral("Edit Action Item"));
    buildLayout();
    connectControls();
    installDialogKeys(this, OkBtn, CancelBtn, [this] { ShowHelp(session_->helpTopic()); });
    // The filter sits on the application, not on single controls, so that keys such as PgUp and
    // PgDn are seen before the notes field or a combo acts on them. The price is that eventFilter
    // gets the events of other windows too and has to sort them out itself.
    qApp->installEventFilter(this);
    saver_ = new TFormSaver(this);
    saver_->setKey(programSettingsKey());
    saver_->setScreenCentred(true);
    saver_->Loaded();
}

// Taking the filter off first means no event reaches eventFilter while the session and the
// controls are being torn down.
TEditActionForm::~TEditActionForm() {
    qApp->removeEventFilter(this);
}

// Stacks the top banner, the body, the button row and the bottom banner without gaps. The body is
// a grid of four columns, label and field twice over; row is raised by the last widget placed in
// each grid row, so a new line of controls can be inserted without renumbering those below it.
void TEditActionForm::buildLayout() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pnlTopBanner = new TDrawPanel(this);
    pnlTopBanner->setObjectName(QStringLiteral("pnlTopBanner"));
    pnlTopBanner->setFixedHeight(18);
    makeClassificationBanner(*pnlTopBanner);
    column->addWidget(pnlTopBanner);

    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(10, 8, 10, 8);
    column->addWidget(body, 1);
    int row = 0;

    lblPosition = new QLabel(body);
    lblPosition->setObjectName(QStringLiteral("lblPosition"));
    grid->addWidget(lblPosition, row++, 1, 1, 3);

    lblAction = new QLabel(QStringLiteral("&Action:"), body);
    lblAction->setObjectName(QStringLiteral("lblAction"));
    lblAction->installEventFilter(this);
    ActionEdit = new TCustomSpellCheckEdit(false, body);
    ActionEdit->setObjectName(QStringLiteral("ActionEdit"));
    ActionEdit->setMaxLength(180);
    ActionEdit->setFixedHeight(ActionEdit->fontMetrics().height() + 12);
    lblAction->setBuddy(ActionEdit);
    grid->addWidget(lblAction, row, 0);
    grid->addWidget(ActionEdit, row++, 1, 1, 3);
    lblBlankWarning = new QLabel(Text(kBlankActionTitleWarning), body);
    lblBlankWarning->setObjectName(QStringLiteral("lblBlankWarning"));
    lblBlankWarning->setStyleSheet(QStringLiteral("color: #c00000"));
    grid->addWidget(lblBlankWarning, row++, 1, 1, 3);

    // Makes one date field with its caption. The buddy link lets the caption's Alt letter lead to
    // the field, as in "Due Da&te" for Alt+T; the caller places both widgets in the grid.
    const auto picker = [&](const char* caption, const char* name) {
        auto* label = new QLabel(QString::fromLatin1(caption), body);
        auto* field = new TASDateTimePickerEx(body);
        field->setObjectName(QString::fromLatin1(name));
        field->setFormatString("MM/dd/yyyy");
        label->setBuddy(field);
        return std::pair{label, field};
    };
    auto [beginLabel, begin] = picker("Begin Date:  ", "dtpBegin");
    auto [dueLabel, due] = picker("Due Da&te:  ", "dtpDue");
    auto [startedLabel, started] = picker("Started Date:  ", "dtpStarted");
    auto [completedLabel, completed] = picker("&Completed Date:  ", "dtpCompleted");
    dtpBegin = begin;
    dtpDue = due;
    dtpStarted = started;
    dtpCompleted = completed;
    grid->addWidget(beginLabel, row, 0);
    grid->addWidget(dtpBegin, row, 1);
    grid->addWidget(dueLabel, row, 2);
    grid->addWidget(dtpDue, row++, 3);
    grid->addWidget(startedLabel, row, 0);
    grid->addWidget(dtpStarted, row, 1);
    grid->addWidget(completedLabel, row, 2);
    grid->addWidget(dtpCompleted, row++, 3);
    // The key hints stand in columns 1 and 3, directly below the started and completed fields that
    // F5 and F6 fill.
    lblF5 = KeyLabel(QStringLiteral("F5: Action Started"), body);
    lblF6 = KeyLabel(QStringLiteral("F6: Action Completed"), body);
    grid->addWidget(lblF5, row, 1);
    grid->addWidget(lblF6, row++, 3);

    grid->addWidget(buildRatingsPanel(body), row++, 0, 1, 4);

    auto* notesLabel = new QLabel(QStringLiteral("&Notes:"), body);
    mmoActionDesc = new TCustomSpellCheckEdit(true, body);
    mmoActionDesc->setObjectName(QStringLiteral("mmoActionDesc"));
    mmoActionDesc->setMaxLength(8192);
    notesLabel->setBuddy(mmoActionDesc);
    grid->addWidget(notesLabel, row++, 0, 1, 4);
    grid->addWidget(mmoActionDesc, row++, 0, 1, 4);
    // row has already moved past the notes field, hence the minus one: the position line is row 0
    // and the notes field row 8, so row is 9 here and row 8 takes the spare height when the window
    // grows.
    grid->setRowStretch(row - 1, 1);

    column->addLayout(buildBottomRow());

    pnlBottomBanner = new TDrawPanel(this);
    pnlBottomBanner->setObjectName(QStringLiteral("pnlBottomBanner"));
    pnlBottomBanner->setFixedHeight(18);
    makeClassificationBanner(*pnlBottomBanner);
    column->addWidget(pnlBottomBanner);
    resize(640, 520);
}

// The expected likelihood and impacts after the action, and the new risk level they give.
QFrame* TEditActionForm::buildRatingsPanel(QWidget* body) {
    pnlRatings = new QFrame(body);
    pnlRatings->setObjectName(QStringLiteral("pnlRatings"));
    pnlRatings->setFrameShape(QFrame::StyledPanel);
    // The panel's grid has the likelihood in column 0, its info button in column 1, the four
    // impacts in columns 2 to 5 and their info button in column 6. Captions, combos and F4 hints
    // are rows 0 to 2; the new level and the settings texts follow in rows 3 and 4.
    auto* ratings = new QGridLayout(pnlRatings);
    auto* likelihoodLabel = new QLabel(Text(Likelihood + ":"), pnlRatings);
    cbxLikelihood = new QComboBox(pnlRatings);
    cbxLikelihood->setObjectName(QStringLiteral("cbxLikelihood"));
    // The term carries its Alt letter ("Li&kelihood"), which goes to the list.
    likelihoodLabel->setObjectName(QStringLiteral("lblLikelihood"));
    likelihoodLabel->setBuddy(cbxLikelihood);
    // The first item added moves the combo's index from -1 to 0 and emits currentIndexChanged;
    // nothing listens yet, because connectControls runs after the layout is built. The item order
    // matters, since the session works with these indexes and index 0 has to remain the unknown
    // entry for the U key.
    for (const char* item : kActionLikelihoodItems) cbxLikelihood->addItem(Text(item));
    btnLikelihoodInfo = new QToolButton(pnlRatings);
    btnLikelihoodInfo->setText(QStringLiteral("?"));
    // Each list opens with F4, as the hint under it says.
    const auto f4 = [&](QComboBox* combo, const QString& name) {
        QLabel* hint = KeyLabel(QStringLiteral("F4"), pnlRatings);
        hint->setObjectName(name);
        hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        hint->setBuddy(combo);
        return hint;
    };
    ratings->addWidget(likelihoodLabel, 0, 0);
    ratings->addWidget(cbxLikelihood, 1, 0);
    ratings->addWidget(btnLikelihoodInfo, 1, 1);
    lblLikelihoodF4 = f4(cbxLikelihood, QStringLiteral("lblLikelihoodF4"));
    ratings->addWidget(lblLikelihoodF4, 2, 0);
    // Impact areas are numbered from 1 for ImpactAreaName and in the object names, but from 0 in
    // the arrays. Area 0 is therefore asked for as 1, named cbxImpact1 and put in column 2; area 3
    // becomes cbxImpact4 in column 5.
    for (int area = 0; area < 4; ++area) {
        std::string name;
        ImpactAreaName(area + 1, name);
        auto* label = new QLabel(Text(name + ":"), pnlRatings);
        cbxImpact[area] = new QComboBox(pnlRatings);
        cbxImpact[area]->setObjectName(QStringLiteral("cbxImpact%1").arg(area + 1));
        for (const char* item : kActionImpactItems) cbxImpact[area]->addItem(Text(item));
        ratings->addWidget(label, 0, area + 2);
        ratings->addWidget(cbxImpact[area], 1, area + 2);
        lblImpactF4[area] = f4(cbxImpact[area], QStringLiteral("lblImpact%1F4").arg(area + 1));
        ratings->addWidget(lblImpactF4[area], 2, area + 2);
    }
    btnImpactInfo = new QToolButton(pnlRatings);
    btnImpactInfo->setText(QStringLiteral("?"));
    ratings->addWidget(btnImpactInfo, 1, 6);
    // The rating explanations are pages of the program folder shown by the HTML report
    // window; without that window (a program built without reports) the buttons say so.
    btnLikelihoodInfo->setObjectName(QStringLiteral("btnLikelihoodInfo"));
    btnImpactInfo->setObjectName(QStringLiteral("btnImpactInfo"));
    btnLikelihoodInfo->setProperty("tag", 1);
    btnImpactInfo->setProperty("tag", 2);
    for (QToolButton* info : {btnLikelihoodInfo, btnImpactInfo}) {
        // Without a focus policy a click on an info button leaves the focus in the field being
        // edited. Whether the buttons are enabled is settled once, here, when the panel is built.
        info->setFocusPolicy(Qt::NoFocus);
        info->setEnabled(htmlHelpViewerInstalled());
        info->setToolTip(htmlHelpViewerInstalled()
                             ? QStringLiteral("What the ratings mean")
                             : QStringLiteral("Explaining the ratings needs the report window, "
                                              "which this program was built without."));
    }
    ratings->addWidget(
        new QLabel(QStringLiteral("New Risk Level (when action is completed):"), pnlRatings), 3, 0,
        1, 3);
    lblNewLevel = new QLabel(pnlRatings);
    lblNewLevel->setObjectName(QStringLiteral("lblNewLevel"));
    // A label does not paint its own background by default; without this the level colour that
    // showSession puts in the palette would not show.
    lblNewLevel->setAutoFillBackground(true);
    ratings->addWidget(lblNewLevel, 3, 3, 1, 2);
    lblSettingsCaption = new QLabel(pnlRatings);
    lblSettingsLikelihood = new QLabel(pnlRatings);
    lblSettingsImpacts = new QLabel(pnlRatings);
    for (QLabel* label : {lblSettingsCaption, lblSettingsLikelihood, lblSettingsImpacts})
        label->setStyleSheet(QStringLiteral("color: #808080"));
    lblSettingsCaption->setObjectName(QStringLiteral("lblSettingsCaption"));
    lblSettingsImpacts->setObjectName(QStringLiteral("lblSettingsImpacts"));
    ratings->addWidget(lblSettingsCaption, 4, 0, 1, 2);
    ratings->addWidget(lblSettingsLikelihood, 4, 2);
    ratings->addWidget(lblSettingsImpacts, 4, 3, 1, 4);
    return pnlRatings;
}

// The navigator and Ok, Cancel, Help.
QHBoxLayout* TEditActionForm::buildBottomRow() {
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 4, 10, 8);
    pnlNavigator = new QFrame(this);
    pnlNavigator->setObjectName(QStringLiteral("pnlNavigator"));
    auto* nav = new QHBoxLayout(pnlNavigator);
    nav->setContentsMargins(4, 2, 4, 2);
    lblPgUp = KeyLabel(QStringLiteral("PgUp"), pnlNavigator);
    btnPrevious = new QPushButton(QStringLiteral("<"), pnlNavigator);
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnNext = new QPushButton(QStringLiteral(">"), pnlNavigator);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    lblPlus = new QLabel(QStringLiteral("+"), pnlNavigator);
    lblPlus->setObjectName(QStringLiteral("lblPlus"));
    lblPgDn = KeyLabel(QStringLiteral("PgDn"), pnlNavigator);
    // The list type is spelled out because the widgets are of different classes, and a plain
    // braced list of them would not compile.
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblPgUp, btnPrevious, btnNext, lblPlus, lblPgDn})
        nav->addWidget(w);
    for (QPushButton* b : {btnPrevious, btnNext}) {
        b->setFixedWidth(32);
        // Keeps the focus in the edited field when the navigator is clicked, and leaves these
        // buttons out of the Tab order.
        b->setFocusPolicy(Qt::NoFocus);
    }
    bottom->addWidget(pnlNavigator);
    bottom->addStretch(1);
    lblF10 = KeyLabel(QStringLiteral("F10:"), this);
    OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    // Push buttons in a QDialog are auto-default unless told otherwise. Turning that off on Ok,
    // Cancel and Help keeps Qt from choosing one of them to be pressed by Enter in a field.
    OkBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{lblF10, OkBtn, CancelBtn, HelpBtn})
        bottom->addWidget(w);
    return bottom;
}

// Sends each kind of edit to controlChanged; the flag is true for the likelihood and impact combos
// and false for texts and dates, so that the session can tell a rating change from the rest.
// Cancel merely rejects the dialog: the session is told by EditActionItem after exec returns.
void TEditActionForm::connectControls() {
    connect(ActionEdit, &TCustomSpellCheckEdit::OnChange, this, [this] { controlChanged(false); });
    connect(mmoActionDesc, &TCustomSpellCheckEdit::OnChange, this,
            [this] { controlChanged(false); });
    for (TASDateTimePickerEx* picker : {dtpBegin, dtpDue, dtpStarted, dtpCompleted})
        connect(picker, &TASDateTimePickerEx::OnChange, this, [this] { controlChanged(false); });
    connect(cbxLikelihood, &QComboBox::currentIndexChanged, this, [this] { controlChanged(true); });
    for (QComboBox* combo : cbxImpact)
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { controlChanged(true); });
    connect(btnPrevious, &QPushButton::clicked, this, [this] { step(false); });
    connect(btnNext, &QPushButton::clicked, this, [this] { step(true); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { okPressed(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(session_->helpTopic()); });
    connect(btnLikelihoodInfo, &QToolButton::clicked, this,
            [this] { showRatingHelp("probability_help.html"); });
    connect(btnImpactInfo, &QToolButton::clicked, this,
            [this] { showRatingHelp("impact_help.html"); });
}

// Only a result of Failed raises the message box; other results return without a word to the user.
void TEditActionForm::showRatingHelp(const char* fileName) {
    // A page that is not in the program folder shows nothing.
    if (showHtmlHelpFile(fileName) == HtmlHelpResult::Failed)
        platform::ui().messageBox(platform::MessageKind::Error, kHtmlHelpFailedMessage,
                                  platform::defaultCaption(platform::MessageKind::Error),
                                  platform::buttons::OK);
}

// Must run before the dialog is executed, since the constructor opens no item. The session settles
// which item is current, and the controls are then filled from it.
void TEditActionForm::start(int32_t position) {
    session_->open(position);
    showSession();
}

// Takes a full snapshot, whichever control changed, so the session can weigh the fields against
// each other. Texts go back to Windows-1252, a date of 0 means no date, and the combos give their
// indexes, not their texts.
ActionEditControls TEditActionForm::readControls() const {
    ActionEditControls c;
    c.title = platform::toCp1252(ActionEdit->toPlainText());
    c.notes = platform::toCp1252(mmoActionDesc->toPlainText());
    c.dueDate = dtpDue->Udate();
    c.beginDate = dtpBegin->Udate();
    c.startedDate = dtpStarted->Udate();
    c.completedDate = dtpCompleted->Udate();
    c.likelihoodIndex = cbxLikelihood->currentIndex();
    for (size_t i = 0; i < 4; ++i) c.impactIndex[i] = cbxImpact[i]->currentIndex();
    return c;
}

// Signals also fire when showSession fills the controls. Without this guard each of them would
// send a half-filled set of values to the session and start showSession again from within itself.
// After a real edit the redisplay is needed, because the session may have changed other values,
// limits or button states.
void TEditActionForm::controlChanged(bool fromRating) {
    if (loading_) return;
    session_->changed(readControls(), fromRating);
    showSession();
}

// Brings the whole window in line with the session, and runs after opening, after each edit and
// after each step. The values are written first, under the loading flags; texts, colours and
// enabled states follow, and the banners come last.
void TEditActionForm::showSession() {
    const ActionEditControls& c = session_->controls();
    const ActionEditDisplay& d = session_->display();
    loading_ = true;
    // The pickers have a loading state of their own, set here for all four and lifted once every
    // value is in place.
    for (TASDateTimePickerEx* picker : {dtpBegin, dtpDue, dtpStarted, dtpCompleted})
        picker->setLoading(true);
    // The text is replaced only when it differs, because this also runs on each keystroke and
    // setting the text again would throw the caret back to the start. The comparison is made in
    // Windows-1252, the form in which the session holds it.
    if (platform::toCp1252(ActionEdit->toPlainText()) != c.title)
        ActionEdit->setPlainText(Text(c.title));
    if (platform::toCp1252(mmoActionDesc->toPlainText()) != c.notes)
        mmoActionDesc->setPlainText(Text(c.notes));
    // Within the dates every date field takes: no start after the completion or today, no
    // completion before the start or after today. A date the action holds outside them is
    // shown as it is.
    dtpDue->showStoredDay(c.dueDate, kDateFieldMinDay, kDateFieldMaxDay);
    dtpBegin->showStoredDay(c.beginDate, kDateFieldMinDay, kDateFieldMaxDay);
    // The session's limit and the general limit of date fields both apply, and the tighter one
    // wins: the smaller of two maximums here, and for the completed date the larger of two
    // minimums as well.
    dtpStarted->showStoredDay(c.startedDate, kDateFieldMinDay,
                              std::min(d.startedMax, kDateFieldMaxDay));
    dtpCompleted->showStoredDay(c.completedDate, std::max(d.completedMin, kDateFieldMinDay),
                                std::min(d.today, kDateFieldMaxDay));
    cbxLikelihood->setCurrentIndex(c.likelihoodIndex);
    for (size_t i = 0; i < 4; ++i) cbxImpact[i]->setCurrentIndex(c.impactIndex[i]);
    for (TASDateTimePickerEx* picker : {dtpBegin, dtpDue, dtpStarted, dtpCompleted})
        picker->setLoading(false);
    // From here on only labels, visibility and enabled or read-only states are touched, none of
    // which is connected to controlChanged, so the guard can be dropped.
    loading_ = false;

    setWindowTitle(Text(d.caption));
    lblPosition->setText(Text(d.positionText));
    lblBlankWarning->setVisible(d.warningVisible);
    pnlRatings->setVisible(d.ratingsVisible);
    lblNewLevel->setText(Text(d.newLevelText));
    if (d.newLevel != 0) {
        QPalette palette = lblNewLevel->palette();
        palette.setColor(QPalette::Window, platform::colorFromStored(static_cast<uint32_t>(
                                               LevelColor(d.newLevel, true, 0x00FFFFFF))));
        palette.setColor(QPalette::WindowText, platform::colorFromStored(static_cast<uint32_t>(
                                                   LevelTextColor(d.newLevel, true, 0))));
        lblNewLevel->setPalette(palette);
    }
    lblSettingsCaption->setText(Text(d.settingsCaption));
    lblSettingsLikelihood->setText(Text(d.settingsLikelihood));
    lblSettingsImpacts->setText(Text(d.settingsImpacts));
    UpdateNavigatorPanel(*pnlNavigator, *btnPrevious, *lblPgUp, true, d.nextEnabled, *lblPgDn,
                         *btnNext, d.previousEnabled);
    lblPlus->setVisible(d.plusVisible);
    OkBtn->setEnabled(d.okEnabled);
    lblF10->setEnabled(d.okEnabled);

    const bool editable = d.editable;
    // The two text fields become read-only instead of disabled, so that their text can still be
    // selected and scrolled; the pickers and combos are disabled outright.
    ActionEdit->setReadOnly(!editable);
    mmoActionDesc->setReadOnly(!editable);
    for (QWidget* w :
         std::initializer_list<QWidget*>{dtpBegin, dtpDue, dtpStarted, dtpCompleted, cbxLikelihood,
                                         cbxImpact[0], cbxImpact[1], cbxImpact[2], cbxImpact[3]})
        w->setEnabled(editable);
    if (!editable) {
        for (QWidget* w : std::initializer_list<QWidget*>{ActionEdit, mmoActionDesc})
            w->setStyleSheet(QStringLiteral("color: #808080; background: #d8d8d8"));
    }
    // The hints copy the state of the controls they belong to, so these lines have to come after
    // the enabling above. F5 and F6 are hidden, not greyed, and their key handlers test the same
    // enabled state.
    lblLikelihoodF4->setEnabled(cbxLikelihood->isEnabled());
    for (size_t i = 0; i < 4; ++i) lblImpactF4[i]->setEnabled(cbxImpact[i]->isEnabled());
    lblF5->setVisible(dtpStarted->isEnabled());
    lblF6->setVisible(dtpCompleted->isEnabled());
    updateBanners();
}

// Works out the banner level from the portion marks in the title and the notes. Every line of both
// texts is looked at, and one rank is carried through all the calls. With no mark found it stays 0
// and the unclassified level is shown; a rank of 2 picks entry 2 of gClassificationLevels. As
// showSession ends here, the banners follow the typing.
void TEditActionForm::updateBanners() {
    int32_t rank = 0;
    for (const std::string& text : {session_->controls().title, session_->controls().notes}) {
        for (const std::string& line : platform::splitLines(text))
            RankPortionMark(GetPortionMark(line), gPortionMarks, rank);
    }
    const std::string level = rank > 0 && static_cast<size_t>(rank) < gClassificationLevels.size()
                                  ? gClassificationLevels[static_cast<size_t>(rank)]
                                  : std::string(kUnclassifiedLevel);
    ShowClassificationBanners(*this, *pnlTopBanner, *pnlBottomBanner, level);
}

// The session may refuse to move; the window is then left as it is, focus included. After a move
// the title field gets the focus, so that the new item can be typed into at once.
void TEditActionForm::step(bool forward) {
    const bool moved = forward ? session_->next() : session_->previous();
    if (moved) {
        showSession();
        ActionEdit->setFocus();
    }
}

void TEditActionForm::okPressed() {
    // When the session declines, the dialog simply stays open with the values as entered.
    if (session_->ok()) accept();
}

// Used by F6 and by the Alt keys. A disabled picker is left alone, which keeps a read-only action
// unchanged. The session is told explicitly, so the result does not depend on the picker
// signalling a date set by code.
void TEditActionForm::setDateToday(TASDateTimePickerEx* picker) {
    if (!picker->isEnabled()) return;
    picker->setUdate(TodayJulian());
    controlChanged(false);
}

// The return value tells eventFilter whether the key is used up. A disabled picker gives false and
// the key travels on; once the question has been asked the answer is true even after Cancel, so
// that the Delete key does not go on to edit the date the user chose to keep. Storing 0 empties
// the date.
bool TEditActionForm::clearDate(TASDateTimePickerEx* picker) {
    if (!picker->isEnabled()) return false;
    const int32_t answer =
        ShowOptionalWarning(kClearActionDateWarning, platform::MessageKind::Warning,
                            platform::buttons::OKCancel, gWarningFlags[kClearDateWarningSlot]);
    if (answer == platform::idOk) {
        picker->setUdate(0);
        controlChanged(false);
    }
    return true;
}

// Runs at most 125 passes. A pass that reports false is skipped without ending the loop, and after
// each successful one the window is redrawn and pending events are handled, so the progress can be
// seen.
void TEditActionForm::numberingAid() {
    for (int pass = 0; pass < 125; ++pass) {
        if (!session_->numberingPass()) continue;
        showSession();
        QCoreApplication::processEvents();
    }
}

void TEditActionForm::keyPressEvent(QKeyEvent* event) {
    QDialog::keyPressEvent(event);
}

// Returning true uses the event up; false lets it go on to its control. The mouse gesture on the
// action label is dealt with first, because everything below accepts key presses only.
bool TEditActionForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblAction && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
        // All three modifiers must be held together with the right button; a release with just
        // Ctrl and Shift, for example, passes through.
        if (mouse->button() == Qt::RightButton && (mouse->modifiers() & all) == all) {
            numberingAid();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Drops keys meant for other windows, such as a message box or help window opened from here,
    // and keys that arrive while the dialog is hidden.
    if (widget == nullptr || widget->window() != this || !isVisible()) return false;
    // While a combo's list or another popup is open, PgUp, PgDn and the letters belong to it.
    if (QApplication::activePopupWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (mods == Qt::NoModifier) {
        switch (key->key()) {
        case Qt::Key_PageDown:
            // The page keys are used up even when the button is disabled; otherwise the key would
            // scroll the notes or move through a combo's entries at the end of the list.
            if (btnNext->isEnabled()) step(true);
            return true;
        case Qt::Key_PageUp:
            if (btnPrevious->isEnabled()) step(false);
            return true;
        case Qt::Key_F6:
            setDateToday(dtpCompleted);
            return true;
        case Qt::Key_F5:
            if (dtpStarted->isEnabled()) {
                // A completed action takes its completion day as the start, since today could lie
                // after it: completed three days ago, F5 enters that same day; with no completion
                // date (0) it enters today.
                dtpStarted->setUdate(dtpCompleted->Udate() > 0 ? dtpCompleted->Udate()
                                                               : TodayJulian());
                controlChanged(false);
            }
            return true;
        case Qt::Key_Delete:
            // Delete asks to clear a date only when the key was pressed in one of these pickers or
            // in a widget inside it. Elsewhere it returns false, so deleting characters in the
            // title and notes works as usual.
            for (TASDateTimePickerEx* picker : {dtpBegin, dtpStarted, dtpCompleted}) {
                if (watched == picker || picker->isAncestorOf(widget)) return clearDate(picker);
            }
            return false;
        default:
            break;
        }
    }
    // An empty date is filled with today before the field gets the focus, while a date already
    // there is kept. The key is used up even if the picker is disabled.
    if (mods == Qt::AltModifier && (key->key() == Qt::Key_C || key->key() == Qt::Key_T)) {
        TASDateTimePickerEx* picker = key->key() == Qt::Key_C ? dtpCompleted : dtpDue;
        if (picker->isEnabled()) {
            if (picker->Udate() == 0) setDateToday(picker);
            picker->setFocus();
        }
        return true;
    }
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_F1) {
        ShowKeyboardHelp("", this);
        return true;
    }
    if (isUnknownKey(*key)) {
        for (QComboBox* combo :
             {cbxLikelihood, cbxImpact[0], cbxImpact[1], cbxImpact[2], cbxImpact[3]}) {
            // Only a combo that itself receives the key reacts, so a "u" typed into the title or
            // notes is ordinary text. Unlike the date keys, no call to controlChanged is needed:
            // the combo signals the new index, and stays silent if it was already 0.
            if (watched == combo && combo->isEnabled()) {
                combo->setCurrentIndex(0);
                return true;
            }
        }
    }
    return false;
}

void TEditActionForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events can come again, for instance when the window is restored after being minimised;
    // the focus is put in the title just the first time, so it does not jump away from the field
    // in use.
    if (!firstShow_) return;
    firstShow_ = false;
    ActionEdit->setFocus();
}

// Runs one complete editing session. position is written only after Ok; closing the window in
// another way cancels the session and leaves the caller's value untouched. finish comes last in
// both cases, since its result, whether anything was stored, is what the caller gets.
bool EditActionItem(TElement& element, ActionOwnerKind kind, TActionItemList& list, bool editable,
                    TModelRecord& owner, int32_t& position, QWidget* parent) {
    TEditActionForm form(element, kind, list, editable, owner, parent);
    form.start(position);
    if (form.exec() == QDialog::Accepted) {
        position = form.session().position();
    } else {
        form.session().cancel();
    }
    return form.session().finish();
}

} // namespace korva
