#pragma once
// Value rules of the date field that edits a day number (controls/qt/DateTimePickerEx.h).
//
// The field shows a date or is blank. Its value is the Julian day number of the shown date
// (the same count the element model uses, and the one QDate::toJulianDay gives), or 0 while
// it is blank. While blank, the picker underneath still holds a date (today's), which nothing
// shows or reads.
#include <cstdint>
#include <string>
#include <string_view>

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

// Typing a date. A display format made of a month ("M" or "MM"), a day ("d" or "dd") and a
// four-digit year ("yyyy"), in any order, between separators, can be typed over: what the
// user types is read as whole numbers, never fitted into another date.
struct TDateLayout {
    bool usable = false; // the format is such a format; other formats are edited as they are
    char part[3] = {};   // 'M', 'd' or 'y' in display order
    int width[3] = {};   // most digits of each part (2, 2, 4)
    std::string form;    // the format as the user reads it ("MM/dd/yyyy")
    std::string words;   // the parts named in display order ("month/day/year")
};
TDateLayout dateLayoutOf(std::string_view format);

// The part (0, 1 or 2) of the shown text that position `pos` (a cursor position) lies in: a
// part runs from its first digit to just after its last; a separator belongs to the part
// after it. The start of that part in the text is put in `partStart`.
int datePartAt(std::string_view shown, int pos, int* partStart = nullptr);

enum class TypedDate {
    Unchanged,  // nothing was typed
    Accepted,   // `day` is the typed date
    NotADate,   // no such date, or more or other than the format's numbers
    OutOfRange, // a real date outside the field's range
};

struct TTypedDate {
    TypedDate result = TypedDate::Unchanged;
    int32_t day = 0;
};

// Reads `typed`, what the user typed from the start of part `firstPart` on, against the date
// the field shows (`shownDay`): the typed numbers fill that part and the ones after it in
// order (a number longer than its part runs on into the next, so "06302027" fills all three);
// separators are '/', '-', '.', ' ' and the format's own; parts before `firstPart` and after
// the last one typed keep the shown date's values. A year must be typed with four digits.
TTypedDate resolveTypedDate(const TDateLayout& layout, int firstPart, std::string_view typed,
                            int32_t shownDay, int32_t minDay, int32_t maxDay);

} // namespace korva
