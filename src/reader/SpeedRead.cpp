/*
 * Cuts an HTML page down to its weightier sentences, and handles the word list and the figures
 * that go with it. A Reducer first measures how much of the body is emphasised or in capitals,
 * then decodes entities, walks the paragraphs and list items, and encodes the characters again.
 * nextSentence splits each block, and reduceBlock joins what is kept, asking keepFurther about the
 * sentences after the first. This order matters: the sentence split relies on decoded text, and
 * the bold, range and acronym state carries from sentence to sentence within one block.
 */
#include "reader/SpeedRead.h"

#include "platform/PlainText.h"
#include "reader/HtmlUtil.h"
#include "reader/PageAssembly.h"
#include "reader/ReaderFiles.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace reader {

namespace {

constexpr char kNbsp = '\xA0';

bool isCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Letters and digits of the code page: ASCII ones and the accented letters 192 to 255.
bool isWordChar(char c) {
    // Plain char may be signed: without the cast the byte 0xC9 would be -55 and fail the test for
    // 192 and above.
    const auto u = static_cast<unsigned char>(c);
    if (isDigit(c) || isCapital(c) || (c >= 'a' && c <= 'z')) return true;
    // In Latin-1, 215 and 247 are the multiplication and division signs, which lie among the
    // accented letters.
    return u >= 192 && u != 215 && u != 247;
}

// The non-breaking blank counts too, since normalise turns entities for characters from 160 up
// into single bytes.
bool isSpaceLike(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == kNbsp;
}

// Only `text` is raised to capitals, so `what` must be given in upper case.
bool startsNoCase(std::string_view text, size_t at, std::string_view what) {
    if (at + what.size() > text.size()) return false;
    for (size_t k = 0; k < what.size(); ++k)
        if (platform::asciiUpper(text[at + k]) != what[k]) return false;
    return true;
}

bool contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// The first character that is neither white space nor part of a tag; the size when none.
size_t firstVisible(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            const size_t gt = s.find('>', i);
            // A tag that never closes leaves nothing visible after it, so the answer is the same
            // as for a text of tags alone.
            if (gt == std::string_view::npos) return s.size();
            i = gt + 1;
        } else if (isSpaceLike(s[i])) {
            ++i;
        } else {
            return i;
        }
    }
    return s.size();
}

// The views point into `s`, which must outlive them. Anything but a letter or digit splits a word:
// "X-ray" gives "X" and "ray".
std::vector<std::string_view> wordsOf(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = firstVisible(s);
    while (i < s.size()) {
        if (!isWordChar(s[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < s.size() && isWordChar(s[i])) ++i;
        words.push_back(s.substr(start, i - start));
    }
    return words;
}

bool hasTextOutsideTags(std::string_view s) {
    bool inTag = false;
    for (char c : s) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag && isWordChar(c))
            return true;
    }
    return false;
}

// The four markup characters stand in the analysed page as these bytes, so that a decoded
// "&lt;" is never taken for the start of a tag and comes back as the entity it was.
constexpr std::string_view kMarkupChars = "\"&<>";
// The position ties the three tables together: index 2 is "<", byte 3 and "&lt;". A change to one
// needs the same change in the others.
constexpr std::string_view kMarkupStandIns = "\x01\x02\x03\x04";
constexpr std::string_view kMarkupEntities[] = {"&quot;", "&amp;", "&lt;", "&gt;"};

class Reducer {
public:
    // firstSection_ takes the entries before the first "---". Both sets are upper-cased, because
    // hasListWord raises the page's words before it looks them up.
    Reducer(const SpeedWordList& words, int mode) : mode_(mode) {
        for (const auto& w : words) {
            if (w == kSpeedWordsSection) break;
            firstSection_.insert(platform::toAsciiUpper(w));
        }
        // Without a "---" the loop above has taken in the whole list, so it is emptied again; mode
        // 2 then keeps sentences by their numbers alone.
        if (std::find(words.begin(), words.end(), kSpeedWordsSection) == words.end())
            firstSection_.clear();
        // The "---" and "***" entries get in as well but match nothing, as wordsOf yields only
        // letters and digits.
        for (const auto& w : words) allWords_.insert(platform::toAsciiUpper(w));
    }

    void run(std::string& html) {
        // The copy serves only the measuring, so that the head does not count; the steps after it
        // work on the whole page.
        std::string head, body = html;
        splitSpeedReadHead(body, head);
        emphasisHeavy_ = isEmphasisHeavy(platform::toAsciiUpper(body));
        if (!emphasisHeavy_) {
            const auto caps = std::count_if(body.begin(), body.end(), isCapital);
            // True when more than half of the body's bytes are capitals, tags included: 51 of 100
            // will do, 50 will not. It stays false on an emphasis-heavy page, where this is not
            // measured.
            upperHeavy_ = static_cast<size_t>(caps) * 2 > body.size();
        }
        normalise(html);
        walkBlocks(html);
        reencode(html);
    }

private:
    // Adds up the bytes between opening and closing bold and underline tags and compares them with
    // half the body. The body must be upper-cased, as the tags are sought in capitals. Text that
    // is both bold and underlined counts twice.
    static bool isEmphasisHeavy(const std::string& body) {
        if (body.size() < 2) return false;
        size_t sum = 0;
        for (const auto& [open, close] : {std::pair{"<B>", "</B>"}, std::pair{"<U>", "</U>"}}) {
            size_t at = 0;
            while ((at = body.find(open, at)) != std::string::npos) {
                const size_t from = at + 3;
                const size_t end = body.find(close, from);
                // An opening tag without a closing one adds nothing, and no later one of its kind
                // can have one either.
                if (end == std::string::npos) break;
                sum += end - from;
                at = end + 4;
            }
        }
        return sum > body.size() / 2;
    }

    // Readies the page for nextSentence, which knows blanks but not line breaks, and would take
    // the ";" of an entity for a sentence mark: "bread &amp; butter" would break after the ";".
    void normalise(std::string& html) const {
        // Stand-ins are only used when the page holds none of those bytes itself; otherwise the
        // four markup entities stay as written.
        const bool standIns = html.find_first_of(kMarkupStandIns) == std::string::npos;
        std::string out;
        out.reserve(html.size());
        for (size_t i = 0; i < html.size(); ++i) {
            const char c = html[i];
            if (c == '\r' || c == '\n') {
                // A line break separates words as a blank does.
                if (!out.empty() && !isSpaceLike(out.back())) out += ' ';
                continue;
            }
            // Super speed drops the image tag up to its ">"; one that never closes stays as text.
            if (mode_ == 2 && c == '<' && startsNoCase(html, i + 1, "IMG")) {
                const size_t gt = html.find('>', i);
                if (gt != std::string::npos) {
                    i = gt;
                    continue;
                }
            }
            if (c == '&') {
                const size_t semi = html.find(';', i + 1);
                const size_t amp = html.find('&', i + 1);
                // Only a short run from "&" to ";" is tried as an entity, at most 7 characters
                // with no other "&" between, so a stray "&" in the text stays as it is.
                if (semi != std::string::npos && semi - i + 1 < 8 && amp > semi) {
                    char ch = 0;
                    const std::string_view entity(html.data() + i, semi - i + 1);
                    if (HtmlEntityToChar(entity, ch)) {
                        const size_t markup = kMarkupChars.find(ch);
                        const auto code = static_cast<unsigned char>(ch);
                        // Other characters below 160 stay as their entity, because reencode would
                        // not turn them back.
                        if (markup != std::string_view::npos ? standIns : code >= 160) {
                            out += markup != std::string_view::npos ? kMarkupStandIns[markup] : ch;
                            i = semi;
                            continue;
                        }
                    }
                }
            }
            out += c;
        }
        html = std::move(out);
    }

    static void reencode(std::string& html) {
        std::string out;
        out.reserve(html.size() + html.size() / 8);
        for (char c : html) {
            const auto code = static_cast<unsigned char>(c);
            const size_t markup = kMarkupStandIns.find(c);
            if (markup != std::string_view::npos)
                out += kMarkupEntities[markup];
            else if (code >= 160)
                out += CharToHtmlEntity(c);
            else
                out += c;
        }
        html = std::move(out);
    }

    // The end of the block opened at `tag` (whose opening tag closes at `gt`), npos for none.
    static size_t blockEnd(const std::string& html, size_t gt, bool listItem) {
        // A paragraph ends only after its closing tag, while a list item also ends after a line
        // break tag. With npos, walkBlocks leaves the block as it is.
        size_t at = gt + 1;
        while ((at = html.find('<', at)) != std::string::npos) {
            const bool closeP = startsNoCase(html, at + 1, "/P");
            const bool ends = closeP || (listItem && (startsNoCase(html, at + 1, "/LI") ||
                                                      startsNoCase(html, at + 1, "BR")));
            if (ends) {
                const size_t close = html.find('>', at);
                return close == std::string::npos ? close : close + 1;
            }
            // The next item's tag also ends this one but is not part of it, so walkBlocks finds it
            // there as a new block.
            if (listItem && startsNoCase(html, at + 1, "LI")) return at;
            ++at;
        }
        return std::string::npos;
    }

    void walkBlocks(std::string& html) {
        bool references = false;
        size_t i = 0;
        while ((i = html.find('<', i)) != std::string::npos) {
            // The character after the P is checked so that tags such as <PRE> are not taken for
            // paragraphs.
            const bool para = i + 2 < html.size() && platform::asciiUpper(html[i + 1]) == 'P' &&
                              (html[i + 2] == ' ' || html[i + 2] == '>');
            const bool item = startsNoCase(html, i + 1, "LI");
            const size_t gt = para || item ? html.find('>', i) : std::string::npos;
            if (gt == std::string::npos) {
                ++i;
                continue;
            }
            const size_t end = blockEnd(html, gt, item);
            if (end == std::string::npos) {
                i = gt + 1;
                continue;
            }
            const std::string block = html.substr(i, end - i);
            // Once a block opens with "REFERENCE", it and all later blocks are removed, so the
            // flag is never reset within a page. In "<P>References" both the word and the first
            // visible character are at 3, which sets it.
            if (!references) {
                const size_t ref = platform::toAsciiUpper(block).find("REFERENCE");
                references = ref != std::string::npos && ref <= firstVisible(block);
            }
            const std::string reduced = references ? std::string() : reduceBlock(block);
            html.replace(i, end - i, reduced);
            // Goes on behind the reduced text, so kept sentences are not reduced twice; for a
            // removed block this is the place where it stood.
            i += reduced.size();
        }
    }

    // The end (one past the mark) of the sentence that starts at `start`.
    static size_t nextSentence(std::string_view block, size_t start) {
        // The marks are judged on this text, so a tag between two words does not hide how the
        // sentence reads, while the returned offset counts in `block` with its tags.
        std::string text; // the sentence so far without its tags
        bool inTag = false;
        for (size_t j = start; j < block.size(); ++j) {
            const char c = block[j];
            if (inTag) {
                if (c == '>') inTag = false;
                continue;
            }
            if (c == '<') {
                inTag = true;
                continue;
            }
            text += c;
            if (c != '!' && c != '.' && c != ':' && c != ';' && c != '?') continue;
            if (text.size() < 2) continue;
            // A mark after a blank or a dot ends nothing. In "Wait... now" the first dot fails the
            // next test and the others fail this one.
            if (j == start || block[j - 1] == ' ' || block[j - 1] == '.') continue;
            // Keeps "3.5" and "10:30" whole: a mark counts only before a blank, a tag or the end
            // of the block.
            if (j + 1 < block.size() && block[j + 1] != ' ' && block[j + 1] != kNbsp &&
                block[j + 1] != '<')
                continue;
            // A leading outline number is left out of the word test below: "3 Scope." is one word,
            // not two, and so does not end here.
            size_t outline = 0;
            while (outline + 1 < text.size() && (text[outline] == '.' || isDigit(text[outline])))
                ++outline;
            // Goes back from the mark to the one before it, but not into the outline number, to
            // get the stretch between them.
            size_t from = text.size() - 1;
            while (from > outline &&
                   std::string_view("!.:;?").find(text[from - 1]) == std::string_view::npos)
                --from;
            std::string_view stretch(text.data() + from, text.size() - 1 - from);
            while (!stretch.empty() && (stretch.front() == ' ' || stretch.front() == kNbsp))
                stretch.remove_prefix(1);
            while (!stretch.empty() && (stretch.back() == ' ' || stretch.back() == kNbsp))
                stretch.remove_suffix(1);
            // A stretch of a single word ends no sentence. In "Stop! Go now." the "!" is passed
            // over, as "Stop" has no blank, and the last dot ends the sentence, as "Go now" has
            // one.
            if (stretch.find_first_of(std::string_view(" \xA0", 2)) == std::string_view::npos)
                continue;
            return j + 1;
        }
        // Text without a closing mark is a sentence too. The result is thus always past a `start`
        // inside the block, which lets the loop in reduceBlock end.
        return block.size();
    }

    // Skips a leading outline number first, so "1.2 Doses given." has no number while "2 of 10
    // cases." has one, the 10.
    static bool hasNumber(std::string_view s) {
        size_t i = firstVisible(s);
        while (i < s.size() && (s[i] == '.' || isDigit(s[i]))) ++i;
        for (; i + 1 < s.size(); ++i)
            if (isDigit(s[i])) return true;
        return false;
    }

    // Compares whole words one at a time, so a list entry with a blank or hyphen in it never
    // matches. Speed mode uses the whole list, super speed its first section.
    bool hasListWord(std::string_view s) const {
        const auto& list = mode_ == 2 ? firstSection_ : allWords_;
        if (list.empty()) return false;
        for (std::string_view w : wordsOf(s))
            if (list.count(platform::toAsciiUpper(w))) return true;
        return false;
    }

    // Runs of two or more capitals count as acronyms. The loop does not stop at the first new one,
    // so that all of them are recorded for the sentences that follow.
    bool addNewAcronyms(std::string_view s) {
        bool found = false;
        size_t i = firstVisible(s);
        while (i < s.size()) {
            if (!isCapital(s[i])) {
                ++i;
                continue;
            }
            const size_t start = i;
            while (i < s.size() && isCapital(s[i])) ++i;
            if (i - start < 2) continue;
            if (acronyms_.insert(std::string(s.substr(start, i - start))).second) found = true;
        }
        return found;
    }

    static bool hasProperName(std::string_view s) {
        const auto words = wordsOf(s);
        // Starts at the second word, because the first has a capital in any sentence.
        for (size_t k = 1; k < words.size(); ++k) {
            const std::string_view w = words[k];
            if (w.size() < 2 || !isCapital(w[0])) continue;
            // The rest must be plain small letters: "Paris" passes, "DNA" and "McCoy" do not.
            if (std::all_of(w.begin() + 1, w.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                return true;
        }
        return false;
    }

    static bool startsWithBullet(std::string_view s) {
        const size_t i = firstVisible(s);
        return i < s.size() && std::string_view("*-[{\x9E").find(s[i]) != std::string_view::npos;
    }

    bool keepsInMode2(std::string_view s) const { return hasNumber(s) || hasListWord(s); }

    // Decides on a sentence after the first; the first test that holds keeps it. It changes the
    // block's state, so it must be called once per sentence, in text order.
    bool keepFurther(std::string_view s) {
        // What follows the last sentence mark holds only closing tags: kept, so that the markup
        // of the kept sentences stays closed.
        if (firstVisible(s) == s.size()) return true;
        if (mode_ == 1) {
            // The last marker of each kind tells whether the range is still open after this
            // sentence: with a closing one at 10 and an opening one at 40 it is, and the sentences
            // after it are kept up to the closing marker.
            const size_t open = s.rfind("<TEXT_RANGE>");
            const size_t close = s.rfind("</TEXT_RANGE>");
            const bool marks = open != std::string_view::npos || close != std::string_view::npos;
            const bool wasInRange = inRange_;
            if (marks)
                inRange_ = open != std::string_view::npos &&
                           (close == std::string_view::npos || open > close);
            if (marks || wasInRange) return true;
        }
        // On a page that is mostly bold or underlined, emphasis says nothing about a sentence, so
        // this test is left out.
        if (mode_ == 1 && !emphasisHeavy_) {
            bool keep = false;
            // Keeps the sentence that opens bold and the next one after it with a closing tag, so
            // that the pair stays whole. Those between must pass another test.
            if (!bold_ && (contains(s, "<B>") || contains(s, "<b>"))) {
                bold_ = keep = true;
            } else if (bold_ && (contains(s, "</B>") || contains(s, "</b>"))) {
                bold_ = false;
                keep = true;
            }
            if (!underline_ && (contains(s, "<U>") || contains(s, "<u>"))) {
                underline_ = keep = true;
            } else if (underline_ && (contains(s, "</U>") || contains(s, "</u>"))) {
                underline_ = false;
                keep = true;
            }
            if (keep) return true;
        }
        if (mode_ == 1 && !upperHeavy_ && addNewAcronyms(s)) return true;
        if (hasNumber(s) || hasListWord(s)) return true;
        return mode_ == 1 && (startsWithBullet(s) || (!upperHeavy_ && hasProperName(s)));
    }

    // Traced in mode 2, "<P>One two. It fell 5 points. Done now.</P>" becomes "<P> It fell 5
    // points.</P>": the first sentence gives way to a bare tag, the second has a number, the third
    // has no sign, and the closing tag is kept as a remainder without text.
    std::string reduceBlock(std::string_view block) {
        acronyms_.clear();
        bold_ = underline_ = inRange_ = false;
        size_t end = nextSentence(block, 0);
        const std::string_view first = block.substr(0, end);
        std::string result;
        if (end >= block.size()) {
            // A block of one sentence stays whole in speed mode; in super speed it must earn its
            // place or the block goes.
            if (mode_ == 1 || keepsInMode2(first)) result = first;
        } else {
            if (mode_ == 1) {
                result = first;
                if (!upperHeavy_) {
                    // Called only to record the first sentence's acronyms, so that repeating them
                    // does not keep a later sentence.
                    addNewAcronyms(first);
                    bold_ = contains(first, "<B>") || contains(first, "<b>");
                    underline_ = contains(first, "<U>") || contains(first, "<u>");
                }
                inRange_ = contains(first, "<TEXT_RANGE>") && !contains(first, "</TEXT_RANGE>");
            } else {
                // The dropped first sentence held the block's opening tag, so a plain one takes
                // its place. If nothing more is kept, the check at the end removes it too.
                result = keepsInMode2(first) ? std::string(first) : std::string("<P>");
            }
            while (end < block.size()) {
                const size_t next = nextSentence(block, end);
                const std::string_view s = block.substr(end, next - end);
                if (keepFurther(s)) result += s;
                end = next;
            }
        }
        return hasTextOutsideTags(result) ? result : std::string();
    }

    int mode_;
    std::unordered_set<std::string> firstSection_, allWords_;
    bool emphasisHeavy_ = false, upperHeavy_ = false;
    // Acronyms recorded in the current block; cleared for each block, so one may count as new
    // again in the next.
    std::unordered_set<std::string> acronyms_;
    // Whether bold, underline or a text range is open after the sentences handled so far; reset
    // for each block.
    bool bold_ = false, underline_ = false, inRange_ = false;
};

} // namespace

SpeedWordList parseSpeedReadWords(std::string_view bytes) {
    SpeedWordList words;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        at = end;
        // Taking "\r" and then "\n" makes a CR LF pair one line end. An empty line becomes an
        // empty entry, which no word equals.
        if (at < bytes.size() && bytes[at] == '\r') ++at;
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        line = line.substr(0, 255);
        if (!line.empty() && line[0] == ';') continue;
        words.emplace_back(!line.empty() && line[0] == '-' ? std::string_view(kSpeedWordsSection)
                                                           : line);
    }
    // Even an empty file gives a list with this marker, which sets it apart from the empty list of
    // a failed read.
    words.emplace_back(kSpeedWordsEnd);
    return words;
}

SpeedWordList LoadSpeedReadWords(const platform::NativePath& fileName) {
    std::string bytes;
    if (fileName.empty() ||
        files::readFile(fileName, files::kMaxReaderFile, bytes) != files::ReadResult::Ok)
        return {};
    return parseSpeedReadWords(bytes);
}

void CutSpeedReadWords(SpeedWordList& words) {
    const auto marker = std::find(words.begin(), words.end(), kSpeedWordsEnd);
    // The marker itself stays, so search words can be added behind it and cut off again.
    if (marker != words.end()) words.erase(marker + 1, words.end());
}

void ReduceForSpeedRead(const SpeedWordList& words, int mode, std::string& html) {
    // Any mode but 2 counts as speed mode. The Reducer lives for this one call, so nothing carries
    // over to another page.
    Reducer(words, mode == 2 ? 2 : 1).run(html);
}

void splitSpeedReadHead(std::string& html, std::string& head) {
    head.clear();
    size_t at = html.find("<body");
    if (at == std::string::npos) at = html.find("<BODY");
    // The upper-cased copy of the whole page is made only when both common spellings are absent,
    // as with "<Body".
    if (at == std::string::npos) at = platform::toAsciiUpper(html).find("<BODY");
    if (at == std::string::npos || at == 0) return;
    head = html.substr(0, at);
    html.erase(0, at);
}

void StripHtmlTags(std::string& html) {
    std::string head;
    splitSpeedReadHead(html, head);
    std::string out;
    out.reserve(html.size());
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '>') break; // a ">" before any "<": the rest stays as it is
        if (c != '<') {
            out += c;
            ++i;
            continue;
        }
        // A comment ends only at "-->", so a ">" inside it, as in "<!-- a > b -->", does not cut
        // it short.
        const bool comment = html.compare(i, 4, "<!--") == 0;
        const size_t close = comment ? html.find("-->", i) : html.find('>', i);
        // An unclosed tag or comment stops the stripping; it is kept, with all that follows, by
        // the append below.
        if (close == std::string::npos) break;
        i = close + (comment ? 3 : 1);
    }
    out.append(html, i, std::string::npos);
    html = std::move(out);
}

int speedReadReduction(size_t plainBefore, size_t plainAfter) {
    if (plainBefore == 0) return 0;
    const double kept = 100.0 * static_cast<double>(plainAfter) / static_cast<double>(plainBefore);
    // Rounds the kept share, halves upwards: 67 of 200 is 33.5, taken as 34, so the result is 66.
    // It is negative if the text has grown.
    return 100 - static_cast<int>(std::floor(kept + 0.5));
}

} // namespace reader
