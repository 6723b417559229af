#pragma once
// Inline forms of the bit-set routines (model/UteqBits.h) for the filter's inner loops, which
// test and set several bits for every item and question of every open element. Same numbering
// (bit n is mask 0x80 >> (n % 8) of byte n / 8) and the same rule that bits outside the block
// are ignored.
#include <cstdint>
#include <span>

namespace korva::filterbits {

inline bool Test(std::span<const uint8_t> bits, int32_t n) {
    const uint32_t byte = static_cast<uint32_t>(n) >> 3;
    return n >= 0 && byte < bits.size() && (bits[byte] & (0x80u >> (n & 7))) != 0;
}

inline void Set(std::span<uint8_t> bits, int32_t n) {
    const uint32_t byte = static_cast<uint32_t>(n) >> 3;
    if (n >= 0 && byte < bits.size()) bits[byte] |= static_cast<uint8_t>(0x80u >> (n & 7));
}

inline void Clear(std::span<uint8_t> bits, int32_t n) {
    const uint32_t byte = static_cast<uint32_t>(n) >> 3;
    if (n >= 0 && byte < bits.size()) bits[byte] &= static_cast<uint8_t>(~(0x80u >> (n & 7)));
}

} // namespace korva::filterbits
