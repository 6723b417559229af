// The classification levels (lines, defaults, stored form, the list editor's rules) and the
// security information dialog's rules (switching on and off, types, two-line texts, sources,
// the OK rule, applying the levels to every open element).
#include "PeopleFixture.h"
#include "controls/OptWarning.h"
#include "model/ItemCaptions.h"
#include "model/ModelState.h"
#include "setup/ClassLevels.h"
#include "setup/SecurityInfo.h"

namespace peoplefix {
namespace {

std::vector<std::string> Defaults() {
    std::vector<std::string> lines;
    LoadDefaultClassificationLevels(lines);
    return lines;
}

TEST(ClassLevels, DefaultsAndTheirStoredForm) {
    const std::vector<std::string> lines = Defaults();
    ASSERT_EQ(lines.size(), 7u);
    // A level line has fixed columns: the code padded to 5 characters, the mark padded to 12, then
    // the name. Here "TSNF " and "TS-NF" with seven blanks come before the name.
    EXPECT_EQ(lines[0], "TSNF TS-NF       Top Secret-NOFORN");
    EXPECT_EQ(lines[6], "UNCL U           Unclassified");
    std::string name, mark, code;
    // The parts come back as name, mark, code, the reverse of their order in the line.
    SplitClassificationLevel(lines[4], name, mark, code);
    EXPECT_EQ(name, "Confidential-NOFORN");
    EXPECT_EQ(mark, "C-NF");
    EXPECT_EQ(code, "CNNF");

    TSecClassInfo info;
    // The stored form splits the lines into three parallel lists: packed codes, marks in
    // parentheses, and names. Both text lists use CRLF between entries, with none after the last
    // mark.
    StoreClassificationLevels(lines, info);
    EXPECT_EQ(info.definitionCount, 7);
    EXPECT_EQ(CodeToText(info.definitionCodes[1]), "TOPS");
    EXPECT_EQ(info.markerTexts, "(TS-NF)\r\n(TS)\r\n(S-NF)\r\n(S)\r\n(C-NF)\r\n(C)\r\n(U)");
    // 31 characters cover the first two names with their line ends: 17 + 2 + 10 + 2.
    EXPECT_EQ(info.definitionTexts.substr(0, 31), "Top Secret-NOFORN\r\nTop Secret\r\n");
    // The way back has to take the parentheses off the marks again and rebuild the padding, or the
    // lines would not compare equal.
    EXPECT_EQ(classificationLevelLines(info), lines); // and back
    EXPECT_EQ(makeLevelLine("AB", "X", "Top"), "AB   X           Top");
}

TEST(ClassLevels, NewLevelCheckTable) {
    struct Case {
        const char* name;
        const char* mark;
        const char* code;
        // Expected results in the order of the checks below: the error marks first, then whether
        // Add and OK are available.
        bool badStart, nameDup, markDup, codeDup, nameBlank, markBlank, add, ok;
    };
    // Name, mark and code are compared without regard to case, so "secret", "ts" and "secr" clash
    // with the defaults. A code typed alone marks the name and mark as blank but leaves OK on. A
    // name without a mark blocks Add, not OK, because ok() asks about such a pending level.
    const Case cases[] = {
        {"", "", "", false, false, false, false, false, false, false, true},
        {"Special", "SP", "", false, false, false, false, false, false, true, true},
        {"Restricted", "R", "", true, false, false, false, false, false, false, false},
        {"secret", "X", "", false, true, false, false, false, false, false, false},
        {"Special", "ts", "", false, false, true, false, false, false, false, false},
        {"Special", "SP", "secr", false, false, false, true, false, false, false, false},
        {"", "", "ZZ", false, false, false, false, true, true, false, true},
        {"Special", "", "", false, false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        const LevelListCheck r = checkNewLevel(Defaults(), c.name, c.mark, c.code);
        EXPECT_EQ(r.badStart, c.badStart) << c.name;
        EXPECT_EQ(r.nameNotUnique, c.nameDup) << c.name;
        EXPECT_EQ(r.markNotUnique, c.markDup) << c.mark;
        EXPECT_EQ(r.codeNotUnique, c.codeDup) << c.code;
        EXPECT_EQ(r.nameBlank, c.nameBlank) << c.name << "/" << c.code;
        EXPECT_EQ(r.markBlank, c.markBlank) << c.mark << "/" << c.code;
        EXPECT_EQ(r.addEnabled, c.add) << c.name << "/" << c.mark;
        EXPECT_EQ(r.okEnabled, c.ok) << c.name << "/" << c.mark;
    }
    // The edit check gets the list without the level being edited; otherwise "Secret" would clash
    // with its own name, mark and code.
    std::vector<std::string> others = Defaults();
    others.erase(others.begin() + 3); // editing "Secret" itself
    EXPECT_TRUE(checkLevelEdit(others, "Secret", "S", "SECR").okEnabled);
    // Unlike a new level, an edited one needs its code: an empty code is an error here, and a mark
    // of one blank counts as empty.
    const LevelEditCheck blank = checkLevelEdit(others, "Secret", " ", "");
    EXPECT_TRUE(blank.markBlank && blank.codeBlank && !blank.okEnabled);
    EXPECT_TRUE(checkLevelEdit(others, "Secret", "S-NF", "SECR").markNotUnique);
}

TEST(ClassLevels, AddGoesToTheTopWithAGeneratedCodeAndTheLastLineIsFixed) {
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    // No code is typed in this test, so add() derives each one from the name: "Special Access"
    // becomes SPCL.
    LevelListSession s(Defaults());
    s.newName = "Special Access";
    s.newMark = "SA";
    ASSERT_TRUE(s.add());
    EXPECT_EQ(s.lines.front(), "SPCL SA          Special Access");
    EXPECT_EQ(s.selected, 0);
    EXPECT_EQ(s.lines.size(), 8u);

    // The last line is the lowest level and cannot be edited, deleted or moved. The line above it
    // cannot move down either, since that would push the last line up.
    const int32_t last = static_cast<int32_t>(s.lines.size()) - 1;
    EXPECT_FALSE(s.canEdit(last));
    EXPECT_FALSE(s.canDelete(last));
    EXPECT_FALSE(s.canMoveUp(last));
    EXPECT_FALSE(s.canMoveDown(last - 1)); // nothing moves below the lowest level
    EXPECT_FALSE(s.canMoveUp(0));
    EXPECT_TRUE(s.canMoveDown(0));
    s.selected = last;
    EXPECT_FALSE(s.deleteSelected());
    s.selected = last - 1;
    EXPECT_TRUE(s.deleteSelected());
    // With 8 lines, last is 7 and the deleted line is 6. Seven lines remain, the fixed one now at
    // 6, so the selection goes to 5 instead of landing on it.
    EXPECT_EQ(s.selected, last - 2); // stays above the fixed line
    EXPECT_EQ(s.lines.back(), "UNCL U           Unclassified");

    // A second "Secret" is refused; a name whose codes collide gets a number.
    s.newName = "Secret";
    s.newMark = "S2";
    EXPECT_FALSE(s.add());
    s.newName = "Special";
    s.newMark = "SP";
    ASSERT_TRUE(s.add());
    std::string name, mark, code;
    SplitClassificationLevel(s.lines.front(), name, mark, code);
    EXPECT_EQ(code, "SPEC"); // SPCL is taken by "Special Access"
    // Both names reduce to the letters ST. The first already gets a number, ST1, and the second
    // counts on to ST2. Each new level goes to the top, so the first of the two is found at index
    // 1.
    for (const char* numbered : {"S T", "S-T"}) {
        s.newName = numbered;
        s.newMark = numbered;
        ASSERT_TRUE(s.add());
    }
    SplitClassificationLevel(s.lines[1], name, mark, code);
    EXPECT_EQ(code, "ST1");
    SplitClassificationLevel(s.lines[0], name, mark, code);
    EXPECT_EQ(code, "ST2");
    // The scripted UI is a local object, so the global pointer to it must be dropped before the
    // test returns.
    platform::setUi(nullptr);
}

TEST(ClassLevels, SortKeepsTheFamiliesInOrderAndTheLastLineLast) {
    // The input is out of order between families, but "Secret" already stands before
    // "Secret-NOFORN". The sort moves the families to Top Secret, Secret, Confidential and leaves
    // that pair as it was, although the default list has the two the other way round.
    LevelListSession s({"CONF C           Confidential", "SECR S           Secret",
                        "TOPS TS          Top Secret", "SCNF S-NF        Secret-NOFORN",
                        "UNCL U           Unclassified"});
    ASSERT_TRUE(s.sort());
    EXPECT_EQ(s.lines, (std::vector<std::string>{
                           "TOPS TS          Top Secret", "SECR S           Secret",
                           "SCNF S-NF        Secret-NOFORN", "CONF C           Confidential",
                           "UNCL U           Unclassified"}));
}

TEST(ClassLevels, OkAsksAboutAPendingLevel) {
    platform::ScriptedUi ui;
    platform::setUi(&ui);
    LevelListSession s(Defaults());
    // A name without a mark cannot be added, but it is still pending when OK is pressed.
    s.newName = "Special";
    // Cancel keeps the dialog open, so ok() returns false. No drops the pending level and closes
    // with the 7 lines unchanged.
    ui.queueAnswer(platform::idCancel);
    EXPECT_FALSE(s.ok());
    ui.queueAnswer(platform::idNo);
    EXPECT_TRUE(s.ok());
    EXPECT_EQ(s.lines.size(), 7u);
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[0].text, kLevelPendingQuestion);
    platform::setUi(nullptr);
}

// ---- Security information ----

class SecurityInfoTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        // Questions that go through the optional warnings are recorded in this object, while plain
        // messages land in the base fixture's ui. The tests check the two separately.
        setOptionalWarningUi(&warnings);
    }
    void TearDown() override {
        // The list of open elements is global and outlives a test, so whatever a test appended is
        // taken out from the end until the count is 0, before the base fixture is torn down.
        setOptionalWarningUi(nullptr);
        while (gElementCount > 0) removeOpenElement(gElementCount - 1);
        PeopleTest::TearDown();
    }
    ScriptedOptionalWarningUi warnings;
};

TEST_F(SecurityInfoTest, EnablingGivesTheDefaultLevelsAndOriginalType) {
    auto element = SmallElement();
    // Starting with no flags and an initialised block makes the session open as unclassified,
    // where OK needs no fields.
    element->flags = 0;
    InitSecClassInfo(element->secClassInfo);
    SecurityInfoSession s(*element);
    EXPECT_FALSE(s.enabled);
    EXPECT_TRUE(s.okEnabled());
    s.setClassifiedEnabled(true);
    EXPECT_EQ(s.info.definitionCount, 7);
    EXPECT_EQ(s.classType, 'O');
    EXPECT_EQ(s.classByCaption(), "Classified &by:");
    EXPECT_TRUE(s.reasonsVisible());
    EXPECT_FALSE(s.okEnabled());
    // Entries 0 and 1 are the two lines of the classified-by text, and entries 2 and 3 form the
    // next pair. An original classification needs the first line of each pair and at least one
    // reason before OK is available.
    s.classLines[0] = "J. Smith";
    s.classLines[2] = "2030";
    EXPECT_FALSE(s.okEnabled()); // no reason yet
    s.reasons[1] = true;
    EXPECT_TRUE(s.okEnabled());

    element->modified = 0;
    s.apply(*element);
    EXPECT_NE(element->flags & kElementFlagClassified, 0);
    EXPECT_EQ(element->secClassInfo.classType, 'O');
    // Bits are counted from the high end: bit 0 is 0x80, so bit 2 is 0x20.
    EXPECT_EQ(element->secClassInfo.reasons, 0x20);            // reason b is bit 2
    EXPECT_EQ(element->secClassInfo.classifiedBy, "J. Smith"); // blank second line: no "|"
    EXPECT_EQ(element->secClassInfo.definitionCount, 7);
    // apply() is the step that writes to the element and marks it modified; until then the changes
    // live in the session.
    EXPECT_EQ(element->modified, 1);

    // Reopened, the dialog shows what is stored.
    SecurityInfoSession again(*element);
    EXPECT_TRUE(again.enabled);
    EXPECT_EQ(again.classLines[0], "J. Smith");
    EXPECT_TRUE(again.reasons[1]);
    EXPECT_FALSE(again.reasons[0]);
}

TEST_F(SecurityInfoTest, TwoLineTextsStoreTheBarOnlyForASecondLine) {
    EXPECT_EQ(joinTwoLines("Agency", "  "), "Agency");
    // The bar is the separator in the stored text, so a second line that is blank leaves no bar
    // behind.
    EXPECT_EQ(joinTwoLines("Agency", "Office 7"), "Agency|Office 7");
    std::string a, b;
    // The split happens at the first bar and later bars stay in the second line. Without a bar the
    // second line is cleared, so the value left over from the previous call does not survive.
    splitTwoLines("Agency|Office|7", a, b);
    EXPECT_EQ(a, "Agency");
    EXPECT_EQ(b, "Office|7");
    splitTwoLines("Agency", a, b);
    EXPECT_EQ(b, "");
    EXPECT_EQ(sourceDisplayText("Report 12|Annex B"), "Report 12 / Annex B");
}

TEST_F(SecurityInfoTest, UntickingClearsTheBlockAndTheFlag) {
    auto element = SmallElement();
    SecurityInfoSession on(*element);
    on.setClassifiedEnabled(true);
    on.classLines = {"By", "", "Never", ""};
    on.reasons[0] = true;
    on.apply(*element);
    ASSERT_NE(element->flags & kElementFlagClassified, 0);

    SecurityInfoSession off(*element);
    // Once unticked, the session has nothing left to require, so OK is available at once.
    off.setClassifiedEnabled(false);
    EXPECT_TRUE(off.okEnabled());
    element->modified = 0;
    // Applying the unticked state clears the flag and empties the whole block, which is why the
    // earlier levels and names cannot come back when the box is ticked again.
    off.apply(*element);
    EXPECT_EQ(element->flags & kElementFlagClassified, 0);
    EXPECT_EQ(element->secClassInfo.definitionCount, 0);
    EXPECT_EQ(element->secClassInfo.classifiedBy, "");
    EXPECT_EQ(element->modified, 1);

    // Ticking again starts from the defaults.
    SecurityInfoSession back(*element);
    back.setClassifiedEnabled(true);
    EXPECT_EQ(back.info.definitionCount, 7);
    EXPECT_EQ(back.classType, 'O');
}

TEST_F(SecurityInfoTest, MultipleSourcesNeedsASourceAndTheListGrowsByEight) {
    auto element = SmallElement();
    SecurityInfoSession s(*element);
    s.setClassifiedEnabled(true);
    // Type M fills the classified-by line with a fixed text and locks it, and shows the source
    // list in place of the reasons. OK then depends on having at least one source.
    s.setClassTyp('M');
    EXPECT_EQ(s.classLines[0], kMultipleSources);
    EXPECT_FALSE(s.classByEnabled());
    EXPECT_TRUE(s.sourcesVisible());
    EXPECT_FALSE(s.reasonsVisible());
    s.classLines[2] = "2031";
    EXPECT_FALSE(s.okEnabled());
    EXPECT_FALSE(s.addSource("", "", "2030", "")); // the first lines must be filled
    // The names run from "Source 9" down to "Source 1", so the later sort has to reverse them. The
    // blank second line of all but the first source must leave no bar in the stored name.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(
            s.addSource("Source " + std::to_string(9 - i), i == 0 ? "Annex" : " ", "2030", ""));
    EXPECT_TRUE(s.okEnabled());
    EXPECT_EQ(s.info.sourceCount, 9);
    // The vector grows in steps of eight, so nine sources occupy 16 slots. sourceCount tells how
    // many are in use; loops must stop there and not at size().
    EXPECT_EQ(s.info.sources.size(), 16u);
    EXPECT_EQ(s.info.sources[0].name, "Source 9|Annex");
    EXPECT_EQ(s.info.sources[1].name, "Source 8");
    s.sortSources();
    EXPECT_EQ(s.info.sources[0].name, "Source 1");
    // Deleting closes the gap: the sources behind it move up, and "Source 2" takes index 0.
    EXPECT_TRUE(s.deleteSource(0));
    EXPECT_EQ(s.info.sourceCount, 8);
    EXPECT_EQ(s.info.sources[0].name, "Source 2");
    EXPECT_TRUE(s.editSource(0, "Other", "", "2040", "May"));
    EXPECT_EQ(s.info.sources[0].declassify, "2040|May");
    // Eight sources are left, so index 8 is one past the last used slot and is refused.
    EXPECT_FALSE(s.editSource(8, "Other", "", "2040", ""));

    s.apply(*element);
    EXPECT_EQ(element->secClassInfo.classType, 'M');
    EXPECT_EQ(element->secClassInfo.classifiedBy, kMultipleSources);
    EXPECT_EQ(element->secClassInfo.sourceCount, 8);

    // Leaving type M must take the fixed text out of the classified-by line again, or it would
    // pass as a typed entry.
    s.setClassTyp('D');
    EXPECT_EQ(s.classByCaption(), "Derived &from:");
    EXPECT_TRUE(s.classLines[0].empty());
    EXPECT_TRUE(s.classByEnabled());
}

TEST_F(SecurityInfoTest, ApplyLevelsToAllSkipsServerElementsAndExtractsAndAsksAboutTheRest) {
    auto enabledOwner = SmallElement();
    auto plain = SmallElement();
    auto extract = SmallElement(kFileTypeExtract);
    auto server = SmallElement(kFileTypeElement, true);
    // These three are classified but have no levels yet, so a definitionCount of 7 afterwards
    // shows exactly which of them were written.
    for (auto* e : {enabledOwner.get(), extract.get(), server.get()}) {
        e->flags |= kElementFlagClassified;
        InitSecClassInfo(e->secClassInfo);
    }
    plain->flags = static_cast<uint16_t>(plain->flags & ~kElementFlagClassified);
    // The test goes on with the pointers returned here, which refer to the elements in the open
    // list.
    TElement* owner = appendOpenElement(enabledOwner);
    TElement* extractOpen = appendOpenElement(extract);
    TElement* serverOpen = appendOpenElement(server);
    std::vector<std::string> levels = Defaults();
    TSecClassInfo info;
    StoreClassificationLevels(levels, info);

    // Only the extract and the server element are not enabled-and-taking: no question yet.
    ASSERT_TRUE(
        applyClassificationLevelsToAll(OpenElements(gElements.data(), gElementCount), info));
    // No answer was queued, and the optional question then counts as accepted. The closing notice
    // goes to the plain ui, where it is the sole call.
    EXPECT_EQ(warnings.calls().at(0).text, kApplyLevelsQuestion);
    EXPECT_EQ(owner->secClassInfo.definitionCount, 7);
    EXPECT_EQ(extractOpen->secClassInfo.definitionCount, 0);
    EXPECT_EQ(serverOpen->secClassInfo.definitionCount, 0);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kLevelsAppliedNotice);

    // Appending an unclassified element brings up the second question. Clearing ui first puts that
    // question at index 0.
    TElement* plainOpen = appendOpenElement(plain);
    ui.clear();
    ui.queueAnswer(platform::idCancel);
    // A count of 1 tells this run from the first: the owner still has 7 after Cancel and has 1
    // after OK.
    info.definitionCount = 1;
    EXPECT_FALSE(
        applyClassificationLevelsToAll(OpenElements(gElements.data(), gElementCount), info));
    EXPECT_EQ(ui.calls()[0].text, kNotCdpEnabledQuestion);
    EXPECT_EQ(owner->secClassInfo.definitionCount, 7);
    ui.queueAnswer(platform::idOk);
    EXPECT_TRUE(
        applyClassificationLevelsToAll(OpenElements(gElements.data(), gElementCount), info));
    EXPECT_EQ(owner->secClassInfo.definitionCount, 1);
    // This reads as an implication: if the unclassified element took the levels, it must have
    // become classified too.
    EXPECT_EQ(plainOpen->secClassInfo.definitionCount != 1 ||
                  (plainOpen->flags & kElementFlagClassified) != 0,
              true);
}

} // namespace
} // namespace peoplefix
