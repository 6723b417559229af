#pragma once
// Small routines the windows of every subsystem share (the Qt side, with the child-window
// registry, is controls/qt/KBaseForms.h): the warning-flag resets and their saved form, the
// buffer of the last typed keys, and range guards for values read from settings.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WarningFlags.h"

namespace korva {

// Flags that silence a message for the rest of the run only (the messages whose check box
// reads "Do not show me this message again (this session)."); never saved.
constexpr int32_t kTemporaryWarningFlagCount = 6;
extern std::array<bool, kTemporaryWarningFlagCount> gTemporaryWarningFlags;

// The six run-only flags cleared.
void ResetTemporaryWarningFlags();
// Every optional message shown again: gWarningFlags cleared, their saved text form
// (suppressedWarnings) 19 hyphens, and the run-only flags cleared.
void ResetWarningFlags();

// The last keys typed (at most 20 characters, 20 blanks at start).
constexpr int32_t kTypedKeyBufferLength = 20;
extern std::string gTypedKeys;
// Appends a key code from 32 to 127, upper-cased, to gTypedKeys (keeping its last 20
// characters) and swallows the key (sets it to 0) whatever its code.
void RecordTypedKey(uint16_t& key);
// gTypedKeys back to 20 blanks.
void resetTypedKeys();

// The text form of gWarningFlags kept in the setting suppressedWarnings: character n + 1 is
// "*" when flag n is set, "-" otherwise.
std::string formatWarningFlags(const WarningFlags& flags);
// A shorter text counts as filled up with "-"; any character but "*" reads as not set.
WarningFlags parseWarningFlags(std::string_view text);

// gWarningFlags from suppressedWarnings (which is filled up with "-" to 19 characters).
void loadWarningFlags();
// suppressedWarnings from gWarningFlags. Characters past the 19th, written by a later
// program version, are kept.
void storeWarningFlags();

// `value` becomes `defaultValue` when it lies outside low .. high.
void DefaultIfOutOfRange(int32_t& value, int32_t low, int32_t high, int32_t defaultValue);
void DefaultIfOutOfRange(uint16_t& value, uint16_t low, uint16_t high, uint16_t defaultValue);
void DefaultIfOutOfRange(uint8_t& value, uint8_t low, uint8_t high, uint8_t defaultValue);
void DefaultIfOutOfRange(int16_t& value, int16_t low, int16_t high, int16_t defaultValue);

} // namespace korva
