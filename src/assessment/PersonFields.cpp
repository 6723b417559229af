/*
 * Turns the names typed into an item's person fields into person ids, and ids back into names.
 * While the user types, only names the element knows, blanks and the clear entry change the item;
 * validation then resolves the rest and may add a person. Both steps get the id to write from the
 * same role switch, so a template's performer is refused in each.
 */
#include "assessment/PersonFields.h"

#include <algorithm>

#include "model/ItemCaptions.h"
#include "platform/PlainText.h"
#include "platform/UiServices.h"
#include "setup/PersonRecord.h"

namespace korva {

std::vector<std::string> personFieldNames(const TElement& element) {
    std::vector<std::string> names;
    const int32_t persons = std::clamp(element.personnelCount, 0, kMaxPersonnel);
    for (int32_t p = 0; p < persons; ++p) {
        const TPersonnel* person = element.personnel.Get(p);
        if (person != nullptr && !platform::trimmed(person->name).empty())
            names.push_back(person->name);
    }
    names.emplace_back(kClearAssignment);
    // Sorting by lowered copies with a stable sort keeps names that differ only in case in
    // personnel order. "<" comes before the letters, so the clear entry stands ahead of names that
    // begin with one.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return platform::toAsciiLower(a) < platform::toAsciiLower(b);
    });
    return names;
}

uint32_t* roleField(TItem& item, int32_t tag) {
    switch (tag) {
    case kRoleInitiate:
        return &item.initialize;
    case kRolePerform:
        return item.kind == kKindTemplate ? nullptr : &item.perform;
    case kRoleMonitor:
        return &item.monitor;
    case kRoleApprove:
        return &item.approve;
    default:
        return nullptr;
    }
}

bool isClearAssignment(std::string_view text) {
    return platform::toAsciiLower(platform::trimmed(text)) == kClearAssignment;
}

bool personFieldEdited(const TElement& element, TItem& item, int32_t tag, std::string_view text,
                       bool& clearText) {
    clearText = false;
    uint32_t* field = roleField(item, tag);
    if (field == nullptr) return false;
    uint32_t id = PersonIdByName(element, text);
    if (isClearAssignment(text)) {
        clearText = true;
        id = 0;
    } else if (platform::trimmed(text).empty()) {
        id = 0;
    } else if (id == 0) {
        return false; // resolved when the field is validated
    }
    if (*field == id) return false;
    *field = id;
    return true;
}

bool validatePersonField(TElement& element, TItem& item, int32_t tag, std::string& text,
                         bool& changed) {
    uint32_t* field = roleField(item, tag);
    if (field == nullptr) return false;
    // Emptied first, so that the clear entry itself is never looked up or added as a person's
    // name.
    if (isClearAssignment(text)) text.clear();
    bool cancelled = false;
    const uint32_t id = PersonIdByNameOrAdd(element, text, cancelled);
    if (id == kCannotAddPerson) {
        platform::ui().messageBox(platform::MessageKind::Warning, kUnableToAddNameMessage, "",
                                  platform::buttons::OK);
        return true;
    }
    if (cancelled) return true;
    // `changed` is set but never reset here, so a caller can collect it over several fields.
    if (*field != id) {
        *field = id;
        changed = true;
    }
    text = PersonName(element, id);
    return false;
}

} // namespace korva
