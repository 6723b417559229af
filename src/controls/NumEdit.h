#pragma once
// The rules of the unsigned-integer edit (TUintEdit, controls/qt/NumEdit.h): which typed
// characters it takes, how it tidies its text after each change, and how it reads as a number.
#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

// What a typed character does: digits, backspace, Ctrl+C and Ctrl+V pass; Ctrl+A selects the
// whole text; anything else rings the bell and is dropped.
enum class UintKey { Pass, SelectAll, Bell };
UintKey classifyUintKey(char32_t character);

// The text after a change: an empty (or blank) text becomes "0" and is selected; "0" with
// blanks is selected; a longer text loses its leading zeros (one character stays) and the caret
// goes to the end.
struct UintTextFix {
    std::string text;
    bool changed = false;
    bool selectAll = false;
    bool caretToEnd = false;
};
UintTextFix fixUintText(std::string_view text);

// The text as a 16-bit value: the number when it lies in 0 .. 65535, else 0 (also for a text
// that is no number).
uint16_t uintEditValue(std::string_view text);
// The text as a 32-bit unsigned value: the number when it lies in 0 .. 4294967295, else 0. The
// whole unsigned range reads back as written.
uint32_t uintEditLongValue(std::string_view text);

} // namespace korva
