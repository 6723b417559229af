#pragma once
// Free text routines used all over the program: cutting, padding, searching and rewriting
// byte strings, number texts (decimal, hexadecimal, bit patterns), fonts kept as one line
// of text, the e-mail address check and the wording of program-start failures.
//
// Texts are byte strings in the Windows-1252 code page; positions count from 1. None of these
// routines keeps state or reports errors. The cutting, searching, case, ZeroPad, WordToHex
// and WinExecErrorText routines are shared with the handbook reader and must stay free of
// anything that belongs to the element model.
#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

// Where a report is sent.
enum TPrintDestination { pdScreen, pdPrinter, pdFile, pdMemory };

// --- Cutting, filling and searching ---------------------------------------------------------

// Cut to `width` characters, or filled with blanks up to exactly `width`; empty for width <= 0.
std::string PadToWidth(std::string_view text, int32_t width);
// The first `count` characters (all of them when count >= length, none when count <= 0).
std::string TakeLeft(std::string_view text, int32_t count);
// The last `count` characters (all of them when count >= length, none when count <= 0).
std::string TakeRight(std::string_view text, int32_t count);
// The characters from position `index` (1-based) to the end; all for index <= 1.
std::string TakeFrom(std::string_view text, int32_t index);
// Position (1-based) of the last occurrence of `subText` in `text`; 0 when absent or empty.
int32_t LastPos(std::string_view subText, std::string_view text);
// Every occurrence of `oldText` replaced by `newText`, left to right; inserted text is never
// searched again. An empty `oldText` leaves the text as it is.
std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText);
// Upper and lower case by the code page's case mapping (accented letters included).
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// --- Number texts -----------------------------------------------------------------------------

// Decimal text with "0" put in front until it is `width` characters long.
std::string ZeroPad(int32_t number, uint8_t width);
// Decimal text followed by "st", "nd", "rd" or "th".
std::string OrdinalText(int32_t number);
// Upper-case hexadecimal with 2, 4 and 8 digits.
std::string ByteToHex(uint8_t value);
std::string WordToHex(uint16_t value);
std::string LongToHex(uint32_t value);
std::string IntToHex8(int32_t value);
// Bit patterns, most significant bit first: "!" for a set bit, "." for a clear one.
std::string ByteToBitText(uint8_t value);
std::string WordToBitText(uint16_t value);
// Inverse of the bit texts: the last character is bit 0; "!" or "1" counts as set. Only the
// last 32 characters count.
uint32_t BitTextToInt(std::string_view text);
// The four bytes of `value` in reverse order.
int32_t SwapBytes32(int32_t value);
// Reads a decimal integer: leading blanks, an optional sign, then digits and nothing else.
// False (and `value` untouched) for anything else or a number outside the 32-bit range.
bool tryParseInt32(std::string_view text, int32_t& value);

// --- Choices, names and fonts -----------------------------------------------------------------

inline std::string IfThenStr(bool condition, std::string_view a, std::string_view b) {
    return std::string(condition ? a : b);
}
inline int32_t IfThenInt(bool condition, int32_t a, int32_t b) {
    return condition ? a : b;
}

// A text usable as a file name: trimmed, with the characters that file systems or shells
// treat specially replaced.
std::string CleanFileName(std::string_view text);

// A font as the program stores it: name, size in points, style and colour ($00BBGGRR).
struct TFontDesc {
    std::string name;
    int32_t size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint32_t color = 0;
};

// "Name;Bold;Italic;Size" (the style parts only when set); underline, strike-out and colour
// are not kept.
std::string FontToText(const TFontDesc& font);
// Sets name, style and size of `font` from a line written by FontToText.
void TextToFont(std::string_view text, TFontDesc& font);
// Copies name, size and style; the colour stays.
void CopyFont(const TFontDesc& source, TFontDesc& dest);

// True for a syntactically valid address: dotted atoms or quoted strings before the "@", and a
// domain of at least two labels that start with a letter and do not end with a hyphen.
bool IsValidEmailAddress(std::string_view text);

// The message for an error code of the platform's program-start call; empty for other codes.
std::string WinExecErrorText(int32_t code);

} // namespace korva
