#include "shell/qt/FirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace korva {

FirstPaintWatch::FirstPaintWatch(QWidget* window) : QObject(window), window_(window) {
    // A full paint of the window draws the window itself first, then the widgets in it.
    window_->installEventFilter(this);
    watching_ = true;
}

// The window keeps no dangling filter: Qt drops a filter object that is gone.
FirstPaintWatch::~FirstPaintWatch() = default;

void FirstPaintWatch::stopWatching() {
    if (watching_) {
        watching_ = false;
        window_->removeEventFilter(this);
    }
}

void FirstPaintWatch::then(std::function<void()> work) {
    if (!work) return;
    waiting_.push_back(std::move(work));
    if (painted_ && waiting_.size() == 1) QTimer::singleShot(0, this, [this] { runWaiting(); });
}

void FirstPaintWatch::runWaiting() {
    // A piece of work may add more (or open a modal window that paints again): take the list
    // first, and run what was added meanwhile in a later round.
    std::vector<std::function<void()>> work = std::move(waiting_);
    waiting_.clear();
    for (auto& piece : work) piece();
}

bool FirstPaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (!painted_ && watched == window_ && event->type() == QEvent::Paint) {
        painted_ = true;
        stopWatching();
        // Queued: the paint in progress finishes, and reaches the screen, first.
        if (!waiting_.empty()) QTimer::singleShot(0, this, [this] { runWaiting(); });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korva
