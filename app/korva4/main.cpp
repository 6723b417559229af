// Korva4: the risk-assessment workstation.
#include "controls/qt/ApplicationExceptions.h"
#include "platform/qt/QtFonts.h"
#include "shell/qt/Korva4Program.h"

#include <optional>

int main(int argc, char* argv[]) {
    // Without a display the program ends with a message of its own.
    std::optional<korva::NoDisplayGuard> noDisplay(std::in_place);
    // The font configuration is read while the application object connects to the display.
    platform::FontConfigurationReader fontConfiguration;
    // The application object hands every exception that escapes an event handler to the
    // program's exception handler.
    korva::KorvaApplication app(argc, argv);
    fontConfiguration.wait();
    noDisplay.reset();
    // File names on the command line are the system's bytes: taken from argv as they are,
    // since Qt's text of them cannot hold a name that is not UTF-8.
    korva::Korva4StartOptions options;
    options.arguments = korva::commandLineArguments(argc, argv);
    return korva::runKorva4(app, options);
}
