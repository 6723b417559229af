#pragma once
// Small text helpers the update files share (extensions, escaped blanks); case and trimming
// are platform/PlainText.h.
#include <string>
#include <string_view>

#include "platform/PlainText.h"

namespace korva::updatetext {

// Blanks as "%20".
inline std::string blanksEscaped(std::string_view address) {
    std::string out;
    for (char c : address) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

} // namespace korva::updatetext
