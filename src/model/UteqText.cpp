/*
 * Cuts, pads, searches and converts texts, and checks or cleans texts that a user may have typed.
 * Positions seen by callers count from 1, with 0 for "not found", and counts outside the text are
 * clamped, not refused. Lengths are in bytes, so a character stored in several bytes counts
 * several times. The functions share no state and need no order of calls. FontToText and
 * TextToFont form a pair, as do the bit texts and BitTextToInt, so a change to one side's format
 * needs the same change on the other.
 */
#include "model/UteqText.h"

#include "platform/CodePage.h"
#include "platform/PlainText.h"

namespace korva {

namespace {

// Limits a signed count to 0 up to `length`. Negative counts are dealt with first, because the
// cast to unsigned would make them huge.
size_t clampedCount(int32_t count, size_t length) {
    if (count <= 0) return 0;
    return static_cast<uint32_t>(count) < length ? static_cast<size_t>(count) : length;
}

std::string hexDigits(uint32_t value, int digits) {
    return platform::hexText(value, digits);
}

// Writes the highest bit first, "!" for a set bit and "." for a clear one: 5 in eight bits is
// ".....!.!".
std::string bitText(uint32_t value, int bits) {
    std::string result;
    result.reserve(static_cast<size_t>(bits));
    for (int i = bits - 1; i >= 0; --i) result += (value >> i) & 1U ? '!' : '.';
    return result;
}

bool isAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Bytes from 128 up are accepted, so accented letters may stand before the "@" of an address. The
// domain part tests for ASCII letters and digits instead.
bool isAtomChar(unsigned char c) {
    static constexpr std::string_view kSpecials = "!#$%&'*+-=?^_`{|}~";
    return isAsciiLetter(c) || isDigit(c) || c >= 128 ||
           kSpecials.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

// The result has exactly `width` bytes: longer text is cut at the right, shorter text is filled
// with blanks.
std::string PadToWidth(std::string_view text, int32_t width) {
    if (width <= 0) return {};
    std::string result(text.substr(0, static_cast<size_t>(width)));
    result.resize(static_cast<size_t>(width), ' ');
    return result;
}

std::string TakeLeft(std::string_view text, int32_t count) {
    return std::string(text.substr(0, clampedCount(count, text.size())));
}

std::string TakeRight(std::string_view text, int32_t count) {
    return std::string(text.substr(text.size() - clampedCount(count, text.size())));
}

// `index` counts from 1, so index 3 of "abcd" gives "cd". Values of 1 and below return the whole
// text, values beyond its end an empty one.
std::string TakeFrom(std::string_view text, int32_t index) {
    if (index <= 1) return std::string(text);
    if (static_cast<uint32_t>(index) > text.size()) return {};
    return std::string(text.substr(static_cast<size_t>(index) - 1));
}

// Looking for "bc" in "abcabc" finds offset 4 and returns 5. The shift by one keeps 0 free for
// "not found", which is also the answer for an empty `subText`.
int32_t LastPos(std::string_view subText, std::string_view text) {
    if (subText.empty()) return 0;
    size_t pos = text.rfind(subText);
    return pos == std::string_view::npos ? 0 : static_cast<int32_t>(pos + 1);
}

std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText) {
    if (text.empty()) return {};
    // An empty search text would match at every position without moving on, and the loop below
    // would not end.
    if (oldText.empty()) return std::string(text);
    std::string result;
    // The spare room saves reallocations when the replacements are longer than what they replace;
    // shrink_to_fit gives back the rest.
    result.reserve(text.size() + 8192);
    size_t from = 0;
    for (size_t hit = text.find(oldText); hit != std::string_view::npos;
         hit = text.find(oldText, from)) {
        result.append(text.substr(from, hit - from));
        result.append(newText);
        // The search goes on behind the hit in the source text, so inserted text is not searched
        // again and hits do not overlap. Replacing "aa" by "b" in "aaa" gives "ba".
        from = hit + oldText.size();
    }
    result.append(text.substr(from));
    result.shrink_to_fit();
    return result;
}

std::string ToUpper(std::string_view text) {
    return platform::toUpperCp1252(text);
}
std::string ToLower(std::string_view text) {
    return platform::toLowerCp1252(text);
}

// Numbers longer than `width` are not cut: 7 in width 2 gives "07", and 123 stays "123".
std::string ZeroPad(int32_t number, uint8_t width) {
    std::string result = std::to_string(number);
    if (result.size() < width) result.insert(0, width - result.size(), '0');
    return result;
}

std::string OrdinalText(int32_t number) {
    std::string result = std::to_string(number);
    const char* suffix = "th";
    // A tens digit of 1 keeps "th", so 11, 12, 13 and 111 do not follow their last digit, while 21
    // becomes "21st". The length test guards the access to the tens digit of one-digit numbers.
    if (result.size() < 2 || result[result.size() - 2] != '1') {
        switch (result.back()) {
        case '1':
            suffix = "st";
            break;
        case '2':
            suffix = "nd";
            break;
        case '3':
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return result + suffix;
}

std::string ByteToHex(uint8_t value) {
    return hexDigits(value, 2);
}
std::string WordToHex(uint16_t value) {
    return hexDigits(value, 4);
}
std::string LongToHex(uint32_t value) {
    return hexDigits(value, 8);
}
std::string IntToHex8(int32_t value) {
    // The cast keeps the bit pattern, so -1 is written as eight F digits.
    return hexDigits(static_cast<uint32_t>(value), 8);
}

std::string ByteToBitText(uint8_t value) {
    return bitText(value, 8);
}
std::string WordToBitText(uint16_t value) {
    return bitText(value, 16);
}

uint32_t BitTextToInt(std::string_view text) {
    // Only the last 32 characters fit the result; anything before them is dropped.
    if (text.size() > 32) text = text.substr(text.size() - 32);
    uint32_t result = 0;
    // Accepts "!" as written by the bit texts and also "1"; any other character counts as a clear
    // bit. "!.!" gives 5.
    for (char c : text) result = (result << 1) | (c == '!' || c == '1' ? 1U : 0U);
    return result;
}

int32_t SwapBytes32(int32_t value) {
    // Unsigned shifts bring in zeros, where a negative signed value would bring in copies of its
    // sign bit. 0x11223344 becomes 0x44332211, and a second call restores the value.
    uint32_t v = static_cast<uint32_t>(value);
    v = (v >> 24) | ((v >> 8) & 0x0000FF00U) | ((v << 8) & 0x00FF0000U) | (v << 24);
    return static_cast<int32_t>(v);
}

// Accepts leading blanks, one sign and then digits up to the end of the text; a trailing blank
// makes it fail. On failure `value` is left untouched, so callers can preset a default.
bool tryParseInt32(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    int64_t result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result = result * 10 + (text[i] - '0');
        // Lets 2147483648 through for the moment, because with a minus sign it is the smallest
        // valid number; the range test after the loop refuses it without one. Stopping here also
        // keeps long digit strings from overflowing the 64-bit sum.
        if (result > int64_t{INT32_MAX} + 1) return false;
    }
    if (negative) result = -result;
    if (result > INT32_MAX || result < INT32_MIN) return false;
    value = static_cast<int32_t>(result);
    return true;
}

std::string CleanFileName(std::string_view text) {
    // Blanks and control characters at both ends go.
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    std::string result;
    result.reserve(last - first);
    // Replaces characters that have a special meaning in file names or paths by similar harmless
    // ones and drops "?". The name a/b?"c" becomes a-b'c'. The result can be empty, which the
    // caller has to expect.
    for (char c : text.substr(first, last - first)) {
        switch (c) {
        case '"':
            result += '\'';
            break;
        case '\\':
        case '/':
        case ':':
        case ';':
        case '*':
        case '+':
        case '|':
            result += '-';
            break;
        case '<':
            result += '(';
            break;
        case '>':
            result += ')';
            break;
        case '?':
            break;
        default:
            result += c;
            break;
        }
    }
    return result;
}

// Produces the name, the styles that are set and the size last, as in "Arial;Bold;12". Underline
// and strike-out are not written.
std::string FontToText(const TFontDesc& font) {
    std::string result = font.name;
    if (font.bold) result += ";Bold";
    if (font.italic) result += ";Italic";
    result += ';';
    result += std::to_string(font.size);
    return result;
}

void TextToFont(std::string_view text, TFontDesc& font) {
    size_t firstSemicolon = text.find(';');
    // A text without a semicolon is taken as a bare name. Size becomes 10, and the style flags of
    // `font` keep the values they had.
    if (firstSemicolon == std::string_view::npos) {
        font.name = std::string(text);
        font.size = 10;
        return;
    }
    font.name = std::string(text.substr(0, firstSemicolon));
    font.bold = text.find("Bold") != std::string_view::npos;
    font.italic = text.find("Italic") != std::string_view::npos;
    // The text form does not carry these two, so they are cleared and do not survive from the font
    // that was there before.
    font.underline = false;
    font.strikeOut = false;
    int32_t size = 0;
    // The size is what follows the last semicolon, however many styles come before it; 10 is used
    // when that is not a number.
    font.size = tryParseInt32(text.substr(text.rfind(';') + 1), size) ? size : 10;
}

// Copies field by field, so a field added to TFontDesc needs a line here as well.
void CopyFont(const TFontDesc& source, TFontDesc& dest) {
    dest.name = source.name;
    dest.size = source.size;
    dest.bold = source.bold;
    dest.italic = source.italic;
    dest.underline = source.underline;
    dest.strikeOut = source.strikeOut;
}

// Reads the text once, byte by byte, through a small state machine; the first byte that does not
// fit the current state ends it with false. It checks the form only, not whether the address
// exists.
bool IsValidEmailAddress(std::string_view text) {
    enum State {
        Start,
        LocalAtom,
        Quoted,
        QuotedEscape,
        QuoteClosed,
        LocalDot,
        DomainStart,
        DomainLabel,
        Hyphen
    };
    // An empty text never leaves this state and is therefore refused at the end.
    State state = Start;
    int dots = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        bool accepted = true;
        switch (state) {
        case Start:
        case LocalDot:
            // The same rule holds at the start and after a dot, so the part before the "@" cannot
            // begin with a dot, contain two in a row or end with one.
            if (isAtomChar(c))
                state = LocalAtom;
            else if (c == '"')
                state = Quoted;
            else
                accepted = false;
            break;
        case LocalAtom:
            if (c == '@')
                state = DomainStart;
            else if (c == '.')
                state = LocalDot;
            else if (!isAtomChar(c))
                accepted = false;
            break;
        case Quoted:
            if (c == '\\')
                state = QuotedEscape;
            else if (c == '"')
                state = QuoteClosed;
            else if (c == '\r')
                accepted = false;
            break;
        case QuotedEscape:
            // Whatever follows a backslash is taken as it is, so an escaped quote does not close
            // the quoted part.
            state = Quoted;
            break;
        case QuoteClosed:
            if (c == '@')
                state = DomainStart;
            else if (c == '.')
                state = LocalDot;
            else
                accepted = false;
            break;
        case DomainStart:
            // Each part of the domain must begin with a letter; digits are accepted only from its
            // second character on.
            if (isAsciiLetter(c))
                state = DomainLabel;
            else
                accepted = false;
            break;
        case DomainLabel:
            if (c == '.') {
                state = DomainStart;
                ++dots;
            } else if (c == '-') {
                state = Hyphen;
            } else if (!isAsciiLetter(c) && !isDigit(c)) {
                accepted = false;
            }
            break;
        case Hyphen:
            // A hyphen must be followed by a letter, a digit or another hyphen. The domain b-1.c
            // passes, while b-.c stops at the dot.
            if (isAsciiLetter(c) || isDigit(c))
                state = DomainLabel;
            else if (c != '-')
                accepted = false;
            break;
        }
        if (!accepted) return false;
    }
    // Ending in DomainLabel rules out a final dot or hyphen, and the count asks for at least two
    // domain parts.
    return state == DomainLabel && dots > 0;
}

std::string WinExecErrorText(int32_t code) {
    switch (code) {
    case 0:
        return "System was out of memory, executable file was corrupt, or relocations were "
               "invalid.";
    case 2:
        return "File was not found.";
    case 3:
        return "Path was not found.";
    case 5:
        return "Attempt was made to dynamically link to a task, or there was a sharing or "
               "network-protection error.";
    case 6:
        return "Library required separate data segments for each task.";
    case 8:
        return "There was insufficient memory to start the application.";
    case 10:
        return "The program needs another version of the operating system.";
    case 11:
        return "Executable file was invalid. Either it is not a program this system runs or "
               "the program file is damaged.";
    case 12:
        return "Application was designed for a different operating system.";
    case 14:
        return "Type of executable file was unknown.";
    case 15:
        return "Attempt was made to load a program developed for an earlier operating system.";
    case 16:
        return "Attempt was made to load a second instance of an executable file containing "
               "multiple data segments that were not marked read-only.";
    case 19:
        return "Attempt was made to load a compressed executable file. The file must be "
               "decompressed before it can be loaded.";
    case 21:
        return "Application requires 32-bit extensions.";
    default:
        // Codes without a text give an empty one, which lets the caller notice them and show the
        // number instead.
        return {};
    }
}

} // namespace korva
