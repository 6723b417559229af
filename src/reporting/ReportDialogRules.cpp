/*
 * Holds the decisions behind the report dialogs: which layouts to list and how to show them, which
 * list position to select for a font or size, and which output file to accept. Most functions work
 * on their arguments alone; the layout scan reads the disk, and the output file choice loops
 * through the save dialog, message boxes and file checks until it has a name or the user gives up.
 * Layout entries are single strings whose parts are split again at the first "#".
 */
#include "reporting/ReportDialogRules.h"

#include <algorithm>

#include "platform/FileSystem.h"
#include "platform/PlainText.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"
#include "reporting/ReportOptions.h"

namespace korva {

namespace {} // namespace

std::vector<std::string> scanReportLayouts(const platform::NativePath& folder,
                                           const std::string& extension) {
    std::vector<std::string> out;
    platform::FileSystem& fs = platform::fileSystem();
    const std::string ext = platform::toAsciiLower(extension);
    for (const auto& entry : fs.listDirectory(folder)) {
        const std::string name = entry.name;
        if (!platform::toAsciiLower(name).ends_with(ext)) continue;
        std::string bytes;
        const platform::NativePath path = folder / name;
        if (!fs.isRegularFile(path) || !fs.readFile(path, 16 * 1024 * 1024, bytes)) continue;
        size_t pos = 0;
        std::string header;
        bool more = false;
        while (pos < bytes.size()) {
            size_t end = bytes.find('\n', pos);
            std::string line = bytes.substr(pos, end == std::string::npos ? end : end - pos);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pos = end == std::string::npos ? bytes.size() : end + 1;
            if (header.empty()) {
                if (!line.empty() && line[0] == '#') {
                    header = line;
                    // A header counts only when bytes follow its line; a file that ends with its
                    // header is not listed.
                    more = end != std::string::npos && pos < bytes.size();
                    break;
                }
            }
        }
        if (header.empty() || !more) continue;
        const size_t colon = header.find(':');
        // Without a colon the whole header is kept as the middle part and the title is empty, so
        // the entry begins with "#".
        const size_t p = colon == std::string::npos ? header.size() : colon + 1;
        out.push_back(platform::trimmed(header.substr(p)) + header.substr(0, p) + name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string layoutDisplayText(const std::string& entry) {
    std::string text = entry.substr(0, entry.find('#'));
    const size_t close = text.find(')');
    const size_t open = text.find('(');
    // Strips a leading mark such as "1) " so that "1) Totals" shows as "Totals". A ")" that closes
    // an earlier "(" is part of the title, so "Totals (short)" stays whole.
    if (close != std::string::npos && (open == std::string::npos || close < open))
        text = platform::trimmed(text.substr(close + 1));
    return text;
}

// Positions in this list are what fontSizePosition returns, so a list on screen must be filled in
// this same order.
const std::vector<int32_t>& reportFontSizes() {
    static const std::vector<int32_t> sizes = {6,  7,  8,  9,  10, 11, 12, 13, 14, 16,
                                               18, 20, 22, 24, 26, 28, 30, 32, 36};
    return sizes;
}

int32_t fontSizePosition(int32_t size, int32_t fallbackIndex) {
    const auto& sizes = reportFontSizes();
    const auto it = std::find(sizes.begin(), sizes.end(), size);
    if (it != sizes.end()) return static_cast<int32_t>(it - sizes.begin());
    // A size outside the list, such as 15, takes the caller's position, held within the list: -1
    // becomes 0 and 50 becomes 18, the last one.
    return std::clamp(fallbackIndex, 0, static_cast<int32_t>(sizes.size()) - 1);
}

// Tries the wanted name, then Arial, then settles for the first font; -1 comes back only for an
// empty list. Names must match exactly, letter case included.
int32_t fontPosition(const std::vector<std::string>& fonts, const std::string& name) {
    for (const std::string& wanted : {name, std::string("Arial")}) {
        const auto it = std::find(fonts.begin(), fonts.end(), wanted);
        if (it != fonts.end()) return static_cast<int32_t>(it - fonts.begin());
    }
    return fonts.empty() ? -1 : 0;
}

bool hasExpectedExtension(const std::string& file, const std::string& expected) {
    // The folder is cut off first so that a dot in it is not taken for an extension:
    // "/out.v2/plan" has none.
    const size_t slash = file.find_last_of('/');
    const std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    return platform::toAsciiLower(platform::trimmed(ext)) ==
           platform::toAsciiLower(platform::trimmed(expected));
}

std::string offeredOutputName(const std::string& labelFile, const std::string& expected) {
    const size_t slash = labelFile.find_last_of('/');
    std::string name = labelFile.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty()) return name;
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "/x/plan.v1.abc" with ".wmf" is offered as "plan.v1.wmf". The
    // expected text must bring its own dot.
    if (dot != std::string::npos) name.erase(dot);
    return name + expected;
}

// Returns a name only after every check has passed, and an empty text when the user cancels. Each
// refusal brings the dialog back with the same offered name.
std::string chooseReportOutputFile(const std::string& labelFile, const std::string& expected,
                                   const SaveFileDialog& saveDialog) {
    const std::string offered = offeredOutputName(labelFile, expected);
    for (;;) {
        const std::string file = saveDialog(offered);
        if (file.empty()) return {};
        // A wrong extension reopens the dialog without a message.
        if (!hasExpectedExtension(file, expected)) continue;
        if (holdsReportOptsSeparator(file)) {
            platform::ui().messageBox(platform::MessageKind::Warning,
                                      outputFileSeparatorRefused(file), "", platform::buttons::OK);
            continue;
        }
        // A link or a folder at the name: said, and the dialog comes again.
        if (!platform::saveTargetAllowed(platform::NativePath(file))) continue;
        if (!platform::fileSystem().exists(platform::NativePath(file))) return file;
        const int answer =
            platform::ui().messageBox(platform::MessageKind::Confirmation, kOverwriteQuestion, "",
                                      platform::buttons::YesNoCancel);
        if (answer == platform::idYes) return file;
        // No leads back to the dialog for another name; any other answer, such as Cancel, ends the
        // choice.
        if (answer != platform::idNo) return {};
    }
}

bool holdsReportOptsSeparator(std::string_view text) {
    return text.find(kReportOptsSeparator) != std::string_view::npos;
}

std::string outputFileSeparatorRefused(const std::string& file) {
    // The blanks after \xAC and \xAB also end the hex escapes; a letter from a to f or a digit
    // directly behind them would be read as part of the number.
    return "The character \xAC cannot be used in the name or the folder of a report "
           "file:\r\r\xAB " +
           file + " \xBB\r\rPlease choose another name or folder.";
}

// Drops the caption's first word, so "Print Labels" is spoken of as "The Labels". Only the text is
// made here; resetting the paper size is left to the caller.
std::string letterSizeWarning(const std::string& caption) {
    const size_t blank = caption.find(' ');
    const std::string rest = blank == std::string::npos ? std::string() : caption.substr(blank + 1);
    return "The " + rest + " is not resizeable, and is\r" +
           "only defined for Letter-size (8.5\" x 11\") paper!\r\r" +
           "The paper size will be reset to \"Letter\".";
}

} // namespace korva
