/*
 * Runs filters against small open elements and compares what passes with expected lists of names.
 * A typical test fills an element through the builder, opens it, sets a few criteria in a TFilter,
 * calls ApplyFilterToElements and reads the pass bits back as blank-separated text. Results live
 * in the element and a further run replaces them, so one element serves several filters in a row.
 * The tests follow the three filter pages, after a direct check of the date window. The last part
 * works out the expected search results a second way, by scanning the texts plainly.
 */
#include "filtering/FilterItemTests.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "filtering/SearchPhrase.h"
#include "fixtures/FilterFixtures.h"
#include "model/ItemCaptions.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "platform/CodePage.h"

namespace korva {
namespace {

using testing_filters::ElementBuilder;
using testing_filters::FilterTest;
using testing_filters::kToday;
using testing_filters::openElement;
using testing_filters::openList;
using testing_filters::Passed;
using testing_filters::questionPassed;
using testing_filters::resetFilter;

// Names of the items of a group that passed the primary filter, blank-separated.
std::string passingNames(const TElement& element, int32_t group, FilterMode mode = fmPrimary) {
    // Walks the group in list order, so the result follows the order in which the items were
    // added; it is empty if none passed. The mode has to be the one the filter was applied with,
    // as each mode has its own bits.
    const TRiskType& type = element.riskTypes[static_cast<size_t>(group)];
    std::string names;
    for (int32_t i = 0; i < type.itemCount; ++i) {
        const TItem* item = type.items.Get(i);
        if (item && Passed(element, group, *item, mode))
            names += (names.empty() ? "" : " ") + item->name;
    }
    return names;
}

// Texts of the questions of a template that passed the primary filter.
std::string passingQuestions(const TElement& element, const TTemplate& item) {
    // Looks only at the question bits, so a test that also cares whether the template itself
    // passed has to ask Passed. The current form is listed even where the future form made the
    // match.
    std::string texts;
    for (int32_t i = 0; i < item.questionCount; ++i) {
        const TQuestion* question = templateQuestion(element.riskTypes[0], item, i);
        if (question && questionPassed(element, *question))
            texts += (texts.empty() ? "" : " ") + question->currentForm;
    }
    return texts;
}

// The sign of count gives the direction: negative reaches back from today, positive reaches ahead,
// and both ends belong to the window.
TEST(InDateWindow, WindowsIntoThePastAndTheFuture) {
    struct Case {
        int32_t date;
        int32_t count;
        uint8_t unit;
        bool inside;
    };
    const int32_t t = kToday;
    // From 15 June one month ends on 15 July, 30 days on, so t + 30 is inside and t + 31 is not. A
    // year ahead is 365 days because no 29 February lies between. Two weeks back reach t - 14.
    const Case cases[] = {
        {t - 14, -2, kUnitWeeks, true},  {t - 15, -2, kUnitWeeks, false},
        {t, -2, kUnitWeeks, true},       {t + 1, -2, kUnitWeeks, false},
        {t, 1, kUnitMonths, true},       {t + 30, 1, kUnitMonths, true},
        {t + 31, 1, kUnitMonths, false}, {t - 1, 1, kUnitMonths, false},
        {t + 365, 1, kUnitYears, true},  {t + 366, 1, kUnitYears, false},
        {t + 3, 3, kUnitDays, true},     {t - 3, -3, kUnitDays, true},
        {t, 0, kUnitDays, false},    // count 0 never matches
        {0, -5, kUnitYears, false},  // no date never matches
        {-7, -5, kUnitYears, false}, //
        {t + 5, t + 10, 9, true},    // other units: the count is the bound itself
        {t + 11, t + 10, 9, false},  //
    };
    // The unit is turned into an int for the message, since a uint8_t would be streamed as a
    // character.
    for (const Case& c : cases)
        EXPECT_EQ(InDateWindow(c.date, c.count, c.unit, t), c.inside)
            << c.date - t << " " << c.count << " " << int{c.unit};
}

// ---------------------------------------------------------------------------------------------
// Page 1

class IncludeExcludeTest : public FilterTest {
protected:
    // The base SetUp comes first because it resets the model state, and Open comes last, after the
    // element is filled.
    void SetUp() override {
        FilterTest::SetUp();
        for (int32_t g = 0; g < 3; ++g) b.addCategory(g, "Cat");
        // The letters fix both the order and the names in the expected strings: rX is the product
        // risk of level X. Adding to three groups in turn is fine here, as the items of a category
        // need to adjoin only within their own group.
        for (char level : std::string("HXMLTN")) {
            b.addTemplate(1, std::string("t") + level, level);
            b.addRisk(1, 1, std::string("r") + level, level);
            b.addRisk(2, 1, std::string("p") + level, level);
        }
        index = b.Open();
    }
    // Applies the filter and reads the bits of the same mode, so calls with different filters can
    // follow one another on the one open element.
    std::string Run(const TFilter& filter, int32_t group, FilterMode mode = fmPrimary) {
        ApplyFilterToElements(openList(), filter, mode, -1);
        return passingNames(openElement(index), group, mode);
    }
    ElementBuilder b;
    int32_t index = 0;
};

// Level marks widen the match, the group mark narrows it, and page1Hide turns the result round.
TEST_F(IncludeExcludeTest, LevelsGroupsAndTheHideSense) {
    TFilter high = resetFilter();
    high.page1Hide = 0;
    high.levelHigh = 1;
    // The high option takes in level X as well as H.
    EXPECT_EQ(Run(high, 1), "rH rX");

    TFilter hideLow = resetFilter();
    hideLow.levelLow = 1; // page1Hide stays set
    // In the hide sense the marked level is what drops out, so five of the six risks remain.
    EXPECT_EQ(Run(hideLow, 1), "rH rX rM rT rN");

    TFilter processLow = resetFilter();
    processLow.page1Hide = 0;
    processLow.levelLow = 1;
    // Level and group have to hold together: tL is low and in group 0, while rL is low but in
    // another group.
    processLow.groupProcess = 1;
    EXPECT_EQ(Run(processLow, 0), "tL");
    EXPECT_EQ(Run(processLow, 1), "");

    TFilter lowOrMedium = resetFilter();
    lowOrMedium.page1Hide = 0;
    lowOrMedium.levelLow = 1;
    lowOrMedium.levelMedium = 1;
    // Two level marks are alternatives; the output keeps list order, M before L, whatever order
    // the marks are set in.
    EXPECT_EQ(Run(lowOrMedium, 2), "pM pL");

    TFilter tbdNa = resetFilter();
    tbdNa.page1Hide = 0;
    tbdNa.levelTbd = 1;
    tbdNa.levelNa = 1;
    EXPECT_EQ(Run(tbdNa, 0), "tT tN");
}

// A page without marks passes items even when it is set to show, as
// NothingSetPassesEveryItemButNoQuestion checks. The blank option makes the page count as marked,
// yet no item earns a match through it: showing matches gives none, hiding them gives all six.
TEST_F(IncludeExcludeTest, BlankLevelOptionCountsAsMarkedWithoutATestOfItsOwn) {
    TFilter blank = resetFilter();
    blank.page1Hide = 0;
    blank.levelBlank = 1;
    EXPECT_EQ(Run(blank, 1), "");
    blank.page1Hide = 1;
    EXPECT_EQ(Run(blank, 1), "rH rX rM rL rT rN");
    TFilter extra = resetFilter();
    extra.page1Hide = 0;
    extra.levelExtraBlank = 1;
    EXPECT_EQ(Run(extra, 2), "");
}

TEST_F(IncludeExcludeTest, GroupsOutsideTheDisplayFailExceptForTheExtractScope) {
    // Two columns are displayed, holding 0x80 and 0x20. Group 2 is in the second of them and
    // passes with an empty filter; group 1 sits behind 0x40 in the third and fails as a whole.
    numDisplayColumns = 2;
    ColumnContent = {0x80, 0x20, 0x40}; // product risks only in the hidden third column
    const TFilter empty = resetFilter();
    EXPECT_EQ(Run(empty, 1), "");
    EXPECT_EQ(Run(empty, 2), "pH pX pM pL pT pN");
    // The extract scope is worked out without regard to the display, so group 1 passes here with
    // the same columns.
    EXPECT_EQ(Run(empty, 1, fmExtractScope), "rH rX rM rL rT rN");
}

TEST_F(FilterTest, SelectionsNeedOneOfTheItemsOptionsMarked) {
    ElementBuilder b;
    b.addCategory(1, "Cat");
    // userVarDefs[0] describes udv[0] of the items. Option texts and codes pair up by place, so
    // 101 stands for High and 102 for Low.
    TUserVarDef& area = b.element().userVarDefs[0];
    area.name = "Area";
    area.optionTexts = "High\r\nLow";
    area.optionCount = 2;
    area.optionCodes = {101, 102};
    b.addRisk(1, 1, "high").udv[0] = 101;
    b.addRisk(1, 1, "low").udv[0] = 102;
    b.addRisk(1, 1, "none").udv[0] = 0;
    b.addRisk(1, 1, "stray").udv[0] = 999; // a code the selection does not know
    const int32_t index = b.Open();

    struct Case {
        std::string udsMarked;
        uint8_t hide;
        const char* passing;
    };
    // A one-character option text for an item without a known value; it catches code 0 and the
    // undefined 999 alike.
    const std::string unknown(1, kUdsNoValueOption);
    // Marked entries are joined end to end in one string. Names compare without regard to case,
    // two options of one selection are alternatives, and hiding High leaves the other three items,
    // those without a known option included. An undefined Zone beside a defined Area does not
    // spoil the Area match.
    const Case cases[] = {
        {udsMarkedEntry("area", "HIGH"), 0, "high"},
        {udsMarkedEntry("Area", "High") + udsMarkedEntry("Area", "Low"), 0, "high low"},
        {udsMarkedEntry("Area", unknown), 0, "none stray"},
        {udsMarkedEntry("Area", "High"), 1, "low none stray"},
        // A selection the element does not define leaves the status at 0.
        {udsMarkedEntry("Zone", "North"), 0, ""},
        {udsMarkedEntry("Zone", "North"), 1, "high low none stray"},
        {udsMarkedEntry("Zone", "North") + udsMarkedEntry("Area", "Low"), 0, "low"},
    };
    for (const Case& c : cases) {
        TFilter filter = resetFilter();
        filter.page1Hide = c.hide;
        filter.udsMarked = c.udsMarked;
        ApplyFilterToElements(openList(), filter, fmPrimary, -1);
        EXPECT_EQ(passingNames(openElement(index), 1), c.passing) << c.udsMarked;
    }
}

// ---------------------------------------------------------------------------------------------
// Page 2

class QueryTest : public FilterTest {
protected:
    void SetUp() override {
        FilterTest::SetUp();
        b.addCategory(0, "Pumps");
        b.addCategory(0, "Feed", 1);
        b.addCategory(1, "Hazards");
        tmpl = &b.addTemplate(2, "Valve check");
        tmpl->notes = "seal wear";
        q1 = &b.addQuestion(*tmpl, "Is the tank vented?");
        q1->reference = "REF-9";
        q2 = &b.addQuestion(*tmpl, "Pressure ok?");
        ElementBuilder::AddAction(q2->actions, "replace gasket", kToday + 3);
        q3 = &b.addQuestion(*tmpl, "Spare");
        // Only the future form holds gland, so a match on it cannot come from the current form.
        q3->futureForm = "Spare gland";
        risk = &b.addRisk(1, 1, "Pipe");
        risk->desc = "corrosion of pipe";
        risk->refFiles = "spec.pdf";
        // The word to be found is in the action's description here and in the action's text for
        // q2, so the two tests together cover both parts of an action.
        ElementBuilder::AddAction(risk->actions, "check", kToday + 3).description = "inspect weld";
        index = b.Open();
    }
    TElement& element() { return openElement(index); }

    ElementBuilder b;
    TTemplate* tmpl = nullptr;
    TQuestion* q1 = nullptr;
    TQuestion* q2 = nullptr;
    TQuestion* q3 = nullptr;
    TProdRisk* risk = nullptr;
    int32_t index = 0;
};

// A match in the template's own notes, its title or a category above it passes the template with
// its questions whole; a match in a question passes the template with that question alone. Each
// row searches a single field, so seal, which stands in the notes, gives nothing under
// kSearchText.
TEST_F(QueryTest, SearchFieldsTable) {
    struct Case {
        const char* phrase;
        int32_t field;
        const char* questions; // passing questions of the template; "-" template fails
        bool riskPasses;
    };
    const Case cases[] = {
        {"seal", kSearchNotes, "Is the tank vented? Pressure ok? Spare", false},
        {"valve", kSearchNames, "Is the tank vented? Pressure ok? Spare", false},
        {"feed", kSearchNames, "Is the tank vented? Pressure ok? Spare", false},
        {"pumps", kSearchNames, "Is the tank vented? Pressure ok? Spare", false}, // ancestor
        {"a-1.1.1 valve", kSearchNames, "Is the tank vented? Pressure ok? Spare", false}, // title
        {"hazards", kSearchNames, "-", true},
        {"vented", kSearchText, "Is the tank vented?", false},
        {"A-1.1.1.2 pressure", kSearchText, "Pressure ok?", false}, // identifier of a question
        {"ref-9", kSearchReference, "Is the tank vented?", false},
        {"gasket", kSearchActions, "Pressure ok?", false},
        {"corrosion", kSearchText, "-", true},
        {"spec.pdf", kSearchReference, "-", true},
        {"weld", kSearchActions, "-", true},
        {"seal", kSearchText, "-", false},
        {"vented | pipe", kSearchText, "Is the tank vented?", true},
        // The question's identifier and its wording read as one text, in either form.
        {"gland", kSearchText, "Spare", false},              // the future form only
        {"a-1.1.1.3", kSearchText, "Spare", false},          // wholly in the identifier
        {"1.1.1.3 Spa", kSearchText, "Spare", false},        // spanning both
        {".3 spare gl", kSearchText, "Spare", false},        // spanning into the future form
        {"a-1.1.1 ok?", kSearchText, "Pressure ok?", false}, // a group split between them
        {".1 ok? | .2 ok? | .3 gland", kSearchText, "Pressure ok? Spare", false},
        {"1.1.1.1 ok?", kSearchText, "-", false}, // its terms in two questions
    };
    for (const Case& c : cases) {
        TFilter filter = resetFilter();
        filter.searchPhrase = c.phrase;
        filter.searchFields = filterBit(c.field);
        ApplyFilterToElements(openList(), filter, fmPrimary, -1);
        const bool templatePasses = Passed(element(), 0, *tmpl);
        // The dash keeps a failed template apart from one that passes without questions, which
        // would read as an empty string.
        EXPECT_EQ(templatePasses ? passingQuestions(element(), *tmpl) : "-", c.questions)
            << c.phrase;
        EXPECT_EQ(Passed(element(), 1, *risk), c.riskPasses) << c.phrase;
    }
}

// The item's title is searched as it is shown: portion mark, identifier, separator and name, a
// "~" read as a blank and the name's own mark shown only in a classified element.
TEST_F(QueryTest, TitlesAreSearchedAsTheyAreShown) {
    // kProcessing switches on classified processing while the element stays unclassified;
    // kClassified also sets the element's flag.
    enum Marks { kNoMarks, kProcessing, kClassified };
    struct Case {
        const char* name;
        const char* phrase;
        bool suppressPrefix;
        Marks marks;
        bool passes;
    };
    // A quoted phrase is one term, its blanks included. The phrase "1 valve" therefore needs the
    // last digit of A-1.1.1, the separating blank and the name side by side, and for "(S)~Valve"
    // this shows that the mark was taken out together with the "~" after it.
    const Case cases[] = {
        {"Valve check", "check | zzz", false, kNoMarks, true},     // in the name
        {"Valve check", "cheque", false, kNoMarks, false},         // nowhere
        {"Valve check", "1.1.1 valve", false, kNoMarks, true},     // identifier and name
        {"Valve check", "\"1 valve\"", false, kNoMarks, true},     // spanning both
        {"Valve check", "a-1.1.1", false, kNoMarks, true},         // in the identifier
        {"Valve~check", "\"valve check\"", false, kNoMarks, true}, // "~" read as a blank
        {"Valve~check", "\"e~c\"", false, kNoMarks, false},        // and not as itself
        {"(S) Valve", "valve", false, kNoMarks, true},             // the name after the mark
        {"(S) Valve", "(s)", false, kNoMarks, false},              // the mark left out
        {"(S)~Valve", "\"1 valve\"", false, kNoMarks, true},       // the mark ending in "~"
        {"Valve check", "\"1: valve\"", true, kNoMarks, true},     // the separator alone
        {"Valve check", "a-1", true, kNoMarks, false},             // no prefix
        {"Valve check", "\"(u) a-1\"", false, kProcessing, true},  // the unclassified mark
        {"(S) Valve", "(s)", false, kProcessing, false},           // the name's mark left out
        {"(S) Valve", "\"(s) a-1.1.1 valve\"", false, kClassified, true}, // the name's mark shown
        {"Valve check", "\"(c) a-\"", false, kClassified, true},          // the element's mark
        {"Valve check", "\"(s) a-\"", false, kClassified, false},         // another one
    };
    // These two settings are program-wide, so their values are kept and put back at the end.
    const bool suppress = suppressRiskPrefix;
    const bool processing = classifiedProcessing;
    TElement& e = element();
    // Marker texts and definition codes pair up by place.
    e.secClassInfo.markerTexts = "(U)\r\n(C)\r\n(S)";
    e.secClassInfo.definitionCodes = {TextToCode("U"), TextToCode("C"), TextToCode("S")};
    e.secClassInfo.definitionCount = 3;
    // The template's own class is C, shown when the element is classified and the name brings no
    // mark; a name starting with (S) shows (S) instead. In an unclassified element the same
    // template shows (U), and that only while classified processing is on.
    tmpl->classified = TextToCode("C");
    for (const Case& c : cases) {
        tmpl->name = c.name;
        suppressRiskPrefix = c.suppressPrefix;
        classifiedProcessing = c.marks != kNoMarks;
        // The flag is cleared as well as set, because the row before may have left it on.
        if (c.marks == kClassified)
            e.flags |= kElementFlagClassified;
        else
            e.flags &= ~kElementFlagClassified;
        TFilter filter = resetFilter();
        filter.searchPhrase = c.phrase;
        filter.searchFields = filterBit(kSearchNames);
        ApplyFilterToElements(openList(), filter, fmPrimary, -1);
        EXPECT_EQ(Passed(element(), 0, *tmpl), c.passes) << c.name << " / " << c.phrase;
        // The same phrase is matched against the formatted title, so the filter's search and the
        // title as displayed cannot drift apart unnoticed.
        EXPECT_EQ(MatchSearchPhrase(c.phrase, FormatItemTitle(*tmpl, false)), c.passes)
            << c.name << " / " << c.phrase;
    }
    e.flags &= ~kElementFlagClassified;
    suppressRiskPrefix = suppress;
    classifiedProcessing = processing;
}

// With page2Show at 0 the matches are taken out question by question: q1 holds vented and goes,
// while the other two keep the template in. The risk does not match and therefore stays.
TEST_F(QueryTest, HidingSearchResultsKeepsTheOtherQuestions) {
    TFilter filter = resetFilter();
    filter.page2Show = 0;
    filter.searchPhrase = "vented";
    filter.searchFields = filterBit(kSearchText);
    ApplyFilterToElements(openList(), filter, fmPrimary, -1);
    ASSERT_TRUE(Passed(element(), 0, *tmpl));
    EXPECT_EQ(passingQuestions(element(), *tmpl), "Pressure ok? Spare");
    EXPECT_TRUE(Passed(element(), 1, *risk));

    // Hiding everything the template matched through its own notes hides it whole.
    filter.searchPhrase = "seal";
    filter.searchFields = filterBit(kSearchNotes);
    ApplyFilterToElements(openList(), filter, fmPrimary, -1);
    // seal is in the template's notes, so the three questions count as matches too and none is
    // left to keep the template in.
    EXPECT_FALSE(Passed(element(), 0, *tmpl));
    EXPECT_EQ(passingQuestions(element(), *tmpl), "");
}

TEST_F(FilterTest, PersonRolesAndTheBlankName) {
    ElementBuilder b;
    b.addCategory(0, "Cat");
    b.addCategory(1, "Cat");
    // The ids are kept because a role field stores a person's object id, not the name.
    const uint32_t ann = b.addPerson("Ann").objectId;
    const uint32_t bob = b.addPerson("Bob").objectId;
    TTemplate& t1 = b.addTemplate(1, "t1");
    t1.initialize = ann;
    b.addQuestion(t1, "bobs").perform = bob;
    b.addQuestion(t1, "nobodys");
    b.addTemplate(1, "t2");
    b.addRisk(1, 1, "r1").initialize = ann;
    b.element().riskTypes[1].items.Get(0)->perform = bob;
    b.addRisk(1, 1, "r2");
    // An id that no person carries is treated like an empty role, which is why r3 appears beside
    // r2 under (blank).
    b.addRisk(1, 1, "r3").initialize = 0x7FFFFFF0; // a person the element does not have
    const int32_t index = b.Open();
    TElement& element = openElement(index);

    struct Case {
        const char* name;
        int32_t role;
        const char* templates;
        const char* t1Questions;
        const char* risks;
    };
    // Names are compared without regard to case or outer blanks. For kRoleInitiate the template's
    // own field counts, so ann brings both questions of t1 along. For kRolePerform a template is
    // judged by its questions: t1 passes through nobodys, while t2 has no questions and fails
    // though its own field is empty. An unknown name such as carl matches nothing and does not
    // count as blank.
    const Case cases[] = {
        {"ann", kRoleInitiate, "t1", "bobs nobodys", "r1"},
        {"(blank)", kRoleInitiate, "t2", "", "r2 r3"},
        {" (BLANK) ", kRolePerform, "t1", "nobodys", "r2 r3"}, // never a template of its own
        {" bob ", kRolePerform, "t1", "bobs", "r1"},
        {"carl", kRoleMonitor, "", "", ""},
    };
    for (const Case& c : cases) {
        TFilter filter = resetFilter();
        filter.personName = c.name;
        filter.personRoles = filterBit(c.role);
        ApplyFilterToElements(openList(), filter, fmPrimary, -1);
        EXPECT_EQ(passingNames(element, 0), c.templates) << c.name;
        EXPECT_EQ(passingQuestions(element, t1), c.t1Questions) << c.name;
        EXPECT_EQ(passingNames(element, 1), c.risks) << c.name;
    }
}

TEST_F(FilterTest, DateCriteriaOnItemsAndQuestions) {
    ElementBuilder b;
    b.addCategory(0, "Cat");
    b.addCategory(1, "Cat");
    TTemplate& t1 = b.addTemplate(1, "t1");
    TQuestion& soon = b.addQuestion(t1, "soon");
    ElementBuilder::AddAction(soon.actions, "a", kToday - 3);
    b.addQuestion(t1, "idle").lastUpdate = kToday;
    TTemplate& t2 = b.addTemplate(1, "t2");
    t2.begActivityDate = kToday + 31;
    t1.begActivityDate = kToday + 30;
    TProdRisk& r1 = b.addRisk(1, 1, "r1");
    ElementBuilder::AddAction(r1.actions, "a", kToday - 14);
    r1.lastUpdate = kToday - 10;
    r1.begActivityDate = kToday;
    TProdRisk& r2 = b.addRisk(1, 1, "r2");
    ElementBuilder::AddAction(r2.actions, "a", kToday - 15);
    r2.lastUpdate = kToday - 11;
    b.addRisk(1, 1, "r3");
    const int32_t index = b.Open();
    TElement& element = openElement(index);

    // Two weeks back reach from today - 14 to today: r1 lies on the edge, r2 one day before it,
    // and r3 has no action at all. Of t1's questions only soon has an action, due three days ago.
    TFilter due = resetFilter();
    due.nextActionDueLastCount = 2;
    due.nextActionDueLastUnit = kUnitWeeks;
    ApplyFilterToElements(openList(), due, fmPrimary, -1);
    EXPECT_EQ(passingNames(element, 1), "r1");
    EXPECT_EQ(passingNames(element, 0), "t1");
    EXPECT_EQ(passingQuestions(element, t1), "soon");

    TFilter updated = resetFilter();
    // The unit stays as Reset leaves it; a count of 10 reaches r1, updated at today - 10, but not
    // r2 at today - 11. Among the questions idle passes, as it was updated today.
    updated.lastUpdatedLastCount = 10;
    ApplyFilterToElements(openList(), updated, fmPrimary, -1);
    EXPECT_EQ(passingNames(element, 1), "r1");
    EXPECT_EQ(passingQuestions(element, t1), "idle");

    TFilter begins = resetFilter();
    // One month ahead ends at today + 30, so t1 is in and t2, a day later, is out. The date
    // belongs to the template, hence both questions of t1 pass with it.
    begins.beginActivityNextCount = 1;
    begins.beginActivityNextUnit = kUnitMonths;
    ApplyFilterToElements(openList(), begins, fmPrimary, -1);
    EXPECT_EQ(passingNames(element, 0), "t1");
    EXPECT_EQ(passingQuestions(element, t1), "soon idle");
    EXPECT_EQ(passingNames(element, 1), ""); // product risks never pass a begin-activity window
}

// Overdue means an open action due before today: ahead, due today itself, is not overdue, and
// neither is done, which was due nine days ago but has been completed. Items without actions fall
// under both negative options.
TEST_F(FilterTest, OverdueAndCompletedActions) {
    ElementBuilder b;
    b.addCategory(0, "Cat");
    b.addCategory(1, "Cat");
    TTemplate& t1 = b.addTemplate(1, "t1");
    ElementBuilder::AddAction(b.addQuestion(t1, "late").actions, "a", kToday - 1);
    ElementBuilder::AddAction(b.addQuestion(t1, "done").actions, "a", kToday - 9, kToday - 2);
    b.addQuestion(t1, "none");
    ElementBuilder::AddAction(b.addRisk(1, 1, "late").actions, "a", kToday - 1);
    ElementBuilder::AddAction(b.addRisk(1, 1, "ahead").actions, "a", kToday);
    ElementBuilder::AddAction(b.addRisk(1, 1, "done").actions, "a", kToday - 9, kToday - 2);
    b.addRisk(1, 1, "none");
    const int32_t index = b.Open();
    TElement& element = openElement(index);

    // A pointer to member picks the flag for each row, so the loop can set one criterion at a time
    // on a fresh filter.
    struct Case {
        uint8_t TFilter::*field;
        const char* risks;
        const char* questions;
    };
    // ahead exists only among the risks, which is why the question lists lack it.
    const Case cases[] = {
        {&TFilter::overdue, "late", "late"},
        {&TFilter::notOverdue, "ahead done none", "done none"},
        {&TFilter::completed, "done", "done"},
        {&TFilter::notCompleted, "late ahead none", "late none"},
    };
    for (const Case& c : cases) {
        TFilter filter = resetFilter();
        filter.*c.field = 1;
        ApplyFilterToElements(openList(), filter, fmPrimary, -1);
        EXPECT_EQ(passingNames(element, 1), c.risks) << c.risks;
        EXPECT_EQ(passingQuestions(element, t1), c.questions) << c.risks;
    }
}

TEST_F(QueryTest, NothingSetPassesEveryItemButNoQuestion) {
    // What reading "KFSv3" alone gives: page 2 in hide mode inverts the question marks.
    TFilter filter;
    // The reset values have page1Hide set, so this test starts from InitFilter instead and zeroes
    // the page flags and the roles itself.
    InitFilter(filter);
    filter.page1Hide = filter.page2Show = filter.page3Show = 0;
    filter.personRoles = 0;
    ApplyFilterToElements(openList(), filter, fmPrimary, -1);
    EXPECT_TRUE(Passed(element(), 0, *tmpl));
    EXPECT_TRUE(Passed(element(), 1, *risk));
    // A passing template therefore does not imply that one of its questions passes; the two sets
    // of bits have to be read separately.
    EXPECT_EQ(passingQuestions(element(), *tmpl), "");
}

// ---------------------------------------------------------------------------------------------
// Page 3

TEST_F(FilterTest, LikelihoodIsComputedForTemplatesAndStored) {
    ElementBuilder b;
    b.addCategory(0, "Cat");
    b.addCategory(1, "Cat");
    TTemplate& unknown = b.addTemplate(1, "unknown");
    b.addQuestion(unknown, "u1");
    b.addQuestion(unknown, "u2");
    TTemplate& good = b.addTemplate(1, "good");
    b.addQuestion(good, "yes", kAnswerYes);
    // The builder does not add up weights and scores, so the totals are set by hand. For a full
    // score the calculation is (18 - 180 div 10) div 4 + 1 = 1.
    good.weightTotal = 10;
    good.scoreTotal = 10;
    TTemplate& fair = b.addTemplate(1, "fair");
    b.addQuestion(fair, "partly", kAnswerPartial);
    fair.weightTotal = 10;
    // The score is scaled by 18 first: 3 * 18 = 54, 54 div 10 = 5, 18 - 5 = 13, 13 div 4 = 3, and
    // adding 1 gives 4.
    fair.scoreTotal = 3; // (18 - 54 div 10) div 4 + 1 = 4
    TTemplate& later = b.addTemplate(1, "later");
    b.addQuestion(later, "yes", kAnswerYes);
    later.weightTotal = 10;
    later.scoreTotal = 10;
    // A start date after today overrides the full score: the stored likelihood becomes 6, not 1.
    later.startDate = kToday + 1;
    b.addTemplate(1, "empty"); // no questions: likelihood 0, but nothing to show
    b.addRisk(1, 1, "r3").probability = 3;
    const int32_t index = b.Open();
    TElement& element = openElement(index);

    TFilter filter = resetFilter();
    // Only the bit for likelihood 0 is set. Both questions of unknown are unanswered, which leaves
    // it at 0, and so it passes.
    filter.likelihoods = filterBit(0);
    ApplyFilterToElements(openList(), filter, fmPrimary, -1);
    EXPECT_EQ(passingNames(element, 0), "unknown");
    EXPECT_EQ(passingQuestions(element, unknown), "u1 u2");
    // The run writes probability into the templates, those that fail the filter included, as the
    // values of good, fair and later show.
    EXPECT_EQ(unknown.probability, 0);
    EXPECT_EQ(good.probability, 1);
    EXPECT_EQ(fair.probability, 4);
    EXPECT_EQ(later.probability, 6);

    // later stays out although bit 6 is set in 0xFF, because its likelihood of 6 is no option of
    // the filter. A product risk is judged by the probability it already holds, here 3.
    filter.likelihoods = 0xFF; // every option, and the bits beyond them
    ApplyFilterToElements(openList(), filter, fmPrimary, -1);
    EXPECT_EQ(passingNames(element, 0), "unknown good fair");
    EXPECT_EQ(passingNames(element, 1), "r3");
}

TEST_F(FilterTest, ImpactOfTheChosenArea) {
    ElementBuilder b;
    b.addCategory(1, "Cat");
    TProdRisk& r = b.addRisk(1, 1, "r");
    // Four different values, so that the result shows which area was read; safeImpact holds the
    // highest.
    r.perfImpact = 2;
    r.safeImpact = 4;
    r.costImpact = 1;
    r.schdImpact = 3;
    TProdRisk& na = b.addRisk(1, 1, "na");
    na.perfImpact = na.safeImpact = na.costImpact = na.schdImpact = kImpactNotApplicable;
    const int32_t index = b.Open();
    TElement& element = openElement(index);

    struct Case {
        uint8_t area;
        uint8_t impacts;
        const char* passing;
    };
    // Area 0 reads perfImpact, which is 2, and area 1 reads safeImpact, which is 4, so bit 2 finds
    // r in the first only. The highest choice takes the largest of 2, 4, 1 and 3, again 4. Impacts
    // set to kImpactNotApplicable are found through bit 6, by a single area and by the highest
    // choice alike.
    const Case cases[] = {
        {0, filterBit(2), "r"},  {1, filterBit(2), ""},
        {1, filterBit(4), "r"},  {kImpactAreaHighestChoice, filterBit(4), "r"},
        {3, filterBit(6), "na"}, {kImpactAreaHighestChoice, filterBit(6), "na"},
    };
    for (const Case& c : cases) {
        TFilter filter = resetFilter();
        filter.impactArea = c.area;
        filter.impacts = c.impacts;
        ApplyFilterToElements(openList(), filter, fmPrimary, -1);
        EXPECT_EQ(passingNames(element, 1), c.passing) << int{c.area} << " " << int{c.impacts};
    }
}

TEST_F(FilterTest, UserDefinedFieldsMarkedAndNotMarked) {
    ElementBuilder b;
    b.addCategory(1, "Cat");
    // Field bits run down from the top: 0x80 belongs to Cost, 0x40 to Low cost and 0x20 to Spare.
    // The mask 0xC0 is 0x80 and 0x40 together.
    b.element().udfNames = "Cost\r\nLow cost\r\nSpare";
    b.element().udfActive = 0xC0; // the first two fields
    b.addRisk(1, 1, "cost").udf = 0x80;
    b.addRisk(1, 1, "low").udf = 0x40;
    b.addRisk(1, 1, "spare").udf = 0x20; // field 3 is not active
    b.addRisk(1, 1, "plain");
    const int32_t index = b.Open();
    TElement& element = openElement(index);

    struct Case {
        std::string marked;
        std::string notMarked;
        const char* passing;
    };
    // The two lists are alternatives, not joint conditions: in the last row cost passes as marked,
    // and spare and plain pass because they lack Low cost. Marking Spare finds nothing, although
    // one item has its bit, since the field is inactive.
    const Case cases[] = {
        {udfListEntry("Low cost"), "", "low"}, // "COST" is not found inside "LOW COST"
        {udfListEntry("cost"), "", "cost"},
        {udfListEntry("Spare"), "", ""},
        {"", udfListEntry("Cost"), "low spare plain"},
        {udfListEntry("Cost"), udfListEntry("Low cost"), "cost spare plain"},
    };
    for (const Case& c : cases) {
        TFilter filter = resetFilter();
        filter.udfMarked = c.marked;
        filter.udfNotMarked = c.notMarked;
        ApplyFilterToElements(openList(), filter, fmPrimary, -1);
        EXPECT_EQ(passingNames(element, 1), c.passing) << c.marked << "|" << c.notMarked;
    }
}

TEST_F(FilterTest, AdministratorMessagesAndAnswers) {
    ElementBuilder b;
    b.addCategory(0, "Cat");
    b.addCategory(1, "Cat");
    TTemplate& quiet = b.addTemplate(1, "quiet"); // only its questions carry messages
    b.addQuestion(quiet, "q1").admin.text = "look";
    b.addQuestion(quiet, "q2").admin.text = "look";
    TTemplate& loud = b.addTemplate(1, "loud");
    loud.admin.text = "see me";
    b.addQuestion(loud, "noted", kAnswerNo).admin.text = "why";
    b.addQuestion(loud, "plain", kAnswerYes);
    TTemplate& alone = b.addTemplate(1, "alone"); // a message but no questions
    alone.admin.text = "hello";
    b.addTemplate(1, "bare");
    TTemplate& mixed = b.addTemplate(1, "mixed");
    b.addQuestion(mixed, "yes", kAnswerYes);
    b.addQuestion(mixed, "no", kAnswerNo);
    b.addQuestion(mixed, "na", kAnswerNotApplicable);
    b.addRisk(1, 1, "r").admin.text = "note";
    b.addRisk(1, 1, "s");
    const int32_t index = b.Open();
    TElement& element = openElement(index);

    TFilter message = resetFilter();
    message.adminMsg = 1;
    ApplyFilterToElements(openList(), message, fmPrimary, -1);
    // A template passes by its own message: quiet fails although both of its questions carry one,
    // and alone passes without having questions. Within loud, plain has no message and drops out.
    EXPECT_EQ(passingNames(element, 0), "loud alone");
    EXPECT_EQ(passingQuestions(element, loud), "noted");
    EXPECT_EQ(passingNames(element, 1), "r");

    TFilter answers = resetFilter();
    // The two answers are alternatives. quiet drops out because its questions are still unknown,
    // alone and bare because they have no question to answer.
    answers.compliance = filterBit(kAnswerNo) | filterBit(kAnswerNotApplicable);
    ApplyFilterToElements(openList(), answers, fmPrimary, -1);
    EXPECT_EQ(passingNames(element, 0), "loud mixed"); // templates without questions fail
    EXPECT_EQ(passingQuestions(element, mixed), "no na");
    EXPECT_EQ(passingNames(element, 1), ""); // answers exclude product risks

    // Hiding turns the choice round question by question: yes and plain, whose answers were not
    // chosen, remain. The risks, which could not match an answer, now both pass.
    answers.page3Show = 0; // hide the matches
    ApplyFilterToElements(openList(), answers, fmPrimary, -1);
    EXPECT_EQ(passingQuestions(element, mixed), "yes");
    EXPECT_EQ(passingQuestions(element, loud), "plain");
    EXPECT_EQ(passingNames(element, 1), "r s");
}

} // namespace
} // namespace korva

namespace korva {
namespace {

// Whether a plain scan finds the phrase in the text: the text upper-cased whole, then every
// term of a group looked for in it in turn.
bool plainScanMatches(const std::string& phrase, const std::string& text) {
    // The phrase goes from the first call to the second as shared state, so the order matters; if
    // the first call returns false, the text is not scanned and the answer is false.
    return useSearchPhrase(phrase) && MatchSearchTerms(platform::toUpperCp1252(text));
}

// The search over every field passes exactly the items and questions whose texts, as the
// lists show them, a plain scan finds the phrase in: for phrases that match rarely, for phrases
// that a good share of the items match outright, and for phrases whose terms occur in nearly
// every text while the whole phrase occurs in few (each text then has many places to check),
// with terms that may start in the identifiers in front of titles and questions.
class SearchClassesTest : public FilterTest {
protected:
    void SetUp() override {
        FilterTest::SetUp();
        b.addCategory(0, "Checks");
        b.addCategory(1, "Hazards");
        // The numbers 1 to 24 come back in names, notes and identifiers, which gives short terms
        // many places to match. No references or actions are filled in.
        for (int32_t k = 1; k <= 24; ++k) {
            const std::string n = std::to_string(k);
            TTemplate& item = b.addTemplate(1, "Template " + n);
            item.notes = "Notes of item " + n + "\r\nwith a second line";
            templates.push_back(&item);
            for (int32_t j = 1; j <= 2; ++j) {
                // Template k asks about points 2k + 1 and 2k + 2: 3 and 4 for the first, 49 and 50
                // for the last. The points do not repeat, and point 77 from the rare phrases
                // exists nowhere.
                const std::string q = std::to_string(2 * k + j);
                TQuestion& question = b.addQuestion(item, "Has the team checked point " + q + "?");
                // The forms differ in their first word and in check against checked, so a phrase
                // can fit just one of them.
                question.futureForm = "Will the team check point " + q + "?";
                question.notes = "Notes of question " + q;
            }
            TProdRisk& risk = b.addRisk(1, 1, "Risk " + n);
            risk.notes = "Notes of item " + n + "\r\nwith a second line";
            risk.desc = "Description of item " + n;
            risks.push_back(&risk);
        }
        index = b.Open();
    }

    // What the search should pass, from a plain scan of each text as listed: a template by
    // its notes, its title or its category's caption (then with all its questions), else by
    // the questions whose notes or listing (identifier, number and either form) hold it.
    std::string expectedTemplate(const std::string& phrase, const TTemplate& item) {
        const TElement& e = openElement(index);
        const TCategory& category = *e.riskTypes[0].categories.Get(0);
        // A hit in one of these three texts brings in both questions, whatever they say
        // themselves, so it is settled before the loop.
        const bool whole = plainScanMatches(phrase, item.notes) ||
                           plainScanMatches(phrase, FormatItemTitle(item, false)) ||
                           plainScanMatches(phrase, CategoryCaption(0, category));
        std::string texts;
        for (int32_t j = 0; j < item.questionCount; ++j) {
            const TQuestion& question = *templateQuestion(e.riskTypes[0], item, j);
            // Rebuilds what stands in front of a question in the list, for example "A-1.3.2 " for
            // the second question of template 3. The two forms are joined to it separately, so a
            // match may span identifier and wording but cannot run from one form into the other.
            const std::string head = FormatRiskId(item) + "." + std::to_string(j + 1) + " ";
            if (whole || plainScanMatches(phrase, question.notes) ||
                plainScanMatches(phrase, head + question.currentForm) ||
                plainScanMatches(phrase, head + question.futureForm))
                texts += (texts.empty() ? "" : " ") + question.currentForm;
        }
        // The templates here have two questions each, so an empty text can only mean that nothing
        // matched.
        return texts.empty() ? "-" : texts;
    }

    bool expectedRisk(const std::string& phrase, const TProdRisk& risk) {
        const TCategory& category = *openElement(index).riskTypes[1].categories.Get(0);
        // The description is scanned without an identifier in front, unlike a question's wording;
        // a phrase that spans identifier and text can fit a risk only through its title.
        return plainScanMatches(phrase, risk.notes) ||
               plainScanMatches(phrase, FormatItemTitle(risk, false)) ||
               plainScanMatches(phrase, CategoryCaption(1, category)) ||
               plainScanMatches(phrase, risk.desc);
    }

    ElementBuilder b;
    std::vector<TTemplate*> templates;
    std::vector<TProdRisk*> risks;
    int32_t index = 0;
};

TEST_F(SearchClassesTest, EveryPhraseClassPassesWhatAPlainScanFinds) {
    // Terms match anywhere inside a text: "item 1" fits the notes of items 1, 10 to 19 and 21,
    // half of the 24. The quoted "3.2 will" fits the future form behind identifiers ending in 3.2,
    // so the second questions of templates 3, 13 and 23. The pair "3 template" and "e 3" leaves
    // template 3 alone, as the title of template 13 has the first but not the second.
    const char* phrases[] = {
        // rare
        "valve leak | \"checked point 77\"",
        "pump seal, \"cracked weld 12\"",
        // common
        "item 1",
        "item 2",
        "second line",
        "point 3 | description",
        // widely matching
        "notes of item 12",
        "notes of item 13",
        "notes of question 4",
        "the team point 2",
        "of item 1, of question 3",
        // terms that may start in an identifier, or span it and what follows it
        "1.1.2 has",
        "notes 2",
        "\"3.2 will\" team",
        "-1.4 temp",
        ".1 has | 2 risk",
        "\"3 template\" \"e 3\"",
        "\"-1.2 r\"",
    };
    for (const char* phrase : phrases) {
        TFilter filter = resetFilter();
        filter.searchPhrase = phrase;
        // Five fields are searched, although references and actions are empty in this element; the
        // expected side can therefore leave those two out.
        filter.searchFields = filterBit(kSearchNotes) | filterBit(kSearchText) |
                              filterBit(kSearchReference) | filterBit(kSearchActions) |
                              filterBit(kSearchNames);
        ApplyFilterToElements(openList(), filter, fmPrimary, -1);
        const TElement& e = openElement(index);
        int32_t passed = 0;
        for (const TTemplate* item : templates) {
            // Worked out after the filter has run, because plainScanMatches puts the phrase in use
            // itself; the pass bits are already stored by then.
            const std::string expected = expectedTemplate(phrase, *item);
            const std::string found =
                Passed(e, 0, *item) ? passingQuestions(e, *item) : std::string("-");
            EXPECT_EQ(found, expected) << phrase << " / " << item->name;
            passed += found != "-" ? 1 : 0;
        }
        for (const TProdRisk* risk : risks) {
            EXPECT_EQ(Passed(e, 1, *risk), expectedRisk(phrase, *risk))
                << phrase << " / " << risk->name;
            passed += Passed(e, 1, *risk) ? 1 : 0;
        }
        // Each phrase but the rare ones passes something, so both answers are compared.
        const bool rare = std::string_view(phrase).find("cracked") != std::string_view::npos ||
                          std::string_view(phrase).find("valve") != std::string_view::npos;
        // The two rare phrases are recognised by a word in them. A new phrase that matches nothing
        // needs such a word as well, or this check fails.
        if (!rare) {
            EXPECT_GT(passed, 0) << phrase;
        }
    }
}

} // namespace
} // namespace korva
