#pragma once
// The rules of "Element Properties" and "General Element Notes": the live check, the risk-id
// offset bounds, what Ok writes into the element, the two buttons that apply the flag names or
// the selections to every open element, and the notes window's editing rights, Cancel question
// and Save. The windows (setup/qt/ElementPropsForm.h) call these.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/Element.h"
#include "registry/OpenElements.h"

namespace korva {

inline constexpr int32_t kApplyToAllWarningSlot = 16;
inline constexpr int32_t kNotesLength = 32768;
inline constexpr uint32_t kElementLogObjectId = 100;
inline constexpr const char* kHiddenFieldKeyWord = "QUELPAR";
inline constexpr const char* kBlankUdfMark = "\x04";

inline constexpr const char* kApplyUdfQuestion =
    "You are about to change the UDF definitions for ALL\rcurrently open Elements, including the "
    "current one!\rOnce you do this, cancelling out of the Element\rProperties window will NOT "
    "undo those changes.\r\rContinue?";
inline constexpr const char* kApplyUdsQuestion =
    "You are about to change the UDS definitions for ALL\rcurrently open Elements, including the "
    "current one!\rOnce you do this, cancelling out of the Element\rProperties window will NOT "
    "undo those changes.\r\rContinue?";
inline constexpr const char* kUdfAppliedNotice = "New UDF definitions have been applied.";
inline constexpr const char* kUdsAppliedNotice = "New UDS definitions have been applied.";
inline constexpr const char* kKeyMismatchWarning =
    "The security key must be entered exactly the same way both times;\r\rThe two copies of the "
    "security key do not match each other!";
inline constexpr const char* kNotesCancelQuestion =
    "NOTE: By clicking \"Cancel\" you will NOT mark these\rnotes as having been viewed, and you "
    "will be notified\ragain the next time that you open this file.\r\rDo you really want to "
    "Cancel?";

// What the window's fields hold (code-page texts).
struct ElementPropsFields {
    std::string name;
    std::string key1;
    std::string key2;
    std::array<std::string, kUdfCount> udfNames;
    std::array<bool, kUdfCount> udfActive{};
    int32_t maxActions = kDefaultMaxActionCount;
};

struct ElementPropsCheck {
    std::array<bool, kUdfCount> udfRed{}; // duplicate or active blank: label and edit in red
    bool activeBlank = false;             // "Note:  Names of active UDFs cannot be blank!"
    bool anyBlank = false;                // "Reset blank UDF names" shows
    bool anyDuplicate = false;
    bool keysDiffer = false; // "Security keys must match!", the "Re-enter:" label red
    bool maxActionsZero = false;
    bool nameBlank = false; // "Element Name cannot be blank!"
    bool uniqueNote() const { return anyDuplicate || activeBlank; }
    bool applyUdfEnabled() const { return !anyDuplicate && !activeBlank; }
    bool okEnabled = false;
};

ElementPropsCheck checkElementProps(const ElementPropsFields& fields);

// The smallest offset of a group: no risk id may drop below 1.
int32_t riskIdOffsetLowerBound(const TRiskType& group);
// The message that refuses a typed offset outside lower .. upper.
std::string riskIdOffsetRangeText(int32_t lower, int32_t upper);

// The udf captions as stored: six lines joined by CR LF, a blank one as chr(4); and the
// active byte (bit i of field i, most significant first, bits 6 and 7 set).
std::string storedUdfNames(const ElementPropsFields& fields);
uint8_t storedUdfActive(const ElementPropsFields& fields);

// Whether an open element takes the apply-to-all buttons' definitions: not a server element
// and not an extract.
bool takesAppliedDefinitions(const TElement& element);

// The two "Apply ... to ALL open Elements" buttons: the optional warning (slot 16), then the
// writing and the notice. True when they applied. Nothing undoes them.
bool applyUdfNamesToAll(const OpenElements& elements, const ElementPropsFields& fields);
bool applyUdsToAll(const OpenElements& elements,
                   const std::array<TUserVarDef, kUserVarDefCount>& definitions);

// The window's working state from opening to Ok.
class ElementPropsSession {
public:
    explicit ElementPropsSession(TElement& element);

    TElement& element() { return element_; }
    // Server elements and extracts open read-only: their changes would need change-log entries
    // to reach their server or master, and this window writes none.
    bool readOnly() const { return readOnly_; }

    // Holds the notes, notes-viewed flag, flags word, name and file type while the window is open.
    TElement scratch;
    ElementPropsFields fields;
    std::array<TUserVarDef, kUserVarDefCount> uds; // `value` holds the former position
    std::array<int32_t, kGroupCount> offsets{};
    std::array<int32_t, kGroupCount> offsetLowerBounds{};

    ElementPropsCheck check() const { return checkElementProps(fields); }
    // "Reset blank UDF names".
    void resetBlankUdfNames();
    // The drop of one "Selection" label on another: swaps the two working definitions.
    bool swapUds(int32_t a, int32_t b);
    // Ok: false (with the warning) while the keys differ; otherwise writes and returns true.
    bool ok();

private:
    void write();

    TElement& element_;
    bool readOnly_ = false;
};

// ---- General Element Notes ----

// Whether the notes may be edited: a master file, or an element file that is not a server
// element or whose current user is an administrator; never an extract.
bool notesEditable(const TElement& element, bool currentUserIsAdmin);

// The notes window's state: the text and box as shown, and whether the user clicked the box.
struct NotesSession {
    NotesSession(const TElement& element, bool editable);

    std::string text;
    bool notify = false;
    bool notifyClicked = false;
    bool editable = false;
    std::string openedText;
    uint16_t openedFlags = 0;

    // Closing without Save: true when the Cancel question must be asked.
    bool cancelNeedsQuestion() const;
    // "reset": clears text and box.
    void reset();
    // Save: writes notes and notification flag, logs ENTE and EFLG, marks modified.
    void save(TElement& element) const;
};

} // namespace korva

namespace korva {
// The banner text of the notes: "UNCLASSIFIED" for an element that is not classified; else the
// level of the best-ranked portion mark found at the start of the text's lines (the element's
// markings loaded).
std::string notesBannerText(const TElement& element, std::string_view text);
} // namespace korva
