/*
 * Works on bit sets held in byte blocks whose length comes with the span. Single-bit calls go
 * through inRange and maskOf, block calls through cappedCount, so bit numbers and byte counts
 * beyond a block do not reach its memory.
 */
#include "model/UteqBits.h"

#include <algorithm>
#include <array>

namespace korva {

namespace {

// Set bits per byte value, computed at compile time: entry 0x0B is 3.
constexpr std::array<uint8_t, 256> kBitCounts = [] {
    std::array<uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value)
        for (int bit = 0; bit < 8; ++bit) table[value] += (value >> bit) & 1;
    return table;
}();

bool inRange(size_t length, int32_t n) {
    // With 2 bytes, bit 15 gives 15 / 8 = 1 and passes, while bit 16 gives 2 and fails.
    return n >= 0 && static_cast<uint32_t>(n) / 8 < length;
}

uint8_t maskOf(int32_t n) {
    // Bit 10 is 0x80 >> 2 = 0x20, in byte 1.
    return static_cast<uint8_t>(0x80U >> (n % 8));
}

size_t cappedCount(int32_t byteCount, size_t length) {
    if (byteCount <= 0) return 0;
    return std::min(static_cast<size_t>(byteCount), length);
}

} // namespace

void SetBit(std::span<uint8_t> bits, int32_t n) {
    if (inRange(bits.size(), n)) bits[static_cast<size_t>(n) / 8] |= maskOf(n);
}

void ClearBit(std::span<uint8_t> bits, int32_t n) {
    if (inRange(bits.size(), n))
        bits[static_cast<size_t>(n) / 8] &= static_cast<uint8_t>(~maskOf(n));
}

bool TestBit(std::span<const uint8_t> bits, int32_t n) {
    return inRange(bits.size(), n) && (bits[static_cast<size_t>(n) / 8] & maskOf(n)) != 0;
}

void AndBits(std::span<uint8_t> a, std::span<const uint8_t> b, int32_t byteCount) {
    size_t count = cappedCount(byteCount, std::min(a.size(), b.size()));
    for (size_t i = 0; i < count; ++i) a[i] &= b[i];
}

void OrBits(std::span<uint8_t> a, std::span<const uint8_t> b, int32_t byteCount) {
    size_t count = cappedCount(byteCount, std::min(a.size(), b.size()));
    for (size_t i = 0; i < count; ++i) a[i] |= b[i];
}

bool BitsEqual(std::span<const uint8_t> a, std::span<const uint8_t> b, int32_t byteCount) {
    // Not capped by either block yet, so that differing lengths show: a count of 4 on blocks of 2
    // and 3 bytes compares 2 with 3 and gives false.
    const size_t wanted = cappedCount(byteCount, SIZE_MAX);
    const size_t countA = std::min(wanted, a.size());
    const size_t countB = std::min(wanted, b.size());
    if (countA != countB) return false;
    return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(countA), b.begin());
}

int32_t CountBits(std::span<const uint8_t> bits, int32_t byteCount) {
    size_t count = cappedCount(byteCount, bits.size());
    int32_t total = 0;
    for (size_t i = 0; i < count; ++i) total += kBitCounts[bits[i]];
    return total;
}

Abyte AllocZeroed(int32_t size) {
    // Parentheses matter: braces would make a list of two bytes.
    return Abyte(size > 0 ? static_cast<size_t>(size) : 0, 0);
}

} // namespace korva
