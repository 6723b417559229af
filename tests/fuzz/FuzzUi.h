#pragma once
// Message boxes answered at once and unseen, so that readers that report what they refuse do
// not slow a fuzz run with output.
#include "platform/UiServices.h"

namespace fuzzing {

class SilentUi final : public platform::UiServices {
public:
    int messageBox(platform::MessageKind, std::string_view, std::string_view,
                   platform::MessageButtons buttons, int defaultButton) override {
        return platform::defaultAnswer(buttons, defaultButton);
    }
    bool passwordBox(std::string_view, std::string_view, std::string&) override { return false; }
};

inline void installSilentUi() {
    static SilentUi ui;
    platform::setUi(&ui);
}

} // namespace fuzzing
