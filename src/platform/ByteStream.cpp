#include "platform/ByteStream.h"

#include <limits>

namespace platform {

bool ByteReader::seek(size_t position) {
    if (!error_.empty()) return false;
    if (position > data_.size()) {
        fail("seek to offset " + std::to_string(position) + " beyond the end of " +
             std::to_string(data_.size()) + " bytes");
        return false;
    }
    pos_ = position;
    return true;
}

std::string ByteReader::lengthPrefixedString() {
    const size_t countAt = pos_;
    const int32_t count = i32();
    if (!ok()) return {};
    if (count < 0) {
        fail("negative length " + std::to_string(count) + " at offset " + std::to_string(countAt));
        return {};
    }
    return bytes(static_cast<size_t>(count));
}

ByteReader ByteReader::sub(size_t n) {
    if (!need(n)) {
        ByteReader failed;
        failed.fail(error_);
        return failed;
    }
    ByteReader child(data_.substr(pos_, n));
    pos_ += n;
    return child;
}

void ByteReader::fail(std::string message) {
    if (!error_.empty()) return;
    error_ = message.empty() ? std::string("invalid data") : std::move(message);
}

void ByteReader::overrun(size_t n) {
    if (!error_.empty()) return;
    fail("unexpected end of data: " + std::to_string(n) + " bytes needed at offset " +
         std::to_string(pos_) + ", " + std::to_string(data_.size() - pos_) + " remain");
}

void ByteWriter::lengthPrefixedString(std::string_view v) {
    constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    if (v.size() > kMax) v = v.substr(0, kMax);
    i32(static_cast<int32_t>(v.size()));
    bytes(v);
}

bool ByteWriter::patchU32(size_t at, uint32_t v) {
    std::string& buffer = out();
    if (at > buffer.size() || buffer.size() - at < 4) return false;
    for (int i = 0; i < 4; ++i) buffer[at + i] = static_cast<char>(v >> (8 * i));
    return true;
}

} // namespace platform
