/*
 * Turns the flag byte into the panel's label text and decides whether the panel shows, both from
 * the low seven bits.
 */
#include "shell/WarningPanel.h"

#include <array>

namespace korva {

namespace {

constexpr std::array<const char*, 7> kWarningTexts = {
    "  The risk ranges are not equal for all the open Elements  ",
    "  \"!\" indicates templates modified by software  ",
    "  \"!!\" templates had internal math errors (automatically corrected)  ",
    "  \"!!\" templates had invalid personnel data (automatically corrected)  ",
    "",
    "",
    "",
};

} // namespace

std::string warningPanelText(uint8_t flags) {
    std::string text;
    for (int bit = 0; bit < 7; ++bit) {
        if ((flags & (1u << bit)) == 0) continue;
        text += kWarningTexts[static_cast<size_t>(bit)];
        // Keeps just the bits above this one: for flags 0x05, bit 0 leaves 0x04 and gets a dash,
        // bit 2 leaves 0 and ends the text.
        const unsigned higher = flags & 0x7Fu & ~((2u << bit) - 1u);
        if (higher != 0) text += '-';
    }
    return text;
}

bool warningPanelVisible(uint8_t flags) {
    return (flags & 0x7F) != 0;
}

} // namespace korva
