// Speed reading: which sentences of paragraphs and list items survive the two modes, the
// word file, the entity round trip and the plain-text measure behind the percentage.
#include "reader/SpeedRead.h"

#include <gtest/gtest.h>

using namespace reader;

namespace {

// Shortens small pages with ReduceForSpeedRead and compares the whole page with the expected one.
// Mode 1 keeps the opening sentence of a block and adds those with a number, a list word, a new
// acronym, a name, emphasis or a search range; mode 2 drops the opening sentence unless it has a
// reason of its own to stay. In the word list "---" ends the section that serves both modes, so
// VALVE counts in both and PUMP in mode 1 only, and "***" closes the words of the file. The
// remaining tests cover pages heavy with emphasis or capitals, the reading of the word file, and
// the plain text and percentage.
const SpeedWordList kWords = {"VALVE", "---", "PUMP", "***"};

// Takes the page by value because the reduction works in place; the caller's text stays whole for
// the other mode.
std::string reduce(std::string html, int mode, const SpeedWordList& words = kWords) {
    ReduceForSpeedRead(words, mode, html);
    return html;
}

// The frame is part of each comparison, so a change to the head or the closing tags would show as
// well.
std::string page(const std::string& body) {
    return "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>" + body + "</BODY></HTML>";
}

struct Case {
    const char* name;
    std::string body;
    std::string mode1; // the body after mode 1
    std::string mode2; // the body after mode 2
};

class SpeedReadCases : public ::testing::TestWithParam<Case> {};

TEST_P(SpeedReadCases, KeepsTheSentencesOfBothModes) {
    const Case& c = GetParam();
    // Both modes start from the full page; mode 2 is not applied to the result of mode 1.
    EXPECT_EQ(reduce(page(c.body), 1), page(c.mode1)) << c.name;
    EXPECT_EQ(reduce(page(c.body), 2), page(c.mode2)) << c.name;
}

// An empty expectation means that the paragraph goes with its tags. A kept sentence brings the
// blank before it, hence "<P> Keep a clearance" once the opening sentence is gone. The point in
// "3.5" ends no sentence, and the "2." of an outline does not count as a number.
INSTANTIATE_TEST_SUITE_P(
    Paragraphs, SpeedReadCases,
    ::testing::Values(
        Case{"three plain sentences", "<P>The door is open. It was left so. Nobody came by.</P>",
             "<P>The door is open.</P>", ""},
        Case{"a number keeps a sentence",
             "<P>The door is open. Keep a clearance of 3.5 m here.</P>",
             "<P>The door is open. Keep a clearance of 3.5 m here.</P>",
             "<P> Keep a clearance of 3.5 m here.</P>"},
        Case{"an outline number is no number",
             "<P>The door is open. 2. then it was shut again.</P>", "<P>The door is open.</P>", ""},
        Case{"words of the list: the first section serves both modes",
             "<P>The door is open. Check the pump daily. Check the valve daily.</P>",
             "<P>The door is open. Check the pump daily. Check the valve daily.</P>",
             "<P> Check the valve daily.</P>"},
        Case{"a new acronym is kept, a repeated one is not",
             "<P>The rule is old. The NFPA wrote it down. The NFPA is busy today.</P>",
             "<P>The rule is old. The NFPA wrote it down.</P>", ""},
        Case{"a proper name and a bullet",
             "<P>We walked home. Then came with Peter along. -- a dash here.</P>",
             "<P>We walked home. Then came with Peter along. -- a dash here.</P>", ""},
        Case{"emphasis opens and closes",
             "<P>Start is here. <B>Bold text is kept. And this is not. End of bold</B> here too. "
             "Plain again now.</P>",
             "<P>Start is here. <B>Bold text is kept. End of bold</B> here too.</P>", ""},
        Case{"a search range keeps what it holds",
             "<P>Start is here. <TEXT_RANGE>one thing is said. another thing is said.</TEXT_RANGE> "
             "done now. Plain text again.</P>",
             "<P>Start is here. <TEXT_RANGE>one thing is said. another thing is said.</TEXT_RANGE> "
             "done now.</P>",
             ""},
        Case{"e.g. does not end a sentence",
             "<P>Use tools e.g. a saw and more. Nothing else is said.</P>",
             "<P>Use tools e.g. a saw and more.</P>", ""},
        Case{"list items end at the next item",
             "<UL><LI>First item is this. Second one follows.<LI>Another item is here. And 12 "
             "more.</LI><LI>An item without an end. Stays whole.</UL>",
             "<UL><LI>First item is this.<LI>Another item is here. And 12 more.</LI><LI>An item "
             "without an end. Stays whole.</UL>",
             "<UL><P> And 12 more.</LI><LI>An item without an end. Stays whole.</UL>"},
        Case{"references end the reduction",
             "<P>Keep this one. Drop this one.</P><H2>Title stays</H2><P>REFERENCES</P><P>Gone "
             "1.</P><LI>Gone too.</LI>",
             "<P>Keep this one.</P><H2>Title stays</H2>", "<H2>Title stays</H2>"},
        Case{"a block without an end is left alone", "<P>One is here. Two is here.",
             "<P>One is here. Two is here.", "<P>One is here. Two is here."},
        Case{"an image survives mode 1 only",
             "<P><IMG SRC=\"a.gif\">Fig 1 shows it. Nothing else is said.</P>",
             "<P><IMG SRC=\"a.gif\">Fig 1 shows it.</P>", "<P>Fig 1 shows it.</P>"}),
    [](const auto& info) {
        // Test names may hold letters, digits and underscores only, so "e.g. does" becomes
        // "e_g__does". Two case names must not become equal this way.
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(SpeedRead, EntitiesComeBackAsWrittenAndMarkupStaysEscaped) {
    // &nbsp; separates words; &auml; stays a letter; the markup characters stay escaped, so
    // that "&lt;B&gt;" is never read as a bold tag; #156 and long entities stay as they are.
    const std::string body =
        "<P>A&nbsp;b&auml;r &lt;B&gt; is not bold&#156;. &eacute;t&amp;c &quot;x&quot;.</P>";
    // The result is compared with the input itself, so an entity that was decoded for the
    // reduction must return in its old spelling.
    EXPECT_EQ(reduce(page(body), 1), page(body));
}

TEST(SpeedRead, EmphasisHeavyPagesDoNotKeepSentencesForTheirEmphasis) {
    const std::string body =
        "<P><B>All of this text is bold. And so is this sentence here. And this.</B></P>";
    // Were emphasis still a reason, all three sentences would stay. The closing tag stood in a
    // dropped sentence and must be kept to match the opening one.
    EXPECT_EQ(reduce(page(body), 1), page("<P><B>All of this text is bold.</B></P>"));
}

TEST(SpeedRead, UpperCaseHeavyPagesIgnoreAcronymsAndNames) {
    const std::string body = "<P>THE DOOR IS OPEN. THE NFPA SAID SO. GO TO Peter NOW.</P>";
    // NFPA and Peter would each save their sentence on an ordinary page; here only the opening one
    // is left.
    EXPECT_EQ(reduce(page(body), 1), page("<P>THE DOOR IS OPEN.</P>"));
}

TEST(SpeedRead, WordFileSectionsCommentsAndSearchWords) {
    // The comment and the empty line give no entry, and a line starting with "--" becomes the mark
    // "---". The 300 letters are cut to 255, and "***" is added at the end, which makes five
    // entries.
    SpeedWordList words = parseSpeedReadWords("; comment\r\nvalve\r\n-- next section\r\npump\n" +
                                              std::string(300, 'x'));
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[0], "valve");
    EXPECT_EQ(words[1], "---");
    EXPECT_EQ(words[3].size(), 255u);
    EXPECT_EQ(words[4], "***");
    words.push_back("SEARCHWORD");
    // Search words are put behind "***"; cutting removes them and keeps the mark, so new ones can
    // be added. A list without the mark is left alone.
    CutSpeedReadWords(words);
    EXPECT_EQ(words.size(), 5u);
    SpeedWordList none = {"a"};
    CutSpeedReadWords(none);
    EXPECT_EQ(none.size(), 1u);
    EXPECT_TRUE(LoadSpeedReadWords(platform::NativePath("/nonexistent/speedrd.dat")).empty());
    // Without "---" mode 2 has no list words at all.
    EXPECT_EQ(
        reduce(page("<P>Plain start is here. Check the valve daily.</P>"), 2, {"VALVE", "***"}),
        page(""));
}

TEST(SpeedRead, PlainTextAndPercentage) {
    std::string html = "<html><head><title>x</title></head><body><!-- a > b -->Text <b>bold</b> "
                       "x > y <i>kept</i>";
    // The ">" inside the comment must not end it, and the title goes because text before the body
    // is dropped. From the bare ">" in "x > y" on, the text stays as written, its tags included.
    StripHtmlTags(html);
    EXPECT_EQ(html, "Text bold x > y <i>kept</i>");
    // Without a body tag the whole text is taken.
    std::string noBody = "<p>a</p>";
    StripHtmlTags(noBody);
    EXPECT_EQ(noBody, "a");
    // The share kept is rounded first and then taken from 100: 400 of 1000 is 40, which gives 60.
    // An empty original gives 0 instead of a division by zero.
    EXPECT_EQ(speedReadReduction(1000, 400), 60);
    EXPECT_EQ(speedReadReduction(3, 1), 67);   // 33.3 % kept
    EXPECT_EQ(speedReadReduction(200, 1), 99); // 0.5 % kept rounds away from zero
    EXPECT_EQ(speedReadReduction(0, 0), 0);
}

} // namespace
