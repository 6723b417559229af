/*
 * Turns a filter into text and back, with the keyword table driving both directions: the kind of
 * an entry decides how TokenWriter::Keyword writes its field and how applyToken reads it, so the
 * two switches must stay in step. Writing goes through the table once per page and collects the
 * tokens in one string. Reading brings both forms to one separator, checks the first token as the
 * header and applies the others to a fresh filter. Loading and saving add the file access and the
 * messages around these two steps.
 */
#include "filtering/FilterText.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "filtering/FilterDefinition.h"
#include "model/UteqText.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "platform/SaveTarget.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

constexpr char kEscape = '\x1B';
// A letter's position plus 1 is the unit's number: W is 1, M is 2, Y is 3. Days have no letter.
// Writing and reading both rely on this order.
constexpr const char* kUnitLetters = "WMY";
constexpr size_t kShownValueLength = 64; // of a bad value quoted in a message

// ---------------------------------------------------------------------------------------------
// Escaping of free-text values

std::string escapeValue(std::string_view value) {
    // ESC has to be escaped too, or a value that already holds ESC "g" would come back as a
    // separator. The ESC "e" literal stands in two pieces because e is a hexadecimal digit and
    // would otherwise become part of the \x escape.
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == kFilterStateSeparator)
            out += "\x1Bg";
        else if (c == '\n')
            out += "\x1Bn";
        else if (c == kEscape)
            out += "\x1B"
                   "e";
        else
            out += c;
    }
    return out;
}

std::string unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // An ESC at the end of the value or before any other character is kept as it stands, so
        // unescaping never fails.
        if (c == kEscape && i + 1 < value.size()) {
            const char code = value[i + 1];
            if (code == 'g' || code == 'n' || code == 'e') {
                out += code == 'g' ? kFilterStateSeparator : code == 'n' ? '\n' : kEscape;
                // Steps over the code letter; the loop's own increment steps over the ESC.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Writing

class TokenWriter {
public:
    // The separator follows every token, the last one included.
    explicit TokenWriter(bool asFile) : separator_(asFile ? "\r\n" : "`") {}

    void Token(std::string_view token) {
        text_.append(token);
        text_.append(separator_);
    }
    void Flag(const char* keyword, uint8_t value) {
        if (value) Token(keyword);
    }
    void Bit(const char* keyword, uint8_t set, int32_t bit) {
        if (set & filterBit(bit)) Token(keyword);
    }
    // Writes the value unescaped, which suits numbers and unit letters; free text must go through
    // TextValue, or a separator in it would end the token early.
    void Value(const char* keyword, std::string_view value) {
        text_.append(keyword);
        text_ += '=';
        text_.append(value);
        text_.append(separator_);
    }
    void TextValue(const char* keyword, std::string_view value) {
        Value(keyword, escapeValue(value));
    }
    // Always writes the keyword even for an empty text. TrimmedWhenSet leaves out a text of blanks
    // alone, while UpperWhenSet tests the untrimmed text and so still writes one.
    void textKeyword(const FilterKeyword& keyword, const std::string& value) {
        switch (keyword.textWrite) {
        case FilterTextWrite::Always:
            TextValue(keyword.name, value);
            break;
        case FilterTextWrite::TrimmedWhenSet:
            if (const std::string_view trimmed = platform::trimmedView(value); !trimmed.empty())
                TextValue(keyword.name, trimmed);
            break;
        case FilterTextWrite::UpperWhenSet:
            if (!value.empty()) TextValue(keyword.name, ToUpper(value));
            break;
        }
    }
    // The keyword as the filter's field asks: a token when set, "=" and the value when it has
    // one worth writing, nothing otherwise.
    void Keyword(const FilterKeyword& keyword, const TFilter& f) {
        switch (keyword.kind) {
        case FilterKeywordKind::Flag:
            Flag(keyword.name, f.*keyword.byteField);
            break;
        case FilterKeywordKind::Bit:
            Bit(keyword.name, f.*keyword.byteField, keyword.value);
            break;
        // Entries may share one field, each with its own value; only the entry whose value the
        // field holds is written.
        case FilterKeywordKind::Choice:
            if (f.*keyword.byteField == keyword.value) Token(keyword.name);
            break;
        case FilterKeywordKind::Text:
            textKeyword(keyword, f.*keyword.textField);
            break;
        case FilterKeywordKind::Count:
            if (const int32_t count = f.*keyword.countField; count != 0)
                Value(keyword.name, std::to_string(count));
            break;
        case FilterKeywordKind::Unit:
            // The range test leaves out days and also keeps the index inside the three letters.
            if (const uint8_t unit = f.*keyword.byteField; unit >= kUnitWeeks && unit <= kUnitYears)
                Value(keyword.name, std::string(1, kUnitLetters[unit - 1]));
            break;
        case FilterKeywordKind::Byte:
            if (const uint8_t number = f.*keyword.byteField; number != 0)
                Value(keyword.name, std::to_string(number));
            break;
        case FilterKeywordKind::Ignored:
            break;
        }
    }
    // Moves the text out, so this is the last call on a writer.
    std::string Take() { return std::move(text_); }

private:
    std::string separator_;
    std::string text_;
};

// ---------------------------------------------------------------------------------------------
// Reading

// A decimal integer with an optional sign, leading blanks allowed.
bool ParseDecimal(std::string_view text, int32_t& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // from_chars takes a minus sign but no plus sign, so the plus is removed here. Without the
    // second test "+-5" would then pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12x" and "12 " are refused, as is a number too large for 32
    // bits. After a refusal `value` may already have changed, so callers must not use it.
    return error == std::errc() && end == text.data() + text.size();
}

void reportBadValue(std::string_view token, const char* what) {
    std::string shown(token.substr(0, kShownValueLength));
    if (token.size() > kShownValueLength) shown += "...";
    platform::ui().messageBox(platform::MessageKind::Error,
                              "'" + shown + "' is not a valid " + what + ".", "",
                              platform::buttons::OK);
}

// Compares the whole token without regard to case. Format 2 files are read by the same rules,
// though only format 3 is written.
bool isKnownHeader(std::string_view token) {
    const std::string upper = ToUpper(token);
    return upper == "KFSV3" || upper == "KORVA FILTER FILE (FORMAT 2)" ||
           upper == "KORVA FILTER FILE (FORMAT 3)";
}

// Sets one field from a token; false (after reporting it) when the value is unusable.
bool applyToken(std::string_view token, TFilter& filter) {
    // The lookup key is exactly four characters, upper-cased and padded with blanks: "por" becomes
    // "POR ". Characters after the fourth and before the "=" are not checked.
    std::string key(token.substr(0, 4));
    key.resize(4, ' ');
    key = ToUpper(key);
    const FilterKeyword* keyword = findFilterKeyword(key);
    if (!keyword) return true; // section markers, empty and unknown tokens
    // Only the first "=" splits the token, so a text value may hold further ones. Without any "="
    // the value is empty, which clears a text, makes a unit days and is an error for a number.
    const size_t equals = token.find('=');
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : token.substr(equals + 1);

    switch (keyword->kind) {
    // The keyword's presence alone sets the flag; a value after it is ignored, even "=0".
    case FilterKeywordKind::Flag:
        filter.*keyword->byteField = 1;
        break;
    case FilterKeywordKind::Bit:
        filter.*keyword->byteField |= filterBit(keyword->value);
        break;
    case FilterKeywordKind::Choice:
        filter.*keyword->byteField = keyword->value;
        break;
    case FilterKeywordKind::Text:
        // Unescaping comes before the cut, so that the capacity applies to the real text and no
        // escape pair is split.
        filter.*keyword->textField = cutFilterText(unescapeValue(value), keyword->capacity);
        break;
    case FilterKeywordKind::Count: {
        int32_t count = 0;
        if (!ParseDecimal(value, count)) {
            reportBadValue(value, "integer value");
            return false;
        }
        // The date tests negate the past counts: the one value without a negative is moved
        // to its neighbour, a window just as wide.
        filter.*keyword->countField = std::max(count, -std::numeric_limits<int32_t>::max());
        break;
    }
    case FilterKeywordKind::Unit: {
        // Searching for an empty value would give position 0, which means weeks, so it is tested
        // first. "M" is found at 1 and gives unit 2; a value not found, such as a lower-case
        // letter, gives days without an error.
        const size_t position =
            value.empty() ? std::string_view::npos : std::string_view(kUnitLetters).find(value);
        filter.*keyword->byteField =
            position == std::string_view::npos ? kUnitDays : static_cast<uint8_t>(position + 1);
        break;
    }
    case FilterKeywordKind::Byte: {
        int32_t number = 0;
        if (!ParseDecimal(value, number)) {
            reportBadValue(value, "integer value");
            return false;
        }
        // Checked before the cast, which would turn 256 into 0.
        if (number < 0 || number > std::numeric_limits<uint8_t>::max()) {
            reportBadValue(value, "impact area");
            return false;
        }
        filter.*keyword->byteField = static_cast<uint8_t>(number);
        break;
    }
    case FilterKeywordKind::Ignored:
        break;
    }
    return true;
}

} // namespace

std::string FilterStateAsStr(const TFilter& f, bool asFile) {
    // The section markers of the state string and of the file form, by page.
    static const char* const kStateSections[kFilterPageCount] = {"[0]", "[1]", "[2]", "[3]", "[4]"};
    static const char* const kFileSections[kFilterPageCount] = {
        "[Filter Options]", "[Include/Exclude]", "[Query Filter]", "[Condition Filter]",
        "[Report Options]"};
    TokenWriter w(asFile);
    w.Token(asFile ? kFilterFileHeader : kFilterStateHeader);
    // These entries stand before the first section marker, and this step writes them in the file
    // form only.
    if (asFile)
        for (const FilterKeyword& keyword : FilterKeywords())
            if (keyword.page == kFilterFileHeaderPage) w.Keyword(keyword, f);
    for (int32_t page = 0; page < kFilterPageCount; ++page) {
        // The marker is written even when nothing on the page is set. The reader skips markers, so
        // a keyword works in whichever section it stands.
        w.Token(asFile ? kFileSections[page] : kStateSections[page]);
        for (const FilterKeyword& keyword : FilterKeywords())
            if (keyword.page == page) w.Keyword(keyword, f);
    }
    return w.Take();
}

bool ParseFilterText(std::string_view text, TFilter& filter) {
    TFilter parsed;
    InitFilter(parsed);
    // A flag or bit that is off is written as no token at all, so a nonzero start value here would
    // survive a text in which it is off.
    parsed.page1Hide = 0;
    parsed.page2Show = 0;
    parsed.page3Show = 0;
    parsed.personRoles = 0;

    // Only CR LF counts as a line end. A file with bare LF endings stays one long token and fails
    // the header test.
    std::string tokens = ReplaceAll(text, "\r\n", std::string(1, kFilterStateSeparator));
    // Makes an empty text yield one empty token, which fails the header test; otherwise the loop
    // would not run and the text would pass as a filter.
    tokens += kFilterStateSeparator;

    std::string_view rest = tokens;
    bool first = true;
    while (!rest.empty()) {
        const size_t end = rest.find(kFilterStateSeparator);
        // The tokens are views into `tokens`, which must stay unchanged until the loop ends.
        const std::string_view token = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (first) {
            first = false;
            if (!isKnownHeader(token)) {
                platform::ui().messageBox(platform::MessageKind::Warning, kOlderFilterFormatMessage,
                                          "", platform::buttons::Cancel);
                return false;
            }
            continue;
        }
        if (!applyToken(token, parsed)) return false;
    }
    filter = std::move(parsed);
    return true;
}

bool LoadFilterFile(const std::string& path, TFilter& filter) {
    auto denied = [] {
        platform::ui().messageBox(platform::MessageKind::Warning, kFilterFileAccessDenied, "",
                                  platform::buttons::OK);
        return false;
    };
    // The seam never waits on a named pipe given as a filter file, and refuses what is no
    // regular file or is larger than any filter file.
    std::string text;
    const platform::NativePath name(path);
    if (const platform::FsResult r =
            platform::fileSystem().readFile(name, kMaxFilterFileSize, text);
        !r) {
        std::string why;
        // These two errors get a text of their own; for others `why` stays empty and the general
        // message is shown. The shift turns bytes into megabytes: 8388608 >> 20 is 8.
        if (r.error == platform::FsError::TooLarge)
            why = "\"" + platform::pathText(name) + "\" is larger than " +
                  std::to_string(kMaxFilterFileSize >> 20) + " MB; it is no filter file.";
        else if (r.error == platform::FsError::NotRegular)
            why = platform::notAFileMessage(name, "a filter file");
        if (why.empty()) return denied();
        platform::ui().messageBox(platform::MessageKind::Warning, why, "", platform::buttons::OK);
        return false;
    }
    return ParseFilterText(text, filter);
}

bool saveFilterFile(const std::string& path, const TFilter& filter) {
    if (platform::fileSystem().writeFile(platform::NativePath(path), FilterStateAsStr(filter, true),
                                         platform::userFileWrite()))
        return true;
    platform::ui().messageBox(platform::MessageKind::Warning, kFilterFileSaveDenied, "",
                              platform::buttons::OK);
    return false;
}

std::string proposedFilterFileName(std::string_view description) {
    // The extension is added after the cut, so a long description cannot push it out: 120
    // characters plus 4 make 124 at most.
    return TakeLeft(CleanFileName(description), 120) + kFilterFileExtension;
}

} // namespace korva
