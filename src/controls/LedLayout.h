#pragma once
// The LED meter (TLEDBlock) without drawing: the states of its LEDs, the meter reading, the
// size of the block and where each LED lies. The widget (controls/qt/LedBlock.h) paints from
// it.
#include <array>
#include <cstdint>

namespace korva {

enum TLEDState : uint8_t { lsUnknown, lsOff, lsOn, lsIdle, lsError };
enum TLEDOrientation : uint8_t { loVertical, loHorizontal };

// A rectangle given by its top-left corner and size.
struct LedRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool contains(int32_t px, int32_t py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

class LedBlockModel {
public:
    LedBlockModel();

    TLEDOrientation orientation = loHorizontal;
    int32_t ledWidth = 12;
    int32_t ledHeight = 5;
    int32_t margin = -1;        // negative counts as 1
    bool framePenClear = false; // the block's pen draws no frame
    bool ledPenClear = false;   // the style's pen draws no LED border

    uint8_t ledCount() const { return count_; }
    void setLedCount(uint8_t count) { count_ = count; }

    // The gap between LEDs. -1 makes neighbouring LEDs share their border; 255, the same
    // value as an unsigned byte, means that too.
    int32_t spacing() const { return spacing_; }
    void setSpacing(int32_t value) { spacing_ = value == 255 ? -1 : value; }

    // Each returns true when a state changed (the widget then repaints).
    bool switchLed(int32_t index, bool on) { return setLedState(index, on ? lsOn : lsOff); }
    bool setLedState(int32_t index, TLEDState state);
    TLEDState ledState(int32_t index) const;
    void allLedsOff();

    int32_t meter() const { return meter_; }
    // Stores the reading; a reading of 0 or more lights that many LEDs (at most the count)
    // and leaves the others idle. Returns true when anything changed.
    bool setMeter(int32_t value);

    int32_t effectiveMargin() const { return margin < 0 ? 1 : margin; }
    // The block's size in pixels.
    int32_t width() const;
    int32_t height() const;
    // Where LED `index` lies (its hit area; painting adds one pixel with a clear LED pen).
    LedRect ledRect(int32_t index) const;
    // The first LED whose rectangle holds the point; -1 when none.
    int32_t ledAtPos(int32_t x, int32_t y) const;

private:
    uint8_t count_ = 4;
    int32_t spacing_ = 1;
    int32_t meter_ = -1;
    std::array<TLEDState, 256> states_{};
};

} // namespace korva
