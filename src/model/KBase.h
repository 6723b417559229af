#pragma once
// Small routines the windows of every subsystem share (the Qt side, with the child-window
// registry, is controls/qt/KBaseForms.h): the warning-flag resets, the texts that explain why
// Escape and the close button act like a window's Close button, the buffer of the last typed
// keys, and range guards for values read from settings.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// A button caption without its accelerator marks: "&Close" gives "Close", "&&" stays "&".
std::string stripAccelerator(std::string_view caption);

// The note telling why the [X] button acts like the button with that caption.
std::string XButtonNoteText(std::string_view buttonCaption);

// The note telling why Escape acts like the button with that caption (see ConfirmEscapeClose).
std::string escapeCloseNoteText(std::string_view buttonCaption);

// `value` becomes `defaultValue` when it lies outside low .. high.
void DefaultIfOutOfRange(int32_t& value, int32_t low, int32_t high, int32_t defaultValue);
void DefaultIfOutOfRange(uint16_t& value, uint16_t low, uint16_t high, uint16_t defaultValue);
void DefaultIfOutOfRange(uint8_t& value, uint8_t low, uint8_t high, uint8_t defaultValue);
void DefaultIfOutOfRange(int16_t& value, int16_t low, int16_t high, int16_t defaultValue);

} // namespace korva
