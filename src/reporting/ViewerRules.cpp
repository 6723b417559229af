#include "reporting/ViewerRules.h"

#include <cmath>

#include "model/NumUtils.h"

namespace korva {

LedBarLayout LayoutPageLeds(int32_t pages, int32_t width) {
    LedBarLayout l;
    if (pages <= 0) return l;
    if (pages <= 255) {
        for (int32_t w = 20; w >= 6; --w) {
            if (pages * (w + 1) - 1 <= width) return {pages, w, 1};
        }
        for (int32_t w = 6; w >= 5; --w) {
            if (pages * (w - 1) + 1 <= width) return {pages, w, -1};
        }
    }
    int32_t n = std::min(255, pages - 1);
    while (n > 1 && 3 * n > width) --n;
    if (pages == 1) n = 1;
    return {std::max(1, n), 3, 0};
}

int32_t PageOfLed(int32_t index, int32_t leds, int32_t pages) {
    if (leds >= pages) return index + 1;
    return MulDiv(index + 1, pages, leds);
}

int32_t LedOfPage(int32_t page, int32_t leds, int32_t pages) {
    if (leds >= pages) return page - 1;
    return MulDiv(page - 1, leds, pages);
}

double ZoomScale(int32_t step) {
    return std::pow(2.0, step / 10.0);
}

int32_t FitZoomStep(double paperWidth, double paperHeight, int32_t boxWidth, int32_t boxHeight) {
    int32_t z = kMaxZoomStep;
    for (; z >= kMinZoomStep; --z) {
        const double s = ZoomScale(z);
        if (paperHeight * s < boxHeight && paperWidth * s < boxWidth) return z;
    }
    return z;
}

std::string CheckExportRange(int32_t fromValue, int32_t toValue, int32_t pageCount) {
    if (fromValue < 1) return "The 'From' value cannot be empty and must be a positive value.";
    if (fromValue > pageCount)
        return "This value is not with the page range.\rEnter a number between 1 and " +
               std::to_string(pageCount);
    if (toValue < 0) return "The 'To' value cannot be empty and must be a positive value.";
    if (toValue < fromValue) return "The 'From' value cannot be greater than the 'To' value.";
    return {};
}

int32_t RangeEditValue(const std::string& text, int32_t emptyValue) {
    if (text.empty()) return emptyValue;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        if (value > 99999) return 99999;
    }
    return static_cast<int32_t>(value);
}

} // namespace korva
