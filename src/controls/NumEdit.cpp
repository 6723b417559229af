/*
 * Decides how an unsigned-number edit treats a typed character, tidies its text after a change and
 * reads it as a number. The functions keep no state; the caller applies the returned UintKey or
 * UintTextFix. Both value readers go through ParseNumber and give 0 for whatever they refuse, so 0
 * does not prove that the text was valid.
 */
#include "controls/NumEdit.h"

#include "platform/PlainText.h"

#include <charconv>

namespace korva {

namespace {

// The trimmed text as a decimal number with an optional sign; false when it is none.
bool ParseNumber(std::string_view text, int64_t& value) {
    text = platform::trimmedView(text);
    // from_chars accepts "-" but not "+".
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

UintKey classifyUintKey(char32_t character) {
    if (character >= U'0' && character <= U'9') return UintKey::Pass;
    if (character == 8 || character == 3 || character == 22) return UintKey::Pass;
    if (character == 1) return UintKey::SelectAll;
    return UintKey::Bell;
}

UintTextFix fixUintText(std::string_view text) {
    UintTextFix fix;
    fix.text = std::string(text);
    const std::string_view trimmed = platform::trimmedView(text);
    if (trimmed.empty()) {
        fix.changed = fix.text != "0";
        fix.text = "0";
        fix.selectAll = true;
        return fix;
    }
    if (trimmed == "0") {
        fix.selectAll = true;
        return fix;
    }
    if (fix.text.size() >= 2 && fix.text.front() == '0') {
        const size_t first = fix.text.find_first_not_of('0');
        // One zero must survive: "000" loses two characters and leaves "0", "007" becomes "7".
        fix.text.erase(0, first == std::string::npos ? fix.text.size() - 1 : first);
        fix.changed = true;
        fix.caretToEnd = true;
    }
    return fix;
}

uint16_t uintEditValue(std::string_view text) {
    int64_t value = 0;
    // The 64-bit value lets 65536 or -1 be read whole and then refused, instead of wrapping.
    if (!ParseNumber(text, value) || value < 0 || value > 65535) return 0;
    return static_cast<uint16_t>(value);
}

uint32_t uintEditLongValue(std::string_view text) {
    int64_t value = 0;
    if (!ParseNumber(text, value) || value < 0 || value > 4294967295LL) return 0;
    return static_cast<uint32_t>(value);
}

} // namespace korva
