/*
 * Converts a user-defined selection between its stored form, a count with parallel lists of codes
 * and text lines, and working entries that hold code and text in one string. An edit session
 * copies the definitions when it is built, works on its own name, flag and entries, and changes
 * the caller's definitions only at the end of ok(). check() is recomputed from the current fields
 * on each call and gates both add() and ok(). An option added without a code gets one from
 * genUniqueCode, which tries the candidates of genCode against the codes already listed.
 */
#include "setup/UdsRules.h"

#include <algorithm>
#include <cstdio>

#include "model/ItemCaptions.h"
#include "model/UteqText.h"
#include "platform/CodePage.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"

namespace korva {

namespace {

bool isVowel(char c) {
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U';
}
bool isCodeChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Advances positions [first, last] like the wheels of an odometer against `limit`, the last
// wheel fastest: the last wheel still below the limit goes up by one and every later wheel
// takes its value. False when every wheel stands at the limit.
template <size_t N> bool Advance(std::array<int32_t, N>& wheels, int32_t limit) {
    // With limit 5, {2,3,4} goes to {2,3,5}, then {2,4,4}, {2,4,5}, {2,5,5} and {3,3,3}, up to
    // {5,5,5}. Wheels that already stand above the limit do not move: {2,3,4} against limit 2
    // returns false at once.
    for (size_t i = N; i-- > 0;) {
        if (wheels[i] < limit) {
            ++wheels[i];
            for (size_t j = i + 1; j < N; ++j) wheels[j] = wheels[i];
            return true;
        }
    }
    return false;
}

// Only the list side is trimmed and upper-cased here, so `code` must come in that form already;
// genCode's candidates do, being made of A to Z and digits alone.
bool codeTaken(std::string_view code, const std::vector<std::string>& taken) {
    return std::any_of(taken.begin(), taken.end(), [&](const std::string& c) {
        return platform::toUpperTrimmedCp1252(c) == code;
    });
}

} // namespace

std::string makeOptionEntry(std::string_view code, std::string_view text) {
    std::string entry(code.substr(0, 5));
    entry.resize(5, ' ');
    entry.append(text);
    return entry;
}

std::string optionEntryCode(std::string_view entry) {
    return platform::trimmed(entry.substr(0, 4));
}

std::string optionEntryText(std::string_view entry) {
    return entry.size() > 5 ? std::string(entry.substr(5)) : std::string();
}

std::vector<std::string> optionEntriesOf(const TUserVarDef& definition) {
    const std::vector<std::string> lines =
        platform::splitLines(definition.optionTexts, {.endStartsLine = true});
    std::vector<std::string> entries;
    // The count decides how many entries there are. A missing code counts as 0 and a missing line
    // as an empty text, surplus ones are ignored, and a negative count gives no entries.
    const int32_t count = std::max(definition.optionCount, 0);
    for (int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        const int32_t code = at < definition.optionCodes.size() ? definition.optionCodes[at] : 0;
        entries.push_back(makeOptionEntry(CodeToText(code), at < lines.size() ? lines[at] : ""));
    }
    return entries;
}

// For "CRITICAL" the consonants are C, R, T, C, L and the vowels I, I, A. With k 2, 3, 4, e -1, 0
// and n 0 the result is "CRTC"; with e 1, 2 it keeps C, R, I, T, I, C and cuts to "CRIT"; with n 1
// as well it gives "CRI1". The first code character stays even when it is a vowel whose number was
// not asked for.
std::string genCode(std::string_view upperText, int32_t k1, int32_t k2, int32_t k3, int32_t e1,
                    int32_t e2, int32_t n) {
    std::string kept;
    int32_t consonants = 0;
    int32_t vowels = 0;
    bool first = true;
    for (const char c : upperText) {
        if (!isCodeChar(c)) continue;
        bool keep = first;
        first = false;
        if (isVowel(c)) {
            ++vowels;
            keep = keep || vowels == e1 || vowels == e2;
        } else {
            ++consonants;
            keep =
                keep || consonants == 1 || consonants == k1 || consonants == k2 || consonants == k3;
        }
        if (keep) kept.push_back(c);
    }
    const std::string number = n > 0 ? std::to_string(n) : std::string();
    const size_t room = number.size() < 4 ? 4 - number.size() : 0;
    return kept.substr(0, room) + number;
}

std::string genUniqueCode(std::string_view text, const std::vector<std::string>& takenCodes) {
    const std::string upper = ToUpper(text);
    int32_t vowelCount = 0;
    int32_t consonantCount = 0;
    for (const char c : upper) {
        if (!isCodeChar(c)) continue;
        if (isVowel(c)) {
            ++vowelCount;
        } else {
            ++consonantCount;
        }
    }
    // The search starts without inner vowels, as vowels are counted from 1 and so never match -1
    // or 0. For "CRITICAL" with "CRTC" taken, the next setting is {2,3,5} and gives "CRTL".
    std::array<int32_t, 3> k{2, 3, 4};
    std::array<int32_t, 2> e{-1, 0};
    // Four digits are the longest number a code can hold; the list can never take them all.
    for (int32_t n = 0; n <= 9999;) {
        const std::string candidate = genCode(upper, k[0], k[1], k[2], e[0], e[1], n);
        // A candidate of fewer than four characters passes only when the text is no longer than
        // it. For "RED" the candidate "RD" is refused, then the vowel wheels reach {-1,1} and give
        // "RED"; if that is taken, the numbered round gives "RED1".
        if (!codeTaken(candidate, takenCodes) &&
            (candidate.size() == 4 || candidate.size() >= upper.size()))
            return candidate;
        if (Advance(k, consonantCount)) continue;
        k = {2, 3, 4};
        if (Advance(e, vowelCount)) continue;
        e = {1, 2};
        ++n;
    }
    return {};
}

std::string defaultUdsName(int32_t index, const std::array<TUserVarDef, kUserVarDefCount>& defs) {
    auto taken = [&](const std::string& name) {
        for (int32_t i = 0; i < kUserVarDefCount; ++i) {
            if (i != index && ToUpper(defs[static_cast<size_t>(i)].name) == ToUpper(name))
                return true;
        }
        return false;
    };
    std::string name = "User Select (A)";
    name[13] = static_cast<char>('A' + std::clamp(index, 0, kUserVarDefCount - 1));
    if (!taken(name)) return name;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        name[13] = letter;
        if (!taken(name)) return name;
    }
    return name;
}

// ---------------------------------------------------------------------------------------------

UdsEditSession::UdsEditSession(int32_t index,
                               const std::array<TUserVarDef, kUserVarDefCount>& definitions)
    : index_(std::clamp(index, 0, kUserVarDefCount - 1)), definitions_(definitions) {
    const TUserVarDef& def = definitions_[static_cast<size_t>(index_)];
    // A stored name of the single character 0x04 means blank; it becomes empty here, is compared
    // as empty in changed() and is written by ok() for an empty name.
    name = def.name == "\x04" ? std::string() : def.name;
    active = def.active;
    entries = optionEntriesOf(def);
}

UdsEditorCheck UdsEditSession::check() const {
    UdsEditorCheck result;
    const std::string text = platform::toUpperTrimmedCp1252(newOption);
    const std::string code = platform::toUpperTrimmedCp1252(newCode);
    for (const std::string& entry : entries) {
        if (!text.empty() && ToUpper(optionEntryText(entry)) == text) result.optionNotUnique = true;
        if (!code.empty() && ToUpper(optionEntryCode(entry)) == code) result.codeNotUnique = true;
    }
    // noOptions and optionBlank only inform: neither enters okEnabled, since ok() deals with an
    // empty list itself.
    result.noOptions = entries.empty();
    result.optionBlank = text.empty() && !code.empty();
    const bool addBlocked = result.optionNotUnique || result.codeNotUnique;
    result.addEnabled = !newOption.empty() && !addBlocked;
    const std::string upperName = platform::toUpperTrimmedCp1252(name);
    result.nameBlank = upperName.empty();
    for (int32_t i = 0; i < kUserVarDefCount; ++i) {
        if (i != index_ && ToUpper(definitions_[static_cast<size_t>(i)].name) == ToUpper(name))
            result.nameNotUnique = true;
    }
    result.okEnabled = !addBlocked && !result.nameBlank && !result.nameNotUnique;
    return result;
}

bool UdsEditSession::add() {
    if (!check().addEnabled) return false;
    const std::string text = platform::trimmed(newOption);
    std::string code = ToUpper(platform::trimmed(newCode));
    // The generated code is compared with the codes now in the list, so it must be made before the
    // new entry is pushed.
    if (code.empty()) {
        std::vector<std::string> taken;
        for (const std::string& entry : entries) taken.push_back(optionEntryCode(entry));
        code = genUniqueCode(text, taken);
    }
    entries.push_back(makeOptionEntry(code, text));
    selected = static_cast<int32_t>(entries.size()) - 1;
    newOption.clear();
    newCode.clear();
    return true;
}

bool UdsEditSession::moveUp() {
    if (selected < 1 || selected >= static_cast<int32_t>(entries.size())) return false;
    std::swap(entries[static_cast<size_t>(selected)], entries[static_cast<size_t>(selected - 1)]);
    --selected;
    return true;
}

bool UdsEditSession::moveDown() {
    if (selected < 0 || selected + 1 >= static_cast<int32_t>(entries.size())) return false;
    std::swap(entries[static_cast<size_t>(selected)], entries[static_cast<size_t>(selected + 1)]);
    ++selected;
    return true;
}

bool UdsEditSession::deleteSelected() {
    if (selected < 0 || selected >= static_cast<int32_t>(entries.size())) return false;
    entries.erase(entries.begin() + selected);
    // The selection keeps its index and so moves to the following entry. Deleting the last of
    // three moves it from 2 to 1, and deleting the only entry leaves -1.
    if (selected >= static_cast<int32_t>(entries.size()))
        selected = static_cast<int32_t>(entries.size()) - 1;
    return true;
}

void UdsEditSession::deleteAll() {
    entries.clear();
    newOption.clear();
    newCode.clear();
    selected = -1;
}

bool UdsEditSession::sort() {
    if (entries.size() < 2) return false;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::string& a, const std::string& b) {
                         const std::string ta = ToUpper(optionEntryText(a));
                         const std::string tb = ToUpper(optionEntryText(b));
                         if (ta != tb) return ta < tb;
                         return ToUpper(a.substr(0, 4)) < ToUpper(b.substr(0, 4));
                     });
    selected = 0;
    return true;
}

void UdsEditSession::resetDefaultName() {
    name = defaultUdsName(index_, definitions_);
}

bool UdsEditSession::changed() const {
    const TUserVarDef& def = definitions_[static_cast<size_t>(index_)];
    const std::string openedName = def.name == "\x04" ? std::string() : def.name;
    // The comparison is with the copy taken when the session opened, not the caller's array, and
    // it goes entry by entry, so a mere reordering counts as a change.
    return name != openedName || active != def.active || entries != optionEntriesOf(def);
}

bool UdsEditSession::ok(std::array<TUserVarDef, kUserVarDefCount>& definitions) {
    if (!check().okEnabled) return false;
    using namespace platform;
    // The pending option comes first because adding it can fill an empty list, on which both later
    // steps depend. Cancel leaves the definitions untouched, but an option added by Yes stays in
    // the session even if the next question is cancelled.
    if (!newOption.empty()) {
        const int answer = ui().messageBox(MessageKind::Confirmation, kUdsAddPendingQuestion, "",
                                           buttons::YesNoCancel);
        if (answer == idCancel) return false;
        if (answer == idYes) add();
    }
    if (changed() && !active && !entries.empty()) {
        const int answer =
            ui().messageBox(MessageKind::Warning, kUdsActivateQuestion, "", buttons::YesNoCancel);
        if (answer == idCancel) return false;
        if (answer == idYes) active = true;
    }
    if (entries.empty() && active) {
        ui().messageBox(MessageKind::Information, kUdsDeactivatedNotice, "", buttons::OK);
        active = false;
    }
    TUserVarDef& def = definitions[static_cast<size_t>(index_)];
    const std::string trimmedName = platform::trimmed(name);
    def.name = trimmedName.empty() ? std::string("\x04") : trimmedName;
    def.active = active;
    def.optionCount = static_cast<int32_t>(entries.size());
    def.optionCodes.clear();
    std::string texts;
    // Code i and line i must stay in step, as optionEntriesOf pairs them by position. Entries for
    // "Red" and "Blue" give count 2 and the text "Red", a line break and "Blue", with no break
    // after the last.
    for (size_t i = 0; i < entries.size(); ++i) {
        def.optionCodes.push_back(TextToCode(optionEntryCode(entries[i])));
        if (i > 0) texts += "\r\n";
        texts += optionEntryText(entries[i]);
    }
    def.optionTexts = texts;
    return true;
}

// `otherEntries` must not contain the entry being edited, or it would clash with itself. A blank
// code is refused only when `showCode` is set, while a duplicate code blocks Ok either way.
UdsOptionCheck checkUdsOption(const std::vector<std::string>& otherEntries, std::string_view text,
                              std::string_view code, bool showCode) {
    UdsOptionCheck result;
    const std::string upperText = platform::toUpperTrimmedCp1252(text);
    const std::string upperCode = platform::toUpperTrimmedCp1252(code);
    for (const std::string& entry : otherEntries) {
        if (!upperText.empty() && ToUpper(optionEntryText(entry)) == upperText)
            result.optionNotUnique = true;
        if (!upperCode.empty() && ToUpper(optionEntryCode(entry)) == upperCode)
            result.codeNotUnique = true;
    }
    result.optionBlank = upperText.empty();
    result.codeBlank = showCode && upperCode.empty();
    result.okEnabled = !result.optionNotUnique && !result.codeNotUnique && !result.optionBlank &&
                       !result.codeBlank;
    return result;
}

} // namespace korva
