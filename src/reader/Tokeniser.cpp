#include "reader/Tokeniser.h"

#include <array>
#include <cstring>

namespace reader {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool isBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Position of "<BODY" in any case, npos when absent.
size_t findBody(std::string_view html) {
    for (size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
        if (html.size() - i >= 5 && upper(html[i + 1]) == 'B' && upper(html[i + 2]) == 'O' &&
            upper(html[i + 3]) == 'D' && upper(html[i + 4]) == 'Y')
            return i;
    }
    return std::string_view::npos;
}

bool isInlineTag(std::string_view name) {
    static constexpr std::array<std::string_view, 14> kInline = {
        "A", "B", "BIG", "EM", "FONT", "I", "S", "SMALL", "STRIKE", "STRONG", "SUB", "SUP", "TT", "U"};
    if (name.empty() || name.size() > 6) return false;
    char buf[6];
    for (size_t i = 0; i < name.size(); ++i) buf[i] = upper(name[i]);
    const std::string_view n(buf, name.size());
    for (std::string_view t : kInline)
        if (t == n) return true;
    return false;
}

template <bool Log>
void tokenise(std::string_view in, std::string& out, std::vector<int32_t>& words,
              std::vector<LiftedMarkup>* lifted) {
    out.clear();
    words.clear();
    const size_t body = findBody(in);
    if (body == std::string_view::npos) {
        if constexpr (Log) lifted->push_back({0, false, in});
        return;
    }
    if constexpr (Log) {
        if (body > 0) lifted->push_back({0, false, in.substr(0, body)});
    }
    out.reserve(in.size() - body);
    bool inWord = false;
    const size_t n = in.size();
    size_t i = body;
    while (i < n) {
        const char c = in[i];
        if (isWordChar(c)) {
            if (!inWord) {
                words.push_back(static_cast<int32_t>(out.size()));
                inWord = true;
            }
            out.push_back(c);
            ++i;
            continue;
        }
        if (isBlank(c)) {
            if (out.empty() || out.back() != ' ') out.push_back(' ');
            inWord = false;
            ++i;
            continue;
        }
        if (c == '<') {
            if (n - i >= 4 && in[i + 1] == '!' && in[i + 2] == '-' && in[i + 3] == '-') {
                const size_t end = in.find("-->", i + 4);
                i = end == std::string_view::npos ? n : end + 3;
                continue;
            }
            const size_t close = in.find('>', i + 1);
            const size_t end = close == std::string_view::npos ? n : close + 1;
            size_t nameStart = i + 1;
            if (nameStart < n && in[nameStart] == '/') ++nameStart;
            size_t nameEnd = nameStart;
            while (nameEnd < end && in[nameEnd] != '>' && !isBlank(in[nameEnd]) && in[nameEnd] != '\t')
                ++nameEnd;
            const std::string_view tag = in.substr(i, end - i);
            if (isInlineTag(in.substr(nameStart, nameEnd - nameStart))) {
                if constexpr (Log) lifted->push_back({static_cast<int32_t>(out.size()), false, tag});
            } else {
                if constexpr (Log) lifted->push_back({static_cast<int32_t>(out.size()), true, tag});
                out.push_back(kTagMark);
                inWord = false;
            }
            i = end;
            continue;
        }
        if (c == '&') {
            const size_t limit = std::min(n, i + 11);
            size_t semi = i + 1;
            while (semi < limit && in[semi] != ';') ++semi;
            if (semi < limit) {
                if constexpr (Log)
                    lifted->push_back({static_cast<int32_t>(out.size()), true, in.substr(i, semi + 1 - i)});
                out.push_back(';');
                inWord = false;
                i = semi + 1;
            } else {
                const size_t skip = std::min<size_t>(10, n - i);
                if constexpr (Log) lifted->push_back({static_cast<int32_t>(out.size()), false, in.substr(i, skip)});
                i += skip;
            }
            continue;
        }
        out.push_back(c);
        inWord = false;
        ++i;
    }
}

} // namespace

void tokeniseHtml(std::string_view html, std::string& text, std::vector<int32_t>& wordStarts,
                  std::vector<LiftedMarkup>* lifted) {
    if (lifted) {
        lifted->clear();
        tokenise<true>(html, text, wordStarts, lifted);
    } else {
        tokenise<false>(html, text, wordStarts, nullptr);
    }
}

} // namespace reader
