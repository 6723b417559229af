// The graph viewer's rules: zoom and fit, the printed image's place on the page, the name an
// image is saved under and the list of a module's viewable images.
#include "reader/ViewerRules.h"

#include <gtest/gtest.h>

#include <set>

using namespace reader::viewer;

namespace {

TEST(ViewerRules, ZoomStepsScaleByTenthsOfE) {
    EXPECT_DOUBLE_EQ(zoomScale(0), 1.0);
    EXPECT_NEAR(zoomScale(1), 1.105, 0.001);
    EXPECT_NEAR(zoomScale(20), 7.389, 0.001);
    EXPECT_EQ(scaledSize({100, 50}, 10), (PixelSize{272, 136}));
    EXPECT_EQ(scaledSize({100, 50}, -21), (PixelSize{12, 6}));
}

TEST(ViewerRules, FitTakesTheLargestStepInsideTheView) {
    struct Case {
        PixelSize image, view;
        int32_t step;
    } cases[] = {
        {{100, 50}, {760, 500}, 20},        // small: up to e^2 times its size
        {{800, 600}, {760, 500}, -2},       // e^-0.1 still too high
        {{760, 400}, {760, 500}, -1},       // equal to the view is not inside it
        {{100000, 100000}, {760, 500}, -21} // nothing fits
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitZoomStep(c.image, c.view), c.step) << c.image.width << "x" << c.image.height;
}

TEST(ViewerRules, PrintedImageIsFittedAndCentred) {
    struct Case {
        PixelSize image;
        int32_t dpi, offsetX, offsetY;
        PrintPlacement expected;
    } cases[] = {
        // Wide: landscape 10.8 x 7.0 in, full width, 0.8 in spare height.
        {{200, 100}, 600, 0, 0, {true, 150, 930, 6480, 3240}},
        // Tall: portrait 8.0 x 9.8 in, full height, less the printer's offsets.
        {{100, 300}, 600, 25, 30, {false, 1535, 420, 1980, 5880}},
        // Square counts as landscape: 7.0 x 7.0 in.
        {{100, 100}, 100, 0, 0, {true, 215, 75, 700, 700}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printPlacement(c.image, c.dpi, c.dpi, c.offsetX, c.offsetY), c.expected)
            << c.image.width << "x" << c.image.height;
}

TEST(ViewerRules, SavedNameTakesTheImageExtension) {
    EXPECT_EQ(saveName("/home/u/picture", "gif"), "/home/u/picture.gif");
    EXPECT_EQ(saveName("/home/u/picture.png", "gif"), "/home/u/picture.gif");
    EXPECT_EQ(saveName("/home/u.v/picture", "gif"), "/home/u.v/picture.gif");
    EXPECT_EQ(saveName("/home/u/a.b.c", "jpg"), "/home/u/a.b.jpg");
}

TEST(ViewerRules, ViewableImagesStayInTheImageFolder) {
    const std::set<std::string> present = {"/img/Pump.gif", "/img/valve.PNG", "/img/passwd"};
    const auto exists = [&](const platform::NativePath& p) { return present.count(p.bytes()) > 0; };
    const std::string html = "<p><img src=\"Pump.gif\" alt=\"The pump\"><IMG SRC=\"valve.PNG\">"
                             "<img viewable = \"0\" src=\"Pump.gif\"><img src=\"../../etc/passwd\">"
                             "<img src=\"missing.gif\"><img src=\"PUMP.GIF\"><img src=\"..\">";
    const auto list = viewableImages(html, platform::NativePath("/img/"), exists);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (std::pair<std::string, std::string>{"/img/Pump.gif", "The pump"}));
    EXPECT_EQ(list[1], (std::pair<std::string, std::string>{"/img/valve.PNG", "valve.PNG"}));
    // A name with folders of its own is looked up by its last part, in the image folder.
    EXPECT_EQ(list[2].first, "/img/passwd");
}

} // namespace
