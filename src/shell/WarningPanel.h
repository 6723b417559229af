#pragma once
// The warning panel under the main window's tool bar: which conditions it shows, as bits of the
// main window's WarningPanelFlags byte (bit n is the mask 2 to the power n).
#include <cstdint>
#include <string>

namespace korva {

inline constexpr uint8_t kWarnRiskRangesDiffer = 0x01;   // bit 0
inline constexpr uint8_t kWarnChangedByProgram = 0x02;   // bit 1: items marked "!"
inline constexpr uint8_t kWarnMathErrors = 0x04;         // bit 2: "!!" after a calculation fix
inline constexpr uint8_t kWarnInvalidPersonnel = 0x08;   // bit 3: "!!" after a person fix
inline constexpr uint8_t kWarnBeginDateCorrected = 0x80; // bit 7: no text of its own

// The label text: for bits 0 to 6 from low to high, the text of every set bit, each followed
// by "-" when a higher one of these bits is also set.
std::string warningPanelText(uint8_t flags);

// The panel is shown while any of bits 0 to 6 is set.
bool warningPanelVisible(uint8_t flags);

} // namespace korva
