/*
 * Computes the pixel geometry of the password box from two font measures, with scaleRounded
 * turning each figure in dialog units into pixels.
 */
#include "controls/PwdQueryLayout.h"

namespace korva {

namespace {

// number * numerator / denominator with a 64-bit intermediate, rounded half away from zero.
int32_t scaleRounded(int32_t number, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    int64_t divisor = denominator;
    if (divisor < 0) {
        divisor = -divisor;
        product = -product;
    }
    // Half the divisor is added before the division: 38 units at width 7 give 266, and (266 + 2) /
    // 4 = 67.
    const int64_t half = divisor / 2;
    const int64_t result =
        product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
    return static_cast<int32_t>(result);
}

} // namespace

int32_t AverageCharWidth(int32_t sampleWidth) {
    return sampleWidth / static_cast<int32_t>(kDialogUnitSample.size());
}

TPasswordQueryLayout computePasswordQueryLayout(int32_t charWidth, int32_t lineHeight) {
    const auto x = [charWidth](int32_t units) { return scaleRounded(units, charWidth, 4); };
    const auto y = [lineHeight](int32_t units) { return scaleRounded(units, lineHeight, 8); };

    TPasswordQueryLayout layout;
    layout.clientWidth = x(180);
    layout.clientHeight = y(63);
    layout.label = {x(8), y(8), 0, 0};
    layout.edit = {x(8), y(19), x(164), 0};
    // The buttons are centred: 38 units of margin, 50 of button, a gap of 4, 50 of button and 38
    // of margin make 180.
    layout.okButton = {x(38), y(41), x(50), y(14)};
    layout.cancelButton = {x(92), y(41), x(50), y(14)};
    return layout;
}

} // namespace korva
