/*
 * Runs single transactions against an in-memory sample element and checks what they change. Most
 * tests build a transaction with Tx, pass it through Apply or Core, and then judge the result
 * text, the values left in the transaction and the records and object index of the element.
 * Updates, compared updates, adds and deletes are covered first; parent lookup, log keys and the
 * building of update transactions follow. Steps within a test share one sample, so later
 * expectations often depend on earlier calls.
 */
#include "sync/ApplyEngine.h"

#include <gtest/gtest.h>

#include "SyncFixture.h"
#include "model/DueDates.h"
#include "model/ObjectIds.h"

using namespace korva;
using syncfix::kToday;

namespace {

class ApplyEngine : public syncfix::SyncTest {
protected:
    // googletest builds a new fixture for each test, so changes to the sample never reach the next
    // one. The shortcuts such as s.r1 point at the element's live records.
    syncfix::Sample s = syncfix::makeSample();

    // Leaves both values as constructed; a test sets just the ones its command reads.
    TTransaction Tx(char command, uint32_t objectId, const std::string& code) {
        TTransaction tx;
        tx.command = command;
        tx.objectId = objectId;
        tx.fieldCode = code;
        return tx;
    }

    // The seed text tells "the engine wrote nothing" apart from an engine that wrote an empty
    // result. The transaction is passed by reference because the engine writes back into it, for
    // instance the element's value on a mismatch or the identity of an added record.
    std::string Apply(TTransaction& tx) {
        std::string result = "untouched";
        ApplyTransaction(tx, s.el(), result);
        return result;
    }

    // Calls the inner routine directly. Its answer can differ from Apply's: deleting an unknown
    // action gives "OK" here but leaves the text alone there.
    std::string Core(TTransaction& tx) {
        std::string result;
        ApplyTransactionCore(tx, s.el(), result);
        return result;
    }
};

} // namespace

TEST_F(ApplyEngine, ReceivedUpdateAlwaysStoresTheNewValue) {
    TTransaction tx = Tx('U', s.r1->objectId, "RNAM");
    // The old value deliberately disagrees with the element: command 'U' stores without comparing.
    tx.oldValue.SetString("stale");
    tx.newValue.SetString("From the server");
    EXPECT_EQ(Apply(tx), "OK");
    EXPECT_EQ(s.r1->name, "From the server");
    EXPECT_EQ(tx.oldValue.AsText(), "stale"); // the working copy took the element's value

    TTransaction missing = Tx('U', 0x7777, "RNAM");
    missing.newValue.SetString("x");
    // Through Apply the message shows identity 0 and four blanks, not 0x7777 and RNAM. Core,
    // tested further down, names the identity and code it was given.
    EXPECT_EQ(Apply(missing), "Object $0 (    ) not found! <<>>");
}

TEST_F(ApplyEngine, UpdateUnderComparisonReportsDataMismatch) {
    s.r1->name = "C";
    TTransaction tx = Tx('?', s.r1->objectId, "RNAM");
    // Three different values are in play: the sender expects A, wants B, and the element holds C.
    // The mismatch leaves C stored and hands it back in the old value.
    tx.oldValue.SetString("A");
    tx.newValue.SetString("B");
    EXPECT_EQ(Apply(tx), "Data Mismatch");
    EXPECT_EQ(tx.oldValue.AsText(), "C");
    EXPECT_EQ(s.r1->name, "C");

    // Equal to the new value: stored (nothing changes).
    tx.oldValue.SetString("A");
    tx.newValue.SetString("C");
    EXPECT_EQ(Apply(tx), "OK");

    // Due-date codes are never compared: stored, and the due date recomputed.
    TTransaction due = Tx('?', s.r1->objectId, "QDUE");
    // A and B would be a mismatch for a compared field.
    due.oldValue.SetString("A");
    due.newValue.SetString("B");
    EXPECT_EQ(Apply(due), "OK");
    TTransaction rdue = Tx('?', s.r1->objectId, "RDUE");
    rdue.oldValue.SetString("A");
    rdue.newValue.SetString("B");
    EXPECT_EQ(Apply(rdue), "OK");
    // The date comes from the earliest open action of the risk, not from the text "B" that was
    // sent.
    EXPECT_EQ(s.r1->actions.nextDueDate, kToday + 5);
}

TEST_F(ApplyEngine, ValuesThatDoNotFitTheFieldAreRefused) {
    struct Case {
        uint32_t objectId;
        const char* code;
        TValue value;
    };
    TValue likelihood;
    likelihood.SetSmallInt(9);
    TValue answer;
    // An answer is packed with its number in the high byte and the tenths in the low byte, so this
    // is answer 7 with 0 tenths, which is refused.
    answer.SetWord(7 << 8);
    answer.SetValueType(vtAnswer);
    TValue text;
    text.SetString("text");
    TValue wrongType;
    wrongType.SetString("4");
    // Each case fails for its own reason: a rating out of range, an unknown answer, a field of
    // another record kind, and a text where a number belongs.
    const Case cases[] = {
        {s.r1->objectId, "RLIK", likelihood},
        {s.q1->objectId, "QANS", answer},
        {s.q1->objectId, "TNAM", text}, // a template field named for a question
        {s.r1->objectId, "RIMP", wrongType},
    };
    for (const Case& c : cases) {
        TTransaction tx = Tx('U', c.objectId, c.code);
        tx.newValue.Assign(c.value);
        EXPECT_EQ(Apply(tx), "Data Mismatch") << c.code;
    }
    // A refused value must leave the field as it was, so the sample's starting values are still
    // there.
    EXPECT_EQ(s.r1->probability, 0);
    EXPECT_EQ(s.q1->answer, kAnswerUnknown);
    EXPECT_EQ(s.q1->currentForm, "Is it done?");

    // A narrower integer is widened with its sign.
    TTransaction weight = Tx('U', s.t1->objectId, "TWGT");
    weight.newValue.SetSmallInt(-3);
    EXPECT_EQ(Apply(weight), "OK");
    EXPECT_EQ(s.t1->weight, -3);
}

TEST_F(ApplyEngine, NothingToDoLeavesTheResultAlone) {
    // A blank command is no work at all, so even the result stays unwritten.
    TTransaction none = Tx(' ', s.r1->objectId, "RNAM");
    EXPECT_EQ(Apply(none), "untouched");
    TTransaction gone = Tx('D', 0x7777, "ATXT");
    EXPECT_EQ(Apply(gone), "untouched");
    EXPECT_EQ(Core(gone), "OK");
}

TEST_F(ApplyEngine, ShortCodesBecomeBlanksAndMissingObjectsAreNamed) {
    // A code shorter than four characters is replaced by four blanks as a whole; "RN" is not
    // padded.
    TTransaction tx = Tx('U', s.r1->objectId, "RN");
    EXPECT_EQ(Core(tx), "OK"); // four blanks match no field
    EXPECT_EQ(tx.fieldCode, "    ");
    struct Case {
        const char* code;
        const char* text;
    };
    // The first letter of the code picks the record name in the brackets, and an unlisted letter
    // such as X leaves them empty. The identity is printed in hexadecimal after the dollar sign.
    const Case cases[] = {
        {"ATXT", "Object $ABCDE (ATXT) not found! <<Action Item>>"},
        {"QANS", "Object $ABCDE (QANS) not found! <<Question>>"},
        {"PNAM", "Object $ABCDE (PNAM) not found! <<Problem>>"},
        {"UNAM", "Object $ABCDE (UNAM) not found! <<Personnel Record>>"},
        {"XNAM", "Object $ABCDE (XNAM) not found! <<>>"},
    };
    for (const Case& c : cases) {
        TTransaction missing = Tx('?', 0xABCDE, c.code);
        EXPECT_EQ(Core(missing), c.text);
    }
}

TEST_F(ApplyEngine, AddsOneActionItemWithAGivenOrAFreshIdentity) {
    TTransaction tx = Tx('A', s.r2->objectId, "AXXX");
    // For an add, the new value carries the wanted identity and the transaction's object is the
    // parent. The result shows it in decimal: 0x50000 is 327680.
    tx.newValue.SetInteger(0x50000);
    EXPECT_EQ(Apply(tx), "OK: 327680");
    ASSERT_EQ(s.r2->actions.count, 1);
    EXPECT_EQ(s.r2->actions.items[0]->objectId, 0x50000u);
    EXPECT_EQ(FindObject(s.el(), kKindAction, 0x50000), s.r2->actions.items[0].get());
    // The highest identity used must keep up with identities given from outside, or a later fresh
    // one could collide.
    EXPECT_GE(s.el().lastObjectId, 0x50000u);

    EXPECT_EQ(Apply(tx), "OK"); // that identity exists now
    EXPECT_EQ(s.r2->actions.count, 1);

    // With no new value the engine picks the identity itself and returns it in both the result and
    // the new value.
    TTransaction fresh = Tx('A', s.q2->objectId, "AXXX");
    const std::string result = Apply(fresh);
    ASSERT_EQ(s.q2->actions.count, 1);
    const uint32_t id = s.q2->actions.items[0]->objectId;
    EXPECT_EQ(result, "OK: " + std::to_string(id));
    EXPECT_EQ(fresh.newValue.GetCardinal(), id);

    TTransaction onTemplate = Tx('A', s.t1->objectId, "AXXX");
    EXPECT_EQ(Apply(onTemplate), "Unable to add record");
}

TEST_F(ApplyEngine, A000HandsOutConsecutiveIdentities) {
    TTransaction tx = Tx('A', s.r2->objectId, "A000");
    // For A000 the old value is the number of actions wanted and the new value the first identity,
    // where 0 asks for fresh ones. The result names just the first; the others follow by one.
    tx.oldValue.SetInteger(3);
    tx.newValue.SetInteger(0);
    const std::string result = Apply(tx);
    ASSERT_EQ(s.r2->actions.count, 3);
    const uint32_t first = s.r2->actions.items[0]->objectId;
    EXPECT_EQ(result, "OK: " + std::to_string(first));
    EXPECT_EQ(tx.newValue.GetCardinal(), first);
    EXPECT_EQ(s.r2->actions.items[1]->objectId, first + 1);
    EXPECT_EQ(s.r2->actions.items[2]->objectId, first + 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(FindObject(s.el(), kKindAction, first + static_cast<uint32_t>(i)), nullptr);
    }

    // Wanted identities from the server; the run stops where an identity is taken.
    TTransaction wanted = Tx('A', s.q2->objectId, "A000");
    wanted.oldValue.SetInteger(3);
    // Three are wanted from this identity on, but the second would be that of processTop. One
    // action is therefore added, and the result is still an OK with the first identity.
    const uint32_t free = s.processTop->objectId - 1; // the identity after it is taken
    wanted.newValue.SetInteger(static_cast<int32_t>(free));
    EXPECT_EQ(Apply(wanted), "OK: " + std::to_string(free));
    EXPECT_EQ(s.q2->actions.count, 1);

    TTransaction negative = Tx('A', s.q2->objectId, "A000");
    negative.oldValue.SetInteger(-1);
    // rfind with position 0 returns 0 exactly when the text starts with "OK", so this demands a
    // refusal without fixing its wording.
    EXPECT_NE(Apply(negative).rfind("OK", 0), 0u);
    EXPECT_EQ(s.q2->actions.count, 1);
}

TEST_F(ApplyEngine, AddsPersonsOnceAndRefusesAFullList) {
    // Here the object identity is that of the new person, not of a parent, and the new value is
    // the name. 0x60000 is 393216 in decimal.
    TTransaction tx = Tx('A', 0x60000, "UXXX");
    tx.newValue.SetString("New Person");
    EXPECT_EQ(Apply(tx), "OK: 393216");
    ASSERT_EQ(s.el().personnelCount, 4);
    EXPECT_EQ(s.el().personnel[3]->name, "New Person");
    EXPECT_EQ(FindObject(s.el(), kKindPerson, 0x60000), s.el().personnel[3].get());

    EXPECT_EQ(Apply(tx), "OK");
    EXPECT_EQ(s.el().personnelCount, 4);
    TTransaction zero = Tx('A', 0, "UXXX");
    EXPECT_EQ(Apply(zero), "OK");

    // Fills the list to its limit, so that the next add finds no room. The refused identity must
    // not stay behind in the object index.
    for (int32_t p = s.el().personnelCount; p < kMaxPersonnel; ++p) {
        auto person = std::make_unique<TPersonnel>();
        appendPerson(s.el(), person);
    }
    TTransaction full = Tx('A', 0x60001, "UXXX");
    const std::string result = Apply(full);
    EXPECT_NE(result.rfind("OK", 0), 0u) << result;
    EXPECT_EQ(s.el().personnelCount, kMaxPersonnel);
    EXPECT_EQ(FindObject(s.el(), kKindAny, 0x60001), nullptr);
}

TEST_F(ApplyEngine, DeletingAnActionCancelsItsOutgoingTransactions) {
    const uint32_t id = s.ra1->objectId;
    s.el().pending.resize(4);
    s.el().pending[0] = Tx('U', id, "ADUE");
    s.el().pending[1] = Tx('U', s.ra2->objectId, "ADUE");
    s.el().pending[2] = Tx('x', id, "ATXT");
    s.el().pending[3] = Tx('U', id, "ATXT"); // past the count: not a pending entry
    // Three of the four slots count. Deleting the action turns slot 0 into 'x' and raises
    // sentCount from 1 to 2; slot 2 was 'x' already and is not counted again, and slot 1 belongs
    // to another action.
    s.el().pendingCount = 3;
    s.el().sentCount = 1;

    TTransaction tx = Tx('D', id, "ATXT");
    EXPECT_EQ(Apply(tx), "OK");
    EXPECT_EQ(s.el().pending[0].command, 'x');
    EXPECT_EQ(s.el().pending[1].command, 'U');
    EXPECT_EQ(s.el().pending[3].command, 'U');
    EXPECT_EQ(s.el().sentCount, 2);
    ASSERT_EQ(s.r1->actions.count, 1);
    EXPECT_EQ(s.r1->actions.items[0]->objectId, s.ra2->objectId);
    // The earlier date went with the deleted action, so the next due date moves on to that of the
    // remaining one.
    EXPECT_EQ(s.r1->actions.nextDueDate, kToday + 20);
    EXPECT_EQ(FindObject(s.el(), kKindAny, id), nullptr);
}

TEST_F(ApplyEngine, DeletingAPersonMovesTheLastIntoTheGap) {
    TPersonnel* first = s.persons[0];
    TPersonnel* last = s.persons[2];
    // Identities are copied before the delete, since the record can't be read afterwards.
    const uint32_t firstId = first->objectId;
    TTransaction tx = Tx('D', firstId, "UREC");
    EXPECT_EQ(Apply(tx), "OK");
    EXPECT_EQ(s.el().personnelCount, 2);
    // The list stays dense by moving the last person, so order is not kept. The record itself
    // stays the same object, and the index must still find it.
    EXPECT_EQ(s.el().personnel[0].get(), last);
    EXPECT_EQ(FindObject(s.el(), kKindPerson, last->objectId), last);
    EXPECT_EQ(FindObject(s.el(), kKindAny, firstId), nullptr);

    // With nothing behind it to move, the slot must simply end up null.
    const uint32_t lastId = s.el().personnel[1]->objectId;
    TTransaction deleteLast = Tx('D', lastId, "UREC");
    EXPECT_EQ(Apply(deleteLast), "OK");
    EXPECT_EQ(s.el().personnelCount, 1);
    EXPECT_EQ(s.el().personnel[1], nullptr);
    EXPECT_EQ(FindObject(s.el(), kKindAny, lastId), nullptr);

    std::string result;
    DeletePersonnelRecord(s.el(), 0x7777, result);
    EXPECT_EQ(result, "Object not found");
}

TEST_F(ApplyEngine, OtherDeletesRemoveNothing) {
    // A delete with a risk's field code reports OK, yet the risk stays in the element.
    TTransaction tx = Tx('D', s.r1->objectId, "RNAM");
    EXPECT_EQ(Apply(tx), "OK");
    EXPECT_EQ(FindObject(s.el(), kKindProdRisk, s.r1->objectId), s.r1);
    std::string result;
    DeleteActionItem(s.el(), s.r1->objectId, 0x7777, result);
    EXPECT_EQ(result, "Object not found");
    EXPECT_EQ(s.r1->actions.count, 2);
}

TEST_F(ApplyEngine, FindsParents) {
    TElement& e = s.el();
    EXPECT_EQ(FindParentId(e, s.processChild->objectId), s.processTop->objectId);
    // 0 is the answer for a top-level process, a person and an unknown identity alike, so it can't
    // tell them apart.
    EXPECT_EQ(FindParentId(e, s.processTop->objectId), 0u);
    EXPECT_EQ(FindParentId(e, s.t2->objectId), s.processChild->objectId);
    EXPECT_EQ(FindParentId(e, s.q3->objectId), s.t2->objectId);
    EXPECT_EQ(FindParentId(e, s.qa1->objectId), s.q1->objectId);
    EXPECT_EQ(FindParentId(e, s.ra2->objectId), s.r1->objectId);
    EXPECT_EQ(FindParentId(e, s.p1->objectId), s.problemCategory->objectId);
    EXPECT_EQ(FindParentId(e, s.persons[0]->objectId), 0u);
    EXPECT_EQ(FindParentId(e, 0x7777), 0u);
}

TEST_F(ApplyEngine, LogKeysFollowTheRecordKinds) {
    struct Case {
        uint32_t id;
        TLogKey key;
    };
    // A person's key is made from the identity: the low word 5 becomes the question number and the
    // high word 3 the action number.
    const uint32_t personId = 0x00030005;
    s.persons[1]->objectId = personId;
    // The identity was changed in place, so the index has to be rebuilt before a lookup by the new
    // one can work.
    RebuildObjectRefs(s.el());
    const Case cases[] = {
        {s.qa1->objectId, {0, 2, 1, 1, 1}}, {s.q2->objectId, {0, 2, 1, 2, 0}},
        {s.t2->objectId, {0, 2, 2, 0, 0}},  {s.ra2->objectId, {1, 1, 1, 0, 2}},
        {s.p1->objectId, {2, 1, 1, 0, 0}},  {s.processChild->objectId, {0, 1, 0, 0, 0}},
        {personId, {0, 0, 0, 5, 3}},        {kElementObjectId, {0, 0, 0, 0, 0}},
        {0x7777, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starting from nines shows whether GetLogKey writes every part, zeros included.
        TLogKey key{9, 9, 9, 9, 9};
        GetLogKey(s.el(), c.id, key);
        EXPECT_EQ(key.riskType, c.key.riskType) << std::hex << c.id;
        EXPECT_EQ(key.categoryNo, c.key.categoryNo) << std::hex << c.id;
        EXPECT_EQ(key.itemNo, c.key.itemNo) << std::hex << c.id;
        EXPECT_EQ(key.questionNo, c.key.questionNo) << std::hex << c.id;
        EXPECT_EQ(key.actionNo, c.key.actionNo) << std::hex << c.id;
    }
    // Cut to 16 bits, 70000 would become 4464 and point at another record; the call throws
    // instead.
    s.t1->idnum = 70000;
    TLogKey key;
    EXPECT_THROW(GetLogKey(s.el(), s.t1->objectId, key), std::out_of_range);
}

TEST_F(ApplyEngine, NewUpdateTransactionCarriesTheCurrentValue) {
    const TTransaction tx = NewUpdateTransaction("TNAM", s.t1->objectId, "ann", s.el());
    EXPECT_EQ(tx.command, 'U');
    EXPECT_EQ(tx.objectId, s.t1->objectId);
    EXPECT_EQ(tx.fieldCode, "TNAM");
    EXPECT_EQ(tx.userName, "ann");
    EXPECT_EQ(tx.oldValue.AsText(), "Template one");
    EXPECT_EQ(tx.newValue.valueType, vtNone);
    EXPECT_EQ(tx.sequence, 0u);
    EXPECT_EQ(tx.timeStamp, 0.0);

    // An unknown object gives an empty transaction instead of an error, recognisable by identity
    // 0.
    const TTransaction missing = NewUpdateTransaction("TNAM", 0x7777, "ann", s.el());
    EXPECT_EQ(missing.objectId, 0u);
    EXPECT_EQ(missing.fieldCode, "");
    EXPECT_EQ(missing.oldValue.valueType, vtNone);

    const TTransaction element = NewUpdateTransaction("ENAM", kElementObjectId, "", s.el());
    EXPECT_EQ(element.oldValue.AsText(), "Sample");
}
