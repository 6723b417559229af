// The controls of the Answer Questions window and where they stand: the title panel with the
// category and template navigators and the role holders, the answer panel with the question
// and every answer field, and the button panel. Also the Response combo's drawing and the
// pictures of its two first items.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "assessment/qt/AnswerQuestionsForm.h"
#include "assessment/qt/LookupButtons.h"
#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/LedBlock.h"
#include "controls/qt/NumEdit.h"
#include "controls/qt/SpellEdit.h"
#include "controls/qt/Tdrawp.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

// Widgets are created in a strict order: buildLayout stacks the banners and panels, each panel
// builder fills its panel, and the answer panel's row builders share one running grid row number.
// The controls are stored in the window's pointer members, which stay nullptr until their builder
// has run, so tab order is set last. Many labels start empty, and clicks or painting that need the
// window's help are routed to it by event filters. The Response combo is drawn in one place: both
// its list delegate and its closed field go through drawItem, so the two cannot look different.
constexpr int kResponseItemHeight = 23;
// Every key hint gets this tag from KeyLabel. The role controls use the small tags 1 to 4 in the
// same property, so a hint's tag must stay clear of that range.
constexpr int kHintTag = 100;

// The position in this array becomes the item index in the combo. Index 0 is the good answer and
// index 1 the bad one whatever their texts say, so inserting or reordering entries would move the
// pictures and break setNegativePolarity, which rewrites items 0 and 1 only.
const char* const kResponseTexts[] = {"YES", "NO", "PARTIAL", "UNKNOWN", "NOT APPLICABLE"};

// A key hint: teal while its control is enabled, grey otherwise; tag 100 so that a double
// click on the button panel shows or hides it.
QLabel* KeyLabel(const char* text, QWidget* parent, const char* name) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setProperty("tag", kHintTag);
    // The grey comes from the label's own disabled state, so whoever disables a control must also
    // disable its hint for the colour to follow.
    label->setStyleSheet(QStringLiteral("QLabel { color: #008080; } QLabel:disabled { color: "
                                        "gray; }"));
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

QLabel* Caption(const char* text, QWidget* parent, const char* name) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Takes no focus, so a click on an arrow leaves the keyboard in the field being edited. That also
// means the field gets no focus-out event, and nothing may count on one to pick up text that was
// just typed.
QToolButton* navButton(Qt::ArrowType arrow, QWidget* parent, const char* name, const char* hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setToolTip(QString::fromLatin1(hint));
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* Button(const char* text, QWidget* parent, const char* name, const char* hint = "") {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    if (*hint) button->setToolTip(QString::fromLatin1(hint));
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter pressed in a
    // field could then trigger it. A button made without this helper needs the same setting, as
    // VQbtn and NDbtn get in addClassificationRows.
    button->setAutoDefault(false);
    return button;
}

// The panel fills its own background from its palette, so recolouring the palette recolours the
// whole panel. pnlClassified turns this off again to let the answer panel show through.
QFrame* Panel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setAutoFillBackground(true);
    return panel;
}

// The navigator of one level: previous button and key, the caption in the middle (may be
// nullptr), the counter, next key and button.
QHBoxLayout* navigatorRow(QFrame* panel, QToolButton* previous, QLabel* previousKey,
                          QLabel* caption, QLabel* counter, QLabel* nextKey, QToolButton* next) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Passing the panel to the constructor installs the row as the panel's layout. A widget can
    // have only one, so call this once for a panel, with controls that are already its children.
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    row->addWidget(previousKey);
    row->addWidget(previous);
    if (caption) row->addWidget(caption, 1);
    // With a caption, the caption takes the spare width and the counter keeps its natural size.
    // Without one, as in the question navigator, the counter gets the stretch and is centred
    // between the arrows.
    row->addWidget(counter, caption ? 0 : 1, Qt::AlignCenter);
    row->addWidget(next);
    row->addWidget(nextKey);
    return row;
}

// The Response combo's list rows.
class ResponseDelegate : public QStyledItemDelegate {
public:
    // The combo is both the parent and the drawer: it deletes the delegate with itself, so the
    // plain pointer in combo_ cannot outlive it.
    explicit ResponseDelegate(TResponseCombo* combo) : QStyledItemDelegate(combo), combo_(combo) {}
    // The width still comes from the style, so the list fits its longest text. Only the height is
    // forced, because drawItem places the picture by a fixed offset that counts on rows of 23
    // pixels.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kResponseItemHeight);
        return size;
    }
    // The base class is not called: drawItem fills the background and draws text and picture
    // itself. The row number is handed over as the combo index, which holds because the list shows
    // the combo's own items in order.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        combo_->drawItem(*painter, option.rect, index.row(),
                         (option.state & QStyle::State_Selected) != 0);
    }

private:
    TResponseCombo* combo_;
};

// The person button's picture: a head and shoulders.
QIcon personIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x20, 0x40, 0x80), 1.0));
    painter.setBrush(QColor(0x50, 0x78, 0xC0));
    painter.drawEllipse(QRectF(5.0, 1.5, 6.0, 6.0));
    QPainterPath body;
    body.moveTo(2.0, 15.0);
    // The control points lie at y 9, but the curve only gets three quarters of the way to them:
    // its top is 15 - 0.75 * 6 = 10.5. The head ends at 1.5 + 6 = 7.5, which leaves a gap of 3
    // pixels as the neck.
    body.cubicTo(2.0, 9.0, 14.0, 9.0, 14.0, 15.0);
    body.closeSubpath();
    painter.drawPath(body);
    return QIcon(pixmap);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The Response combo

QPixmap answerPicture(bool yes) {
    // 16 x 16: a green tick for the good answer, a red cross for the bad one, on a round badge.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor badge = yes ? QColor(0x1E, 0x8C, 0x2E) : QColor(0xC8, 0x20, 0x20);
    painter.setPen(badge.darker(130));
    painter.setBrush(badge);
    // The half-pixel inset keeps the one-pixel outline, which is centred on the ellipse's edge,
    // inside the 16 x 16 picture. From 0 to 16 its outer half would be cut off.
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QPen pen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    if (yes) {
        QPainterPath tick;
        tick.moveTo(4.0, 8.5);
        tick.lineTo(7.0, 11.5);
        tick.lineTo(12.0, 5.0);
        painter.drawPath(tick);
    } else {
        painter.drawLine(QPointF(5.0, 5.0), QPointF(11.0, 11.0));
        painter.drawLine(QPointF(11.0, 5.0), QPointF(5.0, 11.0));
    }
    return pixmap;
}

// The items are added before any polarity is known, so they match the initial negative_ of false.
// The combo stays non-editable because an editable one would lay a line edit over the field that
// paintEvent draws.
TResponseCombo::TResponseCombo(QWidget* parent) : QComboBox(parent) {
    for (const char* text : kResponseTexts) addItem(QString::fromLatin1(text));
    setItemDelegate(new ResponseDelegate(this));
    setEditable(false);
}

// Only the texts change places; the indexes and the current selection stay. With item 0 selected,
// switching to negative turns the shown "YES" into "NO", and it still carries the tick. Code that
// stores or compares an answer must therefore go by index, not by text.
void TResponseCombo::setNegativePolarity(bool negative) {
    // The early return relies on the texts always matching negative_, so items 0 and 1 must not be
    // renamed anywhere else.
    if (negative_ == negative) return;
    negative_ = negative;
    setItemText(0, QString::fromLatin1(negative ? "NO" : "YES"));
    setItemText(1, QString::fromLatin1(negative ? "YES" : "NO"));
    update();
}

// Returns an empty string for an index out of range. The closed combo needs this, since
// currentIndex() is -1 while nothing is selected and drawItem then paints a bare background.
QString TResponseCombo::itemCaption(int index) const {
    return index >= 0 && index < count() ? itemText(index) : QString();
}

// Paints a whole row: background, text, then the picture for items 0 and 1. The colours come from
// the combo's palette and enabled state rather than from the painter or the view's option, so a
// disabled combo shows its text in the disabled colour in both places.
void TResponseCombo::drawItem(QPainter& painter, const QRect& rect, int index,
                              bool selected) const {
    const QPalette& colours = palette();
    painter.fillRect(rect,
                     selected ? colours.color(QPalette::Highlight) : colours.color(QPalette::Base));
    painter.setPen(selected ? colours.color(QPalette::HighlightedText)
                            : colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                            QPalette::Text));
    const QString text = itemCaption(index);
    painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    if (index == 0 || index == 1) {
        // The picture's offset follows the text shown, as "YES" is wider than "NO", while the
        // picture itself follows the index. With negative polarity item 0 reads "NO", so its tick
        // stands 32 pixels from the left instead of 34.
        const bool showsYes = text == QStringLiteral("YES");
        const int left = rect.left() + (showsYes ? 34 : 32);
        // A 16-pixel picture placed 3 pixels down in a 23-pixel row leaves 4 pixels below it, so
        // it looks centred. Changing kResponseItemHeight calls for a new offset here.
        painter.drawPixmap(left, rect.top() + 3, answerPicture(index == 0));
    }
}

void TResponseCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws only the frame and arrow. Text and icon are emptied so that nothing the
    // style might draw from them appears beneath the output of drawItem.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    QRect row = field;
    // The row is never taller than a list row and is centred in the field. In a field 30 pixels
    // high the row keeps 23, so text and picture stand as they do in the list; a lower field
    // shrinks the row to fit.
    row.setHeight(std::min(field.height(), kResponseItemHeight));
    row.moveCenter(field.center());
    painter.save();
    // drawItem does not check widths, so the clip keeps its text and picture off the arrow button
    // and the frame when the combo is narrow.
    painter.setClipRect(field);
    drawItem(painter, row, currentIndex(), false);
    painter.restore();
}

// ---------------------------------------------------------------------------------------------
// The window's controls

void TfrmAnswerQues::buildLayout() {
    setObjectName(QStringLiteral("frmAnswerQues"));
    setWindowTitle(QStringLiteral("Answer Questions"));
    // Changing the flags of a visible window makes Qt hide it, so these calls belong before the
    // first show.
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(946, 838);

    auto* main = new QVBoxLayout(this);
    // No margins and no spacing, so the two banners run to the window's edges and touch the
    // panels.
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    pnlClassifiedTop = new TDrawPanel(this);
    pnlClassifiedTop->setObjectName(QStringLiteral("pnlClassifiedTop"));
    pnlClassifiedTop->setFixedHeight(18);
    makeClassificationBanner(*pnlClassifiedTop);
    main->addWidget(pnlClassifiedTop);

    // The title panel must come first: addQuestionRows copies the font of lblCategory, which is
    // still nullptr until buildTitlePanel has run. Only the answer panel has a stretch, so it
    // takes all the height gained when the window grows.
    main->addWidget(buildTitlePanel());
    main->addWidget(buildAnswerPanel(), 1);
    main->addWidget(buildButtonPanel());

    pnlClassifiedBottom = new TDrawPanel(this);
    pnlClassifiedBottom->setObjectName(QStringLiteral("pnlClassifiedBottom"));
    pnlClassifiedBottom->setFixedHeight(18);
    makeClassificationBanner(*pnlClassifiedBottom);
    main->addWidget(pnlClassifiedBottom);

    // Tab order: the answer fields in reading order.
    setTabOrder(cbxResponse, edtWeight);
    // Each call places its second control directly after its first, so the calls form a chain and
    // must stay in this order. To insert a field, replace one link by two: the field before it to
    // the new one, then the new one to the field after it.
    setTabOrder(edtWeight, cbxPerformer);
    setTabOrder(cbxPerformer, actionEdit);
    setTabOrder(actionEdit, dtpDueDate);
    setTabOrder(dtpDueDate, btnActionCompleted);
    setTabOrder(btnActionCompleted, btnViewEditActions);
    setTabOrder(btnViewEditActions, referenceMemo);
    setTabOrder(referenceMemo, RefNameEdit);
    setTabOrder(RefNameEdit, AttachBtn);
    setTabOrder(AttachBtn, LaunchBtn);
    setTabOrder(LaunchBtn, QuesNotesMemo);
    setTabOrder(QuesNotesMemo, cbxClassified);
    setTabOrder(cbxClassified, btnContinue);
    setTabOrder(btnContinue, btnClose);
}

// The category and template navigators, the why-button, the begin date and the roles.
QFrame* TfrmAnswerQues::buildTitlePanel() {
    pnlTitle = Panel(this, "pnlTitle");
    pnlTitle->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* title = new QVBoxLayout(pnlTitle);
    title->setContentsMargins(6, 4, 6, 4);
    title->setSpacing(3);

    pnlCategoryNav = Panel(pnlTitle, "pnlCategoryNav");
    btnPrevCategory =
        navButton(Qt::LeftArrow, pnlCategoryNav, "btnPrevCategory", "Previous Category");
    lblPrevCategoryKey = KeyLabel("Alt-PgUp", pnlCategoryNav, "lblPrevCategoryKey");
    lblCategory = Caption("", pnlCategoryNav, "lblCategory");
    QFont bold = lblCategory->font();
    bold.setBold(true);
    lblCategory->setFont(bold);
    lblCategoryCount = Caption("", pnlCategoryNav, "lblCategoryCount");
    btnNextCategory = navButton(Qt::RightArrow, pnlCategoryNav, "btnNextCategory", "Next Category");
    lblNextCategoryKey = KeyLabel("Alt-PgDn", pnlCategoryNav, "lblNextCategoryKey");
    navigatorRow(pnlCategoryNav, btnPrevCategory, lblPrevCategoryKey, lblCategory, lblCategoryCount,
                 lblNextCategoryKey, btnNextCategory);
    title->addWidget(pnlCategoryNav);

    pnlTemplateNav = Panel(pnlTitle, "pnlTemplateNav");
    btnPrevTemplate =
        navButton(Qt::LeftArrow, pnlTemplateNav, "btnPrevTemplate", "Previous Template");
    lblPrevTemplateKey = KeyLabel("Ctrl-PgUp", pnlTemplateNav, "lblPrevTemplateKey");
    lblTemplateTitle = Caption("", pnlTemplateNav, "lblTemplateTitle");
    QFont titleFont = lblTemplateTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    lblTemplateTitle->setFont(titleFont);
    // Plain text keeps a title that contains something like a tag from being rendered as markup.
    lblTemplateTitle->setTextFormat(Qt::PlainText);
    lblTemplateTitle->setMinimumWidth(100);
    // With the Ignored policy the label's text no longer counts in the layout. Otherwise a long
    // title would raise the minimum width of the panel and so of the whole window; now the label
    // gets what the arrows and counter leave, but at least 100 pixels.
    lblTemplateTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblTemplateCount = Caption("", pnlTemplateNav, "lblTemplateCount");
    btnNextTemplate = navButton(Qt::RightArrow, pnlTemplateNav, "btnNextTemplate", "Next Template");
    lblNextTemplateKey = KeyLabel("Ctrl-PgDn", pnlTemplateNav, "lblNextTemplateKey");
    navigatorRow(pnlTemplateNav, btnPrevTemplate, lblPrevTemplateKey, lblTemplateTitle,
                 lblTemplateCount, lblNextTemplateKey, btnNextTemplate);
    title->addWidget(pnlTemplateNav);

    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    lblF3 = KeyLabel("F3:", pnlTitle, "lblF3");
    btnWhyImportant = Button("     Why is this important? ", pnlTitle, "btnWhyImportant");
    btnWhyImportant->setFocusPolicy(Qt::NoFocus);
    btnWhyImportant->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    btnWhyImportant->setIconSize(QSize(16, 16));
    titleLine->addWidget(lblF3);
    titleLine->addWidget(btnWhyImportant);
    titleLine->addSpacing(16);
    lblBeginActivityCaption = Caption("Begin Activity:", pnlTitle, "lblBeginActivityCaption");
    lblBeginActivity = Caption("--/--/----", pnlTitle, "lblBeginActivity");
    titleLine->addWidget(lblBeginActivityCaption);
    titleLine->addWidget(lblBeginActivity);
    titleLine->addStretch(1);
    // buildRolesPanel creates its panel as a child of pnlTitle, so it can only be called after
    // pnlTitle has been set above.
    titleLine->addWidget(buildRolesPanel());
    title->addLayout(titleLine);
    return pnlTitle;
}

// The initiator, monitor and approver, each a caption and a name that answer clicks.
QFrame* TfrmAnswerQues::buildRolesPanel() {
    pnlRoles = Panel(pnlTitle, "pnlRoles");
    pnlRoles->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* roles = new QHBoxLayout(pnlRoles);
    roles->setContentsMargins(6, 2, 6, 2);
    roles->setSpacing(4);
    // The pointers are taken by reference so that the lambda fills the window's own members.
    // Caption and name carry the same tag, so a click on either leads to the same role. Tag 2 is
    // missing here because it belongs to the performer in addResponseRows.
    const auto role = [&](QLabel*& caption, QLabel*& name, int tag, const char* captionName,
                          const char* nameName) {
        caption = Caption("", pnlRoles, captionName);
        caption->setProperty("tag", tag);
        caption->setTextFormat(Qt::PlainText);
        name = Caption("", pnlRoles, nameName);
        name->setProperty("tag", tag);
        name->setTextFormat(Qt::PlainText);
        name->setMinimumWidth(110);
        // A QLabel has no click signal, so the window watches its events instead. From this call
        // on eventFilter can run while controls built later are still nullptr, so it must not
        // assume that they exist.
        caption->installEventFilter(this);
        name->installEventFilter(this);
        roles->addWidget(caption);
        roles->addWidget(name);
        roles->addSpacing(10);
    };
    role(lblInitiateCaption, lblInitiateName, 1, "lblInitiateCaption", "lblInitiateName");
    role(lblMonitorCaption, lblMonitorName, 3, "lblMonitorCaption", "lblMonitorName");
    role(lblApproveCaption, lblApproveName, 4, "lblApproveCaption", "lblApproveName");
    roles->addStretch(1);
    return pnlRoles;
}

// The answer's fields on one grid, a row (or a row of controls) at a time.
QFrame* TfrmAnswerQues::buildAnswerPanel() {
    pnlAnswer = Panel(this, "pnlAnswer");
    auto* answer = new QGridLayout(pnlAnswer);
    answer->setContentsMargins(8, 6, 8, 6);
    answer->setHorizontalSpacing(6);
    answer->setVerticalSpacing(5);
    answer->setColumnStretch(1, 1);
    // The next free grid row, passed by reference and advanced by each builder. The question and
    // response groups take rows 0 to 3 and the action group 4 to 6, so referenceLine is 7,
    // notesLine is 9 and the classification rows are 10 and 11. Reading the number before the call
    // keeps the stretches right when rows are added above.
    int line = 0;
    addQuestionRows(*answer, line);
    addResponseRows(*answer, line);
    addActionRows(*answer, line);
    const int referenceLine = line;
    addReferenceRows(*answer, line);
    const int notesLine = line;
    addNotesRow(*answer, line);
    addClassificationRows(*answer, line);
    // Only the reference document and the notes grow with the window, in the ratio 2 to 3: of 100
    // spare pixels about 40 go to the reference and 60 to the notes.
    answer->setRowStretch(referenceLine, 2);
    answer->setRowStretch(notesLine, 3);
    return pnlAnswer;
}

// The question with its navigator and its last update.
void TfrmAnswerQues::addQuestionRows(QGridLayout& answer, int& line) {
    pnlQuestionNav = Panel(pnlAnswer, "pnlQuestionNav");
    btnPrevQuestion =
        navButton(Qt::LeftArrow, pnlQuestionNav, "btnPrevQuestion", "Previous Question");
    lblPgUp = KeyLabel("PgUp", pnlQuestionNav, "lblPgUp");
    lblQuestionCount = Caption("", pnlQuestionNav, "lblQuestionCount");
    btnNextQuestion = navButton(Qt::RightArrow, pnlQuestionNav, "btnNextQuestion", "Next Question");
    lblPgDn = KeyLabel("PgDn", pnlQuestionNav, "lblPgDn");
    navigatorRow(pnlQuestionNav, btnPrevQuestion, lblPgUp, nullptr, lblQuestionCount, lblPgDn,
                 btnNextQuestion);
    auto* questionTop = new QHBoxLayout;
    questionTop->addWidget(pnlQuestionNav);
    questionTop->addStretch(1);
    lblLastUpdatedCaption = Caption("Last Updated:", pnlAnswer, "lblLastUpdatedCaption");
    lblLastUpdated = Caption("", pnlAnswer, "lblLastUpdated");
    questionTop->addWidget(lblLastUpdatedCaption);
    questionTop->addWidget(lblLastUpdated);
    answer.addLayout(questionTop, line++, 0, 1, 4);

    auto* questionRow = new QHBoxLayout;
    questionRow->setSpacing(0);
    lblNumber = Caption("", pnlAnswer, "lblNumber");
    lblNumber->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNumber->setFont(lblCategory->font()); // bold, as the category
    lblNumber->setTextFormat(Qt::PlainText);
    memoQuestion = new QPlainTextEdit(pnlAnswer);
    memoQuestion->setObjectName(QStringLiteral("memoQuestion"));
    // Read-only and without focus, the question can be scrolled with the mouse when it is longer
    // than the fixed height, but it never takes the keyboard from the answer fields.
    memoQuestion->setReadOnly(true);
    memoQuestion->setFocusPolicy(Qt::NoFocus);
    memoQuestion->setFixedHeight(64);
    QFont questionFont = memoQuestion->font();
    questionFont.setPointSizeF(questionFont.pointSizeF() * 1.1);
    memoQuestion->setFont(questionFont);
    questionRow->addWidget(lblNumber);
    questionRow->addWidget(memoQuestion, 1);
    answer.addLayout(questionRow, line++, 0, 1, 4);
}

// Response, weight, partial credit; the performer.
void TfrmAnswerQues::addResponseRows(QGridLayout& answer, int& line) {
    auto* responseRow = new QHBoxLayout;
    responseRow->setSpacing(6);
    // The ampersand letter moves the focus to the buddy. The captions written in this window use
    // R, W, N, D, L, E, F, T, C and H; a letter used twice makes Qt treat the shortcut as
    // ambiguous, so a new caption needs another one.
    lblResponse = Caption("&Response:", pnlAnswer, "lblResponse");
    cbxResponse = new TResponseCombo(pnlAnswer);
    cbxResponse->setObjectName(QStringLiteral("cbxResponse"));
    cbxResponse->setMinimumWidth(170);
    lblResponse->setBuddy(cbxResponse);
    lblWeight = Caption("&Weight:", pnlAnswer, "lblWeight");
    edtWeight = new TUintEdit(pnlAnswer);
    edtWeight->setObjectName(QStringLiteral("edtWeight"));
    edtWeight->setMaxLength(3);
    edtWeight->setFixedWidth(44);
    lblWeight->setBuddy(edtWeight);
    lblTotal = Caption("", pnlAnswer, "lblTotal");
    ledPartial = new TLEDBlock(pnlAnswer);
    ledPartial->setObjectName(QStringLiteral("ledPartial"));
    ledPartial->SetOrientation(loHorizontal);
    ledPartial->setLEDCount(10);
    ledPartial->LEDStyle().SetLEDWidth(12);
    ledPartial->LEDStyle().setLEDHeight(14);
    ledPartial->LEDStyle().SetOnColor(QColor(0x00, 0x00, 0xFF));
    ledPartial->LEDStyle().setOffColor(QColor(0x00, 0x00, 0x80));
    ledPartial->SetSpacing(2);
    ledPartial->setCursor(Qt::SizeHorCursor);
    // The lamps are set with the mouse through the window's event filter, which is also why they
    // show the horizontal sizing cursor.
    ledPartial->installEventFilter(this);
    lblPartial = Caption("Partial 50%", pnlAnswer, "lblPartial");
    responseRow->addWidget(lblResponse);
    responseRow->addWidget(cbxResponse);
    responseRow->addSpacing(12);
    responseRow->addWidget(lblWeight);
    responseRow->addWidget(edtWeight);
    responseRow->addWidget(lblTotal);
    responseRow->addSpacing(12);
    responseRow->addWidget(lblPartial);
    responseRow->addWidget(ledPartial);
    responseRow->addStretch(1);
    answer.addLayout(responseRow, line++, 0, 1, 4);

    auto* performerRow = new QHBoxLayout;
    performerRow->setSpacing(6);
    lblPerformCaption = Caption("", pnlAnswer, "lblPerformCaption");
    // Caption and combo both carry the performer's tag, which completes the set 1, 3 and 4 given
    // out in buildRolesPanel.
    lblPerformCaption->setProperty("tag", 2);
    lblPerformCaption->installEventFilter(this);
    cbxPerformer = new QComboBox(pnlAnswer);
    cbxPerformer->setObjectName(QStringLiteral("cbxPerformer"));
    cbxPerformer->setProperty("tag", 2);
    cbxPerformer->setEditable(true);
    // A name can be typed freely, but Enter does not add it to the list, so the list holds only
    // what the program put there. Code reading the performer must allow for text that matches no
    // item.
    cbxPerformer->setInsertPolicy(QComboBox::NoInsert);
    cbxPerformer->setMinimumWidth(240);
    cbxPerformer->setMaxVisibleItems(16);
    // The caption is empty at this point; the buddy gets a shortcut only once a text with an
    // ampersand is set.
    lblPerformCaption->setBuddy(cbxPerformer);
    btnPerformer = new QToolButton(pnlAnswer);
    btnPerformer->setObjectName(QStringLiteral("btnPerformer"));
    btnPerformer->setIcon(personIcon());
    btnPerformer->setToolTip(QStringLiteral("Assign or view the person"));
    btnPerformer->setFocusPolicy(Qt::NoFocus);
    lblPerformerKeys = KeyLabel("F4/F5", pnlAnswer, "lblPerformerKeys");
    performerRow->addWidget(lblPerformCaption);
    performerRow->addWidget(cbxPerformer);
    performerRow->addWidget(btnPerformer);
    performerRow->addWidget(lblPerformerKeys);
    performerRow->addStretch(1);
    answer.addLayout(performerRow, line++, 0, 1, 4);
}

// Next action, due date, its state and the action squares.
void TfrmAnswerQues::addActionRows(QGridLayout& answer, int& line) {
    lblNextAction = Caption("&Next Action:", pnlAnswer, "lblNextAction");
    actionEdit = new TSpellCheckEdit(pnlAnswer);
    actionEdit->setObjectName(QStringLiteral("actionEdit"));
    actionEdit->setMaxLength(180);
    actionEdit->setAutoSelect(false);
    lblNextAction->setBuddy(actionEdit);
    answer.addWidget(lblNextAction, line, 0);
    // The row number is advanced by the last item of a row only. The caption before it uses the
    // same value, so adding a control after this line would put it in the next row.
    answer.addWidget(actionEdit, line++, 1, 1, 3);

    auto* dueRow = new QHBoxLayout;
    dueRow->setSpacing(6);
    lblDueDate = Caption("&Due Date:", pnlAnswer, "lblDueDate");
    dtpDueDate = new TASDateTimePickerEx(pnlAnswer);
    dtpDueDate->setObjectName(QStringLiteral("dtpDueDate"));
    dtpDueDate->setFormatString("MM/dd/yyyy");
    dtpDueDate->setMinimumWidth(120);
    lblDueDate->setBuddy(dtpDueDate);
    TimeLeftLbl = Caption("No Next Action", pnlAnswer, "TimeLeftLbl");
    TimeLeftLbl->setMinimumWidth(190);
    btnActionCompleted =
        Button("Action Completed", pnlAnswer, "btnActionCompleted", "Complete current action");
    lblF6 = KeyLabel("F6: Action Completed", pnlAnswer, "lblF6");
    // Overrides the tag set by KeyLabel, which takes this hint out of the group that is toggled by
    // tag.
    lblF6->setProperty("tag", 0); // follows the button's visibility itself
    dueRow->addWidget(dtpDueDate);
    dueRow->addWidget(TimeLeftLbl);
    dueRow->addWidget(btnActionCompleted);
    dueRow->addWidget(lblF6);
    dueRow->addStretch(1);
    answer.addWidget(lblDueDate, line, 0);
    answer.addLayout(dueRow, line++, 1, 1, 3);

    auto* actionsRow = new QHBoxLayout;
    actionsRow->setSpacing(6);
    // The List button answers Alt+L; the caption only shows the letter.
    lblActionList = Caption("", pnlAnswer, "lblActionList");
    lblActionList->setTextFormat(Qt::RichText);
    lblActionList->setText(QStringLiteral("Action <u>L</u>ist:"));
    lblActionList->installEventFilter(this);
    // A plain QWidget draws nothing of its own, so the action squares depend on the event filter
    // installed below. Its fixed size gives the drawing a constant area.
    pbxActions = new QWidget(pnlAnswer);
    pbxActions->setObjectName(QStringLiteral("pbxActions"));
    pbxActions->setFixedSize(360, 56);
    pbxActions->installEventFilter(this);
    btnViewEditActions =
        Button("   &List", pnlAnswer, "btnViewEditActions", "Display list of actions");
    btnViewEditActions->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    lblF7 = KeyLabel("F7", pnlAnswer, "lblF7");
    actionsRow->addWidget(pbxActions);
    actionsRow->addWidget(btnViewEditActions, 0, Qt::AlignTop);
    actionsRow->addWidget(lblF7, 0, Qt::AlignTop);
    actionsRow->addStretch(1);
    answer.addWidget(lblActionList, line, 0, Qt::AlignTop);
    answer.addLayout(actionsRow, line++, 1, 1, 3);
}

// Reference document and reference files.
void TfrmAnswerQues::addReferenceRows(QGridLayout& answer, int& line) {
    lblReference = Caption("R&eference: Document", pnlAnswer, "lblReference");
    lblReference->setWordWrap(true);
    referenceMemo = new TSpellCheckMemo(pnlAnswer);
    referenceMemo->setObjectName(QStringLiteral("referenceMemo"));
    referenceMemo->setMaxLength(8192);
    referenceMemo->setAutoSelect(false);
    lblReference->setBuddy(referenceMemo);
    answer.addWidget(lblReference, line, 0, Qt::AlignTop);
    answer.addWidget(referenceMemo, line++, 1, 1, 3);

    lblRefFiles = Caption("Ref. File(s):", pnlAnswer, "lblRefFiles");
    RefNameEdit = new TSpellCheckMemo(pnlAnswer);
    RefNameEdit->setObjectName(QStringLiteral("RefNameEdit"));
    RefNameEdit->setMaxLength(8192);
    RefNameEdit->setAutoSelect(false);
    // Without wrapping, each line of the text stays one line on screen, and a long path scrolls
    // sideways instead of looking like two entries.
    RefNameEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    RefNameEdit->setFixedHeight(58);
    auto* fileButtons = new QVBoxLayout;
    fileButtons->setSpacing(3);
    AttachBtn = Button("   Attach &File", pnlAnswer, "AttachBtn");
    AttachBtn->setIcon(style()->standardIcon(QStyle::SP_FileLinkIcon));
    LaunchBtn = Button("Launch App", pnlAnswer, "LaunchBtn");
    lblF4 = KeyLabel("F4", pnlAnswer, "lblF4");
    lblF5 = KeyLabel("F5", pnlAnswer, "lblF5");
    auto* attachLine = new QHBoxLayout;
    attachLine->addWidget(AttachBtn);
    attachLine->addWidget(lblF4);
    auto* launchLine = new QHBoxLayout;
    launchLine->addWidget(LaunchBtn);
    launchLine->addWidget(lblF5);
    fileButtons->addLayout(attachLine);
    fileButtons->addLayout(launchLine);
    fileButtons->addStretch(1);
    answer.addWidget(lblRefFiles, line, 0, Qt::AlignTop);
    // Spans columns 1 and 2 only, which leaves column 3 to the file buttons. The notes row uses
    // the same split, so the two button groups line up, while the reference memo above takes all
    // three columns.
    answer.addWidget(RefNameEdit, line, 1, 1, 2);
    answer.addLayout(fileButtons, line++, 3);
}

// Notes and the administrator message.
void TfrmAnswerQues::addNotesRow(QGridLayout& answer, int& line) {
    lblNotes = Caption("No&tes:", pnlAnswer, "lblNotes");
    QuesNotesMemo = new TSpellCheckMemo(pnlAnswer);
    QuesNotesMemo->setObjectName(QStringLiteral("QuesNotesMemo"));
    QuesNotesMemo->setMaxLength(8192);
    QuesNotesMemo->setAutoSelect(false);
    lblNotes->setBuddy(QuesNotesMemo);
    btnAdminMsg = Button("Admin Msg", pnlAnswer, "btnAdminMsg", "Message(s) for Risk Admin");
    btnAdminMsg->setFocusPolicy(Qt::NoFocus);
    auto* notesButtons = new QVBoxLayout;
    notesButtons->addWidget(btnAdminMsg);
    notesButtons->addStretch(1);
    answer.addWidget(lblNotes, line, 0, Qt::AlignTop);
    answer.addWidget(QuesNotesMemo, line, 1, 1, 2);
    answer.addLayout(notesButtons, line++, 3);
}

// Classification (its own line: the window grows by it), look-up, not-in-filter.
void TfrmAnswerQues::addClassificationRows(QGridLayout& answer, int& line) {
    // A hidden widget takes no room in a layout, so hiding this one panel removes its caption and
    // combo together and closes up the row.
    pnlClassified = Panel(pnlAnswer, "pnlClassified");
    pnlClassified->setAutoFillBackground(false);
    auto* classified = new QHBoxLayout(pnlClassified);
    classified->setContentsMargins(0, 0, 0, 0);
    lblClassified = Caption("&Classified:", pnlClassified, "lblClassified");
    cbxClassified = new QComboBox(pnlClassified);
    cbxClassified->setObjectName(QStringLiteral("cbxClassified"));
    cbxClassified->setMinimumWidth(260);
    lblClassified->setBuddy(cbxClassified);
    classified->addWidget(lblClassified);
    classified->addWidget(cbxClassified);
    classified->addStretch(1);
    answer.addWidget(pnlClassified, line++, 1, 1, 3);
    auto* lastRow = new QHBoxLayout;
    // This stretch and the one after the label centre it in the space left of the look-up buttons.
    lastRow->addStretch(1);
    pnlNotInFilter = Caption("- - - Not in Filter - - -", pnlAnswer, "pnlNotInFilter");
    QFont notInFilterFont = pnlNotInFilter->font();
    notInFilterFont.setBold(true);
    pnlNotInFilter->setFont(notInFilterFont);
    pnlNotInFilter->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlNotInFilter->setStyleSheet(QStringLiteral("QLabel { color: #800000; padding: 2px 10px; }"));
    lastRow->addWidget(pnlNotInFilter);
    lastRow->addStretch(1);
    // The request is built when the callback is invoked, not here, so it reflects the window's
    // state at that moment. The lambda holds the bare window pointer and must not be called once
    // the window is being destroyed.
    lookupButtons = new TLookupButtons([this] { return lookupRequest(); }, pnlAnswer);
    // These two are shortcuts to buttons that lookupButtons holds; the window must not delete them
    // or place them in a layout of its own.
    VQbtn = lookupButtons->VQbtn;
    NDbtn = lookupButtons->NDbtn;
    VQbtn->setAutoDefault(false);
    NDbtn->setAutoDefault(false);
    lastRow->addWidget(lookupButtons);
    answer.addLayout(lastRow, line++, 0, 1, 4);
}

// Continue and Close with their keys, and Help.
QFrame* TfrmAnswerQues::buildButtonPanel() {
    pnlButtons = Panel(this, "pnlButtons");
    pnlButtons->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Double clicks on the free area of the panel reach the window through this filter and show or
    // hide the key hints.
    pnlButtons->installEventFilter(this);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(8, 5, 8, 5);
    lblF9 = KeyLabel("F9:", pnlButtons, "lblF9");
    btnContinue = Button("Continue (Next Question)", pnlButtons, "btnContinue");
    lblF10 = KeyLabel("F10:", pnlButtons, "lblF10");
    btnClose = Button(kAnswerCloseCaption, pnlButtons, "btnClose");
    btnHelp = Button("&Help", pnlButtons, "btnHelp");
    buttons->addWidget(lblF9);
    buttons->addWidget(btnContinue);
    // The stretch keeps Continue at the left edge and pushes Help and Close to the right, so the
    // two main buttons stay apart at any width.
    buttons->addStretch(1);
    buttons->addWidget(btnHelp);
    buttons->addSpacing(12);
    buttons->addWidget(lblF10);
    buttons->addWidget(btnClose);
    return pnlButtons;
}

} // namespace korva
