#pragma once
// Date-time values (days since 30 December 1899, the time of day as the fraction) and their
// one fixed text form "yyyy-mm-dd hh:mm:ss". Transaction time stamps and date-time values
// are written in this form whatever the user's locale, so a text written on one machine
// reads back the same on any other.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

struct DateTimeParts {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
};

// Day number of a date of the proleptic Gregorian calendar, counted from 30 December 1899 (day
// 0), and the date of a day number. Any month and day are taken: 31 April is 1 May.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day);
void civilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day);

// The date-time of a calendar date and time of day; nullopt for an invalid date or time or a
// year outside 1 to 9999.
std::optional<double> encodeDateTime(const DateTimeParts& parts);

// The calendar date and time of day, rounded to the millisecond; nullopt for a value that is
// not finite or lies outside the years 1 to 9999.
std::optional<DateTimeParts> decodeDateTime(double value);

// "yyyy-mm-dd hh:mm:ss", the time left out when it is exactly midnight; empty for a value
// that DecodeDateTime refuses.
std::string dateTimeToFixedText(double value);

// Reads "yyyy-mm-dd", optionally followed by a blank and "hh:mm" or "hh:mm:ss" (one or two
// digits per part, blanks around the whole text allowed). With `alsoMonthDayYear` the
// month/day/year form with slashes ("m/d/yyyy", same optional time) is read as well.
std::optional<double> fixedTextToDateTime(std::string_view text, bool alsoMonthDayYear = false);

} // namespace korva
