/*
 * Builds the help text with bare carriage returns, the form's own keys last, then adds a line feed
 * after each one in a single pass.
 */
#include "controls/KeyboardHelp.h"

namespace korva {

std::string KeyboardHelpText(std::string_view extraText) {
    std::string text = "COMMON KEY COMMANDS:\r"
                       "\r"
                       "F1 or Alt-H: On-line Help\r"
                       "Ctrl-F1: Keyboard Command Help Reference\r"
                       "\r"
                       "F4: Pull-down/Expanded options (editing fields)\r"
                       "F10: Close Window (Ok/Save)\r"
                       "Esc: Close Window (Exit/Cancel)\r"
                       "Tab: Advance to next field (shift-Tab goes back to previous field)\r"
                       "\r"
                       "Ctrl-F: Filter Options\r"
                       "\r"
                       "Look for underlined letters in captions;  Alt-[letter] jumps to that "
                       "field.\r";
    if (!extraText.empty()) {
        text += "\rADDITIONAL KEY COMMANDS (this window only):\r\r";
        text += extraText;
    }
    std::string lines;
    // The extra sixteenth is only an estimate of the line feeds to come; a text with shorter lines
    // makes the string grow.
    lines.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        lines += c;
        // Extra text must end its lines with a bare carriage return, since an existing line feed
        // is copied as well and would be doubled.
        if (c == '\r') lines += '\n';
    }
    return lines;
}

} // namespace korva
