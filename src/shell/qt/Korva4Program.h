#pragma once
// The entry sequence of Korva4, from the process start to the message loop and back: title,
// memory check, single instance, splash, main window, the long-lived forms, the loop, and the
// release of the forms in their order.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assessment/AssessmentEditors.h"
#include "platform/qt/NoDisplayGuard.h"

class QApplication;

namespace korva {

class Tmain;

struct Korva4StartOptions {
    // Makes the long-lived editors; empty gives the program's own (AssessmentEditorFactory).
    EditorFactory editorFactory;
    // Called with the main window once it exists, before the loop: where the rest of the
    // program registers its commands and services in the window's workspace.
    std::function<void(Tmain&)> mainWindowReady;
    // The command line without the program's name, as the bytes the process was given
    // (commandLineArguments); empty takes the application's arguments (NativeArguments).
    std::optional<std::vector<std::string>> arguments;
};

// The command line of the application without the program's name, re-encoded from the text Qt
// keeps of it: a name whose bytes are not UTF-8 does not survive that. The program's entry
// passes commandLineArguments instead.
std::vector<std::string> NativeArguments();
// The arguments after the program's name exactly as the process received them (after the
// application object has taken its own options out of argv).
std::vector<std::string> commandLineArguments(int argc, char** argv);

using platform::kNoDisplayExitCode;

// Held while the application object is made: without a display the process ends with one line
// on standard error and kNoDisplayExitCode instead of an abort.
class NoDisplayGuard : public platform::NoDisplayGuard {
public:
    NoDisplayGuard() : platform::NoDisplayGuard("Korva4") {}
};

// Runs the program in `app` and returns the process's exit code.
int runKorva4(QApplication& app, const Korva4StartOptions& options = {});

} // namespace korva
