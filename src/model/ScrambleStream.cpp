#include "model/ScrambleStream.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace korva {

namespace {

void checkWriteRange(int64_t position, size_t count) {
    if (position < 0 ||
        static_cast<uint64_t>(position) + count > static_cast<uint64_t>(kMaxElementStreamSize))
        throw TStreamError("Write beyond the largest element file size");
}

} // namespace

size_t TMemoryElementStream::ReadAt(int64_t position, void* buffer, size_t count) noexcept {
    if (position < 0 || static_cast<uint64_t>(position) >= bytes_.size() || count == 0) return 0;
    const size_t available = bytes_.size() - static_cast<size_t>(position);
    const size_t n = count < available ? count : available;
    std::memcpy(buffer, bytes_.data() + position, n);
    return n;
}

void TMemoryElementStream::WriteAt(int64_t position, const void* buffer, size_t count) {
    checkWriteRange(position, count);
    const size_t end = static_cast<size_t>(position) + count;
    if (bytes_.size() < end) bytes_.resize(end, '\0');
    if (count > 0) std::memcpy(bytes_.data() + position, buffer, count);
}

int64_t TFileElementStream::Size() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return 0;
    return static_cast<int64_t>(info.st_size);
}

size_t TFileElementStream::ReadAt(int64_t position, void* buffer, size_t count) noexcept {
    if (fd_ < 0 || position < 0) return 0;
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, count - done,
                                  static_cast<off_t>(position) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void TFileElementStream::WriteAt(int64_t position, const void* buffer, size_t count) {
    checkWriteRange(position, count);
    if (fd_ < 0) throw TStreamError("The element file is not open");
    const auto* in = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, in + done, count - done,
                                   static_cast<off_t>(position) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw TStreamError(std::string("Cannot write the element file: ") +
                               std::strerror(n < 0 ? errno : EIO));
        done += static_cast<size_t>(n);
    }
}

} // namespace korva
