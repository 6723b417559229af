/*
 * Builds a modal box around one masked field and hands back the typed text only when the user
 * accepts. The constructor measures the dialog's font, asks computePasswordQueryLayout for the
 * rectangles, creates the widgets at those places and then fixes the window's size. PasswordQuery
 * runs the form and copies the result out, and TPasswordQueryUiServices routes passwordBox calls
 * to it with a stored maximum. Texts cross into Qt and back through the Windows-1252 conversions.
 */
#include "controls/qt/PwdQuery.h"

#include "model/Element.h"
#include "platform/qt/QtText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace korva {

namespace {

// A rectangle height of 0 or less means that the layout leaves the height to the widget, which
// then takes the one its size hint asks for.
void Place(QWidget* widget, const TPasswordQueryRect& rect) {
    const int height = rect.height > 0 ? rect.height : widget->sizeHint().height();
    widget->setGeometry(rect.left, rect.top, rect.width, height);
}

} // namespace

TPasswordQueryForm::TPasswordQueryForm(const std::string& caption, const std::string& prompt,
                                       const std::string& value, int32_t maxLength, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint) {
    setWindowTitle(platform::fromCp1252(caption));

    const QFontMetrics metrics(font());
    const int32_t charWidth =
        AverageCharWidth(metrics.horizontalAdvance(platform::fromCp1252(kDialogUnitSample)));
    const TPasswordQueryLayout layout = computePasswordQueryLayout(charWidth, metrics.height());

    label_ = new QLabel(platform::fromCp1252(prompt), this);
    // The prompt names the element; it must never be read as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->move(layout.label.left, layout.label.top);
    label_->adjustSize();

    edit_ = new QLineEdit(this);
    // A negative maximum counts as 0, a field that takes no text. The limit goes in before
    // setText, which cuts a longer initial value to it.
    edit_->setMaxLength(std::max<int32_t>(0, maxLength));
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                             .arg(static_cast<int>(kPasswordQueryMaskChar)));
    edit_->setText(platform::fromCp1252(value));
    edit_->selectAll();
    Place(edit_, layout.edit);

    okButton_ = new QPushButton(platform::fromCp1252(kPasswordQueryOkText), this);
    okButton_->setDefault(true);
    okButton_->setAutoDefault(true);
    Place(okButton_, layout.okButton);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    cancelButton_ = new QPushButton(platform::fromCp1252(kPasswordQueryCancelText), this);
    cancelButton_->setAutoDefault(false);
    Place(cancelButton_, layout.cancelButton);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    // A prompt wider than the box (a long element name) widens the box instead of being cut.
    const int32_t width = std::max(layout.clientWidth, layout.label.left * 2 + label_->width());
    // With a left margin of 8 and a prompt 300 wide, the box is at least 316 wide, so the prompt
    // keeps the same margin on both sides.
    setFixedSize(width, layout.clientHeight);

    // Centred in the area left free by task bars and docks; with no screen the position stays Qt's
    // choice.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    edit_->setFocus();
}

std::string TPasswordQueryForm::Value() const {
    return platform::toCp1252(edit_->text());
}

bool PasswordQuery(const std::string& caption, const std::string& prompt, std::string& value,
                   int32_t maxLength) {
    TPasswordQueryForm form(caption, prompt, value, maxLength);
    if (form.exec() != QDialog::Accepted) return false;
    value = form.Value();
    return true;
}

TPasswordQueryUiServices::TPasswordQueryUiServices(int32_t maxLength) : maxLength_(maxLength) {}

TPasswordQueryUiServices::TPasswordQueryUiServices()
    : TPasswordQueryUiServices(static_cast<int32_t>(kSecurityKeyCapacity)) {}

bool TPasswordQueryUiServices::passwordBox(std::string_view caption, std::string_view prompt,
                                           std::string& value) {
    // PasswordQuery takes std::string, so the views are copied before the box opens.
    return PasswordQuery(std::string(caption), std::string(prompt), value, maxLength_);
}

} // namespace korva
