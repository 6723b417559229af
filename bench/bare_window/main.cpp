// A bare main window in a process of its own, linked with QtWidgets alone: the floor that
// Korva4's start-up is measured against. Writes "shown" on its standard output once the window
// has painted for the first time, and ends at once.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : window_(window) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!reported_ && event->type() == QEvent::Paint && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == window_) {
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
    QWidget* window_;
    bool reported_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    FirstPaint firstPaint(&window);
    app.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
