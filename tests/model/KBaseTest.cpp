/*
 * Exercises the warning flags, the typed-key history and the range guards, mostly through globals
 * the tests share. The flags live both as an array and as a text of "*" and "-", which loading and
 * storing carry across. Because these globals outlast a test, each test sets the state it needs
 * before checking it.
 */
#include "model/KBase.h"
#include "model/ModelState.h"
#include "model/Settings.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(KBase, ResettingWarningFlagsShowsEveryMessageAgain) {
    gWarningFlags.fill(true);
    gTemporaryWarningFlags.fill(true);
    suppressedWarnings = "*******************";
    ResetWarningFlags();
    for (bool flag : gWarningFlags) EXPECT_FALSE(flag);
    for (bool flag : gTemporaryWarningFlags) EXPECT_FALSE(flag);
    EXPECT_EQ(suppressedWarnings, "-------------------");

    // The temporary reset must leave the lasting flags alone, so one of each is set and only the
    // temporary one may fall.
    gTemporaryWarningFlags[5] = true;
    gWarningFlags[3] = true;
    ResetTemporaryWarningFlags();
    EXPECT_FALSE(gTemporaryWarningFlags[5]);
    EXPECT_TRUE(gWarningFlags[3]);
    ResetWarningFlags();
}

TEST(KBase, TypedKeysKeepTheLastTwentyAndAreSwallowed) {
    resetTypedKeys();
    EXPECT_EQ(gTypedKeys, std::string(20, ' '));
    for (char c : std::string("abc")) {
        uint16_t key = static_cast<uint16_t>(c);
        RecordTypedKey(key);
        EXPECT_EQ(key, 0);
    }
    EXPECT_EQ(gTypedKeys, std::string(17, ' ') + "ABC");

    const std::string before = gTypedKeys;
    // Every key is zeroed, kept or not, but 13, 31 and 128 must not shift the history.
    for (uint16_t code : {uint16_t{13}, uint16_t{31}, uint16_t{128}, uint16_t{0x2E}}) {
        uint16_t key = code;
        RecordTypedKey(key);
        EXPECT_EQ(key, 0) << code;
    }
    EXPECT_EQ(gTypedKeys, before.substr(1) + "."); // only the "." (46) was kept

    // Of the 25 digits the first five (0 to 4) fall out, so the text starts at 5.
    for (int i = 0; i < 25; ++i) {
        uint16_t key = static_cast<uint16_t>('0' + i % 10);
        RecordTypedKey(key);
    }
    EXPECT_EQ(gTypedKeys, "56789012345678901234");
    resetTypedKeys();
}

TEST(KBase, SavedWarningFlagText) {
    WarningFlags flags{};
    flags[0] = flags[4] = flags[18] = true;
    EXPECT_EQ(formatWarningFlags(flags), "*---*-------------*");
    EXPECT_EQ(parseWarningFlags("*---*-------------*"), flags);

    // Only "*" sets a flag; the "x" and the positions past a short text read as false.
    const WarningFlags shortText = parseWarningFlags("-*x*");
    for (size_t i = 0; i < shortText.size(); ++i) EXPECT_EQ(shortText[i], i == 1 || i == 3) << i;

    suppressedWarnings = "**";
    loadWarningFlags();
    EXPECT_EQ(suppressedWarnings, "**-----------------");
    EXPECT_TRUE(gWarningFlags[1]);
    EXPECT_FALSE(gWarningFlags[2]);

    gWarningFlags[1] = false;
    gWarningFlags[10] = true;
    // Storing rewrites the first 19 characters and must leave the three after them as they are.
    suppressedWarnings = std::string(19, '-') + "*-*"; // written by a later version
    storeWarningFlags();
    EXPECT_EQ(suppressedWarnings, "*---------*--------*-*");
}

TEST(KBase, RangeGuardsCompareSignedOrUnsignedByType) {
    int32_t i = -5;
    DefaultIfOutOfRange(i, 0, 10, 3);
    EXPECT_EQ(i, 3);
    // Both bounds are inside the range, so 10 stays.
    i = 10;
    DefaultIfOutOfRange(i, 0, 10, 3);
    EXPECT_EQ(i, 10);
    int16_t s = -1;
    DefaultIfOutOfRange(s, int16_t{-1}, int16_t{1}, int16_t{0});
    EXPECT_EQ(s, -1);
    uint16_t w = 0xFFFF; // a word read as -1 elsewhere is large here
    DefaultIfOutOfRange(w, uint16_t{0}, uint16_t{100}, uint16_t{7});
    EXPECT_EQ(w, 7);
    uint8_t b = 200;
    DefaultIfOutOfRange(b, uint8_t{1}, uint8_t{5}, uint8_t{1});
    EXPECT_EQ(b, 1);
}
