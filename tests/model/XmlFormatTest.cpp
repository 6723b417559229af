// The XML element format: escaping, value encodings, the string tag scanner and the field
// readers.
#include "model/ItemCaptions.h"
#include "model/XmlFields.h"
#include "model/XmlWriter.h"
#include "platform/UiServices.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(XmlEscape, WritesEntitiesLineBreaksAndWindows1252CharactersAsReferences) {
    struct Case {
        std::string text;
        std::string written;
    };
    // A CR LF pair inside the text becomes one &#x0085; reference, while blanks and breaks at the
    // end are dropped. Bytes 0x80 to 0x9F are written by their Unicode number, such as 0x80 as
    // &#x20AC;, and higher ones such as 0xE9 stay as single bytes.
    const Case cases[] = {
        {"A<B & \"C\"\r\nx", "A&lt;B &amp; &quot;C&quot;&#x0085;x"},
        {"trailing\r\n", "trailing"},
        {"blanks and breaks  \r\n \r\n", "blanks and breaks"},
        {"a>b", "a&gt;b"},
        {std::string("x\x04y\nz"), "xyz"},
        {"\x80 5", "&#x20AC; 5"}, // euro sign
        {"\x93quoted\x94", "&#x201C;quoted&#x201D;"},
        {"\x81", "&#x0081;"},   // undefined in the code page: kept by its number
        {"caf\xE9", "caf\xE9"}, // ISO-8859-1 characters as they are
        {"  leading kept", "  leading kept"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xmlEscape(c.text), c.written) << c.text;
        // Reading gives the text back (less what the writer drops at the end).
        std::string expected = c.text;
        while (!expected.empty() &&
               (expected.back() == '\r' || expected.back() == '\n' || expected.back() == ' '))
            expected.pop_back();
        if (expected.find('\n') != std::string::npos && expected.find("\r\n") == std::string::npos)
            continue; // lone line feeds are dropped
        std::string stripped;
        for (const char ch : expected)
            if (ch != 4) stripped += ch;
        EXPECT_EQ(xmlUnescape(c.written), stripped) << c.written;
    }
}

TEST(XmlEscape, EveryByteOfTheCodePageRoundTrips) {
    // Every byte an XML document can hold; the other control characters are left out.
    std::string all;
    // Collects the 28 control characters below 0x20 other than tab, CR and LF. The writer has to
    // remove them without leaving a trace, which the "ab" result at the end checks.
    std::string controls;
    for (int c = 1; c < 256; ++c) {
        if (c == '\t' || c >= 0x20) all += static_cast<char>(c);
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') controls += static_cast<char>(c);
    }
    // Plain letters close the text, so the writer's trimming of the tail cannot touch a byte under
    // test.
    all += "end";
    EXPECT_EQ(xmlUnescape(xmlEscape(all)), all);
    EXPECT_EQ(xmlEscape("a" + controls + "b"), "ab");
}

TEST(XmlEscape, FieldLineAndValueEncodings) {
    // Depth 2 indents by four blanks. The content is escaped and loses its trailing blank, and the
    // line ends with CR LF.
    EXPECT_EQ(XmlElementLine(2, "name", "A & B "), "    <name>A &amp; B</name>\r\n");
    EXPECT_EQ(xmlFraction(0.25f), "0.25000");
    EXPECT_EQ(xmlFraction(12.5f), "12.50000");
    // A value that is not a number is still written as something a reader can parse.
    EXPECT_EQ(xmlFraction(std::numeric_limits<float>::quiet_NaN()), "0.0");
    // Letters run from the highest bit down, A for 0x80 to H for 0x01. 0xF4 is 11110100, which
    // gives A, B, C, D and F. The second argument limits the letters to the first six, so 0x01
    // alone gives nothing.
    EXPECT_EQ(xmlLetterBits(0xF4, 6), "ABCDF");
    EXPECT_EQ(xmlLetterBits(0x01, 6), "");
    // An entry takes twelve hexadecimal digits, four for each of its three numbers, and entries
    // follow one another without a separator.
    EXPECT_EQ(xmlHistoryText(THistory{2, {{0x1234, 0xABCD, 1}, {0, 0xFFFF, 0x10}}}),
              "1234ABCD00010000FFFF0010");
}

TEST(XmlUnescape, LineEndsOfTheFileAndNonBreakingBlanks) {
    // A line end of the file itself is only layout and reads as a blank; a line break that belongs
    // to the text arrives as the reference &#x0085; instead.
    EXPECT_EQ(xmlUnescape("a\r\nb"), "a b");
    EXPECT_EQ(xmlUnescape("a&#160;b"), "ab");
    // The result of one replacement is not scanned again. Otherwise an escaped "&lt;" in the
    // user's text would turn into "<".
    EXPECT_EQ(xmlUnescape("&amp;lt;"), "&lt;");
    EXPECT_EQ(xmlUnescape("&AMP;"), "&");
    EXPECT_EQ(xmlUnescape("fish & chips"), "fish & chips");
    EXPECT_EQ(xmlUnescape("&#x2603;"), "&#x2603;"); // no character of the code page
    // References side by side, at both ends, and a line end inside one.
    EXPECT_EQ(xmlUnescape("&lt;&gt;&amp;&quot;"), "<>&\"");
    EXPECT_EQ(xmlUnescape("&#x0085;x&#x20AC;"), "\r\nx\x80");
    EXPECT_EQ(xmlUnescape("a&\r\n"), "a& ");
    // A lone CR is dropped before the reference is recognised, so a name split by one still reads
    // as an ampersand.
    EXPECT_EQ(xmlUnescape("&am\rp;"), "&");
    EXPECT_EQ(xmlUnescape(""), "");
}

namespace {
struct Scan {
    std::string tag;
    std::string content;
};
// Takes the text by value because reading a tag uses up the text it is given. The empty tag that
// marks the end is recorded too, which is why expected lists finish with an empty pair.
std::vector<Scan> scanAll(std::string text) {
    std::vector<Scan> out;
    for (;;) {
        Scan s;
        ReadNextXmlTag(text, s.tag, s.content);
        out.push_back(s);
        if (s.tag.empty()) break;
    }
    return out;
}
} // namespace

TEST(ReadNextXmlTag, TakesElementsOneByOne) {
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // Nested elements of the same name are counted, so an element ends at its own closing tag:
    // "<x><x>in</x></x>" gives the inner element as content. Names match whatever their case and
    // come back in lower case without attributes. A self-closing tag does not add to the count; on
    // its own it comes back with its slash, as "empty/", and no content.
    const Case cases[] = {
        {"<a> 1 </a><B>two</b>", {{"a", "1"}, {"b", "two"}, {"", ""}}},
        {"<x><x>in</x></x>", {{"x", "<x>in</x>"}, {"", ""}}},
        {"<x>a<x y='1'>b</x>c</x>", {{"x", "a<x y='1'>b</x>c"}, {"", ""}}},
        {"<X><x>a</X><x>b</x></x>", {{"x", "<x>a</X><x>b</x>"}, {"", ""}}},
        {"<x>a</x><x>b</x>", {{"x", "a"}, {"x", "b"}, {"", ""}}},
        {"<x><x/></x>", {{"x", "<x/>"}, {"", ""}}},
        {"<name id=\"7\">v</name>", {{"name", "v"}, {"", ""}}},
        {"<empty/><n>1</n>", {{"empty/", ""}, {"n", "1"}, {"", ""}}},
        {"no tags", {{"", ""}}},
    };
    for (const Case& c : cases) {
        const std::vector<Scan> got = scanAll(c.text);
        // Stops the test on a length mismatch, since the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].tag, c.expected[i].first) << c.text;
            EXPECT_EQ(got[i].content, c.expected[i].second) << c.text;
        }
    }
    EXPECT_TRUE(ui.calls().empty());
    platform::setUi(nullptr);
}

TEST(ReadNextXmlTag, AnUnclosedElementIsReportedAndItsContentReadOn) {
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    const std::vector<Scan> got = scanAll("<open><a>1</a>");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].tag, "a");
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "Closing tag \"</open>\" not found!");
    platform::setUi(nullptr);
}

// Unclosed elements: each is read on after its opening tag, the inner elements that are closed
// come out whole, and the box is shown once for the text however many are unclosed.
TEST(XmlTagScanner, UnclosedElementsAreReadOnAndReportedOnce) {
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    // In "<a><a>x</a>" the second opening tag raises the count to 2 and the only closing tag
    // lowers it to 1, so the first element is unclosed and reading goes on just behind its opening
    // tag. In the row starting "<x><y></x>" the stray <y> is merely content of x, because x is
    // closed.
    const struct {
        std::string text;
        std::vector<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {"<open><a>1</a><open><b>2</b>", {{"a", "1"}, {"b", "2"}}},
        {"<a><a>x</a>", {{"a", "x"}}},
        {"<a><a x='1'>y</A><c/><a>z</a>", {{"a", "y"}, {"c/", ""}, {"a", "z"}}},
        {"<x><y></x><y><x></x></y>", {{"x", "<y>"}, {"y", "<x></x>"}}},
        {"<p></q><q><p></p>", {{"p", ""}}},
    };
    for (const auto& c : cases) {
        ui.clear();
        XmlTagScanner scanner(c.text);
        std::vector<std::pair<std::string, std::string>> got;
        std::string tag;
        std::string_view content;
        while (scanner.Next(tag, content)) got.emplace_back(tag, std::string(content));
        EXPECT_EQ(got, c.expected) << c.text;
        // At most one box rather than exactly one: a row whose outer elements are closed shows
        // none.
        EXPECT_LE(ui.calls().size(), 1u) << c.text;
    }
    // A hundred thousand unclosed elements: one box, read at once.
    ui.clear();
    std::string deep;
    // A scanner that searched the rest of the text for every opening tag would go through up to
    // 800,000 characters 100,000 times.
    for (int i = 0; i < 100000; ++i) deep += "<xkorva>";
    deep += "<a>1</a>";
    XmlTagScanner scanner(deep);
    std::string tag;
    std::string_view content;
    ASSERT_TRUE(scanner.Next(tag, content));
    EXPECT_EQ(tag, "a");
    EXPECT_FALSE(scanner.Next(tag, content));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "Closing tag \"</xkorva>\" not found!");
    platform::setUi(nullptr);
}

TEST(XmlParsers, NumbersDatesPersonsAndAnswers) {
    // The last argument is the result for text that is no number or lies outside the two limits,
    // so "7" with the limits 0 and 6 gives 0. A leading "$" marks a hexadecimal number.
    EXPECT_EQ(ParseXmlInt(" 42 ", -2147483647, 2147483647, 0), 42);
    EXPECT_EQ(ParseXmlInt("$1F", -2147483647, 2147483647, 0), 31);
    EXPECT_EQ(ParseXmlInt("abc", -2147483647, 2147483647, 0), 0);
    EXPECT_EQ(ParseXmlInt("-2147483648", -2147483647, 2147483647, 0), 0);
    EXPECT_EQ(ParseXmlInt("7", 0, 6, 0), 0);
    EXPECT_EQ(ParseXmlUnsigned("4294967295"), 4294967295u);
    EXPECT_EQ(ParseXmlUnsigned("x"), 0u);
    // Unreadable text quietly becomes 0, but a number that does not fit 32 unsigned bits throws.
    // The import turns that exception into a refusal of the whole file.
    EXPECT_THROW(ParseXmlUnsigned("-1"), XmlRangeError);
    EXPECT_THROW(ParseXmlUnsigned("4294967296"), XmlRangeError);
    EXPECT_EQ(ParseXmlDate("  /  /    "), 0);
    EXPECT_EQ(ParseXmlDate("03/01/2018"), 2458179);
    EXPECT_EQ(ParseXmlLetterBits("$0F"), 0x0F);
    // Only capital letters count here: A gives 0x80 and H gives 0x01, while the small b adds
    // nothing.
    EXPECT_EQ(ParseXmlLetterBits("AbH"), 0x81);
    struct Answer {
        const char* text;
        uint8_t code;
    };
    for (const Answer a :
         {Answer{"Yes", 0}, Answer{"No", 1}, Answer{"Partial", 2}, Answer{"Unknown", 3},
          Answer{"N/A", 4}, Answer{"maybe", 3}, Answer{"", 3}})
        EXPECT_EQ(parseXmlAnswer(a.text), a.code) << a.text;

    TElement element;
    for (const char* name : {"Ann Archer", "Bob", "ann archer"}) {
        auto person = std::make_unique<TPersonnel>();
        person->name = name;
        // The count is read before the person is appended, so the ids run 0x30000, 0x30001,
        // 0x30002. The third name equals the first apart from case, which shows that the earliest
        // match wins.
        person->objectId = 0x30000 + static_cast<uint32_t>(element.personnelCount);
        appendPerson(element, person);
    }
    EXPECT_EQ(ParseXmlPerson(element, " ANN ARCHER "), 0x30000u); // the first of equal names
    EXPECT_EQ(ParseXmlPerson(element, "bob"), 0x30001u);
    EXPECT_EQ(ParseXmlPerson(element, "12345"), 0u);
    EXPECT_EQ(ParseXmlPerson(element, "Nobody"), 0u);
}

TEST(XmlFieldReaders, RangesDefaultsAndRangeErrors) {
    TElement element;
    TCategory category;
    // Weights of 0 and 101 fall back to the default 10, while a negative weight throws.
    for (const auto& [text, weight] :
         std::vector<std::pair<std::string, int>>{{"0", 10}, {"101", 10}, {"55", 55}}) {
        ASSERT_TRUE(ReadXmlCategoryField("weight", text, element, category));
        EXPECT_EQ(category.weight, weight) << text;
    }
    EXPECT_THROW(ReadXmlCategoryField("weight", "-1", element, category), XmlRangeError);

    TTemplate item;
    ReadXmlTemplateField("perfimpact", "7", element, item);
    EXPECT_EQ(item.perfImpact, 0);
    // The field names ending in "nrx" use another scale and are converted, 7 to 4 and 10 to 5; the
    // plain field above treats 7 as out of range and gives 0.
    ReadXmlTemplateField("safeimpactnrx", "7", element, item);
    EXPECT_EQ(item.safeImpact, 4);
    ReadXmlTemplateField("costimpactnrx", "10", element, item);
    EXPECT_EQ(item.costImpact, 5);
    EXPECT_THROW(ReadXmlTemplateField("schdimpactnrx", "600", element, item), XmlRangeError);
    item.udf = 0x01;
    ReadXmlTemplateField("udf", "A c H", element, item);
    EXPECT_EQ(item.udf, 0x81 | 0x01);
    // Thirty digits hold two complete entries of twelve; the six left over are dropped. A
    // character that is no hexadecimal digit throws instead.
    ReadXmlTemplateField("historydata", std::string(30, 'A'), element, item);
    EXPECT_EQ(item.history.count, 2);
    EXPECT_THROW(ReadXmlTemplateField("historydata", "12345678901G", element, item), XmlRangeError);
    ReadXmlTemplateField("xtrend", "+", element, item);
    EXPECT_EQ(item.trendSign, '+');
    EXPECT_EQ(item.earlierLevel, ' ');
    EXPECT_FALSE(ReadXmlTemplateField("unknown", "1", element, item));
    EXPECT_TRUE(ReadXmlTemplateField("idnum", "A-1.2", element, item));

    // The numbers already taken are remembered outside the element, so they are cleared first. The
    // second template asks for 7 as well and keeps its preset 0, which leaves it to be numbered
    // later.
    ResetRiskIdRegistry();
    TTemplate first, second;
    second.riskidnum = 0;
    ReadXmlTemplateField("riskidnum", "7", element, first);
    ReadXmlTemplateField("riskidnum", "7", element, second);
    EXPECT_EQ(first.riskidnum, 7);
    EXPECT_EQ(second.riskidnum, 0);

    TQuestion question;
    ReadXmlQuestionField("response", "bogus", element, question);
    EXPECT_EQ(question.status, kAnswerUnknown);
    EXPECT_EQ(question.answer, kAnswerUnknown);
    ReadXmlQuestionField("pastform", "Line one\r\n\r\nline two", element, question);
    EXPECT_EQ(question.currentForm, "Line one  line two");

    TSecClassInfo info;
    // Starting with the bits set shows that reading replaces them: "[ac]" leaves 0x40 and 0x10
    // only. Here small letters count, and A stands for 0x40.
    info.reasons = 0xFF;
    ReadXmlSecClassField("reason", "[ac]", element.secClassInfo);
    ReadXmlSecClassField("reason", "[ac]", info);
    EXPECT_EQ(info.reasons, 0x40 | 0x10);

    TActionItem action;
    EXPECT_FALSE(ReadXmlActionField("probability", "3", element, false, action));
    EXPECT_TRUE(ReadXmlActionField("probability", "3", element, true, action));
    EXPECT_EQ(action.probability, 3);

    ReadXmlHeaderField("udfnames", "One\r\n\r\nThree", element);
    // The empty second line is filled with the default name "UDF (B)", so the third name keeps its
    // place.
    EXPECT_EQ(element.udfNames.substr(0, 20), "One\r\nUDF (B)\r\nThree\r");
    EXPECT_FALSE(ReadXmlHeaderField("msx", "01/01/2020", element));
    ReadXmlHeaderField("ms40", "01/01/2020", element);
    // The number in the tag is a zero-based index, so "ms40" needs at least 41 entries. An absurd
    // index throws before the list could grow to match it.
    EXPECT_GE(element.milestones.size(), 41u);
    EXPECT_THROW(ReadXmlHeaderField("ms99999999", "01/01/2020", element), XmlRangeError);
}
