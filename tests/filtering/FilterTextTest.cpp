/*
 * Checks the text form of a filter in both directions: filters are written out, parsed back and
 * compared field by field, and hand-written texts are parsed to pin down the reader's rules. Two
 * forms are covered, a state string whose tokens end in a backquote and a file form with one token
 * per CRLF line that also carries the description. The fixture swaps in a scripted UI, so a test
 * can check both the parse result and the messages raised. Later tests go through real files on
 * disk, and the last one covers the file name proposed from a description.
 */
#include "filtering/FilterText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "filtering/FilterApply.h"
#include "filtering/FilterDefinition.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

// Every field of two filters, for round trips.
void expectSameFilter(const TFilter& a, const TFilter& b, const std::string& where) {
    SCOPED_TRACE(where);
// EXPECT rather than ASSERT, so one run reports all differing fields, and #field puts the member's
// name in the failure. The macro is undefined again at the end of the function.
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field
    SAME(combineOp);
    SAME(page1Hide);
    SAME(levelLow);
    SAME(levelMedium);
    SAME(levelHigh);
    SAME(levelTbd);
    SAME(levelBlank);
    SAME(levelExtraBlank);
    SAME(levelNa);
    SAME(perfFlag);
    SAME(costFlag);
    SAME(schdFlag);
    SAME(groupProcess);
    SAME(groupProduct);
    SAME(groupProblem);
    SAME(activeTemplates);
    SAME(upcomingTemplates);
    SAME(udsMarked);
    SAME(page2Show);
    SAME(searchPhrase);
    SAME(searchFields);
    SAME(personName);
    SAME(personRoles);
    SAME(nextActionDueLastCount);
    SAME(nextActionDueNextCount);
    SAME(lastUpdatedLastCount);
    SAME(beginActivityLastCount);
    SAME(beginActivityNextCount);
    SAME(nextActionDueLastUnit);
    SAME(nextActionDueNextUnit);
    SAME(lastUpdatedLastUnit);
    SAME(beginActivityLastUnit);
    SAME(beginActivityNextUnit);
    SAME(overdue);
    SAME(notOverdue);
    SAME(completed);
    SAME(notCompleted);
    SAME(page3Show);
    SAME(compliance);
    SAME(likelihoods);
    SAME(impactArea);
    SAME(impacts);
    SAME(adminMsg);
    SAME(udfMarked);
    SAME(udfNotMarked);
    SAME(description);
    SAME(rptInitiate);
    SAME(rptPerformer);
    SAME(rptMonitor);
    SAME(rptApprove);
    SAME(rptBeginActivity);
    SAME(rptLastUpdated);
    SAME(rptRiskNotes);
    SAME(rptLikelihood);
    SAME(rptRiskDesc);
    SAME(rptCompliant);
    SAME(rptReference);
    SAME(rptActionDesc);
    SAME(rptWeight);
    SAME(rptQuestionUpdated);
    SAME(rptQuestionNotes);
    SAME(rptActions);
    SAME(rptNaQuestions);
    SAME(rptImpacts);
    SAME(rptUdfs);
    SAME(rptUdss);
#undef SAME
}

// A filter with every criterion, flag and Report Options field away from its initial value.
TFilter fullFilter() {
    TFilter f;
    InitFilter(f);
    f.combineOp = kCombineAnd;
    f.page1Hide = 0;
    f.levelLow = f.levelMedium = f.levelHigh = f.levelTbd = f.levelNa = 1;
    f.groupProcess = f.groupProduct = f.groupProblem = 1;
    f.activeTemplates = f.upcomingTemplates = 1;
    // Entries are simply concatenated, because each one carries its own terminator: FileFormLayout
    // shows "Area", "High" written as Area, 0x04, High, 0x04, CR. Two entries share the name
    // "Area", so a reader that kept one option per name would fail the round trip.
    f.udsMarked = udsMarkedEntry("Area", "High") + udsMarkedEntry("Area", "\xBF") +
                  udsMarkedEntry("Zone", "North");
    f.page2Show = 0;
    f.searchPhrase = "tank pump | \"fuel line\"";
    f.searchFields = 0xF8;
    f.personName = "Ann Smith";
    f.personRoles = 0xF0;
    // The five counts all differ, so a key written from or read into the wrong count field makes
    // the comparison fail.
    f.nextActionDueLastCount = 2;
    f.nextActionDueNextCount = 3;
    f.lastUpdatedLastCount = 4;
    f.beginActivityLastCount = 5;
    f.beginActivityNextCount = 6;
    f.nextActionDueLastUnit = kUnitWeeks;
    f.nextActionDueNextUnit = kUnitMonths;
    f.lastUpdatedLastUnit = kUnitYears;
    f.beginActivityLastUnit = kUnitDays;
    f.beginActivityNextUnit = kUnitWeeks;
    f.overdue = f.notOverdue = f.completed = f.notCompleted = 1;
    f.page3Show = 0;
    f.compliance = 0xF8;
    f.likelihoods = 0xFC;
    f.impactArea = kImpactAreaHighestChoice;
    f.impacts = 0xFE;
    f.adminMsg = 1;
    f.udfMarked = udfListEntry("Cost") + udfListEntry("Safety");
    f.udfNotMarked = udfListEntry("Schedule");
    f.description = "All of it";
    f.rptInitiate = f.rptPerformer = f.rptMonitor = f.rptApprove = f.rptBeginActivity = 1;
    f.rptLastUpdated = f.rptRiskNotes = f.rptLikelihood = f.rptRiskDesc = f.rptCompliant = 1;
    f.rptReference = f.rptActionDesc = f.rptWeight = f.rptQuestionUpdated = 1;
    f.rptQuestionNotes = 1;
    f.rptActions = kReportActionsIncomplete;
    f.rptNaQuestions = 1;
    f.rptImpacts = 0xF0;
    f.rptUdfs = udfListEntry("Cost");
    f.rptUdss = "*";
    return f;
}

// Installs ui_ as the program's UI for the length of a test, so messages are recorded instead of
// shown. TearDown puts the previous UI back before the fixture, and ui_ with it, is destroyed;
// otherwise the global would point to a dead object.
class FilterTextTest : public testing::Test {
protected:
    void SetUp() override { previous_ = platform::setUi(&ui_); }
    void TearDown() override { platform::setUi(previous_); }

    // Parses `text` into a copy of `start`; the result and the messages shown.
    bool Parse(std::string_view text, TFilter& filter) {
        // Drops calls recorded earlier, so that afterwards ui_ holds only what this parse raised.
        // The filter is changed in place, so the caller decides its starting content.
        ui_.clear();
        return ParseFilterText(text, filter);
    }
    // For texts that must be accepted without a message. It uses EXPECT because the ASSERT macros
    // need a function returning void; after a failed parse the test therefore goes on with
    // whatever the filter holds.
    TFilter Parsed(std::string_view text) {
        TFilter filter;
        InitFilter(filter);
        EXPECT_TRUE(Parse(text, filter)) << text;
        EXPECT_TRUE(ui_.calls().empty()) << text;
        return filter;
    }

    platform::ScriptedUi ui_;
    platform::UiServices* previous_ = nullptr;
};

// Ties three things together: the reset string, the values set by setResetFilterValues, and the
// writer's output. Changing one of them alone makes this test fail.
TEST_F(FilterTextTest, ResetStateStringReadsAndWritesBack) {
    const TFilter reset = Parsed(kResetFilterState);
    EXPECT_EQ(reset.page1Hide, 1);
    EXPECT_EQ(reset.page2Show, 1);
    EXPECT_EQ(reset.page3Show, 1);
    EXPECT_EQ(reset.personRoles, kPersonRolePerform);
    EXPECT_EQ(reset.rptActions, kReportActionsCurrent);
    EXPECT_EQ(reset.rptImpacts, 0xF0);
    EXPECT_EQ(reset.rptUdfs, ""); // the reset text lists no fields
    TFilter empty;
    setResetFilterValues(empty);
    EXPECT_TRUE(FiltersEqual(reset, empty));

    // The writer always lists the marked selections, even when there are none.
    std::string expected = kResetFilterState;
    // "HIDE`" is five characters long, so find + 5 is the position right after that token, where
    // the writer places the empty IUDS entry that the constant lacks.
    expected.insert(expected.find("HIDE`") + 5, "IUDS=`");
    EXPECT_EQ(FilterStateAsStr(reset, false), expected);
}

TEST_F(FilterTextTest, EveryFieldRoundTripsThroughBothForms) {
    const TFilter full = fullFilter();
    // Parsed starts from InitFilter, where page1Hide is 1, while the full filter has 0 and so
    // writes no HIDE. The round trip works only because the reader clears the flags before it
    // applies the tokens found.
    TFilter fromFile = Parsed(FilterStateAsStr(full, true));
    expectSameFilter(full, fromFile, "file");

    TFilter fromState = Parsed(FilterStateAsStr(full, false));
    TFilter withoutDescription = full;
    withoutDescription.description.clear(); // the state string carries none
    expectSameFilter(withoutDescription, fromState, "state");

    // The opposite case to the full filter: here most fields hold their starting values, and those
    // that are not zero, such as page1Hide, must be written explicitly because a missing token
    // reads as 0.
    TFilter initial;
    InitFilter(initial);
    TFilter initialBack = Parsed(FilterStateAsStr(initial, true));
    expectSameFilter(initial, initialBack, "initial");
}

TEST_F(FilterTextTest, FileFormLayout) {
    TFilter filter;
    InitFilter(filter);
    filter.description = "Pumps";
    filter.page2Show = 0;
    filter.impactArea = 0;
    filter.udsMarked = udsMarkedEntry("Area", "High");
    filter.searchPhrase = "  pump  ";
    filter.personName = " Ann ";
    const std::string file = FilterStateAsStr(filter, true);
    // rfind with position 0 can match only at the very start, so a result of 0 means the file
    // begins with this text. In the IUDS line the first CR ends the entry itself and the following
    // CRLF ends the line. The phrase and the name come out without their outer blanks.
    EXPECT_EQ(file.rfind("KORVA FILTER FILE (Format 3)\r\nDESC=Pumps\r\n[Filter Options]\r\nPOR\r\n"
                         "[Include/Exclude]\r\nHIDE\r\nIUDS=Area\x04High\x04\r\r\n"
                         "[Query Filter]\r\nSRCH=pump\r\nNAME=Ann\r\nNPRF\r\n"
                         "[Condition Filter]\r\nSHO3\r\n[Report Options]\r\nACTX\r\n",
                         0),
              0u)
        << file;
    // A zero is expressed by leaving the token out: page2Show and impactArea were set to 0 above,
    // so neither key may appear.
    EXPECT_EQ(file.find("SHO2"), std::string::npos);
    EXPECT_EQ(file.find("IMPT"), std::string::npos);
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");

    // Inner carriage returns of the selections survive the file's own line breaks.
    EXPECT_EQ(Parsed(file).udsMarked, filter.udsMarked);
    // The name does not come back as " Ann ", since the writer has already trimmed it.
    EXPECT_EQ(Parsed(file).personName, "Ann");
}

TEST_F(FilterTextTest, ReaderTokenRules) {
    struct Case {
        const char* text;
        std::function<bool(const TFilter&)> check;
        const char* what;
    };
    // Keys and headers match in either case, but unit codes do not: W, M and Y read as 1, 2 and 3,
    // while X, an empty value and a lower-case w give 0 without an error. A value starts after the
    // first equals sign, so "SRCH=a=b" yields "a=b". The lowest 32-bit count, -2147483648, is read
    // as -2147483647.
    const Case cases[] = {
        {"kfsv3`NALU=W`", [](const TFilter& f) { return f.nextActionDueLastUnit == 1; }, "W"},
        {"KFSv3`NALU=M`NANU=Y`",
         [](const TFilter& f) {
             return f.nextActionDueLastUnit == 2 && f.nextActionDueNextUnit == 3;
         },
         "M Y"},
        {"KFSv3`NALU=X`", [](const TFilter& f) { return f.nextActionDueLastUnit == 0; }, "X"},
        {"KFSv3`NALU=`", [](const TFilter& f) { return f.nextActionDueLastUnit == 0; }, "empty"},
        {"KFSv3`NALU=w`", [](const TFilter& f) { return f.nextActionDueLastUnit == 0; }, "w"},
        {"KFSv3`IMPT=4`", [](const TFilter& f) { return f.impactArea == 4; }, "IMPT"},
        {"KFSv3`SRCH=a=b`", [](const TFilter& f) { return f.searchPhrase == "a=b"; }, "a=b"},
        {"KFSv3`NA`LOW`", [](const TFilter& f) { return f.levelNa && f.levelLow; }, "short keys"},
        {"KFSv3`hide`", [](const TFilter& f) { return f.page1Hide == 1; }, "any case"},
        {"KFSv3`BLNK`XBLK`", [](const TFilter& f) { return f.levelBlank && f.levelExtraBlank; },
         "blank levels"},
        {"KFSv3`PAND`POR`", [](const TFilter& f) { return f.combineOp == 0; }, "last wins"},
        {"KFSv3`ACTA`", [](const TFilter& f) { return f.rptActions == 3; }, "ACTA"},
        {"KFSv3`DESC=one`DESC=two`", [](const TFilter& f) { return f.description == "two"; },
         "repeated"},
        {"KFSv3`NALC= 7`", [](const TFilter& f) { return f.nextActionDueLastCount == 7; },
         "leading blank"},
        {"KFSv3`NALC=-2`", [](const TFilter& f) { return f.nextActionDueLastCount == -2; },
         "negative"},
        {"KFSv3`LULC=-2147483648`",
         [](const TFilter& f) { return f.lastUpdatedLastCount == -2147483647; }, "lowest count"},
        {"KORVA FILTER FILE (FORMAT 2)\r\nDESC=old\r\nLOW\r\n",
         [](const TFilter& f) { return f.description == "old" && f.levelLow; }, "format 2"},
        {"Korva Filter File (format 3)\r\nMED", [](const TFilter& f) { return f.levelMedium; },
         "format 3 any case"},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.check(Parsed(c.text))) << c.what;

    // Markers, PERF and unknown tokens change nothing; the last separator may be missing.
    const TFilter bare = Parsed("KFSv3");
    expectSameFilter(bare, Parsed("KFSv3`"), "trailing separator");
    // The comparison includes perfFlag, costFlag and schdFlag, so PERF, COST and SCHD are shown to
    // leave even those fields alone. Empty tokens and a lone equals sign are skipped too.
    expectSameFilter(bare, Parsed("KFSv3`[2]`[Query Filter]`PERF`COST`SCHD`XYZZY`=``"), "ignored");
    // These zeros come from the reader and not from InitFilter, which sets page1Hide and a person
    // role: a header without tokens means that nothing is switched on.
    EXPECT_EQ(bare.page1Hide, 0);
    EXPECT_EQ(bare.page2Show, 0);
    EXPECT_EQ(bare.page3Show, 0);
    EXPECT_EQ(bare.personRoles, 0);
    EXPECT_EQ(bare.description, "");
}

TEST_F(FilterTextTest, TextsAreCutToTheirCapacities) {
    // Overlong text is shortened silently, since Parsed also expects that no message is shown: 200
    // characters become 128, 40 become 32 and 150 become 128.
    const TFilter f =
        Parsed("KFSv3`DESC=" + std::string(200, 'd') + "`NAME=" + std::string(40, 'n') +
               "`SRCH=" + std::string(150, 's') + "`");
    EXPECT_EQ(f.description, std::string(128, 'd'));
    EXPECT_EQ(f.personName, std::string(32, 'n'));
    EXPECT_EQ(f.searchPhrase, std::string(128, 's'));
}

// Free text may contain the separators themselves, the backquote of the state form and the CRLF of
// the file form. Written raw, "a`LOW`" would end the phrase early and switch on levelLow, so the
// writer has to escape such characters and the reader has to restore them.
TEST_F(FilterTextTest, FreeTextValuesCannotInjectTokens) {
    TFilter filter;
    InitFilter(filter);
    filter.description = "x`HIDE\r\nLOW";
    filter.searchPhrase = "a`LOW`";
    filter.personName = "n\r\nAMSG";
    // The second entry contains 0x1B, the escape character itself, which must also come back
    // unchanged.
    filter.udsMarked = udsMarkedEntry("Se`l\nname", "opt`LOW") + udsMarkedEntry("A\x1B", "e");
    filter.udfMarked = udfListEntry("F`IPRC");
    // InitFilter leaves this flag at 1, which would write a genuine HIDE token and hide the effect
    // of the one inside the description.
    filter.page1Hide = 0;
    for (bool asFile : {true, false}) {
        const std::string text = FilterStateAsStr(filter, asFile);
        const TFilter back = Parsed(text);
        EXPECT_EQ(back.levelLow, 0) << asFile;
        EXPECT_EQ(back.page1Hide, 0) << asFile;
        EXPECT_EQ(back.adminMsg, 0) << asFile;
        EXPECT_EQ(back.groupProcess, 0) << asFile;
        if (asFile) {
            EXPECT_EQ(back.description, filter.description);
        }
        EXPECT_EQ(back.searchPhrase, filter.searchPhrase) << asFile;
        EXPECT_EQ(back.personName, filter.personName) << asFile;
        EXPECT_EQ(back.udsMarked, filter.udsMarked) << asFile;
        EXPECT_EQ(back.udfMarked, filter.udfMarked) << asFile;
    }
    // An escape character not followed by a code stays as it is.
    EXPECT_EQ(Parsed("KFSv3`SRCH=a\x1Bxb\x1B`").searchPhrase, "a\x1Bxb\x1B");
}

// Two kinds of refusal are told apart: an unrecognised header gives a warning, a bad number after
// a good header gives an error. The header must start at the first byte, so a leading blank or a
// byte order mark is refused.
TEST_F(FilterTextTest, MalformedTextsAreRefusedAndChangeNothing) {
    struct Case {
        std::string text;
        platform::MessageKind kind;
    };
    using platform::MessageKind;
    // In the error cases a valid LOW comes before the bad number, so the reader has already
    // accepted a token when it fails. Numbers must be used up to their end: "1 " and "4x" are
    // refused, although a blank before the digits is accepted. IMPT refuses 256 and -1.
    const Case cases[] = {
        {"", MessageKind::Warning},
        {"garbage", MessageKind::Warning},
        {"KFSv4`LOW`", MessageKind::Warning},
        {"KFSv3x`LOW`", MessageKind::Warning},
        {" KFSv3`LOW`", MessageKind::Warning},
        {"\xEF\xBB\xBFKFSv3`LOW`", MessageKind::Warning},
        {"LOW`KFSv3`", MessageKind::Warning},
        {"KORVA FILTER FILE (Format 1)\r\nLOW\r\n", MessageKind::Warning},
        {"KORVA FILTER FILE (Format 3)\nLOW\n", MessageKind::Warning}, // bare line feeds
        {"KFSv3`LOW`NALC=abc`", MessageKind::Error},
        {"KFSv3`LOW`NALC=`", MessageKind::Error},
        {"KFSv3`LOW`NALC`", MessageKind::Error},
        {"KFSv3`LOW`NANC=99999999999`", MessageKind::Error},
        {"KFSv3`LOW`LULC=1 `", MessageKind::Error},
        {"KFSv3`LOW`BALC=+-1`", MessageKind::Error},
        {"KFSv3`LOW`BANC=0x10`", MessageKind::Error},
        {"KFSv3`LOW`IMPT=256`", MessageKind::Error},
        {"KFSv3`LOW`IMPT=-1`", MessageKind::Error},
        {"KFSv3`LOW`IMPT=4x`", MessageKind::Error},
        {"KFSv3`LOW`IMPT=" + std::string(5000, '9') + "`", MessageKind::Error},
    };
    // Starting from a full filter exposes a reader that clears or fills the caller's filter before
    // the whole text has proved valid. The same object serves all cases, as no case may alter it.
    TFilter current = fullFilter();
    const TFilter before = current;
    for (const Case& c : cases) {
        EXPECT_FALSE(Parse(c.text, current)) << c.text.substr(0, 40);
        expectSameFilter(before, current, c.text.substr(0, 40));
        // ASSERT, because the lines below index the first call and would read past the end of an
        // empty list.
        ASSERT_EQ(ui_.calls().size(), 1u) << c.text.substr(0, 40);
        EXPECT_EQ(ui_.calls()[0].kind, c.kind) << c.text.substr(0, 40);
        // The last case has a value of 5000 digits, so this limit shows that a message does not
        // repeat an overlong value in full.
        EXPECT_LT(ui_.calls()[0].text.size(), 200u);
        if (c.kind == MessageKind::Warning) {
            EXPECT_EQ(ui_.calls()[0].text, kOlderFilterFormatMessage);
            EXPECT_EQ(ui_.calls()[0].buttons, platform::buttons::Cancel);
        }
    }
}

TEST_F(FilterTextTest, RandomTextsNeverBreakTheReaderAndReadBackStably) {
    static const char* const kPieces[] = {
        "KFSv3", "`",     "\r\n", "=",  "LOW",   "NALC=", "7",    "IMPT=", "W",
        "\x1B",  "SRCH=", "\r",   "\n", "IUDS=", "\x04",  "\xBF", "[1]",   "NA"};
    // A fixed seed makes the 2000 texts the same on every run, so a failure can be repeated.
    platform::seedRandom(8);
    for (int round = 0; round < 2000; ++round) {
        // About one round in four starts without the header. Such texts are mostly refused, and
        // for those it is enough that the parser returns.
        std::string text = platform::randomBelow(4) == 0 ? "" : "KFSv3`";
        const uint32_t pieces = platform::randomBelow(20);
        for (uint32_t i = 0; i < pieces; ++i)
            text += kPieces[platform::randomBelow(std::size(kPieces))];
        TFilter filter;
        InitFilter(filter);
        ui_.clear();
        if (!ParseFilterText(text, filter)) continue;
        // What was read writes out and reads back the same.
        for (bool asFile : {true, false}) {
            TFilter again;
            ASSERT_TRUE(ParseFilterText(FilterStateAsStr(filter, asFile), again)) << text;
            // Compares the written texts instead of the fields: what the writer makes of a filter
            // must be a fixed point, giving the same text again after being read.
            EXPECT_EQ(FilterStateAsStr(again, asFile), FilterStateAsStr(filter, asFile)) << text;
        }
    }
    // The seed is shared state outside the fixture, so it is reset here for the tests that follow.
    platform::resetClockAndRandom();
}

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(FilterTextTest, SavedFilesLoadBack) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string path = folder + "/pumps.kff";
    const TFilter full = fullFilter();
    ASSERT_TRUE(saveFilterFile(path, full));
    // Binary mode keeps the CRLF pairs as they are on disk, which the byte comparison below relies
    // on.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, FilterStateAsStr(full, true));

    TFilter loaded;
    InitFilter(loaded);
    ui_.clear();
    EXPECT_TRUE(LoadFilterFile(path, loaded));
    EXPECT_TRUE(ui_.calls().empty());
    expectSameFilter(full, loaded, "file");

    ui_.clear();
    // The subfolder "missing" was not created, so the file cannot be opened for writing; the save
    // must return false and show exactly one message.
    EXPECT_FALSE(saveFilterFile(folder + "/missing/x.kff", full));
    ASSERT_EQ(ui_.calls().size(), 1u);
    EXPECT_EQ(ui_.calls()[0].text, kFilterFileSaveDenied);
}

TEST_F(FilterTextTest, UnreadableFilesLeaveTheFilterUnchanged) {
    const std::string folder = testenv::makeScratchFolder();
    const std::string fifo = folder + "/pipe.kff";
    // Opening a pipe for reading normally blocks until a writer appears, and none does here. The
    // loader has to recognise the pipe without waiting on it, or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = folder + "/big.kff";
    {
        // The ten bytes of valid text plus kMaxFilterFileSize blanks put the file ten bytes over
        // the limit. The inner block closes the stream, so the data is on disk before the file is
        // loaded.
        std::ofstream out(big, std::ios::binary);
        out << "KFSv3`LOW`";
        out << std::string(kMaxFilterFileSize, ' ');
    }
    const std::string wrong = folder + "/old.kff";
    {
        std::ofstream out(wrong, std::ios::binary);
        out << "KORVA FILTER FILE (Format 1)\r\nLOW\r\n";
    }
    const std::string empty = folder + "/empty.kff";
    { std::ofstream out(empty, std::ios::binary); }

    const TFilter before = fullFilter();
    // What the name is, where it is there but no filter file.
    const std::pair<std::string, std::string> cases[] = {
        {folder + "/none.kff", kFilterFileAccessDenied},
        {folder, "\"" + folder + "\" is a folder, not a filter file"},
        {fifo, "\"" + fifo + "\" is a device, a pipe or a socket, not a filter file"},
        {big, "\"" + big + "\" is larger than 8 MB; it is no filter file."},
        {wrong, kOlderFilterFormatMessage},
        {empty, kOlderFilterFormatMessage},
    };
    for (const auto& [path, message] : cases) {
        // A fresh copy for each path, so a filter damaged by one case cannot make the next ones
        // fail.
        TFilter filter = before;
        ui_.clear();
        EXPECT_FALSE(LoadFilterFile(path, filter)) << path;
        expectSameFilter(before, filter, path);
        ASSERT_EQ(ui_.calls().size(), 1u) << path;
        EXPECT_EQ(ui_.calls()[0].text, message) << path;
    }
}

TEST(FilterFileName, ProposedFromTheDescription) {
    // Outer blanks go, the colon and the slash each become a hyphen, and the question mark at the
    // end leaves no trace.
    EXPECT_EQ(proposedFilterFileName(" Pumps: high/low? "), "Pumps- high-low.kff");
    // The limit of 120 characters applies to the stem; with ".kff" the name is 124 long.
    EXPECT_EQ(proposedFilterFileName(std::string(200, 'a')), std::string(120, 'a') + ".kff");
}

} // namespace
} // namespace korva
