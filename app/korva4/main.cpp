// Korva4: the risk-assessment workstation.
#include "controls/qt/ApplicationExceptions.h"
#include "shell/qt/Korva4Program.h"

int main(int argc, char* argv[]) {
    // The application object hands every exception that escapes an event handler to the
    // program's exception handler.
    korva::KorvaApplication app(argc, argv);
    return korva::RunKorva4(app);
}
