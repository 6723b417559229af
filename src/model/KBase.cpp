/*
 * Keeps the switches that silence optional messages in step with their saved text, buffers the
 * last typed keys and puts defaults in place of out-of-range numbers. gWarningFlags is the working
 * copy and suppressedWarnings its text: loadWarningFlags goes from text to flags,
 * storeWarningFlags back, so a changed flag reaches the setting only after a store.
 * ResetWarningFlags writes both sides itself.
 */
#include "model/KBase.h"

#include "model/Settings.h"
#include "platform/CodePage.h"

namespace korva {

std::array<bool, kTemporaryWarningFlagCount> gTemporaryWarningFlags{};
std::string gTypedKeys(kTypedKeyBufferLength, ' ');

namespace {

// Both bounds belong to the range, and a value outside is replaced, not clamped: with 1 .. 5 and
// default 3, a 9 becomes 3, not 5. The default itself is not checked.
template <typename T> void applyRange(T& value, T low, T high, T defaultValue) {
    if (value < low || value > high) value = defaultValue;
}

} // namespace

void ResetTemporaryWarningFlags() {
    gTemporaryWarningFlags.fill(false);
}

void ResetWarningFlags() {
    gWarningFlags.fill(false);
    suppressedWarnings.assign(kSavedWarningCount, '-');
    ResetTemporaryWarningFlags();
}

void RecordTypedKey(uint16_t& key) {
    if (key >= 32 && key <= 127) {
        gTypedKeys += static_cast<char>(platform::upperCp1252(static_cast<unsigned char>(key)));
        if (gTypedKeys.size() > static_cast<size_t>(kTypedKeyBufferLength))
            gTypedKeys.erase(0, gTypedKeys.size() - kTypedKeyBufferLength);
    }
    key = 0;
}

void resetTypedKeys() {
    gTypedKeys.assign(kTypedKeyBufferLength, ' ');
}

std::string formatWarningFlags(const WarningFlags& flags) {
    std::string text(flags.size(), '-');
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i]) text[i] = '*';
    return text;
}

WarningFlags parseWarningFlags(std::string_view text) {
    WarningFlags flags{};
    // Stops at the shorter of the two; flags beyond the text keep the false they were initialised
    // with.
    for (size_t i = 0; i < flags.size() && i < text.size(); ++i) flags[i] = text[i] == '*';
    return flags;
}

void loadWarningFlags() {
    // Only ever lengthens the text: cutting a longer one here would lose the tail that
    // storeWarningFlags carries over.
    if (suppressedWarnings.size() < static_cast<size_t>(kWarningFlagCount))
        suppressedWarnings.resize(kWarningFlagCount, '-');
    gWarningFlags = parseWarningFlags(suppressedWarnings);
}

void storeWarningFlags() {
    std::string text = formatWarningFlags(gWarningFlags);
    // The tail must be taken before the setting is overwritten; with 19 flags and 22 saved
    // characters, the last 3 survive.
    if (suppressedWarnings.size() > text.size()) text += suppressedWarnings.substr(text.size());
    suppressedWarnings = text;
}

void DefaultIfOutOfRange(int32_t& value, int32_t low, int32_t high, int32_t defaultValue) {
    applyRange(value, low, high, defaultValue);
}
void DefaultIfOutOfRange(uint16_t& value, uint16_t low, uint16_t high, uint16_t defaultValue) {
    applyRange(value, low, high, defaultValue);
}
void DefaultIfOutOfRange(uint8_t& value, uint8_t low, uint8_t high, uint8_t defaultValue) {
    applyRange(value, low, high, defaultValue);
}
void DefaultIfOutOfRange(int16_t& value, int16_t low, int16_t high, int16_t defaultValue) {
    applyRange(value, low, high, defaultValue);
}

} // namespace korva
