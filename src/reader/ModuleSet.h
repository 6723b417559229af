#pragma once
// Module sets: one bit per module, most significant bit first (module n is bit $80 >> (n % 8)
// of byte n / 8), as the word index, search scopes, results and visited lists hold them.
#include <bit>
#include <cstdint>
#include <vector>

namespace reader {

using ModuleSet = std::vector<uint8_t>;

inline bool moduleInSet(const ModuleSet& set, uint32_t module) {
    const uint32_t byte = module / 8;
    return byte < set.size() && (set[byte] & (0x80u >> (module % 8))) != 0;
}
inline void addModule(ModuleSet& set, uint32_t module) {
    const uint32_t byte = module / 8;
    if (byte < set.size()) set[byte] = static_cast<uint8_t>(set[byte] | (0x80u >> (module % 8)));
}
inline void removeModule(ModuleSet& set, uint32_t module) {
    const uint32_t byte = module / 8;
    if (byte < set.size()) set[byte] = static_cast<uint8_t>(set[byte] & ~(0x80u >> (module % 8)));
}
inline int32_t countModules(const ModuleSet& set) {
    int32_t n = 0;
    for (uint8_t b : set) n += std::popcount(b);
    return n;
}

} // namespace reader
