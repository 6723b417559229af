#pragma once
// Message boxes and the password box as Qt dialogs, modal over the active window.
#include "platform/UiServices.h"

class QDialog;
class QWidget;

namespace platform {

// Long work shows a modal progress window and may raise a box from inside the work. A box that
// stood under its progress window could not be answered, and the work would wait for it for
// ever. So the progress windows of running work are registered here: every box of the program's
// questions stands over the newest shown one (it is the box's owner and the box takes the
// keyboard), and a progress window shows itself only while no box is open.
void addProgressWindow(QWidget* window);
void removeProgressWindow(QWidget* window);
// True while a box of QtUiServices is open.
bool boxIsOpen();
// The window a box is owned by: the newest shown progress window, else the active modal window,
// else the active window.
QWidget* boxOwner();

// The letter of a button's accelerator presses that button without Alt: a key without Ctrl,
// Alt or Meta that is the accelerator of a shown, enabled push button of `dialog` clicks it
// ("&Yes": Y, "&No": N). The message boxes take their keys so, and so does every other box of
// Yes and No that should answer as they do.
void pressButtonsByTheirLetters(QDialog& dialog);

class QtUiServices : public UiServices {
public:
    int messageBox(MessageKind kind, std::string_view text, std::string_view caption,
                   MessageButtons buttons, int defaultButton = 0) override;
    bool passwordBox(std::string_view caption, std::string_view prompt,
                     std::string& value) override;
};

} // namespace platform
