/*
 * Builds the addresses an update download asks for, remembers what the server's directory pages
 * list, and words sizes, rates and times for display. A directory page goes through
 * DirectoryCache::add, which files each entry under its folder plus name; lookUp later rebuilds
 * the same key from a full address. Both sides drop the scheme and fold to upper case, so a change
 * to one must be made to the other.
 */
#include "update/UpdateTexts.h"

#include "platform/PlainText.h"
#include "update/UpdateStrings.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace korva {

using namespace updatetext;

namespace {

std::string withoutScheme(std::string_view address) {
    const size_t scheme = address.find("//");
    return std::string(scheme == std::string_view::npos ? address : address.substr(scheme + 2));
}

// The folder of `address` (up to and including its last "/") and its name.
std::pair<std::string_view, std::string_view> splitAddress(std::string_view address) {
    const size_t slash = address.rfind('/');
    if (slash == std::string_view::npos) return {{}, address};
    return {address.substr(0, slash + 1), address.substr(slash + 1)};
}

std::string fixed1(double value, const char* unit) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f %s", value, unit);
    return buffer;
}

std::string plainSize(int64_t bytes, const char* kiloUnit) {
    if (bytes < 0) return {};
    if (bytes > 1073741824) return fixed1(double(bytes) / 1073741824.0, "GIG");
    if (bytes > 1048576) return fixed1(double(bytes) / 1048576.0, "MB");
    if (bytes > 1024) return fixed1(double(bytes) / 1024.0, kiloUnit);
    return std::to_string(bytes);
}

std::string twoDigits(int64_t n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

} // namespace

bool isHttpsAddress(std::string_view address) {
    return platform::toAsciiLower(address.substr(0, 8)) == "https://";
}

std::string normaliseBaseAddress(std::string_view address) {
    std::string_view a = platform::trimmedView(address);
    while (!a.empty() && a.front() == '/') a.remove_prefix(1);
    std::string out(a);
    if (!isHttpsAddress(out) && platform::toAsciiLower(out.substr(0, 7)) != "http://")
        out = "https://" + out;
    // The functions here that append a name to a folder add no separator, so the "/" must be
    // present. Empty input ends as the bare scheme, which already has one.
    if (out.empty() || out.back() != '/') out += '/';
    std::string escaped;
    for (char c : out) {
        if (c == ' ')
            escaped += "%20";
        else
            escaped += c;
    }
    return escaped;
}

// Only dots in the name are replaced; the folder part, host included, is copied unchanged. Five
// digits is a minimum width, so 100000 takes six.
std::string chunkPageAddress(std::string_view folderAddress, std::string_view name, int32_t k) {
    std::string out(folderAddress);
    for (char c : name) {
        if (c == '.')
            out += "_dot_";
        else
            out += c;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "_%05d.html", static_cast<int>(k));
    return out + digits;
}

std::string DirectoryCache::directoryAddress(std::string_view address) {
    const auto [folder, name] = splitAddress(address);
    (void)name;
    return std::string(folder) + "dirlist.html";
}

bool DirectoryCache::hasFolder(std::string_view address) const {
    const auto [folder, name] = splitAddress(address);
    (void)name;
    return folders_.count(platform::toAsciiUpper(withoutScheme(folder))) != 0;
}

void DirectoryCache::add(std::string_view address, std::string_view page) {
    const std::string folder = platform::toAsciiUpper(withoutScheme(splitAddress(address).first));
    // Noted before parsing, so a page without entries still counts as fetched and lookUp answers 0
    // for its files instead of nullopt.
    folders_[folder] = true;
    std::string text;
    bool inTag = false;
    for (char c : page) {
        if (inTag) {
            inTag = c != '>';
        } else if (c == '<') {
            inTag = true;
        } else if (c != '\r' && c != '\n') {
            text += c;
        }
    }
    // The closing bar lets the loop below also take the last entry, which need not end in one.
    text += '|';
    size_t start = 0;
    for (size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', start)) {
        const std::string_view piece = std::string_view(text).substr(start, bar - start);
        start = bar + 1;
        if (piece.empty()) continue;
        const size_t colon = piece.find(':');
        const std::string name = platform::toAsciiUpper(piece.substr(0, colon));
        // An entry without a colon is kept with an empty value, which lookUp reads as 0.
        const std::string value(colon == std::string_view::npos ? std::string_view()
                                                                : piece.substr(colon + 1));
        entries_.emplace(folder + name, value); // the first entry of a name wins
    }
}

// nullopt means the folder's page has yet to be added; 0 means the folder is known but holds no
// usable count for this file.
std::optional<int32_t> DirectoryCache::lookUp(std::string_view address) const {
    if (!hasFolder(address)) return std::nullopt;
    const auto it = entries_.find(platform::toAsciiUpper(withoutScheme(address)));
    if (it == entries_.end()) return 0;
    const std::string_view value = platform::trimmedView(it->second);
    // Nine characters at most, sign included, keep the sum below within int32_t: the largest is
    // 999,999,999.
    if (value.empty() || value.size() > 9) return 0;
    int32_t n = 0;
    size_t i = 0;
    const bool negative = value[0] == '-';
    if (negative || value[0] == '+') ++i;
    if (i == value.size()) return 0;
    for (; i < value.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(value[i]))) return 0;
        n = n * 10 + (value[i] - '0');
    }
    return negative ? -n : n;
}

std::string FormatByteSize(int64_t bytes, bool kbForm) {
    if (!kbForm) return plainSize(bytes, "KB");
    int64_t kb = static_cast<int64_t>(std::llround(double(bytes) / 1024.0));
    // A file that holds anything is never shown as "0 KB".
    if (kb == 0 && bytes > 0) kb = 1;
    std::string digits = std::to_string(kb < 0 ? -kb : kb);
    // Works from the right so that earlier insertions don't shift later positions: "1234567"
    // becomes "1234,567", then "1,234,567". Stopping at 0 avoids a leading comma, and the sign is
    // added afterwards so it is not counted as a digit.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
    return (kb < 0 ? "-" : "") + digits + " KB";
}

std::string formatReaderByteSize(int64_t bytes) {
    return plainSize(bytes, "Kb");
}

std::string formatElapsed(int64_t milliseconds) {
    // Part seconds are dropped: 59,999 ms shows as 0:59. 3,930,000 ms is 3930 seconds, split into
    // 1, 5 and 30, shown as 1:05:30.
    const int64_t total = milliseconds < 0 ? 0 : milliseconds / 1000;
    const int64_t hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
    if (hours > 0)
        return std::to_string(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds);
    return std::to_string(minutes) + ":" + twoDigits(seconds);
}

std::string chunkRateText(int64_t bytesPerSecond) {
    std::string text = FormatByteSize(bytesPerSecond, false);
    // Only the kilobyte form contains a "K"; plain numbers, "MB", "GIG" and the empty text are
    // returned unchanged.
    if (text.find('K') == std::string::npos) return text;
    // Rounds to the nearest 5120 bytes by adding half a step first: 60,000 gives 62,560 / 5120 =
    // 12, times 5 is "60 KB".
    if (bytesPerSecond > 59999) return std::to_string((bytesPerSecond + 2560) / 5120 * 5) + " KB";
    const size_t point = text.find('.');
    // Removes the point and its one decimal: "58.6 KB" becomes "58 KB".
    if (point != std::string::npos) text.erase(point, 2);
    return text;
}

} // namespace korva
