#pragma once
// A PDF writer's output device over a file written piece by piece through the program's file
// writer (`FileSystem::beginWrite`): the pages go to its temporary file, which replaces the
// target only when the caller commits it. The first failed write is kept (Qt's PDF engine does
// not look at what its writes return) and refuses the rest.
#include <QIODevice>

#include <cstdint>

#include "platform/FileSystem.h"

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

} // namespace platform
