#pragma once
// Work that waits for a window's first paint. Start-up work the first picture does not need
// (creating hidden windows, the first-activation steps with their tips window) runs once the
// window has painted, so that the user sees the window first; each piece runs queued behind
// that paint, in the order it was given.
#include <QObject>

#include <functional>
#include <vector>

class QWidget;

namespace korva {

class FirstPaintWatch : public QObject {
public:
    // Watches `window`; the watch is a child of the window.
    explicit FirstPaintWatch(QWidget* window);
    ~FirstPaintWatch() override;

    // True once the window has received its first paint.
    bool painted() const { return painted_; }
    // Runs `work` after the first paint: queued behind it, or queued at once when the window
    // has painted already. Work still waiting when the window goes is dropped.
    void then(std::function<void()> work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopWatching();
    void runWaiting();

    QWidget* window_;
    bool painted_ = false;
    bool watching_ = false;
    std::vector<std::function<void()>> waiting_;
};

} // namespace korva
