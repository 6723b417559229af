#pragma once
// One print of a report. On a CUPS printer the pages go to the printer. On the PDF printer
// they go to a temporary file made beside the PDF file by the program's one file writer
// (created exclusively under a random name, never through a link, removed by the stale-file
// clean-up when a print is cut off), which replaces the PDF file only when it is complete:
// every byte written and flushed to the disk, and the PDF's end-of-file marker last. A report
// of a known kind writes the file named after it in the folder of the printer's file (the
// documents folder, made when it is missing) unless the user chose a file in a print dialog,
// and an existing file is replaced only when the user says so.
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QPagedPaintDevice;
class QPrinter;

namespace platform {
class PendingPdfFile;
} // namespace platform

namespace korva {

class ReportPrintJob {
public:
    // `reportName` (code-page text, "Summary Report") names the report kind; empty for a
    // report of no kind.
    ReportPrintJob(QPrinter& printer, std::string reportName);
    ~ReportPrintJob(); // a print not finished leaves the previous PDF file as it was
    ReportPrintJob(const ReportPrintJob&) = delete;
    ReportPrintJob& operator=(const ReportPrintJob&) = delete;

    // Gives the PDF printer the file of this report's kind, so that a print dialog shows it.
    static void proposeFile(QPrinter& printer, const std::string& reportName);
    // After a print dialog ended with Print: that dialog already asked whether to replace the
    // PDF file it names, so the next print of that very file does not ask again.
    static void printDialogAccepted(const QPrinter& printer);
    // Asks for another PDF file when a link (or something that is no file) holds the name of
    // the report's file: the refused name in, the chosen one (its replacement already
    // confirmed) or empty out. A save dialog; tests replace it. The name chosen is kept for
    // the later prints, as one chosen in a print dialog is.
    static std::function<QString(const QString& refused)>& chooseOtherPdfFile();

    // Starts the print with the printer's page layout, resolution and page range. False when
    // the user keeps an existing file or the file cannot be made (a message said why).
    bool begin();
    // The device the pages are painted on, after `begin`.
    QPagedPaintDevice& device();
    bool newPage();
    // Ends the print (the painter on the device already ended): true when the pages reached
    // the printer or the PDF file is in place. `abort` drops the pages. A failure (not an
    // abort) is said with its reason, and the previous PDF file stays.
    bool finish(bool abort = false);

    // The PDF file of this print (empty on a CUPS printer).
    const QString& pdfFile() const { return target_; }

private:
    void fail(const std::string& why);

    QPrinter& printer_;
    std::string reportName_;
    QString target_;
    std::unique_ptr<platform::PendingPdfFile> pdf_;
    bool begun_ = false;
};

} // namespace korva
