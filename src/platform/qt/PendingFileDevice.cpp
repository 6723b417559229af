#include "platform/qt/PendingFileDevice.h"

#include <algorithm>

namespace platform {

qint64 PendingFileDevice::writeData(const char* data, qint64 length) {
    if (!error_) return -1;
    const auto at = static_cast<uint64_t>(pos());
    error_ = file_.writeAt(at, data, static_cast<size_t>(length));
    if (!error_) return -1;
    end_ = std::max(end_, at + static_cast<uint64_t>(length));
    return length;
}

} // namespace platform
