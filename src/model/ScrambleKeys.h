#pragma once
// The two constants of the body keystream. Element file bodies and the transaction payloads
// exchanged with the element server go through the same ScrambleBytes, so both must use these
// exact values: a file or a payload scrambled under other values cannot be read back.
#include <cstdint>

namespace korva {

// Added to the byte position before the key is applied.
inline constexpr uint32_t kScrambleAddend = 17;
// Multiplies the key; key * kScrambleMultiplier is also the step between two bytes.
inline constexpr uint32_t kScrambleMultiplier = 251;

} // namespace korva
