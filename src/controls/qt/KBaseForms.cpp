/*
 * Keeps a fixed table of the program's windows and offers the dialog helpers around it. The table
 * index carries meaning: slot 0 stands for the main window, and the highest occupied slot is the
 * one minimised first and raised last. MinimizeAllWindows saves the states that RestoreAllWindows
 * later reads, so the two work as a pair. The other routines filter dialog keys, paint a check box
 * and style the navigator panel, and they do not touch the table.
 */
#include "controls/qt/KBaseForms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>

#include <array>

#include "controls/OptWarning.h"
#include "platform/LayerReset.h"
#include "platform/qt/QtText.h"

namespace korva {

namespace {

struct ChildWindowSlot {
    QPointer<QWidget> form; // a destroyed window leaves the slot free
    Qt::WindowStates state = Qt::WindowNoState;
};

// New windows take the lowest free slot, so the main window has to be registered first to land in
// slot 0.
std::array<ChildWindowSlot, kChildWindowSlots> gChildWindows;
bool gMinimizeAnimation = true;

int32_t slotOf(const QWidget* form) {
    // A free slot holds a null pointer, so without this test a null form would match the first
    // free slot.
    if (!form) return -1;
    for (int32_t i = 0; i < kChildWindowSlots; ++i)
        if (gChildWindows[static_cast<size_t>(i)].form == form) return i;
    return -1;
}

std::string captionOf(const QAbstractButton& button) {
    return platform::toCp1252(button.text());
}

void SetTextColor(QLabel& label, const QColor& color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

} // namespace

void ClearChildWindows() {
    for (ChildWindowSlot& slot : gChildWindows) slot = ChildWindowSlot{};
}

// The existing slot is looked up first, so a window never occupies two. With slots 0 and 2 taken
// and slot 1 freed by a destroyed window, a new window goes into slot 1.
bool RegisterChildWindow(QWidget* form) {
    if (!form) return false;
    int32_t slot = slotOf(form);
    if (slot < 0) {
        for (int32_t i = 0; i < kChildWindowSlots && slot < 0; ++i)
            if (!gChildWindows[static_cast<size_t>(i)].form) slot = i;
    }
    if (slot < 0) return false;
    gChildWindows[static_cast<size_t>(slot)] = {form, form->windowState()};
    return true;
}

void UnregisterChildWindow(QWidget* form) {
    const int32_t slot = slotOf(form);
    if (slot >= 0) gChildWindows[static_cast<size_t>(slot)] = ChildWindowSlot{};
}

void SaveChildWindowStates() {
    for (ChildWindowSlot& slot : gChildWindows)
        if (slot.form) slot.state = slot.form->windowState();
}

void SetChildWindowState(QWidget* form, Qt::WindowStates state) {
    const int32_t slot = slotOf(form);
    if (slot >= 0) gChildWindows[static_cast<size_t>(slot)].state = state;
}

QWidget* childWindowAt(int32_t slot) {
    if (slot < 0 || slot >= kChildWindowSlots) return nullptr;
    return gChildWindows[static_cast<size_t>(slot)].form;
}

Qt::WindowStates savedChildWindowState(int32_t slot) {
    if (slot < 0 || slot >= kChildWindowSlots) return Qt::WindowNoState;
    return gChildWindows[static_cast<size_t>(slot)].state;
}

// The states are saved before any window is touched, otherwise the minimised state would be stored
// as the one to restore. With slots 0, 3 and 7 occupied, 7 is activated and minimised, 3 is hidden
// and 0 is minimised. If slot 0 is the only one occupied, it takes the first branch.
void MinimizeAllWindows() {
    SaveChildWindowStates();
    bool first = true;
    for (int32_t i = kChildWindowSlots - 1; i >= 0; --i) {
        QWidget* form = gChildWindows[static_cast<size_t>(i)].form;
        if (!form) continue;
        if (first) {
            first = false;
            form->activateWindow();
            ShowWindowNoAnimation(form, TShowCommand::ShowMinimized);
        } else if (i == 0) {
            // Adding the flag to the current state keeps a maximised window marked as maximised
            // beneath the minimised one.
            form->setWindowState(form->windowState() | Qt::WindowMinimized);
        } else {
            form->hide();
        }
    }
}

// Walks the slots upwards, so `last` ends as the highest occupied one. The minimised flag is
// stripped from the saved state: a window saved as maximised and minimised comes back maximised.
// The animation value is switched off once slot 0 has been handled, and is set again at the end
// only if it was on at the start.
void RestoreAllWindows() {
    const bool animation = IsMinimizeAnimationOn();
    QWidget* last = nullptr;
    for (int32_t i = 0; i < kChildWindowSlots; ++i) {
        const ChildWindowSlot& slot = gChildWindows[static_cast<size_t>(i)];
        if (slot.form) {
            last = slot.form;
            slot.form->setWindowState(slot.state & ~Qt::WindowMinimized);
            if (slot.state & Qt::WindowMaximized)
                slot.form->showMaximized();
            else
                slot.form->showNormal();
        }
        if (i == 0) SetMinimizeAnimation(false);
    }
    if (last) {
        last->raise();
        last->activateWindow();
    }
    if (animation) SetMinimizeAnimation(true);
}

// The result can be null, when slot 0 is free and no window of the program is active.
QWidget* MainForm() {
    if (QWidget* main = childWindowAt(0)) return main;
    return QApplication::activeWindow();
}

bool IsMinimizeAnimationOn() {
    return gMinimizeAnimation;
}

void SetMinimizeAnimation(bool on) {
    gMinimizeAnimation = on;
}

// The animation value is set back only if it was on at entry, so a caller that has already
// switched it off finds it still off afterwards.
void ShowWindowNoAnimation(QWidget* window, TShowCommand command) {
    if (!window) return;
    const bool animation = IsMinimizeAnimationOn();
    if (animation) SetMinimizeAnimation(false);
    switch (command) {
    case TShowCommand::Hide:
        window->hide();
        break;
    case TShowCommand::ShowNormal:
        window->showNormal();
        break;
    case TShowCommand::ShowMinimized:
        window->showMinimized();
        break;
    case TShowCommand::ShowMaximized:
        window->showMaximized();
        break;
    case TShowCommand::Show:
        window->show();
        break;
    }
    if (animation) SetMinimizeAnimation(true);
}

bool ConfirmEscapeClose(const QAbstractButton& button) {
    return ConfirmEscapeClose(captionOf(button));
}

std::string XButtonNoteText(const QAbstractButton& button) {
    // The explicit view selects the text overload; the temporary string behind it lives until the
    // end of this full expression.
    return XButtonNoteText(std::string_view(captionOf(button)));
}

TDialogKeys::TDialogKeys(QDialog* dialog, QAbstractButton* confirmButton,
                         QAbstractButton* cancelButton, std::function<void()> help)
    : QObject(dialog), dialog_(dialog), confirm_(confirmButton), cancel_(cancelButton),
      help_(std::move(help)) {
    // Like a key preview: the dialog sees its keys before the control that has the focus.
    qApp->installEventFilter(this);
}

// The filter sits on the application and sees the events of every object, so the cheap type test
// comes first. Objects that are not widgets, and widgets of another window such as a message box
// opened over the dialog, are passed on. Returning true swallows the key, returning false lets it
// travel on.
bool TDialogKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != dialog_ || !dialog_->isVisible()) return false;
    // A drop-down list or another popup that is open takes its own keys; Escape closes it.
    if (QApplication::activePopupWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // With Ctrl, Alt or Shift held the key is not taken, so Ctrl+F1 or Shift+F10 still reaches the
    // focused control.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    const int code = key->key();
    if (code != Qt::Key_F1 && code != Qt::Key_F10 && code != Qt::Key_Escape) return false;
    switch (code) {
    case Qt::Key_F1:
        if (help_) help_();
        return true;
    case Qt::Key_F10:
        // The pointer turns null when the button is destroyed. F10 is swallowed even if the button
        // cannot be clicked.
        if (confirm_ && confirm_->isEnabled() && confirm_->isVisible()) confirm_->click();
        return true;
    // A disabled or hidden cancel button still swallows Escape, so the dialog stays open. Without
    // a cancel button, or once it has been destroyed, the dialog is rejected.
    default: // Escape
        if (!cancel_)
            dialog_->reject();
        else if (cancel_->isEnabled() && cancel_->isVisible())
            cancel_->click();
        return true;
    }
}

TDialogKeys* installDialogKeys(QDialog* dialog, QAbstractButton* confirmButton,
                               QAbstractButton* cancelButton, std::function<void()> help) {
    if (!dialog) return nullptr;
    return new TDialogKeys(dialog, confirmButton, cancelButton, std::move(help));
}

void DrawCheckBox(QPainter& painter, int x, int y, bool checked) {
    const QPalette palette = QApplication::palette();
    painter.save();
    painter.fillRect(x, y, 12, 12, palette.color(QPalette::Base));
    // Draws two sides of a square, `inset` pixels inside the box. For x = 10 the outer square runs
    // from 10 to 21 and the inner one from 11 to 20. Both halves cover the lower left and upper
    // right corner pixels, so the colour drawn later wins there.
    const auto corner = [&](const QColor& color, int inset, bool topLeft) {
        painter.setPen(color);
        const int l = x + inset, t = y + inset, r = x + 11 - inset, b = y + 11 - inset;
        if (topLeft) {
            painter.drawLine(l, b, l, t);
            painter.drawLine(l, t, r, t);
        } else {
            painter.drawLine(l, b, r, b);
            painter.drawLine(r, b, r, t);
        }
    };
    corner(palette.color(QPalette::Mid), 0, true);       // shadow
    corner(palette.color(QPalette::Light), 0, false);    // highlight
    corner(palette.color(QPalette::Shadow), 1, true);    // dark shadow
    corner(palette.color(QPalette::Midlight), 1, false); // light
    if (checked) {
        painter.setPen(Qt::black);
        // Three copies of the tick, each a pixel lower, make it thick: at (0, 0) the first runs
        // from (3, 5) through (5, 7) to (10, 2).
        for (int i = 0; i < 3; ++i) {
            painter.drawLine(x + 3, y + 5 + i, x + 5, y + 7 + i);
            painter.drawLine(x + 5, y + 7 + i, x + 10, y + 2 + i);
        }
    }
    painter.restore();
}

// Take care with the argument order: `nextEnabled` comes before `previousEnabled`. `visible`
// counts only when both are false, as the panel is shown whenever either button is enabled.
void UpdateNavigatorPanel(QFrame& panel, QAbstractButton& previousButton, QLabel& previousLabel,
                          bool visible, bool nextEnabled, QLabel& nextLabel,
                          QAbstractButton& nextButton, bool previousEnabled) {
    const QColor teal(0, 128, 128);
    const QColor grey(128, 128, 128);
    previousButton.setEnabled(previousEnabled);
    SetTextColor(previousLabel, previousEnabled ? teal : grey);
    nextButton.setEnabled(nextEnabled);
    SetTextColor(nextLabel, nextEnabled ? teal : grey);

    QPalette palette = panel.palette();
    // A child widget does not paint its own background by default, so the Window colour set below
    // would not show without this.
    panel.setAutoFillBackground(true);
    if (previousEnabled || nextEnabled) {
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        panel.setPalette(palette);
        panel.setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel.show();
    } else {
        if (const QWidget* parent = panel.parentWidget())
            palette.setColor(QPalette::Window, parent->palette().color(QPalette::Window));
        panel.setPalette(palette);
        panel.setFrameStyle(QFrame::Box | QFrame::Sunken);
        panel.setVisible(visible);
    }
}

// Returns all the state this file keeps to its start-up values; state added at file level belongs
// here too.
void resetChildWindowState() {
    ClearChildWindows();
    gMinimizeAnimation = true;
}

} // namespace korva

KORVA_REGISTER_LAYER_RESET(controls, platform::Layer::Controls, platform::LayerPart::Qt,
                           korva::resetChildWindowState);
