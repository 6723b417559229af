/*
 * Checks the classification banners: the colour chosen from the caption's start, the global switch
 * that shows or hides the pair, and the painted result read back from an image.
 */
#include "shell/qt/ClassificationBanner.h"

#include <QImage>

#include <gtest/gtest.h>

#include "model/KSecClass.h"
#include "model/Settings.h"

using namespace korva;

TEST(ClassificationBanner, ColourFollowsTheFirstLetter) {
    EXPECT_EQ(BannerColor("TOP SECRET"), 0x004850F0u);
    // The leading '<' decides, not the C after it, which would give 0x00A06030.
    EXPECT_EQ(BannerColor("<< CLASSIFIED DATA"), 0x004850F0u);
    EXPECT_EQ(BannerColor("confidential"), 0x00A06030u);
    // The lowest byte is red: 0x006650DD is painted as QColor(0xDD, 0x50, 0x66) in the last test.
    EXPECT_EQ(BannerColor("SECRET"), 0x006650DDu);
    EXPECT_EQ(BannerColor("UNCLASSIFIED"), 0x0050A050u);
    EXPECT_EQ(BannerColor("RESTRICTED"), 0x000080FFu);
}

TEST(ClassificationBanner, ShownOnlyWithClassifiedProcessing) {
    QWidget parent;
    TClassificationBanner top(&parent), bottom(&parent);
    classifiedProcessing = false;
    // Shown first, so that the false below proves the call hid it. The parent is never shown,
    // hence isVisibleTo instead of isVisible.
    top.show();
    ShowClassificationBanners(top, bottom, "secret");
    EXPECT_FALSE(top.isVisibleTo(&parent));
    EXPECT_FALSE(bottom.isVisibleTo(&parent));

    classifiedProcessing = true;
    ShowClassificationBanners(top, bottom, "secret");
    EXPECT_TRUE(top.isVisibleTo(&parent));
    EXPECT_EQ(top.caption(), "SECRET");
    EXPECT_EQ(bottom.caption(), "SECRET");
    ShowClassificationBanners(top, bottom, "");
    EXPECT_EQ(top.caption(), "UNCLASSIFIED");
    classifiedProcessing = false;
}

TEST(ClassificationBanner, PaintsStripesInTheLevelColour) {
    TClassificationBanner banner;
    banner.resize(400, 24);
    banner.setCaption("SECRET");
    QImage image(banner.size(), QImage::Format_RGB32);
    // At x = 26 the stripe's line is at 39 - 15 * 50 / 39, about 19.8, so (26, 20) lies on it.
    banner.render(&image);
    // The first stripe runs from (11, 39) up to (50, -11).
    EXPECT_EQ(image.pixelColor(26, 20), QColor(0xDD, 0x50, 0x66));
    // The caption sits on white in the middle.
    bool white = false;
    for (int x = 100; x < 300 && !white; ++x) white = image.pixelColor(x, 12) == QColor(Qt::white);
    EXPECT_TRUE(white);
}
