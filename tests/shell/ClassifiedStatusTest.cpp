/*
 * Checks how the classification banner climbs while marks are shown. UpdateClassifiedStatus takes
 * a mark counted from 1 in the element's marker list, where a smaller number ranks higher, and
 * remembers the highest one in the display data. It returns a banner text when that mark rises and
 * nullopt otherwise.
 */
#include "shell/ClassifiedStatus.h"

#include <gtest/gtest.h>

#include "model/Element.h"
#include "shell/DisplayData.h"

using namespace korva;

namespace {

// Both tests share this static element; its texts are set again on each call.
TElement& classifiedElement() {
    static TElement element;
    element.secClassInfo.markerTexts = "(S)\r\n(C)\r\n(U)\r\n";
    element.secClassInfo.definitionTexts = "Secret\r\nConfidential\r\nUnclass\r\n";
    return element;
}

} // namespace

TEST(ClassifiedStatus, BannerRisesOnlyToHigherClassifications) {
    TDisplayData display;
    TElement& element = classifiedElement();
    EXPECT_EQ(UpdateClassifiedStatus(display, element, 2), "CONFIDENTIAL");
    EXPECT_EQ(display.highestMark, 2);
    EXPECT_EQ(display.classState, kClassAbove);
    EXPECT_EQ(UpdateClassifiedStatus(display, element, 2), std::nullopt);
    EXPECT_EQ(UpdateClassifiedStatus(display, element, 3), std::nullopt);
    EXPECT_EQ(UpdateClassifiedStatus(display, element, 1), "SECRET");
    EXPECT_EQ(display.highestMark, 1);
}

TEST(ClassifiedStatus, UnclassifiedMarkAndUndeterminedDisplay) {
    TDisplayData display;
    TElement& element = classifiedElement();
    EXPECT_EQ(UpdateClassifiedStatus(display, element, 3), "UNCLASSIFIED");
    EXPECT_EQ(display.classState, kClassNone);
    // Mark 9 lies beyond the three listed markers, so highestMark stays at 3.
    EXPECT_EQ(UpdateClassifiedStatus(display, element, 9), std::nullopt);
    EXPECT_EQ(display.highestMark, 3);

    TDisplayData undetermined;
    undetermined.classState = kClassUndetermined;
    EXPECT_EQ(UpdateClassifiedStatus(undetermined, element, 1), std::nullopt);
    EXPECT_EQ(undetermined.highestMark, 0);
}
