/*
 * Pins down the conversions between calendar dates and day numbers, the texts written and read for
 * them, and the values that follow the clock: today, ticks, elapsed seconds, date macros and time
 * zone biases. The first test anchors EncodeJulian to fixed numbers, and later tests lean on it
 * for their expected values. Tests that need a certain time freeze it with fixClock before calling
 * the routine that reads it. Macros and biases live in shared state, so BuildDateMacros or
 * InitTimeZone has to run again before a changed clock shows in them.
 */
#include "model/UteqDates.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace korva {
namespace {

class UteqDates : public ::testing::Test {
protected:
    static void fixClock(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0) {
        platform::LocalDateTime t{year, month, day, hour, minute, second, millisecond};
        // The lambda holds its own copy of t because the source is called after fixClock has
        // returned.
        platform::setTimeSource([t] { return t; });
    }
};

TEST_F(UteqDates, KnownDayNumbers) {
    EXPECT_EQ(EncodeJulian(2000, 1, 1), 2451545);
    EXPECT_EQ(EncodeJulian(1970, 1, 1), 2440588);
    EXPECT_EQ(EncodeJulian(1899, 12, 30), 2415019);
    // Two days from 28 February to 1 March mean that a 29 February lies between them; a difference
    // of 1 means there is none.
    EXPECT_EQ(EncodeJulian(2024, 3, 1) - EncodeJulian(2024, 2, 28), 2); // leap year
    EXPECT_EQ(EncodeJulian(1900, 3, 1) - EncodeJulian(1900, 2, 28), 1); // century, common
    EXPECT_EQ(EncodeJulian(2000, 3, 1) - EncodeJulian(2000, 2, 28), 2); // 400-year leap
    EXPECT_EQ(EncodeJulian(2023, 2, 29), EncodeJulian(2023, 3, 1));     // rolls over

    // Unlike 29 February in a common year, 31 April and 30 February are refused with -1 and do not
    // roll over.
    EXPECT_EQ(EncodeJulian(2024, 4, 31), -1);
    EXPECT_EQ(EncodeJulian(2024, 0, 1), -1);
    EXPECT_EQ(EncodeJulian(2024, 13, 1), -1);
    EXPECT_EQ(EncodeJulian(2024, 1, 0), -1);
    EXPECT_EQ(EncodeJulian(2024, 2, 30), -1);

    // Starting from 7 makes it visible that 0 and -20 still overwrite the outputs instead of
    // leaving them as they were.
    int32_t y = 7, m = 7, d = 7;
    DecodeJulian(0, y, m, d);
    EXPECT_EQ(y + m + d, 0);
    y = m = d = 7;
    DecodeJulian(-20, y, m, d);
    EXPECT_EQ(y + m + d, 0);
    DecodeJulian(2451545, y, m, d);
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
}

TEST_F(UteqDates, EveryDayOfAFullCalendarCycleRoundTrips) {
    int32_t prevYear, prevMonth, prevDay;
    // The Gregorian calendar repeats after 400 years, so 1900 through 2299 meets each pattern of
    // leap years and centuries once.
    const int32_t first = EncodeJulian(1900, 1, 1);
    const int32_t last = EncodeJulian(2299, 12, 31);
    DecodeJulian(first, prevYear, prevMonth, prevDay);
    for (int32_t n = first + 1; n <= last; ++n) {
        int32_t y, m, d;
        DecodeJulian(n, y, m, d);
        ASSERT_EQ(EncodeJulian(y, m, d), n);
        // The next day is the next calendar date.
        const bool nextDay = y == prevYear && m == prevMonth && d == prevDay + 1;
        const bool nextMonth = y == prevYear && m == prevMonth + 1 && d == 1;
        const bool nextYear = y == prevYear + 1 && m == 1 && d == 1 && prevMonth == 12;
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << n;
        // The text has to carry all four year digits: with two, 1900 would come back as 2000.
        ASSERT_EQ(TextToJulian(JulianToText(n)), n) << JulianToText(n);
        prevYear = y;
        prevMonth = m;
        prevDay = d;
    }
}

TEST_F(UteqDates, DateTexts) {
    EXPECT_EQ(JulianToText(2451545), "01/01/2000");
    EXPECT_EQ(JulianToText(EncodeJulian(2024, 12, 31)), "12/31/2024");
    // Without a date the slashes stay and the digits turn into blanks, which keeps the
    // ten-character width of 01/01/2000.
    EXPECT_EQ(JulianToText(0), "  /  /    ");
    EXPECT_EQ(JulianToText(-1), "  /  /    ");

    const int32_t march5 = EncodeJulian(2024, 3, 5);
    EXPECT_EQ(JulianToDayMonthText(march5, true), "5 Mar 2024");
    EXPECT_EQ(JulianToDayMonthText(march5, false), "5 Mar 24");
    EXPECT_EQ(JulianToDayMonthText(EncodeJulian(2005, 11, 25), false), "25 Nov 05");
    EXPECT_EQ(JulianToDayMonthText(0, true), std::string(14, ' '));

    EXPECT_EQ(JulianToShortText(march5), "03/05/24");
    EXPECT_EQ(JulianToShortText(0), "  /  /  ");
    EXPECT_EQ(JulianToMonthDayText(march5), "Mar 05, 2024");
    EXPECT_EQ(JulianToMonthDayText(0), std::string(14, ' '));
}

// Day numbers before 1 March of year 0 decode to no month at all; element files can carry
// them, and their texts are the blank ones.
TEST_F(UteqDates, DayMonthTextsBeforeTheFirstDecodableDayAreBlank) {
    const int32_t first = EncodeJulian(0, 3, 1);
    const std::string blank(14, ' ');
    // The last entry is the day just before the limit; the checks after the loop show that the
    // very next day already gives a date.
    for (int32_t n : {1, 2, 1000, 1721025, 1721026, first - 1}) {
        EXPECT_EQ(JulianToDayMonthText(n, true), blank) << n;
        EXPECT_EQ(JulianToDayMonthText(n, false), blank) << n;
        EXPECT_EQ(JulianToMonthDayText(n), blank) << n;
    }
    EXPECT_EQ(JulianToDayMonthText(first, true), "1 Mar 0000");
    EXPECT_EQ(JulianToMonthDayText(first), "Mar 01, 0000");
}

TEST_F(UteqDates, TextToJulianCases) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    // Blank masks give 0 for "no date", while malformed or impossible dates give -1. Month and day
    // may have one or two digits, the year two or four. Two digits are added to 2000, so 99 is
    // 2099, but four digits with a value below 100 fall into 1966 to 2065: 0065 is 2065 and 0066
    // is 1966.
    const Case cases[] = {
        {"", 0},
        {"  /  /    ", 0},
        {"//", 0},
        {" / / ", 0},
        {"01/01/2000", 2451545},
        {"1/1/2000", 2451545},
        {"1/1/00", 2451545},
        {"01/01/00", 2451545},
        {"1/01/2000", 2451545},
        {"01/1/2000", 2451545},
        {"1/5/24", EncodeJulian(2024, 1, 5)},
        {"12/31/99", EncodeJulian(2099, 12, 31)}, // two-digit years are always 20yy
        {"02/29/2024", EncodeJulian(2024, 2, 29)},
        {"02/29/2023", EncodeJulian(2023, 3, 1)}, // rolls into March
        {"03/01/0099", EncodeJulian(1999, 3, 1)}, // too few year digits: 1966..2065
        {"03/01/0065", EncodeJulian(2065, 3, 1)},
        {"03/01/0066", EncodeJulian(1966, 3, 1)},
        {"01/15/0000", EncodeJulian(2000, 1, 15)},
        {"02/30/2024", -1},
        {"04/31/2024", -1},
        {"13/01/2024", -1},
        {"00/10/2024", -1},
        {"10/00/2024", -1},
        {"01012000", -1},
        {"01/012000", -1},
        {"1/1/1", -1},
        {"ab/cd/efgh", -1},
        {"01/01/20x0", -1},
        {"1 /1 /2000", -1},
        {"/", -1},
        {"x", -1},
        {"  /  /  99", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToJulian(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(UteqDates, TodayFollowsClockOrVirtualDate) {
    fixClock(2024, 2, 29, 23, 59, 59);
    EXPECT_EQ(TodayJulian(), EncodeJulian(2024, 2, 29));
    // The virtual date counts only while gTestMode is set; from then on a moving clock no longer
    // matters.
    gVirtualDate = 2451545;
    EXPECT_EQ(TodayJulian(), EncodeJulian(2024, 2, 29)); // test mode off
    gTestMode = true;
    EXPECT_EQ(TodayJulian(), 2451545);
    fixClock(2030, 6, 1);
    EXPECT_EQ(TodayJulian(), 2451545);

    // Besides leaving test mode, the reset reloads the virtual date from the clock, here 1 June
    // 2030.
    resetDayState();
    EXPECT_FALSE(gTestMode);
    EXPECT_EQ(gVirtualDate, EncodeJulian(2030, 6, 1));
}

TEST_F(UteqDates, DurationsAndTicks) {
    EXPECT_EQ(MillisecondsToHMS(0), "00:00:00");
    EXPECT_EQ(MillisecondsToHMS(499), "00:00:00");
    EXPECT_EQ(MillisecondsToHMS(500), "00:00:01");
    EXPECT_EQ(MillisecondsToHMS(61000), "00:01:01");
    // Rounding to whole seconds comes before the split: 3599.5 s becomes 3600 s and carries into
    // the hour. Hours do not wrap at 24.
    EXPECT_EQ(MillisecondsToHMS(3599500), "01:00:00");
    EXPECT_EQ(MillisecondsToHMS(90000000), "25:00:00");
    // The largest input, 4294967295 ms, is 4294967 s. Adding 500 in 32 bits before dividing would
    // wrap to 0 s.
    EXPECT_EQ(MillisecondsToHMS(UINT32_MAX), "1193:02:47");

    fixClock(2024, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(TicksSinceMidnight(), 0);
    fixClock(2024, 1, 1, 10, 30, 13, 110);
    // An hour is 60 * 1092 ticks and a minute 12 * 91, so 91 ticks stand for five seconds. The 13
    // seconds split into two such groups and three single seconds of 18 ticks.
    EXPECT_EQ(TicksSinceMidnight(), 10 * 65520 + 30 * 1092 + 2 * 91 + 3 * 18 + 2 + 1);
    fixClock(2024, 1, 1, 0, 0, 2, 54);
    EXPECT_EQ(TicksSinceMidnight(), 36);
}

TEST_F(UteqDates, SecondsSince) {
    fixClock(2024, 3, 5, 14, 7, 9, 250);
    const TDateTime now = dateTimeNow();
    // The whole part counts days from 30 December 1899, day number 2415019, and the fraction is
    // the share of the day gone by, milliseconds included.
    EXPECT_DOUBLE_EQ(now,
                     EncodeJulian(2024, 3, 5) - 2415019 + (14 * 3600 + 7 * 60 + 9.25) / 86400.0);
    EXPECT_EQ(SecondsSince(now - 60.0 / 86400.0), 60);
    EXPECT_EQ(SecondsSince(now - 59.6 / 86400.0), 60);
    EXPECT_EQ(SecondsSince(now), 0);
    EXPECT_EQ(SecondsSince(now + 1.0 / 86400.0), -1);
    EXPECT_EQ(SecondsSince(0), INT32_MAX);
    // From day 1 to day 45356 is about 3.9 billion seconds, above the 2147483647 an int32_t holds,
    // so the result stops at that limit.
    EXPECT_EQ(SecondsSince(1.0), INT32_MAX); // more seconds than fit
}

TEST_F(UteqDates, DateMacros) {
    fixClock(2024, 3, 5, 14, 7, 9);
    // This check needs a process in which BuildDateMacros has not run yet, so tests that build
    // macros belong after it.
    std::string text = "``yyyy``";
    ExpandDateMacros(text, "");
    EXPECT_EQ(text, "``yyyy``"); // nothing built yet

    BuildDateMacros();
    // Token names ignore case. Adjacent tokens such as h and p expand separately, into 2p, while
    // an unknown name or single backquotes stay as they are.
    text = "``YYYY``/``yyyy``/``Yy`` ``month`` ``MON`` ``mm`` ``m`` ``dd`` ``d`` ``hh``:``nn``:"
           "``ss`` ``hz`` ``h````p`` ``zz`` `yyyy`";
    ExpandDateMacros(text, "");
    EXPECT_EQ(text, "2024/2024/24 March Mar 03 3 05 5 14:07:09 14 2p ``zz`` `yyyy`");

    fixClock(2024, 11, 25, 0, 5, 0);
    BuildDateMacros();
    // Five past midnight tells the hour forms apart: h is 12 on the 12-hour clock, hh is a bare 0
    // and hz is 00.
    text = "``h``:``nn````p`` ``hh`` ``hz`` ``m``/``d``";
    ExpandDateMacros(text, "");
    EXPECT_EQ(text, "12:05a 0 00 11/25");
}

TEST_F(UteqDates, ExtraPairsComeFirst) {
    fixClock(2024, 3, 5, 9, 0, 0);
    BuildDateMacros();

    // An extra pair overrides a date macro of the same name.
    std::string text = "Year ``yyyy``";
    ExpandDateMacros(text, "YYYY=next");
    EXPECT_EQ(text, "Year next");

    // Values of extra pairs are searched by later entries, but only in lower case.
    text = "``Title``";
    // Pairs are separated by the character 4. A separator written as \x04 must not be followed
    // directly by a digit or a letter from a to f, which the compiler would read as part of the
    // escape.
    ExpandDateMacros(text, "title=Plan ``yyyy`` ``YYYY``\x04name=x");
    EXPECT_EQ(text, "Plan 2024 ``YYYY``");

    // A value holding its own token is not expanded again; pairs without a name are skipped.
    text = "``a``|``A``";
    ExpandDateMacros(text, "a=``a``!\x04=zz\x04nonsense\x04\x04");
    EXPECT_EQ(text, "``a``!|``a``!");

    text = "";
    ExpandDateMacros(text, "a=b");
    EXPECT_EQ(text, "");
}

TEST_F(UteqDates, TimeZoneBiases) {
    const char* oldTz = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    ::tzset();

    fixClock(2024, 7, 1, 12);
    InitTimeZone();
    // The UTC bias already includes the season: 300 minutes in winter plus -60 in summer gives
    // 240.
    EXPECT_EQ(gUtcBiasMinutes, 240);
    EXPECT_EQ(gSeasonBiasMinutes, -60);

    fixClock(2024, 1, 15, 12);
    InitTimeZone();
    EXPECT_EQ(gUtcBiasMinutes, 300);
    EXPECT_EQ(gSeasonBiasMinutes, 0);

    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    InitTimeZone();
    EXPECT_EQ(gUtcBiasMinutes, 0);
    EXPECT_EQ(gSeasonBiasMinutes, 0);

    // An unset TZ means the system's zone and an empty one does not, so the two cases are restored
    // differently.
    if (oldTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
} // namespace korva
