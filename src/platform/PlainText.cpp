/*
 * Works on single bytes, whatever the locale. The trims return views into the caller's text, which
 * must outlive them, while the string forms copy that result. Comparison, prefix, suffix and
 * search fold both sides to lower case byte by byte as they go, so neither text is copied.
 * Splitting, escaping and hex output build new strings or append to the caller's.
 */
#include "platform/PlainText.h"

#include <algorithm>

namespace platform {

std::string_view trimmedView(std::string_view text) {
    // Without the cast, bytes from 128 up would be negative where char is signed and be trimmed as
    // blanks.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trimmedView(std::string_view text, std::string_view set) {
    const size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos) return text.substr(text.size());
    // The second search must succeed, since `first` exists: for "  ab " and blanks, `first` is 2
    // and the last is 3, so two characters remain.
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

std::string trimmed(std::string_view text) {
    return std::string(trimmedView(text));
}

std::string trimmed(std::string_view text, std::string_view set) {
    return std::string(trimmedView(text, set));
}

std::string toAsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiUpper(c);
    return out;
}

std::string toAsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool startsWithIgnoringAsciiCase(std::string_view text, size_t at, std::string_view prefix) {
    // The test on `at` comes first because substr throws for a start past the end; at the end
    // itself only an empty prefix matches.
    return at <= text.size() && startsWithIgnoringAsciiCase(text.substr(at), prefix);
}

bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    // A longer suffix must be ruled out first, or the unsigned subtraction would wrap.
    return text.size() >= suffix.size() &&
           equalsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string upperExtension(std::string_view path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "a.d/readme" has no extension, while
    // "a.d/.ini" gives ".INI".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return toAsciiUpper(path.substr(dot));
}

size_t findIgnoringAsciiCase(std::string_view text, std::string_view what, size_t from) {
    if (what.size() > text.size()) return std::string_view::npos;
    for (size_t i = from; i + what.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < what.size() && asciiLower(text[i + k]) == asciiLower(what[k])) ++k;
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

bool lessIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(asciiLower(x)) <
               static_cast<unsigned char>(asciiLower(y));
    });
}

std::vector<std::string> splitLines(std::string_view text, LineSplit how) {
    std::vector<std::string> lines;
    const auto add = [&](std::string_view line) {
        // Between two LFs, a CR at the end belongs to the line end.
        if (how.lfOnly && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Tested after the CR is dropped, so under lfOnly a line holding just a CR counts as
        // empty.
        if (!how.skipEmpty || !line.empty()) lines.emplace_back(line);
    };
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && !how.lfOnly)) {
            add(text.substr(start, i - start));
            // CR LF counts as one end: in "a\r\nb" `i` moves from 1 to 2 here, and the next line
            // starts at 3.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // After a final line end `start` equals the size, so "a\n" gives one line or, with
    // endStartsLine set and skipEmpty off, two.
    if (start < text.size() || how.endStartsLine) add(text.substr(start));
    return lines;
}

std::string_view markupEntity(char c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    default:
        return {};
    }
}

std::string escapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const std::string_view entity = markupEntity(c);
        if (entity.empty())
            out += c;
        else
            out += entity;
    }
    return out;
}

namespace {
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";
} // namespace

void appendHex(std::string& out, uint64_t value, int digits, HexLetters letters) {
    const char* const set = letters == HexLetters::upper ? kUpperHexDigits : kLowerHexDigits;
    // Starts at the highest digit asked for: 0x1AB with two digits shifts by 4, then by 0, giving
    // "AB". `digits` must not exceed 16, as shifting a 64-bit value by 64 or more is undefined;
    // zero or less appends nothing.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += set[(value >> shift) & 15];
}

std::string hexText(uint64_t value, int digits, HexLetters letters) {
    std::string out;
    out.reserve(static_cast<size_t>(digits > 0 ? digits : 0));
    appendHex(out, value, digits, letters);
    return out;
}

void appendHexBytes(std::string& out, const uint8_t* bytes, size_t count, HexLetters letters) {
    const char* const set = letters == HexLetters::upper ? kUpperHexDigits : kLowerHexDigits;
    out.reserve(out.size() + 2 * count);
    for (size_t i = 0; i < count; ++i) {
        out += set[bytes[i] >> 4];
        out += set[bytes[i] & 15];
    }
}

} // namespace platform
