/*
 * Looks up words and their synonyms in a file of fixed-size records held in memory. load must
 * succeed first, as it sets the record count and the base number needed to unscramble the words.
 * find turns a word into its record number, and ringWords follows the links from there and
 * collects the words it meets. Record 0 supplies the base and is never read as a word.
 */
#include "reader/Synonyms.h"

#include "platform/PlainText.h"
#include "reader/Handbook.h"

#include <algorithm>

namespace reader {

uint32_t NextRandom(uint32_t& state, uint32_t range) {
    state = state * 134775813u + 1u;
    return range == 0 ? 0 : (state >> 16) % range;
}

// Draws a number for every byte, even one left unchanged, so both directions stay in step.
// Printable bytes stay printable: "A" (65) with 90 gives 32 + (33 + 90) % 95 = 60.
void scrambleSynonymWord(char* chars, uint32_t record, uint32_t base) {
    uint32_t state = record + base;
    for (size_t i = 0; i < kSynonymWordSize; ++i) {
        const uint32_t r = NextRandom(state, 95);
        const auto b = static_cast<uint8_t>(chars[i]);
        if (b >= 32 && b <= 126) chars[i] = static_cast<char>(32 + (b - 32 + r) % 95);
    }
}

void unscrambleSynonymWord(char* chars, uint32_t record, uint32_t base) {
    uint32_t state = record + base;
    for (size_t i = 0; i < kSynonymWordSize; ++i) {
        const uint32_t r = NextRandom(state, 95);
        const auto b = static_cast<uint8_t>(chars[i]);
        // The 95 is added before `r` is taken off because the sum is unsigned and would wrap below
        // zero: 60 with 90 gives 32 + (28 + 95 - 90) % 95 = 65.
        if (b >= 32 && b <= 126) chars[i] = static_cast<char>(32 + (b - 32 + 95 - r) % 95);
    }
}

bool SynonymsFile::load(std::string bytes) {
    bytes_ = std::move(bytes);
    count_ = 0;
    base_ = 0;
    if (bytes_.size() < kSynonymRecordSize) return false;
    // A partial record at the end is ignored. The cap matches the 16-bit links, which reach no
    // further than record 65535.
    count_ = static_cast<int32_t>(std::min<size_t>(bytes_.size() / kSynonymRecordSize, 65536));
    const auto* p = reinterpret_cast<const uint8_t*>(bytes_.data());
    base_ =
        uint32_t{p[5]} | (uint32_t{p[6]} << 8) | (uint32_t{p[7]} << 16) | (uint32_t{p[8]} << 24);
    return true;
}

std::string SynonymsFile::word(int32_t record) const {
    if (record <= 0 || record >= count_) return {};
    const size_t at = static_cast<size_t>(record) * kSynonymRecordSize;
    char chars[kSynonymWordSize];
    std::copy_n(bytes_.data() + at + 1, kSynonymWordSize, chars);
    unscrambleSynonymWord(chars, static_cast<uint32_t>(record), base_);
    // The stored length is capped, so a damaged one cannot read beyond `chars`.
    const size_t length = std::min<size_t>(static_cast<uint8_t>(bytes_[at]), kSynonymWordSize);
    return platform::toAsciiUpper(platform::trimmed(std::string_view(chars, length)));
}

// A binary search: the records must be in byte order of their trimmed, upper-cased words, and
// `target` must be in that form too.
int32_t SynonymsFile::find(std::string_view target) const {
    int32_t lo = 1, hi = count_ - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const std::string w = word(mid);
        const int c = std::string_view(w).compare(target);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// Little-endian, with no range check: the caller must pass an existing record and a link from 0 to
// 2.
uint16_t SynonymsFile::link(int32_t record, int32_t which) const {
    const size_t at =
        static_cast<size_t>(record) * kSynonymRecordSize + 22 + static_cast<size_t>(which) * 2;
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes_[at]) |
                                 (static_cast<uint8_t>(bytes_[at + 1]) << 8));
}

uint8_t SynonymsFile::selector(int32_t record) const {
    return static_cast<uint8_t>(bytes_[static_cast<size_t>(record) * kSynonymRecordSize + 21]);
}

std::vector<std::string> SynonymsFile::ringWords(int32_t start) const {
    std::vector<std::string> words;
    if (start <= 0 || start >= count_) return words;
    for (int32_t ring = 0; ring < 3 && link(start, ring) != 0; ++ring) {
        int32_t current = start;
        int32_t which = ring;
        // The step limit ends a chain that loops without coming back to `start`.
        for (int32_t steps = 0; steps < count_; ++steps) {
            const int32_t next = link(current, which);
            if (next <= 0 || next >= count_) break;
            words.push_back(word(next));
            // Tested after the word is added, so a closed ring ends with the start word itself.
            if (next == start) break;
            // Two bits per link tell which link to follow in the next record. With selector 6
            // (binary 0110), arriving by link 0 gives 2 and by link 1 gives 1; the value 3 ends
            // the chain.
            which = (selector(current) >> (2 * which)) & 3;
            if (which > 2) break;
            current = next;
        }
    }
    return words;
}

} // namespace reader
