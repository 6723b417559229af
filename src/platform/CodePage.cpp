/*
 * Converts text between Windows-1252 and UTF-8 one code point at a time, and maps and compares
 * letter case within the code page. Both directions of the conversion use the same table for 0x80
 * to 0x9F. The case functions share one pair of 256-entry tables, built on first use; as each byte
 * maps to one byte, changing case keeps a text's length.
 */
#include "platform/CodePage.h"

#include <array>

#include "platform/PlainText.h"

namespace platform {
namespace {

// 0x80..0x9F of Windows-1252; the five undefined bytes keep their own number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte starts out mapped to itself, and pair() then links the letters in both directions.
// Bytes never paired, such as digits and 0xDF, therefore come back unchanged.
struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    CaseTables() {
        for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
        auto pair = [this](int lowerByte, int upperByte) {
            upper[lowerByte] = static_cast<unsigned char>(upperByte);
            lower[upperByte] = static_cast<unsigned char>(lowerByte);
        };
        for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 32);
        // Capitals lie 32 below their small letters here, so 0xE9 pairs with 0xC9. 0xF7 is the
        // division sign, and 32 below it is the multiplication sign 0xD7; neither is a letter.
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7) pair(c, c - 32);
        pair(0x9A, 0x8A); // s caron
        pair(0x9C, 0x8C); // oe ligature
        pair(0x9E, 0x8E); // z caron
        // Paired by hand because 0xFF - 32 would be 0xDF, the sharp s.
        pair(0xFF, 0x9F); // y diaeresis
    }
};

const CaseTables& caseTables() {
    static const CaseTables tables;
    return tables;
}

// Three bytes are enough: the code points passed in come from cp1252ToUnicode(), whose largest is
// 0x2122. The euro sign 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

char32_t cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

unsigned char unicodeToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    // 0x80 to 0x9F are searched too instead of being passed through: 0x81 is in the table and
    // keeps its number, while 0x80 is not and gives '?'.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == cp) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) appendUtf8(out, cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8ToCp1252(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        auto b = static_cast<unsigned char>(in[i]);
        char32_t cp = 0;
        size_t extra = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up, costs one '?' and one
            // step.
            out.push_back('?');
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= in.size()) {
                ok = false;
                break;
            }
            auto cb = static_cast<unsigned char>(in[i + k]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out.push_back('?');
            ++i;
            continue;
        }
        // A well-formed character outside the code page gives a single '?', however many bytes it
        // took.
        out.push_back(static_cast<char>(unicodeToCp1252(cp)));
        i += extra + 1;
    }
    return out;
}

unsigned char upperCp1252(unsigned char byte) {
    return caseTables().upper[byte];
}
unsigned char lowerCp1252(unsigned char byte) {
    return caseTables().lower[byte];
}

std::string toUpperCp1252(std::string_view text) {
    std::string out(text);
    const auto& t = caseTables().upper;
    for (auto& c : out) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

namespace {

// Comparing sizes first is sound because case never changes a length, and it keeps b[i] in range.
bool equalIgnoringCaseCp1252(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto& t = caseTables().upper;
    for (size_t i = 0; i < a.size(); ++i)
        if (t[static_cast<unsigned char>(a[i])] != t[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

} // namespace

bool startsWithIgnoringCaseCp1252(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equalIgnoringCaseCp1252(text.substr(0, prefix.size()), prefix);
}

// The size test must come first: with a longer suffix the subtraction would wrap around. An empty
// suffix matches every text.
bool endsWithIgnoringCaseCp1252(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           equalIgnoringCaseCp1252(text.substr(text.size() - suffix.size()), suffix);
}

std::string toUpperTrimmedCp1252(std::string_view text) {
    return toUpperCp1252(trimmedView(text));
}

std::string toLowerCp1252(std::string_view text) {
    std::string out(text);
    const auto& t = caseTables().lower;
    for (auto& c : out) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

} // namespace platform
