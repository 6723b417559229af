#pragma once
// The user-defined flags of items (an item's `udf`, letters A .. H) and which of them an element
// uses (its `udfActive`, A .. F). Every reader and writer of the flags maps a letter to its bit
// through udfBit, so that the editors, the filters, the reports, the XML and the element file
// agree.
#include <cstdint>

namespace korva {

// The bit of flag `letter` (0 for A .. 7 for H). The flags are numbered as every bit set of the
// element, from the most significant bit of the byte: A is $80, F is $04, H is $01; the element
// file and the XML letters keep this order. 0 for a letter outside A .. H.
constexpr uint8_t udfBit(int32_t letter) {
    return letter >= 0 && letter < 8 ? static_cast<uint8_t>(0x80u >> letter) : uint8_t{0};
}

// Whether flag `letter` is set in `bits` (an item's `udf` or the element's `udfActive`).
constexpr bool hasUdf(uint32_t bits, int32_t letter) {
    return (bits & udfBit(letter)) != 0;
}

} // namespace korva
