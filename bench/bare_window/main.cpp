// A bare main window in a process of its own, linked with QtWidgets alone, drawing one label: the
// floor that Korva4's start-up is measured against. A window that draws text loads the fonts as
// every real window does, so the floor pays for them too. Writes "shown" on its standard output
// once the label has painted for the first time, and ends at once.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* label) : label_(label) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!reported_ && event->type() == QEvent::Paint && object == label_) {
            reported_ = true;
            QTimer::singleShot(0, [] {
                const char line[] = "shown\n";
                [[maybe_unused]] const ssize_t n = ::write(1, line, sizeof line - 1);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QObject* label_;
    bool reported_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    auto* label = new QLabel(QStringLiteral("Risk display"), &window);
    window.setCentralWidget(label);
    FirstPaint firstPaint(label);
    app.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
