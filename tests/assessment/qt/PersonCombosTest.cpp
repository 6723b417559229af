// The person combos of the item editors on the offscreen platform, and the look-up buttons.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "../../setup/PeopleFixture.h"
#include "assessment/PersonFields.h"
#include "assessment/qt/LookupButtons.h"
#include "assessment/qt/PersonCombos.h"
#include "model/ItemCaptions.h"

namespace peoplefix {
namespace {

// Puts two person combos into a bare window and registers them with TPersonCombos, one with an
// information button and one without. Tests attach an item with setItem, type into a combo and
// look at the item's assignment. The signal itemChanged is counted, which tells loading from
// editing.
struct Editor {
    // Declared first and so destroyed last: the combos object goes while the widgets it was given
    // still exist.
    QWidget window;
    QComboBox* monitor = new QComboBox(&window);
    QComboBox* perform = new QComboBox(&window);
    QToolButton* monitorInfo = new QToolButton(&window);
    TPersonCombos combos;
    int changes = 0;

    Editor() {
        combos.addRole(monitor, kRoleMonitor, monitorInfo, "&Monitor");
        combos.addRole(perform, kRolePerform, nullptr, "Perform");
        QObject::connect(&combos, &TPersonCombos::itemChanged, [this] { ++changes; });
    }
};

TEST_F(PeopleTest, CombosShowAssignedNamesAndFollowTyping) {
    auto element = SmallElement();
    TItem& risk = *element->riskTypes[1].items.Get(0);
    Editor editor;
    editor.combos.setItem(element.get(), &risk);
    EXPECT_EQ(editor.monitor->currentText().toStdString(), PersonName(*element, risk.monitor));
    // Loading an item fills the combos without reporting a change.
    EXPECT_EQ(editor.changes, 0);
    EXPECT_EQ(editor.combos.names().front(), "<<clear assignment>>");

    editor.monitor->setEditText(QStringLiteral("person 5"));
    // A full name is matched while typing, whatever its case, and assigned at once; "Person 5" is
    // at index 4.
    EXPECT_EQ(risk.monitor, personAt(*element, 4).objectId);
    // False means there is nothing to object to.
    EXPECT_FALSE(editor.combos.validate(editor.monitor));
    EXPECT_EQ(editor.monitor->currentText(), QStringLiteral("Person 5")); // as stored

    editor.perform->setEditText(QStringLiteral("<<CLEAR assignment>>"));
    // The clearing entry also works when typed in another case: the assignment becomes 0 and the
    // box is emptied.
    EXPECT_EQ(risk.perform, 0u);
    EXPECT_EQ(editor.perform->currentText(), QString());
    EXPECT_GT(editor.changes, 0);
}

TEST_F(PeopleTest, ValidatingANewNameInAnExtractFailsAndStopsTheSave) {
    auto extract = SmallElement(kFileTypeExtract);
    TItem& risk = *extract->riskTypes[1].items.Get(0);
    Editor editor;
    editor.combos.setItem(extract.get(), &risk);
    const uint32_t before = risk.monitor;
    editor.monitor->setEditText(QStringLiteral("Stranger"));
    // True tells the caller to stop the save; the unknown name leaves the earlier assignment in
    // place.
    EXPECT_TRUE(editor.combos.validateAll());
    EXPECT_EQ(risk.monitor, before);
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().text, kUnableToAddNameMessage);
}

TEST_F(PeopleTest, LookupButtonsCarryTheirCaptionsAndHints) {
    // The request source returns an empty optional, which is enough here because no button is
    // pressed.
    TLookupButtons buttons([] { return std::optional<LookupRequest>(); });
    EXPECT_EQ(buttons.VQbtn->text(), QStringLiteral("&Veltrum"));
    EXPECT_EQ(buttons.NDbtn->toolTip(),
              QStringLiteral("Search NRX Database for related information"));
    EXPECT_EQ(buttons.lblSearch->text(), QStringLiteral("Search:"));
}

} // namespace
} // namespace peoplefix
