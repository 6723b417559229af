#include "platform/qt/PrintTarget.h"

#include <QPdfWriter>
#include <QPrinter>

#include "platform/FileSystem.h"
#include "platform/PdfFile.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"
#include "platform/qt/PendingFileDevice.h"
#include "platform/qt/QtText.h"

namespace platform {

PrintTarget::PrintTarget(QPrinter& printer) : printer_(printer) {}

PrintTarget::~PrintTarget() {
    writer_.reset();
    output_.reset();
    pending_.reset();
}

void PrintTarget::fail(const std::string& why) const {
    ui().messageBox(MessageKind::Error,
                    "The PDF file could not be written:\r\r" +
                        toCp1252(displayPath(nativePath(file_))) + "\r\r" + why,
                    "", buttons::OK);
}

bool PrintTarget::begin() {
    writer_.reset();
    output_.reset();
    pending_.reset();
    file_.clear();
    if (printer_.outputFormat() != QPrinter::PdfFormat || printer_.outputFileName().isEmpty())
        return true;
    file_ = printer_.outputFileName();
    const NativePath path = nativePath(file_);
    if (!saveTargetAllowed(path)) return false;
    if (const FsResult r = fileSystem().beginWrite(path, userFileWrite(), pending_); !r) {
        fail(r.message);
        return false;
    }
    output_ = std::make_unique<PendingFileDevice>(pending_->file());
    output_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    writer_ = std::make_unique<QPdfWriter>(output_.get());
    writer_->setPdfVersion(printer_.pdfVersion());
    writer_->setResolution(printer_.resolution());
    writer_->setPageLayout(printer_.pageLayout());
    writer_->setPageRanges(printer_.pageRanges());
    writer_->setTitle(printer_.docName());
    writer_->setCreator(printer_.creator());
    return true;
}

QPagedPaintDevice& PrintTarget::device() {
    if (writer_) return *writer_;
    return printer_;
}

bool PrintTarget::finish(bool abort) {
    if (!writer_) return !abort && printer_.printerState() != QPrinter::Error;
    writer_.reset();
    const FsResult written = output_->error();
    const uint64_t size = output_->written();
    output_.reset();
    if (abort) {
        pending_.reset();
        return false;
    }
    std::string why;
    if (!written)
        why = written.message;
    else if (!endsWithPdfTrailer(pending_->file(), size))
        why = "The file was not completed.";
    else if (const FsResult r = pending_->commit(size); !r)
        why = r.message;
    pending_.reset();
    if (why.empty()) return true;
    fail(why);
    return false;
}

} // namespace platform
