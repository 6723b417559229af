/*
 * Writes a PDF through a pending file so that the target changes only on commit. Pages painted on
 * the QPdfWriter reach the PendingFileDevice, which passes them to the temporary file and
 * remembers the first failure. The three objects depend on each other in that order and are taken
 * down writer first.
 */
#include "platform/qt/PendingFileDevice.h"

#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

#include "platform/PdfFile.h"
#include "platform/SaveTarget.h"

namespace platform {

qint64 PendingFileDevice::writeData(const char* data, qint64 length) {
    if (!error_) return -1;
    const auto at = static_cast<uint64_t>(pos());
    error_ = file_.writeAt(at, data, static_cast<size_t>(length));
    if (!error_) return -1;
    // Writes may go back over earlier bytes: after 1000 bytes, 10 more at position 200 leave the
    // end at 1000.
    end_ = std::max(end_, at + static_cast<uint64_t>(length));
    return length;
}

PendingPdfFile::PendingPdfFile() = default;

PendingPdfFile::~PendingPdfFile() {
    drop();
}

FsResult PendingPdfFile::begin(const NativePath& path, const QPrinter& printer) {
    drop();
    if (FsResult r = fileSystem().beginWrite(path, userFileWrite(), pending_); !r) return r;
    output_ = std::make_unique<PendingFileDevice>(pending_->file());
    // Unbuffered, so each write reaches writeData at once and none waits in QIODevice.
    output_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    writer_ = std::make_unique<QPdfWriter>(output_.get());
    writer_->setPdfVersion(printer.pdfVersion());
    writer_->setResolution(printer.resolution());
    writer_->setPageLayout(printer.pageLayout());
    writer_->setPageRanges(printer.pageRanges());
    writer_->setTitle(printer.docName());
    writer_->setCreator(printer.creator());
    return FsResult::ok();
}

std::string PendingPdfFile::commit(const std::string& cutShort) {
    // The PDF writer does not say when its writes fail (a full disk, a size limit): the device
    // kept the first failure, and a file cut short lacks the PDF's end.
    writer_.reset();
    // Copied out because the device is destroyed next. Needs a successful begin before it.
    const FsResult written = output_->error();
    const uint64_t size = output_->written();
    output_.reset();
    std::string why;
    if (!written)
        why = written.message;
    else if (!endsWithPdfTrailer(pending_->file(), size))
        why = cutShort;
    else if (const FsResult r = pending_->commit(size); !r)
        why = r.message;
    pending_.reset();
    return why;
}

void PendingPdfFile::drop() {
    writer_.reset();
    output_.reset();
    pending_.reset();
}

} // namespace platform
