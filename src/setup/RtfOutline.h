#pragma once
// The text layer of automated data entry: an RTF document turned into plain text, and the
// outline grammar read over that text. A document mirrors the element's outline: numbered lines
// name categories (1), process risks (1.2) and questions (1.2.3), and keywords followed by a
// bracketed value ("COMPLIANT: [Yes]") carry the fields to set.
//
// Positions are 1-based character positions in the plain text, as the data-entry processing
// counts them. Texts are bytes in the element's code page (Windows-1252).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

// A control word keeps at most this many characters; a longer one is cut.
inline constexpr size_t kRtfControlWordCapacity = 255;

// Keyword codes: 11 to 15 are fields of a process risk, 21 to 30 fields of a question.
inline constexpr uint8_t kAdeNotes = 11;
inline constexpr uint8_t kAdeInitialize = 12;
inline constexpr uint8_t kAdeMonitor = 13;
inline constexpr uint8_t kAdeApprove = 14;
inline constexpr uint8_t kAdeBeginActivity = 15;
inline constexpr uint8_t kAdeCompliant = 21;
inline constexpr uint8_t kAdeWeight = 22;
inline constexpr uint8_t kAdeReference = 23;
inline constexpr uint8_t kAdePerformer = 24;
inline constexpr uint8_t kAdeNextAction = 25;
inline constexpr uint8_t kAdeDueDate = 26;
inline constexpr uint8_t kAdeAction = 27;
inline constexpr uint8_t kAdeDescription = 28;
inline constexpr uint8_t kAdeCompleted = 29;
inline constexpr uint8_t kAdeSearch = 30;

struct AdeKeyword {
    std::string_view text; // upper case, colon included
    uint8_t code;
};

// Searched in this order; a keyword's row is its 1-based place here.
inline constexpr std::array<AdeKeyword, 15> kAdeKeywords = {{
    {"NOTES:", kAdeNotes},
    {"INITIALIZE:", kAdeInitialize},
    {"MONITOR:", kAdeMonitor},
    {"APPROVE:", kAdeApprove},
    {"BEGIN ACTIVITY:", kAdeBeginActivity},
    {"COMPLIANT:", kAdeCompliant},
    {"WEIGHT:", kAdeWeight},
    {"REFERENCE:", kAdeReference},
    {"PERFORMER:", kAdePerformer},
    {"NEXT ACTION:", kAdeNextAction},
    {"DUE DATE:", kAdeDueDate},
    {"ACTION:", kAdeAction},
    {"DESCRIPTION:", kAdeDescription},
    {"COMPLETED:", kAdeCompleted},
    {"SEARCH:", kAdeSearch},
}};

// Reads one control word starting at `pos` (1-based): the character at pos whatever it is,
// then every character up to a delimiter (NUL, LF, CR, space, ";", backslash, "}"; characters
// above 127 never delimit). Leaves pos on the delimiter, or one past the end. The word comes
// back in lower case and cut to kRtfControlWordCapacity characters. Empty when pos lies
// outside the text.
std::string ReadRtfControlWord(std::string_view text, int32_t& pos);

// The document's text: every paragraph ends with CR LF, a tab is two spaces, and nothing of
// the formatting survives. Conversion starts at the first "\pard" (after the colour table,
// whose numbers never appear); a document without one gives an empty text. "\\", "\{" and
// "\}" give their characters, "\'hh" the code-page character hh and "\uN" the code-page
// character of Unicode N (its fallback character is skipped). Nothing the document embeds is
// kept: groups marked "\*" and pictures, objects and field instructions are skipped whole,
// and "\binN" data is stepped over. Every other control word gives nothing. The last
// character of the RTF is never looked at.
std::string RtfToPlainText(std::string_view rtf);

// What starts at `pos`: 0 nothing; 1 to 10 an outline number with that many levels (only at
// the start of a line; deeper than 10 counts as 10); 11 to 30 the code of a keyword (only
// after CR or a space). keywordRow is the keyword's row in kAdeKeywords (1 to 15), else 0.
uint8_t ClassifyTextPosition(std::string_view text, int32_t pos, int32_t& keywordRow);

// Splits a line that starts with an outline number of up to three components ("1.2.3 Text")
// into the numbers and the text behind the first space (trimmed of blanks and control
// characters). An empty component repeats the one before it (0 for the first); a fourth and
// later component is read and dropped. False when a character other than a digit or "." comes
// before the first space. A line without a space gives true with an empty rest, and its last
// component is not stored.
bool ParseOutlineNumber(std::string_view line, int32_t& categoryNumber, int32_t& templateNumber,
                        int32_t& questionNumber, std::string& rest);

// Removes the last parenthesised remark ("Name (draft)" gives "Name") and the blanks and
// control characters at both ends. A lone "(" or ")" stays.
std::string StripLastParenthesis(std::string_view text);

// The text without blanks and control characters at both ends.
std::string trimControls(std::string_view text);

} // namespace korva
