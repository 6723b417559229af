/*
 * Checks the display texts built for categories, risks, templates and questions, and the small
 * text and code conversions beneath them, by comparing exact strings. Most tests share a fixture
 * that builds one small element in memory and then change names, codes or counters on it before
 * asking for a text. The numbering and marking options are global variables, so a test switches
 * them first and calls the formatter afterwards. One test stands apart: it writes two elements to
 * files, loads them and holds the caching title writer against the plain formatting functions. The
 * last one covers the line splitting, joining and trimming helpers.
 */
#include "model/ItemCaptions.h"
#include "fixtures/ElementFixtures.h"
#include "model/ElementStorage.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UteqDates.h"
#include "platform/PlainText.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace korva;

namespace {

// An element whose product-risk group holds top-level categories 1, 2 and 3 (B-1.0 .. B-3.0)
// and the two children of category 3 (B-3.1, B-3.2); category B-3.2 holds five risks, the
// fifth with display number 7.
class ItemCaptions : public ::testing::Test {
protected:
    // Date-dependent texts take gVirtualDate as today, so fixing it keeps the question wording
    // tests independent of the real calendar. Each group gets the same five categories, and the
    // order of the calls matters: a parent is the one-based position of an earlier category, so 3
    // names the third one added.
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = EncodeJulian(2024, 5, 1);
        for (int32_t group = 0; group < kGroupCount; ++group) {
            addCategory(group, 1, -1);
            addCategory(group, 2, -1);
            addCategory(group, 3, -1);
            addCategory(group, 1, 3);
            addCategory(group, 2, 3);
        }
        // The display number runs from 3 to 7 while idnum runs from 1 to 5. Keeping them apart
        // lets a test tell which of the two an identifier was built from.
        for (int32_t i = 1; i <= 5; ++i) {
            TItem* risk = AddItem(1, 5, i);
            risk->riskidnum = i + 2;
        }
        // Subscript 4 is category 5 in the one-based numbering used elsewhere. firstItem is
        // one-based as well, so items 1 to 5 of the group belong to this category; AddItem does
        // not maintain these two fields.
        element.riskTypes[1].categories[4]->firstItem = 1;
        element.riskTypes[1].categories[4]->itemCount = 5;
        element.riskTypes[1].itemNumberCounter = 57;
    }
    void TearDown() override { gTestMode = false; }

    // The parent is a one-based position in the same group, or -1 for a top-level category. The
    // idnum only has to make sense among siblings: positions 1 and 4 both carry 1 here, yet they
    // read as 1.0 and 3.1.
    TCategory* addCategory(int32_t group, int32_t idnum, int16_t parent) {
        auto record = std::make_unique<TCategory>();
        record->idnum = idnum;
        record->parentIndex = parent;
        record->owner = &element;
        return appendCategory(element.riskTypes[static_cast<size_t>(group)], record);
    }

    // The group picks the concrete record type, and only 0, 1 and 2 are valid; with another value
    // the record stays null and the next assignment dereferences it. The category's firstItem and
    // itemCount are left alone, so a test that looks items up through their category has to set
    // them itself.
    TItem* AddItem(int32_t group, int32_t category, int32_t idnum) {
        std::unique_ptr<TItem> record;
        if (group == 0) record = std::make_unique<TTemplate>();
        if (group == 1) record = std::make_unique<TProdRisk>();
        if (group == 2) record = std::make_unique<TProblem>();
        record->catIndex = category;
        record->catRef = static_cast<int16_t>(category);
        record->idnum = idnum;
        record->owner = &element;
        return appendItem(element.riskTypes[static_cast<size_t>(group)], record);
    }

    TCategory& Category(int32_t group, int32_t index) {
        return *element.riskTypes[static_cast<size_t>(group)].categories[index - 1];
    }
    // The index is the one-based position in the whole group, not within a category. Item(1, 5) is
    // therefore the risk with idnum 5 and display number 7.
    TItem& Item(int32_t group, int32_t index) {
        return *element.riskTypes[static_cast<size_t>(group)].items[index - 1];
    }

    // Classification levels (S) and (C) with the codes "S" and "C".
    void makeClassified() {
        // The three lists belong together by position: the second code, the second marker line and
        // the second definition text describe one level. The flag marks the element only; the
        // global classifiedProcessing is a separate switch that tests set themselves.
        element.flags |= kElementFlagClassified;
        element.secClassInfo.definitionCount = 2;
        element.secClassInfo.definitionCodes = {TextToCode("S"), TextToCode("C")};
        element.secClassInfo.markerTexts = "(S)\r\n(C)\r\n";
        element.secClassInfo.definitionTexts = "SECRET\r\nCONFIDENTIAL\r\n";
    }

    TElement element;
};

} // namespace

// Category 5 has idnum 2 and its parent, category 3, has idnum 3, which gives 3.2. A category
// without a parent gets .0 after its own number, and the letter before the dash comes from the
// group.
TEST_F(ItemCaptions, CategoryIdentifiersFollowTheParentChain) {
    EXPECT_EQ(CategoryIdText(1, Category(1, 3)), "B-3.0");
    EXPECT_EQ(CategoryIdText(1, Category(1, 5)), "B-3.2");
    EXPECT_EQ(CategoryIdText(0, Category(0, 4)), "A-3.1");
    EXPECT_EQ(CategoryIdText(2, Category(2, 1)), "C-1.0");
    Category(1, 5).name = "Valves";
    EXPECT_EQ(CategoryCaption(1, Category(1, 5)), "B-3.2 Valves");

    // The option drops the letter and the dash for group 0 too, not just for the risk group.
    suppressRiskPrefix = true;
    EXPECT_EQ(CategoryIdText(0, Category(0, 2)), "2.0");
}

// Categories 4 and 5 name each other as parent, so following the chain never reaches a top-level
// category. The test pins only the prefix and the last two numbers, the parent's 1 and the
// category's own 2, and leaves open how often the loop repeats before the walk stops.
TEST_F(ItemCaptions, CategoryParentLoopDoesNotHang) {
    Category(1, 4).parentIndex = 5;
    Category(1, 5).parentIndex = 4;
    const std::string text = CategoryIdText(1, Category(1, 5));
    EXPECT_EQ(text.substr(0, 2), "B-");
    EXPECT_EQ(text.substr(text.size() - 4), ".1.2");
}

TEST_F(ItemCaptions, RiskIdentifiers) {
    struct Case {
        bool sequential;
        bool suppressPrefix;
        int32_t counter;
        const char* expected;
    };
    // Sequential identifiers show the display number 7, padded to as many digits as the group's
    // counter has but at least two: counter 1234 gives 0007, 100 gives 007, and 5 or 0 still gives
    // 07. Without sequential numbering the category path and idnum 5 are used, and the counter has
    // no effect.
    const Case cases[] = {
        {false, false, 57, "B-3.2.5"}, {true, false, 57, "B-07"},   {true, false, 5, "B-07"},
        {true, false, 1234, "B-0007"}, {true, false, 0, "B-07"},    {true, true, 57, "07"},
        {false, true, 57, "3.2.5"},    {true, false, 100, "B-007"},
    };
    for (const Case& c : cases) {
        sequentialRiskIds = c.sequential;
        suppressRiskPrefix = c.suppressPrefix;
        element.riskTypes[1].itemNumberCounter = c.counter;
        EXPECT_EQ(FormatRiskId(Item(1, 5)), c.expected) << c.counter;
    }
}

// The two settings are always opposite here, so reading the wrong one would swap the results. In
// sequential form the display number 3 is padded to the two digits of counter 12.
TEST_F(ItemCaptions, ProcessRisksUseTheirOwnSequentialSetting) {
    TItem* item = AddItem(0, 2, 1);
    item->riskidnum = 3;
    element.riskTypes[0].itemNumberCounter = 12;
    sequentialProcessIds = false;
    sequentialRiskIds = true;
    EXPECT_EQ(FormatRiskId(*item), "A-2.1");
    sequentialProcessIds = true;
    sequentialRiskIds = false;
    EXPECT_EQ(FormatRiskId(*item), "A-03");
}

// The last argument is a one-based position inside the category. Position 6 lies past its five
// risks, category 9 and group 7 do not exist, and position 0 is before the first; each of them
// yields an empty text instead of an out-of-range access.
TEST_F(ItemCaptions, ItemIdAtCountsInsideTheCategory) {
    sequentialRiskIds = false;
    EXPECT_EQ(ItemIdAt(element, 1, 5, 2), "B-3.2.2");
    EXPECT_EQ(ItemIdAt(element, 1, 5, 6), "");
    EXPECT_EQ(ItemIdAt(element, 1, 9, 1), "");
    EXPECT_EQ(ItemIdAt(element, 1, 5, 0), "");
    EXPECT_EQ(ItemIdAt(element, 7, 5, 1), "");
}

// The first expectations need sequential risk numbers and the prefix to be on when the test
// starts, since it sets neither. The second argument of FormatItemTitle appends the category
// identifier in brackets after two blanks.
TEST_F(ItemCaptions, TitlesOfUnclassifiedElements) {
    TItem& risk = Item(1, 5);
    risk.name = "Pump~failure";
    EXPECT_EQ(FormatItemTitle(risk, false), "B-07 Pump failure");
    EXPECT_EQ(FormatItemTitle(risk, true), "B-07 Pump failure  [B-3.2]");

    classifiedProcessing = true;
    EXPECT_EQ(FormatItemTitle(risk, false), "(u) B-07 Pump failure");

    classifiedProcessing = false;
    suppressRiskPrefix = true;
    // A path-style identifier is followed by a colon before the name, while the sequential form
    // above has just a blank.
    sequentialProcessIds = false;
    TItem* item = AddItem(0, 2, 1);
    item->name = "Name";
    // The item path walks the categories only: a top-level category adds no ".0".
    EXPECT_EQ(FormatItemTitle(*item, false), "2.1: Name");
    EXPECT_EQ(FormatItemTitle(*item, true), "2.1: Name  [2.0]");
}

TEST_F(ItemCaptions, TitlesOfClassifiedElementsCarryTheirMark) {
    makeClassified();
    classifiedProcessing = true;
    TItem& risk = Item(1, 5);

    // The marking code is looked up among the definitions, and the mark is the marker line at the
    // same position: C is second, so (C) is shown. A code of 0 means no level was chosen and gives
    // the unclassified mark.
    risk.name = "Pump";
    risk.classified = TextToCode("C");
    EXPECT_EQ(FormatItemTitle(risk, false), "(C) B-07 Pump");
    risk.classified = 0;
    EXPECT_EQ(FormatItemTitle(risk, false), "(u) B-07 Pump");
    risk.classified = TextToCode("X"); // not defined: the unclassified line
    EXPECT_EQ(FormatItemTitle(risk, false), "(u) B-07 Pump");

    // The name's own mark wins over the marking code, and the tilde shows as a blank.
    risk.classified = TextToCode("C");
    risk.name = "(S) Secret~pump";
    EXPECT_EQ(FormatItemTitle(risk, false), "(S) B-07 Secret pump");
    // Without the blank after ")" there is no mark in the name; a tilde there stands for it.
    risk.name = "(S)Pump";
    EXPECT_EQ(FormatItemTitle(risk, false), "(C) B-07 (S)Pump");
    risk.name = "(S)~Pump";
    EXPECT_EQ(FormatItemTitle(risk, false), "(S) B-07 Pump");
    risk.name = "(S~x) Pump"; // the first blank is not the one after ")"
    EXPECT_EQ(FormatItemTitle(risk, false), "(C) B-07 (S x) Pump");

    // An unclassified element shows no mark, not even the name's own.
    element.flags &= static_cast<uint16_t>(~kElementFlagClassified);
    risk.name = "(S) Pump";
    EXPECT_EQ(FormatItemTitle(risk, false), "(u) B-07 Pump");
    classifiedProcessing = false;
    EXPECT_EQ(FormatItemTitle(risk, false), "B-07 Pump");
}

// The writer a filter's search reads titles with gives the texts of FormatItemTitle and
// FormatRiskId for every item of the demo and the largest element, under every numbering and
// marking option, though it keeps each category's path from item to item and the two elements'
// items take turns.
// The element of the shape as it is opened from its file, its records linked.
std::unique_ptr<TElement> openedFixture(const TElementShape& shape, const std::string& path) {
    // The stream is a temporary, so it is destroyed, and the file flushed and closed, at the end
    // of this statement. LoadElement on the next lines depends on that. A failed load is reported
    // without stopping, so the caller has to check the pointer for null.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << fixtureElementImage(shape);
    std::unique_ptr<TElement> element;
    EXPECT_EQ(LoadElement(element, platform::NativePath(path)), kLoadOk) << path;
    return element;
}

TEST(ItemTitleWriter, GivesTheTextsOfFormatItemTitleAndFormatRiskId) {
    gTestMode = true;
    gVirtualDate = EncodeJulian(2024, 5, 1);
    classifiedProcessing = true; // else a classified element does not open
    const std::string folder = testenv::makeScratchFolder();
    std::unique_ptr<TElement> demo = openedFixture(demoElementShape(), folder + "/demo.K4e");
    std::unique_ptr<TElement> largest =
        openedFixture(maximumElementShape(), folder + "/maximum.K4e");
    ASSERT_TRUE(demo && largest);
    // The demo's categories numbered otherwise than the largest element's, and names with a
    // tilde, a mark of their own or one that is not a mark.
    for (TRiskType& group : demo->riskTypes) {
        // With equal category numbers in both elements, a path wrongly kept from one element would
        // still give the right text for the other. The offset of 10 makes such a mix-up visible.
        for (int32_t c = 0; c < group.categoryCount; ++c) group.categories[c]->idnum += 10;
    }
    for (TElement* element : {demo.get(), largest.get()}) {
        for (TRiskType& group : element->riskTypes) {
            // Every third item is renamed and the four prefixes take turns: item 0 gets the first,
            // item 3 the second, item 12 the first again. The items between keep their plain
            // names.
            for (int32_t i = 0; i < group.itemCount; i += 3) {
                TItem& item = *group.items[i];
                const std::string name = item.name.str();
                static const char* const kPrefixes[] = {"(S) ", "(C)~", "(S)", "Two~words "};
                item.name = kPrefixes[(i / 3) % 4] + name;
            }
        }
    }

    // A single writer serves every item and every option set below. That is the point of the test:
    // whatever it keeps between calls must not survive a change of element, category or option.
    TItemTitleWriter writer;
    int32_t mismatches = 0;
    std::string first;
    // Mismatches are counted and only the first is kept as text, so a broken writer yields one
    // readable failure rather than one for each item.
    auto compare = [&](const TItem& item) {
        const std::string title = FormatItemTitle(item, false);
        const std::string id = FormatRiskId(item);
        if (writer.Title(item) == title && writer.RiskId(item) == id) return;
        if (mismatches++ == 0) first = title + " / " + id + " / " + std::string(writer.Title(item));
    };
    // Each of the five low bits drives one switch, so 0 to 31 covers all 32 combinations. The
    // fifth bit works on the elements instead of a global: when set, it clears their classified
    // flag.
    for (int32_t options = 0; options < 32; ++options) {
        suppressRiskPrefix = (options & 1) != 0;
        sequentialRiskIds = (options & 2) != 0;
        sequentialProcessIds = (options & 4) != 0;
        classifiedProcessing = (options & 8) != 0;
        for (TElement* element : {demo.get(), largest.get()}) {
            if (options & 16)
                element->flags &= static_cast<uint16_t>(~kElementFlagClassified);
            else
                element->flags |= kElementFlagClassified;
        }
        for (int32_t g = 0; g < kGroupCount; ++g) {
            const TRiskType& big = largest->riskTypes[static_cast<size_t>(g)];
            const TRiskType& small = demo->riskTypes[static_cast<size_t>(g)];
            for (int32_t i = 0; i < big.itemCount; ++i) {
                compare(*big.items[i]);
                // At every 97th item of the large element, one of the demo's is asked for in
                // between, so the writer has to switch elements and back. Item 97 brings the
                // demo's second one, and the remainder wraps round when the demo has fewer; its
                // groups must not be empty.
                if (i % 97 == 0) compare(*small.items[(i / 97) % small.itemCount]);
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << first;
    gTestMode = false;
}

TEST_F(ItemCaptions, MarkLineMissingFromTheSetUpGivesNoMark) {
    makeClassified();
    // The code C is still found as the second definition, but there is no second marker line. The
    // result is no mark at all, which differs from an unknown code, where the unclassified mark is
    // shown.
    element.secClassInfo.markerTexts = "(S)"; // the second definition has no mark line
    TItem& risk = Item(1, 5);
    risk.name = "Pump";
    risk.classified = TextToCode("C");
    EXPECT_EQ(FormatItemTitle(risk, false), "B-07 Pump");
}

TEST_F(ItemCaptions, KindNamesAndTheirRenaming) {
    EXPECT_EQ(ItemKindName(0), "Template");
    EXPECT_EQ(ItemKindName(1), "Risk");
    EXPECT_EQ(ItemKindName(2), "Problem");
    EXPECT_EQ(ItemKindName(3), "");
    // Each entry pairs a kind's letter with its new caption. The lower-case r shows that case is
    // ignored, and a kind without an entry keeps its built-in name.
    gKindCaptions = {"T=Process", "r=Hazard"};
    EXPECT_EQ(ItemKindName(0), "Process");
    EXPECT_EQ(ItemKindName(1), "Hazard");
    EXPECT_EQ(ItemKindName(2), "Problem");
}

// The future form is used only while the begin date lies after today and that form has more than
// blanks in it. Otherwise the current form is taken, also for a begin date of 0. Both are trimmed,
// and a mark is put in front once classified processing is on.
TEST_F(ItemCaptions, QuestionWordingByDate) {
    TItem* item = AddItem(0, 1, 1);
    auto* tmpl = asTemplate(item);
    ASSERT_NE(tmpl, nullptr);
    TQuestion question;
    question.futureForm = "  Will it be tested?  ";
    question.currentForm = " Is it tested? ";
    const int32_t today = gVirtualDate;

    tmpl->begActivityDate = today + 1;
    EXPECT_EQ(QuestionText(*tmpl, question), "Will it be tested?");
    tmpl->begActivityDate = today; // on the begin date itself: the current form
    EXPECT_EQ(QuestionText(*tmpl, question), "Is it tested?");
    tmpl->begActivityDate = 0;
    EXPECT_EQ(QuestionText(*tmpl, question), "Is it tested?");
    tmpl->begActivityDate = today + 1;
    question.futureForm = "   ";
    EXPECT_EQ(QuestionText(*tmpl, question), "Is it tested?");

    classifiedProcessing = true;
    EXPECT_EQ(QuestionText(*tmpl, question), "(u) Is it tested?");
    makeClassified();
    question.classified = TextToCode("S");
    EXPECT_EQ(QuestionText(*tmpl, question), "(S) Is it tested?");
}

TEST_F(ItemCaptions, PersonNamesThroughTheObjectIndex) {
    auto person = std::make_unique<TPersonnel>();
    person->name = "Ann Lee";
    TPersonnel* added = appendPerson(element, person);
    ASSERT_NE(added, nullptr);
    // The lookup goes by object id, so the person has to be registered before the name can be
    // found. Id 0 and an id nobody holds both give an empty name.
    RegisterObject(element, *added, true);
    EXPECT_EQ(PersonName(element, added->objectId), "Ann Lee");
    EXPECT_EQ(PersonName(element, 0), "");
    EXPECT_EQ(PersonName(element, added->objectId + 1), "");
}

TEST_F(ItemCaptions, OptionAndMarkLookUps) {
    TUserVarDef& uds = element.userVarDefs[2];
    uds.optionCount = 3;
    // The search must stop at the shorter of the option count and the code list, or looking for
    // TOP would read a third code that is not there. Results are one-based, with 0 for not found.
    uds.optionCodes = {TextToCode("LOW"), TextToCode("MID")}; // fewer codes than options
    EXPECT_EQ(FindUdsOptionIndex(element, 2, TextToCode("MID")), 2);
    EXPECT_EQ(FindUdsOptionIndex(element, 2, TextToCode("TOP")), 0);
    EXPECT_EQ(FindUdsOptionIndex(element, 2, 0), 0);
    EXPECT_EQ(FindUdsOptionIndex(element, 8, TextToCode("LOW")), 0);

    makeClassified();
    EXPECT_EQ(FindSecMarkIndex(element, TextToCode("C")), 2);
    EXPECT_EQ(FindSecMarkIndex(element, 0), 0);
    // The stored code C remains in the list, but the count now ends before it, so it no longer
    // matches.
    element.secClassInfo.definitionCount = 1;
    EXPECT_EQ(FindSecMarkIndex(element, TextToCode("C")), 0);
}

// A mark line is the line of the set-up's marker texts that the lines reader gives, whatever
// the line ends: CR LF, CR or LF alone, empty lines, a last line without an end.
TEST_F(ItemCaptions, MarkLinesAreCutLikeTextLines) {
    const std::string texts[] = {
        "(S)\r\n(C)\r\n", "(S)\n\r(C)", "\r\n\r\n(C)\r", "(S)\r\r(C)\n(U)", "", "\n", "(S)"};
    for (const std::string& text : texts) {
        element.secClassInfo.markerTexts = text;
        const std::vector<std::string> lines = splitTextLines(text);
        // Index 0 stands for the unclassified mark and the marker lines start at 1. The range also
        // takes in -1 and positions past the last line, which must give an empty text.
        for (int32_t index = -1; index <= 6; ++index) {
            std::string expected;
            if (index == 0)
                expected = kUnclassifiedMark;
            else if (index >= 1 && static_cast<size_t>(index) <= lines.size())
                expected = lines[static_cast<size_t>(index - 1)];
            EXPECT_EQ(secMarkLine(element, index), expected) << "[" << text << "] " << index;
        }
    }
}

TEST_F(ItemCaptions, LeadingMarks) {
    struct Case {
        const char* text;
        const char* rest;
        const char* mark;
    };
    const Case cases[] = {
        {"(S) word", "word", "(S) |"},   {"(S)word", "(S)word", "|"}, {"(S)", "(S)", "|"},
        {" (S) word", " (S) word", "|"}, {"(S x) y", "(S x) y", "|"}, {"(TS) ", "", "(TS) |"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The bar shows where a mark is added: it goes in front of what the string already holds,
        // with its blank. When the text does not begin with a mark, both strings must stay as they
        // were.
        std::string mark = "|";
        TakeLeadingMark(text, mark);
        EXPECT_EQ(text, c.rest) << c.text;
        EXPECT_EQ(mark, c.mark) << c.text;
    }
}

TEST_F(ItemCaptions, FourCharacterCodes) {
    // The first character sits in the lowest byte: A is 0x41 and ends the hexadecimal number.
    // Shorter texts are filled with blanks (0x20) and longer ones cut after four characters.
    EXPECT_EQ(TextToCode("ABCD"), 0x44434241);
    EXPECT_EQ(TextToCode("S"), 0x20202053);
    EXPECT_EQ(TextToCode("ABCDEF"), 0x44434241);
    EXPECT_EQ(TextToCode(""), 0x20202020);
    EXPECT_EQ(CodeToText(0x44434241), "ABCD");
    EXPECT_EQ(CodeToText(TextToCode("S")), "S");
    EXPECT_EQ(CodeToText(0), "");
    // The top byte sets the sign bit, so the code is a negative number, and its character must
    // still come out unchanged. The three blanks before it are dropped.
    EXPECT_EQ(CodeToText(static_cast<int32_t>(0xC9202020)), "\xC9");
}

TEST_F(ItemCaptions, UserDefinedFieldCaptions) {
    std::string text = "Owner\r\n\r\nSite";
    NormalizeUdfNames(text);
    EXPECT_EQ(text, "Owner\r\nUDF (B)\r\nSite\r\nUDF (D)\r\nUDF (E)\r\nUDF (F)\r\n");
    text = "A\rB\rC\rD\rE\rF\rG";
    NormalizeUdfNames(text);
    EXPECT_EQ(text, "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\n");

    // Unlike NormalizeUdfNames, this fills the list up to six entries with empty texts, not with
    // default captions.
    SetUdfNames("One\r\nTwo");
    ASSERT_EQ(gUdfNames.size(), 6u);
    EXPECT_EQ(gUdfNames[1], "Two");
    EXPECT_EQ(gUdfNames[5], "");
    SetUdfNames("1\n2\n3\n4\n5\n6\n7");
    EXPECT_EQ(gUdfNames.size(), 7u);
}

TEST_F(ItemCaptions, SmallConversions) {
    EXPECT_TRUE(IsOriginalRatingCode("OLIK"));
    EXPECT_TRUE(IsOriginalRatingCode("oims"));
    EXPECT_FALSE(IsOriginalRatingCode("QANS"));
    EXPECT_FALSE(IsOriginalRatingCode(""));
    EXPECT_FALSE(IsOriginalRatingCode("K OI"));

    struct IntCase {
        const char* text;
        int32_t value;
    };
    // Blanks around the number and one sign are accepted. Anything else gives 0 rather than a
    // partial value: 4x does not become 4, and 99999999999, too large for 32 bits, is not wrapped.
    const IntCase ints[] = {{" 42 ", 42}, {"-7", -7}, {"+8", 8},          {"", 0},
                            {"  ", 0},    {"4x", 0},  {"99999999999", 0}, {"+-5", 0}};
    for (const IntCase& c : ints) EXPECT_EQ(StrToIntOrZero(c.text), c.value) << c.text;

    EXPECT_EQ(Pluralize("Category"), "Categories");
    EXPECT_EQ(Pluralize("Problem"), "Problems");
    EXPECT_EQ(Pluralize("Product Risk"), "Product Risks");
    EXPECT_EQ(Pluralize("Process Risk"), "Process Risks");
}

// The return value tells whether the text was changed. An empty line between paragraphs turns into
// two blanks, whereas a single line end vanishes without one, so a and b on separate lines join to
// ab. Outer blanks go, and the length is capped at 300 characters.
TEST_F(ItemCaptions, CompactingTexts) {
    std::string text = "First paragraph.\r\n\r\nSecond one.";
    EXPECT_TRUE(CompactText(text));
    EXPECT_EQ(text, "First paragraph.  Second one.");
    text = "\r\n a\nb \r";
    EXPECT_TRUE(CompactText(text));
    EXPECT_EQ(text, "ab");
    text = "plain";
    EXPECT_FALSE(CompactText(text));
    text = std::string(301, 'x');
    EXPECT_TRUE(CompactText(text));
    EXPECT_EQ(text.size(), 300u);
}

TEST_F(ItemCaptions, EllipsizingByMeasuredWidth) {
    // Every character is 5 pixels wide.
    const TextWidthFunction width = [](std::string_view t) {
        return static_cast<int32_t>(t.size()) * 5;
    };
    // Ten characters measure exactly 50 pixels, and an exact fit is left alone. At 40 pixels there
    // is room for eight characters, of which the three dots take 15 pixels, leaving abcde.
    std::string text = "abcdefghij";
    EXPECT_FALSE(EllipsizeText(width, text, 50));
    EXPECT_EQ(text, "abcdefghij");
    EXPECT_TRUE(EllipsizeText(width, text, 40));
    EXPECT_EQ(text, "abcde...");
    text = "abc defghij"; // the cut ends on the blank: " ..." loses its blank
    EXPECT_TRUE(EllipsizeText(width, text, 35));
    EXPECT_EQ(text, "abc...");
    text = "abcdef";
    EXPECT_TRUE(EllipsizeText(width, text, 10)); // no room even for "..."
    EXPECT_EQ(text, "");
}

// A line end closes a line and does not open another, so a final one adds no empty entry, while
// one in the middle does. Joining ends every line with CR LF, the last included.
TEST(TextLines, SplitTrimAndJoin) {
    EXPECT_EQ(splitTextLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(splitTextLines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(splitTextLines("").empty());
    EXPECT_EQ(joinTextLines({"a", ""}), "a\r\n\r\n");
    EXPECT_EQ(platform::trimmed("\t a b \r\n"), "a b");
    // The length is given explicitly because a string built from the bare literal would end at its
    // first zero character. Trimming removes zero characters as well as blanks, tabs and line
    // ends.
    EXPECT_EQ(platform::trimmed(std::string("\0x\0", 3)), "x");
}
