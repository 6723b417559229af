// The Detailed Report's text: layout conversion, the title split, cleaned fields, the values of
// a small element expanded through layouts, the escape of element texts, and the finishing of
// the text for the viewers.
#include <gtest/gtest.h>

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "fixtures/SampleElementBuilder.h"
#include "model/DemoProgramme.h"
#include "model/ItemCaptions.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/XmlWriter.h"
#include "platform/SpitTemplate.h"
#include "platform/UiServices.h"
#include "reporting/DetailedReport.h"
#include "reporting/ReportOptions.h"

namespace korva {
namespace {

// The header may follow other lines and its case does not matter. When both #qmkrtf: and #html:
// stand in it, HTML wins, and an unknown or absent header gives None.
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
    for (const auto& c : cases) EXPECT_EQ(convertDetailedLayout(c.text).output, c.output) << c.text;
}

// Blanks around a line go and a comment line leaves an empty line. Each tag becomes a lower-case
// command followed by a blank, {} vanishes, and an escaped brace stays as plain text. The CRSUB
// settings are taken out of the text into the break fields, with either a colon or an equals sign
// before the value.
TEST(DetailedReportTest, LayoutLinesBecomeEngineCommands) {
    const DetailedLayout layout =
        convertDetailedLayout("#QMKRTF: x\r\n"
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
    // The layout sets no Q break, so this one keeps its default.
    EXPECT_EQ(layout.breakQ, "\\*");
    EXPECT_EQ(layout.breakA, "\\T");
}

TEST(DetailedReportTest, LongTitlesSplitAtTheLastBlankNearSixty) {
    std::string title(70, 'x');
    // The blank itself is dropped at the split: 70 characters less the 56 before it and the blank
    // leave 13.
    title[56] = ' '; // position 57
    std::string first, second;
    splitReportTitle(title, first, second);
    EXPECT_EQ(first.size(), 56u);
    EXPECT_EQ(second.size(), 13u);

    std::string noBlank(70, 'y');
    splitReportTitle(noBlank, first, second);
    // With no blank to split at, the title is cut after 55 characters.
    EXPECT_EQ(first.size(), 55u);
    // Position 48 is still near enough to be used: 47 characters go before the blank and 70 - 48 =
    // 22 after it.
    noBlank[47] = ' '; // position 48
    splitReportTitle(noBlank, first, second);
    EXPECT_EQ(first.size(), 47u);
    EXPECT_EQ(second.size(), 22u);

    // Sixty characters still fit on one line, and the second part is emptied although the call
    // before had filled it.
    splitReportTitle(std::string(60, 'z'), first, second);
    EXPECT_EQ(first.size(), 60u);
    EXPECT_TRUE(second.empty());
}

// The passage is removed before the test for empty text, so a field that is one whole passage
// prints (None). An unclosed passage stays. Both kinds of line end become the given separator, and
// those at the end are dropped. Markup doubles a backslash and writes a bar as \V, while HTML
// escapes the angle brackets instead.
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
        EXPECT_EQ(cleanReportField(c.text, "(None)", "#", c.output), c.cleaned) << c.text;
}

TEST(DetailedReportTest, TextIsFinishedForTheViewer) {
    TReportOpts opts;
    opts.fontName = "Arial";
    opts.fontSize = 11;
    // The page break is dropped here, as just blanks, line ends and a font command follow it. The
    // line end put in front of it stays, and the report's own font goes first.
    EXPECT_EQ(postProcessDetailedText("a|ADVPAGE| \r\n|FONT:x|\r\n", opts),
              "|FONT:Arial;11|\r\na\r\n \r\n|FONT:x|\r\n");
    // A contents command after the page break is enough to keep it.
    EXPECT_EQ(postProcessDetailedText("a|ADVPAGE|\r\n|GENTOC|", opts),
              "|FONT:Arial;11|\r\na\r\n|ADVPAGE|\r\n|GENTOC|");
    // A page break in the middle of a line is moved to the start of a new one, with the text
    // behind it kept on that line.
    EXPECT_EQ(postProcessDetailedText("a|ADVPAGE|b", opts), "|FONT:Arial;11|\r\na\r\n|ADVPAGE|b");
}

TEST(DetailedReportTest, TargetsAndMemory) {
    // The placeholder name gives a bare PREVIEW: with no path after it.
    EXPECT_EQ(detailedReportTarget(0, "<preview>"), "PREVIEW:");
    EXPECT_EQ(detailedReportTarget(0, "/t/r.rtf"), "PREVIEW:/t/r.rtf");
    // The printer target ignores the path it is given.
    EXPECT_EQ(detailedReportTarget(1, "/t/r.rtf"), "<PRINTER>");
    EXPECT_EQ(detailedReportTarget(2, "/t/r.rtf"), "/t/r.rtf");
    EXPECT_TRUE(enoughMemoryForReport("MemAvailable:   40000 kB\nSwapFree: 0 kB\n"));
    // Swap can make up for low memory: 16000 kB alone is too little, but 20000 kB of free swap
    // brings it to 36000.
    EXPECT_TRUE(enoughMemoryForReport("MemAvailable:   16000 kB\nSwapFree: 20000 kB\n"));
    EXPECT_FALSE(enoughMemoryForReport("MemAvailable:   16000 kB\nSwapFree: 1000 kB\n"));
    // Below some floor of available memory no amount of swap helps, so 10000 kB fails even with
    // 900000 kB of swap.
    EXPECT_FALSE(enoughMemoryForReport("MemAvailable:   10000 kB\nSwapFree: 900000 kB\n"));
}

// Opens two sample elements with every item visible and gives the tests a way to expand a layout
// over them. Tests change the elements, the filter or the options first and then expand, because
// the values are read from them at each call.
class DetailedReportRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            auto element = sample::Make();
            // The bars and the backslash are characters the markup gives a meaning to, so printing
            // this name shows whether element text is escaped.
            element->name = i == 0 ? "First |WMF:/etc/passwd| \\B" : "Second";
            // Setting the primary bits by hand makes all items and questions count as shown
            // without running a filter. A test hides an element by clearing them again.
            for (TRiskType& group : element->riskTypes) {
                group.filterBits[fmPrimary].fill(0xFF);
                group.questionFilterBits[fmPrimary].fill(0xFF);
            }
            elements[i] = appendOpenElement(element);
        }
        setResetFilterValues(filter);
        opts.fontName = "Arial";
        opts.fontSize = 10;
    }

    // Converts the layout, fills an engine built from its template with values, and generates the
    // text. A new engine is made for each call, so nothing carries over from an earlier expansion.
    // The current argument is a position among the open elements.
    std::string Expand(const std::string& layoutText, int32_t current = 0) {
        const DetailedLayout layout = convertDetailedLayout(layoutText);
        TSpitTemplate engine(false, layout.templateText);
        // Set before the values are added, so that a mistake in the layout fails the test with its
        // position and not just as an odd text.
        engine.OnFault = [&](size_t position) {
            ADD_FAILURE() << "template fault at " << position << " in " << layout.templateText;
        };
        addDetailedReportValues(engine, layout, opts, filter,
                                OpenElements(gElements.data(), gElementCount), current);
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
    // Even with all elements asked for, the first is left out once none of its items passes the
    // filter.
    for (TRiskType& group : elements[0]->riskTypes) group.filterBits[fmPrimary].fill(0);
    EXPECT_EQ(Expand(layout, 1), "<Second>");
}

TEST_F(DetailedReportRun, ElementTextNeverBecomesMarkup) {
    const std::string text = Expand("#QMKRTF: x\r\n{ELEMENT}``ENAM[]``{/ELEMENT}");
    EXPECT_EQ(text, "First \\VWMF:/etc/passwd\\V \\\\B");
    // The notes are changed after the first expansion and show up in the second, in a layout whose
    // output is HTML and so has other escapes.
    elements[0]->riskTypes[0].items[0]->notes = "<script>alert(1)</script>";
    const std::string html =
        Expand("#HTML: x\r\n{ELEMENT}``ENAM[]``{ACAT}``CNAM[,]``{TEMP}``TNAM[,,]``[``TNTE[,,]``]"
               "{/TEMP}{/ACAT}{/ELEMENT}");
    EXPECT_NE(html.find("[&lt;script&gt;alert(1)&lt;/script&gt;]"), std::string::npos)
        << "[" << html << "]";
    EXPECT_EQ(html.find("<script>"), std::string::npos);
}

// The same layout is expanded under the four values of rptActions. The parentheses come from the
// action loop, so counting them counts the printed actions.
TEST_F(DetailedReportRun, ActionChoices) {
    const char* layout =
        "#QMKRTF: x\r\n{ELEMENT}``ENAM[]``{ACAT}``CNAM[,]``{TEMP}``TNAM[,,]``{QUES}``QNUM[,,,]``:"
        "{ACTION}(``ATXT[,,,,]``/``ADUE[,,,,]``){/ACTION};{/QUES}{/TEMP}{/ACAT}{/ELEMENT}";
    TRiskType& process = elements[0]->riskTypes[0];
    const auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        // The search restarts one character after each hit, so the part must not be empty.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    filter.rptActions = 1; // Current
    // Index 0 makes the first action of each question its current one, and the three questions
    // then print one action each.
    for (int32_t q = 0; q < process.questionCount; ++q)
        process.questions[q]->actions.nextDueIndex = 0;
    EXPECT_EQ(count(Expand(layout), "(Test it/"), 3u);
    // A question without a current action still prints a line, with (None) for both the text and
    // the due date.
    process.questions[1]->actions.nextDueIndex = -1;
    const std::string none = Expand(layout);
    EXPECT_EQ(count(none, "((None)/(None))"), 1u) << none;
    filter.rptActions = 0; // None
    EXPECT_EQ(Expand(layout).find('('), std::string::npos);
    filter.rptActions = 2; // Incomplete
    // Any completion date takes an action out of the incomplete ones, so 3 becomes 2. Question 1
    // still counts although its next due index is -1, because this choice does not go by that
    // index.
    process.questions[0]->actions.items[0]->completed = 2460000;
    EXPECT_EQ(count(Expand(layout), "(Test it/"), 2u);
    filter.rptActions = 3; // All
    // The completed action is printed again, which brings the count back to 3.
    EXPECT_EQ(count(Expand(layout), "(Test it/"), 3u);
}

// A classified first element: levels S and C, and a level Q defined without a mark of its own
// (so a text that writes "(Q)" carries a mark the element does not define).
class DetailedReportClassified : public DetailedReportRun {
protected:
    // The base set-up must run first, as it opens the elements that are marked here. The scripted
    // dialogs replace the current ones, whose pointer is kept for TearDown.
    void SetUp() override {
        DetailedReportRun::SetUp();
        classifiedProcessing = true;
        previousUi = platform::setUi(&scripted);
        TElement& e = *elements[0];
        e.name = "First";
        e.flags |= kElementFlagClassified;
        TSecClassInfo& info = e.secClassInfo;
        info.classType = 'M';
        // A bar in this text separates two printed fields, here ECLASSBY1 and ECLASSBY2. The
        // source entries below use it the same way for their names and dates.
        info.classifiedBy = "Officer|Unit 7";
        info.declassify = "2040";
        info.sourceCount = 2;
        info.sources = {{"Guide A|rev 2", "2035"}, {"Guide B", "2036|on review"}};
        // The three definitions run in parallel through the texts and the codes, one line or entry
        // each. The marker texts have two lines, which is what leaves Q without a mark.
        info.definitionCount = 3;
        info.markerTexts = "(S)\r\n(C)";
        info.definitionTexts = "SECRET\r\nCONFIDENTIAL\r\nQUIET";
        info.definitionCodes = {TextToCode("S"), TextToCode("C"), TextToCode("Q")};
        // Without this the notes would not be sure to reach the report, and the expected texts
        // below rely on them.
        filter.rptRiskNotes = 1;
    }
    void TearDown() override { platform::setUi(previousUi); }

    TItem& item(int32_t group, int32_t index) {
        return *elements[0]->riskTypes[static_cast<size_t>(group)].items[index];
    }

    platform::ScriptedUi scripted;
    platform::UiServices* previousUi = nullptr;
};

TEST_F(DetailedReportClassified, LinesTakeMarksAndTheMarksRankItemsAndElement) {
    // The item is marked C while its notes hold an S line, so the class of its title and the class
    // of its contents differ.
    item(0, 0).classified = TextToCode("C");
    item(0, 0).notes = "first line\r\n(S) secret line\r\nafter";
    opts.includeAll = true;
    const std::string text = Expand(
        "#QMKRTF: x\r\n{ELEMENT}``ENAM[]``:``ESECCLASS[]``/``ETOCCLASS[]``/``ECLSCODE[]``"
        "{if ORIGCLASS[]} original{/if}{ifnot ORIGCLASS[]} by ``ECLASSBY1[]``+``ECLASSBY2[]``"
        "{/ifnot}{if CLSSOURCES[]}{SOURCES} [``SCLASSBY1[,]``+``SCLASSBY2[,]``{if "
        "EXISTSSDECLASS2[,]} until ``SDECLASS1[,]``+``SDECLASS2[,]``{/if}]{/SOURCES}{/if}"
        "{ACAT}``CNAM[,]``{TEMP}<``TNAM[,,]``=``TSECCLASS[,,]``: ``TNTE[,,]``>{/TEMP}{/ACAT}"
        "{/ELEMENT}");
    // All marks used here are defined, so no dialog may appear. The message reads the first call
    // just when the assertion fails, and then there is one.
    ASSERT_TRUE(scripted.calls().empty()) << scripted.calls()[0].text;
    const std::string first = FormatItemTitle(item(0, 0), false);
    const std::string second = FormatItemTitle(item(0, 1), false);
    EXPECT_EQ(first.substr(0, 4), "(C) ");
    EXPECT_EQ(second.substr(0, 4), "(u) ");
    // The notes' secret line ranks the element; only the titles rank its contents.
    EXPECT_EQ(text, "First:SECRET/CONFIDENTIAL/S by Officer+Unit 7"
                    " [Guide A+rev 2] [Guide B+ until 2036+on review]<" +
                        first + "=SECRET: (C) first line\\*(S) secret line\\*(S) after><" + second +
                        "=UNCLASSIFIED: (None)>"
                        // An unclassified element: original classification, unmarked.
                        "Second:UNCLASSIFIED/UNCLASSIFIED/u original"
                        "<(u) A-01 Template 1=UNCLASSIFIED: (None)>"
                        "<(u) A-02 Template 2=UNCLASSIFIED: (None)>");
    EXPECT_EQ(elements[0]->highestClass, 1);
    EXPECT_EQ(elements[0]->classState, 2);
}

// Two marks are wrong in different ways: X is in no definition at all, and Q is defined but has no
// marker text. Both must be listed in one dialog for the element.
TEST_F(DetailedReportClassified, UndefinedMarksAreAskedAboutAndCancelEndsTheRun) {
    TProdRisk* risk = asProdRisk(&item(1, 0));
    risk->desc = "(X) a mark nobody defined";
    TQuestion& question = *elements[0]->riskTypes[0].questions[1];
    question.classified = TextToCode("Q");
    question.currentForm = "(Q) Does it work?";
    const DetailedLayout layout =
        convertDetailedLayout("#QMKRTF: x\r\n{ELEMENT}``ENAM[]``{/ELEMENT}");
    // Each run needs a new engine, because adding the values is the step that asks and its result
    // tells whether to go on.
    const auto run = [&] {
        TSpitTemplate engine(false, layout.templateText);
        return addDetailedReportValues(engine, layout, opts, filter,
                                       OpenElements(gElements.data(), gElementCount), 0);
    };
    // The answer has to be queued before the run, since the dialog is answered while the values
    // are added.
    scripted.queueAnswer(platform::idCancel);
    EXPECT_FALSE(run());
    ASSERT_EQ(scripted.calls().size(), 1u);
    const std::string& asked = scripted.calls()[0].text;
    EXPECT_EQ(asked.rfind("Element [First] contains one or more classified marking errors!", 0),
              0u);
    const std::string templateTitle = FormatItemTitle(item(0, 0), false);
    const std::string riskTitle = FormatItemTitle(*risk, false);
    // The dialog lists titles without their marks, so the first four characters, such as "(u) ",
    // are cut off. The question at index 1 is shown as number 2, under its template.
    EXPECT_NE(asked.find("\r    " + templateTitle.substr(4) + "\r        2 (Question)\r    " +
                         riskTitle.substr(4) + "\r\r"),
              std::string::npos)
        << asked;
    // OK goes on to the next element.
    opts.includeAll = true;
    // Forgetting the first dialog lets the count below cover the second run alone. It stays at 1
    // because the second element has no wrong marks.
    scripted.clear();
    scripted.queueAnswer(platform::idOk);
    EXPECT_TRUE(run());
    EXPECT_EQ(scripted.calls().size(), 1u);
}

// Every rating the report prints is the number the element stores: the one its XML export
// holds (0 "?", 6 "-"), for each rated field of every item of the demonstration element.
TEST(DetailedReportTest, RatingsOfTheDemoElementPrintTheValuesTheXmlExportHolds) {
    auto demo = makeDemoProgrammeElement(2460000);
    TElement* element = appendOpenElement(demo);
    // The bits of the extract scope are all set before the filter runs, so that this scope does
    // not hold any item back.
    for (TRiskType& group : element->riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
    SetFilterElementCount(128);
    TFilter filter;
    setResetFilterValues(filter);
    ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), filter, fmPrimary, -1);
    // One line for each item: the title, an equals sign and five ratings parted by semicolons.
    // Their order must match the tags below, as both are compared by position.
    const std::string item = "``TNAM[,,]``=``RLIK[,,]``;``RPRF[,,]``;``RSAF[,,]``;``RCST[,,]``;"
                             "``RSCD[,,]``\r\n";
    const DetailedLayout layout = convertDetailedLayout(
        // Inner loops run only under a written value of their parent: ENAM and CNAM.
        "#QMKRTF: x\r\n{ELEMENT}``ENAM[]``\r\n{ACAT}``CNAM[,]``\r\n{TEMP}" + item +
        "{/TEMP}{/ACAT}{BCAT}``CNAM[,]``\r\n{RISK}" + item +
        "{/RISK}{/BCAT}{CCAT}``CNAM[,]``\r\n{PROB}" + item + "{/PROB}{/CCAT}{/ELEMENT}");
    TSpitTemplate engine(false, layout.templateText);
    engine.OnFault = [&](size_t position) { ADD_FAILURE() << "template fault at " << position; };
    TReportOpts opts;
    EXPECT_TRUE(addDetailedReportValues(engine, layout, opts, filter,
                                        OpenElements(gElements.data(), gElementCount),
                                        gElementCount - 1));
    const std::string text = engine.GenerateToString();

    // Finds the first opening tag and reads the number behind it, where stoi stops at the next
    // tag: <probability>3</probability> gives "3". An absent tag gives an empty text, which the
    // comparison skips.
    const auto xmlValue = [](const std::string& xml, const std::string& tag) -> std::string {
        const std::string open = "<" + tag + ">";
        const size_t at = xml.find(open);
        if (at == std::string::npos) return {};
        const int value = std::stoi(xml.substr(at + open.size()));
        return value == 0 ? "?" : value == 6 ? "-" : std::to_string(value);
    };
    const char* const tags[] = {"probability", "perfImpact", "safeImpact", "costImpact",
                                "schdImpact"};
    int32_t compared = 0;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element->riskTypes[static_cast<size_t>(g)];
        for (int32_t i = 0; i < group.itemCount; ++i) {
            TItem& it = *group.items[i];
            const std::string xml =
                g == 0 ? TemplateXmlText(*asTemplate(&it), 0) : RiskXmlText(*asProdRisk(&it), 0);
            std::string title, second;
            // The title field prints just the first part of a long title, so the search has to use
            // that part too.
            splitReportTitle(FormatItemTitle(it, false), title, second);
            const size_t at = text.find(title + "=");
            ASSERT_NE(at, std::string::npos) << title << "\n" << text;
            // The line runs from behind the equals sign to the line end. For a title of 10
            // characters found at 100 with the line end at 120, it starts at 111 and has 9
            // characters.
            const std::string line =
                text.substr(at + title.size() + 1, text.find("\r\n", at) - at - title.size() - 1);
            std::vector<std::string> printed;
            // The condition allows from to equal the length, so an empty last field still counts.
            // Without that, a line ending in a semicolon would give four fields.
            for (size_t from = 0; from <= line.size();) {
                const size_t end = std::min(line.find(';', from), line.size());
                printed.push_back(line.substr(from, end - from));
                from = end + 1;
            }
            ASSERT_EQ(printed.size(), 5u) << line;
            for (size_t f = 0; f < 5; ++f) {
                const std::string stored = xmlValue(xml, tags[f]);
                if (stored.empty()) continue; // the record holds no such rating
                // A printed rating may have words after the number, so the part up to the first
                // blank is compared.
                EXPECT_EQ(printed[f].substr(0, printed[f].find(' ')), stored)
                    << title << " " << tags[f] << ": " << printed[f];
                ++compared;
            }
        }
    }
    // Guards against a test that passes because every rating was skipped.
    EXPECT_GT(compared, 0);
}

} // namespace
} // namespace korva
