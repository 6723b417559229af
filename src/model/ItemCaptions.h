#pragma once
// Identifiers and titles of categories and items ("B-3.2.5", "B-07 Pump failure"), built the
// same way for every list, grid, report, message and change record so that the installation's
// numbering options (sequential identifiers, the group prefix) apply everywhere alike; and the
// small text conversions the model shares: four-character option and marking codes, the
// question wording by date, the user-defined field captions, person names and the shortening
// of texts for display.
//
// Texts are Windows-1252 byte strings. Records reach their element through their `owner`.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"

namespace korva {

// The current element's user-defined field captions, at least 6 lines (SetUdfNames).
extern std::vector<std::string> gUdfNames;
// Scratch list the reports fill and read by index (marks, level names, option texts).
extern std::vector<std::string> gMarkList;
// "name=value" lines with the keys "T", "R" and "P" that rename the item kinds; filled from
// the installation's labels.
extern std::vector<std::string> gKindCaptions;

// The mark of the unclassified level.
inline constexpr const char* kUnclassifiedMark = "(u)";

// "A-", "B-" or "C-" for groups 0, 1 and 2.
std::string groupPrefix(int32_t group);

// "3.0" for top-level category 3, "3.2" for its second child, with the group prefix unless
// suppressRiskPrefix is on.
std::string CategoryIdText(int32_t group, const TCategory& category);
// CategoryIdText, a blank and the category's name.
std::string CategoryCaption(int32_t group, const TCategory& category);

// The item's identifier: "B-3.2.5" (category path and position) or, with sequential
// identifiers, "B-07" (the display number padded to the digits of the group's counter, at
// least 2). The prefix is left out while suppressRiskPrefix is on.
std::string FormatRiskId(const TItem& item);
// FormatRiskId of the item at the 1-based position inside a category (1-based index); empty
// when the category or the item does not exist.
std::string ItemIdAt(const TElement& element, int32_t group, int32_t categoryIndex,
                     int32_t position);

// Identifier and name ("~" shown as a blank), with the portion mark in front in a classified
// element (the name's own leading mark wins over the item's marking code) or "(u) " while
// classified processing is on; with `withCategory`, "  [" + category identifier + "]" after.
std::string FormatItemTitle(const TItem& item, bool withCategory);

// Every byte an item's identifier (FormatRiskId) may hold, with the separators that follow it in
// a title or in a question's listing ("B-3.2.5: ", "A-3.2.5.4 ").
inline constexpr std::string_view kTitleHeadBytes = "@ABC-0123456789.: ";

// FormatItemTitle(item, false) and FormatRiskId(item) for many items of one element in a row,
// as a filter's search reads them: written into a buffer the writer keeps, each category's path
// worked out once, so that an item costs no allocation once the buffer is large enough. A view
// stays valid until the writer's next call. The element's categories must not change while the
// writer is in use (it forgets them when it meets an item of another element).
class TItemTitleWriter {
public:
    std::string_view Title(const TItem& item);
    std::string_view RiskId(const TItem& item);
    // When Title(item) is a head made only of bytes among TitleHeadBytes(item.owner) and ending
    // in a blank (a portion mark of the element's, the identifier, the separator), followed by
    // the item's name as it is held (no "~" in it, no mark of its own shown): true, with that
    // name in place in `name`.
    static bool PlainTitleName(const TItem& item, std::string_view& name);
    // Every byte the head of a title of the element's items may hold (see PlainTitleName):
    // kTitleHeadBytes and the bytes of the element's portion marks.
    static std::string TitleHeadBytes(const TElement* element);

private:
    void appendPath(const TElement* element, int32_t group, int32_t index, std::string& text);

    std::string text_;
    const TElement* element_ = nullptr;
    // The category paths one after another, and per group and 1-based category index where its
    // path starts and how long it is (length 0xFFFF: not worked out yet).
    std::string paths_;
    struct TPathSpan {
        uint32_t start = 0;
        uint16_t length = 0xFFFF;
    };
    std::array<std::vector<TPathSpan>, kGroupCount> spans_;
};

// "Template", "Risk" or "Problem", unless gKindCaptions renames the kind.
std::string ItemKindName(int32_t group);

// The question as the user reads it today: the future form before the template's begin date
// (the current form when the future one is blank), else the current form; with classified
// processing on, the question's portion mark and a blank in front.
std::string QuestionText(const TTemplate& item, const TQuestion& question);

// The name of the person with that identity; empty for 0 or an unknown person.
std::string PersonName(TElement& element, uint32_t personId);

// 1-based position of `code` among the options of user-defined selection `udsIndex` (0..7);
// 0 for code 0, an absent code or a selection index outside 0..7.
int32_t FindUdsOptionIndex(const TElement& element, int32_t udsIndex, int32_t code);
// 1-based position of a marking code among the element's classification definitions, which
// is the line of its mark after the unclassified "(u)"; 0 for code 0 or an absent code.
int32_t FindSecMarkIndex(const TElement& element, int32_t markCode);
// The portion mark of definition `index` (0: "(u)"); empty when the element has no such line.
std::string secMarkLine(const TElement& element, int32_t index);

// When `text` starts with a portion mark ("(" ... ")" and a blank right after the first ")"),
// moves it with its blank from the text to the front of `mark`.
void TakeLeadingMark(std::string& text, std::string& mark);

// Four-character codes: the lowest byte is the first character.
std::string CodeToText(int32_t code); // trimmed
int32_t TextToCode(std::string_view text);

// Lines 1 to 6 of the text, when missing or blank, become "UDF (A)" .. "UDF (F)".
void NormalizeUdfNames(std::string& text);
// gUdfNames takes the lines of the text, padded with empty lines to at least 6.
void SetUdfNames(std::string_view text);

// True for the field codes of the ratings before actions (OLIK, OIMP, OIMZ, OIMC, OIMS), any
// letter case.
bool IsOriginalRatingCode(std::string_view fieldCode);

// The trimmed text as a decimal integer; 0 when it is empty, not a number or out of range.
int32_t StrToIntOrZero(std::string_view text);

// The word with "s" appended, "ys" becoming "ies" ("Category" gives "Categories").
std::string Pluralize(std::string_view word);

// Width of a text in pixels, as the drawing surface measures it.
using TextWidthFunction = std::function<int32_t(std::string_view)>;

// Shortens a text that is wider than `width` and ends it with "..."; true when it was too
// wide. A " ..." ending loses its blank.
bool EllipsizeText(const TextWidthFunction& textWidth, std::string& text, int32_t width);

// A multi-line text as one line (line breaks become two blanks, trimmed) and at most 300
// characters; true when the text changed.
bool CompactText(std::string& text);
bool CompactText(TText& text);

// Empties the lists of this module (tests).
void resetItemCaptionState();

} // namespace korva
