/*
 * Passes questions to the installed services object and converts between button flags and answer
 * codes. One table pairs flags with codes, and its order decides the default when no preferred
 * button is in the set. A single pointer holds the installed object; while it is null, questions
 * go to a fallback that prints messages and picks the answer itself. The scripted object draws on
 * two separate queues, one for messages and one for passwords, and logs a call after settling its
 * answer.
 */
#include "platform/UiServices.h"

#include "platform/CodePage.h"

#include <cstdio>

namespace platform {

namespace {

struct ButtonAnswer {
    MessageButtons button;
    int answer;
};

// In the order the boxes show them.
constexpr ButtonAnswer kButtons[] = {
    {buttons::Yes, idYes},         {buttons::No, idNo},
    {buttons::OK, idOk},           {buttons::Cancel, idCancel},
    {buttons::Abort, idAbort},     {buttons::Retry, idRetry},
    {buttons::Ignore, idIgnore},   {buttons::YesToAll, idYesToAll},
    {buttons::NoToAll, idNoToAll},
};

// Without a desktop (tools, tests that install nothing) messages still leave a trace.
class FallbackUi : public UiServices {
public:
    int messageBox(MessageKind kind, std::string_view text, std::string_view caption,
                   MessageButtons buttons, int defaultButton) override {
        const std::string title = caption.empty() ? defaultCaption(kind) : std::string(caption);
        std::fprintf(stderr, "[%s] %s\n", messageTextToUtf8(title).c_str(),
                     messageTextToUtf8(text).c_str());
        return defaultAnswer(buttons, defaultButton);
    }
    bool passwordBox(std::string_view, std::string_view, std::string&) override { return false; }
};

FallbackUi gFallback;
// Not owned: an installed object must stay alive until another one, or null, takes its place.
UiServices* gCurrent = nullptr;

} // namespace

int answerOfButton(MessageButtons button) {
    for (const ButtonAnswer& b : kButtons)
        if (b.button == button) return b.answer;
    return 0;
}

MessageButtons buttonOfAnswer(int answer) {
    for (const ButtonAnswer& b : kButtons)
        if (b.answer == answer) return b.button;
    return 0;
}

int defaultAnswer(MessageButtons set, int defaultButton) {
    if (set == 0) return idOk;
    // An unknown code such as 0 gives an empty flag and falls through to the searches below. With
    // Yes, No and Cancel in the set, 7 comes back as 7, while 0 ends at Yes, which is 6.
    MessageButtons wanted = buttonOfAnswer(defaultButton);
    if (wanted && (set & wanted)) return defaultButton;
    for (MessageButtons b : {buttons::OK, buttons::Yes, buttons::Retry})
        if (set & b) return answerOfButton(b);
    // Reached when OK, Yes and Retry are all absent: Abort with Ignore gives 3, because Abort
    // stands earlier in the table.
    for (const ButtonAnswer& b : kButtons)
        if (set & b.button) return b.answer;
    return idOk;
}

int closeAnswer(MessageButtons set, int defaultButton) {
    if (set & buttons::Cancel) return idCancel;
    if (set & buttons::No) return idNo;
    return defaultAnswer(set, defaultButton);
}

std::string defaultCaption(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return "Warning";
    case MessageKind::Error:
        return "Error";
    case MessageKind::Information:
        return "Information";
    case MessageKind::Confirmation:
        return "Confirm";
    }
    return {};
}

std::string messageLines(std::string_view cp1252) {
    std::string lines;
    lines.reserve(cp1252.size());
    for (size_t i = 0; i < cp1252.size(); ++i) {
        if (cp1252[i] == '\r') {
            lines += '\n';
            // Skips the line feed of a pair so that it gives one break, not two. A line feed
            // without a carriage return before it is copied as it is.
            if (i + 1 < cp1252.size() && cp1252[i + 1] == '\n') ++i;
        } else {
            lines += cp1252[i];
        }
    }
    return lines;
}

std::string messageTextToUtf8(std::string_view cp1252) {
    return cp1252ToUtf8(messageLines(cp1252));
}

UiServices& ui() {
    return gCurrent ? *gCurrent : gFallback;
}

UiServices* setUi(UiServices* services) {
    // The result is null if the fallback was active, so passing it back to setUi restores either
    // state.
    UiServices* previous = gCurrent;
    gCurrent = services;
    return previous;
}

void ScriptedUi::clear() {
    answers_.clear();
    passwords_.clear();
    calls_.clear();
}

int ScriptedUi::messageBox(MessageKind kind, std::string_view text, std::string_view caption,
                           MessageButtons buttons, int defaultButton) {
    Call call;
    call.type = Call::Type::Message;
    call.kind = kind;
    call.text = std::string(text);
    call.caption = std::string(caption);
    call.buttons = buttons;
    call.defaultButton = defaultButton;
    if (!answers_.empty()) {
        // A queued answer is returned as it stands, even if its button is not in the set.
        call.answer = answers_.front();
        call.scripted = true;
        answers_.pop_front();
    } else {
        call.answer = defaultAnswer(buttons, defaultButton);
    }
    calls_.push_back(call);
    return call.answer;
}

bool ScriptedUi::passwordBox(std::string_view caption, std::string_view prompt,
                             std::string& value) {
    Call call;
    call.type = Call::Type::Password;
    call.text = std::string(prompt);
    call.caption = std::string(caption);
    // Cancel holds unless a confirmed entry is found. A queued cancel and an empty queue therefore
    // answer alike and differ in the scripted flag.
    call.answer = idCancel;
    if (!passwords_.empty()) {
        // Moved out before the pop, which destroys the queue's front element.
        PasswordAnswer a = std::move(passwords_.front());
        passwords_.pop_front();
        call.scripted = true;
        if (a.confirmed) {
            value = std::move(a.value);
            call.answer = idOk;
        }
    }
    calls_.push_back(call);
    return call.answer == idOk;
}

} // namespace platform
