#pragma once
// Day-number dates. Every date of the element model is a Julian day number of the Gregorian
// calendar (1 January 2000 = 2451545); 0, or any number below 1, means "no date".
//
// Date and time texts use fixed formats and English month names, never the user's locale,
// because they end up in element files, captions and reports that other machines read.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/JulianDay.h"

namespace korva {

// A point in time as days since 30 December 1899, the fraction being the time of day.
using TDateTime = double;

// The day numbers themselves, today and test mode: platform/JulianDay.h.

// "mm/dd/yyyy"; the blank date text "  /  /    " for no date.
std::string JulianToText(int32_t dayNumber);
// Day number of a month/day/year text; 0 for an empty or blank date text, -1 for any other
// text that is not a valid date. One-digit months and days are accepted; a two-digit year
// means 20yy.
int32_t TextToJulian(std::string_view text);
// "5 Mar 2024", or "5 Mar 24" without the four-digit year; fourteen blanks for no date.
std::string JulianToDayMonthText(int32_t dayNumber, bool fourDigitYear);
// "mm/dd/yy"; "  /  /  " for no date.
std::string JulianToShortText(int32_t dayNumber);
// "Mar 05, 2024"; fourteen blanks for no date.
std::string JulianToMonthDayText(int32_t dayNumber);

// "hh:mm:ss" of a duration rounded to the nearest second; hours do not wrap at 24.
std::string MillisecondsToHMS(uint32_t milliseconds);
// The local time of day in clock ticks of about 18.2 per second; changes every 55 ms.
int32_t TicksSinceMidnight();
// The local time now as a date-time value.
TDateTime dateTimeNow();
// Whole seconds from `time` to now, rounded; -1 when `time` is in the future, 2147483647 when
// it is 0 (never) or further back than that many seconds.
int32_t SecondsSince(TDateTime time);

// Rebuilds the date macros (``yyyy``, ``mm``, ``d``, ...) from the local date and time now.
void BuildDateMacros();
// Replaces the macros in `text`: first the pairs of `extraPairs` ("name=value" entries
// separated by character 4), then the date macros of the last BuildDateMacros. Tokens are
// the name between two pairs of grave accents, matched without regard to case.
void ExpandDateMacros(std::string& text, std::string_view extraPairs);

// Forgets the date macros of the last BuildDateMacros.
void resetDateMacros();

} // namespace korva
