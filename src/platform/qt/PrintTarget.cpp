/*
 * Sends a print run to the printer or, for PDF output with a file name, to a pending PDF file.
 * `begin` makes that choice, and `device` and `finish` follow it by asking whether the pending
 * file was started, so `begin` runs first. Once the pages are painted, `finish` commits or drops
 * the pending file.
 */
#include "platform/qt/PrintTarget.h"

#include <QPdfWriter>
#include <QPrinter>

#include "platform/FileSystem.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"
#include "platform/qt/PendingFileDevice.h"
#include "platform/qt/QtText.h"

namespace platform {

PrintTarget::PrintTarget(QPrinter& printer)
    : printer_(printer), pdf_(std::make_unique<PendingPdfFile>()) {}

PrintTarget::~PrintTarget() = default;

void PrintTarget::fail(const std::string& why) const {
    ui().messageBox(MessageKind::Error,
                    "The PDF file could not be written:\r\r" +
                        toCp1252(displayPath(nativePath(file_))) + "\r\r" + why,
                    "", buttons::OK);
}

bool PrintTarget::begin() {
    pdf_->drop();
    file_.clear();
    if (printer_.outputFormat() != QPrinter::PdfFormat || printer_.outputFileName().isEmpty())
        return true;
    file_ = printer_.outputFileName();
    const NativePath path = nativePath(file_);
    if (!saveTargetAllowed(path)) return false;
    if (const FsResult r = pdf_->begin(path, printer_); !r) {
        fail(r.message);
        return false;
    }
    return true;
}

bool PrintTarget::toPdfFile() const {
    return pdf_->started();
}

QPagedPaintDevice& PrintTarget::device() {
    if (pdf_->started()) return pdf_->writer();
    return printer_;
}

bool PrintTarget::finish(bool abort) {
    // A printer run has no file to commit, so the printer's state decides; an aborted run gives
    // false even without a printer error.
    if (!pdf_->started()) return !abort && printer_.printerState() != QPrinter::Error;
    if (abort) {
        pdf_->drop();
        return false;
    }
    // An empty text means success; any other is the reason `fail` shows.
    const std::string why = pdf_->commit("The file was not completed.");
    if (why.empty()) return true;
    fail(why);
    return false;
}

} // namespace platform
