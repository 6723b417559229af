// Hand-made element files: the reader's version gates, records shorter and longer than the
// fields it knows, and damaged or hostile files.
#include "model/ElementFile.h"
#include "model/ElementFileKey.h"
#include "model/ModelState.h"
#include "model/ObjectIds.h"
#include "model/UteqDates.h"
#include "platform/Clock.h"

#include "fixtures/ElementFileMini.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korva;
namespace mf = minifile;

namespace {

// Feeds the reader images built from an mf::Layout, whose fields each test changes one at a time
// from a valid default. The element is a member, so several reads within one test go into the same
// object, and each has to replace what the previous one left.
class HandMadeFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Test mode and a fixed date keep the results independent of the day the tests run.
        // TearDown switches the mode off again for whatever runs next.
        gTestMode = true;
        gVirtualDate = EncodeJulian(2024, 5, 1);
    }
    void TearDown() override { gTestMode = false; }

    // The key is empty unless a test passes one, which is how an unsecured file is opened.
    TElementFileReport Read(const mf::Layout& layout, std::string_view key = {}) {
        return readElementImage(element, mf::Image(layout), key);
    }

    // Takes a position counted from 0 and does not check the cast, so it may be used only after a
    // read that produced that template. The same holds for Risk.
    const TTemplate& Template(int32_t k) { return *asTemplate(element.riskTypes[0].items.Get(k)); }
    const TProdRisk& Risk() { return *asProdRisk(element.riskTypes[1].items.Get(0)); }

    TElement element;
};

TEST_F(HandMadeFile, CurrentVersionReadsEveryRecord) {
    const TElementFileReport report = Read(mf::Layout{});
    // Stops the test here on failure, because the checks below index straight into records that
    // would not exist.
    ASSERT_EQ(report.result, 0) << report.error;
    EXPECT_EQ(element.name, "Mini element");
    EXPECT_EQ(element.notes, "Element notes"); // trailing TAB, CR, LF and blank dropped
    // Each of the six names ends in CR LF. The places 2, 4, 5 and 6 read as UDF with the letter of
    // their place, so Third keeps its position.
    EXPECT_EQ(element.udfNames, "Cost\r\nUDF (B)\r\nThird\r\nUDF (D)\r\nUDF (E)\r\nUDF (F)\r\n");
    EXPECT_EQ(element.userVarDefs[0].name, "Colour");
    EXPECT_EQ(element.userVarDefs[0].optionCodes, (std::vector<int32_t>{0x41414141, 0x41414142}));
    EXPECT_EQ(element.userVarDefs[2].name, "User Select (C)");
    EXPECT_FALSE(element.userVarDefs[2].active); // no options
    EXPECT_EQ(element.maxActionCount, 100);      // 0 stands for 100
    ASSERT_EQ(element.pending.size(), 1u);
    EXPECT_EQ(element.pending[0].fieldCode, "TNAM");
    EXPECT_EQ(element.pending[0].newValue.AsText(), "New name");
    EXPECT_EQ(element.milestones[0].kind, kKindMilestone);
    EXPECT_EQ(element.milestones[0].caption, "Kick-off");

    const TRiskType& group = element.riskTypes[0];
    EXPECT_EQ(group.kind, 'a');
    // A bad weight does not fail the read: 10 takes its place. Bad counts and links, by contrast,
    // are refused, as BrokenFiles shows.
    EXPECT_EQ(group.categories[1]->weight, 10); // 500 is out of range
    // Positions of first questions count from 1. The first template owns questions 1 and 2 of the
    // three, so the second starts at 3.
    EXPECT_EQ(Template(1).firstQuestion, 3);
    EXPECT_EQ(templateQuestion(group, Template(0), 1)->number, 1);
    EXPECT_EQ(templateQuestion(group, Template(0), 1)->position, 2);
    EXPECT_EQ(group.questions[0]->futureForm, "Will it  work?"); // compacted
    EXPECT_EQ(Risk().actions.count, 1);
    EXPECT_EQ(Risk().actions.nextDueDate, EncodeJulian(2020, 9, 1));
    EXPECT_EQ(element.personnel[0]->othere, ""); // read and dropped
    EXPECT_EQ(element.personnel[1]->userid, "user2");
    // The lookup must return the very action held by the risk, which shows that the index is ready
    // as soon as the read ends.
    EXPECT_EQ(FindObject(element, kKindAction, mf::kAction), Risk().actions.items[0].get());
}

// Versions 8 to 13 differ in the person fields, the place of the template information, the
// width of history entries and whether histories are kept.
TEST_F(HandMadeFile, VersionGates) {
    for (uint8_t version = 8; version <= 13; ++version) {
        // The cast matters for the message: a uint8_t would be printed as a character, and these
        // values are control characters.
        SCOPED_TRACE(static_cast<int>(version));
        mf::Layout layout;
        layout.version = version;
        const TElementFileReport report = Read(layout);
        ASSERT_EQ(report.result, 0) << report.error;
        // Taken anew for each version, as every read replaces the records and a reference from the
        // previous round would no longer be valid.
        const TTemplate& templ = Template(0);
        // The same two persons have to come out for every version, in whatever form the file names
        // them.
        EXPECT_EQ(templ.initialize, mf::kPerson2);
        EXPECT_EQ(templ.monitor, mf::kPerson1);
        EXPECT_EQ(templ.approve, 0u);
        EXPECT_EQ(templ.tempInfo, "Info");
        // Fields after the gated ones land where they belong.
        EXPECT_EQ(templ.admin.text, "Adm");
        EXPECT_EQ(templ.riskidnum, 1);
        const TQuestion& question = *element.riskTypes[0].questions[2];
        EXPECT_EQ(question.perform, mf::kPerson1);
        EXPECT_EQ(question.partial, 5);
        EXPECT_EQ(Risk().refFiles, "plan.doc");
        if (version < 13) {
            EXPECT_EQ(templ.history.count, 0);
            EXPECT_EQ(question.history.count, 0);
            EXPECT_EQ(Risk().history.count, 0);
        } else {
            // The mini file numbers its entries, so entry 1 has state 11 and value 21 while entry
            // 0 has value 20. A wrong entry width would shift these numbers.
            ASSERT_EQ(templ.history.count, 2);
            EXPECT_EQ(templ.history.entries[1].state, 11);
            EXPECT_EQ(templ.history.entries[1].value, 21);
            ASSERT_EQ(Risk().history.count, 2);
            EXPECT_EQ(Risk().history.entries[1].value, 0); // two words per entry
            EXPECT_EQ(question.history.entries[0].value, 20);
        }
    }
}

TEST_F(HandMadeFile, AHistoryCountBeyondItsRecordAllocatesOnlyWhatTheRecordHolds) {
    // Some fourteen thousand such histories in a file of half a megabyte would otherwise ask for
    // gigabytes of entries.
    mf::Layout layout;
    // The record claims 30000 entries but contains two, so the claim alone must not decide how
    // much memory is set aside.
    layout.historyCount = 30000;
    layout.historyWritten = 2;
    // The entries take in the fields after them up to the record's end, a word at a time: with
    // an even number of bytes after the history each record ends on a word.
    layout.dataExtra = "x";
    const TElementFileReport report = Read(layout);
    ASSERT_EQ(report.result, 0) << report.error;
    const THistory* histories[] = {&Template(0).history, &Risk().history,
                                   &element.riskTypes[0].questions[0]->history};
    for (const THistory* history : histories) {
        // The exact count depends on how many bytes follow in each record, so the test only asks
        // for the two real entries and a bound far below 30000.
        EXPECT_GE(history->count, 2);
        EXPECT_LT(history->count, 100);
        // The vector is checked apart from the count because its size is what takes up the memory.
        EXPECT_LT(history->entries.size(), 100u);
        EXPECT_EQ(history->entries[1].state, 11);
    }
}

TEST_F(HandMadeFile, HeaderSignatureVersionAndType) {
    struct Case {
        const char* name;
        std::function<void(mf::Layout&)> change;
        int32_t result;
    };
    // Foreign means the file is not recognised as one this reader handles, and failed means it is
    // recognised but cannot be used. Version 7 is too old and therefore foreign, while 14 is newer
    // than the reader and still read. A header length of 1 << 20 points past the end of this small
    // file, and 100 points back inside the header.
    const Case cases[] = {
        {"version 7", [](mf::Layout& s) { s.version = 7; }, kElementReadForeign},
        {"version 8", [](mf::Layout& s) { s.version = 8; }, kElementReadOk},
        {"version 14 reads as 13", [](mf::Layout& s) { s.version = 14; }, kElementReadOk},
        {"file type 1", [](mf::Layout& s) { s.fileType = 1; }, kElementReadForeign},
        {"file type 5", [](mf::Layout& s) { s.fileType = 5; }, kElementReadForeign},
        {"master", [](mf::Layout& s) { s.fileType = 4; }, kElementReadOk},
        {"other program", [](mf::Layout& s) { s.programId = "WORDS 4"; }, kElementReadForeign},
        {"previous generation", [](mf::Layout& s) { s.programId = "KORVA 3"; },
         kElementReadPreviousVersion},
        {"body beyond the file", [](mf::Layout& s) { s.headerLength = 1 << 20; },
         kElementReadFailed},
        {"body inside the header", [](mf::Layout& s) { s.headerLength = 100; }, kElementReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mf::Layout layout;
        c.change(layout);
        EXPECT_EQ(Read(layout).result, c.result);
    }
    // Images too short to hold a header count as foreign, not as damaged. The second even starts
    // with the expected letters, which are not enough by themselves.
    EXPECT_EQ(readElementImage(element, "").result, kElementReadForeign);
    EXPECT_EQ(readElementImage(element, "KORVA").result, kElementReadForeign);
}

// A record shorter than its fields leaves the rest at their defaults; the next record follows
// the bytes actually read. A longer one keeps the excess as its tail.
TEST_F(HandMadeFile, ShortAndLongRecords) {
    mf::Layout layout;
    layout.categoryDataLength = 0; // holds nothing, not even `expanded`
    layout.riskDataLength = 5;     // weight and level only: like an extract's placeholder
    ASSERT_EQ(Read(layout).result, 0);
    const TRiskType& processes = element.riskTypes[0];
    EXPECT_EQ(processes.categories[0]->expanded, 0);
    EXPECT_TRUE(processes.categories[0]->bytes.empty());
    // The first record is empty, so this value is right only if the reader took no bytes for it.
    // Had it read `expanded` there anyway, everything after would be shifted.
    EXPECT_EQ(processes.categories[1]->expanded, 1); // read from the right place
    EXPECT_EQ(Risk().weight, 50);
    EXPECT_EQ(Risk().level, 'H');
    EXPECT_EQ(Risk().notes, "");
    EXPECT_EQ(Risk().actions.count, 0);
    // The kind of the last group serves as a position check: it comes out as 'c' only if the
    // reader ended each earlier record at the right byte.
    EXPECT_EQ(element.riskTypes[2].kind, 'c'); // the sections after it still line up

    // A field that starts before the record's end is read whole, past it; the next starts
    // where that field ends.
    layout = mf::Layout{};
    // Two bytes end inside the weight, which is still read in full as 50. The level would begin
    // after the record's end, so it stays blank.
    layout.riskDataLength = 2;
    ASSERT_EQ(Read(layout).result, 0);
    EXPECT_EQ(Risk().weight, 50);
    EXPECT_EQ(Risk().level, ' ');
    EXPECT_EQ(element.riskTypes[2].kind, 'c');

    // So is a text: the action's record ends inside its text.
    layout = mf::Layout{};
    // The text is read to its own length although the record ends earlier. Nothing is left for the
    // due date and the description, which stay at 0 and empty.
    layout.actionTextPastRecord = true;
    ASSERT_EQ(Read(layout).result, 0);
    ASSERT_EQ(Risk().actions.count, 1);
    EXPECT_EQ(Risk().actions.items[0]->text, "Do it");
    EXPECT_EQ(Risk().actions.items[0]->dueDate, 0);
    EXPECT_EQ(Risk().actions.items[0]->description, "");

    // A record ending inside a run of fixed-size fields: the field it ends in is read whole,
    // the later ones take their defaults.
    layout = mf::Layout{};
    // The record ends inside the completion date. That date and the due date before it are
    // therefore complete, while the begin date and the ratings after it are 0.
    layout.actionDatesPastRecord = true;
    ASSERT_EQ(Read(layout).result, 0);
    ASSERT_EQ(Risk().actions.count, 1);
    const TActionItem& action = *Risk().actions.items[0];
    EXPECT_EQ(action.text, "Do it");
    EXPECT_EQ(action.dueDate, EncodeJulian(2020, 9, 1));
    EXPECT_EQ(action.completed, EncodeJulian(2020, 9, 7));
    EXPECT_EQ(action.beginDate, 0);
    EXPECT_EQ(action.probability, 0);
    EXPECT_EQ(action.schdImpact, 0);
    EXPECT_EQ(action.description, "");
    EXPECT_EQ(element.riskTypes[2].kind, 'c');

    layout = mf::Layout{};
    layout.categoryDataExtra = std::string("\x01\x02\x03", 3);
    ASSERT_EQ(Read(layout).result, 0);
    // Bytes the reader has no field for are kept with the record instead of being skipped.
    EXPECT_EQ(element.riskTypes[0].categories[0]->bytes, (Abyte{1, 2, 3}));
    std::string image;
    // Writing and reading again shows that the unknown bytes survive a save, so data added by a
    // newer program is not lost by opening and saving the file here.
    ASSERT_EQ(encodeElementFile(element, image).result, 0);
    TElement again;
    ASSERT_EQ(readElementImage(again, image).result, 0);
    EXPECT_EQ(again.riskTypes[0].categories[0]->bytes, (Abyte{1, 2, 3}));
}

TEST_F(HandMadeFile, TrailingBlockAndClassificationRecord) {
    mf::Layout layout;
    // The flag announces the record and the switch below makes the layout contain one, so they are
    // set together.
    layout.flags = kElementFlagClassified;
    layout.classified = true;
    layout.trailing = "later data";
    ASSERT_EQ(Read(layout).result, 0);
    EXPECT_EQ(element.secClassInfo.classType, 'O');
    EXPECT_EQ(element.secClassInfo.definitionCodes, (std::vector<int32_t>{0x20202055}));
    // Data after the last known section is kept byte for byte and is not treated as an error.
    EXPECT_EQ(std::string(element.trailingBytes.begin(), element.trailingBytes.end()),
              "later data");
}

TEST_F(HandMadeFile, ServerInformationRecord) {
    mf::Layout layout;
    layout.flags = kElementFlagServerInfo;
    layout.serverType = 'Q';
    const TElementFileReport report = Read(layout);
    ASSERT_EQ(report.result, 0) << report.error;
    // Must hold before the next line, which follows the pointer. Only a file with this record is
    // expected to have it filled.
    ASSERT_TRUE(element.svrInfo);
    EXPECT_EQ(element.svrInfo->serverFileName, "plan.k4c");
    EXPECT_EQ(element.openMode, kOpenModeServer);
    // The flag describes the file and is cleared once the record has been taken over into svrInfo.
    // From then on, the pointer and the open mode carry the information.
    EXPECT_FALSE(element.flags & kElementFlagServerInfo);
    // An unknown server type is only reported. The result stays 0, so callers who care about it
    // have to look at the messages.
    EXPECT_EQ(report.messages, (std::vector<std::string>{"Invalid serverType!  [Q]"}));
}

// Older files hold the security key itself; it is still accepted.
TEST_F(HandMadeFile, PlainStoredKeyOfAnOlderFile) {
    mf::Layout layout;
    layout.flags = kElementFlagSecurityKey;
    layout.marker = std::string(kSecurityMarker);
    layout.storedKey = "open sesame";
    // The body is scrambled with a value derived from the key, so the layout has to use the
    // checksum of the same text it stores as the key.
    layout.scrambleKey = crc32Register("open sesame");
    EXPECT_EQ(Read(layout, "open sesame").result, 0);
    EXPECT_EQ(element.securityKey, "open sesame");
    // The key is held twice, as a string and as zero-terminated text in a buffer, and both have to
    // agree after a read.
    EXPECT_EQ(std::string(element.keyBuffer.data()), "open sesame");
    // One capital letter makes the key wrong, so case matters. A wrong key and a missing key give
    // different results, which lets a caller tell them apart.
    EXPECT_EQ(Read(layout, "open Sesame").result, kElementReadWrongKey);
    EXPECT_EQ(Read(layout).result, kElementReadFailed);
}

// An unsecured file whose key field is not empty: the key cannot have been confirmed by anyone
// and would scramble the next save under a key nobody is asked for.
TEST_F(HandMadeFile, KeyFieldOfAnUnsecuredFileIsDropped) {
    mf::Layout layout;
    // The security flag is deliberately not set. The flag, and not the content of the key field,
    // decides whether the file counts as secured.
    layout.storedKey = "stray";
    ASSERT_EQ(Read(layout).result, 0);
    EXPECT_EQ(element.securityKey, "");
}

// Every count, length, index and link read from a file is checked: a damaged or hostile file
// gives result 1 with a message saying what is wrong, and leaves no records behind.
TEST_F(HandMadeFile, BrokenFiles) {
    struct Case {
        const char* name;
        std::function<void(mf::Layout&)> change;
        // Only a fragment of the expected error text, searched for anywhere in it, so the position
        // and record named around it may vary.
        const char* message;
    };
    // Counts are refused in two ways. Kinds with a fixed limit are checked against it, so 2049
    // persons or 257 categories fail regardless of file size. Counts without such a limit, like
    // pending transactions or actions, are compared with what the remaining bytes could hold.
    // Links are checked first for their range and then for loops and double use, as a loop
    // consists of links that are each valid by themselves.
    const Case cases[] = {
        {"file ends inside a record", [](mf::Layout& s) { s.dropLast = 10; },
         "the file ends in a group data record"},
        {"text longer than the file", [](mf::Layout& s) { s.categoryNameLength = 1 << 30; },
         "runs past the end of the file"},
        {"negative text length", [](mf::Layout& s) { s.categoryNameLength = -5; },
         "negative text length"},
        {"negative text length in a record", [](mf::Layout& s) { s.actionTextLength = -7; },
         "a negative text length (-7) in an action record"},
        {"record text longer than the file", [](mf::Layout& s) { s.actionTextLength = 1 << 30; },
         "runs past the end of the file"},
        {"negative pending count", [](mf::Layout& s) { s.pendingCount = -1; },
         "negative pending transaction count"},
        {"huge pending count", [](mf::Layout& s) { s.pendingCount = 0x40000000; },
         "that the rest of the file cannot hold"},
        {"too many persons", [](mf::Layout& s) { s.personnelCount = 2049; }, "personnel count"},
        {"negative person count", [](mf::Layout& s) { s.personnelCount = -2; }, "personnel count"},
        {"too many milestones", [](mf::Layout& s) { s.milestoneCount = 100000; },
         "milestone count"},
        {"too many categories", [](mf::Layout& s) { s.categoryCount = 257; }, "category count"},
        {"too many items", [](mf::Layout& s) { s.itemCount = 2049; }, "item count"},
        {"too many questions", [](mf::Layout& s) { s.questionCount = 8193; }, "question count"},
        {"questions outside the process risks", [](mf::Layout& s) { s.riskQuestionCount = 4; },
         "question count of 4 in group 1"},
        {"child index outside the group", [](mf::Layout& s) { s.children = {9}; },
         "names category 9 as its child"},
        {"category its own child", [](mf::Layout& s) { s.children = {1}; },
         "names category 1 as its child"},
        {"parent outside the group", [](mf::Layout& s) { s.parent2 = 3; }, "links to category 3"},
        {"category its own parent", [](mf::Layout& s) { s.parent2 = 2; }, "links to category 2"},
        {"parent cycle",
         [](mf::Layout& s) {
             // The child lists are emptied so that only the parent links can be at fault. Category
             // 1 then names 2 as its parent while 2 keeps its default parent, which closes the
             // loop.
             s.children = {};
             s.parent1 = 2;
         },
         "category parents of group 0 form a cycle"},
        {"child cycle", [](mf::Layout& s) { s.children2 = {1}; },
         "category children of group 0 form a cycle"},
        {"sibling cycle",
         [](mf::Layout& s) {
             // Category 1 is followed by 2, and 2 by 1 again. Anything walking the siblings would
             // never reach an end, so the loop has to be found while reading.
             s.next1 = 2;
             s.next2 = 1;
         },
         "sibling links of group 0 form a cycle"},
        {"items outside the group", [](mf::Layout& s) { s.firstItem2 = 2000; }, "holds items"},
        {"two categories share an item", [](mf::Layout& s) { s.firstItem2 = 1; },
         "lies in two categories"},
        {"first question outside the block", [](mf::Layout& s) { s.firstQuestion2 = 9000; },
         "outside the 3 questions"},
        {"first question zero", [](mf::Layout& s) { s.firstQuestion2 = 0; }, "outside the 3"},
        {"questions claimed twice", [](mf::Layout& s) { s.firstQuestion2 = 2; },
         "claimed by two templates"},
        {"question of no template", [](mf::Layout& s) { s.questionCount = 4; },
         "belongs to no template"},
        {"person position beyond the persons",
         [](mf::Layout& s) {
             // Version 9 is needed because it names persons by position. The position 7 has no
             // counterpart among the two persons in the file.
             s.version = 9;
             s.personIndex = 7;
         },
         "person 7 of 2"},
        {"negative history count", [](mf::Layout& s) { s.historyCount = -3; },
         "negative history count"},
        {"huge action count", [](mf::Layout& s) { s.actionCount = 60000; },
         "that the rest of the file cannot hold"},
        {"classification level count",
         [](mf::Layout& s) {
             // The record has to be present before its level count can be wrong, hence the flag
             // and the switch as in the valid case.
             s.flags = kElementFlagClassified;
             s.classified = true;
             s.definitionCount = 0x10000000;
         },
         "classification level count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mf::Layout layout;
        c.change(layout);
        // The element is reused from case to case, so the checks after this also show that a
        // failed read does not leave the content of an earlier one.
        const TElementFileReport report = Read(layout);
        EXPECT_EQ(report.result, kElementReadFailed);
        EXPECT_NE(report.error.find(c.message), std::string::npos) << report.error;
        // Nothing half-built stays behind.
        EXPECT_EQ(element.riskTypes[0].itemCount, 0);
        // The index is cleared along with the records, as an entry left in it would point to a
        // record that has been destroyed.
        EXPECT_EQ(element.objectRefCount, 0);
    }
}

// A damaged properties record costs its texts but not the element.
TEST_F(HandMadeFile, DamagedPropertiesRecordIsNotFatalForItsTexts) {
    // Drives the reader step by step instead of through readElementImage, so the outcome of the
    // properties record can be seen by itself.
    TElementFileReader reader(mf::Image([] {
        mf::Layout s;
        s.optionCount = -1; // refused inside the properties record
        return s;
    }()));
    TElement target;
    ASSERT_EQ(reader.ReadHeader(target), 0);
    // The header comes first because it supplies the file key, and the key has to be set before
    // the properties, which are stored scrambled.
    reader.useScrambleKey(target, target.fileKey);
    // The record still counts as applied although reading it stopped at the option count, so the
    // caller can carry on with the element.
    EXPECT_EQ(reader.readProperties(target), TPropertiesRead::Applied);
    // The notes are given up and left empty, although the default layout contains some.
    EXPECT_EQ(target.notes, "");
    EXPECT_EQ(target.expanded, 0);
}

// Inputs the fuzzer found: whatever the reader accepts, the writer writes in bounded time and
// the reader reads back.
TEST_F(HandMadeFile, FuzzerFindings) {
    // Each input is one long hex text: adjacent literals are joined by the compiler, and only the
    // comma separates one input from the next.
    const char* const inputs[] = {
        // timeout-79d6374e
        "074b4f525641203400000000000000000000000000000000000000000000000d020000000000000000000000"
        "00000c44656d2f20656c656d656e740000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000d02000000000000000000"
        "000000000c44656d2f2065000069002000d90000000000000000000000000000000000000400000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "2500000000000000000000000000000000000000000000000010270000000000000000000000000000000000"
        "000000000000004b4f5256417600000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000a0000000000000000500000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000070200003e010000096f746573206f662074686520656c656d656e743a20636166e9206372e86d652c20"
        "2271746f7465642220746578742e0d0a5365636f6e64206c696e652e2220746578742e0d0a5365636f6e6420"
        "6c696e652e00000000013f000000436f73742063656e7472650d0a0000000000",
        // timeout-7b2cbf9e
        "074b4f525641203400000000000000000000000000000000000000000000000d020000000000000000000000"
        "00000c44656d2f20656c656d656e740000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000d02000000000000000000"
        "000000000c44656d2f2065000069002000d90000000000000000000000000000000000000400000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "2500000000000000000000000000000000000000320000000000000000000000000000000000000000000000"
        "0000000000000000230000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000a0000000000000000500000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000070200003e0000004e6f746573206f662074686520656c656d656e743a20636166e9206372e86d"
        "652c202271746f7465642220746578742e0d0a5365636f6e64206c696e652e2220746578742e0d0a5365636f"
        "6e64206c696e652e00000000013f000000436f73742063656e7472650d0a0000000000",
    };
    int32_t accepted = 0;
    for (const char* hex : inputs) {
        std::string bytes;
        // Takes two digits per byte, so "4b" becomes 75, the letter K. The first test ends the
        // loop at the terminator before the digit after it is looked at, and a single digit left
        // over at the end is ignored.
        for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
            bytes.push_back(static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
        }
        TElement read;
        // A refusal is an acceptable outcome for such input, so it is skipped. The promise under
        // test concerns only what the reader accepts.
        if (readElementImage(read, bytes, "fuzz").result != kElementReadOk) continue;
        ++accepted;
        std::string image;
        ASSERT_EQ(encodeElementFile(read, image).result, 0);
        // Ties the output to the input: from 500 bytes fewer than 5096 may result. A small file
        // whose links or counts made the writer repeat records would exceed this.
        EXPECT_LT(image.size(), 2 * bytes.size() + 4096);
        TElement again;
        // The key has to be the same one as for the first read, in case the accepted element is
        // written as a secured file.
        EXPECT_EQ(readElementImage(again, image, "fuzz").result, kElementReadOk);
    }
    // If every input were refused, the loop would have checked nothing and the test would pass
    // without meaning.
    EXPECT_GT(accepted, 0);
}

} // namespace
