#pragma once
// The rules of the Print Report dialog that need no window: the print and export tags, the
// layout files of the Detailed Report found in the program folder and how the format box shows
// them, the font and size choices with their fallbacks, and the output file's extension.
#include "platform/NativePath.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// Tag = kind * 10 + destination (1 print, 0 export).
inline int32_t reportTagKind(int32_t tag) {
    return tag / 10;
}
inline int32_t reportTagDestination(int32_t tag) {
    return tag % 10;
}
inline int32_t reportTag(int32_t kind, int32_t destination) {
    return kind * 10 + destination;
}

// The layout entries of the files matching `extension` (".rml", ".cxl") in `folder`: for a
// file whose first line starting with "#" is followed by at least one more line, the trimmed
// text after that line's first ":", the line up to and including that ":", and the file name
// ("Risk summary#HTML:summary.rml"); sorted. Unreadable files are skipped.
std::vector<std::string> scanReportLayouts(const platform::NativePath& folder,
                                           const std::string& extension);
// The text the format box shows for an entry.
std::string layoutDisplayText(const std::string& entry);

// The font sizes the dialog offers.
const std::vector<int32_t>& reportFontSizes();
// The position to select for a stored size: the size's position, else `fallbackIndex`.
int32_t fontSizePosition(int32_t size, int32_t fallbackIndex);
// The font to select: the stored one when offered, else "Arial", else the first; -1 for none.
int32_t fontPosition(const std::vector<std::string>& fonts, const std::string& name);

// True when the chosen file has the expected extension (trimmed, any case).
bool hasExpectedExtension(const std::string& file, const std::string& expected);

// The name the save dialog offers for the file in the output-file label: its name part with
// the expected extension in place of its own; empty for an empty label.
std::string offeredOutputName(const std::string& labelFile, const std::string& expected);

// The save dialog of the output file: shows `offered` and returns the file chosen, empty when
// the user cancelled.
using SaveFileDialog = std::function<std::string(const std::string& offered)>;

// Chooses the output file: runs the save dialog until the user cancels or accepts a file. A
// file with another extension than `expected` opens the dialog again without a message; an
// existing file asks whether to overwrite it (No asks for another file, Cancel ends). Returns
// the accepted file, empty when none was chosen.
std::string chooseReportOutputFile(const std::string& labelFile, const std::string& expected,
                                   const SaveFileDialog& saveDialog);

// The stored report options part their fields with the character 0xAC ("\xAC" in the code
// page), so a title or an output file holding it would shift every field after it when the
// options are read back: the dialog refuses them with these messages.
bool holdsReportOptsSeparator(std::string_view text);
inline constexpr const char* kTitleSeparatorRefused =
    "The character \xAC cannot be used in a report title.\r\rPlease use another character.";
std::string outputFileSeparatorRefused(const std::string& file);

inline constexpr const char* kOverwriteQuestion =
    "The specified file already exists!\r\rDo you want to overwrite this file?";

// The Letter-size check: a page of `widthTenths` x `heightTenths` tenths of an inch is Letter
// paper in either orientation (85 x 110 or 110 x 85).
inline bool isLetterSizePage(int32_t widthTenths, int32_t heightTenths) {
    return (widthTenths == 85 && heightTenths == 110) || (widthTenths == 110 && heightTenths == 85);
}
// The warning for another paper size; `caption` is the dialog's caption ("Print Risk Detail
// Report"), whose first word is left out.
std::string letterSizeWarning(const std::string& caption);

} // namespace korva
