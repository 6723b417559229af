// The Risk Matrix Report of the demonstration element printed to a PDF file through the printer
// destination, read back with pdftotext; the first page left as a PNG; the viewer's paging,
// zoom and page index; the Print Report dialog's set-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <QCheckBox>

#include "controls/qt/KBaseForms.h"
#include "controls/qt/ProgressDialogs.h"
#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "model/DemoProgramme.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"
#include "reporting/MatrixReport.h"
#include "reporting/OverviewReport.h"
#include "reporting/ReportDialogRules.h"
#include "reporting/SummaryReport.h"
#include "reporting/qt/PrintReportDialog.h"
#include "reporting/qt/QtReportHost.h"
#include "reporting/qt/ReportPainter.h"
#include "reporting/qt/ReportViewer.h"
#include "shell/RecomputeLevels.h"
#include "shell/ReportRows.h"

namespace korva {
namespace {

// A host whose viewer keeps the pages instead of showing them.
class CapturingHost : public QtReportHost {
public:
    // Holds whatever the last showViewer call was given. It stays empty when a run never reaches
    // the viewer, and the cancel test relies on that.
    std::vector<ReportPage> pages;
    int showViewer(TWmfReport& report) override {
        // The pages are copied, so a test can still read them after the run without depending on
        // how long the report object lives.
        pages = report.Pages;
        return 2;
    }
};

// The demonstration element is opened and filtered before each test, so the reports have rows to
// print. The scripted UI is installed first, and the other set-up calls run with it in place.
class ReportOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUi(&ui);
        auto demo = makeDemoProgrammeElement(TodayJulian());
        element = appendOpenElement(demo);
        // Filling the extract-scope mask of each group with 0xFF leaves no item marked as outside
        // that scope.
        for (TRiskType& group : element->riskTypes) group.filterBits[fmExtractScope].fill(0xFF);
        SetFilterElementCount(128);
        // gPrimaryFilter is global, so it is reset before it is applied. Otherwise the primary
        // filter bits would depend on what an earlier test left in it.
        setResetFilterValues(gPrimaryFilter);
        ApplyFilterToElements(OpenElements(gElements.data(), gElementCount), gPrimaryFilter,
                              fmPrimary, -1);
    }
    // The global UI pointer refers to a member of this fixture, so it must be cleared before the
    // fixture is destroyed, or it would dangle.
    void TearDown() override { platform::setUi(nullptr); }

    platform::ScriptedUi ui;
    TElement* element = nullptr;
};

// The demo element current, the rows of the display for the Overview.
ReportWorkspace demoWorkspace() {
    // A new workspace is built on each call. The function itself is also handed to generatorOf, so
    // the printer run gets the same kind of workspace as the screen run.
    ReportWorkspace workspace;
    workspace.elements = OpenElements(gElements.data(), gElementCount);
    // This is an index into the open elements, so the reports cover the first one. printKindToPdf
    // prepares gElements[0] to match.
    workspace.currentElementIndex = 0;
    workspace.overviewRows = buildOverviewRows;
    return workspace;
}

// Runs an outside program, waits up to 30 seconds and returns what it wrote to standard output.
// The exit code and standard error are not looked at. If the tool cannot be started the result is
// empty, so the caller's text checks fail instead of the test crashing.
QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(ReportOutputTest, RiskMatrixReportPrintsToPdf) {
    // The report is run twice with the same options: once to the capturing host, which gives the
    // expected page count, and once to the printer. The PDF must then have as many pages as the
    // screen run.
    TReportOpts opts = defaultReportOpts(rkRiskMatrix);
    opts.title = "Quarterly Risk Review";

    CapturingHost screen;
    screen.workspace = demoWorkspace();
    bool printed = false;
    // The screen run gets its own copy, so anything it might write into its options cannot reach
    // the printer run.
    TReportOpts screenOpts = opts;
    PrintMatrixReport(screen, pdScreen, screenOpts, printed);
    ASSERT_GE(screen.pages.size(), 4u); // the cover and at least one page per group

    const QString pdf = QStringLiteral(KORVA_TEST_OUTPUT_DIR "/risk-matrix-report.pdf");
    // A PDF left by an earlier run would satisfy the existence check below, so it is removed
    // first.
    QFile::remove(pdf);
    // The generator is given no printer argument. The format and file name therefore have to be
    // set on the printer that reportPrinter() returns before the generator is called.
    QPrinter& printer = reportPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const ReportGenerator generate = generatorOf(rkRiskMatrix, demoWorkspace);
    ASSERT_TRUE(generate);
    // The screen run used the same flag. Clearing it means the check after the call can only pass
    // if the printer run set it.
    printed = false;
    generate(pdPrinter, opts, printed);
    EXPECT_TRUE(printed);
    ASSERT_TRUE(QFile::exists(pdf));

    // pdfinfo prints a line such as "Pages:   5". With 5 captured pages the pattern is
    // "Pages:\s+5\b"; the word boundary keeps it from accepting 50, and the required spaces before
    // the number keep it from accepting 15.
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(
        QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(screen.pages.size()))))
        << info.toStdString();
    // The final "-" sends the extracted text to standard output, where RunTool reads it, and
    // -layout keeps the text in its arrangement on the page.
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QString::fromLatin1(kDemoProgrammeName))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Quarterly Risk Review")));
    const TRiskType& risks = element->riskTypes[1];
    std::string id;
    // Stops at the first item of level 'H', since the loop condition fails once id has been
    // filled.
    for (int32_t i = 0; i < risks.itemCount && id.empty(); ++i)
        if (risks.items[i]->level == 'H') id = FormatRiskId(*risks.items[i]);
    // Needed because every string contains the empty string: without an 'H' item the search below
    // would pass and prove nothing.
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(text.contains(QString::fromStdString(id))) << id;

    // The first element page as a picture beside the PDF.
    const ReportPage& page = screen.pages[1];
    // Frame sizes are in hundredths of a millimetre, 2540 to the inch, so this gives 120 pixels
    // per inch. A frame 22860 wide is 9 inches and becomes 1080 pixels. Multiplying before
    // dividing keeps the integer division from losing the fraction of an inch.
    QImage image(page.frameWidth * 120 / 2540, page.frameHeight * 120 / 2540, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the paper has to be painted white before the page is
    // drawn on it.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        paintReportPage(painter, page, QRectF(image.rect()));
    }
    EXPECT_TRUE(image.save(QStringLiteral(KORVA_TEST_OUTPUT_DIR "/risk-matrix-report-page1.png")));
}

// Prints a report of the demo element to a PDF through the printer destination, checks its
// pages and text, and leaves the PDF and a picture of its first page in the build folder.
void printKindToPdf(ReportKind kind, const QString& name, const std::vector<std::string>& wanted) {
    uint8_t flags = 0;
    // Levels are recomputed before they are rolled up, so the counts are taken from current
    // levels.
    RecomputeAllElements(flags);
    RollUpLevels(); // the rolled-up level counts the bars show
    // Highlight bits are set on gElements[0] because demoWorkspace makes that element the current
    // one.
    for (TRiskType& group : gElements[0]->riskTypes) group.filterBits[fmHighlight].fill(0xFF);
    TReportOpts opts = defaultReportOpts(kind);
    CapturingHost screen;
    screen.workspace = demoWorkspace();
    bool printed = false;
    TReportOpts screenOpts = opts;
    // Every kind other than rkSummary takes the Overview branch. A third kind would need its own
    // branch here, or its PDF would be compared with the pages of an Overview.
    if (kind == rkSummary) {
        PrintSummaryReport(screen, pdScreen, screenOpts, printed);
    } else {
        PrintOverviewReport(screen, pdScreen, screenOpts, printed);
    }
    // This check guards the pages[0] access below. A failed ASSERT returns from this helper only,
    // so the calling test goes on to its next report.
    ASSERT_GE(screen.pages.size(), 1u);

    const QString pdf = QStringLiteral(KORVA_TEST_OUTPUT_DIR "/") + name + QStringLiteral(".pdf");
    QFile::remove(pdf);
    QPrinter& printer = reportPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const ReportGenerator generate = generatorOf(kind, demoWorkspace);
    ASSERT_TRUE(generate);
    printed = false;
    generate(pdPrinter, opts, printed);
    EXPECT_TRUE(printed);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(
        QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(screen.pages.size()))))
        << info.toStdString();
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A missing string is reported together with the whole extracted text, which shows what was
    // printed in its place.
    for (const std::string& w : wanted)
        EXPECT_TRUE(text.contains(QString::fromLatin1(w.c_str()))) << w << "\n"
                                                                   << text.toStdString();

    // The picture is of page 0 here, whereas the Risk Matrix test skips its cover and takes page
    // 1.
    const ReportPage& page = screen.pages[0];
    QImage image(page.frameWidth * 120 / 2540, page.frameHeight * 120 / 2540, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintReportPage(painter, page, QRectF(image.rect()));
    }
    EXPECT_TRUE(image.save(QStringLiteral(KORVA_TEST_OUTPUT_DIR "/") + name +
                           QStringLiteral("-page1.png")));
}

TEST_F(ReportOutputTest, SummaryAndOverviewReportsPrintToPdf) {
    const TRiskType& risks = element->riskTypes[0];
    // Guards the categories[0] access on the next line.
    ASSERT_GT(risks.categoryCount, 0);
    const std::string category = risks.categories[0]->name;
    // The second argument becomes the base name of both the PDF and the PNG, so each call needs
    // its own name to keep from overwriting the other's output.
    printKindToPdf(rkSummary, QStringLiteral("summary-report"),
                   {kDemoProgrammeName, category, "Summary:"});
    printKindToPdf(rkOverview, QStringLiteral("overview-report"),
                   {kDemoProgrammeName, category, "Key:"});
}

// A run to the screen builds its pages in the generating window, which names the report's file
// and counts the pages; Cancel there sets the run's flag, which the report tests.
TEST_F(ReportOutputTest, ARunToTheScreenBuildsItsPagesInTheGeneratingWindow) {
    CapturingHost host;
    TWmfReport report(host);
    report.FileName = "Three pages";
    // Three records with one EndPage each make three pages, so the callback's record and the
    // window's page number advance together.
    report.RecordCount = 3;
    report.MaximumX = 1000;
    report.MaximumY = 1000;
    std::vector<std::string> seen;
    report.OnPrintRecord = [&](TWmfReport& r, int32_t) {
        // The callback runs while the generating window is up, so that window is the active modal
        // widget. If it were not, the ASSERT would leave only this callback, and the comparison of
        // seen at the end would fail as well.
        auto* form = qobject_cast<TPageProgressForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->objectName(), QStringLiteral("GeneratingForm"));
        // The labels are read before EndPage, so they show the page being built: "Page 1" on the
        // first call.
        seen.push_back(form->lblFileName->text().toStdString() + " / " +
                       form->lblPageNum->text().toStdString());
        r.TextOutAt(0, 0, "Row");
        r.EndPage();
        // Cancel is clicked during the second record, after its page has ended. The third record
        // is still expected to run, so seen holds three entries, while Canceled is set and the
        // viewer is never shown.
        if (seen.size() == 2) form->btnCancel->click();
    };
    report.Execute("");
    EXPECT_EQ(seen, (std::vector<std::string>{"Three pages / Page 1", "Three pages / Page 2",
                                              "Three pages / Page 3"}));
    EXPECT_TRUE(report.Canceled);
    EXPECT_TRUE(host.pages.empty()); // cancelled: no viewer
}

// The viewer prints its stored pages inside the printing window, which names the report's file
// and offers no Cancel.
TEST_F(ReportOutputTest, TheViewerPrintsItsPagesInThePrintingWindow) {
    struct ViewerHost : QtReportHost {
        QString printingFile;
        // Starts as true so that the later EXPECT_FALSE passes only if printPage really found the
        // printing window and its hidden button.
        bool cancelShown = true;
        int showViewer(TWmfReport& report) override {
            TfrmReport viewer(report);
            QTimer poll;
            // printReport blocks in the modal print dialog, so the dialog has to be accepted from
            // inside its own event loop. The timer does that and must be started before
            // printReport is called.
            QObject::connect(&poll, &QTimer::timeout, [this] {
                QWidget* modal = QApplication::activeModalWidget();
                // On ticks when no print dialog is up the cast gives null and nothing happens, so
                // the timer can keep firing throughout.
                if (auto* print = qobject_cast<QPrintDialog*>(modal)) print->accept();
            });
            poll.start(5);
            viewer.printReport();
            return 2;
        }
        // What stands over the pages as they print.
        void printPage(const ReportPage& page, const DeviceRect& rect, bool firstPage) override {
            // Looks at the active window on each page, so the two fields end up holding what was
            // seen on the last page where the window was found.
            if (auto* form = qobject_cast<TPageProgressForm*>(QApplication::activeModalWidget())) {
                printingFile = form->lblFileName->text();
                cancelShown = form->btnCancel->isVisible();
            }
            // The base class does the actual printing. Without this call the page would not reach
            // the PDF.
            QtReportHost::printPage(page, rect, firstPage);
        }
    };
    const QString pdf = QStringLiteral(KORVA_TEST_OUTPUT_DIR "/viewer-print.pdf");
    QFile::remove(pdf);
    QPrinter& printer = reportPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ViewerHost host;
    TWmfReport report(host);
    report.FileName = "Stored pages";
    report.RecordCount = 2;
    report.MaximumX = 1000;
    report.MaximumY = 1000;
    report.OnPrintRecord = [](TWmfReport& r, int32_t) {
        r.TextOutAt(0, 0, "Row");
        r.EndPage();
    };
    report.Execute("");
    EXPECT_EQ(host.printingFile, QStringLiteral("Stored pages"));
    EXPECT_FALSE(host.cancelShown);
    EXPECT_TRUE(report.Printed());
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(ReportOutputTest, ViewerPagesZoomsAndJumpsThroughItsPageIndex) {
    // Keeps what is written to standard error during the test out of the test output. The text is
    // fetched at the end to close the capture and is not compared with anything.
    testing::internal::CaptureStderr();
    QtReportHost host;
    TWmfReport report(host);
    // 6000 pixels per 10 inches is 600 per inch. It agrees with the page sizes below: 22860 / 2540
    // = 9 inches, or 5400 pixels, and 16510 / 2540 = 6.5 inches, or 3900 pixels.
    report.YPixelsPer10In = 6000;
    report.Pages.resize(300);
    for (ReportPage& p : report.Pages) {
        p.frameWidth = 22860;
        p.frameHeight = 16510;
        p.pixelWidth = 5400;
        p.pixelHeight = 3900;
    }
    TfrmReport viewer(report);
    viewer.resize(1200, 700);
    viewer.show();
    QApplication::processEvents();
    EXPECT_EQ(viewer.currentPage(), 1);
    viewer.ledBar()->resize(1100, 17);
    // The layout is recomputed explicitly for the new width, so the checks do not depend on when a
    // resize event arrives.
    viewer.ledBar()->relayout();
    // 300 pages share 255 lights, so there cannot be a light for each page.
    EXPECT_EQ(viewer.ledBar()->layout().ledCount, 255);
    // Lights stand 3 pixels apart, so x = 385 is one pixel into light 128.
    const QPoint led128(128 * 3 + 1, 5);
    EXPECT_EQ(viewer.ledBar()->pageAt(led128), 152);
    // Checks the mapping in the other direction: light 128 leads to page 152, and showing page 152
    // lights 128 again.
    viewer.showPage(152);
    EXPECT_EQ(viewer.ledBar()->litLed(), 128);
    // The page keys turn the pages from the tool button that has the focus too.
    for (const auto& [key, page] : {std::pair{Qt::Key_Right, 153}, {Qt::Key_PageUp, 152}}) {
        // The event goes straight to the button rather than to the viewer. Right moves from 152 to
        // 153 and Page Up moves back to 152, so each key has to turn a page.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(viewer.findChild<QToolButton*>(QStringLiteral("prevBtn")), &press);
        EXPECT_EQ(viewer.currentPage(), page);
    }

    const int32_t fit = viewer.fitStep();
    // Despite its object name, ZoomOutBtn is the button that enlarges: it is the one disabled at
    // the greatest zoom step.
    auto* enlarge = viewer.findChild<QToolButton*>(QStringLiteral("ZoomOutBtn"));
    auto* fitButton = viewer.findChild<QToolButton*>(QStringLiteral("fitBtn"));
    ASSERT_NE(enlarge, nullptr);
    // One call for each step between the fit and the maximum, so the check after it also shows
    // that enlarge() moves a single step at a time.
    for (int32_t z = fit; z < kMaxZoomStep; ++z) viewer.enlarge();
    EXPECT_EQ(viewer.zoomStep(), kMaxZoomStep);
    EXPECT_FALSE(enlarge->isEnabled());
    EXPECT_TRUE(fitButton->isEnabled());
    viewer.zoomToFit();
    EXPECT_TRUE(enlarge->isEnabled());
    EXPECT_EQ(viewer.zoomStep(), viewer.fitStep());

    viewer.copyPage();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The copied page is offered both as a bitmap and as SVG, so a receiving program can take
    // either form.
    EXPECT_TRUE(mime->hasImage());
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("image/svg+xml")));

    // The viewer is one of the program's windows: minimising it minimises them all, and its
    // own state is kept for when they come back.
    QWidget mainWindow;
    // The window list is shared by the whole program. Clearing it first puts the main window at
    // index 0 and the viewer at index 1, which the last check depends on.
    ClearChildWindows();
    RegisterChildWindow(&mainWindow);
    RegisterChildWindow(&viewer);
    mainWindow.show();
    viewer.setWindowState(Qt::WindowMinimized);
    // Lets the viewer's state change be delivered, since that is what passes the minimising on to
    // the other windows.
    QApplication::processEvents();
    EXPECT_TRUE(mainWindow.windowState() & Qt::WindowMinimized);
    viewer.done(0);
    // Closing the viewer must take it out of the window list, or the list would keep a pointer to
    // a dialog about to be destroyed.
    EXPECT_EQ(childWindowAt(1), nullptr);
    testing::internal::GetCapturedStderr();
}

TEST_F(ReportOutputTest, ViewerPageLabelsStandBesideTheLightsAndGoToTheirPages) {
    QtReportHost host;
    TWmfReport report(host);
    report.YPixelsPer10In = 6000;
    // One count is well below the 255 lights that the previous test finds for 300 pages, and the
    // other is above it.
    for (const int32_t pages : {12, 300}) {
        SCOPED_TRACE(pages);
        // Replaces the pages of the previous pass. The viewer is then created anew, so it is built
        // from the current count.
        report.Pages.assign(static_cast<size_t>(pages), ReportPage{});
        for (ReportPage& p : report.Pages) {
            p.frameWidth = 22860;
            p.frameHeight = 16510;
            p.pixelWidth = 5400;
            p.pixelHeight = 3900;
        }
        TfrmReport viewer(report);
        viewer.resize(1200, 700);
        viewer.show();
        QApplication::processEvents();
        auto* first = viewer.findChild<QLabel*>(QStringLiteral("firstPageLabel"));
        auto* last = viewer.findChild<QLabel*>(QStringLiteral("lastPageLabel"));
        ASSERT_TRUE(first && last);
        EXPECT_EQ(last->text(), QString::number(pages));
        // The last page's number stands 3 pixels right of the last light.
        const QWidget* bar = viewer.ledBar();
        // The right end is measured from the width of the lights themselves, not from the bar
        // widget, which may be wider than they are.
        const int32_t barRight =
            bar->mapTo(&viewer, QPoint(0, 0)).x() + pageLedsWidth(viewer.ledBar()->layout());
        EXPECT_EQ(last->mapTo(&viewer, QPoint(0, 0)).x(), barRight + 3);
        // The label has to end more than 35 pixels before the right edge. In this 1200-pixel
        // window that means before x = 1165.
        EXPECT_LT(barRight + 3 + last->width(), viewer.width() - 35);
        EXPECT_EQ(first->toolTip(), QStringLiteral("Click to go to page 1"));
        EXPECT_EQ(last->toolTip(), QStringLiteral("Click to go to page %1").arg(pages));
        // A wider window gives the lights more room; the label follows them.
        viewer.resize(1260, 700);
        QApplication::processEvents();
        // The bar's position and the layout are read again, because barRight belongs to the
        // narrower window.
        EXPECT_EQ(last->mapTo(&viewer, QPoint(0, 0)).x(),
                  bar->mapTo(&viewer, QPoint(0, 0)).x() + pageLedsWidth(viewer.ledBar()->layout()) +
                      3);
        // Clicking a label shows its page.
        for (const auto& [label, page] : {std::pair{last, pages}, {first, 1}}) {
            // The last label is clicked first: the viewer opens on page 1, so both clicks have to
            // change the page.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2),
                              label->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            // As in a real click, the release names the left button as its cause but reports no
            // button still held.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2),
                                label->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(label, &press);
            QApplication::sendEvent(label, &release);
            EXPECT_EQ(viewer.currentPage(), page);
        }
        viewer.done(0);
    }
}

TEST_F(ReportOutputTest, PrintReportDialogSetsUpTheRiskMatrixReport) {
    // The stored options are changed before the dialog is built, because the dialog takes its
    // starting values from them.
    reportOptions(rkRiskMatrix).fontName = "No Such Font";
    reportOptions(rkRiskMatrix).fontSize = 15; // not offered: the slot's position
    // Size 15 is not in the list, so the stored position is used instead: index 2 selects "8", as
    // checked below. The unknown font name likewise falls back to Arial.
    reportOptions(rkRiskMatrix).fontSizeIndex = 2;
    ReportDialogServices services;
    services.elementName = [] { return std::string(kDemoProgrammeName); };
    services.filterText = [] { return std::string("All items"); };
    // The tag carries both the report kind and the destination. 21 must decode to the Risk Matrix
    // report and to printing, which the window title and the checked rbPrint confirm.
    const int32_t tag = 21;
    TdlgReportOpts dialog(reportTagKind(tag), reportTagDestination(tag), services);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print Risk Matrix Report"));
    EXPECT_EQ(dialog.OKBtn->text(), QStringLiteral("&Print"));
    EXPECT_TRUE(dialog.rbPrint->isChecked());
    EXPECT_TRUE(dialog.rbExport->isEnabled());
    EXPECT_EQ(dialog.fontBox->currentText(), QStringLiteral("Arial"));
    EXPECT_EQ(dialog.fontSizeBox->currentText(), QStringLiteral("8"));
    EXPECT_EQ(dialog.CurrentElementLBL->text(), QString::fromLatin1(kDemoProgrammeName));
    EXPECT_EQ(dialog.FilterDescriptionLBL->text(), QStringLiteral("All items"));
    EXPECT_EQ(dialog.optionsPages->currentWidget()->objectName(), QStringLiteral("QuadOpts"));
    dialog.cbxCategoryBreakLevel->setCurrentIndex(9);
    TReportOpts saved;
    dialog.saveReportOpts(saved);
    EXPECT_EQ(saved.categoryBreakLevel, 9);
    EXPECT_EQ(saved.orientation, 1);
    // Checks the opposite direction, from a kind and a destination to a tag.
    EXPECT_EQ(reportTag(rkDetailed, 0), 10);
}

TEST_F(ReportOutputTest, SummaryAndOverviewPagesAndTheOutputFileChoice) {
    // No callbacks are set here, so this dialog is built without an element name or a filter text.
    ReportDialogServices services;
    TdlgReportOpts summary(rkSummary, 1, services);
    EXPECT_EQ(summary.optionsPages->currentWidget()->objectName(), QStringLiteral("SummaryOpts"));
    EXPECT_TRUE(summary.rbLandscape2->isChecked());
    summary.chkFitToPage->setChecked(true);
    EXPECT_FALSE(summary.fontSizeBox->isEnabled()); // the fit chooses the size
    // Landscape was checked at the start, so a saved portrait orientation can only come from this
    // change.
    summary.rbPortrait2->setChecked(true);
    // Starts from the stored options, and saveReportOpts then writes the dialog's choices over
    // them.
    TReportOpts saved = reportOptions(rkSummary);
    summary.saveReportOpts(saved);
    EXPECT_TRUE(saved.fitToPage);
    EXPECT_EQ(saved.orientation, kOrientationPortrait);

    // Export: a first Export asks for the file; a wrong extension asks again.
    std::vector<std::string> picks = {"/tmp/none.ppt", "/tmp/korva-test-out.pptx"};
    summary.saveFileDialog = [&](const std::string&) {
        // The empty case is handled because calling front() on an empty vector is undefined. A
        // third request would get an empty name.
        std::string next = picks.empty() ? std::string() : picks.front();
        if (!picks.empty()) picks.erase(picks.begin());
        return next;
    };
    summary.setReportType(0);
    // The handler is called directly, without exec(), so the result can be read as soon as it
    // returns. The .ppt pick is refused and the .pptx pick accepted, so the label shows the second
    // name.
    summary.OKBtnClick();
    EXPECT_EQ(summary.result(), QDialog::Accepted);
    EXPECT_EQ(summary.FileNameLBL->text(), QStringLiteral("/tmp/korva-test-out.pptx"));

    TdlgReportOpts overview(rkOverview, 1, services);
    EXPECT_TRUE(overview.chkExpandAll->isChecked()); // the compiled-in default
    EXPECT_TRUE(overview.rbPortrait->isChecked());
    // The box starts checked, so a saved value of false shows that the dialog's state was stored.
    // The orientation is left alone and must come through as portrait.
    overview.chkExpandAll->setChecked(false);
    saved = reportOptions(rkOverview);
    overview.saveReportOpts(saved);
    EXPECT_FALSE(saved.expandAll);
    EXPECT_EQ(saved.orientation, kOrientationPortrait);
}

} // namespace
} // namespace korva
