#pragma once
// Texts of the element model are byte strings in the Windows-1252 code page, exactly as
// element files store them. These functions are the one place where such bytes meet Unicode,
// and the one place that knows the code page's letter cases.
#include <string>
#include <string_view>

namespace platform {

// Windows-1252 bytes to UTF-8. Bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become the C1 control of the same number, so nothing is lost.
std::string cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252. Characters outside the code page, and malformed UTF-8 sequences,
// become '?'.
std::string utf8ToCp1252(std::string_view utf8);

// The Unicode code point of one Windows-1252 byte.
char32_t cp1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a code point, or '?' when the code page has none.
unsigned char unicodeToCp1252(char32_t codePoint);

// Case mapping of the code page (accented letters included; 0xFF maps to 0x9F, 0xDF and 0xB5
// have no other case).
unsigned char upperCp1252(unsigned char byte);
unsigned char lowerCp1252(unsigned char byte);
std::string toUpperCp1252(std::string_view text);
std::string toLowerCp1252(std::string_view text);

// `text` starts (ends) with `prefix` (`suffix`) but for the code page's letter case.
bool startsWithIgnoringCaseCp1252(std::string_view text, std::string_view prefix);
bool endsWithIgnoringCaseCp1252(std::string_view text, std::string_view suffix);

// The text without the blanks and control characters at both ends, upper-cased.
std::string toUpperTrimmedCp1252(std::string_view text);

} // namespace platform
