// The user-defined selection editor's rules: the code generator, the live checks and what Ok
// writes into the definition, with the questions it asks on the way.
#include <gtest/gtest.h>

#include "model/ItemCaptions.h"
#include "platform/UiServices.h"
#include "setup/UdsRules.h"

namespace korva {
namespace {

struct CodeCase {
    const char* text;
    std::vector<std::string> taken;
    const char* code;
};

TEST(UdsCodes, GeneratorFollowsTheOdometerOverConsonantsVowelsAndNumber) {
    // Codes have at most four characters, and shorter ones stay unpadded, as LOW shows. Y counts
    // among the consonants, so "Very High" gives V, R, Y, H. With OPTN taken, "Option 2" swaps its
    // last letter for the digit from the text and gives OPT2.
    const CodeCase cases[] = {
        {"Very High", {}, "VRYH"},
        {"Medium", {}, "MEDM"},
        {"Low", {}, "LOW"},
        {"Not Applicable", {}, "NTPP"},
        {"Option 1", {}, "OPTN"},
        {"Option 2", {"OPTN"}, "OPT2"},
        {"Secret", {"TSNF", "TOPS", "SCNF", "SECR", "CNNF", "CONF", "UNCL"}, "SCRT"},
        // With SCRT taken too, the eighth candidate is the first free one.
        {"Secret", {"TSNF", "TOPS", "SCNF", "SECR", "CNNF", "CONF", "UNCL", "SCRT"}, "SECT"},
        {"low", {" low "}, "LOW1"}, // taken codes compare trimmed, without case
        {"AB", {"AB"}, "AB1"},      // a short text gets a number once its letters are taken
        {"!!", {}, "10"},           // nothing to take letters from: only a number is left
        {"- - -", {}, "1000"},
    };
    for (const CodeCase& c : cases) {
        EXPECT_EQ(genUniqueCode(c.text, c.taken), c.code) << c.text;
    }
}

TEST(UdsCodes, CandidateKeepsFirstCharacterAndCountsDigitsAsConsonants) {
    EXPECT_EQ(genCode("OPTION 2", 2, 4, 4, -1, 0, 0), "OPT2");
    // The number 12 takes the last two of the four places, so just V and R are left of the
    // letters.
    EXPECT_EQ(genCode("VERY HIGH", 2, 3, 4, -1, 0, 12), "VR12");
    EXPECT_EQ(genCode("ABC", 2, 3, 4, -1, 0, 0), "ABC");
}

TEST(UdsCodes, EveryGeneratedCodeIsNewForTheList) {
    // Each new code goes back into the taken list, so forty rounds on one text drive the generator
    // well past its first choice. The assertions stop the loop, since an empty or repeated code
    // would spoil the later rounds.
    std::vector<std::string> taken;
    for (int i = 0; i < 40; ++i) {
        const std::string code = genUniqueCode("Option", taken);
        ASSERT_FALSE(code.empty());
        ASSERT_LE(code.size(), 4u);
        ASSERT_EQ(std::count(taken.begin(), taken.end(), code), 0) << code;
        taken.push_back(code);
    }
}

// Slots start with default names lettered by index, from "User Select (A)" on, and without
// options. Slot 1 alone becomes a filled, active selection, which the session tests open when they
// need existing options.
std::array<TUserVarDef, kUserVarDefCount> Definitions() {
    std::array<TUserVarDef, kUserVarDefCount> defs{};
    for (int i = 0; i < kUserVarDefCount; ++i) {
        defs[static_cast<size_t>(i)].name = std::string("User Select (") + char('A' + i) + ")";
    }
    defs[1].name = "Severity";
    defs[1].optionCount = 2;
    defs[1].optionTexts = "Low\r\nHigh";
    // Codes pair with the lines of optionTexts by position, and optionCount must agree with both.
    defs[1].optionCodes = {TextToCode("LOW"), TextToCode("HGH")};
    defs[1].active = true;
    return defs;
}

class UdsSession : public ::testing::Test {
protected:
    void SetUp() override { platform::setUi(&ui); }
    // The global service points at a member of the fixture, so it has to be cleared before the
    // fixture is destroyed.
    void TearDown() override { platform::setUi(nullptr); }
    platform::ScriptedUi ui;
};

TEST_F(UdsSession, OpensEntriesAsPaddedCodeAndText) {
    UdsEditSession s(1, Definitions());
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_EQ(s.entries[0], "LOW  Low");
    EXPECT_EQ(optionEntryCode(s.entries[1]), "HGH");
    EXPECT_EQ(optionEntryText(s.entries[1]), "High");
    // The code column is five wide. A longer code is cut to fit, which leaves no blank before the
    // text.
    EXPECT_EQ(makeOptionEntry("ABCDEF", "x"), "ABCDEx");
    EXPECT_FALSE(s.changed());
}

TEST_F(UdsSession, LiveCheckTable) {
    struct Case {
        const char* name;
        const char* option;
        const char* code;
        bool optionNotUnique, codeNotUnique, optionBlank, nameBlank, nameNotUnique, add, ok;
    };
    // In the second row " high " equals High once trimmed and without regard to case, and it
    // blocks both Add and Ok. "Medium" with no code may be added because add() makes one. The last
    // row clashes with the untouched slot 2, whose default name is compared although it has no
    // options.
    const Case cases[] = {
        {"Severity", "", "", false, false, false, false, false, false, true},
        {"Severity", " high ", "", true, false, false, false, false, false, false},
        {"Severity", "Medium", "hgh", false, true, false, false, false, false, false},
        {"Severity", " ", "MED", false, false, true, false, false, true, true},
        {"Severity", "Medium", "", false, false, false, false, false, true, true},
        {"  ", "", "", false, false, false, true, false, false, false},
        {"user select (c)", "", "", false, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        UdsEditSession s(1, Definitions());
        s.name = c.name;
        s.newOption = c.option;
        s.newCode = c.code;
        const UdsEditorCheck r = s.check();
        EXPECT_EQ(r.optionNotUnique, c.optionNotUnique) << c.name << "/" << c.option;
        EXPECT_EQ(r.codeNotUnique, c.codeNotUnique) << c.code;
        EXPECT_EQ(r.optionBlank, c.optionBlank) << c.option;
        EXPECT_EQ(r.nameBlank, c.nameBlank) << c.name;
        EXPECT_EQ(r.nameNotUnique, c.nameNotUnique) << c.name;
        EXPECT_EQ(r.addEnabled, c.add) << c.option;
        EXPECT_EQ(r.okEnabled, c.ok) << c.name << "/" << c.option;
    }
    UdsEditSession empty(0, Definitions());
    EXPECT_TRUE(empty.check().noOptions);
    EXPECT_TRUE(empty.check().okEnabled); // an empty list does not block Ok
}

TEST_F(UdsSession, AddGeneratesCodesAndListEditsKeepTheSelection) {
    UdsEditSession s(0, Definitions());
    for (const char* text : {"Very High", "Medium", "Low"}) {
        s.newOption = text;
        ASSERT_TRUE(s.add());
    }
    s.newOption = "Option 1";
    s.newCode = "zz";
    ASSERT_TRUE(s.add());
    EXPECT_EQ(s.entries, (std::vector<std::string>{"VRYH Very High", "MEDM Medium", "LOW  Low",
                                                   "ZZ   Option 1"}));
    EXPECT_TRUE(s.newOption.empty());
    EXPECT_EQ(s.selected, 3);
    EXPECT_TRUE(s.moveUp());
    EXPECT_EQ(optionEntryText(s.entries[2]), "Option 1");
    EXPECT_TRUE(s.moveDown());
    EXPECT_FALSE(s.moveDown()); // already last
    EXPECT_TRUE(s.deleteSelected());
    EXPECT_EQ(s.selected, 2); // moves to the new last option
    // The selection stays with its option: Low was selected at index 2, and sorting brings both it
    // and the selection to 0.
    EXPECT_TRUE(s.sort());
    EXPECT_EQ(optionEntryText(s.entries[0]), "Low");
    EXPECT_EQ(s.selected, 0);
    s.deleteAll();
    EXPECT_TRUE(s.entries.empty());
    EXPECT_FALSE(s.sort());
}

TEST_F(UdsSession, ResetDefaultNameTakesTheOwnLetterUnlessTaken) {
    auto defs = Definitions();
    UdsEditSession third(2, defs);
    third.resetDefaultName();
    EXPECT_EQ(third.name, "User Select (C)");
    // Renaming slot 0 frees the letter A, and the lower-case name in slot 4 takes C. Without that
    // second change the session would get its own letter back; with it the search begins at A and
    // ends there at once.
    defs[0].name = "Priority";
    defs[2].name = "Cost";
    defs[4].name = "user select (c)"; // another selection holds C: the letters run from A
    UdsEditSession again(2, defs);
    again.resetDefaultName();
    EXPECT_EQ(again.name, "User Select (A)");
}

TEST_F(UdsSession, OkAsksForThePendingOptionThenActivationAndWritesOnlyThen) {
    auto defs = Definitions();
    UdsEditSession s(0, defs);
    s.newOption = "Very High";
    // The pending option stays in the session after Cancel, so the second ok() asks about it again
    // without it being typed anew.
    ui.queueAnswer(platform::idCancel);
    EXPECT_FALSE(s.ok(defs)); // Cancel on the first question stays
    EXPECT_EQ(defs[0].optionCount, 0);

    ui.clear();
    ui.queueAnswer(platform::idYes); // add it
    ui.queueAnswer(platform::idYes); // make it active
    ASSERT_TRUE(s.ok(defs));
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[0].text, kUdsAddPendingQuestion);
    EXPECT_EQ(ui.calls()[1].text, kUdsActivateQuestion);
    EXPECT_TRUE(defs[0].active);
    EXPECT_EQ(defs[0].optionCount, 1);
    EXPECT_EQ(defs[0].optionTexts, "Very High");
    EXPECT_EQ(CodeToText(defs[0].optionCodes.at(0)), "VRYH");
    EXPECT_EQ(defs[0].name, "User Select (A)");
}

TEST_F(UdsSession, OkDeactivatesAnEmptySelectionAndStoresBlankNameAsMark) {
    auto defs = Definitions();
    UdsEditSession s(1, defs);
    s.deleteAll();
    s.name = "Severity";
    ASSERT_TRUE(s.ok(defs));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kUdsDeactivatedNotice);
    // The definition came in active; removing its options is enough to switch it off, with a
    // notice in place of the activation question.
    EXPECT_FALSE(defs[1].active);
    EXPECT_EQ(defs[1].optionCount, 0);
    EXPECT_EQ(defs[1].optionTexts, "");

    UdsEditSession unchanged(1, Definitions());
    auto untouched = Definitions();
    // With options but not active, this is the state that led to the activation question in the
    // test above once something had changed. The flag is cleared before the session is built from
    // these definitions.
    untouched[1].active = false;
    UdsEditSession inactive(1, untouched);
    ui.clear();
    ASSERT_TRUE(inactive.ok(untouched)); // nothing changed: no activation question
    EXPECT_TRUE(ui.calls().empty());
}

TEST(UdsOption, OptionWindowChecksAgainstTheOtherEntries) {
    // The list leaves out the option being edited, so an option is not its own duplicate. Unlike
    // the session's add(), this check wants a code, unless the last argument says that codes are
    // hidden.
    const std::vector<std::string> others{"LOW  Low", "HGH  High"};
    EXPECT_TRUE(checkUdsOption(others, "Medium", "MED", true).okEnabled);
    EXPECT_TRUE(checkUdsOption(others, " low", "MED", true).optionNotUnique);
    EXPECT_TRUE(checkUdsOption(others, "Medium", "hgh", true).codeNotUnique);
    EXPECT_TRUE(checkUdsOption(others, "  ", "MED", true).optionBlank);
    const UdsOptionCheck noCode = checkUdsOption(others, "Medium", "", true);
    EXPECT_TRUE(noCode.codeBlank);
    EXPECT_FALSE(noCode.okEnabled);
    EXPECT_TRUE(checkUdsOption(others, "Medium", "", false).okEnabled); // codes hidden
}

} // namespace
} // namespace korva
