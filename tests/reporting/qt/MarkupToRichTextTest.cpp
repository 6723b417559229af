// Report markup converted into pages: the codes, directives and their limits, checked on the
// document's paragraphs and character formats.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextLayout>

#include <map>

#include "model/UteqFiles.h"
#include "platform/Paths.h"
#include "reporting/ReportMarkup.h"
#include "reporting/qt/RichReport.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

struct TextRun {
    QString text;
    QTextCharFormat format;
};

std::vector<TextRun> Runs(const QTextBlock& block) {
    std::vector<TextRun> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        runs.push_back({it.fragment().text(), it.fragment().charFormat()});
    return runs;
}

std::vector<QTextBlock> Blocks(const QTextDocument& doc) {
    std::vector<QTextBlock> blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) blocks.push_back(b);
    return blocks;
}

struct Converted {
    RichReport report;
    bool ok = false;
    const QTextDocument& body(size_t section = 0) const { return *report.sections()[section].body; }
};

std::unique_ptr<Converted> Convert(const std::string& markup) {
    auto c = std::make_unique<Converted>();
    c->ok = MarkupToRichText(c->report, markup, nullptr, nullptr);
    return c;
}

TEST(MarkupToRichTextTest, StyleCodesChangeWhatFollows) {
    const auto c = Convert("a\\Bb\\bc\\Id\\i\\Ue\\u");
    ASSERT_TRUE(c->ok);
    const std::vector<TextRun> runs = Runs(c->body().begin());
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_EQ(runs[0].format.fontWeight(), QFont::Normal);
    EXPECT_EQ(runs[1].text, "b");
    EXPECT_EQ(runs[1].format.fontWeight(), QFont::Bold);
    EXPECT_EQ(runs[2].text, "c");
    EXPECT_EQ(runs[2].format.fontWeight(), QFont::Normal);
    EXPECT_TRUE(runs[3].format.fontItalic());
    EXPECT_TRUE(runs[4].format.fontUnderline());
    EXPECT_EQ(runs[0].format.fontFamilies().toStringList().value(0), "Times New Roman");
    EXPECT_EQ(runs[0].format.fontPointSize(), 10);
}

TEST(MarkupToRichTextTest, LinesJoinAndParagraphsEndOnlyAtTheCode) {
    EXPECT_EQ(Convert("one\r\ntwo")->body().blockCount(), 1);
    EXPECT_EQ(Convert("one\r\ntwo")->body().toPlainText(), "onetwo");
    const auto c = Convert("one\\*\r\ntwo\\T3\\P\\\\\\x!");
    ASSERT_EQ(c->body().blockCount(), 2);
    EXPECT_EQ(c->body().toPlainText(), "one\ntwo\t3\\!");
}

TEST(MarkupToRichTextTest, FontInMidLineAppliesToTheWordsBeforeIt) {
    const auto c = Convert("Label: |FONT:Arial;Bold;12|value");
    const std::vector<TextRun> runs = Runs(c->body().begin());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "Label: value");
    EXPECT_EQ(runs[0].format.fontFamilies().toStringList().value(0), "Arial");
    EXPECT_EQ(runs[0].format.fontPointSize(), 12);
    EXPECT_EQ(runs[0].format.fontWeight(), QFont::Bold);
}

TEST(MarkupToRichTextTest, TabsTakeNumbersAndAddTheRightStop) {
    const auto c = Convert("|TABS:100, x ,200,70000|a\\Tb");
    const QList<QTextOption::Tab> tabs = TabStops(c->body().begin().blockFormat());
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[0].position, 100);
    EXPECT_EQ(tabs[1].position, 200);
    EXPECT_EQ(tabs[2].position, 9200);
    EXPECT_EQ(tabs[2].type, QTextOption::RightTab);
    // The defaults: fifteen stops every 576 twips and the right one.
    EXPECT_EQ(TabStops(Convert("x")->body().begin().blockFormat()).size(), 16);
}

// Checks that the character at `position` of the body's first paragraph stands on its first
// line at `x` twips (within the layout's rounding).
void expectOnFirstLineAt(const Converted& c, int position, double x) {
    const QTextBlock block = c.body().begin();
    const QTextLine line = block.layout()->lineForTextPosition(position);
    EXPECT_EQ(line.lineNumber(), 0);
    EXPECT_NEAR(line.cursorToX(position), x, 1.0);
}

TEST(MarkupToRichTextTest, TabsTakeTheTextToTheirStopOnTheSameLine) {
    const auto c = Convert("|TABS:2000|ab\\Tc");
    expectOnFirstLineAt(*c, 3, 2000);
}

TEST(MarkupToRichTextTest, HangingIndentAlignsAtTheNextStopAfterTheLabel) {
    const auto c = Convert("|TABS:1440,2880|Label:\\Nthe text that follows the label");
    const QTextBlock block = c->body().begin();
    EXPECT_EQ(block.blockFormat().leftMargin(), 1440);
    EXPECT_EQ(block.blockFormat().textIndent(), -1440);
    EXPECT_EQ(block.text(), "Label: \tthe text that follows the label");
    // The text after the label stays on the label's line, at the indent.
    expectOnFirstLineAt(*c, 8, 1440);
    // A long label moves the continuation to the second stop.
    const auto wide = Convert("|TABS:300,2880|A much longer label:\\Ntext");
    EXPECT_EQ(wide->body().begin().blockFormat().leftMargin(), 2880);
}

TEST(MarkupToRichTextTest, MissingCoverSaysSoWithTheProgramFolderPathAndBreaksThePage) {
    const auto c = Convert("|COVER:/nowhere/cover.png;Title|after");
    ASSERT_TRUE(c->ok);
    const std::vector<QTextBlock> blocks = Blocks(c->body());
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].text(),
              QString::fromStdString("<<File not found: " + ProgramFolder() + "cover.png>>"));
    EXPECT_EQ(blocks.back().text(), "after");
    EXPECT_EQ(blocks.back().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(c->report.pageCount(), 2);
}

TEST(MarkupToRichTextTest, MetafileNamesDrawTheSvgOfTheSameNameFromTheProgramFolder) {
    const std::string folder = testenv::makeScratchFolder();
    platform::setProgramFolderForTests(folder);
    QFile svg(QString::fromStdString(folder + "/chart.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
              "<rect width='200' height='100' fill='red'/></svg>");
    svg.close();
    const auto c = Convert("before|WMF:C:\\charts\\chart.wmf;x|after");
    platform::setProgramFolderForTests({});
    ASSERT_TRUE(c->ok);
    const std::vector<QTextBlock> blocks = Blocks(c->body());
    ASSERT_GE(blocks.size(), 2u);
    // The picture comes before the words of its line.
    const QTextCharFormat picture = Runs(blocks[0])[0].format;
    ASSERT_TRUE(picture.isImageFormat());
    EXPECT_EQ(pictureSize(picture.toImageFormat()), QSizeF(9360, 4680));
    // Laid out at that size: the paragraph is as high as the picture, not a multiple of it.
    EXPECT_NEAR(c->body().documentLayout()->blockBoundingRect(blocks[0]).height(), 4680, 60);
    EXPECT_EQ(blocks[0].blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(blocks[1].text(), "beforeafter");
    EXPECT_EQ(blocks[1].blockFormat().alignment(), Qt::AlignLeft);
}

TEST(MarkupToRichTextTest, SectionsTakeHeadersFootersAndTheMarginRule) {
    const auto c = Convert("|SECFTR:foot|\r\n|SECHDR:Head|one\r\n|SECHDR:Head|two\r\n"
                           "|SECHDR:L1\\*L2\\*L3|three");
    ASSERT_TRUE(c->ok);
    const auto& sections = c->report.sections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].header->toPlainText(), "Head");
    EXPECT_EQ(sections[0].topMargin, 1440);
    EXPECT_EQ(sections[1].topMargin, 1680);
    // The repeated header only broke the page.
    EXPECT_EQ(c->body(0).toPlainText(), "one\ntwo");
    EXPECT_EQ(c->report.pageCount(), 3);
    // Footers: the one given, then the page-number field of every page.
    EXPECT_EQ(sections[1].footer->toPlainText(), "foot\n1");
    EXPECT_TRUE(Runs(sections[1].footer->lastBlock())[0].format.hasProperty(kPageFieldProperty));
}

TEST(MarkupToRichTextTest, PageAdvanceBeforeANewSectionMakesNoEmptyPage) {
    const auto c = Convert("|SECHDR:One|a\\*\r\n|ADVPAGE|\r\n|SECHDR:Two|b\\*\r\n|ADVPAGE|\r\n"
                           "|SECHDR:Contents|\r\nc");
    ASSERT_TRUE(c->ok);
    ASSERT_EQ(c->report.sections().size(), 3u);
    EXPECT_EQ(c->body(0).toPlainText(), "a");
    EXPECT_EQ(c->body(1).toPlainText(), "b");
    EXPECT_EQ(c->report.pageCount(), 3);
    // Within a section the advance still breaks the page, once, also when the same header
    // follows it.
    const auto same = Convert("|SECHDR:One|a\\*\r\n|ADVPAGE|\r\n|SECHDR:One|b");
    EXPECT_EQ(same->report.pageCount(), 2);
}

// What each page shows: the text of its lines, one page per entry.
std::vector<QString> PageTexts(const RichReport& report) {
    std::vector<QString> pages;
    for (int32_t page = 0; page < report.pageCount(); ++page)
        pages.push_back(report.pageText(page));
    return pages;
}

// A page advance with nothing written before it in its section (a group heading that is the
// first of its element; the advance after the last item of a long section, which begins the
// section's next document, right before the index's own header) makes no page that holds only
// the running header.
TEST(MarkupToRichTextTest, PageAdvanceWithNothingBeforeItMakesNoPage) {
    std::string longSection = "|SECHDR:Element|";
    for (int i = 0; i < 10000; ++i) longSection += "x\\*";
    longSection += "last\\*\r\n|ADVPAGE|\r\n|SECHDR:\\BContents\\b|\r\nElement\\*";
    const struct {
        const char* name;
        std::string markup;
        const char* firstPage;
        const char* lastPage;
    } cases[] = {
        {"first group of an element",
         "|SECHDR:Element|\r\n|ADVPAGE|\\B\\UProduct Risks\\u\\b\\*\\*B-01\\*",
         "Product Risks\nB-01", "Product Risks\nB-01"},
        {"start of the report", "|ADVPAGE|text", "text", "text"},
        {"before the index of a long section", longSection, "x", "Element"},
    };
    for (const auto& c : cases) {
        const auto converted = Convert(c.markup);
        ASSERT_TRUE(converted->ok) << c.name;
        const std::vector<QString> pages = PageTexts(converted->report);
        ASSERT_FALSE(pages.empty()) << c.name;
        EXPECT_TRUE(pages.front().startsWith(QString::fromUtf8(c.firstPage))) << c.name;
        EXPECT_EQ(pages.back(), QString::fromUtf8(c.lastPage)) << c.name;
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_FALSE(pages[i].isEmpty()) << c.name << ": page " << i + 1 << " is empty";
    }
}

// Each line stands on one page, and a heading that would end a page goes to the next with its
// text: for each count of lines before the heading, one of which puts it at the foot of a page.
TEST(MarkupToRichTextTest, LinesStandOnOnePageAndHeadingsGoWithTheirText) {
    std::map<int, int> firstPageLines; // by the count of lines before the heading
    for (int count = 45; count <= 70; ++count) {
        std::string markup;
        for (int i = 1; i <= count; ++i) markup += "line " + std::to_string(i) + "\\*";
        markup += "\\BHeading\\b\\*text after the heading";
        const auto c = Convert(markup);
        ASSERT_TRUE(c->ok);
        const std::vector<QString> pages = PageTexts(c->report);
        QStringList all;
        for (const QString& page : pages) all += page.split(QLatin1Char('\n'));
        EXPECT_EQ(all.size(), count + 2) << count << " lines: " << all.join('|').toStdString();
        for (size_t i = 0; i + 1 < pages.size(); ++i)
            EXPECT_FALSE(pages[i].endsWith(QStringLiteral("Heading"))) << count << " lines";
        firstPageLines[count] = static_cast<int>(pages.front().split(QLatin1Char('\n')).size());
    }
    // A full first page holds this many lines; once, the heading left room on it for itself.
    int capacity = 0;
    for (const auto& [count, lines] : firstPageLines) capacity = std::max(capacity, lines);
    int moved = 0;
    for (const auto& [count, lines] : firstPageLines) moved += lines == count && lines < capacity;
    EXPECT_EQ(moved, 1);
}

TEST(MarkupToRichTextTest, LongSectionsGoOnInDocumentsWithTheSameHeader) {
    // Past 10,000 paragraphs a page advance starts the section's next document; past 25,000 a
    // paragraph break does. Each goes on with the header, footer and margins of the section.
    std::string markup = "|SECFTR:Foot|\r\n|SECHDR:L1\\*L2\\*L3|";
    for (int i = 0; i < 10000; ++i) markup += "x\\*";
    markup += "\r\n|ADVPAGE|y\\*";
    for (int i = 0; i < 25000; ++i) markup += "z\\*";
    const auto c = Convert(markup);
    ASSERT_TRUE(c->ok);
    const auto& sections = c->report.sections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_TRUE(c->body(1).toPlainText().startsWith("y\nz"));
    for (const RichSection& s : sections) {
        EXPECT_EQ(s.header->toPlainText(), "L1\nL2\nL3");
        EXPECT_EQ(s.footer->toPlainText(), "Foot\n1");
        EXPECT_EQ(s.topMargin, 1680);
    }
    EXPECT_EQ(c->report.plainText().count(QLatin1Char('z')), 25000);
}

TEST(MarkupToRichTextTest, CancelIsHeardWhileTheSectionsAreLaidOut) {
    // Laying out a long report takes most of its time: the progress window is told between
    // sections, and a Cancel given there (as a click on its button would) stops the run.
    std::string markup;
    for (int i = 0; i < 10001; ++i) markup += "x\\*";
    markup += "\r\n|ADVPAGE|y";
    int formatting = 0;
    GenerationStatus status{[&](const QString& text) {
        if (!text.startsWith(QStringLiteral("Formatting Report"))) return;
        ++formatting;
        gReportCancelled = true;
    }};
    RichReport report;
    EXPECT_FALSE(MarkupToRichText(report, markup, &status, nullptr));
    EXPECT_EQ(formatting, 1);
    EXPECT_TRUE(gReportCancelled);
    gReportCancelled = false;
}

TEST(MarkupToRichTextTest, GeneratedContentsComeRightAfterTheirLine) {
    const auto c = Convert("|TOC:  One\\*|\r\n|TOC:Two\\*|\r\nContents:\\*|GENTOC|\r\nText");
    EXPECT_EQ(c->body().toPlainText(), "Contents:\nOne\nTwo\nText");
}

TEST(MarkupToRichTextTest, ColorSetsTheRunOrEndsTheConversionWhenNoNumber) {
    const auto red = Convert("|COLOR:$0000FF|x");
    ASSERT_TRUE(red->ok);
    EXPECT_EQ(Runs(red->body().begin())[0].format.foreground().color(), QColor(Qt::red));
    const auto bad = Convert("kept\\*\r\n|COLOR:blue|lost");
    EXPECT_FALSE(bad->ok);
    EXPECT_EQ(bad->body().toPlainText(), "kept\n");
}

TEST(MarkupToRichTextTest, EscapedElementTextPrintsAsTyped) {
    const std::string title = "|WMF:/etc/passwd| \\B|ADVPAGE|";
    const auto c = Convert("\\B" + escapeMarkupText(title) + "\\b");
    ASSERT_TRUE(c->ok);
    EXPECT_EQ(c->body().toPlainText(), QString::fromStdString(title));
    EXPECT_EQ(c->report.pageCount(), 1);
}

TEST(MarkupToRichTextTest, PageFieldsShowTheirPage) {
    const auto c = Convert("p\\#\\*\r\n|ADVPAGE|q\\#");
    ASSERT_TRUE(c->ok);
    EXPECT_EQ(c->body().toPlainText(), "p1\nq2");
}

TEST(MarkupToRichTextTest, StatusShowsGrowingDots) {
    QStringList shown;
    GenerationStatus status{[&](const QString& text) { shown << text; }};
    for (int i = 0; i < 7; ++i) ShowGenerationStatus(&status, QStringLiteral("Generating Report"));
    EXPECT_EQ(shown[0], "Generating Report");
    EXPECT_EQ(shown[2], "Generating Report . .");
    EXPECT_EQ(shown[5], "Generating Report . . . . .");
    EXPECT_EQ(shown[6], "Generating Report");
}

} // namespace
} // namespace korva
