#pragma once
// Message boxes and the password box as Qt dialogs, modal over the active window.
#include "platform/UiServices.h"

class QDialog;

namespace platform {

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
