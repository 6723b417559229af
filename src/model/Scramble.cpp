#include "model/Scramble.h"

#include "model/ScrambleKeys.h"

#include <zlib.h>

namespace korva {

void ScrambleBytes(uint32_t key, uint32_t position, void* buffer, size_t length) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    // Unsigned arithmetic: every product and sum wraps modulo 2^32 as the keystream needs.
    const uint32_t step = key * kScrambleMultiplier;
    uint32_t state = key * (position + kScrambleAddend) * kScrambleMultiplier;
    for (size_t i = 0; i < length; ++i) {
        bytes[i] ^= static_cast<uint8_t>((state ^ (state >> 8)) & 0xFF);
        state += step;
    }
}

uint32_t crc32Register(std::string_view text) {
    // zlib inverts the register before and after the run; the standard result is therefore
    // the complement of the register we want.
    const uLong crc = crc32_z(0L, reinterpret_cast<const Bytef*>(text.data()),
                              static_cast<z_size_t>(text.size()));
    return ~static_cast<uint32_t>(crc);
}

} // namespace korva
