/*
 * Covers how due dates are worded, how actions are ordered by them, which action is due next, and
 * what happens to later actions when one slips. The fixture replaces the user interface with a
 * scripted one and fixes today's date, so no test depends on a dialog or the calendar. Tests build
 * lists with makeList, call one function and compare the resulting dates or identities in list
 * order. Sorting underlies the rest: finding the next due action and slipping one both leave the
 * list in due order, unless the user cancels.
 */
#include "model/DueDates.h"
#include "model/ModelState.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace korva;

namespace {

class DueDates : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted interface is a member of the fixture, so the previous one has to be put
        // back in TearDown before this object is destroyed.
        previousUi = platform::setUi(&scripted);
        gTestMode = true;
        gVirtualDate = EncodeJulian(2024, 5, 2);
    }
    void TearDown() override { platform::setUi(previousUi); }

    // A list of actions given as (due date, identity, completed).
    static TActionItemList
    makeList(const std::vector<std::tuple<int32_t, uint32_t, int32_t>>& setups) {
        TActionItemList list;
        for (const auto& [due, id, completed] : setups) {
            auto action = std::make_unique<TActionItem>();
            action->dueDate = due;
            action->objectId = id;
            action->completed = completed;
            appendActionItem(list, action);
        }
        return list;
    }

    // Runs to the count and not to the vector's size, because entries beyond the count may exist
    // and are not part of the list.
    static std::vector<uint32_t> Ids(const TActionItemList& list) {
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < list.count; ++i) ids.push_back(list.items[i]->objectId);
        return ids;
    }
    static std::vector<int32_t> Dates(const TActionItemList& list) {
        std::vector<int32_t> dates;
        for (size_t i = 0; i < list.count; ++i) dates.push_back(list.items[i]->dueDate);
        return dates;
    }

    platform::ScriptedUi scripted;
    platform::UiServices* previousUi = nullptr;
};

std::string textFor(int32_t today, int32_t due) {
    gVirtualDate = today;
    // The start value would remain in the result if DueDateText returned without writing anything.
    std::string text = "unchanged";
    DueDateText(due, text);
    return text;
}

} // namespace

TEST_F(DueDates, DueDateTextTable) {
    // 2 May 2024 is a Thursday.
    const auto day = [](int32_t y, int32_t m, int32_t d) { return EncodeJulian(y, m, d); };
    const int32_t thu = day(2024, 5, 2);
    const int32_t fri = day(2024, 5, 3);
    const int32_t sat = day(2024, 5, 4);
    const int32_t mon = day(2024, 5, 6);
    struct Case {
        int32_t today, due;
        const char* expected;
    };
    // No row shows more than two units, and the smaller rest is dropped. From 2 May to 20 July is
    // two months and 18 days, which gives "2 months, 2 weeks" without the last four days. From 2
    // May to 7 June is 36 days, or five weeks and one day. After whole weeks only working days
    // count: 3 to 13 May leaves Friday to Monday, which is one day.
    const Case cases[] = {
        {thu, thu - 1, "Overdue!"},
        {thu, 0, "Overdue!"},
        {thu, thu, "Due Today!"},
        {thu, fri, "1 day"},
        {thu, day(2024, 5, 7), "3 days"},   // Fri, Mon, Tue: the weekend does not count
        {thu, sat, "1 day"},                // a Saturday due date counts as the Friday
        {sat, mon, "Due by COB!"},          // from a weekend to Monday
        {sat, day(2024, 5, 5), "1 day"},    // never more days than the calendar span
        {mon, day(2024, 5, 12), "4 days"},  // to Sunday: Friday's work
        {thu, day(2024, 5, 16), "2 weeks"}, // exactly 14 days
        {fri, day(2024, 5, 13), "1 week, 1 day"},
        {sat, day(2024, 5, 13), "1 week"},
        {thu, day(2024, 6, 7), "5 weeks, 1 day"},
        {day(2024, 1, 31), day(2024, 3, 1), "4 weeks, 2 days"}, // one month after the borrow
        {thu, day(2024, 7, 2), "2 months"},
        {thu, day(2024, 7, 20), "2 months, 2 weeks"},
        {thu, day(2025, 5, 1), "11 months, 4 weeks"},
        {thu, day(2025, 6, 2), "1 year, 1 month"},
        {thu, day(2025, 5, 2), "1 year"},
        {thu, day(2026, 9, 2), "2 years, 4 months"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textFor(c.today, c.due), c.expected)
            << JulianToText(c.today) << " -> " << JulianToText(c.due);
    }
}

TEST_F(DueDates, SortByDueDateThenIdentityWithProvisionalLast) {
    const uint32_t realLow = 0x00030000;
    // Compared as a signed number this identity would be negative and sort before realLow, so the
    // order below holds only for an unsigned comparison.
    const uint32_t realHigh = 0x9E000401; // at or above $80000000, as identities often are
    TActionItemList list = makeList({
        {500, 1030, 0},
        {500, realHigh, 0},
        {0, 0x00040000, 0},
        {300, realLow + 5, 0},
        {500, 1025, 0},
        {500, realLow, 0},
        {0, 1026, 0},
    });
    SortActionsByDueDate(list);
    // Undated actions come first, since their date is 0. Within one date the small provisional
    // identities go last: 1026 follows 0x00040000 although it is the lower number, and 1025 and
    // 1030 follow both real ones.
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{0x00040000, 1026, realLow + 5, realLow, realHigh,
                                                1025, 1030}));
    EXPECT_EQ(Dates(list), (std::vector<int32_t>{0, 0, 300, 500, 500, 500, 500}));
}

TEST_F(DueDates, SortLeavesEntriesBeyondTheCountAlone) {
    TActionItemList list = makeList({{300, 0x30001, 0}, {200, 0x30002, 0}, {100, 0x30003, 0}});
    // The third entry has the earliest date, so it would move to the front if the sort covered the
    // whole vector.
    list.count = 2;
    SortActionsByDueDate(list);
    EXPECT_EQ(list.items[0]->dueDate, 200);
    EXPECT_EQ(list.items[1]->dueDate, 300);
    EXPECT_EQ(list.items[2]->dueDate, 100);
}

TEST_F(DueDates, NextDueActionIsTheFirstOpenOneInDueOrder) {
    struct Case {
        std::vector<std::tuple<int32_t, uint32_t, int32_t>> actions;
        int32_t index, date;
    };
    // The expected index refers to the sorted list, not to the order given. In the fourth row
    // sorting yields 300, 400, 500; the action at 300 is completed, so the one at 400 is next, at
    // index 1.
    const Case cases[] = {
        {{}, -1, 0},
        {{{0, 0x30000, 0}}, 0, 0},                           // open without a date
        {{{400, 0x30000, 350}, {300, 0x30001, 290}}, -1, 0}, // all completed
        {{{400, 0x30000, 0}, {300, 0x30001, 290}, {500, 0x30002, 0}}, 1, 400},
        {{{-5, 0x30000, 0}, {700, 0x30001, 0}}, 1, 700},   // negative dates are passed over
        {{{600, 0x30000, -1}, {700, 0x30001, 0}}, 0, 600}, // a negative completion is open
    };
    for (const Case& c : cases) {
        TActionItemList list = makeList(c.actions);
        // Neither 42 is a valid outcome here, so the checks show that both fields are written even
        // when nothing is due and they become -1 and 0.
        list.nextDueIndex = 42;
        list.nextDueDate = 42;
        EXPECT_EQ(FindNextDueAction(list), c.date);
        EXPECT_EQ(list.nextDueIndex, c.index);
        EXPECT_EQ(list.nextDueDate, c.date);
    }
    TActionItemList list = makeList({{900, 0x30000, 0}, {800, 0x30001, 0}});
    EXPECT_EQ(NextDueDate(&list), 800);
    // The action due at 800 was added second, so index 0 shows that NextDueDate sorted the list as
    // well.
    EXPECT_EQ(list.nextDueIndex, 0);
    EXPECT_EQ(NextDueDate(nullptr), 0);
}

TEST_F(DueDates, SlipMovesLaterActionsOnYes) {
    const int32_t d = EncodeJulian(2024, 6, 1);
    TActionItemList list = makeList({{d, 0x30000, 0}, {d + 5, 0x30001, 0}, {d + 9, 0x30002, 0}});
    scripted.queueAnswer(platform::idYes);
    EXPECT_TRUE(SlipActionDueDate(list, 1, d + 15));
    // The chosen action moves from d + 5 to d + 15, a slip of ten days, and the later one moves by
    // the same ten from d + 9 to d + 19. The earlier one stays.
    EXPECT_EQ(Dates(list), (std::vector<int32_t>{d, d + 15, d + 19}));
    ASSERT_EQ(scripted.calls().size(), 1u);
    EXPECT_EQ(scripted.calls()[0].text, kSlipLaterActionsMessage);
    EXPECT_EQ(scripted.calls()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(scripted.calls()[0].buttons, platform::buttons::YesNoCancel);
    EXPECT_EQ(list.nextDueIndex, 0);
    EXPECT_EQ(list.nextDueDate, d);
}

TEST_F(DueDates, SlipOnNoMovesOneActionAndResorts) {
    const int32_t d = EncodeJulian(2024, 6, 1);
    TActionItemList list = makeList({{d, 0x30000, 0}, {d + 5, 0x30001, 0}, {d + 9, 0x30002, 0}});
    scripted.queueAnswer(platform::idNo);
    EXPECT_TRUE(SlipActionDueDate(list, 0, d + 7));
    // Only the first action moves, to d + 7, which puts it between the others. The next due date
    // therefore becomes d + 5, that of a different action.
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{0x30001, 0x30000, 0x30002}));
    EXPECT_EQ(Dates(list), (std::vector<int32_t>{d + 5, d + 7, d + 9}));
    EXPECT_EQ(list.nextDueDate, d + 5);
}

TEST_F(DueDates, SlipCancelChangesNothing) {
    const int32_t d = EncodeJulian(2024, 6, 1);
    // The list is deliberately out of order, so that even a sort without any date change would be
    // noticed.
    TActionItemList list = makeList({{d + 5, 0x30001, 0}, {d, 0x30000, 0}});
    scripted.queueAnswer(platform::idCancel);
    EXPECT_FALSE(SlipActionDueDate(list, 0, d + 30));
    EXPECT_EQ(Dates(list), (std::vector<int32_t>{d + 5, d})); // not even re-sorted
    EXPECT_EQ(list.nextDueIndex, -1);
}

TEST_F(DueDates, SlipWithoutAQuestion) {
    const int32_t d = EncodeJulian(2024, 6, 1);
    TActionItemList list = makeList({{d, 0x30000, 0}, {d + 5, 0x30001, 0}});

    // An index outside the list counts as nothing to do and returns true; false is left for a
    // cancelled question.
    EXPECT_TRUE(SlipActionDueDate(list, -1, d + 50)); // no action
    EXPECT_TRUE(SlipActionDueDate(list, 2, d + 50));  // past the list
    EXPECT_TRUE(SlipActionDueDate(list, 0, d));       // same date
    EXPECT_EQ(Dates(list), (std::vector<int32_t>{d, d + 5}));

    EXPECT_TRUE(SlipActionDueDate(list, 1, d + 8)); // the last action
    EXPECT_EQ(Dates(list), (std::vector<int32_t>{d, d + 8}));

    // An action that had no due date receives one; the dated actions stay where they are.
    TActionItemList undated = makeList({{0, 0x30002, 0}, {d, 0x30000, 0}, {d + 5, 0x30001, 0}});
    // An action without a date gives no distance to move the others by, so no question arises
    // although later actions follow it.
    EXPECT_TRUE(SlipActionDueDate(undated, 0, d + 2));
    EXPECT_EQ(Dates(undated), (std::vector<int32_t>{d, d + 2, d + 5}));
    EXPECT_TRUE(scripted.calls().empty());
}

TEST_F(DueDates, SlipStopsAtTheLastDateOfTheCentury) {
    TActionItemList list = makeList({{kLatestActionDate - 100, 0x30000, 0},
                                     {kLatestActionDate - 50, 0x30001, 0},
                                     {kLatestActionDate - 10, 0x30002, 0}});
    scripted.queueAnswer(platform::idYes);
    EXPECT_TRUE(SlipActionDueDate(list, 0, kLatestActionDate - 30));
    // The slip is 70 days, from 100 before the limit to 30 before it. The others would land 20 and
    // 60 days past the limit, so both are held at it.
    EXPECT_EQ(Dates(list),
              (std::vector<int32_t>{kLatestActionDate - 30, kLatestActionDate, kLatestActionDate}));

    TActionItemList single = makeList({{EncodeJulian(2024, 6, 1), 0x30000, 0}});
    // The limit also applies to the date asked for, not just to the actions moved along with it.
    EXPECT_TRUE(SlipActionDueDate(single, 0, kLatestActionDate + 400));
    EXPECT_EQ(single.items[0]->dueDate, kLatestActionDate);
    EXPECT_EQ(kLatestActionDate, EncodeJulian(2099, 12, 31));
}
