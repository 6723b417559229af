#include "platform/ByteStream.h"

#include <algorithm>

namespace platform {

bool ByteReader::seek(size_t position) {
    if (failed_) return false;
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
    if (failed_) return;
    failed_ = true;
    error_ = message.empty() ? std::string("invalid data") : std::move(message);
}

void ByteReader::overrun(size_t n) {
    if (failed_) return;
    fail("unexpected end of data: " + std::to_string(n) + " bytes needed at offset " +
         std::to_string(pos_) + ", " + std::to_string(data_.size() - pos_) + " remain");
}

void ByteWriter::grow(size_t n) {
    // Room the caller reserved comes first, taken whole: a writer whose output was reserved at
    // its full size writes it without moving it. Else large steps: a body of megabytes is
    // written in a handful of them, not field by field.
    std::string& buffer = out();
    const size_t length = position();
    const size_t needed = length + n;
    if (beforeMove_ && buffer.capacity() < needed) beforeMove_(moveContext_);
    buffer.resize(buffer.capacity() >= needed ? buffer.capacity()
                                              : std::max(buffer.size() * 2, needed + 65536));
    begin_ = buffer.data();
    at_ = begin_ + length;
    limit_ = begin_ + buffer.size();
}

} // namespace platform
