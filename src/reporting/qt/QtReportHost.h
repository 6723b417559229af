#pragma once
// The desktop side of report runs: the printer the reports are laid out for and printed on (a
// CUPS printer, or Qt's PDF printer writing a file), the progress window, the viewer, image
// sizes and text measurement with the page fonts.
#include <QPrinter>

#include <memory>
#include <string>

#include "reporting/WmfReport.h"
#include "reporting/qt/ReportPainter.h"

class QPainter;

namespace korva {

class PptExport;
class ReportPrintJob;
class TGeneratingDialog;
class TPrintingDialog;

// The printer of the program's reports: the desktop's default printer, or, with no printer
// installed, Qt's PDF printer writing to a file in the documents folder.
QPrinter& reportPrinter();
// True when the printer writes a PDF file.
bool reportPrinterIsPdf();
// The name shown for the printer; with the PDF printer, the file a report named `reportName`
// writes (see QtReportHost).
QString reportPrinterName(const std::string& reportName = {});

// Gives the PDF printer a file of the program's own choosing (with no printer installed, the
// documents folder's "Korva4 report.pdf"): a report of a known kind writes the file proposed
// for its name in that folder instead.
void proposeReportPdfFile(const QString& path);

// The file the PDF printer `printer` writes for a report named `reportName`: the file proposed
// for that name (see proposedPdfFileName) in the folder of the printer's file, unless the user
// chose that file in a print dialog.
QString reportPdfFile(const QPrinter& printer, const std::string& reportName);
// Gives `printer` a file of the program's own choosing (not the user's).
void setProposedPdfFile(QPrinter& printer, const QString& path);
// The PDF file whose replacement a print dialog confirmed, kept for the next print, which takes
// it (empty: none).
void rememberConfirmedPdfFile(const QString& file);
QString takeConfirmedPdfFile();
// Back to the start of the program: no printer made yet, nothing proposed or confirmed.
void resetReportPrinting();

// The PDF file a report proposes in `folder`: the report's name (code-page text, "Risk Detail
// Report") with ".pdf", characters that cannot stand in a file name replaced by "_".
QString proposedPdfFileName(const QString& folder, const std::string& reportName);
// The name part of a file a report proposes: its name trimmed, "/", "\" and control characters
// as "_", leading dots left out (never a hidden file); "Korva4 report" when nothing is left.
QString reportFileStem(const std::string& reportName);

class QtReportHost : public ReportHost {
public:
    // `reportName` names the report kind the host prints (empty: none); see ReportPrintJob.
    explicit QtReportHost(std::string reportName = {});
    ~QtReportHost() override;
    const std::string& reportName() const { return reportName_; }

    bool printerGeometry(PageOrientation orientation, PrinterGeometry& out) override;
    TextMeasurer& measurer() override { return measurer_; }
    void runProgress(const std::string& caption, bool allowCancel, bool printing,
                     const std::function<void()>& generate,
                     const std::function<void()>& cancel) override;
    void stepProgress(int32_t pagesDone) override;
    void processEvents() override;
    bool beginDocument(const std::string& title, PageOrientation orientation) override;
    void printPage(const ReportPage& page, const DeviceRect& rect, bool firstPage) override;
    bool endDocument(bool abort) override;
    int showViewer(TWmfReport& report) override;
    ImageInfo imageInfo(const platform::NativePath& path) override;
    bool beginPresentationExport(const platform::NativePath& fileName, PageOrientation orientation,
                                 bool individualObjects) override;
    void appendPresentationNotes(const std::string& settings) override;
    bool exportPresentationPage(const ReportPage& page, const std::string& attributes) override;
    bool finishPresentationPages() override;
    void finishPresentationExport(bool cancelled) override;
    void offerToViewFile(const platform::NativePath& fileName) override;

private:
    QtTextMeasurer measurer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<ReportPrintJob> job_;
    std::unique_ptr<PptExport> export_;
    TPrintingDialog* printing_ = nullptr;     // the open printing window
    TGeneratingDialog* generating_ = nullptr; // the open generating window
    std::string reportName_;
};

} // namespace korva
