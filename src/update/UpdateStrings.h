#pragma once
// Small text helpers the update files share (ASCII case, trimming, extensions).
#include <cctype>
#include <string>
#include <string_view>

namespace korva::updatetext {

inline std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

inline std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Without blanks and control characters at either end.
inline std::string_view trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// The extension of the path's file name with its dot, upper-cased; empty when it has none.
inline std::string upperExtension(std::string_view path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return upper(path.substr(dot));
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
