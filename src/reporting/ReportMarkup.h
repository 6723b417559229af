#pragma once
// The rules of the text reports that need no document: the program-wide cancel flags of their
// runs, the parts of the report markup read as numbers (tab stops, colours), the escape that
// lets an element's text stand in markup as typed, and the report targets with the clean-up
// the rich-text viewer does to a markup text before converting it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// Set by the Cancel buttons of the progress windows and by the rich-text viewer's Close
// button; cleared when a conversion or a viewer call starts.
extern bool gReportCancelled;
// Set by the Detailed Report's Cancel button while the HTML viewer formats; cleared per call.
extern bool gHtmlCancelled;

// The tab stops of a TABS directive's argument: the comma-separated parts, trimmed, read as
// whole numbers; parts that are no number or exceed 65535 are skipped; at most 32 are taken
// (zeros included, though they make no stop).
std::vector<int32_t> parseTabStops(std::string_view argument);
inline constexpr int32_t kMaxTabStops = 32;
inline constexpr int32_t kRightTabStop = 9200;

// A COLOR directive's number: decimal or '$' hexadecimal, a stored colour value (red in the
// low byte). False when it is no number.
bool parseMarkupColor(std::string_view argument, uint32_t& color);

// An element's text made safe to stand in report markup: each backslash doubled and each bar
// written as the code "\V", which prints a bar. Whatever a user typed then prints as typed
// and never acts as a code or a directive. Apply it once per value.
std::string escapeMarkupText(std::string_view text);
// The same text made safe inside an HTML page.
std::string escapeHtmlText(std::string_view text);

// Where a text report goes.
enum class ReportTargetKind { Screen, Preview, Printer, File };
inline constexpr const char* kScreenTarget = "<SCREEN>";
inline constexpr const char* kPrinterTarget = "<PRINTER>";
inline constexpr const char* kPreviewPrefix = "PREVIEW:";
// "<SCREEN>" and "<PRINTER>" in any case; "PREVIEW:" only as written; anything else a path.
ReportTargetKind classifyReportTarget(const std::string& target);
// The file name a preview target proposes for saving (empty for the screen target).
std::string previewFileName(const std::string& target);

// Each page advance on a line of its own with no empty paragraph before it.
std::string normalisePageAdvances(std::string markup);
// A COVER directive that is not at the very start is moved there.
std::string moveCoverToFront(std::string markup);
// "|VIEW 100%|" among the first 200 characters (any case).
bool opensAtFullSize(std::string_view markup);
// The rich-text preview's zoom steps (percent): in adds 10 below 100, else 20 below 400; out
// takes 20 above 100, else 10 above 35. The zoom stays when no step is left.
int32_t zoomedIn(int32_t zoom);
int32_t zoomedOut(int32_t zoom);
inline constexpr int32_t kMaxPreviewZoom = 400;
inline constexpr int32_t kMinPreviewZoom = 35;

// The saved file's name: `extension` (".rtf") is added unless the name ends in it (any case).
std::string withReportExtension(const std::string& name, const std::string& extension);

// The HTML a report viewer shows and saves: "\*" as line breaks, a "|FONT:...|" directive taken
// out into `fontText` (empty when none).
std::string prepareReportHtml(const std::string& html, std::string& fontText);
// Whether the HTML has a "<<titlepage>>" picture (any case).
bool hasTitlePage(const std::string& html);
// The HTML with its first "<<titlepage>>" picture (any case, with the quotes around it)
// replaced by `source` in quotes; unchanged when there is none.
std::string replaceTitlePage(const std::string& html, const std::string& source);

} // namespace korva
