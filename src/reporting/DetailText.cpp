/*
 * Wraps text into measured lines and rebuilds a text that continues on a new page. A paragraph end
 * travels inside the wrapped lines as the kParagraphEnd character, which lets the rebuild tell a
 * cut made for width from a real end of paragraph. The rebuild wraps the text itself, edits the
 * lines around the page break, then joins the pieces and strips the marks. Its result separates
 * paragraphs with a return and line feed, which a later wrap reads as one paragraph end.
 */
#include "reporting/DetailText.h"

#include <algorithm>

#include "model/KSecClass.h"
#include "model/Settings.h"

namespace korva {

namespace {

bool isBreakCharacter(char c) {
    return c == ' ' || c == '!' || c == '-' || c == '.' || c == '?';
}

} // namespace

std::string withoutParagraphEnds(std::string_view line) {
    std::string out(line);
    std::erase(out, kParagraphEnd);
    return out;
}

void FormatWrappedText(std::string_view source, std::vector<std::string>& list, int32_t limit,
                       int32_t minLines, const DeviceWidthFunction& width) {
    list.clear();
    std::string text(source);
    std::erase(text, '\n');
    while (!text.empty() && (text.back() == '\t' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    const size_t size = text.size();
    std::string line;
    size_t lineStart = 0;
    size_t i = 0;
    while (i < size) {
        const char c = text[i];
        if (c == '\r') {
            list.push_back(line + kParagraphEnd);
            line.clear();
            lineStart = ++i;
            continue;
        }
        line += c;
        if (width(line) <= limit) {
            ++i;
            continue;
        }
        // Cut: at a break character in the line's second half, else before the character that
        // did not fit. A line keeps at least one character so that the walk always moves on.
        const size_t length = line.size();
        size_t keep = 0;
        // For ten characters p runs from 10 down to 6, so a break in the first five is ignored.
        // The lower bound is at least 1, which keeps the unsigned counter from passing zero.
        for (size_t p = length; p >= length / 2 + 1; --p) {
            if (isBreakCharacter(line[p - 1])) {
                keep = p;
                break;
            }
        }
        if (keep == 0) keep = std::max<size_t>(length - 1, 1);
        std::string stored = line.substr(0, keep);
        i = lineStart + keep;
        while (i < size && text[i] == ' ' && i + 1 < size) ++i;
        // A return right after the cut closes this line; left in place it would add an empty one.
        if (i < size && text[i] == '\r') {
            stored += kParagraphEnd;
            ++i;
        }
        list.push_back(std::move(stored));
        line.clear();
        lineStart = i;
    }
    if (!line.empty()) list.push_back(line);
    while (static_cast<int32_t>(list.size()) < minLines) list.emplace_back();
}

std::string ContinuationText(const TElement& element, std::string text, int32_t firstLine,
                             int32_t limit, const DeviceWidthFunction& width) {
    if (!classifiedProcessing) return text;
    PortionMarkText(element, text, "(u) ");
    std::vector<std::string> lines;
    FormatWrappedText(text, lines, limit, 3, width);
    const int32_t count = static_cast<int32_t>(lines.size());
    if (firstLine < 0 || firstLine >= count) return text;
    std::string mark;
    // A line in mid-paragraph may carry no mark, so the nearest line above that has one supplies
    // it.
    for (int32_t k = firstLine; k >= 0 && mark.empty(); --k)
        mark = GetPortionMark(lines[static_cast<size_t>(k)]);
    std::string& first = lines[static_cast<size_t>(firstLine)];
    if (GetPortionMark(first).empty() && !mark.empty()) first = mark + " " + first;
    // The line before the break must end a paragraph, or the joining below would merge the
    // continued line back into it.
    if (firstLine >= 1) {
        std::string& before = lines[static_cast<size_t>(firstLine - 1)];
        if (before.find(kParagraphEnd) == std::string::npos) {
            if (!before.empty() && before.back() == ' ') before.pop_back();
            before += kParagraphEnd;
        }
    }
    std::vector<std::string> joined;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (joined.empty() || joined.back().find(kParagraphEnd) != std::string::npos) {
            joined.push_back(lines[k]);
        } else {
            joined.back() += lines[k];
        }
    }
    std::string out;
    for (size_t k = 0; k < joined.size(); ++k) {
        if (k > 0) out += "\r\n";
        out += withoutParagraphEnds(joined[k]);
    }
    return out;
}

} // namespace korva
