/*
 * Checks the scrambling routine against a second, byte-by-byte calculation of its keystream, then
 * checks that scrambling twice restores the data, even when the second pass is cut into pieces.
 * What ties the pieces together is the absolute position passed with each call. The last tests pin
 * the CRC register to known values and to its treatment of raw bytes.
 */
#include "model/Scramble.h"
#include "model/ScrambleKeys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

using namespace korva;

namespace {

std::vector<uint8_t> sampleBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// The keystream byte of one absolute position, computed straight from the definition.
uint8_t keystreamAt(uint32_t key, uint32_t position) {
    const uint32_t state = key * (position + kScrambleAddend) * kScrambleMultiplier;
    return static_cast<uint8_t>((state & 0xFF) ^ ((state >> 8) & 0xFF));
}

} // namespace

TEST(ScrambleBytes, MatchesThePositionKeyedDefinition) {
    const uint32_t key = 0xA5C3F00Du;
    // XOR with zero gives the other operand, so scrambling zeros exposes the keystream itself.
    std::vector<uint8_t> zeros(300, 0);
    ScrambleBytes(key, 1000, zeros.data(), zeros.size());
    for (uint32_t i = 0; i < zeros.size(); ++i)
        ASSERT_EQ(zeros[i], keystreamAt(key, 1000 + i)) << i;
}

TEST(ScrambleBytes, PositionNearTheTopWrapsLikeThe32BitState) {
    const uint32_t key = 0x01234567u;
    std::vector<uint8_t> zeros(40, 0);
    // Sixteen bytes fit below the top of the range; from index 16 on, the position wraps to 0.
    const uint32_t start = 0xFFFFFFF0u;
    ScrambleBytes(key, start, zeros.data(), zeros.size());
    for (uint32_t i = 0; i < zeros.size(); ++i) ASSERT_EQ(zeros[i], keystreamAt(key, start + i));
}

TEST(ScrambleBytes, KeyZeroLeavesDataAndOtherKeysChangeIt) {
    auto bytes = sampleBytes(64);
    const auto original = bytes;
    ScrambleBytes(0, 217, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, original);
    ScrambleBytes(12345, 217, bytes.data(), bytes.size());
    EXPECT_NE(bytes, original);
    // The same key and position yield the same keystream, and a second XOR cancels the first.
    ScrambleBytes(12345, 217, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, original);
}

TEST(ScrambleBytes, ZeroLengthTouchesNothing) {
    uint8_t byte = 0x42;
    ScrambleBytes(99, 5, &byte, 0);
    EXPECT_EQ(byte, 0x42);
}

// Data scrambled in one call unscrambles in pieces of other sizes, each piece given the
// absolute position of its first byte, from any starting offset.
struct PieceCase {
    uint32_t start;
    size_t total;
    // Must add up to total, or the test fails on its final offset check.
    std::vector<size_t> pieces;
};

class ScramblePieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(ScramblePieces, RoundTripAcrossPieceSizes) {
    const PieceCase& c = GetParam();
    const uint32_t key = 0x9E3779B9u;
    const auto original = sampleBytes(c.total);
    auto bytes = original;
    ScrambleBytes(key, c.start, bytes.data(), bytes.size());
    size_t offset = 0;
    for (size_t piece : c.pieces) {
        ASSERT_LE(offset + piece, bytes.size());
        // With start 65530 and a first piece of 6 bytes, the second piece is passed position
        // 65536.
        ScrambleBytes(key, c.start + static_cast<uint32_t>(offset), bytes.data() + offset, piece);
        offset += piece;
    }
    ASSERT_EQ(offset, c.total);
    EXPECT_EQ(bytes, original);
}

// The cases put piece edges at 65536 and at 0x80000000 (0x7FFFFFF0 plus 16), where 16-bit or
// signed position arithmetic would go wrong.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ScramblePieces,
    ::testing::Values(PieceCase{0, 1000, {1, 7, 992}}, PieceCase{217, 1000, {1, 7, 992}},
                      PieceCase{65530, 20, {6, 4, 10}}, PieceCase{3, 70000, {65536, 4464}},
                      PieceCase{100000, 513, {1, 1, 1, 255, 255}},
                      PieceCase{0x7FFFFFF0u, 64, {16, 32, 16}}),
    [](const ::testing::TestParamInfo<PieceCase>& info) {
        return "At" + std::to_string(info.param.start) + "Bytes" + std::to_string(info.param.total);
    });

TEST(Crc32Register, KnownVectors) {
    // No final inversion is applied, so empty input returns the starting value.
    EXPECT_EQ(crc32Register(""), 0xFFFFFFFFu);
    EXPECT_EQ(crc32Register("123456789"), 0x340BC6D9u);
    // One byte: the register after "a" is the complement of the usual CRC-32 $E8B7BE43.
    EXPECT_EQ(crc32Register("a"), ~0xE8B7BE43u);
}

TEST(Crc32Register, UsesTheBytesAsTheyAre) {
    // A Windows-1252 byte above $7F takes part as the byte itself; a NUL inside counts too.
    EXPECT_NE(crc32Register(std::string("K\xE9y", 3)), crc32Register("Key"));
    // The explicit length keeps the NUL, which a plain C string conversion would cut off.
    EXPECT_NE(crc32Register(std::string("a\0", 2)), crc32Register("a"));
}
