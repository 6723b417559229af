#pragma once
// The desktop side of report runs: the printer the reports are laid out for and printed on (a
// CUPS printer, or Qt's PDF printer writing a file), the progress window, the viewer, image
// sizes and text measurement with the page fonts.
#include <QPrinter>

#include <memory>

#include "reporting/WmfReport.h"
#include "reporting/qt/ReportPainter.h"

class QPainter;
class QProgressDialog;

namespace korva {

// The printer of the program's reports: the desktop's default printer, or, with no printer
// installed, Qt's PDF printer writing to a file in the documents folder.
QPrinter& ReportPrinter();
// True when the printer writes a PDF file.
bool ReportPrinterIsPdf();
// The name shown for the printer.
QString ReportPrinterName();

class QtReportHost : public ReportHost {
public:
    QtReportHost();
    ~QtReportHost() override;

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
    ImageInfo imageInfo(const std::string& path) override;

private:
    QtTextMeasurer measurer_;
    std::unique_ptr<QPainter> painter_;
    QProgressDialog* progress_ = nullptr;
    QString pdfTarget_;
    QString pdfPartial_;
};

} // namespace korva
