// The Answer Questions window in the program, offscreen: the long-lived editor of its kind,
// opened through the answer service over the main window, whose tool buttons and File menu are
// locked while it shows and given back when it closes.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "assessment/qt/AnswerQuestionsForm.h"
#include "assessment/qt/AssessmentCommands.h"
#include "assessment/qt/EditProdRisksForm.h"
#include "model/DemoProgramme.h"
#include "model/ModelState.h"
#include "model/UteqDates.h"
#include "platform/UiServices.h"
#include "registry/ServiceKeys.h"
#include "shell/CommandMap.h"
#include "shell/Workspace.h"
#include "shell/qt/AnswerQuestionsWiring.h"
#include "shell/qt/MainWindow.h"

using namespace korva;

// The answer service returns only once its window has closed, so everything about the open window
// is checked from a timer callback queued before the call. The checks after the call then show
// that the lock was lifted.
TEST(AnswerQuestionsWiring, TheServiceOpensTheWindowOverTheLockedMainWindow) {
    platform::ScriptedUi ui;
    // setUi hands back what was installed before, to be put back at the end. The scripted one is
    // declared outside the inner block so that it outlives the window and the editors.
    platform::UiServices* previous = platform::setUi(&ui);
    {
        MainWorkspace workspace;
        Tmain window(workspace, {});
        LongLivedEditors editors(assessmentEditorFactory(window));
        editors.createAll();
        // The process-risk editor is built into the program too.
        EXPECT_NE(editors.editor(EditorKind::EditTemplates), nullptr);
        EXPECT_NE(editors.editor(EditorKind::AnswerQuestions), nullptr);
        editors.hideAtStart();
        ASSERT_NE(answerQuestionsForm(), nullptr);
        registerAssessment(workspace);
        provideLongLivedEditors(workspace, editors);

        auto demo = makeDemoProgrammeElement(TodayJulian());
        TElement& element = *appendOpenElement(demo);
        const auto answer =
            workspace.services().find<bool(TElement&, int32_t, int32_t, int32_t, bool)>(
                service::kAnswerQuestions);
        const auto visible = workspace.services().find<bool()>(service::kAnswerFormVisible);
        ASSERT_TRUE(answer);
        ASSERT_TRUE(visible);
        EXPECT_FALSE(visible());
        ASSERT_TRUE(window.fileMenu()->isEnabled());
        // Recorded rather than assumed to be enabled: closing must bring back the state the button
        // had before, not simply enable it.
        const bool openWasEnabled = window.button(PanelButton::OpenSystem)->isEnabled();

        bool ran = false;
        // Queued before the service is called and run by the event loop of the open window. The
        // flag is checked afterwards, since a callback that never came would skip all of these
        // expectations without a failure.
        QTimer::singleShot(0, &window, [&] {
            ran = true;
            TfrmAnswerQues* form = answerQuestionsForm();
            EXPECT_TRUE(visible());
            EXPECT_TRUE(editors.answerQuestionsShown());
            EXPECT_FALSE(window.fileMenu()->isEnabled());
            EXPECT_FALSE(window.button(PanelButton::OpenSystem)->isEnabled());
            QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
            QApplication::sendEvent(form, &f10);
            // If F10 left the window open, this ends its modal loop, so the test fails instead of
            // hanging. The qualified name calls the QDialog version directly, past any override of
            // done.
            if (form->isVisible()) form->QDialog::done(0);
        });
        TTemplate* first = asTemplate(element.riskTypes[0].items.Get(0));
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(answer(element, first->catIndex, first->idnum, 1, false));
        EXPECT_TRUE(ran);
        EXPECT_FALSE(visible());
        EXPECT_TRUE(window.fileMenu()->isEnabled());
        EXPECT_EQ(window.button(PanelButton::OpenSystem)->isEnabled(), openWasEnabled);

        // The services are taken out of the workspace while the editors still exist; only then are
        // the editors released, after which the form accessor gives null.
        unregisterAssessment(workspace);
        withdrawLongLivedEditors(workspace);
        EXPECT_FALSE(workspace.services().has(service::kAnswerQuestions));
        editors.releaseAll();
        EXPECT_EQ(answerQuestionsForm(), nullptr);
    }
    // Reached after the inner block has destroyed the editors, the window and the workspace, so
    // the scripted UI was installed for their whole life.
    platform::setUi(previous);
}

// The grid's service for a product risk opens the Edit Product Risks window over the locked main
// window; F10 closes it and gives the main window back.
TEST(AnswerQuestionsWiring, TheProductRiskServiceOpensItsEditorOverTheLockedMainWindow) {
    platform::ScriptedUi ui;
    platform::UiServices* previous = platform::setUi(&ui);
    {
        MainWorkspace workspace;
        Tmain window(workspace, {});
        LongLivedEditors editors(assessmentEditorFactory(window));
        editors.createAll();
        EXPECT_NE(editors.editor(EditorKind::EditProdRisks), nullptr);
        editors.hideAtStart();
        ASSERT_NE(editProdRisksForm(), nullptr);
        // This call is enough to provide the product-risk service: registerAssessment, used in the
        // test above, is not needed here.
        provideLongLivedEditors(workspace, editors);
        auto demo = makeDemoProgrammeElement(TodayJulian());
        TElement& element = *appendOpenElement(demo);
        const auto edit = workspace.services().find(service::kEditProdRisk);
        ASSERT_TRUE(edit);

        bool ran = false;
        // Runs inside the edit call below, while the editor is open; the last line again keeps an
        // F10 that does nothing from blocking the test.
        QTimer::singleShot(0, &window, [&] {
            ran = true;
            TfrmEditProdRisks* form = editProdRisksForm();
            EXPECT_TRUE(editors.editor(EditorKind::EditProdRisks)->editorVisible());
            EXPECT_FALSE(window.fileMenu()->isEnabled());
            QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
            QApplication::sendEvent(form, &f10);
            if (form->isVisible()) form->QDialog::done(0);
        });
        const TItem* first = element.riskTypes[1].items.Get(0);
        ASSERT_NE(first, nullptr);
        // The 1 is the index into riskTypes that the item was taken from. Closing with F10 and no
        // edit gives false, whereas the answer service gave true for its window closed the same
        // way.
        EXPECT_FALSE(edit(element, 1, first->catIndex, first->idnum)) << "nothing was changed";
        EXPECT_TRUE(ran);
        EXPECT_FALSE(editors.editor(EditorKind::EditProdRisks)->editorVisible());
        EXPECT_TRUE(window.fileMenu()->isEnabled());

        withdrawLongLivedEditors(workspace);
        editors.releaseAll();
        EXPECT_EQ(editProdRisksForm(), nullptr);
    }
    platform::setUi(previous);
}
