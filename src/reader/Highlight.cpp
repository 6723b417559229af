#include "reader/Highlight.h"

#include "platform/PlainText.h"
#include "reader/Handbook.h"
#include "reader/HtmlUtil.h"
#include "reader/Search.h"
#include "reader/Tokeniser.h"

#include <algorithm>

namespace reader {

namespace {

enum LogType : uint8_t { kRangeMark = 1, kHitEnd = 2, kMarkup = 3, kHitStart = 5 };

struct LogEntry {
    int32_t pos;
    uint8_t type;
    uint32_t seq;
    std::string_view text;
    bool replaces;
};

constexpr std::string_view kRangeOpenMark = "<TEXT_RANGE>";
constexpr std::string_view kRangeCloseMark = "</TEXT_RANGE>";
constexpr std::string_view kFontClose = "</font>";

bool isTagNameEnd(std::string_view text, size_t at) {
    return at >= text.size() || text[at] == '>' || text[at] == ' ' || text[at] == '\t' ||
           text[at] == '\r' || text[at] == '\n';
}

// The name of a tag ("<B>", "</font>", "<IMG SRC=...>"), upper-cased, without its "/".
std::string tagName(std::string_view tag) {
    size_t at = 1;
    if (at < tag.size() && tag[at] == '/') ++at;
    size_t end = at;
    while (end < tag.size() && !isTagNameEnd(tag, end)) ++end;
    std::string name;
    for (size_t i = at; i < end; ++i) name.push_back(platform::asciiUpper(tag[i]));
    return name;
}

bool isClosingTag(std::string_view tag) {
    return tag.size() > 1 && tag[1] == '/';
}

// A tag that starts or ends a block of text (a paragraph, a cell, a list item, a heading): the
// viewer ends every font opened inside a block at the block's end, so the range colour is
// closed before such a tag and opened again before the next text or inline markup.
bool isBlockTag(std::string_view name) {
    static constexpr std::string_view kBlocks[] = {
        "P",  "DIV", "TD", "TH", "TR",         "TABLE", "CAPTION", "LI",
        "UL", "OL",  "DL", "DT", "DD",         "H1",    "H2",      "H3",
        "H4", "H5",  "H6", "HR", "BLOCKQUOTE", "PRE",   "CENTER",  "ADDRESS"};
    for (std::string_view b : kBlocks)
        if (name == b) return true;
    return false;
}

// A tag that never has a closing tag, and so never ends the colour it stands in.
bool isVoidTag(std::string_view name) {
    static constexpr std::string_view kVoid[] = {"BR",   "IMG",  "INPUT", "META",  "LINK",
                                                 "AREA", "BASE", "COL",   "PARAM", "WBR"};
    for (std::string_view v : kVoid)
        if (name == v) return true;
    return name.empty() || name.front() == '!';
}

bool hasVisibleText(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

// An element opened inside the range colour and not closed yet.
struct OpenElement {
    std::string name;
    std::string_view tag;
};

// The elements of a range that are closed and opened again around a stray closing tag: real
// pages nest a few; a page that opens more than this many inside one range has the rest left
// as they stand, so that each closing tag costs at most this many tags twice.
constexpr size_t kMostReopened = 32;

// The viewer closes an element together with everything opened inside it, the range colour
// included. Inside each marked range, therefore, a closing tag of an element opened before
// the range colour was (a font, a bold or italic stretch, a link) is wrapped: what was opened
// inside the range colour is closed, then the range colour, the tag is written, and the range
// colour and those elements are opened again. A font opened inside the range and still open
// at its end is closed with the range and opened again after it.
std::string repairRanges(const std::string& page, const std::string& rangeOpen) {
    const std::string opening = std::string(kRangeOpenMark) + rangeOpen;
    const std::string closing = std::string(kFontClose) + std::string(kRangeCloseMark);
    std::string out;
    out.reserve(page.size() + 64);
    size_t pos = 0;
    while (true) {
        const size_t start = page.find(opening, pos);
        if (start == std::string::npos) break;
        const size_t innerStart = start + opening.size();
        const size_t innerEnd = page.find(closing, innerStart);
        if (innerEnd == std::string::npos) break;
        out.append(page, pos, innerStart - pos);
        // What was opened inside the range colour since it was last opened, in order.
        std::vector<OpenElement> open;
        auto fontsOpen = [&open] {
            return std::any_of(open.begin(), open.end(),
                               [](const OpenElement& e) { return e.name == "FONT"; });
        };
        const std::string_view inner =
            std::string_view(page).substr(innerStart, innerEnd - innerStart);
        // Whether the range colour is open at this point of the range.
        bool rangeColourOpen = true;
        auto reopen = [&] {
            if (rangeColourOpen) return;
            out.append(rangeOpen);
            rangeColourOpen = true;
            open.clear();
        };
        // Closes what is open inside the range colour, innermost first, and opens it again.
        auto closeOpen = [&] {
            for (auto e = open.rbegin(); e != open.rend(); ++e)
                out.append(e->name == "FONT" ? std::string(kFontClose) : "</" + e->name + ">");
        };
        auto reopenOpen = [&] {
            for (const OpenElement& e : open) out.append(e.tag);
        };
        size_t i = 0;
        while (i < inner.size()) {
            const size_t lt = inner.find('<', i);
            const std::string_view text =
                inner.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i);
            if (hasVisibleText(text)) reopen();
            out.append(text);
            if (lt == std::string_view::npos) break;
            const size_t gt = inner.find('>', lt);
            const size_t tagEnd = gt == std::string_view::npos ? inner.size() : gt + 1;
            const std::string_view tag = inner.substr(lt, tagEnd - lt);
            i = tagEnd;
            const std::string name = tagName(tag);
            if (isBlockTag(name)) {
                // Ends the range colour unless a font of the range is still open inside it.
                if (rangeColourOpen && !fontsOpen()) {
                    out.append(kFontClose);
                    rangeColourOpen = false;
                    open.clear();
                }
                out.append(tag);
            } else if (!isClosingTag(tag)) {
                if (!isVoidTag(name)) {
                    reopen();
                    if (open.size() < kMostReopened) open.push_back({name, tag});
                }
                out.append(tag);
            } else {
                auto match = std::find_if(open.rbegin(), open.rend(),
                                          [&name](const OpenElement& e) { return e.name == name; });
                if (match != open.rend()) {
                    // Closes an element of the range, and whatever is still open inside it.
                    open.erase(std::prev(match.base()), open.end());
                    out.append(tag);
                } else if (!rangeColourOpen) {
                    out.append(tag);
                } else {
                    closeOpen();
                    out.append(kFontClose);
                    out.append(tag);
                    out.append(rangeOpen);
                    reopenOpen();
                }
            }
        }
        // The closing mark closes the range colour: a range that ends after a block's end
        // opens it once more, empty, so that its marks stay as they are.
        if (!rangeColourOpen) out.append(rangeOpen);
        const bool othersOpen = std::any_of(open.begin(), open.end(),
                                            [](const OpenElement& e) { return e.name != "FONT"; });
        if (othersOpen) {
            // A bold or italic stretch that goes on after the range is closed before its end
            // mark and opened again after it, as are the fonts opened inside it.
            closeOpen();
            out.append(closing);
            reopenOpen();
        } else {
            out.append(closing);
            if (!open.empty()) {
                out.append(kFontClose);
                out.append(open.back().tag);
            }
        }
        pos = innerEnd + closing.size();
    }
    out.append(page, pos, std::string::npos);
    return out;
}

} // namespace

void THighlight::HighlightText(const TQIRNOptions& options, std::string& html) const {
    const std::string wordsOpen = "<font color=\"" + ColorToHtml(searchWordsColor) + "\">";
    const std::string synonymsOpen = "<font color=\"" + ColorToHtml(synonymsColor) + "\">";
    const std::string rangeOpen = "<font color=\"" + ColorToHtml(rangeColor) + "\">";
    const std::string rangeStart = std::string(kRangeOpenMark) + rangeOpen;
    const std::string rangeEnd = std::string(kFontClose) + std::string(kRangeCloseMark);

    std::string text;
    std::vector<int32_t> starts;
    std::vector<LiftedMarkup> lifted;
    tokeniseHtml(html, text, starts, &lifted);

    std::vector<LogEntry> log;
    log.reserve(lifted.size() + 64);
    auto add = [&](int32_t pos, uint8_t type, std::string_view t, bool replaces) {
        log.push_back({pos, type, static_cast<uint32_t>(log.size()), t, replaces});
    };
    const bool hasBody = !text.empty();
    for (const LiftedMarkup& m : lifted) {
        if (hasBody && m.text.front() == '<' && m.text.back() != '>' && onMessage)
            onMessage("Illegal HTML tag found");
        if (m.text.front() == '&') {
            char ch = 0;
            if ((!m.replaces || !HtmlEntityToChar(m.text, ch)) && onMessage)
                onMessage("Illegal HTML character found");
        }
        add(m.pos, kMarkup, m.text, m.replaces);
    }

    if (hasBody) {
        TSearch matcher;
        matcher.setPreparedText(platform::toAsciiUpper(text), starts);
        matcher.FindPhraseWords(options);
        const int32_t phraseCount = options.phraseCount;
        std::vector<TextRange> merged;
        if (phraseCount >= 2) {
            matcher.FindRanges(phraseCount, std::max<int32_t>(options.range, phraseCount - 2));
            for (const TextRange& r : matcher.ranges()) {
                if (!merged.empty() && merged.back().end >= r.start)
                    merged.back().end = std::max(merged.back().end, r.end);
                else
                    merged.push_back(r);
            }
        }
        for (const SearchHit& h : matcher.hits()) {
            if (!highlightAll && phraseCount > 1 && !h.inRange) continue;
            add(h.end, kHitEnd, kFontClose, false);
            add(h.start, kHitStart, h.synonym ? synonymsOpen : wordsOpen, false);
        }
        for (const TextRange& r : merged) {
            add(r.start, kRangeMark, rangeStart, false);
            add(r.end, kRangeMark, rangeEnd, false);
        }
    }

    std::sort(log.begin(), log.end(), [](const LogEntry& a, const LogEntry& b) {
        if (a.pos != b.pos) return a.pos < b.pos;
        if (a.type != b.type) return a.type < b.type;
        return a.seq < b.seq;
    });
    std::string out;
    out.reserve(html.size() + log.size() * 8);
    size_t e = 0;
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t p = 0; p <= length; ++p) {
        bool replaced = false;
        for (; e < log.size() && log[e].pos == p; ++e) {
            out.append(log[e].text);
            replaced = replaced || log[e].replaces;
        }
        if (p < length && !replaced) out.push_back(text[static_cast<size_t>(p)]);
    }
    html = hasBody ? repairRanges(out, rangeOpen) : out;
}

} // namespace reader
