// The milestone windows and the models manager: the issues of Set Milestone Dates, Modify's
// writes kept after Cancel, the milestone editor's count, date shift and milestone file, and
// the manager's protection, deletion group and overwrite question, and its refusal of links
// planted in the models folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "controls/qt/DateTimePickerEx.h"
#include "controls/qt/NewVlb.h"
#include "controls/qt/SpellEdit.h"
#include "fixtures/ElementFixtures.h"
#include "platform/FileSystem.h"
#include "platform/JulianDay.h"
#include "platform/UiServices.h"
#include "setup/KnowledgeModels.h"
#include "setup/MilestoneFile.h"
#include "setup/qt/MilestoneForms.h"
#include "setup/qt/ModelForms.h"
#include "setup/qt/SetDatesForm.h"
#include "support/TestEnv.h"

namespace korva {
namespace {

constexpr int32_t kDay = 2460000;

std::unique_ptr<TElement> fourMilestones() {
    TElementShape shape;
    shape.milestones = 4;
    shape.transactions = false;
    shape.classified = false;
    auto element = makeFixtureElement(shape);
    for (int32_t i = 0; i < 4; ++i) {
        TMilestone& m = element->milestones[static_cast<size_t>(i)];
        m.name = "M" + std::to_string(i);
        m.caption = "Caption " + std::to_string(i);
        m.text = "Description " + std::to_string(i);
        m.date = kDay + 10 * i;
    }
    element->modified = 0;
    return element;
}

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = platform::setUi(&ui); }
    void TearDown() override { platform::setUi(previous_); }
    platform::ScriptedUi ui;

private:
    platform::UiServices* previous_ = nullptr;
};

TEST_F(FormsTest, SetDatesListsIssuesAndKeepsOkDisabledUntilTheyAreGone) {
    auto element = fourMilestones();
    element->milestones[2].date = element->milestones[1].date; // two equal dates
    TSetdates form(*element);
    EXPECT_TRUE(form.issues().has(2));
    EXPECT_EQ(form.memoIssues->toPlainText(),
              "Please edit the milestone dates to meet the following conditions:\n * The \"M2\" "
              "milestone must come after the \"M1\" milestone.");
    EXPECT_FALSE(form.OkBtn->isEnabled());
    EXPECT_FALSE(form.ModifyBtn->isEnabled());
    form.OkBtnClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);

    form.setCurrentMS(2);
    form.setCurrentDate(kDay + 15);
    EXPECT_EQ(form.memoIssues->toPlainText(), QString::fromLatin1(kNoIssuesText));
    EXPECT_TRUE(form.OkBtn->isEnabled());
    ui.queueAnswer(platform::idNo);
    form.OkBtnClick(); // milestone 2 has a new date: the shift question first
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kDateShiftQuestion);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(element->milestones[2].date, kDay + 15);
    EXPECT_EQ(element->milestones[3].date, kDay + 30);
    EXPECT_EQ(element->modified, 1);
}

TEST_F(FormsTest, SetDatesShiftsLaterDatesAndFillsAnUndatedMilestoneFromThePrevious) {
    auto element = fourMilestones();
    element->milestones[3].date = 0;
    TSetdates form(*element);
    EXPECT_TRUE(form.issues().has(3));
    form.setCurrentDate(kDay + 7);
    ui.queueAnswer(platform::idYes);
    form.setCurrentMS(3); // leaves milestone 0: Yes moves 1 and 2 by a week
    EXPECT_EQ(form.dates()[1], kDay + 17);
    EXPECT_EQ(form.dates()[2], kDay + 27);
    EXPECT_EQ(form.dates()[3], kDay + 27); // taken from milestone 2
    EXPECT_TRUE(form.issues().has(3));     // equal to the one before
    // The last milestone: Next and its PgDn label grey, Prev and PgUp not.
    EXPECT_FALSE(form.btnNext->isEnabled() || form.lblPgDn->isEnabled());
    EXPECT_TRUE(form.btnPrev->isEnabled() && form.lblPgUp->isEnabled());
    form.setCurrentMS(0);
    EXPECT_FALSE(form.lblPgUp->isEnabled());
    EXPECT_TRUE(form.lblPgDn->isEnabled());
    form.reject();
    EXPECT_EQ(element->milestones[1].date, kDay + 10); // Cancel wrote nothing
    EXPECT_EQ(element->modified, 0);
}

// The planner types each date and moves on with the page keys the window shows: the typed
// date is the milestone's, with the shift question a changed date asks.
TEST_F(FormsTest, SetDatesKeepsADateTypedBeforeThePageKeys) {
    auto element = fourMilestones();
    TSetdates form(*element);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(form.Ms0Date->hasFocus());
    const auto type = [&](const char* date) {
        form.Ms0Date->setSelectedSection(QDateTimeEdit::MonthSection);
        QTest::keyClicks(form.Ms0Date, date);
    };
    const int32_t start = EncodeJulian(2027, 6, 30);

    type("06/30/2027");
    ui.queueAnswer(platform::idYes);
    QTest::keyClick(form.Ms0Date, Qt::Key_PageDown);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kDateShiftQuestion);
    EXPECT_EQ(form.currentIndex(), 1);
    EXPECT_EQ(form.dates()[0], start);
    EXPECT_EQ(form.dates()[1], start + 10); // Yes moved the later ones with it
    EXPECT_EQ(form.dates()[3], start + 30);
    EXPECT_EQ(form.Ms0Date->Udate(), start + 10);

    type("07/15/2027"); // milestone 1, back with PgUp, later ones left as they are
    ui.queueAnswer(platform::idNo);
    QTest::keyClick(form.Ms0Date, Qt::Key_PageUp);
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(form.currentIndex(), 0);
    EXPECT_EQ(form.dates()[1], EncodeJulian(2027, 7, 15));
    EXPECT_EQ(form.dates()[2], start + 20);
    EXPECT_EQ(form.Ms0Date->Udate(), start);

    // A date the field refuses keeps the milestone shown, with its date, and asks nothing.
    type("02/30/2027");
    QTest::keyClick(form.Ms0Date, Qt::Key_PageDown);
    EXPECT_EQ(form.currentIndex(), 0);
    EXPECT_EQ(form.dates()[0], start);
    EXPECT_FALSE(form.Ms0Date->lastRefusal().isEmpty());
    EXPECT_EQ(ui.calls().size(), 2u);

    // F10 saves a date still being typed on the last milestone.
    form.setCurrentMS(3);
    type("12/01/2027");
    QTest::keyClick(form.Ms0Date, Qt::Key_F10);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(element->milestones[0].date, start);
    EXPECT_EQ(element->milestones[1].date, EncodeJulian(2027, 7, 15));
    EXPECT_EQ(element->milestones[3].date, EncodeJulian(2027, 12, 1));
    EXPECT_EQ(ui.unusedAnswers(), 0u);
}

TEST_F(FormsTest, WhatModifyWroteStaysAfterCancel) {
    auto element = fourMilestones();
    TSetdates form(*element);
    form.setCurrentDate(kDay - 5);
    int warnings = 0;
    form.showWarning = [&] {
        ++warnings;
        return int(QDialog::Accepted);
    };
    form.editMilestones = [](TElement& e) {
        MilestoneWorkSet set = loadMilestoneWorkSet(e);
        set.entries[3].caption = "Renamed";
        return applyMilestoneWorkSet(e, set);
    };
    form.modifyBtnClick();
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(form.currentIndex(), 0);
    EXPECT_TRUE(form.msVLB->isEnabled());
    form.reject();
    EXPECT_EQ(element->milestones[0].date, kDay - 5);
    EXPECT_EQ(element->milestones[3].caption, "Renamed");
    EXPECT_EQ(element->modified, 1);

    // A declined warning writes nothing.
    auto other = fourMilestones();
    TSetdates declined(*other);
    declined.setCurrentDate(kDay - 5);
    declined.showWarning = [] { return int(QDialog::Rejected); };
    declined.modifyBtnClick();
    EXPECT_EQ(other->milestones[0].date, kDay);
}

TEST_F(FormsTest, EditorCountEnablesOkSaveAndSortOnlyFromTwoToThirtyTwo) {
    auto element = fourMilestones();
    TMSInfoFrm form(*element);
    for (const auto& [count, enabled] :
         {std::pair{1, false}, {2, true}, {32, true}, {33, false}, {4, true}}) {
        form.numMS->setValue(count);
        EXPECT_EQ(form.OKBtn->isEnabled(), enabled) << count;
        EXPECT_EQ(form.btnSave->isEnabled(), enabled) << count;
        EXPECT_EQ(form.btnSort->isEnabled(), enabled) << count;
    }
    EXPECT_EQ(form.workSet().count, 4);
    form.setCurrentMS(3);
    form.numMS->setValue(2);
    EXPECT_EQ(form.currentIndex(), 1);
    EXPECT_EQ(form.lblCurrentMSnum->text(), "(1)");
}

TEST_F(FormsTest, EditorNextFollowsTheCountFromTheLastMilestone) {
    auto element = fourMilestones();
    TMSInfoFrm form(*element);
    form.show();
    for (int i = 0; i < 3; ++i) QTest::keyClick(form.edtName, Qt::Key_PageDown);
    QLabel* pgDn = nullptr;
    for (QLabel* label : form.findChildren<QLabel*>())
        if (label->text() == "PgDn") pgDn = label;
    ASSERT_NE(pgDn, nullptr);
    ASSERT_EQ(form.currentIndex(), 3);
    EXPECT_FALSE(form.btnNext->isEnabled());
    EXPECT_FALSE(pgDn->isEnabled());         // the key label greys with its button
    QTest::keyClick(form.numMS, Qt::Key_Up); // five milestones
    ASSERT_EQ(form.workSet().count, 5);
    EXPECT_TRUE(form.btnNext->isEnabled());
    EXPECT_TRUE(pgDn->isEnabled());
    QTest::keyClick(form.edtName, Qt::Key_PageDown);
    EXPECT_EQ(form.currentIndex(), 4);
    EXPECT_EQ(form.lblCurrentMSnum->text(), "(4)");
    EXPECT_FALSE(form.btnNext->isEnabled());
    // Lowering the count to the current milestone's place takes Next away again.
    QTest::keyClick(form.edtName, Qt::Key_PageUp);
    QTest::keyClick(form.numMS, Qt::Key_Down);
    EXPECT_EQ(form.currentIndex(), 3);
    EXPECT_FALSE(form.btnNext->isEnabled());
    EXPECT_TRUE(form.btnPrev->isEnabled());
}

TEST_F(FormsTest, EditorDragKeepsObjectIdsWithTheirSlots) {
    auto element = fourMilestones();
    const uint32_t firstId = element->milestones[0].objectId;
    TMSInfoFrm form(*element);
    form.dropRow(0, 2);
    EXPECT_EQ(form.currentIndex(), 2);
    EXPECT_EQ(form.workSet().entries[2].name, "M0");
    // Dates now out of order: Ok offers sorting; No keeps the window open.
    ui.queueAnswer(platform::idNo);
    form.OKBtnClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    form.dropRow(2, 0);
    form.OKBtnClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(element->milestones[0].objectId, firstId);
    EXPECT_EQ(element->milestones[0].name, "M0");
}

TEST_F(FormsTest, EditorSavesAMilestoneFileThatOpensBackUnchanged) {
    auto element = fourMilestones();
    const std::string path = testenv::makeScratchFolder() + "/plan.kms";
    TMSInfoFrm form(*element);
    form.saveFile(path);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kMilestoneSavedMessage);
    const MilestoneWorkSet saved = form.workSet();

    // An existing file: No keeps it as it is.
    form.numMS->setValue(3);
    ui.clear();
    ui.queueAnswer(platform::idNo);
    form.saveFile(path);
    EXPECT_EQ(ui.calls()[0].text, kMilestoneOverwriteQuestion);
    EXPECT_EQ(ui.calls().size(), 1u);

    ui.clear();
    form.openFile(path);
    EXPECT_EQ(ui.calls().back().text, kMilestoneLoadedMessage);
    EXPECT_EQ(form.workSet().count, 4);
    EXPECT_TRUE(form.workSet().entries == saved.entries);

    // A damaged file: the message, and nothing changes.
    std::ofstream(path, std::ios::binary) << "0:\r\nM0\r\n";
    ui.clear();
    form.openFile(path);
    EXPECT_EQ(ui.calls().back().text, kMilestoneReadFailed);
    EXPECT_TRUE(form.workSet().entries == saved.entries);
}

TEST_F(FormsTest, ManagerWarnsOfProtectedNamesAndArrangesTheDeletionGroup) {
    const std::string folder = testenv::makeScratchFolder() + "/";
    std::ofstream(folder + kModelListName) << "*Shipped\r\n+One\r\n";
    for (const char* name : {"Shipped", "One"}) std::ofstream(ModelPath(folder, name)) << "x";
    auto element = fourMilestones();
    TfrmManageBaselines form(*element, knowledgeModelFolders(folder, true));
    ASSERT_TRUE(form.scanForKnowledgeModels());
    // One user model: selected, deletable at once.
    EXPECT_EQ(form.cbxBaselines->count(), 1);
    EXPECT_TRUE(form.deleteBtn->isEnabled());

    form.ElemNameEdit->setText("  sHiPPed ");
    EXPECT_FALSE(form.lblProtectWarning->isHidden());
    EXPECT_FALSE(form.saveBtn->isEnabled());
    form.ElemNameEdit->setText(".hidden");
    EXPECT_TRUE(form.lblProtectWarning->isHidden());
    ASSERT_TRUE(form.saveBtn->isEnabled());
    form.saveBtnClick();
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kBadModelNameMessage);

    // A second model: the placeholder comes first and Delete waits for a real choice.
    ui.clear();
    form.ElemNameEdit->setText("Two");
    form.saveBtnClick();
    EXPECT_EQ(ui.calls().back().text, kModelSavedMessage);
    EXPECT_EQ(form.cbxBaselines->itemText(0), QString::fromLatin1(kDeletePlaceholder));
    EXPECT_FALSE(form.deleteBtn->isEnabled());
    form.cbxBaselines->setCurrentIndex(2);
    EXPECT_TRUE(form.deleteBtn->isEnabled());

    // Overwriting asks; No leaves list and file as they were.
    std::string listBefore;
    platform::fileSystem().readFile(platform::NativePath(folder + kModelListName), 4096,
                                    listBefore);
    EXPECT_EQ(listBefore, "*Shipped\r\n+One\r\n+Two\r\n");
    ui.clear();
    ui.queueAnswer(platform::idNo);
    form.ElemNameEdit->setText("two");
    form.saveBtnClick();
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kModelExistsQuestion);

    // Deleting the selected one rewrites the list.
    ui.clear();
    ui.queueAnswer(platform::idYes);
    form.deleteBtnClick();
    std::string listAfter;
    platform::fileSystem().readFile(platform::NativePath(folder + kModelListName), 4096, listAfter);
    EXPECT_EQ(listAfter, "*Shipped\r\n+One\r\n");
    EXPECT_FALSE(platform::fileSystem().exists(platform::NativePath(ModelPath(folder, "Two"))));
}

// A models folder another user can write: links planted at a model's name or at the list are
// never written through, and a file the list does not name is replaced only after asking.
TEST_F(FormsTest, ManagerNeverWritesThroughPlantedLinksAndAsksBeforeReplacingAnUnlistedFile) {
    const std::string folder = testenv::makeScratchFolder() + "/";
    const std::string victims = testenv::makeScratchFolder() + "/";
    std::ofstream(folder + kModelListName) << "+One\r\n";
    std::ofstream(ModelPath(folder, "One")) << "x";
    std::ofstream(victims + "model.txt") << "victim's own text";
    std::filesystem::create_symlink(victims + "model.txt", ModelPath(folder, "M2"));
    auto readText = [](const std::string& path) {
        std::string text;
        platform::fileSystem().readFile(platform::NativePath(path), 1 << 20, text);
        return text;
    };
    auto element = fourMilestones();
    TfrmManageBaselines form(*element, knowledgeModelFolders(folder, true));
    ASSERT_TRUE(form.scanForKnowledgeModels());

    // A link at the model's name: refused with a message naming it; nothing written.
    ui.clear();
    form.ElemNameEdit->setText("M2");
    form.saveBtnClick();
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, modelNameTakenMessage(ModelPath(folder, "M2")));
    EXPECT_EQ(readText(victims + "model.txt"), "victim's own text");
    EXPECT_FALSE(platform::fileSystem().exists(platform::NativePath(victims + "model.~txt")));
    EXPECT_EQ(readText(folder + kModelListName), "+One\r\n");

    // A plain file the list does not name: the question comes first; No keeps it.
    std::ofstream(ModelPath(folder, "Other")) << "someone's file";
    ui.clear();
    ui.queueAnswer(platform::idNo);
    form.ElemNameEdit->setText("Other");
    form.saveBtnClick();
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, kModelExistsQuestion);
    EXPECT_EQ(readText(ModelPath(folder, "Other")), "someone's file");
    EXPECT_EQ(readText(folder + kModelListName), "+One\r\n");
    // Yes replaces it with the model.
    ui.clear();
    ui.queueAnswer(platform::idYes);
    form.ElemNameEdit->setText("Other");
    form.saveBtnClick();
    EXPECT_EQ(ui.calls().back().text, kModelSavedMessage);
    EXPECT_NE(readText(ModelPath(folder, "Other")), "someone's file");
    EXPECT_EQ(readText(folder + kModelListName), "+One\r\n+Other\r\n");

    // A link planted at the list: the list is not written through it, the message says a link
    // is there, and no model is made.
    std::filesystem::remove(folder + kModelListName);
    std::ofstream(victims + "list.txt") << "victim's list";
    std::filesystem::create_symlink(victims + "list.txt", folder + kModelListName);
    ui.clear();
    form.ElemNameEdit->setText("M3");
    form.saveBtnClick();
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().text,
              "Unable to update knowledge-model information file!\r\r\"" + folder + kModelListName +
                  "\" is a symbolic link; the list is not written over it or through it.");
    EXPECT_EQ(readText(victims + "list.txt"), "victim's list");
    EXPECT_FALSE(platform::fileSystem().exists(platform::NativePath(ModelPath(folder, "M3"))));

    // A folder at the list's name: the manager does not open and says what is there.
    std::filesystem::remove(folder + kModelListName);
    std::filesystem::create_directory(folder + kModelListName);
    ui.clear();
    TfrmManageBaselines again(*element, knowledgeModelFolders(folder, true));
    EXPECT_FALSE(again.scanForKnowledgeModels());
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].text, "The knowledge-model information file cannot be used!\r\r\"" +
                                      folder + kModelListName +
                                      "\" is a folder; the list is not written over it or "
                                      "through it.");
}

} // namespace
} // namespace korva
