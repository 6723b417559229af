#pragma once
// TValue: the typed value a transaction carries for the old and the new content of one field.
// Numbers live in four little-endian raw bytes; texts, and the 8 bytes of a date-time, live
// in `text`. Every type has a display text form (AsText), which SetText reads back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

using TValueType = uint8_t;

// Value type codes. Codes above 18 are unknown: size 0 and an empty text form.
enum : TValueType {
    vtNone = 0,
    vtByte = 1,
    vtWord = 2,
    vtCardinal = 3,
    vtSmallInt = 4,
    vtInteger = 5,
    vtBoolean = 6,
    vtChar = 7,
    vtDate = 8,            // Julian day number
    vtDateTime = 9,        // 8-byte IEEE double (days since 30 December 1899) in `text`
    vtImpacts = 10,        // four bytes: performance, safety, cost, schedule impact
    vtByteBits = 11,       // byte shown as a bit set
    vtWordBits = 12,       // word shown as a bit set
    vtString = 13,         // `text`
    vtPointer = 14,        // four raw bytes without text form (change-log fractions)
    vtBlock8 = 15,         // 8 bytes in `text` without text form
    vtAnswer = 16,         // word: answer in the high byte, partial degree in the low byte
    vtWeightedAnswer = 17, // low word as vtAnswer, question weight in the high word
    vtCode = 18,           // four-character code, first character in the lowest byte
    vtLastKnown = vtCode,
};

class TValue {
public:
    std::array<uint8_t, 4> raw{}; // little-endian; bytes beyond the type's size are zero
    std::string text;             // types 9, 13 and 15
    TValueType valueType = vtNone;
    int32_t size = 0; // data size in bytes, as UpdateSize computes it

    // raw 0, text empty, type 0; `size` stays until the next UpdateSize.
    void Clear();
    // Sets `size` from the type (and the text length for type 13) and returns it.
    int32_t UpdateSize();
    // The size UpdateSize would give a value of this type and text length.
    static int32_t sizeOfType(TValueType code, size_t textLength);
    // Sets the type; types 9 and 15 get an 8-byte `text` (zero-filled past what it held).
    void SetValueType(TValueType code);

    void SetByte(uint8_t value);
    void SetWord(uint16_t value);
    void SetCardinal(uint32_t value);
    void SetSmallInt(int16_t value);
    void SetInteger(int32_t value);
    void SetBoolean(bool value);
    void SetChar(char value);
    void SetString(std::string_view value);
    void SetPointer(uint32_t value);
    // A date-time value (type 9): the double's 8 bytes, little-endian, in `text`.
    void SetDateTime(double value);

    // Raw reads of the first 1, 2 or 4 bytes of `raw`, whatever the type.
    uint8_t GetByte() const { return raw[0]; }
    uint16_t GetWord() const { return static_cast<uint16_t>(raw[0] | raw[1] << 8); }
    int16_t GetSmallInt() const { return static_cast<int16_t>(GetWord()); }
    uint32_t GetCardinal() const;
    int32_t GetInteger() const { return static_cast<int32_t>(GetCardinal()); }
    uint32_t GetPointer() const { return GetCardinal(); }
    bool GetBoolean() const { return raw[0] != 0; }
    const std::string& GetString() const { return text; }
    // The date-time of a type-9 value; 0 when `text` does not hold 8 bytes.
    double getDateTime() const;

    // The number an integer value holds, sign-extended for the signed types (small integer,
    // integer); any other type reads as an integer.
    int64_t integerNumber() const;

    uint16_t AsWord() const { return GetWord(); }
    int32_t AsInteger() const { return GetInteger(); }
    uint32_t AsCardinal() const { return GetCardinal(); }
    std::string AsString() const { return text; }

    // The display text of the value by its type.
    std::string AsText() const;
    // Clears, takes the type and reads `text` in that type's text form. An empty text means
    // "0" for types 1 to 5, "?,5" for 16 and "?,5 [10]" for 17. A text that does not read
    // leaves an empty value (type 0). Never throws.
    void SetText(std::string_view text, TValueType code);

    // Where the value's data live: `text` for types 9, 13, 15 (nullptr when it is empty), `raw`
    // for the other known types, nullptr for type 0 and unknown codes.
    uint8_t* DataPointer();
    const uint8_t* DataPointer() const;
    // How many bytes may be written at DataPointer.
    size_t dataCapacity() const;

    // Same type and the same value by the type's rules (answers compare the degree only for
    // Partial; unknown codes never equal).
    bool Equals(const TValue& other) const;
    // Copies type and value and recomputes the size.
    void Assign(const TValue& source);
};

} // namespace korva
