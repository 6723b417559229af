#include "shell/qt/AnswerQuestionsWiring.h"

#include <QMenu>

#include <memory>

#include "assessment/qt/AnswerQuestionsForm.h"
#include "assessment/qt/EditProdRisksForm.h"
#include "filtering/qt/FilterForm.h"
#include "model/ModelState.h"
#include "shell/CommandMap.h"
#include "shell/Workspace.h"
#include "shell/qt/MainWindow.h"

namespace korva {

namespace {

// The question-answering form as the program's start and end see it.
class AnswerQuestionsEditor final : public LongLivedEditor {
public:
    explicit AnswerQuestionsEditor(Tmain& window) {
        AnswerFormHost host;
        host.mainWindow = &window;
        Tmain* w = &window;
        host.lockMainWindow = [w](bool locked) {
            if (locked) {
                w->disableButtonPanel();
            } else {
                w->enableButtonPanel();
            }
            if (QMenu* file = w->fileMenu()) file->setEnabled(!locked);
        };
        host.refreshDisplay = [w](bool recompute) { w->workspace().refresh(recompute); };
        host.showFilterDialog = [] { return ShowFilterDialog(gPrimaryFilter, fmPrimary, -1); };
        form_ = std::make_unique<TfrmAnswerQues>(std::move(host));
    }
    EditorKind kind() const override { return EditorKind::AnswerQuestions; }
    void hideEditor() override { form_->hide(); }
    bool editorVisible() const override { return form_->isVisible(); }
    // The form is opened on a question (the answer service), never on an item.
    bool editItem(TElement&, int32_t, int32_t, int32_t) override { return false; }

private:
    std::unique_ptr<TfrmAnswerQues> form_;
};

// The product-risk and problem editor, opened on a product risk (group 1) or problem (group 2).
class ProdRiskEditor final : public LongLivedEditor {
public:
    explicit ProdRiskEditor(Tmain& window) {
        ProdRiskFormHost host;
        host.mainWindow = &window;
        Tmain* w = &window;
        host.lockMainWindow = [w](bool locked) {
            if (locked) {
                w->disableButtonPanel();
            } else {
                w->enableButtonPanel();
            }
            if (QMenu* file = w->fileMenu()) file->setEnabled(!locked);
        };
        host.refreshDisplay = [w](bool recompute) { w->workspace().refresh(recompute); };
        host.showFilterDialog = [] { return ShowFilterDialog(gPrimaryFilter, fmPrimary, -1); };
        host.classificationChanged = [w](const TElement& element, int32_t levelIndex) {
            w->updateClassifiedStatus(element, levelIndex);
        };
        form_ = std::make_unique<TfrmEditProdRisks>(std::move(host));
    }
    EditorKind kind() const override { return EditorKind::EditProdRisks; }
    void hideEditor() override { form_->hide(); }
    bool editorVisible() const override { return form_->isVisible(); }
    bool editItem(TElement& element, int32_t group, int32_t category, int32_t item) override {
        return form_->EditProdRisk(element, group, category, item);
    }

private:
    std::unique_ptr<TfrmEditProdRisks> form_;
};

} // namespace

EditorFactory AssessmentEditorFactory(Tmain& window) {
    Tmain* w = &window;
    return [w](EditorKind kind) -> std::unique_ptr<LongLivedEditor> {
        if (kind == EditorKind::AnswerQuestions) return std::make_unique<AnswerQuestionsEditor>(*w);
        if (kind == EditorKind::EditProdRisks) return std::make_unique<ProdRiskEditor>(*w);
        return nullptr;
    };
}

} // namespace korva
