#pragma once
// The rules of the spell-checking edits that need no widget: the plain-text form of pasted
// text, the trimmed text value, the words a line is checked by, and the spell checker the edits
// share (Hunspell over a system dictionary, with a per-user list of added words).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativePath.h"

namespace korva {

struct SpellDictionary;

// ---- Texts (UTF-8, as the edits hold them) ----

// Pasted text as the edit takes it: every tab a blank; in a single-line edit trailing line
// breaks removed and every other line break a blank; then cut to the room left when
// `maxLength` is above 0 (maxLength - current length + selected length, counted in characters).
std::u32string pastedText(std::u32string text, bool multiLine, int32_t maxLength,
                          int32_t currentLength, int32_t selectionLength);

// The text without its trailing carriage returns, line feeds and blanks.
std::u32string trimmedTextValue(std::u32string_view text);

// A word of a line: its start and length (in characters).
struct WordSpan {
    int32_t start = 0;
    int32_t length = 0;
};
// The words of a line: runs of letters with inner apostrophes; runs holding a digit are no
// words to check.
std::vector<WordSpan> WordsOf(std::u32string_view line);

// ---- The spell checker ----

class SpellChecker {
public:
    SpellChecker();
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // Loads a dictionary (Hunspell's .aff and .dic); false when either cannot be read (the
    // checker then finds every word correct).
    bool load(const platform::NativePath& affix, const platform::NativePath& dictionary);
    // The system's English dictionary.
    bool loadDefault();
    // The same, with the dictionary read when a word is first checked or looked up rather than
    // now: reading one takes tens of milliseconds, too long for the start of the program.
    void loadOnFirstUse(const platform::NativePath& affix, const platform::NativePath& dictionary);
    void loadDefaultOnFirstUse();
    bool loadPending() const { return loadOnUse_; }
    bool loaded() const {
        prepare();
        return hunspell_ != nullptr;
    }
    // Why no dictionary could be used although one was there: the message that spell checking
    // is not available because its part of the program could not be loaded; empty otherwise.
    const std::string& unavailableText() const {
        prepare();
        return unavailable_;
    }

    // The user's list of added words, one a line; they are read now and added words are
    // written back there.
    void setCustomDictionary(const platform::NativePath& path);
    const platform::NativePath& customDictionary() const { return customPath_; }

    // Words in UTF-8.
    bool check(std::string_view word) const;
    std::vector<std::string> suggest(std::string_view word) const;
    // Adds a word to the user's list (and saves the list); false when it could not be saved.
    bool addWord(std::string_view word);
    // Accepts a word for this run only.
    void ignoreWord(std::string_view word);

private:
    std::string encode(std::string_view utf8) const;
    std::string decode(std::string_view bytes) const;
    // Reads the dictionary whose reading was put off.
    void prepare() const;

    std::unique_ptr<SpellDictionary> hunspell_;
    std::string unavailable_;
    mutable bool loadOnUse_ = false;
    platform::NativePath pendingAffix_;
    platform::NativePath pendingDictionary_;
    bool utf8_ = true;
    platform::NativePath customPath_;
    std::vector<std::string> customWords_;
};

// The checker every spell-checking edit uses (loads the system dictionary and the user's word
// list on first use).
SpellChecker& sharedSpellChecker();
// Where the shared checker keeps the user's added words (taken at once when it is loaded).
void setSharedCustomDictionary(const platform::NativePath& path);
// Drops the shared checker (tests; the next use loads afresh).
void resetSharedSpellChecker();

} // namespace korva
