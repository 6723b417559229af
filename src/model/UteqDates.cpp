#include "model/UteqDates.h"

#include "model/UteqText.h"
#include "platform/Clock.h"

#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

namespace korva {

namespace {

constexpr const char* kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonths[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

// Day number 0 of the date-time scale (30 December 1899).
constexpr int32_t kDateTimeEpoch = 2415019;
// 1 March of year 0: the first day number the decoding rule turns into a real month and day.
// Element files may carry smaller positive numbers in their dates.
constexpr int32_t kFirstDecodableDay = 1721120;

std::string twoDigits(int32_t value) {
    return ZeroPad(value, 2);
}

std::vector<std::pair<std::string, std::string>>& macroList() {
    static std::vector<std::pair<std::string, std::string>> list;
    return list;
}

// Replaces every token of one entry in `text`, keeping `lower` (the lower-case copy that is
// searched) in step; the search continues behind each inserted value.
void expandToken(std::string& text, std::string& lower, const std::string& name,
                 const std::string& value) {
    const std::string token = "``" + ToLower(name) + "``";
    for (size_t pos = lower.find(token); pos != std::string::npos;
         pos = lower.find(token, pos + value.size())) {
        text.replace(pos, token.size(), value);
        lower.replace(pos, token.size(), value);
    }
}

} // namespace

std::string JulianToText(int32_t dayNumber) {
    if (dayNumber <= 0) return "  /  /    ";
    int32_t y, m, d;
    DecodeJulian(dayNumber, y, m, d);
    return twoDigits(m) + "/" + twoDigits(d) + "/" + ZeroPad(y, 4);
}

int32_t TextToJulian(std::string_view text) {
    if (text.empty()) return 0;
    std::string t(text);
    std::string withoutBlanks;
    for (char c : t)
        if (c != ' ') withoutBlanks += c;
    if (withoutBlanks == "//") return 0;

    size_t slashes = 0;
    for (char c : t) slashes += c == '/';
    if (slashes < 2) return -1;

    // Bring the text to the fixed layout "mm/dd/yyyy" by position.
    if (t.size() < 10 && t.size() >= 2 && t[1] == '/') t.insert(0, "0");
    if (t.size() < 10 && t.size() >= 5 && t[4] == '/') t.insert(3, "0");
    if (t.size() == 8 && t[5] == '/') t.insert(6, "20");
    if (t.size() < 8) return -1;

    int32_t year, month, day;
    if (!tryParseInt32(std::string_view(t).substr(6, 4), year)) return -1;
    if (!tryParseInt32(std::string_view(t).substr(0, 2), month)) return -1;
    if (!tryParseInt32(std::string_view(t).substr(3, 2), day)) return -1;

    // Years written with too few digits land in 1966..2065, counted as the day-number rule
    // counts them, with January and February in the year before. An invalid month or day
    // gives -1.
    const int32_t beforeMarch = month <= 2 ? 1 : 0;
    int32_t computationYear = year - beforeMarch;
    if (computationYear < 66) computationYear += 100;
    if (computationYear < 166) computationYear += 1900;
    return EncodeJulian(computationYear + beforeMarch, month, day);
}

std::string JulianToDayMonthText(int32_t dayNumber, bool fourDigitYear) {
    if (dayNumber < kFirstDecodableDay) return std::string(14, ' ');
    int32_t y, m, d;
    DecodeJulian(dayNumber, y, m, d);
    std::string yearText = fourDigitYear ? ZeroPad(y, 4) : twoDigits(((y % 100) + 100) % 100);
    return std::to_string(d) + " " + kShortMonths[m - 1] + " " + yearText;
}

std::string JulianToShortText(int32_t dayNumber) {
    if (dayNumber <= 0) return "  /  /  ";
    int32_t y, m, d;
    DecodeJulian(dayNumber, y, m, d);
    return twoDigits(m) + "/" + twoDigits(d) + "/" + twoDigits(((y % 100) + 100) % 100);
}

std::string JulianToMonthDayText(int32_t dayNumber) {
    if (dayNumber < kFirstDecodableDay) return std::string(14, ' ');
    int32_t y, m, d;
    DecodeJulian(dayNumber, y, m, d);
    return std::string(kShortMonths[m - 1]) + " " + twoDigits(d) + ", " + ZeroPad(y, 4);
}

std::string MillisecondsToHMS(uint32_t milliseconds) {
    uint64_t seconds = (uint64_t{milliseconds} + 500) / 1000;
    std::string hours = std::to_string(seconds / 3600);
    if (hours.size() < 2) hours.insert(0, "0");
    return hours + ":" + twoDigits(static_cast<int32_t>(seconds / 60 % 60)) + ":" +
           twoDigits(static_cast<int32_t>(seconds % 60));
}

int32_t TicksSinceMidnight() {
    platform::LocalDateTime now = platform::currentLocalTime();
    int32_t ticks = now.hour * 65520 + now.minute * 1092 + (now.second / 5) * 91 +
                    (now.second % 5) * 18 + now.millisecond / 55;
    if (now.second % 5 >= 3) ++ticks;
    return ticks;
}

TDateTime dateTimeNow() {
    platform::LocalDateTime now = platform::currentLocalTime();
    int32_t days = EncodeJulian(now.year, now.month, now.day) - kDateTimeEpoch;
    int64_t ms = ((int64_t{now.hour} * 60 + now.minute) * 60 + now.second) * 1000 + now.millisecond;
    return days + static_cast<double>(ms) / 86400000.0;
}

int32_t SecondsSince(TDateTime time) {
    if (time == 0) return INT32_MAX;
    TDateTime now = dateTimeNow();
    if (time > now) return -1;
    double seconds = std::round((now - time) * 86400.0);
    if (!(seconds < double{INT32_MAX})) return INT32_MAX;
    return static_cast<int32_t>(seconds);
}

void BuildDateMacros() {
    platform::LocalDateTime now = platform::currentLocalTime();
    const int32_t hour12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
    const int32_t month = now.month >= 1 && now.month <= 12 ? now.month : 1;
    macroList() = {
        {"yyyy", ZeroPad(now.year, 4)},    {"yy", twoDigits(((now.year % 100) + 100) % 100)},
        {"month", kLongMonths[month - 1]}, {"mon", kShortMonths[month - 1]},
        {"mm", twoDigits(now.month)},      {"m", std::to_string(now.month)},
        {"dd", twoDigits(now.day)},        {"d", std::to_string(now.day)},
        {"hh", std::to_string(now.hour)},  {"hz", twoDigits(now.hour)},
        {"nn", twoDigits(now.minute)},     {"ss", twoDigits(now.second)},
        {"h", std::to_string(hour12)},     {"p", now.hour < 12 ? "a" : "p"},
    };
}

void ExpandDateMacros(std::string& text, std::string_view extraPairs) {
    std::string lower = ToLower(text);
    // Extra pairs come first, so one of them overrides a date macro of the same name. A pair
    // without a name has no token and is skipped.
    while (!extraPairs.empty()) {
        size_t end = extraPairs.find('\x04');
        std::string_view pair = extraPairs.substr(0, end);
        extraPairs =
            end == std::string_view::npos ? std::string_view() : extraPairs.substr(end + 1);
        size_t equals = pair.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        expandToken(text, lower, std::string(pair.substr(0, equals)),
                    std::string(pair.substr(equals + 1)));
    }
    for (const auto& [name, value] : macroList()) expandToken(text, lower, name, value);
}

void resetDateMacros() {
    macroList().clear();
}

} // namespace korva
