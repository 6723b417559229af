#pragma once
// The value letters under which a field's changes are compared and logged. One row per letter
// says which value type the logged number has, which bits of it count, and how the old and the
// new side are compared. The change log reads entries by this table, the comparison detects
// changes by it, the typed comparison helpers pick their letter from it, and the field-code
// table names one of its letters for every logged field.
#include <cstdint>

#include "model/Value.h"

namespace korva {

// How two sides of a field under a letter are compared.
enum class LetterCompare : uint8_t {
    Never, // the comparison never reports a change
    Bits,  // the bits under the mask differ
    Float, // the four bytes differ as a float (so 0.0 equals -0.0 and NaN never equals)
    Text,  // the texts differ
};

struct TValueLetterInfo {
    char letter;
    TValueType type; // the type of the logged value
    uint32_t mask;   // the bits of the number the letter keeps; 0 for the text letters
    bool signExtend; // the kept bits are a signed number widened to 32 bits in the log
    LetterCompare compare;
};

inline constexpr TValueLetterInfo kValueLetters[] = {
    {'0', vtBoolean, 0xFFu, false, LetterCompare::Bits},
    {'B', vtByte, 0xFFu, false, LetterCompare::Bits},
    {'b', vtByteBits, 0xFFu, false, LetterCompare::Bits},
    {'C', vtChar, 0xFFu, false, LetterCompare::Never},
    {'c', vtAnswer, 0xFFFFu, false, LetterCompare::Bits},
    {'D', vtDate, 0xFFFFFFFFu, false, LetterCompare::Bits},
    {'I', vtInteger, 0xFFFFFFFFu, false, LetterCompare::Bits},
    {'i', vtSmallInt, 0xFFFFu, true, LetterCompare::Bits},
    {'R', vtPointer, 0xFFFFFFFFu, false, LetterCompare::Float},
    {'S', vtString, 0, false, LetterCompare::Text},
    {'s', vtString, 0, false, LetterCompare::Text},
    {'T', vtImpacts, 0xFFFFFFFFu, false, LetterCompare::Never},
    {'W', vtCardinal, 0xFFFFFFFFu, false, LetterCompare::Bits},
    {'w', vtWord, 0xFFFFu, false, LetterCompare::Bits},
    {'f', vtWordBits, 0xFFFFu, false, LetterCompare::Bits},
};

// The row of a letter, or nullptr for a letter the table does not know.
constexpr const TValueLetterInfo* findValueLetter(char letter) {
    for (const TValueLetterInfo& info : kValueLetters)
        if (info.letter == letter) return &info;
    return nullptr;
}

constexpr bool isValueLetter(char letter) {
    for (const TValueLetterInfo& info : kValueLetters)
        if (info.letter == letter) return true;
    return false;
}

// The first letter whose logged value has `type`; 0 when none has.
constexpr char letterOfType(TValueType type) {
    for (const TValueLetterInfo& info : kValueLetters)
        if (info.type == type) return info.letter;
    return 0;
}

} // namespace korva
