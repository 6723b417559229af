// The text-template engine: tokens, flags, loops with parents, resets, escapes, line handling,
// cancelling and the Veltrum variant.
#include "platform/SpitTemplate.h"

#include <gtest/gtest.h>

#include "platform/UiServices.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// Builds the engine on the text itself (the first argument false, where true takes a file path)
// and runs fill before generating, because the values must be in place by then. An empty fill is
// skipped, so a test can expand a bare template.
std::string Expand(std::string_view text, const std::function<void(TSpitTemplate&)>& fill = {}) {
    TSpitTemplate t(false, text);
    if (fill) fill(t);
    return t.GenerateToString();
}

// A command swallows the one space or line break that follows it, so "~if:Shown A~endif B" gives
// "AB". A closing tilde ends the command instead, and the space after it is kept. An unknown flag
// prints its message and still shows its body, while unknown commands, a stray ~endloop and a list
// token outside a loop stay as written.
TEST(SpitTemplate, TokensFlagsAndEscapesExpandAsWritten) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a~~b", "a~b"},
        {"x``name``y", "xPumpy"},
        {"``missing``", "[Token MISSING not found!]"},
        {"~if:Shown A~endif B", "AB"},
        {"~if:Hidden A~endif B", "B"},
        {"~ifnot:Hidden A ~endif B", "A B"},
        {"~if:Shown~ kept ~endif~~tail", " kept ~tail"},
        {"~if:Nope A~endif", "[StatusFlag NOPE not found!]A"},
        {"~if:TRUE yes~endif ~if:FALSE no~endif ", "yes"},
        {"~if:Hidden ~if:Shown in~endif out~endif end", "end"},
        {"line1\r\n~if:Shown\r\nline2\r\n~endif\r\nline3", "line1\r\nline2\r\nline3"},
        {"~other: kept", "~other: kept"},
        {"~endloop tail", "~endloop tail"},
        {"~reset:nothing", "[List NOTHING not found!]"},
        {"outside ``item[]``", "outside ``item[]``"},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case, since generating uses up the registered values.
        EXPECT_EQ(Expand(c.text,
                         [](TSpitTemplate& t) {
                             // The templates ask for "name", "Shown" and "Hidden": names match
                             // without regard to case, and the not-found messages show them in
                             // upper case.
                             t.AddToken("Name", "Pump");
                             t.AddStatusFlag("shown", true);
                             t.AddStatusFlag("hidden", false);
                         }),
                  c.expected)
            << c.text;
    }
}

TEST(SpitTemplate, ValuesAreNeverReadAsCommands) {
    // A value is inserted without being scanned again. Otherwise "~~" would shrink to "~" and the
    // inner ``v`` would be expanded in turn.
    EXPECT_EQ(Expand("[``v``]", [](TSpitTemplate& t) { t.AddToken("v", "~if:x ``v`` ~~"); }),
              "[~if:x ``v`` ~~]");
}

TEST(SpitTemplate, NestedLoopsFollowTheirParents) {
    const char* text = "~loop:outer\r\n<``p[]``:~loop:inner\r\n``c[,]``;~endloop\r\n>~endloop\r\n";
    const std::string out = Expand(text, [](TSpitTemplate& t) {
        // The returned handle ties inner rows to this outer row, and 0 means no parent. A
        // therefore gets a1 and a2, B gets b1, and C, with no rows of its own, still prints its
        // frame as "<C:>".
        const int32_t a = t.AddListToken("outer", "p[]", "A", 0);
        const int32_t b = t.AddListToken("outer", "p[]", "B", 0);
        t.AddListToken("outer", "p[]", "C", 0);
        t.AddListToken("inner", "c[,]", "a1", a);
        t.AddListToken("inner", "c[,]", "a2", a);
        t.AddListToken("inner", "c[,]", "b1", b);
    });
    EXPECT_EQ(out, "<A:a1;a2;><B:b1;><C:>");
}

TEST(SpitTemplate, LoopEndsWithItsShortestListAndUnknownLoopsAreSkippedWhole) {
    EXPECT_EQ(Expand("~loop:L ``a[]````b[]``,~endloop",
                     [](TSpitTemplate& t) {
                         // Three rows of a[] against two of b[]: the loop makes two passes and "3"
                         // is never printed.
                         t.AddListToken("L", "a[]", "1", 0);
                         t.AddListToken("L", "a[]", "2", 0);
                         t.AddListToken("L", "a[]", "3", 0);
                         t.AddListToken("L", "b[]", "x", 0);
                         t.AddListToken("L", "b[]", "y", 0);
                     }),
              "1x,2y,");
    // The skip counts nested loops and ends at the matching ~endloop. Stopping at the first one
    // would leave " y" in the output.
    EXPECT_EQ(Expand("a~loop:none ~loop:deeper x~endloop y~endloop b"), "ab");
    EXPECT_EQ(Expand("~loop:L ``zz[]``~endloop",
                     [](TSpitTemplate& t) { t.AddListToken("L", "a[]", "1", 0); }),
              "[ListToken ZZ[] not found!]");
}

TEST(SpitTemplate, ListFlagsAndResetsWorkInsideLoops) {
    EXPECT_EQ(Expand("~loop:L ~if:on[] ``a[]``~endif ~endloop",
                     [](TSpitTemplate& t) {
                         // Flags and tokens of a list advance together, so the second row pairs
                         // "2" with false and drops out.
                         t.AddListToken("L", "a[]", "1", 0);
                         t.AddListFlag("L", "on[]", true, 0);
                         t.AddListToken("L", "a[]", "2", 0);
                         t.AddListFlag("L", "on[]", false, 0);
                         t.AddListToken("L", "a[]", "3", 0);
                         t.AddListFlag("L", "on[]", true, 0);
                     }),
              "13");
    // The reset rewinds L, which lets the second loop start again from its first row.
    EXPECT_EQ(Expand("~loop:L ``a[]``~endloop|~reset:L ~loop:L ``a[]``~endloop",
                     [](TSpitTemplate& t) {
                         t.AddListToken("L", "a[]", "1", 0);
                         t.AddListToken("L", "a[]", "2", 0);
                     }),
              "12|12");
}

TEST(SpitTemplate, SecondGenerationFindsNoValues) {
    TSpitTemplate t(false, "``x``");
    t.AddToken("X", "1");
    EXPECT_EQ(t.GenerateToString(), "1");
    // The first run used up the values, so a second run on the same engine reports the token as
    // missing.
    EXPECT_EQ(t.GenerateToString(), "[Token X not found!]");
}

TEST(SpitTemplate, FaultsEmptyTheOutputWithOneMessage) {
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    // A space inside a token name is a fault, and the "text " already produced is dropped too. The
    // message gives the position, 6, where the token opens, out of the template's 22 characters.
    EXPECT_EQ(Expand("text ``bad name`` more"), "");
    EXPECT_EQ(Expand("a~loop:none never closed"), "");
    // Detached before the assertions, because a failed ASSERT leaves the test at once and the
    // global pointer must not outlive the local ui.
    platform::setUi(nullptr);
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[0].text.rfind("Error when IX=6 / 22", 0), 0u) << ui.calls()[0].text;
}

TEST(SpitTemplate, CancelInProgressGivesAnEmptyResult) {
    // Ten characters more than the initial output holds, so the output has to grow and progress is
    // reported. Cancelling at the first report leaves exactly one size, 112000 / 1024 = 109 in
    // whole kilobytes.
    const std::string big(TSpitTemplate::kInitialOutput + 10, 'x');
    TSpitTemplate t(false, big);
    std::vector<int32_t> sizes;
    t.OnProgress = [&](int32_t kb, bool& cancel) {
        sizes.push_back(kb);
        cancel = true;
    };
    EXPECT_EQ(t.GenerateToString(), "");
    EXPECT_EQ(sizes, std::vector<int32_t>{(48000 + 64000) / 1024});

    // A thousand characters fit without growing, so the cancelling callback has no effect.
    TSpitTemplate quiet(false, std::string(1000, 'y'));
    quiet.OnProgress = [](int32_t, bool& cancel) { cancel = true; };
    EXPECT_EQ(quiet.GenerateToString().size(), 1000u);
}

TEST(SpitTemplate, MissingFilesAndTheVeltrumVariant) {
    const std::string folder = testenv::makeScratchFolder();
    EXPECT_THROW(TSpitTemplate(true, folder + "/absent.html"), SpitFileNotFound);

    platform::ScriptedUi ui;
    platform::setUi(&ui);
    // Here a missing file does not throw: the constructor shows a message and leaves the text
    // empty, so the scripted services are needed only around this line.
    TSpitTemplate veltrum(true, folder + "/absent.html", SpitVariant::Veltrum);
    platform::setUi(nullptr);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "File not found!\r\r[" + folder + "/absent.html]");
    EXPECT_EQ(veltrum.text(), "");

    // In this variant a value given to AddToken is not found when generating, while list tokens
    // still expand.
    TSpitTemplate v(false, "``t``~loop:L ``a[]``~endloop", SpitVariant::Veltrum);
    v.AddToken("t", "ignored");
    v.AddListToken("L", "a[]", "1", 0);
    EXPECT_EQ(v.GenerateToString(), "[Token T not found!]1");
}

} // namespace
} // namespace korva
