/*
 * Turns downloaded text pages back into a file. A page, already brought to uniform line ends by
 * preparePageText, is read line by line: header lines first, then a blank line, then base64 data.
 * decodePage gathers the bytes of successive chunks in memory and writes the file only with the
 * last one, adding the time stamp if a page gave one. closePartial saves an unfinished download
 * under another name.
 */
#include "update/ChunkDecoder.h"

#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "platform/ValueDateTime.h"
#include "update/DownloadRun.h"
#include "update/UpdateInfo.h"

#include "update/UpdateStrings.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace korva {

using namespace updatetext;

namespace {

// The most text one line may hold when no line end comes: 249 characters.
constexpr size_t kCutLength = 250;
// Pages are taken in blocks of this size, as much as the decoder holds pending at once.
constexpr size_t kBlockSize = 32088;

// The padding sign and unknown characters count as zero, which keeps the other positions of a
// group in place.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}

std::string_view fileNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

// Four characters of six bits make 24 bits, or three bytes; padding shortens the result. "TWE="
// has the values 19, 22, 4 and 0, giving 4D 61 00 in hex, and the one "=" leaves the two bytes
// "Ma". Fewer than four characters give nothing.
std::string decodeBase64Group(std::string_view four) {
    if (four.size() < 4) return {};
    const uint32_t n = (uint32_t(base64Value(four[0])) << 18) |
                       (uint32_t(base64Value(four[1])) << 12) |
                       (uint32_t(base64Value(four[2])) << 6) | uint32_t(base64Value(four[3]));
    const char bytes[3] = {char(n >> 16), char((n >> 8) & 0xFF), char(n & 0xFF)};
    if (four[2] == '=') return std::string(bytes, 1);
    if (four[3] == '=') return std::string(bytes, 2);
    return std::string(bytes, 3);
}

std::string preparePageText(std::string_view page) {
    std::string out;
    out.reserve(page.size() + page.size() / 32);
    for (size_t i = 0; i < page.size(); ++i) {
        const char c = page[i];
        // The line feed that follows writes the whole pair, so an existing pair is not doubled.
        if (c == '\r' && i + 1 < page.size() && page[i + 1] == '\n') continue;
        // A lone line feed, or a carriage return followed by character 30, becomes a full line
        // end. Any other carriage return is copied as it is.
        if (c == '\n' || (c == '\r' && i + 1 < page.size() && page[i + 1] == char(30))) {
            out += "\r\n";
            if (c == '\r') ++i;
            continue;
        }
        out += c;
    }
    return out;
}

std::string PageLineReader::next() {
    // More of the page is taken only when no complete line is waiting.
    if (pending_.find("\r\n") == std::string::npos && position_ < page_.size()) {
        std::string_view block = page_.substr(position_, kBlockSize);
        position_ += block.size();
        // A zero byte ends what the block gives.
        const size_t zero = block.find('\0');
        if (zero != std::string_view::npos) block = block.substr(0, zero);
        pending_.append(block);
    }
    const size_t lineEnd = pending_.find("\r\n");
    // Text without a line end is handed out in pieces: 600 such characters come as 249, 249 and
    // 102. A line that has its end is returned whole, however long.
    const size_t length = lineEnd == std::string::npos ? kCutLength - 1 : lineEnd;
    std::string line;
    if (length >= pending_.size()) {
        line = std::move(pending_);
        pending_.clear();
    } else {
        line = pending_.substr(0, length);
        const size_t drop = pending_[length] == '\r' ? length + 2 : length;
        pending_.erase(0, std::min(drop, pending_.size()));
    }
    // The end is reported together with the last line, not one call later.
    if (pending_.empty() && position_ >= page_.size()) end_ = true;
    return line;
}

// Lets a caller record the message and return its result in one statement.
ChunkDecoder::Result ChunkDecoder::fail(Result result, std::string text) {
    error_ = std::move(text);
    return result;
}

ChunkDecoder::Result ChunkDecoder::decodePage(std::string_view preparedPage, int32_t k,
                                              int32_t count, const platform::NativePath& localPath,
                                              uint64_t maxBytes) {
    error_.clear();
    PageLineReader reader(preparedPage);
    std::string contentLine;
    for (;;) {
        // A page that runs out before its Content-Type line is refused, and nothing of it is added
        // to the file.
        if (reader.atEnd()) return fail(Result::NoContentType, "The page names no file");
        const std::string line = reader.next();
        const std::string up = platform::toAsciiUpper(line);
        if (up.find("CONTENT-TYPE:") != std::string::npos) {
            contentLine = line;
            break;
        }
        // A time stamp counts only ahead of the Content-Type line, as that line ends this loop.
        if (up.find("FILE-TIME-STAMP:") != std::string::npos) {
            const std::string_view hex =
                platform::trimmedView(std::string_view(line).substr(line.find(':') + 1));
            if (hex.size() != 8)
                return fail(Result::BadTimeStamp, "Invalid Hex String (Length must be 8 chars)");
            uint32_t value = 0;
            for (char c : hex) {
                if (!std::isxdigit(static_cast<unsigned char>(c)))
                    return fail(Result::BadTimeStamp, "Invalid Hex Characters in String");
                const int digit = std::isdigit(static_cast<unsigned char>(c))
                                      ? c - '0'
                                      : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
                // Each digit moves the earlier ones up by four bits, so "0000001F" gives 31. Eight
                // digits fill the 32 bits exactly.
                value = (value << 4) | uint32_t(digit);
            }
            timeStamp_ = value;
            hasTimeStamp_ = true;
        }
    }
    // The page may name its file, never choose where it goes: it must be the file listed.
    const size_t open = contentLine.find('"');
    // A missing quote leaves the name empty. The quoted text is compared whole, ignoring case,
    // with the last part of the local path: for "x/setup.bin" the name "SETUP.BIN" passes and
    // "../setup.bin" does not.
    const size_t close = open == std::string::npos ? open : contentLine.find('"', open + 1);
    const std::string named =
        close == std::string::npos ? std::string() : contentLine.substr(open + 1, close - open - 1);
    if (platform::toAsciiUpper(named) != platform::toAsciiUpper(fileNameOf(localPath.bytes())))
        return fail(Result::ForeignName, "The page is for \"" + named + "\", not this file");

    // Skips the remaining header lines up to the blank one before the data.
    while (!reader.atEnd() && !reader.next().empty()) {}
    // The first chunk starts with an empty buffer. Later ones must belong to the same path, or
    // bytes of two files would be mixed.
    if (k == 1) {
        target_ = localPath;
        bytes_.clear();
        open_ = true;
    } else if (!open_ || target_ != localPath) {
        return fail(Result::WriteFailed, "The file was not begun by its first chunk");
    }
    // Lines need not hold a multiple of four characters. Of a six-character line two remain here,
    // and with the next six they make two more groups.
    std::string carry;
    std::string line = reader.next();
    while (!line.empty() && !reader.atEnd()) {
        carry += line;
        size_t used = 0;
        for (; carry.size() - used >= 4; used += 4)
            bytes_ += decodeBase64Group(std::string_view(carry).substr(used, 4));
        carry.erase(0, used);
        // Checked after every line, so the buffer passes the limit by one line's bytes at most.
        // Exactly maxBytes is still accepted. After a refusal only a new first chunk can start
        // again.
        if (bytes_.size() > maxBytes) {
            open_ = false;
            bytes_.clear();
            return fail(Result::TooLarge, "The file is larger than listed");
        }
        line = reader.next();
    }
    if (k == count) {
        // Cleared before writing, so a later closePartial has nothing to save even if the write
        // fails.
        open_ = false;
        if (!writeFile())
            return fail(Result::WriteFailed, "Cannot write " + platform::pathText(localPath));
    }
    return Result::Ok;
}

bool ChunkDecoder::writeFile() {
    const bool written = static_cast<bool>(platform::fileSystem().writeFile(target_, bytes_));
    // The stamp follows the write, since writing sets a new file time. Its failure does not make
    // the file count as unwritten.
    if (written && hasTimeStamp_) setFileDosTime(target_, timeStamp_);
    bytes_.clear();
    return written;
}

void ChunkDecoder::closePartial() {
    // Does nothing when no file is under way, so it may be called after any outcome.
    if (!open_) return;
    open_ = false;
    // The bytes so far go beside the file, never over a complete copy at its place; the
    // name is ours, so a link planted there is refused rather than written through.
    platform::WriteOptions options;
    options.followLinks = false;
    platform::fileSystem().writeFile(partialPath(target_), bytes_, options);
    bytes_.clear();
}

// Reads the stamp as local time and sets it as the file's time; false when the value is no valid
// date or the system refuses.
bool setFileDosTime(const platform::NativePath& path, uint32_t dosDateTime) {
    const auto value = dosDateTimeToDateTime(static_cast<int32_t>(dosDateTime));
    if (!value) return false;
    const auto parts = decodeDateTime(*value);
    if (!parts) return false;
    std::tm tm{};
    // The C library counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    tm.tm_year = parts->year - 1900;
    tm.tm_mon = parts->month - 1;
    tm.tm_mday = parts->day;
    tm.tm_hour = parts->hour;
    tm.tm_min = parts->minute;
    tm.tm_sec = parts->second;
    // A negative value lets mktime work out whether daylight saving applied on that date.
    tm.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&tm);
    if (seconds == static_cast<std::time_t>(-1)) return false;
    // The first entry is the access time, the second the modification time; both get the same
    // whole second.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

} // namespace korva
