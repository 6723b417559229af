#pragma once
// The program's questions to the user: message boxes and the password box. Code that asks
// goes through ui(), so the desktop program shows Qt dialogs while tests script the answers
// and check what was asked.
//
// Texts are Windows-1252 bytes; a carriage return alone (or CR LF) breaks the line.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Answers of a message box.
inline constexpr int idOk = 1;
inline constexpr int idCancel = 2;
inline constexpr int idAbort = 3;
inline constexpr int idRetry = 4;
inline constexpr int idIgnore = 5;
inline constexpr int idYes = 6;
inline constexpr int idNo = 7;
inline constexpr int idNoToAll = 9;
inline constexpr int idYesToAll = 10;

enum class MessageKind { Warning, Error, Information, Confirmation };

// The buttons of a message box, as a set of flags.
using MessageButtons = uint32_t;
namespace buttons {
inline constexpr MessageButtons OK = 1u << 0;
inline constexpr MessageButtons Cancel = 1u << 1;
inline constexpr MessageButtons Abort = 1u << 2;
inline constexpr MessageButtons Retry = 1u << 3;
inline constexpr MessageButtons Ignore = 1u << 4;
inline constexpr MessageButtons Yes = 1u << 5;
inline constexpr MessageButtons No = 1u << 6;
inline constexpr MessageButtons YesToAll = 1u << 7;
inline constexpr MessageButtons NoToAll = 1u << 8;

inline constexpr MessageButtons OKCancel = OK | Cancel;
inline constexpr MessageButtons YesNo = Yes | No;
inline constexpr MessageButtons YesNoCancel = Yes | No | Cancel;
inline constexpr MessageButtons AbortRetryIgnore = Abort | Retry | Ignore;
} // namespace buttons

// The answer a button gives (0 for anything but a single button), and the button of an answer
// (0 for an unknown answer).
int answerOfButton(MessageButtons button);
MessageButtons buttonOfAnswer(int answer);

// The answer of the button that Enter presses: `defaultButton` (an answer code) when that
// button is in the set, else OK, Yes or Retry, whichever comes first in the set, else the first
// button of the set; OK for an empty set.
int defaultAnswer(MessageButtons set, int defaultButton);

// The answer when the box is closed without a button: Cancel when the set has it, else No,
// else the default answer.
int closeAnswer(MessageButtons set, int defaultButton);

// The caption a box of this kind gets when the caller gives none: "Warning", "Error",
// "Information", "Confirm".
std::string defaultCaption(MessageKind kind);

// A message text with "\n" line breaks (from CR LF, or CR alone), still in the code page.
std::string messageLines(std::string_view cp1252);

// A message text as UTF-8 with "\n" line breaks, for the terminal.
std::string messageTextToUtf8(std::string_view cp1252);

class UiServices {
public:
    virtual ~UiServices() = default;

    // Shows a modal message box and returns the answer code of the button chosen.
    // defaultButton is an answer code (0: the usual default, see defaultAnswer()).
    virtual int messageBox(MessageKind kind, std::string_view text, std::string_view caption,
                           MessageButtons buttons, int defaultButton = 0) = 0;

    // Asks for a secret text, starting from `value`. True when confirmed (value then holds the
    // text typed); false when cancelled (value unchanged).
    virtual bool passwordBox(std::string_view caption, std::string_view prompt,
                             std::string& value) = 0;
};

// The process-wide services. Until setUi installs others, messages go to standard error and
// are answered with their default button, and password requests are cancelled.
UiServices& ui();
// Installs the services (not owned); nullptr restores the fallback. Returns the previous ones.
UiServices* setUi(UiServices* services);

// Answers from a script, for tests. Message boxes take the next queued answer; with none
// queued they answer their default button. Password requests take the next queued password
// answer; with none queued they are cancelled (so a forgotten script cannot loop on a retry
// prompt). Every call is recorded.
class ScriptedUi : public UiServices {
public:
    struct Call {
        enum class Type { Message, Password } type = Type::Message;
        MessageKind kind = MessageKind::Information; // messages
        std::string text;                            // messages: the text; passwords: the prompt
        std::string caption;
        MessageButtons buttons = 0; // messages
        int defaultButton = 0;      // messages, as passed
        int answer = 0;             // messages: the answer given; passwords: idOk or idCancel
        bool scripted = false;      // the answer came from the queue
    };

    void queueAnswer(int answer) { answers_.push_back(answer); }
    void queuePassword(std::string value) { passwords_.push_back({true, std::move(value)}); }
    void queuePasswordCancel() { passwords_.push_back({false, {}}); }

    const std::vector<Call>& calls() const { return calls_; }
    size_t unusedAnswers() const { return answers_.size() + passwords_.size(); }
    void clear();

    int messageBox(MessageKind kind, std::string_view text, std::string_view caption,
                   MessageButtons buttons, int defaultButton = 0) override;
    bool passwordBox(std::string_view caption, std::string_view prompt,
                     std::string& value) override;

private:
    struct PasswordAnswer {
        bool confirmed;
        std::string value;
    };
    std::deque<int> answers_;
    std::deque<PasswordAnswer> passwords_;
    std::vector<Call> calls_;
};

} // namespace platform
