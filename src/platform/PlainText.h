#pragma once
// The small text routines every layer needs: trimming, ASCII case, cutting a text into lines,
// and the entities of the characters markup (XML, HTML) treats specially. Texts are byte
// strings. (The code page's own case mapping, accented letters included, is in
// platform/CodePage.h; starts and ends of texts are std::string_view::starts_with/ends_with.)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The text without the blanks and control characters (bytes up to 32) at both ends.
std::string_view trimmedView(std::string_view text);
// The text without the characters of `set` at both ends (" " blanks only, " \t" blanks and
// tabs, and so on).
std::string_view trimmedView(std::string_view text, std::string_view set);
std::string trimmed(std::string_view text);
std::string trimmed(std::string_view text, std::string_view set);

// Sets for the trims above.
inline constexpr std::string_view kBlanks = " ";
inline constexpr std::string_view kBlanksAndTabs = " \t";
inline constexpr std::string_view kBlanksTabsAndLineEnds = " \t\r\n";

// ASCII case: only 'a'..'z' and 'A'..'Z' change, every other byte stays as it is, whatever the
// locale. For names, keys, file extensions and protocol words.
constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string toAsciiUpper(std::string_view text);
std::string toAsciiLower(std::string_view text);
// The two texts are equal but for ASCII case.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
// Where `what` first stands in `text` at or after `from` but for ASCII case (npos when nowhere);
// no copy of either is made.
size_t findIgnoringAsciiCase(std::string_view text, std::string_view what, size_t from = 0);
// `text` starts (ends) with `prefix` (`suffix`) but for ASCII case.
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
// `text` holds `prefix` at `at` but for ASCII case (false when `at` is past its end).
bool startsWithIgnoringAsciiCase(std::string_view text, size_t at, std::string_view prefix);
bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);
// The extension of the file name a path ends in (from the last "." after the last "/"), with
// its dot, in ASCII upper case; empty when it has none. Names on disk are the system's bytes:
// only ASCII letters change, so a name's other bytes never turn into a letter they are not.
std::string upperExtension(std::string_view path);
// a sorts before b but for ASCII case, byte by byte as unsigned values.
bool lessIgnoringAsciiCase(std::string_view a, std::string_view b);

// Hexadecimal digits. The value of one digit ('0'..'9', 'a'..'f', 'A'..'F'), -1 for any other
// byte.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
enum class HexLetters { upper, lower };
// The lowest `digits` hex digits of `value`, most significant first, appended to `out`.
void appendHex(std::string& out, uint64_t value, int digits,
               HexLetters letters = HexLetters::upper);
std::string hexText(uint64_t value, int digits, HexLetters letters = HexLetters::upper);
// Each byte as two hex digits, in order, appended to `out`.
void appendHexBytes(std::string& out, const uint8_t* bytes, size_t count,
                    HexLetters letters = HexLetters::upper);

// How a text is cut into lines.
struct LineSplit {
    // Only LF ends a line (a CR at the end of a line is dropped, any other CR stays in it);
    // otherwise CR LF, CR and LF each end one.
    bool lfOnly = false;
    // Every line end starts a further line, so that a text ending in one, and an empty text,
    // give an empty last line; otherwise a line end at the very end starts none and an empty
    // text has no lines.
    bool endStartsLine = false;
    // Empty lines are left out.
    bool skipEmpty = false;
};
std::vector<std::string> splitLines(std::string_view text, LineSplit how = {});

// The entity of "&", "<", ">" and the double quote; empty for any other character.
std::string_view markupEntity(char c);
// The text with those four characters written as their entities.
std::string escapeMarkup(std::string_view text);

} // namespace platform
