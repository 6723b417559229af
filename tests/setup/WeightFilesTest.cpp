// Weight files: the ".xwgt" file of a fixture element byte for byte against a committed file
// and read back through the XML patch; the ".wgt" reader's keys, text match, report and bad
// lines; resetting to the defaults; and the Save, Load and Delete commands with their
// questions and messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WeightsFixture.h"
#include "controls/OptWarning.h"
#include "model/ItemCaptions.h"
#include "model/Settings.h"
#include "model/XmlPatch.h"
#include "platform/FileSystem.h"
#include "platform/UiServices.h"
#include "setup/WeightFiles.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

using weightsfix::makeQuestionsElement;
using weightsfix::makeWeightsElement;

// The check is an EXPECT because a fatal assertion cannot be used in a function that returns a
// value; after a failed read the caller goes on with whatever text there is.
std::string ReadAll(const std::string& path) {
    std::string text;
    EXPECT_TRUE(platform::fileSystem().readFile(platform::NativePath(path), 1 << 20, text)) << path;
    return text;
}

// A failed ASSERT_TRUE leaves this helper, not the test that called it, so the test runs on with
// the failure recorded.
void WriteAll(const std::string& path, const std::string& text) {
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(path), text)) << path;
}

// The index counts from 0 over the questions of the first risk type, across its items. The
// reference points into the element, so writing through it changes the element itself.
TQuestion& questionAt(TElement& element, int32_t index) {
    return *element.riskTypes[0].questions.Get(index);
}

class WeightFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous services are kept and put back by TearDown, because the globals would
        // otherwise point at members of a destroyed fixture. sequentialProcessIds is saved as
        // well, since some tests switch it off and it is shared by the whole process.
        previousUi_ = platform::setUi(&ui_);
        previousWarnings_ = setOptionalWarningUi(&warnings_);
        folder_ = testenv::makeScratchFolder();
        savedSequentialIds_ = sequentialProcessIds;
    }
    void TearDown() override {
        sequentialProcessIds = savedSequentialIds_;
        setOptionalWarningUi(previousWarnings_);
        platform::setUi(previousUi_);
    }

    platform::ScriptedUi ui_;
    ScriptedOptionalWarningUi warnings_;
    platform::UiServices* previousUi_ = nullptr;
    OptionalWarningUi* previousWarnings_ = nullptr;
    std::string folder_;
    bool savedSequentialIds_ = true;
};

// ---- The XML weight file ----

TEST_F(WeightFilesTest, WrittenFileEqualsTheCommittedFileAndReadsBack) {
    auto element = makeWeightsElement();
    // A description holding "--" would end the comment early.
    const std::string text = weightFileText(*element, "/home/planner/risk--plans/alpha");
    // The committed file holds the description too, so the path given above must stay as it is or
    // the file must change with it.
    EXPECT_EQ(text, ReadAll(std::string(KORVA_SETUP_TEST_DATA) + "/weights.xwgt"));

    const std::string path = folder_ + "/alpha.xwgt";
    ASSERT_TRUE(WriteWeightFile(*element, platform::NativePath(path),
                                weightFileDescription(platform::NativePath(path))));
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_EQ(ui_.calls()[0].text, "Weight file saved.");
    // The path loses its extension. The folder is searched for as it stands, which needs a scratch
    // path without a double hyphen, since the writer would spread that with blanks.
    EXPECT_NE(ReadAll(path).find("<!--Desc: " + folder_ + "/alpha-->\r\n"), std::string::npos);

    // Reset everything, then the file brings the weights back.
    resetWeightsToDefaults(*element);
    // The reset has already marked the element as modified; going back to 0 makes the final check
    // prove that loading marks it by itself.
    element->modified = 0;
    ASSERT_TRUE(ApplyXmlWeightFile(*element, platform::NativePath(path), true));
    // The weights differ from the defaults, 8 against 10 here and 3 against 2 for the third type,
    // so values left by the reset cannot pass.
    EXPECT_EQ(element->riskTypes[0].weight, 8);
    EXPECT_EQ(element->riskTypes[1].weight, 4);
    EXPECT_EQ(element->riskTypes[2].weight, 3);
    EXPECT_EQ(element->riskTypes[0].categories.Get(0)->weight, 20);
    EXPECT_EQ(element->riskTypes[0].items.Get(0)->weight, 30);
    EXPECT_EQ(element->riskTypes[1].items.Get(0)->weight, 15);
    EXPECT_EQ(questionAt(*element, 0).maxWeight, 5);
    EXPECT_EQ(questionAt(*element, 2).maxWeight, 40);
    // The question that is not applicable stays so.
    EXPECT_EQ(questionAt(*element, 1).answer, kAnswerNotApplicable);
    EXPECT_EQ(element->modified, 1);
}

TEST_F(WeightFilesTest, DescriptionIsThePathUpToItsLastDot) {
    EXPECT_EQ(weightFileDescription(platform::NativePath("/w/a.b/plan.xwgt")), "/w/a.b/plan");
    // A blank goes after a hyphen that is followed by another hyphen or by the end of the
    // description, since XML allows neither "--" inside a comment nor a hyphen right before its
    // closing mark. So "a---b-" becomes "a- - -b- ".
    const std::string text = weightFileText(*makeWeightsElement(), "a---b-");
    EXPECT_NE(text.find("<!--Desc: a- - -b- -->\r\n"), std::string::npos);
}

// ---- The text weight file ----

TEST_F(WeightFilesTest, LegacyLinesAreReadWholeOrNotAtAll) {
    std::vector<LegacyWeightLine> lines;
    ASSERT_TRUE(parseLegacyWeightFile("KORVA weights\r\n1 2 3 40 Is the plan done?\r\n\r\n"
                                      "-1 0 2 0\r\n",
                                      lines));
    // Four lines go in: the heading and the blank line are passed over, which leaves two. The
    // first four fields must be whole numbers; the rest of the line is text and keeps its leading
    // blank.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].category, 1);
    EXPECT_EQ(lines[0].templateNo, 2);
    EXPECT_EQ(lines[0].question, 3);
    EXPECT_EQ(lines[0].weight, 40);
    EXPECT_EQ(lines[0].text, " Is the plan done?");
    EXPECT_EQ(lines[1].category, -1);
    EXPECT_EQ(lines[1].text, "");
    // The text is cut to 50 characters.
    ASSERT_TRUE(parseLegacyWeightFile("h\n1 1 1 5 " + std::string(80, 'x') + "\n", lines));
    EXPECT_EQ(lines[0].text.size(), 50u);

    // The first text has a good line before the bad one, and that line must not come back either.
    // In "5x" the number runs straight into a letter, so the line is refused rather than read as
    // 5. The weights 40000 and 99999999999 are refused as too large.
    for (const char* bad :
         {"h\n1 1 1 5 ok\nnot a line\n", "h\n1 1 x 5\n", "h\n1 1 1\n", "h\n1 1 1 5x text\n",
          "h\n1 1 1 40000 too heavy\n", "h\n1 1 1 99999999999 overflow\n"}) {
        EXPECT_FALSE(parseLegacyWeightFile(bad, lines)) << bad;
        EXPECT_TRUE(lines.empty()) << bad;
    }
    // Only a heading, or nothing: no lines.
    EXPECT_TRUE(parseLegacyWeightFile("heading only", lines));
    EXPECT_TRUE(lines.empty());
}

TEST_F(WeightFilesTest, LegacyLinesMatchByEitherKeyAndTheQuestionText) {
    sequentialProcessIds = false; // identifiers by category path, as the keys are
    auto element = makeWeightsElement();
    // This text and the second line below agree past their thirtieth character and differ in the
    // ending alone, which must not prevent a match.
    questionAt(*element, 2).currentForm = "Is it made and checked by the inspector before use?";
    ASSERT_EQ(FormatRiskId(*element->riskTypes[0].items.Get(0)), "A-1.1");
    ASSERT_EQ(FormatRiskId(*element->riskTypes[0].items.Get(1)), "A-2.1");
    // The second line names category 4 and fits the item A-2.1, because 4 is 2 + 2.
    const std::vector<LegacyWeightLine> lines = {
        // The first key, the text compared trimmed and in upper case.
        {1, 1, 1, 25, "   is the PLAN 1 done?  "},
        // The second key (the category number two above); only the first 30 characters count.
        {4, 1, 1, 33, " Is it made and checked by the inspector BEFORE anything else"},
        // Right key, other text: skipped.
        {1, 1, 2, 9, " Something else"},
        // No such question.
        {7, 7, 7, 9, " Is it made?"},
    };
    const LegacyWeightOutcome outcome = applyLegacyWeights(*element, lines);
    EXPECT_EQ(outcome.questions, 3);
    EXPECT_EQ(outcome.matched, 2);
    EXPECT_EQ(outcome.changed, 2);
    EXPECT_EQ(questionAt(*element, 0).maxWeight, 25);
    EXPECT_EQ(questionAt(*element, 1).maxWeight, 0);
    EXPECT_EQ(questionAt(*element, 2).maxWeight, 33);
    // The process risks' sums follow.
    EXPECT_EQ(asTemplate(element->riskTypes[0].items.Get(0))->weightTotal, 25);
    // The second item has one weighted question, so its sum equals that question's new weight.
    EXPECT_EQ(asTemplate(element->riskTypes[0].items.Get(1))->weightTotal, 33);
    EXPECT_EQ(element->modified, 1);

    // The same weights again: matched, not changed, not modified.
    element->modified = 0;
    const LegacyWeightOutcome again = applyLegacyWeights(*element, lines);
    EXPECT_EQ(again.matched, 2);
    EXPECT_EQ(again.changed, 0);
    EXPECT_EQ(element->modified, 0);
}

TEST_F(WeightFilesTest, LegacyReportWarnsAtNinePercentOrLess) {
    struct Case {
        int32_t questions;
        int32_t matched;
        bool warning;
    };
    sequentialProcessIds = false;
    // One of 20 is 5 percent and warns, two are 10 percent and do not. With no questions at all
    // there is nothing to divide by, and the report must warn nevertheless.
    for (const Case c : {Case{20, 1, true}, Case{20, 2, false}, Case{0, 0, true}}) {
        auto element = makeQuestionsElement(c.questions / 5, 5);
        std::vector<LegacyWeightLine> lines;
        for (int32_t q = 1; q <= c.matched; ++q)
            lines.push_back({1, 1, q, 12, " Question " + std::to_string(q)});
        const LegacyWeightOutcome outcome = applyLegacyWeights(*element, lines);
        EXPECT_EQ(outcome.questions, c.questions);
        EXPECT_EQ(outcome.matched, c.matched);
        bool warning = false;
        const std::string report = legacyWeightReport(outcome, warning);
        EXPECT_EQ(warning, c.warning) << c.matched << " of " << c.questions;
        // The matched count stands in for the changed count as well, which works because the
        // weight 12 is new to the matched questions.
        const std::string head = "Weight file results for " + std::to_string(c.questions) +
                                 " questions:\r\rquestions matched: " + std::to_string(c.matched) +
                                 "\rquestions changed: " + std::to_string(c.matched);
        EXPECT_EQ(report.substr(0, head.size()), head);
        EXPECT_EQ(report.find("did not match up well") != std::string::npos, c.warning);
    }
}

TEST_F(WeightFilesTest, ABadLegacyLineLeavesEveryWeightUnchanged) {
    sequentialProcessIds = false;
    auto element = makeWeightsElement();
    const std::string path = folder_ + "/old.wgt";
    // The second line is good and would set 25. Reading the whole file before applying it is what
    // keeps the weight at 5 when the third line fails.
    WriteAll(path, "heading\r\n1 1 1 25 Is the plan 1 done?\r\n1 1 1 oops\r\n");
    EXPECT_FALSE(ReadLegacyWeightFile(*element, platform::NativePath(path)));
    EXPECT_EQ(questionAt(*element, 0).maxWeight, 5);
    EXPECT_EQ(element->modified, 0);
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_EQ(ui_.calls()[0].text, "Error in weight file!");
    EXPECT_EQ(ui_.calls()[0].kind, platform::MessageKind::Error);

    WriteAll(path, "heading\r\n1 1 1 25 Is the plan 1 done?\r\n");
    EXPECT_TRUE(ReadLegacyWeightFile(*element, platform::NativePath(path)));
    EXPECT_EQ(questionAt(*element, 0).maxWeight, 25);
    ASSERT_EQ(ui_.calls().size(), 2u);
    // 1 of 3 questions: an information box.
    EXPECT_EQ(ui_.calls()[1].kind, platform::MessageKind::Information);
    EXPECT_NE(ui_.calls()[1].text.find("questions matched: 1"), std::string::npos);
}

// ---- Reset ----

TEST_F(WeightFilesTest, ResetSetsTheDefaultsAndLeavesADefaultElementUnmodified) {
    auto element = makeWeightsElement();
    // The result says whether a weight changed, and the modified mark follows it: the second call
    // below finds the defaults in place, returns false and leaves the mark at 0.
    EXPECT_TRUE(resetWeightsToDefaults(*element));
    EXPECT_EQ(element->modified, 1);
    EXPECT_EQ(element->riskTypes[0].weight, 10);
    EXPECT_EQ(element->riskTypes[1].weight, 5);
    EXPECT_EQ(element->riskTypes[2].weight, 2);
    EXPECT_EQ(element->riskTypes[0].categories.Get(0)->weight, 10);
    EXPECT_EQ(element->riskTypes[1].items.Get(0)->weight, 10);
    EXPECT_EQ(questionAt(*element, 0).maxWeight, 10);
    EXPECT_EQ(questionAt(*element, 2).maxWeight, 10);
    // "Design" holds one template and one subcategory.
    EXPECT_EQ(element->riskTypes[0].categories.Get(0)->totalWeight, 20);
    EXPECT_EQ(asTemplate(element->riskTypes[0].items.Get(1))->weightTotal, 10);

    element->modified = 0;
    EXPECT_FALSE(resetWeightsToDefaults(*element));
    EXPECT_EQ(element->modified, 0);
}

// ---- The commands ----

struct Chooser {
    std::vector<std::string> names; // one per dialog shown; "" cancels
    size_t shown = 0;
    // The lambda keeps a pointer to this object, so the Chooser must live as long as the hooks
    // that use it. Hooks made from one Chooser share the list and the counter.
    std::function<bool(platform::NativePath&)> hook() {
        return [this](platform::NativePath& name) {
            // When the list runs out the dialog is cancelled but still counted, so a test can see
            // how many were shown.
            if (shown >= names.size() || names[shown].empty()) {
                ++shown;
                return false;
            }
            name = platform::NativePath(names[shown++]);
            return true;
        };
    }
};

TEST_F(WeightFilesTest, SaveForcesTheExtensionAndAsksBeforeOverwriting) {
    auto element = makeWeightsElement();
    Chooser chooser;
    WeightsDialogHooks hooks;
    hooks.chooseSaveName = chooser.hook();

    // The compatibility note cancelled: no dialog.
    warnings_.queueAnswer(platform::idCancel);
    saveWeights(*element, hooks);
    EXPECT_EQ(chooser.shown, 0u);
    ASSERT_EQ(warnings_.calls().size(), 1u);
    EXPECT_EQ(warnings_.calls()[0].text, kWeightFileWarning);

    // A ".wgt" name writes a ".xwgt" file of that name.
    chooser.names = {folder_ + "/plan.wgt"};
    saveWeights(*element, hooks);
    EXPECT_TRUE(platform::fileSystem().exists(platform::NativePath(folder_ + "/plan.xwgt")));
    EXPECT_FALSE(platform::fileSystem().exists(platform::NativePath(folder_ + "/plan.wgt")));
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_EQ(ui_.calls()[0].text, "Weight file saved.");

    // Overwriting: No chooses again, Cancel stops.
    chooser = Chooser{{folder_ + "/plan", folder_ + "/plan.xwgt"}};
    // Both names come to plan.xwgt, the first by the forced extension, and that file exists from
    // the save before. So No leads to the second name and Cancel ends the save.
    hooks.chooseSaveName = chooser.hook();
    ui_.queueAnswer(platform::idNo);
    ui_.queueAnswer(platform::idCancel);
    saveWeights(*element, hooks);
    EXPECT_EQ(chooser.shown, 2u);
    ASSERT_EQ(ui_.calls().size(), 3u);
    EXPECT_EQ(ui_.calls()[1].text, "File [" + folder_ +
                                       "/plan.xwgt] already exists!\r\rDo you want to overwrite "
                                       "it?");
    EXPECT_EQ(ui_.calls()[1].buttons, platform::buttons::YesNoCancel);

    // A folder that does not exist.
    chooser = Chooser{{folder_ + "/missing/plan.xwgt"}};
    hooks.chooseSaveName = chooser.hook();
    saveWeights(*element, hooks);
    ASSERT_EQ(ui_.calls().size(), 4u);
    EXPECT_EQ(ui_.calls()[3].text,
              "Output File [" + folder_ + "/missing/plan.xwgt] could not be created!");

    // A link at the name is said for what it is, with no overwrite question, and another name
    // is asked for; the file it leads to stays as it was.
    const std::string victim = testenv::makeScratchFolder() + "/victim.xwgt";
    // The target lies in a folder of its own and has known text, so that a write through the link
    // would show.
    ASSERT_TRUE(platform::fileSystem().writeFile(platform::NativePath(victim), "theirs"));
    ASSERT_EQ(::symlink(victim.c_str(), (folder_ + "/linked.xwgt").c_str()), 0);
    // The first name is the link and is refused, the second is free and gets the file; two dialogs
    // and two messages follow.
    chooser = Chooser{{folder_ + "/linked.xwgt", folder_ + "/mine.xwgt"}};
    hooks.chooseSaveName = chooser.hook();
    ui_.clear();
    saveWeights(*element, hooks);
    EXPECT_EQ(chooser.shown, 2u);
    ASSERT_EQ(ui_.calls().size(), 2u);
    EXPECT_NE(ui_.calls()[0].text.find("is a link to \"" + victim + "\""), std::string::npos)
        << ui_.calls()[0].text;
    EXPECT_EQ(ui_.calls()[1].text, "Weight file saved.");
    EXPECT_EQ(ReadAll(victim), "theirs");
    // Written straight to the link's name, the file is refused too.
    EXPECT_FALSE(WriteWeightFile(*element, platform::NativePath(folder_ + "/linked.xwgt"), "d"));
    EXPECT_EQ(ReadAll(victim), "theirs");
}

TEST_F(WeightFilesTest, SaveResetLoadBringsTheWeightsBack) {
    auto element = makeWeightsElement();
    const std::string path = folder_ + "/round.xwgt";
    // Saving and loading draw from this one list: the first path goes to the save dialog, the
    // second to the load dialog.
    Chooser chooser{{path, path}};
    WeightsDialogHooks hooks;
    hooks.chooseSaveName = chooser.hook();
    hooks.chooseLoadName = chooser.hook();
    std::vector<std::string> results;
    hooks.showXmlResults = [&results](const std::string&, const std::vector<std::string>& lines) {
        results = lines;
    };
    std::vector<bool> busy;
    hooks.setBusy = [&busy](bool on) { busy.push_back(on); };
    std::vector<int32_t> progress;
    bool cancel = false;
    // The return value tells the loader whether to go on, so setting cancel to true makes the
    // later load stop without applying the file.
    hooks.progress = [&](int32_t percent) {
        progress.push_back(percent);
        return !cancel;
    };

    saveWeights(*element, hooks);
    ResetAllWeights(*element);
    EXPECT_EQ(ui_.calls().back().text, "All weights have been reset!");
    EXPECT_EQ(questionAt(*element, 0).maxWeight, 10);
    loadWeights(*element, hooks);
    // Just one pair is recorded although a save came first, so the busy state belongs to loading.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(questionAt(*element, 0).maxWeight, 5);
    EXPECT_EQ(element->riskTypes[0].items.Get(0)->weight, 30);
    EXPECT_EQ(element->riskTypes[2].weight, 3);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0], "Weight file applied!");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);

    // Cancelled in the progress window, the file changes nothing and shows no results.
    ResetAllWeights(*element);
    results.clear();
    cancel = true;
    // Two names are used up by now; without a third the dialog itself would be cancelled and the
    // progress window would not be reached.
    chooser.names.push_back(path);
    loadWeights(*element, hooks);
    EXPECT_EQ(questionAt(*element, 0).maxWeight, 10);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(busy, (std::vector<bool>{true, false, true, false}));
}

TEST_F(WeightFilesTest, LoadGoesByExtensionAndDeleteTakesOnlyWeightFiles) {
    auto element = makeWeightsElement();
    const std::string other = folder_ + "/notes.txt";
    WriteAll(other, "keep me");
    Chooser chooser{{other, other, other}};
    WeightsDialogHooks hooks;
    hooks.chooseLoadName = chooser.hook();
    hooks.chooseDeleteName = chooser.hook();
    loadWeights(*element, hooks);
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_EQ(ui_.calls()[0].text, "Not a valid weight file extension!");

    deleteWeightFile(hooks);
    // The extension is checked before anything is deleted, so the text file survives and one more
    // message is recorded.
    EXPECT_TRUE(platform::fileSystem().exists(platform::NativePath(other)));
    ASSERT_EQ(ui_.calls().size(), 2u);

    // The capital extension shows that case does not matter to the check.
    const std::string weights = folder_ + "/old.WGT";
    WriteAll(weights, "h\n");
    chooser = Chooser{{weights, weights}};
    hooks.chooseDeleteName = chooser.hook();
    ui_.queueAnswer(platform::idCancel);
    deleteWeightFile(hooks);
    EXPECT_TRUE(platform::fileSystem().exists(platform::NativePath(weights)));
    EXPECT_EQ(ui_.calls()[2].text,
              "Confirm permanent deletion of weight file?\r\r[ " + weights + " ]");
    // No answer is queued for this second try; the reply the scripted service gives by itself lets
    // the deletion go on.
    deleteWeightFile(hooks);
    EXPECT_FALSE(platform::fileSystem().exists(platform::NativePath(weights)));
}

} // namespace
} // namespace korva
