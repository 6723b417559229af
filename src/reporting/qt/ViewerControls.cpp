/*
 * Builds the common parts of the report viewers' windows and shows their errors. The page keys are
 * caught by an event filter on the whole application, which sees a key before the focused control
 * does and sends it to the viewer window instead.
 */
#include "reporting/qt/ViewerControls.h"

#include "platform/UiServices.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollArea>
#include <QToolButton>

namespace korva {

QToolButton* addToolButton(QWidget* parent, QHBoxLayout* row, const QString& text,
                           const QString& hint, const char* name, ButtonFocus focus) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    if (focus == ButtonFocus::Never) b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
}

QScrollArea* makePageDesk(QWidget* parent, const QColor& desk, const char* name) {
    auto* box = new QScrollArea(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAlignment(Qt::AlignCenter);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, desk);
    box->setPalette(palette);
    box->setBackgroundRole(QPalette::Window);
    // The page widget keeps its own size, so a page larger than the desk scrolls instead of being
    // squeezed.
    box->setWidgetResizable(false);
    return box;
}

namespace {

// Sees every key pressed while its viewer is open and hands the page keys pressed in one of the
// viewer's controls to the viewer window itself.
class PageKeyRouter : public QObject {
public:
    explicit PageKeyRouter(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Keys already addressed to the window must pass: the sendEvent below comes through this
        // filter again and would otherwise repeat without end. The widget test also makes the
        // later cast to QWidget valid.
        if (event->type() != QEvent::KeyPress || watched == window_ || !watched->isWidgetType())
            return false;
        const auto* press = static_cast<QKeyEvent*>(event);
        if (press->modifiers() != Qt::NoModifier) return false;
        switch (press->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_Left:
        case Qt::Key_PageDown:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            break;
        default:
            return false;
        }
        // Keys pressed in another top-level window, such as a dialog over the viewer, stay with
        // that window.
        if (static_cast<QWidget*>(watched)->window() != window_) return false;
        QCoreApplication::sendEvent(window_, event);
        return true;
    }

private:
    QWidget* window_;
};

} // namespace

void keepPageKeysForWindow(QWidget* window) {
    // The router is a child of the window and is destroyed with it, which also takes the filter
    // off the application.
    QCoreApplication::instance()->installEventFilter(new PageKeyRouter(window));
}

void showViewerError(const std::string& text) {
    platform::ui().messageBox(platform::MessageKind::Error, text, "", platform::buttons::OK);
}

std::string createFailedText(const std::string& path) {
    return "Unable to create file!\r\r\xAB " + path + " \xBB";
}

} // namespace korva
