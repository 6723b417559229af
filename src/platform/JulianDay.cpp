/*
 * Converts between calendar dates and day numbers with integer arithmetic on years that begin in
 * March, which puts the leap day at the year's end. It also holds the state behind today's date
 * and the time-zone offsets. Both are set from the clock during static initialisation, and
 * resetDayState() sets them again. The offsets do not follow a later change to or from daylight
 * time by themselves.
 */
#include "platform/JulianDay.h"

#include <ctime>

#include "platform/Clock.h"

namespace korva {

namespace {

// EncodeJulian() checks for 1..12 first, since any other number would get 31 here.
int32_t monthLimit(int32_t month) {
    switch (month) {
    case 2:
        return 29;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

// The day-number rule over the "computation year" (the year, less one for January and
// February) and the month counted from March. Divisions truncate; the result wraps to 32 bits
// for absurd years rather than overflowing.
int32_t dayNumberOf(int64_t computationYear, int64_t monthFromMarch, int64_t day) {
    int64_t c = computationYear / 100;
    int64_t r = computationYear - 100 * c;
    // For 1 January 2000 the arguments are 1999, 10 and 1, giving 693960 + 36159 + 306 + 1 +
    // 1721119 = 2451545.
    int64_t n = (146097 * c) / 4 + (1461 * r) / 4 + (153 * monthFromMarch + 2) / 5 + day + 1721119;
    return static_cast<int32_t>(n);
}

int32_t realToday() {
    platform::LocalDateTime now = platform::currentLocalTime();
    return EncodeJulian(now.year, now.month, now.day);
}

} // namespace

bool gTestMode = false;
int32_t gVirtualDate = realToday();
int32_t gUtcBiasMinutes = 0;
int32_t gSeasonBiasMinutes = 0;

namespace {
// Exists for its initialiser, which reads the time zone at program start.
[[maybe_unused]] const bool kTimeZoneRead = (InitTimeZone(), true);
}

int32_t EncodeJulian(int32_t year, int32_t month, int32_t day) {
    if (month < 1 || month > 12 || day < 1 || day > monthLimit(month)) return -1;
    if (month > 2) return dayNumberOf(year, month - 3, day);
    return dayNumberOf(int64_t{year} - 1, month + 9, day);
}

void DecodeJulian(int32_t dayNumber, int32_t& year, int32_t& month, int32_t& day) {
    if (dayNumber < 1) {
        year = month = day = 0;
        return;
    }
    // 2451545 gives c = 19, r = 99, m = 10 and day 1; m counts from March, so 10 is January of the
    // year after 1999.
    int64_t j = 4 * int64_t{dayNumber} - 6884477;
    int64_t c = j / 146097;
    int64_t d = 4 * ((j % 146097) / 4) + 3;
    int64_t r = d / 1461;
    int64_t e = 5 * (((d % 1461) + 4) / 4) - 3;
    int64_t m = e / 153;
    day = static_cast<int32_t>(((e % 153) + 5) / 5);
    if (m < 10) {
        month = static_cast<int32_t>(m + 3);
        year = static_cast<int32_t>(100 * c + r);
    } else {
        month = static_cast<int32_t>(m - 9);
        year = static_cast<int32_t>(100 * c + r + 1);
    }
}

int32_t TodayJulian() {
    return gTestMode ? gVirtualDate : realToday();
}

std::tm currentLocalTm() {
    const platform::LocalDateTime now = platform::currentLocalTime();
    std::tm tm{};
    tm.tm_year = now.year - 1900;
    tm.tm_mon = now.month - 1;
    tm.tm_mday = now.day;
    tm.tm_hour = now.hour;
    tm.tm_min = now.minute;
    tm.tm_sec = now.second;
    tm.tm_isdst = -1;
    return tm;
}

void InitTimeZone() {
    std::tm tm = currentLocalTm();
    // mktime also fills in tm_gmtoff and tm_isdst, which are read below.
    if (std::mktime(&tm) == static_cast<std::time_t>(-1)) {
        gUtcBiasMinutes = gSeasonBiasMinutes = 0;
        return;
    }
    // tm_gmtoff counts seconds east of universal time, so a zone two hours ahead gives -120.
    gUtcBiasMinutes = static_cast<int32_t>(-tm.tm_gmtoff / 60);
    gSeasonBiasMinutes = 0;
    if (tm.tm_isdst > 0) {
        // The standard offset is the one of a day of the same year without daylight time.
        for (int probeMonth : {0, 6}) {
            // July serves where January itself has daylight time, as in the southern hemisphere.
            std::tm probe{};
            probe.tm_year = tm.tm_year;
            probe.tm_mon = probeMonth;
            probe.tm_mday = 1;
            probe.tm_hour = 12;
            probe.tm_isdst = -1;
            if (std::mktime(&probe) != static_cast<std::time_t>(-1) && probe.tm_isdst == 0) {
                // With -120 in summer and -60 in winter the seasonal part is -60.
                gSeasonBiasMinutes = gUtcBiasMinutes - static_cast<int32_t>(-probe.tm_gmtoff / 60);
                break;
            }
        }
    }
}

void resetDayState() {
    gTestMode = false;
    gVirtualDate = realToday();
    InitTimeZone();
}

} // namespace korva
