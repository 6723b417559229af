// The viewer's page index, zoom steps and page-range checks.
#include "reporting/ViewerRules.h"
#include "platform/UiServices.h"

#include <gtest/gtest.h>

#include <utility>

namespace korva {
namespace {

// Checks the viewer's helpers on fixed inputs: sizing the page LEDs, mapping LEDs to pages and
// back, choosing a zoom step, and checking or clamping an export range. LED indexes count from 0
// and pages from 1, and the two mappings are tested as a pair. The file dialog, the file-exists
// check and the overwrite question are passed in as lambdas, so the export choice runs without a
// window.
TEST(ViewerRules, PageIndexLeds) {
    const LedBarLayout one = layoutPageLeds(1, 600);
    EXPECT_EQ(one.ledCount, 1);
    EXPECT_EQ(one.ledWidth, 20);
    const LedBarLayout twelve = layoutPageLeds(12, 100); // 12 * 8 - 1 = 95 fits
    EXPECT_EQ(twelve.ledWidth, 7);
    EXPECT_EQ(twelve.spacing, 1);
    const LedBarLayout tight = layoutPageLeds(100, 520); // 100 * 5 + 1 fits with overlap
    EXPECT_EQ(tight.ledWidth, 6);
    EXPECT_EQ(tight.spacing, -1);

    const LedBarLayout many = layoutPageLeds(300, 1100);
    EXPECT_EQ(many.ledCount, 255);
    EXPECT_EQ(many.ledWidth, 3);
    EXPECT_EQ(many.spacing, 0);
    // LED 128 is the 129th of 255, and 129 * 300 / 255 = 151.76, so its share ends with page 152.
    EXPECT_EQ(pageOfLed(128, 255, 300), 152);
    EXPECT_EQ(ledOfPage(152, 255, 300), 128);
    EXPECT_EQ(layoutPageLeds(300, 300).ledCount, 100);
}

// With fewer LEDs than pages, each LED stands for a share of the pages: a clicked LED's page
// lights that LED, every page lights the LED whose share holds it, and the last page the last.
TEST(ViewerRules, EveryPageLightsTheLedOfItsShare) {
    // The first entry must keep its std::pair: the list's element type is deduced from it, since
    // bare braces have no type.
    for (const auto& [pages, leds] : {std::pair{300, 255}, {3721, 255}, {1000, 200}, {256, 255}}) {
        for (int32_t led = 0; led < leds; ++led)
            EXPECT_EQ(ledOfPage(pageOfLed(led, leds, pages), leds, pages), led)
                << pages << " pages, LED " << led;
        for (int32_t page = 1; page <= pages; ++page) {
            const int32_t led = ledOfPage(page, leds, pages);
            ASSERT_GE(led, 0) << pages << " pages, page " << page;
            ASSERT_LT(led, leds) << pages << " pages, page " << page;
            // Together with the next check this makes pageOfLed the last page of an LED's share:
            // the page lies at or before it, and after the last page of the LED to the left. LED 0
            // has no left neighbour.
            EXPECT_GE(pageOfLed(led, leds, pages), page);
            if (led > 0) EXPECT_LT(pageOfLed(led - 1, leds, pages), page);
        }
        EXPECT_EQ(ledOfPage(pages, leds, pages), leds - 1) << pages;
        EXPECT_EQ(ledOfPage(1, leds, pages), 0) << pages;
    }
}

TEST(ViewerRules, ZoomFitsThePaper) {
    // Ten steps double the scale, so -40 is four halvings.
    EXPECT_DOUBLE_EQ(ZoomScale(10), 2.0);
    EXPECT_DOUBLE_EQ(ZoomScale(-40), 1.0 / 16);
    EXPECT_EQ(FitZoomStep(100, 100, 101, 101), 0);
    // The paper must end up strictly smaller than the room in both directions. A width of 100 in
    // 100 fails at step 0; step -1 scales it to about 93.
    EXPECT_EQ(FitZoomStep(100, 100, 100, 800), -1);
    EXPECT_EQ(FitZoomStep(1, 1, 1000, 1000), 30);
    EXPECT_EQ(FitZoomStep(100000, 100000, 10, 10), -41);
}

TEST(ViewerRules, PageRangeChecks) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"0", "3", "The 'From' value cannot be empty and must be a positive value."},
        {"", "3", "The 'From' value cannot be empty and must be a positive value."},
        {"9", "9", "This value is not with the page range.\rEnter a number between 1 and 5"},
        {"2", "x", "The 'To' value cannot be empty and must be a positive value."},
        {"4", "2", "The 'From' value cannot be greater than the 'To' value."},
        {"2", "", ""},
        {"2", "4", ""},
    };
    for (const Case& c : cases) {
        // An empty To falls back to 99999 and still passes with five pages, while a From of 9 is
        // refused. Only From is held to the page count here.
        EXPECT_EQ(checkExportRange(rangeEditValue(c.from, -1), rangeEditValue(c.to, 99999), 5),
                  c.message)
            << c.from << ".." << c.to;
    }
}

TEST(ViewerRules, ExportFileChoice) {
    EXPECT_TRUE(isPresentationFileName("/tmp/report.PPTX"));
    EXPECT_TRUE(isPresentationFileName("/tmp/report.ppt  "));
    EXPECT_FALSE(isPresentationFileName("/tmp/report.doc"));
    EXPECT_FALSE(isPresentationFileName("/tmp/v1.pptx/report"));
    // A wrong extension asks again; No asks again; Cancel keeps the old name; Yes takes it.
    struct Case {
        const char* what;
        std::vector<std::string> picks;
        std::vector<int> answers;
        std::string expected;
    };
    const Case cases[] = {
        {"cancelled dialog keeps the name", {""}, {}, "old.pptx"},
        {"wrong extension, then a new file", {"a.doc", "new.pptx"}, {}, "new.pptx"},
        {"existing: Yes", {"here.pptx"}, {platform::idYes}, "here.pptx"},
        {"existing: No, then another", {"here.pptx", "new.pptx"}, {platform::idNo}, "new.pptx"},
        {"existing: Cancel", {"here.pptx"}, {platform::idCancel}, "old.pptx"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> picks = c.picks;
        std::vector<int> answers = c.answers;
        const std::string chosen = ChooseExportFile(
            "old.pptx",
            [&](const std::string&) {
                // An empty name means a cancelled dialog, so running out of picks ends the choice
                // with the old name.
                std::string next = picks.empty() ? std::string() : picks.front();
                if (!picks.empty()) picks.erase(picks.begin());
                return next;
            },
            [](const std::string& f) { return f == "here.pptx"; },
            [&](const std::string& question) {
                EXPECT_EQ(question, exportOverwriteQuestion("here.pptx"));
                // Each case must list one answer for every time here.pptx is picked, because
                // front() needs a non-empty vector.
                const int a = answers.front();
                answers.erase(answers.begin());
                return a;
            });
        EXPECT_EQ(chosen, c.expected) << c.what;
    }
    TExportOpts opts;
    opts.pageCount = 4;
    opts.fromPage = 0;
    opts.toPage = 9;
    normalizeExportRange(opts);
    EXPECT_EQ(opts.fromPage, 1);
    EXPECT_EQ(opts.toPage, 4);
}

} // namespace
} // namespace korva
