/*
 * Puts reports on paper, into PDF files or into presentations through Qt, and measures image files
 * for them. One lazily made QPrinter serves every run, so its output file and the user's choices
 * carry over from one report to the next. A print run calls beginDocument, then printPage for each
 * page, then endDocument; an export goes from beginPresentationExport through its pages to
 * finishPresentationExport. runProgress lends its window to the step methods through printing_ or
 * generating_, which are null again once it returns.
 */
#include "reporting/qt/QtReportHost.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPageLayout>
#include <QPainter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <utility>

#include "controls/qt/ProgressDialogs.h"
#include "platform/FileSystem.h"
#include "platform/LayerReset.h"
#include "platform/UiServices.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SvgPicture.h"
#include "reporting/LaunchFile.h"
#include "reporting/qt/PptExport.h"
#include "reporting/qt/ReportPainter.h"
#include "reporting/qt/ReportPrintJob.h"
#include "reporting/qt/ReportViewer.h"

namespace korva {

namespace {

// What the program's printing remembers from one report to the next. Made on first use and
// never destroyed while the program runs (Qt's printer must not outlive the application at
// exit); the layer reset puts it back to the start.
struct ReportPrinting {
    QPrinter* printer = nullptr; // with the user's choices in its dialogs
    // The PDF file name the program itself last gave the printer. A different name was chosen
    // by the user in a print dialog and is kept; this one is replaced by the name each report
    // kind proposes, so that one kind does not write over the file of another.
    QString proposedPdfTarget;
    // The PDF file whose replacement a print dialog confirmed (empty: none).
    QString confirmedPdfFile;
};

ReportPrinting& printing() {
    static ReportPrinting* state = new ReportPrinting;
    return *state;
}

QString& proposedPdfTarget() {
    return printing().proposedPdfTarget;
}

// Without an installed printer the output goes to a PDF file in the documents folder, or in the
// home folder when Qt knows no documents folder.
QPrinter* makePrinter() {
    auto* printer = new QPrinter(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty()) folder = QDir::homePath();
        printer->setOutputFileName(folder + QStringLiteral("/Korva4 report.pdf"));
        // The shared printer pointer is still null here, so going through reportPrinter() would
        // call makePrinter again without end; only the remembered name is set.
        proposedPdfTarget() = printer->outputFileName();
    }
    // With full page off, a painter on this printer starts at the corner of the printable area,
    // not of the paper; printerGeometry reports the distance between the two as its offsets.
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setFullPage(false);
    return printer;
}

} // namespace

QPrinter& reportPrinter() {
    ReportPrinting& state = printing();
    if (!state.printer) state.printer = makePrinter();
    return *state.printer;
}

void rememberConfirmedPdfFile(const QString& file) {
    printing().confirmedPdfFile = file;
}

// Reading also clears the name, so one confirmation serves one taker; a second call returns an
// empty string.
QString takeConfirmedPdfFile() {
    return std::exchange(printing().confirmedPdfFile, QString());
}

// The printer is deleted before the assignment overwrites its pointer, and the next
// reportPrinter() call makes a new one.
void resetReportPrinting() {
    ReportPrinting& state = printing();
    delete state.printer;
    state = ReportPrinting{};
}

void proposeReportPdfFile(const QString& path) {
    setProposedPdfFile(reportPrinter(), path);
}

// Works out the file for this report without changing the printer. If the printer still holds the
// proposed "/docs/Korva4 report.pdf", a report named "Summary" gets "/docs/Summary.pdf"; a name
// the user chose, such as "/tmp/a.pdf", comes back as it is, and so does an empty one.
QString reportPdfFile(const QPrinter& printer, const std::string& reportName) {
    const QString current = printer.outputFileName();
    if (current.isEmpty() || current != proposedPdfTarget()) return current;
    return proposedPdfFileName(QFileInfo(current).absolutePath(), reportName);
}

// The name is read back from the printer, so that reportPdfFile later compares two strings in the
// same form. In Qt a name ending in ".pdf" also switches the printer to PDF output, so call this
// only when a file is wanted.
void setProposedPdfFile(QPrinter& printer, const QString& path) {
    printer.setOutputFileName(path);
    proposedPdfTarget() = printer.outputFileName();
}

bool reportPrinterIsPdf() {
    return reportPrinter().outputFormat() == QPrinter::PdfFormat;
}

QString reportPrinterName(const std::string& reportName) {
    QPrinter& printer = reportPrinter();
    if (!reportPrinterIsPdf()) return printer.printerName();
    return QStringLiteral("PDF file: ") +
           QDir::toNativeSeparators(reportPdfFile(printer, reportName));
}

// Turns a report name into a file name without a folder part: slashes, backslashes and control
// characters become underscores, then leading dots go. "../A/B" becomes ".._A_B" and then "_A_B".
// A name of nothing but dots or spaces ends up empty, which is why the fallback comes last.
QString reportFileStem(const std::string& reportName) {
    QString name = platform::fromCp1252(reportName).trimmed();
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    if (name.isEmpty()) name = QStringLiteral("Korva4 report");
    return name;
}

QString proposedPdfFileName(const QString& folder, const std::string& reportName) {
    return QDir(folder).filePath(reportFileStem(reportName) + QStringLiteral(".pdf"));
}

QtReportHost::QtReportHost(std::string reportName) : reportName_(std::move(reportName)) {}
QtReportHost::~QtReportHost() = default;

// The orientation is set on the shared printer first, because the page sizes read below depend on
// it. On false, `out` has not been touched.
bool QtReportHost::printerGeometry(PageOrientation orientation, PrinterGeometry& out) {
    QPrinter& printer = reportPrinter();
    printer.setPageOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait);
    const int dpi = printer.resolution();
    if (dpi <= 0) return false;
    const QPageLayout layout = printer.pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    if (full.width() <= 0 || full.height() <= 0) return false;
    out.dpiX = dpi;
    out.dpiY = dpi;
    out.pageWidth = full.width();
    out.pageHeight = full.height();
    out.printableWidth = paint.width();
    out.printableHeight = paint.height();
    out.offsetX = paint.left();
    out.offsetY = paint.top();
    // The right and bottom margins are what the printable area and its offset leave over: a page
    // 5100 wide with 4800 printable from offset 150 leaves 5100 - 4800 - 150 = 150.
    out.rightMargin = out.pageWidth - out.printableWidth - out.offsetX;
    out.bottomMargin = out.pageHeight - out.printableHeight - out.offsetY;
    return true;
}

void QtReportHost::runProgress(const std::string& caption, bool allowCancel, bool printing,
                               const std::function<void()>& generate,
                               const std::function<void()>& cancel) {
    // The printing window names the file and the printer; the generating window the file.
    // Cancel only sets the run's flag, which the report's handlers test.
    if (printing) {
        TPrintingDialog dialog;
        dialog.setFileName(platform::fromCp1252(caption));
        dialog.setAllowCancel(allowCancel);
        dialog.setOnCancel(cancel);
        dialog.setOnStartPrinting(generate);
        // The window lives on this stack frame, so the pointer is set just before Execute and
        // cleared right after; left set, it would dangle for the next printPage.
        printing_ = &dialog;
        dialog.Execute();
        printing_ = nullptr;
        return;
    }
    TGeneratingDialog dialog;
    dialog.setFileName(platform::fromCp1252(caption));
    dialog.setAllowCancel(allowCancel);
    dialog.setOnCancel(cancel);
    dialog.setOnStartGenerating(generate);
    generating_ = &dialog;
    dialog.Execute();
    generating_ = nullptr;
}

// Only the generating window counts here; the printing window's page number moves in printPage.
void QtReportHost::stepProgress(int32_t /*pagesDone*/) {
    if (generating_ != nullptr) {
        generating_->NextPage();
    } else {
        processEvents();
    }
}

void QtReportHost::processEvents() {
    // Repaints and timers are handled, while clicks and keys stay queued, so no input handler runs
    // from inside this call.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The printer is set up before the job starts, and the copy count goes back to 1 whatever the
// shared printer held. On false neither job nor painter is left, so printPage does nothing and
// endDocument returns false.
bool QtReportHost::beginDocument(const std::string& title, PageOrientation orientation) {
    QPrinter& printer = reportPrinter();
    printer.setDocName(platform::fromCp1252(title));
    printer.setCopyCount(1);
    printer.setPageOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait);
    job_ = std::make_unique<ReportPrintJob>(printer, reportName_);
    if (!job_->begin()) {
        job_.reset();
        return false;
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&job_->device())) {
        // The painter goes before the job, since it was opened on the job's device.
        painter_.reset();
        job_.reset();
        platform::ui().messageBox(platform::MessageKind::Error, "Error!  Unable to print report!",
                                  "", platform::buttons::OK);
        return false;
    }
    return true;
}

void QtReportHost::printPage(const ReportPage& page, const DeviceRect& rect, bool firstPage) {
    if (!painter_ || !job_) return;
    // The first page uses the sheet the job begins with, so a report of three pages calls newPage
    // twice; the window's page number moves on the same two pages.
    if (!firstPage) job_->newPage();
    if (printing_ != nullptr) {
        if (!firstPage) printing_->setPageNumber(printing_->PageNumber() + 1);
        processPendingMessages();
    }
    paintReportPage(*painter_, page,
                    QRectF(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
}

bool QtReportHost::endDocument(bool abort) {
    if (!job_) return false;
    // A CUPS job is cancelled before its painter ends; a PDF file is dropped after.
    bool ended = true;
    if (painter_) {
        // An empty pdfFile() means a real printer.
        if (abort && job_->pdfFile().isEmpty()) reportPrinter().abort();
        ended = painter_->end();
        painter_.reset();
    }
    // finish stands first in the condition so that it runs even when the painter failed to end.
    const bool ok = job_->finish(abort) && ended;
    job_.reset();
    return ok;
}

bool QtReportHost::beginPresentationExport(const platform::NativePath& fileName,
                                           PageOrientation orientation, bool individualObjects) {
    // export_ outlives this call only if the export began; the other export methods test it and do
    // nothing, or return false, without one.
    export_ = std::make_unique<PptExport>();
    if (export_->BeginPowerPointExport(fileName, orientation == PageOrientation::Landscape,
                                       individualObjects))
        return true;
    export_.reset();
    return false;
}

void QtReportHost::appendPresentationNotes(const std::string& settings) {
    if (export_) export_->AppendExportNotes(settings);
}

bool QtReportHost::exportPresentationPage(const ReportPage& page, const std::string& attributes) {
    return export_ && export_->ExportPageToPowerPoint(page, attributes);
}

bool QtReportHost::finishPresentationPages() {
    if (generating_ != nullptr) generating_->ShowStatusText(QStringLiteral("Finishing report..."));
    // Lets the new status text be painted before the closing step on the slides holds up the
    // window.
    processEvents();
    return export_ && export_->RunModifySlidesMacro();
}

// Dropping the export here makes a second call do nothing.
void QtReportHost::finishPresentationExport(bool cancelled) {
    if (!export_) return;
    export_->FinishPowerPointExport(cancelled, true);
    export_.reset();
}

void QtReportHost::offerToViewFile(const platform::NativePath& fileName) {
    OfferToViewFile(fileName, "Presentation", "your presentation program");
}

int QtReportHost::showViewer(TWmfReport& report) {
    TfrmReport viewer(report);
    return viewer.exec();
}

// Sizes come in two units: hundredths of a millimetre for vector pictures, pixels for the rest;
// `vector` tells them apart. On failure `error` holds the reason.
ImageInfo QtReportHost::imageInfo(const platform::NativePath& path) {
    ImageInfo info;
    const QString file = platform::displayPath(path);
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        const platform::SvgPicture renderer = platform::SvgPicture::fromFile(file);
        if (!renderer.isValid()) {
            info.error = renderer.unavailableText().empty() ? "the SVG file cannot be read"
                                                            : renderer.unavailableText();
            return info;
        }
        // An SVG file without a usable view box falls back to the picture's default size.
        const QSizeF size = renderer.viewBox().isEmpty() ? QSizeF(renderer.defaultSize())
                                                         : renderer.viewBox().size();
        // SVG user units are CSS pixels, 96 to the inch.
        info.ok = true;
        info.vector = true;
        // An inch is 2540 hundredths of a millimetre, so 96 units give 2540; 200 units give
        // 5291.67, which the cast cuts to 5291.
        info.width = static_cast<int32_t>(size.width() * 2540.0 / 96.0);
        info.height = static_cast<int32_t>(size.height() * 2540.0 / 96.0);
        return info;
    }
    QImageReader reader(file);
    // QImageReader gives the size without decoding the pixels; where it cannot, the size is
    // invalid and the file counts as unreadable.
    const QSize size = reader.size();
    if (!size.isValid()) {
        info.error = reader.errorString().toStdString();
        return info;
    }
    info.ok = true;
    info.width = size.width();
    info.height = size.height();
    return info;
}

} // namespace korva

// The report windows' cache of the images read for the pages, and what printing remembers: the
// printer with the user's dialog choices, the file proposed to it and a confirmed replacement.
namespace {
// References taken earlier from reportPrinter() dangle after this, so it must not run between
// beginDocument and endDocument.
void resetReportingQt() {
    korva::clearReportImageCache();
    korva::resetReportPrinting();
}
} // namespace
KORVA_REGISTER_LAYER_RESET(reporting, platform::Layer::Reporting, platform::LayerPart::Qt,
                           resetReportingQt);
