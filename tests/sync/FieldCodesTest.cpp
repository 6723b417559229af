/*
 * Checks how model fields are read, stored and validated through short text codes. GetFieldByCode
 * turns a field into a typed TValue, and SetFieldByCode writes one back and brings dependent data
 * up to date, such as scores, due dates and category totals. checkFieldValue judges a value from
 * outside before it is stored and hands back a form converted to the field's type. The store
 * itself does not refuse what the check refuses, so outside values need the check first.
 */
#include "sync/FieldCodes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "SyncFixture.h"
#include "model/RiskLevels.h"

using namespace korva;
using syncfix::kToday;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts from a fresh sample
// and may change its records freely.
class FieldCodes : public syncfix::SyncTest {
protected:
    syncfix::Sample s = syncfix::makeSample();

    // A code that yields nothing for the record comes back as a value of type vtNone, which the
    // tests below look for.
    TValue Get(std::string_view code, TModelRecord* record) {
        TValue value;
        GetFieldByCode(code, value, record, s.el());
        return value;
    }
};

// The number is a raw bit pattern and the type is put on it afterwards, so negative values are
// written as their bits: 0xFFFF with vtSmallInt means -1.
TValue Number(TValueType type, uint32_t number) {
    TValue value;
    value.SetCardinal(number);
    value.SetValueType(type);
    return value;
}

TValue Text(std::string_view text) {
    TValue value;
    value.SetString(text);
    return value;
}

} // namespace

TEST_F(FieldCodes, ReadsEachRecordKindWithTheTypeOfTheTable) {
    // Bits print from the highest to the lowest, with ! for a set one: 0x1234 is 0001 0010 0011
    // 0100 and gives "...!..!...!!.!..".
    s.el().flags = 0x1234;
    s.t1->weight = -7;
    s.t1->begActivityDate = kToday;
    s.t1->level = 'M';
    s.r1->probability = 4;
    s.r1->origSchdImpact = 6;
    s.persons[0]->flags = kPersonFlagAdministrator;
    s.qa1->completed = kToday - 1;
    s.processChild->weight = 40;
    struct Case {
        const char* code;
        TModelRecord* record;
        TValueType type;
        std::string text;
    };
    // Values not set above, such as "Child" or the question's "?,5", come from makeSample(). QWAC
    // shows the same answer as QANS with the maximum weight in brackets.
    const Case cases[] = {
        {"ENAM", nullptr, vtString, "Sample"},
        {"EFLG", s.q1, vtWordBits, "...!..!...!!.!.."}, // element codes ignore the record
        {"CNAM", s.processChild, vtString, "Child"},
        {"CWGT", s.processChild, vtWord, "40"},
        {"UNAM", s.persons[1], vtString, "Person 2"},
        {"UFLG", s.persons[0], vtByteBits, "!......."},
        {"TNAM", s.t1, vtString, "Template one"},
        {"TWGT", s.t1, vtInteger, "-7"},
        {"TRNK", s.t1, vtChar, "M"},
        {"TBDT", s.t1, vtDate, JulianToText(kToday)},
        {"QCTX", s.q1, vtString, "Is it done?"},
        {"QANS", s.q1, vtAnswer, "?,5"},
        {"QWAC", s.q1, vtWeightedAnswer, "?,5 [10]"},
        {"QDUE", s.q1, vtDate, JulianToText(kToday + 10)},
        {"RNAM", s.p1, vtString, "Problem one"},
        {"RLIK", s.r1, vtSmallInt, "4"},
        {"OIMS", s.r1, vtByte, "6"},
        {"ACMP", s.qa1, vtDate, JulianToText(kToday - 1)},
    };
    for (const Case& c : cases) {
        const TValue value = Get(c.code, c.record);
        // The type is compared as well as the text, since a vtWord and a vtInteger of 40 would
        // read alike.
        EXPECT_EQ(value.valueType, c.type) << c.code;
        EXPECT_EQ(value.AsText(), c.text) << c.code;
    }
}

TEST_F(FieldCodes, SelectionValuesAreFoundByShape) {
    // The last letter of the code picks the slot, counted from A: TUVA reads udv[0] and TUVD reads
    // udv[3].
    s.t1->udv[0] = 0x41424344;
    s.t1->udv[3] = 0x45;
    s.r1->udv[0] = 0x58;
    EXPECT_EQ(Get("TUVA", s.t1).valueType, vtCode);
    EXPECT_EQ(Get("TUVA", s.t1).GetCardinal(), 0x41424344u);
    EXPECT_EQ(Get("TUVD", s.t1).GetCardinal(), 0x45u);
    EXPECT_EQ(Get("RUVA", s.r1).GetCardinal(), 0x58u);
    EXPECT_EQ(ValueTypeLetter("RUVH"), 'I');

    TValue value;
    // A selection code with a letter outside the slots throws, unlike other unknown codes, which
    // quietly give nothing.
    EXPECT_THROW(GetFieldByCode("TUVZ", value, s.t1, s.el()), std::invalid_argument);
    EXPECT_THROW(SetFieldByCode("RUVI", value, s.r1, s.el()), std::invalid_argument);
}

TEST_F(FieldCodes, UnknownCodesAndRecordsWithoutTheFieldGiveAndStoreNothing) {
    const std::string before = s.t1->name;
    // The list holds a code that is too short and one in lower case, so codes must match exactly.
    // Each is also stored to, and the name compared below must not have changed.
    for (const char* code : {"ZZZZ", "TNA", "tnam", "PNAM", "RBDT"}) {
        EXPECT_EQ(Get(code, s.t1).valueType, vtNone) << code;
        SetFieldByCode(code, Text("changed"), s.t1, s.el());
    }
    // A template code on a question, a risk code on a template: no such field there.
    EXPECT_EQ(Get("TNAM", s.q1).valueType, vtNone);
    SetFieldByCode("RNAM", Text("changed"), s.t1, s.el());
    SetFieldByCode("RDSC", Text("changed"), s.t1, s.el());
    EXPECT_EQ(s.t1->name, before);
    // The lastUpdate and change-log-only codes read nothing.
    s.t1->lastUpdate = kToday;
    EXPECT_EQ(Get("TUPD", s.t1).valueType, vtNone);
    EXPECT_EQ(Get("TSEC", s.t1).valueType, vtNone);
}

TEST_F(FieldCodes, StoresRawDataAtTheFieldsWidth) {
    // The low 16 bits of 0x00010003 are stored, which gives 3. The store accepts this wider type,
    // while checkFieldValue refuses vtInteger for the same code.
    SetFieldByCode("RLIK", Number(vtInteger, 0x00010003), s.r1, s.el());
    EXPECT_EQ(s.r1->probability, 3); // two bytes taken
    // TUPD can be stored although reading it gives nothing.
    SetFieldByCode("TUPD", Number(vtDate, kToday - 3), s.t1, s.el());
    EXPECT_EQ(s.t1->lastUpdate, kToday - 3);
    SetFieldByCode("TUVB", Number(vtCode, 0x20202041), s.t1, s.el());
    EXPECT_EQ(s.t1->udv[1], 0x20202041);
    // The element name holds at most 64 characters; the last six of the 70 are cut off.
    SetFieldByCode("ENAM", Text(std::string(70, 'n')), nullptr, s.el());
    EXPECT_EQ(s.el().name, std::string(64, 'n'));
    SetFieldByCode("TSEC", Number(vtInteger, 5), s.t1, s.el());
    EXPECT_EQ(s.t1->classified, 0);
}

TEST_F(FieldCodes, AnswerCodesSetAnswerPartialAndScore) {
    // The answer sits in bits 8 to 15 and the partial value in the low byte. With the sample's
    // maximum weight of 10, a partial value of 7 scores 7.
    SetFieldByCode("QANS", Number(vtAnswer, kAnswerPartial << 8 | 7), s.q1, s.el());
    EXPECT_EQ(s.q1->answer, kAnswerPartial);
    EXPECT_EQ(s.q1->partial, 7);
    EXPECT_EQ(s.q1->compliant, 7);

    // A weighted answer adds the maximum weight from bit 16 up; Yes then scores the full 20.
    SetFieldByCode("QWAC", Number(vtWeightedAnswer, 20u << 16 | kAnswerYes << 8), s.q1, s.el());
    EXPECT_EQ(s.q1->answer, kAnswerYes);
    EXPECT_EQ(s.q1->maxWeight, 20);
    EXPECT_EQ(s.q1->compliant, 20);

    // Changing the weight alone scores the question again: the answer is still Yes, so the score
    // follows to 30.
    SetFieldByCode("QMXW", Number(vtWord, 30), s.q1, s.el());
    EXPECT_EQ(s.q1->compliant, 30);
}

TEST_F(FieldCodes, DueDateCodesRecomputeFromTheActionList) {
    // This action is due before the one the sample has at kToday + 10. The stored 12345 is ignored
    // and the earliest date in the list wins.
    syncfix::AddAction(s.q1->actions, 0x40000, "Earlier", kToday + 2);
    SetFieldByCode("QDUE", Number(vtDate, 12345), s.q1, s.el());
    EXPECT_EQ(s.q1->actions.nextDueDate, kToday + 2);

    // A completed action no longer counts, so the next due date moves on to kToday + 20.
    s.ra1->completed = kToday;
    SetFieldByCode("RNAI", Number(vtInteger, 99), s.r1, s.el());
    EXPECT_EQ(s.r1->actions.nextDueDate, kToday + 20);

    s.ra2->completed = kToday;
    SetFieldByCode("RDUE", Number(vtInteger, 99), s.r1, s.el());
    // With no open action left the date is 0 and the index -1.
    EXPECT_EQ(s.r1->actions.nextDueDate, 0);
    EXPECT_EQ(s.r1->actions.nextDueIndex, -1);
}

TEST_F(FieldCodes, AdminMessageReadMarkClearsOnlyWhenTheTextChanges) {
    s.r1->admin.text = "Check";
    s.r1->admin.read = 1;
    SetFieldByCode("RMSG", Text("Check"), s.r1, s.el());
    EXPECT_EQ(s.r1->admin.read, 1u);
    // The comparison is case-sensitive, so "check" counts as a new text and the message becomes
    // unread again.
    SetFieldByCode("RMSG", Text("check"), s.r1, s.el());
    EXPECT_EQ(s.r1->admin.text, "check");
    EXPECT_EQ(s.r1->admin.read, 0u);
}

TEST_F(FieldCodes, WeightsResumTheItemsCategory) {
    SetFieldByCode("TWGT", Number(vtInteger, 25), s.t1, s.el());
    // The category total is summed again from its items when a weight is stored, here 25 plus the
    // weight of the other template.
    EXPECT_EQ(s.processChild->totalWeight, 25 + s.t2->weight);
    SetFieldByCode("RWGT", Number(vtInteger, 3), s.p1, s.el());
    EXPECT_EQ(s.problemCategory->totalWeight, 3);
}

TEST_F(FieldCodes, OutsideValuesAreCheckedBeforeTheyAreStored) {
    struct Case {
        const char* code;
        TModelRecord* record;
        TValue value;
        bool accepted;
    };
    // Neighbouring rows mark the limits: a likelihood of 5 passes and 6 fails, answer 4 passes and
    // 5 fails, a partial value of 10 passes and 11 fails. Types are judged apart from the number,
    // so a vtInteger of 2 is refused for RLIK although 2 would fit. QDUE takes even a text,
    // because storing it ignores the value and recomputes the date.
    const Case cases[] = {
        {"RLIK", s.r1, Number(vtSmallInt, 5), true},
        {"RLIK", s.r1, Number(vtSmallInt, 6), false},
        {"RLIK", s.r1, Number(vtSmallInt, 0xFFFF), false}, // -1
        {"RLIK", s.r1, Number(vtByte, 2), true},           // widened
        {"RLIK", s.r1, Number(vtInteger, 2), false},       // narrowed
        {"OIMP", s.r1, Number(vtByte, 6), true},
        {"AIMZ", s.qa1, Number(vtByte, 7), false},
        {"TIMC", s.t1, Number(vtByte, 200), false},
        {"QANS", s.q1, Number(vtAnswer, 4 << 8), true},
        {"QANS", s.q1, Number(vtAnswer, 5 << 8), false},
        {"QANS", s.q1, Number(vtAnswer, 2 << 8 | 11), false},
        {"QANS", s.q1, Number(vtWord, 0), false},
        {"QWAC", s.q1, Number(vtWeightedAnswer, 9u << 16 | 2 << 8 | 10), true},
        {"TNAM", s.t1, Number(vtInteger, 1), false},
        {"TNAM", s.q1, Text("name"), false}, // a template code for a question
        {"RNAM", s.p1, Text("name"), true},  // problems share the product-risk codes
        {"ONAM", s.r1, Text("name"), true},  // no such row: nothing to check
        {"TUVA", s.t1, Number(vtCode, 0x41), true},
        {"TUVA", s.r1, Number(vtCode, 0x41), false},
        {"RUVA", s.p1, Number(vtCode, 0x41), true},
        {"RUVA", s.p1, Number(vtInteger, 0x41), false},
        {"TWGT", s.t1, Number(vtWord, 40000), true},
        {"TINI", s.t1, Number(vtSmallInt, 1), false}, // signed into unsigned
        {"TUPD", s.t1, Number(vtInteger, kToday), true},
        {"TUPD", s.t1, Text("today"), false},
        {"QDUE", s.q1, Text("ignored"), true},
        {"ENTE", nullptr, Text("notes"), true},
        {"UNTE", s.t1, Text("notes"), false},
    };
    for (const Case& c : cases) {
        TValue normalised;
        EXPECT_EQ(checkFieldValue(c.code, c.value, c.record, normalised), c.accepted)
            << c.code << " " << c.value.AsText();
    }

    TValue normalised;
    // Widening keeps the sign: 0xFFFE as vtSmallInt is -2 and must come out as the vtInteger -2,
    // not as 65534.
    ASSERT_TRUE(checkFieldValue("TWGT", Number(vtSmallInt, 0xFFFE), s.t1, normalised));
    EXPECT_EQ(normalised.valueType, vtInteger);
    EXPECT_EQ(normalised.GetInteger(), -2);
}
