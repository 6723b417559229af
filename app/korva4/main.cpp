// Korva4: the risk-assessment workstation.
#include <QApplication>

#include "shell/qt/Korva4Program.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return korva::RunKorva4(app);
}
