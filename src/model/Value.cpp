/*
 * Stores one typed value, turns it into text and back, and compares and copies it. The setters and
 * SetText start from Clear, so bytes beyond the type's size are zero, and Equals relies on that
 * because it compares all four raw bytes of plain types. The type code picks the storage:
 * isTextType and isRawType make that choice for DataPointer, dataCapacity and Assign, while AsText
 * and SetText are mirror-image switches that have to change together. The size member is derived
 * data and has to follow each change of type or text length.
 */
#include "model/Value.h"

#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"
#include "platform/ValueDateTime.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace korva {

namespace {

// Answer letters by answer code: Yes, No, Partial, Unknown, N/A.
constexpr std::string_view kAnswerLetters = "YNP?-";
// These codes are positions in kAnswerLetters, so reordering the letters means changing them too.
constexpr uint8_t kAnswerPartial = 2;
constexpr uint8_t kAnswerUnknown = 3;

bool isTextType(TValueType code) {
    return code == vtDateTime || code == vtString || code == vtBlock8;
}
// Type 14 counts as raw although it has no text form. Codes above vtLastKnown are neither text nor
// raw, so they expose no data.
bool isRawType(TValueType code) {
    return code != vtNone && code <= vtLastKnown && !isTextType(code);
}

// A decimal integer, optionally signed, with blanks allowed around it; nothing else.
std::optional<int64_t> parseDecimal(std::string_view text) {
    text = platform::trimmedView(text, platform::kBlanks);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so the loop needs no overflow
    // check. Leading zeros count towards the 18, and a sign with no digits fails here.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Both bounds are inclusive. The check is made in 64 bits, before any narrowing cast by the
// caller.
std::optional<int64_t> parseInRange(std::string_view text, int64_t low, int64_t high) {
    const auto value = parseDecimal(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

char answerLetter(uint8_t answer) {
    // Codes past N/A have no letter of their own; they show as Unknown.
    return answer < kAnswerLetters.size() ? kAnswerLetters[answer] : '?';
}

// Only the first character counts, and case matters: "Partial" gives 2, while "p" is not found and
// gives Unknown.
uint8_t answerFromLetter(std::string_view text) {
    if (text.empty()) return kAnswerUnknown;
    const size_t at = kAnswerLetters.find(text.front());
    return at == std::string_view::npos ? kAnswerUnknown : static_cast<uint8_t>(at);
}

} // namespace

void TValue::Clear() {
    raw = {};
    text.clear();
    valueType = vtNone;
}

int32_t TValue::sizeOfType(TValueType code, size_t textLength) {
    switch (code) {
    case vtByte:
    case vtBoolean:
    case vtChar:
    case vtByteBits:
        return 1;
    case vtWord:
    case vtSmallInt:
    case vtWordBits:
    case vtAnswer:
        return 2;
    case vtCardinal:
    case vtInteger:
    case vtDate:
    case vtImpacts:
    case vtWeightedAnswer:
    case vtCode:
        return 4;
    case vtDateTime:
        return 8;
    case vtString:
        // A longer text is reported as the largest 32-bit size, since a plain cast could turn
        // negative.
        return textLength > static_cast<size_t>(std::numeric_limits<int32_t>::max())
                   ? std::numeric_limits<int32_t>::max()
                   : static_cast<int32_t>(textLength);
    default: // 0, 14, 15 and unknown codes
        return 0;
    }
}

int32_t TValue::UpdateSize() {
    size = sizeOfType(valueType, text.size());
    return size;
}

// The raw bytes are left as they are. For the 8-byte types the resize also cuts a longer text, and
// it comes before UpdateSize.
void TValue::SetValueType(TValueType code) {
    valueType = code;
    if (code == vtDateTime || code == vtBlock8) text.resize(8, '\0');
    UpdateSize();
}

void TValue::SetByte(uint8_t value) {
    Clear();
    valueType = vtByte;
    raw[0] = value;
    size = 1;
}

void TValue::SetWord(uint16_t value) {
    Clear();
    valueType = vtWord;
    raw[0] = static_cast<uint8_t>(value);
    raw[1] = static_cast<uint8_t>(value >> 8);
    size = 2;
}

void TValue::SetCardinal(uint32_t value) {
    Clear();
    valueType = vtCardinal;
    // Shifting instead of copying memory keeps the byte order the same on any machine: 0x01020304
    // is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) raw[i] = static_cast<uint8_t>(value >> (8 * i));
    size = 4;
}

// The upper two bytes stay zero instead of being sign-extended: -1 is stored as FF FF 00 00. It
// therefore reads as -1 through GetSmallInt but as 65535 through GetInteger. The type is set last
// because SetWord sets its own.
void TValue::SetSmallInt(int16_t value) {
    SetWord(static_cast<uint16_t>(value));
    valueType = vtSmallInt;
}

void TValue::SetInteger(int32_t value) {
    SetCardinal(static_cast<uint32_t>(value));
    valueType = vtInteger;
}

void TValue::SetBoolean(bool value) {
    SetByte(value ? 1 : 0);
    valueType = vtBoolean;
}

void TValue::SetChar(char value) {
    SetByte(static_cast<uint8_t>(value));
    valueType = vtChar;
}

// The argument must not view this object's own text, because Clear empties that before the copy.
void TValue::SetString(std::string_view value) {
    Clear();
    valueType = vtString;
    text.assign(value);
    UpdateSize();
}

void TValue::SetPointer(uint32_t value) {
    SetCardinal(value);
    valueType = vtPointer;
    size = 4;
}

void TValue::SetDateTime(double value) {
    Clear();
    // Gives the text its 8 bytes first, so that the loop below can write by index.
    SetValueType(vtDateTime);
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) text[i] = static_cast<char>(bits >> (8 * i));
}

// The result is 64 bits wide so that a cardinal above 2147483647 stays positive.
int64_t TValue::integerNumber() const {
    switch (valueType) {
    case vtByte:
        return GetByte();
    case vtWord:
        return GetWord();
    case vtSmallInt:
        return GetSmallInt();
    case vtCardinal:
        return GetCardinal();
    default:
        return GetInteger();
    }
}

uint32_t TValue::GetCardinal() const {
    return static_cast<uint32_t>(raw[0]) | static_cast<uint32_t>(raw[1]) << 8 |
           static_cast<uint32_t>(raw[2]) << 16 | static_cast<uint32_t>(raw[3]) << 24;
}

double TValue::getDateTime() const {
    if (text.size() != 8) return 0.0;
    uint64_t bits = 0;
    // Starts at the highest byte, undoing the low-byte-first order of SetDateTime.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<uint8_t>(text[i]);
    return std::bit_cast<double>(bits);
}

std::string TValue::AsText() const {
    char buffer[64];
    switch (valueType) {
    case vtByte:
        return std::to_string(GetByte());
    case vtWord:
        return std::to_string(GetWord());
    case vtCardinal:
        return std::to_string(GetCardinal());
    case vtSmallInt:
        return std::to_string(GetSmallInt());
    case vtInteger:
        return std::to_string(GetInteger());
    case vtBoolean:
        return GetBoolean() ? "True" : "False";
    case vtChar:
        return std::string(1, static_cast<char>(raw[0]));
    case vtDate:
        return JulianToText(GetInteger());
    case vtDateTime:
        // The fixed "yyyy-mm-dd hh:mm:ss" form keeps the time and reads back on any machine.
        return text.size() == 8 ? dateTimeToFixedText(getDateTime()) : std::string();
    case vtImpacts:
        std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", raw[0], raw[1], raw[2], raw[3]);
        return buffer;
    case vtByteBits:
        return ByteToBitText(GetByte());
    case vtWordBits:
        return WordToBitText(GetWord());
    case vtString:
        return text;
    case vtAnswer:
        std::snprintf(buffer, sizeof buffer, "%c,%d", answerLetter(raw[1]), raw[0]);
        return buffer;
    case vtWeightedAnswer:
        std::snprintf(buffer, sizeof buffer, "%c,%d [%d]", answerLetter(raw[1]), raw[0],
                      raw[2] | raw[3] << 8);
        return buffer;
    case vtCode:
        // SetText stores an empty code as four zero bytes, and this turns them back into an empty
        // text.
        if (GetCardinal() == 0) return {};
        return std::string(platform::trimmedView(
            std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())));
    default: // 0, 14, 15 and unknown codes
        return {};
    }
}

void TValue::SetText(std::string_view input, TValueType code) {
    Clear();
    SetValueType(code);
    std::string_view value = input;
    if (value.empty()) {
        // Relies on the five integer types having the adjacent codes 1 to 5.
        if (code >= vtByte && code <= vtInteger)
            value = "0";
        else if (code == vtAnswer)
            value = "?,5";
        else if (code == vtWeightedAnswer)
            value = "?,5 [10]";
    }

    auto storeRaw = [this](uint32_t bits) {
        for (int i = 0; i < 4; ++i) raw[i] = static_cast<uint8_t>(bits >> (8 * i));
    };
    bool ok = true;
    switch (code) {
    case vtByte:
    case vtWord:
    case vtCardinal:
    case vtSmallInt:
    case vtInteger: {
        // Both tables are indexed by type code, and slot 0 is only filler. Renumbering the integer
        // types means reordering the tables.
        static constexpr int64_t kLow[] = {0, 0, 0, 0, -32768, std::numeric_limits<int32_t>::min()};
        static constexpr int64_t kHigh[] = {0,     255,
                                            65535, std::numeric_limits<uint32_t>::max(),
                                            32767, std::numeric_limits<int32_t>::max()};
        const auto number = parseInRange(value, kLow[code], kHigh[code]);
        if (number) storeRaw(static_cast<uint32_t>(*number));
        // A negative small integer arrives sign-extended: -2 gives FE FF FF FF. Clearing the upper
        // bytes yields the same bytes as SetSmallInt, without which Equals would tell the two
        // apart.
        if (number && (code == vtWord || code == vtSmallInt)) raw[2] = raw[3] = 0;
        ok = number.has_value();
        break;
    }
    case vtBoolean:
        // Only the first letter is looked at, so "true" and "T" are set and any other text, "1"
        // included, is false.
        raw[0] = !value.empty() && (value.front() == 'T' || value.front() == 't') ? 1 : 0;
        break;
    case vtChar:
        // The element file drops trailing blanks from every text it reads, so a blank
        // character comes back as an empty text: it still is a blank.
        raw[0] = value.empty() ? ' ' : static_cast<uint8_t>(value.front());
        break;
    case vtDate:
        storeRaw(static_cast<uint32_t>(TextToJulian(value)));
        break;
    case vtDateTime: {
        const auto dateTime = fixedTextToDateTime(value, true);
        if (dateTime) SetDateTime(*dateTime);
        ok = dateTime.has_value();
        break;
    }
    case vtImpacts: {
        std::string_view rest = value;
        for (int i = 0; i < 4 && ok; ++i) {
            // The first three numbers must end at a comma and the fourth takes all that remains.
            // In "1,2,3,4,5" the last part is "4,5", which is no number, so the whole text is
            // rejected.
            const size_t comma = i < 3 ? rest.find(',') : std::string_view::npos;
            if (i < 3 && comma == std::string_view::npos) {
                ok = false;
                break;
            }
            const auto number = parseInRange(rest.substr(0, comma), 0, 255);
            ok = number.has_value();
            if (ok) raw[i] = static_cast<uint8_t>(*number);
            if (i < 3) rest.remove_prefix(comma + 1);
        }
        break;
    }
    case vtByteBits:
    case vtWordBits: {
        const uint32_t bits = BitTextToInt(value);
        // Too many set bits are rejected, not cut off: "!........" is 256 and does not fit a byte,
        // while extra leading dots do no harm.
        ok = bits <= (code == vtByteBits ? 0xFFu : 0xFFFFu);
        if (ok) storeRaw(bits);
        break;
    }
    case vtString:
        text.assign(value);
        break;
    case vtAnswer: {
        const uint8_t answer = answerFromLetter(value);
        // Skips the letter and the separator: "P,40" gives degree 40 in raw[0] and answer 2 in
        // raw[1].
        const auto degree = parseInRange(value.size() > 2 ? value.substr(2) : "", 0, 255);
        ok = degree.has_value();
        if (ok) {
            raw[0] = static_cast<uint8_t>(*degree);
            raw[1] = answer;
        }
        break;
    }
    case vtWeightedAnswer: {
        const uint8_t answer = answerFromLetter(value);
        const size_t comma = value.find(',');
        // The degree ends at the first blank after the comma, so "P,40[10]" fails for lack of one.
        // For "P,40 [10]" the degree is 40 and the weight 10, stored as 0x000A0228. A missing
        // comma or bracket is passed on as npos and caught by the test below.
        const size_t blank = comma == std::string_view::npos ? comma : value.find(' ', comma);
        const size_t open = value.find('[');
        const size_t close = open == std::string_view::npos ? open : value.find(']', open);
        if (blank == std::string_view::npos || close == std::string_view::npos) {
            ok = false;
            break;
        }
        const auto degree = parseInRange(value.substr(comma + 1, blank - comma - 1), 0, 255);
        const auto weight = parseInRange(value.substr(open + 1, close - open - 1), 0, 65535);
        ok = degree && weight;
        if (ok)
            storeRaw(static_cast<uint32_t>(*weight) << 16 | static_cast<uint32_t>(answer) << 8 |
                     static_cast<uint32_t>(*degree));
        break;
    }
    case vtCode: {
        const std::string_view trimmed = platform::trimmedView(value, platform::kBlanks);
        if (trimmed.empty() || trimmed == "0") break;
        // Trimming only served the empty test; the characters come from the untrimmed text. "AB"
        // is filled up with two blanks, and anything past the fourth character is dropped.
        for (size_t i = 0; i < 4; ++i)
            raw[i] = i < value.size() ? static_cast<uint8_t>(value[i]) : static_cast<uint8_t>(' ');
        break;
    }
    default: // 0, 14, 15 and unknown codes carry nothing in their text form
        break;
    }
    // Also discards bytes that a failed case had already stored, such as the first impacts of a
    // bad list. The size is computed afterwards because a string's length is only known now.
    if (!ok) Clear();
    UpdateSize();
}

uint8_t* TValue::DataPointer() {
    return const_cast<uint8_t*>(static_cast<const TValue*>(this)->DataPointer());
}

const uint8_t* TValue::DataPointer() const {
    if (isTextType(valueType))
        return text.empty() ? nullptr : reinterpret_cast<const uint8_t*>(text.data());
    if (isRawType(valueType)) return raw.data();
    return nullptr;
}

// Raw types offer all four bytes even when their size is 1 or 2. Bytes written past the size still
// count in Equals for plain types.
size_t TValue::dataCapacity() const {
    if (isTextType(valueType)) return text.size();
    if (isRawType(valueType)) return raw.size();
    return 0;
}

bool TValue::Equals(const TValue& other) const {
    if (valueType != other.valueType) return false;
    switch (valueType) {
    case vtNone:
        return true;
    case vtDateTime:
    case vtString:
    case vtBlock8:
        return text == other.text;
    case vtWeightedAnswer:
        if (raw[2] != other.raw[2] || raw[3] != other.raw[3]) return false;
        [[fallthrough]];
    case vtAnswer:
        // "Y,5" equals "Y,80", but "P,40" and "P,60" differ. For weighted answers the weight has
        // already been compared above.
        return raw[1] == other.raw[1] && (raw[1] != kAnswerPartial || raw[0] == other.raw[0]);
    default:
        return valueType <= vtLastKnown && raw == other.raw;
    }
}

void TValue::Assign(const TValue& source) {
    // Without this test, Clear would wipe the source before it is copied.
    if (&source == this) return;
    Clear();
    valueType = source.valueType;
    if (isTextType(valueType))
        text = source.text;
    else if (isRawType(valueType))
        raw = source.raw;
    UpdateSize();
}

} // namespace korva
