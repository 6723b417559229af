/*
 * Plain text transformations for report markup and HTML: reading directive arguments, escaping
 * typed text, telling report targets apart, and tidying a markup text as a whole. The functions
 * take text or a number and hand back a new value, so they share nothing with one another except
 * small helpers and the constants of the header. The two cancel flags are the only state, and no
 * function here reads or sets them. Functions that look for a directive leave the text as it was
 * when the directive is absent.
 */
#include "reporting/ReportMarkup.h"

#include <cctype>

#include "model/UteqText.h"
#include "platform/CodePage.h"

namespace korva {

bool gReportCancelled = false;
bool gHtmlCancelled = false;

namespace {

// Bytes up to and including the blank are cut, so tabs and line breaks go too. The unsigned cast
// matters: with a signed char the accented letters from 0x80 up would be negative and would be
// trimmed as well.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// Use value only after a true result: a bad character found midway leaves the digits read so far
// in it, while an empty or overlong text leaves it untouched.
bool parseWhole(std::string_view text, int64_t& value) {
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so the loop cannot overflow.
    // Leading zeros count towards the eighteen.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    return true;
}

} // namespace

std::vector<int32_t> parseTabStops(std::string_view argument) {
    std::vector<int32_t> stops;
    size_t start = 0;
    // The <= lets the part after a trailing comma, or an empty argument, be visited once;
    // parseWhole refuses it as empty. "100,,x,200" gives the stops 100 and 200.
    while (start <= argument.size() && static_cast<int32_t>(stops.size()) < kMaxTabStops) {
        size_t comma = argument.find(',', start);
        if (comma == std::string_view::npos) comma = argument.size();
        int64_t value = 0;
        if (parseWhole(argument.substr(start, comma - start), value) && value >= 0 &&
            value <= 65535)
            stops.push_back(static_cast<int32_t>(value));
        start = comma + 1;
    }
    return stops;
}

// The caller's color changes only on success, so a default put there beforehand survives a bad
// argument. "$FF" and "255" give the same value.
bool parseMarkupColor(std::string_view argument, uint32_t& color) {
    argument = Trimmed(argument);
    if (!argument.empty() && argument.front() == '$') {
        argument.remove_prefix(1);
        // Eight hexadecimal digits fill the 32 bits exactly; a ninth would push the first one out.
        if (argument.empty() || argument.size() > 8) return false;
        uint32_t value = 0;
        for (const char c : argument) {
            const int digit = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : (std::isxdigit(static_cast<unsigned char>(c))
                                         ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                         : -1);
            if (digit < 0) return false;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        color = value;
        return true;
    }
    int64_t value = 0;
    // Negative decimals down to INT32_MIN are accepted and keep their bit pattern, so -1 becomes
    // 0xFFFFFFFF.
    if (!parseWhole(argument, value) || value < INT32_MIN || value > UINT32_MAX) return false;
    color = static_cast<uint32_t>(value);
    return true;
}

std::string escapeMarkupText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '|') {
            out += "\\V";
        } else {
            out += c;
        }
    }
    return out;
}

std::string escapeHtmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        // The viewer reads these two as markup of its own.
        case '\\':
            out += "&#92;";
            break;
        case '|':
            out += "&#124;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The preview prefix is tested on the text as given, before the upper-casing, so "preview:a.rtf"
// counts as a file path.
ReportTargetKind classifyReportTarget(const std::string& target) {
    if (target.rfind(kPreviewPrefix, 0) == 0) return ReportTargetKind::Preview;
    const std::string upper = ToUpper(target);
    if (upper == kScreenTarget) return ReportTargetKind::Screen;
    if (upper == kPrinterTarget) return ReportTargetKind::Printer;
    return ReportTargetKind::File;
}

std::string previewFileName(const std::string& target) {
    if (classifyReportTarget(target) != ReportTargetKind::Preview) return {};
    return target.substr(std::char_traits<char>::length(kPreviewPrefix));
}

std::string normalisePageAdvances(std::string markup) {
    // One pass: at each advance the line breaks and paragraph-break codes written right before
    // it (however many, in any order) go, and the advance gets a line of its own.
    constexpr std::string_view advance = "|ADVPAGE|";
    std::string out;
    out.reserve(markup.size() + markup.size() / 64);
    size_t from = 0;
    for (size_t at = markup.find(advance); at != std::string::npos;
         at = markup.find(advance, from)) {
        // The clean-up works on the tail of the output, which already holds the text before this
        // advance. With "A", a line break, "\*" and the advance, the code goes first, then the
        // break, leaving "A" to receive one fresh line break.
        out.append(markup, from, at - from);
        while (out.ends_with("\r\n") || out.ends_with("\\*")) out.resize(out.size() - 2);
        out += "\r\n";
        out += advance;
        from = at + advance.size();
    }
    out.append(markup, from, std::string::npos);
    return out;
}

// The directive runs to its closing bar: "Text|COVER:x|More" becomes "|COVER:x|TextMore". Without
// a closing bar everything from the directive on moves to the front.
std::string moveCoverToFront(std::string markup) {
    const size_t at = markup.find("|COVER");
    if (at == std::string::npos || at == 0) return markup;
    size_t end = markup.find('|', at + 1);
    end = end == std::string::npos ? markup.size() : end + 1;
    const std::string cover = markup.substr(at, end - at);
    markup.erase(at, end - at);
    return cover + markup;
}

bool opensAtFullSize(std::string_view markup) {
    return ToUpper(markup.substr(0, 200)).find("|VIEW 100%|") != std::string::npos;
}

// The step depends on the side of 100 the zoom is on, so in and out undo each other around it: 90
// goes to 100 and 120, then back to 100 and 90.
int32_t zoomedIn(int32_t zoom) {
    if (zoom < 100) return zoom + 10;
    return zoom < kMaxPreviewZoom ? zoom + 20 : zoom;
}

int32_t zoomedOut(int32_t zoom) {
    if (zoom > 100) return zoom - 20;
    return zoom > kMinPreviewZoom ? zoom - 10 : zoom;
}

std::string withReportExtension(const std::string& name, const std::string& extension) {
    return platform::endsWithIgnoringCaseCp1252(name, extension) ? name : name + extension;
}

namespace {
constexpr const char* kTitlePage = "<<titlepage>>";
} // namespace

std::string prepareReportHtml(const std::string& source, std::string& fontText) {
    std::string html = ReplaceAll(source, "\\*", "<br>");
    fontText.clear();
    const size_t at = html.find("|FONT:");
    if (at != std::string::npos) {
        const size_t end = html.find('|', at + 6);
        const size_t stop = end == std::string::npos ? html.size() : end + 1;
        // The 6 is the length of "|FONT:". From "|FONT:Arial|Hello" the argument "Arial" is kept
        // and "Hello" stays as the page. Only the first directive is taken out.
        fontText = html.substr(at + 6, (end == std::string::npos ? html.size() : end) - at - 6);
        html.erase(at, stop - at);
    }
    return html;
}

std::string replaceTitlePage(const std::string& html, const std::string& source) {
    // The position found in the lower-cased copy is used on the original, so ToLower must keep the
    // length of the text.
    const size_t at = ToLower(html).find(kTitlePage);
    if (at == std::string::npos) return html;
    size_t start = at;
    size_t end = at + std::char_traits<char>::length(kTitlePage);
    // Quotes are swallowed only as a matching pair on both sides, because the replacement brings
    // its own; otherwise both neighbours stay.
    if (start > 0 && end < html.size() && (html[start - 1] == '"' || html[start - 1] == '\'') &&
        html[end] == html[start - 1]) {
        --start;
        ++end;
    }
    return html.substr(0, start) + "\"" + source + "\"" + html.substr(end);
}

bool hasTitlePage(const std::string& html) {
    return ToLower(html).find(kTitlePage) != std::string::npos;
}

} // namespace korva
