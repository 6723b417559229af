// Korva4: the risk-assessment workstation.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KORVA 4"));
    QMainWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.setWindowTitle(QStringLiteral("KORVA v4"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
