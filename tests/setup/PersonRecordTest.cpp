// The person look-ups of every name field, adding a typed name as a new person, and the rules
// of the personnel record editor: duplicate names, the user-id panel, new persons on local
// and server elements, and the change log of every accepted edit.
#include "PeopleFixture.h"

#include "model/ModelState.h"
#include "setup/UserRights.h"
#include "sync/ServerClient.h"

namespace peoplefix {
namespace {

using Outcome = PersonRecordSession::Outcome;

// Case is ignored and the typed name is trimmed, but stored names are compared with their blanks.
// A person stored as "Trailing " therefore cannot be found by name at all, whichever way it is
// typed.
TEST_F(PeopleTest, LookUpTrimsTheTypedNameButNotTheStoredOne) {
    auto element = SmallElement();
    const uint32_t first = personAt(*element, 0).objectId;
    // The index counts from 1, so the person at list position 0 gives 1, while -1 means that
    // nobody matches. The look-up by id reports a miss as 0 instead.
    EXPECT_EQ(PersonIndexByName(*element, "  person 1 "), 1);
    EXPECT_EQ(PersonIdByName(*element, "PERSON 1"), first);
    addPerson(*element, "Trailing ", 0x50001);
    EXPECT_EQ(PersonIdByName(*element, "Trailing"), 0u);
    EXPECT_EQ(PersonIdByName(*element, "Trailing "), 0u); // the typed name is trimmed
    EXPECT_EQ(PersonIndexByName(*element, "nobody"), -1);
    addPerson(*element, "PERSON 2", 0x50002); // the first match in list order wins
    EXPECT_EQ(PersonIdByName(*element, "person 2"), personAt(*element, 1).objectId);
}

// Three results must be told apart: 0 for a blank name, the id of a known person, and
// kCannotAddPerson where a new name cannot be added, as in an extract or a full personnel list.
// None of these may open the editor.
TEST_F(PeopleTest, ByNameOrAddResolvesKnownBlankAndRefusedNamesWithoutTheEditor) {
    int editorCalls = 0;
    // The editor would accept whatever it is given, so a wrong call shows up in the counter
    // checked at the end.
    setPersonRecordEditor([&](TElement&, TPersonnel&, bool) { return ++editorCalls, true; });
    bool cancelled = true;
    auto element = SmallElement();
    EXPECT_EQ(PersonIdByNameOrAdd(*element, "   ", cancelled), 0u);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(PersonIdByNameOrAdd(*element, "person 3", cancelled), personAt(*element, 2).objectId);

    auto extract = SmallElement(kFileTypeExtract);
    EXPECT_EQ(PersonIdByNameOrAdd(*extract, "Somebody New", cancelled), kCannotAddPerson);
    // Fills the list up to its limit. The id is made from the growing count, starting at 0x60005
    // for the sixth person, so no two are alike.
    while (element->personnelCount < kMaxPersonnel)
        addPerson(*element, "Filler", 0x60000 + static_cast<uint32_t>(element->personnelCount));
    EXPECT_EQ(PersonIdByNameOrAdd(*element, "Somebody New", cancelled), kCannotAddPerson);
    EXPECT_EQ(editorCalls, 0);
}

TEST_F(PeopleTest, ByNameOrAddAddsAnAcceptedNewPersonAndForgetsACancelledOne) {
    auto element = SmallElement();
    bool allowRights = true;
    std::string shownName;
    // Runs a real session the way a dialog would, and returns true only if the record was accepted
    // and something changed. The third argument turns out false: a person added from a name field
    // does not bring the right to edit rights.
    setPersonRecordEditor([&](TElement& e, TPersonnel& person, bool allow) {
        allowRights = allow;
        PersonRecordSession session(e, person, allow);
        shownName = session.initialFields().name;
        EXPECT_TRUE(session.isNew());
        bool changed = false;
        PersonFields fields = session.initialFields();
        fields.phone = " 555 ";
        return session.accept(fields, changed) == Outcome::Accepted && changed;
    });
    bool cancelled = true;
    const uint32_t id = PersonIdByNameOrAdd(*element, "  New Person ", cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(allowRights);
    EXPECT_EQ(shownName, "New Person");
    ASSERT_EQ(element->personnelCount, 6);
    const TPersonnel& added = personAt(*element, 5);
    EXPECT_EQ(added.objectId, id);
    EXPECT_GE(id, kFirstRealObjectId);
    EXPECT_EQ(added.userid, ""); // the new-record mark is never stored
    EXPECT_EQ(added.phone, "555");
    // The id must lead to the very record stored in the element, not to a temporary copy used
    // while editing.
    EXPECT_EQ(FindObject(*element, kKindPerson, id), &added);
    EXPECT_EQ(element->logInfo[0].changeKind, 'A'); // logged as added
    // Only the fields that were filled in are logged: the name, and the phone number after
    // trimming.
    EXPECT_EQ(loggedCodes(*element), (std::vector<std::string>{"UNAM", "UPHN"}));

    setPersonRecordEditor([](TElement& e, TPersonnel& person, bool allow) {
        PersonRecordSession session(e, person, allow);
        session.cancel();
        return false;
    });
    // Counting the registered objects before the cancelled attempt shows that no entry is left
    // pointing to the discarded person.
    const size_t refs = element->objectRefs.size();
    // A cancelled addition returns 0, just like a blank name. Callers have to look at the
    // cancelled flag to tell the two apart.
    EXPECT_EQ(PersonIdByNameOrAdd(*element, "Another", cancelled), 0u);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(element->personnelCount, 6);
    EXPECT_EQ(element->objectRefs.size(), refs);
}

// The check leaves out the person being edited. Otherwise a record could not be saved under its
// own name, or with only the case of its name altered.
TEST_F(PeopleTest, DuplicateNamesAreRefusedButTheOwnNameInAnyCaseIsAccepted) {
    auto element = SmallElement();
    PersonRecordSession session(*element, personAt(*element, 0), true);
    EXPECT_TRUE(session.nameAccepted("  PERSON 1 "));
    EXPECT_TRUE(session.nameAccepted("Person 99"));
    EXPECT_FALSE(session.nameAccepted("person 2"));
}

// On a local element the panel follows the caller's flag, but a master shows it even from the
// picker and an extract hides it even in edit mode. On a server element the caller's flag does not
// count: the current user's administrator right decides.
TEST_F(PeopleTest, RightsPanelFollowsTheCallerAndTheCurrentUsersRights) {
    struct Case {
        const char* what;
        uint8_t fileType;
        bool server;
        bool allowRightsEdit;
        bool adminUser;
        bool visible;
    } cases[] = {
        {"local element, edit mode", kFileTypeElement, false, true, false, true},
        {"local element, picker", kFileTypeElement, false, false, false, false},
        {"local master, picker", kFileTypeMaster, false, false, false, true},
        {"extract, edit mode", kFileTypeExtract, false, true, false, false},
        {"server, plain user, edit mode", kFileTypeElement, true, true, false, false},
        {"server, administrator, picker", kFileTypeElement, true, false, true, true},
    };
    for (const Case& c : cases) {
        auto element = SmallElement(c.fileType, c.server);
        TPersonnel& person = personAt(*element, 1); // "Person 2", no administrator bit
        // Person 1 acts as the administrator and Person 2 as the plain user. In the cases without
        // adminUser, the current user is thus editing their own record.
        element->currentUserIds = {personAt(*element, c.adminUser ? 0 : 1).objectId};
        PersonRecordSession session(*element, person, c.allowRightsEdit);
        EXPECT_EQ(session.rightsPanelVisible(), c.visible) << c.what;

        const std::string userid = person.userid;
        PersonFields fields = session.initialFields();
        // The user id and the administrator mark are changed even where the panel is hidden.
        // Accept must then still succeed but drop both, leaving the record, the changed flag and
        // the log untouched.
        fields.userid = "someone.else";
        fields.admin = true;
        bool changed = false;
        EXPECT_EQ(session.accept(fields, changed), Outcome::Accepted) << c.what;
        EXPECT_EQ(person.userid == "someone.else", c.visible) << c.what;
        EXPECT_EQ(person.flags == kPersonFlagAdministrator, c.visible) << c.what;
        if (!c.visible) {
            EXPECT_EQ(person.userid, userid) << c.what;
        }
        EXPECT_EQ(changed, c.visible) << c.what;
        const std::vector<std::string> codes = loggedCodes(*element);
        const bool loggedRights = std::find(codes.begin(), codes.end(), "UFLG") != codes.end();
        EXPECT_EQ(loggedRights, c.visible) << c.what;
    }
}

TEST_F(PeopleTest, AcceptTrimsEveryFieldAndReportsWhetherAnythingChanged) {
    auto element = SmallElement();
    TPersonnel& person = personAt(*element, 2);
    PersonRecordSession same(*element, person, true);
    bool changed = true;
    PersonFields fields = same.initialFields();
    // Blanks and line ends at the end are trimmed before the comparison, so this counts as no
    // change and nothing is logged.
    fields.notes += "   \r\n";
    EXPECT_EQ(same.accept(fields, changed), Outcome::Accepted);
    EXPECT_FALSE(changed);
    EXPECT_EQ(element->logCount, 0);

    // A second session reads its starting fields afresh. The blanks around the new name and
    // address are gone from the stored values, and the log gets one code for each of the two
    // changed fields.
    PersonRecordSession edit(*element, person, true);
    fields = edit.initialFields();
    fields.name = " Renamed ";
    fields.email = "r@example.org ";
    edit.accept(fields, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(person.name, "Renamed");
    EXPECT_EQ(person.email, "r@example.org");
    EXPECT_EQ(loggedCodes(*element), (std::vector<std::string>{"UNAM", "UEML"}));
}

// The element belongs to a server but none is connected, as useServer is not called. The person
// gets an id between the provisional floor and the first real id, so it can be recognised as not
// yet given out by the server.
TEST_F(PeopleTest, NewPersonOnAnOfflineServerElementKeepsAProvisionalId) {
    auto element = SmallElement(kFileTypeElement, true);
    auto person = newPersonRecord("Offline Person");
    PersonRecordSession session(*element, *person, true);
    bool changed = false;
    ASSERT_EQ(session.accept(session.initialFields(), changed), Outcome::Accepted);
    EXPECT_GT(person->objectId, kProvisionalIdFloor);
    EXPECT_LT(person->objectId, kFirstRealObjectId);
    // Accepting registers the record under its id but does not take it over: the test still owns
    // it here.
    EXPECT_EQ(FindObject(*element, kKindPerson, person->objectId), person.get());
    EXPECT_GT(element->pendingCount, 0); // the addition travels with the pending transactions
}

TEST_F(PeopleTest, NewPersonOnAConnectedServerTakesTheServersId) {
    useServer();
    auto element = SmallElement(kFileTypeElement, true);
    auto person = newPersonRecord("Server Person");
    PersonRecordSession session(*element, *person, true);
    bool changed = false;
    ASSERT_EQ(session.accept(session.initialFields(), changed), Outcome::Accepted);
    // The addition itself has to go first, since its reply brings the id that the person is
    // registered under.
    EXPECT_EQ(sink.sent.front(), "UXXX:Server Person");
    EXPECT_EQ(person->objectId, sink.serverId);
    EXPECT_EQ(FindObject(*element, kKindPerson, sink.serverId), person.get());
    // After the addition, the pending transactions are sent once, with the link told to suppress
    // its own error messages; the session shows such errors itself.
    EXPECT_EQ(server.sends, 1);
    EXPECT_TRUE(server.suppressed);
}

TEST_F(PeopleTest, ServerRefusalsLeaveNoTraceOfTheNewPerson) {
    useServer();
    auto element = SmallElement(kFileTypeElement, true);
    const size_t refs = element->objectRefs.size();
    bool changed = false;

    // A refused addition ends the session as abandoned, shows the server's error once and leaves
    // no registration behind.
    sink.reply = kReplyFailed;
    auto refused = newPersonRecord("Refused");
    PersonRecordSession first(*element, *refused, true);
    EXPECT_EQ(first.accept(first.initialFields(), changed), Outcome::Abandoned);
    EXPECT_EQ(sink.errorsShown, 1);
    EXPECT_EQ(element->objectRefs.size(), refs);

    // The server hands out an id the element holds already: Ok tries again, Cancel gives up.
    sink.reply = kReplyOk;
    // The scripted server now gives out the id of Person 1, which is taken. Retry leaves the
    // session usable, so the same one can be accepted again; the clash comes back and Cancel then
    // abandons it. Neither attempt may leave a registration or alter the existing person's place.
    sink.serverId = personAt(*element, 0).objectId;
    auto twin = newPersonRecord("Twin");
    PersonRecordSession second(*element, *twin, true);
    ui.queueAnswer(platform::idOk);
    EXPECT_EQ(second.accept(second.initialFields(), changed), Outcome::Retry);
    EXPECT_EQ(ui.calls().back().text, kUserExistsMessage);
    ui.queueAnswer(platform::idCancel);
    EXPECT_EQ(second.accept(second.initialFields(), changed), Outcome::Abandoned);
    EXPECT_EQ(element->objectRefs.size(), refs);
    EXPECT_EQ(element->personnelCount, 5);
}

TEST_F(PeopleTest, ErrorsAfterSendingAreShownExceptAVanishedObject) {
    useServer();
    auto element = SmallElement(kFileTypeElement, true);
    gAdminMode = true;
    bool changed = false;
    PersonRecordSession quiet(*element, personAt(*element, 0), true);
    // The link holds this error for the session to pick up after sending. A message that an object
    // was not found is swallowed, while another text such as "Disk full" below reaches the user.
    // The fields are unchanged in both sessions, so the error is fetched even when there is
    // nothing to save.
    server.lastError = "Object $00020001 not found!";
    quiet.accept(quiet.initialFields(), changed);
    EXPECT_TRUE(ui.calls().empty());
    PersonRecordSession loud(*element, personAt(*element, 0), true);
    server.lastError = "Disk full";
    loud.accept(loud.initialFields(), changed);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "Disk full");
}

TEST_F(PeopleTest, UserIdIsTypedInLowerCase) {
    EXPECT_EQ(userIdAsTyped("JSmith"), "jsmith");
}

// Answers the client's questions with a refusal: no login, no conflict resolved, and -1 for no
// choice from a list. The client can be built with it and will not wait for a user.
struct SilentClientUi : ClientUi {
    bool showLoginDialog(TClientFunctions&) override { return false; }
    void showConnectionOptions(TClientFunctions&) override {}
    bool resolveConflict(TElement&, uint32_t, std::string&, const std::string&, TValue&,
                         TValue&) override {
        return false;
    }
    int32_t chooseFromList(const std::string&, const std::vector<std::string>&) override {
        return -1;
    }
};

TEST(PersonnelServerLinkTest, PersonnelDialogsReachTheProgramsServerClientWhileItExists) {
    // A link set by hand is removed first, so the choice below rests on gClientFunctions alone:
    // with no client the offline link is used, and with one the link to that client. The choice is
    // made anew at each call of personnelServer, as the last check shows.
    setPersonnelServer(nullptr);
    ASSERT_EQ(gClientFunctions, nullptr);
    EXPECT_NE(dynamic_cast<OfflinePersonnelServer*>(&personnelServer()), nullptr);

    SilentClientUi ui;
    // The transport maker returns an empty pointer, so this client has nothing to connect through.
    TClientFunctions client([] { return std::unique_ptr<Transport>(); }, ui);
    gClientFunctions = &client;
    PersonnelServerLink& link = personnelServer();
    EXPECT_NE(dynamic_cast<ClientPersonnelServer*>(&link), nullptr);
    // Not connected: no lock reply, and a local element has nothing to send.
    EXPECT_FALSE(link.connected());
    // Without a connection no reply can arrive, which is reported as not received and is different
    // from a lock that was refused.
    EXPECT_FALSE(link.lockFile(7).received);
    auto element = SmallElement(kFileTypeElement, false);
    EXPECT_EQ(link.sendPendingTransactions(*element, true), kReplyOk);
    // The client is a local variable, so the global pointer must be cleared before the test ends
    // or it would point to a destroyed object.
    gClientFunctions = nullptr;
    EXPECT_NE(dynamic_cast<OfflinePersonnelServer*>(&personnelServer()), nullptr);
}

} // namespace
} // namespace peoplefix
