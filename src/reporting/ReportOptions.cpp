/*
 * Keeps the option record of each report kind and moves it between memory, a one-line text and INI
 * sections. The records start from a compiled-in table; ReadReportSection lays INI values over a
 * record, and ParseReportOpts replaces its stored fields. SerializeReportOpts and ParseReportOpts
 * are tied by field position alone, so they must name the same fields in the same order. The
 * layout lists stay empty until LoadLayoutLists scans the program folder. Records, lists and page
 * switches are globals handed out by reference or name, and resetReportOptions puts them back to
 * their starting values.
 */
#include "reporting/ReportOptions.h"

#include <algorithm>
#include <charconv>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"

namespace korva {

// These starting values are repeated in resetReportOptions; change both together.
bool gIncludePageHeaders = true;
bool gIncludePrintDate = true;
bool gIncludePageNumbers = true;
bool gIncludeSecurityMarkings = false;
bool gIncludeContinued = false;
bool gPptTemplateUsed = false;

namespace {

// Every table indexed by kind goes through here, so an unknown kind lands on the first row instead
// of outside the array. The rows must follow the order of the kinds, which count up from 1.
size_t slotOf(ReportKind kind) {
    return kind >= rkDetailed && kind <= rkOverview ? static_cast<size_t>(kind - 1) : 0;
}

// A decimal integer within [min, max]; anything else is 0.
int64_t numberField(std::string_view text, int64_t min, int64_t max) {
    // std::from_chars reads a minus sign but not a plus sign, so a leading plus is taken off
    // first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, so "12a" is 0 and not 12. A number too large for
    // int64_t reports an error and is 0 too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    // A value outside the range is dropped, not clamped: 70000 in a field limited to 65535 reads
    // as 0.
    return value < min || value > max ? 0 : value;
}

// Reads the fields of the text form one by one.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : rest_(text) {}

    // Returns a view into the text given to the constructor, so that text must outlive the reader.
    // Each call uses up one field, even when the field is empty.
    std::string_view next() {
        const size_t end = rest_.find(kReportOptsSeparator);
        // A field counts only when its separator is there. An unfinished last piece is dropped,
        // and this call and the later ones give empty text.
        if (end == std::string_view::npos) {
            rest_ = {};
            return {};
        }
        const std::string_view field = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return field;
    }
    std::string text() { return std::string(next()); }
    // The match is exact, including case, and the field is used up whether it matches or not,
    // which keeps the following reads in step.
    bool flag(std::string_view token) { return next() == token; }
    int64_t number(int64_t min, int64_t max) { return numberField(next(), min, max); }

private:
    std::string_view rest_;
};

void Field(std::string& out, std::string_view text) {
    // The separator cannot stand inside a field: the dialog refuses it, and one that came
    // another way (an INI file) is written as a hyphen rather than shift the fields after it.
    for (const char c : text) out += c == kReportOptsSeparator ? '-' : c;
    out += kReportOptsSeparator;
}
// A false value still writes an empty field, so the fields after it keep their positions.
void Flag(std::string& out, bool value, std::string_view token) {
    Field(out, value ? token : std::string_view());
}
void Number(std::string& out, int64_t value) {
    Field(out, std::to_string(value));
}

} // namespace

// Names are converted because the file system layer gets UTF-8: the single byte 0xE9 for an
// accented e becomes 0xC3 0xA9.
platform::NativePath outputFilePath(std::string_view fileName) {
    return platform::NativePath(platform::cp1252ToUtf8(fileName));
}

// The order of these lines is the stored format. A new field belongs at the end, here and in
// ParseReportOpts: texts stored earlier then simply lack it and it reads as empty, false or 0.
std::string SerializeReportOpts(const TReportOpts& o) {
    std::string out;
    Field(out, o.title);
    Flag(out, o.titleFlag, "+Title");
    Field(out, o.fontName);
    Number(out, o.fontSize);
    Flag(out, (o.fontStyle & kFontStyleBold) != 0, "Bold");
    Flag(out, (o.fontStyle & kFontStyleItalic) != 0, "Italic");
    Field(out, o.directory);
    Field(out, o.fileName);
    Flag(out, o.includeAll, "+All");
    Flag(out, o.color, "+Color");
    Flag(out, o.treeLines, "+TreeLines");
    Number(out, o.extraWord1);
    Number(out, o.extraWord2);
    Number(out, o.extraInt1);
    Flag(out, o.expandAll, "+Expand");
    // Only portrait has a token, although its constant is 0. An empty or missing field therefore
    // reads back as landscape.
    Flag(out, o.orientation == kOrientationPortrait, "+Portrait");
    Number(out, o.layoutIndex);
    Flag(out, o.printTOC, "+TOC");
    Flag(out, o.templatePageBreak, "+Tmpls");
    Number(out, o.categoryBreakLevel);
    Number(out, o.impactType);
    Number(out, o.extraInt2);
    Flag(out, o.fitToPage, "+FitPage");
    Flag(out, o.individualObjects, "+IndvObj");
    return out;
}

// Each statement takes the next field, so none may be moved, skipped or read twice. An empty text
// is valid input and clears every stored field.
void ParseReportOpts(std::string_view text, TReportOpts& o) {
    constexpr int64_t kIntMin = INT32_MIN;
    constexpr int64_t kIntMax = INT32_MAX;
    FieldReader in(text);
    o.title = in.text();
    o.titleFlag = in.flag("+Title");
    o.fontName = in.text();
    o.fontSize = static_cast<int32_t>(in.number(kIntMin, kIntMax));
    // The style is built from nothing, so bits the record held before do not survive.
    uint8_t style = 0;
    if (in.flag("Bold")) style |= kFontStyleBold;
    if (in.flag("Italic")) style |= kFontStyleItalic;
    o.fontStyle = style;
    o.directory = in.text();
    o.fileName = in.text();
    o.includeAll = in.flag("+All");
    o.color = in.flag("+Color");
    o.treeLines = in.flag("+TreeLines");
    // The range given to number matches the target type, so the narrowing casts cannot cut a
    // value.
    o.extraWord1 = static_cast<uint16_t>(in.number(0, 65535));
    o.extraWord2 = static_cast<uint16_t>(in.number(0, 65535));
    o.extraInt1 = static_cast<int32_t>(in.number(kIntMin, kIntMax));
    o.expandAll = in.flag("+Expand");
    o.orientation = in.flag("+Portrait") ? kOrientationPortrait : kOrientationLandscape;
    o.layoutIndex = static_cast<uint8_t>(in.number(0, 255));
    o.printTOC = in.flag("+TOC");
    o.templatePageBreak = in.flag("+Tmpls");
    o.categoryBreakLevel = static_cast<uint8_t>(in.number(0, 255));
    o.impactType = static_cast<int32_t>(in.number(kIntMin, kIntMax));
    o.extraInt2 = static_cast<int32_t>(in.number(kIntMin, kIntMax));
    o.fitToPage = in.flag("+FitPage");
    o.individualObjects = in.flag("+IndvObj");
}

TReportOpts defaultReportOpts(ReportKind kind) {
    struct Row {
        const char* font;
        int32_t sizeIndex;
        uint8_t style;
        bool includeAll, color, expandAll;
        uint8_t orientation;
        int32_t impactType;
    };
    constexpr uint8_t B = kFontStyleBold;
    constexpr uint8_t P = kOrientationPortrait;
    constexpr uint8_t L = kOrientationLandscape;
    // The second column is a position in kReportFontSizes, not a point size: 6 stands for 12
    // points, 2 for 8, 3 for 9 and 4 for 10.
    static constexpr std::array<Row, 5> rows = {{
        {"Times New Roman", 6, 0, true, false, false, P, 0}, // Detailed
        {"Arial", 2, 0, false, true, false, L, 1},           // Risk Matrix
        {"Arial Narrow", 3, 0, false, true, false, L, 1},    // Risk Detail
        {"Arial", 4, B, false, true, true, L, 0},            // Summary
        {"Arial", 4, B, false, true, true, P, 0},            // Overview
    }};
    const Row& row = rows[slotOf(kind)];
    // Members not assigned below keep the initial values of the struct. Among them fontSize stays
    // 0, which leaves the choice of size to fontSizeIndex.
    TReportOpts o;
    o.fontName = row.font;
    o.fontSizeIndex = row.sizeIndex;
    o.fontStyle = row.style;
    o.directory = ".";
    o.includeAll = row.includeAll;
    o.color = row.color;
    o.expandAll = row.expandAll;
    o.orientation = row.orientation;
    o.printTOC = true;
    o.templatePageBreak = true;
    o.impactType = row.impactType;
    return o;
}

namespace {
// The option records, indexed by report kind - 1.
std::array<TReportOpts, 5> defaultSlots() {
    std::array<TReportOpts, 5> slots;
    for (int32_t kind = rkDetailed; kind <= rkOverview; ++kind) {
        slots[static_cast<size_t>(kind - 1)] = defaultReportOpts(static_cast<ReportKind>(kind));
    }
    return slots;
}
// Filled during static initialisation. defaultReportOpts reads only constants, so the order in
// which other globals are built does not matter.
std::array<TReportOpts, 5> gSlots = defaultSlots();
} // namespace

// The caller gets the live record, and changes through the reference are seen by everyone. The
// reference stays valid for the whole run because the array never moves.
TReportOpts& reportOptions(ReportKind kind) {
    return gSlots[slotOf(kind)];
}

std::string_view reportOptsValueName(ReportKind kind) {
    static constexpr std::array<std::string_view, 5> names = {
        "defDetailedOpts", "defQuadOpts", "defDRiskOpts", "defSummaryOpts", "defOverviewOpts"};
    return names[slotOf(kind)];
}

std::string_view reportSectionName(ReportKind kind) {
    static constexpr std::array<std::string_view, 5> names = {"DetailedReport", "RiskMatrixReport",
                                                              "RiskDetailReport", "SummaryReport",
                                                              "OverviewReport"};
    return names[slotOf(kind)];
}

void ReadReportSection(const platform::IniFile& ini, std::string_view section, TReportOpts& o) {
    o.title = ini.readString(section, "Title", o.title);
    o.fontName = ini.readString(section, "FontName", o.fontName);
    o.directory = ini.readString(section, "Directory", o.directory);
    o.fileName = ini.readString(section, "Filename", o.fileName);

    // The size is compared as text with each offered size, so "12" selects position 6 while "012"
    // or "13.0" matches nothing and leaves the position alone. fontSize is not changed here.
    if (ini.hasKey(section, "FontSize")) {
        const std::string size = ini.readString(section, "FontSize", "");
        for (size_t i = 0; i < kReportFontSizes.size(); ++i) {
            if (size == std::to_string(kReportFontSizes[i])) {
                o.fontSizeIndex = static_cast<int32_t>(i);
                break;
            }
        }
    }

    // The current value goes in as the default, so a missing key leaves the option as it is.
    const auto readBool = [&](std::string_view key, bool& value) {
        value = ini.readInteger(section, key, value ? 1 : 0) != 0;
    };
    readBool("IncludeAll", o.includeAll);
    readBool("Color", o.color);
    readBool("PrintTOC", o.printTOC);

    const std::string orientation = platform::toUpperCp1252(ini.readString(
        section, "Orientation", o.orientation == kOrientationLandscape ? "Landscape" : "Portrait"));
    // Only the first letter decides, in either case. The empty check comes first because a key may
    // be present without a value.
    if (!orientation.empty() && orientation[0] == 'L') o.orientation = kOrientationLandscape;
    if (!orientation.empty() && orientation[0] == 'P') o.orientation = kOrientationPortrait;

    // Only a key that is there can change the impact type: its first four letters, blank-filled,
    // name one of the four impact areas.
    if (ini.hasKey(section, "ImpactType")) {
        std::string name = platform::toUpperCp1252(ini.readString(section, "ImpactType", ""));
        // Cuts longer names and pads shorter ones: "Schedule" becomes "SCHE" and matches, while
        // "SAF" becomes "SAF " and matches nothing.
        name.resize(4, ' ');
        static constexpr std::array<std::string_view, 4> areas = {"PERF", "SAFE", "COST", "SCHE"};
        for (size_t i = 0; i < areas.size(); ++i) {
            // Impact types count from 1, so COST at position 2 gives 3. Type 5, the highest,
            // cannot be set from the INI file.
            if (name == areas[i]) o.impactType = static_cast<int32_t>(i + 1);
        }
    }
}

namespace {
std::vector<std::string> gDetailedLayouts;
std::vector<std::string> gClassifiedLayouts;
// 16 MiB, the size limit handed to readFile for each layout file.
constexpr uint64_t kMaxLayoutFileSize = 16 << 20;

// The entry of one layout file, empty when it is not listed.
std::string layoutEntry(const std::string& text, const std::string& fileName) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        size_t next = end;
        // A carriage return with its line feed counts as one line end, and either one alone counts
        // too. This also moves next past the break, so the loop advances.
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') ++next;
        // The first line starting with "#" settles the result, and later ones are not looked at. A
        // blank before the "#" disqualifies a line.
        if (!line.empty() && line.front() == '#') {
            // A line break alone after the "#" line is not enough: at least one more character
            // must follow it.
            if (next >= text.size()) return {}; // nothing follows
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos) return platform::trimmed(line) + fileName;
            return platform::trimmed(line.substr(colon + 1)) +
                   std::string(line.substr(0, colon + 1)) + fileName;
        }
        start = next;
    }
    return {};
}
} // namespace

void ScanLayoutFiles(const platform::NativePath& folder, std::string_view extension,
                     std::vector<std::string>& list) {
    // The list is replaced, not extended, so a repeated scan leaves no duplicates or vanished
    // files behind.
    list.clear();
    const std::string wanted = platform::toUpperCp1252(extension);
    for (const auto& entry : platform::fileSystem().listDirectory(folder)) {
        // The length test must come first: for a name shorter than the extension the subtraction
        // would wrap round and substr would throw.
        if (entry.name.size() < wanted.size() ||
            platform::toUpperCp1252(entry.name.substr(entry.name.size() - wanted.size())) !=
                wanted) {
            continue;
        }
        std::string text;
        // One file that cannot be read is passed over, and the scan goes on with the rest.
        if (!platform::fileSystem().readFile(folder / entry.name, kMaxLayoutFileSize, text)) {
            continue;
        }
        std::string line = layoutEntry(text, entry.name);
        if (!line.empty()) list.push_back(std::move(line));
    }
    // Directory order is not relied on. Entries begin with their description, so that is what the
    // list is mainly ordered by.
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        return platform::toUpperCp1252(a) < platform::toUpperCp1252(b);
    });
}

void LoadLayoutLists() {
    const platform::NativePath program(platform::programFolder());
    ScanLayoutFiles(program, ".rml", gDetailedLayouts);
    ScanLayoutFiles(program, ".cxl", gClassifiedLayouts);
}

std::vector<std::string>& DetailedLayoutList() {
    return gDetailedLayouts;
}

std::vector<std::string>& ClassifiedLayoutList() {
    return gClassifiedLayouts;
}

// Records and lists are changed in place, so references obtained earlier stay valid but show the
// reset contents. gReportFileWritten is not touched here.
void resetReportOptions() {
    gSlots = defaultSlots();
    gDetailedLayouts.clear();
    gClassifiedLayouts.clear();
    gIncludePrintDate = true;
    gIncludePageHeaders = true;
    gIncludePageNumbers = true;
    gIncludeSecurityMarkings = false;
    gIncludeContinued = false;
    gPptTemplateUsed = false;
}

std::string reportFileWrittenNote(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.rfind('.');
    std::string extension;
    // A dot counts only after the last slash: in "/out.v2/report" it belongs to the folder, so the
    // note is "File written: ". Lower-casing makes ".PDF" count as a PDF file.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        extension = platform::toAsciiLower(file.substr(dot));
    const char* what = extension == ".pdf"                           ? "PDF file written: "
                       : extension == ".pptx" || extension == ".ppt" ? "Presentation file written: "
                                                                     : "File written: ";
    return what + file;
}

} // namespace korva
