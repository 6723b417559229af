#pragma once
// Change detection: an editor keeps a copy of each record as it was loaded and, when the user
// leaves the record, hands the live record ("new") and the copy ("old") to one of the
// comparisons here. Each walks a fixed list of fields and records every field that differs
// through RecordFieldChange (sync/ChangeLog.h), under the current log key.
//
// A comparison may change the live record: a changed text loses its trailing tabs, line ends
// and blanks, and a question's or risk's last-update date goes back to the copy's when
// nothing changed. It may change the copy too: the new-record mark is taken out of it.
//
// One comparison runs at a time (the log key and the added-record flag are program-wide).
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Element.h"
#include "sync/ChangeLog.h"

namespace korva {

// Sets the current log key; each number must fit 16 bits (std::out_of_range otherwise).
void SetLogContext(uint32_t riskType, uint32_t categoryNo, uint32_t itemNo, uint32_t questionNo,
                   uint32_t actionNo);
// The current log key.
const TLogKey& currentLogKey();
// True while changes are recorded with verb 'A' (a new record is being compared).
bool addedRecordMode();

// Compares one field by its value letter ('0', 'B', 'b' one byte; 'D', 'I', 'W' four bytes;
// 'R' single-precision numbers; 'S', 's' texts, exact; 'c', 'f', 'i', 'w' two bytes; other
// letters never differ) and records it with verb 'M' ('A' for a new record) and status 'O'
// when it differs; `changed` then becomes true. A changed 'S' text first loses its trailing
// tabs, line feeds, carriage returns and blanks in `newValue`. Any failure is swallowed: the
// field is skipped.
void CompareField(TElement& element, uint32_t objectId, char letter, std::string_view fieldCode,
                  TLogValue& newValue, const TLogValue& oldValue, bool& changed);

// Typed forms. The text form strips the live text itself.
void CompareStringField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                        std::string& newValue, const std::string& oldValue, bool& changed);
void CompareStringField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                        TText& newValue, std::string_view oldValue, bool& changed);
void CompareWordField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                      uint16_t newValue, uint16_t oldValue, bool& changed);
void CompareLongWordField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                          uint32_t newValue, uint32_t oldValue, bool& changed);
void CompareByteField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                      uint8_t newValue, uint8_t oldValue, bool& changed);
void CompareIntegerField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                         int32_t newValue, int32_t oldValue, bool& changed);
void CompareSmallintField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                          int16_t newValue, int16_t oldValue, bool& changed);
void CompareDateField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                      int32_t newValue, int32_t oldValue, bool& changed);
void CompareByteFlagsField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                           uint8_t newValue, uint8_t oldValue, bool& changed);
void CompareWordFlagsField(TElement& element, uint32_t objectId, std::string_view fieldCode,
                           uint16_t newValue, uint16_t oldValue, bool& changed);

// A person; key (0, 0, 0, low word of its identity, high word). A copy whose user id is the
// new-record mark makes every field that differs an 'A' entry and `changed` true.
void ComparePersonnel(TElement& element, TPersonnel& newPerson, TPersonnel& oldPerson,
                      bool& changed);

// A template; key (0, categoryNo, templateNo, 0, 0).
void CompareTemplate(TElement& element, int32_t categoryNo, int32_t templateNo,
                     TTemplate& newTemplate, TTemplate& oldTemplate, bool& changed);

// A question with its action items; key (0, categoryNo, templateNo, question position, 0).
void CompareQuestion(TElement& element, int32_t categoryNo, int32_t templateNo,
                     TQuestion& newQuestion, TQuestion& oldQuestion, bool& changed);

// A product risk (riskType 1) or problem (2) with its action items; key (riskType,
// categoryNo, itemNo, 0, 0). A move of the next due date adds a derived "RDUE" entry
// (verb and status 'C', object identity 0) that never reaches the server.
void CompareRisk(TElement& element, int32_t riskType, int32_t categoryNo, int32_t itemNo,
                 TProdRisk& newItem, TProdRisk& oldItem, bool& changed);

// The action items of one owner, matched by identity: deleted ones are logged ("ATXT" 'D'),
// kept ones compared, added ones numbered (on a connected server element the server hands out
// a block of identities) and logged field by field with verb 'A'.
void CompareActionList(TElement& element, int32_t riskType, int32_t categoryNo, int32_t itemNo,
                       int32_t questionNo, uint32_t ownerId, TActionItemList& newList,
                       TActionItemList& oldList, bool& changed);

// One action item at 0-based `position` of the new list; key actionNo = position + 1. The
// ratings are compared only for owners in groups 1 and 2.
void CompareActionItem(TElement& element, int32_t riskType, int32_t categoryNo, int32_t itemNo,
                       int32_t questionNo, int32_t position, TActionItem& newAction,
                       TActionItem& oldAction, bool& changed);

// The log key to zero and the added-record flag off (tests).
void resetCompareState();

} // namespace korva
