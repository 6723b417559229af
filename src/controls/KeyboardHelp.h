#pragma once
// The text of the keyboard help window every editing form opens on Ctrl+F1: the keys common to
// all windows, followed by the keys of that form.
#include <string>
#include <string_view>

namespace korva {

// The common keys, then with `extraText` the heading "ADDITIONAL KEY COMMANDS (this window
// only):" and the extra text; every carriage return becomes carriage return and line feed.
std::string KeyboardHelpText(std::string_view extraText);

} // namespace korva
