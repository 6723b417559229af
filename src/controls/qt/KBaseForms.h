#pragma once
// Routines the program's windows share: the registry of secondary windows (so that minimising
// the main window minimises them all and restoring brings them back as they were), the dialog
// keys (F1 help, F10 confirm, Escape cancel), the close notes, a painted check box and the
// previous/next navigator of the item editors.
#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace korva {

// ---- Child-window registry ----

inline constexpr int32_t kChildWindowSlots = 20;

// Empties all slots (at start-up).
void ClearChildWindows();
// Puts the window into the first free slot with its current window state. A window already
// registered keeps its slot and has its state taken again. False when all 20 slots are taken:
// the window is then not tracked.
bool RegisterChildWindow(QWidget* form);
// Frees the window's slot; a window that is not registered is ignored. A window that is
// destroyed frees its slot by itself.
void UnregisterChildWindow(QWidget* form);
// Stores every registered window's current state in its slot.
void SaveChildWindowStates();
// Stores `state` as the saved state of a registered window (its handlers call this when the
// user minimises, maximises or restores that one window); others are ignored.
void SetChildWindowState(QWidget* form, Qt::WindowStates state);
// The window in a slot (nullptr when free or out of range) and its saved state.
QWidget* childWindowAt(int32_t slot);
Qt::WindowStates savedChildWindowState(int32_t slot);

// Minimises the highest registered window, hides the others and leaves the window in slot 0
// (the main window) minimised; the saved states keep how they were.
void MinimizeAllWindows();
// Shows every registered window again in its saved state (maximised or normal) and brings the
// last one to the front.
void RestoreAllWindows();

// The window dialogs and message boxes centre over: the window in slot 0, else the active one.
QWidget* MainForm();

// ---- Minimise and restore animation ----

// The desktop decides itself how windows animate; the program keeps the setting as a value of
// its own so that the minimise and restore routines can switch it off and on around their work.
bool IsMinimizeAnimationOn();
void SetMinimizeAnimation(bool on);

enum class TShowCommand { Hide, ShowNormal, ShowMinimized, ShowMaximized, Show };
// Shows, hides, minimises or maximises a window with the animation off for that call.
void ShowWindowNoAnimation(QWidget* window, TShowCommand command);

// ---- Close notes ----

// ConfirmEscapeClose and XButtonNoteText for a button (its caption without the accelerator).
bool ConfirmEscapeClose(const QAbstractButton& button);
std::string XButtonNoteText(const QAbstractButton& button);

// ---- Dialog keys ----

// Previews the keys of one dialog: F1 runs `help` (when given), F10 clicks the confirm button
// while it is enabled, Escape clicks the cancel button while it is enabled, or rejects the
// dialog when it has none. An Escape that closes an open drop-down list or another popup is
// left to the popup and does not cancel. Owned by the dialog.
class TDialogKeys : public QObject {
    Q_OBJECT
public:
    TDialogKeys(QDialog* dialog, QAbstractButton* confirmButton, QAbstractButton* cancelButton,
                std::function<void()> help);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* dialog_;
    QPointer<QAbstractButton> confirm_;
    QPointer<QAbstractButton> cancel_;
    std::function<void()> help_;
};

TDialogKeys* installDialogKeys(QDialog* dialog, QAbstractButton* confirmButton,
                               QAbstractButton* cancelButton, std::function<void()> help = {});

// ---- Painted controls ----

// A 12 x 12 sunken check box at (x, y), ticked with three black strokes when `checked`.
void DrawCheckBox(QPainter& painter, int x, int y, bool checked);

// Enables the previous and next buttons and colours their labels (teal enabled, grey not).
// With either enabled the panel shows raised in the button colour; otherwise it takes its
// parent's colour, looks etched and is shown as `visible` says.
void UpdateNavigatorPanel(QFrame& panel, QAbstractButton& previousButton, QLabel& previousLabel,
                          bool visible, bool nextEnabled, QLabel& nextLabel,
                          QAbstractButton& nextButton, bool previousEnabled);

// Resets the registry and the animation value (tests).
void resetChildWindowState();

} // namespace korva
