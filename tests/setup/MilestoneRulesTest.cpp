// The milestone rules: the milestone file written and read back, damaged files, the date
// shift and its 2099 limit, sorting and moving, the checks of Ok with their messages, what Ok
// writes, and the issues of Set Milestone Dates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/ElementFixtures.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"
#include "setup/MilestoneFile.h"
#include "setup/MilestoneRules.h"

namespace korva {
namespace {

// Gives the day number that milestone dates are stored as, so the tests can move and space dates
// with plain integer arithmetic. Zero is kept for "no date".
int32_t Day(int32_t year, int32_t month, int32_t day) {
    return EncodeJulian(year, month, day);
}

// Fills entries 0 to 11 and leaves the rest of the array as default entries. Twelve is enough to
// need two-digit entry numbers in the file, and the third text line "3:" looks just like an entry
// header, so a reader that does not respect the description's closing mark would split the entry
// there.
MilestoneWorkSet twelveMilestones() {
    MilestoneWorkSet set;
    set.count = 12;
    for (int32_t i = 0; i < 12; ++i) {
        MilestoneEntry& m = set.entries[static_cast<size_t>(i)];
        m.name = "MS" + std::to_string(i);
        m.caption = "Caption of milestone " + std::to_string(i);
        // Descriptions may span lines and hold a lone "<<" or a line like an entry's number.
        m.text = "Line one of " + std::to_string(i) + "\r\nsecond << line\r\n3:";
        // Steps of 30 days keep the dates strictly increasing: i = 1 gives 31 January 2024 and i =
        // 11 gives 26 November 2024.
        m.date = Day(2024, 1, 1) + 30 * i;
    }
    return set;
}

// Swaps a scripted user interface in for the length of one test, so that message boxes are
// recorded and answered from a queue. The former interface is put back afterwards because the
// setting is global. The tests declared with plain TEST do not get this.
class MilestoneTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = platform::setUi(&ui); }
    void TearDown() override { platform::setUi(previous_); }
    platform::ScriptedUi ui;

private:
    platform::UiServices* previous_ = nullptr;
};

TEST(MilestoneFile, TwelveMilestonesComeBackWithTheirSpacingFromMilestoneZerosDate) {
    const MilestoneWorkSet written = twelveMilestones();
    const std::string text = formatMilestoneFile(written);
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix of the file and not merely that the text occurs somewhere.
    EXPECT_EQ(text.rfind("0:\r\nMS0\r\nCaption of milestone 0\r\n>>Line one of 0\r\nsecond << "
                         "line\r\n3:<<\r\n01/01/2024\r\n\r\n1:\r\nMS1\r\n",
                         0),
              0u);
    EXPECT_NE(text.find("11:\r\nMS11\r\n"), std::string::npos);

    MilestoneWorkSet read;
    // The target set starts out unlike the file on purpose: a smaller count, a leftover name in
    // entry 5 and another date on entry 0. Reading must raise the count to 12 and overwrite the
    // name, yet keep entry 0's date as the base for the others.
    read.count = 3;
    read.entries[0].date = Day(2030, 6, 1);
    read.entries[5].name = "old";
    int32_t highest = -1;
    ASSERT_TRUE(parseMilestoneFile(text, read, highest));
    EXPECT_EQ(highest, 11);
    EXPECT_EQ(read.count, 12);
    for (size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.entries[i].name, written.entries[i].name);
        EXPECT_EQ(read.entries[i].caption, written.entries[i].caption);
        EXPECT_EQ(read.entries[i].text, written.entries[i].text);
        // Entry 0 keeps its own date and the others keep their distance from it. Entry 2 is 60
        // days after entry 0 in the file, so it lands on 31 July 2030, 60 days after 1 June 2030.
        EXPECT_EQ(read.entries[i].date, Day(2030, 6, 1) + 30 * static_cast<int32_t>(i));
    }
    EXPECT_EQ(read.entries[12], MilestoneEntry{}); // entries not in the file are emptied
    // Written again, the file is the same but for the moved dates.
    MilestoneWorkSet same = written;
    // Here entry 0 already has the date given in the file, so the dates move by zero days and the
    // text comes out identical.
    ASSERT_TRUE(parseMilestoneFile(text, same, highest));
    EXPECT_EQ(formatMilestoneFile(same), text);
}

// The spacing is measured from the file's entry 0. When that has no date there is nothing to
// measure from, so dates are taken over unmoved, and an entry without a date keeps the one in the
// set.
TEST(MilestoneFile, AnUndatedEntryZeroAppliesTheLaterDatesAsTheyStand) {
    MilestoneWorkSet set;
    set.count = 2;
    set.entries[0].date = Day(2030, 1, 1);
    set.entries[2].date = Day(2031, 1, 1);
    const std::string text = "0:\r\nA\r\nCa\r\n>>Da<<\r\n  /  /    \r\n\r\n"
                             "1:\r\nB\r\nCb\r\n>>Db<<\r\n03/01/2020\r\n\r\n"
                             "2:\r\nC\r\nCc\r\n>>Dc<<\r\n  /  /    \r\n\r\n";
    int32_t highest = -1;
    ASSERT_TRUE(parseMilestoneFile(text, set, highest));
    // The count follows the highest entry number, not the former count: entries 0 to 2 make it 3,
    // where it was 2.
    EXPECT_EQ(set.count, 3);
    EXPECT_EQ(set.entries[0].date, Day(2030, 1, 1));
    // The file writes the month first, so 03/01/2020 is 1 March. It is accepted although it lies
    // before the date of entry 0.
    EXPECT_EQ(set.entries[1].date, Day(2020, 3, 1));
    EXPECT_EQ(set.entries[2].date, Day(2031, 1, 1)); // no date in the file: kept
    EXPECT_EQ(set.entries[2].text, "Dc");
}

TEST(MilestoneFile, ReadDatesStayInsideThePickersRange) {
    MilestoneWorkSet set;
    set.count = 2;
    set.entries[0].date = Day(2099, 12, 1);
    // The year 2000 has 366 days, so entry 1 should land 366 days after 1 December 2099, on 2
    // December 2100. That is past the last allowed day, and the date is cut back to it. The text
    // also ends without the blank line after its last entry, which is accepted.
    const std::string text = "0:\r\nA\r\nC\r\n>>D<<\r\n01/01/2000\r\n\r\n"
                             "1:\r\nB\r\nC\r\n>>D<<\r\n01/01/2001\r\n";
    int32_t highest = -1;
    ASSERT_TRUE(parseMilestoneFile(text, set, highest));
    EXPECT_EQ(set.entries[1].date, kMilestoneMaxDay);
}

// Reading is all or nothing: a failed parse must leave both the count and the entries as they
// were. The last case matters most, since its entry 0 is sound and would already be in the set if
// entries were stored as they are read.
TEST(MilestoneFile, DamagedFilesChangeNothing) {
    const std::string good = "0:\r\nA\r\nC\r\n>>D<<\r\n01/01/2020\r\n\r\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no entry", "hello\r\nworld\r\n"},
        {"cut after the number", "0:\r\nA"},
        {"description never closed", "0:\r\nA\r\nC\r\n>>D\r\n01/01/2020\r\n"},
        {"no description", "0:\r\nA\r\nC\r\n"},
        {"name too long", "0:\r\n" + std::string(13, 'n') + "\r\nC\r\n>>D<<\r\n\r\n"},
        {"description too long", "0:\r\nA\r\nC\r\n>>" + std::string(1025, 'd') + "<<\r\n\r\n"},
        {"too large", good + std::string(kMaxMilestoneFileBytes, ' ')},
        {"a later entry cut short", good + "1:\r\nB\r\nC\r\n>>D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh, fully filled set for each case keeps one case from hiding what another wrote.
        // The highest entry number is not checked, so nothing is promised about it after a
        // failure.
        MilestoneWorkSet set = twelveMilestones();
        const MilestoneWorkSet before = set;
        int32_t highest = -1;
        EXPECT_FALSE(parseMilestoneFile(c.text, set, highest));
        EXPECT_EQ(set.count, before.count);
        EXPECT_TRUE(set.entries == before.entries);
    }
}

TEST(MilestoneDates, ShiftMovesLaterDatedMilestonesAndStopsAtTheEndOf2099) {
    std::array<int32_t, 5> dates{Day(2099, 12, 20), Day(2099, 12, 25), 0, Day(2099, 12, 28),
                                 Day(2099, 12, 31)};
    // The arguments are the dates, their count, the index of the edited milestone and the date it
    // had before the edit. Each of the three calls fails one condition: the date must have
    // changed, it must have been set before, and a later milestone must exist.
    EXPECT_FALSE(dateShiftApplies(dates.data(), 5, 0, dates[0]));        // unchanged
    EXPECT_FALSE(dateShiftApplies(dates.data(), 5, 0, 0));               // no date on entry
    EXPECT_FALSE(dateShiftApplies(dates.data(), 5, 4, Day(2099, 1, 1))); // nothing later
    // Milestone 0 moves from 20 to 27 December, which is the shift of 7 days passed on below.
    dates[0] = Day(2099, 12, 27);
    ASSERT_TRUE(dateShiftApplies(dates.data(), 5, 0, Day(2099, 12, 20)));
    const std::vector<int32_t> changed = shiftLaterDates(dates.data(), 5, 0, 7);
    // Only dates that really changed are reported. 25 and 28 December would pass into January 2100
    // and are cut back to the last day, so 1 and 3 are listed. Index 2 has no date, and index 4
    // already stands on the last day, so neither is.
    EXPECT_EQ(changed, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(dates[1], kMilestoneMaxDay);
    EXPECT_EQ(dates[2], 0); // undated ones stay undated
    EXPECT_EQ(dates[3], kMilestoneMaxDay);
    EXPECT_EQ(dates[4], kMilestoneMaxDay);
}

// A date of 0 means undated and must not sort as the smallest number. The two entries dated 100
// stand in the list as "b", "B" and come out the other way round, so ties are settled by the name
// and not by the former order.
TEST(MilestoneDates, SortPutsUndatedLastAndEqualDatesByName) {
    MilestoneWorkSet set;
    set.count = 5;
    const MilestoneEntry entries[] = {{"Late", "", "", 300},
                                      {"None", "", "", 0},
                                      {"b", "", "", 100},
                                      {"B", "", "", 100},
                                      {"Early", "", "", 50}};
    std::copy(std::begin(entries), std::end(entries), set.entries.begin());
    SortMilestones(set);
    std::vector<std::string> names;
    for (int32_t i = 0; i < set.count; ++i)
        names.push_back(set.entries[static_cast<size_t>(i)].name);
    EXPECT_EQ(names, (std::vector<std::string>{"Early", "B", "b", "Late", "None"}));
}

TEST(MilestoneDates, MovingARowShiftsThoseBetween) {
    MilestoneWorkSet set;
    set.count = 4;
    for (int32_t i = 0; i < 4; ++i)
        set.entries[static_cast<size_t>(i)].name = std::string(1, char('A' + i));
    // The arguments are the row to take and the index it ends up at. Moving row 0 to 2 lets B and
    // C step up by one and puts A at index 2; moving row 3 to 0 pushes the others down.
    moveMilestone(set, 0, 2);
    EXPECT_EQ(set.entries[0].name + set.entries[1].name + set.entries[2].name + set.entries[3].name,
              "BCAD");
    moveMilestone(set, 3, 0);
    EXPECT_EQ(set.entries[0].name + set.entries[1].name + set.entries[2].name + set.entries[3].name,
              "DBCA");
}

TEST_F(MilestoneTest, OkChecksComeInOrderWithTheirMessages) {
    MilestoneWorkSet set;
    set.count = 3;
    // The set breaks two rules at once, an undated B and a blank caption on C. Only the message
    // about dates appears, because the first check that fails ends the run.
    set.entries[0] = {"A", "Ca", "Da", 100};
    set.entries[1] = {"B", "Cb", "Db", 0};
    set.entries[2] = {"C", "", "Dc", 300};
    bool sorted = false;
    EXPECT_FALSE(confirmMilestoneOk(set, sorted));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kAllDatesMessage);

    // A blank caption: Ok stops, Ignore goes on to the order check.
    set.entries[1].date = 50;
    ui.clear();
    ui.queueAnswer(platform::idOk);
    EXPECT_FALSE(confirmMilestoneOk(set, sorted));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kBlankFieldsMessage);
    EXPECT_EQ(ui.calls()[0].buttons, platform::buttons::OK | platform::buttons::Ignore);

    ui.clear();
    ui.queueAnswer(platform::idIgnore);
    // With B dated 50 after A dated 100 the order check fails. Answering No must leave the entries
    // alone and the sorted flag false.
    ui.queueAnswer(platform::idNo);
    EXPECT_FALSE(confirmMilestoneOk(set, sorted));
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[1].text,
              "\"A\" and \"B\" are not in order!\r\rYou can re-order them by date; if you do not, "
              "then\ryou MUST correct the dates so that the milestones\rARE in order, before you "
              "can exit this dialog.\r\rRe-order milestones?");
    EXPECT_FALSE(sorted);
    EXPECT_EQ(set.entries[0].name, "A");

    ui.clear();
    ui.queueAnswer(platform::idIgnore);
    ui.queueAnswer(platform::idYes);
    // Sorting by date gives B 50, A 100, C 300. The result is still false, so a caller must look
    // at the sorted flag to learn that the entries have changed places.
    EXPECT_FALSE(confirmMilestoneOk(set, sorted)); // sorted, but the window stays open
    EXPECT_TRUE(sorted);
    EXPECT_EQ(set.entries[0].name + set.entries[1].name + set.entries[2].name, "BAC");

    // Sorting cannot help when two dates are equal, so this case gets its own message and no offer
    // to re-order. The caption is filled in as well, or the blank field message would come first.
    set.entries[1].date = 50; // B and A now share a date
    set.entries[2].caption = "Cc";
    ui.clear();
    EXPECT_FALSE(confirmMilestoneOk(set, sorted));
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text,
              "B must be *earlier* than A!\r\rMilestone phases (the period between "
              "successive\rmilestones) must be at least one day long, so it is not\rpossible for "
              "two milestones to have the same date!");

    // The dates are now 50, 60 and 300, strictly increasing, so Ok passes without a single
    // message.
    set.entries[1].date = 60;
    ui.clear();
    EXPECT_TRUE(confirmMilestoneOk(set, sorted));
    EXPECT_TRUE(ui.calls().empty());
}

TEST(MilestoneDates, OkWritesOnlyChangesAndPlacesProcessRisksAgain) {
    TElementShape shape;
    shape.milestones = 4;
    shape.transactions = false;
    auto element = makeFixtureElement(shape);
    // The mark is cleared first so that the checks below see only what applying the set does.
    // Applying an unchanged set reports false and leaves the element unmodified.
    element->modified = 0;
    MilestoneWorkSet set = loadMilestoneWorkSet(*element);
    EXPECT_FALSE(applyMilestoneWorkSet(*element, set));
    EXPECT_EQ(element->modified, 0);

    TTemplate* templ = asTemplate(element->riskTypes[0].items.Get(0));
    ASSERT_NE(templ, nullptr);
    set.count = 5;
    // The new milestone lies 100 days after milestone 3 and the template's activity starts 50 days
    // after it, thus between milestones 3 and 4. Applying the set has to place the activity again:
    // it begins in the phase opened by milestone 3, with its date kept to within one day.
    set.entries[4] = {"Extra", "Extra", "Extra", set.entries[3].date + 100};
    templ->begActivityDate = set.entries[3].date + 50;
    EXPECT_TRUE(applyMilestoneWorkSet(*element, set));
    EXPECT_EQ(element->milestoneCount, 5);
    EXPECT_EQ(element->modified, 1);
    // A milestone added in the work set has no object id of its own; it must have one once it is
    // stored in the element.
    EXPECT_NE(element->milestones[4].objectId, 0u);
    EXPECT_EQ(templ->beginActivityMS, 3);
    EXPECT_NEAR(templ->begActivityDate, set.entries[3].date + 50, 1);
}

TEST(MilestoneDates, IssuesListMissingAndNonIncreasingDates) {
    auto element = makeFixtureElement(TElementShape{});
    for (int32_t i = 0; i < 4; ++i)
        element->milestones[static_cast<size_t>(i)].name = "M" + std::to_string(i);
    const struct {
        // Bit i of the mask stands for milestone i. In the third case, milestones 1 and 3 are
        // undated, giving 0x2 + 0x8 = 0xA; milestone 2 with date 5 is not compared, as the one
        // before it has no date. In the last case, bit 1 is the wrong order and bit 2 the missing
        // date, giving 0x6, and the memo names missing dates first.
        std::array<int32_t, 4> dates;
        uint32_t issues;
        const char* memo;
    } cases[] = {
        {{10, 20, 30, 40}, 0, "No issues with milestone dates."},
        {{10, 10, 30, 40},
         0x2,
         "Please edit the milestone dates to meet the following conditions:\r\n * The \"M1\" "
         "milestone must come after the \"M0\" milestone."},
        {{10, 0, 5, 0},
         0xA,
         "Please edit the milestone dates to meet the following conditions:\r\n * All Dates must "
         "be filled in."},
        {{30, 20, 0, 40},
         0x6,
         "Please edit the milestone dates to meet the following conditions:\r\n * All Dates must "
         "be filled in.\r\n * The \"M1\" milestone must come after the \"M0\" milestone."},
    };
    for (const auto& c : cases) {
        // The second argument is the index of the last milestone, not the count: 3 covers four
        // dates, as bit 3 in the third case shows.
        const MilestoneIssues issues = validateMilestoneDates(c.dates.data(), 3, *element);
        EXPECT_EQ(issues.issues, c.issues) << c.memo;
        EXPECT_EQ(issues.memo, c.memo);
    }
}

} // namespace
} // namespace korva
