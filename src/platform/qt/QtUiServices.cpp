#include "platform/qt/QtUiServices.h"

#include "platform/qt/QtText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

struct QtButton {
    MessageButtons button;
    QMessageBox::StandardButton standard;
};

constexpr QtButton kQtButtons[] = {
    {buttons::OK, QMessageBox::Ok},           {buttons::Cancel, QMessageBox::Cancel},
    {buttons::Abort, QMessageBox::Abort},     {buttons::Retry, QMessageBox::Retry},
    {buttons::Ignore, QMessageBox::Ignore},   {buttons::Yes, QMessageBox::Yes},
    {buttons::No, QMessageBox::No},           {buttons::YesToAll, QMessageBox::YesToAll},
    {buttons::NoToAll, QMessageBox::NoToAll},
};

QMessageBox::StandardButton standardOf(MessageButtons button) {
    for (const QtButton& b : kQtButtons)
        if (b.button == button) return b.standard;
    return QMessageBox::NoButton;
}

MessageButtons buttonOf(QMessageBox::StandardButton standard) {
    for (const QtButton& b : kQtButtons)
        if (b.standard == standard) return b.button;
    return 0;
}

// The order in which a box shows its buttons, whatever the desktop's own grouping of them:
// the program's messages name their buttons in this order ("Yes, No, No to All, Yes to All").
constexpr MessageButtons kShownOrder[] = {buttons::Yes,    buttons::No,      buttons::OK,
                                          buttons::Cancel, buttons::Abort,   buttons::Retry,
                                          buttons::Ignore, buttons::NoToAll, buttons::YesToAll};

void showButtonsInOrder(QMessageBox& box, MessageButtons set) {
    auto* row = box.findChild<QDialogButtonBox*>();
    auto* layout = row != nullptr ? qobject_cast<QBoxLayout*>(row->layout()) : nullptr;
    if (layout == nullptr) return;
    std::vector<QAbstractButton*> shown;
    for (const MessageButtons button : kShownOrder)
        if (set & button)
            if (QAbstractButton* widget = box.button(standardOf(button))) shown.push_back(widget);
    int first = layout->count();
    for (QAbstractButton* widget : shown) {
        const int at = layout->indexOf(widget);
        if (at >= 0) first = std::min(first, at);
    }
    for (QAbstractButton* widget : shown) layout->removeWidget(widget);
    for (size_t i = 0; i < shown.size(); ++i)
        layout->insertWidget(first + static_cast<int>(i), shown[i]);
}

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The box wraps a text wider than half the screen at that width, which breaks a message whose
// lines were laid out by hand into long lines and stray short ones. A label as wide as the
// widest of the lines keeps each line whole, as long as that fits the screen; wider texts are
// still wrapped.
void keepLinesWhole(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) return;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The box grows no wider than its own limit (the screen on a small one, else the screen
    // less 480 pixels, at most 1000), and leaves room there for its symbol and margins.
    const QScreen* screen = box.screen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int limit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    constexpr int kBeside = 160;
    if (widest + kBeside <= limit) label->setMinimumWidth(widest + 2);
}

std::vector<QPointer<QWidget>>& progressWindows() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

int gOpenBoxes = 0;

// Counts the box open for its lifetime.
struct OpenBox {
    OpenBox() { ++gOpenBoxes; }
    ~OpenBox() { --gOpenBoxes; }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

class ButtonLetters : public QObject {
public:
    explicit ButtonLetters(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {
        dialog.installEventFilter(this);
    }

protected:
    // Sees the keys the focused control leaves to the box, as well as the box's own.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &dialog_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        for (QPushButton* button : dialog_.findChildren<QPushButton*>()) {
            if (!button->isVisible() || !button->isEnabled()) continue;
            const QKeySequence accelerator = button->shortcut();
            if (accelerator.isEmpty() || accelerator[0].key() != key->key()) continue;
            button->animateClick();
            return true;
        }
        return false;
    }

private:
    QDialog& dialog_;
};

} // namespace

void addProgressWindow(QWidget* window) {
    if (window == nullptr) return;
    removeProgressWindow(window);
    progressWindows().emplace_back(window);
}

void removeProgressWindow(QWidget* window) {
    auto& windows = progressWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [window](const QPointer<QWidget>& w) {
                                     return w.isNull() || w.data() == window;
                                 }),
                  windows.end());
}

bool boxIsOpen() {
    return gOpenBoxes > 0;
}

QWidget* boxOwner() {
    const auto& windows = progressWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!it->isNull() && (*it)->isVisible()) return it->data();
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    return QApplication::activeWindow();
}

void pressButtonsByTheirLetters(QDialog& dialog) {
    new ButtonLetters(dialog);
}

int QtUiServices::messageBox(MessageKind kind, std::string_view text, std::string_view caption,
                             MessageButtons set, int defaultButton) {
    if (set == 0) set = buttons::OK;
    const std::string title = caption.empty() ? defaultCaption(kind) : std::string(caption);

    const OpenBox open;
    QMessageBox box(boxOwner());
    box.setIcon(iconOf(kind));
    box.setWindowTitle(messageFromCp1252(title));
    // Plain text: element names and file names must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(messageFromCp1252(text));
    keepLinesWhole(box);
    QMessageBox::StandardButtons standards;
    for (const QtButton& b : kQtButtons)
        if (set & b.button) standards |= b.standard;
    box.setStandardButtons(standards);
    showButtonsInOrder(box, set);
    box.setDefaultButton(standardOf(buttonOfAnswer(defaultAnswer(set, defaultButton))));
    // Escape and the close button give what a closed box answers.
    if (QAbstractButton* escape =
            box.button(standardOf(buttonOfAnswer(closeAnswer(set, defaultButton)))))
        box.setEscapeButton(escape);
    pressButtonsByTheirLetters(box);

    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    const int answer = answerOfButton(buttonOf(clicked));
    return answer ? answer : closeAnswer(set, defaultButton);
}

bool QtUiServices::passwordBox(std::string_view caption, std::string_view prompt,
                               std::string& value) {
    const OpenBox open;
    QInputDialog dialog(boxOwner());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(messageFromCp1252(caption));
    dialog.setLabelText(messageFromCp1252(prompt));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setTextValue(fromCp1252(value));
    dialog.setOkButtonText(QStringLiteral("&Ok"));
    dialog.setCancelButtonText(QStringLiteral("&Cancel"));
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMaxLength(255);
        edit->selectAll();
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    value = toCp1252(dialog.textValue());
    return true;
}

} // namespace platform
