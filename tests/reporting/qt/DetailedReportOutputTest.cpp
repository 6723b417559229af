// The Detailed Report of the demonstration element through the layouts the program ships:
// written as RTF (read back by LibreOffice) and as HTML, and a layout that cannot be read.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <map>

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "model/DemoProgramme.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/Paths.h"
#include "platform/SpitTemplate.h"
#include "platform/UiServices.h"
#include "platform/qt/SvgPicture.h"
#include "reporting/DetailedReport.h"
#include "reporting/ReportMarkup.h"
#include "reporting/ReportOptions.h"
#include "reporting/ReportingState.h"
#include "reporting/qt/DetailedReportRun.h"
#include "reporting/qt/PrintReportDialog.h"
#include "reporting/qt/RichReport.h"
#include "reporting/qt/RtfReportViewer.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

class DetailedReportOutput : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        folder = testenv::makeScratchFolder();
        for (const char* layout :
             {"detailed.rml", "detailed_web.rml", "detailed.cxl", "logo.svg", "logo_bw.svg"})
            QFile::copy(QStringLiteral(KORVA_DATA_DIR "/") + QLatin1String(layout),
                        QString::fromStdString(folder + "/" + layout));
        platform::setProgramFolderForTests(folder);
        auto demo = makeDemoProgrammeElement(TodayJulian());
        TElement* element = appendOpenElement(demo);
        for (TRiskType& group : element->riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
        SetFilterElementCount(128);
        setResetFilterValues(gPrimaryFilter);
        ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), gPrimaryFilter,
                              fmPrimary, -1);
        opts = defaultReportOpts(rkDetailed);
        opts.fontName = "Arial";
        opts.fontSize = 10;
    }
    void TearDown() override {
        platform::setProgramFolderForTests({});
        platform::setUi(nullptr);
    }
    // A layout file of the program folder.
    platform::NativePath layoutFile(const char* name) const {
        return platform::NativePath(folder) / name;
    }
    platform::ScriptedUi ui;
    std::string folder;
    TReportOpts opts;
};

TEST_F(DetailedReportOutput, RtfFileHoldsTheProcessRisks) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed";
    opts.fileName = folder + "/detailed.rtf";
    ui.queueAnswer(platform::idNo);
    bool done = false;
    GenerateDetailedReport(pdFile, layoutFile("detailed.rml"), opts,
                           OpenElements(gElements.data(), gElementCount), 0, done);
    ASSERT_TRUE(done);
    QProcess process;
    process.start(soffice, {QStringLiteral("-env:UserInstallation=file://") +
                                QString::fromStdString(folder) + QStringLiteral("/profile"),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("txt:Text"), QStringLiteral("--outdir"),
                            QString::fromStdString(folder), QString::fromStdString(opts.fileName)});
    ASSERT_TRUE(process.waitForFinished(180000));
    QFile text(QString::fromStdString(folder + "/detailed.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(text.readAll());
    for (int i = 1; i <= 10; ++i) {
        const QString id = QStringLiteral("A-%1").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(content.contains(id)) << id.toStdString();
    }
    EXPECT_FALSE(content.contains(QStringLiteral("not found!"))) << content.toStdString();
}

TEST_F(DetailedReportOutput, HtmlFileHoldsTheProcessRisks) {
    // The options name the file in code-page text ("Pl\xE4ne"); it is written under the
    // system's name for it, and the options keep their text.
    opts.fileName = folder + "/Pl\xE4ne.html";
    ui.queueAnswer(platform::idNo);
    bool done = false;
    GenerateDetailedReport(pdFile, layoutFile("detailed_web.rml"), opts,
                           OpenElements(gElements.data(), gElementCount), 0, done);
    ASSERT_TRUE(done);
    EXPECT_EQ(opts.fileName, folder + "/Pl\xE4ne.html");
    QFile file(QString::fromStdString(folder + "/Pl\u00e4ne.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray html = file.readAll();
    EXPECT_TRUE(html.contains("A-01"));
    EXPECT_TRUE(html.contains("A-10"));
    EXPECT_FALSE(html.contains("not found!")) << html.toStdString();
}

// The report text a layout of the program folder gives for the open elements.
std::string LayoutText(const std::string& folder, const std::string& layoutName,
                       const TReportOpts& opts) {
    QFile file(QString::fromStdString(folder + "/" + layoutName));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const DetailedLayout layout = convertDetailedLayout(file.readAll().toStdString());
    TSpitTemplate engine(false, layout.templateText);
    EXPECT_TRUE(addDetailedReportValues(engine, layout, opts, gPrimaryFilter,
                                        OpenElements(gElements.data(), gElementCount), 0, {}));
    return postProcessDetailedText(engine.GenerateToString(), opts);
}

// The number of pages of the report whose body shows no text.
int32_t EmptyPages(const RichReport& report) {
    int32_t empty = 0;
    for (int32_t page = 0; page < report.pageCount(); ++page)
        empty += report.pageText(page).isEmpty() ? 1 : 0;
    return empty;
}

TEST_F(DetailedReportOutput, EveryPageOfTheRichTextLayoutHoldsText) {
    // Contents and a page per process risk: every page advance and section start together
    // make one new page, never a page with only the running header.
    opts.printTOC = true;
    opts.templatePageBreak = true;
    for (const char* layoutName : {"detailed.rml", "detailed.cxl"}) {
        classifiedProcessing = std::string(layoutName).ends_with(".cxl");
        // As the viewer hands it over.
        const std::string markup =
            moveCoverToFront(normalisePageAdvances(LayoutText(folder, layoutName, opts)));
        ASSERT_NE(markup.find("|GENTOC|"), std::string::npos);
        RichReport report;
        ASSERT_TRUE(MarkupToRichText(report, markup, nullptr, nullptr));
        EXPECT_GT(report.pageCount(), 10) << layoutName;
        EXPECT_EQ(EmptyPages(report), 0) << layoutName;
        EXPECT_TRUE(report.sections().back().header->toPlainText() == "Contents") << layoutName;
    }
    classifiedProcessing = false;
}

// The paragraph that ends each page of a section but its last: the last line with text.
std::vector<QTextBlock> LastParagraphs(const RichReport& report, const RichSection& s) {
    std::map<int32_t, QTextBlock> last;
    for (QTextBlock b = s.body->begin(); b.isValid(); b = b.next()) {
        if (b.text().trimmed().isEmpty() || b.layout() == nullptr) continue;
        for (int i = 0; i < b.layout()->lineCount(); ++i) last[report.pageOf(b, i)] = b;
    }
    std::vector<QTextBlock> ends;
    for (const auto& [page, block] : last) ends.push_back(block);
    if (!ends.empty()) ends.pop_back();
    return ends;
}

// A heading (a group, a category, an item's name, a question's number) never ends a page with
// its text on the next one, in either rich-text layout, whatever the font size and page
// advances; the RTF file asks the word processor to do the same.
TEST_F(DetailedReportOutput, NoPageOfTheRichTextLayoutsEndsInAHeading) {
    int32_t headingsSeen = 0;
    for (const char* layoutName : {"detailed.rml", "detailed.cxl"}) {
        classifiedProcessing = std::string(layoutName).ends_with(".cxl");
        for (const int size : {8, 10, 11, 12, 14, 16, 18, 20}) {
            for (const bool breaks : {false, true}) {
                opts.fontSize = size;
                opts.templatePageBreak = breaks;
                const std::string markup =
                    moveCoverToFront(normalisePageAdvances(LayoutText(folder, layoutName, opts)));
                RichReport report;
                ASSERT_TRUE(MarkupToRichText(report, markup, nullptr, nullptr));
                for (const RichSection& s : report.sections()) {
                    for (QTextBlock b = s.body->begin(); b.isValid(); b = b.next())
                        headingsSeen += isHeading(b);
                    for (const QTextBlock& last : LastParagraphs(report, s))
                        EXPECT_FALSE(last.isValid() && isHeading(last))
                            << layoutName << " " << size << "pt, breaks " << breaks << ": \""
                            << last.text().toStdString() << "\" ends a page";
                }
                EXPECT_EQ(EmptyPages(report), 0) << layoutName << " " << size;
            }
        }
    }
    classifiedProcessing = false;
    EXPECT_GT(headingsSeen, 100);
}

// A problem's initiator, likelihood and four impacts are printed by every shipped layout,
// as the element holds them, when the report fields ask for them.
TEST_F(DetailedReportOutput, ProblemsPrintTheirInitiatorLikelihoodAndImpacts) {
    TElement& element = *gElements[0];
    TRiskType& problems = element.riskTypes[2];
    ASSERT_GE(problems.itemCount, 2);
    TItem& problem = *problems.items.Get(0);
    ASSERT_GE(element.personnelCount, 2);
    problem.initialize = element.personnel[1]->objectId;
    problem.probability = 4;
    problem.perfImpact = 2;
    problem.safeImpact = 6;
    problem.costImpact = 5;
    problem.schdImpact = 0;
    const std::string initiator = element.personnel[1]->name;
    gPrimaryFilter.rptInitiate = 1;
    gPrimaryFilter.rptLikelihood = 1;
    gPrimaryFilter.rptImpacts = 0xF0;
    const std::string first = problem.name.str();
    const std::string second = problems.items.Get(1)->name.str();
    const struct {
        const char* layout;
        const char* between; // between a label and its value
    } layouts[] = {{"detailed.rml", "\\N"}, {"detailed.cxl", "\\N"}, {"detailed_web.rml", " "}};
    for (const auto& [layoutName, between] : layouts) {
        classifiedProcessing = std::string(layoutName).ends_with(".cxl");
        const std::string text = LayoutText(folder, layoutName, opts);
        const size_t from = text.rfind(first);
        ASSERT_NE(from, std::string::npos) << layoutName;
        const size_t to = text.find(second, from);
        const std::string entry = text.substr(from, to == std::string::npos ? to : to - from);
        for (const std::string& row : {"Initiator:" + std::string(between) + initiator,
                                       "Likelihood:" + std::string(between) + "4  (High)",
                                       "Performance:" + std::string(between) + "2  (Low)",
                                       "Safety:" + std::string(between) + "-  (not applicable)",
                                       "Cost:" + std::string(between) + "5  (Very High)",
                                       "Schedule:" + std::string(between) + "?  (Unknown)"})
            EXPECT_NE(entry.find(row), std::string::npos) << layoutName << ": " << row << "\n"
                                                          << entry;
    }
    classifiedProcessing = false;
    setResetFilterValues(gPrimaryFilter);
}

TEST_F(DetailedReportOutput, WebPageTakesTheIndexAndTemplateBreakOptions) {
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    opts.printTOC = true;
    opts.templatePageBreak = true;
    const std::string both = LayoutText(folder, "detailed_web.rml", opts);
    EXPECT_EQ(count(both, "not found!"), 0u) << both;
    // The index lists the element and links to its heading; the report follows in full.
    EXPECT_EQ(count(both, "<h2>Contents</h2>"), 1u);
    const std::string name = gElements[0]->name;
    EXPECT_EQ(count(both, "<li><a href=\"#" + name + "\">" + name + "</a></li>"), 1u) << both;
    EXPECT_EQ(count(both, "<h2><a name=\"" + name + "\">"), 1u);
    EXPECT_GT(count(both, "A-10"), 0u);
    // A page break before every process risk but the first of its category.
    const size_t from = both.find("<h3>Process Risks</h3>");
    ASSERT_NE(from, std::string::npos);
    const std::string processRisks = both.substr(from, both.find("<h3>", from + 4) - from);
    const size_t items = count(processRisks, "&mdash;");
    EXPECT_GT(count(processRisks, "page-break-before:always"), 0u);
    EXPECT_EQ(count(processRisks, "page-break-before:always"), items - count(processRisks, "<h4>"));
    EXPECT_EQ(count(both, "page-break"), count(processRisks, "page-break"));

    opts.printTOC = false;
    opts.templatePageBreak = false;
    const std::string neither = LayoutText(folder, "detailed_web.rml", opts);
    EXPECT_EQ(count(neither, "Contents"), 0u);
    EXPECT_EQ(count(neither, "page-break"), 0u);
    EXPECT_EQ(count(neither, "&mdash;"), count(both, "&mdash;"));
}

QByteArray ReadAll(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of each page of a PDF file as a PDF reader finds them: blanks collapsed, empty
// lines left out.
std::vector<QStringList> PdfPages(const QString& file) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), file, QStringLiteral("-")});
    pdftotext.waitForFinished(120000);
    std::vector<QStringList> pages;
    const QStringList texts = QString::fromUtf8(pdftotext.readAllStandardOutput()).split('\f');
    for (const QString& page : texts) {
        QStringList lines;
        for (const QString& line : page.split('\n'))
            if (const QString text = line.simplified(); !text.isEmpty()) lines.append(text);
        pages.push_back(lines);
    }
    // The text ends with a form feed: no page follows it.
    if (!pages.empty() && pages.back().isEmpty()) pages.pop_back();
    return pages;
}

// The Detailed Report printed to a PDF file, at the sizes a user picks for reading, holds page
// by page the lines the pages show and no others: a line moved to the next page is not also in
// the file at the foot of the page before, nor a question's first line under the next page's
// header (where search, copy and screen readers would find it twice). No page holds only
// headings (the element's first group, product risks when it has no process risks shown,
// begins its first page with its text), and no page but a section's last ends in a heading
// line: a category name stays with the item below it, a question of two lines with its answer.
TEST_F(DetailedReportOutput, PdfPagesHoldEachLineOnceAndKeepHeadingsWithTheirText) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    TElement& element = *gElements[0];
    int32_t pdfPages = 0;
    for (const bool processRisks : {true, false}) {
        element.riskTypes[0].filterBits[fmExtractScope].fill(processRisks ? 0xFF : 0);
        ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), gPrimaryFilter,
                              fmPrimary, -1);
        for (const char* layoutName : {"detailed.rml", "detailed.cxl"}) {
            classifiedProcessing = std::string(layoutName).ends_with(".cxl");
            for (const int size : {12, 16, 18, 20}) {
                opts.fontSize = size;
                const std::string what = std::string(layoutName) + " at " + std::to_string(size) +
                                         " pt" + (processRisks ? "" : " without process risks");
                RichReport report;
                ASSERT_TRUE(MarkupToRichText(
                    report,
                    moveCoverToFront(normalisePageAdvances(LayoutText(folder, layoutName, opts))),
                    nullptr, nullptr));
                // Each line of a heading, and the page each section's pages end at.
                QSet<QString> headings;
                QSet<int32_t> sectionEnds;
                // The running headers and the page number stand on every page besides.
                QSet<QString> running;
                for (const RichSection& s : report.sections()) {
                    for (QTextBlock b = s.body->begin(); b.isValid(); b = b.next()) {
                        if (!isHeading(b) || b.layout() == nullptr) continue;
                        for (int i = 0; i < b.layout()->lineCount(); ++i) {
                            const QTextLine line = b.layout()->lineAt(i);
                            headings.insert(
                                b.text().mid(line.textStart(), line.textLength()).simplified());
                        }
                    }
                    sectionEnds.insert(report.pageOf(s.body->lastBlock(), 1 << 20));
                    for (const QString& line : s.header->toPlainText().split('\n'))
                        running.insert(line.simplified());
                }
                const QString file = QString::fromStdString(folder + "/report.pdf");
                QFile::remove(file);
                QPrinter printer;
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(file);
                ASSERT_TRUE(printRichReport(report, printer, "Detailed Report")) << what;
                const std::vector<QStringList> pdf = PdfPages(file);
                ASSERT_EQ(static_cast<int32_t>(pdf.size()), report.pageCount()) << what;
                for (int32_t page = 0; page < report.pageCount(); ++page) {
                    QStringList shown;
                    for (const QString& line : report.pageText(page).split('\n'))
                        shown.append(line.simplified());
                    QStringList inFile;
                    for (const QString& line : pdf[static_cast<size_t>(page)])
                        if (!running.contains(line) && line != QString::number(page + 1))
                            inFile.append(line);
                    EXPECT_EQ(inFile.join('\n').toStdString(), shown.join('\n').toStdString())
                        << what << ", page " << page + 1;
                    bool onlyHeadings = true;
                    for (const QString& line : inFile)
                        onlyHeadings = onlyHeadings && headings.contains(line);
                    EXPECT_FALSE(onlyHeadings) << what << ", page " << page + 1 << ": "
                                               << inFile.join(" | ").toStdString();
                    if (!sectionEnds.contains(page) && !inFile.isEmpty()) {
                        EXPECT_FALSE(headings.contains(inFile.back()))
                            << what << ", page " << page + 1 << " ends in \""
                            << inFile.back().toStdString() << "\"";
                    }
                    ++pdfPages;
                }
            }
        }
    }
    classifiedProcessing = false;
    EXPECT_GT(pdfPages, 100);
}

// A title gives a cover page in black and white too: the black-and-white logo ships beside
// the program, in greys only.
TEST_F(DetailedReportOutput, TitleGivesACoverPageInBlackAndWhite) {
    const platform::SvgPicture logo(ReadAll(KORVA_DATA_DIR "/logo_bw.svg"));
    ASSERT_TRUE(logo.isValid());
    QImage image(192, 96, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    logo.render(&painter);
    painter.end();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_TRUE(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel))
                << "a colour at " << x << "," << y;
            inked += qGray(pixel) < 128;
        }
    }
    EXPECT_GT(inked, 500);

    opts.title = "Tramway risks";
    opts.color = false; // Black/White, the dialog's default
    const QImage cover = detailedReportCover(opts);
    ASSERT_FALSE(cover.isNull());
    bool done = false;
    opts.fileName = folder + "/titled.rtf";
    ui.queueAnswer(platform::idNo);
    GenerateDetailedReport(pdFile, layoutFile("detailed.rml"), opts,
                           OpenElements(gElements.data(), gElementCount), 0, done);
    ASSERT_TRUE(done);
    EXPECT_TRUE(ReadAll(opts.fileName).contains("\\pngblip"));
}

TEST_F(DetailedReportOutput, TitledReportsCarryTheCoverPicture) {
    opts.title = "Tramway risks";
    opts.color = true; // the colour logo is the one shipped
    const QImage cover = detailedReportCover(opts);
    ASSERT_FALSE(cover.isNull());
    EXPECT_GT(cover.height(), cover.width()); // a portrait page
    int inked = 0;                            // the title, the logo and the date leave dark pixels
    for (int y = 0; y < cover.height(); y += 4)
        for (int x = 0; x < cover.width(); x += 4) inked += qGray(cover.pixel(x, y)) < 128;
    EXPECT_GT(inked, 100);

    bool done = false;
    opts.fileName = folder + "/titled.html";
    ui.queueAnswer(platform::idNo);
    GenerateDetailedReport(pdFile, layoutFile("detailed_web.rml"), opts,
                           OpenElements(gElements.data(), gElementCount), 0, done);
    ASSERT_TRUE(done);
    const QByteArray html = ReadAll(opts.fileName);
    EXPECT_TRUE(html.contains("<img src=\"data:image/png;base64,")) << html.left(600).toStdString();
    EXPECT_FALSE(html.contains("<<titlepage>>"));

    opts.fileName = folder + "/titled.rtf";
    ui.queueAnswer(platform::idNo);
    GenerateDetailedReport(pdFile, layoutFile("detailed.rml"), opts,
                           OpenElements(gElements.data(), gElementCount), 0, done);
    ASSERT_TRUE(done);
    EXPECT_TRUE(ReadAll(opts.fileName).contains("\\pngblip"));
}

TEST_F(DetailedReportOutput, ClassifiedLayoutMarksTheReport) {
    classifiedProcessing = true;
    opts.fileName = folder + "/classified.rtf";
    ui.queueAnswer(platform::idNo);
    bool done = false;
    GenerateDetailedReport(pdFile, layoutFile("detailed.cxl"), opts,
                           OpenElements(gElements.data(), gElementCount), 0, done);
    classifiedProcessing = false;
    ASSERT_TRUE(done);
    const QByteArray rtf = ReadAll(opts.fileName);
    EXPECT_TRUE(rtf.contains("Classification:"));
    EXPECT_TRUE(rtf.contains("UNCLASSIFIED"));
    EXPECT_TRUE(rtf.contains("(u) A-01"));
    EXPECT_FALSE(rtf.contains("not found!"));
    // An unclassified element with unmarked texts raises no marking question.
    for (const auto& call : ui.calls())
        EXPECT_EQ(call.text.find("Element ["), std::string::npos) << call.text;
}

TEST_F(DetailedReportOutput, UnreadableLayoutIsReported) {
    bool done = true;
    GenerateDetailedReport(pdFile, layoutFile("missing.rml"), opts,
                           OpenElements(gElements.data(), gElementCount), 0, done);
    EXPECT_FALSE(done);
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().text.rfind("Unable to read the report layout file!", 0), 0u);
}

TEST_F(DetailedReportOutput, PrintReportDialogOffersTheLayoutsFilterAndHelp) {
    LoadLayoutLists();
    int edits = 0, refreshes = 0;
    ReportDialogServices services;
    services.editFilter = [&edits] { return ++edits > 0; };
    services.refresh = [&refreshes] { ++refreshes; };
    services.filterText = [&edits] { return "filter " + std::to_string(edits); };
    TdlgReportOpts dialog(rkDetailed, 0, services);
    ASSERT_EQ(dialog.cbxReportFmt->count(), 2);
    const int web = dialog.cbxReportFmt->findText(QStringLiteral("Detailed Report (web page)"));
    ASSERT_GE(web, 0);
    dialog.cbxReportFmt->setCurrentIndex(1 - web);
    EXPECT_EQ(dialog.layoutFileName(), "detailed.rml");
    dialog.cbxReportFmt->setCurrentIndex(web);
    EXPECT_EQ(dialog.layoutFileName(), "detailed_web.rml");
    std::string offered;
    dialog.FileNameLBL->setText(QStringLiteral("report.rtf"));
    dialog.saveFileDialog = [&offered](const std::string& name) {
        offered = name;
        return std::string();
    };
    dialog.getOutputFileDLGClick();
    EXPECT_TRUE(offered.ends_with("/report.html")) << offered; // in the folder reports go to
    TReportOpts saved;
    dialog.saveReportOpts(saved);
    EXPECT_EQ(saved.layoutIndex, web);

    const auto key = [&dialog](int k, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(&dialog, &press);
    };
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(dialog.FilterDescriptionLBL->text(), QStringLiteral("filter 1"));
    // Help opens the report's page of the help book; without the reader here, it says so.
    const size_t before = ui.calls().size();
    key(Qt::Key_F1, Qt::NoModifier);
    EXPECT_GT(ui.calls().size(), before);
    // Escape is Cancel, except while a preview runs from the dialog.
    dialog.show();
    dialog.btnPreview->setEnabled(false);
    key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(dialog.isVisible());
    dialog.btnPreview->setEnabled(true);
    key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The dialog as the main window opens it (modal): Preview, Cancel in the progress window as
// soon as it comes up, then a look at the dialog once the run has ended.
TEST_F(DetailedReportOutput, CancelledPreviewLeavesThePrintReportDialogOpen) {
    LoadLayoutLists();
    ReportDialogServices services;
    services.workspace = [] {
        ReportWorkspace workspace;
        workspace.elements = OpenElements(gElements.data(), gElementCount);
        workspace.currentElementIndex = 0;
        return workspace;
    };
    const auto windowOf = []<typename Window>(Window*) -> Window* {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<Window*>(window); found && found->isVisible())
                return found;
        return nullptr;
    };
    const auto post = [](QWidget* window, int key) {
        QApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    };
    int step = 0;
    bool openAfterRun = false, buttonsReady = false;
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = windowOf(static_cast<TdlgReportOpts*>(nullptr));
        auto* progress = windowOf(static_cast<TfrmDetailRpt*>(nullptr));
        if (step == 0 && dialog) {
            dialog->cbxReportFmt->setCurrentIndex(
                dialog->cbxReportFmt->findText(QStringLiteral("Detailed Report")));
            post(dialog, Qt::Key_F3);
            step = 1;
        } else if (step == 1 && progress && !progress->cancelRequested) {
            progress->btnCancel->click();
            step = 2;
        } else if (step == 2 && !progress) {
            openAfterRun = dialog != nullptr;
            if (!dialog) return;
            if (!dialog->btnPreview->isEnabled()) return; // the run is still winding down
            buttonsReady = dialog->OKBtn->isEnabled();
            post(dialog, Qt::Key_Escape);
            step = 3;
        }
    });
    user.start();
    const int32_t destination = ShowReportDialog(1, rkDetailed, services);
    user.stop();
    EXPECT_EQ(destination, 1);
    ASSERT_GE(step, 2) << "the progress window never came up";
    // Nothing was shown or printed: the dialog is still there for another try.
    EXPECT_TRUE(openAfterRun);
    EXPECT_TRUE(buttonsReady);
    EXPECT_EQ(step, 3);
}

TEST_F(DetailedReportOutput, EscapeInTheProgressWindowCancelsTheRun) {
    TfrmDetailRpt form;
    form.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &press);
    EXPECT_TRUE(form.cancelRequested);
    EXPECT_TRUE(form.isVisible());
    // Closing the window when the report is built cancels nothing.
    form.cancelRequested = false;
    form.close();
    EXPECT_FALSE(form.cancelRequested);
}

} // namespace
} // namespace korva
