#include "setup/RtfOutline.h"

#include "platform/CodePage.h"
#include "platform/PlainText.h"

namespace korva {

namespace {

// Every position handed around here is 1-based; this reads the character at one.
char At(std::string_view text, int32_t pos) {
    return text[static_cast<size_t>(pos) - 1];
}

int32_t Length(std::string_view text) {
    return static_cast<int32_t>(text.size());
}

bool isControlWordDelimiter(char c) {
    return c == '\0' || c == '\n' || c == '\r' || c == ' ' || c == ';' || c == '\\' || c == '}';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// The number behind a control word's name ("bin" in "\bin120"), -1 when the rest is not
// digits alone; large numbers stop growing past the text size, which is all a caller needs.
int64_t wordParameter(std::string_view word, std::string_view name) {
    if (word.size() <= name.size() || word.substr(0, name.size()) != name) return -1;
    int64_t value = 0;
    for (char c : word.substr(name.size())) {
        if (!IsDigit(c)) return -1;
        value = value * 10 + (c - '0');
        if (value > int64_t{1} << 40) value = int64_t{1} << 40;
    }
    return value;
}

// Looks for a control word from `pos` on: a backslash starts one (read it), anything else is
// stepped over. True when `wanted` was read; pos is then behind it.
bool seekControlWord(std::string_view text, int32_t& pos, std::string_view wanted) {
    while (pos <= Length(text)) {
        if (At(text, pos) == '\\') {
            if (ReadRtfControlWord(text, pos) == wanted) return true;
        } else {
            ++pos;
        }
    }
    return false;
}

// A control word as the converter reads it: as ReadRtfControlWord, but a "{" inside it opens
// a group and is left for the next step, so "{\field{\*\fldinst ...}}" still shows the inner
// group's start and "\b{text}" keeps its text.
std::string readWordBeforeGroup(std::string_view text, int32_t& pos) {
    const int32_t start = pos;
    std::string word = ReadRtfControlWord(text, pos);
    const size_t brace = word.find('{', 1);
    if (brace != std::string::npos) {
        pos = start + static_cast<int32_t>(brace);
        word.resize(brace);
    }
    return word;
}

// Steps over "\binN" data: the delimiting space, then N bytes.
void skipBinaryData(std::string_view text, int32_t& pos, int64_t count) {
    if (pos <= Length(text) && At(text, pos) == ' ') ++pos;
    const int64_t end = int64_t{pos} + count;
    pos = static_cast<int32_t>(std::min<int64_t>(end, int64_t{Length(text)} + 1));
}

// Steps over the rest of a group whose opening brace lies behind pos, nested groups, escaped
// braces and binary data included. An unclosed group runs to the end of the text.
void skipGroup(std::string_view text, int32_t& pos) {
    int64_t depth = 1;
    while (pos <= Length(text)) {
        const char c = At(text, pos);
        if (c == '\\') {
            if (pos + 1 <= Length(text) && (At(text, pos + 1) == '\\' || At(text, pos + 1) == '{' ||
                                            At(text, pos + 1) == '}')) {
                pos += 2;
                continue;
            }
            const std::string word = readWordBeforeGroup(text, pos);
            const int64_t binary = wordParameter(word, "\\bin");
            if (binary >= 0) skipBinaryData(text, pos, binary);
            continue;
        }
        ++pos;
        if (c == '{') ++depth;
        if (c == '}' && --depth == 0) return;
    }
}

// Groups whose content is never text of the document: a reader skips them whole.
bool isSkippedDestination(std::string_view word) {
    return word == "\\*" || word == "\\pict" || word == "\\object" || word == "\\fldinst";
}

// "\uN" at pos (the backslash): appends the character and steps over it and over `fallback`
// characters behind it (a "\'hh" counts as one). False when pos does not hold one.
bool readUnicodeCharacter(std::string_view text, int32_t& pos, int32_t fallback, std::string& out) {
    int32_t p = pos + 2;
    if (p > Length(text) || At(text, pos + 1) != 'u') return false;
    const bool negative = At(text, p) == '-';
    if (negative) ++p;
    if (p > Length(text) || !IsDigit(At(text, p))) return false;
    int64_t value = 0;
    while (p <= Length(text) && IsDigit(At(text, p))) {
        value = std::min<int64_t>(value * 10 + (At(text, p) - '0'), 1 << 20);
        ++p;
    }
    if (negative) value = 65536 - value; // values above 32767 are written negative
    if (p <= Length(text) && At(text, p) == ' ') ++p;
    const bool valid = value > 0 && value < 0x110000 && (value < 0xD800 || value > 0xDFFF);
    out += static_cast<char>(valid ? platform::unicodeToCp1252(static_cast<char32_t>(value)) : '?');
    for (int32_t i = 0; i < fallback && p <= Length(text); ++i) {
        const char c = At(text, p);
        if (c == '{' || c == '}') break;
        if (c == '\\') {
            if (p + 3 > Length(text) || At(text, p + 1) != '\'') break;
            p += 4;
        } else {
            ++p;
        }
    }
    pos = p;
    return true;
}

} // namespace

std::string ReadRtfControlWord(std::string_view text, int32_t& pos) {
    std::string word;
    if (pos < 1 || pos > Length(text)) return word;
    auto take = [&word](char c) {
        if (word.size() < kRtfControlWordCapacity) {
            word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    };
    take(At(text, pos));
    ++pos;
    while (pos <= Length(text) && !isControlWordDelimiter(At(text, pos))) {
        take(At(text, pos));
        ++pos;
    }
    return word;
}

std::string RtfToPlainText(std::string_view rtf) {
    std::string out;
    int32_t pos = 1;
    // The colour table: stepped over word by word (its ";" separators are words of their own)
    // up to its closing brace.
    if (seekControlWord(rtf, pos, "\\colortbl")) {
        while (pos <= Length(rtf) && At(rtf, pos) != '}') ReadRtfControlWord(rtf, pos);
    } else {
        pos = 1;
    }
    if (!seekControlWord(rtf, pos, "\\pard")) return out;
    if (pos <= Length(rtf) && At(rtf, pos) == ' ') ++pos; // the word's delimiter

    int32_t unicodeFallback = 1; // characters that follow a "\uN" for readers without Unicode
    bool groupStart = false;     // the previous token opened a group
    while (pos < Length(rtf)) {
        const char c = At(rtf, pos);
        const bool atGroupStart = groupStart;
        groupStart = false;
        if (c == '\\') {
            const char next = At(rtf, pos + 1);
            if (next == '\\' || next == '{' || next == '}') {
                out += next;
                pos += 2;
                continue;
            }
            if (next == '\'' && pos + 3 <= Length(rtf) &&
                platform::hexDigitValue(At(rtf, pos + 2)) >= 0 &&
                platform::hexDigitValue(At(rtf, pos + 3)) >= 0) {
                out += static_cast<char>(platform::hexDigitValue(At(rtf, pos + 2)) * 16 +
                                         platform::hexDigitValue(At(rtf, pos + 3)));
                pos += 4;
                continue;
            }
            if (readUnicodeCharacter(rtf, pos, unicodeFallback, out)) continue;
            const std::string word = readWordBeforeGroup(rtf, pos);
            if (atGroupStart && isSkippedDestination(word)) {
                skipGroup(rtf, pos);
                continue;
            }
            const int64_t binary = wordParameter(word, "\\bin");
            if (binary >= 0) {
                skipBinaryData(rtf, pos, binary);
                continue;
            }
            const int64_t fallback = wordParameter(word, "\\uc");
            if (fallback >= 0)
                unicodeFallback = static_cast<int32_t>(std::min<int64_t>(fallback, 8));
            if (word == "\\par") out += "\r\n";
            if (word == "\\tab") out += "  ";
            if (pos <= Length(rtf) && At(rtf, pos) == ' ') ++pos;
            continue;
        }
        if (c == '{') groupStart = true;
        if (c != '\r' && c != '\n' && c != '{' && c != '}' && c != '\0') out += c;
        ++pos;
    }
    return out;
}

uint8_t ClassifyTextPosition(std::string_view text, int32_t pos, int32_t& keywordRow) {
    keywordRow = 0;
    if (pos < 1 || pos > Length(text)) return 0;
    if (pos == 1 || At(text, pos - 1) == '\n') {
        int32_t level = 0;
        int32_t digits = 0;      // length of the current component
        bool singleZero = false; // the current component is "0"
        for (int32_t p = pos; p <= Length(text) && At(text, p) != ' '; ++p) {
            const char c = At(text, p);
            if (c == '.') {
                level = std::min(level + 1, 10);
                digits = 0;
            } else if (IsDigit(c)) {
                digits = std::min(digits + 1, 2);
                singleZero = digits == 1 && c == '0';
            } else {
                return 0;
            }
        }
        // A last component "0" does not count: "1.2.0" is level 2.
        return static_cast<uint8_t>(std::min(level + (digits > 0 && !singleZero ? 1 : 0), 10));
    }
    const char before = At(text, pos - 1);
    const char first = At(text, pos);
    if (before != '\r' && before != ' ') return 0;
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return 0;
    for (size_t row = 0; row < kAdeKeywords.size(); ++row) {
        const std::string_view keyword = kAdeKeywords[row].text;
        if (static_cast<size_t>(pos) - 1 + keyword.size() > text.size()) continue;
        bool same = true;
        for (size_t i = 0; i < keyword.size() && same; ++i) {
            char c = text[static_cast<size_t>(pos) - 1 + i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == keyword[i];
        }
        if (same) {
            keywordRow = static_cast<int32_t>(row) + 1;
            return kAdeKeywords[row].code;
        }
    }
    return 0;
}

bool ParseOutlineNumber(std::string_view line, int32_t& categoryNumber, int32_t& templateNumber,
                        int32_t& questionNumber, std::string& rest) {
    categoryNumber = templateNumber = questionNumber = 0;
    rest.clear();
    int32_t* const places[] = {&categoryNumber, &templateNumber, &questionNumber};
    int64_t current = 0;
    bool hasDigits = false;
    int32_t previous = 0;
    size_t place = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (IsDigit(c)) {
            // Beyond the 32-bit range a number names nothing; it stays at the largest value.
            current = std::min<int64_t>(current * 10 + (c - '0'), INT32_MAX);
            hasDigits = true;
        } else if (c == '.' || c == ' ') {
            const int32_t value = hasDigits ? static_cast<int32_t>(current) : previous;
            if (place < 3) *places[place] = value;
            ++place;
            previous = value;
            current = 0;
            hasDigits = false;
            if (c == ' ') {
                rest = trimControls(line.substr(i + 1));
                return true;
            }
        } else {
            return false;
        }
    }
    return true;
}

std::string StripLastParenthesis(std::string_view text) {
    std::string result(text);
    size_t close = std::string::npos;
    for (size_t i = result.size(); i-- > 0;) {
        if (result[i] == ')') close = i;
        if (result[i] == '(') {
            if (close != std::string::npos) result.erase(i, close - i + 1);
            break;
        }
    }
    return trimControls(result);
}

std::string trimControls(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && isBlankOrControl(text[first])) ++first;
    while (last > first && isBlankOrControl(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

} // namespace korva
