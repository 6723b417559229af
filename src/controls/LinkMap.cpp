/*
 * Turns the text of a link map into address-sorted tables and answers which routine and which
 * source line a code offset belongs to. Parse reads the publics, then the line sections, then
 * sorts both lists; routineAt and sourceLineAt are binary searches and depend on that sort.
 * exceptionMessageText joins both answers into the dialog's text, whose bare carriage returns
 * withCrLfLineEnds expands. Lines that do not parse are skipped without an error, so a damaged map
 * only gives fewer entries.
 */
#include "controls/LinkMap.h"

#include "platform/FileSystem.h"
#include "platform/PlainText.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace korva {

namespace {

constexpr std::string_view kPublicsHeading = "Publics by Value";
constexpr std::string_view kCodeSegment = "0001:";
constexpr std::string_view kDataSegment = "0002:";
constexpr std::string_view kLinesHeading = "Line numbers for";
constexpr std::string_view kLinesEnd = "Bound resource files";
// A map larger than this is not one we wrote.
constexpr std::streamoff kMaxMapFileSize = 512 * 1024 * 1024;

// Hexadecimal offset of 1 to 8 digits.
std::optional<uint32_t> parseHex(std::string_view digits) {
    // Eight digits just fill 32 bits, so this length limit also rules out overflow.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // The end must be reached as well: from_chars stops at the first foreign character and would
    // otherwise read "12G" as 0x12.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<int32_t> parseLineNumber(std::string_view digits) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    // from_chars accepts a minus sign for a signed type. Negatives are refused because Parse uses
    // -1 for "no line number yet".
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
    return value;
}

template <typename F> void forEachLine(std::string_view text, F&& f) {
    // The strings behind the views do not outlive the loop, so f must copy what it keeps.
    for (const std::string& line : platform::splitLines(text, {.lfOnly = true})) f(line);
}

// "Line numbers for Unit(path/file.cpp) segment .text" -> "\"file.cpp\"".
std::string unitOfHeader(std::string_view header) {
    // The first "(" and the last ")" keep a path with parentheses of its own whole:
    // "U(a(1)/b.cpp)" gives "b.cpp" in quotes.
    const size_t open = header.find('(');
    const size_t close = header.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
        return "(unknown)";
    std::string_view file = header.substr(open + 1, close - open - 1);
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
    if (file.empty()) return "(unknown)";
    return "\"" + std::string(file) + "\"";
}

std::string hex8(uint32_t value) {
    return platform::hexText(value, 8);
}

} // namespace

TLinkMap TLinkMap::Parse(std::string_view text) {
    TLinkMap map;

    // Publics: from the first code offset after the heading up to the first data offset.
    size_t linesFrom = 0;
    const size_t heading = text.find(kPublicsHeading);
    if (heading != std::string_view::npos) {
        const size_t first = text.find(kCodeSegment, heading);
        if (first != std::string_view::npos) {
            // Without data publics the list ends at the first line-number heading, and without
            // that at the end of the text.
            size_t last = text.find(kDataSegment, first);
            if (last == std::string_view::npos) last = text.find(kLinesHeading, first);
            if (last == std::string_view::npos) last = text.size();
            // When the publics ended at a line-number heading, the search below starts right on it
            // and finds it again.
            linesFrom = last;
            forEachLine(text.substr(first, last - first), [&](std::string_view line) {
                line = platform::trimmedView(line, platform::kBlanksTabsAndLineEnds);
                if (line.substr(0, kCodeSegment.size()) != kCodeSegment) return;
                line.remove_prefix(kCodeSegment.size());
                const size_t blank = line.find_first_of(" \t");
                if (blank == std::string_view::npos) return; // an offset without a name
                // Only the first blank splits the line, so a name may hold blanks: "0001:000000A0
                // f(int, int)" gives address 0xA0 and the name "f(int, int)".
                const auto address = parseHex(line.substr(0, blank));
                if (!address) return;
                map.publics_.push_back(
                    {*address, std::string(platform::trimmedView(
                                   line.substr(blank), platform::kBlanksTabsAndLineEnds))});
            });
        }
    }

    // Line numbers: from the first section heading up to the closing line.
    const size_t linesStart = text.find(kLinesHeading, linesFrom);
    if (linesStart != std::string_view::npos) {
        size_t linesEnd = text.find(kLinesEnd, linesStart);
        if (linesEnd == std::string_view::npos) linesEnd = text.size();
        std::optional<uint32_t> unit;
        forEachLine(text.substr(linesStart, linesEnd - linesStart), [&](std::string_view line) {
            line = platform::trimmedView(line, platform::kBlanksTabsAndLineEnds);
            if (line.substr(0, kLinesHeading.size()) == kLinesHeading) {
                // The index is taken before the push, so it is the place the new name gets. A file
                // with several headings has several entries.
                unit = static_cast<uint32_t>(map.units_.size());
                map.units_.push_back(unitOfHeader(line));
                return;
            }
            if (!unit) return;
            // Pairs: a line number, then "segment:offset".
            int32_t lineNumber = -1; // none yet
            while (!line.empty()) {
                const size_t end = line.find_first_of(" \t");
                const std::string_view token = line.substr(0, end);
                // Trimming the rest removes the blanks before the next token; with them left in,
                // the token would be empty and the loop would not advance.
                line =
                    end == std::string_view::npos
                        ? std::string_view()
                        : platform::trimmedView(line.substr(end), platform::kBlanksTabsAndLineEnds);
                const size_t colon = token.find(':');
                if (colon == std::string_view::npos) {
                    lineNumber = parseLineNumber(token).value_or(-1);
                    continue;
                }
                const auto address = parseHex(token.substr(colon + 1));
                if (lineNumber >= 0 && address) map.lines_.push_back({*address, lineNumber, *unit});
                // A number serves one address only. Clearing it keeps a following address without
                // a number of its own from taking this line.
                lineNumber = -1;
            }
        });
    }

    // The searches rely on address order; a stable sort keeps the file's order among equals.
    std::stable_sort(map.publics_.begin(), map.publics_.end(),
                     [](const TPublic& a, const TPublic& b) { return a.address < b.address; });
    // The searches step back from upper_bound, so among entries with equal addresses the one that
    // stands last in the map file is found.
    std::stable_sort(
        map.lines_.begin(), map.lines_.end(),
        [](const TLineEntry& a, const TLineEntry& b) { return a.address < b.address; });
    return map;
}

// The object is emptied first, so a failed reload does not leave the old tables in use. True says
// only that the file was read; a text without the expected sections also gives true, with empty()
// set.
bool TLinkMap::loadFile(const std::string& path) {
    *this = TLinkMap();
    std::string text;
    if (!platform::fileSystem().readFile(platform::NativePath(path), kMaxMapFileSize, text))
        return false;
    *this = Parse(text);
    return true;
}

std::string TLinkMap::routineAt(uint32_t offset) const {
    // upper_bound finds the first public above the offset, and the one before it is the answer.
    // With publics at 0x10 and 0x40, 0x3F gives the first, 0x40 the second and 0x0F none. An
    // offset far past the last public still gets that last name.
    auto it = std::upper_bound(publics_.begin(), publics_.end(), offset,
                               [](uint32_t value, const TPublic& p) { return value < p.address; });
    if (it == publics_.begin()) return "(unknown)";
    return std::prev(it)->name;
}

TLinkMap::TSourceLine TLinkMap::sourceLineAt(uint32_t offset) const {
    TSourceLine result;
    auto it =
        std::upper_bound(lines_.begin(), lines_.end(), offset,
                         [](uint32_t value, const TLineEntry& e) { return value < e.address; });
    if (it == lines_.begin()) return result;
    const TLineEntry& entry = *std::prev(it);
    // A line that lies before the start of the routine holding the address belongs to other
    // code: the routine has no line of its own there (an optimised build moves rarely run
    // parts, such as a throw, into pieces without line information). Its line is unknown.
    auto routine =
        std::upper_bound(publics_.begin(), publics_.end(), offset,
                         [](uint32_t value, const TPublic& p) { return value < p.address; });
    // With a routine at 0x100 and the nearest line entry at 0xF0, offset 0x110 keeps "?". An entry
    // exactly at the routine's start counts as its own, and with no public at or below the offset
    // the entry is accepted unchecked.
    if (routine != publics_.begin() && entry.address < std::prev(routine)->address) return result;
    result.line = std::to_string(entry.line);
    result.unit = units_[entry.unit];
    return result;
}

std::string mapFileNameFor(std::string_view mapFileName, std::string_view programFileName) {
    if (!mapFileName.empty()) return std::string(mapFileName);
    // The directory goes first, so a dot in it is not taken for the extension: "/opt/v1.2/prog"
    // gives "prog.map". The result is a bare file name without a directory.
    const size_t slash = programFileName.find_last_of('/');
    if (slash != std::string_view::npos) programFileName.remove_prefix(slash + 1);
    const size_t dot = programFileName.rfind('.');
    if (dot == std::string_view::npos) return std::string(programFileName) + ".map";
    return std::string(programFileName.substr(0, dot + 1)) + "map";
}

std::string exceptionMessageText(std::string_view message, uint32_t offset, const TLinkMap* map) {
    TLinkMap::TSourceLine source;
    std::string routine = "(unknown)";
    if (map) {
        // The two lookups can differ: the routine may be named while its line stays "?".
        source = map->sourceLineAt(offset);
        routine = map->routineAt(offset);
    }
    std::string text = "ERROR: ";
    text += message;
    text += "\r\rError address: $";
    text += hex8(offset);
    text += "\r\rOccurred at line ";
    text += source.line;
    text += " in ";
    text += source.unit;
    text += "\r(";
    text += routine;
    text += ")";
    return text;
}

std::string withCrLfLineEnds(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        result += c;
        // The input must have bare carriage returns; an existing "\r\n" would become "\r\n\n".
        if (c == '\r') result += '\n';
    }
    return result;
}

} // namespace korva
