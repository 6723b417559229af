#pragma once
// The rules of the administrator message editor and of the reference-file picker: what Ok
// stores into a message, and which lines of a reference list are choices.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Element.h"

namespace korva {

inline constexpr int32_t kAdminMessageLength = 2048;
inline constexpr int32_t kAdminMessageReadDelayMs = 1350;
inline constexpr int32_t kAdminMessageWarningSlot = 15;
inline constexpr int32_t kFilePickerLineLimit = 512;

inline constexpr const char* kAdminMessageCaption = "Include a Message to the Risk Administrator";
inline constexpr const char* kAdminReviewCaption = "Review/Edit Admin Message";
inline constexpr const char* kAutoReadNote =
    "This message has been flagged [automatically] as \"Read\";\r\nIt will be erased if you do "
    "\"Tools/Clear Admin Messages\".";

// Stores what the editor holds after Ok: the text without trailing blanks, tabs, carriage
// returns and line feeds; an empty text is unread. True when the text or the read flag changed.
bool storeAdminMessage(TAdminMessage& message, std::string_view memoText, bool read);

// Whether a message counts as read (the low byte of its flag).
inline bool adminMessageRead(const TAdminMessage& message) {
    return (message.read & 0xFFu) != 0;
}

// The lines of a reference list (CR LF, CR or LF separated) that are not blank after trimming,
// each as it stands.
std::vector<std::string> referenceFileChoices(std::string_view fileList);

} // namespace korva
