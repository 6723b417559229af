/*
 * Loads the tips text, splits it into single tips and builds the page for one tip at a time.
 * readTipsFile hands the bytes to splitTips; nextTipPage then walks the list through a 1-based
 * counter that the caller keeps between calls.
 */
#include "shell/Tips.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace korva {

TTips splitTips(std::string_view bytes) {
    TTips result;
    result.found = true;
    if (bytes.size() > kTipsBufferSize) {
        bytes = bytes.substr(0, kTipsBufferSize);
        result.clamped = true;
    }
    size_t position = 0;
    while (position < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", position);
        const size_t stop = end == std::string_view::npos ? bytes.size() : end;
        if (stop > position) {
            // Tested only when a further tip turns up, so a file with exactly kMaxTips tips does
            // not count as clamped.
            if (result.tips.size() == kMaxTips) {
                result.clamped = true;
                break;
            }
            result.tips.emplace_back(bytes.substr(position, stop - position));
        }
        position = stop;
        // Skipping the whole run of line ends treats CR LF as one break and drops blank lines.
        while (position < bytes.size() && (bytes[position] == '\r' || bytes[position] == '\n'))
            ++position;
    }
    return result;
}

TTips readTipsFile() {
    const std::string path = platform::findProgramFile("TIPS.TXT");
    if (path.empty()) return {};
    std::string bytes;
    // One byte more than the limit is requested, so that splitTips can tell an overlong file from
    // one that fits exactly.
    if (const platform::FsResult read = platform::fileSystem().readPrefix(
            platform::NativePath(path), kTipsBufferSize + 1, bytes);
        !read) {
        TTips unreadable;
        unreadable.found = true;
        unreadable.error = read.message;
        return unreadable;
    }
    return splitTips(bytes);
}

std::string tipsClampedMessage() {
    return "The tips file is longer than the tips window can hold;\ronly its first " +
           std::to_string(kMaxTips) + " tips (and " + std::to_string(kTipsBufferSize) +
           " bytes) are shown.";
}

std::string nextTipPage(const std::vector<std::string>& tips, int32_t& nextTip) {
    // Wraps to the first tip: with 3 tips, a counter of 4 becomes 1.
    if (static_cast<int32_t>(tips.size()) < nextTip || nextTip < 1) nextTip = 1;
    std::string page = "<body><B><I>";
    if (tips.empty()) {
        page += "The tips file holds no tips. Ask whoever installed KORVA for a complete copy "
                "of TIPS.TXT.";
    } else {
        page += tips[static_cast<size_t>(nextTip - 1)];
    }
    page += "</I></B></body>";
    ++nextTip;
    return page;
}

} // namespace korva
