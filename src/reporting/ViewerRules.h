#pragma once
// The rules of the report viewer and its export dialog that need no window: the page index's
// LED layout and the pages its LEDs stand for, the zoom steps and the fitting one, and the
// checks of an entered page range.
#include <cstdint>
#include <string>

namespace korva {

struct LedBarLayout {
    int32_t ledCount = 0;
    int32_t ledWidth = 0;
    int32_t spacing = 1; // 1 gap, -1 overlapping borders, 0 none
};

// The LEDs for `pages` pages in `width` pixels.
LedBarLayout LayoutPageLeds(int32_t pages, int32_t width);
// The page the LED at `index` (from 0) stands for, and the LED that page lights.
int32_t PageOfLed(int32_t index, int32_t leds, int32_t pages);
int32_t LedOfPage(int32_t page, int32_t leds, int32_t pages);

inline constexpr int32_t kMinZoomStep = -40;
inline constexpr int32_t kMaxZoomStep = 30;
// 2 to the power step / 10.
double ZoomScale(int32_t step);
// The largest step from 30 down whose scaled paper fits the box (lower and narrower); -41
// when none does.
int32_t FitZoomStep(double paperWidth, double paperHeight, int32_t boxWidth, int32_t boxHeight);

// The message that refuses an entered page range, empty when it is accepted. `fromValue` and
// `toValue` are the numbers typed (-1 for no number; an empty to-edit gives 99999).
std::string CheckExportRange(int32_t fromValue, int32_t toValue, int32_t pageCount);
// The number an edit holds: -1 when not a number, `emptyValue` when empty.
int32_t RangeEditValue(const std::string& text, int32_t emptyValue);

} // namespace korva
