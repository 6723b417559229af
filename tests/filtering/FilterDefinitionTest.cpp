/*
 * Checks the filter keyword table and the helpers that fill, copy and format a TFilter, with no
 * element opened. A keyword entry is found by a blank-padded key of four characters and leads
 * through a member pointer to the field it sets, so the cases compare member pointers as well as
 * values. Each case builds its own data, so their order does not matter.
 */
#include "filtering/FilterDefinition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace korva {
namespace {

TEST(FilterKeywords, NinetyFiveDistinctKeywordsOfTwoToFourLetters) {
    // The set drops repeats, so a name listed twice would bring the count below 95.
    std::set<std::string> names;
    for (const FilterKeyword& keyword : FilterKeywords()) {
        const size_t length = std::strlen(keyword.name);
        EXPECT_GE(length, 2u) << keyword.name;
        EXPECT_LE(length, 4u) << keyword.name;
        names.insert(keyword.name);
    }
    EXPECT_EQ(names.size(), 95u);
    for (const char* name : {"LIK1", "LIK5", "IMP1", "IMP5", "PERF", "COST", "SCHD", "BLNK", "XBLK",
                             "IUDS", "UFM3", "UFN3", "UDF4", "UDS4"})
        EXPECT_TRUE(names.count(name)) << name;
}

TEST(FilterKeywords, LookUpPadsShortKeywordsWithBlanks) {
    // A lookup compares all four characters, so the padding is part of the key. The ASSERT before
    // each use ends the test before a null entry could be read.
    ASSERT_NE(findFilterKeyword("NA  "), nullptr);
    EXPECT_EQ(findFilterKeyword("NA  ")->byteField, &TFilter::levelNa);
    ASSERT_NE(findFilterKeyword("NAME"), nullptr);
    EXPECT_EQ(findFilterKeyword("NAME")->textField, &TFilter::personName);
    ASSERT_NE(findFilterKeyword("CNO "), nullptr);
    EXPECT_EQ(findFilterKeyword("CNO ")->value, kAnswerNo);
    EXPECT_EQ(findFilterKeyword("NAX "), nullptr); // "NA" followed by anything but blanks
    EXPECT_EQ(findFilterKeyword("N   "), nullptr);
    EXPECT_EQ(findFilterKeyword("[1] "), nullptr);
    EXPECT_EQ(findFilterKeyword("na  "), nullptr); // the reader upper-cases first
    EXPECT_EQ(findFilterKeyword("NA"), nullptr);   // keys are always four characters
}

TEST(FilterKeywords, BitKeywordsFollowTheFieldNumbering) {
    struct Case {
        const char* key;
        uint8_t TFilter::*field;
        uint8_t mask;
    };
    // The masks count bits from the top: 0x80 is the first, 0x08 the fifth, 0x02 the seventh. An
    // entry holds a number that filterBit turns into the mask, not the mask itself.
    const Case cases[] = {
        {"SNTE", &TFilter::searchFields, 0x80}, {"SNAM", &TFilter::searchFields, 0x08},
        {"NINI", &TFilter::personRoles, 0x80},  {"NMON", &TFilter::personRoles, 0x40},
        {"NAPP", &TFilter::personRoles, 0x20},  {"NPRF", &TFilter::personRoles, 0x10},
        {"CNA ", &TFilter::compliance, 0x08},   {"LIKU", &TFilter::likelihoods, 0x80},
        {"LIK5", &TFilter::likelihoods, 0x04},  {"IMPN", &TFilter::impacts, 0x02},
        {"RSCD", &TFilter::rptImpacts, 0x10},
    };
    for (const Case& c : cases) {
        const FilterKeyword* keyword = findFilterKeyword(c.key);
        ASSERT_NE(keyword, nullptr) << c.key;
        EXPECT_EQ(keyword->kind, FilterKeywordKind::Bit) << c.key;
        EXPECT_EQ(keyword->byteField, c.field) << c.key;
        EXPECT_EQ(filterBit(keyword->value), c.mask) << c.key;
    }
    EXPECT_EQ(kPersonRolePerform, filterBit(kRolePerform));
}

TEST(FilterDefinition, ResetValuesSetEveryReportOptionButNaQuestions) {
    TFilter filter;
    filter.levelHigh = 1;
    filter.description = "old";
    setResetFilterValues(filter);
    EXPECT_EQ(filter.page1Hide, 1);
    EXPECT_EQ(filter.page2Show, 1);
    EXPECT_EQ(filter.page3Show, 1);
    EXPECT_EQ(filter.personRoles, kPersonRolePerform);
    EXPECT_EQ(filter.levelHigh, 0);
    EXPECT_EQ(filter.description, "");
    EXPECT_EQ(filter.combineOp, kCombineOr);
    EXPECT_EQ(filter.rptInitiate, 1);
    EXPECT_EQ(filter.rptQuestionNotes, 1);
    EXPECT_EQ(filter.rptActions, kReportActionsCurrent);
    EXPECT_EQ(filter.rptNaQuestions, 0);
    // The four upper bits, 0x80 to 0x10; the last of them is the RSCD bit.
    EXPECT_EQ(filter.rptImpacts, 0xF0);
    EXPECT_EQ(filter.rptUdfs, "*");
    EXPECT_EQ(filter.rptUdss, "*");
}

TEST(FilterDefinition, TextsAreCutToTheirCapacities) {
    TFilter filter;
    setFilterDescription(filter, std::string(200, 'd'));
    setFilterPersonName(filter, std::string(40, 'n'));
    // Trimming comes before cutting: 2 + 150 + 2 characters give 128 letters. Cutting first would
    // keep the two leading blanks and only 126 letters.
    setFilterSearchPhrase(filter, "  " + std::string(150, 's') + "  ");
    EXPECT_EQ(filter.description, std::string(128, 'd'));
    EXPECT_EQ(filter.personName, std::string(32, 'n'));
    EXPECT_EQ(filter.searchPhrase, std::string(128, 's'));
    setFilterSearchPhrase(filter, "  pump  ");
    EXPECT_EQ(filter.searchPhrase, "pump");
}

TEST(FilterDefinition, CopyIsIndependentOfTheSource) {
    TFilter source;
    InitFilter(source);
    source.udsMarked = "Area";
    source.levelLow = 1;
    TFilter copy;
    CopyFilter(source, copy);
    source.udsMarked += "X";
    source.levelLow = 0;
    EXPECT_EQ(copy.udsMarked, "Area");
    EXPECT_EQ(copy.levelLow, 1);
}

TEST(FilterDefinition, StringFieldFormats) {
    // In a selection entry \x04 follows both the name and the option, and \r closes it. A field
    // name is upper-cased, accented letters included (\xE9 becomes \xC9), and closed by \xAC.
    EXPECT_EQ(udsMarkedEntry("Area", "High"), std::string("Area\x04High\x04\r"));
    EXPECT_EQ(udsMarkedEntry("Area", std::string(1, kUdsNoValueOption)),
              std::string("Area\x04\xBF\x04\r"));
    EXPECT_EQ(udfListEntry("Cost r\xE9vis\xE9"), std::string("COST R\xC9VIS\xC9\xAC"));
}

} // namespace
} // namespace korva
