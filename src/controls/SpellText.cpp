/*
 * Cleans up pasted and entered text, splits lines into words, and checks those words through a
 * Hunspell module that is loaded only when needed. A checker can hold just the paths of a
 * dictionary; the first call that needs an answer passes through prepare() into load(), which
 * opens the files, learns their encoding and adds the user's words. Words arrive in UTF-8 and are
 * converted on their way into Hunspell, and suggestions are converted back. With no dictionary
 * open, words count as correct and suggestions are empty. One checker is shared program-wide, and
 * its word list path may be set before it exists.
 */
#include "controls/SpellText.h"

#include <algorithm>

#include "controls/HunspellApi.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/LoadableModule.h"

namespace korva {

// One dictionary opened through the spelling module.
struct SpellDictionary {
    // Opens the handle that the destructor closes, so the dictionary stays open exactly as long as
    // this object. The api is kept by reference and must outlive it.
    SpellDictionary(const HunspellApi& api, const char* affix, const char* dictionary)
        : api(api), handle(api.open(affix, dictionary)) {}
    ~SpellDictionary() { api.close(handle); }
    // Not copyable: two copies would close the same handle twice.
    SpellDictionary(const SpellDictionary&) = delete;
    SpellDictionary& operator=(const SpellDictionary&) = delete;

    std::string encoding() const { return api.encoding(handle); }
    bool spell(const std::string& word) const { return api.spell(handle, word); }
    std::vector<std::string> suggest(const std::string& word) const {
        return api.suggest(handle, word);
    }
    void add(const std::string& word) const { api.add(handle, word); }

    const HunspellApi& api;
    void* handle;
};

namespace {

// Besides CR and LF, the Unicode line separator (U+2028) and paragraph separator (U+2029) count as
// breaks.
bool isBreak(char32_t c) {
    return c == U'\r' || c == U'\n' || c == 0x2029 || c == 0x2028;
}

// Decides by code range alone, without Unicode tables. The multiplication and division signs
// (U+00D7, U+00F7) lie inside the Latin-1 letter range, so they are excluded before that range is
// accepted.
bool IsLetter(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    // Letters of the Latin-1 and Latin Extended blocks, and beyond them anything that is no
    // punctuation or space.
    if (c == 0xD7 || c == 0xF7) return false;
    if (c >= 0xC0 && c <= 0x24F) return true;
    return c > 0x24F && c != 0x2019 && !(c >= 0x2000 && c <= 0x206F) && c != 0x3000;
}

// Takes the typewriter apostrophe and the typographic one (U+2019), so "don't" stays one word in
// either spelling.
bool isApostrophe(char32_t c) {
    return c == U'\'' || c == 0x2019;
}

// The user's added words are kept small; a list past this size is not read.
constexpr uint64_t kMaxCustomDictionaryBytes = 4u << 20;

// The program's one checker, made on first use, and the user's dictionary it is to read: the
// dictionary may be named before the checker exists.
struct SharedSpelling {
    std::unique_ptr<SpellChecker> checker;
    platform::NativePath customPath;
};

// The state is built on the first call, so it does not depend on the order in which other static
// objects are initialised.
SharedSpelling& sharedSpelling() {
    static SharedSpelling spelling;
    return spelling;
}

} // namespace

std::u32string pastedText(std::u32string text, bool multiLine, int32_t maxLength,
                          int32_t currentLength, int32_t selectionLength) {
    std::replace(text.begin(), text.end(), U'\t', U' ');
    if (!multiLine) {
        while (!text.empty() && isBreak(text.back())) text.pop_back();
        std::u32string single;
        single.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (isBreak(text[i])) {
                // A CR LF pair is one break.
                if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
                single += U' ';
            } else {
                single += text[i];
            }
        }
        text = std::move(single);
    } else {
        // The edit's lines end with LF alone.
        std::u32string lines;
        lines.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // CR LF and a lone CR both become one LF; "a\r\nb\rc" becomes "a\nb\nc".
            if (text[i] == U'\r') {
                if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
                lines += U'\n';
            } else {
                lines += text[i];
            }
        }
        text = std::move(lines);
    }
    // Cut only after the line breaks are converted, so a CR LF pair uses up one character of the
    // room. The selection counts as free because the paste replaces it: a limit of 10 with 8
    // characters present and 3 selected leaves 10 - 8 + 3 = 5. A text already over its limit gives
    // 0 rather than a negative size. A maxLength of 0 or less means no limit.
    if (maxLength > 0) {
        const int32_t room = std::max(maxLength - currentLength + selectionLength, 0);
        if (static_cast<int32_t>(text.size()) > room) text.resize(static_cast<size_t>(room));
    }
    return text;
}

// Leading blanks and trailing tabs stay; a text of nothing but blanks and breaks gives an empty
// string.
std::u32string trimmedTextValue(std::u32string_view text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == U' ' || isBreak(text[end - 1]))) --end;
    return std::u32string(text.substr(0, end));
}

// Scans once from left to right. "don't" gives {0, 5}; in "'tis" the leading apostrophe is
// skipped, giving {1, 3}; "dogs'" gives {0, 4}, as no letter follows the apostrophe.
std::vector<WordSpan> WordsOf(std::u32string_view line) {
    std::vector<WordSpan> words;
    const int32_t size = static_cast<int32_t>(line.size());
    int32_t i = 0;
    while (i < size) {
        const char32_t c = line[static_cast<size_t>(i)];
        const bool digit = c >= U'0' && c <= U'9';
        if (!IsLetter(c) && !digit) {
            ++i;
            continue;
        }
        const int32_t start = i;
        // Digits extend the run instead of ending it, so "mp3" is dropped as a whole and "mp" is
        // not checked as a word of its own.
        bool hasDigit = false;
        while (i < size) {
            const char32_t d = line[static_cast<size_t>(i)];
            if (d >= U'0' && d <= U'9') {
                hasDigit = true;
            } else if (isApostrophe(d)) {
                // An apostrophe belongs to the word only between letters.
                if (i + 1 >= size || !IsLetter(line[static_cast<size_t>(i + 1)])) break;
            } else if (!IsLetter(d)) {
                break;
            }
            ++i;
        }
        if (!hasDigit) words.push_back({start, i - start});
    }
    return words;
}

// ---------------------------------------------------------------------------------------------

SpellChecker::SpellChecker() = default;
// Defined here, where SpellDictionary is a complete type, as the unique_ptr needs that to delete
// it.
SpellChecker::~SpellChecker() = default;

// Drops an open dictionary at once but only stores the new paths; a missing file shows up at the
// first use, not here.
void SpellChecker::loadOnFirstUse(const platform::NativePath& affix,
                                  const platform::NativePath& dictionary) {
    hunspell_.reset();
    pendingAffix_ = affix;
    pendingDictionary_ = dictionary;
    loadOnUse_ = true;
}

void SpellChecker::prepare() const {
    if (!loadOnUse_) return;
    // The checker itself is never const: only its use is.
    auto* self = const_cast<SpellChecker*>(this);
    self->load(pendingAffix_, pendingDictionary_);
}

bool SpellChecker::load(const platform::NativePath& affix, const platform::NativePath& dictionary) {
    // Cleared before anything can fail, so a failed load is not tried again on every word, and a
    // direct load cancels one that was put off.
    loadOnUse_ = false;
    hunspell_.reset();
    unavailable_.clear();
    platform::FileSystem& fs = platform::fileSystem();
    if (!fs.isRegularFile(affix) || !fs.isRegularFile(dictionary)) return false;
    std::string error;
    const auto* api = platform::loadModule<HunspellApi>("spelling", error);
    if (!api) {
        unavailable_ = platform::moduleFailureText("Spell checking", error);
        return false;
    }
    // Hunspell reads the two files itself; they are installed, read-only data.
    hunspell_ = std::make_unique<SpellDictionary>(*api, affix.c_str(), dictionary.c_str());
    // The encoding must be known before the loop below, since encode() depends on utf8_. Any name
    // other than these two spellings of UTF-8 is handled as code page 1252.
    const std::string encoding = hunspell_->encoding();
    utf8_ = encoding == "UTF-8" || encoding == "utf-8";
    for (const std::string& word : customWords_) hunspell_->add(encode(word));
    return true;
}

namespace {

const platform::NativePath kDictionaryFolder("/usr/share/hunspell");

} // namespace

// Reads the files right away despite the call below, because loaded() runs prepare().
bool SpellChecker::loadDefault() {
    loadDefaultOnFirstUse();
    return loaded();
}

void SpellChecker::loadDefaultOnFirstUse() {
    loadOnFirstUse(kDictionaryFolder / "en_US.aff", kDictionaryFolder / "en_US.dic");
}

// Replaces the list in memory; an empty path or a failed read leaves it empty. "cat\r\ndog" gives
// "cat" and "dog": the last line needs no line feed, and blank lines are skipped.
void SpellChecker::setCustomDictionary(const platform::NativePath& path) {
    customPath_ = path;
    customWords_.clear();
    std::string bytes;
    if (path.empty() || !platform::fileSystem().readFile(path, kMaxCustomDictionaryBytes, bytes)) {
        return;
    }
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string word = bytes.substr(start, end - start);
        while (!word.empty() && (word.back() == '\r' || word.back() == ' ')) word.pop_back();
        if (!word.empty()) {
            customWords_.push_back(word);
            if (hunspell_) hunspell_->add(encode(word)); // else added when it is loaded
        }
        start = end + 1;
    }
}

std::string SpellChecker::encode(std::string_view utf8) const {
    return utf8_ ? std::string(utf8) : platform::utf8ToCp1252(utf8);
}

std::string SpellChecker::decode(std::string_view bytes) const {
    return utf8_ ? std::string(bytes) : platform::cp1252ToUtf8(bytes);
}

// The order matters: prepare() may open the dictionary and set utf8_, which both the test and
// encode() rely on.
bool SpellChecker::check(std::string_view word) const {
    if (word.empty()) return true;
    prepare();
    if (!hunspell_) return true;
    return hunspell_->spell(encode(word));
}

std::vector<std::string> SpellChecker::suggest(std::string_view word) const {
    std::vector<std::string> result;
    if (word.empty()) return result;
    prepare();
    if (!hunspell_) return result;
    for (const std::string& each : hunspell_->suggest(encode(word))) result.push_back(decode(each));
    return result;
}

// The word is accepted for the running program even when false is returned, for instance when no
// list path is set. A word already listed is not stored twice, and the whole list is rewritten
// each time.
bool SpellChecker::addWord(std::string_view word) {
    if (word.empty()) return false;
    const std::string text(word);
    prepare();
    if (hunspell_) hunspell_->add(encode(text));
    if (std::find(customWords_.begin(), customWords_.end(), text) == customWords_.end()) {
        customWords_.push_back(text);
    }
    if (customPath_.empty()) return false;
    // The user's folder may not be there yet on a first run.
    platform::fileSystem().createDirectory(customPath_.folder());
    std::string bytes;
    for (const std::string& each : customWords_) bytes += each + "\n";
    return static_cast<bool>(platform::fileSystem().writeFile(customPath_, bytes));
}

// The word is not put in customWords_, so it is neither saved nor added again when a dictionary is
// loaded later.
void SpellChecker::ignoreWord(std::string_view word) {
    if (word.empty()) return;
    prepare();
    if (hunspell_) hunspell_->add(encode(word));
}

// The user's list is read during this first call, while the dictionary waits for the first word.
SpellChecker& sharedSpellChecker() {
    SharedSpelling& shared = sharedSpelling();
    if (!shared.checker) {
        shared.checker = std::make_unique<SpellChecker>();
        shared.checker->loadDefaultOnFirstUse();
        shared.checker->setCustomDictionary(shared.customPath);
    }
    return *shared.checker;
}

// Does not create the checker; the path is kept for when it is made.
void setSharedCustomDictionary(const platform::NativePath& path) {
    SharedSpelling& shared = sharedSpelling();
    shared.customPath = path;
    if (shared.checker) shared.checker->setCustomDictionary(path);
}

// Also forgets the user's list path, which must be set again. References obtained earlier from
// sharedSpellChecker() become invalid.
void resetSharedSpellChecker() {
    sharedSpelling() = {};
}

} // namespace korva
