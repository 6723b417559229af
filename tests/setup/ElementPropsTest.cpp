// Element Properties and the notes window: the live check, what Ok writes (key, offsets, flag
// captions, selection order), the apply-to-all buttons, and the notes' rights, Cancel question
// and Save with its change-log entries.
#include "setup/ElementProps.h"
#include "PeopleFixture.h"
#include "controls/OptWarning.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"

namespace peoplefix {
namespace {

class ElementPropsTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        setOptionalWarningUi(&warnings);
    }
    void TearDown() override {
        setOptionalWarningUi(nullptr);
        while (gElementCount > 0) removeOpenElement(gElementCount - 1);
        PeopleTest::TearDown();
    }
    ScriptedOptionalWarningUi warnings;
};

// The starting point for the check: two active names, four blank inactive ones, and both key
// fields empty. It passes as it stands, so each table row below shows the effect of one change.
ElementPropsFields goodFields() {
    ElementPropsFields f;
    f.name = "Plan";
    f.udfNames = {"Alpha", "Beta", "", "", "", ""};
    f.udfActive = {true, true, false, false, false, false};
    return f;
}

TEST(ElementPropsCheckTable, LiveCheckMarksErrorsAndLabels) {
    struct Case {
        const char* what;
        std::function<void(ElementPropsFields&)> change;
        // Expected results: OK, then the separate error marks, then whether the names may be
        // applied to all elements.
        bool ok, activeBlank, duplicate, keysDiffer, nameBlank, applyUdf;
    };
    // Apply-to-all for the names depends on the names alone: an active blank or a duplicate turns
    // it off, while a blank element name, differing keys or zero actions turn off just OK.
    // Duplicates are compared trimmed and without case, and a name that is not active does not
    // count as one.
    const Case cases[] = {
        {"as is", [](ElementPropsFields&) {}, true, false, false, false, false, true},
        {"blank name", [](ElementPropsFields& f) { f.name = "   "; }, false, false, false, false,
         true, true},
        {"keys differ by case",
         [](ElementPropsFields& f) {
             f.key1 = "Key";
             f.key2 = "key";
         },
         false, false, false, true, false, true},
        {"keys differ by a blank",
         [](ElementPropsFields& f) {
             // Keys are compared as typed, so even a trailing blank makes them differ.
             f.key1 = "key ";
             f.key2 = "key";
         },
         false, false, false, true, false, true},
        {"active blank", [](ElementPropsFields& f) { f.udfActive[2] = true; }, false, true, false,
         false, false, false},
        {"duplicate in other case", [](ElementPropsFields& f) { f.udfNames[1] = " alpha"; }, false,
         false, true, false, false, false},
        {"duplicate of an inactive one is fine",
         [](ElementPropsFields& f) { f.udfNames[3] = "ALPHA"; }, true, false, false, false, false,
         true},
        {"no actions", [](ElementPropsFields& f) { f.maxActions = 0; }, false, false, false, false,
         false, true},
    };
    for (const Case& c : cases) {
        ElementPropsFields f = goodFields();
        c.change(f);
        const ElementPropsCheck r = checkElementProps(f);
        EXPECT_EQ(r.okEnabled, c.ok) << c.what;
        EXPECT_EQ(r.activeBlank, c.activeBlank) << c.what;
        EXPECT_EQ(r.anyDuplicate, c.duplicate) << c.what;
        EXPECT_EQ(r.keysDiffer, c.keysDiffer) << c.what;
        EXPECT_EQ(r.nameBlank, c.nameBlank) << c.what;
        EXPECT_EQ(r.applyUdfEnabled(), c.applyUdf) << c.what;
        EXPECT_TRUE(r.anyBlank) << c.what; // UDF C..F are blank in every case
    }
    ElementPropsFields dup = goodFields();
    dup.udfNames[1] = "ALPHA";
    const ElementPropsCheck r = checkElementProps(dup);
    // Both names of a duplicate pair are marked, not just the later one. The blank third name
    // stays unmarked because it is inactive.
    EXPECT_TRUE(r.udfRed[0] && r.udfRed[1] && !r.udfRed[2]);
}

TEST(ElementPropsStored, FlagCaptionsAndActiveByte) {
    ElementPropsFields f = goodFields();
    // A blank name is stored as the character 4, so all six positions keep a line with content and
    // the order of the lines still gives the position.
    EXPECT_EQ(storedUdfNames(f), "Alpha\r\nBeta\r\n\x04\r\n\x04\r\n\x04\r\n\x04");
    // The first name has the highest bit: A and B give 0xC0. The two lowest bits are set as well,
    // which makes 0xC3. In the same way F alone is 0x04 plus 0x03, or 0x07.
    EXPECT_EQ(storedUdfActive(f), 0xC3);
    f.udfActive = {false, false, false, false, false, true};
    EXPECT_EQ(storedUdfActive(f), 0x07);
}

TEST_F(ElementPropsTest, OffsetsNeverBringAnIdBelowOne) {
    auto element = SmallElement();
    TRiskType& process = element->riskTypes[0];
    process.items.Get(0)->riskidnum = 5;
    process.items.Get(1)->riskidnum = 7;
    process.itemNumberCounter = 7;
    TRiskType& problems = element->riskTypes[2];
    problems.items.Get(0)->riskidnum = 0; // counted as 1
    problems.itemNumberCounter = 0;
    // The bound is 1 minus the lowest id in the group: 1 - 5 = -4. An id of 0 counts as 1, which
    // gives 0 and rules out any downward shift.
    EXPECT_EQ(riskIdOffsetLowerBound(process), -4);
    EXPECT_EQ(riskIdOffsetLowerBound(problems), 0);

    ElementPropsSession session(*element);
    EXPECT_EQ(session.offsetLowerBounds[0], -4);
    // The -9 is held at -4, so ids 5 and 7 become 1 and 3, and the counter moves along from 7 to
    // 3. The -3 for the problems is held at 0 and changes nothing.
    session.offsets = {-9, 0, -3}; // below their bounds: held at them
    element->modified = 0;
    ASSERT_TRUE(session.ok());
    EXPECT_EQ(process.items.Get(0)->riskidnum, 1);
    EXPECT_EQ(process.items.Get(1)->riskidnum, 3);
    EXPECT_EQ(process.itemNumberCounter, 3);
    EXPECT_EQ(problems.items.Get(0)->riskidnum, 0);
    EXPECT_EQ(element->modified, 1);

    // A new session is needed because the bounds are taken from the ids when it is built. Upward
    // offsets have no such bound in play here: 100 is added in full.
    ElementPropsSession upwards(*element);
    upwards.offsets = {0, 100, 0};
    const int32_t before = element->riskTypes[1].items.Get(0)->riskidnum;
    ASSERT_TRUE(upwards.ok());
    EXPECT_EQ(element->riskTypes[1].items.Get(0)->riskidnum, before + 100);
    EXPECT_EQ(process.items.Get(0)->riskidnum, 1); // offset 0: untouched
}

TEST_F(ElementPropsTest, KeyIsComparedExactlyStoredTrimmedAndDrivesFlagBitSix) {
    auto element = SmallElement();
    // An unrelated flag is set beforehand to show that setting and clearing the key leaves the
    // other bits alone.
    element->flags = 0x80;
    ElementPropsSession set(*element);
    set.fields.key1 = " Secret ";
    set.fields.key2 = " Secret";
    EXPECT_FALSE(set.ok()); // differ as typed: the warning, nothing written
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kKeyMismatchWarning);
    // The warning must not repeat any part of the key the user typed.
    EXPECT_EQ(ui.calls()[0].text.find("Secret"), std::string::npos);
    EXPECT_TRUE(element->securityKey.empty());
    set.fields.key2 = " Secret ";
    ASSERT_TRUE(set.ok());
    // Trimming happens on storing, after the comparison. The key is kept twice, as a string and in
    // a zero-terminated buffer, and both must be written and cleared together with the flag.
    EXPECT_EQ(element->securityKey, "Secret");
    EXPECT_STREQ(element->keyBuffer.data(), "Secret");
    EXPECT_EQ(element->flags, 0x80 | kElementFlagSecurityKey);

    ElementPropsSession cleared(*element);
    EXPECT_EQ(cleared.fields.key1, "Secret");
    cleared.fields.key1.clear();
    cleared.fields.key2.clear();
    ASSERT_TRUE(cleared.ok());
    EXPECT_TRUE(element->securityKey.empty());
    EXPECT_EQ(element->keyBuffer[0], '\0');
    EXPECT_EQ(element->flags, 0x80);
    EXPECT_EQ(element->logCount, 0); // this window logs nothing, the key least of all
}

TEST_F(ElementPropsTest, SwappedSelectionsCarryEveryItemsValues) {
    auto element = SmallElement();
    element->userVarDefs[0].name = "Cost";
    element->userVarDefs[2].name = "Phase";
    // Each slot gets a value of its own, so a swap that moved the names but not the item values
    // would show up.
    for (TRiskType& group : element->riskTypes)
        for (int32_t i = 0; i < group.itemCount; ++i)
            group.items.Get(i)->udv = {11, 22, 33, 44, 55, 66, 77, 88};
    ElementPropsSession session(*element);
    // The session notes the swap and ok() carries it out: the definitions change places, and in
    // every item of all groups the values of slots 0 and 2 follow, 11 and 33 trading places.
    ASSERT_TRUE(session.swapUds(0, 2));
    // Swapping a slot with itself is refused, so it does not count as a change.
    EXPECT_FALSE(session.swapUds(3, 3));
    element->modified = 0;
    ASSERT_TRUE(session.ok());
    EXPECT_EQ(element->userVarDefs[0].name, "Phase");
    EXPECT_EQ(element->userVarDefs[2].name, "Cost");
    for (const TRiskType& group : element->riskTypes)
        for (int32_t i = 0; i < group.itemCount; ++i)
            EXPECT_EQ(group.items.Get(i)->udv,
                      (std::array<int32_t, kUserVarDefCount>{33, 22, 11, 44, 55, 66, 77, 88}));
    EXPECT_EQ(element->userVarDefs[0].value, 0);

    // Without a swap Ok leaves an unchanged element unmodified.
    element->modified = 0;
    ElementPropsSession again(*element);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(element->modified, 0);
}

TEST_F(ElementPropsTest, ReadOnlyForServerElementsAndExtracts) {
    auto server = SmallElement(kFileTypeElement, true);
    auto extract = SmallElement(kFileTypeExtract);
    // ok() refuses by itself and writes nothing, so the rule holds even if a caller changes the
    // fields of a read-only session.
    for (TElement* e : {server.get(), extract.get()}) {
        ElementPropsSession session(*e);
        EXPECT_TRUE(session.readOnly());
        session.fields.name = "Changed";
        EXPECT_FALSE(session.ok());
        EXPECT_NE(e->name, "Changed");
    }
    auto master = SmallElement(kFileTypeMaster);
    EXPECT_FALSE(ElementPropsSession(*master).readOnly());
}

TEST_F(ElementPropsTest, ApplyToAllSkipsServerElementsAndExtracts) {
    // A list of the test's own: apply-to-all reaches the elements it is handed, not the
    // program's list.
    std::array<std::unique_ptr<TElement>, 3> list{
        SmallElement(), SmallElement(kFileTypeElement, true), SmallElement(kFileTypeExtract)};
    const int32_t count = 3;
    const OpenElements open(list.data(), count);
    TElement* plain = list[0].get();
    TElement* onServer = list[1].get();
    TElement* asExtract = list[2].get();
    // Cleared so that a value of 1 later can come from nothing but the apply calls.
    for (TElement* e : {plain, onServer, asExtract}) e->modified = 0;
    const std::string serverNames = onServer->udfNames;

    // The queued Cancel serves the first call, which leaves the element as it was. The second call
    // finds no queued answer and goes ahead, so two questions are recorded in all.
    warnings.queueAnswer(platform::idCancel);
    EXPECT_FALSE(applyUdfNamesToAll(open, goodFields()));
    EXPECT_EQ(plain->modified, 0);

    EXPECT_TRUE(applyUdfNamesToAll(open, goodFields()));
    ASSERT_EQ(warnings.calls().size(), 2u);
    EXPECT_EQ(warnings.calls()[1].text, kApplyUdfQuestion);
    EXPECT_EQ(plain->udfNames, storedUdfNames(goodFields()));
    EXPECT_EQ(plain->udfActive, 0xC3);
    EXPECT_EQ(plain->modified, 1);
    // Skipped elements keep both their names and their modified mark, so they are not taken for
    // changed.
    EXPECT_EQ(onServer->udfNames, serverNames);
    EXPECT_EQ(onServer->modified, 0);
    EXPECT_EQ(asExtract->modified, 0);
    EXPECT_EQ(ui.calls().back().text, kUdfAppliedNotice);

    // The new definitions start as a copy of the element's own with slot 4 renamed, so that slot
    // is the one difference to look for.
    std::array<TUserVarDef, kUserVarDefCount> defs = plain->userVarDefs;
    defs[4].name = "Region";
    EXPECT_TRUE(applyUdsToAll(open, defs));
    EXPECT_EQ(plain->userVarDefs[4].name, "Region");
    EXPECT_NE(onServer->userVarDefs[4].name, "Region");
    EXPECT_NE(asExtract->userVarDefs[4].name, "Region");
    EXPECT_EQ(ui.calls().back().text, kUdsAppliedNotice);
}

TEST_F(ElementPropsTest, ResetBlankFlagNamesByPosition) {
    auto element = SmallElement();
    ElementPropsSession session(*element);
    // A name of blanks counts as empty like "". Each gap is filled by its position, so index 1
    // becomes "UDF (B)", and the typed names stay.
    session.fields.udfNames = {"Alpha", " ", "", "Delta", "", "Zeta"};
    session.resetBlankUdfNames();
    EXPECT_EQ(session.fields.udfNames,
              (std::array<std::string, kUdfCount>{"Alpha", "UDF (B)", "UDF (C)", "Delta", "UDF (E)",
                                                  "Zeta"}));
}

// ---- Notes ----

TEST_F(ElementPropsTest, NotesRightsByFileTypeServerAndAdministrator) {
    struct Case {
        uint8_t fileType;
        bool server, admin, editable;
    };
    // Masters and local elements may be edited by anyone, and elements on the server by an
    // administrator. Extracts stay closed even for the administrator, so the file type has to be
    // weighed before that right.
    const Case cases[] = {
        {kFileTypeMaster, false, false, true},   {kFileTypeElement, false, false, true},
        {kFileTypeElement, true, false, false},  {kFileTypeElement, true, true, true},
        {kFileTypeExtract, false, false, false}, {kFileTypeExtract, false, true, false},
    };
    for (const Case& c : cases) {
        auto element = SmallElement(c.fileType, c.server);
        EXPECT_EQ(notesEditable(*element, c.admin), c.editable)
            << int(c.fileType) << c.server << c.admin;
    }
}

TEST_F(ElementPropsTest, UnreadNotificationStartsUntickedAndCancelAsksOnlyThen) {
    auto element = SmallElement();
    element->notes = "Read me";
    // A notification that is set but not yet viewed opens with the box unticked, so leaving by
    // Cancel has to be asked about.
    element->flags = kElementFlagNotifyNotes;
    element->notesViewed = 0;
    NotesSession unread(*element, true);
    EXPECT_FALSE(unread.notify);
    EXPECT_TRUE(unread.cancelNeedsQuestion());
    // Copies of the same session let each condition be tried alone: clicking the box or editing
    // the text is enough to drop the question.
    NotesSession clicked = unread;
    clicked.notifyClicked = true;
    EXPECT_FALSE(clicked.cancelNeedsQuestion());
    NotesSession edited = unread;
    edited.text = "Read me!";
    EXPECT_FALSE(edited.cancelNeedsQuestion());

    // Once viewed, the box shows the stored flag and Cancel closes without asking.
    element->notesViewed = 1;
    NotesSession viewed(*element, true);
    EXPECT_TRUE(viewed.notify);
    EXPECT_FALSE(viewed.cancelNeedsQuestion());
    element->flags = 0;
    EXPECT_FALSE(NotesSession(*element, true).cancelNeedsQuestion());
}

TEST_F(ElementPropsTest, SaveLogsNotesAndFlagsAndSendsWhenConnected) {
    auto element = SmallElement();
    // With a server connected, save() also sends; the count at the end shows one send for the two
    // log entries together.
    useServer();
    element->notes = "Old";
    element->flags = 0x80;
    element->notesViewed = 0;
    element->modified = 0;
    NotesSession session(*element, true);
    session.text = "New notes";
    session.notify = true;
    session.save(*element);
    EXPECT_EQ(element->notes, "New notes");
    EXPECT_EQ(element->flags, 0x80 | kElementFlagNotifyNotes);
    EXPECT_EQ(element->notesViewed, 1);
    EXPECT_EQ(element->modified, 1);
    // The text and the flags are logged separately, the text first, and the first entry holds the
    // new notes.
    EXPECT_EQ(loggedCodes(*element), (std::vector<std::string>{"ENTE", "EFLG"}));
    EXPECT_EQ(logEntryText(element->logInfo[0]), "New notes");
    EXPECT_EQ(server.sends, 1);

    // Saving again without a change logs nothing more but still counts as viewed.
    element->modified = 0;
    NotesSession again(*element, true);
    // Log entries and the modified mark depend on a real difference, so both stay as they were
    // after this save.
    again.save(*element);
    EXPECT_EQ(element->logCount, 2);
    EXPECT_EQ(element->modified, 0);

    NotesSession reset(*element, true);
    // reset() works on the session's fields alone.
    reset.reset();
    EXPECT_TRUE(reset.text.empty());
    EXPECT_FALSE(reset.notify);
    EXPECT_EQ(element->notes, "New notes"); // nothing until Save
}

} // namespace
} // namespace peoplefix
