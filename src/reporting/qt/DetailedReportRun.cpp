/*
 * Produces the detailed report from a layout file and shows it, with a small window for progress
 * and cancelling. GenerateDetailedReport reads and converts the layout, has a template engine
 * filled and run, and passes the text with an optional cover picture to the RTF or HTML viewer.
 * The work occupies the user interface's thread, so the window repaints and a click on Cancel
 * arrives when a step calls processEvents. Cancelling just sets flags, which the steps poll. The
 * done result stays false on every path that ends before a viewer.
 */
#include "reporting/qt/DetailedReportRun.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/qt/KBaseForms.h"
#include "model/KSecClass.h"
#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/SpitTemplate.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "reporting/CoverPages.h"
#include "reporting/DetailedReport.h"
#include "reporting/ReportMarkup.h"
#include "reporting/ReportOptions.h"
#include "reporting/ReportParts.h"
#include "reporting/ReportingState.h"
#include "reporting/qt/HtmlReportViewer.h"
#include "reporting/qt/QtReportHost.h"
#include "reporting/qt/ReportPainter.h"
#include "reporting/qt/RtfReportViewer.h"

namespace korva {

namespace {

// The read limit for a layout file: 4 * 1024 * 1024 = 4194304 bytes.
constexpr uint64_t kMaxLayoutBytes = 4u * 1024u * 1024u;

void Message(platform::MessageKind kind, const std::string& text) {
    platform::ui().messageBox(kind, text, "", platform::buttons::OK);
}

} // namespace

TfrmDetailRpt::TfrmDetailRpt(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Generating Detailed Report..."));
    setObjectName(QStringLiteral("frmDetailRpt"));
    // With CustomizeWindowHint the title bar gets no close button, leaving Cancel and Escape to
    // the user. The window stays on top, so it has to be hidden before a message box appears.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    auto* column = new QVBoxLayout(this);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setMinimumWidth(280);
    Label3->setIndent(100 - 12);
    column->addWidget(Label3);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    column->addWidget(btnCancel, 0, Qt::AlignHCenter);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDetailRpt::btnCancelClick);
}

// Draws the cover by running a separate one-record report into memory, then paints its first page
// onto an image. The run needs no progress window. A null image comes back when the run delivered
// no page, and the caller then goes on without a cover.
QImage detailedReportCover(const TReportOpts& options) {
    QtReportHost host(withoutAmpersands(gReportNames[rkDetailed], false));
    TWmfReport report(host);
    report.PrintDestination = pdMemory;
    report.AllowCancel = false;
    report.Orientation = PageOrientation::Portrait;
    report.RecordCount = 1;
    report.MaximumY = 1690;
    report.LineHeight = 42;
    report.ReportName = withoutAmpersands(gReportNames[rkDetailed], false);
    report.RegistryRoot = programSettingsKey();
    // The cover of this portrait report, whatever orientation the options last had.
    TReportOpts portrait = options;
    portrait.orientation = kOrientationPortrait;
    report.OnQueryRecord = [](TWmfReport&, int32_t, bool& include) { include = true; };
    report.OnPrintRecord = [&portrait](TWmfReport& r, int32_t) {
        PrintCoverPage(r, portrait, nullptr);
    };
    report.Execute({});
    if (report.Pages.empty()) return {};
    const ReportPage& page = report.Pages.front();
    // About 150 dots per inch: sharp in the preview and on paper, small in a saved file.
    const double dotsPerUnit = 150.0 / 2540.0;
    // Frame sizes are hundredths of a millimetre, 2540 to the inch: a frame of 19050 by 25400
    // becomes 1125 by 1500 pixels. The lower bound of 1 keeps the image from being null, which a
    // painter could not draw on.
    QImage image(std::max(1, qRound(page.frameWidth * dotsPerUnit)),
                 std::max(1, qRound(page.frameHeight * dotsPerUnit)), QImage::Format_RGB32);
    // A new QImage starts with undefined pixels, so the background is filled before the page is
    // painted.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintReportPage(painter, page, QRectF(0, 0, image.width(), image.height()));
    painter.end();
    return image;
}

void TfrmDetailRpt::keyPressEvent(QKeyEvent* event) {
    // Escape asks for the cancel as the button does, instead of hiding the window while the
    // run goes on; the window stays until the run ends.
    if (event->key() == Qt::Key_Escape) {
        // While the button is disabled, as during HTML formatting, Escape is swallowed without
        // effect.
        if (btnCancel->isEnabled()) btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Stops nothing by itself. The run reads cancelRequested at its next check and returns from there,
// so the window must stay alive until then.
void TfrmDetailRpt::btnCancelClick() {
    cancelRequested = true;
    gReportCancelled = true;
    gHtmlCancelled = true;
}

void GenerateDetailedReport(TPrintDestination destination, const platform::NativePath& layoutFile,
                            TReportOpts& options, const OpenElements& elements,
                            int32_t currentElement, bool& done) {
    done = false;
    // Short of memory the report is skipped (open elements stay as they are).
    std::string meminfo;
    // Just a reading that shows too little memory refuses the report; if the file cannot be read,
    // the run goes ahead.
    if (platform::fileSystem()
                .readFile(platform::NativePath("/proc/meminfo"), 1u << 20, meminfo)
                .error == platform::FsError::None &&
        !enoughMemoryForReport(meminfo)) {
        Message(platform::MessageKind::Error,
                "There is not enough free memory to generate the report.\r\rClose other "
                "programs and try again; your open elements are unchanged.");
        return;
    }
    // The unique_ptr deletes the window on every early return as well. The status object and the
    // hooks below use the window, so they must not be called after it is gone.
    auto form = std::make_unique<TfrmDetailRpt>(QApplication::activeWindow());
    form->show();
    GenerationStatus status{[label = form->Label3](const QString& text) { label->setText(text); }};
    QApplication::processEvents();

    std::string fileText;
    const platform::FsResult read =
        platform::fileSystem().readFile(layoutFile, kMaxLayoutBytes, fileText);
    if (read.error != platform::FsError::None) {
        // The window stays on top and would otherwise cover the message.
        form->hide();
        Message(platform::MessageKind::Error, "Unable to read the report layout file!\r\r\xAB " +
                                                  platform::pathText(layoutFile) + " \xBB\r\r" +
                                                  read.message);
        return;
    }
    const DetailedLayout layout = convertDetailedLayout(fileText);
    TSpitTemplate engine(false, layout.templateText);
    // Starting at -1 makes the first progress call update the label. After that the label is
    // refreshed when the size enters another 256 KB step: 0 to 255 count as step 0, 256 to 511 as
    // step 1.
    int32_t lastQuarterMB = -1;
    engine.OnProgress = [&](int32_t sizeKB, bool& cancel) {
        // The flag is read before events are processed, so a click handled in this call takes
        // effect at the next one, or at the check after GenerateToString.
        if (form->cancelRequested) cancel = true;
        if (sizeKB / 256 != lastQuarterMB) {
            lastQuarterMB = sizeKB / 256;
            ShowGenerationStatus(&status, QStringLiteral("Generating Report"));
            QApplication::processEvents();
        }
    };
    QApplication::processEvents();
    DetailedRunHooks hooks;
    hooks.scanning = [&] {
        ShowGenerationStatus(&status, QStringLiteral("Scanning Element(s)"));
        QApplication::processEvents();
    };
    hooks.confirmMarkingErrors = [&](const TElement& element) {
        // Makes room for the question. The window returns if the user goes on; otherwise it stays
        // hidden while the run ends.
        form->hide();
        const bool goOn = ConfirmMarkingErrors(element) == platform::idOk;
        if (goOn) form->show();
        return goOn;
    };
    hooks.cancelled = [&] { return form->cancelRequested; };
    if (!addDetailedReportValues(engine, layout, options, gPrimaryFilter, elements, currentElement,
                                 hooks))
        return;
    std::string text = engine.GenerateToString();
    // Catches a cancel that came too late for the engine to see, as well as one the engine acted
    // on.
    if (form->cancelRequested || engine.Cancelled) return;
    text = postProcessDetailedText(text, options);
    QImage cover;
    // A report without a title gets no cover, which the viewers are told by a null picture.
    if (!options.title.empty()) cover = detailedReportCover(options);
    const QImage* coverPicture = cover.isNull() ? nullptr : &cover;
    // The options hold the file name as code-page text; the viewers take and give the
    // system's bytes.
    std::string target =
        platform::cp1252ToUtf8(detailedReportTarget(destination, options.fileName));
    const std::string reportName = withoutAmpersands(gReportNames[rkDetailed], false);
    // A layout with neither of these two outputs shows nothing and leaves done false.
    if (layout.output == DetailedOutput::Markup) {
        done = ShowRtfReport(programSettingsKey(), text, target, coverPicture, &status, form.get(),
                             reportName);
    } else if (layout.output == DetailedOutput::Html) {
        form->Label3->setText(QStringLiteral("Formatting Report . . .   0%"));
        // From here on the run offers no cancel, and the key handler ignores Escape along with the
        // button.
        form->btnCancel->setEnabled(false);
        done = ShowHtmlReport(programSettingsKey(), text, target, coverPicture, &status, form.get(),
                              reportName);
    }
    // The name is taken back after a completed report; otherwise the options keep the one they
    // had.
    if (done) options.fileName = platform::pathText(target);
    // The progress window goes before the other windows are restored; status still points at its
    // label and must not be used any more.
    form.reset();
    RestoreAllWindows();
}

} // namespace korva
