/*
 * Builds the texts by which categories, items, questions and persons are shown, from an element's
 * records and the global display settings, and holds small helpers for codes, marks, numbers and
 * text fitting. An item title is put together in one place, appendItemTitle, which takes the
 * portion mark, then the identifier from appendRiskId, then the name. Both are templates over the
 * way the category path is written: the free functions walk the parent chain on each call, while
 * TItemTitleWriter keeps paths it has already built for one element. Indices of categories, items,
 * options and mark lines count from 1 here, and 0 stands for none or not found. The lists at the
 * top are shared state that SetUdfNames and resetItemCaptionState change, with no locking.
 */
#include "model/ItemCaptions.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "model/ObjectIds.h"
#include "model/Settings.h"
#include "model/TextLines.h"
#include "model/UteqDates.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"

namespace korva {

// SetUdfNames leaves at least kUdfCount entries here; after resetItemCaptionState the list is
// empty until the next call.
std::vector<std::string> gUdfNames;
std::vector<std::string> gMarkList;
// Lines of the form "R=caption", which ItemKindName searches before it falls back to its built-in
// names.
std::vector<std::string> gKindCaptions;

namespace {

// The longest text CompactText leaves, counted in bytes.
constexpr int32_t kMaxCompactLength = 300;

// Takes a 1-based index, as parentIndex, catIndex and catRef hold it, and gives nullptr for a null
// element, an unknown group or an index outside the group's count. Callers pass indices from the
// file straight in and rely on these checks.
const TCategory* CategoryAt(const TElement* element, int32_t group, int32_t index) {
    if (!element || group < 0 || group >= kGroupCount) return nullptr;
    const TRiskType& type = element->riskTypes[static_cast<size_t>(group)];
    if (index < 1 || index > type.categoryCount) return nullptr;
    return type.categories.Get(index - 1);
}

// The longest 32-bit value, "-2147483648", takes 11 characters, so the buffer cannot be too short
// and the error code of to_chars needs no check.
void appendNumber(std::string& text, int32_t number) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number);
    text.append(digits, end.ptr);
}

// Appends "idnum." of the outermost ancestor of the category at `index`, then of each
// category down to that one. The walk is bounded, so a parent loop in a damaged file cannot
// hang it.
void appendCategoryPath(const TElement* element, int32_t group, int32_t index, std::string& text) {
    // Holds one number per step of the walk, so its size and the step limit below must stay the
    // same constant.
    std::array<int32_t, kMaxCategories> idnums;
    size_t count = 0;
    for (int32_t steps = 0; index > 0 && steps < kMaxCategories; ++steps) {
        const TCategory* category = CategoryAt(element, group, index);
        if (!category) break;
        idnums[count++] = category->idnum;
        index = category->parentIndex;
    }
    // The walk went from the category up to its ancestor, so the numbers are written out
    // backwards. A category numbered 2 below one numbered 3 gives "3.2.".
    while (count > 0) {
        appendNumber(text, idnums[--count]);
        text += '.';
    }
}

// Puts the category path (above) in front of `text`.
void prependCategoryPath(const TElement* element, int32_t group, int32_t index, std::string& text) {
    std::string path;
    appendCategoryPath(element, group, index, path);
    text.insert(0, path);
}

// Line `index` (1-based) of a text as SplitTextLines cuts it; false when it has fewer lines.
bool textLineAt(std::string_view text, int32_t index, std::string_view& line) {
    int32_t number = 0;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (++number == index) {
                line = text.substr(start, i - start);
                return true;
            }
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size() && ++number == index) {
        line = text.substr(start);
        return true;
    }
    return false;
}

// Maps an item's kind to the index of its group in riskTypes; -1 for other kinds, which CategoryAt
// and the group checks turn away.
int32_t groupOfKind(char kind) {
    switch (kind) {
    case kKindTemplate:
        return 0;
    case kKindProdRisk:
        return 1;
    case kKindProblem:
        return 2;
    default:
        return -1;
    }
}

int32_t DigitCount(int32_t number) {
    // The magnitude is taken in unsigned arithmetic because negating the smallest int32_t would
    // overflow. The minus sign is not counted: -120 has 3 digits.
    uint32_t value =
        number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    int32_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// A null element counts as not classified, so code behind a true result may dereference the
// pointer.
bool isClassified(const TElement* element) {
    return element && (element->flags & kElementFlagClassified) != 0;
}

// The portion mark of definition `index` as secMarkLine gives it, without a copy.
std::string_view secMarkView(const TElement& element, int32_t index) {
    // Index 0 is answered before the lines are searched, so it has a mark even when the element
    // defines none. The view returned for other indices points into markerTexts and ends with the
    // next change of that string.
    if (index == 0) return kUnclassifiedMark;
    std::string_view line;
    if (index < 1 || !textLineAt(element.secClassInfo.markerTexts, index, line)) return {};
    return line;
}

// FormatRiskId appended to `text`; appendPath(element, group, index, text) appends the category
// path as appendCategoryPath does.
template <class AppendPath>
void appendRiskId(const TItem& item, std::string& text, AppendPath appendPath) {
    const int32_t group = groupOfKind(item.kind);
    // Templates follow their own numbering switch; the other kinds share the second one.
    const bool sequential = group == 0 ? sequentialProcessIds : sequentialRiskIds;
    if (!suppressRiskPrefix) {
        text += static_cast<char>('A' + group); // GroupPrefix
        text += '-';
    }
    // The hierarchical form is the category path followed by the item's own number: item 4 in
    // category 3.2 of group 1 becomes "B-3.2.4".
    if (!sequential) {
        appendPath(item.owner, group, item.catIndex, text);
        appendNumber(text, item.idnum);
    } else {
        // Without an owner the counter stays 0 and the number gets the minimum width of two. With
        // a counter of 120, display number 7 becomes "007"; with a counter of 5 it becomes "07".
        int32_t counter = 0;
        if (item.owner && group >= 0)
            counter = item.owner->riskTypes[static_cast<size_t>(group)].itemNumberCounter;
        // The display number padded with zeros in front (after a minus sign's place) to the
        // digits of the counter, at least 2.
        const size_t digits = static_cast<size_t>(std::max(2, DigitCount(counter)));
        char number[16];
        const auto end = std::to_chars(number, number + sizeof number, item.riskidnum);
        const size_t length = static_cast<size_t>(end.ptr - number);
        if (length < digits) text.append(digits - length, '0');
        text.append(number, length);
    }
}

// The portion mark in front of an item's name (TakeLeadingMark): "(" up to the first ")" with a
// blank or "~" right after it, taken off `name` with that blank; empty when there is none.
std::string_view takeOwnMark(std::string_view& name) {
    if (name.empty() || name[0] != '(') return {};
    const size_t close = name.find(')');
    // This is the first blank of the whole name, so a mark with a blank inside is not taken: in
    // "(A B) Pump" the blank is at 2 and the bracket closes at 4. "(S) Pump" gives the mark "(S)"
    // and leaves "Pump".
    const size_t blank = name.find_first_of(" ~");
    if (close == std::string_view::npos || blank != close + 1) return {};
    const std::string_view mark = name.substr(0, close + 1);
    name.remove_prefix(blank + 1);
    return mark;
}

// FormatItemTitle(item, false) appended to `text`, the category path as in appendRiskId.
template <class AppendPath>
void appendItemTitle(const TItem& item, std::string& text, AppendPath appendPath) {
    // The name with "~" read as a blank; a portion mark in front of it (TakeLeadingMark) is
    // "(" up to the first ")" with a blank right after it.
    std::string_view name = item.name.view();
    // The mark comes off the name in every case, but is written back only for a classified
    // element; in other titles it disappears.
    const std::string_view ownMark = takeOwnMark(name);

    // The mark, the identifier, the separator and the name.
    const TElement* element = item.owner;
    // In a classified element the mark in the name wins over the item's classification code. If
    // the chosen mark line is empty, neither a mark nor its blank is written.
    if (isClassified(element)) {
        const std::string_view mark =
            !ownMark.empty() ? ownMark
                             : secMarkView(*element, FindSecMarkIndex(*element, item.classified));
        if (!mark.empty()) {
            text += mark;
            text += ' ';
        }
    } else if (classifiedProcessing) {
        text += kUnclassifiedMark;
        text += ' ';
    }
    appendRiskId(item, text, appendPath);
    text += suppressRiskPrefix ? ": " : " ";
    // Remembered so that "~" is replaced in the name alone; a "~" in the portion mark in front
    // stays as it is.
    const size_t nameStart = text.size();
    text += name;
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(nameStart), text.end(), '~', ' ');
}

} // namespace

// Groups 0, 1 and 2 give "A-", "B-" and "C-". appendRiskId writes the same prefix itself, so the
// two must be changed together.
std::string groupPrefix(int32_t group) {
    return std::string(1, static_cast<char>('A' + group)) + "-";
}

// A negative parentIndex adds ".0", so category 3 of group 1 reads "B-3.0", and its child 2 reads
// "B-3.2". A parentIndex of 0 gives the bare number. The group prefix goes in last because the
// path is also inserted at the front.
std::string CategoryIdText(int32_t group, const TCategory& category) {
    std::string text = std::to_string(category.idnum);
    if (category.parentIndex < 0) {
        text += ".0";
    } else {
        prependCategoryPath(category.owner, group, category.parentIndex, text);
    }
    if (!suppressRiskPrefix) text.insert(0, groupPrefix(group));
    return text;
}

std::string CategoryCaption(int32_t group, const TCategory& category) {
    return CategoryIdText(group, category) + " " + category.name;
}

std::string FormatRiskId(const TItem& item) {
    std::string text;
    appendRiskId(item, text, appendCategoryPath);
    return text;
}

// Finds an item by its 1-based place within a category; the result is empty when there is no such
// category or item.
std::string ItemIdAt(const TElement& element, int32_t group, int32_t categoryIndex,
                     int32_t position) {
    const TCategory* category = CategoryAt(&element, group, categoryIndex);
    if (!category || position < 1) return {};
    const TRiskType& type = element.riskTypes[static_cast<size_t>(group)];
    // With firstItem 11, position 3 means item 13, stored at 12. The check below is against the
    // item count of the group, not of the category, so keeping the position inside the category is
    // up to the caller.
    const int32_t index = category->firstItem + position - 1; // 1-based
    if (index < 1 || index > type.itemCount) return {};
    const TItem* item = type.items.Get(index - 1);
    return item ? FormatRiskId(*item) : std::string();
}

std::string FormatItemTitle(const TItem& item, bool withCategory) {
    std::string text;
    appendItemTitle(item, text, appendCategoryPath);
    // The bracket names the category in catRef, while the identifier is built from catIndex. A
    // catRef that leads to no category adds nothing.
    if (withCategory && item.catRef >= 1) {
        const int32_t group = groupOfKind(item.kind);
        if (const TCategory* category = CategoryAt(item.owner, group, item.catRef))
            text += "  [" + CategoryIdText(group, *category) + "]";
    }
    return text;
}

// The returned view points into text_, which Title and RiskId share, so the next call of either
// one overwrites it. Copy the text if it must last longer.
std::string_view TItemTitleWriter::Title(const TItem& item) {
    text_.clear();
    appendItemTitle(item, text_,
                    [this](const TElement* element, int32_t group, int32_t index,
                           std::string& text) { appendPath(element, group, index, text); });
    return text_;
}

// Tells whether the title ends in the stored name as it stands, so that a caller can look at the
// name without building the title. On false `name` is left untouched. A mark in front of the name
// rules it out only in a classified element; elsewhere the mark is dropped and the rest is the
// name. This must follow any change in appendItemTitle.
bool TItemTitleWriter::PlainTitleName(const TItem& item, std::string_view& name) {
    // As appendItemTitle writes it: a mark of the element's (or none) in front of the
    // identifier, and the name after the separator unchanged.
    std::string_view rest = item.name.view();
    if (!takeOwnMark(rest).empty() && isClassified(item.owner)) return false; // the name's mark
    if (rest.find('~') != std::string_view::npos) return false;
    name = rest;
    return true;
}

// Gathers bytes that can stand in a title before the name: the fixed set, the unclassified mark
// and, for a classified element, all its mark lines. Repeated bytes are not removed.
std::string TItemTitleWriter::TitleHeadBytes(const TElement* element) {
    std::string bytes(kTitleHeadBytes);
    bytes += kUnclassifiedMark;
    if (isClassified(element)) bytes += element->secClassInfo.markerTexts;
    return bytes;
}

std::string_view TItemTitleWriter::RiskId(const TItem& item) {
    text_.clear();
    appendRiskId(item, text_,
                 [this](const TElement* element, int32_t group, int32_t index, std::string& text) {
                     appendPath(element, group, index, text);
                 });
    return text_;
}

void TItemTitleWriter::appendPath(const TElement* element, int32_t group, int32_t index,
                                  std::string& text) {
    // Arguments that have no slot in the table take the uncached walk, which does its own range
    // checks.
    if (!element || group < 0 || group >= kGroupCount || index < 1 || index > kMaxCategories) {
        appendCategoryPath(element, group, index, text);
        return;
    }
    // The paths belong to one element, recognised by its address. Nothing here notices a category
    // that is renumbered or moved, so a writer is good only while the element's categories stay as
    // they are.
    if (element != element_) {
        element_ = element;
        paths_.clear();
        // The spans are offsets into paths_, so they have to be dropped together with it.
        for (auto& spans : spans_) spans.clear();
    }
    auto& spans = spans_[static_cast<size_t>(group)];
    if (spans.empty()) spans.resize(kMaxCategories);
    TPathSpan& span = spans[static_cast<size_t>(index - 1)];
    // A length of 0xFFFF marks a path not built yet. It cannot be 0, because an empty path is a
    // valid result that should be kept too.
    if (span.length == 0xFFFF) {
        const size_t start = paths_.size();
        appendCategoryPath(element, group, index, paths_);
        span.start = static_cast<uint32_t>(start);
        span.length = static_cast<uint16_t>(paths_.size() - start);
    }
    // Copied by offset, since paths_ may move in memory whenever another path is added to it.
    text.append(paths_, span.start, span.length);
}

std::string ItemKindName(int32_t group) {
    static const char* const kNames[] = {"Template", "Risk", "Problem"};
    static const char kKeys[] = {'T', 'R', 'P'};
    if (group < 0 || group >= kGroupCount) return {};
    const char key = kKeys[group];
    for (const std::string& line : gKindCaptions) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = ToUpper(line.substr(0, equals));
        // The key is a single character here, so "=" is at position 1 and the caption starts at 2.
        // The line "r=Hazard" makes group 1 read "Hazard"; the first matching line wins, even with
        // an empty caption.
        if (name.size() == 1 && name[0] == key) return line.substr(2);
    }
    return kNames[group];
}

std::string QuestionText(const TTemplate& item, const TQuestion& question) {
    std::string text;
    // Before the activity starts the future form is used, with the current form standing in when
    // it is blank. From the start date on the current form is used even if it is blank.
    if (TodayJulian() < item.begActivityDate) {
        text = platform::trimmed(question.futureForm);
        if (text.empty()) text = platform::trimmed(question.currentForm);
    } else {
        text = platform::trimmed(question.currentForm);
    }
    // Here the setting alone decides whether a mark appears, unlike in appendItemTitle, where the
    // flag of a classified element is enough.
    if (classifiedProcessing) {
        std::string mark = kUnclassifiedMark;
        if (isClassified(item.owner))
            mark = secMarkLine(*item.owner, FindSecMarkIndex(*item.owner, question.classified));
        if (!mark.empty()) text.insert(0, mark + " ");
    }
    return text;
}

// Id 0 means no person; an id that finds no person also gives an empty name.
std::string PersonName(TElement& element, uint32_t personId) {
    if (personId == 0) return {};
    if (const auto* person = findObjectAs<TPersonnel>(element, kKindPerson, personId))
        return person->name;
    return {};
}

int32_t FindUdsOptionIndex(const TElement& element, int32_t udsIndex, int32_t code) {
    if (code == 0 || udsIndex < 0 || udsIndex >= kUserVarDefCount) return 0;
    const TUserVarDef& definition = element.userVarDefs[static_cast<size_t>(udsIndex)];
    // The stored count is held to the size of the array, so a count too large in a file cannot
    // lead the search past its end.
    const int32_t count = std::min<int32_t>(definition.optionCount,
                                            static_cast<int32_t>(definition.optionCodes.size()));
    for (int32_t i = 0; i < count; ++i)
        if (definition.optionCodes[static_cast<size_t>(i)] == code) return i + 1;
    return 0;
}

// Gives the 1-based definition index, which is also the line number in markerTexts. Code 0 and a
// code without a definition both give 0, for which secMarkView returns kUnclassifiedMark.
int32_t FindSecMarkIndex(const TElement& element, int32_t markCode) {
    if (markCode == 0) return 0;
    const TSecClassInfo& info = element.secClassInfo;
    const int32_t count =
        std::min<int32_t>(info.definitionCount, static_cast<int32_t>(info.definitionCodes.size()));
    for (int32_t i = 0; i < count; ++i)
        if (info.definitionCodes[static_cast<size_t>(i)] == markCode) return i + 1;
    return 0;
}

std::string secMarkLine(const TElement& element, int32_t index) {
    return std::string(secMarkView(element, index));
}

// Unlike takeOwnMark this accepts only a real blank after the bracket, not "~", and moves that
// blank along with the mark. "(S) Pump" leaves "Pump" and puts "(S) " in front of whatever `mark`
// already holds. Without a mark both strings stay unchanged.
void TakeLeadingMark(std::string& text, std::string& mark) {
    if (text.empty() || text[0] != '(') return;
    const size_t close = text.find(')');
    const size_t blank = text.find(' ');
    if (close == std::string::npos || blank != close + 1) return;
    mark.insert(0, text, 0, blank + 1);
    text.erase(0, blank + 1);
}

// Unpacks four characters, the first from the lowest byte. The shifts make the order the same on
// every machine.
std::string CodeToText(int32_t code) {
    const uint32_t value = static_cast<uint32_t>(code);
    std::string text(4, ' ');
    for (size_t i = 0; i < 4; ++i) text[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return platform::trimmed(text);
}

// Counterpart of CodeToText: pads with blanks to four characters and ignores what follows the
// fourth. "AB" becomes 0x20204241.
int32_t TextToCode(std::string_view text) {
    const std::string padded = std::string(text) + "    ";
    uint32_t value = 0;
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended over the
    // higher positions.
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(padded[i])) << (8 * i);
    return static_cast<int32_t>(value);
}

// Gives each of the first kUdfCount lines a name, so a blank third line becomes "UDF (C)". Lines
// beyond kUdfCount are kept.
void NormalizeUdfNames(std::string& text) {
    std::vector<std::string> lines = splitTextLines(text);
    if (lines.size() < static_cast<size_t>(kUdfCount)) lines.resize(kUdfCount);
    for (int32_t i = 0; i < kUdfCount; ++i) {
        std::string& line = lines[static_cast<size_t>(i)];
        if (platform::trimmed(line).empty())
            line = std::string("UDF (") + static_cast<char>('A' + i) + ")";
    }
    text = joinTextLines(lines);
}

void SetUdfNames(std::string_view text) {
    gUdfNames = splitTextLines(text);
    // Padded so that the names can be indexed up to kUdfCount. The added entries are empty;
    // default names come from NormalizeUdfNames.
    if (gUdfNames.size() < static_cast<size_t>(kUdfCount)) gUdfNames.resize(kUdfCount);
}

// The whole code must match, in upper or lower case.
bool IsOriginalRatingCode(std::string_view fieldCode) {
    static const char* const kCodes[] = {"OLIK", "OIMP", "OIMZ", "OIMC", "OIMS"};
    const std::string code = ToUpper(fieldCode);
    for (const char* known : kCodes)
        if (code == known) return true;
    return false;
}

int32_t StrToIntOrZero(std::string_view text) {
    const std::string trimmed = platform::trimmed(text);
    std::string_view digits = trimmed;
    // from_chars takes a minus sign but no plus sign; "+-5" is no number.
    if (!digits.empty() && digits[0] == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits[0] == '-') return 0;
    }
    if (digits.empty()) return 0;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must fill the whole text and fit into 32 bits: "12a" and "3000000000" give 0, "
    // +7 " gives 7. A caller cannot tell such a failure from a real 0.
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}

std::string Pluralize(std::string_view word) {
    std::string text = std::string(word) + "s";
    // The test runs after the "s" is added: "category" becomes "categorys", whose "ys" is then
    // replaced to give "categories".
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "ys") == 0)
        text.replace(text.size() - 2, 2, "ies");
    return text;
}

bool EllipsizeText(const TextWidthFunction& textWidth, std::string& text, int32_t width) {
    bool shortened = false;
    if (textWidth(text) > width) {
        // Room left for the text once the dots are counted. If not even one character fits, the
        // text ends up empty, without dots.
        const int32_t room = width - textWidth("...");
        while (!text.empty() && textWidth(text) > room) text.pop_back();
        if (!text.empty()) {
            // The joined text is measured again, because its width need not be the sum of the two
            // parts; if it is still too wide, the dots themselves are cut.
            text += "...";
            while (!text.empty() && textWidth(text) > width) text.pop_back();
        }
        shortened = true;
    }
    // Turns "Pump ..." into "Pump...". This also happens to a text that fitted and already ended
    // that way, in which case the result is still false.
    if (text.size() >= 4 && text.compare(text.size() - 4, 4, " ...") == 0)
        text.erase(text.size() - 4, 1);
    return shortened;
}

bool CompactText(std::string& text) {
    bool changed = false;
    // Two searches for one byte each: find_first_of looks every byte up in its set, which made
    // this check the dearest part of reading a large element's question texts.
    if (text.find('\r') != std::string::npos || text.find('\n') != std::string::npos) {
        std::string joined;
        joined.reserve(text.size() + 8);
        // Makes a run of returns leave a single gap. Line feeds are skipped without clearing it,
        // so "a\r\n\r\nb" becomes "a  b".
        bool afterReturn = false;
        for (char c : text) {
            if (c == '\n') continue;
            if (c == '\r') {
                if (!afterReturn) joined += "  ";
                afterReturn = true;
                continue;
            }
            afterReturn = false;
            joined += c;
        }
        text = platform::trimmed(joined);
        changed = true;
    }
    // Checked after the lines are joined and trimmed, so the limit applies to the final text.
    if (text.size() > static_cast<size_t>(kMaxCompactLength)) {
        text.resize(kMaxCompactLength);
        changed = true;
    }
    return changed;
}

bool CompactText(TText& text) {
    // Repeats the conditions under which the other overload changes nothing. A new rule added
    // there must be added here too, or this early return would skip it.
    if (text.find('\r') == TText::npos && text.find('\n') == TText::npos &&
        text.size() <= static_cast<size_t>(kMaxCompactLength))
        return false; // a text read from a file stays where it is
    std::string compacted = text.str();
    const bool changed = CompactText(compacted);
    text = std::move(compacted);
    return changed;
}

// Empties the three lists only; settings read here, such as suppressRiskPrefix and the numbering
// switches, keep their values.
void resetItemCaptionState() {
    gUdfNames.clear();
    gMarkList.clear();
    gKindCaptions.clear();
}

} // namespace korva
