#include "setup/MilestoneFile.h"

#include <algorithm>

#include "model/UteqDates.h"

namespace korva {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The first "n:" that starts a line of `text` at or after `from`.
size_t FindEntry(std::string_view text, size_t from, int32_t n) {
    const std::string key = std::to_string(n) + ":";
    for (size_t at = text.find(key, from); at != std::string_view::npos;
         at = text.find(key, at + 1)) {
        if (at == 0 || text[at - 1] == '\n') return at;
    }
    return std::string_view::npos;
}

// The line starting at `pos` (without its CR LF); false when no CR LF ends it.
bool takeLine(std::string_view text, size_t& pos, std::string& line) {
    const size_t end = text.find(kCrLf, pos);
    if (end == std::string_view::npos) return false;
    line.assign(text.substr(pos, end - pos));
    pos = end + kCrLf.size();
    return true;
}

} // namespace

std::string formatMilestoneFile(const MilestoneWorkSet& set) {
    std::string out;
    for (int32_t i = 0; i < set.count && i < kMilestoneMax; ++i) {
        const MilestoneEntry& m = set.entries[static_cast<size_t>(i)];
        out += std::to_string(i) + ":\r\n";
        out += m.name + "\r\n";
        out += m.caption + "\r\n";
        out += ">>" + m.text + "<<\r\n";
        out += (m.date > 0 ? JulianToText(m.date) : std::string("  /  /    ")) + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool parseMilestoneFile(std::string_view text, MilestoneWorkSet& set, int32_t& highest) {
    if (text.size() > kMaxMilestoneFileBytes) return false;
    MilestoneWorkSet read = set;
    const int32_t firstDate = set.entries[0].date;
    int32_t offset = 0;
    int32_t found = -1;
    size_t pos = 0;
    for (int32_t n = 0; n < kMilestoneMax; ++n) {
        MilestoneEntry& slot = read.entries[static_cast<size_t>(n)];
        const size_t at = FindEntry(text, pos, n);
        if (at == std::string_view::npos) {
            slot = MilestoneEntry{};
            continue;
        }
        found = n;
        size_t p = at;
        std::string skipped;
        MilestoneEntry entry;
        if (!takeLine(text, p, skipped) || !takeLine(text, p, entry.name) ||
            !takeLine(text, p, entry.caption))
            return false;
        const size_t open = text.find(">>", p);
        if (open == std::string_view::npos) return false;
        const size_t close = text.find("<<\r\n", open + 2);
        if (close == std::string_view::npos) return false;
        entry.text.assign(text.substr(open + 2, close - open - 2));
        p = close + 4;
        if (entry.name.size() > kMilestoneNameLength ||
            entry.caption.size() > kMilestoneCaptionLength ||
            entry.text.size() > kMilestoneTextLength)
            return false;
        // The date line may be the last line of the file, without its line break.
        size_t end = text.find(kCrLf, p);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view dateLine = text.substr(p, end - p);
        p = std::min(text.size(), end + kCrLf.size());
        entry.date = slot.date; // a missing or unreadable date keeps the one there
        const int32_t day = dateLine.empty() ? 0 : TextToJulian(dateLine);
        if (day > 0) {
            if (n == 0) {
                // The file's first date only fixes the offset; milestone 0 keeps its date.
                if (firstDate > 0) offset = firstDate - day;
            } else {
                entry.date = std::clamp(day + offset, kMilestoneMinDay, kMilestoneMaxDay);
            }
        }
        slot = std::move(entry);
        pos = p;
    }
    if (found < 0) return false;
    if (found > 0) read.count = found + 1;
    set = std::move(read);
    highest = found;
    return true;
}

} // namespace korva
