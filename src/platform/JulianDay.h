#pragma once
// Day-number dates: every date of the element model, and the reader's publication and update
// dates, is a Julian day number of the Gregorian calendar (1 January 2000 = 2451545); 0, or any
// number below 1, means "no date". The date texts of the element model are in
// model/UteqDates.h.
//
// "Today" is the clock's local date, or in test mode the virtual date, for both programs.
#include <cstdint>
#include <ctime>

namespace korva {

// Test mode: while it is on, "today" everywhere is gVirtualDate.
extern bool gTestMode;
extern int32_t gVirtualDate;

// Minutes to add to local time to get universal time, as in force when the program started,
// and the seasonal part of it (the daylight-saving shift when it was in force, else 0).
extern int32_t gUtcBiasMinutes;
extern int32_t gSeasonBiasMinutes;

// Day number of a calendar date; -1 for a month outside 1..12, a day below 1 or above the
// month's limit (February always allows 29; 29 February of a common year gives 1 March).
int32_t EncodeJulian(int32_t year, int32_t month, int32_t day);

// Calendar date of a day number; all three 0 for a day number below 1.
void DecodeJulian(int32_t dayNumber, int32_t& year, int32_t& month, int32_t& day);

// Today's day number: gVirtualDate in test mode, else the local date of the clock.
int32_t TodayJulian();

// Reads the time-zone offsets into gUtcBiasMinutes and gSeasonBiasMinutes.
void InitTimeZone();

// The clock's local date and time as a std::tm for mktime, which decides on daylight time.
std::tm currentLocalTm();

// Puts the day state back as at program start: test mode off, the virtual date the real
// today, the time zone read again.
void resetDayState();

} // namespace korva
