#pragma once
// Where a print run's pages go after a print dialog. On a printer they go to the printer. When
// the user chose to print to a PDF file, they go to a temporary file of the program's file
// writer beside it, which replaces the file only once it is complete (every byte written and
// flushed, the PDF's end-of-file marker last); a link at the file's name is never written
// through. A full disk or a size limit keeps an earlier file as it was and is said.
#include <QString>

#include <memory>
#include <string>

class QPagedPaintDevice;
class QPrinter;

namespace platform {

class PendingPdfFile;

class PrintTarget {
public:
    explicit PrintTarget(QPrinter& printer);
    ~PrintTarget(); // a print not finished leaves an earlier PDF file as it was
    PrintTarget(const PrintTarget&) = delete;
    PrintTarget& operator=(const PrintTarget&) = delete;

    // Starts the run with the printer's page layout, resolution, page range and title. False
    // when the PDF file cannot be started (a link or a folder at its name, a folder that cannot
    // be written): a message said why.
    bool begin();
    // The device the pages are painted on, after `begin`.
    QPagedPaintDevice& device();
    // True when the pages go to a PDF file.
    bool toPdfFile() const;
    // After the painter on the device ended: true when the pages reached the printer or the
    // PDF file is in place. A PDF file that could not be written is said with its reason (the
    // caller says a printer's failure in its own words); `abort` drops the pages.
    bool finish(bool abort = false);

private:
    void fail(const std::string& why) const;

    QPrinter& printer_;
    QString file_;
    std::unique_ptr<PendingPdfFile> pdf_;
};

} // namespace platform
