/*
 * Pins down the binary format shared by the writer and the bounded reader: little-endian fields,
 * and strings as a 32-bit byte count followed by their bytes. A writer appends to its own buffer
 * or to a given string, which is cut to the written length when the writer finishes or goes out of
 * scope. A reader that fails keeps its position and first message and answers later reads with
 * zero or empty values, so a caller can read several fields and check once at the end.
 */
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::ByteReader;
using platform::ByteWriter;

TEST(ByteStream, WriterAndReaderRoundTripEveryFieldLittleEndian) {
    ByteWriter w;
    w.u8(0xAB);
    w.u16(0x1234);
    w.u32(0xDEADBEEF);
    w.i16(-2);
    w.i32(-123456789);
    w.f32(1.5f);
    w.f64(-0.1);
    w.lengthPrefixedString("K\xE9y");
    w.lengthPrefixedString("");
    w.bytes("xyz");
    w.fill(2);

    const std::string& d = w.data();
    // Spot-check the byte order on disk, not only the round trip.
    EXPECT_EQ(d.substr(1, 2), std::string("\x34\x12", 2));
    EXPECT_EQ(d.substr(3, 4), std::string("\xEF\xBE\xAD\xDE", 4));
    // As 16 bits, -2 is 0xFFFE, so FE comes first.
    EXPECT_EQ(d.substr(7, 2), std::string("\xFE\xFF", 2));

    ByteReader r(d);
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0xDEADBEEFu);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.i32(), -123456789);
    EXPECT_EQ(r.f32(), 1.5f);
    EXPECT_EQ(r.f64(), -0.1);
    EXPECT_EQ(r.lengthPrefixedString(), "K\xE9y");
    EXPECT_EQ(r.lengthPrefixedString(), "");
    EXPECT_EQ(r.bytes(3), "xyz");
    EXPECT_TRUE(r.skip(2));
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.position(), d.size());
}

TEST(ByteStream, EmptyStringIsFourZeroBytes) {
    ByteWriter w;
    w.lengthPrefixedString("");
    EXPECT_EQ(w.data(), std::string(4, '\0'));
}

TEST(ByteStream, OverrunIsStickyReturnsZeroAndKeepsPosition) {
    const std::string d("\x01\x02\x03", 3);
    ByteReader r(d);
    EXPECT_EQ(r.u16(), 0x0201);
    EXPECT_EQ(r.u32(), 0u); // only one byte left
    EXPECT_FALSE(r.ok());
    // The failed read started at offset 2, behind the u16, and that start is what the message
    // reports.
    EXPECT_NE(r.error().find("offset 2"), std::string::npos) << r.error();
    EXPECT_EQ(r.position(), 2u);
    // Even a read that would fit now fails: the error is sticky.
    EXPECT_EQ(r.u8(), 0);
    EXPECT_EQ(r.bytes(1), "");
    // Skipping nothing needs no bytes, yet it reports the earlier failure too.
    EXPECT_FALSE(r.skip(0));
    EXPECT_EQ(r.position(), 2u);
}

TEST(ByteStream, BadCountsOfLengthPrefixedStringsAreErrors) {
    struct Case {
        const char* name;
        std::string data;
    };
    auto count = [](int32_t n) {
        ByteWriter w;
        w.i32(n);
        return w.take();
    };
    const Case cases[] = {
        {"negative", count(-1) + "abc"},
        {"most negative", count(std::numeric_limits<int32_t>::min()) + "abc"},
        {"larger than what remains", count(4) + "abc"},
        {"huge", count(std::numeric_limits<int32_t>::max()) + "abc"},
        {"count itself cut off", std::string("\x01\x00", 2)},
    };
    for (const Case& c : cases) {
        ByteReader r(c.data);
        EXPECT_EQ(r.lengthPrefixedString(), "") << c.name;
        EXPECT_FALSE(r.ok()) << c.name;
        // Where abc still follows the count, a zero shows that the reader does not carry on behind
        // it.
        EXPECT_EQ(r.u8(), 0) << c.name;
    }
}

TEST(ByteStream, SubReaderIsBoundedAndParentSkipsTheRecord) {
    ByteWriter w;
    w.u32(0x11111111);
    w.u16(7);
    w.u8(0xEE);
    ByteReader r(w.data());
    // The parent moves past all 4 bytes at once, however much of the record gets read.
    ByteReader rec = r.sub(4);
    EXPECT_EQ(r.position(), 4u);
    EXPECT_EQ(rec.u16(), 0x1111);
    EXPECT_EQ(rec.remaining(), 2u);
    EXPECT_EQ(rec.u32(), 0u); // would run past the record, not into the parent's bytes
    EXPECT_FALSE(rec.ok());
    EXPECT_TRUE(r.ok()); // the record's error stays with the record
    EXPECT_EQ(r.u16(), 7);

    // Of the 7 bytes 6 are used, so a record of 5 cannot fit; this time the failure marks the
    // parent as well.
    ByteReader tooLong = r.sub(5);
    EXPECT_FALSE(tooLong.ok());
    EXPECT_EQ(tooLong.remaining(), 0u);
    EXPECT_FALSE(r.ok());
}

TEST(ByteStream, SeekStaysInsideTheBuffer) {
    ByteReader r(std::string_view("abcd"));
    // The offset just past the last byte is a legal target; 5 is not.
    EXPECT_TRUE(r.seek(4));
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(r.seek(1));
    EXPECT_EQ(r.u8(), 'b');
    EXPECT_FALSE(r.seek(5));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.position(), 2u);
}

TEST(ByteStream, FailKeepsTheFirstMessage) {
    ByteReader r(std::string_view("ab"));
    r.fail("bad version");
    r.u32();
    EXPECT_EQ(r.error(), "bad version");
    EXPECT_EQ(r.u8(), 0);
}

TEST(ByteStream, ReaderOverNullBufferIsEmpty) {
    // A null pointer makes the stated length of 10 count for nothing.
    ByteReader r(nullptr, 10);
    EXPECT_EQ(r.size(), 0u);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.u8(), 0);
    EXPECT_FALSE(r.ok());
}

TEST(ByteStream, PatchU32OnlyInsideWrittenBytes) {
    std::string target = "hdr";
    ByteWriter w(target);
    // Positions count from the start of the target, so this is 3, behind hdr.
    const size_t lengthAt = w.position();
    w.u32(0);
    w.bytes("payload");
    w.finish(); // the target holds exactly the bytes written
    EXPECT_TRUE(w.patchU32(lengthAt, 7));
    EXPECT_EQ(target.substr(3, 4), std::string("\x07\0\0\0", 4));
    // Four bytes from offset 11 would end at 15, one past the 14 written.
    EXPECT_FALSE(w.patchU32(target.size() - 3, 1));
    // Adding 4 to this offset wraps round to 2, so a plain end check on the sum would accept it.
    EXPECT_FALSE(w.patchU32(std::numeric_limits<size_t>::max() - 1, 1));
    EXPECT_EQ(target.size(), 3u + 4 + 7);
}

TEST(ByteStream, FloatingPointBitsSurvive) {
    ByteWriter w;
    w.f64(std::numeric_limits<double>::quiet_NaN());
    w.f32(-0.0f);
    ByteReader r(w.data());
    EXPECT_TRUE(std::isnan(r.f64()));
    float z = r.f32();
    // Negative zero equals zero, so it takes the sign bit to prove that the bits survived.
    EXPECT_EQ(z, 0.0f);
    EXPECT_TRUE(std::signbit(z));
}

TEST(ByteStream, WriterGrowsPastItsFirstRoomAndCutsTheTargetToWhatWasWritten) {
    std::string target = "hdr";
    {
        // The block ends the writer's life before the size check, because here the target is cut
        // to its 200010 bytes only then.
        ByteWriter w(target);
        for (uint32_t i = 0; i < 50000; ++i) w.u32(i); // several growth steps
        w.lengthPrefixedString("end");
        EXPECT_EQ(w.position(), 3u + 50000 * 4 + 4 + 3);
        EXPECT_TRUE(w.patchU32(3, 0xCAFEF00D));
        EXPECT_FALSE(w.patchU32(w.position() - 3, 1)); // inside the room, not the fields
    }
    ASSERT_EQ(target.size(), 3u + 50000 * 4 + 4 + 3);
    ByteReader r(target);
    EXPECT_EQ(r.bytes(3), "hdr");
    EXPECT_EQ(r.u32(), 0xCAFEF00Du);
    // Starts at 1 because the field that held 0 was patched above.
    for (uint32_t i = 1; i < 50000; ++i) ASSERT_EQ(r.u32(), i);
    EXPECT_EQ(r.lengthPrefixedString(), "end");
    EXPECT_TRUE(r.atEnd());

    ByteWriter own;
    own.fill(3, 0xAA);
    own.u16(0x0102);
    EXPECT_EQ(own.take(), std::string("\xAA\xAA\xAA\x02\x01", 5));
    EXPECT_EQ(own.position(), 0u);
    own.u8(7); // a taken writer starts again from nothing
    EXPECT_EQ(own.data(), std::string("\x07", 1));
}
