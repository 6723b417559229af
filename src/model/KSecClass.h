#pragma once
// Classification markings. A classified element (header flag $20) defines classification
// levels; its texts mark their level line by line with a portion mark, a parenthesised code at
// the start of the line followed by a blank ("(S) "). This module keeps the mark and level
// lists of the element whose item was opened last, recognises, propagates and ranks portion
// marks, builds the reason text of originally classified elements, shows the refusal and the
// marking-error messages, and holds the rules of the classification banners (the banner
// control itself is in controls/qt/Tdrawp.h).
//
// Nothing is marked while the installation setting classifiedProcessing is off.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"

namespace korva {

// "(u)" then the current element's portion marks; the index of a mark is its rank (0
// unclassified, a lower index above 0 a higher classification). Look-ups ignore case.
extern std::vector<std::string> gPortionMarks;
// "UNCLASSIFIED" then the level names, parallel to gPortionMarks.
extern std::vector<std::string> gClassificationLevels;
// Marking errors the reports collect: an item identification, ") " and the text concerned.
extern std::vector<std::string> gMarkingErrors;

extern const char* const kClassifiedNotAllowedText;
inline constexpr const char* kUnclassifiedLevel = "UNCLASSIFIED";

// True when the text starts with "(" and its first blank directly follows its first ")".
bool HasPortionMark(std::string_view text);
// The text up to and including its first ")" when it has a portion mark, else empty.
std::string GetPortionMark(std::string_view text);

// Index of a mark in a mark list, ignoring case; -1 when absent.
int32_t portionMarkIndex(std::string_view mark, const std::vector<std::string>& markList);

// Marks every non-blank line without a portion mark with the mark of the nearest marked line
// above it (lines before the first marked one take the trimmed `defaultMark` and a blank),
// lowers `highestRank` to the best rank above 0 of the marks found in gPortionMarks (0 stands
// for none), and rebuilds the text with CR LF after every line. Nothing happens while
// classifiedProcessing is off. The element is not used.
void PortionMarkLines(const TElement& element, std::string& text, std::string_view defaultMark,
                      int32_t& highestRank);
// PortionMarkLines without the rank.
void PortionMarkText(const TElement& element, std::string& text, std::string_view defaultMark);

// The trimmed, upper-cased mark's index in `markList`; when it is above 0 and better than
// `bestRank` (or bestRank is 0), bestRank takes it and the result is true.
bool RankPortionMark(std::string_view mark, const std::vector<std::string>& markList,
                     int32_t& bestRank);

// Fills gPortionMarks and gClassificationLevels from the element's classification set-up;
// with `blankFirstMark`, the first mark of the element reads "(_)".
void LoadElementMarkings(const TElement& element, bool blankFirstMark);

// "1.5" and the reason letters of an originally classified element ("1.5 (a), (b), and (c)");
// empty for any other element.
std::string ClassificationReasonText(const TElement& element);

// The error box refusing a classified element.
void ShowClassifiedNotAllowed();

// 1 (OK) when gMarkingErrors is empty; otherwise the error box listing them, with OK and
// Cancel, and its answer (1 or 2).
int32_t ConfirmMarkingErrors(const TElement& element);

// ---- Banners ----

inline constexpr int32_t kBannerPenWidth = 22;    // stripes are this wide
inline constexpr int32_t kBannerStripeStep = 66;  // three pen widths from stripe to stripe
inline constexpr int32_t kBannerStripeSlant = 28; // a stripe rises this far beyond half a pen

// The banner caption for the level name of the highest classification shown.
std::string bannerCaption(std::string_view levelText);
// Stripe and text colour ($00BBGGRR) by the caption's first letter.
uint32_t bannerColor(std::string_view caption);

// Empties the lists (tests; the program keeps them for its whole run).
void resetSecClassState();

} // namespace korva
