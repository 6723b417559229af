#pragma once
// The rules of the presentation export that need no window and no XML: the template settings
// file read once per run, the choice of the template presentation, the token list of a page
// and the expansion of "``name``" tokens in slide texts.
//
// Token lists and the texts they expand are UTF-8 (slide texts of a presentation are Unicode);
// code-page texts of the reports are converted with platform::cp1252ToUtf8 on the way in.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/NativePath.h"

namespace korva {

// A picture area on a slide, in points.
struct PptArea {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PptArea&) const = default;
};
inline constexpr PptArea kDefaultLandscapeArea{29, 29, 662, 482};
inline constexpr PptArea kDefaultPortraitArea{29, 29, 482, 662};

// The template settings file: picture areas and the five page switches of an export.
struct PptTemplateSettings {
    bool loaded = false;
    PptArea landscape = kDefaultLandscapeArea;
    PptArea portrait = kDefaultPortraitArea;
    bool printDate = true;
    bool pageHeaders = true;
    bool pageNumbers = true;
    bool securityMarkings = true;
    bool continued = true;
};

// The settings of this program run (read at the first export, kept until the reset).
PptTemplateSettings& pptSettings();

// The base name of the templates and of their settings file: the report title root.
std::string pptTemplateBase();

// Reads `base` + ".ini" from `currentFolder` (ending in '/') or, when it is not there, from the
// program folder (found in any letter case) into `settings`; a missing file or section leaves
// the values. Returns the file read, empty when there was none.
platform::NativePath readPptTemplateSettings(const platform::NativePath& currentFolder,
                                             const std::string& base,
                                             PptTemplateSettings& settings);

// The settings of this run: read from the current folder or the program folder at the first
// call, kept afterwards.
const PptTemplateSettings& loadPptTemplateSettings();

// Copies the five [Include] values into the report page switches.
void applyPptIncludeSwitches(const PptTemplateSettings& settings);

// The template chosen for an export, and what was passed over on the way.
struct PptTemplateChoice {
    platform::NativePath path;      // the template file; empty: none, a presentation of our own
    std::vector<std::string> notes; // one line per candidate found but not usable
};

// Looks in the program folder (any letter case) for, in order: base + suffix + ".ppxx",
// base + suffix + ".pptx", base + ".pptx" (both orientations), then the binary presentations
// base + suffix + ".ppx", base + ".ppx", base + suffix + ".ppt", base + ".ppt", which cannot
// be read and are passed over with a note. The suffix is "_l" landscape, "_p" portrait.
PptTemplateChoice choosePptTemplate(const std::string& base, bool landscape);

// True when the output file is the template itself: the same full path in any letter case, or
// the same file on disk.
bool isTemplateFile(const platform::NativePath& output, const platform::NativePath& templatePath);

// ---- Tokens ----

struct ExportToken {
    std::string name;
    std::string value;
};
using ExportTokenList = std::vector<ExportToken>;

// The lines of a token text ("name=value", lines ended by CR LF, CR or LF); a line's name is the
// text before its first "=", lines without a name are left out.
ExportTokenList parseExportTokens(std::string_view text);

// The date and time lines an export starts with (yyyy, yy, month, mon, mm, m, dd, d, hh, hz,
// nn, ss, h, p), each ended by CR LF; the month names are the caller's (UTF-8).
std::string dateTimeTokenText(const platform::LocalDateTime& now, const std::string& monthName,
                              const std::string& shortMonthName);

// Code-page name=value pairs separated by chr(4) as UTF-8 lines, each ended by CR LF; empty for
// an empty text.
std::string pairsToTokenLines(std::string_view pairs);

// The export notes after more notes are put in front of them (an empty text changes nothing).
std::string prependExportNotes(const std::string& notes, std::string_view morePairs);

// The token list of one page: its own pairs, then the export notes.
ExportTokenList pageTokens(std::string_view pageSettings, const std::string& exportNotes);

// Replaces the tokens of `text` from the list: names match in any letter case; for each line
// in list order every occurrence is replaced by the value, and the search goes on after the
// inserted value, so a value never brings its own token back, but may hold tokens of later
// lines. `owners` (when given) holds one number per byte of the text (the run a byte came
// from); inserted bytes take the number of the token's first byte.
void ExpandExportTokens(std::string& text, const ExportTokenList& tokens,
                        std::vector<int32_t>* owners = nullptr);

// The letters of a UTF-8 text in lower case, byte for byte the same length: ASCII and the
// letters of the Western European code page.
std::string lowerForTokens(std::string_view utf8);

} // namespace korva
