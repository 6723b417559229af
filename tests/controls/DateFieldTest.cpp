#include "controls/DateField.h"

#include "model/UteqDates.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(DateField, RangeConstantsAreTheDaysTheyName) {
    EXPECT_EQ(EncodeJulian(1966, 3, 18), kDateFieldMinDay);
    EXPECT_EQ(EncodeJulian(2099, 12, 31), kDateFieldMaxDay);
    EXPECT_EQ(EncodeJulian(1899, 12, 30), kPickerDayZero);
}

TEST(DateField, WritesDecideStateAndNotification) {
    constexpr int32_t lo = kDateFieldMinDay, hi = kDateFieldMaxDay;
    constexpr int32_t today = 2460000, day = 2451545;
    struct Case {
        const char* what;
        int32_t oldValue, value, systemToday;
        bool loading;
        TDateWrite expect;
    };
    // {accepted, assignDay, day, blank, notify}
    const Case cases[] = {
        {"blank to a date", 0, day, today, false, {true, true, day, false, true}},
        {"same date again", day, day, today, false, {true, true, day, false, false}},
        {"another date", day, day + 1, today, false, {true, true, day + 1, false, true}},
        {"while loading", 0, day, today, true, {true, true, day, false, false}},
        {"date to blank", day, 0, today, false, {true, true, today, true, true}},
        {"negative blanks too", day, -7, today, false, {true, true, today, true, true}},
        {"blank again", 0, 0, today, false, {true, true, today, true, false}},
        {"blank by a negative value, still no change",
         0,
         -1,
         today,
         false,
         {true, true, today, true, false}},
        {"blank while today is out of range",
         day,
         0,
         hi + 10,
         false,
         {true, false, hi + 10, true, true}},
        {"the last day", day, hi, today, false, {true, true, hi, false, true}},
        {"the first day", day, lo, today, false, {true, true, lo, false, true}},
        {"past the last day", day, hi + 1, today, false, {}},
        {"before the first day", day, lo - 1, today, false, {}},
        {"out of range into a blank field", 0, hi + 1, today, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TDateWrite w =
            resolveDateWrite(c.oldValue, c.value, c.systemToday, lo, hi, c.loading);
        EXPECT_EQ(w.accepted, c.expect.accepted);
        EXPECT_EQ(w.assignDay, c.expect.assignDay);
        if (w.assignDay) {
            EXPECT_EQ(w.day, c.expect.day);
        }
        EXPECT_EQ(w.blank, c.expect.blank);
        EXPECT_EQ(w.notify, c.expect.notify);
    }
}
