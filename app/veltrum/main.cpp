// Veltrum: the handbook reader.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrum"));
    QMainWindow window;
    window.setObjectName(QStringLiteral("formReader"));
    window.setWindowTitle(QStringLiteral("Veltrum Electronic Library"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
