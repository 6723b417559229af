/*
 * Gathers what an export needs before any slide is written: the settings, the template to start
 * from, and the token list that fills in slide texts. The settings live in one shared object,
 * filled by the first load and handed out by reference afterwards; copying them into the global
 * page switches is a separate step for the caller. Token texts travel as "name=value" lines, which
 * are joined as plain strings, parsed into a list and then applied in list order. That order
 * decides which value wins when a name occurs twice.
 */
#include "reporting/PptExportRules.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "model/Settings.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/PathText.h"
#include "platform/Paths.h"
#include "reporting/ReportOptions.h"

namespace korva {

namespace {

// Shared by pptSettings and loadPptTemplateSettings. Its loaded flag alone decides whether the
// file is read, so clearing it through pptSettings makes the next load start again from the
// defaults.
PptTemplateSettings gPptSettings;

// Pads with a zero to at least two places and never cuts: 5 gives "05", 123 stays "123". The
// buffer has room for any int32_t with its sign.
std::string pad2(int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The current folder ending in '/'; empty when it cannot be told.
platform::NativePath CurrentFolder() {
    return platform::fileSystem().currentFolder() / "";
}

// The absolute name with its "." and ".." steps taken out by the text alone.
std::string fullPath(const std::string& path) {
    // Normalising works on the text and follows no links: "/a/b/../c.ini" becomes "/a/c.ini" even
    // when b is a link to somewhere else.
    if (path.empty()) return path;
    const platform::NativePath full =
        platform::fileSystem().absolutePath(platform::NativePath(path));
    return std::filesystem::path(full.bytes()).lexically_normal().string();
}

// Each present value is passed as its own fallback, so a section that sets only "left" moves the
// area and keeps the other three numbers.
void readArea(const platform::IniFile& ini, std::string_view section, PptArea& area) {
    area.left = ini.readInteger(section, "left", area.left);
    area.top = ini.readInteger(section, "top", area.top);
    area.width = ini.readInteger(section, "width", area.width);
    area.height = ini.readInteger(section, "height", area.height);
}

void readSwitch(const platform::IniFile& ini, std::string_view key, bool& value) {
    // The switch goes through an integer: the old value serves as the fallback 1 or 0, and any
    // number other than 0 turns it on.
    value = ini.readInteger("Include", key, value ? 1 : 0) != 0;
}

// Case folding of one UTF-8 character that keeps its length: the ASCII capitals, the capitals
// of the Latin-1 block, and Š, Œ, Ž and Ÿ of the code page.
void foldAt(std::string& s, size_t i) {
    // Works on the lead byte at i and may change the byte after it. A caller can still step byte
    // by byte, because a changed second byte lies in 0x80 to 0xBF and matches none of the cases
    // when its turn comes.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
        s[i] = static_cast<char>(c + 32);
        return;
    }
    if (i + 1 >= s.size()) return;
    const auto d = static_cast<unsigned char>(s[i + 1]);
    if (c == 0xC3 && d >= 0x80 && d <= 0x9E && d != 0x97) {
        s[i + 1] = static_cast<char>(d + 0x20); // À..Þ, not ×
    } else if (c == 0xC5 && (d == 0xA0 || d == 0x92 || d == 0xBD)) {
        s[i + 1] = static_cast<char>(d + 1); // Š Œ Ž
    } else if (c == 0xC5 && d == 0xB8) {
        // The one case where the lead byte changes too: C5 B8 becomes C3 BF. Both forms take two
        // bytes, so the length holds.
        s[i] = static_cast<char>(0xC3); // Ÿ to ÿ
        s[i + 1] = static_cast<char>(0xBF);
    }
}

} // namespace

PptTemplateSettings& pptSettings() {
    return gPptSettings;
}

std::string pptTemplateBase() {
    return titleroot;
}

platform::NativePath readPptTemplateSettings(const platform::NativePath& currentFolder,
                                             const std::string& base,
                                             PptTemplateSettings& settings) {
    const std::string name = base + ".ini";
    platform::NativePath file;
    // The current folder wins over the program folder, and the two files are not merged. An empty
    // folder skips this test, as the name alone would be taken as a relative path.
    if (!currentFolder.empty() && platform::fileSystem().isRegularFile(currentFolder / name)) {
        file = platform::NativePath(fullPath((currentFolder / name).bytes()));
    } else {
        file = platform::NativePath(platform::findProgramFile(name));
    }
    if (file.empty()) return {};
    const platform::IniFile ini(file.bytes());
    readArea(ini, "PPXL", settings.landscape);
    readArea(ini, "PPXP", settings.portrait);
    readSwitch(ini, "printDate", settings.printDate);
    readSwitch(ini, "pageHeaders", settings.pageHeaders);
    readSwitch(ini, "pageNumbers", settings.pageNumbers);
    readSwitch(ini, "securityMarkings", settings.securityMarkings);
    readSwitch(ini, "continued", settings.continued);
    return file;
}

const PptTemplateSettings& loadPptTemplateSettings() {
    // The flag is set even when no settings file was found, so the defaults then stand for the run
    // and the folders are not searched again. A later change of titleroot or of the current folder
    // has no effect while the flag is set.
    if (!gPptSettings.loaded) {
        gPptSettings = PptTemplateSettings{};
        readPptTemplateSettings(CurrentFolder(), pptTemplateBase(), gPptSettings);
        gPptSettings.loaded = true;
    }
    return gPptSettings;
}

// Overwrites the global switches with whatever it is given and loads nothing itself, so the
// settings must have been read before.
void applyPptIncludeSwitches(const PptTemplateSettings& settings) {
    gIncludePrintDate = settings.printDate;
    gIncludePageHeaders = settings.pageHeaders;
    gIncludePageNumbers = settings.pageNumbers;
    gIncludeSecurityMarkings = settings.securityMarkings;
    gIncludeContinued = settings.continued;
}

PptTemplateChoice choosePptTemplate(const std::string& base, bool landscape) {
    const std::string suffix = landscape ? "_l" : "_p";
    struct Candidate {
        std::string name;
        bool readable;
    };
    // The order is the priority. All readable names stand before the binary ones, so a usable
    // template returns before any note is made: a result has either a path or notes, or neither
    // when nothing was found.
    const Candidate candidates[] = {
        {base + suffix + ".ppxx", true}, {base + suffix + ".pptx", true},
        {base + ".pptx", true},          {base + suffix + ".ppx", false},
        {base + ".ppx", false},          {base + suffix + ".ppt", false},
        {base + ".ppt", false},
    };
    PptTemplateChoice choice;
    for (const Candidate& candidate : candidates) {
        const std::string found = platform::findProgramFile(candidate.name);
        if (found.empty()) continue;
        if (candidate.readable) {
            choice.path = platform::NativePath(found);
            return choice;
        }
        choice.notes.push_back("The template " + platform::pathText(found) +
                               " is an older binary presentation, which this program cannot "
                               "read; it is passed over.");
    }
    return choice;
}

bool isTemplateFile(const platform::NativePath& output, const platform::NativePath& templatePath) {
    if (output.empty() || templatePath.empty()) return false;
    // Comparing names first also gives an answer for an output file that does not exist yet; the
    // second test catches one file reached under two different names, such as through a link.
    if (platform::toUpperCp1252(fullPath(output.bytes())) ==
        platform::toUpperCp1252(fullPath(templatePath.bytes())))
        return true;
    return platform::fileSystem().sameFile(output, templatePath);
}

ExportTokenList parseExportTokens(std::string_view text) {
    ExportTokenList tokens;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end;
        if (at < text.size()) {
            // CR LF counts as one line end, so it takes two bytes; a lone CR or LF takes one.
            const bool crlf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
            at += crlf ? 2 : 1;
        }
        // Only the first "=" splits, so "a=b=c" gives the name "a" with the value "b=c". A line
        // such as "a=" is kept and replaces its token with nothing.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        tokens.push_back({std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))});
    }
    return tokens;
}

std::string dateTimeTokenText(const platform::LocalDateTime& now, const std::string& monthName,
                              const std::string& shortMonthName) {
    // Midnight and noon both show as 12: hour 0 gives 12 with "a", hour 12 gives 12 with "p", and
    // hour 13 gives 1 with "p".
    const int32_t hour12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
    const std::pair<const char*, std::string> lines[] = {
        {"yyyy", std::to_string(now.year)},
        {"yy", pad2(now.year % 100)},
        {"month", monthName},
        {"mon", shortMonthName},
        {"mm", pad2(now.month)},
        {"m", std::to_string(now.month)},
        {"dd", pad2(now.day)},
        {"d", std::to_string(now.day)},
        {"hh", std::to_string(now.hour)},
        {"hz", pad2(now.hour)},
        {"nn", pad2(now.minute)},
        {"ss", pad2(now.second)},
        {"h", std::to_string(hour12)},
        {"p", now.hour < 12 ? "a" : "p"},
    };
    std::string text;
    for (const auto& [name, value] : lines) text += std::string(name) + "=" + value + "\r\n";
    return text;
}

// The pairs "a=1" and "b=2" with chr(4) between them become "a=1", CR LF, "b=2", CR LF. The
// closing line end lets another token text be appended directly; an empty line left by a trailing
// chr(4) is dropped by parseExportTokens.
std::string pairsToTokenLines(std::string_view pairs) {
    if (pairs.empty()) return {};
    std::string text = platform::cp1252ToUtf8(pairs);
    std::string lines;
    for (const char c : text) {
        if (c == '\x04') {
            lines += "\r\n";
        } else {
            lines += c;
        }
    }
    return lines + "\r\n";
}

// New pairs go in front because the first entry of a name replaces its tokens in the text, which
// leaves none for an older entry of that name. The notes must already be lines; only the added
// pairs are converted.
std::string prependExportNotes(const std::string& notes, std::string_view morePairs) {
    if (morePairs.empty()) return notes;
    return pairsToTokenLines(morePairs) + notes;
}

// With the page's pairs first, a page can override an export note of the same name.
ExportTokenList pageTokens(std::string_view pageSettings, const std::string& exportNotes) {
    return parseExportTokens(pairsToTokenLines(pageSettings) + exportNotes);
}

std::string lowerForTokens(std::string_view utf8) {
    std::string lower(utf8);
    for (size_t i = 0; i < lower.size(); ++i) foldAt(lower, i);
    return lower;
}

void ExpandExportTokens(std::string& text, const ExportTokenList& tokens,
                        std::vector<int32_t>* owners) {
    if (text.find("``") == std::string::npos) return;
    // Brings the list to one number per byte: missing entries repeat the last number, or 0 when
    // the list was empty, and surplus ones are cut.
    if (owners != nullptr) owners->resize(text.size(), owners->empty() ? 0 : owners->back());
    // The search runs on this folded copy and the edits go to both strings. Folding keeps the
    // length and each replacement is made in both, so a position found here is valid in the text
    // as well.
    std::string lower = lowerForTokens(text);
    for (const ExportToken& token : tokens) {
        const std::string key = "``" + lowerForTokens(token.name) + "``";
        size_t at = lower.find(key);
        while (at != std::string::npos) {
            text.replace(at, key.size(), token.value);
            lower.replace(at, key.size(), token.value);
            if (owners != nullptr) {
                // Read before the erase, which removes the entry. In "On ``D``" with d=14 the
                // token covers bytes 3 to 7; the text becomes "On 14", both new bytes take the
                // number of byte 3, and the search goes on at 5.
                const int32_t owner = (*owners)[at];
                owners->erase(owners->begin() + static_cast<std::ptrdiff_t>(at),
                              owners->begin() + static_cast<std::ptrdiff_t>(at + key.size()));
                owners->insert(owners->begin() + static_cast<std::ptrdiff_t>(at),
                               token.value.size(), owner);
            }
            at = lower.find(key, at + token.value.size());
        }
    }
}

} // namespace korva
