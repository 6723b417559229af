/*
 * Binds program variables to named settings and moves their values between memory and either the
 * registry or one section of an INI file. Each variable carries a type code, and the row of
 * kTypeTraits for that code decides how it is checked, read, written and defaulted. AddVariable
 * refuses a default that cannot be read, and the later steps rely on this when they use parse
 * results without a test. A load applies the defaults first and then lays usable stored values
 * over them. Variables are held by address, so they must outlive their use here.
 */
#include "controls/RegVars.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "platform/ValueDateTime.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace korva {

namespace {

constexpr std::string_view kIniSection = "Settings";
constexpr size_t kShortStringLength = 255;
// An INI file larger than this is not one of ours; Save refuses to rewrite it.
constexpr std::streamoff kMaxIniFileSize = 64 * 1024 * 1024;

// All of `digits` as an unsigned number in `base`; nullopt when empty, not all digits, or
// above `max`.
std::optional<uint64_t> parseDigits(std::string_view digits, int base, uint64_t max) {
    // Without this test an empty text would fall through the loop and read as 0.
    if (digits.empty()) return std::nullopt;
    uint64_t n = 0;
    for (char c : digits) {
        const int d = platform::hexDigitValue(c);
        // The digit value covers hexadecimal letters too, so the comparison with the base is what
        // refuses "1A" in decimal.
        if (d < 0 || d >= base) return std::nullopt;
        n = n * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Testing after each digit also keeps the 64-bit sum from overflowing: the callers' limits
        // fit in 32 bits, so n * 16 + 15 has ample room.
        if (n > max) return std::nullopt;
    }
    return n;
}

// Hexadecimal after "$" or "0x", else nullopt with `isHex` false.
std::optional<uint64_t> parseHexPrefixed(std::string_view text, bool& isHex) {
    // The flag stays true when the digits after the prefix are bad. The caller can then refuse
    // "$XYZ" or a bare "0x" instead of trying it again as decimal.
    isHex = true;
    if (!text.empty() && text.front() == '$') return parseDigits(text.substr(1), 16, 0xFFFFFFFFu);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return parseDigits(text.substr(2), 16, 0xFFFFFFFFu);
    }
    isHex = false;
    return std::nullopt;
}

using Binding = TRegVariables::Binding;
using Range = TRegVariables::Range;

// The position of `T` among the alternatives of Binding.
template <class T, size_t I = 0> constexpr size_t BindingIndex() {
    // The recursion tries one alternative after another at compile time; a type that Binding does
    // not have fails to compile.
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Binding>, T>)
        return I;
    else
        return BindingIndex<T, I + 1>();
}

// What a type code's value is, independent of its exact width or form.
enum class ValueKind : uint8_t { Boolean, Number, Character, Float, DateTime, Text, Block };

std::optional<int64_t> parseSigned(std::string_view text) {
    // Widening to 64 bits gives the number types one parse signature, whatever their own width.
    if (auto v = parseIntegerText(text)) return *v;
    return std::nullopt;
}

std::optional<int64_t> parseUnsigned32(std::string_view text) {
    // For "-5" the second attempt returns -5, which InRange then refuses, so a load can report the
    // value instead of treating it as no number.
    if (auto v = parseCardinalText(text)) return *v;
    return parseSigned(text); // a negative number is readable but out of range
}

std::optional<int64_t> parseUnsigned16(std::string_view text) {
    // "70000" is too large for parseWordText but comes back from parseSigned as 70000, and the
    // range check then turns it down with a message.
    if (auto v = parseWordText(text)) return *v;
    return parseSigned(text); // readable, out of range
}

constexpr size_t kWholeText = std::string::npos;
// Rows that are not numbers carry this range as a filler, since InRange and rangeText are used for
// number variables alone.
constexpr Range kInt32Range{std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max()};
constexpr Range kByteRange{0, 0xFF};
constexpr Range kWordRange{0, 0xFFFF};
constexpr Range kCardinalRange{0, 0xFFFFFFFFll};

// Everything the store knows about one type code.
struct TypeTraits {
    // Case matters: 's' cuts its text at kShortStringLength, while 'S' keeps all of it.
    char code;
    ValueKind kind;
    size_t binding;  // the Binding alternative the code binds
    bool inRegistry; // false: kept only in INI files
    bool hasDefault; // false: the variable keeps its value when nothing usable is stored
    Range range;     // numbers: the values the variable can hold
    // Null in the rows of other kinds, so test for ValueKind::Number before calling it.
    std::optional<int64_t> (*parse)(std::string_view); // numbers: the text form
    size_t maxLength;                                  // texts: the longest text kept
};

using K = ValueKind;
// clang-format off
const TypeTraits kTypeTraits[] = {
    {'0', K::Boolean,   BindingIndex<bool*>(),                 true,  true,  kInt32Range,    nullptr,         kWholeText},
    {'B', K::Number,    BindingIndex<uint8_t*>(),              true,  true,  kByteRange,     parseSigned,     kWholeText},
    {'C', K::Character, BindingIndex<char*>(),                 true,  true,  kInt32Range,    nullptr,         kWholeText},
    {'D', K::Number,    BindingIndex<uint32_t*>(),             false, true,  kCardinalRange, parseUnsigned32, kWholeText},
    {'I', K::Number,    BindingIndex<int32_t*>(),              true,  true,  kInt32Range,    parseSigned,     kWholeText},
    {'R', K::Float,     BindingIndex<double*>(),               true,  true,  kInt32Range,    nullptr,         kWholeText},
    {'S', K::Text,      BindingIndex<std::string*>(),          true,  true,  kInt32Range,    nullptr,         kWholeText},
    {'T', K::DateTime,  BindingIndex<double*>(),               true,  false, kInt32Range,    nullptr,         kWholeText},
    {'W', K::Number,    BindingIndex<uint16_t*>(),             true,  true,  kWordRange,     parseUnsigned16, kWholeText},
    {'X', K::Block,     BindingIndex<std::vector<uint8_t>*>(), true,  false, kInt32Range,    nullptr,         kWholeText},
    {'r', K::Float,     BindingIndex<double*>(),               true,  true,  kInt32Range,    nullptr,         kWholeText},
    {'s', K::Text,      BindingIndex<std::string*>(),          true,  true,  kInt32Range,    nullptr,         kShortStringLength},
};
// clang-format on

const TypeTraits* findTraits(char code) {
    // A new type code needs a row in the table; a new ValueKind also needs its case in the
    // switches that check, default, load and save.
    for (const TypeTraits& traits : kTypeTraits)
        if (traits.code == code) return &traits;
    return nullptr;
}

// The traits of a registered variable (AddVariable admits known codes only).
const TypeTraits& traitsOf(const TRegVariables::TVariable& v) {
    // The pointer is used without a test, so an entry that reaches variables_ by a way other than
    // AddVariable must still have a code from the table.
    return *findTraits(v.typeCode);
}

bool InRange(const TRegVariables::TVariable& v, int64_t n) {
    // Both limits apply. A 'B' variable given the range 0 to 300 still refuses 256, because the
    // type's own range ends at 255.
    const Range type = traitsOf(v).range;
    if (n < type.min || n > type.max) return false;
    return !v.range || (n >= v.range->min && n <= v.range->max);
}

std::string rangeText(const TRegVariables::TVariable& v) {
    Range r = traitsOf(v).range;
    // Shows the overlap of the two ranges, which is what InRange accepts: a 'B' variable with the
    // range -5 to 10 reads "0 to 10".
    if (v.range) r = {std::max(r.min, v.range->min), std::min(r.max, v.range->max)};
    return std::to_string(r.min) + " to " + std::to_string(r.max);
}

// Number variables bind the integer alternatives other than bool and char.
template <class T>
constexpr bool kIsNumberBinding =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

void storeNumber(const TRegVariables::TVariable& v, int64_t n) {
    std::visit(
        [n](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            // The lambda is compiled for each alternative of the variant, so the compile-time test
            // is needed to drop the assignment for strings and blocks. The cast loses nothing as
            // long as the caller has passed n through InRange.
            if constexpr (kIsNumberBinding<T>) *p = static_cast<T>(n);
        },
        v.address);
}

int64_t numberOf(const TRegVariables::TVariable& v) {
    return std::visit(
        [](auto* p) -> int64_t {
            using T = std::remove_pointer_t<decltype(p)>;
            // The other alternatives need a return value to compile; the callers ask for number
            // variables alone.
            if constexpr (kIsNumberBinding<T>)
                return static_cast<int64_t>(*p);
            else
                return 0;
        },
        v.address);
}

std::string& textOf(const TRegVariables::TVariable& v) {
    // std::get throws when another type is bound; the index check in AddVariable rules that out
    // for the text codes.
    return *std::get<std::string*>(v.address);
}

std::string floatToText(double value) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // independent of the locale, so parseFloatText restores the exact value. That text is far
    // shorter than the buffer.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string doubleToBytes(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::string bytes(8, '\0');
    // Shifting fixes the order as lowest byte first on any machine. 1.0 has the bits
    // 3FF0000000000000 and becomes six zero bytes, then F0 and 3F.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

double bytesToDouble(std::string_view bytes) {
    uint64_t bits = 0;
    // Reads exactly eight bytes, so the caller checks the size first. The cast to uint8_t stops a
    // byte such as F0 from being extended with its sign and spoiling the higher bits.
    for (int i = 0; i < 8; ++i) bits |= uint64_t(static_cast<uint8_t>(bytes[i])) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string blockToHex(const std::vector<uint8_t>& block, size_t capacity) {
    std::string text;
    // A block that has grown past its capacity is cut here, so the text holds at most two digits
    // for each allowed byte.
    platform::appendHexBytes(text, block.data(), std::min(block.size(), capacity));
    return text;
}

// Pairs of hexadecimal digits from the start of the text; a character that is not a digit
// counts as 0, an odd last character is ignored.
std::vector<uint8_t> hexToBlock(std::string_view text, size_t capacity) {
    std::vector<uint8_t> block;
    // The test on i + 1 is what drops an odd last character, and the capacity ends the loop early
    // on a long text. "1G2" gives one byte: 1 * 16 + 0 = 16.
    for (size_t i = 0; i + 1 < text.size() && block.size() < capacity; i += 2) {
        const int hi = std::max(platform::hexDigitValue(text[i]), 0);
        const int lo = std::max(platform::hexDigitValue(text[i + 1]), 0);
        block.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return block;
}

constexpr int64_t kSecondsPerDay = 86400;

std::string TwoDigits(int64_t n) {
    // Holds for 0 to 99: 7 gives "07", while 100 would produce a character beyond '9'.
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// A name or value in double quotes, for messages.
std::string Quote(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::optional<platform::Hive> hiveOf(TRootKeyType root) {
    // A root without a hive here makes a registry load stop at the defaults and a registry save
    // return false.
    switch (root) {
    case HKCU:
        return platform::Hive::CurrentUser;
    case HKLM:
        return platform::Hive::LocalMachine;
    default:
        return std::nullopt;
    }
}

// INI files can hold no line break inside a value.
std::string OneLine(std::string_view value) {
    std::string line(value);
    // Each character is replaced one for one, so a carriage return with a line feed becomes two
    // blanks. A raw line break would let the rest of the value be read as a line of its own.
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

// Sets `values` in `section` of the INI text as WritePrivateProfileString does: the first line
// of a matching key is replaced, a missing key is added at the end of the section, a missing
// section at the end of the text. Everything else is kept as it stands.
std::string updateIniText(std::string_view text, std::string_view section,
                          const std::vector<std::pair<std::string, std::string>>& values) {
    // Keep the file's line ends; a new file gets the platform's.
    const std::string eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        // A carriage return, a line feed or the pair of them ends one line. A line end at the very
        // end of the text adds no empty line, so repeated saves do not make the file grow.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }

    // Names are compared in upper case, so an existing "[settings]" is reused rather than joined
    // by a second section.
    const std::string upperSection = platform::toUpperCp1252(section);
    auto headerName = [](std::string_view line) -> std::optional<std::string> {
        line = platform::trimmedView(line, platform::kBlanksAndTabs);
        if (line.empty() || line.front() != '[') return std::nullopt;
        // The last bracket closes the name: "[a]b]" is the section "a]b". Text after that bracket
        // is ignored.
        const size_t close = line.rfind(']');
        if (close == std::string_view::npos) return std::nullopt;
        return platform::toUpperCp1252(
            platform::trimmedView(line.substr(1, close - 1), platform::kBlanksAndTabs));
    };

    // The section's first line after its header, and the line after its last non-blank one.
    size_t begin = 0, end = 0;
    bool found = false;
    for (size_t i = 0; i < lines.size() && !found; ++i) {
        // An ordinary line yields nullopt, which compares unequal to any name, so it is skipped as
        // well.
        if (headerName(lines[i]) != upperSection) continue;
        found = true;
        // With both at the line after the header, a section without keys gets its first one
        // directly below the header.
        begin = end = i + 1;
        // Blank lines before the next header stay outside the range. With "[Settings]", "A=1", a
        // blank line and "[Other]", begin is 1 and end is 2, so a new key goes above the blank
        // line.
        for (size_t j = begin; j < lines.size() && !headerName(lines[j]); ++j) {
            if (!platform::trimmedView(lines[j], platform::kBlanksAndTabs).empty()) end = j + 1;
        }
    }
    if (!found) {
        // A blank line sets the new section off from text before it; an empty file starts directly
        // with the header.
        if (!lines.empty() &&
            !platform::trimmedView(lines.back(), platform::kBlanksAndTabs).empty())
            lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        begin = end = lines.size();
    }

    for (const auto& [key, value] : values) {
        // The name is trimmed because the names in the file are trimmed before the comparison;
        // with blanks left on, the key would be added anew at each save.
        const std::string name(platform::trimmedView(key, platform::kBlanksAndTabs));
        const std::string upperKey = platform::toUpperCp1252(name);
        const std::string line = name + "=" + OneLine(value);
        bool replaced = false;
        for (size_t i = begin; i < end; ++i) {
            std::string_view l = platform::trimmedView(lines[i], platform::kBlanksAndTabs);
            // A commented-out key such as ";A=1" must not be taken for the key itself.
            if (l.empty() || l.front() == ';') continue;
            const size_t eq = l.find('=');
            if (eq == std::string_view::npos) continue;
            if (platform::toUpperCp1252(
                    platform::trimmedView(l.substr(0, eq), platform::kBlanksAndTabs)) == upperKey) {
                lines[i] = line;
                replaced = true;
                // Later lines with the same key stay as they are.
                break;
            }
        }
        if (!replaced) {
            // Moving end along keeps added keys in their given order and inside the searched
            // range. If the same name comes twice in `values`, the second one replaces the line
            // just added.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), line);
            ++end;
        }
    }

    std::string out;
    // The last line gets a line end too, even if the file had none, and mixed line ends become
    // uniform.
    for (const std::string& l : lines) out += l + eol;
    return out;
}

} // namespace

// ---- Number texts ----------------------------------------------------------------------------

std::optional<int32_t> parseIntegerText(std::string_view text) {
    // Blanks are removed around the whole text, not between sign and digits, so "- 5" is refused.
    text = platform::trimmedView(text, platform::kBlanksAndTabs);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    bool isHex = false;
    std::optional<uint64_t> magnitude = parseHexPrefixed(text, isHex);
    if (isHex) {
        if (!magnitude) return std::nullopt;
        // Hexadecimal digits give the bits of the number, as for colours "$80000000".
        uint32_t bits = static_cast<uint32_t>(*magnitude);
        // Unsigned subtraction wraps by definition: "-$1" gives the bits FFFFFFFF, which are -1.
        if (negative) bits = 0u - bits;
        return static_cast<int32_t>(bits);
    }
    // The limit is one above the largest int32_t so that "-2147483648" can be read; the test
    // further down refuses 2147483648 without its minus.
    magnitude = parseDigits(text, 10, uint64_t(std::numeric_limits<int32_t>::max()) + 1);
    if (!magnitude) return std::nullopt;
    const int64_t n = negative ? -int64_t(*magnitude) : int64_t(*magnitude);
    if (n > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(n);
}

std::optional<uint32_t> parseCardinalText(std::string_view text) {
    text = platform::trimmedView(text, platform::kBlanksAndTabs);
    // A minus is left in place and then fails as a digit, so negative texts give nullopt.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    bool isHex = false;
    std::optional<uint64_t> n = parseHexPrefixed(text, isHex);
    if (!isHex) n = parseDigits(text, 10, 0xFFFFFFFFu);
    if (!n) return std::nullopt;
    return static_cast<uint32_t>(*n);
}

std::optional<uint16_t> parseWordText(std::string_view text) {
    text = platform::trimmedView(text, platform::kBlanksAndTabs);
    std::optional<uint64_t> n;
    bool isHex = false;
    n = parseHexPrefixed(text, isHex);
    if (!isHex) {
        // A final "h" marks hexadecimal as well: "12h" is 18, while "12" is 12. A text such as
        // "FF" without a mark is refused. No sign is accepted here, not even a plus.
        if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
            n = parseDigits(text.substr(0, text.size() - 1), 16, 0xFFFFFFFFu);
        } else {
            n = parseDigits(text, 10, 0xFFFFFFFFu);
        }
    }
    // The digits are read with a 32-bit limit, so this test is what keeps the cast from dropping
    // high bits: 65536 would otherwise become 0.
    if (!n || *n > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(*n);
}

std::optional<double> parseFloatText(std::string_view text) {
    text = platform::trimmedView(text, platform::kBlanksAndTabs);
    // from_chars does not accept a leading plus, so it is removed here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The whole text has to be used up; "1.5x" is refused rather than read as 1.5.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    // from_chars also reads "inf" and "nan", which are refused here.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> parseDateTimeText(std::string_view text) {
    text = platform::trimmedView(text, platform::kBlanksAndTabs);
    auto field = [&](size_t pos, size_t len) -> std::optional<int64_t> {
        // The callers cut out fixed positions; the digits are then checked by parseDigits, so a
        // sign or a blank inside a field is refused.
        if (pos + len > text.size()) return std::nullopt;
        auto n = parseDigits(text.substr(pos, len), 10, 9999);
        if (!n) return std::nullopt;
        return static_cast<int64_t>(*n);
    };
    // Ten characters are a date such as "2001-02-03", nineteen a date and a time such as
    // "2001-02-03 04:05:06". The size must be settled before the fixed positions below are
    // indexed.
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto y = field(0, 4), m = field(5, 2), d = field(8, 2);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
    const int64_t days = daysFromCivil(*y, *m, *d);
    // Converting the day number back shows whether the date exists: an impossible day comes back
    // as a date in another month.
    int32_t cy, cm, cd;
    civilFromDays(days, cy, cm, cd);
    if (cd != *d || cm != *m) return std::nullopt; // 31 April and the like
    int64_t seconds = 0;
    if (text.size() == 19) {
        if (text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
        const auto hh = field(11, 2), mm = field(14, 2), ss = field(17, 2);
        if (!hh || !mm || !ss || *hh > 23 || *mm > 59 || *ss > 59) return std::nullopt;
        seconds = *hh * 3600 + *mm * 60 + *ss;
    }
    // Noon is 43200 seconds, which makes 0.5 of a day.
    const double time = double(seconds) / double(kSecondsPerDay);
    // Before day 0 the time of day still counts forwards, so it is subtracted.
    return days < 0 ? double(days) - time : double(days) + time;
}

std::string dateTimeToText(double dateTime) {
    // Casting a NaN or a huge double to an integer is undefined, so such values become day 0
    // before the arithmetic starts.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3.0e6) dateTime = 0;
    // Takes the number apart the way parseDateTimeText builds it: -1.75 is day -1 and 0.75 of a
    // day, which is 64800 seconds or 18:00.
    const double whole = std::trunc(dateTime);
    int64_t seconds = std::llround(std::fabs(dateTime - whole) * kSecondsPerDay);
    int64_t days = static_cast<int64_t>(whole);
    // Rounding can reach a full day. For 2.999999 the fraction gives 86399.9 seconds, rounded to
    // 86400, so the result is day 3 at 00:00:00 and not an hour of 24.
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        days += dateTime < 0 ? -1 : 1;
    }
    int32_t y, m, d;
    civilFromDays(days, y, m, d);
    // parseDateTimeText expects four digits at fixed positions, so the year 987 has to be written
    // "0987".
    std::string year = std::to_string(y);
    while (year.size() < 4) year.insert(year.begin(), '0');
    return year + "-" + TwoDigits(m) + "-" + TwoDigits(d) + " " + TwoDigits(seconds / 3600) + ":" +
           TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
}

// ---- TRegVariables ---------------------------------------------------------------------------

TRegVariables::TRegVariables(std::string applicationName)
    : applicationName_(std::move(applicationName)) {
    // Sets the default key and file at once, so variables can be added right after construction.
    Loaded();
}

void TRegVariables::Loaded() {
    // A key or file name that is already set is kept; just the empty ones get a default.
    if (key_.empty()) setKey("\\Software\\NORVEX\\" + applicationName_);
    if (iniFile_.empty()) iniFile_ = "%APPDIR%\\" + applicationName_ + ".ini";
    // Calling this again forgets the registered variables, so they have to be added after it.
    variables_.clear();
    variables_.reserve(8);
}

void TRegVariables::setKey(std::string_view key) {
    std::string k(key);
    for (char& c : k)
        if (c == '/') c = '\\';
    // One trailing backslash is dropped and a leading one is kept: "A/B/" becomes "A\B".
    if (!k.empty() && k.back() == '\\') k.pop_back();
    key_ = std::move(k);
}

std::string TRegVariables::resolvedIniFile() const {
    std::string folder = platform::programFolder();
    // The text after the marker brings its own separator, as in the default set by Loaded, so the
    // folder's slash would otherwise appear twice.
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    std::string path;
    const std::string_view marker = "%APPDIR%";
    for (size_t pos = 0; pos < iniFile_.size();) {
        // The marker is matched with its exact case and replaced wherever it stands, not just at
        // the start.
        if (iniFile_.compare(pos, marker.size(), marker) == 0) {
            path += folder;
            pos += marker.size();
        } else {
            path += iniFile_[pos++];
        }
    }
    path = platform::toNativePath(path);
    // An exact match wins before the search that ignores case, so two files differing in case are
    // told apart.
    if (platform::isRegularFile(path)) return path;
    // Files of the program folder are found whatever the case of their names.
    const size_t slash = path.rfind('/');
    // Applies to files directly in the program folder; for a path in a subfolder the part up to
    // the last slash differs.
    if (slash != std::string::npos && path.substr(0, slash + 1) == platform::programFolder()) {
        std::string found = platform::findProgramFile(path.substr(slash + 1));
        if (!found.empty()) return found;
    }
    // The path is returned even when no file is there, so that a save can create it.
    return path;
}

void TRegVariables::AddVariable(Binding variable, char typeCode, std::string name,
                                std::string defaultText, size_t blockLength) {
    // The checks come before the entry is stored, so a throw leaves the list as it was. Later code
    // follows the pointer without testing it for null.
    if (std::visit([](auto* p) { return p == nullptr; }, variable)) {
        throw std::invalid_argument("setting " + Quote(name) + ": no variable");
    }
    const TypeTraits* traits = findTraits(typeCode);
    // Comparing the variant index with the table ties the code to the C++ type: 'W' with an
    // int32_t pointer is refused. The std::get calls elsewhere depend on this.
    if (!traits || variable.index() != traits->binding) {
        throw std::invalid_argument("setting " + Quote(name) + ": type code " +
                                    std::string(1, typeCode) + " does not fit the variable");
    }
    TVariable v{variable, typeCode, std::move(name), std::move(defaultText), blockLength, {}};
    bool readable = true;
    switch (traits->kind) {
    case ValueKind::Number: {
        // The entry has no range of its own yet, so this tests the limits of the type: "256" fails
        // for 'B'.
        const auto n = traits->parse(v.defaultText);
        readable = n && InRange(v, *n);
        break;
    }
    case ValueKind::Character:
        readable = !v.defaultText.empty();
        break;
    case ValueKind::Float:
        readable = parseFloatText(v.defaultText).has_value();
        break;
    // Nothing to refuse for these kinds: a Boolean treats any text as true or false, a text is
    // taken as it is, and dates and blocks do not use a default text.
    case ValueKind::Boolean:
    case ValueKind::DateTime:
    case ValueKind::Text:
    case ValueKind::Block:
        break;
    }
    if (!readable) {
        throw std::invalid_argument("setting " + Quote(v.name) + ": default " +
                                    Quote(v.defaultText) + " cannot be read");
    }
    variables_.push_back(std::move(v));
}

void TRegVariables::AddString(std::string& s, std::string name, std::string defaultText) {
    // The address of the string is stored, not a copy, so loads write straight into the caller's
    // variable.
    AddVariable(&s, 'S', std::move(name), std::move(defaultText));
}

void TRegVariables::AddInteger(int32_t& i, std::string name, std::string defaultText,
                               std::optional<Range> range) {
    addRanged(&i, 'I', std::move(name), std::move(defaultText), range);
}

void TRegVariables::AddWord(uint16_t& w, std::string name, std::string defaultText) {
    AddVariable(&w, 'W', std::move(name), std::move(defaultText));
}

void TRegVariables::AddByte(uint8_t& b, std::string name, std::string defaultText,
                            std::optional<Range> range) {
    addRanged(&b, 'B', std::move(name), std::move(defaultText), range);
}

void TRegVariables::addRanged(Binding variable, char typeCode, std::string name,
                              std::string defaultText, std::optional<Range> range) {
    AddVariable(variable, typeCode, std::move(name), std::move(defaultText));
    // The range is attached after AddVariable has accepted the default, so the default has to be
    // tested again against the narrower limits. The parse result can be used untested because 'I'
    // and 'B' were already read by the same parser.
    variables_.back().range = range;
    if (range && !InRange(variables_.back(), *parseIntegerText(variables_.back().defaultText))) {
        // The name is copied first, since pop_back destroys the entry it belongs to. Removing the
        // entry leaves the list as it was before the call.
        const std::string n = variables_.back().name;
        variables_.pop_back();
        throw std::invalid_argument("setting " + Quote(n) + ": default outside its range");
    }
}

void TRegVariables::AddBoolean(bool& b, std::string name, std::string defaultText) {
    AddVariable(&b, '0', std::move(name), std::move(defaultText));
}

void TRegVariables::applyDefault(const TVariable& v) {
    const TypeTraits& traits = traitsOf(v);
    // Covers 'T' and 'X', which is why their cases at the end of the switch have nothing to do.
    if (!traits.hasDefault) return; // the variable keeps its value
    const std::string& text = v.defaultText;
    switch (traits.kind) {
    // The first letter decides: "True" and "t" mean true, anything else means false, including "1"
    // and an empty text. Stored INI values follow another rule and are numbers.
    case ValueKind::Boolean:
        *std::get<bool*>(v.address) = !text.empty() && (text[0] == 'T' || text[0] == 't');
        break;
    case ValueKind::Number:
        // AddVariable has already read this text with the same parser and checked its range, so
        // neither is tested again.
        storeNumber(v, *traits.parse(text));
        break;
    // AddVariable refuses an empty default for a character, so there is a first one to take.
    case ValueKind::Character:
        *std::get<char*>(v.address) = text[0];
        break;
    case ValueKind::Float:
        *std::get<double*>(v.address) = *parseFloatText(text);
        break;
    case ValueKind::Text:
        // For 'S' the limit is npos and substr returns the whole text; for 's' it stops after 255
        // bytes.
        textOf(v) = text.substr(0, traits.maxLength);
        break;
    case ValueKind::DateTime:
    case ValueKind::Block:
        break;
    }
}

void TRegVariables::Report(const TVariable& v, const std::string& what) {
    std::string message = "Setting " + Quote(v.name) + ": " + what;
    // The wording relies on the load having applied the defaults before it reads, so by now the
    // variable holds what the message says.
    if (!traitsOf(v).hasDefault) {
        message += "; the value is left unchanged.";
    } else {
        message += "; the default " + Quote(v.defaultText) + " is used.";
    }
    // The log gets the text before it is moved into the list.
    if (log_) log_(message);
    problems_.push_back(std::move(message));
}

void TRegVariables::Load() {
    // The list then describes the latest load alone.
    problems_.clear();
    const std::string path = resolvedIniFile();
    // File storage without a file falls back to the registry, so the values come from there until
    // a save has created the file.
    if (storage_ == stFile && platform::isRegularFile(path)) {
        loadFromIni(path);
    } else {
        loadFromRegistry();
    }
}

void TRegVariables::loadFromRegistry() {
    // Defaults go in first, so that each early exit below, for a missing key, a missing value or
    // an unusable one, leaves a defined result.
    for (const TVariable& v : variables_) applyDefault(v);
    const auto hive = hiveOf(rootKey_);
    if (!hive) return;
    platform::Registry& reg = platform::registry();
    if (!reg.keyExists(*hive, key_)) return;

    for (const TVariable& v : variables_) {
        const TypeTraits& traits = traitsOf(v);
        // The code 'D' has no registry form, so such a variable stays at its default after a
        // registry load.
        if (!traits.inRegistry) continue;
        const platform::RegistryValueType type = reg.valueType(*hive, key_, v.name);
        // A value that was not stored is normal and is passed over without a report.
        if (type == platform::RegistryValueType::None) continue;
        auto wrongType = [&] { Report(v, "the stored value has the wrong type"); };
        switch (traits.kind) {
        case ValueKind::Boolean:
        case ValueKind::Number: {
            const auto dword = reg.readDword(*hive, key_, v.name);
            if (!dword) {
                wrongType();
                break;
            }
            if (traits.kind == ValueKind::Boolean) {
                *std::get<bool*>(v.address) = *dword != 0;
                break;
            }
            // A type that holds negative numbers reads the bits as a signed number.
            const int64_t n =
                traits.range.min < 0 ? int64_t(static_cast<int32_t>(*dword)) : int64_t(*dword);
            // The bits FFFFFFFF are -1 for 'I' and are accepted, but 4294967295 for 'W', which is
            // reported and leaves the default.
            if (!InRange(v, n)) {
                Report(v, "the stored value " + std::to_string(n) + " is outside " + rangeText(v));
                break;
            }
            storeNumber(v, n);
            break;
        }
        case ValueKind::Character:
        case ValueKind::Text: {
            const auto text = reg.readString(*hive, key_, v.name);
            if (!text) {
                wrongType();
            } else if (traits.kind == ValueKind::Character) {
                if (text->empty()) {
                    Report(v, "the stored character is empty");
                } else {
                    *std::get<char*>(v.address) = (*text)[0];
                }
            } else {
                // A text that is too long is cut without a report, unlike a number out of range.
                textOf(v) = text->substr(0, traits.maxLength);
            }
            break;
        }
        case ValueKind::Float:
        case ValueKind::DateTime: {
            const auto bytes = reg.readBinary(*hive, key_, v.name);
            // bytesToDouble reads eight bytes without a check of its own, so another size must
            // stop here.
            if (!bytes || bytes->size() != 8) {
                wrongType();
                break;
            }
            const double value = bytesToDouble(*bytes);
            if (!std::isfinite(value)) {
                Report(v, "the stored number is not finite");
                break;
            }
            *std::get<double*>(v.address) = value;
            break;
        }
        case ValueKind::Block: {
            const auto bytes = reg.readBinary(*hive, key_, v.name);
            if (!bytes) {
                // A block that is too large is refused as a whole rather than cut, and the
                // variable keeps its old content. A shorter one is accepted and sets the vector to
                // its own size.
                wrongType();
            } else if (bytes->size() > v.blockLength) {
                Report(v, "the stored block of " + std::to_string(bytes->size()) +
                              " bytes is larger than the " + std::to_string(v.blockLength) +
                              " the variable holds");
            } else {
                std::get<std::vector<uint8_t>*>(v.address)->assign(bytes->begin(), bytes->end());
            }
            break;
        }
        }
    }
}

void TRegVariables::loadFromIni(const std::string& path) {
    // As in the registry load, the defaults go in first and stand wherever the file offers nothing
    // usable.
    for (const TVariable& v : variables_) applyDefault(v);
    platform::IniFile ini;
    ini.load(path);
    for (const TVariable& v : variables_) {
        // Blocks are read without asking whether the key exists. A missing key gives an empty text
        // and so empties the vector, whereas a registry load leaves it alone.
        if (traitsOf(v).kind == ValueKind::Block) {
            const std::string text = ini.readString(kIniSection, v.name, "");
            *std::get<std::vector<uint8_t>*>(v.address) = hexToBlock(text, v.blockLength);
            continue;
        }
        // Tells a missing key from an empty value: the first keeps the default, the second sets a
        // text variable to empty.
        if (!ini.hasKey(kIniSection, v.name)) continue;
        const std::string text = ini.readString(kIniSection, v.name, "");
        const TypeTraits& traits = traitsOf(v);
        switch (traits.kind) {
        case ValueKind::Boolean:
            // As the profile functions read a Boolean: a number, true when not 0.
            if (auto n = parseIntegerText(text)) *std::get<bool*>(v.address) = *n != 0;
            break;
        case ValueKind::Number: {
            const auto n = traits.parse(text);
            // An unreadable text passes without a report; a readable number outside the range is
            // reported.
            if (!n) break; // not a number: the default stands
            if (!InRange(v, *n)) {
                Report(v, "the stored value " + std::to_string(*n) + " is outside " + rangeText(v));
                break;
            }
            storeNumber(v, *n);
            break;
        }
        case ValueKind::Character:
            if (!text.empty()) *std::get<char*>(v.address) = text[0];
            break;
        case ValueKind::Float:
            if (auto f = parseFloatText(text)) *std::get<double*>(v.address) = *f;
            break;
        case ValueKind::DateTime:
            // A text in another form than dateTimeToText writes, or a date that does not exist,
            // leaves the variable unchanged.
            if (auto t = parseDateTimeText(text)) *std::get<double*>(v.address) = *t;
            break;
        case ValueKind::Text:
            textOf(v) = text.substr(0, traits.maxLength);
            break;
        case ValueKind::Block:
            break; // read above, present or not
        }
    }
}

bool TRegVariables::Save() {
    saveError_.clear();
    // There is no fallback as in Load: with file storage the file is written even if the last load
    // came from the registry.
    if (storage_ == stFile) return saveToIni(resolvedIniFile());
    const bool saved = saveToRegistry();
    if (!saved) {
        const std::string& why = platform::registry().lastError();
        saveError_ = "The settings under " + Quote(key_) + " could not be saved" +
                     (why.empty() ? std::string(".") : ": " + why);
    }
    return saved;
}

bool TRegVariables::saveToRegistry() {
    const auto hive = hiveOf(rootKey_);
    if (!hive) return false;
    platform::Registry& reg = platform::registry();
    platform::RegistryBatch batch(reg);
    if (!reg.createKey(*hive, key_)) return false;
    // The results are gathered with &=, which still evaluates the right side, so one failed write
    // does not keep the remaining values from being written.
    bool ok = true;
    for (const TVariable& v : variables_) {
        const TypeTraits& traits = traitsOf(v);
        if (!traits.inRegistry) continue;
        switch (traits.kind) {
        case ValueKind::Boolean:
            ok &= reg.writeDword(*hive, key_, v.name, *std::get<bool*>(v.address) ? 1 : 0);
            break;
        case ValueKind::Number:
            // A negative number is stored as its 32 bits, -1 as FFFFFFFF, and the load turns them
            // back into a signed number.
            ok &= reg.writeDword(*hive, key_, v.name, static_cast<uint32_t>(numberOf(v)));
            break;
        case ValueKind::Character:
            ok &= reg.writeString(*hive, key_, v.name, std::string(1, *std::get<char*>(v.address)));
            break;
        case ValueKind::Text:
            ok &= reg.writeString(*hive, key_, v.name,
                                  std::string_view(textOf(v)).substr(0, traits.maxLength));
            break;
        case ValueKind::Float:
        case ValueKind::DateTime:
            ok &=
                reg.writeBinary(*hive, key_, v.name, doubleToBytes(*std::get<double*>(v.address)));
            break;
        case ValueKind::Block: {
            const auto& block = *std::get<std::vector<uint8_t>*>(v.address);
            // The vector belongs to the caller and may have grown, and a block above blockLength
            // would be refused at the next load.
            const size_t n = std::min(block.size(), v.blockLength);
            ok &= reg.writeBinary(*hive, key_, v.name,
                                  std::string(reinterpret_cast<const char*>(block.data()), n));
            break;
        }
        }
    }
    // The commit stands first so that it runs even after a failed write; the other order would
    // skip it. The result is true when both succeeded.
    return batch.commit() && ok;
}

bool TRegVariables::saveToIni(const std::string& path) {
    // All values are turned into text before the file is touched. Variables of code 'D' are
    // included here, although the registry leaves them out.
    std::vector<std::pair<std::string, std::string>> values;
    for (const TVariable& v : variables_) {
        std::string text;
        const TypeTraits& traits = traitsOf(v);
        switch (traits.kind) {
        case ValueKind::Boolean:
            // Written as a number because loadFromIni reads a Boolean with parseIntegerText;
            // "true" would not be understood there.
            text = *std::get<bool*>(v.address) ? "1" : "0";
            break;
        case ValueKind::Number:
            text = std::to_string(numberOf(v));
            break;
        case ValueKind::Character:
            text = std::string(1, *std::get<char*>(v.address));
            break;
        case ValueKind::Float:
            text = floatToText(*std::get<double*>(v.address));
            break;
        case ValueKind::Text:
            text = textOf(v).substr(0, traits.maxLength);
            break;
        case ValueKind::DateTime:
            // The time is rounded to whole seconds, so a finer fraction does not survive the file,
            // while the registry keeps all eight bytes.
            text = dateTimeToText(*std::get<double*>(v.address));
            break;
        case ValueKind::Block:
            text = blockToHex(*std::get<std::vector<uint8_t>*>(v.address), v.blockLength);
            break;
        }
        values.emplace_back(v.name, std::move(text));
    }

    std::string current;
    platform::FileSystem& fs = platform::fileSystem();
    // A file that exists but cannot be read ends the save. Going on with an empty text would
    // replace the file and lose its other sections and comments. With no file at all, the empty
    // text is right and gives a new file with this one section.
    if (platform::isRegularFile(path) &&
        !fs.readFile(platform::NativePath(path), kMaxIniFileSize, current)) {
        saveError_ = "Settings file " + Quote(path) + " cannot be read; nothing was saved.";
        if (log_) log_(saveError_);
        return false;
    }
    // The whole text is written back, so changes made to the file by others between the read and
    // this write are lost.
    if (const platform::FsResult r =
            fs.writeFile(platform::NativePath(path), updateIniText(current, kIniSection, values));
        !r) {
        saveError_ = "Settings file " + Quote(path) + " cannot be written: " + r.message;
        if (log_) log_(saveError_);
        return false;
    }
    return true;
}

} // namespace korva
