/*
 * Converts between calendar parts, day-number values and text. Both text functions go through the
 * encode and decode pair, which checks ranges and handles the time of day, while the civil-day
 * functions below them do pure calendar arithmetic without checks. Reading collects the parts
 * first and leaves it to encoding to refuse impossible dates. The parsing helpers share one
 * position that moves forward as characters are accepted.
 */
#include "platform/ValueDateTime.h"

#include <cmath>
#include <cstdio>

namespace korva {

namespace {

constexpr int64_t kMillisecondsPerDay = 86400000;
// Date-time value of 1 January 0001 and of 31 December 9999.
constexpr int64_t kFirstDay = -693593;
constexpr int64_t kLastDay = 2958465;

bool isLeapYear(int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, as it indexes the table; encodeDateTime tests it first for
// that reason.
int32_t daysInMonth(int32_t year, int32_t month) {
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// A run of 1 to `maxDigits` decimal digits at `pos`; advances `pos`.
bool readNumber(std::string_view text, size_t& pos, size_t maxDigits, int32_t& value) {
    size_t digits = 0;
    value = 0;
    // Digits beyond the limit stay unread, so a five-digit year fails at the separator that should
    // follow.
    while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

// A mismatch leaves the position alone, which lets the caller try another separator at the same
// place.
bool expect(std::string_view text, size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

// Counted through eras of 400 years from 1 March of year 0, then shifted to the day-number epoch.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years too: year -1 falls in era -1 as its year 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Months count from March as 0, and the formula gives the days before each: 0 for March, 31
    // for April, 61 for May.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 693899 is the count at 30 December 1899, which thus becomes day
    // 0.
    return era * 146097 + dayOfEra - 693899;
}

void civilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day) {
    days += 693899;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters on the era's final
    // day, 146096: without it the result would be year 400 instead of 399.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverse of the month formula: day 30 gives month 0, 31 March, and day 31 gives month 1, 1
    // April.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int32_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

std::optional<double> encodeDateTime(const DateTimeParts& p) {
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > daysInMonth(p.year, p.month))
        return std::nullopt;
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 ||
        p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        return std::nullopt;
    const int64_t days = daysFromCivil(p.year, p.month, p.day);
    const double fraction =
        static_cast<double>(((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.millisecond) /
        static_cast<double>(kMillisecondsPerDay);
    // Before the epoch the whole part counts backwards while the fraction still counts
    // forwards from midnight: 29 December 1899 06:00 is -1.25.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

std::optional<DateTimeParts> decodeDateTime(double value) {
    // The margin of one day admits times on the first and last dates and bounds the value before
    // it is turned into an integer. The exact day check follows after rounding.
    if (!std::isfinite(value) || value < static_cast<double>(kFirstDay) - 1.0 ||
        value > static_cast<double>(kLastDay) + 1.0)
        return std::nullopt;
    const double magnitude = std::fabs(value);
    // Rounding the whole value before splitting it carries into the day: 1.9999999999 becomes day
    // 2 at midnight, not hour 24 of day 1. For -1.25 the magnitude gives day 1 and 06:00, and the
    // day then gets its sign back.
    const int64_t totalMs = std::llround(magnitude * static_cast<double>(kMillisecondsPerDay));
    int64_t days = totalMs / kMillisecondsPerDay;
    const int64_t ms = totalMs % kMillisecondsPerDay;
    if (value < 0) days = -days;
    if (days < kFirstDay || days > kLastDay) return std::nullopt;
    DateTimeParts parts;
    civilFromDays(days, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int32_t>(ms / 3600000);
    parts.minute = static_cast<int32_t>(ms / 60000 % 60);
    parts.second = static_cast<int32_t>(ms / 1000 % 60);
    parts.millisecond = static_cast<int32_t>(ms % 1000);
    return parts;
}

std::string dateTimeToFixedText(double value) {
    const auto parts = decodeDateTime(value);
    if (!parts) return {};
    char buffer[32];
    // Milliseconds count in this test but are not written, so one millisecond past midnight still
    // prints 00:00:00.
    if (parts->hour == 0 && parts->minute == 0 && parts->second == 0 && parts->millisecond == 0)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", parts->year, parts->month,
                      parts->day);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", parts->year,
                      parts->month, parts->day, parts->hour, parts->minute, parts->second);
    return buffer;
}

std::optional<double> fixedTextToDateTime(std::string_view text, bool alsoMonthDayYear) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    DateTimeParts parts;
    size_t pos = 0;
    int32_t first = 0;
    // Up to four digits are read because this may be a year or a month; the separator decides. A
    // month such as 13 is refused later by encodeDateTime.
    if (!readNumber(text, pos, 4, first)) return std::nullopt;
    if (expect(text, pos, '-')) {
        parts.year = first;
        if (!readNumber(text, pos, 2, parts.month) || !expect(text, pos, '-') ||
            !readNumber(text, pos, 2, parts.day))
            return std::nullopt;
    } else if (alsoMonthDayYear && expect(text, pos, '/')) {
        parts.month = first;
        if (!readNumber(text, pos, 2, parts.day) || !expect(text, pos, '/') ||
            !readNumber(text, pos, 4, parts.year))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Trailing blanks are already gone, so whatever is left must be a time. Without one the parts
    // stay zero, meaning midnight.
    if (pos < text.size()) {
        if (!expect(text, pos, ' ')) return std::nullopt;
        while (expect(text, pos, ' ')) {}
        if (!readNumber(text, pos, 2, parts.hour) || !expect(text, pos, ':') ||
            !readNumber(text, pos, 2, parts.minute))
            return std::nullopt;
        // A second colon commits to seconds: "10:30" is accepted, "10:30:" is not.
        if (expect(text, pos, ':') && !readNumber(text, pos, 2, parts.second)) return std::nullopt;
        if (pos != text.size()) return std::nullopt;
    }
    return encodeDateTime(parts);
}

} // namespace korva
