#pragma once
// Value rules of the date field that edits a day number (controls/qt/DateTimePickerEx.h).
//
// The field shows a date or is blank. Its value is the Julian day number of the shown date
// (the same count the element model uses, and the one QDate::toJulianDay gives), or 0 while
// it is blank. While blank, the picker underneath still holds a date (today's), which nothing
// shows or reads.
#include <cstdint>

namespace korva {

// What a blank field shows: five blanks, a slash, four blanks, a slash.
inline constexpr char kBlankDateText[] = "     /    /";
// The display format every field starts with.
inline constexpr char kDefaultDateFormat[] = "MM/dd/yyyy";
// The range the element's date fields accept: 18 March 1966 to 31 December 2099.
inline constexpr int32_t kDateFieldMinDay = 2439203;
inline constexpr int32_t kDateFieldMaxDay = 2488069;
// Day number of the picker's day 0 (30 December 1899).
inline constexpr int32_t kPickerDayZero = 2415019;

// What writing a value does to a field.
struct TDateWrite {
    bool accepted = false;  // false: a day outside the range; the field stays as it was
    bool assignDay = false; // give the picker `day`
    int32_t day = 0;
    bool blank = false;  // the field is blank afterwards
    bool notify = false; // fire the change notification
};

// Writing `value` into a field whose value is `oldValue` (0 when blank). A value of 0 or less
// makes the field blank, with the picker holding `systemToday` when that is in range. A day
// outside minDay..maxDay (both included) is ignored. The change notification fires when the
// field's value changes, except while the field is being loaded; it fires after the field is
// in its new state, so a field made blank reads 0 in its handler.
TDateWrite resolveDateWrite(int32_t oldValue, int32_t value, int32_t systemToday, int32_t minDay,
                            int32_t maxDay, bool loading);

// Whether a day number is in minDay..maxDay.
inline bool dayInRange(int32_t day, int32_t minDay, int32_t maxDay) {
    return day >= minDay && day <= maxDay;
}

} // namespace korva
