// The personnel window's rules: the name list and its marks, the commands by mode and rights,
// the replacement choices, and deleting a person with its assignments replaced or cleared,
// locally and on a server element.
#include "PeopleFixture.h"

#include <algorithm>

#include "model/ModelState.h"
#include "model/Settings.h"
#include "setup/PersonnelList.h"
#include "setup/UserRights.h"
#include "sync/ApplyEngine.h"
#include "sync/FieldNames.h"
#include "sync/SessionChanges.h"

namespace peoplefix {
namespace {

// Checks the personnel list rules on small elements built in memory: what the name list and the
// replacement list hold, which commands are enabled, and how deletePerson ends in each situation
// tried. Deletion is driven through two callbacks. One answers the replacement question, where an
// empty optional cancels, 0 clears the assignments and another id takes them over; the other
// supplies the clock. countAssignments totals the fields that hold a person's id, so the state
// before and after a deletion can be compared. The steps of the server test share one element and
// one scripted server, so their order matters.
int32_t countAssignments(TElement& element, uint32_t id) {
    int32_t count = 0;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        TRiskType& group = element.riskTypes[static_cast<size_t>(g)];
        for (int32_t i = 0; i < group.itemCount; ++i) {
            TItem& item = *group.items.Get(i);
            // Each comparison adds 0 or 1, so a person with two roles on one item counts twice.
            // The deletion test relies on this, since it expects one log entry per changed field.
            count += (item.initialize == id) + (item.monitor == id) + (item.approve == id);
            // The perform field of a group 0 item itself is left out; for templates, the perform
            // fields of their questions are counted below.
            if (g != 0) count += item.perform == id;
            // asTemplate gives null for an item that is not a template, so such an item adds no
            // questions.
            if (const TTemplate* t = asTemplate(&item)) {
                for (int32_t q = 0; q < t->questionCount; ++q)
                    count += templateQuestion(group, *t, q)->perform == id;
            }
        }
    }
    return count;
}

// A clock that stands still: no time passes between taking a lock and the user's answer, so a lock
// cannot expire in tests that use it.
int64_t Now() {
    return 1000;
}

TEST_F(PeopleTest, NameListMarksUnusedPersonsAndSortsWithoutCase) {
    auto element = SmallElement();
    addPerson(*element, "alice", 0x50001);
    addPerson(*element, "Zed", 0x50002);
    const std::vector<PersonEntry> list = personnelNameList(*element);
    // Five persons come with the element and two are added here.
    ASSERT_EQ(list.size(), 7u);
    // In byte order "alice" would follow "Zed", because lower-case letters come after upper-case
    // ones. Coming first shows that the sort ignores case.
    EXPECT_EQ(list.front().text, "alice (*)");
    EXPECT_EQ(list.front().id, 0x50001u);
    EXPECT_EQ(list[1].text, "Person 1");
    EXPECT_EQ(list.back().text, "Zed (*)");
    // EntryName takes the mark off again, so a marked entry can be turned back into the plain
    // name.
    EXPECT_EQ(EntryName(list.back().text), "Zed");
}

TEST_F(PeopleTest, CommandsByModeFileTypeAndRights) {
    // One row of the command table. In persons, 5 leaves the element as built, while 0 and -1
    // overwrite its count with an empty and a full list.
    struct Case {
        const char* what;
        uint8_t fileType;
        bool server;
        PersonnelMode mode;
        int persons; // -1 full
        PersonnelButtons expected;
    } cases[] = {
        {"local element, edit",
         kFileTypeElement,
         false,
         PersonnelMode::Edit,
         5,
         {true, true, true}},
        {"local element, pick",
         kFileTypeElement,
         false,
         PersonnelMode::Pick,
         5,
         {true, true, false}},
        {"no persons", kFileTypeElement, false, PersonnelMode::Edit, 0, {true, false, false}},
        {"full list", kFileTypeElement, false, PersonnelMode::Edit, -1, {false, true, true}},
        {"extract, pick", kFileTypeExtract, false, PersonnelMode::Pick, 5, {false, true, false}},
        {"extract, edit", kFileTypeExtract, false, PersonnelMode::Edit, 5, {false, false, false}},
        {"server without rights, edit",
         kFileTypeElement,
         true,
         PersonnelMode::Edit,
         5,
         {false, false, false}},
        {"master, edit", kFileTypeMaster, false, PersonnelMode::Edit, 5, {true, true, true}},
        {"view", kFileTypeElement, false, PersonnelMode::View, 5, {false, false, false}},
    };
    for (const Case& c : cases) {
        auto element = SmallElement(c.fileType, c.server);
        if (c.persons == 0) element->personnelCount = 0;
        // Only the count is raised to the limit; no records are added. At the limit, adding must
        // be off while edit and remove stay on.
        if (c.persons < 0) element->personnelCount = kMaxPersonnel;
        const PersonnelButtons state = personnelButtonState(*element, c.mode);
        EXPECT_EQ(state.add, c.expected.add) << c.what;
        EXPECT_EQ(state.edit, c.expected.edit) << c.what;
        EXPECT_EQ(state.remove, c.expected.remove) << c.what;
    }
}

TEST_F(PeopleTest, ReplacementChoicesCarryEachPersonsIdentity) {
    auto element = SmallElement();
    const uint32_t deleted = personAt(*element, 0).objectId;
    addPerson(*element, "  Padded  ", 0x50001);
    // A name of blanks gets no entry. Of the five persons and the two added, the deleted one and
    // this one drop out, which leaves five, and the "not assigned" entry makes six.
    addPerson(*element, "   ", 0x50002);
    const std::vector<PersonEntry> choices = replacementChoices(*element, deleted);
    ASSERT_EQ(choices.size(), 6u); // not assigned, persons 2 to 5, Padded
    EXPECT_EQ(choices[0].text, kNotAssignedEntry);
    // Id 0 is the same value that tells deletePerson to clear the assignments.
    EXPECT_EQ(choices[0].id, 0u);
    EXPECT_EQ(choices[1].text, "Padded");
    EXPECT_EQ(choices[1].id, 0x50001u);
    for (const PersonEntry& entry : choices) EXPECT_NE(entry.id, deleted);
    // The padded name is not found by name, but its entry still names the person.
    EXPECT_EQ(PersonIdByName(*element, choices[1].text), 0u);
}

TEST_F(PeopleTest, DeletingAnUnusedPersonAsksForConfirmationOnly) {
    auto element = SmallElement();
    addPerson(*element, "Spare", 0x50001);
    bool askedUnused = false;
    // The comma expression first records what the callback was told, then answers 0, meaning no
    // replacement.
    const DeleteResult result = deletePerson(
        *element, 0x50001,
        [&](bool unused) { return askedUnused = unused, std::optional<uint32_t>(0); }, Now);
    EXPECT_EQ(result, DeleteResult::Deleted);
    EXPECT_TRUE(askedUnused);
    EXPECT_EQ(element->personnelCount, 5);
    // The person must also be gone from the lookup by id, not just from the count.
    EXPECT_EQ(FindObject(*element, kKindAny, 0x50001), nullptr);
    // No assignment changed, so the removal of the record is the only entry.
    EXPECT_EQ(loggedCodes(*element), (std::vector<std::string>{"UREC"}));
    EXPECT_EQ(element->logInfo[0].changeKind, 'D');
}

TEST_F(PeopleTest, DeletingAUsedPersonReplacesOrClearsEveryAssignmentAndLogsEach) {
    // Both answers run on a fresh element: first the heir takes over, then the assignments are
    // cleared.
    for (const bool replace : {true, false}) {
        auto element = SmallElement();
        const uint32_t victim = personAt(*element, 0).objectId;
        const uint32_t heir = personAt(*element, 1).objectId;
        const int32_t victimCount = countAssignments(*element, victim);
        const int32_t heirCount = countAssignments(*element, heir);
        // Without any assignment the comparisons below would hold trivially and the callback would
        // be told the person is unused.
        ASSERT_GT(victimCount, 0);
        const DeleteResult result = deletePerson(
            *element, victim,
            [&](bool unused) {
                EXPECT_FALSE(unused);
                return std::optional<uint32_t>(replace ? heir : 0);
            },
            Now);
        EXPECT_EQ(result, DeleteResult::Deleted);
        EXPECT_EQ(countAssignments(*element, victim), 0);
        // If the victim held 4 assignments and the heir 3, the heir ends with 7 after a
        // replacement and still 3 after clearing.
        EXPECT_EQ(countAssignments(*element, heir), heirCount + (replace ? victimCount : 0));
        const std::vector<std::string> codes = loggedCodes(*element);
        // One entry for each changed assignment, plus one for the removal, which has to come last.
        EXPECT_EQ(codes.size(), static_cast<size_t>(victimCount) + 1) << replace;
        EXPECT_EQ(codes.back(), "UREC");
        EXPECT_NE(std::find(codes.begin(), codes.end(), "QPRF"), codes.end());
        // FindPersonnelIndex gives 0 for an id that is not in the list.
        EXPECT_EQ(FindPersonnelIndex(*element, victim), 0);
        EXPECT_TRUE(element->modified);
    }
}

// "Changes I've Made in this Session" after a person with assignments was deleted: every line
// names its field in words from the shipped field names, the removal of the person included.
TEST_F(PeopleTest, SessionReportNamesEveryChangeOfADeletionInWords) {
    auto element = SmallElement();
    const uint32_t victim = personAt(*element, 0).objectId;
    ASSERT_EQ(deletePerson(
                  *element, victim, [](bool) { return std::optional<uint32_t>(0); }, Now),
              DeleteResult::Deleted);
    // gFieldNames is global, so its contents are kept here and put back at the end of the test.
    const std::vector<std::string> before = gFieldNames;
    gFieldNames.clear();
    const std::string names = fieldNamesText();
    // Cuts the text at each line break. For "a\r\nb\r\n" the first pass takes "a" and moves to
    // offset 3, the second takes "b", and the search from offset 6 finds nothing and ends the
    // loop.
    for (size_t from = 0, end; (end = names.find("\r\n", from)) != std::string::npos;
         from = end + 2)
        gFieldNames.push_back(names.substr(from, end - from));
    std::sort(gFieldNames.begin(), gFieldNames.end());
    ASSERT_GT(element->logCount, 1);
    for (int32_t i = 0; i < element->logCount; ++i) {
        const TLogInfo& entry = element->logInfo[static_cast<size_t>(i)];
        const std::string code(entry.fieldCode.begin(), entry.fieldCode.end());
        std::string line;
        LogEntryToMarkup(*element, entry, line);
        // A code still in brackets, such as "[QPRF]", is taken as the sign that no name was found
        // for it.
        EXPECT_EQ(line.find("[" + code + "]"), std::string::npos) << line;
    }
    std::string last;
    // The removal is logged after the assignments, so the last entry is the one for the person's
    // record.
    LogEntryToMarkup(*element, element->logInfo[static_cast<size_t>(element->logCount - 1)], last);
    EXPECT_NE(last.find("Person Record"), std::string::npos) << last;
    gFieldNames = before;
}

TEST_F(PeopleTest, CancellingTheReplacementChangesNothing) {
    auto element = SmallElement();
    const uint32_t victim = personAt(*element, 0).objectId;
    // An empty optional is not the same as one holding 0: the empty one stops the deletion, while
    // 0 carries on and clears the assignments.
    EXPECT_EQ(deletePerson(
                  *element, victim, [](bool) { return std::optional<uint32_t>(); }, Now),
              DeleteResult::Cancelled);
    EXPECT_EQ(element->personnelCount, 5);
    EXPECT_EQ(element->logCount, 0);
}

TEST_F(PeopleTest, DeletingNeedsTheRightToEditPersonnel) {
    auto element = SmallElement(kFileTypeElement, true);
    element->currentUserIds = {personAt(*element, 1).objectId}; // not an administrator
    int asked = 0;
    auto ask = [&](bool) { return ++asked, std::optional<uint32_t>(0); };
    EXPECT_EQ(deletePerson(*element, personAt(*element, 1).objectId, ask, Now),
              DeleteResult::NotAllowed);
    // An extract is refused although it is not on a server, so the rule covers more than the
    // user's rights there.
    auto extract = SmallElement(kFileTypeExtract);
    EXPECT_EQ(deletePerson(*extract, personAt(*extract, 1).objectId, ask, Now),
              DeleteResult::NotAllowed);
    // Zero calls on both elements: the refusal comes before the user is asked anything.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(element->personnelCount, 5);
}

TEST_F(PeopleTest, ServerDeletionNeedsAConnectionAndTheFileLock) {
    auto element = SmallElement(kFileTypeElement, true);
    element->currentUserIds = {personAt(*element, 0).objectId}; // an administrator
    const uint32_t victim = personAt(*element, 2).objectId;
    auto ask = [](bool) { return std::optional<uint32_t>(0); };

    // No server has been set up yet, so the lock fails for want of a connection.
    EXPECT_EQ(deletePerson(*element, victim, ask, Now), DeleteResult::LockFailed);
    EXPECT_EQ(ui.calls().back().text, lockOfflineText());

    useServer();
    // The first value says whether a reply arrived at all; with false the user sees the no-reply
    // text, whatever the rest holds.
    server.lockReply = {false, 0, {}};
    EXPECT_EQ(deletePerson(*element, victim, ask, Now), DeleteResult::LockFailed);
    EXPECT_EQ(ui.calls().back().text, lockNoReplyText());
    // The reply lacks its closing bracket, but the message shown to the user has it: the part from
    // "[" on is used and "]" is added.
    server.lockReply = {true, 500, "locked by [jdoe since 10:00"};
    EXPECT_EQ(deletePerson(*element, victim, ask, Now), DeleteResult::LockFailed);
    EXPECT_EQ(ui.calls().back().text, lockHeldText("[jdoe since 10:00]"));
    // The code is 500 again, so it is the text that separates a lock held by someone else from
    // another failure, which is shown in the server's own words.
    server.lockReply = {true, 500, "no such file"};
    EXPECT_EQ(deletePerson(*element, victim, ask, Now), DeleteResult::LockFailed);
    EXPECT_EQ(ui.calls().back().text, lockFailedText("no such file"));
    EXPECT_EQ(element->personnelCount, 5);

    // A lock older than 230 seconds has expired by the time the user answered.
    server.lockReply = {true, kReplyOk, {}};
    // The clock reads 0 until the callback moves it to 231, one second past the limit, as if the
    // user had taken that long to answer.
    int64_t clock = 0;
    EXPECT_EQ(deletePerson(
                  *element, victim, [&](bool) { return clock = 231, std::optional<uint32_t>(0); },
                  [&] { return clock; }),
              DeleteResult::LockExpired);
    EXPECT_EQ(ui.calls().back().text, lockExpiredText());

    // The server refuses the pending reassignments: they stay, and so does the person.
    server.sendReply = kReplyFailed;
    EXPECT_EQ(deletePerson(*element, victim, ask, Now), DeleteResult::NotAccepted);
    EXPECT_EQ(countAssignments(*element, victim), 0);
    EXPECT_NE(FindPersonnelIndex(*element, victim), 0);

    server.sendReply = kReplyOk;
    // Earlier attempts may have released the lock too, so only the difference made by this
    // deletion is checked.
    const int unlocksBefore = server.unlocks;
    EXPECT_EQ(deletePerson(*element, victim, ask, Now), DeleteResult::Deleted);
    EXPECT_EQ(FindPersonnelIndex(*element, victim), 0);
    EXPECT_EQ(server.unlocks, unlocksBefore + 1);
    EXPECT_EQ(sink.sent.back().substr(0, 4), "UREC"); // the removal went to the server at once
}

} // namespace
} // namespace peoplefix
