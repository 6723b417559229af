/*
 * Shows a message box with a check box and hands back the result code and the tick.
 * showOptionalMessageBox builds a dialog for each call, Prepare fills it and lays it out by
 * layoutOptionalWarning, and exec runs it until a button, Escape or the close button ends it
 * through done(). The constructor creates the icons and buttons; Prepare picks which of them show.
 * A tick goes through state_, which decides whether No and Cancel stay enabled, and Escape follows
 * Cancel's enabled state.
 */
#include "controls/qt/OptWarningForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

#include "controls/qt/KBaseForms.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kLabelLeft = kMargin + kIconSize + kMargin;
constexpr int kCheckBoxHeight = 20;
// Distances of the check box and the button row from the bottom edge.
constexpr int kButtonBottomGap = 16;
// From the bottom edge up to the top of a check box of normal height: 16 below the buttons, the
// button height, 12 between and 20 for the box, so 48 plus the button height.
constexpr int kCheckBoxBottomGap =
    kButtonBottomGap + kOptionalWarningButtonHeight + 12 + kCheckBoxHeight;

// The icons share one spot at the top left, so no more than one may be visible; Prepare sees to
// that.
QLabel* makeIcon(QWidget* parent, QStyle::StandardPixmap which, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(parent->style()->standardIcon(which).pixmap(kIconSize, kIconSize));
    label->setGeometry(kMargin, kMargin, kIconSize, kIconSize);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* caption, const char* name) {
    auto* button = new QPushButton(platform::fromCp1252(caption), parent);
    button->setObjectName(name);
    button->resize(kOptionalWarningButtonWidth, kOptionalWarningButtonHeight);
    button->hide();
    return button;
}

} // namespace

TfrmOptionalWarning::TfrmOptionalWarning(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("frmOptionalWarning");
    setWindowTitle("Warning");
    QFont font("Segoe UI");
    font.setPixelSize(13);
    setFont(font);

    imgWarning = makeIcon(this, QStyle::SP_MessageBoxWarning, "imgWarning");
    imgInformation = makeIcon(this, QStyle::SP_MessageBoxInformation, "imgInformation");
    imgInformation->hide();
    imgConfirmation = makeIcon(this, QStyle::SP_MessageBoxQuestion, "imgConfirmation");
    imgConfirmation->hide();

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    // Element and file names must never be read as markup.
    Label1->setTextFormat(Qt::PlainText);
    Label1->move(kLabelLeft, kMargin);

    btnOk = makeButton(this, "OK", "btnOk");
    btnNo = makeButton(this, "No", "btnNo");
    btnCancel = makeButton(this, "Cancel", "btnCancel");
    chkDontShow = new QCheckBox(platform::fromCp1252(kDontShowAgainText), this);
    chkDontShow->setObjectName("chkDontShow");

    connect(btnNo, &QPushButton::clicked, this, [this] { done(platform::idNo); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(platform::idCancel); });
    connect(chkDontShow, &QCheckBox::toggled, this, &TfrmOptionalWarning::chkDontShowClick);
    // The result is read at the click, because Prepare stores a new one in the property for each
    // message.
    connect(btnOk, &QPushButton::clicked, this,
            [this] { done(btnOk->property("modalResult").toInt()); });
    btnOk->setProperty("modalResult", platform::idOk);
}

// The order matters: the label is sized first because the layout works from its width and height,
// and the window gets its size before placeBottomControls, which measures from height().
void TfrmOptionalWarning::Prepare(std::string_view text, std::string_view checkBoxText,
                                  MessageKind kind, MessageButtons buttons) {
    Label1->setText(platform::messageFromCp1252(text));
    Label1->adjustSize();
    chkDontShow->setText(platform::messageFromCp1252(checkBoxText));
    chkDontShow->adjustSize();

    // The widths the label gives were drawn for a narrower font than many desktops use: the
    // check box's whole text, in the font in use, sets the least width.
    const int checkBoxWidth = kLabelLeft + chkDontShow->sizeHint().width() + kMargin;
    const OptionalWarningLayout layout =
        layoutOptionalWarning(kind, buttons, Label1->width(), Label1->height(), checkBoxWidth);
    // A check box taller than the room left for it pushes the bottom edge down.
    const int checkBoxGrowth = std::max(0, chkDontShow->sizeHint().height() - kCheckBoxHeight);
    setFixedSize(layout.clientWidth, layout.clientHeight + checkBoxGrowth);
    setWindowTitle(platform::fromCp1252(layout.caption));
    imgWarning->setVisible(layout.icon == OptionalWarningIcon::Warning);
    imgInformation->setVisible(layout.icon == OptionalWarningIcon::Information);
    imgConfirmation->setVisible(layout.icon == OptionalWarningIcon::Confirmation);

    const std::pair<QPushButton*, const OptionalWarningButton*> row[] = {
        {btnOk, &layout.ok}, {btnNo, &layout.no}, {btnCancel, &layout.cancel}};
    for (const auto& [button, rule] : row) {
        button->setText(platform::fromCp1252(rule->caption));
        button->setProperty("modalResult", rule->result);
        button->setVisible(rule->visible);
        // Sets the column and keeps the row; placeBottomControls then puts the buttons at their
        // distance from the bottom edge.
        button->move(rule->left, button->y());
    }
    placeBottomControls();
    if (btnOk->isVisible()) btnOk->setFocus();
}

void TfrmOptionalWarning::placeBottomControls() {
    const int buttonTop = height() - kButtonBottomGap - kOptionalWarningButtonHeight;
    for (QPushButton* button : {btnOk, btnNo, btnCancel}) button->move(button->x(), buttonTop);
    const QSize wanted = chkDontShow->sizeHint();
    const int checkBoxHeight = std::max(wanted.height(), kCheckBoxHeight);
    // Prepare made the window taller by the same extra height, so the top of the check box stays
    // put: with a hint of 24 the window grows by 4, the box starts 4 further from the bottom edge,
    // and the buttons move down by 4.
    chkDontShow->setGeometry(
        kLabelLeft, height() - kCheckBoxBottomGap - (checkBoxHeight - kCheckBoxHeight),
        std::max(wanted.width(), width() - kLabelLeft - kMargin), checkBoxHeight);
}

void TfrmOptionalWarning::chkDontShowClick(bool checked) {
    state_.setChecked(checked);
    btnNo->setEnabled(state_.noEnabled());
    btnCancel->setEnabled(state_.cancelEnabled());
}

// QDialog's own reject would end with 0 (Rejected); closing the window has to give a result code
// of the message box instead.
void TfrmOptionalWarning::reject() {
    done(OptionalWarningBoxState::closeResult());
}

void TfrmOptionalWarning::keyPressEvent(QKeyEvent* event) {
    // Caught before QDialog, which would turn Escape into reject() and so close the box without
    // asking whether Cancel is enabled.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Cancel counts even when it is not shown; a ticked box ignores Escape.
        if (btnCancel->isEnabled()) done(platform::idCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

int32_t QtOptionalWarningUi::showOptionalMessageBox(std::string_view text,
                                                    std::string_view checkBoxText, MessageKind kind,
                                                    MessageButtons buttons, bool& checked) {
    // Let pending repaints and closes finish before the box appears.
    QCoreApplication::processEvents();
    TfrmOptionalWarning form(MainForm());
    form.Prepare(text, checkBoxText, kind, buttons);
    const int32_t result = form.exec();
    // The dialog lives on the stack, so its check box can still be read after exec has hidden it.
    // The tick is handed back whichever way the box was closed.
    checked = form.chkDontShow->isChecked();
    return result;
}

} // namespace korva
