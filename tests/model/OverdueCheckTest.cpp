/*
 * Checks CheckOverdueItems, which looks through an element for templates and answers whose dates
 * have passed and, after asking the user, raises levels to 'H' or sets answers back to unknown. A
 * Plan builds the element, a scripted UI supplies the button presses, and the change hooks record
 * what was reported. Templates and answers have separate prompts, whose replies live in the
 * globals templatePrompt and answerPrompt. ResetOverduePrompts starts a new batch of elements, so
 * that a reply for all of them holds across several checks.
 */
#include "model/OverdueCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/DueDates.h"
#include "model/Element.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/RiskLevels.h"
#include "model/Settings.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"

using namespace korva;

namespace {

// The virtual day number used by all tests; dates are written relative to it so that the boundary
// cases stay visible.
constexpr int32_t kToday = 2460600;

// One category of templates, each with its questions.
struct Plan {
    std::unique_ptr<TElement> element = std::make_unique<TElement>();
    // These pointers only refer to records; the element owns them, so they are valid as long as
    // the Plan.
    std::vector<TTemplate*> templates;
    std::vector<TQuestion*> questions;
    // Identities are written straight into the records without registering them. They are unique
    // within one Plan, but two Plans use the same values.
    uint32_t nextId = 0x40000;

    Plan() {
        InitElement(*element);
        element->openMode = kOpenModeWritable;
        auto category = std::make_unique<TCategory>();
        InitCategory(*category);
        category->objectId = nextId++;
        category->idnum = 1;
        // Links count from 1. itemCount is raised later by addTemplate, since the category starts
        // out empty.
        category->firstItem = 1;
        appendCategory(element->riskTypes[0], category);
    }

    // Appends a template to the only category, so the items of that category always lie next to
    // each other in the group. The dates are day numbers, with 0 for none.
    TTemplate* addTemplate(char level, int32_t startDate, int32_t begActivity, int32_t lastUpdate) {
        TRiskType& group = element->riskTypes[0];
        auto item = std::make_unique<TTemplate>();
        item->objectId = nextId++;
        item->catIndex = 1;
        // Taken before the template joins the list, so the first one gets number 1.
        item->idnum = static_cast<int32_t>(templates.size()) + 1;
        item->level = level;
        item->startDate = startDate;
        item->begActivityDate = begActivity;
        item->lastUpdate = lastUpdate;
        item->owner = element.get();
        std::unique_ptr<TItem> base = std::move(item);
        // Ownership goes to the group. The cast back is valid because the record was created as a
        // TTemplate just above.
        auto* placed = static_cast<TTemplate*>(appendItem(group, base));
        ++group.categories[0]->itemCount;
        templates.push_back(placed);
        return placed;
    }

    // A question answered `answer` (partial tenths `partial`, weight 10), with an action due
    // on `due` when it is not 0.
    TQuestion* addQuestion(TTemplate& item, uint8_t answer, uint8_t partial, int32_t due) {
        TRiskType& group = element->riskTypes[0];
        auto question = std::make_unique<TQuestion>();
        InitQuestion(*question);
        question->objectId = nextId++;
        question->position = item.questionCount + 1;
        question->maxWeight = 10;
        // The code packs the answer into the high byte and the partial tenths into the low byte.
        // At weight 10, Yes scores 10 and a partial answer of 7 tenths scores 7.
        SetAnswerCode(*question, static_cast<uint16_t>(answer << 8 | partial));
        if (due != 0) {
            auto action = std::make_unique<TActionItem>();
            InitActionItem(*action);
            action->objectId = nextId++;
            action->dueDate = due;
            appendActionItem(question->actions, action);
            // Must come after the append, so that the list's next due action takes the new one
            // into account.
            FindNextDueAction(question->actions);
        }
        TQuestion* placed = appendQuestion(group, question);
        // The group's count after appending is the position of this question, counting from 1. A
        // template covers a run of questions from here on, so add all of its questions before
        // adding any to another template.
        if (item.firstQuestion == 0) item.firstQuestion = group.questionCount;
        ++item.questionCount;
        // Keeps the template's total equal to the sum of its questions' scores, which the resets
        // are later checked against.
        item.scoreTotal += placed->compliant;
        questions.push_back(placed);
        return placed;
    }

    TElement& el() { return *element; }
};

// The arguments of one hook call. The texts are copied, so they can be checked after the call has
// returned.
struct HookCall {
    TElement* element;
    uint32_t objectId;
    std::string code;
    std::string oldText;
    std::string newText;
    int32_t changeCode;
};

// Replaces the UI, the clock and the hooks with recording versions before each test.
class OverdueCheck : public ::testing::Test {
protected:
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = kToday;
        savedSequentialIds_ = sequentialProcessIds;
        sequentialProcessIds = false;
        // The earlier UI is kept because ui_ is destroyed with the fixture; TearDown puts the old
        // one back before that happens.
        previousUi_ = platform::setUi(&ui_);
        // Calls are stored in the order they arrive, which lets the tests check the order of
        // processing as well as the content.
        TemplateChangeHook = [this](void*, TElement& element, uint32_t id, const std::string& code,
                                    const std::string& oldText, const std::string& newText,
                                    int32_t changeCode) {
            templateCalls.push_back({&element, id, code, oldText, newText, changeCode});
        };
        AnswerChangeHook = [this](void*, TElement& element, uint32_t id, const std::string& code,
                                  const std::string& oldText, const std::string& newText,
                                  int32_t changeCode) {
            answerCalls.push_back({&element, id, code, oldText, newText, changeCode});
        };
        OverdueDebugLogHook = [this](void*, const std::string& line) {
            debugLines.push_back(line);
        };
    }
    void TearDown() override {
        platform::setUi(previousUi_);
        sequentialProcessIds = savedSequentialIds_;
        gTestMode = false;
    }

    // Reduces the recorded message boxes to their texts, so one comparison covers both which
    // prompts appeared and how often.
    std::vector<std::string> Prompts() const {
        std::vector<std::string> texts;
        for (const auto& call : ui_.calls()) texts.push_back(call.text);
        return texts;
    }

    platform::ScriptedUi ui_;
    std::vector<HookCall> templateCalls;
    std::vector<HookCall> answerCalls;
    std::vector<std::string> debugLines;

private:
    platform::UiServices* previousUi_ = nullptr;
    bool savedSequentialIds_ = false;
};

} // namespace

TEST_F(OverdueCheck, ServerElementsAreNeverChecked) {
    Plan plan;
    // This template would be overdue in a writable element, so the unchanged level shows that the
    // open mode stopped the check.
    plan.addTemplate('T', kToday - 1, 0, 0);
    plan.el().openMode = kOpenModeServer;
    CheckOverdueItems(nullptr, &plan.el());
    CheckOverdueItems(nullptr, nullptr);
    EXPECT_TRUE(ui_.calls().empty());
    // A server element is not even marked as checked, and the null element is simply ignored.
    EXPECT_EQ(plan.el().overdueChecked, 0);
    EXPECT_EQ(plan.templates[0]->level, 'T');
}

TEST_F(OverdueCheck, TbdTemplatesPastTheirStartDateBecomeHigh) {
    Plan plan;
    TTemplate* passed = plan.addTemplate('T', kToday - 1, 0, 0);
    TTemplate* startsToday = plan.addTemplate('T', kToday, 0, 0);
    TTemplate* noStartDate = plan.addTemplate('T', 0, 0, 0);
    TTemplate* notTbd = plan.addTemplate('M', kToday - 1, 0, 0);
    TTemplate* alsoPassed = plan.addTemplate('T', kToday - 10, 0, 0);
    // A single answer is queued although three templates qualify: the reply to the first prompt
    // applies to the rest of the element.
    ui_.queueAnswer(platform::idYes);
    CheckOverdueItems(nullptr, &plan.el());

    EXPECT_EQ(plan.el().overdueChecked, 1);
    ASSERT_EQ(Prompts(), std::vector<std::string>{kOverdueTemplatesPrompt});
    EXPECT_EQ(ui_.calls()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(ui_.calls()[0].buttons, platform::buttons::Yes | platform::buttons::No |
                                          platform::buttons::NoToAll | platform::buttons::YesToAll);
    EXPECT_EQ(passed->level, 'H');
    // The start date must lie strictly before today; a template that starts today is not overdue.
    EXPECT_EQ(startsToday->level, 'T');
    EXPECT_EQ(noStartDate->level, 'H'); // no start date: past any date
    EXPECT_EQ(notTbd->level, 'M');
    EXPECT_EQ(alsoPassed->level, 'H'); // asked once per element: the Yes holds
    ASSERT_EQ(templateCalls.size(), 3u);
    // Calls follow the order of the templates: the passed one, the one without a start date, then
    // the last.
    EXPECT_EQ(templateCalls[1].objectId, noStartDate->objectId);
    EXPECT_EQ(templateCalls[0].objectId, passed->objectId);
    EXPECT_EQ(templateCalls[0].code, "TRNK");
    EXPECT_EQ(templateCalls[0].oldText, "T");
    EXPECT_EQ(templateCalls[0].newText, "H");
    EXPECT_EQ(templateCalls[0].changeCode, 7);
    EXPECT_TRUE(answerCalls.empty());
    EXPECT_EQ(passed->lastUpdate, 0); // the start-date rule leaves the last update alone
}

TEST_F(OverdueCheck, ActivityBegunTodayResetsTheTemplatesAnswers) {
    Plan plan;
    // Activity starts today and the last update was five days ago, so nobody has updated the
    // template since it began. Level 'L' keeps the start-date rule out of it.
    TTemplate* item = plan.addTemplate('L', 0, kToday, kToday - 5);
    TQuestion* yes = plan.addQuestion(*item, kAnswerYes, 5, 0);
    TQuestion* partial = plan.addQuestion(*item, kAnswerPartial, 7, 0);
    TQuestion* notApplicable = plan.addQuestion(*item, kAnswerNotApplicable, 5, 0);
    // Bits set beforehand let the comparison below show that just kItemFlagChangedByProgram is
    // left after the reset.
    item->flags = 0x8002;
    // 10 for Yes and 7 for the partial answer; the question that does not apply adds nothing.
    ASSERT_EQ(item->scoreTotal, 17);
    ui_.queueAnswer(platform::idYes);
    CheckOverdueItems(nullptr, &plan.el());

    EXPECT_EQ(item->level, 'H');
    EXPECT_EQ(item->lastUpdate, kToday);
    EXPECT_EQ(item->flags, kItemFlagChangedByProgram);
    EXPECT_EQ(item->scoreTotal, 0);
    EXPECT_EQ(yes->answer, kAnswerUnknown);
    EXPECT_EQ(partial->answer, kAnswerUnknown);
    // Only the answer is reset. The partial tenths stay, which is why the new text below reads
    // "?,7".
    EXPECT_EQ(partial->partial, 7);
    EXPECT_EQ(notApplicable->answer, kAnswerNotApplicable);
    ASSERT_EQ(templateCalls.size(), 1u);
    EXPECT_EQ(templateCalls[0].oldText, "L");
    // All three questions are reported, including the one whose answer does not change, so old and
    // new text may be equal.
    ASSERT_EQ(answerCalls.size(), 3u);
    EXPECT_EQ(answerCalls[0].objectId, yes->objectId);
    EXPECT_EQ(answerCalls[0].code, "QANS");
    // The text is the answer's sign, a comma and the partial tenths.
    EXPECT_EQ(answerCalls[0].oldText, "Y,5");
    EXPECT_EQ(answerCalls[0].newText, "?,5");
    EXPECT_EQ(answerCalls[0].changeCode, 16);
    EXPECT_EQ(answerCalls[1].oldText, "P,7");
    EXPECT_EQ(answerCalls[1].newText, "?,7");
    EXPECT_EQ(answerCalls[2].oldText, "-,5"); // N/A: logged unchanged
    EXPECT_EQ(answerCalls[2].newText, "-,5");
    EXPECT_TRUE(plan.el().modified);
    ASSERT_EQ(debugLines.size(), 1u);
    // The log line names the template by its category and its number, both 1 here.
    EXPECT_EQ(debugLines[0], JulianToText(kToday) + ": reset A-1.1");
}

TEST_F(OverdueCheck, ActivityNotYetBegunOrAlreadySeenIsLeftAlone) {
    Plan plan;
    plan.addTemplate('L', 0, kToday + 1, 0);
    // The last update falls on the very day the activity began. That counts as seen, so the
    // template must have been updated strictly before that day to be reset.
    plan.addTemplate('L', 0, kToday - 3, kToday - 3);
    CheckOverdueItems(nullptr, &plan.el());
    EXPECT_TRUE(ui_.calls().empty());
    EXPECT_FALSE(plan.el().modified);
}

TEST_F(OverdueCheck, OverdueYesAndPartialAnswersBecomeUnknown) {
    Plan plan;
    TTemplate* item = plan.addTemplate('M', 0, 0, 0);
    // Overdue too, but a No claims nothing that could have lapsed, so it is expected to stay.
    TQuestion* no = plan.addQuestion(*item, kAnswerNo, 5, kToday - 1);
    TQuestion* partial = plan.addQuestion(*item, kAnswerPartial, 7, kToday - 1);
    TQuestion* dueToday = plan.addQuestion(*item, kAnswerYes, 5, kToday);
    TQuestion* yes = plan.addQuestion(*item, kAnswerYes, 5, kToday - 2);
    ASSERT_EQ(item->scoreTotal, 7 + 10 + 10);
    // Set after the Plan is built, to show that read-only elements go through the same check as
    // writable ones.
    plan.el().openMode = kOpenModeReadOnly;
    ui_.queueAnswer(platform::idYes);
    CheckOverdueItems(nullptr, &plan.el());

    ASSERT_EQ(Prompts(), std::vector<std::string>{kOverdueAnswersPrompt});
    EXPECT_EQ(no->answer, kAnswerNo);
    EXPECT_EQ(partial->answer, kAnswerUnknown);
    EXPECT_EQ(partial->partial, 7);
    EXPECT_EQ(partial->compliant, 0);
    EXPECT_EQ(dueToday->answer, kAnswerYes);
    EXPECT_EQ(yes->answer, kAnswerUnknown);
    // The total drops by what the two reset questions had scored: 27 - 7 - 10 = 10.
    EXPECT_EQ(item->scoreTotal, 10); // the question due today keeps its score
    // Resetting single answers does not touch the template's level, so no template change is
    // reported either.
    EXPECT_EQ(item->level, 'M');
    EXPECT_TRUE(templateCalls.empty());
    ASSERT_EQ(answerCalls.size(), 2u);
    EXPECT_TRUE(plan.el().modified); // read-only elements too
}

TEST_F(OverdueCheck, NoAnswerLeavesItemsAndAsksAgainForTheNextElement) {
    Plan first;
    TTemplate* item = first.addTemplate('T', kToday - 1, 0, 0);
    TQuestion* question = first.addQuestion(*item, kAnswerYes, 5, kToday - 1);
    Plan second;
    second.addTemplate('T', kToday - 1, 0, 0);
    // The replies are used in order: templates of the first element, answers of the first element,
    // templates of the second. A plain No holds for one kind of prompt in one element.
    ui_.queueAnswer(platform::idNo);
    ui_.queueAnswer(platform::idNo);
    ui_.queueAnswer(platform::idYes);
    ResetOverduePrompts(false);
    CheckOverdueItems(nullptr, &first.el());
    EXPECT_EQ(item->level, 'T');
    EXPECT_EQ(question->answer, kAnswerYes);
    EXPECT_FALSE(first.el().modified);
    CheckOverdueItems(nullptr, &second.el());
    EXPECT_EQ(Prompts(), (std::vector<std::string>{kOverdueTemplatesPrompt, kOverdueAnswersPrompt,
                                                   kOverdueTemplatesPrompt}));
    EXPECT_EQ(second.templates[0]->level, 'H');
}

TEST_F(OverdueCheck, NoToAllSilencesThePromptsForTheBatch) {
    Plan first;
    TTemplate* a = first.addTemplate('T', kToday - 1, 0, 0);
    first.addQuestion(*a, kAnswerYes, 5, kToday - 1);
    // A second template and question in the same element, to show that the reply also covers what
    // comes later in it.
    TTemplate* b = first.addTemplate('T', kToday - 1, 0, 0);
    TQuestion* later = first.addQuestion(*b, kAnswerYes, 5, kToday - 1);
    Plan second;
    second.addTemplate('T', kToday - 1, 0, 0);
    // One reply for each kind of prompt; silencing the templates does not silence the answers.
    ui_.queueAnswer(platform::idNoToAll);
    ui_.queueAnswer(platform::idNoToAll);
    ResetOverduePrompts(false);
    CheckOverdueItems(nullptr, &first.el());
    CheckOverdueItems(nullptr, &second.el());
    // Two prompts in total for three overdue templates and two overdue answers, as neither the
    // rest of the first element nor the second one asks again.
    EXPECT_EQ(Prompts(),
              (std::vector<std::string>{kOverdueTemplatesPrompt, kOverdueAnswersPrompt}));
    EXPECT_EQ(templatePrompt, platform::idNoToAll);
    EXPECT_EQ(answerPrompt, platform::idNoToAll);
    EXPECT_EQ(later->answer, kAnswerYes);
    EXPECT_TRUE(templateCalls.empty());
    EXPECT_TRUE(answerCalls.empty());
    // The element counts as checked even though nothing was asked or changed.
    EXPECT_EQ(second.el().overdueChecked, 1);

    // A new batch asks again; Yes to All from the start asks nothing and changes everything.
    ResetOverduePrompts(true);
    // The second element is already marked as checked, yet it is processed again: overdueChecked
    // does not stop a repeated call.
    CheckOverdueItems(nullptr, &second.el());
    // Still the two prompts from the first batch, so this pass asked nothing.
    EXPECT_EQ(ui_.calls().size(), 2u);
    EXPECT_EQ(second.templates[0]->level, 'H');
}
