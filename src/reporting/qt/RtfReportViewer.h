#pragma once
// The text reports' preview ("View Report"): the report markup converted into pages shown with
// page buttons, zoom and a page index, printed or saved as RTF from a second copy built once
// the window shows. ShowRtfReport also sends a report straight to the printer or a file.
#include "platform/NativePath.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <string>

#include "reporting/qt/RichReport.h"

class QLabel;
class QPrinter;
class QScrollArea;
class QToolButton;

namespace korva {

class PageLedBar;
class RichPaper;

// Prints every page of `report` on `printer` (a PDF printer in the tests); false on failure,
// which it has said with its reason, or when the user kept an existing PDF file.
// On the PDF printer a report named `reportName` ("Detailed Report") writes the file named
// after it (see ReportPrintJob).
bool printRichReport(const RichReport& report, QPrinter& printer,
                     const std::string& reportName = {});
// Writes the report's RTF to `path`; false when the file cannot be written.
bool saveRichReport(const RichReport& report, const platform::NativePath& path);

class TfrmRtfPreview : public QDialog {
    Q_OBJECT
public:
    TfrmRtfPreview(const std::string& registryRoot, QWidget* parent = nullptr);
    ~TfrmRtfPreview() override;

    RichReport& viewCopy() { return *view_; }
    RichReport& printCopy() { return *print_; }
    bool printCopyReady() const { return printReady_; }
    // Builds the print copy from the markup shortly after the window shows.
    void schedulePrintCopy(const std::string& markup, const QImage* cover);
    // Lays the view out: the page count, buttons and index; at whole-page zoom or at 100 %.
    void startView(bool fullSize);

    int32_t currentPage() const { return page_; } // from 1
    int32_t pageCount() const { return count_; }
    int32_t zoom() const { return zoom_; }
    bool fitting() const { return fitMode_; }
    std::string fileName;
    // The report's name ("Detailed Report"): the PDF file its Print writes is named after it.
    std::string reportName;

    void showPage(int32_t page);
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void printReport();
    void saveReport();
    void closeReport();
    // Puts the text selected in the preview on the clipboard, as plain text and as RTF.
    void copySelection();
    QString selectedText() const;

    // The save dialog: shown with the proposed name, returns the chosen one or "" (tests
    // replace it).
    std::function<std::string(const std::string& proposed)> chooseSaveFile;
    // Prints the print copy after the print dialog (tests replace it): false when nothing was
    // printed, which it has said.
    std::function<bool(const RichReport& report)> printPages;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Gives the page index's LEDs the room the window's width leaves them.
    void layoutPageIndex();
    void changeEvent(QEvent* event) override;

private:
    void waitForPrintCopy();
    void buildPrintCopy();
    void applyZoom();
    int32_t fitZoom() const;

    std::unique_ptr<RichReport> view_;
    std::unique_ptr<RichReport> print_;
    bool printReady_ = false;
    bool printBuilding_ = false;
    std::string markup_;
    QImage cover_;
    int32_t page_ = 1;
    int32_t count_ = 0;
    int32_t zoom_ = 100;
    int32_t fitZoom_ = 100;
    bool fitMode_ = true;

    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnCopyToClpbrd = nullptr;
    QToolButton* ZoomOutBtn = nullptr; // zooms in
    QToolButton* ZoomInBtn = nullptr;  // zooms out
    QToolButton* zoomFitBtn = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnExport = nullptr;
    QToolButton* btnClose = nullptr;
    QLabel* lblPageNum = nullptr;
    QLabel* lblFirstPage = nullptr;
    QLabel* lblLastPage = nullptr;
    PageLedBar* ledPages = nullptr;
    QScrollArea* box_ = nullptr;
    RichPaper* paper_ = nullptr;
};

// Delivers report markup to `target` (see reporting/ReportMarkup.h): a preview, the printer or
// an RTF file. The cover picture may be absent; the status shows the conversion; the progress
// window, when given, is closed once the report is built. On return `target` holds the file the
// preview saved to, or is empty when it printed. True when the preview printed or saved, the
// printing succeeded or the file was written. `reportName` names the report for the PDF file
// it prints to.
bool ShowRtfReport(const std::string& registryRoot, const std::string& markup, std::string& target,
                   const QImage* cover, GenerationStatus* status, QWidget* progressForm,
                   const std::string& reportName = {});

} // namespace korva
