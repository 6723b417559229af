/*
 * Turns HTML into plain text in one pass over the bytes and notes the offset at which each word
 * starts. A table of 256 byte classes picks the branch for each byte; words, blanks and ordinary
 * bytes are dealt with in the switch, while "<" and "&" fall through to the code below it. One
 * template serves the public functions, with recording and upper-casing settled at compile time,
 * so a call that wants neither pays for neither. Recorded markup is held as views, so the input
 * must outlive the list.
 */
#include "reader/Tokeniser.h"
#include "platform/PlainText.h"

#include <array>
#include <cstring>

namespace reader {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

// Position of "<BODY" in any case, npos when absent.
size_t findBody(std::string_view html) {
    // The length test comes first because it guards the reads up to html[i + 4]; a "<" too near
    // the end is passed over.
    for (size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
        if (html.size() - i >= 5 && platform::asciiUpper(html[i + 1]) == 'B' &&
            platform::asciiUpper(html[i + 2]) == 'O' && platform::asciiUpper(html[i + 3]) == 'D' &&
            platform::asciiUpper(html[i + 4]) == 'Y')
            return i;
    }
    return std::string_view::npos;
}

bool isInlineTag(std::string_view name) {
    static constexpr std::array<std::string_view, 14> kInline = {
        "A",     "B",      "BIG",    "EM",  "FONT", "I",  "S",
        "SMALL", "STRIKE", "STRONG", "SUB", "SUP",  "TT", "U"};
    // The longest names in the table, STRIKE and STRONG, have 6 letters, so a longer name cannot
    // match, and the copy below stays within buf.
    if (name.empty() || name.size() > 6) return false;
    char buf[6];
    for (size_t i = 0; i < name.size(); ++i) buf[i] = platform::asciiUpper(name[i]);
    const std::string_view n(buf, name.size());
    for (std::string_view t : kInline)
        if (t == n) return true;
    return false;
}

bool isPreTag(std::string_view name) {
    return name.size() == 3 && platform::asciiUpper(name[0]) == 'P' &&
           platform::asciiUpper(name[1]) == 'R' && platform::asciiUpper(name[2]) == 'E';
}

// Character classes of the tokeniser's main loop.
enum : uint8_t { kOther = 0, kWord = 1, kBlank = 2, kMarkup = 3 };
constexpr std::array<uint8_t, 256> makeClasses() {
    // Bytes not set below stay kOther, the tab and those from 128 up included, and are copied as
    // they are.
    std::array<uint8_t, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = kWord;
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = kWord;
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = kWord;
    t[' '] = t['\r'] = t['\n'] = kBlank;
    t['<'] = t['&'] = kMarkup;
    return t;
}
constexpr std::array<uint8_t, 256> kClasses = makeClasses();

// With Log set, `lifted` must not be null, since it is used without a test. The word offsets are
// cleared here, but `lifted` is not: its caller does that.
template <bool Log, bool Upper>
void tokenise(std::string_view in, std::string& outText, std::vector<int32_t>& words,
              std::vector<LiftedMarkup>* lifted) {
    words.clear();
    const size_t body = findBody(in);
    // Without a BODY the text and the word list are empty, and the whole input is recorded as one
    // piece, so nothing is lost when the page is put back together.
    if (body == std::string_view::npos) {
        outText.clear();
        if constexpr (Log) lifted->push_back({0, false, in});
        return;
    }
    if constexpr (Log) {
        if (body > 0) lifted->push_back({0, false, in.substr(0, body)});
    }
    // The text never grows: write straight into a buffer of the input's length.
    outText.resize(in.size() - body);
    char* const out = outText.data();
    size_t o = 0;
    // Inline tags, comments and an "&" without its ";" leave this flag alone, which is what joins
    // the parts of a split word: "ex<B>am</B>ple" gives "example" with a single start at 0.
    // Whatever writes a separator must clear it, or the next word would get no offset.
    bool inWord = false;
    [[maybe_unused]] int preDepth = 0; // open <PRE> elements, while recording the markup
    const size_t n = in.size();
    const char* const p = in.data();
    size_t i = body;
    while (i < n) {
        const char c = p[i];
        // The cast matters where char is signed: a byte from 128 up would otherwise become a huge
        // index.
        switch (kClasses[static_cast<uint8_t>(c)]) {
        case kWord:
            if (!inWord) {
                words.push_back(static_cast<int32_t>(o));
                inWord = true;
            }
            do {
                char w = p[i++];
                if constexpr (Upper) {
                    if (w >= 'a') w = static_cast<char>(w - 32); // a word byte from 'a' on is a-z
                }
                out[o++] = w;
            } while (i < n && kClasses[static_cast<uint8_t>(p[i])] == kWord);
            continue;
        case kBlank:
            if constexpr (Log) {
                if (preDepth > 0) {
                    // Inside <PRE> the text is the same, but the blanks and line breaks are
                    // recorded as they stand, so that the page put back together keeps its
                    // lines.
                    size_t j = i;
                    while (j < n && kClasses[static_cast<uint8_t>(p[j])] == kBlank) ++j;
                    const std::string_view run = in.substr(i, j - i);
                    // When the text already ends in a space, such as one written before an inline
                    // tag, the run gets no byte of its own and is recorded as an insertion at o.
                    if (o == 0 || out[o - 1] != ' ') {
                        lifted->push_back({static_cast<int32_t>(o), true, run});
                        out[o++] = ' ';
                    } else {
                        lifted->push_back({static_cast<int32_t>(o), false, run});
                    }
                    inWord = false;
                    i = j;
                    continue;
                }
            }
            // The test looks at the text written, not at the input, so blanks on both sides of an
            // inline tag or a comment also shrink to one: "a <B> b" gives "a b".
            if (o == 0 || out[o - 1] != ' ') out[o++] = ' ';
            inWord = false;
            ++i;
            continue;
        case kOther:
            out[o++] = c;
            inWord = false;
            ++i;
            continue;
        default:
            break;
        }
        if (c == '<') {
            // A comment leaves no trace in the text or in `lifted`, and one that is never closed
            // takes the rest of the input with it.
            if (n - i >= 4 && p[i + 1] == '!' && p[i + 2] == '-' && p[i + 3] == '-') {
                const size_t end = in.find("-->", i + 4);
                i = end == std::string_view::npos ? n : end + 3;
                continue;
            }
            const size_t close = in.find('>', i + 1);
            // `end` is one past the ">", or the end of the input when the tag is not closed, so
            // the loop always moves forward.
            const size_t end = close == std::string_view::npos ? n : close + 1;
            size_t nameStart = i + 1;
            const bool closing = nameStart < n && p[nameStart] == '/';
            if (closing) ++nameStart;
            size_t nameEnd = nameStart;
            while (nameEnd < end && p[nameEnd] != '>' && !isBlank(p[nameEnd]) && p[nameEnd] != '\t')
                ++nameEnd;
            if constexpr (Log) {
                // A closing tag without an opening one is ignored, so the depth cannot go below
                // zero and spoil the next PRE.
                if (isPreTag(in.substr(nameStart, nameEnd - nameStart))) {
                    if (!closing)
                        ++preDepth;
                    else if (preDepth > 0)
                        --preDepth;
                }
            }
            if (isInlineTag(in.substr(nameStart, nameEnd - nameStart))) {
                if constexpr (Log)
                    lifted->push_back({static_cast<int32_t>(o), false, in.substr(i, end - i)});
            } else {
                // Recorded before the mark is written, while o is still the index the mark is
                // about to take.
                if constexpr (Log)
                    lifted->push_back({static_cast<int32_t>(o), true, in.substr(i, end - i)});
                out[o++] = kTagMark;
                inWord = false;
            }
            i = end;
            continue;
        }
        // '&'
        const size_t limit = std::min(n, i + 11);
        // The ";" may stand at i + 1 to i + 10. For "&nbsp;" at 0 it is found at 5: one ";" is
        // written and reading goes on at 6.
        size_t semi = i + 1;
        while (semi < limit && p[semi] != ';') ++semi;
        if (semi < limit) {
            if constexpr (Log)
                lifted->push_back({static_cast<int32_t>(o), true, in.substr(i, semi + 1 - i)});
            out[o++] = ';';
            inWord = false;
            i = semi + 1;
        } else {
            // No byte stands for the skipped characters, so they are recorded as an insertion. In
            // "ab&cdefghijkl" the ten bytes "&cdefghijk" go and the text becomes the one word
            // "abl".
            const size_t skip = std::min<size_t>(10, n - i);
            if constexpr (Log)
                lifted->push_back({static_cast<int32_t>(o), false, in.substr(i, skip)});
            i += skip;
        }
    }
    // The buffer was sized for the longest possible text; this cuts it to the bytes written.
    outText.resize(o);
}

} // namespace

void tokeniseHtml(std::string_view html, std::string& text, std::vector<int32_t>& wordStarts,
                  std::vector<LiftedMarkup>* lifted) {
    if (lifted) {
        lifted->clear();
        tokenise<true, false>(html, text, wordStarts, lifted);
    } else {
        tokenise<false, false>(html, text, wordStarts, nullptr);
    }
}

// Upper-casing changes no length and tag names are matched in either case, so the offsets are the
// same as tokeniseHtml gives for this input.
void tokeniseHtmlUpper(std::string_view html, std::string& text, std::vector<int32_t>& wordStarts) {
    tokenise<false, true>(html, text, wordStarts, nullptr);
}

} // namespace reader
