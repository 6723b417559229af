// Hit highlighting: colour tags for hits and ranges put back into the page at the places the
// matcher found, with the markup of the page as written.
#include "reader/Highlight.h"
#include "Corpus.h"
#include "platform/PlainText.h"
#include "reader/HtmlUtil.h"
#include "reader/Qirn.h"
#include "reader/Search.h"

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

using namespace reader;

namespace {

const std::string RED = "<font color=\"#FF0000\">";
const std::string FUCHSIA = "<font color=\"#FF00FF\">";
const std::string RANGE = "<TEXT_RANGE><font color=\"#008000\">";
const std::string END_RANGE = "</font></TEXT_RANGE>";

std::string highlight(const std::string& text, const std::string& body, MatchCondition condition,
                      uint8_t range = 30, bool all = false) {
    TQIRN qirn;
    TQIRNOptions o;
    o.searchText = text;
    o.condition = condition;
    o.range = range;
    qirn.BuildPhraseLists(o);
    THighlight h;
    h.highlightAll = all;
    std::string html = body;
    h.HighlightText(o, html);
    return html;
}

size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// Hit colours opened, less those opened again by the range repair: after a range's end mark
// (a hit's font still open there continues after the range), and where the range colour was
// closed around the closing tag of an element opened before it. Only other opening tags (and
// the range colour's own close after the end mark) stand between such a colour and the mark
// or the range colour opened again.
size_t hitStarts(const std::string& s) {
    const std::string GREEN = "<font color=\"#008000\">";
    size_t n = 0;
    bool reopening = false;
    std::string before, last; // the two tags before this one
    for (size_t i = s.find('<'); i != std::string::npos; i = s.find('<', i)) {
        const size_t end = s.find('>', i);
        if (end == std::string::npos) break;
        const std::string tag = s.substr(i, end + 1 - i);
        const bool textBefore = i > 0 && s[i - 1] != '>';
        i = end + 1;
        if (textBefore) reopening = false;
        if (tag == RED || tag == FUCHSIA) {
            if (!reopening) ++n;
        } else if (tag == "</TEXT_RANGE>") {
            reopening = true;
        } else if (tag == GREEN && before == "</font>" && last.size() > 2 && last[1] == '/') {
            // Not the range colour opened again after the end of a paragraph.
            static const std::string kInline[] = {"</B>",  "</I>",      "</U>",
                                                  "</A>",  "</FONT>",   "</font>",
                                                  "</EM>", "</STRONG>", "</SPAN>"};
            reopening =
                std::find(std::begin(kInline), std::end(kInline), last) != std::end(kInline);
        } else if (tag[1] == '/' && !(tag == "</font>" && last == "</TEXT_RANGE>")) {
            reopening = false;
        }
        before = last;
        last = tag;
    }
    return n;
}

std::string words(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += "w" + std::to_string(i) + " ";
    return s;
}

} // namespace

TEST(Highlight, ColoursEveryHitOfOnePhrase) {
    EXPECT_EQ(highlight("door", "<BODY><P>Fire door, DOORS and door</P></BODY>",
                        MatchCondition::WholeWords),
              "<BODY><P>Fire " + RED + "door</font>, DOORS and " + RED + "door</font></P></BODY>");
    // A hit that spans an inline tag keeps it inside the colour; a hit after a paragraph tag
    // is coloured after the tag.
    EXPECT_EQ(highlight("firedoor", "<BODY><P>FIRE<B>DOOR</B>", MatchCondition::WholeWords),
              "<BODY><P>" + RED + "FIRE<B>DOOR</font></B>");
    // Comments and runs of blanks go; CR and LF become blanks.
    EXPECT_EQ(highlight("x", "<BODY>a  <!-- c -->\r\n b", MatchCondition::WholeWords), "<BODY>a b");
}

TEST(Highlight, ProgramListingsKeepTheirLinesAndBlanks) {
    // Inside PRE nothing but the colour tags changes; outside it blanks still collapse.
    EXPECT_EQ(highlight("fire", "<BODY>a \r\n b<PRE>\nint  fire;\r\n  door = 1;\n\n</pre>c  d",
                        MatchCondition::WholeWords),
              "<BODY>a b<PRE>\nint  " + RED + "fire</font>;\r\n  door = 1;\n\n</pre>c d");
    // Nested and unclosed listings: the text after the last closing tag collapses again.
    EXPECT_EQ(
        highlight("x", "<BODY><pre><PRE>a\n\nb</PRE>\n\n</pre>\n\nc", MatchCondition::WholeWords),
        "<BODY><pre><PRE>a\n\nb</PRE>\n\n</pre> c");
    EXPECT_EQ(highlight("x", "<BODY><pre>a\n  b", MatchCondition::WholeWords), "<BODY><pre>a\n  b");
}

TEST(Highlight, RangesOfSeveralPhrases) {
    // Hits at word indexes 5 and 20 with range 30, a third FIRE at 300.
    const std::string body =
        "<BODY>" + words(0, 5) + "fire " + words(6, 20) + "door " + words(21, 300) + "fire</BODY>";
    const std::string out = highlight("fire door", body, MatchCondition::WholeWords);
    EXPECT_EQ(count(out, "<TEXT_RANGE>"), 1u);
    EXPECT_EQ(hitStarts(out), 2u);
    EXPECT_NE(out.find(RANGE + RED + "fire</font>"), std::string::npos);
    EXPECT_EQ(hitStarts(highlight("fire door", body, MatchCondition::WholeWords, 30, true)), 3u);
    // Overlapping ranges become one pair of marks.
    const std::string twice =
        highlight("a b", "<BODY>a b a b</BODY>", MatchCondition::WholeWords, 0);
    EXPECT_EQ(count(twice, "<TEXT_RANGE>"), 1u);
    EXPECT_EQ(count(twice, "</TEXT_RANGE>"), 1u);
    EXPECT_EQ(hitStarts(twice), 4u);
    EXPECT_NE(twice.find("b</font></TEXT_RANGE></font>" + RED + "</font></BODY>"),
              std::string::npos)
        << twice;
}

TEST(Highlight, SynonymsAndEntities) {
    TQIRNOptions o;
    o.phraseCount = 1;
    o.condition = MatchCondition::AnySubstring;
    o.phrases[0] = {{"FIRE", WordNode::PhraseOrSynonym},
                    {"R;D", WordNode::PhraseOrSynonym},
                    {"FIRE", WordNode::PhraseOrSynonym}};
    THighlight h;
    std::vector<std::string> messages;
    h.onMessage = [&](const std::string& m) { messages.push_back(m); };
    std::string html = "<BODY>R&amp;D fire &bogus; x&y";
    h.HighlightText(o, html);
    // The entity inside the hit is restored as written; a synonym takes the synonyms colour.
    EXPECT_EQ(html, "<BODY>" + FUCHSIA + "R&amp;D</font> " + RED + RED +
                        "fire</font></font> &bogus; x&y");
    EXPECT_EQ(messages, (std::vector<std::string>{"Illegal HTML character found",
                                                  "Illegal HTML character found"}));
    messages.clear();
    html = "<BODY>fire <B";
    h.HighlightText(o, html);
    EXPECT_EQ(messages, (std::vector<std::string>{"Illegal HTML tag found"}));
    EXPECT_EQ(html, "<BODY>" + RED + RED + "fire</font></font> <B");
}

TEST(Highlight, RangeAroundAFontClosedInside) {
    const std::string out =
        highlight("a b", "<BODY><FONT SIZE=2>x a</FONT> b</BODY>", MatchCondition::WholeWords);
    // The font opened before the range is closed inside it: the range colour is closed
    // before that tag and opened again after it, and both marks stay.
    EXPECT_NE(out.find("</font></FONT><font color=\"#008000\">"), std::string::npos) << out;
    EXPECT_EQ(count(out, "<TEXT_RANGE>"), 1u);
    EXPECT_EQ(count(out, "</TEXT_RANGE>"), 1u);
}

// A page of many bold tags never closed and many stray closing tags inside one range: each
// stray tag closes and reopens what the range opened, at a cost bounded per tag, so the page
// grows by a bounded factor instead of by the product of the two counts.
TEST(Highlight, AHostilePageOfUnclosedAndStrayTagsGrowsInProportion) {
    std::string page = "<BODY>a";
    for (int i = 0; i < 2000; ++i) page += "<B>";
    for (int i = 0; i < 2000; ++i) page += "</I>";
    page += " b</BODY>";
    const std::string out = highlight("a b", page, MatchCondition::WholeWords);
    EXPECT_EQ(count(out, "<TEXT_RANGE>"), 1u);
    EXPECT_LT(out.size(), 64 * page.size());
}

TEST(Highlight, AgreesWithTheMatcherOnACorpus) {
    using namespace reader::fixtures;
    const Corpus corpus = makeSyntheticCorpus({.seed = 5, .modules = 30, .vocabulary = 300});
    TQIRN qirn;
    TSearch matcher;
    for (const Query& q : makeQueries(corpus, 9, 40, false)) {
        TQIRNOptions o;
        o.searchText = q.text;
        o.condition = q.condition;
        qirn.BuildPhraseLists(o);
        for (const BookModule& m : corpus.book.modules) {
            matcher.PrepareText(platform::toAsciiUpper(m.html));
            matcher.FindPhraseWords(o);
            THighlight h;
            h.highlightAll = true;
            std::string body = m.html.substr(m.html.find("<BODY>"));
            h.HighlightText(o, body);
            EXPECT_EQ(hitStarts(body), matcher.hits().size()) << q.text;
        }
    }
}

TEST(HtmlUtil, ColoursAndEntities) {
    EXPECT_EQ(ColorToHtml(0x0000FF), "#FF0000");
    EXPECT_EQ(ColorToHtml(0x008000), "#008000");
    EXPECT_EQ(ColorToHtml(0x123456), "#563412");
    struct Case {
        const char* entity;
        bool ok;
        char ch;
    };
    const Case cases[] = {
        {"agrave", true, '\xE0'}, {"Agrave", true, '\xC0'}, {"&#65;", true, 'A'},
        {"#65", true, 'A'},       {"&amp;", true, '&'},     {"nbsp", true, '\xA0'},
        {"yuml", true, '\xFF'},   {"AMP", false, 0},        {"#", false, 0},
        {"#256", false, 0},       {"#6x", false, 0},        {"", false, 0},
    };
    for (const Case& c : cases) {
        char ch = 0;
        EXPECT_EQ(HtmlEntityToChar(c.entity, ch), c.ok) << c.entity;
        if (c.ok) {
            EXPECT_EQ(ch, c.ch) << c.entity;
        }
    }
}
