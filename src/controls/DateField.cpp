/*
 * Decides what a write or typed text does to a date field, without touching the widget: the
 * functions take the current state and return the outcome. For typing, dateLayoutOf turns the
 * display format into three ordered parts, datePartAt finds the part at a cursor position, and
 * resolveTypedDate uses such a layout and part number to turn the text into a day number or a
 * refusal.
 */
#include "controls/DateField.h"

#include "platform/JulianDay.h"

#include <algorithm>
#include <array>

namespace korva {

TDateWrite resolveDateWrite(int32_t oldValue, int32_t value, int32_t systemToday, int32_t minDay,
                            int32_t maxDay, bool loading) {
    TDateWrite w;
    int32_t newValue = 0;
    if (value > 0) {
        // The picker would refuse (or clamp) such a day; the field keeps what it shows and its
        // blank state, and nothing changed, so nothing is reported.
        if (!dayInRange(value, minDay, maxDay)) return w;
        w.assignDay = true;
        w.day = value;
        w.blank = false;
        newValue = value;
    } else {
        // The picker keeps some date while blank; today's when it can hold it.
        w.assignDay = dayInRange(systemToday, minDay, maxDay);
        // The day is filled in even when assignDay is false, so assignDay must be tested before it
        // is used.
        w.day = systemToday;
        w.blank = true;
    }
    w.accepted = true;
    // Negative old values count as 0, so blanking a field that is already blank reports nothing. A
    // write while loading is accepted but silent.
    w.notify = !loading && newValue != (oldValue > 0 ? oldValue : 0);
    return w;
}

TDateLayout dateLayoutOf(std::string_view format) {
    TDateLayout layout;
    int count = 0;
    bool seen[3] = {false, false, false}; // month, day, year
    for (size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c != 'M' && c != 'd' && c != 'y') {
            // Letters would be names or other fields, quotes literal text: not a typed date.
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' ||
                (c >= '0' && c <= '9'))
                return TDateLayout{};
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        const int kind = c == 'M' ? 0 : c == 'd' ? 1 : 2;
        // A refusal returns a fresh layout, so no half-filled parts get out. "MM/dd/MM" stops here
        // at its second month.
        if (seen[kind] || count == 3) return TDateLayout{};
        if (kind == 2 ? run != 4 : run > 2) return TDateLayout{};
        seen[kind] = true;
        layout.part[count] = c;
        // The width is 2 even for a single "M" or "d", so that 12 can be typed into "M/d/yyyy".
        layout.width[count] = kind == 2 ? 4 : 2;
        ++count;
        i += run;
    }
    if (count != 3) return TDateLayout{};
    layout.usable = true;
    layout.form = std::string(format);
    for (int k = 0; k < 3; ++k) {
        if (k > 0) layout.words += '/';
        layout.words += layout.part[k] == 'M' ? "month" : layout.part[k] == 'd' ? "day" : "year";
    }
    return layout;
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The month must be 1 to 12, because it indexes the table; resolveTypedDate tests it before
// calling.
int32_t daysInMonth(int32_t year, int32_t month) {
    static constexpr std::array<int32_t, 12> days = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return days[static_cast<size_t>(month - 1)];
}

} // namespace

int datePartAt(std::string_view shown, int pos, int* partStart) {
    int part = -1;
    int start = 0;
    for (size_t i = 0; i < shown.size();) {
        if (!isDigit(shown[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < shown.size() && isDigit(shown[end])) ++end;
        ++part;
        start = static_cast<int>(i);
        // Accepting pos equal to end gives the spot just after a number to that number. In
        // "06/30/2027" position 2 is part 0 and position 3 is part 1. The third number takes all
        // later positions.
        if (pos <= static_cast<int>(end) || part == 2) break;
        i = end;
    }
    // Text without digits, such as the blank field's, counts as part 0 starting at 0.
    if (part < 0) {
        part = 0;
        start = 0;
    }
    if (partStart) *partStart = start;
    return part;
}

TTypedDate resolveTypedDate(const TDateLayout& layout, int firstPart, std::string_view typed,
                            int32_t shownDay, int32_t minDay, int32_t maxDay) {
    TTypedDate out;
    if (!layout.usable || firstPart < 0 || firstPart > 2) {
        out.result = TypedDate::NotADate;
        return out;
    }
    const auto isSeparator = [&](char c) {
        if (c == '/' || c == '-' || c == '.' || c == ' ') return true;
        return !isDigit(c) && layout.form.find(c) != std::string::npos;
    };
    // Split into the numbers typed, each given to the next part.
    std::string digits[3];
    int part = firstPart;
    bool any = false;
    for (size_t i = 0; i < typed.size();) {
        const char c = typed[i];
        if (isSeparator(c)) {
            ++i;
            continue;
        }
        if (!isDigit(c)) {
            out.result = TypedDate::NotADate;
            return out;
        }
        size_t end = i;
        while (end < typed.size() && isDigit(typed[end])) ++end;
        std::string_view number = typed.substr(i, end - i);
        while (!number.empty()) {
            if (part > 2) {
                out.result = TypedDate::NotADate;
                return out;
            }
            // At most one part's width is taken per turn and the rest carries over, so "06302027"
            // becomes 06, 30 and 2027. A separator ends a number early: "6/3" gives 6 and 3.
            const size_t take = std::min(number.size(), static_cast<size_t>(layout.width[part]));
            digits[part] = std::string(number.substr(0, take));
            number.remove_prefix(take);
            ++part;
            any = true;
        }
        i = end;
    }
    // Empty text or separators alone leave the result at Unchanged.
    if (!any) return out;

    int32_t value[3] = {0, 0, 0}; // month, day, year
    // Starting from the shown date is what lets untyped parts keep their values.
    DecodeJulian(shownDay, value[2], value[0], value[1]);
    for (int k = 0; k < 3; ++k) {
        if (digits[k].empty()) continue;
        const int kind = layout.part[k] == 'M' ? 0 : layout.part[k] == 'd' ? 1 : 2;
        // A short year such as "27" is refused rather than given a century.
        if (kind == 2 && digits[k].size() != 4) {
            out.result = TypedDate::NotADate;
            return out;
        }
        int32_t number = 0;
        for (char c : digits[k]) number = number * 10 + (c - '0');
        value[kind] = number;
    }
    const int32_t month = value[0], dayOfMonth = value[1], year = value[2];
    if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > daysInMonth(year, month)) {
        out.result = TypedDate::NotADate;
        return out;
    }
    const int32_t day = EncodeJulian(year, month, dayOfMonth);
    if (!dayInRange(day, minDay, maxDay)) {
        out.result = TypedDate::OutOfRange;
        // The day is returned with the refusal too, so a caller can tell which date was meant.
        out.day = day;
        return out;
    }
    out.result = TypedDate::Accepted;
    out.day = day;
    return out;
}

} // namespace korva
