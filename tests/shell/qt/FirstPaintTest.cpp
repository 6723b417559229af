#include "shell/qt/FirstPaint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace korva;

namespace {

// Runs the event loop until `done` holds or ten seconds have passed.
template <typename Done> bool pumpUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

} // namespace

TEST(FirstPaintWatch, WorkWaitsForTheFirstPaintAndRunsOnceInOrder) {
    QWidget window;
    window.resize(200, 100);
    auto* watch = new FirstPaintWatch(&window);
    std::vector<std::string> log;
    watch->then([&] { log.push_back(watch->painted() ? "one after paint" : "one before paint"); });
    watch->then([&] {
        log.push_back("two");
        // Given while the waiting work runs: runs in a later round, not at once.
        watch->then([&] { log.push_back("three"); });
        EXPECT_EQ(log.back(), "two");
    });
    // Nothing runs before the window is shown and painted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(watch->painted());

    window.show();
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 3; }));
    EXPECT_EQ(log, (std::vector<std::string>{"one after paint", "two", "three"}));

    // Later paints run nothing again; work given after the first paint runs queued.
    window.update();
    watch->then([&] { log.push_back("late"); });
    EXPECT_EQ(log.size(), 3u);
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log.back(), "late");
}

TEST(FirstPaintWatch, WorkOfAWindowThatGoesBeforeItsPaintIsDropped) {
    int runs = 0;
    {
        auto window = std::make_unique<QWidget>();
        auto* watch = new FirstPaintWatch(window.get());
        watch->then([&runs] { ++runs; });
        // The window paints, and goes before the event loop runs the queued work.
        QPaintEvent paint(QRect(0, 0, 10, 10));
        QCoreApplication::sendEvent(window.get(), &paint);
        EXPECT_TRUE(watch->painted());
        EXPECT_EQ(runs, 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}
