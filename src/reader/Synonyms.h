#pragma once
// The synonyms file: fixed records of 28 bytes. Record 0 is a header whose bytes 5 to 8 hold
// the base value of the scrambling; every other record holds a scrambled word SS[20], a ring
// selector byte and three uint16 links, and the records are sorted by their plain upper-case
// words. Each synonym ring is a cycle of records that returns to its start.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

inline constexpr size_t kSynonymRecordSize = 28;
inline constexpr size_t kSynonymWordSize = 20;

// The generator behind the scrambling, kept only for it (its own state, never the platform's
// random numbers): a 32-bit linear congruential generator whose draw is the upper 16 bits of
// the new state modulo `range`.
uint32_t NextRandom(uint32_t& state, uint32_t range);

// Scrambles (or restores) the 20 character bytes of a word field of record `record` with
// the file's base value. Printable bytes (32 to 126) are shifted within that range; other
// bytes stay as they are.
void scrambleSynonymWord(char* chars, uint32_t record, uint32_t base);
void unscrambleSynonymWord(char* chars, uint32_t record, uint32_t base);

class SynonymsFile {
public:
    // False when the bytes cannot be a synonyms file (shorter than the header record).
    bool load(std::string bytes);
    int32_t recordCount() const { return count_; }
    uint32_t base() const { return base_; }
    // The plain word of a record: unscrambled, trimmed, upper case.
    std::string word(int32_t record) const;
    // The record holding `word` (upper case), -1 when none.
    int32_t find(std::string_view word) const;
    // The words met walking each ring that leaves `record`, ring after ring; each ring ends
    // with the start word itself. A walk that meets a link out of range, a zero link or more
    // steps than there are records (a damaged file) ends that ring there.
    std::vector<std::string> ringWords(int32_t record) const;

private:
    uint16_t link(int32_t record, int32_t which) const;
    uint8_t selector(int32_t record) const;

    std::string bytes_;
    int32_t count_ = 0;
    uint32_t base_ = 0;
};

} // namespace reader
