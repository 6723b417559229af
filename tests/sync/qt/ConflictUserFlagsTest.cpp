// The conflict dialog for the user-defined flags of an item: the server's value and the user's
// are shown, letter by letter, on the boxes of the element's active flags, and the accepted
// value carries the letters ticked there.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include <memory>
#include <string>

#include "fixtures/ElementFixtures.h"
#include "model/UserFlags.h"
#include "model/Value.h"
#include "platform/qt/QtText.h"
#include "sync/qt/ConflictDialog.h"

using namespace korva;

TEST(ConflictUserFlags, BoxesShowAndSendTheLettersOfTheActiveFlags) {
    std::unique_ptr<TElement> element = makeFixtureElement(demoElementShape());
    element->udfNames = "Alpha\r\nBravo\r\nCharlie\r\nDelta\r\nEcho\r\nFoxtrot";
    element->udfActive = udfBit(0) | udfBit(2); // A and C
    const TItem& risk = *element->riskTypes[1].items.Get(0);
    std::string code = "RUDF";
    TValue own;
    own.SetWord(udfBit(2));
    own.SetValueType(vtWordBits);
    TValue theirs;
    theirs.SetWord(udfBit(0));
    theirs.SetValueType(vtWordBits);
    TfrmResolveConflict dialog(*element, risk.objectId, code, "Bert", own, theirs);
    ASSERT_EQ(dialog.editorKind(), 'U');

    // The server's value: A set, C clear.
    const std::string shown = platform::toCp1252(dialog.lblOld->text());
    const size_t alpha = shown.find("Alpha");
    const size_t charlie = shown.find("Charlie");
    ASSERT_NE(alpha, std::string::npos) << shown;
    ASSERT_NE(charlie, std::string::npos) << shown;
    EXPECT_NE(shown.substr(0, alpha).find("[ X ]"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(alpha, charlie - alpha).find("[ X ]"), std::string::npos) << shown;

    // The user's value: the box of C ticked, that of A not; nothing of the inactive flags.
    EXPECT_EQ(platform::toCp1252(dialog.chkUdf[0]->text()), "Alpha");
    EXPECT_EQ(platform::toCp1252(dialog.chkUdf[1]->text()), "Charlie");
    EXPECT_FALSE(dialog.chkUdf[0]->isChecked());
    EXPECT_TRUE(dialog.chkUdf[1]->isChecked());
    EXPECT_EQ(dialog.acceptedValue().GetWord(), udfBit(2));
    dialog.chkUdf[0]->setChecked(true);
    EXPECT_EQ(dialog.acceptedValue().GetWord(), udfBit(0) | udfBit(2));
}
