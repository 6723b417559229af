#pragma once
// The position-keyed keystream that hides element file bodies and server transaction
// payloads, and the CRC-32 register that turns a security key into a scramble key.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korva {

// XORs `length` bytes of `buffer` in place with the keystream of `key`, the first byte being
// at absolute stream position `position`. The state of the byte at position q is always
// key * (q + A) * M (mod 2^32), so data may be scrambled in pieces of any size and
// unscrambled in other pieces as long as every call is given the absolute position of its
// first byte. The same call unscrambles; a key of 0 leaves the data as it is.
void ScrambleBytes(uint32_t key, uint32_t position, void* buffer, size_t length);

// The register of the standard reflected CRC-32 (polynomial $EDB88320) run over the bytes
// of `text` from $FFFFFFFF, without the final inversion: the bitwise complement of the usual
// CRC-32. The empty text gives $FFFFFFFF. A secured element's body is scrambled under it.
uint32_t crc32Register(std::string_view text);

} // namespace korva
