#pragma once
// The application's main form, as the shared controls see it: the form-placement savers of
// other forms take its saver's key, and dialogs centre themselves over it. The start-up sets
// it once the main window exists; until then there is no main form. Dialogs are parented by
// the window that asks for them, not by the main form.
class QWidget;

namespace korva {

void setApplicationMainForm(QWidget* form);
// Nothing before SetApplicationMainForm, or after the main form was destroyed.
QWidget* applicationMainForm();

// Moves a top-level `window` so that its centre lies over the centre of the main form (of the
// active window when there is no main form; left where it is when there is neither).
void centreOverMainForm(QWidget* window);

// Moves a top-level `window` so that its centre lies over the centre of its owner (the window of
// its parent widget); without an owner, as centreOverMainForm does.
void centreOverOwner(QWidget* window);

// Moves a top-level `window` to the centre of the work area of the screen its owner is on (the
// primary screen when it has no owner); one larger than the work area keeps its top left corner
// on it.
void centreOnScreen(QWidget* window);

// The window a dialog opened now belongs to: the window that asks for it, which is the one the
// user is working in (the active modal dialog, else the active window); nullptr when none is.
QWidget* askingWindow();

} // namespace korva
