// Who may do what in an element: the three current-user checks and the personnel rule, over
// local element files, masters, extracts and server elements, with and without an
// administrator among the current users.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Element.h"
#include "model/ModelState.h"
#include "setup/UserRights.h"

namespace korva {
namespace {

enum class Kind { LocalElement, LocalMaster, Extract, Server };

std::unique_ptr<TElement> MakeElement(Kind kind) {
    auto element = std::make_unique<TElement>();
    // The server kind shares kFileTypeElement with the local file; what sets it apart is the
    // server information and the open mode filled in below.
    element->fileType = kind == Kind::LocalMaster ? kFileTypeMaster
                        : kind == Kind::Extract   ? kFileTypeExtract
                                                  : kFileTypeElement;
    if (kind == Kind::Server) {
        element->svrInfo = std::make_unique<TSvrInfo>();
        element->svrInfo->serverType = kServerTypeKept;
        element->openMode = kOpenModeServer;
    }
    // The tests also use 99 and 0x777 as current users, and neither names a person in this list.
    const uint32_t ids[] = {0x20001, 0x20002, 0x20003};
    for (int i = 0; i < 3; ++i) {
        auto person = std::make_unique<TPersonnel>();
        person->objectId = ids[i];
        person->name = "Person " + std::to_string(i + 1);
        person->flags = i == 1 ? kPersonFlagAdministrator : 0; // the second is an administrator
        appendPerson(*element, person);
    }
    return element;
}

struct RightsCase {
    const char* what;
    Kind kind;
    std::vector<uint32_t> currentUsers;
    bool adminMode;
    bool admin;         // CurrentUserIsAdmin
    bool mayEditPeople; // MayEditPersonnel
    bool isFirst;       // CurrentUserIs(0x20001)
};

TEST(UserRights, TableOfElementsAndCurrentUsers) {
    // In an extract the administrator flag gives no rights; on a server element it does. A local
    // master grants administrator rights without any user, and a local element still lets
    // personnel be edited. A plain user does not end the walk, so {0x20001, 0x20002} reaches the
    // administrator. Administrator mode answers yes to all three checks, even with no current
    // user.
    const RightsCase cases[] = {
        {"local element file", Kind::LocalElement, {}, false, false, true, false},
        {"local master file", Kind::LocalMaster, {}, false, true, true, false},
        {"extract of person 1", Kind::Extract, {0x20001}, false, false, false, true},
        {"extract of the administrator", Kind::Extract, {0x20002}, false, false, false, false},
        {"server, plain user", Kind::Server, {0x20001}, false, false, false, true},
        {"server, administrator", Kind::Server, {0x20002}, false, true, true, false},
        {"server, user then administrator",
         Kind::Server,
         {0x20001, 0x20002},
         false,
         true,
         true,
         true},
        {"server, login matched nobody", Kind::Server, {99}, false, false, false, false},
        {"server, no current user", Kind::Server, {}, false, false, false, false},
        // The walk stops at 99 and at an id that names no person.
        {"server, administrator after 99", Kind::Server, {99, 0x20002}, false, false, false, false},
        {"server, administrator after an unknown id",
         Kind::Server,
         {0x777, 0x20002},
         false,
         false,
         false,
         false},
        {"server, administrator mode", Kind::Server, {}, true, true, true, true},
        {"extract, administrator mode", Kind::Extract, {}, true, true, true, true},
        {"local element, administrator mode", Kind::LocalElement, {}, true, true, true, true},
    };
    for (const RightsCase& c : cases) {
        // A new element per row keeps the users of one row out of the next.
        auto element = MakeElement(c.kind);
        element->currentUserIds = c.currentUsers;
        gAdminMode = c.adminMode;
        EXPECT_EQ(CurrentUserIsAdmin(*element), c.admin) << c.what;
        EXPECT_EQ(mayEditPersonnel(*element), c.mayEditPeople) << c.what;
        EXPECT_EQ(CurrentUserIs(*element, 0x20001), c.isFirst) << c.what;
    }
    // The mode is global and would give rights to tests that run later in this process, so it is
    // switched off again. EXPECT_EQ does not leave the function, so this line is reached even
    // after a failed row.
    gAdminMode = false;
}

TEST(UserRights, OneOfMatchesAnyRoleAndNeverStopsAt99) {
    auto element = MakeElement(Kind::Server);
    // Here 99 comes first, where the administrator walk above stops, yet person 3 behind it is
    // still found.
    element->currentUserIds = {99, 0x20003};
    EXPECT_TRUE(CurrentUserIsOneOf(*element, 0, 0, 0x20003));
    EXPECT_TRUE(CurrentUserIsOneOf(*element, 0x20003, 0x20001, 0));
    EXPECT_FALSE(CurrentUserIsOneOf(*element, 0x20001, 0x20002, 0));
    EXPECT_TRUE(CurrentUserIs(*element, 0x20003));
    // An unassigned role (0) is nobody, even when the list holds a 0.
    element->currentUserIds = {0};
    // Without this rule a 0 in the list would match the role arguments that are not filled in.
    EXPECT_FALSE(CurrentUserIsOneOf(*element, 0, 0, 0));
    EXPECT_FALSE(CurrentUserIs(*element, 0));
}

TEST(UserRights, LocalFilesHaveNoCurrentUserOutsideAdministratorMode) {
    for (Kind kind : {Kind::LocalElement, Kind::LocalMaster}) {
        auto element = MakeElement(kind);
        // The elements keep an empty user list here, and the result depends on gAdminMode being
        // off, as in administrator mode this call says yes.
        EXPECT_FALSE(CurrentUserIs(*element, 0x20001));
        EXPECT_FALSE(CurrentUserIsOneOf(*element, 0x20001, 0x20002, 0x20003));
    }
}

} // namespace
} // namespace korva
