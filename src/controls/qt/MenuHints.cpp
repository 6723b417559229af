#include "controls/qt/MenuHints.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusTipEvent>
#include <QVariant>

namespace controls {

namespace {

class GreyedItemHints : public QObject {
public:
    explicit GreyedItemHints(QMenu* menu) : QObject(menu), menu_(menu) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != menu_) return false;
        switch (event->type()) {
        case QEvent::MouseMove: {
            // The menu handles the move after this filter, and on leaving an item it puts that
            // item's (often empty) tip on the status line: the hint follows once it has.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            QMetaObject::invokeMethod(
                this, [this, at] { hover(at); }, Qt::QueuedConnection);
            break;
        }
        case QEvent::Leave:
        case QEvent::Hide:
            clear();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void hover(QPoint at) {
        if (!menu_->isVisible()) return;
        QAction* action = menu_->actionAt(at);
        if (action != nullptr && !action->isSeparator() && action->isEnabled()) {
            // An item the menu makes current: the menu shows its tip itself.
            shown_ = nullptr;
            return;
        }
        if (action != nullptr && (action->isSeparator() || action->statusTip().isEmpty()))
            action = nullptr;
        if (action == nullptr) {
            clear();
            return;
        }
        send(action->statusTip());
        shown_ = action;
    }

    // A menu is a window of its own, where a status tip stops: the tip goes to the widget the
    // menu opened from (the menu bar), whence it reaches the main window.
    void send(const QString& text) {
        QWidget* to = menu_;
        while (qobject_cast<QMenu*>(to) != nullptr && to->parentWidget() != nullptr)
            to = to->parentWidget();
        QStatusTipEvent tip(text);
        QCoreApplication::sendEvent(to, &tip);
    }

    // An empty status tip takes the shown one away.
    void clear() {
        if (shown_ == nullptr) return;
        shown_ = nullptr;
        send(QString());
    }

    QMenu* menu_;
    QPointer<QAction> shown_;
};

} // namespace

void showHintsOfGreyedItems(QMenu* menu) {
    if (menu == nullptr) return;
    menu->setToolTipsVisible(true);
    static const char* const kInstalled = "greyedItemHints";
    if (menu->property(kInstalled).toBool()) return;
    menu->setProperty(kInstalled, true);
    menu->installEventFilter(new GreyedItemHints(menu));
}

} // namespace controls
