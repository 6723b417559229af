/*
 * Tests a typed value through its setters, its text reader and its text writer, and after that the
 * helpers that turn calendar dates into day counts and back. Small builders make a value in one
 * expression, so a table can list a value beside what it should show and a loop can run the same
 * checks on the rows. SetText is the way in from text and AsText the way out, and the round trip
 * joins the two. Comparison, assignment and data access are then tested on values built the same
 * way. The tests share no state and can run in any order.
 */
#include "model/Value.h"
#include "platform/ValueDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace korva;

namespace {

// Puts the raw bits in through the integer setter and relabels them afterwards. The type comes
// last so that the integer setter cannot decide it. The size has to follow the new type: typed(5,
// vtByteBits) is expected to have size 1, not the 4 of an integer.
TValue typed(int32_t raw, TValueType type) {
    TValue v;
    v.SetInteger(raw);
    v.SetValueType(type);
    return v;
}

// The fields must form a real date and time, because value() is taken without a check. The seventh
// field stays 0, so values made here hold whole seconds.
TValue dateTime(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s) {
    TValue v;
    v.SetDateTime(encodeDateTime({y, mo, d, h, mi, s, 0}).value());
    return v;
}

// Lets a table row build its value inside the initialiser, where separate statements cannot stand.
TValue withSetter(const std::function<void(TValue&)>& set) {
    TValue v;
    set(v);
    return v;
}

// The text serves twice: as the expected result of AsText and as the input that SetText reads
// back. The size is expected both of the original and of the value read back.
struct TextCase {
    const char* name;
    TValue value;
    std::string text;
    int32_t size;
};

} // namespace

// Every type shows its text form, and reading that text under the same type gives the same
// value back.
TEST(ValueTextForm, EveryTypeRoundTripsThroughItsText) {
    // Packed types count from the lowest byte: 0x04030201 shows as "1,2,3,4". An answer holds its
    // degree in the low byte and its answer code in the next, so 2 << 8 | 5 is 0x0205 and shows as
    // "P,5"; a weighted answer adds the weight from bit 16 up. Bit texts put the highest bit
    // first, so 5, binary 00000101, becomes ".....!.!". The string has size 18 because the line
    // break counts as two bytes.
    const TextCase cases[] = {
        {"byte", withSetter([](TValue& v) { v.SetByte(200); }), "200", 1},
        {"word", withSetter([](TValue& v) { v.SetWord(65535); }), "65535", 2},
        {"cardinal", withSetter([](TValue& v) { v.SetCardinal(4294967295u); }), "4294967295", 4},
        {"smallint", withSetter([](TValue& v) { v.SetSmallInt(-32768); }), "-32768", 2},
        {"integer", withSetter([](TValue& v) { v.SetInteger(-123456); }), "-123456", 4},
        {"true", withSetter([](TValue& v) { v.SetBoolean(true); }), "True", 1},
        {"false", withSetter([](TValue& v) { v.SetBoolean(false); }), "False", 1},
        {"char", withSetter([](TValue& v) { v.SetChar('Q'); }), "Q", 1},
        {"blank char", withSetter([](TValue& v) { v.SetChar(' '); }), " ", 1},
        {"date", typed(2451545, vtDate), "01/01/2000", 4},
        {"no date", typed(0, vtDate), "  /  /    ", 4},
        {"date-time", dateTime(2024, 3, 5, 14, 7, 9), "2024-03-05 14:07:09", 8},
        {"date-time at midnight", dateTime(2024, 3, 5, 0, 0, 0), "2024-03-05", 8},
        {"date-time before 1900", dateTime(1899, 12, 29, 6, 0, 0), "1899-12-29 06:00:00", 8},
        {"impacts", typed(0x04030201, vtImpacts), "1,2,3,4", 4},
        {"impacts high", typed(static_cast<int32_t>(0xFF060500u), vtImpacts), "0,5,6,255", 4},
        {"byte bits", typed(5, vtByteBits), ".....!.!", 1},
        {"word bits", typed(0x8001, vtWordBits), "!..............!", 2},
        {"string", withSetter([](TValue& v) { v.SetString("Line one\r\nLine \xE9t\xE9"); }),
         "Line one\r\nLine \xE9t\xE9", 18},
        {"empty string", withSetter([](TValue& v) { v.SetString(""); }), "", 0},
        {"partial answer", typed(2 << 8 | 5, vtAnswer), "P,5", 2},
        {"n/a answer", typed(4 << 8 | 0, vtAnswer), "-,0", 2},
        {"weighted yes", typed(10 << 16 | 0 << 8 | 5, vtWeightedAnswer), "Y,5 [10]", 4},
        {"weighted partial", typed(3 << 16 | 2 << 8 | 10, vtWeightedAnswer), "P,10 [3]", 4},
        {"code", typed('A' | 'B' << 8 | ' ' << 16 | ' ' << 24, vtCode), "AB", 4},
        {"full code", typed('W' | 'X' << 8 | 'Y' << 16 | 'Z' << 24, vtCode), "WXYZ", 4},
        {"no code", typed(0, vtCode), "", 4},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.AsText(), c.text);
        EXPECT_EQ(c.value.size, c.size);
        TValue back;
        back.SetText(c.text, c.value.valueType);
        EXPECT_EQ(back.valueType, c.value.valueType);
        EXPECT_TRUE(back.Equals(c.value));
        // Equals ignores the degree of a Yes, so it would pass a reader that lost the 5 of "Y,5
        // [10]". Comparing the raw bytes and the stored text catches that.
        EXPECT_EQ(back.raw, c.value.raw);
        EXPECT_EQ(back.text, c.value.text);
        EXPECT_EQ(back.size, c.size);
    }
}

TEST(ValueTextForm, TypesWithoutTextFormShowNothing) {
    TValue pointer;
    pointer.SetPointer(0x3F800000u);
    EXPECT_EQ(pointer.size, 4);
    EXPECT_EQ(pointer.AsText(), "");
    // The pointer setter records 4 bytes itself, but the type has no size in the general rule, so
    // recomputing gives 0.
    EXPECT_EQ(pointer.UpdateSize(), 0);

    TValue block;
    block.SetValueType(vtBlock8);
    // The type reserves eight bytes of storage in the text member at once, while its size stays 0.
    EXPECT_EQ(block.text.size(), 8u);
    EXPECT_EQ(block.size, 0);
    EXPECT_EQ(block.AsText(), "");

    TValue unknown;
    unknown.SetText("123", 19);
    // A type code without a text form keeps its number and drops the text. That differs from a
    // known type with unreadable text, which falls back to vtNone.
    EXPECT_EQ(unknown.valueType, 19);
    EXPECT_EQ(unknown.size, 0);
    EXPECT_EQ(unknown.AsText(), "");
    EXPECT_EQ(unknown.DataPointer(), nullptr);
}

TEST(ValueSetText, EmptyTextTakesTheDefaults) {
    for (TValueType type : {vtByte, vtWord, vtCardinal, vtSmallInt, vtInteger}) {
        TValue v;
        v.SetText("", type);
        EXPECT_EQ(v.valueType, type);
        EXPECT_EQ(v.GetCardinal(), 0u);
        EXPECT_EQ(v.AsText(), "0");
    }
    TValue answer;
    answer.SetText("", vtAnswer);
    // The defaults are answer code 3, shown as "?", and degree 5, together 0x0305. The weighted
    // form further down adds a default weight of 10, giving 0x0A0305.
    EXPECT_EQ(answer.GetWord(), 3 << 8 | 5);
    EXPECT_EQ(answer.AsText(), "?,5");

    TValue weighted;
    weighted.SetText("", vtWeightedAnswer);
    EXPECT_EQ(weighted.GetCardinal(), 10u << 16 | 3u << 8 | 5u);
    EXPECT_EQ(weighted.AsText(), "?,5 [10]");
}

TEST(ValueSetText, TextsThatDoNotReadLeaveAnEmptyValue) {
    // Many rows sit one step past a limit: 256 for a byte, 32768 for a signed 16-bit number, nine
    // characters for eight bits, 65536 for a 16-bit weight. Others have a part missing or a
    // separator out of place, or name a day that does not exist, such as February 30.
    const struct {
        const char* text;
        TValueType type;
    } cases[] = {
        {"abc", vtInteger},
        {"12x", vtInteger},
        {"256", vtByte},
        {"-1", vtWord},
        {"65536", vtWord},
        {"-1", vtCardinal},
        {"4294967296", vtCardinal},
        {"32768", vtSmallInt},
        {"2147483648", vtInteger},
        {"1,2,3", vtImpacts},
        {"1,2,3,256", vtImpacts},
        {"1,2,,4", vtImpacts},
        {"!........", vtByteBits},
        {"!................", vtWordBits},
        {"P", vtAnswer},
        {"P,x", vtAnswer},
        {"Y,256", vtAnswer},
        {"Y,5 10", vtWeightedAnswer},
        {"Y5 [10]", vtWeightedAnswer},
        {"Y,5 [65536]", vtWeightedAnswer},
        {"2024-13-01", vtDateTime},
        {"yesterday", vtDateTime},
        {"2024-02-30 10:00", vtDateTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TValue v;
        // Starting from 77 shows that a failed read clears the earlier content; a fresh value
        // would look empty even if SetText did nothing.
        v.SetInteger(77);
        v.SetText(c.text, c.type);
        EXPECT_EQ(v.valueType, vtNone);
        EXPECT_EQ(v.GetCardinal(), 0u);
        EXPECT_TRUE(v.text.empty());
        EXPECT_EQ(v.size, 0);
    }
}

TEST(ValueSetText, LenientForms) {
    TValue v;
    v.SetText("true", vtBoolean);
    EXPECT_TRUE(v.GetBoolean());
    v.SetText("Yes", vtBoolean);
    EXPECT_FALSE(v.GetBoolean());

    // Bit texts accept "1" for a set bit and count from the last character.
    v.SetText("1..1", vtByteBits);
    // The last character is bit 0, so "1..1" sets bits 3 and 0, which is 8 + 1 = 9. Missing
    // leading characters count as clear bits.
    EXPECT_EQ(v.GetByte(), 9);

    // An unknown answer letter is Unknown.
    v.SetText("X,3", vtAnswer);
    EXPECT_EQ(v.GetWord(), 3 << 8 | 3);

    // Date texts with one-digit month and day; an invalid date keeps the -1 of the date reader.
    v.SetText("1/1/00", vtDate);
    // The two-digit year 00 is taken as 2000, and 2451545 is the Julian day number of January 1,
    // 2000.
    EXPECT_EQ(v.GetInteger(), 2451545);
    v.SetText("02/30/2024", vtDate);
    // Unlike an unreadable date-time, which leaves vtNone, an impossible date keeps its type, so a
    // caller has to look at the number to notice it.
    EXPECT_EQ(v.valueType, vtDate);
    EXPECT_EQ(v.GetInteger(), -1);

    // Date-times also read the month/day/year form of older files, with or without time.
    v.SetText("3/5/2024 14:07", vtDateTime);
    EXPECT_EQ(v.AsText(), "2024-03-05 14:07:00");
    v.SetText("2024-3-5", vtDateTime);
    EXPECT_EQ(v.AsText(), "2024-03-05");

    // The element file drops trailing blanks, so an empty text under type 7 is a blank.
    v.SetText("", vtChar);
    EXPECT_EQ(v.valueType, vtChar);
    EXPECT_EQ(v.GetByte(), ' ');
}

// A code is four characters with the first in the lowest byte. Longer text is cut after the
// fourth, shorter text is filled with blanks, and those blanks are taken off again for display:
// "Q" is stored as 0x20202051 and shows as "Q". Blank text and a single "0" both mean no code,
// stored as 0.
TEST(ValueSetText, FourCharacterCodes) {
    TValue v;
    v.SetText("0", vtCode);
    EXPECT_EQ(v.valueType, vtCode);
    EXPECT_EQ(v.GetCardinal(), 0u);
    v.SetText("   ", vtCode);
    EXPECT_EQ(v.GetCardinal(), 0u);
    v.SetText("ABCDE", vtCode);
    EXPECT_EQ(v.GetCardinal(), static_cast<uint32_t>('A' | 'B' << 8 | 'C' << 16 | 'D' << 24));
    v.SetText("Q", vtCode);
    EXPECT_EQ(v.GetCardinal(), static_cast<uint32_t>('Q' | ' ' << 8 | ' ' << 16 | ' ' << 24));
    EXPECT_EQ(v.AsText(), "Q");
}

TEST(ValueEquals, TypeRules) {
    // The degree counts for a Partial but not for a Yes, while a different weight makes weighted
    // answers unequal. Types must match even when the raw bits do, and a type code such as 19 is
    // not equal even to the same code with the same bits.
    const struct {
        const char* name;
        TValue a;
        TValue b;
        bool equal;
    } cases[] = {
        {"partial degrees differ", typed(2 << 8 | 5, vtAnswer), typed(2 << 8 | 6, vtAnswer), false},
        {"yes degrees ignored", typed(0 << 8 | 5, vtAnswer), typed(0 << 8 | 6, vtAnswer), true},
        {"answers differ", typed(0 << 8 | 5, vtAnswer), typed(1 << 8 | 5, vtAnswer), false},
        {"weighted yes degrees ignored", typed(10 << 16 | 0 << 8 | 5, vtWeightedAnswer),
         typed(10 << 16 | 0 << 8 | 6, vtWeightedAnswer), true},
        {"weighted partial degrees", typed(10 << 16 | 2 << 8 | 5, vtWeightedAnswer),
         typed(10 << 16 | 2 << 8 | 6, vtWeightedAnswer), false},
        {"weights differ", typed(10 << 16 | 0 << 8 | 5, vtWeightedAnswer),
         typed(11 << 16 | 0 << 8 | 5, vtWeightedAnswer), false},
        {"types differ", typed(5, vtInteger), typed(5, vtCardinal), false},
        {"both empty", TValue(), TValue(), true},
        {"unknown codes", typed(5, 19), typed(5, 19), false},
        {"integers", typed(-5, vtInteger), typed(-5, vtInteger), true},
        {"strings by case", withSetter([](TValue& v) { v.SetString("Abc"); }),
         withSetter([](TValue& v) { v.SetString("abc"); }), false},
        {"same strings", withSetter([](TValue& v) { v.SetString("abc"); }),
         withSetter([](TValue& v) { v.SetString("abc"); }), true},
        {"date-times", dateTime(2024, 1, 2, 3, 4, 5), dateTime(2024, 1, 2, 3, 4, 6), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.Equals(c.b), c.equal);
        // Comparing both ways round catches a rule that looks at the type or answer of one side
        // only.
        EXPECT_EQ(c.b.Equals(c.a), c.equal);
    }
}

TEST(ValueAssign, CopiesTypeAndDataOnly) {
    TValue target;
    target.SetString("old text");
    target.Assign(typed(0x01020304, vtImpacts));
    EXPECT_EQ(target.valueType, vtImpacts);
    EXPECT_TRUE(target.text.empty());
    EXPECT_EQ(target.GetCardinal(), 0x01020304u);
    EXPECT_EQ(target.size, 4);

    const TValue when = dateTime(2023, 7, 1, 8, 30, 0);
    target.Assign(when);
    EXPECT_TRUE(target.Equals(when));
    // A date-time needs 8 bytes and does not use the four raw ones, so the impacts assigned before
    // must be cleared from them.
    EXPECT_EQ(target.GetCardinal(), 0u);
    EXPECT_EQ(target.size, 8);

    TValue pointer;
    pointer.SetPointer(7);
    target.Assign(pointer);
    EXPECT_EQ(target.GetPointer(), 7u);
    EXPECT_EQ(target.size, 0); // recomputed: type 14 has no size of its own
}

// A value without data gives a null pointer, and so does an empty string even though its type is
// set. Numbers point into the raw bytes and strings into the text, so the pointer belongs to the
// value and follows its current type.
TEST(ValueDataPointer, PointsAtTextOrRaw) {
    TValue v;
    EXPECT_EQ(v.DataPointer(), nullptr);
    v.SetWord(0x1234);
    EXPECT_EQ(v.DataPointer(), v.raw.data());
    EXPECT_EQ(v.dataCapacity(), 4u);
    v.SetString("");
    EXPECT_EQ(v.DataPointer(), nullptr);
    v.SetString("xy");
    EXPECT_EQ(v.DataPointer(), reinterpret_cast<const uint8_t*>(v.text.data()));
    v.SetValueType(vtDateTime);
    EXPECT_EQ(v.dataCapacity(), 8u);
}

TEST(ValueDateTime, CalendarConversion) {
    EXPECT_EQ(encodeDateTime({1899, 12, 30, 0, 0, 0, 0}), 0.0);
    EXPECT_EQ(encodeDateTime({2000, 1, 1, 0, 0, 0, 0}), 36526.0);
    EXPECT_EQ(encodeDateTime({2000, 1, 1, 18, 0, 0, 0}), 36526.75);
    // Before day 0, December 30, 1899, the time of day still counts away from zero: one day back
    // and a quarter day make -1.25, not -0.75.
    EXPECT_EQ(encodeDateTime({1899, 12, 29, 6, 0, 0, 0}), -1.25);
    EXPECT_FALSE(encodeDateTime({2023, 2, 29, 0, 0, 0, 0}));
    EXPECT_TRUE(encodeDateTime({2024, 2, 29, 0, 0, 0, 0}));
    EXPECT_FALSE(encodeDateTime({2024, 1, 1, 24, 0, 0, 0}));

    const auto parts = decodeDateTime(36526.75);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->year, 2000);
    EXPECT_EQ(parts->hour, 18);
    // A time a hair before midnight rounds to the next day, not to 24:00:00.
    EXPECT_EQ(dateTimeToFixedText(36526.0 - 1e-10), "2000-01-01");
    // Numbers that stand for no calendar date give an empty text rather than an error.
    EXPECT_EQ(dateTimeToFixedText(std::nan("")), "");
    EXPECT_EQ(dateTimeToFixedText(1e300), "");
    EXPECT_EQ(dateTimeToFixedText(-693593.0), "0001-01-01");
}

// Outer blanks are ignored and seconds may be left out, but an hour without minutes, a "T"
// separator or anything after the seconds is refused. The month/day/year form is read only when
// the second argument asks for it.
TEST(ValueDateTime, FixedTextForms) {
    EXPECT_EQ(fixedTextToDateTime("2000-01-01"), 36526.0);
    EXPECT_EQ(fixedTextToDateTime(" 2000-01-01 18:00 "), 36526.75);
    EXPECT_EQ(fixedTextToDateTime("2000-01-01 18:00:00"), 36526.75);
    EXPECT_FALSE(fixedTextToDateTime("01/01/2000"));
    EXPECT_EQ(fixedTextToDateTime("01/01/2000", true), 36526.0);
    EXPECT_FALSE(fixedTextToDateTime(""));
    EXPECT_FALSE(fixedTextToDateTime("2000-01-01 18"));
    EXPECT_FALSE(fixedTextToDateTime("2000-01-01 18:00:00 PM"));
    EXPECT_FALSE(fixedTextToDateTime("2000-01-01T18:00"));
}
