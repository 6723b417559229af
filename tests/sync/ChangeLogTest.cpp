/*
 * Checks how field changes become log entries and how they travel to a server. RecordFieldChange
 * appends an entry and, for an element opened from a server, also passes the change to the
 * installed sink or, without one, to the pending list. The Compare routines take an edited record
 * and an earlier copy, and report each difference through that path; applied transactions and the
 * overdue hooks reach the log as well. The sink is global state, so the fixture clears it before
 * and after each test.
 */
#include "sync/ChangeLog.h"

#include <gtest/gtest.h>

#include <vector>

#include "SyncFixture.h"
#include "model/DeepCopy.h"
#include "model/DueDates.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "sync/Compare.h"
#include "sync/ServerSink.h"

using namespace korva;
using syncfix::kToday;

namespace {

// A connected element server that records what it is handed.
class RecordingSink : public ServerChangeSink {
public:
    struct Queued {
        std::string code;
        uint32_t objectId = 0;
        TValue newValue;
        TValue oldValue;
    };

    bool connected = true;
    // The two replies are set by a test to make the server refuse an update or a direct send.
    uint16_t queueReply = kReplyOk;
    uint16_t sendReply = kReplyOk;
    uint32_t serverId = 0x90000; // first identity of a block the server hands out
    std::vector<Queued> queued;
    std::vector<TTransaction> sent;
    int32_t errorsShown = 0;

    bool Connected() const override { return connected; }
    uint16_t QueueUpdate(const TValue& newValue, const TValue& oldValue, std::string_view code,
                         uint32_t objectId, TElement&) override {
        Queued entry;
        entry.code = std::string(code);
        entry.objectId = objectId;
        // Copies the values, because the arguments are references that the caller may reuse after
        // the call.
        entry.newValue.Assign(newValue);
        entry.oldValue.Assign(oldValue);
        queued.push_back(entry);
        return queueReply;
    }
    uint16_t SendUpdateTransaction(TElement&, TTransaction& tx) override {
        // The copy is taken before the reply is written into the transaction, so sent keeps the
        // parent's identity that was asked for and not the one handed out.
        TTransaction copy;
        copy.Assign(tx);
        sent.push_back(copy);
        // Acts like a server that accepts an add: the first identity of the block comes back in
        // the object identity.
        if (tx.command == 'A' && sendReply == kReplyOk) tx.objectId = serverId;
        return sendReply;
    }
    void ShowLastError() override { ++errorsShown; }
    // Hands out the same object on each call, so whatever one caller leaves in it is there for the
    // next.
    TTransaction& scratchTransaction() override { return scratch; }

    TTransaction scratch;
};

class ChangeLog : public syncfix::SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        setServerSink(nullptr);
    }
    void TearDown() override {
        // The sink is a member of this fixture; the global pointer has to be dropped before the
        // fixture is destroyed.
        setServerSink(nullptr);
        SyncTest::TearDown();
    }

    // Two things are needed for a change to reach the sink: the element's open mode and an
    // installed sink. Setting the mode alone sends changes to the pending list.
    void makeServerElement() {
        s.el().openMode = kOpenModeServer;
        setServerSink(&sink);
    }

    // The log's storage grows in blocks and is longer than what is in use, so the copy stops at
    // logCount. The entries are copies and don't follow later changes.
    std::vector<TLogInfo> Entries() {
        return {s.el().logInfo.begin(), s.el().logInfo.begin() + s.el().logCount};
    }
    std::vector<std::string> Codes() {
        std::vector<std::string> codes;
        for (const TLogInfo& entry : Entries()) codes.push_back(logEntryFieldCode(entry));
        return codes;
    }

    syncfix::Sample s = syncfix::makeSample();
    RecordingSink sink;
};

// Compares part by part, so that a failure names the number that is wrong.
void expectKey(const TLogInfo& entry, TLogKey key) {
    const TLogKey got = logEntryKey(entry);
    EXPECT_EQ(got.riskType, key.riskType);
    EXPECT_EQ(got.categoryNo, key.categoryNo);
    EXPECT_EQ(got.itemNo, key.itemNo);
    EXPECT_EQ(got.questionNo, key.questionNo);
    EXPECT_EQ(got.actionNo, key.actionNo);
}

} // namespace

TEST_F(ChangeLog, EntriesCarryTheValueByItsLetter) {
    struct Case {
        char letter;
        uint32_t bits;
        uint32_t value;
        uint32_t kind;
    };
    // The letter decides how many bits survive and how they are extended. 'B' cuts 0x1FF to 0xFF
    // and 'w' cuts 0x1FFFF to 0xFFFF, while 'i' takes 0xFFFE as -2 and widens it to 0xFFFFFFFE.
    // The kinds of plain values all have the bit 0x8000 set.
    const Case cases[] = {
        {'0', 0x101, 1, 0x8006},
        {'B', 0x1FF, 0xFF, 0x8001},
        {'b', 0x80, 0x80, 0x800B},
        {'C', 'H', 'H', 0x8007},
        {'c', 0x0207, 0x0207, 0x8010},
        {'D', kToday, kToday, 0x8008},
        {'I', 0xFFFFFFF9, 0xFFFFFFF9, 0x8005},
        {'i', 0xFFFE, 0xFFFFFFFE, 0x8004},
        {'R', 0x3F800000, 0x3F800000, 0x800E},
        {'T', 0x04030201, 0x04030201, 0x800A},
        {'W', 0x80000001, 0x80000001, 0x8003},
        {'w', 0x1FFFF, 0xFFFF, 0x8002},
        {'f', 0x8001, 0x8001, 0x800C},
    };
    for (const Case& c : cases) {
        TLogValue value;
        value.bits = c.bits;
        RecordFieldChange(s.el(), s.t1->objectId, 0, {0, 2, 1, 0, 0}, "TXXX", 'M', 'O', c.letter,
                          value, TLogValue{});
        // The newest entry sits at logCount - 1; back() of the vector may be an unused slot.
        const TLogInfo& entry = s.el().logInfo[static_cast<size_t>(s.el().logCount - 1)];
        EXPECT_EQ(logEntryValue(entry), c.value) << c.letter;
        EXPECT_EQ(logEntryValueKind(entry), c.kind) << c.letter;
        EXPECT_FALSE(logEntryIsText(entry)) << c.letter;
    }

    // The five-character code is cut to its first four, and the key uses five different numbers so
    // that swapped parts would show.
    RecordFieldChange(s.el(), s.t1->objectId, 0, {1, 3, 4, 5, 6}, "RNTEX", 'A', 'O', 'S',
                      TLogValue("new notes"), TLogValue("old"));
    const TLogInfo& text = s.el().logInfo[static_cast<size_t>(s.el().logCount - 1)];
    EXPECT_TRUE(logEntryIsText(text));
    EXPECT_EQ(logEntryText(text), "new notes");
    // The kind of a text lacks the 0x8000 bit that marks plain values.
    EXPECT_EQ(logEntryValueKind(text), 9u);
    EXPECT_EQ(logEntryFieldCode(text), "RNTE");
    // The entry has 16 bits for the date, so just the low word of the day number is kept.
    EXPECT_EQ(text.date, static_cast<uint16_t>(kToday & 0xFFFF));
    EXPECT_EQ(text.smallValue, 0);
    EXPECT_EQ(text.changeKind, 'A');
    EXPECT_EQ(text.secondLetter, 'O');
    EXPECT_EQ(text.blank, ' ');
    expectKey(text, {1, 3, 4, 5, 6});

    // Longer than a signed 16-bit length can express; the text must still come back whole.
    const std::string longText(40000, 'x');
    RecordFieldChange(s.el(), s.t1->objectId, 0, {}, "TNTE", 'M', 'O', 'S', TLogValue(longText),
                      TLogValue());
    const TLogInfo& longEntry = s.el().logInfo[static_cast<size_t>(s.el().logCount - 1)];
    EXPECT_TRUE(logEntryIsText(longEntry));
    EXPECT_EQ(logEntryText(longEntry), longText);

    // A code shorter than four characters is stored as four zero bytes, not as its letters.
    RecordFieldChange(s.el(), s.t1->objectId, 0, {}, "TN", 'M', 'O', 'B', TLogValue(), TLogValue());
    EXPECT_EQ(Entries().back().fieldCode, (std::array<char, 4>{0, 0, 0, 0}));
}

TEST_F(ChangeLog, LogGrowsBy16AndLeavesOutInitialRatings) {
    // Sixteen entries fill the first block, and the seventeenth makes the storage grow to 32.
    for (int i = 0; i < 17; ++i) {
        RecordFieldChange(s.el(), s.r1->objectId, 0, {}, "RLIK", 'M', 'O', 'i', TLogValue(),
                          TLogValue());
    }
    EXPECT_EQ(s.el().logCount, 17);
    EXPECT_EQ(s.el().logInfo.size(), 32u);
    // Codes of initial ratings are dropped from the log, in lower case too, so the count stays at
    // 17.
    for (const char* code : {"OLIK", "OIMP", "oimz", "OIMC", "OIMS"}) {
        RecordFieldChange(s.el(), s.r1->objectId, 0, {}, code, 'M', 'O', 'B', TLogValue(),
                          TLogValue());
    }
    EXPECT_EQ(s.el().logCount, 17);
    // Writing to the log does not by itself mark the element as modified.
    EXPECT_FALSE(s.el().modified);

    // 256 no longer fits a byte, so the risk type is refused instead of wrapping to 0.
    EXPECT_THROW(RecordFieldChange(s.el(), 1, 0, {256, 0, 0, 0, 0}, "RLIK", 'M', 'O', 'i',
                                   TLogValue(), TLogValue()),
                 std::out_of_range);
    EXPECT_THROW(
        RecordFieldChange(s.el(), 1, 0, {}, "RLIK", 'M', 'O', 'x', TLogValue(), TLogValue()),
        std::invalid_argument);
    // Both exceptions leave the count alone: no half-written entry is added.
    EXPECT_EQ(s.el().logCount, 17);
}

TEST_F(ChangeLog, ServerElementsQueueUpdatesAndSendDeletes) {
    makeServerElement();
    const uint32_t id = s.r1->objectId;
    // The calls take different routes. RUVC and RMSG are queued and logged, OLIK is queued but
    // left out of the log, the delete is sent at once and logged, and the derived RDUE entry with
    // verb 'C' is logged without reaching the server.
    RecordFieldChange(s.el(), id, 0, {}, "RUVC", 'M', 'O', 'I', TLogValue::Number(0x41),
                      TLogValue::Number(0));
    RecordFieldChange(s.el(), id, 0, {}, "OLIK", 'M', 'O', 'i', TLogValue::Number(int16_t{3}),
                      TLogValue::Number(int16_t{2}));
    RecordFieldChange(s.el(), id, 0, {}, "RMSG", 'U', 'O', 'S', TLogValue(""), TLogValue("m"));
    RecordFieldChange(s.el(), s.ra1->objectId, 0, {}, "ATXT", 'D', 'O', 'S', TLogValue("t"),
                      TLogValue("t"));
    RecordFieldChange(s.el(), 0, 0, {}, "RDUE", 'C', 'C', 'D', TLogValue(), TLogValue());

    ASSERT_EQ(sink.queued.size(), 3u);
    EXPECT_EQ(sink.queued[0].code, "RUVC");
    EXPECT_EQ(sink.queued[0].newValue.valueType, vtCode);
    EXPECT_EQ(sink.queued[1].code, "OLIK");
    EXPECT_EQ(sink.queued[1].oldValue.valueType, vtSmallInt);
    EXPECT_EQ(sink.queued[1].oldValue.GetSmallInt(), 2);
    EXPECT_EQ(sink.queued[2].oldValue.AsText(), "m");
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].command, 'D');
    EXPECT_EQ(sink.sent[0].objectId, s.ra1->objectId);
    EXPECT_EQ(sink.sent[0].fieldCode, "ATXT");
    EXPECT_EQ(sink.errorsShown, 0);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"RUVC", "RMSG", "ATXT", "RDUE"}));

    // A refused queueing shows the error once and the entry is still written.
    sink.queueReply = 0;
    sink.sendReply = kReplyFailed;
    RecordFieldChange(s.el(), id, 0, {}, "RNAM", 'M', 'O', 'S', TLogValue("n"), TLogValue("o"));
    RecordFieldChange(s.el(), id, 0, {}, "ATXT", 'D', 'O', 'S', TLogValue("n"), TLogValue("n"));
    // One error comes from the refused queueing and one from the failed send. Both changes are
    // logged all the same, which takes the count from 4 to 6.
    EXPECT_EQ(sink.errorsShown, 2);
    EXPECT_EQ(s.el().logCount, 6);
}

TEST_F(ChangeLog, QueuedValuesAreTypedAndCutByTheirLetter) {
    makeServerElement();
    struct Case {
        char letter;
        uint32_t bits;
        TValueType type;
        uint32_t raw; // what the typed value holds
    };
    // These are the values for the server, which can differ from the logged ones: for 'i' the log
    // widens 0xFFFE to 0xFFFFFFFE, while the typed value keeps 0xFFFE.
    const Case cases[] = {
        {'0', 0x102, vtBoolean, 1}, // any set bit is true
        {'B', 0x1FF, vtByte, 0xFF},
        {'c', 0x10207, vtAnswer, 0x0207},
        {'D', kToday, vtDate, kToday},
        {'i', 0xFFFE, vtSmallInt, 0xFFFE}, // the high word stays clear
        {'R', 0x3F800000, vtPointer, 0x3F800000},
        {'f', 0x18001, vtWordBits, 0x8001},
    };
    for (const Case& c : cases) {
        TLogValue value;
        value.bits = c.bits;
        RecordFieldChange(s.el(), s.r1->objectId, 0, {}, "RNTE", 'M', 'O', c.letter, value,
                          TLogValue{});
        ASSERT_FALSE(sink.queued.empty()) << c.letter;
        // Earlier cases stay in the queue, so the one just recorded is the last.
        const TValue& typed = sink.queued.back().newValue;
        EXPECT_EQ(typed.valueType, c.type) << c.letter;
        EXPECT_EQ(typed.GetCardinal(), c.raw) << c.letter;
    }
}

TEST_F(ChangeLog, WithoutAClientChangesOfServerElementsWaitInThePendingList) {
    // The mode says server but no sink is installed, so changes have to wait in the element.
    s.el().openMode = kOpenModeServer;
    RecordFieldChange(s.el(), s.r1->objectId, 0, {}, "RLIK", 'M', 'O', 'i',
                      TLogValue::Number(int16_t{4}), TLogValue::Number(int16_t{1}));
    RecordFieldChange(s.el(), s.ra2->objectId, 0, {}, "ATXT", 'D', 'O', 'S', TLogValue("t"),
                      TLogValue("t"));
    // An unknown object gets no pending transaction, but the change is logged: two pending entries
    // against three in the log.
    RecordFieldChange(s.el(), 0x7777, 0, {}, "RNAM", 'M', 'O', 'S', TLogValue("n"), TLogValue("o"));
    ASSERT_EQ(s.el().pendingCount, 2);
    EXPECT_GE(s.el().pending.size(), 2u);
    const TTransaction& update = s.el().pending[0];
    EXPECT_EQ(update.command, 'U');
    EXPECT_EQ(update.fieldCode, "RLIK");
    EXPECT_EQ(update.objectId, s.r1->objectId);
    EXPECT_EQ(update.newValue.GetSmallInt(), 4);
    EXPECT_EQ(update.oldValue.GetSmallInt(), 1);
    EXPECT_EQ(s.el().pending[1].command, 'D');
    EXPECT_EQ(s.el().pending[1].objectId, s.ra2->objectId);
    EXPECT_EQ(s.el().logCount, 3);
    EXPECT_TRUE(ui_.calls().empty()); // the refused queueing had no error text to show
}

TEST_F(ChangeLog, ChangedTextLosesItsTrailingLineEnds) {
    TTemplate copy;
    CopyTemplate(*s.t1, copy, nullptr);
    // Blank, tab, carriage return and line feed at the end are all removed, in the record as well
    // as in the entry. The texts differ before the trimming, so TNTE is logged even though both
    // end up as "Checked".
    s.t1->notes = "Checked \t\r\n";
    copy.notes = "Checked";
    bool changed = false;
    // The numbers 2 and 1 are the category and item that appear in the entry's key.
    CompareTemplate(s.el(), 2, 1, *s.t1, copy, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(s.t1->notes, "Checked");
    ASSERT_EQ(Codes(), std::vector<std::string>{"TNTE"});
    EXPECT_EQ(Entries()[0].changeKind, 'M');
    EXPECT_EQ(logEntryText(Entries()[0]), "Checked");
    expectKey(Entries()[0], {0, 2, 1, 0, 0});
}

TEST_F(ChangeLog, TemplateFieldsInOrderWithActiveSelectionsAndMarkings) {
    TTemplate copy;
    CopyTemplate(*s.t1, copy, nullptr);
    copy.classified = s.t1->classified;
    s.t1->admin.text = "Please review";
    s.t1->name = "Renamed";
    // Index 2 is not an active definition, so this change goes unreported; index 1 is activated
    // below and shows up as TUVB.
    s.t1->udv[2] = 0x41;
    s.t1->udv[1] = 0x42;
    // The marking differs from the copy as well, but gives no entry while classifiedProcessing is
    // off. The second half switches it on and gets TSEC.
    s.t1->classified = 3;
    s.el().userVarDefs[1].active = true;
    bool changed = false;
    CompareTemplate(s.el(), 2, 1, *s.t1, copy, changed);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"TNAM", "TMSG", "TUVB"}));
    EXPECT_EQ(logEntryValueKind(Entries()[2]), 0x8005u);

    resetModelState();
    // The new sample replaces the element together with its log, so the next check sees just the
    // entries of the second comparison. The copy has to be made again from the new template.
    s = syncfix::makeSample();
    CopyTemplate(*s.t1, copy, nullptr);
    copy.classified = 0;
    s.t1->classified = 3;
    classifiedProcessing = true;
    CompareTemplate(s.el(), 2, 1, *s.t1, copy, changed);
    EXPECT_EQ(Codes(), std::vector<std::string>{"TSEC"});
}

TEST_F(ChangeLog, PartialTenthsCountOnlyForPartialAnswers) {
    std::unique_ptr<TQuestion> copy;
    DeepCopyQuestion(true, *s.q2, copy);
    // Both answers are Yes, so the tenths 3 and 8 carry no meaning and the question counts as
    // unchanged.
    s.q2->answer = kAnswerYes;
    s.q2->partial = 3;
    copy->answer = kAnswerYes;
    copy->partial = 8;
    copy->lastUpdate = kToday - 30;
    s.q2->lastUpdate = kToday;
    // Starts as true to show that the comparison also clears the flag.
    bool changed = true;
    CompareQuestion(s.el(), 2, 1, *s.q2, *copy, changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(s.q2->lastUpdate, kToday - 30); // nothing changed: the copy's date is back

    // The tenths are still 3 and 8, but now they are part of the answer.
    s.q2->answer = kAnswerPartial;
    copy->answer = kAnswerPartial;
    CompareQuestion(s.el(), 2, 1, *s.q2, *copy, changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(Codes(), std::vector<std::string>{"QANS"});
    // The high byte 2 is the partial answer and the low byte holds its 3 tenths.
    EXPECT_EQ(logEntryValue(Entries()[0]), 0x0203u);
    EXPECT_EQ(logEntryValueKind(Entries()[0]), 0x8010u);
    expectKey(Entries()[0], {0, 2, 1, 2, 0});
}

TEST_F(ChangeLog, QuestionActionChangesAndTheNextDueDate) {
    std::unique_ptr<TQuestion> copy;
    DeepCopyQuestion(true, *s.q1, copy);
    // Moving the action's date also moves the question's next due date, so one edit gives two
    // entries, the action's first.
    s.q1->actions.items[0]->dueDate = kToday + 3;
    bool changed = false;
    CompareQuestion(s.el(), 2, 1, *s.q1, *copy, changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(Codes(), (std::vector<std::string>{"ADUE", "QDUE"}));
    expectKey(Entries()[0], {0, 2, 1, 1, 1});
    expectKey(Entries()[1], {0, 2, 1, 1, 0}); // the question's own key again
    EXPECT_EQ(logEntryValue(Entries()[1]), static_cast<uint32_t>(kToday + 3));
    EXPECT_EQ(s.q1->actions.nextDueDate, kToday + 3);
}

TEST_F(ChangeLog, OnlyTheInitialLikelihoodChangedIsQueuedButNotLogged) {
    makeServerElement();
    std::unique_ptr<TProdRisk> copy;
    DeepCopyProdRisk(true, *s.r1, copy, nullptr);
    // The initial rating is not kept in the log, yet the change still counts and goes to the
    // server.
    s.r1->origProbability = 4;
    bool changed = false;
    CompareRisk(s.el(), 1, 1, 1, *s.r1, *copy, changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(Codes().empty());
    ASSERT_EQ(sink.queued.size(), 1u);
    EXPECT_EQ(sink.queued[0].code, "OLIK");
}

TEST_F(ChangeLog, ActionDueDateOfARiskAndTheDerivedNextDueEntry) {
    makeServerElement();
    std::unique_ptr<TProdRisk> copy;
    DeepCopyProdRisk(true, *s.r1, copy, nullptr);
    // The action moves from 5 to 8 days ahead and stays the earliest, as the other one is due in
    // 20. The risk's next due date therefore becomes 8 days as well.
    s.ra1->dueDate = kToday + 8;
    bool changed = false;
    CompareRisk(s.el(), 1, 1, 1, *s.r1, *copy, changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(Codes(), (std::vector<std::string>{"ADUE", "RDUE"}));
    EXPECT_EQ(Entries()[0].changeKind, 'M');
    expectKey(Entries()[0], {1, 1, 1, 0, 1});
    const TLogInfo due = Entries()[1];
    // The letter 'C' in both places sets the derived entry apart from an edit, which has 'M' and
    // 'O'.
    EXPECT_EQ(due.changeKind, 'C');
    EXPECT_EQ(due.secondLetter, 'C');
    EXPECT_EQ(logEntryValue(due), static_cast<uint32_t>(kToday + 8));
    EXPECT_EQ(logEntryValueKind(due), 0x8008u);
    expectKey(due, {1, 1, 1, 0, 0});
    ASSERT_EQ(sink.queued.size(), 1u); // the derived entry never reaches the server
    EXPECT_EQ(sink.queued[0].code, "ADUE");
    EXPECT_EQ(sink.queued[0].objectId, s.ra1->objectId);
}

TEST_F(ChangeLog, DeletedActionIsLoggedWithItsText) {
    std::unique_ptr<TProdRisk> copy;
    // The copy has to be made before the delete: the removed action's text is then found in it
    // alone.
    DeepCopyProdRisk(true, *s.r1, copy, nullptr);
    std::string result;
    DeleteActionItem(s.el(), s.r1->objectId, s.ra1->objectId, result);
    ASSERT_EQ(result, "OK");
    bool changed = false;
    CompareRisk(s.el(), 1, 1, 1, *s.r1, *copy, changed);
    EXPECT_TRUE(changed);
    // RDUE follows because the next due date moves on to the remaining action.
    ASSERT_EQ(Codes(), (std::vector<std::string>{"ATXT", "RDUE"}));
    EXPECT_EQ(Entries()[0].changeKind, 'D');
    EXPECT_EQ(logEntryText(Entries()[0]), "First step");
    // The action number is 0, since a deleted action has no position in the list any more.
    expectKey(Entries()[0], {1, 1, 1, 0, 0});
}

TEST_F(ChangeLog, ActionsAddedToAServerRiskTakeOneBlockOfIdentities) {
    makeServerElement();
    std::unique_ptr<TProdRisk> copy;
    DeepCopyProdRisk(true, *s.r1, copy, nullptr);
    // The editor gives new actions provisional identities until the server numbers them.
    TActionItem* first = syncfix::AddAction(s.r1->actions, 1025, "Third step", kToday + 30);
    // A due date of 0 counts as empty, so this action gets no ADUE entry; its rating gives ALIK
    // instead.
    TActionItem* second = syncfix::AddAction(s.r1->actions, 1026, "Fourth step", 0);
    second->probability = 2;
    // Registering under the provisional identities lets the test see that renumbering also moves
    // the index entries.
    RegisterObject(s.el(), *first, true);
    RegisterObject(s.el(), *second, true);

    bool changed = false;
    CompareRisk(s.el(), 1, 1, 1, *s.r1, *copy, changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].command, 'A');
    EXPECT_EQ(sink.sent[0].fieldCode, "A000");
    EXPECT_EQ(sink.sent[0].objectId, s.r1->objectId);
    // The old value holds how many identities are wanted: one request covers both actions, and the
    // second takes the first identity plus one.
    EXPECT_EQ(sink.sent[0].oldValue.GetInteger(), 2);
    EXPECT_EQ(first->objectId, sink.serverId);
    EXPECT_EQ(second->objectId, sink.serverId + 1);
    EXPECT_EQ(FindObject(s.el(), kKindAction, sink.serverId + 1), second);
    EXPECT_EQ(FindObject(s.el(), kKindAny, 1026), nullptr);

    // Every filled field is logged with verb 'A' under the action's position, and queued.
    std::vector<std::string> added;
    for (const TLogInfo& entry : Entries()) {
        if (entry.changeKind != 'A') continue;
        // The fourth number of an entry is the action's position in its list, so "ATXT3" is the
        // text of the third action.
        added.push_back(logEntryFieldCode(entry) + std::to_string(entry.numbers[3]));
    }
    EXPECT_EQ(added, (std::vector<std::string>{"ATXT3", "ADUE3", "ATXT4", "ALIK4"}));
    std::vector<uint32_t> queuedIds;
    for (const auto& q : sink.queued) queuedIds.push_back(q.objectId);
    // The fields are queued under the server's identities, so the renumbering has to come before
    // the fields are reported.
    EXPECT_EQ(queuedIds, (std::vector<uint32_t>{sink.serverId, sink.serverId, sink.serverId + 1,
                                                sink.serverId + 1}));
    // The added-record mode is shared state that turns verbs into 'A'; left on, it would mislabel
    // later edits.
    EXPECT_FALSE(addedRecordMode());
}

TEST_F(ChangeLog, ServerIdentityHeldByAnotherRecordIsNotTaken) {
    makeServerElement();
    // Makes the server hand out an identity that a risk of this element already has. The action
    // then keeps its provisional 1025, and the index still leads to the risk.
    sink.serverId = s.r2->objectId;
    std::unique_ptr<TProdRisk> copy;
    DeepCopyProdRisk(true, *s.r1, copy, nullptr);
    TActionItem* added = syncfix::AddAction(s.r1->actions, 1025, "Third step", 0);
    RegisterObject(s.el(), *added, true);

    bool changed = false;
    CompareRisk(s.el(), 1, 1, 1, *s.r1, *copy, changed);
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(added->objectId, 1025u);
    EXPECT_EQ(FindObject(s.el(), kKindAny, s.r2->objectId), s.r2);
    EXPECT_EQ(FindObject(s.el(), kKindAny, 1025), added);
}

TEST_F(ChangeLog, LocalActionsKeepIdentitiesThatAreTaken) {
    std::unique_ptr<TQuestion> copy;
    DeepCopyQuestion(true, *s.q2, copy);
    TActionItem* first = syncfix::AddAction(s.q2->actions, 0x80000, "One", 0);
    // The identity after the first one belongs to another record already.
    TActionItem* second = syncfix::AddAction(s.q2->actions, 0x80005, "Two", 0);
    RegisterObject(s.el(), *first, true);
    RegisterObject(s.el(), *second, true);
    // Takes 0x80001, the number that would follow the first action's, so a consecutive run is
    // impossible. The second action keeps 0x80005, and both are still logged as added.
    TActionItem* other = syncfix::AddAction(s.q3->actions, 0x80001, "Other", 0);
    RegisterObject(s.el(), *other, true);
    bool changed = false;
    CompareQuestion(s.el(), 2, 1, *s.q2, *copy, changed);
    EXPECT_EQ(first->objectId, 0x80000u);
    EXPECT_EQ(second->objectId, 0x80005u);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"ATXT", "ATXT"}));
    EXPECT_EQ(Entries()[0].changeKind, 'A');
}

TEST_F(ChangeLog, NewPersonIsLoggedWithVerbA) {
    TPersonnel& person = *s.persons[1];
    person.objectId = 0x00030005;
    person.userid.clear();
    person.name.clear();
    TPersonnel copy = person;
    // This text in the copy's user id marks the person as new. The comparison clears it, which is
    // why it has to be set again before the second round.
    copy.userid = kNewRecordMarkText;
    bool changed = false;
    ComparePersonnel(s.el(), person, copy, changed);
    EXPECT_TRUE(changed); // nothing differs, yet the record is new
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(copy.userid, "");

    copy.userid = kNewRecordMarkText;
    person.name = "Dana";
    person.flags = kPersonFlagAdministrator;
    ComparePersonnel(s.el(), person, copy, changed);
    // Just the filled fields of a new person are logged; the empty user id gives no entry.
    ASSERT_EQ(Codes(), (std::vector<std::string>{"UNAM", "UFLG"}));
    for (const TLogInfo& entry : Entries()) {
        EXPECT_EQ(entry.changeKind, 'A');
        // The low word 5 and high word 3 of the identity 0x00030005 stand in the question and
        // action places.
        expectKey(entry, {0, 0, 0, 5, 3});
    }
    EXPECT_FALSE(addedRecordMode());

    // This copy has no marker, so the change of the phone number is an ordinary edit with verb
    // 'M'.
    TPersonnel later = person;
    person.phone = "555";
    ComparePersonnel(s.el(), person, later, changed);
    EXPECT_EQ(Entries().back().changeKind, 'M');
}

TEST_F(ChangeLog, AppliedTransactionsAreLoggedByTheirValueType) {
    // One transaction is reused for all four calls; each sets the object, code and value anew.
    TTransaction tx;
    tx.objectId = s.qa1->objectId;
    tx.fieldCode = "ATXT";
    tx.newValue.SetString("Resolved text");
    LogAppliedTransaction(s.el(), tx);
    tx.objectId = s.q1->objectId;
    tx.fieldCode = "QANS";
    // Answer 1 with 5 tenths. Logged from a transaction it has the kind 0x8002, whereas an edited
    // answer is logged with 0x8010.
    tx.newValue.SetWord(0x0105);
    tx.newValue.SetValueType(vtAnswer);
    LogAppliedTransaction(s.el(), tx);
    tx.objectId = s.t1->objectId;
    tx.fieldCode = "TUVA";
    tx.newValue.SetCardinal(0x41);
    tx.newValue.SetValueType(vtCode);
    LogAppliedTransaction(s.el(), tx);
    tx.objectId = s.r1->objectId;
    tx.fieldCode = "OLIK";
    // The small integer is widened with its sign to 0xFFFFFFFF. OLIK does appear in the log on
    // this path, unlike in RecordFieldChange.
    tx.newValue.SetSmallInt(-1);
    LogAppliedTransaction(s.el(), tx);

    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(logEntryText(entries[0]), "Resolved text");
    expectKey(entries[0], {0, 2, 1, 1, 1});
    EXPECT_EQ(logEntryValue(entries[1]), 0x0105u);
    EXPECT_EQ(logEntryValueKind(entries[1]), 0x8002u);
    EXPECT_TRUE(logEntryIsText(entries[2])); // a four-character code: an empty text
    EXPECT_EQ(logEntryText(entries[2]), "");
    EXPECT_EQ(logEntryValue(entries[3]), 0xFFFFFFFFu);
    for (const TLogInfo& entry : entries) EXPECT_EQ(entry.changeKind, 'M');
}

TEST_F(ChangeLog, OverdueHooksLogTemplateLevelsAndAnswers) {
    // The hooks have to be installed before the calls below can reach the log.
    installChangeLogHooks();
    // The old value comes before the new one, and 'H' is what gets logged. The last argument
    // returns in the entry's kind: 7 gives 0x8007 here, and 16 gives 0x8010 for the answer.
    TemplateChangeHook(nullptr, s.el(), s.t2->objectId, "TRNK", "T", "H", 7);
    AnswerChangeHook(nullptr, s.el(), s.q2->objectId, "QANS", "Y,5", "?,5", 16);
    // The hooks mark the element as modified, which RecordFieldChange alone does not.
    EXPECT_TRUE(s.el().modified);
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(logEntryFieldCode(entries[0]), "TRNK");
    EXPECT_EQ(logEntryValue(entries[0]), static_cast<uint32_t>('H'));
    EXPECT_EQ(logEntryValueKind(entries[0]), 0x8007u);
    expectKey(entries[0], {0, 2, 2, 0, 0});
    EXPECT_EQ(logEntryFieldCode(entries[1]), "QANS");
    // The text "?,5" becomes 3 in the high byte for the question mark and 5 tenths in the low
    // byte.
    EXPECT_EQ(logEntryValue(entries[1]), 0x0305u);
    EXPECT_EQ(logEntryValueKind(entries[1]), 0x8010u);
    EXPECT_EQ(entries[1].changeKind, 'M');
    EXPECT_EQ(entries[1].secondLetter, 'O');
    expectKey(entries[1], {0, 2, 1, 2, 0});
}

TEST_F(ChangeLog, DeepCopiesKeepTheirEntriesTexts) {
    RecordFieldChange(s.el(), s.t1->objectId, 0, {}, "TNTE", 'M', 'O', 'S', TLogValue("kept"),
                      TLogValue());
    std::unique_ptr<TElement> copy;
    // The log has to travel with the element: both the count and the text behind the entry must be
    // readable from the copy.
    ASSERT_TRUE(DeepCopyElement(true, s.el(), copy));
    ASSERT_EQ(copy->logCount, 1);
    EXPECT_EQ(logEntryText(copy->logInfo[0]), "kept");
}
