// Renders each people dialog once; with KORVA_SHOT_DIR set (a run under a virtual display),
// each picture is saved there for looking at.
#include <QApplication>
#include <QPixmap>

#include <cstdlib>

#include "../PeopleFixture.h"
#include "setup/qt/AdminMsgForm.h"
#include "setup/qt/PersonRecordForm.h"
#include "setup/qt/PersonnelForm.h"

namespace peoplefix {
namespace {

// Shows the window without a modal loop, lets pending events run so that layout and painting are
// done before the grab, and closes it again. A null picture is reported under the window's name as
// a non-fatal failure, so the windows after it are still rendered.
void shoot(QWidget& window, const char* name) {
    window.show();
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    EXPECT_FALSE(picture.isNull()) << name;
    // Without the variable nothing is written and the test only checks that each window yields a
    // picture.
    if (const char* folder = std::getenv("KORVA_SHOT_DIR"))
        picture.save(QString::fromUtf8(folder) + "/" + QString::fromLatin1(name) + ".png");
    window.close();
}

TEST_F(PeopleTest, EveryPeopleWindowRenders) {
    auto element = SmallElement();
    addPerson(*element, "Spare", 0x50001);
    PersonRecordSession session(*element, personAt(*element, 0), true);
    TEditPersonRecForm record(session);
    shoot(record, "person-record");
    TfrmPersonnel edit(*element, PersonnelMode::Edit, 0, "");
    shoot(edit, "personnel-edit");
    // Pick and View are given a person's object id, not a list position; Edit above passes 0
    // because it starts with no given person.
    TfrmPersonnel pick(*element, PersonnelMode::Pick, personAt(*element, 1).objectId, "&Monitor");
    shoot(pick, "personnel-pick");
    TfrmPersonnel view(*element, PersonnelMode::View, personAt(*element, 1).objectId, "Monitor");
    shoot(view, "personnel-view");
    TfrmReplacePers replace(*element, personAt(*element, 0).objectId);
    shoot(replace, "replace-person");
    TAdminMessage message{"Please check the milestone dates.", 0};
    TfrmEditAdminMsg admin(message, true);
    shoot(admin, "admin-message");
    TselectFileDlg files({"plan.pdf", "https://example.org/guide", "notes.odt"});
    shoot(files, "select-file");
}

} // namespace
} // namespace peoplefix
