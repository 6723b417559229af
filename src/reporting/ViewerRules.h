#pragma once
// The rules of the report viewer and its export dialog that need no window: the page index's
// LED layout and the pages its LEDs stand for, the zoom steps and the fitting one, and the
// checks of an entered page range.
#include <cstdint>
#include <functional>
#include <string>

namespace korva {

struct LedBarLayout {
    int32_t ledCount = 0;
    int32_t ledWidth = 0;
    int32_t spacing = 1; // 1 gap, -1 overlapping borders, 0 none
};

// The LEDs for `pages` pages in `width` pixels.
LedBarLayout layoutPageLeds(int32_t pages, int32_t width);
// The width the LEDs of a layout take, from the left edge of the first to the right edge of
// the last.
int32_t pageLedsWidth(const LedBarLayout& layout);
// The width the page index leaves its LEDs in a viewer `windowWidth` wide, the bar starting
// `barLeft` pixels from the window's left edge; never below 0.
int32_t pageLedsRoom(int32_t windowWidth, int32_t barLeft);
// The page the LED at `index` (from 0) stands for, and the LED that page lights.
int32_t pageOfLed(int32_t index, int32_t leds, int32_t pages);
int32_t ledOfPage(int32_t page, int32_t leds, int32_t pages);

inline constexpr int32_t kMinZoomStep = -40;
inline constexpr int32_t kMaxZoomStep = 30;
// 2 to the power step / 10.
double ZoomScale(int32_t step);
// The largest step from 30 down whose scaled paper fits the box (lower and narrower); -41
// when none does.
int32_t FitZoomStep(double paperWidth, double paperHeight, int32_t boxWidth, int32_t boxHeight);

// The message that refuses an entered page range, empty when it is accepted. `fromValue` and
// `toValue` are the numbers typed (-1 for no number; an empty to-edit gives 99999).
std::string checkExportRange(int32_t fromValue, int32_t toValue, int32_t pageCount);
// The number an edit holds: -1 when not a number, `emptyValue` when empty.
int32_t rangeEditValue(const std::string& text, int32_t emptyValue);

// The options of the viewer's export: the file, all pages (0) or a page range (1).
struct TExportOpts {
    std::string fileName;
    uint8_t rangeMode = 0;
    int32_t fromPage = 1;
    int32_t toPage = 1;
    int32_t pageCount = 1;
};

// The range the export dialog starts with: a from-page outside 1..pageCount becomes 1, a
// to-page below it or above pageCount becomes pageCount.
void normalizeExportRange(TExportOpts& opts);

// True for a presentation file name: its extension, trimmed, upper-cased and cut to five
// characters, is ".PPT" or ".PPTX".
bool isPresentationFileName(const std::string& file);

// The file choice of the export dialog: `saveDialog` shows the offered name and returns the
// file chosen (empty: cancelled); `exists` tells whether a file is there; `ask` puts the
// overwrite question (Yes, No or Cancel). A wrong extension opens the dialog again without a
// message; No opens it again; Cancel keeps `current`. Returns the file to use.
std::string ChooseExportFile(const std::string& current,
                             const std::function<std::string(const std::string&)>& saveDialog,
                             const std::function<bool(const std::string&)>& exists,
                             const std::function<int(const std::string&)>& ask);

// The overwrite question for a chosen file.
std::string exportOverwriteQuestion(const std::string& name);
// The name the export's file dialog starts with: `offered` when it names its folder; a bare name
// (or none) in the folder of the last export when there was one, else in `reportsFolder`.
std::string exportDialogStart(const std::string& offered, const std::string& lastFolder,
                              const std::string& reportsFolder);
// The folder of the last file chosen for an export this session ("" before the first), with
// its trailing '/'.
std::string& lastExportFolder();

} // namespace korva
