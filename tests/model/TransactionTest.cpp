/*
 * Checks the two serialised forms of a transaction: a packed byte form (ToBytes, FromBytes) and a
 * text line with separators (AsText, SetText). The tests start mostly from sample(), change the
 * fields of interest, convert, and compare the result with expectSame or with bytes and text
 * written out by hand. The byte form keeps a type for each value, while the line keeps only the
 * new value's type, so the two forms do not restore the same things. Failed reads are checked too:
 * they must leave cleared fields, not a mixture of old and new ones.
 */
#include "model/Transaction.h"
#include "platform/Clock.h"
#include "platform/ValueDateTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace korva;

namespace {

// The number goes in as an integer and is then retagged, so one helper can build a value of any
// type that lives in the raw field. For example 2 << 8 | 5 is 517, which as vtAnswer travels as
// the bytes 05 02 and reads as "P,5".
TValue typed(int32_t raw, TValueType type) {
    TValue v;
    v.SetInteger(raw);
    v.SetValueType(type);
    return v;
}

TValue text(std::string_view s) {
    TValue v;
    v.SetString(s);
    return v;
}

TTransaction sample() {
    TTransaction tx;
    tx.sequence = 42;
    tx.timeStamp = 36526.75; // 2000-01-01 18:00
    tx.serverFileId = 7;
    tx.userName = "ann";
    tx.command = 'U';
    tx.secondId = 0x64;
    tx.objectId = 0x1234;
    tx.fieldCode = "QANS";
    tx.oldValue = typed(2 << 8 | 5, vtAnswer);
    tx.newValue = text("ok");
    return tx;
}

// The raw fields are compared besides Equals, so leftover bytes in a value also count as a
// difference. Time stamps are compared exactly, which the sample allows because .75 of a day has
// an exact binary form.
void expectSame(const TTransaction& a, const TTransaction& b) {
    EXPECT_EQ(a.sequence, b.sequence);
    EXPECT_EQ(a.timeStamp, b.timeStamp);
    EXPECT_EQ(a.serverFileId, b.serverFileId);
    EXPECT_EQ(a.userName, b.userName);
    EXPECT_EQ(a.command, b.command);
    EXPECT_EQ(a.secondId, b.secondId);
    EXPECT_EQ(a.objectId, b.objectId);
    EXPECT_EQ(a.fieldCode, b.fieldCode);
    EXPECT_TRUE(a.oldValue.Equals(b.oldValue))
        << a.oldValue.AsText() << " / " << b.oldValue.AsText();
    EXPECT_TRUE(a.newValue.Equals(b.newValue))
        << a.newValue.AsText() << " / " << b.newValue.AsText();
    EXPECT_EQ(a.oldValue.raw, b.oldValue.raw);
    EXPECT_EQ(a.newValue.raw, b.newValue.raw);
}

std::string le32(uint32_t v) {
    std::string s(4, '\0');
    // Shifting instead of copying memory puts the low byte first on any host: 42 becomes 2A 00 00
    // 00.
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

std::string le64double(double d) {
    uint64_t bits;
    // Copying the bytes is the defined way to get at the bit pattern of a double; the shifts below
    // then fix the byte order.
    std::memcpy(&bits, &d, 8);
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(bits >> (8 * i));
    return s;
}

// A byte form assembled by hand, with the two values' type, declared size and data given.
std::string payload(std::string_view user, uint8_t oldType, int32_t oldSize, std::string oldData,
                    uint8_t newType, int32_t newSize, std::string newData,
                    int32_t userLength = -2) {
    // The declared sizes are written independently of the data, so a case can make them disagree.
    // A userLength of -2 stands for the real length of user, which leaves -1 free to be passed as
    // a bad length.
    std::string p = le32(9) + le64double(1.5) + le32(0);
    p += le32(
        static_cast<uint32_t>(userLength == -2 ? static_cast<int32_t>(user.size()) : userLength));
    p += user;
    p += "A" + le32(100) + le32(200) + "TNAM";
    p += static_cast<char>(oldType) + le32(static_cast<uint32_t>(oldSize)) + oldData;
    p += static_cast<char>(newType) + le32(static_cast<uint32_t>(newSize)) + newData;
    return p;
}

} // namespace

TEST(TransactionBytes, LayoutFieldByField) {
    const std::string expected = le32(42) + le64double(36526.75) + le32(7) + le32(3) + "ann" + "U" +
                                 le32(0x64) + le32(0x1234) + "QANS" + "\x10" + le32(2) +
                                 std::string("\x05\x02", 2) + "\x0D" + le32(2) + "ok";
    const std::string bytes = sample().ToBytes();
    EXPECT_EQ(bytes, expected);
    // The fixed part is 4 + 8 + 4 + 4 bytes up to the user name, 1 + 4 + 4 + 4 after it, and a
    // type byte plus a 4-byte size for each value: 20 + 13 + 10 = 43. The name adds 3 and the
    // values 2 each.
    EXPECT_EQ(bytes.size(), 43u + 3 + 2 + 2);
}

TEST(TransactionBytes, EmptyUserNameGives43PlusValueSizes) {
    TTransaction tx = sample();
    tx.userName.clear();
    tx.oldValue = typed(1, vtInteger);
    tx.newValue = typed(2, vtByte);
    EXPECT_EQ(tx.ToBytes().size(), 43u + 4 + 1);
    tx.oldValue.Clear();
    tx.newValue.Clear();
    // Cleared values still write their type byte and a size of 0, which the 43 already includes.
    EXPECT_EQ(tx.ToBytes().size(), 43u);
}

TEST(TransactionBytes, ShortFieldCodeTravelsAsFourCharacters) {
    TTransaction tx = sample();
    tx.fieldCode = "QA";
    TTransaction back;
    ASSERT_TRUE(back.FromBytes(tx.ToBytes()));
    // The field code has no length in the byte form, so the padding blanks come back as part of
    // it.
    EXPECT_EQ(back.fieldCode, "QA  ");
}

// Every value type travels through the byte form and comes back equal.
TEST(TransactionBytes, EveryValueTypeRoundTrips) {
    TValue dateTime;
    dateTime.SetDateTime(45000.123456789);
    TValue smallint;
    smallint.SetSmallInt(-2);
    TValue boolean;
    boolean.SetBoolean(true);
    TValue character;
    character.SetChar('\xE9');
    // Texts with a NUL inside and with 70000 characters show that the length comes from the 4-byte
    // size, neither from a terminator nor from a 16-bit count.
    const std::vector<TValue> values = {
        TValue(),
        typed(200, vtByte),
        typed(0xFFFF, vtWord),
        typed(-1, vtCardinal),
        smallint,
        typed(-123456, vtInteger),
        boolean,
        character,
        typed(2460000, vtDate),
        dateTime,
        typed(0x06050403, vtImpacts),
        typed(0xA5, vtByteBits),
        typed(0x8001, vtWordBits),
        text(std::string("text with \0 and \xFF", 18)),
        text(std::string(70000, 'x')),
        typed(2 << 8 | 7, vtAnswer),
        typed(10 << 16 | 4 << 8 | 0, vtWeightedAnswer),
        typed('C' | 'D' << 8 | 'E' << 16 | 'F' << 24, vtCode),
    };
    for (const TValue& value : values) {
        SCOPED_TRACE(static_cast<int>(value.valueType));
        TTransaction tx = sample();
        tx.oldValue = value;
        tx.newValue = value;
        const std::string bytes = tx.ToBytes();
        EXPECT_EQ(bytes.size(), 43u + 3 + 2 * static_cast<size_t>(value.size));
        TTransaction back;
        ASSERT_TRUE(back.FromBytes(bytes)) << back.lastError();
        expectSame(back, tx);
        EXPECT_EQ(back.oldValue.size, value.size);
    }
}

TEST(TransactionBytes, TypesWithoutSizeTravelWithoutData) {
    TTransaction tx = sample();
    tx.oldValue.SetPointer(0x3F800000u);
    tx.newValue.SetValueType(vtBlock8);
    tx.newValue.text = "12345678";
    const std::string bytes = tx.ToBytes();
    EXPECT_EQ(bytes.size(), 43u + 3);
    TTransaction back;
    ASSERT_TRUE(back.FromBytes(bytes));
    EXPECT_EQ(back.oldValue.valueType, vtPointer);
    // Only the type survives: with a declared size of 0 the pointer comes back as 0 and the block
    // as eight zero bytes.
    EXPECT_EQ(back.oldValue.GetPointer(), 0u);
    EXPECT_EQ(back.newValue.valueType, vtBlock8);
    EXPECT_EQ(back.newValue.text, std::string(8, '\0'));
}

TEST(TransactionBytes, ReusedTransactionTakesNoStaleBytes) {
    TTransaction tx = sample();
    tx.oldValue = typed(static_cast<int32_t>(0xFFFFFFFFu), vtCardinal);
    TTransaction small = sample();
    small.oldValue = typed(3, vtByte);
    ASSERT_TRUE(tx.FromBytes(small.ToBytes()));
    // The byte value fills only one of the raw bytes. Had the old FFFFFFFF not been cleared first,
    // the result would be FFFFFF03 instead of 3.
    EXPECT_EQ(tx.oldValue.GetCardinal(), 3u);
    EXPECT_TRUE(tx.oldValue.Equals(small.oldValue));
}

TEST(TransactionBytes, EveryTruncatedPayloadIsRefused) {
    TTransaction tx = sample();
    tx.userName = "a longer user name";
    tx.newValue = text("new text value");
    const std::string bytes = tx.ToBytes();
    for (size_t length = 0; length < bytes.size(); ++length) {
        // Starting from a filled transaction makes the checks below meaningful: the fields must
        // have been reset by the failed read, not merely never set.
        TTransaction back = sample();
        EXPECT_FALSE(back.FromBytes(std::string_view(bytes).substr(0, length))) << length;
        EXPECT_FALSE(back.lastError().empty());
        EXPECT_EQ(back.sequence, 0u);
        EXPECT_TRUE(back.userName.empty());
        EXPECT_EQ(back.newValue.valueType, vtNone);
    }
    TTransaction back;
    EXPECT_TRUE(back.FromBytes(bytes));
    EXPECT_TRUE(back.lastError().empty());
}

TEST(TransactionBytes, HostileLengthsAreRefused) {
    const struct {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"well formed", payload("bob", 5, 4, le32(1), 13, 2, "hi"), true},
        {"trailing bytes ignored", payload("bob", 5, 4, le32(1), 13, 2, "hi") + "junk", true},
        {"negative user length", payload("bob", 5, 4, le32(1), 13, 2, "hi", -1), false},
        {"huge user length", payload("bob", 5, 4, le32(1), 13, 2, "hi", 0x7FFFFFFF), false},
        {"negative value size", payload("", 5, -4, le32(1), 13, 2, "hi"), false},
        {"value size past the end", payload("", 13, 1000, "abc", 13, 0, ""), false},
        {"integer with 5 data bytes", payload("", 5, 5, "12345", 13, 0, ""), false},
        {"empty value with data", payload("", 0, 1, "x", 13, 0, ""), false},
        {"unknown type with data", payload("", 40, 2, "xy", 13, 0, ""), false},
        {"date-time with 9 bytes", payload("", 9, 9, "123456789", 13, 0, ""), false},
        {"date-time with 8 bytes", payload("", 9, 8, "12345678", 13, 0, ""), true},
        {"byte given 2 bytes fits the raw field", payload("", 1, 2, "\x01\x05", 13, 0, ""), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTransaction tx;
        EXPECT_EQ(tx.FromBytes(c.bytes), c.accepted) << tx.lastError();
    }
    // The byte of a type-1 value given two data bytes keeps its other raw bytes zero.
    TTransaction tx;
    ASSERT_TRUE(tx.FromBytes(payload("", 1, 2, "\x01\x05", 13, 0, "")));
    TValue one;
    one.SetByte(1);
    EXPECT_TRUE(tx.oldValue.Equals(one));
}

TEST(TransactionText, LineFieldByField) {
    // The separator is a string of its own because a \x escape takes in all hex digits after it;
    // "\xAD" directly followed by 2000 in one literal would be read as a single number.
    const std::string e = "\xAD";
    // Numbers are padded to 6 places, ids are 8 hex digits and the user name is filled to 32
    // characters. $0D is the type of the new value; the old value's type is not in the line. The
    // last field ends with a separator too.
    const std::string expected = "    42" + e + "     7" + e + "U" + e + "$00000064" + e +
                                 "$00001234" + e + "QANS" + e + "2000-01-01 18:00:00" + e + "ann" +
                                 std::string(29, ' ') + e + "$0D" + e + "P,5" + e + "ok" + e;
    EXPECT_EQ(sample().AsText(), expected);
}

TEST(TransactionText, NumbersKeepTheirLastSixDigitsAndMidnightDropsTheTime) {
    TTransaction tx = sample();
    tx.sequence = 1234567;
    tx.serverFileId = -5;
    tx.timeStamp = 36526.0;
    tx.userName = std::string(40, 'u');
    const std::string line = tx.AsText();
    EXPECT_EQ(line.substr(0, 14), "234567\xAD    -5\xAD");
    EXPECT_NE(line.find("\xAD"
                        "2000-01-01\xAD" +
                        std::string(32, 'u') + "\xAD"),
              std::string::npos);
}

TEST(TransactionText, LineBreaksBecomeMarkers) {
    TTransaction tx = sample();
    tx.oldValue = text("first\r\nsecond");
    tx.newValue = text("lone\ncr\r");
    const std::string line = tx.AsText();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    // The carriage return turns into the marker and the line feed is dropped, so "lone\ncr\r"
    // becomes "lonecr" plus a marker.
    EXPECT_NE(line.find("\xAD"
                        "first\xAEsecond\xAD"
                        "lonecr\xAE\xAD"),
              std::string::npos);
}

TEST(TransactionText, SelectionFieldsShowCodesWithoutChangingTheTransaction) {
    TTransaction tx = sample();
    tx.fieldCode = "RUVA";
    // The four characters of a code sit in the integer from the low byte up; trailing blanks are
    // left out of the line, so this one shows as LO.
    tx.oldValue = typed('L' | 'O' << 8 | ' ' << 16 | ' ' << 24, vtInteger);
    tx.newValue = typed('H' | 'I' << 8 | 'G' << 16 | 'H' << 24, vtInteger);
    const std::string line = tx.AsText();
    EXPECT_NE(line.find("\xAD$12\xADLO\xADHIGH\xAD"), std::string::npos) << line;
    EXPECT_EQ(tx.oldValue.valueType, vtInteger);
    EXPECT_EQ(tx.newValue.valueType, vtInteger);
}

TEST(TransactionText, SetTextReadsTheLineBack) {
    TTransaction tx = sample();
    tx.newValue = text("two\r\nlines");
    TTransaction back;
    ASSERT_TRUE(back.SetText(tx.AsText()));
    // Both values are read under the new value's type.
    tx.oldValue.SetText(tx.oldValue.AsText(), vtString);
    expectSame(back, tx);

    TTransaction answers = sample();
    answers.newValue = typed(2 << 8 | 9, vtAnswer);
    ASSERT_TRUE(back.SetText(answers.AsText()));
    expectSame(back, answers);
}

TEST(TransactionText, SetTextOfABadLineClears) {
    // A failed read sets the time stamp to the current time, so the clock is fixed to make that
    // value predictable.
    platform::setTimeSource([] { return platform::LocalDateTime{2021, 6, 1, 12, 0, 0, 0}; });
    const std::string good = sample().AsText();
    const std::string bad[] = {
        "",
        "no separators at all",
        good.substr(0, good.size() - 1), // last field unterminated
        "x" + good,                      // sequence not a number
        std::string(good).replace(good.find("2000-01-01"), 10, "2000-13-01"), // bad time stamp
    };
    for (const std::string& line : bad) {
        TTransaction tx = sample();
        EXPECT_FALSE(tx.SetText(line)) << line;
        EXPECT_EQ(tx.sequence, 0u);
        EXPECT_EQ(tx.command, ' ');
        EXPECT_EQ(tx.fieldCode, "    ");
        EXPECT_EQ(tx.timeStamp, encodeDateTime({2021, 6, 1, 12, 0, 0, 0}));
    }
}

TEST(TransactionAssign, CopiesEveryFieldAndBothValues) {
    const TTransaction source = sample();
    TTransaction copy;
    copy.Assign(source);
    expectSame(copy, source);
    copy.newValue.SetString("changed");
    EXPECT_EQ(source.newValue.text, "ok");
}
