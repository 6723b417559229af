// The comparison records a record's changes, and the merge reports them, in a fixed order of
// fields that the element server and the merge reports rely on; both take it from the field
// description's places. Fields added since may come anywhere; those below keep their order.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sync/FieldWalk.h"

namespace korva {
namespace {

// The codes of `fields` among those of `known`, in the order of `fields`: a field added since
// goes where its place puts it without changing the order of the others.
std::string codesOf(std::span<const TFieldDescriptor* const> fields, std::string_view known) {
    std::string codes;
    for (const TFieldDescriptor* field : fields) {
        if (known.find(field->code) == std::string_view::npos) continue;
        if (!codes.empty()) codes += ' ';
        codes += field->code;
    }
    return codes;
}

TEST(FieldWalk, ComparisonAndMergeTakeEachRecordsFieldsInTheirOrder) {
    using R = WalkedRecord;
    const struct {
        FieldWalk walk;
        R record;
        const char* codes;
    } walks[] = {
        {FieldWalk::Compare, R::Template,
         "TNAM TWGT TINI TMON TAPP TBDT TBMS TUDF TIMP TIMZ TIMC TIMS TAFC TAFS TAFP TINF TNTE "
         "TMSG"},
        {FieldWalk::Compare, R::Question, "QCTX QFTX QMXW QANS QRFN QKWD QREF QPRF QNTE QMSG"},
        {FieldWalk::Compare, R::ProdRisk,
         "RNAM RWGT RINI RMON RAPP RIMP RIMZ RIMC RIMS RAFC RAFS RAFP RUDF RNTE RMSG RDSC RLIK "
         "OLIK OIMP OIMZ OIMC OIMS RRFN RPRF"},
        {FieldWalk::Compare, R::QuestionAction, "ATXT ADUE ACMP ADSC ABDT ASTD"},
        {FieldWalk::Compare, R::RiskAction,
         "ATXT ADUE ACMP ADSC ABDT ASTD ALIK AIMP AIMZ AIMC AIMS"},
        {FieldWalk::Merge, R::Template,
         "TNAM TINI TMON TAPP TBDT TSDT TBPC TBMS TIMP TIMZ TIMC TIMS TINF TNTE TMSG TUDF"},
        {FieldWalk::Merge, R::Question,
         "QCTX QFTX QANS QMXW QPAR QRFN QKWD QREF QPRF QNTE QMSG QFLG"},
        {FieldWalk::Merge, R::ProdRisk,
         "RNAM RINI RMON RAPP RPRF RBDT RSDT RBPC RBMS RLIK RIMP RIMZ RIMC RIMS OLIK OIMP OIMZ "
         "OIMC OIMS RDSC RNTE RMSG RRFN RUDF"},
        {FieldWalk::Merge, R::QuestionAction, "ATXT ADUE ACMP ADSC ABDT ASTD"},
        {FieldWalk::Merge, R::RiskAction, "ATXT ADUE ACMP ADSC ABDT ASTD ALIK AIMP AIMZ AIMC AIMS"},
    };
    for (const auto& w : walks)
        EXPECT_EQ(codesOf(walkedFields(w.walk, w.record), w.codes), w.codes)
            << (w.walk == FieldWalk::Compare ? "comparison" : "merge") << " of record kind "
            << static_cast<int>(w.record)
            << ": the places (`compareAt`, `mergeAt` in model/ItemFields.cpp) changed the order";
}

} // namespace
} // namespace korva
