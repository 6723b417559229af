/*
 * Exercises bit operations on byte blocks and the setters that report whether they changed
 * anything. Bit numbers run through the block from the top bit of the first byte, while the counts
 * given to the block operations are in bytes. Out-of-range numbers and counts are expected to be
 * ignored or cut down to the block.
 */
#include "model/UteqBits.h"

#include <gtest/gtest.h>

#include <array>

namespace korva {
namespace {

TEST(UteqBits, BitsAreNumberedFromTheMostSignificantBitOfEachByte) {
    Abyte bits = AllocZeroed(4);
    ASSERT_EQ(bits, Abyte(4, 0));
    SetBit(bits, 0);
    EXPECT_EQ(bits[0], 128);
    // Bit 9 is in byte 9 / 8 = 1 at position 9 % 8 = 1, so its mask is 128 >> 1 = 64.
    SetBit(bits, 9);
    EXPECT_EQ(bits[1], 64);
    SetBit(bits, 7);
    EXPECT_EQ(bits[0], 129);
    SetBit(bits, 31);
    EXPECT_EQ(bits[3], 1);

    EXPECT_TRUE(TestBit(bits, 0));
    EXPECT_TRUE(TestBit(bits, 9));
    EXPECT_FALSE(TestBit(bits, 1));
    EXPECT_FALSE(TestBit(bits, 8));

    ClearBit(bits, 1); // already clear: nothing changes
    EXPECT_EQ(bits, (Abyte{129, 64, 0, 1}));
    ClearBit(bits, 0);
    EXPECT_EQ(bits, (Abyte{1, 64, 0, 1}));
}

TEST(UteqBits, BitNumbersOutsideTheBlockAreIgnored) {
    std::array<uint8_t, 2> bits{};
    SetBit(bits, 16);
    // In C++ -1 / 8 is 0, so a check of the byte index alone would let -1 reach the first byte.
    SetBit(bits, -1);
    SetBit(bits, INT32_MAX);
    EXPECT_EQ(bits, (std::array<uint8_t, 2>{0, 0}));
    // Clearing is tried on a block of ones, where a stray write would show.
    bits.fill(0xFF);
    ClearBit(bits, 16);
    ClearBit(bits, -8);
    EXPECT_EQ(bits, (std::array<uint8_t, 2>{0xFF, 0xFF}));
    EXPECT_FALSE(TestBit(bits, 16));
    EXPECT_FALSE(TestBit(bits, -1));
    EXPECT_FALSE(TestBit(Abyte{}, 0));
}

TEST(UteqBits, AndOrCompareAndCount) {
    Abyte a{0xF0, 0x0F, 0xAA};
    const Abyte b{0x3C, 0x3C, 0x00};
    AndBits(a, b, 2);
    EXPECT_EQ(a, (Abyte{0x30, 0x0C, 0xAA})); // third byte outside the count
    OrBits(a, b, 3);
    EXPECT_EQ(a, (Abyte{0x3C, 0x3C, 0xAA}));
    OrBits(a, Abyte{0xFF}, 3); // count capped at the shorter block
    EXPECT_EQ(a, (Abyte{0xFF, 0x3C, 0xAA}));
    AndBits(a, b, 0);
    AndBits(a, b, -5);
    EXPECT_EQ(a, (Abyte{0xFF, 0x3C, 0xAA}));

    EXPECT_TRUE(BitsEqual(Abyte{1, 2, 3}, Abyte{1, 2, 4}, 2));
    EXPECT_FALSE(BitsEqual(Abyte{1, 2, 3}, Abyte{1, 2, 4}, 3));
    EXPECT_TRUE(BitsEqual(Abyte{1}, Abyte{2}, 0));
    EXPECT_TRUE(BitsEqual(Abyte{1}, Abyte{2}, -1));
    // A count beyond both blocks compares what they hold, as with 5 below, but here only one block
    // has a second byte, so they differ.
    EXPECT_FALSE(BitsEqual(Abyte{1, 2}, Abyte{1}, 2));
    EXPECT_TRUE(BitsEqual(Abyte{1}, Abyte{1}, 5));

    EXPECT_EQ(CountBits(Abyte(1024, 0xFF), 1024), 8192);
    EXPECT_EQ(CountBits(Abyte{0x80, 0x7F, 0x55}, 3), 1 + 7 + 4);
    EXPECT_EQ(CountBits(Abyte{0x80, 0x7F, 0x55}, 1), 1);
    EXPECT_EQ(CountBits(Abyte{0xFF}, 0), 0);
    // The count is capped at the one byte present, giving 8 bits.
    EXPECT_EQ(CountBits(Abyte{0xFF}, 100), 8);
    EXPECT_EQ(AllocZeroed(-3).size(), 0u);
}

TEST(UteqBits, SettersReportAChange) {
    int32_t i = 5;
    EXPECT_FALSE(AssignIfChangedInt(i, 5));
    EXPECT_TRUE(AssignIfChangedInt(i, -5));
    EXPECT_EQ(i, -5);

    int16_t s = 1;
    EXPECT_TRUE(AssignIfChangedSmallInt(s, -1));
    EXPECT_EQ(s, -1);
    uint8_t b = 0;
    EXPECT_FALSE(AssignIfChangedByte(b, 0));
    EXPECT_TRUE(AssignIfChangedByte(b, 255));
    uint16_t w = 100;
    EXPECT_TRUE(AssignIfChangedWord(w, 65535));
    EXPECT_EQ(w, 65535);

    int x = 0, y = 0;
    int* p = &x;
    EXPECT_FALSE(AssignIfChangedPtr(p, &x));
    EXPECT_TRUE(AssignIfChangedPtr(p, &y));
    EXPECT_EQ(p, &y);

    char c = 'H';
    EXPECT_TRUE(AssignIfChangedChar(c, 'h'));
    bool flag = false;
    EXPECT_FALSE(AssignIfChangedBool(flag, false));
    EXPECT_TRUE(AssignIfChangedBool(flag, true));
    uint32_t colour = 0x00FF00;
    EXPECT_TRUE(AssignIfChangedColor(colour, 0xFF000000U));
    EXPECT_EQ(colour, 0xFF000000U);

    std::string text = "RISK";
    // Case counts as a difference.
    EXPECT_TRUE(AssignIfChangedStr(text, "risk"));
    EXPECT_EQ(text, "risk");
    const char* before = text.data();
    EXPECT_FALSE(AssignIfChangedStr(text, std::string("risk")));
    EXPECT_EQ(text.data(), before); // untouched
    // The explicit length 6 keeps the NUL and the x. A comparison that stopped at the NUL would
    // see "risk" again and report no change.
    EXPECT_TRUE(AssignIfChangedStr(text, std::string_view("risk\0x", 6)));
    EXPECT_EQ(text.size(), 6u);
}

} // namespace
} // namespace korva
