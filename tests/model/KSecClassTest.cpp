/*
 * Checks how portion marks at the start of text lines are recognised, filled in and ranked, and
 * how the texts, messages and banners built on classification data come out. The fixture loads an
 * element's markings into global lists, and a mark's position in gPortionMarks is its rank. Rank 0
 * means nothing classified was found; above it, a smaller number is the higher classification.
 * Messages go to a scripted UI that records each call and returns queued answers.
 */
#include "model/KSecClass.h"
#include "model/Settings.h"
#include "platform/UiServices.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

// Marks and definitions are matching CRLF-separated lists, loaded behind a built-in first entry,
// so "(S)" gets rank 1 and "(C)" rank 2 in these tests.
class SecClass : public ::testing::Test {
protected:
    void SetUp() override {
        classifiedProcessing = true;
        element.secClassInfo.markerTexts = "(S)\r\n(C)";
        element.secClassInfo.definitionTexts = "Secret\r\nConfidential";
        LoadElementMarkings(element, false);
        previousUi = platform::setUi(&scripted);
    }
    // The scripted UI is a member of the fixture, so the previous one must be back in place before
    // the fixture is destroyed.
    void TearDown() override { platform::setUi(previousUi); }

    TElement element;
    platform::ScriptedUi scripted;
    platform::UiServices* previousUi = nullptr;
};

} // namespace

TEST_F(SecClass, RecognisesPortionMarks) {
    struct Case {
        const char* text;
        bool has;
        const char* mark;
    };
    // A mark must open the text, hold no blank and be followed by one: "(S) " counts although
    // nothing follows, while "(S)" alone does not.
    const Case cases[] = {
        {"(S) word", true, "(S)"}, {"(S)word", false, ""}, {"(S)", false, ""},
        {" (S) word", false, ""},  {"(S) ", true, "(S)"},  {"(TS//NF) x", true, "(TS//NF)"},
        {"(a b) c", false, ""},    {"", false, ""},        {"S) x", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasPortionMark(c.text), c.has) << c.text;
        EXPECT_EQ(GetPortionMark(c.text), c.mark) << c.text;
    }
}

TEST_F(SecClass, UnmarkedLinesTakeTheNearestMarkAboveAndTheRankIsTheHighest) {
    // "b" takes (C) and "d" takes (S), while the blank line stays unmarked. The result ends in a
    // line break even though the input did not. Rank 1 comes from (S), which beats the 2 of (C).
    std::string text = "(C) a\r\nb\r\n\r\n(S) c\r\nd";
    int32_t rank = 0;
    PortionMarkLines(element, text, "(U)", rank);
    EXPECT_EQ(text, "(C) a\r\n(C) b\r\n\r\n(S) c\r\n(S) d\r\n");
    EXPECT_EQ(rank, 1);

    // No mark stands above "a", so it gets the default, trimmed of its blanks. The "(s)" is ranked
    // as (S) but stays as typed.
    text = "a\r\n(s) b";
    rank = 0;
    PortionMarkLines(element, text, " (U) ", rank);
    EXPECT_EQ(text, "(U) a\r\n(s) b\r\n");
    EXPECT_EQ(rank, 1); // the look-up ignores case

    // Marks given to unmarked lines and "(u)" never change the rank; a better rank stays.
    text = "x\r\n(u) y\r\n(C) z";
    // "x" is given (S), which would be rank 1, but only the typed (C) counts, hence 2.
    rank = 0;
    PortionMarkLines(element, text, "(S)", rank);
    EXPECT_EQ(rank, 2);
    rank = 1;
    PortionMarkLines(element, text, "(S)", rank);
    EXPECT_EQ(rank, 1);

    // A blank line keeps its blanks; an empty text stays empty.
    text = "   \r\n";
    PortionMarkText(element, text, "(U)");
    EXPECT_EQ(text, "   \r\n");
    text.clear();
    PortionMarkText(element, text, "(U)");
    EXPECT_EQ(text, "");
}

TEST_F(SecClass, NothingIsMarkedWithoutClassifiedProcessing) {
    // The markings are still loaded here, so the switch alone keeps both text and rank unchanged.
    classifiedProcessing = false;
    std::string text = "(S) a\nb";
    int32_t rank = 0;
    PortionMarkLines(element, text, "(U)", rank);
    EXPECT_EQ(text, "(S) a\nb");
    EXPECT_EQ(rank, 0);
}

TEST_F(SecClass, RankingMarks) {
    // The result tells whether best improved, not whether the mark is known. With best at 0 any
    // listed mark after the first is an improvement; later only a smaller position is, so a
    // repeated (C) returns false.
    int32_t best = 0;
    EXPECT_FALSE(RankPortionMark("(u)", gPortionMarks, best));
    EXPECT_FALSE(RankPortionMark("(X)", gPortionMarks, best));
    EXPECT_FALSE(RankPortionMark("", gPortionMarks, best));
    EXPECT_EQ(best, 0);
    EXPECT_TRUE(RankPortionMark(" (c) ", gPortionMarks, best));
    EXPECT_EQ(best, 2);
    EXPECT_FALSE(RankPortionMark("(C)", gPortionMarks, best));
    EXPECT_TRUE(RankPortionMark("(S)", gPortionMarks, best));
    EXPECT_EQ(best, 1);
    EXPECT_FALSE(RankPortionMark("(C)", gPortionMarks, best));
    EXPECT_EQ(best, 1);
}

TEST_F(SecClass, LoadingMarkingsOfAnElement) {
    EXPECT_EQ(gPortionMarks, (std::vector<std::string>{"(u)", "(S)", "(C)"}));
    EXPECT_EQ(gClassificationLevels,
              (std::vector<std::string>{"UNCLASSIFIED", "Secret", "Confidential"}));
    // With true as the second argument the letter of the mark is replaced by "_", so marks loaded
    // this way no longer match "(S)".
    LoadElementMarkings(element, true);
    EXPECT_EQ(gPortionMarks[1], "(_)");
    // Loading replaces the lists: an element without markings leaves only the built-in entry, and
    // nothing of the previous element remains.
    TElement plain;
    LoadElementMarkings(plain, true);
    EXPECT_EQ(gPortionMarks, (std::vector<std::string>{"(u)"}));
}

TEST_F(SecClass, ReasonTexts) {
    element.flags = kElementFlagClassified;
    element.secClassInfo.classType = 'O';
    struct Case {
        uint8_t reasons; // bit 1 ($40) is reason a .. bit 7 ($01) reason g
        const char* text;
    };
    // 0x41 is 0x40 + 0x01, giving a and g joined by "and" alone; 0x70 sets a, b and c, and from
    // three reasons on a comma also precedes the "and".
    const Case cases[] = {
        {0x00, "1.5"},
        {0x40, "1.5 (a)"},
        {0x41, "1.5 (a) and (g)"},
        {0x70, "1.5 (a), (b), and (c)"},
        {0x7F, "1.5 (a), (b), (c), (d), (e), (f), and (g)"},
        {0x80, "1.5"}, // bit 0 is no reason
    };
    for (const Case& c : cases) {
        element.secClassInfo.reasons = c.reasons;
        EXPECT_EQ(ClassificationReasonText(element), c.text) << int(c.reasons);
    }
    // The text needs both the classified flag and a fitting class type; lacking either, it is
    // empty, without even the "1.5".
    element.secClassInfo.classType = 'D';
    EXPECT_EQ(ClassificationReasonText(element), "");
    element.secClassInfo.classType = 'O';
    element.flags = 0;
    EXPECT_EQ(ClassificationReasonText(element), "");
}

TEST_F(SecClass, RefusalOfClassifiedElements) {
    ShowClassifiedNotAllowed();
    // This has to stop the test on failure, as the next line indexes the first call.
    ASSERT_EQ(scripted.calls().size(), 1u);
    const auto& call = scripted.calls()[0];
    EXPECT_EQ(call.kind, platform::MessageKind::Error);
    EXPECT_EQ(call.buttons, platform::buttons::OK);
    EXPECT_EQ(call.text, "You have attempted to open an Element containing classified data!\r\n\r\n"
                         "This installation of KORVA is NOT authorized for working with\r\n"
                         "classified Element files!");
}

TEST_F(SecClass, MarkingErrorsAreConfirmedWithTheElementNameCut) {
    EXPECT_EQ(ConfirmMarkingErrors(element), platform::idOk);
    EXPECT_TRUE(scripted.calls().empty());

    element.name = std::string(70, 'N');
    element.flags = kElementFlagClassified;
    // The part up to the first ") " is dropped in the message, so "B-07) (X) Bad text" is listed
    // as "(X) Bad text"; an entry without it is listed whole.
    gMarkingErrors = {"B-07) (X) Bad text", "no identification"};
    scripted.queueAnswer(platform::idCancel);
    EXPECT_EQ(ConfirmMarkingErrors(element), platform::idCancel);
    ASSERT_EQ(scripted.calls().size(), 1u);
    const auto& call = scripted.calls()[0];
    EXPECT_EQ(call.kind, platform::MessageKind::Error);
    EXPECT_EQ(call.buttons, platform::buttons::OKCancel);
    EXPECT_EQ(call.text,
              "Element [" + std::string(64, 'N') +
                  "] contains one or more classified marking errors!\r\r"
                  "The risk(s) listed below contain text that include undefined classified "
                  "data markings:\r"
                  "\r    (X) Bad text"
                  "\r    no identification"
                  "\r\rBecause of these errors, the report may not have the correct "
                  "classification markings!");

    // The same errors are still recorded, but without the classified flag the message is a
    // different one. Clearing the script first makes this call the first again.
    element.flags = 0;
    element.name = "Pumps";
    scripted.clear();
    EXPECT_EQ(ConfirmMarkingErrors(element), platform::idOk);
    ASSERT_EQ(scripted.calls().size(), 1u);
    const std::string start = "Element [Pumps] appears to contain classified data!\r\r"
                              "This Element file has not been configured for classified data";
    EXPECT_EQ(scripted.calls()[0].text.substr(0, start.size()), start);
}

TEST_F(SecClass, BannerCaptionsAndColours) {
    EXPECT_EQ(bannerCaption(""), "UNCLASSIFIED");
    EXPECT_EQ(bannerCaption("Secret"), "SECRET");
    EXPECT_EQ(bannerColor("SECRET"), 0x006650DDu);
    // "UNCLASSIFIED" and "top secret" contain other level names, so they must not be taken for
    // those levels.
    EXPECT_EQ(bannerColor("UNCLASSIFIED"), 0x0050A050u);
    EXPECT_EQ(bannerColor("top secret"), 0x004850F0u);
    EXPECT_EQ(bannerColor("<restricted>"), 0x004850F0u);
    EXPECT_EQ(bannerColor("confidential"), 0x00A06030u);
    EXPECT_EQ(bannerColor("FOUO"), 0x000080FFu);
    // An empty text gets the same colour as an unrecognised one, not that of UNCLASSIFIED,
    // although its caption reads so; the colour has to be asked for with the caption.
    EXPECT_EQ(bannerColor(""), 0x000080FFu);
}
