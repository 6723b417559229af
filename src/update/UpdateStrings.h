#pragma once
// Small text helpers the update files share (extensions, escaped blanks); case and trimming
// are platform/PlainText.h.
#include <string>
#include <string_view>

#include "platform/PlainText.h"

namespace korva::updatetext {

// The extension of the path's file name with its dot, upper-cased; empty when it has none.
inline std::string upperExtension(std::string_view path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return platform::toAsciiUpper(path.substr(dot));
}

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
