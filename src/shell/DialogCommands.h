#pragma once
// What the main window does around the dialogs its commands open: the risk worksheet of the item
// under the cursor, the display preferences after the Display Options dialog, the recent-file
// list's clearing, the keyboard help text, and the small aids of the version panel and the
// current-element label. The dialogs themselves are in shell/qt; these rules are tested without
// them.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "reporting/ReportOptions.h"

namespace korva {

class CommandRegistry;

class MainWorkspace;
struct TElement;

// ---- Risk worksheet ----
// The report option record of the worksheet: the Risk Detail record's options with the title
// the one-character text chr(23), no title page, the current element only, no fit to page, no
// individual objects, and the active impact type.
TReportOpts riskWorksheetOptions(const TReportOpts& riskDetail, int32_t activeImpactFactor);
// Previews the Risk Detail Report of the worksheet record on the screen; `printed` tells whether
// something was printed or saved.
using RiskWorksheetPreview = std::function<void(TReportOpts& worksheet, bool& printed)>;
// Shows the worksheet of the item under the grid's cursor: nothing unless that cell is an item
// (template, product risk or problem). The primary filter's result bits of the current element
// are replaced by the one item's bit for the preview and restored afterwards by applying the
// primary filter again; an export file name the preview chose is kept in the Risk Detail record.
// True when the preview ran.
bool showRiskWorksheet(MainWorkspace& workspace, const RiskWorksheetPreview& preview);

// ---- Display options ----
// After the Display Options dialog was confirmed with a new active impact type: the Risk Matrix
// and Risk Detail records that followed the old type take the new one.
void followImpactTypeChange(int32_t oldType, int32_t newType);
// The display signature: the main font's text and the ten display colours, each as eight
// hexadecimal digits; two signatures differ when font or colours changed.
std::string DisplaySignature(const std::string& fontText, const std::array<int32_t, 10>& colours);
// Clearing the recent-file list (index 0 the oldest, 4 the newest): the newest entry stays while
// elements are open, since it names an open file.
void ClearRecentFiles(std::array<std::string, 5>& recentFiles, bool elementsOpen);

// ---- Keyboard help ----
// The main window's own keys (the extra text of its keyboard help, controls/KeyboardHelp.h).
extern const char* const kMainWindowKeyHelp;
// The keys as the commands stand now: a key whose command nobody carries out yet is left out.
std::string mainWindowKeyHelp(const CommandRegistry& commands);

// ---- Version panel and current-element label ----
// The identification message of a double click on the version label.
std::string versionTestIdMessage();
// Whether the point (x, y) lies on the label at left/top with the width and height given.
bool pointOnLabel(int32_t x, int32_t y, int32_t left, int32_t top, int32_t width, int32_t height);
// Removes the current element's demonstration marker: the marker's bytes become zero, the label
// loses its "  [DEMO]", the element is marked modified. False without a current element.
bool clearDemoMarker(MainWorkspace& workspace);

} // namespace korva
