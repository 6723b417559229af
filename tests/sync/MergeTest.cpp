// Merging extracts back into the master: round trips over two persons' extracts with the
// master changed meanwhile, the rows of the report, extracts from outside (without a base copy,
// with records outside their scope, of another master, with too many persons), Cancel, and
// the report through its template.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include <unistd.h>

#include "OfflineFixture.h"
#include "model/DueDates.h"
#include "model/ElementFile.h"
#include "model/UteqBits.h"
#include "platform/FileSystem.h"
#include "platform/SpitTemplate.h"
#include "sync/ExtractBase.h"
#include "sync/FieldTable.h"
#include "sync/Merge.h"

namespace offline {

namespace {

TProdRisk& Risk(TElement& e, int32_t k) {
    return static_cast<TProdRisk&>(*e.riskTypes[1].items[k]);
}

TActionItem* AddAction(TElement& e, TActionItemList& list, const std::string& text) {
    auto action = std::make_unique<TActionItem>();
    InitActionItem(*action);
    action->text = text;
    action->dueDate = 2460000;
    TActionItem* added = appendActionItem(list, action);
    RegisterObject(e, *added, true);
    FindNextDueAction(list);
    return added;
}

const TActionItem* actionWithText(const TActionItemList& list, const std::string& text) {
    for (int32_t i = 0; i < list.count; ++i)
        if (list.items[static_cast<size_t>(i)]->text == text)
            return list.items[static_cast<size_t>(i)].get();
    return nullptr;
}

// The row of a file whose field and both value columns contain the given texts.
const TMergeReportRow* FindRow(const TMergeFileReport& file, const std::string& field,
                               const std::string& oldPart, const std::string& newPart = "") {
    for (const TMergeReportRow& row : file.rows)
        if (row.fieldId.find(field) != std::string::npos &&
            row.oldvalu.find(oldPart) != std::string::npos &&
            row.newvalu.find(newPart) != std::string::npos)
            return &row;
    return nullptr;
}

std::set<uint32_t> allIds(const TElement& e) {
    std::set<uint32_t> ids;
    for (int32_t i = 0; i < e.objectRefCount; ++i)
        ids.insert(e.objectRefs[static_cast<size_t>(i)].id);
    return ids;
}

} // namespace

class MergeTest : public OfflineTest {
protected:
    // The two persons' edits, and the master's own changes after the extracts were written.
    void writeAndEditExtracts() {
        Extract();
        firstAction = Risk(master(), 1).actions.items[0]->objectId;
        editExtract(ExtractPath(1), [&](TElement& e) {
            Risk(e, 0).name = "Pump <seal> & valve";
            Risk(e, 0).refFiles = "extract.txt";
            Risk(e, 4).desc = "From one";
            AddAction(e, Risk(e, 0).actions, "New step");
            TActionItemList& list = Risk(e, 1).actions;
            list.items.erase(list.items.begin());
            --list.count;
            e.personnel[0]->phone = "555-1";
            e.personnel[0]->userid = "intruder";
            e.personnel[0]->flags ^= kPersonFlagAdministrator;
            e.personnel[2]->phone = "999";
            // A record outside the person's scope, written in full.
            TProdRisk& foreign = Risk(e, 5);
            foreign.name = "Hijacked";
            foreign.level = 'H';
            SetBit(e.riskTypes[1].filterBits[fmExtractScope], foreign.position);
        });
        editExtract(ExtractPath(2), [&](TElement& e) {
            Risk(e, 4).desc = "From two";
            Risk(e, 2).probability = 4;
            TTemplate& item = static_cast<TTemplate&>(*e.riskTypes[0].items[1]);
            TQuestion& question = *templateQuestion(e.riskTypes[0], item, 0);
            question.answer = question.answer == kAnswerYes ? kAnswerNo : kAnswerYes;
            answered = question.answer;
            question.currentForm = "Is the pump sealed now?";
            question.futureForm = "Will the pump stay sealed?";
            auto person = std::make_unique<TPersonnel>();
            InitPersonnel(*person);
            person->name = "Newcomer";
            RegisterObject(e, *appendPerson(e, person), true);
        });
        // Meanwhile in the master.
        Risk(master(), 1).notes = "Master note";
        AddAction(master(), Risk(master(), 0).actions, "Master action");
        Risk(master(), 0).refFiles = "master.txt";
        master().modified = 1;
    }

    uint32_t firstAction = 0;
    uint8_t answered = 0;
};

TEST_F(MergeTest, TwoExtractsWithTheMasterChangedMeanwhileLoseNothing) {
    writeAndEditExtracts();
    const std::set<uint32_t> idsBefore = allIds(master());
    const int32_t personsBefore = master().personnelCount;
    const uint8_t rightsBefore = master().personnel[0]->flags;
    const std::string useridBefore = master().personnel[0]->userid;
    TMergeRun run(openList(), masterSlot());
    run.mergeFile(N(ExtractPath(1)));
    run.mergeFile(N(ExtractPath(2)));
    ASSERT_EQ(run.reports().size(), 2u);
    TElement& m = master();

    // Master values.
    EXPECT_EQ(Risk(m, 0).name, "Pump <seal> & valve");
    EXPECT_EQ(Risk(m, 0).refFiles, "master.txt"); // changed on both sides: the master's stays
    EXPECT_EQ(Risk(m, 1).notes, "Master note");   // changed in the master only
    EXPECT_NE(actionWithText(Risk(m, 0).actions, "Master action"), nullptr);
    const TActionItem* added = actionWithText(Risk(m, 0).actions, "New step");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->kind, kKindAction);
    EXPECT_EQ(idsBefore.count(added->objectId), 0u);
    EXPECT_EQ(FindObject(m, kKindAction, added->objectId), added);
    for (int32_t i = 0; i < Risk(m, 1).actions.count; ++i)
        EXPECT_NE(Risk(m, 1).actions.items[static_cast<size_t>(i)]->objectId, firstAction);
    EXPECT_EQ(FindObject(m, kKindAction, firstAction), nullptr);
    EXPECT_EQ(Risk(m, 4).desc, "From one"); // the first file in the list wins
    EXPECT_NE(Risk(m, 5).name, "Hijacked"); // outside the extract's scope
    EXPECT_EQ(Risk(m, 2).probability, 4);
    TTemplate& item = static_cast<TTemplate&>(*m.riskTypes[0].items[1]);
    EXPECT_EQ(templateQuestion(m.riskTypes[0], item, 0)->answer, answered);
    EXPECT_EQ(m.personnel[0]->phone, "555-1");
    EXPECT_EQ(m.personnel[0]->userid, useridBefore);
    EXPECT_EQ(m.personnel[0]->flags, rightsBefore);
    EXPECT_NE(m.personnel[2]->phone, "999");
    ASSERT_EQ(m.personnelCount, personsBefore + 1);
    EXPECT_EQ(m.personnel[personsBefore]->name, "Newcomer");
    EXPECT_EQ(m.modified, 1);
    EXPECT_TRUE(run.changedMaster());

    // Report rows.
    const TMergeFileReport& one = run.reports()[0];
    const TMergeFileReport& two = run.reports()[1];
    EXPECT_EQ(one.elemname, "Plant (Person 1).k4x");
    struct Expected {
        const TMergeFileReport* file;
        const char* field;
        const char* oldPart;
        const char* newPart;
    } rows[] = {
        {&one, "[RNAM]", "\"", "\"Pump &lt;seal&gt; &amp; valve\""},
        {&one, "[RREF]", "***CONFLICT***", "\"extract.txt\""},
        {&one, "Risk&nbsp;Action&nbsp;List", "***DELETED***", "(Action number 1)"},
        {&one, "Risk&nbsp;Action&nbsp;List", "***ADDED***", "(Action number"},
        {&one, "[ATXT]", "<i>added:</i>", "\"New step\""},
        {&one, "[UPHN]", "\"", "\"555-1\""},
        {&one, "[UPHN]", "***REFUSED***", "\"999\""},
        {&one, "", "***REFUSED***", "outside the extract's scope"},
        {&two, "[RDSC]", "<font color=#800000><b>***IGNORED***</b></font>",
         "<font color=#800000>\"From two\"</font>"},
        {&two, "[RLIK]", "", "4"},
        {&two, "[QANS]", "(", answered == kAnswerYes ? "(Yes)" : "(No)"},
        // The question's current form is reported as QPTX, its future form as QATX.
        {&two, "[QPTX]", "\"", "\"Is the pump sealed now?\""},
        {&two, "[QATX]", "\"", "\"Will the pump stay sealed?\""},
        {&two, "Personnel&nbsp;List", "***Added***", "Newcomer"},
        {&two, "[UNAM]", "\"\"", "\"Newcomer\""},
    };
    for (const Expected& row : rows)
        EXPECT_NE(FindRow(*row.file, row.field, row.oldPart, row.newPart), nullptr)
            << row.field << " " << row.oldPart << " " << row.newPart;
    // Nothing the master changed meanwhile shows up as the extract's change.
    EXPECT_EQ(FindRow(one, "[RNTE]", ""), nullptr);
    EXPECT_EQ(FindRow(one, "Action", "***DELETED***", "(Action number 3)"), nullptr);
    EXPECT_NE(one.errmsg.find(kMergeRefusedRecords), std::string::npos);
    EXPECT_EQ(two.errmsg.find(kMergeNoBase), std::string::npos);
}

// Without a base copy (neither beside the master nor in the user's data folder) the rows that
// would overwrite or remove master data cannot be verified: they are named and not applied,
// unless the user chooses to apply them.
TEST_F(MergeTest, WithoutABaseCopyUnverifiedRowsAreNamedAndAppliedOnlyByChoice) {
    writeAndEditExtracts();
    platform::fileSystem().remove(extractBasePath(master().serverFileId, personId(1)));
    platform::fileSystem().remove(
        extractBasePathBeside(N(masterPath_), master().serverFileId, personId(1)));
    {
        TMergeRun run(openList(), masterSlot());
        run.mergeFile(N(ExtractPath(1)));
        TElement& m = master();
        const TMergeFileReport& one = run.reports()[0];
        EXPECT_NE(one.errmsg.find(kMergeNoBase), std::string::npos);
        // The master's later edits stay; each row that would undo one is named.
        EXPECT_EQ(Risk(m, 1).notes, "Master note");
        EXPECT_NE(FindRow(one, "[RNTE]", "\"Master note\"", kMergeUnverifiedHeld), nullptr);
        EXPECT_NE(actionWithText(Risk(m, 0).actions, "Master action"), nullptr);
        EXPECT_TRUE(FindRow(one, "Action", "***DELETED***", kMergeUnverifiedHeld) ||
                    FindRow(one, "[ATXT]", "\"Master action\"", kMergeUnverifiedHeld));
        EXPECT_GT(run.heldRows(), 0);
        // So is the extract's own change: without a base it cannot be told from an older value.
        EXPECT_NE(Risk(m, 0).name, "Pump <seal> & valve");
        EXPECT_NE(FindRow(one, "[RNAM]", "\"", kMergeUnverifiedHeld), nullptr);
        // Its scope comes from the person's roles in the master: the foreign record stays out.
        EXPECT_NE(Risk(m, 5).name, "Hijacked");
        EXPECT_NE(FindRow(one, "", "***REFUSED***", "outside the extract's scope"), nullptr);
        run.undo();
    }
    // At the user's choice the extract's values are taken over the master's later edits.
    TMergeRun run(openList(), masterSlot());
    run.applyUnverified = true;
    run.mergeFile(N(ExtractPath(1)));
    TElement& m = master();
    const TMergeFileReport& one = run.reports()[0];
    EXPECT_NE(one.errmsg.find(kMergeNoBaseApplied), std::string::npos);
    EXPECT_NE(Risk(m, 1).notes, "Master note");
    EXPECT_NE(FindRow(one, "[RNTE]", "\"Master note\"", kMergeUnverified), nullptr);
    EXPECT_EQ(actionWithText(Risk(m, 0).actions, "Master action"), nullptr);
    EXPECT_EQ(Risk(m, 0).name, "Pump <seal> & valve");
    EXPECT_EQ(run.heldRows(), 0);
}

// Without a base copy, a value the extract holds that differs from the master's only below what
// the report shows ("0.42" both) is no change the user could check or want: no row, nothing
// held, nothing taken. A change the report shows stays an unverified row.
TEST_F(MergeTest, UnverifiedValuesThatReadTheSameGiveNoRow) {
    Risk(master(), 0).beginActivityPct = 0.42f;
    Risk(master(), 4).beginActivityPct = 0.42f;
    Extract();
    platform::fileSystem().remove(extractBasePath(master().serverFileId, personId(1)));
    platform::fileSystem().remove(
        extractBasePathBeside(N(masterPath_), master().serverFileId, personId(1)));
    const float nearby = std::nextafter(0.42f, 1.0f);
    editExtract(ExtractPath(1), [&](TElement& e) {
        Risk(e, 0).beginActivityPct = nearby;
        Risk(e, 4).beginActivityPct = 0.5f;
    });
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "applied at the user's choice" : "held");
        TMergeRun run(openList(), masterSlot());
        run.applyUnverified = apply;
        run.mergeFile(N(ExtractPath(1)));
        const TMergeFileReport& one = run.reports()[0];
        for (const TMergeReportRow& row : one.rows) {
            if (row.fieldId.find("[RBPC]") == std::string::npos) continue;
            EXPECT_NE(row.oldvalu, row.newvalu.substr(0, row.oldvalu.size())) << row.oldvalu;
        }
        EXPECT_EQ(Risk(master(), 0).beginActivityPct, 0.42f);
        const TMergeReportRow* shown = FindRow(one, "[RBPC]", " 0.42", " 0.50");
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown->newvalu.find(apply ? kMergeUnverified : kMergeUnverifiedHeld),
                  std::string::npos);
        EXPECT_EQ(Risk(master(), 4).beginActivityPct, apply ? 0.5f : 0.42f);
        EXPECT_EQ(run.heldRows(), apply ? 0 : 1);
        run.undo();
    }
}

// With base copies, a value that reads as the one it is compared with gives no row in any path
// (taken, in conflict with the master's, or met after an earlier file of the run): a value
// written to XML and read back differs only below the report's precision. The master keeps
// its value; changes the report shows still give their rows.
TEST_F(MergeTest, ValuesThatReadTheSameGiveNoRowWithBaseCopies) {
    for (const int32_t k : {0, 1, 2, 4}) Risk(master(), k).beginActivityPct = 0.42f;
    Extract();
    const auto nearby = [](float value) { return std::nextafter(value, 1.0f); };
    editExtract(ExtractPath(1), [&](TElement& e) {
        Risk(e, 0).beginActivityPct = nearby(0.42f); // reads as its base copy's
        Risk(e, 1).beginActivityPct = 0.5f;          // reads as the master's later edit
        Risk(e, 4).beginActivityPct = 0.5f;          // a change the report shows
    });
    editExtract(ExtractPath(2), [&](TElement& e) {
        Risk(e, 4).beginActivityPct = nearby(0.5f); // reads as the first file's
        Risk(e, 2).beginActivityPct = 0.75f;        // a change the report shows
    });
    Risk(master(), 1).beginActivityPct = nearby(0.5f);
    TMergeRun run(openList(), masterSlot());
    run.mergeFile(N(ExtractPath(1)));
    run.mergeFile(N(ExtractPath(2)));
    ASSERT_EQ(run.reports().size(), 2u);
    const char* const shown[] = {" 0.50", " 0.75"};
    for (size_t f = 0; f < 2; ++f) {
        std::vector<const TMergeReportRow*> rows;
        for (const TMergeReportRow& row : run.reports()[f].rows)
            if (row.fieldId.find("[RBPC]") != std::string::npos) rows.push_back(&row);
        ASSERT_EQ(rows.size(), 1u)
            << "file " << f + 1 << ": " << rows.back()->oldvalu << " / " << rows.back()->newvalu;
        EXPECT_EQ(rows[0]->oldvalu, " 0.42");
        EXPECT_EQ(rows[0]->newvalu, shown[f]);
    }
    EXPECT_EQ(Risk(master(), 0).beginActivityPct, 0.42f);
    EXPECT_EQ(Risk(master(), 1).beginActivityPct, nearby(0.5f));
    EXPECT_EQ(Risk(master(), 4).beginActivityPct, 0.5f);
    EXPECT_EQ(Risk(master(), 2).beginActivityPct, 0.75f);
}

// Extracts written in one profile and merged from another (other data folders): the base copy
// beside the master is found, so the master's later edits, saved in between, are kept.
TEST_F(MergeTest, AMergeFromAnotherProfileKeepsTheMastersLaterEdits) {
    Risk(master(), 1).notes = "Before";
    Risk(master(), 1).probability = 3;
    Extract();
    editExtract(ExtractPath(1), [&](TElement& e) { Risk(e, 4).desc = "From one"; });
    // Later, in the master, saved.
    Risk(master(), 1).notes = "Later master note";
    Risk(master(), 1).probability = 5;
    master().modified = 1;
    ASSERT_EQ(SaveElement(master(), false), 0);
    // Another person's profile merges the same extract twice.
    const std::string other = testenv::makeScratchFolder();
    const char* const previous = std::getenv("XDG_DATA_HOME");
    const std::string kept = previous ? previous : "";
    setenv("XDG_DATA_HOME", (other + "/data").c_str(), 1);
    for (int pass = 0; pass < 2; ++pass) {
        TMergeRun run(openList(), masterSlot());
        run.mergeFile(N(ExtractPath(1)));
        const TMergeFileReport& one = run.reports()[0];
        EXPECT_EQ(one.errmsg.find("*no base copy*"), std::string::npos) << one.errmsg;
        EXPECT_EQ(Risk(master(), 1).notes, "Later master note");
        EXPECT_EQ(Risk(master(), 1).probability, 5);
        EXPECT_EQ(Risk(master(), 4).desc, "From one");
        EXPECT_EQ(run.heldRows(), 0);
    }
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
    // The extract file itself is as it was written: the base copy beside the master holds the
    // same bytes as the one in the writer's data folder.
    std::string beside, own;
    ASSERT_TRUE(platform::fileSystem().readFile(
        extractBasePathBeside(N(masterPath_), master().serverFileId, personId(1)), 1 << 24,
        beside));
    ASSERT_TRUE(platform::fileSystem().readFile(extractBasePath(master().serverFileId, personId(1)),
                                                1 << 24, own));
    EXPECT_EQ(beside, own);
}

// A link planted where the base copies go beside the master leads nowhere: nothing is written
// into the folder it names, and the copy in the writer's own data folder is still kept.
TEST_F(MergeTest, ABaseFolderPlantedAsALinkIsNotWrittenInto) {
    const std::string elsewhere = testenv::makeScratchFolder();
    const platform::NativePath bases =
        extractBasePathBeside(N(masterPath_), master().serverFileId, personId(1)).folder();
    ASSERT_EQ(::symlink(elsewhere.c_str(), bases.bytes().c_str()), 0);
    Extract();
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_TRUE(
        platform::fileSystem().isRegularFile(extractBasePath(master().serverFileId, personId(1))));
}

TEST_F(MergeTest, CancelGivesTheMasterBackExactly) {
    writeAndEditExtracts();
    master().modified = 0;
    std::string before;
    ASSERT_EQ(encodeElementBody(master(), before).result, 0);
    const int32_t persons = master().personnelCount;
    {
        TMergeRun run(openList(), masterSlot());
        run.mergeFile(N(ExtractPath(1)));
        run.mergeFile(N(ExtractPath(2)));
        ASSERT_NE(master().personnelCount, persons);
        run.undo();
    }
    std::string after;
    ASSERT_EQ(encodeElementBody(master(), after).result, 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(master().personnelCount, persons);
    EXPECT_EQ(master().modified, 0);
    EXPECT_NE(actionWithText(Risk(master(), 0).actions, "Master action"), nullptr);
    EXPECT_NE(FindObject(master(), kKindAction, firstAction), nullptr);
}

TEST_F(MergeTest, AnExtractIsMergedOnlyAsThePersonItWasWrittenFor) {
    // The person an extract's header names is checked against the base copy written for that
    // person when the extracts were made.
    struct Case {
        int32_t writtenFor;
        int32_t claims;
        bool merged;
    };
    for (const Case c : {Case{1, 1, true}, Case{1, 2, false}, Case{2, 1, false}}) {
        SCOPED_TRACE("extract of person " + std::to_string(c.writtenFor) + " claiming " +
                     std::to_string(c.claims));
        Extract("Plant", [](const std::string&) { return platform::idYes; });
        const uint32_t claimed = personId(c.claims);
        // Product risk 5 is in both persons' scope.
        editExtract(ExtractPath(c.writtenFor), [&](TElement& e) {
            Risk(e, 4).desc = "Changed in the extract";
            e.sourceId = static_cast<int32_t>(claimed);
        });
        const std::string before = Risk(master(), 4).desc;
        TMergeRun run(openList(), masterSlot());
        run.mergeFile(N(ExtractPath(c.writtenFor)));
        ASSERT_EQ(run.reports().size(), 1u);
        if (c.merged) {
            EXPECT_EQ(run.reports()[0].errmsg.find(kMergeWrongPerson), std::string::npos);
            EXPECT_EQ(Risk(master(), 4).desc, "Changed in the extract");
            run.undo();
        } else {
            EXPECT_EQ(run.reports()[0].errmsg, kMergeWrongPerson);
            EXPECT_EQ(Risk(master(), 4).desc, before);
            EXPECT_FALSE(run.changedMaster());
        }
    }
}

TEST_F(MergeTest, FilesThatCannotBeMergedChangeNothing) {
    Extract();
    // Of another master.
    editExtract(ExtractPath(1), [](TElement& e) { e.serverFileId = 1; });
    // With a new person when the master's list is full.
    editExtract(ExtractPath(2), [](TElement& e) {
        e.personnel[4]->name = "Stranger";
        e.personnel[4]->objectId = 0x7FFFFFF0;
    });
    while (master().personnelCount < kMaxPersonnel) {
        auto person = std::make_unique<TPersonnel>();
        InitPersonnel(*person);
        RegisterObject(master(), *appendPerson(master(), person), true);
    }
    std::string before;
    ASSERT_EQ(encodeElementBody(master(), before).result, 0);

    TMergeRun run(openList(), masterSlot());
    run.mergeFile(N(folder_ + "missing.k4x"));
    run.mergeFile(N(ExtractPath(1)));
    run.mergeFile(N(ExtractPath(2)));
    ASSERT_EQ(run.reports().size(), 3u);
    EXPECT_EQ(run.reports()[0].errmsg, kMergeFailedToOpen);
    EXPECT_EQ(run.reports()[1].errmsg, kMergeIncompatible);
    EXPECT_EQ(run.reports()[2].errmsg, kMergeTooManyPersons);
    std::string after;
    ASSERT_EQ(encodeElementBody(master(), after).result, 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(master().personnelCount, kMaxPersonnel);
    EXPECT_FALSE(run.changedMaster());
}

TEST_F(MergeTest, TheReportTemplateShowsEveryFileAndRow) {
    writeAndEditExtracts();
    TMergeRun run(openList(), masterSlot());
    run.mergeFile(N(ExtractPath(1)));
    run.mergeFile(N(folder_ + "a<b>.k4x"));
    TSpitTemplate report(true, KORVA_DATA_DIR "/tmpl_mergerpt.html");
    fillMergeReport(run.reports(), report);
    const std::string html = report.GenerateToString();
    EXPECT_NE(html.find("<h2>Plant (Person 1).k4x</h2>"), std::string::npos);
    EXPECT_NE(html.find("<h2>a&lt;b&gt;.k4x</h2>"), std::string::npos);
    EXPECT_NE(html.find(kMergeFailedToOpen), std::string::npos);
    EXPECT_NE(html.find("\"Pump &lt;seal&gt; &amp; valve\""), std::string::npos);
    EXPECT_NE(html.find("&nbsp;&#187;&nbsp;"), std::string::npos);
    EXPECT_THROW(TSpitTemplate(true, std::string(KORVA_DATA_DIR) + "/no-such-template.html"),
                 SpitFileNotFound);
}

TEST(MergeFieldText, ValuesAsTheReportShowsThem) {
    TElement element;
    InitElement(element);
    const uint8_t answer = kAnswerPartial;
    const uint32_t nobody = 0;
    const uint16_t udf = 0x00A0; // bits 0 and 2 (A and C)
    const float percent = 12.5f;
    const TText text = "a \"b\" & <c>"; // a record text, as every merged text field is
    const int32_t day = 0;
    EXPECT_EQ(FieldValueText(element, field::QANS, &answer), "(Par)");
    EXPECT_EQ(FieldValueText(element, field::RINI, &nobody), "(---)");
    EXPECT_EQ(FieldValueText(element, field::RUDF, &udf), "[A-C---]");
    EXPECT_EQ(FieldValueText(element, field::TBPC, &percent), "12.50");
    EXPECT_EQ(FieldValueText(element, field::RNTE, &text), "\"a &quot;b&quot; &amp; &lt;c&gt;\"");
    EXPECT_EQ(FieldValueText(element, field::QPAR, &answer), "2");
    // Every day field of the merge shows its day number as a date.
    for (const TFieldDescriptor* date : {&field::TBDT, &field::TSDT, &field::RBDT, &field::RSDT,
                                         &field::ADUE, &field::ACMP, &field::ABDT, &field::ASTD})
        EXPECT_EQ(FieldValueText(element, *date, &day), JulianToText(0)) << date->code;
}

} // namespace offline
