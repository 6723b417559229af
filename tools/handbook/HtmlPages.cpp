/*
 * Turns web pages into handbook pages by scanning their text, without building a document tree and
 * without keeping state between calls. Conversion finds the declared character set, decodes the
 * bytes to code points and writes each one through appendCodePoint. Link rewriting hands each
 * target to moduleHref, which looks it up under the path form bookRelativePath gives, so the keys
 * of `titles` must have that form too. The two tag rewriters copy input in stretches, with `done`
 * marking how far they have got, so text outside their edits comes out byte for byte. plainTitle
 * gives code page bytes, so links carrying such titles belong in a page that is already converted.
 */
#include "HtmlPages.h"

#include "platform/CodePage.h"
#include "platform/PlainText.h"
#include "reader/HtmlUtil.h"
#include "reader/PageAssembly.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace reader::fixtures {

namespace {

// A fixed ASCII set, independent of the locale and usable with bytes from 0x80 up, which the
// standard isspace does not accept as negative chars.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Where the value of the first declared character set stands: offset and length.
struct CharsetPlace {
    // npos means no declaration was found; callers must test it before they cut or replace at this
    // offset.
    size_t at = std::string_view::npos;
    size_t length = 0;
};

// Both META forms are found by the same search for "charset" followed by "=". In `<meta
// charset="utf-8">` the word starts at 6, the "=" is at 13 and the quote at 14, so the result is
// offset 15, length 5.
CharsetPlace findCharset(std::string_view html) {
    size_t body = platform::findIgnoringAsciiCase(html, "<body");
    // Only the part before BODY is searched, so page text that talks about a META tag is not taken
    // for a declaration.
    if (body == std::string_view::npos) body = html.size();
    const std::string_view head = html.substr(0, body);
    for (size_t meta = platform::findIgnoringAsciiCase(head, "<meta");
         meta != std::string_view::npos;
         meta = platform::findIgnoringAsciiCase(head, "<meta", meta + 5)) {
        size_t end = head.find('>', meta);
        if (end == std::string_view::npos) end = head.size();
        // Cut from the start of the page, not from the tag, so that offsets found in it are
        // offsets in `html` as well.
        const std::string_view tag = head.substr(0, end);
        for (size_t c = platform::findIgnoringAsciiCase(tag, "charset", meta);
             c != std::string_view::npos;
             c = platform::findIgnoringAsciiCase(tag, "charset", c + 7)) {
            size_t i = c + 7;
            while (i < tag.size() && isSpace(tag[i])) ++i;
            // The word without "=" is not a declaration, as in a description that mentions it; the
            // search goes on in the same tag.
            if (i >= tag.size() || tag[i] != '=') continue;
            ++i;
            while (i < tag.size() && isSpace(tag[i])) ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) ++i;
            size_t j = i;
            while (j < tag.size() && !isSpace(tag[j]) && tag[j] != '"' && tag[j] != '\'' &&
                   tag[j] != ';' && tag[j] != '/')
                ++j;
            // An empty value such as charset="" does not count, and a later declaration can still
            // be found.
            if (j > i) return {i, j - i};
        }
    }
    return {};
}

// Compares exactly, so the label must already be lower case; the same holds for isUtf8Label.
bool isCodePageLabel(const std::string& label) {
    // The labels browsers read as this code page.
    for (const char* l :
         {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1",
          "latin-1", "l1", "us-ascii", "ascii", "iso-ir-100", "ibm819", "cp819", "ansi_x3.4-1968"})
        if (label == l) return true;
    return false;
}

bool isUtf8Label(const std::string& label) {
    return label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8";
}

// Length of the valid UTF-8 sequence at `i` and its code point; 0 when there is none.
size_t utf8Sequence(std::string_view s, size_t i, char32_t& cp) {
    // The caller must pass `i` below the size, since the first byte is read unchecked. `cp` has a
    // meaning only when the result is not 0. The bytes E2 80 94 give 2, then 0x80, then 0x2014,
    // with length 3.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    char32_t min = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Refuses what the lead byte alone cannot rule out: overlong forms (E0 80 80 gives 0, below
    // 0x800), surrogates, and values past the last code point (F4 90 80 80 gives 0x110000).
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool isValidUtf8(std::string_view s) {
    char32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8Sequence(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool hasHighBytes(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// Writes one code page byte, or a numeric reference when the code page has no such character:
// U+03A9 becomes "&#937;".
void appendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    // '?' is the answer for a missing character. A real question mark has already left through the
    // ASCII branch, so the two cannot be confused here.
    const unsigned char b = platform::unicodeToCp1252(cp);
    if (b != '?') {
        out.push_back(static_cast<char>(b));
        return;
    }
    out += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
}

std::string fromUtf8(std::string_view s) {
    // Without this the byte order mark would be treated as a character, and a reference to it
    // would stand before the page's first tag.
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    std::string out;
    out.reserve(s.size());
    char32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8Sequence(s, i, cp);
        if (n == 0) {
            out.push_back(s[i++]); // not UTF-8: kept as it is
            continue;
        }
        appendCodePoint(out, cp);
        i += n;
    }
    return out;
}

// Through the C library's converters; false when it does not know the set. Only plain
// names reach the converters: the name comes from the page.
bool fromCharset(std::string_view s, const std::string& charset, std::string& out) {
    // On every false return `out` is still untouched, because it is cleared only once the
    // converter is open; convertPageToCodePage relies on this when it falls back. The check below
    // expects a lower case name and also refuses "/", with which iconv options such as
    // "//TRANSLIT" begin.
    if (charset.empty() || charset.size() > 40) return false;
    for (char c : charset)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.' || c == ':'))
            return false;
    // Naming the byte order keeps iconv from putting a byte order mark first, and gives four bytes
    // for each code point.
    iconv_t cd = iconv_open("UTF-32LE", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    out.reserve(s.size());
    // The size is a multiple of four, so a full buffer ends on a whole code point.
    std::vector<char> buffer(4096);
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    while (inLeft > 0) {
        char* o = buffer.data();
        size_t oLeft = buffer.size();
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // What was converted before an error is written first, so the offending byte keeps its
        // place in the text.
        const size_t made = buffer.size() - oLeft;
        for (size_t k = 0; k + 4 <= made; k += 4) {
            const auto u = [&](size_t d) { return static_cast<unsigned char>(buffer[k + d]); };
            appendCodePoint(out, static_cast<char32_t>(u(0) | (u(1) << 8) | (u(2) << 16) |
                                                       (static_cast<uint32_t>(u(3)) << 24)));
        }
        // E2BIG only says that the buffer is full: iconv has moved `in` forward, and the next turn
        // goes on from there. Other errors must consume a byte here, or the loop would never end.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // A byte the set does not define, or a sequence cut at the end: kept as it is.
            out.push_back(*in);
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return true;
}

std::string percentDecoded(std::string_view s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = platform::asciiLower(c);
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Both digits must exist and be hexadecimal, else the "%" stays as written. "%20" gives 2
        // * 16 + 0 = 32, a blank.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The href of a link to another file of the book, pointed at its module; empty when the
// link is not one.
std::string moduleHref(std::string_view href, std::string_view pagePath,
                       const std::map<std::string, std::string>& titles) {
    size_t b = 0, e = href.size();
    while (b < e && isSpace(href[b])) ++b;
    while (e > b && isSpace(href[e - 1])) --e;
    href = href.substr(b, e - b);
    // A colon before any "/", "?" or "#" ends a scheme, so "mailto:x" is refused while
    // "a/b:c.html" is still a path.
    const size_t stop = href.find_first_of(":/?#");
    if (href.empty() || href[0] == '#' || (stop != std::string_view::npos && href[stop] == ':'))
        return {};
    std::string_view path = href;
    std::string_view fragment;
    // The fragment is cut before the query, because a "?" after the "#" belongs to the fragment.
    if (const size_t hash = path.find('#'); hash != std::string_view::npos) {
        fragment = path.substr(hash + 1);
        path = path.substr(0, hash);
    }
    if (const size_t query = path.find('?'); query != std::string_view::npos)
        path = path.substr(0, query);
    if (path.empty()) return {};
    const size_t slash = pagePath.rfind('/');
    const std::string folder = slash == std::string_view::npos
                                   ? std::string()
                                   : std::string(pagePath.substr(0, slash + 1));
    // Decoding comes after the cuts, so an encoded "#" in a file name does not split it. From page
    // "sub/a.html", the path "../b%20c.html" becomes "sub/../b c.html" and then "b c.html".
    const std::string target = bookRelativePath(folder + percentDecoded(path));
    const auto found = titles.find(target);
    if (target.empty() || found == titles.end()) return {};
    if (target == bookRelativePath(pagePath) && !fragment.empty())
        return "#" + std::string(fragment);
    // The title goes into an attribute value, so its markup characters have to be encoded.
    std::string out = "VQLink://" + HtmlEncode(found->second) + "/";
    if (!fragment.empty()) out += "#" + std::string(fragment);
    return out;
}

} // namespace

std::string declaredCharset(std::string_view html) {
    const CharsetPlace place = findCharset(html);
    return place.at == std::string_view::npos
               ? std::string()
               : platform::toAsciiLower(html.substr(place.at, place.length));
}

// A declared UTF-8 or code page label is followed directly, any other goes to iconv. With no
// label, or one iconv refuses, the bytes decide.
PageConversion convertPageToCodePage(std::string_view html) {
    PageConversion result;
    const CharsetPlace place = findCharset(html);
    std::string page(html);
    std::string label;
    if (place.at != std::string_view::npos) {
        label = platform::toAsciiLower(html.substr(place.at, place.length));
        // The page says what it holds once converted.
        page.replace(place.at, place.length, "windows-1252");
    }
    if (label.empty() || (!isUtf8Label(label) && !isCodePageLabel(label))) {
        if (!label.empty() && fromCharset(page, label, result.html)) {
            result.charset = label;
            return result;
        }
        result.unknownCharset = !label.empty();
        // Plain ASCII reads the same either way and is reported as windows-1252; UTF-8 is chosen
        // only when there are high bytes and the whole page is valid.
        label = hasHighBytes(page) && isValidUtf8(page) ? "utf-8" : "windows-1252";
    }
    if (isUtf8Label(label)) {
        result.html = fromUtf8(page);
        result.charset = "utf-8";
    } else {
        result.html = std::move(page);
        result.charset = "windows-1252";
    }
    return result;
}

std::string plainTitle(std::string_view title, bool foldBlanks) {
    std::string out;
    for (size_t i = 0; i < title.size(); ++i) {
        const char c = title[i];
        // With `foldBlanks` false, blanks are copied but tabs and line breaks still become one
        // blank, dropped at the start or after another blank. "a\r\n b" gives "a b" when folding
        // and two blanks between the letters when not.
        if (isSpace(c) && (foldBlanks || c != ' ')) {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
            continue;
        }
        if (c == '&') {
            const size_t semi = title.find(';', i);
            // Allows at most nine characters between "&" and ";", so that a lone ampersand does
            // not pair with a distant semicolon.
            if (semi != std::string_view::npos && semi - i <= 10) {
                const std::string_view entity = title.substr(i + 1, semi - i - 1);
                char ch = 0;
                if (entity.size() > 1 && entity[0] == '#') {
                    const bool hex = entity[1] == 'x' || entity[1] == 'X';
                    uint32_t cp = 0;
                    bool ok = entity.size() > (hex ? 2u : 1u);
                    for (size_t k = hex ? 2 : 1; ok && k < entity.size(); ++k) {
                        const char d = platform::asciiLower(entity[k]);
                        const int v = d >= '0' && d <= '9'          ? d - '0'
                                      : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                                                    : -1;
                        // Testing `cp` before it is multiplied keeps the sum within 32 bits. A
                        // character that is not a digit clears `ok`, and the reference is then
                        // left as text.
                        ok = v >= 0 && cp <= 0x10FFFF;
                        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(std::max(v, 0));
                    }
                    if (ok && cp <= 0x10FFFF) {
                        out.push_back(cp < 0x80 ? static_cast<char>(cp)
                                                : static_cast<char>(platform::unicodeToCp1252(cp)));
                        i = semi;
                        continue;
                    }
                } else if (HtmlEntityToChar(entity, ch)) {
                    out.push_back(ch);
                    i = semi;
                    continue;
                }
            }
        }
        // An ampersand that starts no known reference is copied as it is, and the characters after
        // it are handled in their turn.
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string linkPagesToModules(std::string_view html, std::string_view pagePath,
                               const std::map<std::string, std::string>& titles) {
    std::string out;
    out.reserve(html.size());
    size_t done = 0;
    for (size_t lt = html.find('<'); lt != std::string_view::npos; lt = html.find('<', lt + 1)) {
        size_t nameEnd = lt + 1;
        while (nameEnd < html.size() && !isSpace(html[nameEnd]) && html[nameEnd] != '>') ++nameEnd;
        const std::string name = platform::toAsciiLower(html.substr(lt + 1, nameEnd - lt - 1));
        // A closing tag gives the name "/a" and is passed over here.
        if (name != "a" && name != "area") continue;
        size_t gt = html.find('>', nameEnd);
        if (gt == std::string_view::npos) gt = html.size();
        // The HREF attribute: a name after a blank, "=", a quoted or bare value.
        for (size_t h = platform::findIgnoringAsciiCase(html.substr(0, gt), "href", nameEnd);
             h != std::string_view::npos;
             h = platform::findIgnoringAsciiCase(html.substr(0, gt), "href", h + 4)) {
            // The blank before the name keeps "data-href" from being taken for HREF.
            if (!isSpace(html[h - 1])) continue;
            size_t i = h + 4;
            while (i < gt && isSpace(html[i])) ++i;
            if (i >= gt || html[i] != '=') continue;
            ++i;
            while (i < gt && isSpace(html[i])) ++i;
            size_t valueStart = i, valueEnd = i;
            if (i < gt && (html[i] == '"' || html[i] == '\'')) {
                valueStart = i + 1;
                valueEnd = html.find(html[i], valueStart);
                // A quote not closed within the tag leaves the link as it was.
                if (valueEnd == std::string_view::npos || valueEnd > gt) break;
            } else {
                while (valueEnd < gt && !isSpace(html[valueEnd])) ++valueEnd;
            }
            const std::string href =
                moduleHref(html.substr(valueStart, valueEnd - valueStart), pagePath, titles);
            if (!href.empty()) {
                // Copies up to the value, including an opening quote; `done` then skips only the
                // old value, so the closing quote comes with the next stretch.
                out.append(html.substr(done, valueStart - done));
                out += href;
                done = valueEnd;
            }
            // Only the first HREF of a tag counts, whether or not it was rewritten.
            break;
        }
        // The search resumes behind this tag; after an unclosed tag it starts at the end of the
        // page and finds nothing.
        lt = gt == html.size() ? gt - 1 : gt;
    }
    out.append(html.substr(done));
    return out;
}

std::string markImagesViewable(std::string_view html) {
    std::string out;
    out.reserve(html.size() + 64);
    size_t done = 0;
    for (size_t at = platform::findIgnoringAsciiCase(html, "<img"); at != std::string_view::npos;
         at = platform::findIgnoringAsciiCase(html, "<img", at + 4)) {
        // "<img" must be the whole tag name ("<imgx" is another tag).
        if (at + 4 < html.size() && !isSpace(html[at + 4]) && html[at + 4] != '>' &&
            html[at + 4] != '/')
            continue;
        const size_t end = html.find('>', at);
        // An unclosed tag ends the work, and the rest of the page is copied unchanged below.
        if (end == std::string_view::npos) break;
        const std::string_view tag = html.substr(at, end - at);
        if (platform::findIgnoringAsciiCase(tag, "viewable") != std::string_view::npos) continue;
        // Before a closing "/" of "<img ... />", else before the ">".
        size_t insertAt = end;
        // In "<img />" the place moves from 6 to 5 over the slash and to 4 over the blank, giving
        // "<img VIEWABLE=1 />". The limit below keeps it behind the tag name.
        if (html[insertAt - 1] == '/') --insertAt;
        while (insertAt > at + 4 && isSpace(html[insertAt - 1])) --insertAt;
        out.append(html.substr(done, insertAt - done));
        out += " VIEWABLE=1";
        done = insertAt;
    }
    out.append(html.substr(done));
    return out;
}

std::string bookRelativePath(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    // Takes in the part just read; false means that ".." would climb above the book's folder.
    // Empty parts, from doubled or leading separators, vanish like ".".
    auto flush = [&]() {
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!flush()) return {};
        } else {
            part.push_back(c);
        }
    }
    // The last part has no separator after it, so it is taken in here; a path ending in ".." is
    // resolved or refused at this point.
    if (!flush()) return {};
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

} // namespace reader::fixtures
