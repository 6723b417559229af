/*
 * Backs the element properties window and the notes window: both work on copies of an element's
 * values and write them back when the user accepts. ElementPropsSession fills its fields from the
 * element, check() judges them while the user types, and ok() lets write() store them step by
 * step, marking the element as modified where a value differs. NotesSession does the same for the
 * notes and also records its changes in the change log. The two apply-to-all functions bypass the
 * sessions and write straight into the open elements. Captions are read through the global
 * gUdfNames, which has to be loaded from the element first.
 */
#include "setup/ElementProps.h"

#include <algorithm>
#include <cstring>

#include "controls/OptWarning.h"
#include "model/ItemCaptions.h"
#include "model/UserFlags.h"
#include "model/UteqText.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "setup/PersonnelServer.h"
#include "sync/ChangeLog.h"

namespace korva {

namespace {

// A false argument leaves an earlier mark in place, so calls can follow one another for the same
// element.
void markIf(TElement& element, bool changed) {
    if (changed) element.modified = 1;
}

// Compares before writing, so storing an equal value does not mark the element as modified. T is
// deduced from both arguments, so the value must already have the field's exact type.
template <class T> void AssignIfChanged(TElement& element, T& field, const T& value) {
    if (field == value) return;
    field = value;
    element.modified = 1;
}

} // namespace

ElementPropsCheck checkElementProps(const ElementPropsFields& fields) {
    ElementPropsCheck c;
    // Holds trimmed upper-case copies for comparing: "Cost" and " COST " count as the same name,
    // and a name made of blanks counts as blank.
    std::array<std::string, kUdfCount> upper;
    for (int32_t i = 0; i < kUdfCount; ++i)
        upper[static_cast<size_t>(i)] =
            ToUpper(platform::trimmed(fields.udfNames[static_cast<size_t>(i)]));
    for (int32_t i = 0; i < kUdfCount; ++i) {
        const auto si = static_cast<size_t>(i);
        const bool active = fields.udfActive[si];
        // A blank name on an inactive field sets anyBlank alone and does not block Ok; on an
        // active field it also turns the field red and blocks Ok.
        if (upper[si].empty()) {
            c.anyBlank = true;
            if (active) {
                c.activeBlank = true;
                c.udfRed[si] = true;
            }
            // Leaving here keeps two active blank names from being reported as duplicates of each
            // other.
            continue;
        }
        if (!active) continue;
        // Inactive fields take no part, so an active name may repeat an inactive one. Both fields
        // of an active pair turn red.
        for (int32_t j = 0; j < kUdfCount; ++j) {
            const auto sj = static_cast<size_t>(j);
            if (j != i && fields.udfActive[sj] && upper[sj] == upper[si]) {
                c.anyDuplicate = true;
                c.udfRed[si] = true;
                c.udfRed[sj] = true;
            }
        }
    }
    // Compares the keys as typed, before the trimming in write(): "abc" and "abc " differ here.
    c.keysDiffer = fields.key1 != fields.key2;
    c.maxActionsZero = fields.maxActions == 0;
    c.nameBlank = platform::trimmed(fields.name).empty();
    c.okEnabled =
        !c.activeBlank && !c.anyDuplicate && !c.keysDiffer && !c.maxActionsZero && !c.nameBlank;
    return c;
}

int32_t riskIdOffsetLowerBound(const TRiskType& group) {
    // Starting from the counter bounds a group without items too. With a counter of 12 and risk
    // ids 5 and 9 the smallest is 5, so the bound is 1 - 5 = -4, which moves id 5 to exactly 1.
    int32_t smallest = group.itemNumberCounter;
    for (int32_t i = 0; i < group.itemCount; ++i) {
        if (const TItem* item = group.items.Get(i)) smallest = std::min(smallest, item->riskidnum);
    }
    // A smallest value of 0 is treated as 1, giving a bound of 0 instead of a forced shift by 1.
    if (smallest == 0) smallest = 1;
    return 1 - smallest;
}

std::string riskIdOffsetRangeText(int32_t lower, int32_t upper) {
    return "The adjustment must be a number from " + std::to_string(lower) + " to " +
           std::to_string(upper) + ";\r\rno adjustment can make a risk id smaller than 1.";
}

std::string storedUdfNames(const ElementPropsFields& fields) {
    std::string text;
    for (int32_t i = 0; i < kUdfCount; ++i) {
        const std::string& name = fields.udfNames[static_cast<size_t>(i)];
        if (i > 0) text += "\r\n";
        text += platform::trimmed(name).empty() ? std::string(kBlankUdfMark) : name;
    }
    return text;
}

uint8_t storedUdfActive(const ElementPropsFields& fields) {
    // The two lowest bits are set whatever the fields hold, so with no active field the result is
    // 0x03.
    uint8_t bits = 0x03;
    for (int32_t i = 0; i < kUdfCount; ++i) {
        if (fields.udfActive[static_cast<size_t>(i)]) bits |= udfBit(i);
    }
    return bits;
}

// The exact opposite of the test that makes ElementPropsSession read-only, so the buttons pass
// over the elements whose own window could not save.
bool takesAppliedDefinitions(const TElement& element) {
    return !IsServerElement(element) && !IsExtractElement(element);
}

bool applyUdfNamesToAll(const OpenElements& elements, const ElementPropsFields& fields) {
    using namespace platform;
    // Both apply-to-all buttons use the same warning flag slot. Any answer other than OK returns
    // before an element is touched.
    if (ShowOptionalWarning(kApplyUdfQuestion, MessageKind::Warning, buttons::OKCancel,
                            gWarningFlags[kApplyToAllWarningSlot]) != idOk)
        return false;
    const std::string names = storedUdfNames(fields);
    const uint8_t active = storedUdfActive(fields);
    for (TElement* element : elements) {
        if (element == nullptr || !takesAppliedDefinitions(*element)) continue;
        // An element that already has these names and this active byte is not marked as modified.
        AssignIfChanged(*element, element->udfNames, names);
        AssignIfChanged(*element, element->udfActive, active);
    }
    ui().messageBox(MessageKind::Information, kUdfAppliedNotice, "", buttons::OK);
    return true;
}

bool applyUdsToAll(const OpenElements& elements,
                   const std::array<TUserVarDef, kUserVarDefCount>& definitions) {
    using namespace platform;
    if (ShowOptionalWarning(kApplyUdsQuestion, MessageKind::Warning, buttons::OKCancel,
                            gWarningFlags[kApplyToAllWarningSlot]) != idOk)
        return false;
    for (TElement* element : elements) {
        if (element == nullptr || !takesAppliedDefinitions(*element)) continue;
        for (int32_t d = 0; d < kUserVarDefCount; ++d) {
            const auto sd = static_cast<size_t>(d);
            markIf(*element, AssignUserVarDef(definitions[sd], element->userVarDefs[sd]));
        }
    }
    ui().messageBox(MessageKind::Information, kUdsAppliedNotice, "", buttons::OK);
    return true;
}

// ---------------------------------------------------------------------------------------------

ElementPropsSession::ElementPropsSession(TElement& element) : element_(element) {
    readOnly_ = IsServerElement(element) || IsExtractElement(element);
    InitElement(scratch);
    scratch.notes = element.notes;
    scratch.notesViewed = element.notesViewed;
    scratch.flags = element.flags;
    // The name is cut to the capacity here and again for the edit field, so both copies start
    // equal.
    scratch.name = element.name.substr(0, kElementNameCapacity);
    scratch.fileType = element.fileType;

    fields.name = element.name.substr(0, kElementNameCapacity);
    for (int32_t g = 0; g < kGroupCount; ++g)
        offsetLowerBounds[static_cast<size_t>(g)] =
            riskIdOffsetLowerBound(element.riskTypes[static_cast<size_t>(g)]);
    fields.key1 = element.securityKey;
    fields.key2 = element.securityKey;
    // Loads gUdfNames from this element; the loop below reads the captions from there, so this
    // call has to come first.
    SetUdfNames(element.udfNames);
    for (int32_t i = 0; i < kUdfCount; ++i) {
        const auto si = static_cast<size_t>(i);
        std::string caption = si < gUdfNames.size() ? gUdfNames[si] : std::string();
        // Removes the chr(4) that stands for a blank caption in the stored form, so that the field
        // shows empty and the blank checks see it.
        caption.erase(std::remove(caption.begin(), caption.end(), '\x04'), caption.end());
        fields.udfNames[si] = caption;
        fields.udfActive[si] = (element.udfActive & udfBit(i)) != 0;
    }
    for (int32_t i = 0; i < kUserVarDefCount; ++i) {
        const auto si = static_cast<size_t>(i);
        // Numbers the element's definitions by position before they are copied into uds. write()
        // later compares these numbers with the positions to detect a reorder.
        element.userVarDefs[si].value = i;
        AssignUserVarDef(element.userVarDefs[si], uds[si]);
    }
    fields.maxActions = element.maxActionCount;
}

void ElementPropsSession::resetBlankUdfNames() {
    for (int32_t i = 0; i < kUdfCount; ++i) {
        std::string& name = fields.udfNames[static_cast<size_t>(i)];
        // The letter follows the position: field 0 becomes "UDF (A)", field 2 "UDF (C)". Names
        // already filled in stay as they are.
        if (platform::trimmed(name).empty()) name = std::string("UDF (") + char('A' + i) + ")";
    }
}

bool ElementPropsSession::swapUds(int32_t a, int32_t b) {
    if (a == b || a < 0 || b < 0 || a >= kUserVarDefCount || b >= kUserVarDefCount) return false;
    // The `value` members travel with the definitions, so after swapping 0 and 2, uds[0].value is
    // 2 and write() knows where the item values must come from.
    std::swap(uds[static_cast<size_t>(a)], uds[static_cast<size_t>(b)]);
    return true;
}

bool ElementPropsSession::ok() {
    if (readOnly_) return false;
    // A key mismatch gets a message box; the other failed checks below return false without one.
    if (fields.key1 != fields.key2) {
        platform::ui().messageBox(platform::MessageKind::Warning, kKeyMismatchWarning, "",
                                  platform::buttons::OK);
        return false;
    }
    if (!check().okEnabled) return false;
    write();
    return true;
}

void ElementPropsSession::write() {
    TElement& e = element_;
    // 1. Name.
    AssignIfChanged(e, e.name, platform::trimmed(fields.name));
    // 2. Notes as edited from this window.
    AssignIfChanged(e, e.notes, scratch.notes);
    AssignIfChanged(e, e.notesViewed, scratch.notesViewed);
    // 3. The key, stored trimmed, with its zero-terminated copy.
    const std::string key = platform::trimmed(fields.key1);
    if (key != e.securityKey) {
        e.securityKey = key;
        e.keyBuffer.fill('\0');
        // The copy stops one byte short of the buffer's size, so the zero written by the fill
        // above remains as terminator. A longer key is cut in the buffer but kept whole in
        // securityKey.
        std::memcpy(e.keyBuffer.data(), key.data(), std::min(key.size(), e.keyBuffer.size() - 1));
        e.modified = 1;
    }
    // 4. Flags, bit 6 following the key.
    uint16_t flags = scratch.flags;
    if (e.securityKey.empty()) {
        flags = static_cast<uint16_t>(flags & ~kElementFlagSecurityKey);
    } else {
        flags = static_cast<uint16_t>(flags | kElementFlagSecurityKey);
    }
    AssignIfChanged(e, e.flags, flags);
    // 5. Risk-id offsets.
    if (std::any_of(offsets.begin(), offsets.end(), [](int32_t o) { return o != 0; })) {
        for (int32_t g = 0; g < kGroupCount; ++g) {
            const auto sg = static_cast<size_t>(g);
            TRiskType& group = e.riskTypes[sg];
            // Raises an offset that is too low to the bound found at opening: with a bound of -4,
            // an offset of -10 is applied as -4.
            const int32_t offset = std::max(offsets[sg], offsetLowerBounds[sg]);
            if (offset == 0) continue;
            // The counter moves with the ids, so its distance from them stays the same.
            group.itemNumberCounter += offset;
            for (int32_t i = 0; i < group.itemCount; ++i) {
                if (TItem* item = group.items.Get(i)) item->riskidnum += offset;
            }
        }
        e.modified = 1;
    }
    // 6. Flag captions and active byte.
    AssignIfChanged(e, e.udfNames, storedUdfNames(fields));
    AssignIfChanged(e, e.udfActive, storedUdfActive(fields));
    // 7. Selections; a reorder moves every item's values with its definition.
    bool reordered = false;
    for (int32_t i = 0; i < kUserVarDefCount; ++i) {
        const auto si = static_cast<size_t>(i);
        if (uds[si].value != i) reordered = true;
        TUserVarDef placed = uds[si];
        placed.value = i; // its position from now on
        markIf(e, AssignUserVarDef(placed, e.userVarDefs[si]));
    }
    if (reordered) {
        for (TRiskType& group : e.riskTypes) {
            for (int32_t i = 0; i < group.itemCount; ++i) {
                TItem* item = group.items.Get(i);
                if (item == nullptr) continue;
                // A copy of the old values is needed because the loop overwrites the array it
                // would otherwise read from. After a swap of 0 and 2, udv[0] takes old[2] and
                // udv[2] takes old[0].
                const auto old = item->udv;
                for (int32_t d = 0; d < kUserVarDefCount; ++d) {
                    const int32_t from =
                        std::clamp(uds[static_cast<size_t>(d)].value, 0, kUserVarDefCount - 1);
                    item->udv[static_cast<size_t>(d)] = old[static_cast<size_t>(from)];
                }
            }
        }
        e.modified = 1;
    }
    // 8. Maximum actions.
    AssignIfChanged(e, e.maxActionCount, fields.maxActions);
}

// ---------------------------------------------------------------------------------------------

bool notesEditable(const TElement& element, bool currentUserIsAdmin) {
    if (element.fileType == kFileTypeMaster) return true;
    if (element.fileType == kFileTypeElement)
        return !IsServerElement(element) || currentUserIsAdmin;
    return false;
}

NotesSession::NotesSession(const TElement& element, bool mayEdit)
    : text(element.notes), editable(mayEdit), openedText(element.notes),
      openedFlags(element.flags) {
    notify = (element.flags & kElementFlagNotifyNotes) != 0;
    // An unacknowledged notification starts unticked, so that saving acknowledges it.
    if (notify && element.notesViewed == 0) notify = false;
}

bool NotesSession::cancelNeedsQuestion() const {
    // True when the notification was on at opening, the constructor unticked the box as
    // unacknowledged, and the user has changed neither text nor box.
    return text == openedText && (openedFlags & kElementFlagNotifyNotes) != 0 && !notify &&
           !notifyClicked;
}

void NotesSession::reset() {
    // openedText stays, so clearing notes that were not empty counts as an edit in
    // cancelNeedsQuestion().
    text.clear();
    notify = false;
}

void NotesSession::save(TElement& element) const {
    if (!editable) return;
    element.notesViewed = 1;
    // Cuts before comparing, so the comparison, the element and the log entry use the same text.
    const std::string newText = text.substr(0, kNotesLength);
    if (newText != element.notes) {
        // The old text is copied before the assignment because the log entry needs both values.
        const std::string old = element.notes;
        element.modified = 1;
        element.notes = newText;
        RecordFieldChange(element, kElementLogObjectId, 0, TLogKey{}, "ENTE", 'M', 'O', 'S',
                          TLogValue(newText), TLogValue(old));
    }
    uint16_t flags = element.flags;
    if (notify) {
        flags = static_cast<uint16_t>(flags | kElementFlagNotifyNotes);
    } else {
        flags = static_cast<uint16_t>(flags & ~kElementFlagNotifyNotes);
    }
    if (flags != element.flags) {
        const uint16_t old = element.flags;
        element.modified = 1;
        element.flags = flags;
        RecordFieldChange(element, kElementLogObjectId, 0, TLogKey{}, "EFLG", 'M', 'O', 'f',
                          TLogValue::Number(flags), TLogValue::Number(old));
    }
    // Comes last so that the entries recorded above already exist when the pending ones are sent.
    if (personnelServer().connected()) personnelServer().sendPendingTransactions(element, false);
}

} // namespace korva

#include "model/KSecClass.h"

namespace korva {

std::string notesBannerText(const TElement& element, std::string_view text) {
    if ((element.flags & kElementFlagClassified) == 0) return kUnclassifiedLevel;
    int32_t best = 0;
    for (const std::string& line : platform::splitLines(text)) {
        // Lines without a mark are skipped; for the others RankPortionMark keeps the best rank so
        // far in best, which starts at 0.
        const std::string mark = GetPortionMark(line);
        if (!mark.empty()) RankPortionMark(mark, gPortionMarks, best);
    }
    // The rank is used as an index into the levels. Rank 0, meaning no ranked mark was found, and
    // a rank beyond the loaded levels both give the unclassified text.
    if (best > 0 && static_cast<size_t>(best) < gClassificationLevels.size())
        return gClassificationLevels[static_cast<size_t>(best)];
    return kUnclassifiedLevel;
}

} // namespace korva
