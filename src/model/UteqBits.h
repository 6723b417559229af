#pragma once
// Bit sets and assign-if-changed setters.
//
// A bit set is a block of bytes whose length its owner fixes (1,024 bytes for the 8,192 items
// of one filter result, a few bytes for header flags). Bit N lies in byte N / 8 under the mask
// 0x80 >> (N % 8): bit 0 is the most significant bit of the first byte. Element files store
// every bit set in this numbering, so it must not change.
//
// The setters store a value only when it differs and say whether they did, so that an editor
// can or their results together into its "modified" flag.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/KeptText.h"

namespace korva {

// The byte block that ends most element records, and the byte form of a transaction.
using Abyte = std::vector<uint8_t>;

// Bit numbers outside the block (negative, or at or past 8 x its length) are ignored: setting
// or clearing them changes nothing and testing them gives false.
void SetBit(std::span<uint8_t> bits, int32_t n);
void ClearBit(std::span<uint8_t> bits, int32_t n);
bool TestBit(std::span<const uint8_t> bits, int32_t n);

// Byte counts are capped at the length of the blocks; a count <= 0 does nothing.
// Each of the first `byteCount` bytes of `a` becomes a AND b, or a OR b.
void AndBits(std::span<uint8_t> a, std::span<const uint8_t> b, int32_t byteCount);
void OrBits(std::span<uint8_t> a, std::span<const uint8_t> b, int32_t byteCount);
// The first `byteCount` bytes of both blocks are equal (true for byteCount <= 0). Blocks too
// short for the count are unequal unless both end at the same place with equal bytes.
bool BitsEqual(std::span<const uint8_t> a, std::span<const uint8_t> b, int32_t byteCount);
// Number of set bits in the first `byteCount` bytes.
int32_t CountBits(std::span<const uint8_t> bits, int32_t byteCount);

// A zero-filled block of `size` bytes (empty for size <= 0). Records of the element model are
// value-initialised by their constructors instead of being allocated as raw zeroed memory.
Abyte AllocZeroed(int32_t size);

namespace detail {
template <typename T, typename V> bool assignIfChanged(T& variable, const V& value) {
    if (variable == value) return false;
    variable = value;
    return true;
}
} // namespace detail

inline bool AssignIfChangedInt(int32_t& variable, int32_t value) {
    return detail::assignIfChanged(variable, value);
}
inline bool AssignIfChangedSmallInt(int16_t& variable, int16_t value) {
    return detail::assignIfChanged(variable, value);
}
inline bool AssignIfChangedByte(uint8_t& variable, uint8_t value) {
    return detail::assignIfChanged(variable, value);
}
inline bool AssignIfChangedWord(uint16_t& variable, uint16_t value) {
    return detail::assignIfChanged(variable, value);
}
template <typename T> bool AssignIfChangedPtr(T*& variable, T* value) {
    return detail::assignIfChanged(variable, value);
}
inline bool AssignIfChangedChar(char& variable, char value) {
    return detail::assignIfChanged(variable, value);
}
// Compared byte by byte, case-sensitively.
inline bool AssignIfChangedStr(std::string& variable, std::string_view value) {
    if (std::string_view(variable) == value) return false;
    variable.assign(value);
    return true;
}
inline bool AssignIfChangedStr(TText& variable, std::string_view value) {
    if (variable.view() == value) return false;
    variable.assign(value);
    return true;
}
inline bool AssignIfChangedBool(bool& variable, bool value) {
    return detail::assignIfChanged(variable, value);
}
inline bool AssignIfChangedColor(uint32_t& variable, uint32_t value) {
    return detail::assignIfChanged(variable, value);
}

} // namespace korva
