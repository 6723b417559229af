/*
 * Prepares module pages for the viewer and reads the addresses of links clicked in them.
 * assembleModulePage is the main path: it links the images, adds the caller's text before the end
 * and merges the book's head, each step working on the result of the one before.
 * BuildChildLinkTable and LinkViewableImages write "VQLink" and "ViewGraf" addresses, and
 * classifyLink takes the same forms apart again. The functions share no state; several search an
 * upper-case copy of a text and use the offsets on the original.
 */
#include "reader/PageAssembly.h"

#include "platform/PlainText.h"
#include "reader/Handbook.h"
#include "reader/HtmlUtil.h"
#include "reader/ReaderFiles.h"

#include <algorithm>
#include <cctype>

namespace reader {

namespace {

// Whether the VIEWABLE attribute of a tag (upper case) says 0 (or 1, with `one`).
bool viewableIs(std::string_view upperTag, char digit) {
    const size_t v = upperTag.find("VIEWABLE");
    // A tag without the attribute matches neither digit. Callers rely on this: LinkViewableImages
    // asks for '0' and so treats such an image as viewable, while HasViewableImage asks for '1'
    // and does not count it.
    if (v == std::string_view::npos) return false;
    size_t eq = upperTag.find('=', v);
    if (eq == std::string_view::npos) return false;
    ++eq;
    while (eq < upperTag.size() && (upperTag[eq] == ' ' || upperTag[eq] == '"')) ++eq;
    // Only the first character of the value is compared, after blanks and quotes: VIEWABLE = "0"
    // matches '0'.
    return eq < upperTag.size() && upperTag[eq] == digit;
}

} // namespace

// Goes through the page once from front to back, replacing each IMG tag in place and noting
// whether a link is open at that point.
void LinkViewableImages(std::string& html, const GraphList& graphs,
                        const platform::NativePath& imageFolder) {
    // With an empty graph list the page stays wholly unchanged, so its tags get no border
    // attribute either.
    if (graphs.entries().empty() ||
        platform::findIgnoringAsciiCase(html, "<IMG") == std::string::npos)
        return;
    // Trailing slashes are dropped, but a lone "/" stays, since it is the root folder.
    std::string folderBytes = imageFolder.bytes();
    while (folderBytes.size() > 1 && folderBytes.back() == '/') folderBytes.pop_back();
    const platform::NativePath folder(std::move(folderBytes));
    bool inLink = false;
    size_t i = 0;
    while (i < html.size()) {
        // Looking at just four characters makes the search a test for what starts at `i`. The "H"
        // limits it to anchors whose first attribute begins with that letter, as HREF does; <A
        // NAME=...> does not open a link.
        if (platform::findIgnoringAsciiCase(std::string_view(html).substr(i, 4), "<A H") == 0) {
            inLink = true;
            i += 4;
            continue;
        }
        if (platform::findIgnoringAsciiCase(std::string_view(html).substr(i, 4), "</A>") == 0) {
            inLink = false;
            i += 4;
            continue;
        }
        if (platform::findIgnoringAsciiCase(std::string_view(html).substr(i, 4), "<IMG") != 0) {
            ++i;
            continue;
        }
        const size_t close = html.find('>', i);
        // A tag that is never closed ends the walk and the rest of the page stays as it is.
        if (close == std::string::npos) break;
        std::string tag = html.substr(i, close - i + 1);
        std::string path;
        const size_t src = platform::findIgnoringAsciiCase(tag, "SRC=");
        if (src != std::string::npos) {
            const size_t a = tag.find('"', src);
            const size_t b = a == std::string::npos ? a : tag.find('"', a + 1);
            if (b != std::string::npos) {
                const std::string name = tag.substr(a + 1, b - a - 1);
                std::string written;
                // `path` stays empty unless the extraction succeeds, and an empty path later rules
                // out the viewer link.
                if (graphs.extract(name, folder, &written)) {
                    path = written;
                    tag.replace(a + 1, b - a - 1, path);
                }
            }
        }
        if (platform::findIgnoringAsciiCase(tag, "BORDER") == std::string::npos)
            tag.insert(tag.size() - 1, " Border=0");
        // Only an explicit 0 turns the viewer off.
        const bool viewable = !viewableIs(platform::toAsciiUpper(tag), '0');
        std::string replacement = tag;
        // HTML links can't be nested, so an image already inside a link keeps that link. The file
        // must also exist, or the viewer would have nothing to open.
        if (viewable && !inLink && !path.empty() && files::fileExists(platform::NativePath(path))) {
            std::string escaped;
            // Spaces are escaped for the address; classifyLink undoes this and takes the path from
            // between the two quotes.
            for (char c : path) escaped += c == ' ' ? std::string("%20") : std::string(1, c);
            replacement = "<A href=ViewGraf://\"" + escaped + "\">" + tag + "</A>";
        }
        html.replace(i, close - i + 1, replacement);
        // Skips the whole replacement, because the IMG tag now inside the new link would otherwise
        // be found and wrapped again.
        i += replacement.size();
    }
}

// The search is case-sensitive, and a head with only one of the two tags, or with them in the
// wrong order, comes back unchanged. The 8 is the length of "</STYLE>".
std::string StripStyleBlock(std::string_view head) {
    const size_t a = head.find("<STYLE");
    const size_t b = head.find("</STYLE>");
    std::string out(head);
    if (a != std::string_view::npos && b != std::string_view::npos && a < b)
        out.erase(a, b + 8 - a);
    return out;
}

std::string MergeHeadBlock(std::string_view page, std::string_view bookHead) {
    std::string out(page);
    const std::string upper = platform::toAsciiUpper(page);
    const size_t a = upper.find("<HEAD");
    const size_t b = upper.find("</HEAD>");
    if (a != std::string::npos && b != std::string::npos && a < b) {
        // The slice runs from "<HEAD" through "</HEAD>", so a style block elsewhere in the page is
        // not touched.
        std::string head = StripStyleBlock(out.substr(a, b + 7 - a));
        // The closing tag is always found, as the slice ends with it and the style block lies
        // before it. The offset is looked up again because removing the block may have moved it.
        // The book's head then follows the page's own entries.
        const size_t end = platform::toAsciiUpper(head).rfind("</HEAD>");
        head.insert(end, bookHead);
        out.replace(a, b + 7 - a, head);
        return out;
    }
    const std::string head = "<HEAD>" + std::string(bookHead) + "</HEAD>";
    const size_t html = upper.find("<HTML>");
    // The min keeps the position inside a page shorter than six characters; std::string::insert
    // throws when the position is past the end.
    const size_t at = html == std::string::npos ? std::min<size_t>(6, out.size()) : html + 6;
    out.insert(at, head);
    return out;
}

void insertBeforeHtmlEnd(std::string& html, std::string_view insert) {
    if (insert.empty()) return;
    const size_t end = platform::findIgnoringAsciiCase(html, "</HTML>");
    if (end != std::string::npos) html.insert(end, insert);
}

std::string assembleModulePage(std::string html, std::string_view insert, const GraphList* graphs,
                               const platform::NativePath& imageFolder, std::string_view bookHead) {
    // An empty page must return here, since MergeHeadBlock would otherwise make it a page with
    // nothing but a head.
    if (html.empty()) return html;
    // Images are linked before the other texts go in, so IMG tags in `insert` or `bookHead` are
    // left as they are.
    if (graphs) LinkViewableImages(html, *graphs, imageFolder);
    insertBeforeHtmlEnd(html, insert);
    return MergeHeadBlock(html, bookHead);
}

std::string BuildChildLinkTable(const std::vector<std::string>& childTitles) {
    if (childTitles.empty()) return {};
    std::string out = "<BR><BR><Center><TABLE>\r\n";
    // The slash after the title marks its end: makeLinksLocal stops reading there and classifyLink
    // removes it.
    for (const auto& t : childTitles)
        out += "<TR><TD><A HREF=\"VQLink://" + t + "/\" autogenlink>" + t + "</A></TD></TR>\r\n";
    out += "</TABLE></Center>";
    return out;
}

std::string CharToHtmlEntity(char ch) {
    if (const std::string_view entity = platform::markupEntity(ch); !entity.empty())
        return std::string(entity);
    // Where char is signed, byte 0xE9 would be -23 and fall under the limit below; as unsigned it
    // is 233.
    const auto code = static_cast<unsigned char>(ch);
    // The names listed below start with nbsp, which is 160 in HTML 4.01, so lower codes need no
    // search.
    if (code < 160) return {};
    // The table of HtmlUtil, searched by character.
    for (std::string_view name :
         {"nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
          "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
          "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
          "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
          "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
          "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
          "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
          "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
          "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
          "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
          "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"}) {
        char c = 0;
        // Each name is decoded and compared with the character, which leaves the mapping to
        // HtmlEntityToChar alone. A name it doesn't know is passed over.
        if (HtmlEntityToChar(name, c) && c == ch) return "&" + std::string(name) + ";";
    }
    return {};
}

// Works byte by byte, so each byte is taken as one character; those without an entity are copied
// unchanged.
std::string HtmlEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const std::string e = CharToHtmlEntity(c);
        out += e.empty() ? std::string(1, c) : e;
    }
    return out;
}

// Only "%20" is decoded, and in a single pass; other escapes stay as written, so "a%20b%2F"
// becomes "a b%2F".
std::string UnescapeSpaces(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Near the end compare sees fewer than three characters and simply fails to match, so no
        // length check is needed.
        if (text.compare(i, 3, "%20") == 0) {
            out += ' ';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The cast matters because std::isalnum is undefined for negative values other than EOF. Text
// without a letter or digit gives an empty string.
std::string SkipNonAlnumPrefix(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (std::isalnum(static_cast<unsigned char>(text[i]))) return std::string(text.substr(i));
    return {};
}

std::string StripFileExt(std::string_view name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "books.v2/guide" stays whole, while
    // "books.v2/guide.hb4" loses ".hb4". A name that only starts with a dot, such as ".cfg",
    // becomes empty.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string FileBaseName(std::string_view path) {
    return StripFileExt(plainFileName(path));
}

bool HasViewableImage(std::string_view html) {
    const std::string upper = platform::toAsciiUpper(html);
    for (size_t at = upper.find("<IMG"); at != std::string::npos; at = upper.find("<IMG", at + 4)) {
        const size_t close = upper.find('>', at);
        // For a tag that is never closed the rest of the page is taken as the tag.
        const std::string_view tag = std::string_view(upper).substr(
            at, close == std::string::npos ? std::string::npos : close - at + 1);
        if (viewableIs(tag, '1')) return true;
    }
    return false;
}

// Head and body put together always give the input again; without a BODY tag all of it is body.
// `html` must not view into `head` or `body`, as `head` is overwritten before the second part is
// read.
void SplitHtmlHead(std::string_view html, std::string& head, std::string& body) {
    const size_t at = platform::findIgnoringAsciiCase(html, "<BODY");
    if (at == std::string_view::npos) {
        head.clear();
        body = std::string(html);
        return;
    }
    head = std::string(html.substr(0, at));
    body = std::string(html.substr(at));
}

std::string summaryWithHeading(std::string_view summary, std::string_view title) {
    std::string out(summary);
    const size_t body = platform::findIgnoringAsciiCase(out, "<BODY");
    if (body == std::string::npos) return out;
    // Finding the ">" allows for attributes in the BODY tag. If the tag or its end is absent, the
    // summary is returned without the heading.
    const size_t close = out.find('>', body);
    if (close == std::string::npos) return out;
    out.insert(close + 1, "<p><b>Summary of Book : " + std::string(title) + "</b></p>" +
                              "<HR width=\"100%\" size=\"2\">");
    return out;
}

// The kinds are tried in a fixed order and the first match wins, wherever in the address the word
// stands. An image address counts as one only with `fromText`; without it the address ends up as
// External.
LinkTarget classifyLink(std::string_view url, bool fromText) {
    LinkTarget t;
    // Upper-casing changes neither "%20" nor the length, so an offset in `upper` also fits the
    // unescaped original, which the image case below depends on.
    const std::string upper = UnescapeSpaces(platform::toAsciiUpper(url));
    auto afterScheme = [&]() {
        const size_t slash = upper.find('/');
        return slash == std::string::npos ? std::string()
                                          : upper.substr(std::min(slash + 2, upper.size()));
    };
    if (upper.find("VQLINK") != std::string::npos) {
        t.kind = LinkTarget::ModuleLink;
        std::string rest = afterScheme();
        if (rest.find(".HB4") != std::string::npos) {
            const size_t slash = rest.find('/');
            t.book = rest.substr(0, slash);
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        }
        // Links between pages of a book made from HTML files name a place in the page after
        // the title: "VQLink://Title/#name". The name keeps the letter case it was written in.
        const size_t hash = rest.rfind("/#");
        if (hash != std::string::npos) {
            const std::string raw = UnescapeSpaces(url);
            const size_t rawHash = raw.rfind("/#");
            if (rawHash != std::string::npos) t.anchor = raw.substr(rawHash + 2);
            rest.erase(hash + 1);
        }
        if (!rest.empty() && rest.back() == '/') rest.pop_back();
        t.module = rest;
        return t;
    }
    if (upper.find("VQSEARCH") != std::string::npos) {
        t.kind = LinkTarget::Search;
        t.text = afterScheme();
        if (!t.text.empty() && t.text.back() == '/') t.text.pop_back();
        return t;
    }
    const size_t graf = upper.find("VIEWGRAF://");
    if (fromText && graf != std::string::npos) {
        t.kind = LinkTarget::ViewImage;
        const std::string raw = UnescapeSpaces(url);
        const size_t a = raw.find('"', graf);
        const size_t b = a == std::string::npos ? a : raw.find('"', a + 1);
        // Without both quotes the kind is still ViewImage, but the name stays empty.
        if (b != std::string::npos) t.text = raw.substr(a + 1, b - a - 1);
        return t;
    }
    t.kind = LinkTarget::External;
    t.url = std::string(url);
    return t;
}

bool isSafeExternalLink(std::string_view url) {
    // The scheme is looked for only at the start of the trimmed address, in any letter case; an
    // address with another scheme or none is refused.
    const std::string upper = platform::toAsciiUpper(platform::trimmed(url));
    for (std::string_view scheme : {"HTTP://", "HTTPS://", "MAILTO:"})
        if (upper.rfind(scheme, 0) == 0) {
            // Checks the address as given, not the trimmed copy, so a line break at either end
            // also refuses it. Without the cast, bytes from 128 up would be negative where char is
            // signed and be refused as well.
            for (char c : url)
                if (static_cast<unsigned char>(c) < 32) return false;
            return true;
        }
    return false;
}

std::string searchRequestText(std::string_view search) {
    return "<QRML>\r\n<SEARCH>" + std::string(search) + "</SEARCH>\r\n</QRML>\r\n";
}

} // namespace reader
