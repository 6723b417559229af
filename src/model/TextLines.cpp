/*
 * Splits a text through the platform routine and joins lines by plain appending, so an empty list
 * gives an empty text.
 */
#include "model/TextLines.h"

#include "platform/PlainText.h"

namespace korva {

std::vector<std::string> splitTextLines(std::string_view text) {
    return platform::splitLines(text);
}

std::string joinTextLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace korva
