#pragma once
// The rules of the user-defined selection editor and its option window: the working option
// entries, the four-character code generator, the live checks and what Ok writes back into a
// definition. The windows (setup/qt/UdsEditor.h) call these; nothing here shows a window
// except the questions Ok asks through platform::ui().
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"

namespace korva {

// Typing limits of the option window and the selection editor.
inline constexpr int32_t kUdsOptionMaxChars = 64; // the option field holds at most 64 bytes
inline constexpr int32_t kUdsOptionMaxPixels = 112;
inline constexpr int32_t kUdsCodeMaxChars = 4;
inline constexpr int32_t kUdsCodeMaxPixels = 64;
inline constexpr int32_t kUdsNameMaxChars = 32;

inline constexpr const char* kUdsAddPendingQuestion =
    "You have an option that hasn't been added yet - add it now?";
inline constexpr const char* kUdsActivateQuestion =
    "This User-Defined Selection is currently not active\r\rWould you like to make it active now?";
inline constexpr const char* kUdsDeactivatedNotice =
    "A user-defined selection can not be active\rif it does not have options. Since you have\rnot "
    "specified any options, this UDS will be\rdeactivated.";

// ---- Option entries: the code padded (or cut) to 5 characters, then the option text ----

std::string makeOptionEntry(std::string_view code, std::string_view text);
std::string optionEntryCode(std::string_view entry); // the first 4 characters, trimmed
std::string optionEntryText(std::string_view entry); // from the sixth character on

// The working entries of a definition (code i + line i of the option texts).
std::vector<std::string> optionEntriesOf(const TUserVarDef& definition);

// ---- Codes ----

// One candidate of the generator for the upper-cased text: the first character and the
// consonants (digits included) counted 1, k1, k2 or k3 and the vowels counted e1 or e2, cut
// to leave room for the number n (none when 0) at the end.
std::string genCode(std::string_view upperText, int32_t k1, int32_t k2, int32_t k3, int32_t e1,
                    int32_t e2, int32_t n);
// The first candidate that no code of `takenCodes` (trimmed, compared upper-cased) equals and
// that is 4 characters long or at least as long as the upper-cased text. The candidates run
// over the consonant positions, then the vowel positions, then the number, like an odometer.
std::string genUniqueCode(std::string_view text, const std::vector<std::string>& takenCodes);

// ---- The selection editor ----

// "User Select (A)" with the selection's own letter; when another selection already has that
// name, the letter runs from A upwards until the name is unique.
std::string defaultUdsName(int32_t index, const std::array<TUserVarDef, kUserVarDefCount>& defs);

struct UdsEditorCheck {
    bool optionNotUnique = false; // "Options must be unique!" (blocks Ok and adding)
    bool codeNotUnique = false;   // "Codes must be unique!" (blocks Ok and adding)
    bool noOptions = false;       // "You must have at least one option!"
    bool optionBlank = false;     // "Options cannot be blank!"
    bool nameBlank = false;       // "Note:  Names of selections cannot be blank!" (blocks Ok)
    bool nameNotUnique = false;   // "Note:  Names of selections must be unique!" (blocks Ok)
    bool addEnabled = false;
    bool okEnabled = false;
};

// The editor's state between opening and Ok: the name, the active box and the option entries,
// kept apart from the eight definitions, which change only on Ok.
class UdsEditSession {
public:
    UdsEditSession(int32_t index, const std::array<TUserVarDef, kUserVarDefCount>& definitions);

    int32_t index() const { return index_; }
    std::string name;
    bool active = false;
    std::vector<std::string> entries;
    std::string newOption; // the "New Option:" field as typed
    std::string newCode;   // the code field as typed (upper-cased by the window)
    int32_t selected = -1;

    UdsEditorCheck check() const;
    // Adds the new option (only while adding is enabled); true when added.
    bool add();
    bool moveUp();
    bool moveDown();
    bool deleteSelected();
    void deleteAll();
    // By upper-cased text, ties by the upper-cased padded code; selects the first option.
    bool sort();
    void resetDefaultName();
    // Whether name, active state, number of options or any option differ from the definition
    // as opened.
    bool changed() const;

    // Ok: the questions in their order; true when the editor may close, and then the
    // definition `index` of `definitions` holds what was edited.
    bool ok(std::array<TUserVarDef, kUserVarDefCount>& definitions);

private:
    int32_t index_;
    std::array<TUserVarDef, kUserVarDefCount> definitions_;
};

// The option window: the entry's text and code against the other entries.
struct UdsOptionCheck {
    bool optionNotUnique = false;
    bool codeNotUnique = false;
    bool optionBlank = false;
    bool codeBlank = false;
    bool okEnabled = false;
};
UdsOptionCheck checkUdsOption(const std::vector<std::string>& otherEntries, std::string_view text,
                              std::string_view code, bool showCode);

} // namespace korva
