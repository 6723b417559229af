#include "shell/qt/SplashForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <future>

#include <gtest/gtest.h>

using namespace korva;

TEST(SplashForm, PictureIsShapedToItsCard) {
    const QImage picture = splashPicture();
    ASSERT_EQ(picture.size(), QSize(404, 370));
    const QRgb key = picture.pixel(0, picture.height() - 1);
    EXPECT_EQ(picture.pixel(0, 0), key);
    const QRegion region = RegionFromBitmap(picture, 0, 0, 403, 369);
    EXPECT_TRUE(region.contains(QPoint(202, 185)));
    EXPECT_TRUE(region.contains(QPoint(202, 0)));
    EXPECT_FALSE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(403, 369)));
}

// The start-up draws the picture on a thread of its own while the window is made: the text
// must come out as it does on the main thread, in the same fonts.
TEST(SplashForm, APictureDrawnOnAnotherThreadIsTheOneDrawnHere) {
    const QImage here = splashPicture();
    QImage there = std::async(std::launch::async, splashPicture).get();
    EXPECT_EQ(there, here);
    TSplashForm splash(TSplashForm::PictureToCome{});
    splash.setPicture(std::move(there));
    splash.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(splash.grab().toImage().convertToFormat(here.format()), here);
}

TEST(SplashForm, FirstTimerTickShapesTheWindowOnce) {
    TSplashForm splash;
    EXPECT_EQ(splash.windowTitle(), "KORVA v4 (Starting...)");
    EXPECT_EQ(splash.size(), QSize(404, 370));
    EXPECT_TRUE(splash.timer()->isActive());
    EXPECT_EQ(splash.timer()->interval(), 150);
    splash.show();
    QElapsedTimer clock;
    clock.start();
    while (!splash.shaped() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(splash.shaped());
    EXPECT_FALSE(splash.timer()->isActive());
    EXPECT_FALSE(splash.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(splash.mask().contains(QPoint(202, 185)));
}

TEST(SplashForm, AnyWindowShownDuringStartHidesTheSplashFirst) {
    TSplashForm splash;
    splash.show();
    QWidget tooltip(nullptr, Qt::ToolTip);
    tooltip.show();
    EXPECT_TRUE(splash.isVisible()); // a tool tip is no box the start-up waits on
    QMessageBox box(QMessageBox::Critical, QStringLiteral("KORVA"),
                    QStringLiteral("Insufficient disk space, data file decompression aborted!"));
    box.show();
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(splash.isVisible());
}

// The start-up hides the splash and destroys it only after the main window has painted: in
// between, a hidden splash does not shape itself on its timer (which processes events).
TEST(SplashForm, AHiddenSplashStaysQuietUntilItIsDestroyed) {
    TSplashForm splash;
    splash.show();
    splash.close();
    EXPECT_FALSE(splash.timer()->isActive());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(splash.shaped());
}
