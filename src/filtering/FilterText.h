#pragma once
// The two text forms of a filter: the filter file (".kff", one token per line, lines ending in
// CR LF, starting with "KORVA FILTER FILE (Format 3)" and the description) and the compact
// filter-state string (tokens each followed by "`", starting with "KFSv3"), which the program
// keeps for each filter and stores as the default filters in the settings. Both carry the same
// tokens in the same order, in five sections; one reader takes either form.
//
// A token is a keyword (see FilterKeywords) alone, or a keyword, "=" and a value. Texts are
// Windows-1252 bytes.
//
// Values that come from the user or from element data (description, search phrase, person
// name, selection names and options, field names) are written with the separator characters
// escaped, so that they can never end their token early and inject tokens of their own: "`"
// becomes ESC "g", LF becomes ESC "n" and ESC itself ESC "e" (ESC = character 27). Values
// without those characters are written as they stand.
#include <string>
#include <string_view>

#include "model/Element.h"

namespace korva {

constexpr const char* kFilterFileHeader = "KORVA FILTER FILE (Format 3)";
constexpr const char* kFilterStateHeader = "KFSv3";
constexpr char kFilterStateSeparator = '`';
constexpr const char* kFilterFileExtension = ".kff";
constexpr const char* kDefaultFilterFileName = "default.kff";
constexpr const char* kFilterFileDialogFilter = "Filter File  *.KFF|*.KFF";

// The state string the main window resets its filters to: no criterion, OR, the perform role
// and the Report Options it lists.
constexpr const char* kResetFilterState =
    "KFSv3`[0]`POR`[1]`HIDE`[2]`SHO2`NPRF`[3]`SHO3`[4]`TINI`TMON`TAPP`TBDT`TUPD`TNTE`QCMP`QWGT`"
    "QREF`QPRF`QUPD`QNTE`ACTC`ADSC`RPRF`RSAF`RCST`RSCD`RLIK`RDSC`";

// Messages of the text forms.
constexpr const char* kOlderFilterFormatMessage =
    "The specified filter file is an older format, which is no longer supported.";
constexpr const char* kFilterFileAccessDenied = "File Access Denied !";
constexpr const char* kFilterFileSaveDenied = "File Access Denied. Cannot save Filter File!";

// Files larger than this are no filter files; reading refuses them.
constexpr size_t kMaxFilterFileSize = 8u * 1024u * 1024u;

// The filter as text: the file form (asFile) or the state string.
std::string FilterStateAsStr(const TFilter& filter, bool asFile);

// Reads either text form into `filter`. The text is parsed into a fresh filter (nothing set
// but what the tokens set) that replaces `filter` only when the whole text was read. A text
// that starts with neither header gives the older-format warning; a count or impact-area value
// that is no integer (or an impact area outside 0 .. 255) is reported as an error. In both
// cases the result is false and `filter` keeps its values.
bool ParseFilterText(std::string_view text, TFilter& filter);

// Reads a filter file into `filter` (see ParseFilterText). A file that cannot be opened, is no
// regular file or is too large gives "File Access Denied !" and leaves the filter unchanged.
bool LoadFilterFile(const std::string& path, TFilter& filter);

// Writes the filter's file form to `path`, whole or not at all; false after showing "File
// Access Denied. Cannot save Filter File!".
bool saveFilterFile(const std::string& path, const TFilter& filter);

// The file name proposed for a first save: the description made file-safe, cut to 120
// characters, followed by ".kff".
std::string proposedFilterFileName(std::string_view description);

} // namespace korva
