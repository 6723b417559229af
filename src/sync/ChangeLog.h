#pragma once
// The element change log: one fixed-size entry (TLogInfo, 28 bytes of data) per changed field,
// kept in memory while the element is open (TElement::logInfo with logCount entries in use,
// grown by 16 entries when full). It starts empty when an element is created or opened, is
// copied with the element and never written to the element file.
//
// Entry layout in TLogInfo: `date` the low 16 bits of the day number of the change; `smallValue`
// the spare word (0); `byteValue` the item group of the key; `numbers` the category, item,
// question and action numbers of the key; `fieldCode`; `changeKind` the verb ('M' modified,
// 'A' field of a new record, 'D' record deleted, 'U' updated, 'C' derived value changed);
// `secondLetter` the status ('O', or 'C' for a derived entry); `blank`; then `value`: the new
// value (32 bits, little-endian) followed by its kind (32 bits): $8000 plus the value type
// of a number, or the length of a text. A text's own copy is kept by this module and found
// through the entry (LogEntryText); a text of 32,768 characters or more carries its length
// with the top bit set, so that every text is told apart from a number.
//
// RecordFieldChange also hands every change of a server element to the server sink
// (sync/ServerSink.h): updates and new fields are queued, deletions sent at once.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/Element.h"
#include "model/Transaction.h"
#include "sync/ApplyEngine.h"

namespace korva {

// The mark a record copy carries in its user id (persons) or text (action items) when the
// live record is new: every filled field of the record is then logged with verb 'A'.
inline constexpr char kNewRecordMark = '\x04';
inline constexpr std::string_view kNewRecordMarkText = "\x04";

// Kind of a number in an entry: $8000 plus its value type.
inline constexpr uint32_t kLogNumberKind = 0x8000;
inline constexpr int32_t kLogGrowth = 16;

// One side of a recorded change: the field's bits (its own width, zero-extended) or its text.
struct TLogValue {
    uint32_t bits = 0;
    std::string text;

    TLogValue() = default;
    explicit TLogValue(std::string_view value) : text(value) {}

    template <class T>
    requires std::is_integral_v<T>
    static TLogValue Number(T value) {
        TLogValue result;
        result.bits = static_cast<uint32_t>(static_cast<std::make_unsigned_t<T>>(value));
        return result;
    }
    static TLogValue Single(float value);
};

// Records one changed field of one object: builds the entry (the value read by `letter`, see
// the letter table in the implementation), hands the change to the server sink for a server
// element (verbs 'M', 'U', 'A' queued, 'D' sent at once, showing the sink's last error when
// that fails), and appends the entry to the element's log unless the code is one of the
// initial-rating codes (OLIK, OIMP, OIMZ, OIMC, OIMS). It does not mark the element modified.
// Throws std::out_of_range for a riskType above 255 and std::invalid_argument for an unknown
// letter.
void RecordFieldChange(TElement& element, uint32_t objectId, uint16_t spare, const TLogKey& key,
                       std::string_view fieldCode, char verb, char status, char letter,
                       const TLogValue& newValue, const TLogValue& oldValue);

// Appends the entry of a transaction applied to the element after a conflict: key from the
// object (GetLogKey), verb 'M', status 'O', value from the new value by its type. Nothing
// goes to the server and no code is left out. Throws std::out_of_range when a key number does
// not fit 16 bits.
void LogAppliedTransaction(TElement& element, const TTransaction& tx);

// Reading entries back.
uint32_t logEntryValue(const TLogInfo& entry);
uint32_t logEntryValueKind(const TLogInfo& entry);
bool logEntryIsText(const TLogInfo& entry);
// The entry's text (empty for a number entry).
std::string logEntryText(const TLogInfo& entry);
// The value type of a number entry (0 for a text).
TValueType logEntryValueType(const TLogInfo& entry);
TLogKey logEntryKey(const TLogInfo& entry);
std::string logEntryFieldCode(const TLogInfo& entry);

// The change-log hooks of the overdue check (model/ModelState.h): a template's one-character
// field (letter 'C') and a question's answer code (letter 'c', texts in the answer-code text
// form), recorded with verb 'M' and status 'O'; both mark the element modified.
void LogTemplateChange(void* mainForm, TElement& element, uint32_t objectId,
                       const std::string& fieldCode, const std::string& oldText,
                       const std::string& newText, int32_t changeCode);
void LogAnswerChange(void* mainForm, TElement& element, uint32_t objectId,
                     const std::string& fieldCode, const std::string& oldText,
                     const std::string& newText, int32_t changeCode);
// Installs the two as TemplateChangeHook and AnswerChangeHook.
void installChangeLogHooks();

// Forgets the current log key and the added-record flag (tests).
void resetChangeLogState();

} // namespace korva
