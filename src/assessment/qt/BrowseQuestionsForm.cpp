/*
 * Shows the questions and risks of one element as an owner-drawn list, from which rows are opened
 * in their editors, filtered, or found by typing an identifier. The scan fills list_, and the list
 * control knows only row numbers, so texts and icons are read from the element again at each
 * drawing. Keys reach the event filter before the list control: they feed the search first, then
 * the window's shortcuts, and what is left moves the selection. While the window exists it also
 * sits in the global UpdateIndexHook, through which other code can move its selection.
 */
#include "assessment/qt/BrowseQuestionsForm.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/qt/FormSaver.h"
#include "controls/qt/HelpInfo.h"
#include "controls/qt/KBaseForms.h"
#include "controls/qt/KSecClassQt.h"
#include "controls/qt/KeyLabel.h"
#include "controls/qt/MainForm.h"
#include "controls/qt/NewVlb.h"
#include "controls/qt/Tdrawp.h"
#include "filtering/qt/FilterForm.h"
#include "model/KSecClass.h"
#include "model/References.h"
#include "model/Settings.h"
#include "model/qt/LevelSymbolsQt.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

constexpr int kRowHeight = 23;
constexpr int kFindLabelWidth = 190;
constexpr int kItemIconX = 3;
constexpr int kQuestionIconX = 20;

// Gives the stored colour as "#rrggbb", the form a style sheet takes.
QString styleColor(int32_t stored) {
    return platform::colorFromStored(static_cast<uint32_t>(stored)).name();
}

// The search reads key codes of its own: the character keys as their character, backspace,
// and everything that types no character as one code above 127.
int32_t searchKeyCode(const QKeyEvent& event) {
    // Qt numbers letter keys by their capitals, so A gives 0x41 with or without Shift. Keys such
    // as F2 or the arrows lie far above 0x80 and all become kSearchKeyOther.
    switch (event.key()) {
    case Qt::Key_Backspace:
        return kSearchKeyBackspace;
    case Qt::Key_Minus:
        return '-';
    case Qt::Key_Period:
        return '.';
    default:
        break;
    }
    return event.key() < 0x80 ? event.key() : kSearchKeyOther;
}

} // namespace

// Builds the controls from top to bottom, then fills the list, and only after that installs the
// hook, so a call through the hook finds the rows in place. The element is kept by reference and
// must outlive the window.
TfrmBrowseQues::TfrmBrowseQues(TElement& element, BrowseOpeners openers, QWidget* parent)
    : QDialog(parent ? parent : askingWindow()), element_(element), openers_(std::move(openers)) {
    setObjectName(QStringLiteral("frmBrowseQues"));
    setWindowTitle(QStringLiteral("Browse Questions and Risks"));
    setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnlTopBanner = new TDrawPanel(this);
    pnlTopBanner->setObjectName(QStringLiteral("pnlTopBanner"));
    pnlTopBanner->setFixedHeight(18);
    makeClassificationBanner(*pnlTopBanner);
    column->addWidget(pnlTopBanner);

    lbxQuestions = new TNewVlb(this);
    lbxQuestions->setObjectName(QStringLiteral("lbxQuestions"));
    lbxQuestions->setOwnerDraw(true);
    lbxQuestions->setRowHeight(kRowHeight);
    lbxQuestions->setIntegralHeight(false);
    // The filter lets handleListKey see a key before the list control uses it for its own
    // navigation.
    lbxQuestions->installEventFilter(this);
    // Every row has a text for the list, separators too, so that each one reaches the drawing.
    lbxQuestions->OnGetItem = [this](int32_t index, std::string& text) {
        text = browseRowText(element_, list_.row(index));
        if (text.empty()) text = " ";
    };
    lbxQuestions->OnDrawItem = [this](QPainter& painter, int32_t index, QRect rect,
                                      const QString&) { drawRow(painter, index, rect); };
    connect(lbxQuestions, &TCustomNewVlb::OnDblClick, this, [this] { openSelected(); });
    column->addWidget(lbxQuestions, 1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->installEventFilter(this);
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(8, 6, 8, 6);
    auto* counters = new QVBoxLayout;
    counters->setSpacing(0);
    lblTemplates = new QLabel(pnlBottom);
    lblTemplates->setObjectName(QStringLiteral("lblTemplates"));
    lblProdRisks = new QLabel(pnlBottom);
    lblProdRisks->setObjectName(QStringLiteral("lblProdRisks"));
    lblProblems = new QLabel(pnlBottom);
    lblProblems->setObjectName(QStringLiteral("lblProblems"));
    for (QLabel* label : {lblTemplates, lblProdRisks, lblProblems}) counters->addWidget(label);
    bottom->addLayout(counters);
    bottom->addSpacing(16);

    lblHint = new QLabel(
        QStringLiteral("Note: You can jump to an item by typing in the ID number.  "), pnlBottom);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    bottom->addWidget(lblHint, 1);
    shpFind = new QFrame(pnlBottom);
    shpFind->setObjectName(QStringLiteral("shpFind"));
    // The extra 12 pixels are the left and right margins of findRow, 6 each, so the 190-pixel
    // label fits exactly into the 202-pixel frame.
    shpFind->setFixedSize(kFindLabelWidth + 12, 26);
    auto* findRow = new QHBoxLayout(shpFind);
    findRow->setContentsMargins(6, 3, 6, 3);
    lblFind = new QLabel(QStringLiteral("Find:"), shpFind);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    lblFind->setFixedWidth(kFindLabelWidth);
    findRow->addWidget(lblFind);
    shpFind->hide();
    bottom->addWidget(shpFind);
    bottom->addStretch(0);

    lblF10 = KeyLabel(QStringLiteral("F10:"), pnlBottom);
    bottom->addWidget(lblF10);
    btnClose = new QPushButton(QStringLiteral("&Close"), pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // With Tab focus only, a mouse click on the button leaves the focus in the list, and typing
    // goes on feeding the search. The Help button is set up the same way.
    btnClose->setFocusPolicy(Qt::TabFocus);
    bottom->addWidget(btnClose);
    btnHelp = new QPushButton(QStringLiteral("&Help"), pnlBottom);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setFocusPolicy(Qt::TabFocus);
    bottom->addWidget(btnHelp);
    column->addWidget(pnlBottom);

    pnlBottomBanner = new TDrawPanel(this);
    pnlBottomBanner->setObjectName(QStringLiteral("pnlBottomBanner"));
    pnlBottomBanner->setFixedHeight(18);
    makeClassificationBanner(*pnlBottomBanner);
    column->addWidget(pnlBottomBanner);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp(kBrowseHelpTopic); });
    installDialogKeys(this, btnClose, btnClose, [] { ShowHelp(kBrowseHelpTopic); });

    LoadElementMarkings(element_, false);
    rebuild();
    selectRow(list_.count() > 0 ? 0 : -1);

    // The earlier hook is kept for two uses: updateBrowseIndex passes each call on to it, and the
    // destructor puts it back.
    previousHook_ = UpdateIndexHook;
    UpdateIndexHook = [this](int32_t kind, int32_t itemIndex, int32_t questionIndex) {
        updateBrowseIndex(kind, itemIndex, questionIndex);
    };

    resize(640, 520);
    FormSaver = new TFormSaver(this);
    FormSaver->Loaded();
    centreOverMainForm(this);
    lbxQuestions->setFocus();
}

TfrmBrowseQues::~TfrmBrowseQues() {
    // The installed hook captures this window and must not outlive it. Windows that chain
    // themselves in this way have to be destroyed in the reverse order of their creation, or an
    // outdated hook would be put back.
    UpdateIndexHook = previousHook_;
}

// Scans the element again and brings the row count, the three counters and the classification
// banners into line with the result. The selection is left to the caller, since row numbers may
// mean other items afterwards.
void TfrmBrowseQues::rebuild() {
    list_.scan(element_);
    lbxQuestions->SetNumItems(list_.count());
    lblTemplates->setText(platform::fromCp1252(list_.templateCounterText()));
    lblProdRisks->setText(platform::fromCp1252(list_.prodRiskCounterText()));
    lblProblems->setText(platform::fromCp1252(list_.problemCounterText()));
    // A rank below zero or beyond the table yields an empty level name instead of an index outside
    // gClassificationLevels.
    const int32_t rank = list_.highestRank();
    const std::string level = rank >= 0 && static_cast<size_t>(rank) < gClassificationLevels.size()
                                  ? gClassificationLevels[static_cast<size_t>(rank)]
                                  : std::string();
    ShowClassificationBanners(*this, *pnlTopBanner, *pnlBottomBanner, level);
}

int32_t TfrmBrowseQues::selectedRow() const {
    return lbxQuestions->ItemIndex();
}

// Takes any index: one outside the list, such as the -1 of a failed search, clears the selection.
// Otherwise the list is scrolled first so that the row is in view. The repaint is needed because
// drawRow paints the highlight itself, on the old row as well as the new one.
void TfrmBrowseQues::selectRow(int32_t index) {
    if (index < 0 || index >= list_.count()) {
        lbxQuestions->SetItemIndex(-1);
    } else {
        lbxQuestions->SetTopIndex(
            topRowShowing(index, lbxQuestions->TopIndex(), lbxQuestions->visibleRows()));
        lbxQuestions->SetItemIndex(index);
    }
    lbxQuestions->viewport()->update();
}

// Follows an item chosen elsewhere. The earlier hook gets the same three values afterwards,
// whether or not the item is in this list.
void TfrmBrowseQues::updateBrowseIndex(int32_t kind, int32_t itemIndex, int32_t questionIndex) {
    selectRow(list_.find({kind, itemIndex, questionIndex}));
    if (previousHook_) previousHook_(kind, itemIndex, questionIndex);
}

void TfrmBrowseQues::openSelected() {
    // The row is translated into a request that names the editor and its indices. Each opener may
    // be empty, in which case the row does not open; a request of kind None leaves even the
    // repaint out.
    const BrowseOpenRequest request = browseOpenRequestFor(element_, list_.row(selectedRow()));
    switch (request.kind) {
    case BrowseOpenRequest::AnswerQuestion:
        if (openers_.answerQuestions)
            openers_.answerQuestions(element_, request.categoryIndex, request.itemNumber,
                                     request.questionNumber, false);
        break;
    case BrowseOpenRequest::EditTemplate:
        if (openers_.editTemplate)
            openers_.editTemplate(element_, 0, request.categoryIndex, request.itemNumber);
        break;
    case BrowseOpenRequest::EditProdRisk:
        if (openers_.editProdRisk)
            openers_.editProdRisk(element_, request.group, request.categoryIndex,
                                  request.itemNumber);
        break;
    case BrowseOpenRequest::None:
        return;
    }
    // The editors may have changed texts and levels.
    lbxQuestions->viewport()->update();
}

void TfrmBrowseQues::editFilter() {
    const int32_t selected = selectedRow();
    // The row itself is copied, not its number, because the rescan renumbers the rows. If the item
    // moves from row 12 to row 7, find returns 7; if the new filter hides it, the first row is
    // selected, or none when the list is empty. Without a selection, row 0 is the one remembered.
    const BrowseRow remembered = list_.row(selected >= 0 ? selected : 0);
    // A dialog supplied with the openers takes precedence; otherwise the program's own filter
    // dialog edits the primary filter.
    const bool changed = openers_.filterDialog
                             ? openers_.filterDialog()
                             : ShowFilterDialog(openers_.elements, gPrimaryFilter, fmPrimary, -1);
    if (!changed) return;
    if (openers_.filterChanged) openers_.filterChanged();
    rebuild();
    const int32_t again = list_.find(remembered);
    selectRow(again >= 0 ? again : (list_.count() > 0 ? 0 : -1));
}

// Paints one row completely, background first, since the list control leaves the drawing to this
// method. A separator is only a 3-pixel bar, 8 pixels below the top of the row. Items have
// question index 0 and are drawn bold, with their questions indented and in normal weight.
void TfrmBrowseQues::drawRow(QPainter& painter, int32_t index, QRect rect) {
    const BrowseRow row = list_.row(index);
    const bool selected = index == selectedRow();
    const QPalette& colors = lbxQuestions->palette();
    painter.fillRect(rect,
                     selected ? colors.color(QPalette::Highlight) : colors.color(QPalette::Base));
    if (row.kind == kBrowseSeparator) {
        painter.fillRect(QRect(rect.left(), rect.top() + 8, rect.width(), 3),
                         platform::colorFromStored(static_cast<uint32_t>(catColor)));
        return;
    }
    const bool question = row.questionIndex != 0;
    const int iconX = question ? kQuestionIconX : kItemIconX;
    painter.drawImage(rect.left() + iconX, rect.top() + 1,
                      levelIconImage(browseRowIcon(element_, row, selected)));
    QFont font = lbxQuestions->font();
    font.setBold(!question);
    painter.setFont(font);
    // Measured after the weight is set, because bold text is wider. In a 400-pixel row a
    // question's text starts at 44 and is shortened to 353 pixels, 3 less than the 356-pixel
    // rectangle it is drawn in.
    const QFontMetrics metrics(font);
    std::string text = browseRowText(element_, row);
    EllipsizeText(
        [&metrics](std::string_view t) {
            return static_cast<int32_t>(metrics.horizontalAdvance(platform::fromCp1252(t)));
        },
        text, rect.width() - iconX - 27);
    painter.setPen(selected ? colors.color(QPalette::HighlightedText)
                            : colors.color(QPalette::Text));
    painter.drawText(
        QRect(rect.left() + iconX + 24, rect.top() + 1, rect.width() - iconX - 24, kRowHeight - 2),
        Qt::AlignLeft | Qt::AlignVCenter, platform::fromCp1252(text));
}

bool TfrmBrowseQues::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbxQuestions && event->type() == QEvent::KeyPress)
        return handleListKey(static_cast<QKeyEvent*>(event));
    if (watched == pnlBottom && event->type() == QEvent::MouseButtonDblClick) {
        // A double click on the bottom panel shows or hides the key hints.
        lblF10->setVisible(!lblF10->isVisible());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true for a key that is used up here and false for one the list should handle. The order
// matters: the search sees each key first and may end, and only then is the key tried as a
// shortcut or as a character that continues or starts a search.
bool TfrmBrowseQues::handleListKey(QKeyEvent* event) {
    // The mask drops the keypad flag, so Enter on the number pad counts as a key without
    // modifiers.
    const Qt::KeyboardModifiers mods =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (search_.keyDown(searchKeyCode(*event), mods != Qt::NoModifier)) endSearch();

    const int key = event->key();
    if (mods == Qt::ControlModifier && key == Qt::Key_F) {
        editFilter();
        return true;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_F1) {
        keyboardHelp();
        return true;
    }
    if (mods == Qt::NoModifier || mods == Qt::KeypadModifier) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openSelected();
            return true;
        }
        if (key == Qt::Key_Escape) {
            accept();
            return true;
        }
    }
    if (key == Qt::Key_Backspace) {
        typedForSearch(static_cast<char>(kSearchKeyBackspace));
        return true;
    }
    const QString text = event->text();
    // Shift is allowed, as capitals need it, while Ctrl and Alt combinations are left to the list.
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && text.size() == 1 &&
        text.at(0).isPrint()) {
        // A character outside ASCII is no part of any identifier.
        const char16_t c = text.at(0).unicode();
        typedForSearch(c < 0x7F ? static_cast<char>(c) : '\xA4');
        return true;
    }
    return false; // the list moves its selection
}

// Receives the keys that the focused control has not used. Everything but the two shortcuts goes
// to QDialog, which has its own handling of Enter and Escape.
void TfrmBrowseQues::keyPressEvent(QKeyEvent* event) {
    // The window's own keys also work while a button has the focus.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_F) {
        editFilter();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_F1) {
        keyboardHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Moves the selection to the row matching the text typed so far. When nothing matches, the
// selection stays where it was and only the find box changes. An ignored character leaves both
// alone.
void TfrmBrowseQues::typedForSearch(char ch) {
    switch (search_.typed(ch)) {
    case IdentifierSearch::Step::Ignored:
        return;
    case IdentifierSearch::Step::NotFound:
        showSearch(false);
        return;
    case IdentifierSearch::Step::Search:
        break;
    }
    const int32_t found = findRowByIdentifier(element_, list_, search_.text());
    if (found >= 0) selectRow(found);
    showSearch(found >= 0);
}

void TfrmBrowseQues::showSearch(bool found) {
    // The label text is fitted to the label's fixed width, so it is measured in the label's own
    // font.
    const QFontMetrics metrics(lblFind->font());
    lblFind->setText(platform::fromCp1252(searchLabelText(
        found, search_.text(),
        [&metrics](std::string_view t) {
            return static_cast<int32_t>(metrics.horizontalAdvance(platform::fromCp1252(t)));
        },
        lblFind->width())));
    shpFind->setStyleSheet(
        QStringLiteral("QFrame#shpFind { background: %1; border: 1px solid #404040 }")
            .arg(styleColor(found ? kSearchFoundColor : kSearchNotFoundColor)));
    if (!found) QApplication::beep();
    // The hint and the find box take turns in the bottom panel; endSearch swaps them back.
    lblHint->hide();
    shpFind->show();
}

void TfrmBrowseQues::endSearch() {
    search_.end();
    shpFind->hide();
    lblHint->show();
}

void TfrmBrowseQues::keyboardHelp() {
    ShowKeyboardHelp(kBrowseKeyboardHelp, this);
}

void TfrmBrowseQues::done(int result) {
    // Button, Escape and window close all end in done, so the placement is captured here once,
    // before QDialog hides the window.
    if (FormSaver) FormSaver->CapturePlacement();
    QDialog::done(result);
}

void ShowBrowseQuestions(TElement& element, const BrowseOpeners& openers) {
    // The form lives on the stack and exec returns only when it is closed, so the element need
    // only last for this call. The window is registered just for that time and must be
    // unregistered before the form is destroyed.
    TfrmBrowseQues form(element, openers);
    RegisterChildWindow(&form);
    form.exec();
    UnregisterChildWindow(&form);
}

} // namespace korva
