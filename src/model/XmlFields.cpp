/*
 * Turns the text of an XML element tree into the fields of the model's records. XmlTagScanner cuts
 * the text into a lower-cased tag name and its raw content, and the ReadXml...Field functions
 * match that name, convert the content and return false for a tag they do not know. Conversion is
 * lenient for most bad text, which becomes 0 or a default, while a number too large for its field
 * throws XmlRangeError. Unescaping is a separate step that the field readers do not perform. The
 * set of risk numbers and the cache of person names outlast a single call, so resetXmlState has to
 * run between independent readings.
 */
#include "model/XmlFields.h"

#include "model/ItemCaptions.h"
#include "model/ItemFields.h"
#include "model/UserFlags.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "model/XmlWriter.h"
#include "platform/CodePage.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace korva {

namespace {

// Risk numbers already taken. The set is shared by the whole process, so numbers stay taken until
// the registry is reset or restored.
std::unordered_set<int32_t> gRiskIds;

// Name lookup for one element, recognised by its address and its personnel count. A changed name
// or identity alters neither, so such a change must call invalidateXmlPersonCache or lookups go on
// giving the old answer.
struct PersonCache {
    const TElement* element = nullptr;
    int32_t count = -1;
    std::unordered_map<std::string, uint32_t> ids; // upper-cased name -> first person's identity
} gPersonCache;

} // namespace

// Finds `needle` at or after `from`, ignoring ASCII case. The needle has to be in lower case
// already, because only the characters of the text are lowered before comparing. An empty needle
// is found at `from` itself as long as that lies within the text.
size_t findNoCase(std::string_view text, std::string_view needle, size_t from) {
    if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
    if (text.size() < needle.size()) return std::string_view::npos;
    const char first = needle[0];
    const char firstUpper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
    // The last position where the whole needle still fits: 7 for a text of 10 and a needle of 3.
    // The size test above keeps this unsigned subtraction from wrapping.
    const size_t last = text.size() - needle.size();
    // Compares from the second character on; the first is checked by the loops below. Their bound
    // i <= last keeps text[i + k] inside the text.
    auto restMatches = [&](size_t i) {
        size_t k = 1;
        while (k < needle.size() && platform::asciiLower(text[i + k]) == needle[k]) ++k;
        return k == needle.size();
    };
    if (first == firstUpper) {
        // The first character has no other case (a '<', nearly always): the library's byte
        // search finds each candidate.
        for (size_t i = from; i <= last;) {
            // The length stops the search at `last`, so a hit always leaves room for the rest of
            // the needle.
            const void* hit = std::memchr(text.data() + i, first, last - i + 1);
            if (hit == nullptr) break;
            i = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
            if (restMatches(i)) return i;
            ++i;
        }
        return std::string_view::npos;
    }
    for (size_t i = from; i <= last; ++i) {
        const char c = text[i];
        if ((c == first || c == firstUpper) && restMatches(i)) return i;
    }
    return std::string_view::npos;
}

namespace {

// Decimal (or "$" hexadecimal) 64-bit integer; false when the text is not one.
bool parseInt64(std::string_view text, int64_t& value) {
    text = platform::trimmedView(text);
    if (text.empty()) return false;
    bool negative = false;
    // The sign is taken off by hand, since from_chars reads no sign into an unsigned number. It
    // stands before the "$", so "-$1F" gives -31.
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The whole text has to be used up: "12a" is refused, not read as 12. On each failure `value`
    // keeps what it held.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    // Limiting the magnitude to the largest int64_t makes the negation below free of overflow; the
    // price is that the lowest int64_t is refused.
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// Quotes at most 40 characters of the value, so that a long content does not flood the message.
[[noreturn]] void RangeError(std::string_view tag, std::string_view value) {
    throw XmlRangeError("Value out of range for <" + std::string(tag) + ">: \"" +
                        std::string(value.substr(0, 40)) + "\"");
}

// Any 32-bit number except the lowest one. Text that is not a number, or a number outside these
// bounds, comes back as 0.
int32_t fullInt(std::string_view text) {
    return ParseXmlInt(text, -2147483647, 2147483647, 0);
}

// Narrows `v` to the type of the field, throwing instead of cutting off high bits. `v` is 64 bits
// wide so that callers can compute with it before the check.
template <class T> T Checked(std::string_view tag, std::string_view value, int64_t v) {
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        RangeError(tag, value);
    return static_cast<T>(v);
}

// "300" throws here because it does not fit a byte, while "abc" is quietly 0 through fullInt.
uint8_t ByteField(std::string_view tag, std::string_view value) {
    return Checked<uint8_t>(tag, value, fullInt(value));
}
uint16_t wordField(std::string_view tag, std::string_view value) {
    return Checked<uint16_t>(tag, value, fullInt(value));
}
int16_t smallField(std::string_view tag, std::string_view value) {
    return Checked<int16_t>(tag, value, fullInt(value));
}
// A rating outside 0 to 6 becomes 0 and does not throw, unlike the fields that go through Checked.
uint8_t Impact(std::string_view value) {
    return static_cast<uint8_t>(ParseXmlInt(value, 0, 6, 0));
}
int16_t Likelihood(std::string_view value) {
    return static_cast<int16_t>(ParseXmlInt(value, 0, 5, 0));
}
// The older doubled-scale impacts.
uint8_t doubledImpact(std::string_view tag, std::string_view value) {
    // Held in 64 bits so that v + 1 cannot overflow. Halving rounds up: 5 and 6 both become 3, and
    // 1 becomes 1, so a small impact is not lost as 0.
    const int64_t v = fullInt(value);
    return Checked<uint8_t>(tag, value, (v + 1) / 2);
}

// A blank text is no code, as no code is written as a blank text.
int32_t Code(std::string_view value) {
    return platform::trimmedView(value).empty() ? 0 : TextToCode(platform::toUpperCp1252(value));
}

// Reads a group of hexadecimal digits in either case, "01aF" giving 431. A bad digit throws, where
// fullInt would give 0. The callers pass four digits, which fit the 16-bit fields they fill.
int32_t hexWord(std::string_view tag, std::string_view group) {
    uint32_t v = 0;
    for (const char c : group) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0)
            throw XmlRangeError("Not a hexadecimal number in <" + std::string(tag) + ">");
        v = v * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(v);
}

// Each entry is 12 hexadecimal digits without separators: four each for date, state and value.
// "1A2B00010064" gives date 6699, state 1 and value 100. Fewer than 12 characters left at the end
// are ignored.
void readHistory(std::string_view tag, std::string_view value, THistory& history) {
    const size_t count = value.size() / 12;
    // Checked before the entries are allocated, so more than 32767 of them throw with `history`
    // still unchanged. The word "history" stands in the message in place of the long digit string.
    history.count = Checked<int16_t>(tag, "history", static_cast<int64_t>(count));
    history.entries.assign(count, THistoryEntry{});
    for (size_t i = 0; i < count; ++i) {
        const std::string_view entry = value.substr(i * 12, 12);
        history.entries[i].date = static_cast<uint16_t>(hexWord(tag, entry.substr(0, 4)));
        history.entries[i].state = static_cast<uint16_t>(hexWord(tag, entry.substr(4, 4)));
        history.entries[i].value = static_cast<uint16_t>(hexWord(tag, entry.substr(8, 4)));
    }
}

// Adds to the bits already set and clears none, so the caller starts from 0 when the text is to
// replace them. Only capital letters count; "ACx" sets the bits for A and C.
void orLetters(std::string_view value, uint16_t& bits) {
    for (const char c : value) {
        if (c >= 'A' && c <= 'H') bits = static_cast<uint16_t>(bits | udfBit(c - 'A'));
    }
}

// udva .. udvh: entry 0 .. 7.
bool readUdv(std::string_view tag, std::string_view value, TItem& item) {
    if (tag.size() != 4 || tag.substr(0, 3) != "udv" || tag[3] < 'a' || tag[3] > 'h') return false;
    // "udvc" fills entry 2. The test above has limited the letter to a through h, which keeps the
    // index within 0 to 7.
    item.udv[static_cast<size_t>(tag[3] - 'a')] = Code(value);
    return true;
}

// The first character is the sign and the second the earlier level. One that is missing becomes a
// blank, so a short text also overwrites what the item held.
void readTrend(std::string_view value, TItem& item) {
    item.trendSign = value.size() > 0 ? value[0] : ' ';
    item.earlierLevel = value.size() > 1 ? value[1] : ' ';
}

// True when the element name `name` is `tag` (lower case), ignoring ASCII case.
bool isTag(std::string_view name, std::string_view tag) {
    // With equal lengths, the prefix test compares the whole name.
    return name.size() == tag.size() && platform::startsWithIgnoringAsciiCase(name, 0, tag);
}

// The value of a described field read from its element, in the form its kind of value takes.
template <class Record>
void readFieldValue(std::string_view tag, std::string_view value, TElement& element,
                    const ItemField<Record>& field, Record& record) {
    // `ref` holds a pointer to the field inside `record`. The kind of the field must agree with
    // the pointer's type, as std::get throws std::bad_variant_access on a mismatch.
    const ItemFieldRef ref = field.of(record);
    switch (field.type) {
    case ItemFieldType::Person:
        *std::get<uint32_t*>(ref) = ParseXmlPerson(element, value);
        return;
    case ItemFieldType::Date:
        *std::get<int32_t*>(ref) = ParseXmlDate(value);
        return;
    case ItemFieldType::Percent:
        *std::get<float*>(ref) = static_cast<float>(ParseXmlFraction(value));
        return;
    case ItemFieldType::Identity:
        *std::get<uint32_t*>(ref) = ParseXmlUnsigned(value);
        return;
    case ItemFieldType::Code:
        *std::get<int32_t*>(ref) = Code(value);
        return;
    case ItemFieldType::History:
        readHistory(tag, value, *std::get<THistory*>(ref));
        return;
    default:
        break;
    }
    // The remaining kinds are handled by their storage type, since the same kind of value may be
    // stored in integers of different widths. A target that is neither TText nor an integer is
    // left as it was.
    std::visit(
        [&](auto* target) {
            using V = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<V, TText>) {
                *target = value;
            } else if constexpr (std::is_integral_v<V>) {
                // Ratings and weights fall back to a default when out of range; other integers
                // throw through Checked.
                switch (field.type) {
                case ItemFieldType::Impact:
                    *target = static_cast<V>(Impact(value));
                    break;
                case ItemFieldType::Likelihood:
                    *target = static_cast<V>(Likelihood(value));
                    break;
                case ItemFieldType::Weight:
                    *target = static_cast<V>(ParseXmlInt(value, 0, 1000, 10));
                    break;
                default:
                    // Decided at compile time because orLetters takes a uint16_t reference, which
                    // the other integer types could not bind to.
                    if constexpr (std::is_same_v<V, uint16_t>) {
                        // The user-defined flags are written as the letters of the flags set.
                        if (field.type == ItemFieldType::Bits && field.name == "udf") {
                            // The letters are added to the flags the record already has. The break
                            // that follows leaves the switch; without it the letters would be read
                            // again as a number and the flags overwritten with 0.
                            orLetters(value, *target);
                            break;
                        }
                    }
                    *target = Checked<V>(tag, value, fullInt(value));
                }
            }
        },
        ref);
}

// Reads the described field of `fields` whose element `tag` names, among the fields the kinds
// `kinds` carry; false when none is. The selections (udv), the answer and the item number are
// read by the readers of their records.
template <class Record>
bool readDescribedField(std::string_view tag, std::string_view value, TElement& element,
                        std::span<const ItemField<Record>> fields, uint8_t kinds, Record& record) {
    for (const ItemField<Record>& field : fields) {
        // `kinds` is a bit mask, and a field takes part if it shares at least one bit with it.
        // `tag` must be in lower case, while the name in the field's description may have any
        // case.
        if (field.xml.empty() || !(field.kinds & kinds) || !isTag(field.xml, tag)) continue;
        // These are passed over and not stored here. If no later field matches, the result is
        // false and the caller can deal with the tag.
        if (field.type == ItemFieldType::Codes || field.type == ItemFieldType::Answer) continue;
        readFieldValue(tag, value, element, field, record);
        return true;
    }
    return false;
}

// The fields templates, product risks and problems share: the described ones, and the older
// tags and the irregular ones.
bool readItemField(std::string_view tag, std::string_view value, TElement& element, TItem& item,
                   uint8_t kind) {
    // Accepted but not stored, so that the tag does not count as unknown.
    if (tag == "idnum") {
        // numbered from the nesting
    } else if (tag == "riskidnum") {
        const int32_t n = fullInt(value);
        // The first item to claim a number gets it. A later item with the same number keeps the
        // riskidnum it had, which keeps the numbers distinct. Text that is not a number claims 0
        // in the same way.
        if (RegisterRiskIdNum(n)) item.riskidnum = n;
    } else if (readUdv(tag, value, item)) {
    } else if (tag == "perfimpactnrx") {
        // The older tag fills the same field as the present one, so if an item has both, the one
        // read last wins.
        item.perfImpact = doubledImpact(tag, value);
    } else if (tag == "safeimpactnrx") {
        item.safeImpact = doubledImpact(tag, value);
    } else if (tag == "costimpactnrx") {
        item.costImpact = doubledImpact(tag, value);
    } else if (tag == "schdimpactnrx") {
        item.schdImpact = doubledImpact(tag, value);
    } else if (tag == "xtrend") {
        readTrend(value, item);
    } else {
        return readDescribedField(tag, value, element, sharedItemFields(), kind, item);
    }
    return true;
}

// Rebuilds the cache when it belongs to another element or the number of people has changed, so a
// run of lookups upper-cases the names just once.
const PersonCache& Persons(const TElement& element) {
    if (gPersonCache.element != &element || gPersonCache.count != element.personnelCount) {
        gPersonCache.ids.clear();
        gPersonCache.element = &element;
        gPersonCache.count = element.personnelCount;
        // The reading stops at kMaxPersonnel, but the cache remembers the element's full count, as
        // that is what the test above compares.
        const int32_t count = std::min(element.personnelCount, kMaxPersonnel);
        for (int32_t i = 0; i < count; ++i) {
            // Empty places are skipped. emplace does not replace an existing key, so of two people
            // with the same name the first is found.
            if (const TPersonnel* person = element.personnel.Get(i))
                gPersonCache.ids.emplace(platform::toUpperCp1252(person->name), person->objectId);
        }
    }
    return gPersonCache;
}

// `entity` must be in lower case, and `at` must not lie past the end of the text or the
// subtraction would wrap.
bool isEntity(std::string_view text, size_t at, std::string_view entity) {
    if (text.size() - at < entity.size()) return false;
    for (size_t k = 0; k < entity.size(); ++k) {
        if (platform::asciiLower(text[at + k]) != entity[k]) return false;
    }
    return true;
}

} // namespace

// Carriage returns are dropped and line feeds become blanks; a real line break comes only from its
// reference. Unknown references are kept as written. `text` should not be a view into `out`, whose
// storage is resized and overwritten while `text` is read.
void xmlUnescapeInto(std::string_view text, std::string& out) {
    // Line ends first, as one pass over the raw text into `out`; then the references, decoded
    // in place (each is longer than what it stands for, so the result never overtakes the
    // text still to be read).
    out.resize(text.size());
    char* const buffer = out.data();
    char* to = buffer;
    for (const char c : text) {
        if (c == '\r') continue;
        *to++ = c == '\n' ? ' ' : c;
    }
    // A view of the same buffer that `put` writes to. This works only while w stays at or below i,
    // so a new reference must not decode to more characters than it is written with.
    const std::string_view source(buffer, static_cast<size_t>(to - buffer));
    size_t w = 0;
    auto put = [&](char c) { buffer[w++] = c; };
    size_t i = 0;
    while (i < source.size()) {
        // The run up to the next reference is moved as it stands.
        const size_t amp = std::min(source.find('&', i), source.size());
        // memmove, because the two ranges may overlap. Until the first reference has shortened the
        // text, w equals i and nothing needs moving.
        if (w != i) std::memmove(buffer + w, buffer + i, amp - i);
        w += amp - i;
        i = amp;
        if (i == source.size()) break;
        // Eight characters become the two of a line break. It has to be tested before the general
        // "&#x" form below, which its text also fits.
        if (isEntity(source, i, "&#x0085;")) {
            put('\r');
            put('\n');
            i += 8;
        } else if (isEntity(source, i, "&#160;")) {
            // Nothing is put, so this reference disappears from the result.
            i += 6;
        } else if (isEntity(source, i, "&quot;")) {
            put('"');
            i += 6;
        } else if (isEntity(source, i, "&gt;")) {
            put('>');
            i += 4;
        } else if (isEntity(source, i, "&lt;")) {
            put('<');
            i += 4;
        } else if (isEntity(source, i, "&amp;")) {
            // Decoding goes on after the whole reference, so the "&" just put is not looked at
            // again: "&amp;lt;" becomes the text "&lt;", not "<".
            put('&');
            i += 5;
        } else if (isEntity(source, i, "&#x") && source.size() - i >= 8 && source[i + 7] == ';') {
            // A Windows-1252 character between 0x80 and 0x9F, written as its Unicode reference.
            uint32_t code = 0;
            // Exactly four hexadecimal digits are read, so "&#x20AC;" gives the code 0x20AC and
            // from it the byte 0x80.
            const auto [end, error] =
                std::from_chars(source.data() + i + 3, source.data() + i + 7, code, 16);
            const auto byte = static_cast<unsigned char>(platform::unicodeToCp1252(code));
            // Converting the byte back must give the same code. That turns away characters with no
            // exact counterpart in the code page, which then stay as their written reference.
            if (error == std::errc() && end == source.data() + i + 7 && byte >= 0x80 &&
                byte <= 0x9F && platform::cp1252ToUnicode(byte) == code) {
                put(static_cast<char>(byte));
                i += 8;
            } else {
                // Only the "&" is passed over; the rest of the reference is copied with the next
                // run.
                put('&');
                ++i;
            }
        } else {
            put('&');
            ++i;
        }
    }
    // The buffer was sized for the undecoded text and is cut to what was written.
    out.resize(w);
}

std::string xmlUnescape(std::string_view text) {
    std::string out;
    xmlUnescapeInto(text, out);
    return out;
}

// Pairs every opening tag from `from` on with its closing tag in one pass. Entries are added in
// order of position, which the binary search in matchedClose relies on; npos marks an element that
// is not closed. In "<a><a></a></a>" the tag at 0 is paired with 10 and the one at 3 with 6.
void XmlTagScanner::matchRest(size_t from) {
    matched_ = true;
    matches_.clear();
    // The open elements of each name, innermost last: a closing tag closes the innermost open
    // element of its name, as counting the nested ones from that element's start would find.
    std::unordered_map<std::string, std::vector<size_t>> open;
    size_t nameEnd = std::string_view::npos; // the first ' ' or '>' at or after the current '<'
    for (size_t at = text_.find('<', from); at != std::string_view::npos;
         at = text_.find('<', at + 1)) {
        // The end found earlier is reused while it still lies ahead. Searching anew for each of
        // many "<" before one far ">" would scan the same text again and again.
        if (nameEnd == std::string_view::npos || nameEnd <= at) {
            nameEnd = text_.find_first_of(" >", at + 1);
            if (nameEnd == std::string_view::npos) break; // no tag can end any more
        }
        // A closing tag counts only when ">" directly follows its name. One whose name is not open
        // is ignored.
        if (at + 1 < text_.size() && text_[at + 1] == '/' && text_[nameEnd] == '>') {
            const auto it =
                open.find(platform::toAsciiLower(text_.substr(at + 2, nameEnd - at - 2)));
            if (it != open.end() && !it->second.empty()) {
                matches_[it->second.back()].second = at;
                it->second.pop_back();
            }
            continue; // a closing tag opens nothing
        }
        // Leaves out a "<" directly followed by a blank or ">", which has no name.
        if (nameEnd > at + 1) {
            // Stores the index the entry will have once it is added by the next statement, so the
            // two must stay in this order.
            open[platform::toAsciiLower(text_.substr(at + 1, nameEnd - at - 1))].push_back(
                matches_.size());
            matches_.emplace_back(at, std::string_view::npos);
        }
    }
}

// Gives npos both for an opening tag without a closing one and for a position not in the table;
// Next treats them alike.
size_t XmlTagScanner::matchedClose(size_t open) const {
    const auto it = std::lower_bound(
        matches_.begin(), matches_.end(), open,
        [](const std::pair<size_t, size_t>& m, size_t at) { return m.first < at; });
    return it != matches_.end() && it->first == open ? it->second : std::string_view::npos;
}

// Gives the next element at the current level and moves past its closing tag, so nested elements
// are reached by scanning `content` again. `content` is a view of the scanned text and lives no
// longer than that text. On false, `tag` may still hold the name of a skipped element, so the
// result alone tells the end.
bool XmlTagScanner::Next(std::string& tag, std::string_view& content) {
    tag.clear();
    content = {};
    for (;;) {
        const size_t lt = text_.find('<', pos_);
        if (lt == std::string_view::npos) {
            pos_ = text_.size();
            return false;
        }
        pos_ = lt + 1;
        const size_t gt = text_.find('>', pos_);
        const size_t tagEnd = gt == std::string_view::npos ? text_.size() : gt;
        tag = platform::toAsciiLower(text_.substr(pos_, tagEnd - pos_));
        // Cuts off attributes: "<item id=1>" is named "item".
        if (const size_t blank = tag.find(' '); blank != std::string::npos) tag.resize(blank);
        pos_ = gt == std::string_view::npos ? text_.size() : gt + 1;
        // An empty element such as "<x/>" needs no closing tag. It is returned with the slash
        // still in `tag` and with empty content.
        if (!tag.empty() && tag.back() == '/') return true;

        const std::string closing = "</" + tag + ">";
        size_t close = std::string_view::npos;
        if (matched_) {
            close = matchedClose(lt);
            // matchRest ends a name at a blank, so it may find a closing tag inside the opening
            // one: in "<a b</a>" it pairs 0 with 4 while pos_ is already 8. Without this test the
            // length close - pos_ would wrap.
            if (close != std::string_view::npos && close < pos_) close = std::string_view::npos;
        } else {
            // The matching closing tag: every element of the same name opened on the way (as
            // "<tag>" or "<tag ...") takes one closing tag more. One pass over the candidates.
            int32_t depth = 1;
            for (size_t at = pos_; at < text_.size();) {
                const void* hit = std::memchr(text_.data() + at, '<', text_.size() - at);
                if (hit == nullptr) break;
                at = static_cast<size_t>(static_cast<const char*>(hit) - text_.data());
                // The closing tag is tested first. In "<b><b></b></b>" the inner opening raises
                // the depth to 2, the first closing lowers it to 1, and the second reaches 0 and
                // ends the content.
                if (platform::startsWithIgnoringAsciiCase(text_, at, closing)) {
                    if (--depth == 0) {
                        close = at;
                        break;
                    }
                    at += closing.size();
                    continue;
                }
                if (platform::startsWithIgnoringAsciiCase(text_, at + 1, tag) &&
                    at + 1 + tag.size() < text_.size()) {
                    const char after = text_[at + 1 + tag.size()];
                    // The character after the name must end it, so that "<name>" is not counted as
                    // another "<na>".
                    if (after == '>' || after == ' ') ++depth;
                }
                ++at;
            }
            // Searching to the end again for every element opened inside this one would take
            // time growing with the square of the text: the rest is matched in one pass.
            if (close == std::string_view::npos) matchRest(pos_);
        }
        if (close != std::string_view::npos) {
            content = text_.substr(pos_, close - pos_);
            if (trim_) content = platform::trimmedView(content);
            // Counted from the closing tag and not from `content`, which may have been trimmed.
            pos_ = close + closing.size();
            return true;
        }
        // One message for each scanner, however many closing tags are absent. The loop then goes
        // on right after the opening tag, so the elements inside the unclosed one are returned as
        // if they stood at this level.
        if (!reported_) {
            reported_ = true;
            platform::ui().messageBox(platform::MessageKind::Error,
                                      "Closing tag \"" + closing + "\" not found!", "",
                                      platform::buttons::OK);
        }
    }
}

// True as soon as more than `limit` elements named `tag` are open at once: with limit 2, the third
// "<a>" in "<a><a><a>" decides it. Other names do not count towards the depth.
bool nestsDeeperThan(std::string_view text, std::string_view tag, int32_t limit) {
    int32_t depth = 0;
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const bool closing = at + 1 < text.size() && text[at + 1] == '/';
        const size_t name = at + (closing ? 2 : 1);
        if (name + tag.size() >= text.size() ||
            !platform::startsWithIgnoringAsciiCase(text, name, tag))
            continue;
        const char after = text[name + tag.size()];
        if (closing) {
            // The depth stops at 0, so stray closing tags cannot make up for openings that come
            // later.
            if (after == '>' && depth > 0) --depth;
        } else if ((after == '>' || after == ' ') && ++depth > limit) {
            return true;
        }
    }
    return false;
}

// Takes the first element off the front of `text`. Each call copies all that remains, so
// XmlTagScanner suits long texts better. Without a further element, `text` becomes empty.
void ReadNextXmlTag(std::string& text, std::string& tag, std::string& content) {
    XmlTagScanner scanner(text);
    std::string_view found;
    const bool any = scanner.Next(tag, found);
    // `found` is a view of `text`, so it has to be copied before `text` is replaced below.
    content = found;
    text = any ? std::string(scanner.Rest()) : std::string();
}

// Unreadable text counts as 0 before the range is tested, so the default does not stand for it
// unless 0 itself is out of range. With bounds 0 to 1000 and default 10, "abc" gives 0 but "2000"
// gives 10.
int32_t ParseXmlInt(std::string_view text, int32_t min, int32_t max, int32_t defaultValue) {
    int64_t v = 0;
    if (!parseInt64(text, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max()) {
        v = 0;
    }
    return v < min || v > max ? defaultValue : static_cast<int32_t>(v);
}

// Text that is not a number gives 0, but a readable number that does not fit, such as "-1",
// throws.
uint32_t ParseXmlUnsigned(std::string_view text) {
    int64_t v = 0;
    if (!parseInt64(text, v)) return 0;
    if (v < 0 || v > 4294967295LL) RangeError("unsigned", text);
    return static_cast<uint32_t>(v);
}

int32_t ParseXmlDate(std::string_view text) {
    const int32_t day = TextToJulian(platform::trimmedView(text));
    // A text that TextToJulian answers with a negative day is stored as 0 instead of failing the
    // reading.
    return day < 0 ? 0 : day;
}

double ParseXmlFraction(std::string_view text) {
    text = platform::trimmedView(text);
    double v = 0.0;
    // from_chars ignores the locale, so the decimal sign is always a point; "0,5" and "50%" are
    // not used up entirely and give 0. It also accepts "inf" and "nan", hence the test for a
    // finite number.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(v))
        return 0.0;
    return v;
}

// Gives the identity of the person with this name, or 0 when there is none. The personnel must be
// in the element before the records that refer to them are read, or their names are not found.
uint32_t ParseXmlPerson(const TElement& element, std::string_view text) {
    const std::string name = platform::toUpperCp1252(platform::trimmedView(text));
    bool letter = false;
    for (const char c : name) letter = letter || (c >= 'A' && c <= 'Z');
    // A text without a letter from A to Z, such as "-" or "12", is taken as no person without a
    // lookup.
    if (!letter) return 0;
    const PersonCache& cache = Persons(element);
    const auto found = cache.ids.find(name);
    return found == cache.ids.end() ? 0 : found->second;
}

uint8_t ParseXmlLetterBits(std::string_view text) {
    // The hexadecimal form, "$1F" giving 31. Other texts are read as letters, starting from no
    // bits set.
    if (text.size() == 3 && text[0] == '$') return static_cast<uint8_t>(fullInt(text));
    uint16_t bits = 0;
    orLetters(text, bits);
    return static_cast<uint8_t>(bits);
}

// Only the first three characters matter, in either case. In the key each word starts at a
// multiple of four, counting from 1, so its place gives the answer: "Yes" at 4 gives 0, "No" at 8
// gives 1, "Partial" at 12 gives 2. Empty text is found at the leading blanks and is unknown, like
// a word not in the key.
uint8_t parseXmlAnswer(std::string_view text) {
    static constexpr std::string_view kKey = "   yes no  par unk n/a ";
    const std::string head = platform::toAsciiLower(text.substr(0, 3));
    const size_t at = kKey.find(head);
    if (at == std::string_view::npos || at + 1 < 4) return kAnswerUnknown;
    return static_cast<uint8_t>((at + 1) / 4 - 1);
}

void ResetRiskIdRegistry() {
    gRiskIds.clear();
}

// True if the number was still free; it is taken from then on.
bool RegisterRiskIdNum(int32_t number) {
    return gRiskIds.insert(number).second;
}

// The numbers come in no particular order. Together with restoreRiskIdRegistry this allows the
// registry to be saved and put back.
std::vector<int32_t> riskIdRegistryContents() {
    return {gRiskIds.begin(), gRiskIds.end()};
}

void restoreRiskIdRegistry(const std::vector<int32_t>& numbers) {
    // Replaces the whole set, so numbers registered since the contents were saved become free
    // again.
    gRiskIds = std::unordered_set<int32_t>(numbers.begin(), numbers.end());
}

// Reports both unreadable and out-of-range text by returning false, where ParseXmlUnsigned gives 0
// for the one and throws for the other. `value` is written only on success.
bool tryParseXmlUnsigned(std::string_view text, uint32_t& value) {
    int64_t v = 0;
    if (!parseInt64(text, v) || v < 0 || v > 4294967295LL) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

void invalidateXmlPersonCache() {
    // No element has a null address, so the next lookup is bound to rebuild the cache.
    gPersonCache.element = nullptr;
    gPersonCache.count = -1;
    gPersonCache.ids.clear();
}

// `tag` is compared exactly and must be in lower case. A false result means that the tag is not a
// header field and nothing was stored.
bool ReadXmlHeaderField(std::string_view tag, std::string_view value, TElement& element) {
    if (tag == "programid") {
        // Cut to the capacity of the field instead of being refused when too long.
        element.programID = TakeLeft(value, static_cast<int32_t>(kProgramIdCapacity));
    } else if (tag == "versionid") {
        element.versionID = ByteField(tag, value);
    } else if (tag == "filetype") {
        element.fileType = ByteField(tag, value);
    } else if (tag == "demo") {
        element.demo = TakeLeft(value, static_cast<int32_t>(kDemoMarkerCapacity));
    } else if (tag == "name") {
        element.name = TakeLeft(value, static_cast<int32_t>(kElementNameCapacity));
    } else if (tag.size() > 2 && tag.substr(0, 2) == "ms" &&
               tag.find_first_not_of("0123456789", 2) == std::string_view::npos) {
        int64_t n = 0;
        // The rest of the tag is known to be digits, so this fails only when the number does not
        // fit 64 bits; the tag then counts as unknown.
        if (!parseInt64(tag.substr(2), n)) return false;
        // Milestone indexes are bytes in the item records.
        if (n >= kMaxMilestoneSlots || !ensureMilestoneSlots(element, static_cast<int32_t>(n) + 1))
            RangeError(tag, value);
        // "ms3" sets the date of milestones[3]. The slot exists by now, because the test above has
        // asked for n + 1 of them and thrown if that failed.
        element.milestones[static_cast<size_t>(n)].date = ParseXmlDate(value);
    } else if (tag == "flags") {
        element.flags = wordField(tag, value);
    } else if (tag == "notes") {
        element.notes = value;
    } else if (tag == "notesviewed") {
        // Only the exact word, in any case, counts; the value is not trimmed first.
        element.notesViewed = ToUpper(value) == "YES" ? 1 : 0;
    } else if (tag == "udfnames") {
        element.udfNames = value;
        NormalizeUdfNames(element.udfNames);
    } else if (tag == "udfactive") {
        element.udfActive = ParseXmlLetterBits(value);
    } else if (tag == "updatecounter") {
        element.UpdateCounter = fullInt(value);
    } else if (tag == "baselinecount") {
        element.baselineCount = fullInt(value);
    } else if (tag == "lastobjectid") {
        element.lastObjectId = ParseXmlUnsigned(value);
    } else if (tag == "maxactioncount") {
        element.maxActionCount = fullInt(value);
    } else {
        return false;
    }
    return true;
}

bool ReadXmlMilestoneField(std::string_view tag, std::string_view value, TMilestone& milestone) {
    if (tag == "name") {
        milestone.name = value;
    } else if (tag == "caption") {
        milestone.caption = value;
    } else if (tag == "text") {
        milestone.text = value;
    } else if (tag == "objectid") {
        milestone.objectId = ParseXmlUnsigned(value);
    } else {
        return false;
    }
    return true;
}

bool ReadXmlPersonnelField(std::string_view tag, std::string_view value, TPersonnel& person) {
    if (tag == "name") {
        person.name = value;
        // The cache is built from names and identities, and changing one in place alters neither
        // the address nor the count it checks. Hence it is dropped here and again for the
        // objectid.
        invalidateXmlPersonCache();
    } else if (tag == "phone") {
        person.phone = value;
    } else if (tag == "fax") {
        person.fax = value;
    } else if (tag == "email") {
        person.email = value;
    } else if (tag == "address1") {
        person.address1 = value;
    } else if (tag == "address2") {
        person.address2 = value;
    } else if (tag == "address3") {
        person.address3 = value;
    } else if (tag == "othere") {
        person.othere = value;
    } else if (tag == "nametype") {
        person.nameType = ByteField(tag, value);
    } else if (tag == "objectid") {
        person.objectId = ParseXmlUnsigned(value);
        invalidateXmlPersonCache();
    } else if (tag == "notes") {
        person.notes = value;
    } else if (tag == "userid") {
        person.userid = value;
    } else if (tag == "flags") {
        person.flags = ByteField(tag, value);
    } else {
        return false;
    }
    return true;
}

bool ReadXmlUserVarDefField(std::string_view tag, std::string_view value, TUserVarDef& definition) {
    if (tag == "name") {
        definition.name = value;
    } else if (tag == "active") {
        const std::string upper = ToUpper(platform::trimmedView(value));
        // Only the first letter counts, so "true", "T" and "yes" all activate the variable, and an
        // empty text switches it off.
        definition.active = !upper.empty() && (upper[0] == 'T' || upper[0] == 'Y');
    } else {
        return false;
    }
    return true;
}

bool ReadXmlOptionField(std::string_view tag, std::string_view value, int32_t& code,
                        std::string& text) {
    if (tag == "text") {
        text = value;
    } else if (tag == "code") {
        code = Code(value);
    } else {
        return false;
    }
    return true;
}

bool ReadXmlTransactionField(std::string_view tag, std::string_view value, TTransaction& tx) {
    if (tag == "number") {
        tx.sequence = ParseXmlUnsigned(value);
    } else if (tag == "command") {
        tx.command = value.empty() ? ' ' : value[0];
    } else if (tag == "elementid") {
        tx.secondId = ParseXmlUnsigned(value);
    } else if (tag == "objectid") {
        tx.objectId = ParseXmlUnsigned(value);
    } else if (tag == "datadescriptor") {
        tx.fieldCode = TakeLeft(value, 4);
    } else if (tag == "appliedtimestamp") {
        const int32_t day = TextToJulian(platform::trimmedView(value));
        // A bad date throws here, where ParseXmlDate would turn it into 0.
        if (day < 0) throw XmlRangeError("Not a date in <AppliedTimeStamp>");
        // The Julian day is shifted to the day count used by the time stamp. Day 0 stays 0.0 and
        // is not shifted, which would make it a negative time.
        tx.timeStamp = day > 0 ? static_cast<double>(day - kDateTimeJulianOffset) : 0.0;
    } else if (tag == "userid") {
        tx.userName = value;
    } else if (tag == "datatype") {
        const uint8_t type = ByteField(tag, value);
        // Both values take the type at once. SetText below uses the type that is current when it
        // runs, so the datatype element has to come before the values.
        tx.oldValue.SetValueType(type);
        tx.newValue.SetValueType(type);
    } else if (tag == "previousvalue") {
        tx.oldValue.SetText(value, tx.oldValue.valueType);
    } else if (tag == "newvalue") {
        tx.newValue.SetText(value, tx.newValue.valueType);
    } else {
        return false;
    }
    return true;
}

bool ReadXmlCategoryField(std::string_view tag, std::string_view value, TElement& /*element*/,
                          TCategory& category) {
    if (tag == "name") {
        category.name = value;
    } else if (tag == "idnum") {
        // numbered from the nesting
    } else if (tag == "weight") {
        const uint16_t weight = wordField(tag, value);
        // 0 and anything above 100 become 10, and so does text that is not a number, as it is read
        // as 0. Only a number that does not fit 16 bits throws.
        category.weight = weight < 1 || weight > 100 ? 10 : weight;
    } else if (tag == "objectid") {
        category.objectId = ParseXmlUnsigned(value);
    } else {
        return false;
    }
    return true;
}

// The fields of templates themselves are tried first, and the shared ones only if none of those
// has the tag.
bool ReadXmlTemplateField(std::string_view tag, std::string_view value, TElement& element,
                          TTemplate& item) {
    return readDescribedField(tag, value, element, templateFields(), kOfTemplates, item) ||
           readItemField(tag, value, element, item, kOfTemplates);
}

bool ReadXmlGroupField(std::string_view tag, std::string_view value, TElement& element,
                       int32_t group) {
    // Checked first, as the index goes straight into riskTypes.
    if (group < 0 || group >= kGroupCount) return false;
    TRiskType& g = element.riskTypes[static_cast<size_t>(group)];
    if (tag == "weight") {
        g.weight = fullInt(value);
        return true;
    }
    // Nine letters and a digit from 1 to 5: "maxlvlmed3" sets maxLvlMed[2].
    if (tag.size() == 10 && tag[9] >= '1' && tag[9] <= '5') {
        const auto i = static_cast<size_t>(tag[9] - '1');
        if (tag.substr(0, 9) == "maxlvlmed") {
            g.maxLvlMed[i] = smallField(tag, value);
            return true;
        }
        if (tag.substr(0, 9) == "maxlvllow") {
            g.maxLvlLow[i] = smallField(tag, value);
            return true;
        }
    }
    return false;
}

bool ReadXmlRiskField(std::string_view tag, std::string_view value, TElement& element,
                      TProdRisk& item) {
    if (tag == "risklevel") {
        // Only the first character is kept, and an empty element gives a blank.
        item.level = value.empty() ? ' ' : value[0];
        return true;
    }
    return readDescribedField(tag, value, element, prodRiskFields(), kOfRisks, item) ||
           readItemField(tag, value, element, item, kOfRisks);
}

bool ReadXmlQuestionField(std::string_view tag, std::string_view value, TElement& element,
                          TQuestion& question) {
    // Two tag names lead to the same field here, and likewise for the future form below, so the
    // later element replaces the earlier one.
    if (tag == "currentform" || tag == "pastform") {
        question.currentForm = value;
        CompactText(question.currentForm);
    } else if (tag == "futureform" || tag == "activeform") {
        question.futureForm = value;
        CompactText(question.futureForm);
    } else if (tag == "answer") {
        question.answer = parseXmlAnswer(value);
    } else if (tag == "response") {
        // The response uses the same words and the same coding as the answer, but goes into
        // `status`.
        question.status = parseXmlAnswer(value);
    } else if (tag == "maxweight") {
        const uint16_t weight = wordField(tag, value);
        // A weight of 0 or above 1000 becomes 10, the same fallback as in a category but with a
        // higher limit.
        question.maxWeight = weight < 1 || weight > 1000 ? 10 : weight;
    } else {
        return readDescribedField(tag, value, element, questionFields(), kOfAll, question);
    }
    return true;
}

bool ReadXmlActionField(std::string_view tag, std::string_view value, TElement& element,
                        bool withRatings, TActionItem& action) {
    // Only the actions of product risks and problems carry the ratings expected after them.
    return readDescribedField(tag, value, element, actionFields(),
                              withRatings ? kOfRisks : kOfTemplates, action);
}

bool ReadXmlSecClassField(std::string_view tag, std::string_view value, TSecClassInfo& info) {
    if (tag == "classtype") {
        // An empty element leaves the class type as it was.
        if (!value.empty())
            info.classType =
                static_cast<char>(platform::upperCp1252(static_cast<unsigned char>(value[0])));
    } else if (tag == "reason") {
        // Cleared first, so the letters replace earlier reasons instead of adding to them.
        info.reasons = 0;
        for (const char c : ToUpper(value)) {
            // A takes 0x40 and each later letter the next lower bit, down to 0x01 for G. The top
            // bit stays clear.
            if (c >= 'A' && c <= 'G')
                info.reasons = static_cast<uint8_t>(info.reasons | (0x80 >> (c - 'A' + 1)));
        }
    } else if (tag == "classifiedby") {
        info.classifiedBy = value;
    } else if (tag == "declassify") {
        info.declassify = value;
    } else {
        return false;
    }
    return true;
}

bool ReadXmlSecSourceField(std::string_view tag, std::string_view value, std::string& declassify,
                           std::string& name) {
    if (tag == "name") {
        name = value;
    } else if (tag == "declassify") {
        declassify = value;
    } else {
        return false;
    }
    return true;
}

bool ReadXmlSecClassDefField(std::string_view tag, std::string_view value, int32_t& code,
                             std::string& marker, std::string& text) {
    if (tag == "text") {
        text = value;
    } else if (tag == "marker") {
        marker = value;
    } else if (tag == "code") {
        // A blank code is stored as 0.
        code = Code(value);
    } else {
        return false;
    }
    return true;
}

// Both switches are global, and resetXmlState clears them so that a setting does not carry over
// into the next reading.
bool gXmlResetNotApplicable = false;
bool gXmlPartialReset = false;

// Puts the shared state back to its start. Without it, risk numbers from an earlier reading would
// still be taken, and a new element at the address of an old one, with as many people, would be
// matched with the old names.
void resetXmlState() {
    ResetRiskIdRegistry();
    SetXmlElement(nullptr);
    gXmlResetNotApplicable = false;
    gXmlPartialReset = false;
    invalidateXmlPersonCache();
}

} // namespace korva
