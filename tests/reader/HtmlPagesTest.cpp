// Preparing HTML files for a handbook: pages converted from their character sets into the
// books' code page, titles made plain, and links between the files pointed at modules.
#include "HtmlPages.h"
#include "HandbookWriter.h"
#include "reader/PageAssembly.h"
#include "reader/Qirn.h"

#include <gtest/gtest.h>

using namespace reader;
using namespace reader::fixtures;

namespace {

// Builds the page converted as well as the page expected, so a comparison covers head, body and
// tags alike. An empty meta gives a page with no declaration.
std::string withMeta(const std::string& meta, const std::string& body) {
    return "<HTML><HEAD>" + meta + "</HEAD><BODY>" + body + "</BODY></HTML>";
}

} // namespace

TEST(HtmlPages, PagesAreConvertedFromTheirCharacterSetsIntoTheCodePage) {
    struct Case {
        const char* what;
        std::string meta, body;
        std::string expectedMeta, expectedBody, readAs;
        bool unknown = false;
    };
    // Once converted, a page has to declare the code page: with UTF-8 still declared, the single
    // byte E9 would read as broken UTF-8.
    const std::string utf8Meta = "<meta charset=\"UTF-8\">";
    const std::string cpMeta = "<meta charset=\"windows-1252\">";
    // A hex escape runs on over as many hex digits as follow it, so \x93 and 2026 stand in
    // separate literals. Worked values: E2 86 92 is U+2192, which the code page lacks, and 0x2192
    // is 8594 in the reference; A4 in ISO-8859-15 is the euro sign, 80 in windows-1252; C1 in
    // KOI8-R is U+0430, hence &#1072;.
    const std::vector<Case> cases = {
        {"declared UTF-8: signs, dashes and no-break spaces map into the code page", utf8Meta,
         "Copyright \xC2\xA9 1996\xE2\x80\x93"
         "2026\xC2\xA0x",
         cpMeta,
         "Copyright \xA9 1996\x96"
         "2026\xA0x",
         "utf-8"},
        {"characters the code page lacks become numeric references", utf8Meta,
         "a\xE2\x86\x92"
         "b \xE6\x97\xA5 \xF0\x9F\x98\x80",
         cpMeta, "a&#8594;b &#26085; &#128512;", "utf-8"},
        {"undeclared valid UTF-8 is read as UTF-8", "", "caf\xC3\xA9", "", "caf\xE9", "utf-8"},
        {"undeclared bytes that are no UTF-8 stay as they are", "", "caf\xE9 \x96", "",
         "caf\xE9 \x96", "windows-1252"},
        {"the code page's own labels keep the bytes", "<META CHARSET=iso-8859-1>", "caf\xE9",
         "<META CHARSET=windows-1252>", "caf\xE9", "windows-1252"},
        {"a Content-Type declaration is read and rewritten",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />",
         "\xE2\x80\x94",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=windows-1252\" />",
         "\x97", "utf-8"},
        {"other sets go through the converters", "<meta charset='ISO-8859-15'>", "\xA4 \xBD",
         "<meta charset='windows-1252'>", "\x80 \x9C", "iso-8859-15"},
        {"a Cyrillic page", "<meta charset=\"koi8-r\">", "\xC1",
         cpMeta.substr(0, 0) + "<meta charset=\"windows-1252\">", "&#1072;", "koi8-r"},
        {"invalid bytes in a UTF-8 page are kept", utf8Meta,
         "a\xFF"
         "b\xC3\xA9",
         cpMeta,
         "a\xFF"
         "b\xE9",
         "utf-8"},
        {"an unknown set is read as UTF-8 when the page is valid UTF-8",
         "<meta charset=\"x-no-such-set\">", "\xC3\xA9", "<meta charset=\"windows-1252\">", "\xE9",
         "utf-8", true},
        {"a name that is no plain charset name reaches no converter", "<meta charset=\"utf-8,x\">",
         "caf\xE9", "<meta charset=\"windows-1252\">", "caf\xE9", "windows-1252", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PageConversion page = convertPageToCodePage(withMeta(c.meta, c.body));
        EXPECT_EQ(page.html, withMeta(c.expectedMeta, c.expectedBody));
        EXPECT_EQ(page.charset, c.readAs);
        // An unknown name is reported apart from the set used in its place: x-no-such-set is read
        // as utf-8 because C3 A9 is valid UTF-8, while utf-8,x falls back to windows-1252 because
        // a lone E9 is not.
        EXPECT_EQ(page.unknownCharset, c.unknown);
    }
    // A byte order mark starting the file goes.
    EXPECT_EQ(convertPageToCodePage("\xEF\xBB\xBF<HTML>caf\xC3\xA9").html, "<HTML>caf\xE9");
    // A charset written in the body is no declaration.
    EXPECT_EQ(declaredCharset("<BODY><meta charset=\"koi8-r\">"), "");
}

TEST(HtmlPages, ConvertedPagesAreFoundByTheirWords) {
    BookSpec spec;
    // Both bodies put a character outside ASCII right against a word: the dash becomes the byte 96
    // between the two years, the arrow becomes &#8594; directly before its word. A search that
    // took either for part of the word would miss it.
    for (const char* body : {"Copyright \xC2\xA9 1996\xE2\x80\x93"
                             "2026 PostgreSQL",
                             "x\xE2\x86\x92"
                             "arrow \xE6\x97\xA5"
                             "sun"})
        spec.modules.push_back(
            {"M", 1, 0, 0, convertPageToCodePage(withMeta("<meta charset=utf-8>", body)).html});
    std::string bytes, message;
    ASSERT_TRUE(writeHandbook(spec, bytes));
    Handbook book;
    ASSERT_TRUE(book.openBytes(bytes, "t.hb4", message)) << message;
    TQIRN qirn;
    // Gives the number of modules holding the word, not the number of hits. Fresh options for each
    // call keep one search's result set and count out of the next.
    auto found = [&](const std::string& text) {
        TQIRNOptions o;
        o.searchText = text;
        o.condition = MatchCondition::WholeWords;
        // The set is sized by the book and goes in with all its bits on, so no module is left out
        // beforehand.
        o.resultSet.assign(book.moduleSetSize(), 0xFF);
        qirn.Search(o, book);
        return o.modulesFound;
    };
    EXPECT_EQ(found("2026"), 1);
    EXPECT_EQ(found("1996"), 1);
    EXPECT_EQ(found("arrow"), 1);
    EXPECT_EQ(found("sun"), 1);
    EXPECT_EQ(found("8594"), 0); // a character reference is no word
}

TEST(HtmlPages, TitlesArePlainText) {
    // CR, LF and two spaces become one space. 8212 is the em dash, byte 97 in the code page;
    // 0x2192 has no byte there and becomes a question mark, where a page body would get a numeric
    // reference. The no-break space becomes A0 and is not trimmed from the end.
    EXPECT_EQ(plainTitle("A &amp; B\r\n  &#8212; &#x2192;&#233;&nbsp;"), "A & B \x97 ?\xE9\xA0");
    EXPECT_EQ(plainTitle("&bogus; &#; &"), "&bogus; &#; &");
    // Titles of the contents file keep their blanks: help topics are asked for by exact title.
    EXPECT_EQ(plainTitle("Edit Personnel  (Optional)", false), "Edit Personnel  (Optional)");
}

TEST(HtmlPages, LinksBetweenFilesOfTheBookLeadToTheirModules) {
    // Keys are paths from the book's root, values the module titles that links have to name. One
    // title has an ampersand, to show that it is escaped inside the attribute.
    const std::map<std::string, std::string> titles = {
        {"index.html", "Start"}, {"tutorial.html", "Tutorial & More"}, {"sub/deep.html", "Deep"}};
    // The page is the file holding the link: a relative address is resolved from its folder, so
    // ../index.html in sub/deep.html leads to index.html.
    struct Case {
        const char* page;
        std::string in, out;
    };
    // The fragment moves behind the slash that ends the title, and a query is dropped:
    // tutorial.html?x=1#a keeps only #a. %2F is decoded before the lookup, the quoting stays as
    // written, and a link from a page to itself shrinks to its fragment.
    const std::vector<Case> cases = {
        {"index.html", "<a href=\"tutorial.html\">t</a>",
         "<a href=\"VQLink://Tutorial &amp; More/\">t</a>"},
        {"index.html", "<A class=x HREF='sub/deep.html#s1.2'>",
         "<A class=x HREF='VQLink://Deep/#s1.2'>"},
        {"sub/deep.html", "<a href=../index.html>", "<a href=VQLink://Start/>"},
        {"index.html", "<a href=\"index.html#top\">", "<a href=\"#top\">"},
        {"index.html", "<a href=\"tutorial.html?x=1#a\">",
         "<a href=\"VQLink://Tutorial &amp; More/#a\">"},
        {"index.html", "<a href=\"sub%2Fdeep.html\">", "<a href=\"VQLink://Deep/\">"},
        // Left as they are: places in the page, other addresses, files outside the book,
        // other tags and attributes.
        {"index.html", "<a href=\"#x\">", "<a href=\"#x\">"},
        {"index.html", "<a href=\"https://example.org/tutorial.html\">",
         "<a href=\"https://example.org/tutorial.html\">"},
        {"index.html", "<a href=\"mailto:a@b\">", "<a href=\"mailto:a@b\">"},
        {"index.html", "<a href=\"../outside.html\">", "<a href=\"../outside.html\">"},
        {"index.html", "<a href=\"missing.html\">", "<a href=\"missing.html\">"},
        {"index.html", "<link href=\"tutorial.html\"><abbr href=\"tutorial.html\">",
         "<link href=\"tutorial.html\"><abbr href=\"tutorial.html\">"},
        {"index.html", "<a data-href=\"tutorial.html\">", "<a data-href=\"tutorial.html\">"},
        {"index.html", "<a href=\"tutorial.html", "<a href=\"tutorial.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(linkPagesToModules(c.in, c.page, titles), c.out);
    }
    EXPECT_EQ(bookRelativePath("./a/../b//c.html"), "b/c.html");
    // The first .. cancels a, the second has nothing left to cancel; the empty result says that
    // the path leaves the book.
    EXPECT_EQ(bookRelativePath("a/../../c.html"), "");
}

TEST(HtmlPages, PicturesAreMarkedViewableUnlessTheySayOtherwise) {
    struct Case {
        std::string in, out;
    };
    // The mark goes in just before the end of the tag, and a slash there belongs to that end even
    // after an unquoted value: src=a.png/ becomes src=a.png VIEWABLE=1/. An existing mark counts
    // in capitals or small letters and whatever its value, so a page's own viewable=0 is not
    // overruled.
    const std::vector<Case> cases = {
        {"<P><IMG SRC=\"a.png\" ALT=\"A\"></P>", "<P><IMG SRC=\"a.png\" ALT=\"A\" VIEWABLE=1></P>"},
        {"<img src=a.png/><img src='b.png' />",
         "<img src=a.png VIEWABLE=1/><img src='b.png' VIEWABLE=1 />"},
        {"<IMG\nSRC=\"c.png\">x<IMG SRC=\"d.png\">",
         "<IMG\nSRC=\"c.png\" VIEWABLE=1>x<IMG SRC=\"d.png\" VIEWABLE=1>"},
        // Kept: a picture marked either way, other tags, an unclosed tag.
        {"<IMG SRC=\"a.png\" viewable=0>", "<IMG SRC=\"a.png\" viewable=0>"},
        {"<IMG SRC=\"a.png\" VIEWABLE=\"1\">", "<IMG SRC=\"a.png\" VIEWABLE=\"1\">"},
        {"<imgx src=a><p>img</p>", "<imgx src=a><p>img</p>"},
        {"<IMG SRC=\"a.png\"", "<IMG SRC=\"a.png\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(markImagesViewable(c.in), c.out);
    }
    // What the reader's View Image command asks of a page holds for a marked one.
    EXPECT_TRUE(reader::HasViewableImage(markImagesViewable("<P><IMG SRC=\"a.png\"></P>")));
}
