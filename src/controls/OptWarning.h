#pragma once
// The optional-warning box: a warning, note or question with the check box "Do not show me
// this message again.". Once the user ticks it and confirms, the caller's DontShow flag is set
// and the same call returns the positive answer at once from then on.
//
// This header holds the box's rules (answers, size, button row, check-box behaviour), the notes
// on why Escape and [X] close a window, and the seam through which the box is shown:
// the desktop program installs the Qt form (controls/qt/OptWarningForm.h); without it the box
// is asked through platform::ui() as a plain message box, so scripted tests answer it too.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UiServices.h"
#include "platform/WarningFlags.h"

namespace korva {

using platform::MessageButtons;
using platform::MessageKind;

inline constexpr const char* kDontShowAgainText = "Do not show me this message again.";
inline constexpr const char* kDontShowThisSessionText =
    "Do not show me this message again (this session).";

// The silencing flags that last for the program run only (never saved): six of them.
inline constexpr int32_t kRunWarningFlagCount = 6;
extern std::array<bool, kRunWarningFlagCount> gRunWarningFlags;
// Flags of gRunWarningFlags by their use.
inline constexpr int32_t kRunWarningDuplicateCategory = 1;
inline constexpr int32_t kRunWarningDuplicateItem = 3;

// ---- Answers ----

// What a silenced message answers: Yes when the buttons hold Yes but not OK, else OK.
int32_t silencedMessageResult(MessageButtons buttons);
// Only the positive answers (OK, Yes) take over the check box into DontShow.
bool takesDontShowChoice(int32_t result);

// ---- Layout ----

inline constexpr int32_t kOptionalWarningButtonWidth = 82;
inline constexpr int32_t kOptionalWarningButtonHeight = 29;
inline constexpr int32_t kOptionalWarningButtonGap = 5;

enum class OptionalWarningIcon { Warning, Information, Confirmation };

struct OptionalWarningButton {
    bool visible = false;
    std::string caption;
    int32_t result = 0;
    int32_t left = 0; // in the client area
};

struct OptionalWarningLayout {
    std::string caption = "Warning";
    OptionalWarningIcon icon = OptionalWarningIcon::Warning;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    OptionalWarningButton ok{false, "OK", platform::idOk, 0}; // OK, or Yes when relabelled
    OptionalWarningButton no{false, "No", platform::idNo, 0};
    OptionalWarningButton cancel{false, "Cancel", platform::idCancel, 0};
};

// Client width: the label's width + 100, but 400 when that is below 300. Client height: the
// label's height + 133.
int32_t optionalWarningClientWidth(int32_t labelWidth);
int32_t optionalWarningClientHeight(int32_t labelHeight);

// Caption, symbol, size and button row of the box for a message whose label measures
// labelWidth x labelHeight pixels. The visible buttons (OK or Yes, No, Cancel) are centred,
// 5 pixels apart. `contentWidth` is the client width the box's other texts need in the font in
// use (the check box's text): the box grows to it when the width the label gives is narrower.
OptionalWarningLayout layoutOptionalWarning(MessageKind kind, MessageButtons buttons,
                                            int32_t labelWidth, int32_t labelHeight,
                                            int32_t contentWidth = 0);

// ---- Behaviour while shown ----

// Ticking the check box disables No and Cancel, so a message can only be silenced together
// with the positive answer. Escape gives Cancel while Cancel is enabled (shown or not) and
// does nothing while the box is ticked; the window's close button gives Cancel.
class OptionalWarningBoxState {
public:
    void setChecked(bool checked) { checked_ = checked; }
    bool checked() const { return checked_; }
    bool noEnabled() const { return !checked_; }
    bool cancelEnabled() const { return !checked_; }
    // The result Escape closes the box with; 0 when Escape does nothing.
    int32_t escapeResult() const { return cancelEnabled() ? platform::idCancel : 0; }
    static int32_t closeResult() { return platform::idCancel; }

private:
    bool checked_ = false;
};

// ---- The seam ----

class OptionalWarningUi {
public:
    virtual ~OptionalWarningUi() = default;
    // Shows the box modally and returns its result; `checked` receives the state of the check
    // box when it closed.
    virtual int32_t showOptionalMessageBox(std::string_view text, std::string_view checkBoxText,
                                           MessageKind kind, MessageButtons buttons,
                                           bool& checked) = 0;
};

// The installed box; until one is installed, the box is a plain message box of platform::ui()
// with the buttons of the box, whose check box stays clear.
OptionalWarningUi& optionalWarningUi();
// Installs a box (not owned); nullptr goes back to the plain message box. Returns the previous.
OptionalWarningUi* setOptionalWarningUi(OptionalWarningUi* box);

// Answers from a script, for tests: each box takes the next queued answer and check-box
// state; with none queued it answers OK (or Yes) and leaves the box clear. Every box shown is
// recorded.
class ScriptedOptionalWarningUi : public OptionalWarningUi {
public:
    struct Call {
        std::string text;
        std::string checkBoxText;
        MessageKind kind = MessageKind::Warning;
        MessageButtons buttons = 0;
        int32_t answer = 0;
        bool checked = false;
    };

    void queueAnswer(int32_t answer, bool checked = false) {
        answers_.push_back({answer, checked});
    }
    const std::vector<Call>& calls() const { return calls_; }
    size_t unusedAnswers() const { return answers_.size(); }

    int32_t showOptionalMessageBox(std::string_view text, std::string_view checkBoxText,
                                   MessageKind kind, MessageButtons buttons,
                                   bool& checked) override;

private:
    struct Answer {
        int32_t result;
        bool checked;
    };
    std::deque<Answer> answers_;
    std::vector<Call> calls_;
};

// ---- The calls ----

// Shows the box unless `dontShow` is set (then returns SilencedMessageResult at once). After
// OK or Yes, dontShow takes the state of the check box; any other answer leaves it alone.
int32_t ShowOptionalMessage(std::string_view text, std::string_view checkBoxText, MessageKind kind,
                            MessageButtons buttons, bool& dontShow);
// ShowOptionalMessage with the check box "Do not show me this message again.".
int32_t ShowOptionalWarning(std::string_view text, MessageKind kind, MessageButtons buttons,
                            bool& dontShow);
// A warning with the OK button only.
int32_t ShowOptionalWarningOk(std::string_view text, bool& dontShow);

// Asks whether Escape may close a window like its button with that caption (the note of
// optional warning 4, OK and Cancel); true when answered OK or silenced.
bool ConfirmEscapeClose(std::string_view buttonCaption);

// ---- The notes on closing ----

// A button caption without its accelerator marks: "&Close" gives "Close", "&&" stays "&".
std::string stripAccelerator(std::string_view caption);

// The note telling why the [X] button acts like the button with that caption.
std::string XButtonNoteText(std::string_view buttonCaption);

// The note telling why Escape acts like the button with that caption (see ConfirmEscapeClose).
std::string escapeCloseNoteText(std::string_view buttonCaption);

} // namespace korva
