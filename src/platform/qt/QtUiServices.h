#pragma once
// Message boxes and the password box as Qt dialogs, modal over the active window.
#include "platform/UiServices.h"

namespace platform {

class QtUiServices : public UiServices {
public:
    int messageBox(MessageKind kind, std::string_view text, std::string_view caption,
                   MessageButtons buttons, int defaultButton = 0) override;
    bool passwordBox(std::string_view caption, std::string_view prompt,
                     std::string& value) override;
};

} // namespace platform
