/*
 * Compares the whole keyboard help text, character by character, with and without a window's own
 * extra lines.
 */
#include "controls/KeyboardHelp.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

// The common part, line by line as the keyboard help shows it.
const char* const kCommon = "COMMON KEY COMMANDS:\r\n"
                            "\r\n"
                            "F1 or Alt-H: On-line Help\r\n"
                            "Ctrl-F1: Keyboard Command Help Reference\r\n"
                            "\r\n"
                            "F4: Pull-down/Expanded options (editing fields)\r\n"
                            "F10: Close Window (Ok/Save)\r\n"
                            "Esc: Close Window (Exit/Cancel)\r\n"
                            "Tab: Advance to next field (shift-Tab goes back to previous field)\r\n"
                            "\r\n"
                            "Ctrl-F: Filter Options\r\n"
                            "\r\n"
                            "Look for underlined letters in captions;  Alt-[letter] jumps to that "
                            "field.\r\n";

} // namespace

// An empty argument must leave out the additional heading too, so the result ends right after the
// common part's last line break.
TEST(KeyboardHelpTest, WithoutExtraTextOnlyTheCommonKeysAndNoHeading) {
    EXPECT_EQ(KeyboardHelpText(""), kCommon);
}

// Extra lines arrive separated by a lone carriage return, and each becomes CR LF, the closing one
// included. A blank line stands before and after the heading.
TEST(KeyboardHelpTest, ExtraTextFollowsItsHeadingAndLoneCarriageReturnsBreakLines) {
    EXPECT_EQ(KeyboardHelpText("ctrl-B: Browse\rF12: Save as\r"),
              std::string(kCommon) + "\r\nADDITIONAL KEY COMMANDS (this window only):\r\n\r\n"
                                     "ctrl-B: Browse\r\nF12: Save as\r\n");
}
