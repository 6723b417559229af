/*
 * Turns stored colours and character entities into the forms the pages and the highlighter need.
 * Both functions work from their arguments and a constant name table alone, so they keep no state
 * between calls.
 */
#include "reader/HtmlUtil.h"

#include "platform/PlainText.h"

#include <array>

namespace reader {

namespace {

// The names of the characters 160 to 255, in character order.
constexpr std::array<std::string_view, 96> kLatin1 = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

} // namespace

// The lowest byte is red and HTML wants red first, so the bytes are written from the low end up:
// 0x563412 gives "#123456". The shifts never reach the high byte.
std::string ColorToHtml(int32_t color) {
    const auto c = static_cast<uint32_t>(color);
    std::string out = "#";
    for (int shift : {0, 8, 16}) platform::appendHex(out, (c >> shift) & 0xFF, 2);
    return out;
}

// `ch` is written only on success, so the caller's value survives a false result.
bool HtmlEntityToChar(std::string_view entity, char& ch) {
    if (!entity.empty() && entity.front() == '&') entity.remove_prefix(1);
    if (!entity.empty() && entity.back() == ';') entity.remove_suffix(1);
    if (entity.empty()) return false;
    if (entity.front() == '#') {
        entity.remove_prefix(1);
        // At most three digits, which also keeps the sum below 1000. "#065" passes as 65, while
        // "#256" fails the range check and "#x41" fails at its 'x', since only decimal codes are
        // read.
        if (entity.empty() || entity.size() > 3) return false;
        uint32_t code = 0;
        for (char d : entity) {
            if (d < '0' || d > '9') return false;
            code = code * 10 + static_cast<uint32_t>(d - '0');
        }
        if (code > 255) return false;
        ch = static_cast<char>(code);
        return true;
    }
    if (entity == "quot")
        ch = '"';
    else if (entity == "amp")
        ch = '&';
    else if (entity == "lt")
        ch = '<';
    else if (entity == "gt")
        ch = '>';
    else {
        // The position in the table is the code less 160, so no name may be added, dropped or
        // moved: "copy" stands at index 9 and gives 169. "Eacute" and "eacute" are separate
        // entries, 201 and 233, which is why case counts.
        for (size_t i = 0; i < kLatin1.size(); ++i)
            if (kLatin1[i] == entity) {
                ch = static_cast<char>(160 + i);
                return true;
            }
        return false;
    }
    return true;
}

} // namespace reader
