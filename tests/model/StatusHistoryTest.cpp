#include "model/StatusHistory.h"
#include "model/ModelState.h"
#include "model/UteqDates.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korva;

namespace {

constexpr int32_t kDay = 2451545; // 1 January 2000
constexpr uint16_t kDayWord = 0x6859;

THistoryEntry Entry(uint16_t date, uint16_t state, uint16_t value) {
    THistoryEntry entry;
    entry.date = date;
    entry.state = state;
    entry.value = value;
    return entry;
}

bool Same(const THistoryEntry& a, const THistoryEntry& b) {
    return a.date == b.date && a.state == b.state && a.value == b.value;
}

class StatusHistory : public ::testing::Test {
protected:
    void SetUp() override {
        gTestMode = true;
        gVirtualDate = kDay;
        element = std::make_unique<TElement>();
    }

    template <class T> T* AddItem(int32_t group) {
        std::unique_ptr<TItem> record = std::make_unique<T>();
        return static_cast<T*>(appendItem(element->riskTypes[static_cast<size_t>(group)], record));
    }
    TQuestion* addQuestion() {
        auto record = std::make_unique<TQuestion>();
        return appendQuestion(element->riskTypes[0], record);
    }

    std::unique_ptr<TElement> element;
};

} // namespace

TEST_F(StatusHistory, EntriesOfEachRecordKind) {
    TTemplate templ;
    templ.level = 'M';
    templ.perfImpact = 3;
    templ.safeImpact = 0;
    templ.costImpact = 2;
    templ.schdImpact = 6;
    templ.scoreTotal = 45;
    templ.weightTotal = 70;
    THistoryEntry entry = templateHistoryEntry(templ, kDay);
    EXPECT_TRUE(Same(entry, Entry(kDayWord, 9750, 643))); // 642.86 rounded
    templ.weightTotal = 0;
    EXPECT_EQ(templateHistoryEntry(templ, kDay).value, 0);
    templ.weightTotal = 100;
    templ.scoreTotal = -5;
    EXPECT_EQ(templateHistoryEntry(templ, kDay).value, 0xFFCE); // -50 in the 16-bit word

    TQuestion question;
    question.answer = kAnswerPartial;
    question.partial = 5;
    question.maxWeight = 10;
    EXPECT_TRUE(Same(questionHistoryEntry(question, kDay), Entry(kDayWord, 1282, 10)));

    TProblem problem;
    problem.probability = 4;
    problem.perfImpact = 1;
    problem.safeImpact = 2;
    problem.costImpact = 3;
    problem.schdImpact = 4;
    EXPECT_TRUE(Same(riskHistoryEntry(problem, kDay), Entry(kDayWord, 17052, 0)));
    // An impact out of range stays in its own three bits.
    problem.costImpact = 9;
    EXPECT_EQ(riskHistoryEntry(problem, kDay).state, 4 * 4096 + 512 + 128 + 8 + 4);
}

TEST_F(StatusHistory, LevelCodesFollowTheirLetters) {
    const char letters[] = {'L', 'M', 'H', 'X', 'N', 'T', '*', 'Q', 'l', '\0'};
    const uint16_t codes[] = {1, 2, 3, 4, 5, 6, 7, 0, 0, 0};
    for (size_t i = 0; i < std::size(letters); ++i) {
        EXPECT_EQ(historyLevelCode(letters[i]), codes[i]) << int(letters[i]);
    }
}

TEST_F(StatusHistory, DecodeUnpacksDateLevelAndImpacts) {
    int32_t date = 0;
    uint8_t level = 0;
    std::array<uint8_t, 4> impacts{};
    DecodeHistoryEntry(Entry(kDayWord, 9750, 643), date, level, impacts);
    EXPECT_EQ(date, kDay);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(impacts, (std::array<uint8_t, 4>{3, 0, 2, 6}));

    DecodeHistoryEntry(Entry(0xFFFF, 0xFFFF, 0), date, level, impacts);
    EXPECT_EQ(date, 0x250000 + 0xFFFF); // 17 April 2106, the last day the word can hold
    EXPECT_EQ(level, 15);
    EXPECT_EQ(impacts, (std::array<uint8_t, 4>{7, 7, 7, 7}));
}

TEST_F(StatusHistory, AppendRule) {
    THistory history;
    EXPECT_EQ(AppendHistoryEntry(history, Entry(100, 1, 2)), 1);
    // Same state and value: nothing, on the same day or any later one.
    EXPECT_EQ(AppendHistoryEntry(history, Entry(100, 1, 2)), 0);
    EXPECT_EQ(AppendHistoryEntry(history, Entry(105, 1, 2)), 0);
    EXPECT_EQ(history.count, 1);
    // Another state on a later day: a new entry.
    EXPECT_EQ(AppendHistoryEntry(history, Entry(106, 3, 2)), 2);
    // Another value on the same day: the last entry is replaced.
    EXPECT_EQ(AppendHistoryEntry(history, Entry(106, 3, 9)), 2);
    ASSERT_EQ(history.count, 2);
    EXPECT_TRUE(Same(history.entries[0], Entry(100, 1, 2)));
    EXPECT_TRUE(Same(history.entries[1], Entry(106, 3, 9)));
    // Back to an earlier state is a change too.
    EXPECT_EQ(AppendHistoryEntry(history, Entry(107, 1, 2)), 3);
}

TEST_F(StatusHistory, AppendCopesWithCountsThatDisagreeWithTheEntries) {
    THistory spare; // array longer than the count: the slot after the count is reused
    spare.entries = {Entry(1, 1, 1), Entry(2, 2, 2), Entry(3, 3, 3)};
    spare.count = 1;
    EXPECT_EQ(AppendHistoryEntry(spare, Entry(5, 5, 5)), 2);
    EXPECT_EQ(spare.entries.size(), 3u);
    EXPECT_TRUE(Same(spare.entries[1], Entry(5, 5, 5)));

    THistory short_; // count beyond the array: the array grows to it
    short_.count = 3;
    short_.entries = {Entry(1, 1, 1)};
    EXPECT_EQ(AppendHistoryEntry(short_, Entry(5, 5, 5)), 4);
    ASSERT_EQ(short_.entries.size(), 4u);
    EXPECT_TRUE(Same(short_.entries[3], Entry(5, 5, 5)));

    THistory negative;
    negative.count = -4;
    EXPECT_EQ(AppendHistoryEntry(negative, Entry(5, 5, 5)), 1);
    EXPECT_EQ(negative.count, 1);

    THistory full;
    full.count = INT16_MAX;
    full.entries.resize(INT16_MAX);
    EXPECT_EQ(AppendHistoryEntry(full, Entry(5, 5, 5)), 0);
    EXPECT_EQ(full.count, INT16_MAX);
}

TEST_F(StatusHistory, SnapshotsOfAWholeElement) {
    TTemplate* templ = AddItem<TTemplate>(0);
    templ->level = 'L';
    templ->perfImpact = 2;
    templ->weightTotal = 10;
    templ->scoreTotal = 10;
    TQuestion* first = addQuestion();
    first->answer = kAnswerYes;
    first->maxWeight = 10;
    TQuestion* second = addQuestion();
    TProdRisk* risk = AddItem<TProdRisk>(1);
    risk->probability = 3;
    risk->perfImpact = 4;
    TProblem* problem = AddItem<TProblem>(2);
    problem->probability = 1;

    TakeStatusSnapshots(*element);
    ASSERT_EQ(templ->history.count, 1);
    EXPECT_TRUE(Same(templ->history.entries[0], Entry(kDayWord, 1 * 4096 + 2 * 512, 1000)));
    EXPECT_TRUE(Same(first->history.entries[0], Entry(kDayWord, 0x0500, 10)));
    EXPECT_TRUE(Same(second->history.entries[0], Entry(kDayWord, 0x0503, 0)));
    EXPECT_TRUE(Same(risk->history.entries[0], Entry(kDayWord, 3 * 4096 + 4 * 512, 0)));
    EXPECT_TRUE(Same(problem->history.entries[0], Entry(kDayWord, 1 * 4096, 0)));

    // A second save the same day after a change keeps one entry with the later state.
    risk->safeImpact = 5;
    TakeStatusSnapshots(*element);
    ASSERT_EQ(risk->history.count, 1);
    EXPECT_EQ(risk->history.entries[0].state, 3 * 4096 + 4 * 512 + 5 * 64);

    // A later save with nothing changed adds nothing anywhere.
    gVirtualDate = kDay + 3;
    TakeStatusSnapshots(*element);
    EXPECT_EQ(templ->history.count, 1);
    EXPECT_EQ(first->history.count, 1);
    EXPECT_EQ(risk->history.count, 1);
    EXPECT_EQ(problem->history.count, 1);

    // A change on a later day is a new entry of that record only.
    second->answer = kAnswerNo;
    TakeStatusSnapshots(*element);
    ASSERT_EQ(second->history.count, 2);
    EXPECT_TRUE(Same(second->history.entries[1], Entry(kDayWord + 3, 0x0501, 0)));
    EXPECT_EQ(first->history.count, 1);
}
