/*
 * Keeps the states of a row or column of LEDs and works out its size, the place of each LED and
 * the LED under a point. The meter overwrites the states of the LEDs in use, while single LEDs can
 * still be set afterwards. Drawing positions and hit tests share one rectangle calculation, so
 * they agree.
 */
#include "controls/LedLayout.h"

#include <algorithm>

namespace korva {

LedBlockModel::LedBlockModel() {
    states_.fill(lsOff);
}

// True only when the state changed.
bool LedBlockModel::setLedState(int32_t index, TLEDState state) {
    if (index < 0 || index >= count_ || states_[static_cast<size_t>(index)] == state) return false;
    states_[static_cast<size_t>(index)] = state;
    return true;
}

TLEDState LedBlockModel::ledState(int32_t index) const {
    if (index < 0 || index >= count_) return lsUnknown;
    return states_[static_cast<size_t>(index)];
}

void LedBlockModel::allLedsOff() {
    states_.fill(lsOff);
}

bool LedBlockModel::setMeter(int32_t value) {
    if (value == meter_) return false;
    meter_ = value;
    // A negative value is stored but leaves the LED states as they are.
    if (value < 0) return true;
    meter_ = std::min<int32_t>(value, count_);
    for (int32_t i = 0; i < count_; ++i)
        states_[static_cast<size_t>(i)] = i < meter_ ? lsOn : lsIdle;
    return true;
}

int32_t LedBlockModel::width() const {
    const int32_t m = effectiveMargin();
    // A visible frame takes one pixel on each side.
    const int32_t f = framePenClear ? 0 : 2;
    if (orientation == loVertical) return 2 * m + ledWidth + f;
    return 2 * m + count_ * ledWidth + spacing_ * (count_ - 1) + f;
}

int32_t LedBlockModel::height() const {
    const int32_t m = effectiveMargin();
    const int32_t f = framePenClear ? 0 : 2;
    if (orientation == loHorizontal) return 2 * m + ledHeight + f;
    return 2 * m + count_ * ledHeight + spacing_ * (count_ - 1) + f;
}

LedRect LedBlockModel::ledRect(int32_t index) const {
    const int32_t m = effectiveMargin();
    const int32_t c = framePenClear ? 1 : 0;
    LedRect rect{m + 1 - c, m + 1 - c, ledWidth, ledHeight};
    if (orientation == loHorizontal) {
        rect.x += index * (ledWidth + spacing_);
    } else {
        // LED 0 is at the bottom. With margin 0, a visible frame and three LEDs 10 high spaced by
        // 2, the height is 36 and the tops are 25, 13 and 1.
        rect.y = height() - (m + ledHeight + 1 - c) - index * (ledHeight + spacing_);
    }
    return rect;
}

int32_t LedBlockModel::ledAtPos(int32_t x, int32_t y) const {
    for (int32_t i = 0; i < count_; ++i)
        if (ledRect(i).contains(x, y)) return i;
    return -1;
}

} // namespace korva
