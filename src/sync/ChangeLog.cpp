/*
 * Turns one field change of an element into a log entry, passes the change to the server sink when
 * the element belongs to a server, and reads entries back. RecordFieldChange builds the entry and
 * both typed values first, then calls the sink, then appends, so an unknown letter or an oversized
 * item group throws before anything is sent or logged. LogAppliedTransaction writes the same kind
 * of entry without calling the sink. Both store value and kind through the same small helpers,
 * whose layout the logEntry readers undo. The two hook functions look up the key in the element
 * and then go through RecordFieldChange.
 */
#include "sync/ChangeLog.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>
#include <vector>

#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/UteqDates.h"
#include "sync/Compare.h"
#include "sync/ServerSink.h"
#include "sync/ValueLetters.h"

namespace korva {

namespace {

constexpr uint32_t kLongTextFlag = 0x80000000u;

// Lengths below 0x8000 are their own kind: 5 gives 5. Longer ones get the top bit, so 40,000
// (0x9C40) gives 0x80009C40 and cannot be taken for a number kind. Clamping to the int32 maximum
// keeps the length itself out of that bit.
uint32_t textKind(size_t length) {
    const auto clamped =
        static_cast<uint32_t>(std::min<size_t>(length, std::numeric_limits<int32_t>::max()));
    return clamped < kLogNumberKind ? clamped : (clamped | kLongTextFlag);
}

// Shifts instead of copying memory, so the byte order does not depend on the machine: 0x01020304
// is stored as 04 03 02 01. GetU32 must stay its exact inverse.
void PutU32(std::array<uint8_t, 8>& bytes, size_t at, uint32_t number) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(number >> (8 * i));
}

uint32_t GetU32(const std::array<uint8_t, 8>& bytes, size_t at) {
    uint32_t number = 0;
    for (size_t i = 0; i < 4; ++i) number |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return number;
}

void setEntryValue(TLogInfo& entry, uint32_t value, uint32_t kind) {
    PutU32(entry.value, 0, value);
    PutU32(entry.value, 4, kind);
}

// A text value lives in the entry itself, so it goes and comes with its element.
void setEntryText(TLogInfo& entry, std::string_view text) {
    entry.text.assign(text);
    // The value half of a text entry says only whether there is text (1) or not (0); the length is
    // in the kind.
    setEntryValue(entry, text.empty() ? 0u : 1u, textKind(text.size()));
}

// Looks at the second and third characters, so "TUVA" and "RUVA" both match whatever their prefix.
bool isSelectionField(std::string_view code) {
    return code.size() >= 3 && code.substr(1, 2) == "UV";
}

// Fills the entry's value from one side of a change and builds that side's TValue, both by
// the value letter.
void readByLetter(char letter, std::string_view code, const TLogValue& side, TLogInfo* entry,
                  TValue& value) {
    const TValueLetterInfo* info = findValueLetter(letter);
    if (!info) throw std::invalid_argument(std::string("Unknown value letter: ") + letter);
    if (info->compare == LetterCompare::Text) {
        value.SetString(side.text);
        if (entry) setEntryText(*entry, side.text);
        return;
    }
    // Bits beyond the letter's width are dropped here, so both sides are read at the same width.
    uint32_t number = side.bits & info->mask;
    if (info->type == vtPointer) {
        value.SetPointer(number); // four raw bytes; the type has no size of its own
    } else {
        // A boolean value holds 1 for any set bit; the log keeps the byte as it came.
        value.SetCardinal(info->type == vtBoolean ? (number != 0 ? 1u : 0u) : number);
        // Only the typed value for the server becomes vtCode; the log entry below still gets the
        // letter's own type, so a selection reads back from the log as an integer.
        const bool selection = info->type == vtInteger && isSelectionField(code);
        value.SetValueType(selection ? TValueType{vtCode} : info->type);
    }
    // Done after the typed value is set, so it affects the entry alone: the 16-bit 0xFFFE (-2) is
    // logged as 0xFFFFFFFE, and a reader can take the 32 bits as a signed number.
    if (info->signExtend) // widened with its sign
        number = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(number)));
    if (entry) setEntryValue(*entry, number, kLogNumberKind + info->type);
}

// The vector is usually longer than the part in use, so logCount, not size(), marks the end. With
// 16 entries in 16 slots it grows to 32, writes slot 16 and sets the count to 17. A negative count
// is treated as 0.
void appendEntry(TElement& element, const TLogInfo& entry) {
    const auto used = static_cast<size_t>(std::max(element.logCount, 0));
    if (used >= element.logInfo.size()) element.logInfo.resize(used + kLogGrowth);
    element.logInfo[used] = entry;
    element.logCount = static_cast<int32_t>(used + 1);
}

TLogInfo newEntry(uint16_t spare, const TLogKey& key, std::string_view fieldCode, char verb,
                  char status) {
    // The group is kept in a single byte, where 256 would turn into 0, so larger values are
    // refused.
    if (key.riskType > std::numeric_limits<uint8_t>::max()) {
        throw std::out_of_range("Change-log item group out of range: " +
                                std::to_string(key.riskType));
    }
    TLogInfo entry;
    entry.date = static_cast<uint16_t>(static_cast<uint32_t>(TodayJulian()) & 0xFFFFu);
    entry.smallValue = spare;
    entry.byteValue = static_cast<uint8_t>(key.riskType);
    entry.numbers = {key.categoryNo, key.itemNo, key.questionNo, key.actionNo};
    entry.fieldCode = {0, 0, 0, 0};
    // A code of fewer than four characters leaves the four zero bytes in place; a longer one is
    // cut to its first four.
    if (fieldCode.size() > 3) std::copy_n(fieldCode.begin(), 4, entry.fieldCode.begin());
    entry.changeKind = verb;
    entry.secondLetter = status;
    entry.blank = ' ';
    return entry;
}

// Gives 0 for a number that does not fit, so the hooks below still log the change, with 0 in that
// place of the key, rather than throw.
uint16_t fit16(int64_t number) {
    if (number < 0 || number > std::numeric_limits<uint16_t>::max()) return 0;
    return static_cast<uint16_t>(number);
}

} // namespace

// Keeps the float's bit pattern, not its rounded number: 1.0f becomes 0x3F800000. A comparison of
// floats must cast the bits back.
TLogValue TLogValue::Single(float value) {
    TLogValue result;
    result.bits = std::bit_cast<uint32_t>(value);
    return result;
}

void RecordFieldChange(TElement& element, uint32_t objectId, uint16_t spare, const TLogKey& key,
                       std::string_view fieldCode, char verb, char status, char letter,
                       const TLogValue& newValue, const TLogValue& oldValue) {
    TLogInfo entry = newEntry(spare, key, fieldCode, verb, status);
    TValue newTyped;
    TValue oldTyped;
    readByLetter(letter, fieldCode, newValue, &entry, newTyped);
    // The old value goes only into the typed value for the server; passing no entry keeps it from
    // overwriting the new value just stored.
    readByLetter(letter, fieldCode, oldValue, nullptr, oldTyped);

    if (IsServerElement(element)) {
        ServerChangeSink& sink = serverSink();
        // Verb 'C' matches neither branch, so a derived change is logged but not sent. A sink
        // failure is shown and the entry is still appended.
        if (verb == 'M' || verb == 'U' || verb == 'A') {
            if (sink.QueueUpdate(newTyped, oldTyped, fieldCode, objectId, element) != kReplyOk) {
                sink.ShowLastError();
            }
        } else if (verb == 'D') {
            // The sink lends out one transaction for reuse, so it is cleared before its fields are
            // filled.
            TTransaction& tx = sink.scratchTransaction();
            tx.Clear();
            tx.command = 'D';
            tx.objectId = objectId;
            tx.fieldCode.assign(fieldCode);
            if (sink.SendUpdateTransaction(element, tx) != kReplyOk) sink.ShowLastError();
        }
    }
    // The initial ratings reach the server but never the log.
    if (IsOriginalRatingCode(fieldCode)) return;
    appendEntry(element, entry);
}

void LogAppliedTransaction(TElement& element, const TTransaction& tx) {
    TLogKey key;
    GetLogKey(element, tx.objectId, key);
    TLogInfo entry = newEntry(0, key, tx.fieldCode, 'M', 'O');
    const TValue& value = tx.newValue;
    switch (value.valueType) {
    case vtByte:
        setEntryValue(entry, value.GetByte(), kLogNumberKind + vtByte);
        break;
    // Answers are logged under the plain word kind, and weighted answers below under the integer
    // kind, so their own types cannot be read back from the entry.
    case vtWord:
    case vtAnswer:
        setEntryValue(entry, value.GetWord(), kLogNumberKind + vtWord);
        break;
    case vtSmallInt:
        // Widened with its sign, to match what readByLetter stores for a signed 16-bit field.
        setEntryValue(entry, static_cast<uint32_t>(static_cast<int32_t>(value.GetSmallInt())),
                      kLogNumberKind + vtSmallInt);
        break;
    case vtInteger:
    case vtWeightedAnswer:
        setEntryValue(entry, value.GetCardinal(), kLogNumberKind + vtInteger);
        break;
    case vtCardinal:
    case vtBoolean:
    case vtChar:
    case vtDate:
    case vtImpacts:
    case vtByteBits:
    case vtWordBits:
    case vtPointer:
        setEntryValue(entry, value.GetCardinal(), kLogNumberKind + value.valueType);
        break;
    case vtString:
        setEntryText(entry, value.text);
        break;
    default: // none, date-time, 8-byte blocks, four-character codes, unknown types
        // Kind 0 is also the kind of an empty text, so such an entry reads back as text with
        // nothing in it.
        setEntryValue(entry, 0, 0);
        break;
    }
    appendEntry(element, entry);
}

uint32_t logEntryValue(const TLogInfo& entry) {
    return GetU32(entry.value, 0);
}

uint32_t logEntryValueKind(const TLogInfo& entry) {
    return GetU32(entry.value, 4);
}

bool logEntryIsText(const TLogInfo& entry) {
    const uint32_t kind = logEntryValueKind(entry);
    // The flag has to be tested as well, because a long text's kind is numerically above
    // kLogNumberKind.
    return kind < kLogNumberKind || (kind & kLongTextFlag) != 0;
}

std::string logEntryText(const TLogInfo& entry) {
    if (!logEntryIsText(entry)) return {};
    return entry.text;
}

TValueType logEntryValueType(const TLogInfo& entry) {
    if (logEntryIsText(entry)) return vtNone;
    return static_cast<TValueType>(logEntryValueKind(entry) - kLogNumberKind);
}

TLogKey logEntryKey(const TLogInfo& entry) {
    // The order of the four numbers must match the one newEntry writes.
    return TLogKey{entry.byteValue, entry.numbers[0], entry.numbers[1], entry.numbers[2],
                   entry.numbers[3]};
}

std::string logEntryFieldCode(const TLogInfo& entry) {
    std::string code(entry.fieldCode.begin(), entry.fieldCode.end());
    return code;
}

void LogTemplateChange(void* /*mainForm*/, TElement& element, uint32_t objectId,
                       const std::string& fieldCode, const std::string& oldText,
                       const std::string& newText, int32_t /*changeCode*/) {
    TLogKey key;
    // When the id is not that of a template, the key is left as constructed and the change is
    // still recorded.
    if (const auto* item = findObjectAs<TTemplate>(element, kKindTemplate, objectId)) {
        key.categoryNo = fit16(item->catIndex);
        key.itemNo = fit16(item->idnum);
    }
    // An empty text becomes character code 0, so setting or clearing the field still shows as a
    // change. The cast to uint8_t keeps codes above 127 from being widened with a sign.
    const auto firstChar = [](const std::string& text) {
        return TLogValue::Number(static_cast<uint8_t>(text.empty() ? 0 : text.front()));
    };
    RecordFieldChange(element, objectId, 0, key, fieldCode, 'M', 'O', 'C', firstChar(newText),
                      firstChar(oldText));
    element.modified = 1;
}

void LogAnswerChange(void* /*mainForm*/, TElement& element, uint32_t objectId,
                     const std::string& fieldCode, const std::string& oldText,
                     const std::string& newText, int32_t changeCode) {
    TValue oldValue;
    TValue newValue;
    // Here changeCode carries the value type by which both texts are parsed; the resulting words
    // are what gets logged.
    oldValue.SetText(oldText, static_cast<TValueType>(changeCode));
    newValue.SetText(newText, static_cast<TValueType>(changeCode));
    TLogKey key;
    if (const auto* question = findObjectAs<TQuestion>(element, kKindQuestion, objectId)) {
        key.questionNo = fit16(question->position);
        // A question holds only its own position, so the category and item numbers come from its
        // parent. If the parent is not a template, only the question number is filled.
        const uint32_t parentId = FindParentId(element, objectId);
        if (const auto* item = findObjectAs<TTemplate>(element, kKindTemplate, parentId)) {
            key.categoryNo = fit16(item->catIndex);
            key.itemNo = fit16(item->idnum);
        }
    }
    RecordFieldChange(element, objectId, 0, key, fieldCode, 'M', 'O', 'c',
                      TLogValue::Number(newValue.GetWord()), TLogValue::Number(oldValue.GetWord()));
    element.modified = 1;
}

void installChangeLogHooks() {
    TemplateChangeHook = LogTemplateChange;
    AnswerChangeHook = LogAnswerChange;
}

void resetChangeLogState() {
    resetCompareState();
}

} // namespace korva
