#pragma once
// A PDF writer's output device over a file written piece by piece through the program's file
// writer (`FileSystem::beginWrite`): the pages go to its temporary file, which replaces the
// target only when the caller commits it. The first failed write is kept (Qt's PDF engine does
// not look at what its writes return) and refuses the rest.
#include <QIODevice>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/FileSystem.h"

class QPdfWriter;
class QPrinter;

namespace platform {

class PendingFileDevice final : public QIODevice {
public:
    explicit PendingFileDevice(File& file) : file_(file) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(end_); }
    // The bytes written so far (the end of the furthest write).
    uint64_t written() const { return end_; }
    // The first failed write's result; success while none failed.
    const FsResult& error() const { return error_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    File& file_;
    uint64_t end_ = 0;
    FsResult error_;
};

// A PDF file written by a PDF writer through the program's file writer: the pages go to a
// temporary file beside the target, which replaces the target only once it is complete (every
// byte written and flushed, the PDF's end-of-file marker last). Dropped or destroyed before
// that, it leaves an earlier file as it was.
class PendingPdfFile {
public:
    PendingPdfFile();
    ~PendingPdfFile();
    PendingPdfFile(const PendingPdfFile&) = delete;
    PendingPdfFile& operator=(const PendingPdfFile&) = delete;

    // Starts the temporary file for `path` (dropping one already started) and a PDF writer on
    // it with `printer`'s PDF version, resolution, page layout, page range, title and creator.
    // The file writer's result.
    FsResult begin(const NativePath& path, const QPrinter& printer);
    // True from a successful `begin` until `commit` or `drop`.
    bool started() const { return static_cast<bool>(writer_); }
    // The writer the pages are painted on, while started.
    QPdfWriter& writer() { return *writer_; }
    // Ends the writer (its painter already ended) and puts the file in place: empty when it is,
    // else why not: the first failed write's message, `cutShort` when the file lacks the PDF's
    // end-of-file marker, or the file writer's message when the file could not replace the
    // target.
    std::string commit(const std::string& cutShort);
    // Drops the pages.
    void drop();

private:
    std::unique_ptr<PendingFile> pending_;
    std::unique_ptr<PendingFileDevice> output_;
    std::unique_ptr<QPdfWriter> writer_;
};

} // namespace platform
