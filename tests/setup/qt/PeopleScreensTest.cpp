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

void Shoot(QWidget& window, const char* name) {
    window.show();
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    EXPECT_FALSE(picture.isNull()) << name;
    if (const char* folder = std::getenv("KORVA_SHOT_DIR"))
        picture.save(QString::fromUtf8(folder) + "/" + QString::fromLatin1(name) + ".png");
    window.close();
}

TEST_F(PeopleTest, EveryPeopleWindowRenders) {
    auto element = SmallElement();
    AddPerson(*element, "Spare", 0x50001);
    PersonRecordSession session(*element, PersonAt(*element, 0), true);
    TEditPersonRecForm record(session);
    Shoot(record, "person-record");
    TfrmPersonnel edit(*element, PersonnelMode::Edit, 0, "");
    Shoot(edit, "personnel-edit");
    TfrmPersonnel pick(*element, PersonnelMode::Pick, PersonAt(*element, 1).objectId, "&Monitor");
    Shoot(pick, "personnel-pick");
    TfrmPersonnel view(*element, PersonnelMode::View, PersonAt(*element, 1).objectId, "Monitor");
    Shoot(view, "personnel-view");
    TfrmReplacePers replace(*element, PersonAt(*element, 0).objectId);
    Shoot(replace, "replace-person");
    TAdminMessage message{"Please check the milestone dates.", 0};
    TfrmEditAdminMsg admin(message, true);
    Shoot(admin, "admin-message");
    TselectFileDlg files({"plan.pdf", "https://example.org/guide", "notes.odt"});
    Shoot(files, "select-file");
}

} // namespace
} // namespace peoplefix
