/*
 * Lets the user edit an element's classified-processing details in a session object that stands
 * between the controls and the element. showLines carries the session into the controls and
 * readLines carries the lines and reasons back, while loading_ keeps the signals fired by filling
 * the controls from being taken for typing. User changes end in edtItemChange, which reads the
 * controls and decides whether Ok and Add Source are available. Sources are added, edited, deleted
 * and sorted in the session, and the list draws straight from it. EditSecurityInfo applies the
 * session to the element after Ok; applying the levels to all open elements happens at the click
 * and does not wait for Ok.
 */
#include "setup/qt/SecurityInfoForm.h"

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
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/qt/KBaseForms.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/NewVlb.h"
#include "model/References.h"
#include "platform/qt/QtText.h"
#include "setup/qt/ClassLevelsForm.h"
#include "setup/qt/FieldLimits.h"

namespace korva {

namespace {

constexpr const char* kHelpTopic = "Editing Element Security Information";
// The drawing code halves this height: the source's name goes in the upper half and its
// declassification text in the lower.
constexpr int32_t kSourceRowHeight = 34;
// Shared by the eight line fields of the main form and the four of the source dialog, so a source
// that fits in one also fits in the other.
const FieldLimit kLineLimit{kSecurityLineMaxChars, kSecurityLineMaxPixels, false, {}};

// The field is made 12 pixels wider than the pixel limit on its text. The source dialog reuses the
// object names of the main form's source fields and is a child of that form, so a search by name
// should start from the right window.
QLineEdit* LineEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFixedWidth(kSecurityLineMaxPixels + 12);
    limitTyping(edit, kLineLimit);
    return edit;
}

// The session keeps code-page 1252 bytes while the widgets hold Unicode. This is the way in;
// platform::toCp1252 is the way back.
QString Text(const std::string& cp1252) {
    return platform::fromCp1252(cp1252);
}

} // namespace

TSecurityInfoForm::TSecurityInfoForm(const TElement& element, const OpenElements& elements,
                                     QWidget* parent)
    : QDialog(parent ? parent : MainForm()), elements_(elements), session_(element) {
    setObjectName("SecurityInfoForm");
    setWindowTitle("Security [Classified Processing] Info");

    lblElementName = new QLabel("(" + Text(element.name) + ")", this);
    chkEnableSecInfo = new QCheckBox("Enable Classified Data Processing for this Element", this);
    chkEnableSecInfo->setObjectName("chkEnableSecInfo");

    // The panels are built from top to bottom because Qt takes the order of creation as the
    // default Tab order.
    buildTypePanel();
    buildClassByPanel();
    buildReasonsPanel();
    pnlEmpty = new QWidget(this);

    buildSourcesPanel();
    buildLevelsPanel();

    OKBtn = new QPushButton("&Ok", this);
    OKBtn->setObjectName("OKBtn");
    auto* CancelBtn = new QPushButton("&Cancel", this);
    auto* helpBtn = new QPushButton("&Help", this);
    lblF10 = KeyLabel("F10:", this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(lblF10);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    bottom->addWidget(helpBtn);

    auto* main = new QVBoxLayout(this);
    main->addWidget(lblElementName);
    main->addWidget(chkEnableSecInfo);
    main->addWidget(pnlType);
    main->addWidget(pnlClassBy);
    main->addWidget(pnlReasons);
    main->addWidget(pnlEmpty);
    main->addWidget(pnlSources);
    main->addWidget(pnlLevels);
    main->addLayout(bottom);
    // The window keeps to its layout's size hint, so it refits itself when showLines shows or
    // hides a panel, and the user cannot resize it.
    main->setSizeConstraint(QLayout::SetFixedSize);
    // This spacer stands in when neither reasons nor sources are shown and keeps the height the
    // reasons would take. The reasons panel must be filled by now for its size hint to be right.
    pnlEmpty->setFixedHeight(pnlReasons->sizeHint().height());
    // Stops Enter in a line field from pressing a nearby button. It has to come after the last
    // button is created, because it works on those found at this moment.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    connectControls(CancelBtn, helpBtn);

    // ---- Opening: the session has loaded the element ----
    loading_ = true;
    // The check box is connected through clicked, which setChecked does not emit, so showing the
    // stored state does not run setClassifiedEnabled.
    chkEnableSecInfo->setChecked(session_.enabled);
    showLines();
    loading_ = false;
    // Calls made while loading returned at once, so this one sets the first state of Ok and Add
    // Source.
    edtItemChange();
}

// The three types of classified data.
void TSecurityInfoForm::buildTypePanel() {
    pnlType = new QWidget(this);
    auto* typeLayout = new QVBoxLayout(pnlType);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->addWidget(new QLabel("Type of Classified Data:", pnlType));
    rbOriginal = new QRadioButton("Original Classification", pnlType);
    rbDerived = new QRadioButton("Derived Classification (Single Source)", pnlType);
    rbMultiple = new QRadioButton("Derived Classification (Multiple Sources)", pnlType);
    // With automatic exclusion off, Qt no longer unchecks the other buttons. showLines does it by
    // setting all three from the session's type.
    for (QRadioButton* rb : {rbOriginal, rbDerived, rbMultiple}) {
        rb->setAutoExclusive(false); // a blank type unchecks all three
        typeLayout->addWidget(rb);
    }
}

// Who classified the data and when it is declassified.
void TSecurityInfoForm::buildClassByPanel() {
    pnlClassBy = new QWidget(this);
    auto* classGrid = new QGridLayout(pnlClassBy);
    classGrid->setContentsMargins(0, 0, 0, 0);
    lblClassBy = new QLabel("Classified &by:", pnlClassBy);
    // Slots 0 and 1 are the "by" lines and slots 2 and 3 the "declassify" lines. The session's
    // classLines use the same order, and showLines and readLines copy by index.
    const char* classNames[4] = {"edtClassBy1", "edtClassBy2", "edtDeclass1", "edtDeclass2"};
    for (size_t i = 0; i < 4; ++i) edtClassLines[i] = LineEdit(classNames[i], pnlClassBy);
    lblClassBy->setBuddy(edtClassLines[0]);
    classGrid->addWidget(lblClassBy, 0, 0);
    classGrid->addWidget(edtClassLines[0], 0, 1);
    classGrid->addWidget(edtClassLines[1], 1, 1);
    classGrid->addWidget(new QLabel("Declassify on:", pnlClassBy), 0, 2);
    classGrid->addWidget(edtClassLines[2], 0, 3);
    classGrid->addWidget(edtClassLines[3], 1, 3);
}

// The reasons for the classification, each a check box.
void TSecurityInfoForm::buildReasonsPanel() {
    pnlReasons = new QWidget(this);
    auto* reasonLayout = new QVBoxLayout(pnlReasons);
    reasonLayout->setContentsMargins(0, 0, 0, 0);
    auto* reasonLabel = new QLabel("Classification &Reason(s) - Check all that apply:", pnlReasons);
    reasonLayout->addWidget(reasonLabel);
    for (int32_t r = 0; r < kReasonCount; ++r) {
        auto* box =
            new QCheckBox(QString::fromLatin1(kReasonCaptions[static_cast<size_t>(r)]), pnlReasons);
        // The letter and the tag both come from the zero-based index: r = 2 gives "chkReasonC"
        // with tag 3, while the box itself sits in slot 2, matching session_.reasons.
        box->setObjectName(QStringLiteral("chkReason") + QChar('A' + r));
        box->setProperty("tag", r + 1);
        chkReason[static_cast<size_t>(r)] = box;
        reasonLayout->addWidget(box);
    }
    reasonLabel->setBuddy(chkReason[0]);
}

// The sources of derived data: two lines to add one, and the list with its menu.
void TSecurityInfoForm::buildSourcesPanel() {
    pnlSources = new QWidget(this);
    auto* sourceGrid = new QGridLayout(pnlSources);
    sourceGrid->setContentsMargins(0, 0, 0, 0);
    sourceGrid->addWidget(new QLabel("Classified Data Sources:", pnlSources), 0, 0, 1, 4);
    // Slots 0 and 1 hold the source's name and slots 2 and 3 its declassification text, the order
    // in which addSource takes them.
    const char* sourceNames[4] = {"edtSource1", "edtSource2", "edtDeclass3", "edtDeclass4"};
    for (size_t i = 0; i < 4; ++i) edtSourceLines[i] = LineEdit(sourceNames[i], pnlSources);
    sourceGrid->addWidget(new QLabel("Data Source:", pnlSources), 1, 0);
    sourceGrid->addWidget(edtSourceLines[0], 1, 1);
    sourceGrid->addWidget(edtSourceLines[1], 2, 1);
    sourceGrid->addWidget(new QLabel("Declassify on:", pnlSources), 1, 2);
    sourceGrid->addWidget(edtSourceLines[2], 1, 3);
    sourceGrid->addWidget(edtSourceLines[3], 2, 3);
    btnAddSource = new QPushButton("&Add Source", pnlSources);
    sourceGrid->addWidget(btnAddSource, 3, 3, Qt::AlignRight);
    vlbSources = new TNewVlb(pnlSources);
    vlbSources->setObjectName("vlbSources");
    vlbSources->setOwnerDraw(true);
    vlbSources->setRowHeight(kSourceRowHeight);
    vlbSources->setIntegralHeight(false);
    vlbSources->setMinimumHeight(120);
    vlbSources->installEventFilter(this);
    sourceGrid->addWidget(vlbSources, 4, 0, 1, 4);
    vlbSources->OnGetItem = [this](int32_t i, std::string& text) {
        text = i >= 0 && i < session_.info.sourceCount
                   ? session_.info.sources[static_cast<size_t>(i)].name
                   : std::string();
        // An index outside the list or a source without a name becomes a single space, so the list
        // is not handed an empty text.
        if (text.empty()) text = " ";
    };
    vlbSources->OnDrawItem = [this](QPainter& painter, int32_t i, QRect rect, const QString&) {
        // Rows are drawn from the session rather than from the text passed in, so the index is
        // checked against the session's count first.
        if (i < 0 || i >= session_.info.sourceCount) return;
        const TSecSource& source = session_.info.sources[static_cast<size_t>(i)];
        const bool selected = i == vlbSources->ItemIndex();
        painter.fillRect(rect, selected ? palette().highlight() : palette().base());
        painter.setPen(selected ? palette().highlightedText().color() : palette().text().color());
        const QFontMetrics& fm = painter.fontMetrics();
        // In a row 34 pixels high, the upper text starts at 1 and is 17 high, and the lower covers
        // 17 to 32, which leaves pixel row 33 for the dividing line. The lower text is indented by
        // 24 instead of 4, but both stop 4 pixels short of the right edge.
        const QRect top(rect.left() + 4, rect.top() + 1, rect.width() - 8, rect.height() / 2);
        const QRect below(rect.left() + 24, rect.top() + rect.height() / 2, rect.width() - 28,
                          rect.height() / 2 - 1);
        painter.drawText(
            top, Qt::AlignVCenter | Qt::AlignLeft,
            fm.elidedText(Text(sourceDisplayText(source.name)), Qt::ElideRight, top.width()));
        painter.drawText(below, Qt::AlignVCenter | Qt::AlignLeft,
                         fm.elidedText(Text(sourceDisplayText(source.declassify)), Qt::ElideRight,
                                       below.width()));
        painter.setPen(palette().mid().color());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    };
    connect(vlbSources, &TCustomNewVlb::OnDblClick, this, [this] { editSource(); });
    mnuSources = new QMenu(this);
    QAction* mnuEdit = mnuSources->addAction("&Edit Source", this, [this] { editSource(); });
    QAction* mnuDelete = mnuSources->addAction("&Delete Source", this, [this] {
        // The list is refreshed when the session reports that it deleted something; with no valid
        // row it stays as it is.
        if (session_.deleteSource(vlbSources->ItemIndex())) refreshSources();
    });
    mnuSources->addAction("&Sort List", this, [this] {
        session_.sortSources();
        refreshSources();
    });
    // Edit and Delete need a selected source, and the selection can change between two openings,
    // so their state is worked out each time the menu is about to show. Sort List stays available.
    connect(mnuSources, &QMenu::aboutToShow, this, [this, mnuEdit, mnuDelete] {
        const int32_t at = vlbSources->ItemIndex();
        const bool has = at >= 0 && at < session_.info.sourceCount;
        mnuEdit->setEnabled(has);
        mnuDelete->setEnabled(has);
    });
}

// The classification levels: review them, or apply them to every open element.
void TSecurityInfoForm::buildLevelsPanel() {
    pnlLevels = new QWidget(this);
    auto* levelsRow = new QHBoxLayout(pnlLevels);
    levelsRow->setContentsMargins(0, 0, 0, 0);
    levelsRow->addWidget(new QLabel("Classification Levels:", pnlLevels));
    btnEditClassLevels = new QPushButton("Review/Edit Classification &Levels", pnlLevels);
    btnApplyDefsToAll =
        new QPushButton("Appl&y Classification Levels to ALL open Elements", pnlLevels);
    levelsRow->addWidget(btnEditClassLevels);
    levelsRow->addWidget(btnApplyDefsToAll);
    levelsRow->addStretch(1);
}

// The handlers of the check box, the type buttons, the lines and the buttons.
void TSecurityInfoForm::connectControls(QPushButton* CancelBtn, QPushButton* helpBtn) {
    connect(chkEnableSecInfo, &QCheckBox::clicked, this,
            [this](bool on) { setClassifiedEnabled(on); });
    // Pairs each button with the letter the session stores as its type; showLines compares against
    // the same letters.
    const std::pair<QRadioButton*, char> radios[] = {
        {rbOriginal, 'O'}, {rbDerived, 'D'}, {rbMultiple, 'M'}};
    for (const auto& [rb, type] : radios) {
        // Copied into plain variables because lambdas before C++20 cannot capture structured
        // bindings.
        const char t = type;
        QRadioButton* button = rb;
        connect(rb, &QRadioButton::clicked, this, [this, t, button] {
            // A click on a checked button unchecks it, as the buttons are not exclusive. The
            // session still has this type, so the check mark is put back and the lines are left
            // alone.
            if (session_.classType == t) {
                button->setChecked(true); // a second click changes nothing
                return;
            }
            // What the fields hold goes into the session before the type changes, because
            // showLines then overwrites the fields from the session.
            readLines();
            setClassTyp(t);
        });
    }
    for (QLineEdit* e : edtClassLines)
        connect(e, &QLineEdit::textChanged, this, [this] { edtItemChange(); });
    for (QCheckBox* box : chkReason)
        connect(box, &QCheckBox::toggled, this, [this] { edtItemChange(); });
    for (QLineEdit* e : edtSourceLines)
        connect(e, &QLineEdit::textChanged, this, [this] { edtItemChange(); });
    connect(btnAddSource, &QPushButton::clicked, this, [this] { btnAddSourceClick(); });
    // Kept in a member so it can be replaced; if it is empty, the button does nothing. The editor
    // works on the session's copy, so edited levels reach this element after Ok.
    editLevels = [this](TSecClassInfo& info) { return EditClassificationLevels(info, this); };
    connect(btnEditClassLevels, &QPushButton::clicked, this, [this] {
        if (editLevels) editLevels(session_.info);
    });
    // Passes on the levels as they stand in the session, including edits not yet confirmed with
    // Ok.
    connect(btnApplyDefsToAll, &QPushButton::clicked, this,
            [this] { applyClassificationLevelsToAll(elements_, session_.info); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { okClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpBtn, &QPushButton::clicked, this, [] { ShowHelp(kHelpTopic); });
    installDialogKeys(this, OKBtn, CancelBtn, [] { ShowHelp(kHelpTopic); });
}

void TSecurityInfoForm::showLines() {
    // The old value is restored at the end, so a call from the constructor, where loading_ is
    // already true, leaves it true, and a call after a type change returns it to false.
    const bool was = loading_;
    loading_ = true;
    const bool on = session_.enabled;
    // The sources panel is missing here because its state also depends on the type; it is set
    // further down.
    for (QWidget* w : {pnlType, pnlClassBy, pnlReasons, pnlLevels}) w->setEnabled(on);
    rbOriginal->setChecked(session_.classType == 'O');
    rbDerived->setChecked(session_.classType == 'D');
    rbMultiple->setChecked(session_.classType == 'M');
    lblClassBy->setText(QString::fromLatin1(session_.classByCaption().c_str()));
    for (size_t i = 0; i < 4; ++i) edtClassLines[i]->setText(Text(session_.classLines[i]));
    const bool classBy = session_.classByEnabled();
    edtClassLines[0]->setEnabled(classBy);
    edtClassLines[1]->setEnabled(classBy);
    // "Multiple Sources" stands in the field in grey.
    edtClassLines[0]->setStyleSheet(session_.classType == 'M' ? QStringLiteral("color: grey")
                                                              : QString());
    for (int32_t r = 0; r < kReasonCount; ++r)
        chkReason[static_cast<size_t>(r)]->setChecked(session_.reasons[static_cast<size_t>(r)]);
    // At most the reasons, the sources or the spacer need room here; the spacer appears exactly
    // when the session wants neither of the other two.
    pnlReasons->setVisible(session_.reasonsVisible());
    pnlSources->setVisible(session_.sourcesVisible());
    pnlEmpty->setVisible(!session_.reasonsVisible() && !session_.sourcesVisible());
    pnlSources->setEnabled(on && session_.sourcesVisible());
    // The text turns grey while classified processing is off.
    setStyleSheet(on ? QString() : QStringLiteral("QLabel, QRadioButton { color: grey }"));
    refreshSources();
    loading_ = was;
}

// Copies lines and reasons even when their panel is hidden. The type is not read here, since a
// click sets it in the session directly, and the source lines stay in their fields until Add
// Source takes them.
void TSecurityInfoForm::readLines() {
    for (size_t i = 0; i < 4; ++i)
        session_.classLines[i] = platform::toCp1252(edtClassLines[i]->text());
    for (int32_t r = 0; r < kReasonCount; ++r)
        session_.reasons[static_cast<size_t>(r)] = chkReason[static_cast<size_t>(r)]->isChecked();
}

void TSecurityInfoForm::setClassifiedEnabled(bool on) {
    session_.setClassifiedEnabled(on);
    chkEnableSecInfo->setChecked(on);
    // Source text that was typed but not added is dropped whenever classified processing is
    // switched, on or off.
    for (QLineEdit* e : edtSourceLines) e->clear();
    showLines();
    edtItemChange();
}

void TSecurityInfoForm::setClassTyp(char type) {
    // The session changes first because showLines draws from it. The signals fired meanwhile are
    // ignored, so edtItemChange has to be called explicitly afterwards.
    session_.setClassTyp(type);
    showLines();
    edtItemChange();
}

void TSecurityInfoForm::refreshSources() {
    vlbSources->SetNumItems(session_.info.sourceCount);
    // Sorting or editing changes the rows while their number stays the same, so a repaint is
    // requested in any case.
    vlbSources->viewport()->update();
}

void TSecurityInfoForm::edtItemChange() {
    // While showLines is filling the controls they hold a mix of old and new values, which must
    // not be read back.
    if (loading_) return;
    readLines();
    const bool ok = session_.okEnabled();
    OKBtn->setEnabled(ok);
    lblF10->setEnabled(ok);
    // Adding needs the first line of the name and the first of the declassification text; the
    // second lines are not part of the test. The panel is disabled when classified processing is
    // off or the type has no sources, and the button follows it.
    btnAddSource->setEnabled(pnlSources->isEnabled() &&
                             sourceLinesComplete(platform::toCp1252(edtSourceLines[0]->text()),
                                                 platform::toCp1252(edtSourceLines[2]->text())));
}

void TSecurityInfoForm::btnAddSourceClick() {
    std::array<std::string, 4> l;
    for (size_t i = 0; i < 4; ++i) l[i] = platform::toCp1252(edtSourceLines[i]->text());
    // If the session refuses the source, the typed lines stay in place for correction; they are
    // cleared after a successful add.
    if (!btnAddSource->isEnabled() || !session_.addSource(l[0], l[1], l[2], l[3])) return;
    for (QLineEdit* e : edtSourceLines) e->clear();
    edtSourceLines[0]->setFocus();
    refreshSources();
    // Judges Ok again with the new source in the session.
    edtItemChange();
}

void TSecurityInfoForm::editSource() {
    const int32_t at = vlbSources->ItemIndex();
    // A double click or menu command can come without a valid row, so the index is checked before
    // the source is used.
    if (at < 0 || at >= session_.info.sourceCount) return;
    TfrmEditSecSource dialog(session_.info.sources[static_cast<size_t>(at)], this);
    if (dialog.exec() != QDialog::Accepted) return;
    std::array<std::string, 4> l;
    for (size_t i = 0; i < 4; ++i) l[i] = platform::toCp1252(dialog.lines[i]->text());
    // The dialog changes nothing itself: after its Ok the four lines are read from its fields and
    // handed to the session, and the list is refreshed if the session took them.
    if (session_.editSource(at, l[0], l[1], l[2], l[3])) refreshSources();
}

void TSecurityInfoForm::okClick() {
    // The state of Ok is worked out afresh at the click, so closing depends on what the fields and
    // the session hold now.
    edtItemChange();
    if (OKBtn->isEnabled()) accept();
}

bool TSecurityInfoForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == vlbSources && event->type() == QEvent::ContextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        const int32_t row =
            vlbSources->ItemAtPos(vlbSources->viewport()->mapFrom(vlbSources, menu->pos()), true);
        // Selecting the row under the pointer first makes Edit and Delete act on it. A click
        // outside the rows keeps the current selection.
        if (row >= 0) vlbSources->SetItemIndex(row);
        mnuSources->popup(menu->globalPos());
        // Reports the event as handled, so the list does not process the request as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

TfrmEditSecSource::TfrmEditSecSource(const TSecSource& source, QWidget* parent)
    : QDialog(parent ? parent : MainForm()) {
    setObjectName("frmEditSecSource");
    setWindowTitle("Edit Classified Data Source");
    const char* names[4] = {"edtSource1", "edtSource2", "edtDeclass3", "edtDeclass4"};
    for (size_t i = 0; i < 4; ++i) lines[i] = LineEdit(names[i], this);
    // Both stored texts are split into the same two strings, so the name's halves must be in their
    // fields before the second split overwrites them.
    std::string a, b;
    splitTwoLines(source.name, a, b);
    lines[0]->setText(Text(a));
    lines[1]->setText(Text(b));
    splitTwoLines(source.declassify, a, b);
    lines[2]->setText(Text(a));
    lines[3]->setText(Text(b));
    OKBtn = new QPushButton("&Ok", this);
    auto* CancelBtn = new QPushButton("&Cancel", this);
    auto* f10 = KeyLabel("F10:", this);
    for (QPushButton* btn : {OKBtn, CancelBtn}) btn->setAutoDefault(false);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Data Source:", this), 0, 0);
    grid->addWidget(lines[0], 0, 1);
    grid->addWidget(lines[1], 1, 1);
    grid->addWidget(new QLabel("Declassify on:", this), 2, 0);
    grid->addWidget(lines[2], 2, 1);
    grid->addWidget(lines[3], 3, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(f10);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(bottom);
    // The same test as for adding a source: the first line of each pair decides, so an edited
    // source has to meet the condition a new one did.
    auto rule = [this, f10] {
        const bool ok = sourceLinesComplete(platform::toCp1252(lines[0]->text()),
                                            platform::toCp1252(lines[2]->text()));
        OKBtn->setEnabled(ok);
        f10->setEnabled(ok);
    };
    for (QLineEdit* e : lines) connect(e, &QLineEdit::textChanged, this, rule);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (OKBtn->isEnabled()) accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    installDialogKeys(this, OKBtn, CancelBtn);
    // The fields were filled before the signals were connected, so the rule is run once by hand to
    // set the first state of Ok.
    rule();
}

bool EditSecurityInfo(TElement& element, const OpenElements& elements, QWidget* parent) {
    TSecurityInfoForm form(element, elements, parent);
    // The form is registered just while it runs and is unregistered before it goes out of scope,
    // so no pointer to a destroyed window stays registered.
    RegisterChildWindow(&form);
    const bool ok = form.exec() == QDialog::Accepted;
    UnregisterChildWindow(&form);
    // Up to here the element was only read. The result tells whether Ok was pressed, not whether
    // something changed.
    if (ok) form.session().apply(element);
    return ok;
}

} // namespace korva
