// Asks for help the way Korva4 does: Korva4's help launcher with the desktop starter, as if
// running from the Korva4 folder given as the first argument, for the module title given as
// the second.
#include "model/References.h"
#include "model/qt/DesktopStarter.h"
#include "platform/Paths.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    platform::setProgramFolderForTests(argv[1]);
    korva::installDesktopStarter();
    korva::ShowHelp(argc > 2 ? argv[2] : "");
    return 0;
}
