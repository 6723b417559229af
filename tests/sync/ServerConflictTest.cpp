// The editor the editing-conflict dialog gives each field code: chosen for every code the
// change log sends (and so the server can refuse), of the kind of the field's value, and never
// left to the default by omission.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

#include "sync/FieldTable.h"
#include "sync/ServerConflict.h"
#include "sync/ValueLetters.h"

namespace {

using namespace korva;

// Each code that can come back in a conflict, with its editor. The codes the change log sends
// (every field with a log letter), the selections, and the codes the server makes up for its
// own refusals ("QWAC", "UNAX").
const std::map<std::string_view, char> kPinnedEditors = {
    // The element and persons
    {"EFLG", 'F'},
    {"ENTE", 'T'},
    {"UNAM", 'S'},
    {"UPHN", 'S'},
    {"UFAX", 'S'},
    {"UEML", 'S'},
    {"UAD1", 'S'},
    {"UAD2", 'S'},
    {"UAD3", 'S'},
    {"UOTH", 'S'},
    {"UNTE", 'T'},
    {"UNTP", 'N'},
    {"UUID", 'S'},
    {"UFLG", 'F'},
    {"UNAX", 'S'},
    // Templates
    {"TNAM", 'S'},
    {"TRNK", 'C'},
    {"TWGT", 'N'},
    {"TINI", 'P'},
    {"TMON", 'P'},
    {"TAPP", 'P'},
    {"TBDT", 'D'},
    {"TBMS", 'N'},
    {"TIMP", 'I'},
    {"TIMZ", 'I'},
    {"TIMC", 'I'},
    {"TIMS", 'I'},
    {"TAFC", 'N'},
    {"TAFS", 'N'},
    {"TAFP", 'N'},
    {"TUDF", 'U'},
    {"TNTE", 'T'},
    {"TMSG", 'T'},
    {"TINF", 'S'},
    {"TSEC", 'N'},
    // Questions
    {"QFTX", 'S'},
    {"QCTX", 'S'},
    {"QMXW", 'N'},
    {"QANS", 'A'},
    {"QWAC", 'A'},
    {"QRFN", 'T'},
    {"QKWD", 'S'},
    {"QPRF", 'P'},
    {"QREF", 'T'},
    {"QNTE", 'T'},
    {"QMSG", 'T'},
    {"QDUE", 'D'},
    {"QSEC", 'N'},
    // Product risks and problems, with their initial ratings
    {"RNAM", 'S'},
    {"RWGT", 'N'},
    {"RINI", 'P'},
    {"RMON", 'P'},
    {"RAPP", 'P'},
    {"RPRF", 'P'},
    {"RIMP", 'I'},
    {"RIMZ", 'I'},
    {"RIMC", 'I'},
    {"RIMS", 'I'},
    {"RAFC", 'N'},
    {"RAFS", 'N'},
    {"RAFP", 'N'},
    {"RUDF", 'U'},
    {"RNTE", 'T'},
    {"RMSG", 'T'},
    {"RLIK", 'L'},
    {"RDSC", 'T'},
    {"RRFN", 'T'},
    {"RDUE", 'D'},
    {"RSEC", 'N'},
    {"OLIK", 'L'},
    {"OIMP", 'I'},
    {"OIMZ", 'I'},
    {"OIMC", 'I'},
    {"OIMS", 'I'},
    // Action items
    {"ATXT", 'S'},
    {"ADUE", 'D'},
    {"ACMP", 'D'},
    {"ABDT", 'D'},
    {"ASTD", 'D'},
    {"ADSC", 'T'},
    {"ALIK", 'L'},
    {"AIMP", 'I'},
    {"AIMZ", 'I'},
    {"AIMC", 'I'},
    {"AIMS", 'I'},
    // Selections, by their shape
    {"TUVA", 'V'},
    {"RUVH", 'V'},
};

TEST(ConflictEditor, EachCodeTheServerCanReportHasItsPinnedEditor) {
    for (const auto& [code, kind] : kPinnedEditors) {
        EXPECT_EQ(conflictEditorKind(code), kind) << code;
        EXPECT_TRUE(conflictEditorChosen(code)) << code;
    }
    for (const TFieldDescriptor* field : field::kAll) {
        if (!field->logged || field->logLetter == 0) continue;
        EXPECT_TRUE(kPinnedEditors.count(field->code))
            << field->code
            << " travels to the server but has no editor pinned here: give it its editor in "
               "sync/ServerConflict.cpp and pin it in this table";
    }
    // A problem's code is shown as the product risk's; only whole codes count.
    EXPECT_EQ(conflictEditorKind(conflictDisplayCode("PLIK")), 'L');
    for (const std::string_view unnamed : {"RXYZ", "NTE", "", "TNTE QNTE"})
        EXPECT_FALSE(conflictEditorChosen(unnamed)) << unnamed;
}

// The editor fits the value the field travels in: a text field gets a text editor, a number
// never does (it would show blank and send a text).
TEST(ConflictEditor, EveryEditorFitsTheTypeOfItsFieldsValue) {
    for (const TFieldDescriptor* field : field::kAll) {
        if (!field->logged || field->logLetter == 0) continue;
        const TValueLetterInfo* letter = findValueLetter(field->logLetter);
        ASSERT_NE(letter, nullptr) << field->code;
        const bool text = letter->type == vtString;
        const char kind = conflictEditorKind(field->code);
        EXPECT_EQ(text, kind == 'S' || kind == 'T') << field->code << " edited as " << kind;
    }
}

// The number editor answers in the type of the user's own value, inside that type's range.
TEST(ConflictEditor, NumbersAreSentInTheTypeTheFieldTravelsIn) {
    struct Case {
        TValueType type;
        int64_t typed;
        int64_t sent;
    } cases[] = {
        {vtByte, 300, 255},      {vtWord, 12, 12},    {vtSmallInt, -3, -3},
        {vtInteger, 4000, 4000}, {vtCardinal, -1, 0}, {vtString, 7, 7},
    };
    for (const Case& c : cases) {
        const TValue value = conflictNumberValue(c.typed, c.type);
        EXPECT_EQ(value.valueType, isConflictIntegerType(c.type) ? c.type : TValueType{vtInteger})
            << int(c.type);
        EXPECT_EQ(conflictNumber(value), c.sent) << int(c.type);
    }
}

} // namespace
