/*
 * Asks messages that the user can silence, and works out their layout and note texts.
 * ShowOptionalMessage answers at once when the caller's flag is set; otherwise it asks the current
 * OptionalWarningUi and copies the check box into the flag after a positive answer. The other Show
 * functions and ConfirmEscapeClose lead to it. The current box is a single global pointer, with
 * the plain message box standing in while it is null.
 */
#include "controls/OptWarning.h"

#include <algorithm>

namespace korva {

std::array<bool, kRunWarningFlagCount> gRunWarningFlags{};

namespace {

namespace buttons = platform::buttons;

// The buttons the box shows for a button set: OK (or Yes in its place), No and Cancel.
MessageButtons shownButtons(MessageButtons set) {
    // OK wins when a set holds both OK and Yes. silencedMessageResult and layoutOptionalWarning
    // choose the same way, and the three must stay in step.
    MessageButtons shown = 0;
    if (set & buttons::OK)
        shown |= buttons::OK;
    else if (set & buttons::Yes)
        shown |= buttons::Yes;
    shown |= set & (buttons::No | buttons::Cancel);
    return shown;
}

// Without a desktop form the box is a message box of the program's UI services.
class MessageBoxOptionalWarningUi : public OptionalWarningUi {
public:
    int32_t showOptionalMessageBox(std::string_view text, std::string_view /*checkBoxText*/,
                                   MessageKind kind, MessageButtons set, bool& checked) override {
        checked = false;
        // Only the caption is used here, so the label size can be zero.
        const OptionalWarningLayout layout = layoutOptionalWarning(kind, set, 0, 0);
        return platform::ui().messageBox(kind, text, layout.caption, shownButtons(set));
    }
};

MessageBoxOptionalWarningUi gMessageBoxUi;
OptionalWarningUi* gOptionalWarningUi = nullptr;

constexpr int32_t kEscapeCloseWarning = 4;

} // namespace

int32_t silencedMessageResult(MessageButtons set) {
    // A set with neither OK nor Yes also gives idOk.
    return (set & buttons::Yes) && !(set & buttons::OK) ? platform::idYes : platform::idOk;
}

bool takesDontShowChoice(int32_t result) {
    return result == platform::idOk || result == platform::idYes;
}

int32_t optionalWarningClientWidth(int32_t labelWidth) {
    const int32_t width = labelWidth + 100;
    // The width jumps at the limit: a label of 199 gives 299 and so 400, while a label of 200
    // gives 300 and stays there.
    return width < 300 ? 400 : width;
}

int32_t optionalWarningClientHeight(int32_t labelHeight) {
    return labelHeight + 133;
}

OptionalWarningLayout layoutOptionalWarning(MessageKind kind, MessageButtons set,
                                            int32_t labelWidth, int32_t labelHeight,
                                            int32_t contentWidth) {
    OptionalWarningLayout layout;
    layout.clientWidth = std::max(optionalWarningClientWidth(labelWidth), contentWidth);
    layout.clientHeight = optionalWarningClientHeight(labelHeight);
    if (kind == MessageKind::Information) {
        layout.caption = "Information";
        layout.icon = OptionalWarningIcon::Information;
    } else if (kind == MessageKind::Confirmation) {
        layout.caption = "Confirm";
        layout.icon = OptionalWarningIcon::Confirmation;
    }

    if (set & buttons::OK) {
        layout.ok.visible = true;
    } else if (set & buttons::Yes) {
        layout.ok.visible = true;
        layout.ok.caption = "Yes";
        layout.ok.result = platform::idYes;
    }
    layout.no.visible = (set & buttons::No) != 0;
    layout.cancel.visible = (set & buttons::Cancel) != 0;

    OptionalWarningButton* row[] = {&layout.ok, &layout.no, &layout.cancel};
    int32_t total = 0;
    int32_t count = 0;
    for (const OptionalWarningButton* button : row) {
        if (!button->visible) continue;
        total += kOptionalWarningButtonWidth;
        ++count;
    }
    if (count > 1) total += (count - 1) * kOptionalWarningButtonGap;
    // With a client width of 400 and the buttons OK and Cancel, total is 82 + 82 + 5 = 169, so OK
    // starts at 115 and Cancel at 115 + 87 = 202.
    int32_t left = (layout.clientWidth - total) / 2;
    for (OptionalWarningButton* button : row) {
        // A hidden button takes no room in the row and keeps left at 0.
        if (!button->visible) continue;
        button->left = left;
        left += kOptionalWarningButtonWidth + kOptionalWarningButtonGap;
    }
    return layout;
}

int32_t ScriptedOptionalWarningUi::showOptionalMessageBox(std::string_view text,
                                                          std::string_view checkBoxText,
                                                          MessageKind kind, MessageButtons set,
                                                          bool& checked) {
    Call call;
    call.text = std::string(text);
    call.checkBoxText = std::string(checkBoxText);
    call.kind = kind;
    call.buttons = set;
    // Queued answers are used in the order they were added and returned as they are, even when the
    // set has no such button.
    if (!answers_.empty()) {
        call.answer = answers_.front().result;
        call.checked = answers_.front().checked;
        answers_.pop_front();
    } else {
        call.answer = silencedMessageResult(set);
    }
    checked = call.checked;
    calls_.push_back(call);
    return call.answer;
}

OptionalWarningUi& optionalWarningUi() {
    return gOptionalWarningUi ? *gOptionalWarningUi : gMessageBoxUi;
}

// The caller keeps the box alive while it is installed. The result is null when the plain message
// box was in use, so passing it back later restores that state too.
OptionalWarningUi* setOptionalWarningUi(OptionalWarningUi* box) {
    OptionalWarningUi* previous = gOptionalWarningUi;
    gOptionalWarningUi = box;
    return previous;
}

int32_t ShowOptionalMessage(std::string_view text, std::string_view checkBoxText, MessageKind kind,
                            MessageButtons set, bool& dontShow) {
    if (dontShow) return silencedMessageResult(set);
    // The box writes to a local, so a tick followed by No or Cancel never reaches the caller's
    // flag.
    bool checked = false;
    const int32_t result =
        optionalWarningUi().showOptionalMessageBox(text, checkBoxText, kind, set, checked);
    if (takesDontShowChoice(result)) dontShow = checked;
    return result;
}

int32_t ShowOptionalWarning(std::string_view text, MessageKind kind, MessageButtons set,
                            bool& dontShow) {
    return ShowOptionalMessage(text, kDontShowAgainText, kind, set, dontShow);
}

int32_t ShowOptionalWarningOk(std::string_view text, bool& dontShow) {
    return ShowOptionalWarning(text, MessageKind::Warning, buttons::OK, dontShow);
}

bool ConfirmEscapeClose(std::string_view buttonCaption) {
    // This must be a reference: the tick is stored through it into the shared flag, which silences
    // later calls.
    bool& silenced = gWarningFlags[kEscapeCloseWarning];
    // ShowOptionalWarning would also answer OK for a set flag; returning here saves building the
    // note.
    if (silenced) return true;
    return ShowOptionalWarning(escapeCloseNoteText(buttonCaption), MessageKind::Warning,
                               buttons::OKCancel, silenced) == platform::idOk;
}

std::string stripAccelerator(std::string_view caption) {
    std::string text;
    text.reserve(caption.size());
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // A doubled mark gives one "&", and the extra step keeps its second half from being
            // read as a new mark. A single mark at the end is dropped: "Save && E&xit&" becomes
            // "Save & Exit".
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                text += '&';
                ++i;
            }
            continue;
        }
        text += caption[i];
    }
    return text;
}

std::string XButtonNoteText(std::string_view buttonCaption) {
    return "Actions that you have performed in this window can\rNOT be cancelled, and in this "
           "case the [X] button\racts the same as the \"" +
           stripAccelerator(buttonCaption) + "\" button.";
}

// The caption passes through stripAccelerator, so the caller can hand over the button's caption
// with its marks.
std::string escapeCloseNoteText(std::string_view buttonCaption) {
    return "NOTE: All data changes are ALWAYS\rsaved when you close this window!\r\rIn this "
           "context, the \"Escape\" key acts the\rsame as the \"" +
           stripAccelerator(buttonCaption) + "\" button.";
}

} // namespace korva
