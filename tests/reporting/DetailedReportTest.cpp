// The Detailed Report's text: layout conversion, the title split, cleaned fields, the values of
// a small element expanded through layouts, the escape of element texts, and the finishing of
// the text for the viewers.
#include <gtest/gtest.h>

#include "filtering/FilterDefinition.h"
#include "fixtures/SampleElementBuilder.h"
#include "model/ModelState.h"
#include "reporting/DetailedReport.h"
#include "reporting/ReportOptions.h"
#include "reporting/SpitTemplate.h"

namespace korva {
namespace {

TEST(DetailedReportTest, LayoutHeaderChoosesTheOutput) {
    const struct {
        const char* text;
        DetailedOutput output;
    } cases[] = {
        {"ignored\r\n#QMKRTF: Plain\r\nx", DetailedOutput::Markup},
        {"#HTML: Web\r\nx", DetailedOutput::Html},
        {"#ASCII: Text\r\nx", DetailedOutput::Ascii},
        {"#qmkrtf: #html: both\r\nx", DetailedOutput::Html},
        {"#OTHER: x\r\nx", DetailedOutput::None},
        {"no header\r\nx", DetailedOutput::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertDetailedLayout(c.text).output, c.output) << c.text;
}

TEST(DetailedReportTest, LayoutLinesBecomeEngineCommands) {
    const DetailedLayout layout =
        ConvertDetailedLayout("#QMKRTF: x\r\n"
                              "  {ELEMENT}``ENAM[]``  \r\n"
                              "; a comment\r\n"
                              "{if inclTNAM2[,,]}a{/if}{ifnot X}b{/ifnot X}{/if Y}{}\r\n"
                              "\\{literal\\} {/ELEMENT}|CRSUBT:<br>|end\r\n"
                              "|crsubA=\\T|");
    EXPECT_EQ(layout.templateText, "~loop:element ``ENAM[]``\r\n"
                                   "\r\n"
                                   "~if:incltnam2[,,] a~endif ~ifnot:x b~endifnot:x ~endif:y\r\n"
                                   "{literal} ~endloop:element end\r\n");
    EXPECT_EQ(layout.breakT, "<br>");
    EXPECT_EQ(layout.breakQ, "\\*");
    EXPECT_EQ(layout.breakA, "\\T");
}

TEST(DetailedReportTest, LongTitlesSplitAtTheLastBlankNearSixty) {
    std::string title(70, 'x');
    title[56] = ' '; // position 57
    std::string first, second;
    SplitReportTitle(title, first, second);
    EXPECT_EQ(first.size(), 56u);
    EXPECT_EQ(second.size(), 13u);

    std::string noBlank(70, 'y');
    SplitReportTitle(noBlank, first, second);
    EXPECT_EQ(first.size(), 55u);
    noBlank[47] = ' '; // position 48
    SplitReportTitle(noBlank, first, second);
    EXPECT_EQ(first.size(), 47u);
    EXPECT_EQ(second.size(), 22u);

    SplitReportTitle(std::string(60, 'z'), first, second);
    EXPECT_EQ(first.size(), 60u);
    EXPECT_TRUE(second.empty());
}

TEST(DetailedReportTest, CleanedFieldsLoseTheFirstPassageOnlyAndEscapeOnce) {
    const struct {
        const char* text;
        DetailedOutput output;
        const char* cleaned;
    } cases[] = {
        {"a<<one>>b<<two>>c", DetailedOutput::Markup, "ab<<two>>c"},
        {"a<<open", DetailedOutput::Markup, "a<<open"},
        {"l1\r\nl2\nl3\r\n\r\n", DetailedOutput::Markup, "l1#l2#l3"},
        {"", DetailedOutput::Markup, "(None)"},
        {"<<all of it>>", DetailedOutput::Markup, "(None)"},
        {"a\\b|WMF:x|", DetailedOutput::Markup, "a\\\\b\\VWMF:x\\V"},
        {"<script>\n</script>", DetailedOutput::Html, "&lt;script&gt;#&lt;/script&gt;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanReportField(c.text, "(None)", "#", c.output), c.cleaned) << c.text;
}

TEST(DetailedReportTest, TextIsFinishedForTheViewer) {
    TReportOpts opts;
    opts.fontName = "Arial";
    opts.fontSize = 11;
    EXPECT_EQ(PostProcessDetailedText("a|ADVPAGE| \r\n|FONT:x|\r\n", opts),
              "|FONT:Arial;11|\r\na\r\n \r\n|FONT:x|\r\n");
    EXPECT_EQ(PostProcessDetailedText("a|ADVPAGE|\r\n|GENTOC|", opts),
              "|FONT:Arial;11|\r\na\r\n|ADVPAGE|\r\n|GENTOC|");
    EXPECT_EQ(PostProcessDetailedText("a|ADVPAGE|b", opts), "|FONT:Arial;11|\r\na\r\n|ADVPAGE|b");
}

TEST(DetailedReportTest, TargetsAndMemory) {
    EXPECT_EQ(DetailedReportTarget(0, "<preview>"), "PREVIEW:");
    EXPECT_EQ(DetailedReportTarget(0, "/t/r.rtf"), "PREVIEW:/t/r.rtf");
    EXPECT_EQ(DetailedReportTarget(1, "/t/r.rtf"), "<PRINTER>");
    EXPECT_EQ(DetailedReportTarget(2, "/t/r.rtf"), "/t/r.rtf");
    EXPECT_TRUE(EnoughMemoryForReport("MemAvailable:   40000 kB\nSwapFree: 0 kB\n"));
    EXPECT_TRUE(EnoughMemoryForReport("MemAvailable:   16000 kB\nSwapFree: 20000 kB\n"));
    EXPECT_FALSE(EnoughMemoryForReport("MemAvailable:   16000 kB\nSwapFree: 1000 kB\n"));
    EXPECT_FALSE(EnoughMemoryForReport("MemAvailable:   10000 kB\nSwapFree: 900000 kB\n"));
}

class DetailedReportRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            auto element = sample::Make();
            element->name = i == 0 ? "First |WMF:/etc/passwd| \\B" : "Second";
            for (TRiskType& group : element->riskTypes) {
                group.filterBits[fmPrimary].fill(0xFF);
                group.questionFilterBits[fmPrimary].fill(0xFF);
            }
            elements[i] = AppendOpenElement(element);
        }
        SetResetFilterValues(filter);
        opts.fontName = "Arial";
        opts.fontSize = 10;
    }

    std::string Expand(const std::string& layoutText, int32_t current = 0) {
        const DetailedLayout layout = ConvertDetailedLayout(layoutText);
        TSpitTemplate engine(false, layout.templateText);
        engine.OnFault = [&](size_t position) {
            ADD_FAILURE() << "template fault at " << position << " in " << layout.templateText;
        };
        AddDetailedReportValues(engine, layout, opts, filter, current);
        return engine.GenerateToString();
    }

    TElement* elements[2] = {};
    TFilter filter;
    TReportOpts opts;
};

TEST_F(DetailedReportRun, OnlyTheCurrentElementUnlessAllAndOnlyWithShownItems) {
    const char* layout = "#QMKRTF: x\r\n{ELEMENT}<``ENAM[]``>{/ELEMENT}";
    EXPECT_EQ(Expand(layout, 1), "<Second>");
    opts.includeAll = true;
    for (TRiskType& group : elements[0]->riskTypes) group.filterBits[fmPrimary].fill(0);
    EXPECT_EQ(Expand(layout, 1), "<Second>");
}

TEST_F(DetailedReportRun, ElementTextNeverBecomesMarkup) {
    const std::string text = Expand("#QMKRTF: x\r\n{ELEMENT}``ENAM[]``{/ELEMENT}");
    EXPECT_EQ(text, "First \\VWMF:/etc/passwd\\V \\\\B");
    elements[0]->riskTypes[0].items[0]->notes = "<script>alert(1)</script>";
    const std::string html =
        Expand("#HTML: x\r\n{ELEMENT}``ENAM[]``{ACAT}``CNAM[,]``{TEMP}``TNAM[,,]``[``TNTE[,,]``]"
               "{/TEMP}{/ACAT}{/ELEMENT}");
    EXPECT_NE(html.find("[&lt;script&gt;alert(1)&lt;/script&gt;]"), std::string::npos)
        << "[" << html << "]";
    EXPECT_EQ(html.find("<script>"), std::string::npos);
}

TEST_F(DetailedReportRun, ActionChoices) {
    const char* layout =
        "#QMKRTF: x\r\n{ELEMENT}``ENAM[]``{ACAT}``CNAM[,]``{TEMP}``TNAM[,,]``{QUES}``QNUM[,,,]``:"
        "{ACTION}(``ATXT[,,,,]``/``ADUE[,,,,]``){/ACTION};{/QUES}{/TEMP}{/ACAT}{/ELEMENT}";
    TRiskType& process = elements[0]->riskTypes[0];
    const auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    filter.rptActions = 1; // Current
    for (int32_t q = 0; q < process.questionCount; ++q)
        process.questions[q]->actions.nextDueIndex = 0;
    EXPECT_EQ(count(Expand(layout), "(Test it/"), 3u);
    process.questions[1]->actions.nextDueIndex = -1;
    const std::string none = Expand(layout);
    EXPECT_EQ(count(none, "((None)/(None))"), 1u) << none;
    filter.rptActions = 0; // None
    EXPECT_EQ(Expand(layout).find('('), std::string::npos);
    filter.rptActions = 2; // Incomplete
    process.questions[0]->actions.items[0]->completed = 2460000;
    EXPECT_EQ(count(Expand(layout), "(Test it/"), 2u);
    filter.rptActions = 3; // All
    EXPECT_EQ(count(Expand(layout), "(Test it/"), 3u);
}

} // namespace
} // namespace korva
