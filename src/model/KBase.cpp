#include "model/KBase.h"

#include "model/ModelState.h"
#include "model/Settings.h"
#include "platform/CodePage.h"

namespace korva {

std::array<bool, kTemporaryWarningFlagCount> gTemporaryWarningFlags{};
std::string gTypedKeys(kTypedKeyBufferLength, ' ');

namespace {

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

std::string stripAccelerator(std::string_view caption) {
    std::string text;
    text.reserve(caption.size());
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                text += '&';
                ++i;
            }
            continue;
        }
        text += caption[i];
    }
    return text;
}

std::string XButtonNoteText(std::string_view buttonCaption) {
    return "Actions that you have performed in this window can\rNOT be cancelled, and in this "
           "case the [X] button\racts the same as the \"" +
           stripAccelerator(buttonCaption) + "\" button.";
}

std::string escapeCloseNoteText(std::string_view buttonCaption) {
    return "NOTE: All data changes are ALWAYS\rsaved when you close this window!\r\rIn this "
           "context, the \"Escape\" key acts the\rsame as the \"" +
           stripAccelerator(buttonCaption) + "\" button.";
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
