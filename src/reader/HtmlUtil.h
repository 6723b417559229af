#pragma once
// Small HTML helpers of the reader's pages: colours in the HTML form and character entities.
#include <cstdint>
#include <string>
#include <string_view>

namespace reader {

// Stored colours are $00BBGGRR. System colours (high byte set) are not resolved here: their
// low three bytes are taken as they stand.
std::string ColorToHtml(int32_t color);

// `entity` with or without its "&" and ";": "#65" gives 'A', a name from the HTML 4.01
// table (quot, amp, lt, gt and the characters 160 to 255) gives its character; names compare
// with their case. False for anything else.
bool HtmlEntityToChar(std::string_view entity, char& ch);

} // namespace reader
