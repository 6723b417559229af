#pragma once
// The options of the five report kinds: one record per kind that lives for the whole run, its
// one-line text form (stored per user in the registry), the report sections of the
// installation's INI file, and the page switches the graphic reports share.
//
// Texts are Windows-1252 bytes.
#include "platform/NativePath.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Settings.h"

namespace platform {
class IniFile;
}

namespace korva {

// fontStyle bits.
inline constexpr uint8_t kFontStyleBold = 1;
inline constexpr uint8_t kFontStyleItalic = 2;

// orientation values.
inline constexpr uint8_t kOrientationPortrait = 0;
inline constexpr uint8_t kOrientationLandscape = 1;

// Ends every field of the text form (the NOT SIGN of Windows-1252).
inline constexpr char kReportOptsSeparator = static_cast<char>(0xAC);

struct TReportOpts {
    std::string title;
    bool titleFlag = false; // carried only
    std::string fontName;
    int32_t fontSize = 0;        // point size chosen; 0: use fontSizeIndex
    double workFontSizeReal = 0; // working size of a graphic report's copy (not stored)
    int32_t workFontSize = 0;    // working size in points (not stored)
    int32_t fontSizeIndex = 0;   // position in kReportFontSizes (not stored)
    uint8_t fontStyle = 0;       // kFontStyleBold | kFontStyleItalic
    std::string directory;       // folder of the last output file
    std::string fileName;        // output file; a report writes back the file it produced
    bool includeAll = false;     // all open elements, else the current one
    bool color = false;          // colour, else black and white
    bool treeLines = false;      // carried only
    uint16_t extraWord1 = 0;     // carried only
    uint16_t extraWord2 = 0;     // carried only
    int32_t extraInt1 = 0;       // carried only
    bool expandAll = false;      // expand all categories
    uint8_t orientation = 0;     // kOrientationPortrait or kOrientationLandscape
    uint8_t layoutIndex = 0;     // position of the chosen Detailed Report layout
    bool printTOC = false;       // table of contents
    bool templatePageBreak = false;
    uint8_t categoryBreakLevel = 0; // 0 none, 1 to 8, 9 all
    int32_t impactType = 0;         // 1 Performance, 2 Safety, 3 Cost, 4 Schedule, 5 highest
    int32_t extraInt2 = 0;          // carried only
    bool fitToPage = false;
    uint8_t classifiedLayoutIndex = 0; // position of the chosen classified layout (not stored)
    bool individualObjects = false;    // presentation export as individual objects

    bool operator==(const TReportOpts&) const = default;
};

// The file on disk an output file name names: the options and the dialogs hold it as code-page
// text, the disk as its bytes.
platform::NativePath outputFilePath(std::string_view fileName);
// Told the full name (code-page text) of each file a report wrote (a PDF file, a presentation),
// for the status line; nobody by default (resetReportingState clears it).
extern std::function<void(const std::string& file)> gReportFileWritten;
// What the status line says of a file a report wrote: "PDF file written: " or "Presentation
// file written: " by its extension, else "File written: ", and its full name.
std::string reportFileWrittenNote(const std::string& file);

// The point sizes the report dialog offers; fontSizeIndex is a position in this list.
inline constexpr std::array<int32_t, 23> kReportFontSizes = {
    6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 36, 48, 56, 64, 72};

// The 24 stored fields, each followed by kReportOptsSeparator.
std::string SerializeReportOpts(const TReportOpts& opts);
// Replaces every stored field from the text. Missing fields read as empty text (false, 0,
// landscape); a number that is not a decimal integer in its field's range reads as 0.
// fontSizeIndex, workFontSize, workFontSizeReal and classifiedLayoutIndex are not touched.
void ParseReportOpts(std::string_view text, TReportOpts& opts);

// The compiled-in options of a report kind (rkDetailed .. rkOverview).
TReportOpts defaultReportOpts(ReportKind kind);

// The program's option record of a report kind (rkDetailed .. rkOverview; any other kind gives
// the Detailed Report's).
TReportOpts& reportOptions(ReportKind kind);

// The registry value and INI section of a report kind.
std::string_view reportOptsValueName(ReportKind kind);
std::string_view reportSectionName(ReportKind kind);

// The Tag of the main window's print and export commands: kind * 10 + destination (1 print,
// 0 export).
inline constexpr int32_t ReportButtonTag(ReportKind kind, int32_t destination) {
    return static_cast<int32_t>(kind) * 10 + destination;
}

// Reads an INI report section into `opts`; each key defaults to the current option: Title,
// FontName, Directory, Filename (texts), FontSize (a point size of kReportFontSizes, whose
// position becomes fontSizeIndex; any other size is ignored), IncludeAll, Color, PrintTOC
// (numbers, true when not 0), Orientation (first letter L or P) and ImpactType (PERF, SAFE,
// COST, SCHE by its first four letters). Values that match nothing leave the option.
void ReadReportSection(const platform::IniFile& ini, std::string_view section, TReportOpts& opts);

// ---- Layout files of the Detailed Report ----
// Each entry: the description, "#", the format with its colon, and the file name, made from the
// file's first non-empty line that begins with "#" ("#HTML: Risk summary" in summary.rml gives
// "Risk summary#HTML:summary.rml"). A file without such a line, or with nothing after it, is
// not listed. The lists are sorted without regard to case.

// Lists the files of `folder` whose names end in `extension` (any case).
void ScanLayoutFiles(const platform::NativePath& folder, std::string_view extension,
                     std::vector<std::string>& list);
// Fills the two lists from the program folder: "*.rml" and "*.cxl".
void LoadLayoutLists();
std::vector<std::string>& DetailedLayoutList();
std::vector<std::string>& ClassifiedLayoutList();

// ---- Page switches of the graphic reports ----
extern bool gIncludePageHeaders;
extern bool gIncludePrintDate;
extern bool gIncludePageNumbers;
extern bool gIncludeSecurityMarkings;
extern bool gIncludeContinued;
extern bool gPptTemplateUsed; // the current presentation export works on a template's copy

// Back to the start of a run: every kind's compiled-in options, the first three page switches
// on and the others off, no layout files.
void resetReportOptions();

} // namespace korva
