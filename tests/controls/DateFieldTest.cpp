/*
 * Checks the date field's decisions as plain functions, without a widget. resolveDateWrite turns a
 * written day number into what to accept, show and announce, while dateLayoutOf reads a display
 * format whose part order resolveTypedDate then uses to understand typed text. datePartAt links a
 * cursor position to one of those parts. Days are Julian day numbers throughout, and zero or less
 * means blank.
 */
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
    // The two days differ, so a blanked field that kept its old day instead of moving to today
    // would be noticed.
    constexpr int32_t lo = kDateFieldMinDay, hi = kDateFieldMaxDay;
    constexpr int32_t today = 2460000, day = 2451545;
    struct Case {
        const char* what;
        int32_t oldValue, value, systemToday;
        bool loading;
        // Left as {} in the refused cases, which therefore expect a default TDateWrite: not
        // accepted, nothing assigned and no notification.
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
    // Notification needs a real change outside loading. Writing -1 to a blank field counts as
    // blank again, so nothing is announced.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TDateWrite w =
            resolveDateWrite(c.oldValue, c.value, c.systemToday, lo, hi, c.loading);
        EXPECT_EQ(w.accepted, c.expect.accepted);
        EXPECT_EQ(w.assignDay, c.expect.assignDay);
        // The day has a meaning only when it is assigned. With today at hi + 10 the field still
        // goes blank and notifies, but no day is compared.
        if (w.assignDay) {
            EXPECT_EQ(w.day, c.expect.day);
        }
        EXPECT_EQ(w.blank, c.expect.blank);
        EXPECT_EQ(w.notify, c.expect.notify);
    }
}

TEST(DateField, TypedDatesFollowTheFormatsPartOrder) {
    const TDateLayout us = dateLayoutOf("MM/dd/yyyy");
    ASSERT_TRUE(us.usable);
    EXPECT_EQ(us.words, "month/day/year");
    const TDateLayout de = dateLayoutOf("dd.MM.yyyy");
    ASSERT_TRUE(de.usable);
    EXPECT_EQ(de.words, "day/month/year");
    // Names, times and two-digit years are edited by the picker itself.
    for (const char* format : {"MMM d, yyyy", "MM/dd/yy", "MM/dd/yyyy hh:mm", "dd/dd/yyyy", ""})
        EXPECT_FALSE(dateLayoutOf(format).usable) << format;

    const int32_t shown = EncodeJulian(2027, 1, 15);
    // The part is counted from 0 in the layout's own order, so part 0 is the month in `us` and the
    // day in `de`.
    const auto typed = [&](const TDateLayout& layout, int part, const char* text) {
        return resolveTypedDate(layout, part, text, shown, kDateFieldMinDay, kDateFieldMaxDay);
    };
    EXPECT_EQ(typed(de, 0, "30.6.2027").day, EncodeJulian(2027, 6, 30));
    // A lone number replaces just its own part: month 6 put into 15 January 2027 gives 15 June
    // 2027.
    EXPECT_EQ(typed(de, 1, "6").day, EncodeJulian(2027, 6, 15));
    // June has 30 days, and the surplus day is refused rather than carried into July.
    EXPECT_EQ(typed(de, 0, "31.6.2027").result, TypedDate::NotADate);
    EXPECT_EQ(typed(us, 0, "").result, TypedDate::Unchanged);
    EXPECT_EQ(typed(us, 0, "//").result, TypedDate::Unchanged);
    EXPECT_EQ(typed(us, 0, "6a").result, TypedDate::NotADate);

    // In "01/15/2027" the parts start at 0, 3 and 6. A cursor just behind a part, at 2 or at the
    // end at 10, still belongs to that part.
    EXPECT_EQ(datePartAt("01/15/2027", 0), 0);
    EXPECT_EQ(datePartAt("01/15/2027", 2), 0);
    int start = -1;
    EXPECT_EQ(datePartAt("01/15/2027", 3, &start), 1);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(datePartAt("01/15/2027", 10, &start), 2);
    EXPECT_EQ(start, 6);
}
