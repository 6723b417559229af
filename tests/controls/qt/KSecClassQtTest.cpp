/*
 * Checks classification banners twice over: as painted, and as shown or hidden on a window. The
 * first test turns a bare panel into a banner, gives it captions and reads single pixels back from
 * a grabbed image, so the colours are judged as drawn. The other two hand a window and its two
 * panels to ShowClassificationBanners and look at captions, visibility and height. What that call
 * does depends on the global classifiedProcessing, so each of them sets it before the call.
 */
#include "controls/qt/KSecClassQt.h"
#include "model/KSecClass.h"
#include "model/Settings.h"
#include "platform/qt/QtText.h"

#include <QDialog>
#include <QImage>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korva;

namespace {

class Banners : public ::testing::Test {};

QImage Render(TDrawPanel& panel) {
    return panel.grab().toImage();
}

// A point in the middle of the first stripe, left of the caption.
constexpr int kStripeX = 32;
// Half of the 24 pixels the panel is high.
constexpr int kStripeY = 12;

} // namespace

TEST_F(Banners, StripesAndTextTakeTheColourOfTheLevel) {
    TDrawPanel panel;
    panel.resize(400, 24);
    panel.setColor(Qt::lightGray);
    makeClassificationBanner(panel);

    panel.setCaption("SECRET");
    QImage image = Render(panel);
    EXPECT_EQ(image.pixelColor(kStripeX, kStripeY), platform::colorFromStored(0x006650DD));
    EXPECT_EQ(image.pixelColor(200, 12), QColor(Qt::white)); // the caption's white cell

    panel.setCaption("UNCLASSIFIED");
    image = Render(panel);
    EXPECT_EQ(image.pixelColor(kStripeX, kStripeY), platform::colorFromStored(0x0050A050));

    // An empty caption names no level, so the panel's own light grey, set before it became a
    // banner, shows where the stripe was.
    panel.setCaption("");
    image = Render(panel);
    EXPECT_EQ(image.pixelColor(kStripeX, kStripeY), QColor(Qt::lightGray));
}

TEST_F(Banners, ClassifiedProcessingSetsTheCaptionOfBothBanners) {
    classifiedProcessing = true;
    QWidget form;
    TDrawPanel top(&form), bottom(&form);
    ShowClassificationBanners(form, top, bottom, "");
    EXPECT_EQ(top.caption(), "UNCLASSIFIED");
    EXPECT_EQ(bottom.caption(), "UNCLASSIFIED");
    ShowClassificationBanners(form, top, bottom, "Secret");
    EXPECT_EQ(top.caption(), "SECRET");
    EXPECT_EQ(bottom.caption(), "SECRET");
    EXPECT_FALSE(top.isHidden());
}

TEST_F(Banners, WithoutClassifiedProcessingAFixedWindowLosesTwoBannerHeights) {
    classifiedProcessing = false;
    QWidget fixed;
    TDrawPanel top(&fixed), bottom(&fixed);
    top.setFixedHeight(20);
    bottom.setFixedHeight(20);
    fixed.setFixedSize(300, 200);
    ShowClassificationBanners(fixed, top, bottom, "Secret");
    // 200 less two banners of 20 each.
    EXPECT_EQ(fixed.height(), 160);
    EXPECT_TRUE(top.isHidden());
    EXPECT_TRUE(bottom.isHidden());
    ShowClassificationBanners(fixed, top, bottom, "Secret"); // already hidden: no second loss
    EXPECT_EQ(fixed.height(), 160);

    // A window without a fixed size only hides its banners and keeps its 200 pixels.
    QWidget sizeable;
    TDrawPanel top2(&sizeable), bottom2(&sizeable);
    top2.setFixedHeight(20);
    sizeable.resize(300, 200);
    ShowClassificationBanners(sizeable, top2, bottom2, "");
    EXPECT_EQ(sizeable.height(), 200);
    EXPECT_TRUE(top2.isHidden());
    EXPECT_TRUE(bottom2.isHidden());
}
