/*
 * Checks the text rules behind the number edit and the spelling edits, then the spell checker
 * itself. The rules are plain functions from text to text or value, so no control is created. The
 * checker tests write a small dictionary into a scratch folder, load it and follow words through
 * check, suggest, addWord and ignoreWord. Two settings live outside the individual checker, the
 * module override and the shared custom dictionary, so a test that changes them affects what runs
 * later in the same process.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "controls/NumEdit.h"
#include "controls/SpellText.h"
#include "platform/FileSystem.h"
#include "platform/LoadableModule.h"
#include "support/TestEnv.h"

using namespace korva;

// Control keys arrive as their ASCII codes: 8 is backspace, 3 is Ctrl-C, 22 is Ctrl-V and 1 is
// Ctrl-A. A code outside the accepted set, Enter (13) included, gets the bell.
TEST(UintEditRules, TypedCharacters) {
    for (char32_t c : {U'0', U'5', U'9', char32_t(8), char32_t(3), char32_t(22)}) {
        EXPECT_EQ(classifyUintKey(c), UintKey::Pass) << uint32_t(c);
    }
    EXPECT_EQ(classifyUintKey(1), UintKey::SelectAll);
    for (char32_t c : {U'a', U'-', U' ', U'+', char32_t(13), char32_t(24), U'\u00e9'}) {
        EXPECT_EQ(classifyUintKey(c), UintKey::Bell) << uint32_t(c);
    }
}

// An empty, blank or zero text shows a selected zero, so the next digit typed replaces it.
// Stripping leading zeros changes the text under the caret, which is why the caret then goes to
// the end. A text such as "12" needs neither.
TEST(UintEditRules, TextAfterAChange) {
    struct Case {
        const char* in;
        const char* out;
        bool selectAll;
        bool caretToEnd;
    } cases[] = {
        {"", "0", true, false},      {"  ", "0", true, false},   {"0", "0", true, false},
        {" 0 ", " 0 ", true, false}, {"05", "5", false, true},   {"000", "0", false, true},
        {"0070", "70", false, true}, {"12", "12", false, false},
    };
    for (const Case& c : cases) {
        const UintTextFix fix = fixUintText(c.in);
        EXPECT_EQ(fix.text, c.out) << '"' << c.in << '"';
        EXPECT_EQ(fix.selectAll, c.selectAll) << '"' << c.in << '"';
        EXPECT_EQ(fix.caretToEnd, c.caretToEnd) << '"' << c.in << '"';
    }
}

TEST(UintEditRules, ValuesOfTexts) {
    EXPECT_EQ(uintEditValue("65535"), 65535);
    // Too large for 16 bits gives 0, not the wrapped value 70000 - 65536 = 4464.
    EXPECT_EQ(uintEditValue("70000"), 0);
    EXPECT_EQ(uintEditLongValue("70000"), 70000u);
    EXPECT_EQ(uintEditValue("12a"), 0);
    EXPECT_EQ(uintEditLongValue("12a"), 0u);
    EXPECT_EQ(uintEditLongValue("-1"), 0u);
    // The whole unsigned range reads back as written.
    EXPECT_EQ(uintEditLongValue("4294967295"), 4294967295u);
    EXPECT_EQ(uintEditLongValue("4294967296"), 0u);
    EXPECT_EQ(uintEditLongValue("99999999999999999999999"), 0u);
}

// The last three arguments are the length limit, the present length and the selected length; a
// limit of 0 means none. The selection will be replaced, so its room counts as free: 48 - 40 + 5 =
// 13 characters fit.
TEST(SpellTextRules, PastedTextIsPlainAndFitsTheRoomLeft) {
    EXPECT_EQ(pastedText(U"a\tb", false, 0, 0, 0), U"a b");
    EXPECT_EQ(pastedText(U"one\r\ntwo\nthree\r\n\r\n", false, 0, 0, 0), U"one two three");
    EXPECT_EQ(pastedText(U"one\r\ntwo\rthree", true, 0, 0, 0), U"one\ntwo\nthree");
    const std::u32string sixty(60, U'x');
    EXPECT_EQ(pastedText(sixty, false, 48, 0, 0).size(), 48u);
    EXPECT_EQ(pastedText(sixty, false, 48, 40, 5).size(), 13u);
    EXPECT_EQ(pastedText(sixty, false, 48, 48, 0), U"");
}

TEST(SpellTextRules, TextValueDropsTrailingBreaksAndBlanks) {
    EXPECT_EQ(trimmedTextValue(U"abc\r\n"), U"abc");
    EXPECT_EQ(trimmedTextValue(U"a b \n \n"), U"a b");
    EXPECT_EQ(trimmedTextValue(U"  lead"), U"  lead");
    EXPECT_EQ(trimmedTextValue(U""), U"");
}

// An apostrophe belongs to a word only between letters, so "Don't" stays whole while 'quoted'
// loses its quotes. B52 is skipped entirely because it contains digits, not cut down to "B".
TEST(SpellTextRules, WordsOfALine) {
    const std::u32string line = U"Don't check B52 or 'quoted' caf\u00e9s.";
    std::vector<std::u32string> words;
    for (const WordSpan& w : WordsOf(line)) words.push_back(line.substr(w.start, w.length));
    const std::vector<std::u32string> expected = {U"Don't", U"check", U"or", U"quoted",
                                                  U"caf\u00e9s"};
    EXPECT_EQ(words, expected);
}

namespace {

// A dictionary of three words, written by the test.
std::string writeTinyDictionary(const std::string& folder) {
    // The TRY line lists the letters put in when looking for suggestions; it has to contain "p"
    // for "pumq" to lead to "pump". Each stream is a temporary, closed at the end of its
    // statement, so both files are complete before a checker loads them.
    std::ofstream(folder + "/tiny.aff") << "SET UTF-8\nTRY esiarntolcdugmphbyfvkw\n";
    std::ofstream(folder + "/tiny.dic") << "3\npump\nvalve\nseal\n";
    return folder + "/tiny";
}

} // namespace

TEST(SpellCheckerTest, ChecksSuggestsAndKeepsAddedWords) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string base = writeTinyDictionary(folder);
    const platform::NativePath custom(folder + "/custom.dic");
    {
        SpellChecker checker;
        ASSERT_TRUE(
            checker.load(platform::NativePath(base + ".aff"), platform::NativePath(base + ".dic")));
        checker.setCustomDictionary(custom);
        EXPECT_TRUE(checker.check("pump"));
        EXPECT_FALSE(checker.check("pumq"));
        const auto suggestions = checker.suggest("pumq");
        ASSERT_FALSE(suggestions.empty());
        EXPECT_EQ(suggestions.front(), "pump");
        EXPECT_FALSE(checker.check("impeller"));
        EXPECT_TRUE(checker.addWord("impeller"));
        EXPECT_TRUE(checker.check("impeller"));
        checker.ignoreWord("gasket");
        EXPECT_TRUE(checker.check("gasket"));
    }
    // A new checker reads the added word back; the ignored one lasted for the run only.
    SpellChecker again;
    ASSERT_TRUE(
        again.load(platform::NativePath(base + ".aff"), platform::NativePath(base + ".dic")));
    again.setCustomDictionary(custom);
    EXPECT_TRUE(again.check("impeller"));
    EXPECT_FALSE(again.check("gasket"));
}

// An installed dictionary whose engine (the spelling module) cannot be loaded: every word
// passes, as without a dictionary, and the checker says why for the edits to show.
TEST(SpellCheckerTest, WithoutTheSpellingModuleEveryWordPassesAndTheReasonIsKept) {
    const std::string base = writeTinyDictionary(testenv::makeScratchFolder());
    // The override stays in force until it is reset below. Checks in between must not leave the
    // test early, so they use EXPECT and not ASSERT.
    platform::setModuleUnavailableForTests("spelling");
    SpellChecker checker;
    // Loading is put off until a word is checked, so the failure and its reason appear only after
    // the check call.
    checker.loadOnFirstUse(platform::NativePath(base + ".aff"),
                           platform::NativePath(base + ".dic"));
    EXPECT_TRUE(checker.check("pumq"));
    EXPECT_TRUE(checker.suggest("pumq").empty());
    EXPECT_FALSE(checker.loaded());
    // Searching backwards from position 0 tests for a prefix; the rest of the message may differ
    // between systems.
    EXPECT_EQ(checker.unavailableText().rfind("Spell checking is not available: a part of the "
                                              "program could not be loaded (libkorva_spelling.so",
                                              0),
              0u)
        << checker.unavailableText();

    platform::setModuleUnavailableForTests({});
    // An earlier failure is not final: a successful load makes checking work again and clears the
    // reason.
    ASSERT_TRUE(
        checker.load(platform::NativePath(base + ".aff"), platform::NativePath(base + ".dic")));
    EXPECT_FALSE(checker.check("pumq"));
    EXPECT_TRUE(checker.unavailableText().empty());
}

TEST(SpellCheckerTest, WithoutADictionaryEveryWordPasses) {
    SpellChecker checker;
    EXPECT_FALSE(checker.load(platform::NativePath("/nonexistent/x.aff"),
                              platform::NativePath("/nonexistent/x.dic")));
    EXPECT_TRUE(checker.check("anything"));
    EXPECT_TRUE(checker.suggest("anything").empty());
}

TEST(SpellCheckerTest, TheSharedCheckerKeepsWordsInTheUsersList) {
    // The "new" folder is not created here, so addWord has to make it before writing the list,
    // which holds one word per line.
    const platform::NativePath custom(testenv::makeScratchFolder() + "/new/words.dic");
    setSharedCustomDictionary(custom);
    EXPECT_EQ(sharedSpellChecker().customDictionary(), custom);
    EXPECT_TRUE(sharedSpellChecker().addWord("Korvaword"));
    std::string bytes;
    ASSERT_TRUE(platform::fileSystem().readFile(custom, 1024, bytes));
    EXPECT_EQ(bytes, "Korvaword\n");
}
