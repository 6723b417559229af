/*
 * Decides what the message editor stores and which lines of a reference list can be picked.
 */
#include "setup/AdminMessage.h"

#include "model/TextLines.h"
#include "platform/PlainText.h"

namespace korva {

bool storeAdminMessage(TAdminMessage& message, std::string_view memoText, bool read) {
    std::string text(memoText);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.pop_back();
    if (text.empty()) read = false;
    // Compared before the message is overwritten, and after an empty text has forced the flag to
    // unread, so emptying a read message counts as a change and so does blanking only its flag.
    const bool changed = text != message.text || read != adminMessageRead(message);
    message.text = std::move(text);
    message.read = read ? 1u : 0u;
    return changed;
}

std::vector<std::string> referenceFileChoices(std::string_view fileList) {
    std::vector<std::string> choices;
    for (std::string& line : splitTextLines(fileList)) {
        if (!platform::trimmed(line).empty()) choices.push_back(std::move(line));
    }
    return choices;
}

} // namespace korva
