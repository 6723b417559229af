// The report of the session's changes: one markup line per change-log entry, with its item,
// verb, field label, status and value, and the element texts in it escaped.
#include <gtest/gtest.h>

#include "fixtures/SampleElementBuilder.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "sync/FieldNames.h"
#include "sync/FieldTable.h"
#include "sync/SessionChanges.h"

namespace korva {
namespace {

// Base that Entry adds to the type number before storing it, so type 5 is stored as 0x8005.
// textEntry stores a bare length in the same place.
constexpr uint32_t kNumberKind = 0x8000;

// Packs a log entry by hand. The first part of the key goes into byteValue, cut to eight bits, and
// the other four into numbers. Exactly four characters are read from code, so it must not be
// shorter. The defaults 'M' and 'O' are the letters that the expected lines show as "Modified" and
// "ok".
TLogInfo Entry(std::array<uint16_t, 5> key, const char* code, uint32_t value, uint32_t type,
               char verb = 'M', char status = 'O') {
    TLogInfo e;
    e.byteValue = static_cast<uint8_t>(key[0]);
    e.numbers = {key[1], key[2], key[3], key[4]};
    std::copy(code, code + 4, e.fieldCode.begin());
    e.changeKind = verb;
    e.secondLetter = status;
    const uint32_t kind = kNumberKind + type;
    // Both halves of the eight value bytes are little-endian: value first, then kind. Value 0x0207
    // with type 2 gives 07 02 00 00 02 80 00 00.
    for (int i = 0; i < 4; ++i) {
        e.value[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        e.value[static_cast<size_t>(i + 4)] = static_cast<uint8_t>(kind >> (8 * i));
    }
    return e;
}

// Takes key, code and letters from Entry, then replaces the second half of the value with the byte
// count of the text. For "checked" that half is 07 00 00 00.
TLogInfo textEntry(std::array<uint16_t, 5> key, const char* code, const std::string& text) {
    TLogInfo e = Entry(key, code, 0, 0);
    const uint32_t length = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) {
        e.value[static_cast<size_t>(i)] = 0;
        e.value[static_cast<size_t>(i + 4)] = static_cast<uint8_t>(length >> (8 * i));
    }
    e.text = text;
    return e;
}

// Each test starts with one element in the open list whose log is empty, and passes its own
// entries to Line or Columns, or stores them in the element.
class SessionChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = sample::Make();
        made->logInfo.clear();
        // logCount is kept apart from logInfo, so the two have to be changed together, here and
        // wherever a test fills the log.
        made->logCount = 0;
        // 65541 is 1 * 65536 + 5. The key ending in 5, 1 in the value test names this person by
        // the low and high words of the id, and its line shows "[ann]".
        made->personnel[0]->objectId = 65541;
        made->personnel[0]->userid = "ann";
        element = appendOpenElement(made);
        // This global list is set again for each test. QWAC, TUDF and XYZW are left out on purpose
        // of the value test, which expects codes without a label in brackets.
        gFieldNames = {"TBDT=Begin activity of %s", "TIMP=Performance impact", "TINI=Initiator",
                       "TNTE=Notes of %s", "QANS=Answer"};
    }
    std::string Line(const TLogInfo& entry) {
        std::string markup;
        LogEntryToMarkup(*element, entry, markup);
        return markup;
    }
    // The columns and value of a one-line entry, without the colour directives.
    std::string Columns(const TLogInfo& entry) {
        std::string line = Line(entry);
        // Each directive is removed once, together with the line breaks on both sides, so that the
        // columns join up again. A second directive of the same colour would stay and fail the
        // comparison.
        for (const char* cut : {"\r\n|COLOR:$800000|\r\n", "\r\n|COLOR:$000000|\r\n"}) {
            const size_t at = line.find(cut);
            if (at != std::string::npos) line.erase(at, std::string(cut).size());
        }
        return line;
    }
    TElement* element = nullptr;
};

TEST_F(SessionChangesTest, ValuesByTypeAndFieldCode) {
    // Year, month, day; the expected text 03/04/2026 puts the month first.
    const int32_t day = EncodeJulian(2026, 3, 4);
    const uint32_t person = element->personnel[1]->objectId;
    // The answer cases keep the answer in the second byte and a number in the lowest one: 0x0207
    // reads as "Pa.7". QWAC has its weight in the high word, here 40. The TUDF value 0xA0 has bits
    // 7 and 5 set, which appear as the first and third of six places, "A-C---". Unknown verb and
    // status letters come out in brackets.
    const struct {
        TLogInfo entry;
        const char* columns;
    } cases[] = {
        {Entry({0, 1, 2, 0, 0}, "TBDT", static_cast<uint32_t>(day), 8),
         "\\TA-02\\TModified\\TBegin activity of Template\\Tok\\T03/04/2026\\*\r\n"},
        {Entry({0, 1, 1, 0, 0}, "TIMP", 6, 1),
         "\\TA-01\\TModified\\TPerformance impact\\Tok\\T(n/a)\\*\r\n"},
        {Entry({0, 1, 1, 0, 0}, "TINI", 0, 5, 'U', 'C'),
         "\\TA-01\\TUpdated\\TInitiator\\T---\\T---\\*\r\n"},
        {Entry({0, 1, 1, 2, 0}, "QANS", 0x0100, 2),
         "\\TA-01.2\\TModified\\TAnswer\\Tok\\T(No)\\*\r\n"},
        {Entry({0, 1, 1, 2, 0}, "QANS", 0x0207, 2),
         "\\TA-01.2\\TModified\\TAnswer\\Tok\\T(Pa.7)\\*\r\n"},
        {Entry({0, 1, 1, 1, 0}, "QWAC", (40u << 16) | 0x0400, 5),
         "\\TA-01.1\\TModified\\T[QWAC]\\Tok\\TN/A  Wgt: 40\\*\r\n"},
        {Entry({0, 1, 1, 2, 1}, "XYZW", 7, 1, 'Q', 'Z'),
         "\\TA-01.2 (1)\\T[Q]\\T[XYZW]\\T[Z]\\T7\\*\r\n"},
        {Entry({0, 0, 0, 5, 1}, "TUDF", 0xA0, 1),
         "\\T[ann]\\TModified\\T[TUDF]\\Tok\\T[A-C---]\\*\r\n"},
        {Entry({0, 0, 0, 6, 1}, "TINI", person, 5),
         "\\T?\\TModified\\TInitiator\\Tok\\TBen Baker\\*\r\n"},
        // A key that names a removed category or item shows what is left of it.
        {Entry({1, 9, 3, 0, 0}, "TIMP", 0, 1),
         "\\T#9/3\\TModified\\TPerformance impact\\Tok\\T(unk)\\*\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Columns(c.entry), c.columns);
}

// A text value leaves the value column of its line empty and follows below it under its own tab
// stops, after which the usual stops return. Backslashes are doubled and bars become \V, so the \B
// and |ADVPAGE| in the note stay plain text. Inner line breaks become \N, and those at the end are
// dropped.
TEST_F(SessionChangesTest, NotesStandBelowTheLineAndNeverActAsMarkup) {
    const std::string line =
        Line(textEntry({0, 1, 1, 0, 0}, "TNTE", "first \\B|ADVPAGE|\r\nsecond \x86x\r\n\r\n"));
    EXPECT_NE(line.find("\\TA-01\\TModified\\TNotes of Template\\Tok\r\n"), std::string::npos)
        << line;
    EXPECT_NE(
        line.find("\\T\\*\r\n|TABS:864,5760|\r\n\\*\\Nfirst \\\\B\\VADVPAGE\\V\\*\\Nsecond \x86x\\*"
                  "\r\n|TABS:288,1880,2880,5184,5760|\r\n"),
        std::string::npos)
        << line;
}

TEST_F(SessionChangesTest, SectionsSeparateKeysAndEndWithARule) {
    // The first two entries share a key and differ only in the field, while the third names
    // another item. That is what decides where an empty line is expected.
    element->logInfo = {Entry({0, 1, 1, 0, 0}, "TIMP", 1, 1), Entry({0, 1, 1, 0, 0}, "TINI", 0, 5),
                        Entry({0, 1, 2, 0, 0}, "TIMP", 2, 1)};
    element->logCount = 3;
    element->name = "Plan |x|";
    std::string markup;
    ElementChangesToMarkup(*element, markup);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // markup begins with the heading. The bars in the name must be escaped there as well.
    EXPECT_EQ(markup.rfind("|FONT:Times New Roman;12|\r\n\\BPlan \\Vx\\V\\b\\*\r\n", 0), 0u);
    const size_t first = markup.find("\\TA-01\\TModified\\TPerformance");
    const size_t second = markup.find("\\TA-01\\TModified\\TInitiator");
    const size_t third = markup.find("\\TA-02\\TModified");
    // Has to stop the test on failure, because the substr call below counts back from this
    // position and would throw if it were npos.
    ASSERT_NE(third, std::string::npos);
    EXPECT_EQ(markup.substr(second - 2, 2), "\r\n");   // same key: no empty line
    EXPECT_EQ(markup.substr(third - 4, 4), "\r\n\\*"); // another item: an empty line
    EXPECT_LT(first, second);
    EXPECT_NE(markup.find("\\*\\C" + std::string(92, '_') + "\\*\\c\\*\r\n"), std::string::npos);
}

// SetUp leaves the log empty, so the element's name must appear without any entry line; the
// missing "Modified" shows that none was written.
TEST_F(SessionChangesTest, ReportWithoutEntriesHasHeadingAndEveryElement) {
    const std::string markup = sessionChangesMarkup(OpenElements(gElements.data(), gElementCount));
    EXPECT_EQ(markup.rfind("|View 100%|\r\n|FONT:Times New Roman;14|\r\n", 0), 0u);
    EXPECT_NE(markup.find("\\C\\BChanges I've Made in this Session\\b\\*"), std::string::npos);
    EXPECT_NE(markup.find("\\BSample plan\\b"), std::string::npos);
    EXPECT_EQ(markup.find("Modified"), std::string::npos);
}

// The field-name list shipped with the program: every code of the field table, and every name
// the merge report uses, has a label of a kind and a field (the conflict dialog drops the kind),
// and the session report shows it in place of the bracketed code.
TEST_F(SessionChangesTest, ShippedFieldNamesLabelEveryCode) {
    const std::string text = fieldNamesText();
    std::vector<std::string> lines;
    for (size_t from = 0; from < text.size();) {
        const size_t end = text.find("\r\n", from);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    // Gives the text after "CODE=" from the first matching line. A missing code gives an empty
    // string, which has no blank and so fails the check below.
    const auto label = [&lines](const std::string& code) -> std::string {
        for (const std::string& line : lines)
            if (line.rfind(code + "=", 0) == 0) return line.substr(code.size() + 1);
        return {};
    };
    for (const TFieldDescriptor* field : field::kAll) {
        std::vector<std::string> codes = {std::string(field->code),
                                          std::string(field->reportCode())};
        // These fields need a second label, under the report code with its leading 'R' replaced by
        // 'P'.
        if (field->mergeLetter != 0 && field->reportCode()[0] == 'R')
            codes.push_back("P" + std::string(field->reportCode().substr(1)));
        for (const std::string& code : codes) {
            const std::string text = label(code);
            // The first blank must have text on both sides: "Template Notes" passes, a single word
            // does not.
            const size_t blank = text.find(' ');
            EXPECT_TRUE(blank != std::string::npos && blank > 0 && blank + 1 < text.size())
                << code << "=" << text;
        }
    }
    // Whole records: a person's removal in the change log, the server's additions.
    for (const WholeRecordCode& record : kWholeRecordCodes)
        EXPECT_EQ(label(std::string(record.code)), record.label) << record.code;
    // Replaces the short list from SetUp. The lines keep their "CODE=label" form, which is the
    // form the list expects.
    gFieldNames = lines;
    const struct {
        TLogInfo entry;
        const char* label;
    } cases[] = {
        {textEntry({0, 1, 1, 0, 0}, "TNTE", "checked"), "\\TTemplate Notes\\T"},
        {Entry({0, 1, 1, 2, 0}, "QANS", 0x0100, 2), "\\TQuestion Answer\\T"},
        {Entry({0, 1, 1, 0, 0}, "TIMP", 6, 1), "\\TTemplate Performance Impact\\T"},
    };
    for (const auto& c : cases) {
        const std::string line = Line(c.entry);
        EXPECT_NE(line.find(c.label), std::string::npos) << line;
        // No column may start with a bracket, which is how a code without a label would show.
        EXPECT_EQ(line.find("\\T["), std::string::npos) << line;
    }
}

} // namespace
} // namespace korva
