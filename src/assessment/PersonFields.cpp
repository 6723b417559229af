#include "assessment/PersonFields.h"

#include <algorithm>
#include <cctype>

#include "model/ItemCaptions.h"
#include "model/TextLines.h"
#include "platform/UiServices.h"
#include "setup/PersonRecord.h"

namespace korva {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::vector<std::string> PersonFieldNames(const TElement& element) {
    std::vector<std::string> names;
    const int32_t persons = std::clamp(element.personnelCount, 0, kMaxPersonnel);
    for (int32_t p = 0; p < persons; ++p) {
        const TPersonnel* person = element.personnel.Get(p);
        if (person != nullptr && !TrimText(person->name).empty()) names.push_back(person->name);
    }
    names.emplace_back(kClearAssignment);
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return Lower(a) < Lower(b);
    });
    return names;
}

uint32_t* RoleField(TItem& item, int32_t tag) {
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

bool IsClearAssignment(std::string_view text) {
    return Lower(TrimText(text)) == kClearAssignment;
}

bool PersonFieldEdited(const TElement& element, TItem& item, int32_t tag, std::string_view text,
                       bool& clearText) {
    clearText = false;
    uint32_t* field = RoleField(item, tag);
    if (field == nullptr) return false;
    uint32_t id = PersonIdByName(element, text);
    if (IsClearAssignment(text)) {
        clearText = true;
        id = 0;
    } else if (TrimText(text).empty()) {
        id = 0;
    } else if (id == 0) {
        return false; // resolved when the field is validated
    }
    if (*field == id) return false;
    *field = id;
    return true;
}

bool ValidatePersonField(TElement& element, TItem& item, int32_t tag, std::string& text,
                         bool& changed) {
    uint32_t* field = RoleField(item, tag);
    if (field == nullptr) return false;
    if (IsClearAssignment(text)) text.clear();
    bool cancelled = false;
    const uint32_t id = PersonIdByNameOrAdd(element, text, cancelled);
    if (id == kCannotAddPerson) {
        platform::ui().messageBox(platform::MessageKind::Warning, kUnableToAddNameMessage, "",
                                  platform::buttons::OK);
        return true;
    }
    if (cancelled) return true;
    if (*field != id) {
        *field = id;
        changed = true;
    }
    text = PersonName(element, id);
    return false;
}

} // namespace korva
