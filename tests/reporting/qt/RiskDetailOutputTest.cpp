// The Risk Detail Report of the demonstration element printed to a PDF file through the printer
// destination and read back with pdftotext; a process-risk page and a product-risk page left as
// PNG pictures in the build folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "model/DemoProgramme.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"
#include "reporting/ReportOptions.h"
#include "reporting/ReportingState.h"
#include "reporting/RiskDetailReport.h"
#include "reporting/qt/PrintReportDialog.h"
#include "reporting/qt/QtReportHost.h"
#include "reporting/qt/ReportPainter.h"

namespace korva {
namespace {

// Takes the place of the on-screen viewer: a screen run ends up here, and the finished pages and
// their list entries are copied so the test can look at them after the report has returned. The
// test reads both lists by the same index, so entries[p] has to describe pages[p].
class KeepingHost : public QtReportHost {
public:
    std::vector<ReportPage> pages;
    std::vector<std::string> entries;
    int showViewer(TWmfReport& report) override {
        pages = report.Pages;
        entries = report.PageList;
        return 2;
    }
};

// The final "-" sends the text to standard output, and -layout keeps it placed as on the page. If
// pdftotext can't be started the result is an empty string, so the text checks fail instead of the
// helper.
QString pdfText(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void savePage(const ReportPage& page, const char* name) {
    // Frame sizes count 2540 units to the inch, drawn here at 150 pixels per inch: a frame 22860
    // wide gives 1350 pixels. Multiplying before dividing keeps the integer division from losing
    // precision.
    QImage image(page.frameWidth * 150 / 2540, page.frameHeight * 150 / 2540, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the paper has to be painted first.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        paintReportPage(painter, page, QRectF(image.rect()));
    }
    EXPECT_TRUE(image.save(QString::fromLatin1(KORVA_TEST_OUTPUT_DIR "/") + QLatin1String(name)));
}

// Runs the report twice to the screen host and once to the printer, all from one filtered
// workspace. The screen runs supply pages for the pictures, and the printer run supplies a PDF
// whose text is compared with the demonstration data.
TEST(RiskDetailOutputTest, RiskDetailReportPrintsToPdfAndPictures) {
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    auto demo = makeDemoProgrammeElement(TodayJulian());
    TElement* element = appendOpenElement(demo);
    for (TRiskType& group : element->riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
    SetFilterElementCount(128);
    setResetFilterValues(gPrimaryFilter);
    // The filter is applied before the workspace is put together, so the report runs on elements
    // already filtered.
    ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), gPrimaryFilter, fmPrimary,
                          -1);
    ReportWorkspace current;
    current.elements = OpenElements(gElements.data(), gElementCount);
    current.currentElementIndex = 0;

    TReportOpts opts = defaultReportOpts(rkRiskDetail);
    opts.orientation = 1;
    opts.color = true;
    opts.title = "Risk Owner Review";

    KeepingHost screen;
    screen.workspace = current;
    bool printed = false;
    // The screen run gets its own copy, so the printer run below starts from the options exactly
    // as set above.
    TReportOpts screenOpts = opts;
    PrintRiskDetailReport(screen, pdScreen, screenOpts, printed);
    ASSERT_GE(screen.pages.size(), 4u);
    bool process = false, product = false;
    for (size_t p = 0; p < screen.pages.size(); ++p) {
        const std::string& entry = screen.entries[p];
        // The hex escape stops at "r", which is no hex digit, so this looks for byte 4 followed by
        // "rx=0". Only the first page of each kind is saved.
        if (!process && entry.find("\x04rx=0") != std::string::npos) {
            savePage(screen.pages[p], "risk-detail-process-risk.png");
            process = true;
        }
        if (!product && entry.find("\x04rx=1") != std::string::npos) {
            savePage(screen.pages[p], "risk-detail-product-risk.png");
            product = true;
        }
    }
    EXPECT_TRUE(process);
    EXPECT_TRUE(product);

    const QString pdf = QStringLiteral(KORVA_TEST_OUTPUT_DIR "/risk-detail-report.pdf");
    // Removes an earlier run's file, so that finding one afterwards shows this run wrote it.
    QFile::remove(pdf);
    // The generator is handed no printer, so format and file name are set on this shared one
    // before it runs.
    QPrinter& printer = reportPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const ReportGenerator generate = generatorOf(rkRiskDetail, [current] { return current; });
    ASSERT_TRUE(generate);
    // Cleared because the screen run was given the same flag.
    printed = false;
    generate(pdPrinter, opts, printed);
    EXPECT_TRUE(printed);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Risk Owner Review")));
    const TItem& risk = *element->riskTypes[1].items[0];
    EXPECT_TRUE(text.contains(QString::fromStdString(FormatRiskId(risk)))) << text.toStdString();
    const TProdRisk* withActions = asProdRisk(element->riskTypes[1].items[0].get());
    ASSERT_NE(withActions, nullptr);
    ASSERT_GT(withActions->actions.count, 0);
    // The action's text, as far as its column shows it.
    const std::string action = withActions->actions.items[0]->text;
    EXPECT_TRUE(text.contains(QString::fromStdString(action.substr(0, 20)))) << action;
    EXPECT_TRUE(text.contains(QStringLiteral("Initial Risk Level")));

    // The other forms: all four action dates, action notes, the waterfall chart, black and white.
    IncludeAllActionDates = true;
    includeActionDesc = true;
    TraditionalWaterfall = true;
    TReportOpts plain = defaultReportOpts(rkRiskDetail);
    plain.color = false;
    KeepingHost second;
    PrintRiskDetailReport(second, pdScreen, plain, printed);
    // These switches are globals outside the options, so they are put back before other tests can
    // see them.
    IncludeAllActionDates = false;
    includeActionDesc = false;
    TraditionalWaterfall = false;
    for (size_t p = 0; p < second.pages.size(); ++p) {
        if (second.entries[p].find("\x04rx=1") != std::string::npos) {
            savePage(second.pages[p], "risk-detail-product-risk-waterfall.png");
            break;
        }
    }
    platform::setUi(nullptr);
}

} // namespace
} // namespace korva
